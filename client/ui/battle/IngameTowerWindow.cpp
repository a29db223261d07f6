/*
 * Shows the tower's hero queue during a battle, a preview when a later hero takes over, and a
 * popup that offers a revive. Init fills a small row and a big preview from one hero list, and
 * UpdateHero marks the current hero in both; when the preview is due it also freezes the battle.
 * UIUpdate times the preview out and starts a countdown whose end lifts the freeze. Item views
 * come from pools made in Awake and return to them in OnRelease. The popup checks the revive rules
 * and the price when it opens, and closes with a yes or no result.
 */
#include "client/ui/battle/IngameTowerWindow.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/battle/TowerStage.h"
#include "client/ui/battle/WindowParts.h"
#include "client/ui/battle/WindowTexts.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WindowLayouts.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/StoryTowerModels.h"

namespace Client::Battle::View {

using namespace Client::UI;

namespace {
// The one place the revive rules are kept: null until SetRules is called, and not owned here.
// Returning a reference to the pointer lets SetRules assign through it.
ITowerReviveRules*& Rules() {
  static ITowerReviveRules* rules = nullptr;
  return rules;
}
}  // namespace

void TowerMissionsBuildingExtensions::SetRules(ITowerReviveRules* rules) { Rules() = rules; }

bool TowerMissionsBuildingExtensions::CanRevive(const TowerBuilding& building) {
  return Rules() != nullptr && Rules()->CanRevive(building);
}

// Without rules the error callback, if given, runs at once, so a caller waiting for an outcome
// still gets one.
void TowerMissionsBuildingExtensions::TryRevive(TowerBuilding& building, std::function<void()> onSuccess,
                                                std::function<void()> onError) {
  if (Rules() == nullptr) {
    if (onError) onError();
    return;
  }
  Rules()->TryRevive(building, std::move(onSuccess), std::move(onError));
}

// Returns an empty path when there is no loop data, no item database or no entry for the hero id.
std::string HeroSmallIcon(int16_t heroId, int16_t skinId) {
  const auto* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (db == nullptr) return std::string();
  const Shared::CommonData::Yal::HeroItemDescription* hero = nullptr;
  if (!db->Heroes.TryGetValue(heroId, hero) || hero == nullptr) return std::string();
  return ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(
      *hero, ArvMeta::HeroItemsExtensions::TryGetSkinByUnitSkinId(*hero, skinId));
}

// The item wraps an element owned elsewhere and finds its parts by child name; a part that is not
// there stays null. The two marks get canvas groups because they are switched by visibility, and
// IsSelected and IsDisabled read that visibility back instead of keeping a flag.
IngameTowerHeroItem::IngameTowerHeroItem(UIElement& element) {
  canvasGroup = &element;
  element.AddCanvasGroup();
  character = element.Find("character");
  selected = element.Find("selected");
  disabled = element.Find("disabled");
  mClick = std::make_unique<UIClickProxy>(element);
  clickProxy = mClick.get();
  if (selected != nullptr) selected->AddCanvasGroup();
  if (disabled != nullptr) disabled->AddCanvasGroup();
}

void IngameTowerHeroItem::SetSelected(bool value) { WindowParts::ShowGroup(selected, value); }
void IngameTowerHeroItem::SetDisabled(bool value) { WindowParts::ShowGroup(disabled, value); }
bool IngameTowerHeroItem::IsSelected() const { return selected != nullptr && HelperExtension::IsVisible(*selected); }
bool IngameTowerHeroItem::IsDisabled() const { return disabled != nullptr && HelperExtension::IsVisible(*disabled); }

void IngameTowerHeroItem::OnRetain() {
  WindowParts::ShowGroup(canvasGroup, true);
  canvasGroup->ignoreLayout = false;
  canvasGroup->activeSelf = true;
  // A reused element would otherwise keep its old place among the siblings. Moving it to the end
  // makes the row follow the order of the Retain calls.
  canvasGroup->SetAsLastSibling();
}

// Returns the item to a neutral state, with the pending sprite cancelled, both marks off and no
// space taken in the layout, so that the next hero inherits nothing from this one.
void IngameTowerHeroItem::OnRelease() {
  WindowParts::CancelSprite(character);
  SetSelected(false);
  SetDisabled(false);
  WindowParts::ShowGroup(canvasGroup, false);
  canvasGroup->ignoreLayout = true;
  canvasGroup->activeSelf = false;
}

CharacterSelectItem::CharacterSelectItem(UIElement& element) : mElement(&element) {
  characterImage = element.Find("image");
  for (int32_t tag : {AnimationMachineStateTag::OnSelect, AnimationMachineStateTag::OnDeselect}) {
    AnimationMachine::State s;
    s.stateTag = tag;
    s.duration = 0.25f;
    animationMachine.states.push_back(s);
  }
  // These animations play while UpdateHero holds the battle frozen, so they must not depend on
  // scaled time.
  animationMachine.unscaled = true;
}

void CharacterSelectItem::Init(const PlayerHero& hero) { WindowParts::LoadSprite(characterImage, HeroSmallIcon(hero.HeroId(), hero.SkinId())); }

void CharacterSelectItem::OnRetain() {
  mElement->activeSelf = true;
  mElement->ignoreLayout = false;
  mElement->SetAsLastSibling();
}

void CharacterSelectItem::OnRelease() {
  animationMachine.Stop();
  WindowParts::CancelSprite(characterImage);
  mElement->activeSelf = false;
  mElement->ignoreLayout = true;
}

IngameTowerWindow::IngameTowerWindow() : ArvBaseWindow("IngameTowerWindow") {
  WindowLayouts::LoadBuiltin();
  if (!WindowLayouts::Build("IngameTowerWindow", *this)) return;
  UIElement& r = root();
  parent = WindowLayouts::Bind(r, "row");
  bigPreviewGroup = WindowLayouts::Bind(r, "preview");
  bigPreviewParent = WindowLayouts::Bind(r, "preview/items");
  bigPreviewLabel = WindowLayouts::Bind(r, "preview/label");
  stageLabel = WindowLayouts::Bind(r, "stage");
  checkpointLabel = WindowLayouts::Bind(r, "checkpoint");
}

// Covers a window destroyed while its preview is still being timed.
IngameTowerWindow::~IngameTowerWindow() { UIUpdater::Remove(this); }

void IngameTowerWindow::Awake() {
  ArvBaseWindow::Awake();
  // mMade is shared with the big pool, so names stay distinct across both rows. The factory yields
  // null when the row element is missing, and Init then goes without that item.
  mSmallPool = std::make_unique<MicroPool<IngameTowerHeroItem>>([this]() -> std::unique_ptr<IngameTowerHeroItem> {
    if (parent == nullptr) return nullptr;
    UIElement& e = parent->AddChild("hero" + std::to_string(mMade++));
    WindowLayouts::BuildRow("IngameTowerWindow", "row", e);
    return std::make_unique<IngameTowerHeroItem>(e);
  });
  mBigPool = std::make_unique<MicroPool<CharacterSelectItem>>([this]() -> std::unique_ptr<CharacterSelectItem> {
    if (bigPreviewParent == nullptr) return nullptr;
    UIElement& e = bigPreviewParent->AddChild("hero" + std::to_string(mMade++));
    WindowLayouts::BuildRow("IngameTowerWindow", "preview/items", e);
    return std::make_unique<CharacterSelectItem>(e);
  });
}

void IngameTowerWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(checkpointLabel, HelperExtension::Localize("window/checkpoint"));
  HelperExtension::SetText(bigPreviewLabel, HelperExtension::Localize("window/tower_next_hero"));
  // Kept for Init, which puts the stage number into it.
  _stageFormat = HelperExtension::Localize("window/stage_with_number");
}

bool IngameTowerWindow::PreviewShown() const { return bigPreviewGroup != nullptr && HelperExtension::IsVisible(*bigPreviewGroup); }

// Rebuilds the queue from the given heroes, dropping nulls so that later loops can dereference
// each entry. The unnamed number is not used. Items are appended to the spawned lists, which
// OnRelease empties, so a release belongs between two calls.
void IngameTowerWindow::Init(const std::vector<const PlayerHero*>& data, int64_t) {
  _data.clear();
  for (const PlayerHero* h : data) {
    if (h != nullptr) _data.push_back(h);
  }
  mHasData = true;
  WindowParts::ShowGroup(bigPreviewGroup, false);
  bool livingBefore = false;
  _firstAliveIndex = -1;
  for (size_t i = 0; i < _data.size(); ++i) {
    const PlayerHero& hero = *_data[i];
    const bool alive = hero.HealthCoeff() > 0.0f;
    if (IngameTowerHeroItem* item = mSmallPool ? mSmallPool->Retain() : nullptr) {
      WindowParts::LoadSprite(item->character, HeroSmallIcon(hero.HeroId(), hero.SkinId()));
      item->SetSelected(alive);
      // Only dead heroes ahead of the first living one are disabled. With health 0, 0.4 and 1 the
      // first item is disabled, the other two are selected, and _firstAliveIndex becomes 1.
      item->SetDisabled(!alive && !livingBefore);
      _spawnedItems.push_back(item);
    }
    if (CharacterSelectItem* big = mBigPool ? mBigPool->Retain() : nullptr) {
      big->Init(hero);
      _spawnedBigItems.push_back(big);
    }
    if (alive && _firstAliveIndex < 0) _firstAliveIndex = static_cast<int32_t>(i);
    livingBefore = livingBefore || alive;
  }
  // With nobody alive the last hero stands in as the first living one; an empty list leaves -1.
  if (_firstAliveIndex < 0) _firstAliveIndex = static_cast<int32_t>(_data.size()) - 1;
  if (parent != nullptr) parent->RebuildLayout();
  if (bigPreviewParent != nullptr) bigPreviewParent->RebuildLayout();
  int32_t index = -1;
  const Shared::CommonData::Yal::TowerMissionDescription* mission = nullptr;
  if (TowerStage::Current(index, mission)) {
    // The stage index counts from zero, so index 4 is shown as stage 5. The mission pointer is
    // read only after Current has reported success.
    HelperExtension::SetText(stageLabel, WindowTexts::Format(_stageFormat, 0, index + 1));
    if (checkpointLabel != nullptr) checkpointLabel->activeSelf = mission->Checkpoint();
  }
}

// Marks the hero now fighting and previews the change. With three heroes and the second one
// current, the first is disabled, the second selected and the third left plain. If the first hero
// was the first living one at Init, its own turn brings no preview but the second one's does.
// Calls before Init or after OnRelease are ignored.
void IngameTowerWindow::UpdateHero(int16_t descId, int16_t skinId) {
  if (!mHasData) return;
  int32_t current = -1;
  for (size_t i = 0; i < _data.size(); ++i) {
    // Hero and skin must both match, and the first match in queue order wins.
    if (_data[i]->HeroId() == descId && _data[i]->SkinId() == skinId) {
      current = static_cast<int32_t>(i);
      break;
    }
  }
  for (size_t i = 0; i < _data.size(); ++i) {
    const int32_t at = static_cast<int32_t>(i);
    const bool isCurrent = at == current;
    const bool afterCurrent = current >= 0 && at > current;
    if (i < _spawnedItems.size()) {
      _spawnedItems[i]->SetSelected(isCurrent);
      _spawnedItems[i]->SetDisabled(!isCurrent && !afterCurrent);
    }
    if (i < _spawnedBigItems.size()) {
      CharacterSelectItem& big = *_spawnedBigItems[i];
      big.animationMachine.PlayByTag(isCurrent ? AnimationMachineStateTag::OnSelect : AnimationMachineStateTag::OnDeselect);
      if (big.characterImage != nullptr) {
        // The big items have no disabled mark, so colour does that job: the current hero and those
        // still to come get one colour, those already passed the other.
        big.characterImage->color = isCurrent || afterCurrent ? CharacterSelectItem::characterPurchasedColor
                                                              : CharacterSelectItem::characterUnpurchasedColor;
      }
    }
  }
  // The battle's first living hero still fighting: nothing to preview.
  if (!_data.empty() && current >= 0 && current == _firstAliveIndex) return;
  WindowParts::ShowGroup(bigPreviewGroup, true);
  UIUpdater::Add(this);
  // The countdown that UIUpdate starts ends by unfreezing the battle, so one left from an earlier
  // preview is hidden before the new freeze is set.
  CountdownWindow::Hide();
  WindowParts::FreezeBattle(true);
  if (animationMachine) animationMachine->PlayByTag(AnimationMachineStateTag::OnSelect);
}

void IngameTowerWindow::UIUpdate() {
  // Real time: the battle is frozen while the preview shows.
  _currentShowDelay += UITime::unscaledDeltaTime();
  if (!(_currentShowDelay > showDelay)) return;
  // Stopping first takes the window off the updater, so the countdown is started once per preview.
  // The battle stays frozen through those three seconds and resumes in the callback.
  StopPreview();
  CountdownWindow::ShowAfterPause(3.0f, [] { WindowParts::FreezeBattle(false); });
}

// Zeroing the delay gives the next preview its full time. The freeze is not touched here; UIUpdate
// lifts it through the countdown.
void IngameTowerWindow::StopPreview() {
  UIUpdater::Remove(this);
  _currentShowDelay = 0.0f;
  WindowParts::ShowGroup(bigPreviewGroup, false);
}

void IngameTowerWindow::Clear() { StopPreview(); }

void IngameTowerWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  // A spawned item can only have come from its pool, so the pool exists whenever the list has
  // entries.
  for (IngameTowerHeroItem* item : _spawnedItems) mSmallPool->Release(item);
  for (CharacterSelectItem* item : _spawnedBigItems) mBigPool->Release(item);
  _spawnedItems.clear();
  _spawnedBigItems.clear();
  _firstAliveIndex = 0;
  StopPreview();
  _data.clear();
  // From here on UpdateHero does nothing until the next Init.
  mHasData = false;
}

IngameTowerPopup::IngameTowerPopup() : IngameUserInputWindow("IngameTowerPopup") {
  WindowLayouts::LoadBuiltin();
  if (!WindowLayouts::Build("IngameTowerPopup", *this)) return;
  UIElement& r = root();
  title = WindowLayouts::Bind(r, "panel/title");
  label = WindowLayouts::Bind(r, "panel/label");
  if (UIElement* panel = WindowLayouts::Bind(r, "panel")) {
    confirm = &PriceDialogs::Button(*this, *panel, "confirm", Vec2{0.3f, 0.82f}, UIColors::buttonGreen);
  }
  if (UIElement* c = WindowLayouts::Bind(r, "panel/cancel")) {
    cancel = &AddWidget<ArvButton>(*c);
    cancel->captionLabel = c->Find("caption");
  }
}

// Handlers are wired once here, while the captions are looked up again on each retain.
void IngameTowerPopup::Awake() {
  IngameUserInputWindow::Awake();
  if (confirm != nullptr) confirm->onClick = [this] { OnConfirmClick(); };
  if (cancel != nullptr) cancel->onClick = [this] { OnCancelClick(); };
}

void IngameTowerPopup::OnRetain() {
  IngameUserInputWindow::OnRetain();
  if (confirm != nullptr) confirm->SetCaption(HelperExtension::Localize("window/tower_revive"));
  if (cancel != nullptr) cancel->SetCaption(HelperExtension::Localize("button/cancel"));
  HelperExtension::SetText(title, HelperExtension::Localize("window/tower_popup_title"));
  HelperExtension::SetText(label, HelperExtension::Localize("window/tower_popup_label"));
}

// Offers the revive only if the client is connected, the building and its description exist, the
// rules allow it and the price can be paid. When all of that holds, the price goes on the confirm
// button and the popup waits for a click.
void IngameTowerPopup::Initialize(IHUDWindowHost* hudModule,
                                  const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  IngameUserInputWindow::Initialize(hudModule, eventData);
  TowerBuilding* building = TowerStage::Building();
  if (Client::Network::MetaProtocol::IsConnected() && building != nullptr &&
      building->towerBuildingItemDescription != nullptr && TowerMissionsBuildingExtensions::CanRevive(*building)) {
    const auto prices = building->towerBuildingItemDescription->ReviveHeroesPrices();
    // The price depends on how many revives were already made: a count of 0 takes the first entry
    // and a count of 2 the third. The max keeps a negative count from turning into a huge index,
    // and the next check then rejects such a count. A null price also means no offer.
    const Shared::CommonData::Yal::Price* price = prices.At(static_cast<size_t>(std::max<int32_t>(building->ReviveHeroesCount, 0)));
    if (price != nullptr && building->ReviveHeroesCount >= 0) {
      const Shared::CommonData::Yal::ValuePrice value = ArvMeta::PriceExtensions::ToValue(*price);
      if (ArvMeta::PriceExtensions::IsEnoughSync(value, false)) {
        if (confirm != nullptr) confirm->SetValuePrice(value, false);
        return;
      }
    }
  }
  // Each failed check above ends here, so the popup answers no by itself instead of showing an
  // offer that cannot be accepted.
  OnCancelClick();
}

void IngameTowerPopup::OnConfirmClick() {
  TowerBuilding* building = TowerStage::Building();
  // Checked again because the building's state may have changed between opening the popup and the
  // click.
  if (building == nullptr || !TowerMissionsBuildingExtensions::CanRevive(*building)) {
    OnCancelClick();
    return;
  }
  TowerMissionsBuildingExtensions::TryRevive(*building, [this] { OnSuccess(); }, [this] { OnCancelClick(); });
}

// Stores the result before asking for the close, so it is settled by the time the window is
// released. If the window is already closing, the result is still updated but no second close is
// requested.
void IngameTowerPopup::Answer(bool result) {
  _result = result;
  if (windowManager != nullptr && !mIsClosing) windowManager->Close(this, false);
}

void IngameTowerPopup::OnSuccess() { Answer(true); }
void IngameTowerPopup::OnCancelClick() { Answer(false); }

void IngameTowerPopup::OnRelease() {
  // A connection lost by the time of release turns even a yes into a no. This has to come before
  // the base class's release, so that the base runs with the final result.
  if (!Client::Network::MetaProtocol::IsConnected()) _result = false;
  IngameUserInputWindow::OnRelease();
}

}  // namespace Client::Battle::View
