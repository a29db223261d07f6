/*
 * Encodes the renderer's current pixels as a PNG in memory and writes the bytes to one numbered
 * file in the folder; a failed step leaves its reason in `error` and returns false.
 */
#include "app/view/PngFolderSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/sdl/SdlRenderer.h"

namespace App::View {

PngFolderSink::PngFolderSink(Platform::Sdl::SdlRenderer& renderer, std::string folder)
    : mRenderer(renderer), mFolder(std::move(folder)) {
  // Frames are opaque; flat areas compress well with the fast settings.
  mOptions.Opaque = true;
  mOptions.Fast = true;
  mOptions.CompressionLevel = 1;
}

// Zero padded to six digits, so names sort in frame order up to 999999: 12 gives frame_000012.png.
// The buffer holds any int64_t.
std::string PngFolderSink::FileName(int64_t number) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(number));
  return name;
}

bool PngFolderSink::Take(int64_t number, std::string& error) {
  const std::string path = mFolder + "/" + FileName(number);
  try {
    Platform::Image::EncodePngRgba(mRenderer.Width(), mRenderer.Height(), mRenderer.Pixels(), mRenderer.Pitch(),
                                   mOptions, mBytes);
  } catch (const std::exception& e) {
    error = "frame " + std::to_string(number) + " does not encode: " + e.what();
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  const size_t written = std::fwrite(mBytes.data(), 1, mBytes.size(), file);
  // Kept before fclose, which may overwrite errno.
  const int writeError = written == mBytes.size() ? 0 : errno;
  const bool closed = std::fclose(file) == 0;
  // Buffered bytes may reach the file only at fclose, so a failed close counts as a failed write.
  if (written != mBytes.size() || !closed) {
    error = "cannot write '" + path + "': " + std::strerror(writeError != 0 ? writeError : errno);
    return false;
  }
  return true;
}

}  // namespace App::View
