#pragma once

// SDL's subsystems (and SDL_ttf) started and stopped by the objects that
// use them: each holder starts what it needs on construction and stops it
// when the last holder of it goes, and SDL as a whole is shut down once no
// holder is left. SDL's video, render and event calls belong to one
// thread: the holders and the objects over them live on the client's
// main thread.

#include <cstdint>
#include <string>

namespace Platform::Sdl {

class SdlSystem {
 public:
  // SDL_INIT_* flags; 0 starts only SDL's core (enough for software
  // rendering into memory).
  SdlSystem(uint32_t subsystems, bool withFonts);
  ~SdlSystem();
  SdlSystem(const SdlSystem&) = delete;
  SdlSystem& operator=(const SdlSystem&) = delete;

  // False with Error() when something did not start.
  bool Ok() const { return mOk; }
  const std::string& Error() const { return mError; }

 private:
  uint32_t mSubsystems = 0;
  bool mFonts = false;
  bool mOk = false;
  std::string mError;
};

// The message of SDL's last failure (SDL_GetError), never empty.
std::string LastSdlError();

}  // namespace Platform::Sdl
