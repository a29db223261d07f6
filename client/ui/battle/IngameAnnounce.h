#pragma once

// The battle's announcement layer, open for the whole battle: the
// low-health warning, the boss announcement, the tower stage banner, the
// tap-to-continue area and the tooltip strip, a stack of texts by id of
// which the newest shows.

#include <cstdint>
#include <map>
#include <string>

#include "client/ui/battle/HudModuleHooks.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/PointerProxies.h"

namespace Client::Battle::View {

// The counted visibility of the HUD's numbered elements as the
// announcement layer registers into it (the HUD module's controller).
class IAnnounceVisibility {
 public:
  virtual ~IAnnounceVisibility() = default;
  // A machine-driven element: shown plays its show state, hidden its hide.
  virtual void RegisterMachine(int32_t identifier, Client::UI::AnimationMachine& machine, bool shown) = 0;
  // An element switched on and off.
  virtual void RegisterTransform(int32_t identifier, Client::UI::UIElement& element, bool shown) = 0;
  virtual void HideElement(int32_t identifier) = 0;
  // The element's highlight ends (a waiting tutorial step goes on).
  virtual void HightlightOffElement(int32_t identifier) = 0;
};

class IngameTooltipWidget {
 public:
  struct TooltipData {
    std::string Id;
    std::string Text;
    int32_t Order = 0;
  };
  Client::UI::AnimationMachine* animationMachine = nullptr;
  Client::UI::UIElement* label = nullptr;
  bool tooltipShown = false;

  void ShowTooltip(const std::string& id, const std::string& text);
  void HideTooltip(const std::string& id);
  void Clear();
  const TooltipData* TopTooltip() const { return mHasTop ? &_topTooltip : nullptr; }
  size_t Count() const { return _activeTooltips.size(); }

 private:
  void ShowActualTooltip();
  void ShowText(const std::string& text);
  void HideText();

  // Ordered by id; the shown one is found by its order.
  std::map<std::string, TooltipData> _activeTooltips;
  TooltipData _topTooltip;
  bool mHasTop = false;
};

class IngameAnnounce final : public Client::UI::ArvBaseWindow, public IHudAnnounceWindow {
 public:
  static constexpr int32_t BossAnnounceWidget = 20;
  static constexpr int32_t IngameTooltipWidgetId = 12;

  IngameAnnounce();

  Client::UI::AnimationMachine* hitWidget = nullptr;
  float lowHpAlertPercent = 0.3f;
  Client::UI::AnimationMachine* bossAnnounceWidget = nullptr;
  Client::UI::UIElement* bossAnnounceObject = nullptr;
  Client::UI::AnimationMachine* stageWidget = nullptr;
  Client::UI::UIElement* stageLabel = nullptr;
  Client::UI::UIElement* stageLabel2 = nullptr;
  Client::UI::UIElement* startLabel = nullptr;
  Client::UI::UIElement* tapToContinueElement = nullptr;
  Client::UI::UIClickProxy* tapToContinue = nullptr;
  IngameTooltipWidget ingameTooltipWidget;

  void Awake() override;
  void Init(IAnnounceVisibility& visibilityController);
  void ShowLowHealth(float health, float maxHealth);
  void StopLowHealthLoop();
  void ShowStageWidget(int64_t uid);
  // The HUD module's calls: the tooltip widget's stack and the stage banner.
  void ShowTooltip(const std::string& id, const std::string& text) override { ingameTooltipWidget.ShowTooltip(id, text); }
  void HideTooltip(const std::string& id) override { ingameTooltipWidget.HideTooltip(id); }
  void ShowStageWidget(const std::string& missionUid) override;
  void ShowStartBanner() override;
  void OnRelease() override;

  float LastHealth() const { return _lastHealth; }

 private:
  void ShowHit(bool loop);
  void OnTapToContinue();

  float _lastHealth = -3.4028235e38f;
  IAnnounceVisibility* _tapToContinueVisibilityHandler = nullptr;
};

}  // namespace Client::Battle::View
