#pragma once

// Where a frames run's frames go: the PNG folder of --frames, or whatever
// a test or benchmark keeps them in.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Png.h"

namespace Platform::Sdl {
class SdlRenderer;
}

namespace App::View {

class IFrameSink {
 public:
  virtual ~IFrameSink() = default;
  // Frame `number` (1, 2, ...) has just been drawn; false with the reason
  // when it could not be kept.
  virtual bool Take(int64_t number, std::string& error) = 0;
};

// Frames of an offscreen SDL renderer as DIR/frame_000001.png and on.
class PngFolderSink final : public IFrameSink {
 public:
  PngFolderSink(Platform::Sdl::SdlRenderer& renderer, std::string folder);
  bool Take(int64_t number, std::string& error) override;
  static std::string FileName(int64_t number);

 private:
  Platform::Sdl::SdlRenderer& mRenderer;
  std::string mFolder;
  std::vector<uint8_t> mBytes;
  Platform::Image::PngOptions mOptions;
};

}  // namespace App::View
