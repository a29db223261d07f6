#pragma once

// The player base behind the lobby on a screen: while the core loop is in
// the lobby, the lobby's base loader (client/ui/base/PlayerBase.h) with its
// camera hanging from a holder, its cells drawn under the windows, its
// layer taking the pointers no window takes (a tap selects a building, a
// drag pans, two fingers or the wheel zoom), and the frame's touches told
// to it. Leaving the lobby (a battle, the quit) takes the base down; the
// next lobby builds it again from the inventory.

#include <map>
#include <memory>

#include "client/app/core/CoreLoopData.h"
#include "platform/input/InputEvents.h"
#include "platform/render/DrawList.h"

namespace Platform::Scene {
class SceneCamera;
class SceneNode;
}  // namespace Platform::Scene
namespace Client::UI {
class PlayerBaseLoader;
class PlayerBaseManager;
class UIElement;
class UIFonts;
}  // namespace Client::UI

namespace ClientApp {

class AppLobbyBase {
 public:
  // The field of view of the lobby camera, in degrees (vertical).
  static constexpr float FIELD_OF_VIEW = 60.0f;

  AppLobbyBase();
  ~AppLobbyBase();
  AppLobbyBase(const AppLobbyBase&) = delete;
  AppLobbyBase& operator=(const AppLobbyBase&) = delete;

  // A pointer event as the windows got it (screen pixels, y down).
  void Pointer(const Platform::Input::InputEvent& event);
  // After the loop's frame of `dt` real seconds in `state`: the base is
  // built on entering the lobby, taken down on leaving it, else moved on.
  void Frame(Client::CoreLoop::CoreLoopState state, float dt, int32_t width, int32_t height);
  // The cells under the windows (nothing without a base).
  void Draw(Platform::Render::DrawList& list, Platform::Render::FontId font);
  // The same with each label at its own size.
  void Draw(Platform::Render::DrawList& list, Client::UI::UIFonts& fonts);
  // Takes the base down (the run stops).
  void Release();

  // The built base's manager, or null.
  Client::UI::PlayerBaseManager* Manager() const;
  // The layer of its cells while it shows, or null (the script's
  // "PlayerBase/..." paths).
  Client::UI::UIElement* Layer() const;

 private:
  struct Touch {
    float x = 0.0f, y = 0.0f, dx = 0.0f, dy = 0.0f;
  };
  std::unique_ptr<Platform::Scene::SceneNode> mHolder;
  std::unique_ptr<Platform::Scene::SceneCamera> mCamera;
  std::unique_ptr<Client::UI::PlayerBaseLoader> mLoader;
  // The fingers down, by pointer id, and how far each moved this frame.
  std::map<int32_t, Touch> mTouches;
};

}  // namespace ClientApp
