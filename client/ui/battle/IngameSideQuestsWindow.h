#pragma once

// The mission's quests during the battle, one line each with a state icon
// and a progress text, foldable to a narrow tab; and the script window that
// shows how far the camera has come along the level's rail.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/scripts/PVEExtTransport.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/battle/HudModuleHooks.h"
#include "client/ui/battle/IngameUserInputWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "platform/engine/EngineMath.h"

namespace Client::Battle::View {

// A window of quest lines whose `wrapper` group is HUD element 9.
class BaseQuestWindow : public Client::UI::ArvBaseWindow, public IVisibilityElement, public IHudQuestWindow {
 public:
  static constexpr int32_t HUD_ELEMENT = 9;
  using ArvBaseWindow::ArvBaseWindow;
  Client::UI::UIElement* wrapper = nullptr;
  virtual void UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo& info) = 0;
  void HightlightElement(std::function<void()> onStopHighLight) override = 0;
  void HightlightOffElement() override = 0;

  // As HUD element 9: shown and hidden through `wrapper`.
  int32_t Identifier() const override { return HUD_ELEMENT; }
  void ShowElement() override {
    if (wrapper != nullptr) wrapper->activeSelf = true;
  }
  void HideElement() override {
    if (wrapper != nullptr) wrapper->activeSelf = false;
  }
  void UpdateQuest(const Shared::Battle::Trusted::QuestInfo& questInfo) override { UpdateQuestInfo(questInfo); }
};

class IngameSideQuestsItem final : public Client::UI::MicroPoolObject {
 public:
  struct ItemState {
    std::string iconSpritePath;
    Client::UI::Color iconColor;
    Client::UI::Color textColor;
  };
  explicit IngameSideQuestsItem(Client::UI::UIElement& element);
  Client::UI::UIElement* wrapper = nullptr;
  Client::UI::UIElement* questText = nullptr;
  Client::UI::UIElement* iconImage = nullptr;
  Client::UI::UIElement* canvasGroup = nullptr;
  ItemState progressItemState{"UI/dot", Client::UI::Color{67, 77, 137, 255}, Client::UI::Color{255, 255, 255, 255}};
  ItemState doneItemState{"UI/dot", Client::UI::Color{255, 237, 37, 255}, Client::UI::Color{255, 237, 37, 255}};
  ItemState failItemState{"UI/dot", Client::UI::Color{255, 255, 255, 255}, Client::UI::Color{150, 150, 150, 255}};

  void UpdateState(Shared::Battle::Trusted::PVEQuestState newState);
  void Show(bool isShown);
  void UpdateQuestText(const Arv::StringBuilder& text);
  void OnRetain() override;
  void OnRelease() override;
};

class IngameSideQuestsWindow final : public BaseQuestWindow {
 public:
  IngameSideQuestsWindow();
  ~IngameSideQuestsWindow() override;

  Client::UI::UIElement* itemsRoot = nullptr;
  Client::UI::ArvButton* button = nullptr;
  Client::UI::Vec2 sizes{100.0f, 520.0f};
  Client::UI::UIElement* arrowIconTransform = nullptr;

  void Awake() override;
  void OnShow() override;
  void UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo& info) override;
  void HightlightElement(std::function<void()> onStopHighLight) override;
  void HightlightOffElement() override;
  void OnRelease() override;
  void Toggle();

  bool IsShowed() const { return _isShowed; }
  IngameSideQuestsItem* Line(int32_t questId) const;
  size_t Lines() const { return _items.size(); }

 private:
  void ApplyState();
  std::map<int32_t, IngameSideQuestsItem*> _items;
  // Open at the start: a player looks for the mission's goals at once and
  // folds them away by the tab.
  bool _isShowed = true;
  std::unique_ptr<Client::UI::MicroPool<IngameSideQuestsItem>> _itemsPool;
  int32_t mMade = 0;
};

class IngameMapProgressWindow final : public IngameUserInputWindow, public Client::UI::IUIUpdate {
 public:
  // Where the camera is, as the window reads it each frame: false when
  // there is no smart camera or it is not following the player.
  struct CameraView {
    int32_t railIndex = 0;
    Platform::Engine::Vector2 position;
  };
  using CameraReader = std::function<bool(CameraView&)>;
  // The battle camera's by default.
  static CameraReader& CameraSource();

  IngameMapProgressWindow();
  ~IngameMapProgressWindow() override;
  Client::UI::ArvProgressBarWidget* progressBar = nullptr;

  void Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent& eventData) override;
  void UIUpdate() override;
  void OnRelease() override;

  float Progress() const { return _progress; }
  float TotalDistance() const { return _totalDistance; }
  int32_t CurrentIndex() const { return _currentIndex; }
  const std::vector<float>& Distances() const { return _distances; }

 private:
  const LevelDataStorage* _levelDataStorage = nullptr;
  float _totalDistance = 0.0f;
  int32_t _currentIndex = 0;
  float _progress = 0.0f;
  std::vector<float> _distances;
};

}  // namespace Client::Battle::View
