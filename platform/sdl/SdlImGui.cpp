/*
 * Owns one ImGui context together with its font texture and, over a window, the SDL2 input
 * backend. Creation sets these up in order and makes the layer current as its last step; the
 * destructor takes them down and copes with a creation that stopped halfway. A frame sets size and
 * time, runs the immediate-mode passes and hands the draw data to the renderer. Event and frame
 * calls select their own context first, since ImGui works on a global current one.
 */
#include "platform/sdl/SdlImGui.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include "platform/render/ImmediateGui.h"
#include "platform/sdl/SdlRenderer.h"

namespace Platform::Sdl {

namespace {

SdlImGui*& CurrentImGui() {
  static SdlImGui* current = nullptr;
  return current;
}

}  // namespace

std::unique_ptr<SdlImGui> SdlImGui::Create(SdlRenderer& renderer, SDL_Window* window, std::string& error) {
  std::unique_ptr<SdlImGui> gui(new SdlImGui());
  gui->mRenderer = &renderer;
  gui->mWindow = window;
  gui->mContext = ImGui::CreateContext();
  ImGui::SetCurrentContext(gui->mContext);
  ImGuiIO& io = ImGui::GetIO();
  // Nothing of the developer windows is kept between runs.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // The pixels belong to the atlas, which ImGui builds here with its default font, as none was
  // added.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  gui->mFontTexture = renderer.CreateTexture(width, height, pixels, error);
  if (gui->mFontTexture == Render::NO_TEXTURE) {
    error = "the ImGui font atlas: " + error;
    return nullptr;
  }
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(gui->mFontTexture)));
  if (window != nullptr && !ImGui_ImplSDL2_InitForSDLRenderer(window)) {
    error = "the ImGui SDL2 backend does not start";
    return nullptr;
  }
  CurrentImGui() = gui.get();
  return gui;
}

SdlImGui::~SdlImGui() {
  if (CurrentImGui() == this) CurrentImGui() = nullptr;
  if (mContext == nullptr) return;
  ImGui::SetCurrentContext(mContext);
  // Null user data means the backend did not start, so there is nothing to shut down. The backend
  // has to go before the context that holds its data.
  if (mWindow != nullptr && ImGui::GetIO().BackendPlatformUserData != nullptr) ImGui_ImplSDL2_Shutdown();
  if (mFontTexture != Render::NO_TEXTURE) mRenderer->DestroyTexture(mFontTexture);
  ImGui::DestroyContext(mContext);
}

SdlImGui* SdlImGui::Current() { return CurrentImGui(); }

bool SdlImGui::ProcessEvent(const SDL_Event& event) {
  ImGui::SetCurrentContext(mContext);
  if (mWindow != nullptr) ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      // ImGui works out these flags in NewFrame, so the answer reflects the latest frame.
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void SdlImGui::Frame(float seconds) {
  ImGui::SetCurrentContext(mContext);
  ImGuiIO& io = ImGui::GetIO();
  if (mWindow != nullptr) {
    ImGui_ImplSDL2_NewFrame();
  } else {
    io.DisplaySize = ImVec2(float(mRenderer->Width()), float(mRenderer->Height()));
    // ImGui needs a positive time step, so zero or negative seconds count as a sixtieth of a
    // second.
    io.DeltaTime = seconds > 0.0f ? seconds : 1.0f / 60.0f;
  }
  ImGui::NewFrame();
  Render::ImmediateGui::RunPasses();
  ImGui::Render();
  if (const ImDrawData* data = ImGui::GetDrawData()) mRenderer->RenderImGui(*data);
}

}  // namespace Platform::Sdl
