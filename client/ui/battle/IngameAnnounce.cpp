/*
 * Binds the announcement layout's elements once on construction, then drives them through
 * animation machines and labels. Init must run before taps have an effect, since it supplies the
 * visibility controller that receives them; OnRelease drops that controller again. Health reports
 * are compared with the previous one, so the hit effect depends on the direction of change as well
 * as the level. Tooltips live in a map by id, and each change picks the text to show anew.
 */
#include "client/ui/battle/IngameAnnounce.h"

#include "client/ui/battle/TowerStage.h"
#include "client/ui/battle/WindowTexts.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowLayouts.h"

namespace Client::Battle::View {

using namespace Client::UI;

void IngameTooltipWidget::ShowTooltip(const std::string& id, const std::string& text) {
  // One above the current top, so the new text wins: with "a" at 0 and "b" at 1, showing "a" again
  // gives it 2 and brings it back on top. Once the stack is empty, numbering restarts at 0.
  const int32_t order = mHasTop ? _topTooltip.Order + 1 : 0;
  _activeTooltips[id] = TooltipData{id, text, order};
  ShowActualTooltip();
}

void IngameTooltipWidget::HideTooltip(const std::string& id) {
  // Removing the top uncovers the next highest order; removing a lower one leaves the same text on
  // top.
  _activeTooltips.erase(id);
  ShowActualTooltip();
}

void IngameTooltipWidget::Clear() {
  mHasTop = false;
  _topTooltip = TooltipData{};
  _activeTooltips.clear();
  HideText();
}

void IngameTooltipWidget::ShowActualTooltip() {
  const TooltipData* best = nullptr;
  for (const auto& [id, data] : _activeTooltips) {
    if (best == nullptr || data.Order > best->Order) best = &data;
  }
  if (best != nullptr) {
    _topTooltip = *best;
    mHasTop = true;
    ShowText(best->Text);
  } else {
    mHasTop = false;
    _topTooltip = TooltipData{};
    HideText();
  }
}

void IngameTooltipWidget::ShowText(const std::string& text) {
  HelperExtension::SetText(label, HelperExtension::Localize(text));
  if (animationMachine != nullptr) animationMachine->PlayByTag(AnimationMachineStateTag::OnShow);
  tooltipShown = true;
}

void IngameTooltipWidget::HideText() {
  // Keeps the hide animation from playing when no tooltip is up, as when Clear runs on an empty
  // stack.
  if (!tooltipShown) return;
  if (animationMachine != nullptr) animationMachine->PlayByTag(AnimationMachineStateTag::OnHide);
  tooltipShown = false;
}

IngameAnnounce::IngameAnnounce() : ArvBaseWindow("IngameAnnounce") {
  WindowLayouts::LoadBuiltin();
  // On failure the element pointers stay null, which is why later methods test them before use.
  if (!WindowLayouts::Build("IngameAnnounce", *this)) return;
  UIElement& r = root();
  if (UIElement* e = WindowLayouts::Bind(r, "hit")) hitWidget = MachineOf(*e);
  bossAnnounceObject = WindowLayouts::Bind(r, "boss");
  if (bossAnnounceObject != nullptr) bossAnnounceWidget = MachineOf(*bossAnnounceObject);
  if (UIElement* e = WindowLayouts::Bind(r, "stage")) stageWidget = MachineOf(*e);
  stageLabel = WindowLayouts::Bind(r, "stage/label");
  stageLabel2 = WindowLayouts::Bind(r, "stage/label2");
  startLabel = WindowLayouts::Bind(r, "stage/start");
  tapToContinueElement = WindowLayouts::Bind(r, "tapToContinue");
  if (tapToContinueElement != nullptr) tapToContinue = &Own<UIClickProxy>(*tapToContinueElement);
  if (UIElement* e = WindowLayouts::Bind(r, "tooltip")) ingameTooltipWidget.animationMachine = MachineOf(*e);
  ingameTooltipWidget.label = WindowLayouts::Bind(r, "tooltip/label");
}

void IngameAnnounce::Awake() {
  ArvBaseWindow::Awake();
  if (tapToContinue != nullptr) tapToContinue->onClick = [this] { OnTapToContinue(); };
  HelperExtension::SetText(startLabel, HelperExtension::Localize("window/stage_start_label"));
}

void IngameAnnounce::Init(IAnnounceVisibility& visibilityController) {
  // The lowest float, so the first report after Init never counts as a drop: a first 20 of 100
  // starts no hit effect.
  _lastHealth = -3.4028235e38f;
  if (bossAnnounceWidget != nullptr) {
    visibilityController.RegisterMachine(BossAnnounceWidget, *bossAnnounceWidget, false);
    if (bossAnnounceObject != nullptr) bossAnnounceObject->activeSelf = false;
  }
  if (tapToContinueElement != nullptr) {
    _tapToContinueVisibilityHandler = &visibilityController;
    visibilityController.RegisterTransform(IngameTooltipWidgetId, *tapToContinueElement, true);
    visibilityController.HideElement(IngameTooltipWidgetId);
  }
}

void IngameAnnounce::OnTapToContinue() {
  // Null before Init and after OnRelease; a tap then does nothing.
  if (_tapToContinueVisibilityHandler != nullptr) {
    _tapToContinueVisibilityHandler->HightlightOffElement(IngameTooltipWidgetId);
  }
}

void IngameAnnounce::ShowHit(bool loop) {
  if (hitWidget == nullptr) return;
  // A machine that already has a state is not restarted; only its loop setting changes.
  if (hitWidget->CurrentState() == nullptr) hitWidget->PlayByTag(AnimationMachineStateTag::OnShow);
  WindowTexts::SetCurrentLoop(*hitWidget, loop);
}

// With a maximum of 100 and the 0.3 threshold, a drop from 50 to 40 plays the hit without looping,
// and a drop from 40 to 25 loops it. A rise from 25 to 28 leaves the loop running, and a rise to
// 35 stops it.
void IngameAnnounce::ShowLowHealth(float health, float maxHealth) {
  if (health < maxHealth) {
    if (health < _lastHealth) {
      ShowHit(health <= lowHpAlertPercent * maxHealth);
    } else if (health > lowHpAlertPercent * maxHealth) {
      StopLowHealthLoop();
    }
  }
  // Stored at full health too, so that a fall from 100 to 90 is seen as a drop.
  _lastHealth = health;
}

void IngameAnnounce::StopLowHealthLoop() {
  if (hitWidget == nullptr) return;
  WindowTexts::SetCurrentLoop(*hitWidget, false);
}

// The banner reads the tower's own progress; the mission's uid plays no part.
void IngameAnnounce::ShowStageWidget(const std::string&) { ShowStageWidget(int64_t(0)); }

void IngameAnnounce::ShowStageWidget(int64_t) {
  if (stageWidget == nullptr) return;
  int32_t index = -1;
  const Shared::CommonData::Yal::TowerMissionDescription* mission = nullptr;
  if (TowerStage::Current(index, mission)) {
    // The index counts from zero: index 4 is shown as stage 5.
    const std::string text = WindowTexts::Format(HelperExtension::Localize("window/stage_with_number"), 0, index + 1);
    HelperExtension::SetText(stageLabel, text);
    HelperExtension::SetText(stageLabel2, text);
  }
  stageWidget->PlayByTag(AnimationMachineStateTag::OnShow);
}

void IngameAnnounce::ShowStartBanner() {
  if (stageWidget == nullptr) return;
  // Blanks any stage number left by an earlier stage banner, as both banners share this machine;
  // the start label keeps the text set in Awake.
  HelperExtension::SetText(stageLabel, std::string());
  HelperExtension::SetText(stageLabel2, std::string());
  stageWidget->PlayByTag(AnimationMachineStateTag::OnShow);
}

void IngameAnnounce::OnRelease() {
  ingameTooltipWidget.Clear();
  StopLowHealthLoop();
  _tapToContinueVisibilityHandler = nullptr;
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::Battle::View
