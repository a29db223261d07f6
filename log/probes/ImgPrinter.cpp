/*
 * Writes a texture to a PNG file in the working directory or wherever the given name points. The
 * Texture2D overload does the encoding and writing, and the RenderTexture overload copies the
 * pixels into a temporary Texture2D and hands that over. Encoding and file errors end in a log
 * line and false.
 */
#include "log/probes/ImgPrinter.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "core/ScopeExit.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace DBG {

void ImgPrinter::Print(const Platform::Engine::Texture* tex, std::string_view) {
  Diagnostics::Assert(tex != nullptr, "ImgPrinter.Print: no texture given");
}

bool ImgPrinter::Print(const Platform::Engine::Texture2D* tex, std::string_view sPngName) {
  Diagnostics::Assert(tex != nullptr, "ImgPrinter.Print: no texture given");
  // The assertion alone does not end the method, so null is tested again before the texture is
  // used.
  if (!tex) return false;
  const std::string path = std::string(sPngName) + ".png";
  std::vector<uint8_t> png;
  try {
    png = tex->EncodeToPNG();
  } catch (const std::exception& e) {
    Shared::Log::e("Can't encode {0} as PNG: {1}", path, std::string(e.what()));
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // Closing flushes the buffered bytes, so a write that fails this late still shows in the test
  // below.
  if (out) out.close();
  if (!out) {
    Shared::Log::e("Can't write {0}: {1}", path, std::string(std::strerror(errno)));
    return false;
  }
  return true;
}

bool ImgPrinter::Print(Platform::Engine::RenderTexture* tex, std::string_view sPngName) {
  Diagnostics::Assert(tex != nullptr, "ImgPrinter.Print: no texture given");
  if (!tex) return false;
  using Platform::Engine::Graphics;
  // Both buffers must be read before SetActive replaces the target.
  const Platform::Engine::RenderBuffer color = Graphics::ActiveColorBuffer();
  const Platform::Engine::RenderBuffer depth = Graphics::ActiveDepthBuffer();
  // The remembered target comes back however the dump ends.
  Shared::ScopeExit restore([color, depth] { Graphics::SetRenderTarget(color, depth); });
  Platform::Engine::RenderTexture::SetActive(tex);
  Platform::Engine::Texture2D copy(tex->Width(), tex->Height(), Platform::Engine::TextureFormat::ARGB32, false);
  copy.ReadPixels(0, 0, tex->Width(), tex->Height(), 0, 0);
  // The result is computed before restore runs, so the old target returns only after the file is
  // written.
  return Print(static_cast<const Platform::Engine::Texture2D*>(&copy), sPngName);
}

}  // namespace DBG
