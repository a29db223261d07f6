#pragma once

// A window of its own for the client: SDL's video started for it, the
// window, its renderer (hardware with vsync when the machine has it, else
// SDL's software renderer) and our SDL backend of the 2D renderer over it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sdl/SdlRenderer.h"

struct SDL_Window;

namespace Platform::Sdl {

class SdlImGui;

class SdlWindow {
 public:
  // Null with the reason when there is no display or the window cannot
  // be made.
  static std::unique_ptr<SdlWindow> Open(const std::string& title, int32_t width, int32_t height, std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SdlRenderer& Renderer() { return *mRenderer; }
  void SetTitle(const std::string& title);
  std::string Title() const;
  // Shows the frame drawn last (waits for the display's refresh with vsync),
  // with the immediate-mode developer windows drawn over it while any runs.
  void Present();
  bool HasVSync() const { return mVSync; }
  // The video driver SDL chose ("x11", "wayland", ...).
  std::string Driver() const;
  // The renderer drawing into the window ("opengl", "software", ...).
  std::string RendererName() const;

 private:
  SdlWindow();

  std::unique_ptr<SdlSystem> mSystem;
  SDL_Window* mWindow = nullptr;
  SDL_Renderer* mSdlRenderer = nullptr;
  std::unique_ptr<SdlRenderer> mRenderer;
  // Made with the first developer window; before the renderer goes.
  std::unique_ptr<SdlImGui> mImGui;
  bool mImGuiFailed = false;
  bool mVSync = false;
};

}  // namespace Platform::Sdl
