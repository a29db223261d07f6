/*
 * Keeps the player base alive while the lobby and its inventory data are there, and feeds it the
 * fingers. Pointer gathers events into mTouches between frames; Frame builds the base when needed,
 * hands over the touches with their movement and updates it. Any frame outside the lobby releases
 * everything, fingers included.
 */
#include "app/AppLobbyBase.h"

#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "platform/scene/SceneCamera.h"
#include "platform/scene/SceneNode.h"

namespace ClientApp {

namespace UI = Client::UI;
using Client::CoreLoop::CoreLoopState;
using Platform::Input::InputEvent;
using Platform::Input::InputEventType;

AppLobbyBase::AppLobbyBase() = default;

AppLobbyBase::~AppLobbyBase() { Release(); }

void AppLobbyBase::Release() {
  // The event system forgets the layer before it goes.
  if (mLoader != nullptr) UI::CustomEventSystem::SetUnderlay(nullptr);
  // The loader goes first because it was built on the camera and the holder, and the camera on the
  // holder.
  mLoader.reset();
  mCamera.reset();
  mHolder.reset();
  mTouches.clear();
}

UI::PlayerBaseManager* AppLobbyBase::Manager() const { return mLoader != nullptr ? mLoader->Manager() : nullptr; }

UI::UIElement* AppLobbyBase::Layer() const {
  UI::PlayerBaseManager* base = Manager();
  return base != nullptr && base->IsVisible() ? &base->uiLayer() : nullptr;
}

void AppLobbyBase::Pointer(const InputEvent& event) {
  switch (event.Type) {
    case InputEventType::PointerDown:
      mTouches[event.Id] = Touch{event.X, event.Y, 0.0f, 0.0f};
      break;
    case InputEventType::PointerMove: {
      auto it = mTouches.find(event.Id);
      // A move without a finger down, such as a hovering mouse, is no touch.
      if (it == mTouches.end()) break;
      // Moves add up until the next frame: x going 100, 104, 109 gives a dx of 9, not just the
      // last 5.
      it->second.dx += event.X - it->second.x;
      it->second.dy += event.Y - it->second.y;
      it->second.x = event.X;
      it->second.y = event.Y;
      break;
    }
    case InputEventType::PointerUp:
      mTouches.erase(event.Id);
      break;
    default:
      break;
  }
}

void AppLobbyBase::Frame(CoreLoopState state, float dt, int32_t width, int32_t height) {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const bool lobby = state == CoreLoopState::ArvLobby && data != nullptr && data->PlayerInventory() != nullptr &&
                     data->ItemsDescriptions() != nullptr;
  if (!lobby) {
    Release();
    return;
  }
  if (mLoader == nullptr) {
    mHolder = std::make_unique<Platform::Scene::SceneNode>("CameraHolder");
    mCamera = std::make_unique<Platform::Scene::SceneCamera>(*mHolder);
    mCamera->orthographic = false;
    mCamera->fieldOfView = FIELD_OF_VIEW;
    mCamera->pixelWidth = width;
    mCamera->pixelHeight = height;
    mLoader = std::make_unique<UI::PlayerBaseLoader>(*mCamera, *mHolder);
    // Asked at each hit test: a new ship builds another base.
    UI::PlayerBaseLoader* loader = mLoader.get();
    // The raw loader pointer holds only while mLoader does, which is why Release clears the
    // underlay first.
    UI::CustomEventSystem::SetUnderlay([loader]() -> UI::UIElement* {
      UI::PlayerBaseManager* base = loader->Manager();
      return base != nullptr ? &base->uiLayer() : nullptr;
    });
  }
  UI::PlayerBaseManager* base = mLoader->Manager();
  // Without a base the touches are not handed over, and their movement keeps adding up.
  if (base == nullptr) return;
  // The fingers down this frame (two pinch), then the frame.
  std::vector<UI::BaseTouch> touches;
  for (auto& [id, t] : mTouches) {
    touches.push_back(UI::BaseTouch{id, UI::Vec2{t.x, t.y}, UI::Vec2{t.dx, t.dy}});
    // The movement is spent; a finger that rests must report zero in the next frame, or the base
    // would go on panning.
    t.dx = t.dy = 0.0f;
  }
  base->SetTouches(std::move(touches));
  base->Update(dt);
}

void AppLobbyBase::Draw(Platform::Render::DrawList& list, Platform::Render::FontId font) {
  if (UI::PlayerBaseManager* base = Manager()) base->Draw(list, font);
}

void AppLobbyBase::Draw(Platform::Render::DrawList& list, UI::UIFonts& fonts) {
  if (UI::PlayerBaseManager* base = Manager()) base->Draw(list, fonts);
}

}  // namespace ClientApp
