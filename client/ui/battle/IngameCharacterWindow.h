#pragma once

// The hero switch row (window id 141): a portrait per hero of the player
// with its health, the active hero marked, the dead ones and those just
// left (a switch cooldown on the real clock). A tap on an available
// portrait asks the HUD module to switch; the gamepad cycles through it.
// It is also the HUD element IngameCharacterWindow (30).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/PointerProxies.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"

namespace Shared::Battle::Common {
class PlayerHero;
}

namespace Client::Battle::View {

class IngameCharacterWindow;

class IngameCharacterItem final : public UI::MicroPoolObject, public UI::IUIUpdate {
 public:
  explicit IngameCharacterItem(UI::UIElement& element);
  ~IngameCharacterItem() override;

  UI::UIElement* canvasGroup = nullptr;
  UI::UIElement* character = nullptr;
  UI::UIElement* selected = nullptr;
  UI::UIElement* disabled = nullptr;
  UI::UIElement* cooldown = nullptr;
  UI::UIElement* cooldownLabel = nullptr;
  std::unique_ptr<UI::ArvProgressBarWidget> progressBar;
  int32_t index = 0;

  void SetWindow(IngameCharacterWindow* window) { _window = window; }
  void CoolDown(float seconds);
  void UIUpdate() override;
  void OnRetain() override;
  void OnRelease() override;

  bool IsSelected() const { return Shown(selected); }
  bool IsDead() const { return Shown(disabled); }
  bool IsCoolingDown() const { return Shown(cooldown); }
  float Timer() const { return _currentTimer; }
  static void Mark(UI::UIElement* mark, bool show);
  static bool Shown(const UI::UIElement* mark);

 private:
  void WriteSeconds();
  UI::UIElement* mElement;
  std::unique_ptr<UI::UIClickProxy> mClick;
  float _currentTimer = 0.0f;
  bool mUpdating = false;
  IngameCharacterWindow* _window = nullptr;
};

class IngameCharacterWindow final : public UI::ArvBaseWindow, public IVisibilityElement {
 public:
  IngameCharacterWindow();
  ~IngameCharacterWindow() override;

  UI::UIElement* parent = nullptr;
  UI::UIElement* wrapper = nullptr;
  UI::UIElement* hightlight = nullptr;
  float cooldownTime = 10.0f;

  // Portrait images by hero (the meta layer installs it: the skin's or
  // the hero's small icon); none leaves the portrait as the template has it.
  using IconLookup = std::function<std::string(const Shared::Battle::Common::PlayerHero& hero, int32_t missionType)>;
  static IconLookup& Icons();

  void Init(const std::vector<const Shared::Battle::Common::PlayerHero*>& data, std::function<void(int32_t)> selectAction,
            int32_t missionType);
  bool OnSelect(IngameCharacterItem* item);
  // The gamepad's cycle to the next (or previous) available hero.
  void OnSelect(bool next);
  void UpdateSelectedHero(int16_t descId);
  void UpdateHealth(int16_t descId, float percent);
  void UpdateDeadHero(int16_t descId);

  int32_t Identifier() const override { return HUDElement::IngameCharacterWindow; }
  void ShowElement() override;
  void HideElement() override;
  void HightlightElement(std::function<void()> onStopHighLight) override;
  void HightlightOffElement() override;

  void OnRelease() override;

  const std::vector<IngameCharacterItem*>& Items() const { return _spawnedItems; }
  const std::vector<int16_t>& Units() const { return _units; }
  int32_t SelectedHeroIndex() const { return _selectedHeroIndex; }
  // The unit id of a portrait: skin ids in the alternative missions.
  static bool UsesSkinIds(int32_t missionType) { return missionType >= 10 && missionType <= 12; }

 private:
  IngameCharacterItem* FindItem(int16_t descId) const;
  std::vector<int16_t> _units;
  std::unique_ptr<UI::MicroPool<IngameCharacterItem>> mPool;
  std::vector<IngameCharacterItem*> _spawnedItems;
  std::function<void(int32_t)> _selectHeroAction;
  std::function<void()> _onStopHighLight;
  int32_t _selectedHeroIndex = 0;
};

}  // namespace Client::Battle::View
