/*
 * Counts the live holders of SDL and of SDL_ttf in two process-wide integers guarded by one mutex,
 * so the first holder starts a library and the last one stops it. A constructor that fails midway
 * undoes its own steps and leaves mOk false, which makes the destructor skip its share.
 */
#include "platform/sdl/SdlSystem.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <mutex>

#include "platform/sdl/SdlHeap.h"

namespace Platform::Sdl {

namespace {

std::mutex& SystemLock() {
  static std::mutex lock;
  return lock;
}
int gHolders = 0;
int gFontHolders = 0;

}  // namespace

std::string LastSdlError() {
  const char* text = SDL_GetError();
  return text != nullptr && *text != '\0' ? std::string(text) : std::string("unknown SDL error");
}

SdlSystem::SdlSystem(uint32_t subsystems, bool withFonts) {
  std::lock_guard<std::mutex> lock(SystemLock());
  // SDL's blocks come from our heap from its first start on.
  (void)SdlHeap::Install();
  if (gHolders == 0 && SDL_Init(0) != 0) {
    mError = LastSdlError();
    return;
  }
  ++gHolders;
  if (subsystems != 0 && SDL_InitSubSystem(subsystems) != 0) {
    mError = LastSdlError();
    if (--gHolders == 0) SDL_Quit();
    return;
  }
  mSubsystems = subsystems;
  if (withFonts) {
    if (gFontHolders == 0 && TTF_Init() != 0) {
      mError = std::string("SDL_ttf does not start: ") + TTF_GetError();
      if (mSubsystems != 0) SDL_QuitSubSystem(mSubsystems);
      mSubsystems = 0;
      if (--gHolders == 0) SDL_Quit();
      return;
    }
    ++gFontHolders;
    mFonts = true;
  }
  mOk = true;
}

SdlSystem::~SdlSystem() {
  // A failed constructor has already given back its counts; lowering them again here could shut
  // SDL down under another holder.
  if (!mOk) return;
  std::lock_guard<std::mutex> lock(SystemLock());
  if (mFonts && --gFontHolders == 0) TTF_Quit();
  if (mSubsystems != 0) SDL_QuitSubSystem(mSubsystems);
  if (--gHolders == 0) SDL_Quit();
}

}  // namespace Platform::Sdl
