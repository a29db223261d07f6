#pragma once

// Dear ImGui over SDL: one context whose frames run the immediate-mode
// passes (Render::ImmediateGui) and whose draw lists the SDL renderer
// draws over its frame. Over a window, ImGui's SDL2 platform backend feeds
// it input, display size and time; offscreen the caller gives size and time.

#include <cstdint>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;
struct ImGuiContext;

namespace Platform::Sdl {

class SdlRenderer;

class SdlImGui {
 public:
  // Null with the reason when the font texture cannot be made. `window`
  // may be null (offscreen). One at a time: the last made gets the events.
  static std::unique_ptr<SdlImGui> Create(SdlRenderer& renderer, SDL_Window* window, std::string& error);
  ~SdlImGui();
  SdlImGui(const SdlImGui&) = delete;
  SdlImGui& operator=(const SdlImGui&) = delete;

  // The live layer, null without one.
  static SdlImGui* Current();
  // An SDL event for ImGui's input; true when ImGui wants the mouse or
  // keyboard it carries.
  bool ProcessEvent(const SDL_Event& event);
  // One frame: the passes, then their lists drawn over the renderer's
  // frame. `seconds` since the last frame (offscreen; the backend keeps
  // its own time over a window).
  void Frame(float seconds);

 private:
  SdlImGui() = default;

  SdlRenderer* mRenderer = nullptr;
  SDL_Window* mWindow = nullptr;
  ImGuiContext* mContext = nullptr;
  uint32_t mFontTexture = 0;
};

}  // namespace Platform::Sdl
