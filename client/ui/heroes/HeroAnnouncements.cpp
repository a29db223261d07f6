/*
 * Opens and fills the windows that tell the player of a new hero, grade or skin, a finished
 * level-up or a change of power. The calls reach the HeroAnnouncements singleton, or its screens
 * member for power changes, and each one opens its window through the window manager, doing
 * nothing when no window comes back. The three announcement windows pass through Announce, which
 * either fills the panel at once or stores an id that Present later turns back into a hero or
 * skin. The two small popups start an animation state instead and are polled through UIUpdater
 * until it ends.
 */
#include "client/ui/heroes/HeroAnnouncements.h"

#include "client/ui/framework/LayoutBinder.h"

#include <cmath>
#include <limits>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "meta/items/HeroDescriptions.h"

namespace Client::UI {

using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using Shared::CommonData::Yal::HeroItemDescription;
namespace Yal = Shared::CommonData::Yal;

namespace {

ArvMeta::PlayerInventory* AnnouncementsInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

const Yal::ItemsDescriptions* AnnouncementsDatabase() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

// Null when there is no inventory or the hero is no longer in it. The object belongs to the
// inventory and an update may replace it, so use the result at once and keep the id, not the
// pointer.
const HeroItem* AnnouncedHero(int32_t rawId) {
  ArvMeta::PlayerInventory* inventory = AnnouncementsInventory();
  HeroItem* hero = nullptr;
  if (inventory == nullptr || !inventory->Heroes.TryGetValue(ItemID(rawId), hero)) return nullptr;
  return hero;
}

// Drops the fraction instead of rounding: 1350.9 gives "1350". A negative value brings its own
// minus sign.
std::string WholeNumber(float value) { return std::to_string(Shared::Numeric::TruncToInt32(value)); }

// Reads one parameter of the hero as it is, or as it would be at another grade with the hero's
// present level. The second case hands over the description unchecked, so the caller must make
// sure first that it is a hero's, as SetHeroItem does.
float HeroParameter(const HeroItem& hero, int16_t grade, int16_t id) {
  ArvMeta::HeroRpgParametersProvider* p = ArvMeta::HeroRpgParametersProvider::Retain();
  p->InitWithHeroItem(hero);
  if (grade != hero.Grade()) {
    const auto* d = dynamic_cast<const HeroItemDescription*>(hero.itemDescription);
    p->InitWithHeroItemDescription(d, grade, hero.Level());
  }
  const float v = ArvMeta::IHeroRpgParametersProviderExtensions::GetRpgParameter(
      *p, id, ArvMeta::IHeroRpgParametersProviderExtensions::DEFAULT_DEPTH);
  // The provider is borrowed: the value is copied out before it goes back, and an early return
  // added above would have to release it too.
  ArvMeta::HeroRpgParametersProvider::Release(p);
  return v;
}

}  // namespace

// ---- OneShotPopupWindow

OneShotPopupWindow::OneShotPopupWindow(std::string rootName) : BasePopupWindow(std::move(rootName)) {
  mLayout = std::make_unique<LayoutBinder>(*this, LayoutBinder::LayoutFor(root().name(), "OneShotPopup"));
  panel = &mLayout->Element("panel");
  effect = &Own<AnimationMachine>();
  // Both tags get the same effect, so Play works with either; PowerUpWindow uses one for a gain
  // and the other for a loss.
  for (int32_t tag : {AnimationMachineStateTag::OnSelect, AnimationMachineStateTag::OnDeselect}) {
    AnimationMachine::State s;
    s.stateTag = tag;
    // The popup stays open as long as the state runs, so this length, not the track's, decides how
    // long the player sees it.
    s.duration = EFFECT_SECONDS;
    AnimationMachine::Track track;
    track.preset = &UITemplates::PopupShowPreset();
    track.duration = Vec2{0.0f, 0.2f};
    AnimationMachine::Binding binding;
    binding.Set(panel, AnimationMachine::Binding::Type::RectTransform);
    s.tracks.push_back(track);
    s.bindings.push_back(binding);
    effect->states.push_back(std::move(s));
  }
}

// Play registers a raw pointer with the updater, which must not outlive the window.
OneShotPopupWindow::~OneShotPopupWindow() { UIUpdater::Remove(this); }

LayoutBinder& OneShotPopupWindow::Layout() { return *mLayout; }
LayoutBinder& NewHeroAnnouncementWindow::Layout() { return *mLayout; }

// The state starts before the updates do, because UIUpdate takes the absence of a current state
// for the end of the effect.
void OneShotPopupWindow::Play(int32_t tag) {
  effect->PlayByTag(tag);
  mPlaying = true;
  UIUpdater::Add(this);
}

// Closes the popup on the first update that finds the effect over. The flag and the registration
// are cleared before Close, so the window is closed once per Play.
void OneShotPopupWindow::UIUpdate() {
  if (!mPlaying || effect->CurrentState() != nullptr) return;
  mPlaying = false;
  UIUpdater::Remove(this);
  if (windowManager != nullptr) windowManager->Close(this, false);
}

// Also covers a popup closed in mid-effect, as Show does with an earlier one: without this the
// updates would go on and close the window a second time.
void OneShotPopupWindow::OnRelease() {
  mPlaying = false;
  UIUpdater::Remove(this);
  effect->Stop();
  BasePopupWindow::OnRelease();
}

PowerUpWindow::PowerUpWindow() : OneShotPopupWindow("PowerUpWindow") {
  currentPowerLabel = &Layout().Element("panel/current");
  differenceLabel = &Layout().Element("panel/difference");
}

// For 1200 to 1350 the labels read "1350" and "+150" in green; for 1350 to 1200 they read "1200"
// and "-150" in red.
void PowerUpWindow::Show(float oldPower, float newPower) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // Comes before the comparison, so a popup with an older value goes away even when the new change
  // is too small to show.
  if (m->IsOpened(WindowList::PowerUpWindow)) m->Close(WindowList::PowerUpWindow, true);
  // The epsilon is about 0.0000001. Neighbouring floats from 2 upwards lie further apart than
  // that, so for such powers this is a test for equality.
  if (std::fabs(newPower - oldPower) <= std::numeric_limits<float>::epsilon()) return;
  auto* w = m->OpenExclusive<PowerUpWindow>(WindowList::PowerUpWindow);
  if (w == nullptr) return;
  HelperExtension::SetText(w->currentPowerLabel, WholeNumber(newPower));
  const float difference = newPower - oldPower;
  const bool gain = difference > 0.0f;
  // Only the plus is added by hand; WholeNumber already writes the minus.
  HelperExtension::SetText(w->differenceLabel, (gain ? "+" : "") + WholeNumber(difference));
  w->differenceLabel->textColor = gain ? UIColors::green : UIColors::red;
  w->Play(gain ? AnimationMachineStateTag::OnSelect : AnimationMachineStateTag::OnDeselect);
}

LevelUpWindow::LevelUpWindow() : OneShotPopupWindow("LevelUpWindow") {
  label = &Layout().Element("panel/label");
}

void LevelUpWindow::Show() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  if (m->IsOpened(WindowList::LevelUpWindow)) m->Close(WindowList::LevelUpWindow, true);
  auto* w = m->OpenExclusive<LevelUpWindow>(WindowList::LevelUpWindow);
  if (w == nullptr) return;
  HelperExtension::SetText(w->label, HelperExtension::Localize("window/level_up"));
  w->Play(AnimationMachineStateTag::OnSelect);
}

// ---- the announcements of new things

NewHeroAnnouncementWindow::NewHeroAnnouncementWindow(std::string rootName) : ArvBaseWindow(std::move(rootName)) {
  mLayout = std::make_unique<LayoutBinder>(*this, LayoutBinder::LayoutFor(root().name(), "NewHeroAnnouncement"));
  titleLabel = &mLayout->Element("panel/title");
  nameLabel = &mLayout->Element("panel/name");
  subtitleLabel = &mLayout->Element("panel/subtitle");
  for (int32_t i = 0; i < UIHelpers::StarsMaxCount; ++i) {
    starsImages.push_back(&mLayout->Element("panel/stars/star" + std::to_string(i)));
  }
  continueButton = &mLayout->Button("panel/continue");
}

NewHeroAnnouncementWindow::~NewHeroAnnouncementWindow() = default;

void NewHeroAnnouncementWindow::Awake() {
  ArvBaseWindow::Awake();
  // One button serves both purposes: it moves on to the next queued announcement, or closes the
  // window when none waits.
  continueButton->onClick = [this] {
    if (ShowNext()) {
      // The window stays open between announcements, so its entry state is played again by hand
      // for the next one.
      Machine().PlayByTag(AnimationMachineStateTag::OnEnabled);
      return;
    }
    OnCloseClick();
  };
}

// Clearing the flag lets the next Announce show at once. Ids still queued stay: if 5 waits when
// the window closes and 9 arrives later, 9 is shown first and the continue button then brings 5.
void NewHeroAnnouncementWindow::OnRelease() {
  _isShowing = false;
  ArvBaseWindow::OnRelease();
}

// The callback is run before returning or not at all, and is never stored, so callers may capture
// references in it. Ids are not compared: the same one arriving twice is queued twice.
void NewHeroAnnouncementWindow::Announce(int32_t id, const std::function<void()>& show) {
  if (_isShowing) {
    _itemsQueue.push_back(id);
    return;
  }
  _isShowing = true;
  show();
}

// True means that an id was taken from the queue, not that Present found something to show for it.
bool NewHeroAnnouncementWindow::ShowNext() {
  if (_itemsQueue.empty()) return false;
  const int32_t next = _itemsQueue.front();
  _itemsQueue.pop_front();
  Present(next);
  return true;
}

// The subtitle is the hero's first class, or empty without one.
void NewHeroAnnouncementWindow::ShowHero(const HeroItemDescription& description, int32_t grade) {
  HelperExtension::SetText(nameLabel, ArvMeta::ItemsExtensions::GetLocalizedName(description));
  const Yal::HeroClassDescription* cls = ArvMeta::HeroItemsExtensions::GetFirstClassDescription(description);
  HelperExtension::SetText(subtitleLabel, cls != nullptr ? ArvMeta::HeroClassesExtensions::GetLocalizedName(*cls) : "");
  // Capped by the star elements the panel has. A grade of 3 passes 3 for both counts, while
  // NewHeroGradeWindow passes the maximum as the second.
  const int32_t shown = std::min(static_cast<int32_t>(starsImages.size()), grade);
  UIHelpers::SetStars(starsImages, shown, shown);
}

NewHeroWindow::NewHeroWindow() : NewHeroAnnouncementWindow("NewHeroWindow") {}

void NewHeroWindow::OnRetain() {
  NewHeroAnnouncementWindow::OnRetain();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/new_hero_title"));
  continueButton->SetCaption(HelperExtension::Localize("button/collect"));
}

void NewHeroWindow::Init(const HeroItem& heroItem) {
  Announce(heroItem.ItemId.mId, [this, &heroItem] { ShowHeroItem(heroItem); });
}

void NewHeroWindow::Present(int32_t id) {
  if (const HeroItem* hero = AnnouncedHero(id)) ShowHeroItem(*hero);
}

// A description that is not a hero's leaves the panel as it was.
void NewHeroWindow::ShowHeroItem(const HeroItem& heroItem) {
  if (const auto* d = dynamic_cast<const HeroItemDescription*>(heroItem.itemDescription)) ShowHero(*d, heroItem.Grade());
}

NewHeroGradeWindow::NewHeroGradeWindow() : NewHeroAnnouncementWindow("NewHeroGradeWindow") {
  healthLabel = &Layout().Element("panel/health");
  damageLabel = &Layout().Element("panel/damage");
}

void NewHeroGradeWindow::OnShow() {
  NewHeroAnnouncementWindow::OnShow();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/new_hero_grade_title"));
  continueButton->SetCaption(HelperExtension::Localize("button/ok"));
}

void NewHeroGradeWindow::Init(const HeroItem& heroItem) {
  Announce(heroItem.ItemId.mId, [this, &heroItem] { SetHeroItem(heroItem); });
}

void NewHeroGradeWindow::Present(int32_t id) {
  if (const HeroItem* hero = AnnouncedHero(id)) SetHeroItem(*hero);
}

void NewHeroGradeWindow::SetHeroItem(const HeroItem& heroItem) {
  const auto* d = dynamic_cast<const HeroItemDescription*>(heroItem.itemDescription);
  if (d == nullptr) return;
  HelperExtension::SetText(nameLabel, ArvMeta::ItemsExtensions::GetLocalizedName(*d));
  UIHelpers::SetStars(starsImages, heroItem.Grade(), UIHelpers::StarsMaxCount);
  // Each row: the value at the previous grade, then the present one.
  const int16_t previous = static_cast<int16_t>(heroItem.Grade() - 1);
  auto row = [&](UIElement* label, int16_t id) {
    const float before = previous >= 1 ? HeroParameter(heroItem, previous, id) : 0.0f;
    HelperExtension::SetText(label, WholeNumber(before) + " > " + WholeNumber(HeroParameter(heroItem, heroItem.Grade(), id)));
  };
  row(healthLabel, Yal::RpgParam::MAX_HEALTH);
  row(damageLabel, Yal::RpgParam::ATTACK_DAMAGE);
}

NewHeroSkinWindow::NewHeroSkinWindow() : NewHeroAnnouncementWindow("NewHeroSkinWindow") {}

void NewHeroSkinWindow::OnRetain() {
  NewHeroAnnouncementWindow::OnRetain();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/new_hero_skin_title"));
  continueButton->SetCaption(HelperExtension::Localize("button/collect"));
}

void NewHeroSkinWindow::Init(int16_t heroSkinItemDescriptionId) {
  const int16_t id = heroSkinItemDescriptionId;
  Announce(id, [this, id] { SetHeroSkinItemDescription(id); });
}

// Narrowing loses nothing here, since Init queues only 16-bit ids.
void NewHeroSkinWindow::Present(int32_t id) { SetHeroSkinItemDescription(static_cast<int16_t>(id)); }

// A skin does not name its hero here, so the heroes are searched for the first one whose skin list
// holds the id. The labels are touched only once both are found; otherwise the panel keeps its
// content.
void NewHeroSkinWindow::SetHeroSkinItemDescription(int16_t id) {
  const Yal::ItemsDescriptions* db = AnnouncementsDatabase();
  const auto* skin = dynamic_cast<const Yal::HeroSkinItemDescription*>(ArvMeta::ItemsExtensions::TryGetDescription(id));
  if (skin == nullptr || db == nullptr) return;
  const HeroItemDescription* hero = nullptr;
  for (const auto& entry : db->Heroes) {
    const HeroItemDescription* h = entry.second;
    if (h == nullptr) continue;
    for (int16_t s : h->HeroesSkinsDescIds) {
      if (s == id) hero = h;
    }
    if (hero != nullptr) break;
  }
  if (hero == nullptr) return;
  HelperExtension::SetText(nameLabel, ArvMeta::ItemsExtensions::GetLocalizedName(*skin));
  HelperExtension::SetText(subtitleLabel, ArvMeta::ItemsExtensions::GetLocalizedName(*hero));
  // The stars are hidden because a skin is announced without a grade.
  UIHelpers::HideStars(starsImages);
}

// ---- HeroAnnouncements

namespace {
// Each call of the returned factory makes a new window, owned by whoever called it.
template <class W>
ArvWindowSettings::WindowTemplate AnnouncementTemplate() {
  return [] { return std::unique_ptr<ArvBaseWindow>(new W()); };
}
}  // namespace

// Each name is the same as the root name that the window's constructor passes on; change the two
// together.
void HeroAnnouncements::RegisterTemplates() {
  WindowTemplates::Register("PowerUpWindow", AnnouncementTemplate<PowerUpWindow>());
  WindowTemplates::Register("LevelUpWindow", AnnouncementTemplate<LevelUpWindow>());
  WindowTemplates::Register("NewHeroWindow", AnnouncementTemplate<NewHeroWindow>());
  WindowTemplates::Register("NewHeroGradeWindow", AnnouncementTemplate<NewHeroGradeWindow>());
  WindowTemplates::Register("NewHeroSkinWindow", AnnouncementTemplate<NewHeroSkinWindow>());
}

HeroAnnouncements& HeroAnnouncements::Instance() {
  static HeroAnnouncements announcements;
  return announcements;
}

void HeroAnnouncements::Install() {
  // The base must be named: this class's static Install hides it, and a plain Install call would
  // call itself without end.
  Instance().WindowsOver::Install();
  Instance().screens.Install();
}

// Undoes Install in reverse order.
void HeroAnnouncements::Uninstall() {
  Instance().screens.Uninstall();
  Instance().WindowsOver::Uninstall();
}

void HeroAnnouncements::OpenNewHero(const HeroItem& hero) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->OpenExclusive<NewHeroWindow>(WindowList::NewHeroWindow) : nullptr;
  if (w != nullptr) w->Init(hero);
}

void HeroAnnouncements::OpenNewHeroSkin(int16_t skinDescriptionId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->OpenExclusive<NewHeroSkinWindow>(WindowList::NewHeroSkin) : nullptr;
  if (w != nullptr) w->Init(skinDescriptionId);
}

void HeroAnnouncements::ShowNewHeroGrade(const HeroItem& hero) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->OpenExclusive<NewHeroGradeWindow>(WindowList::NewHeroGrade) : nullptr;
  if (w != nullptr) w->Init(hero);
}

// The popup has one fixed text, so the item that levelled up is not used.
void HeroAnnouncements::ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item&) { LevelUpWindow::Show(); }

void HeroAnnouncements::Screens::ShowPowerUp(float oldPower, float newPower) { PowerUpWindow::Show(oldPower, newPower); }

}  // namespace Client::UI
