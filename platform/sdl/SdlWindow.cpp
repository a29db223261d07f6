/*
 * Opens a window in steps that each build on the one before: a look at the environment for a
 * display, SDL's start, the window, its SDL renderer and our backend over that. A step that cannot
 * be made good returns null with the reason, and the destructor frees whatever already exists.
 * Present ends a frame by drawing the developer windows, showing the result and then refreshing
 * the output size.
 */
#include "platform/sdl/SdlWindow.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/render/ImmediateGui.h"
#include "platform/sdl/SdlImGui.h"
#include "platform/sdl/SdlSystem.h"

namespace Platform::Sdl {

SdlWindow::SdlWindow() = default;

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int32_t width, int32_t height,
                                           std::string& error) {
  if (width <= 0 || height <= 0 || width > SdlRenderer::MAX_SIDE || height > SdlRenderer::MAX_SIDE) {
    error = "a window of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
    return nullptr;
  }
  // SDL falls back to drawing into nothing when no display answers; a
  // window nobody sees is no window, unless SDL_VIDEODRIVER asks for it.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = asked != nullptr && *asked != '\0';
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!chosen && (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  if (!chosen) {
    // Only the kinds of display the environment names: no console or
    // invisible fallback, and no complaints of the absent ones.
    std::string drivers;
    if (x11 != nullptr && *x11 != '\0') drivers = "x11";
    if (wayland != nullptr && *wayland != '\0') drivers += drivers.empty() ? "wayland" : ",wayland";
    // Has to come before SdlSystem starts video, because SDL picks its driver then. With both
    // variables set the list is "x11,wayland", tried in that order.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  std::unique_ptr<SdlWindow> window(new SdlWindow());
  window->mSystem = std::make_unique<SdlSystem>(SDL_INIT_VIDEO | SDL_INIT_EVENTS, true);
  if (!window->mSystem->Ok()) {
    error = "no display: " + window->mSystem->Error();
    window->mSystem.reset();
    return nullptr;
  }
  const std::string driver = window->Driver();
  // A driver asked for by name may be invisible, so only one SDL arrived at unasked is turned
  // down.
  if (!chosen && (driver == "offscreen" || driver == "dummy")) {
    error = "no display answers (SDL found only its '" + driver + "' video driver)";
    return nullptr;
  }
  window->mWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (window->mWindow == nullptr) {
    error = "no window: " + LastSdlError();
    return nullptr;
  }
  window->mSdlRenderer = SDL_CreateRenderer(window->mWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (window->mSdlRenderer == nullptr) {
    // Lets a machine without hardware rendering still get its window. Vsync is read back below
    // from the renderer actually made, not from what was requested.
    window->mSdlRenderer = SDL_CreateRenderer(window->mWindow, -1, SDL_RENDERER_SOFTWARE);
  }
  if (window->mSdlRenderer == nullptr) {
    error = "no renderer for the window: " + LastSdlError();
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(window->mSdlRenderer, &info) == 0) {
    window->mVSync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  window->mRenderer = SdlRenderer::CreateFor(window->mSdlRenderer, error);
  if (window->mRenderer == nullptr) return nullptr;
  return window;
}

SdlWindow::~SdlWindow() {
  // Taken down from the top: the ImGui layer was made over mRenderer, which draws through
  // mSdlRenderer, which belongs to mWindow. mSystem is destroyed after this body, so SDL is still
  // running for these calls.
  mImGui.reset();
  mRenderer.reset();
  if (mSdlRenderer != nullptr) SDL_DestroyRenderer(mSdlRenderer);
  if (mWindow != nullptr) SDL_DestroyWindow(mWindow);
}

void SdlWindow::SetTitle(const std::string& title) { SDL_SetWindowTitle(mWindow, title.c_str()); }

std::string SdlWindow::Title() const {
  const char* title = SDL_GetWindowTitle(mWindow);
  return title != nullptr ? std::string(title) : std::string();
}

void SdlWindow::Present() {
  // A failed creation sets mImGuiFailed, so it is tried and reported once instead of on every
  // frame, and the frame itself is still shown.
  if (Render::ImmediateGui::HasPasses() && !mImGuiFailed) {
    if (!mImGui) {
      std::string error;
      mImGui = SdlImGui::Create(*mRenderer, mWindow, error);
      mImGuiFailed = mImGui == nullptr;
      if (mImGuiFailed) std::fprintf(stderr, "developer windows: %s\n", error.c_str());
    }
    if (mImGui) mImGui->Frame(0.0f);
  }
  SDL_RenderPresent(mSdlRenderer);
  // After the present, so a resize is taken in before the next frame is drawn.
  mRenderer->SyncOutputSize();
}

std::string SdlWindow::Driver() const {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr ? std::string(driver) : std::string();
}

std::string SdlWindow::RendererName() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(mSdlRenderer, &info) != 0 || info.name == nullptr) return std::string();
  return info.name;
}

}  // namespace Platform::Sdl
