/*
 * Shows the player's base as a movable scene with one cell per seat of a ship. PlayerBaseLoader
 * owns a PlayerBaseManager and replaces it when a ship arrives; the manager owns the cells and
 * finds them by building through mCellIds and cellMap. Building views come through a load queue,
 * and a cell starts to show its building once its view is in. Item updates redraw cells through
 * InitCell, while Update refreshes timers at intervals. Drags and the wheel set targetPos, and
 * Update eases the camera holder towards it, then places the cells' widgets anew.
 */
#include "client/ui/base/PlayerBase.h"

#include <algorithm>
#include <cmath>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/CraftBuildingExtensions.h"
#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/base/PlayerBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/database/ItemsConstants.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MineModels.h"

namespace Client::UI {

using ArvMeta::Inventory::BuildingItem;
using ArvMeta::Inventory::Item;
using ArvMeta::Inventory::ItemID;
using Platform::Scene::Vector3;
using Shared::ArvMeta::Items::BuildingItemState;

namespace {

using PbKind = Shared::CommonData::ItemType;
using PbTag = AnimationMachineStateTag;

// May be null, so each user tests it. Fetching it per call also avoids holding on to an inventory
// that has been replaced.
ArvMeta::PlayerInventory* PbInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

const Shared::CommonData::Yal::ItemsDescriptions* PbDatabase() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

// The clamp keeps a long frame from overshooting: a step of 0.2 s with an easing of 10 gives t =
// 2, which lands exactly on b.
float PbLerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

Vector3 PbLerp(Vector3 a, Vector3 b, float t) { return Vector3(PbLerp(a.x, b.x, t), PbLerp(a.y, b.y, t), PbLerp(a.z, b.z, t)); }

float PbSquaredDistance(Vector3 a, Vector3 b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// A machine whose states carry the given tags (their look is data).
// Looping states are the lasting looks (a room's state, a mark shown).
std::unique_ptr<AnimationMachine> PbMachine(std::initializer_list<int32_t> tags, float seconds = 0.25f,
                                           bool loop = false) {
  // A state can be played only through its tag, so the list has to name each tag the caller will
  // use. All states share one duration and one loop setting.
  auto m = std::make_unique<AnimationMachine>();
  m->unscaled = true;
  for (int32_t tag : tags) {
    AnimationMachine::State s;
    s.stateTag = tag;
    s.duration = seconds;
    s.loop = loop;
    m->states.push_back(std::move(s));
  }
  return m;
}

// None covers both a null machine and one without a current state, so callers can compare tags
// without a null check.
int32_t PbCurrentTag(const AnimationMachine* m) {
  const AnimationMachine::State* s = m != nullptr ? m->CurrentState() : nullptr;
  return s != nullptr ? s->stateTag : PbTag::None;
}

// Redraws repeat the same request often. Without the comparison each one would restart a looping
// mark from its first moment.
void PbPlayUnlessPlaying(AnimationMachine* m, int32_t tag) {
  if (m != nullptr && PbCurrentTag(m) != tag) m->PlayByTag(tag);
}

// The cast goes from the item's description to its grade interface. A missing description and one
// without grades both give null.
const Shared::CommonData::Yal::IWithGrades* PbGradesOf(const BuildingItem& b) {
  return dynamic_cast<const Shared::CommonData::Yal::IWithGrades*>(b.itemDescription);
}

// The grade's own text: a cell compares it on every redraw without a copy.
const std::string& PbViewAsset(const BuildingItem& b) {
  // The function returns a reference, so the case without a view needs a string that lives on. An
  // empty path means no view, and AddCellToQueue then loads nothing.
  static const std::string none;
  const auto* d = b.buildingItemDescription;
  if (d == nullptr) return none;
  const auto grades = d->BuildingGrades();
  // The grade is the index into the list, so grade 0 uses the first entry. The negative test comes
  // first, because the cast would turn -1 into a huge index.
  if (b.Grade() < 0 || static_cast<size_t>(b.Grade()) >= grades.size() || grades[static_cast<size_t>(b.Grade())] == nullptr) {
    return none;
  }
  // The text belongs to the grade's description and not to the local list of grades, so the
  // reference outlives this call.
  return grades[static_cast<size_t>(b.Grade())]->BuildingAsset;
}

// Pixels per canvas unit, as the windows are drawn.
float PbCanvasScale() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // Callers divide by the result, so a missing window manager and a scale that is not positive
  // both give 1.
  const float k = m != nullptr ? m->canvasScaler().ScaleFactor() : 1.0f;
  return k > 0.0f ? k : 1.0f;
}

std::string PbSmallIcon(const Shared::CommonData::ItemBaseDescription& d) {
  return ArvMeta::ItemsExtensions::GetSmallIconSpritePath(d);
}

// Null when the building takes no heroes, has no slot or its first slot is empty. Further slots
// are not looked at.
const ArvMeta::Inventory::HeroItem* PbFirstSlotHero(const BuildingItem& b) {
  const auto* hb = dynamic_cast<const ArvMeta::Inventory::HeroBuildingItem*>(&b);
  if (hb == nullptr || hb->Slots.empty() || !hb->Slots[0]) return nullptr;
  return ArvMeta::HeroBuildingExtensions::TryGetHeroItem(*hb->Slots[0]);
}

// The building stores just the id of the weapon it works on. Null means no upgrade, no inventory
// or a weapon that is no longer owned.
const ArvMeta::Inventory::WeaponItem* PbUpgradedWeapon(const BuildingItem& b) {
  const auto* wb = dynamic_cast<const ArvMeta::Inventory::WeaponBuildingItem*>(&b);
  ArvMeta::PlayerInventory* inventory = PbInventory();
  ArvMeta::Inventory::WeaponItem* weapon = nullptr;
  if (wb == nullptr || inventory == nullptr || !wb->UpgradingItemId ||
      !inventory->Weapons.TryGetValue(*wb->UpgradingItemId, weapon)) {
    return nullptr;
  }
  return weapon;
}

// The grade-up or level-up timer of an item with grades and levels.
bool PbUpgradeTimes(const Item& item, bool grade, Shared::SystemTimeSpan& duration, Shared::SystemTimeSpan& remaining) {
  // The item knows its present grade or level and its description holds the table of durations, so
  // both casts have to succeed. On false the two times are left untouched.
  if (grade) {
    const auto* g = dynamic_cast<const Shared::CommonData::Yal::IWithGrade*>(&item);
    const auto* gs = dynamic_cast<const Shared::CommonData::Yal::IWithGrades*>(item.itemDescription);
    if (g == nullptr || gs == nullptr) return false;
    duration = ArvMeta::IWithGradeExtensions::GetGradeUpDuration(*g, *gs);
    remaining = ArvMeta::IWithGradeExtensions::GetGradeUpRemainingTime(*g, *gs);
    return true;
  }
  const auto* l = dynamic_cast<const Shared::CommonData::Yal::IWithLevel*>(&item);
  const auto* ls = dynamic_cast<const Shared::CommonData::Yal::IWithLevels*>(item.itemDescription);
  if (l == nullptr || ls == nullptr) return false;
  duration = ArvMeta::IWithLevelExtensions::GetLevelUpDuration(*l, *ls);
  remaining = ArvMeta::IWithLevelExtensions::GetLevelUpRemainingTime(*l, *ls);
  return true;
}

// Our own building views: the atlas's art of the building's kind (its
// colour, from the path, shows where there is no atlas).
class ShapeAssets final : public IPlayerBaseAssets {
 public:
  // World units of every view made here, whatever its path. The drawing code spans them around the
  // cell's position, half to each side.
  static constexpr float WIDTH = 5.6f;
  static constexpr float HEIGHT = 4.375f;

  std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadCellAsync(const std::string& path) override {
    static constexpr std::string_view ROOT = "Base/Buildings/";
    // Searching backwards from position 0 tests just the start of the path. A path from elsewhere
    // gives a finished load without an asset, which ProcessLoadingQueue logs while the cell stays
    // covered.
    if (path.rfind(ROOT, 0) != 0) return std::make_shared<DoneCellLoad>(nullptr);
    // A 32-bit FNV-1a hash of the path, whose unsigned overflow wraps by design. The same path
    // yields the same colour on every run.
    uint32_t h = 2166136261u;
    for (char c : path) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    auto asset = std::make_shared<PlayerBaseCellAsset>();
    // Each channel takes 7 bits of the hash and adds 64, so it lies between 64 and 191 and is
    // neither near black nor near white. A channel byte of 0xFF gives 64 + 127 = 191.
    asset->color = Color{static_cast<uint8_t>(64 + (h & 0x7F)), static_cast<uint8_t>(64 + ((h >> 8) & 0x7F)),
                         static_cast<uint8_t>(64 + ((h >> 16) & 0x7F)), 255};
    asset->size = Vec2{WIDTH, HEIGHT};
    asset->sprite = PlayerBaseArt::SpriteOf(path);
    return std::make_shared<DoneCellLoad>(std::move(asset));
  }
};

// Returns a reference so that the loader's constructor and destructor can write the pointer as
// well as read it.
PlayerBaseLoader*& CurrentLoader() {
  static PlayerBaseLoader* loader = nullptr;
  return loader;
}

}  // namespace

std::string PlayerBaseArt::SpriteOf(const std::string& path) {
  const UIAtlas* atlas = UIAtlas::Installed();
  if (atlas != nullptr && atlas->Find(path) != nullptr) return path;
  // The grade suffix is cut off so that all grades can share one picture: "mine_g3" becomes
  // "mine". "mine_g" has no digits and "mine_gold" has a letter after the mark, so both come back
  // whole. The result may still be missing from the atlas, and callers look it up themselves.
  const size_t mark = path.rfind("_g");
  if (mark == std::string::npos || mark + 2 >= path.size()) return path;
  for (size_t i = mark + 2; i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9') return path;
  }
  return path.substr(0, mark);
}

std::string PlayerBaseArt::Picture(const BuildingItem& building, int32_t ahead) {
  const auto* d = building.buildingItemDescription;
  if (d != nullptr) {
    const auto grades = d->BuildingGrades();
    const int32_t last = static_cast<int32_t>(grades.size()) - 1;
    // Looks ahead by whole grades and stops at the ends of the list. With 3 grades, grade 2 and
    // one ahead, the index 3 is clamped to 2. An empty list gives null, since a clamp to -1 would
    // be no index.
    const auto* level = last < 0 ? nullptr : grades[static_cast<size_t>(std::clamp(building.Grade() + ahead, 0, last))];
    const UIAtlas* atlas = UIAtlas::Installed();
    if (level != nullptr && !level->BuildingAsset.empty()) {
      const std::string art = SpriteOf(level->BuildingAsset);
      // The art is returned only if the atlas really has it. Otherwise the item's small icon
      // stands in, or an empty string when the building has no description.
      if (atlas != nullptr && atlas->Find(art) != nullptr) return art;
    }
  }
  return building.itemDescription != nullptr ? PbSmallIcon(*building.itemDescription) : std::string();
}

// One instance serves every manager that was given no assets of its own. It lives until the
// program ends, so managers can keep its address.
IPlayerBaseAssets& IPlayerBaseAssets::Default() {
  static ShapeAssets assets;
  return assets;
}

// ---- PlayerBaseCell

PlayerBaseCell::PlayerBaseCell(const PlayerBaseCellAsset& a, Vector3 at)
    : position(at),
      asset(a),
      animationMachine(PbMachine({PbTag::Default, PbTag::Locked, PbTag::OnGrade, PbTag::OnWork, PbTag::OnFinish,
                                  PbTag::OnIdle},
                                 1.0f, true)) {}

// ---- PlayerBaseCellProxy

PlayerBaseCellProxy::PlayerBaseCellProxy(PlayerBaseManager& owner, UIElement& layer, int32_t index) : manager(&owner) {
  root = &layer.AddChild("cell" + std::to_string(index));
  // The order matters: the layouts have to be loaded before Build can create "BaseCell" under the
  // root, and the binder below looks up the elements that Build created.
  WindowLayouts::LoadBuiltin();
  WindowLayouts::Build("BaseCell", *root);
  // Placed by the base from the camera: its point is the building's.
  root->anchorMin = root->anchorMax = Vec2{0.0f, 0.0f};
  // The root now holds this object's address, so the destructor has to take it off again.
  root->AddHandler(this);
  LayoutBinder layout(*root, "BaseCell");
  selectionMark = &layout.Element("selection");
  nameLabel = &layout.Element("name/label");
  gradeLabel = &layout.Element("name/grade/label");
  underConstructionGroup = &layout.Element("construction");
  timerGroup = &layout.Element("timer");
  progressIcon = &layout.Element("timer/icon");
  timerWidget = std::make_unique<TimerWidget>(TimerLabel(&layout.Element("timer/label")),
                                              ArvProgressBarWidget(&layout.Element("timer/bar/fill")));
  slotGroup = &layout.Element("slots");
  for (const char* slot : {"slots/slot0", "slots/slot1", "slots/slot2"}) slotImages.push_back(&layout.Element(slot));
  readyGroup = &layout.Element("ready");
  readyBack = &layout.Element("ready/back");
  readyImages.push_back(&layout.Element("ready/icon"));
  priceHolder = &layout.Element("price");
  priceIcon = &layout.Element("price/icon");
  priceLabel = &layout.Element("price/value");
  lockHolder = &layout.Element("lock");
  unlockLevelGroup = &layout.Element("lock/level");
  unlockLevelLabel = &layout.Element("lock/level/label");
  indicatorMark = &layout.Element("indicator");
  collectIcon = &layout.Element("collect");
  collectLabel = &layout.Element("collected");
  curtain = &layout.Element("curtain");
  // The curtain is not in this list, so a new cell starts covered and stays so until
  // ProcessLoadingQueue installs its view.
  for (UIElement* e : {selectionMark, underConstructionGroup, timerGroup, slotGroup, readyGroup, priceHolder,
                       lockHolder, indicatorMark, collectIcon, collectLabel}) {
    HelperExtension::SetVisible(*e, false);
  }
  selection = PbMachine({PbTag::OnShow, PbTag::OnHide});
  roomStates = PbMachine(
      {PbTag::Default, PbTag::Locked, PbTag::OnGrade, PbTag::OnWork, PbTag::OnFinish, PbTag::OnIdle}, 1.0f, true);
  // Looped, because SetReadyIcon reads the current tag of this machine to learn whether the mark
  // is already on.
  readyAnimationMachine = PbMachine({PbTag::OnShow}, 0.5f, true);
  completeGradeAnimationMachine = PbMachine({PbTag::OnShow}, 1.0f);
  // Not looped, so that the state ends after 1.5 seconds and the handler below can hide the icon
  // and the amount.
  collectAnimationMachine = PbMachine({PbTag::OnShow}, 1.5f);
  indicatorAnimationMachine = PbMachine({PbTag::OnEnabled, PbTag::OnDisalbed}, 0.5f, true);
  // The collected amount shows while its effect plays.
  collectAnimationMachine->OnStateFinished.Add([this](int32_t) {
    HelperExtension::SetVisible(*collectIcon, false);
    HelperExtension::SetVisible(*collectLabel, false);
  });
}

// Uses the root, which belongs to the manager's layer, so the layer has to outlive its cells.
PlayerBaseCellProxy::~PlayerBaseCellProxy() {
  Clear();
  if (root != nullptr) root->RemoveHandler(this);
}

void PlayerBaseCellProxy::Select(bool select) {
  if (selection != nullptr) selection->PlayByTag(select ? PbTag::OnShow : PbTag::OnHide);
  HelperExtension::SetVisible(*selectionMark, select);
}

void PlayerBaseCellProxy::SetIsIndicatorVisible(bool visible) {
  if (indicatorAnimationMachine == nullptr) return;
  PbPlayUnlessPlaying(indicatorAnimationMachine.get(), visible ? PbTag::OnEnabled : PbTag::OnDisalbed);
  HelperExtension::SetVisible(*indicatorMark, visible);
}

void PlayerBaseCellProxy::SetIcon(const Item& targetItem) {
  // Two caches guard the sprite. The same description id returns at once; a new id with the same
  // icon path updates the id but sets no sprite. iconLoads counts the sprites really requested
  // here and in the other setters that raise it.
  if (targetItem.DescId == _previousTargetItemId) return;
  _previousTargetItemId = targetItem.DescId;
  const std::string path = targetItem.itemDescription != nullptr ? PbSmallIcon(*targetItem.itemDescription) : "";
  if (path == _lastProgressIconPath) return;
  _lastProgressIconPath = path;
  ++iconLoads;
  HelperExtension::SetSpriteWithTest(*progressIcon, path);
}

void PlayerBaseCellProxy::SetIcon(const std::string& iconSprite) {
  if (iconSprite == _lastProgressIconPath) return;
  _lastProgressIconPath = iconSprite;
  // Without this reset, showing hero 12, then the upgrade icon, then hero 12 again would stop at
  // the id check in the other overload and leave the upgrade icon in place.
  _previousTargetItemId = -1;
  ++iconLoads;
  HelperExtension::SetSpriteWithTest(*progressIcon, iconSprite);
}

// Both caches are reset with the sprite. If one kept its old value, the next SetIcon for the same
// item would take the icon as already shown and leave it blank.
void PlayerBaseCellProxy::DisableProgressIcon() {
  _previousTargetItemId = -1;
  _lastProgressIconPath.clear();
  HelperExtension::SetSpriteWithTest(*progressIcon, "");
}

void PlayerBaseCellProxy::SetReadyIcon(const std::string& iconSprite, Color backColor) {
  // The icon is set as the mark comes on, while the back colour is set at every call. A mine that
  // becomes full can thus turn from green to red without restarting the animation.
  if (PbCurrentTag(readyAnimationMachine.get()) != PbTag::OnShow) {
    HelperExtension::SetVisible(*readyGroup, true);
    for (UIElement* image : readyImages) HelperExtension::SetSpriteWithTest(*image, iconSprite);
    readyAnimationMachine->PlayByTag(PbTag::OnShow);
  }
  readyBack->color = backColor;
}

void PlayerBaseCellProxy::DisableReady() {
  HelperExtension::SetVisible(*readyGroup, false);
  // SetReadyIcon shows the group only if the machine is not in OnShow, so hiding the group without
  // stopping the machine would keep the mark from coming back.
  readyAnimationMachine->Stop();
}

void PlayerBaseCellProxy::SetCollectIcon(const std::string& iconSprite) {
  HelperExtension::SetSpriteWithTest(*collectIcon, iconSprite);
}

void PlayerBaseCellProxy::SetProgress(Shared::SystemTimeSpan duration, Shared::SystemTimeSpan remaining) {
  HelperExtension::SetVisible(*timerGroup, true);
  // Anything under one second counts as finished, including zero and negative times, so 0.5 s left
  // already shows the complete layout.
  if (remaining.Ticks() < Shared::SystemTimeSpan::TicksPerSecond) {
    timerWidget->SetCompleteLayoutState();
    return;
  }
  timerWidget->Update(remaining, duration, true);
  timerWidget->SetInProgressLayoutState();
}

void PlayerBaseCellProxy::DisableProgress() { HelperExtension::SetVisible(*timerGroup, false); }

// Images are filled without gaps, whatever the slots' positions: a hero, an empty slot and a hero
// use images 0 and 1. Heroes beyond the last image are not shown, and unused images are hidden, so
// a smaller crew leaves no old faces.
void PlayerBaseCellProxy::SetSlots(const std::vector<std::unique_ptr<ArvMeta::Inventory::HeroSlotClient>>& slots) {
  size_t shown = 0;
  for (const auto& slot : slots) {
    if (shown >= slotImages.size()) break;
    const ArvMeta::Inventory::HeroItem* hero = slot ? ArvMeta::HeroBuildingExtensions::TryGetHeroItem(*slot) : nullptr;
    if (hero == nullptr) continue;
    HelperExtension::SetSpriteWithTest(*slotImages[shown],
                                       hero->itemDescription != nullptr ? PbSmallIcon(*hero->itemDescription) : "");
    HelperExtension::SetVisible(*slotImages[shown], true);
    ++shown;
  }
  for (size_t i = shown; i < slotImages.size(); ++i) HelperExtension::SetVisible(*slotImages[i], false);
  HelperExtension::SetVisibleAndInteractable(*slotGroup, shown > 0, false);
}

void PlayerBaseCellProxy::DisableSlots() { HelperExtension::SetVisible(*slotGroup, false); }

void PlayerBaseCellProxy::SetPrice(const Shared::CommonData::Yal::Price& price) {
  // A price without items changes nothing on the cell. Just the first item of a price is shown,
  // whatever follows it.
  if (price.Items().empty()) return;
  if (!_priceIsVisible) {
    _priceIsVisible = true;
    HelperExtension::SetVisible(*priceHolder, true);
  }
  if (!price.Items()[0]) return;
  const auto& first = *price.Items()[0];
  // Currency and count are cached apart and survive DisablePrice. A redraw that hides and shows
  // the same price therefore toggles the holder and sets neither sprite nor text again.
  if (first.ItemDescId != _previousCurrencyItemDescriptionId) {
    _previousCurrencyItemDescriptionId = first.ItemDescId;
    const auto* db = PbDatabase();
    const Shared::CommonData::ItemBaseDescription* currency = nullptr;
    // A currency missing from the database leaves the pointer null, and the icon is then cleared
    // instead of keeping that of the previous currency.
    if (db != nullptr) db->Items.TryGetValue(first.ItemDescId, currency);
    ++iconLoads;
    HelperExtension::SetSpriteWithTest(*priceIcon, currency != nullptr ? PbSmallIcon(*currency) : "");
  }
  if (first.Count != _previousCount) {
    _previousCount = first.Count;
    HelperExtension::SetText(priceLabel, std::to_string(first.Count));
  }
}

void PlayerBaseCellProxy::DisablePrice() {
  if (!_priceIsVisible) return;
  _priceIsVisible = false;
  HelperExtension::SetVisible(*priceHolder, false);
}

void PlayerBaseCellProxy::ManageLock(bool show, int16_t unlockLevel) {
  // The level is taken over only when the lock goes from hidden to shown. ProcessCellUI hides the
  // lock first on each redraw, which is what lets a changed level through.
  if (_isLockVisible == show) return;
  _isLockVisible = show;
  HelperExtension::SetVisible(*lockHolder, show);
  if (show) ShowUnlockLevel(unlockLevel);
}

void PlayerBaseCellProxy::ShowUnlockLevel(int16_t unlockLevel) {
  // Levels start at 1. Smaller values, such as the -1 used when no level is known, show the lock
  // without a level line.
  if (unlockLevel >= 1) {
    HelperExtension::SetText(unlockLevelLabel, Client::Hooks::ReplaceArgument(HelperExtension::Localize("window/the_level"),
                                                                             0, std::to_string(unlockLevel)));
  }
  HelperExtension::SetVisible(*unlockLevelGroup, unlockLevel >= 1);
}

void PlayerBaseCellProxy::HideCurtain() {
  // Each finished load of the cell calls this, also when a new grade brings another view, so all
  // calls after the first end here.
  if (!_isCurtainVisible) return;
  _isCurtainVisible = false;
  HelperExtension::SetVisible(*curtain, false);
}

void PlayerBaseCellProxy::Clear() {
  for (UIElement* e : {collectIcon, progressIcon, priceIcon}) {
    if (e != nullptr) HelperExtension::SetSpriteWithTest(*e, "");
  }
  for (UIElement* e : readyImages) HelperExtension::SetSpriteWithTest(*e, "");
  for (UIElement* e : slotImages) HelperExtension::SetSpriteWithTest(*e, "");
  _lastProgressIconPath.clear();
}

void PlayerBaseCellProxy::OnPointerDown(PointerEventData& e) {
  // Remembers which pointer went down on this cell. A click counts just for that pointer, and only
  // if no drag has begun since.
  _touchID = e.pointerId;
  mDragged = false;
}

void PlayerBaseCellProxy::OnPointerClick(PointerEventData& e) {
  // Filters out a second finger, the end of a pan and any tap during a pinch. Seats without a
  // building ignore taps through the check that follows.
  if (e.pointerId != _touchID || mDragged || e.dragging || manager == nullptr || manager->IsZooming()) return;
  if (buildingItemDescription == nullptr) return;
  const float now = UITime::realtimeSinceStartup();
  const bool doubleTap = now <= _lastClickTime + DOUBLE_CLICK_DELAY;
  // Cleared after a double tap so that a quick third tap begins a new pair. Keeping the time would
  // make taps two and three count as another double tap.
  _lastClickTime = doubleTap ? 0.0f : now;
  manager->SelectCell(*buildingItemDescription, doubleTap);
}

void PlayerBaseCellProxy::OnBeginDrag(PointerEventData& e) {
  mDragged = true;
  // A drag that starts on a cell moves the whole base, so it goes to the manager just as one on
  // the background does. The manager works in camera pixels, hence the conversion.
  if (manager != nullptr) manager->OnDragStart(e.pointerId, manager->CameraPoint(e.position));
}

void PlayerBaseCellProxy::OnDrag(PointerEventData& e) {
  if (manager != nullptr) manager->OnDrag(e.pointerId, manager->CameraPoint(e.position));
}

namespace {

// The base's background: a drag pans (or pinches), a tap that did not
// drag deselects, the wheel zooms.
class PbBackground final : public IPointerHandler {
 public:
  explicit PbBackground(PlayerBaseManager& manager) : mManager(manager) {}
  void OnPointerDown(PointerEventData& e) override {
    mPointer = e.pointerId;
    mDragged = false;
  }
  void OnPointerClick(PointerEventData& e) override {
    // The same test as for a cell: the pointer that went down here, with no drag in between.
    // Otherwise every pan would end by deselecting the building.
    if (e.pointerId == mPointer && !mDragged && !e.dragging) mManager.OnBackgroundTap();
  }
  void OnBeginDrag(PointerEventData& e) override {
    mDragged = true;
    mManager.OnDragStart(e.pointerId, mManager.CameraPoint(e.position));
  }
  void OnDrag(PointerEventData& e) override { mManager.OnDrag(e.pointerId, mManager.CameraPoint(e.position)); }
  void OnScroll(PointerEventData& e) override { mManager.OnWheel(e.scrollDelta.y); }
  bool HandlesDrag() const override { return true; }
  bool HandlesScroll() const override { return true; }

 private:
  PlayerBaseManager& mManager;
  int32_t mPointer = -1000;
  bool mDragged = false;
};

}  // namespace

// ---- PlayerBaseManager

PlayerBaseManager::Layout PlayerBaseManager::Layout::Grid(int32_t cellCount) {
  Layout layout;
  for (int32_t i = 0; i < cellCount; ++i) {
    // Four columns at x = -7.5, -2.5, 2.5 and 7.5, with rows 4 apart going down from y = 4. Cell 5
    // is column 1 of row 1 and lands at (-2.5, 0).
    const float x = -7.5f + 5.0f * static_cast<float>(i % 4);
    const float y = 4.0f - 4.0f * static_cast<float>(i / 4);
    layout.cellPositions.emplace_back(x, y, 0.0f);
  }
  return layout;
}

PlayerBaseManager::Layout PlayerBaseManager::Layout::Seats(int32_t cellCount) {
  // At the farthest soft zoom (28 units away, a field of 60 degrees) a
  // unit is 720 / (56 tan 30) = 22.3 pixels of a 1280 x 720 screen: seats
  // 8 units apart leave a cell's 147 pixels room, rows 6.5 apart its 107
  // and its 28-pixel name plate.
  constexpr int32_t COLUMNS = 5;
  constexpr float DX = 8.0f, DY = 6.5f, TOP = 7.0f;
  Layout layout;
  layout.defalutZOffset = -28.0f;
  // Rounds up: 11 seats give (11 + 4) / 5 = 3 rows, and no seats give 0.
  const int32_t rows = (cellCount + COLUMNS - 1) / COLUMNS;
  for (int32_t i = 0; i < cellCount; ++i) {
    // The five columns are centred on x = 0, at -16, -8, 0, 8 and 16. Seat 7 is column 2 of row 1,
    // so it stands at (0, 0.5).
    const float x = DX * (static_cast<float>(i % COLUMNS) - 0.5f * static_cast<float>(COLUMNS - 1));
    const float y = TOP - DY * static_cast<float>(i / COLUMNS);
    layout.cellPositions.emplace_back(x, y, 0.0f);
  }
  const float lowest = TOP - DY * static_cast<float>(std::max(rows - 1, 0));
  // The order is left, right, top, bottom. Three rows end at y = -6, so the camera may move from
  // -6.5 to 0.5. Including 0 on both sides keeps bottom below or equal to top for any number of
  // seats, which std::clamp requires.
  layout.cameraConstraints = Vector4{-DX, DX, std::max(TOP - DY, 0.0f), std::min(lowest - 0.5f, 0.0f)};
  // The ground reaches a seat's width past the outer columns and half a
  // row past the first and last rows.
  const float half = DX * 0.5f * static_cast<float>(COLUMNS - 1);
  // Also left, right, top, bottom. For three rows this is -24 to 24 across and from 11.875 down to
  // -10.875.
  layout.ground = Vector4{-half - DX, half + DX, TOP + DY * 0.75f, lowest - DY * 0.75f};
  layout.groundSprite = "Base/ground";
  return layout;
}

PlayerBaseManager::PlayerBaseManager(Layout layout, IPlayerBaseAssets* assets)
    : mLayout(std::move(layout)),
      mAssets(assets != nullptr ? assets : &IPlayerBaseAssets::Default()),
      mLayer(std::make_unique<UIElement>("PlayerBase")),
      mBackground(std::make_unique<PbBackground>(*this)) {
  // The layer takes the touches no cell takes (its rectangle is the screen).
  mLayer->raycastTarget = true;
  // The layer keeps the handler's plain address while mBackground owns the object, so the handler
  // has to live as long as the layer can still receive input.
  mLayer->AddHandler(mBackground.get());
  mMachine.states.push_back([] {
    AnimationMachine::State s;
    s.stateTag = PbTag::Default;
    s.duration = 1.0f;
    s.loop = true;
    return s;
  }());
  if (ArvWindowManager* m = ArvWindowManager::Instance()) {
    mStackSub = m->OnWindowStackChange.Add([this](ArvBaseWindow* window, bool added) {
      // Handled before the visibility check below, because closing the new ship's window closes
      // further windows, and the check should see the stack that results.
      if (!added && window != nullptr && window->settings != nullptr && window->settings->id == WindowList::NewShip) {
        OnNewShipClosed();
      }
      OnWindowStackChange();
    });
  }
  for (size_t i = 0; i < mLayout.cellPositions.size(); ++i) {
    // One cell per layout position, in the same order, so cell i stands at position i. Init pairs
    // them with the ship's seats by that index.
    auto cell = std::make_unique<PlayerBaseCellProxy>(*this, *mLayer, static_cast<int32_t>(i));
    cell->worldPosition = mLayout.cellPositions[i];
    mCells.push_back(std::move(cell));
  }
}

// Each handler removed here captured this manager, so none may stay behind to be called after it
// is gone.
PlayerBaseManager::~PlayerBaseManager() {
  if (ArvWindowManager* m = ArvWindowManager::Instance(); m != nullptr && mStackSub != 0) {
    m->OnWindowStackChange.Remove(mStackSub);
  }
  if (mInventorySubscribed) {
    if (ArvMeta::PlayerInventory* inventory = PbInventory()) {
      inventory->ItemWasUpdated.Remove(mItemSub);
      // Puts back the handler found at Init. This assumes that managers go in reverse order of
      // their installation, which PlayerBaseLoader::SetShip ensures.
      inventory->MineWasCollected = mPreviousMineCollected;
    }
  }
  if (cameraAnimationMachine != nullptr && mCameraSub != 0) cameraAnimationMachine->OnStateFinished.Remove(mCameraSub);
}

void PlayerBaseManager::Init(const Shared::CommonData::Yal::ShipItemDescription& ship,
                             Platform::Scene::SceneCamera& camera, Platform::Scene::SceneNode& holder,
                             AnimationMachine* cameraMachine) {
  lobbyCamera = &camera;
  mHolder = &holder;
  mHolder->SetPosition(Vector3(0.0f, 0.0f, mLayout.defalutZOffset));
  cameraAnimationMachine = cameraMachine;
  shipDescription = &ship;
  mMachine.PlayByTag(PbTag::Default);
  const auto* db = PbDatabase();
  // Seats beyond the layout's cells are ignored, and cells beyond the ship's seats get no
  // building.
  const size_t n = std::min(mCells.size(), ship.slots.size());
  cellMap.clear();
  for (size_t i = 0; i < n; ++i) {
    const int16_t id = ship.slots[i] ? ship.slots[i]->buildingDescriptionId : int16_t(-1);
    CellCacheEntry entry;
    entry.cellProxy = mCells[i].get();
    const Shared::CommonData::Yal::BuildingItemDescription* building = nullptr;
    if (db != nullptr) db->Buildings.TryGetValue(id, building);
    entry.cellProxy->buildingItemDescription = building;
    HelperExtension::SetText(entry.cellProxy->nameLabel,
                             building != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*building) : std::string());
    HelperExtension::SetVisible(*entry.cellProxy->gradeLabel->parent(), false);
    // Keyed by the seat's building; the seats' buildings are unique.
    CellCacheEntry* same = Entry(id);
    // A second entry with the same id could never be found, since Entry stops at the first match.
    // The later cell loses its description instead, so it also ignores taps.
    if (same != nullptr) {
      Shared::Log::e("PlayerBaseManager: ship {0} seats building {1} twice; the later seat stays empty", ship.Id, id);
      entry.cellProxy->buildingItemDescription = nullptr;
      continue;
    }
    cellMap.push_back(std::move(entry));
    // Marks the view as not loaded yet. Update skips entries with a negative id, and
    // ProcessLoadingQueue fills in the real one.
    cellMap.back().descId = -1;
    // Pushed together with cellMap, so index i means the same seat in both lists. Entry and
    // GetCellRect depend on that, and a duplicate seat is left out of both.
    mCellIds.push_back(id);
  }
  targetPos = mHolder->position();
  // Loads that are already done are taken at once, so cells can be filled before Init returns. For
  // that reason cellMap and the holder's position have to be ready by now.
  InitPlayerCells();
  if (ArvMeta::PlayerInventory* inventory = PbInventory(); inventory != nullptr && !mInventorySubscribed) {
    mItemSub = inventory->ItemWasUpdated.Add([this](const Item* o, const Item* n2) { OnSingleItemUpdated(o, n2); });
    // The mine rules call one handler: the one before runs first, and
    // comes back when the base goes.
    mPreviousMineCollected = inventory->MineWasCollected;
    inventory->MineWasCollected = [this, previous = mPreviousMineCollected](
                                      ItemID id, const Shared::ArvMeta::ItemsDropData* drop) {
      if (previous) previous(id, drop);
      OnMineWasCollected(id, drop);
    };
    mInventorySubscribed = true;
  }
  if (cameraAnimationMachine != nullptr) {
    cameraAnimationMachine->PlayByTag(PbTag::Default);
    // Drops the handler of an earlier Init first, because the id kept in mCameraSub is about to be
    // overwritten.
    if (mCameraSub != 0) cameraAnimationMachine->OnStateFinished.Remove(mCameraSub);
    mCameraSub = cameraAnimationMachine->OnStateFinished.Add([this](int32_t tag) { OnCameraStateFinished(tag); });
  }
  // Read before UpdateCameraFov changes the camera. Later calls all start from this value, so
  // repeated updates do not widen the field step by step.
  _defaultFov = lobbyCamera->fieldOfView;
  UpdateCameraFov();
  // Forced, so that pausing and the indicators are set up even if the visible flag already has the
  // right value.
  ManageCamera(true);
  PlaceCellViews();
}

// The pointer leads into cellMap and may go stale when entries are added. Null means that the ship
// has no seat for the building.
PlayerBaseManager::CellCacheEntry* PlayerBaseManager::Entry(int16_t descId) {
  for (size_t i = 0; i < mCellIds.size(); ++i) {
    if (mCellIds[i] == descId) return &cellMap[i];
  }
  return nullptr;
}

// Several owned buildings may share a description; the first in the inventory's order stands for
// the cell. The result is looked up per use and not stored in the entry.
const BuildingItem* PlayerBaseManager::FirstBuilding(int16_t descId) const {
  ArvMeta::PlayerInventory* inventory = PbInventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& [id, building] : inventory->Buildings) {
    if (building != nullptr && building->DescId == descId) return building;
  }
  return nullptr;
}

void PlayerBaseManager::InitPlayerCells() {
  ArvMeta::PlayerInventory* inventory = PbInventory();
  if (inventory == nullptr) return;
  for (const auto& [id, building] : inventory->Buildings) {
    // Buildings without a seat are queued as well. ProcessLoadingQueue drops their views when it
    // finds no entry for them.
    if (building != nullptr) AddCellToQueue(PbViewAsset(*building), building->DescId);
  }
  ProcessLoadingQueue();
}

void PlayerBaseManager::AddCellToQueue(const std::string& assetPath, int16_t descId) {
  if (mAssets == nullptr || assetPath.empty()) return;
  std::shared_ptr<Client::Resources::ObjectLoadOperation> load = mAssets->LoadCellAsync(assetPath);
  if (!load) {
    Shared::Log::e("PlayerBaseManager: the view '{0}' of building {1} could not be loaded", assetPath, descId);
    return;
  }
  // The path travels with the load, so that the finished entry can record which view it holds and
  // a later grade can be compared with it.
  loadQueue.push_back(LoadingEntry{std::move(load), descId, assetPath});
}

void PlayerBaseManager::ProcessLoadingQueue() {
  // One step a frame: the head entry is taken once its load is done.
  _isLoadQueueActive = !loadQueue.empty();
  // Loads are taken in order, so an unfinished head holds back finished ones behind it until a
  // later frame. The active flag is set during the loop because InitCell may queue another view;
  // ProcessCellState then leaves it to this loop and does not call back in.
  while (!loadQueue.empty() && loadQueue.front().loadOperation->isDone()) {
    // The head leaves the queue before its cell is set up, since InitCell below may append a newer
    // view to the same queue.
    LoadingEntry head = std::move(loadQueue.front());
    loadQueue.pop_front();
    CellCacheEntry* entry = Entry(head.itemDescId);
    std::shared_ptr<PlayerBaseCellAsset> asset = head.loadOperation->ObjectAs<PlayerBaseCellAsset>();
    if (asset == nullptr) {
      Shared::Log::e("PlayerBaseManager: the view '{0}' of building {1} did not load; its cell stays covered",
                     head.viewAssetPath, head.itemDescId);
      continue;
    }
    if (entry == nullptr) continue;
    entry->cell = std::make_unique<PlayerBaseCell>(*asset, entry->cellProxy->worldPosition);
    entry->descId = head.itemDescId;
    // Has to be set before InitCell, which compares it with the path of the building's present
    // grade. If the building was upgraded during the load the two differ, and the newer view is
    // queued.
    entry->viewAssetPath = head.viewAssetPath;
    entry->isLoaded = true;
    // The new cell comes with a new animation machine. A state of -1 makes ProcessCellState play
    // the building's state on it, even if the state itself has not changed.
    entry->state = -1;
    entry->cellProxy->HideCurtain();
    InitCell(FirstBuilding(head.itemDescId), nullptr);
    if (mHolder != nullptr) entry->cell->sortingOrder = DrawOrder(entry->cell->position, mHolder->position());
  }
  _isLoadQueueActive = !loadQueue.empty();
}

// ---- the camera

float PlayerBaseManager::PinchZ(float holderZ, float previousDistance, float distance, const Vector4& z) {
  // Written as a negated comparison so that zero, negative and NaN distances all end here, without
  // a division. The zoom then stays where it is, within the hard limits.
  if (!(distance > 0.0f) || !(previousDistance > 0.0f)) return std::clamp(holderZ, z.w, z.x);
  // The holder's z is negative and nearer to 0 when zoomed in. Fingers going from 100 to 200 apart
  // turn -20 into -10, before the limits apply.
  return std::clamp(holderZ * previousDistance / distance, z.w, z.x);
}

// The vector runs from near to far: x and w are the hard limits that the zoom is clamped to, y and
// z the soft ones it returns to. With a soft near limit of -10, a target of -8 and dt x easing =
// 0.1, the result is -8.2.
float PlayerBaseManager::SpringBack(float targetZ, float dt, float easing, const Vector4& z) {
  if (targetZ > z.y) targetZ = PbLerp(targetZ, z.y, dt * easing);
  if (targetZ < z.z) targetZ = PbLerp(targetZ, z.z, dt * easing);
  return targetZ;
}

// Cells are drawn from the lowest order to the highest, so those nearest the camera's height end
// up on top. An offset of 2 in x and 1.5 in y gives -(2 + 150) = -152: height outweighs width by
// 100 to 1.
int32_t PlayerBaseManager::DrawOrder(Vector3 view, Vector3 holder) {
  const int32_t dx = Shared::Numeric::TruncToInt32(std::fabs(view.x - holder.x));
  const int32_t dy = Shared::Numeric::TruncToInt32(std::fabs((view.y - holder.y) * 100.0f));
  return -(dx + dy);
}

// Screens narrower than the reference widen the field so the sides stay in view: half the
// reference aspect doubles 60 degrees to 120. Wider screens keep the default, as does an aspect of
// 0 from a screen without height.
float PlayerBaseManager::Fov(float defaultFov, float aspect) {
  if (!(aspect > 0.0f)) return defaultFov;
  return defaultFov * std::max(1.0f, _referenceAspectRatio / aspect);
}

void PlayerBaseManager::UpdateCameraFov() {
  if (lobbyCamera == nullptr) return;
  const float w = static_cast<float>(UIScreen::width());
  const float h = static_cast<float>(UIScreen::height());
  // The pixel size has to follow the screen, because CameraPoint, PlaceCellViews and the drawing
  // code convert with it.
  lobbyCamera->pixelWidth = UIScreen::width();
  lobbyCamera->pixelHeight = UIScreen::height();
  lobbyCamera->fieldOfView = Fov(_defaultFov, h > 0.0f ? w / h : 0.0f);
}

Vector3 PlayerBaseManager::WorldUnder(Vec2 screen) const {
  if (lobbyCamera == nullptr || mHolder == nullptr) return Vector3();
  // The depth handed over is the distance from the holder to the cells' plane at z = 0: a holder
  // at -28 gives 28.
  return lobbyCamera->ScreenToWorldPoint(Vector3(screen.x, screen.y, -mHolder->position().z));
}

void PlayerBaseManager::FocusCamera(int16_t buildingItemDescriptionId, bool force) {
  CellCacheEntry* entry = Entry(buildingItemDescriptionId);
  if (entry == nullptr || mHolder == nullptr) return;
  const Vector3 at = entry->cellProxy->worldPosition;
  // Keeps the zoom being aimed for and changes just x and y, which the other overload clamps to
  // the camera's limits.
  FocusCamera(Vector3(at.x, at.y, targetPos.z), force);
}

void PlayerBaseManager::FocusCamera(Vector3 pos, bool force) {
  const auto& c = mLayout.cameraConstraints;
  const auto& z = mLayout.cameraZConstraints;
  targetPos = Vector3(std::clamp(pos.x, c.x, c.y), std::clamp(pos.y, c.w, c.z), std::clamp(pos.z, z.w, z.x));
  // Without force the target alone changes and Update eases there. With force the holder jumps, so
  // the draw orders and the widgets have to follow in the same call.
  if (force && mHolder != nullptr) {
    mHolder->SetPosition(targetPos);
    SetDrawOrders();
    PlaceCellViews();
  }
}

// The rectangle is in canvas units, centred on the point PlaceCellViews gave the cell. On false
// the caller's rectangle is unchanged.
bool PlayerBaseManager::GetCellRect(int16_t buildingItemDescriptionId, Rect& rect) const {
  for (size_t i = 0; i < mCellIds.size(); ++i) {
    if (mCellIds[i] != buildingItemDescriptionId) continue;
    const UIElement& e = *cellMap[i].cellProxy->root;
    rect = Rect{e.anchoredPosition.x - e.sizeDelta.x * 0.5f, e.anchoredPosition.y - e.sizeDelta.y * 0.5f, e.sizeDelta.x,
                e.sizeDelta.y};
    return true;
  }
  return false;
}

void PlayerBaseManager::OnDragStart(int32_t pointerId, Vec2 screenPosition) {
  // The player takes over the camera, so the chosen building is no longer held in view. Otherwise
  // KeepInView would pull against the pan each frame.
  mKept = nullptr;
  startTouchId = pointerId;
  const Vector3 p = WorldUnder(screenPosition);
  // The grabbed point is stored in world units, so the pan follows the finger at any zoom.
  dragStart = Vec2{p.x, p.y};
}

void PlayerBaseManager::OnDrag(int32_t pointerId, Vec2 screenPosition) {
  if (mHolder == nullptr) return;
  const Vector3 holder = mHolder->position();
  if (mTouches.size() == 2) {
    const BaseTouch& a = mTouches[0];
    const BaseTouch& b = mTouches[1];
    const float now = (a.position - b.position).Length();
    // Taking each finger's last movement off its position gives the distance before that movement.
    // With two touches the base zooms and does not pan.
    const float before = ((a.position - a.deltaPosition) - (b.position - b.deltaPosition)).Length();
    targetPos = Vector3(holder.x, holder.y, PinchZ(holder.z, before, now, mLayout.cameraZConstraints));
    return;
  }
  // Only the pointer that began the pan may continue it; another one would be measured against a
  // point it never grabbed.
  if (pointerId != startTouchId) return;
  const Vector3 p = WorldUnder(screenPosition);
  const auto& c = mLayout.cameraConstraints;
  // Moves the camera until the grabbed point is under the finger again: grabbed at x = 2 and now
  // over x = 5, it goes 3 to the left. The sum starts from the holder and not from the target,
  // because the point under the finger was worked out with the camera where it stands now.
  targetPos = Vector3(std::clamp(holder.x + (dragStart.x - p.x), c.x, c.y),
                      std::clamp(holder.y + (dragStart.y - p.y), c.w, c.z), holder.z);
}

void PlayerBaseManager::OnWheel(float steps) {
  if (mHolder == nullptr || steps == 0.0f) return;
  const auto& z = mLayout.cameraZConstraints;
  // Adds to the target and not to the holder, so quick steps add up while the camera is still on
  // its way: 3 steps move the target by 6. The hard limits apply here, and Update springs back to
  // the soft ones.
  targetPos.z = std::clamp(targetPos.z + 2.0f * steps, z.w, z.x);
}

// Turns canvas units with y down into pixels with y up. At a scale of 2 and a height of 1440,
// (100, 50) becomes (200, 1340).
Vec2 PlayerBaseManager::CameraPoint(Vec2 canvas) const {
  const float k = PbCanvasScale();
  const float h = lobbyCamera != nullptr ? static_cast<float>(lobbyCamera->pixelHeight) : 0.0f;
  return Vec2{canvas.x * k, h - canvas.y * k};
}

void PlayerBaseManager::OnBackgroundTap() {
  // A tap means something only while a cell is selected, and the end of a pinch must not count as
  // one.
  if (IsZooming() || _lastSelectedCell == nullptr) return;
  mKept = nullptr;
  _lastSelectedCell->Select(false);
  _lastSelectedCell = nullptr;
  if (ArvWindowManager* m = ArvWindowManager::Instance()) {
    if (auto* window = m->OpenExclusive<PlayerBaseWindow>(WindowList::PlayerBaseWindow)) window->OnDeselectCell();
  }
}

void PlayerBaseManager::SetDrawOrders() {
  if (mHolder == nullptr) return;
  const Vector3 holder = mHolder->position();
  for (CellCacheEntry& entry : cellMap) {
    if (entry.cell) entry.cell->sortingOrder = DrawOrder(entry.cell->position, holder);
  }
}

// Has to run after each move of the camera, or the names, timers and selection marks stay behind
// while the building art moves on.
void PlayerBaseManager::PlaceCellViews() {
  if (lobbyCamera == nullptr) return;
  // The cell views live in the windows' canvas (units of the reference
  // resolution, y down), so that a window can point at a cell; the camera's
  // screen points are pixels with y up.
  const float k = PbCanvasScale();
  const float w = static_cast<float>(lobbyCamera->pixelWidth);
  const float h = static_cast<float>(lobbyCamera->pixelHeight);
  mLayer->rootRect = Rect{0.0f, 0.0f, w / k, h / k};
  for (const auto& cell : mCells) {
    const Vector3 s = lobbyCamera->WorldToScreenPoint(cell->worldPosition);
    // The reverse of CameraPoint: divides by the scale and flips y from the bottom edge to the
    // top.
    cell->root->anchoredPosition = Vec2{s.x / k, (h - s.y) / k};
  }
}

// The overloads differ in where the text's font comes from. The callable passed on keeps the
// drawing order itself in one place, DrawCells.
void PlayerBaseManager::Draw(Platform::Render::DrawList& list, Platform::Render::FontId font) {
  DrawCells(list, [&](const UIElement& e, float k) { UICanvas::DrawTree(e, k, Vec2{}, list, font); });
}

void PlayerBaseManager::Draw(Platform::Render::DrawList& list, UIFonts& fonts) {
  DrawCells(list, [&](const UIElement& e, float k) { UICanvas::DrawTree(e, k, Vec2{}, list, fonts); });
}

// False means that there is no art to draw, and the caller may fill a plain rectangle instead. A
// sprite behind the camera returns true, so no rectangle is drawn for it. The camera is used
// without a check, which DrawCells makes beforehand.
template <class Tree>
bool PlayerBaseManager::DrawWorldSprite(const std::string& sprite, Vector3 centre, Vec2 size, const Tree& tree) {
  const UIAtlas* atlas = UIAtlas::Installed();
  if (sprite.empty() || atlas == nullptr || atlas->Texture() == Platform::Render::NO_TEXTURE ||
      atlas->Find(sprite) == nullptr) {
    return false;
  }
  const Vector3 a = lobbyCamera->WorldToScreenPoint(Vector3(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, centre.z));
  const Vector3 b = lobbyCamera->WorldToScreenPoint(Vector3(centre.x + size.x * 0.5f, centre.y + size.y * 0.5f, centre.z));
  // Behind the camera nothing is seen (and nothing is left to draw).
  if (!(a.z > 0.0f) || !(b.z > 0.0f)) return true;
  const float k = PbCanvasScale();
  const float h = static_cast<float>(lobbyCamera->pixelHeight);
  // One element is reused for all world sprites, so each call has to set every property that
  // differs between them.
  mArt.hasImage = true;
  mArt.sprite = sprite;
  mArt.color = Platform::Render::WHITE;
  mArt.raycastTarget = false;
  // The camera's y runs upwards, so the larger of the two screen heights becomes the rectangle's
  // top edge. With a height of 720 and corners at 200 and 300, the top is 420 before scaling.
  mArt.rootRect = Rect{std::min(a.x, b.x) / k, (h - std::max(a.y, b.y)) / k, std::fabs(b.x - a.x) / k,
                       std::fabs(b.y - a.y) / k};
  // The root's rectangle is its own: anchors and size leave it as it is.
  mArt.anchorMin = Vec2{0.0f, 0.0f};
  mArt.anchorMax = Vec2{1.0f, 1.0f};
  mArt.sizeDelta = Vec2{0.0f, 0.0f};
  mArt.anchoredPosition = Vec2{0.0f, 0.0f};
  tree(mArt, k);
  return true;
}

template <class Tree>
void PlayerBaseManager::DrawCells(Platform::Render::DrawList& list, const Tree& tree) {
  if (!_isVisible || !mLayer->activeSelf || lobbyCamera == nullptr) return;
  mDrawOrder.clear();
  for (const auto& proxy : mCells) {
    DrawnCell d;
    d.proxy = proxy.get();
    // A cell without its view yet shows only its curtain, behind the others.
    d.order = INT32_MIN;
    // Entries are matched by cell and not by index, since a duplicate seat has a cell but no
    // entry. While a new view is loading isLoaded is false, so the old one is not drawn.
    for (const CellCacheEntry& entry : cellMap) {
      if (entry.cellProxy == proxy.get() && entry.isLoaded && entry.cell) {
        d.cell = entry.cell.get();
        d.order = entry.cell->sortingOrder;
      }
    }
    mDrawOrder.push_back(d);
  }
  // Insertion keeps the layout's order among equals and needs no buffer.
  for (size_t i = 1; i < mDrawOrder.size(); ++i) {
    const DrawnCell d = mDrawOrder[i];
    size_t j = i;
    // Shifts later cells up while they have a larger order. The strict comparison stops at an
    // equal one, so cells of the same order keep their sequence.
    for (; j > 0 && d.order < mDrawOrder[j - 1].order; --j) mDrawOrder[j] = mDrawOrder[j - 1];
    mDrawOrder[j] = d;
  }
  const float k = PbCanvasScale();
  const float h = static_cast<float>(lobbyCamera->pixelHeight);
  // Nothing of the base under the lobby's translucent bars.
  float top = 0.0f, bottom = 0.0f;
  const bool banded = ViewBand(false, top, bottom);
  if (banded) {
    // Matched by the PopClip at the end, so no return may be added in between. The band is in
    // canvas units and the clip in pixels, and a band turned inside out becomes a height of 0.
    list.PushClip(Rect{0.0f, top * k, static_cast<float>(lobbyCamera->pixelWidth), std::max(bottom - top, 0.0f) * k});
  }
  const Vector4& g = mLayout.ground;
  // The ground comes first, beneath every cell. Its result is ignored: without a ground sprite
  // simply nothing is drawn.
  DrawWorldSprite(mLayout.groundSprite, Vector3((g.x + g.y) * 0.5f, (g.z + g.w) * 0.5f, 0.0f),
                  Vec2{g.y - g.x, g.z - g.w}, tree);
  for (const DrawnCell& d : mDrawOrder) {
    const UIElement& root = *d.proxy->root;
    if (!root.activeSelf) continue;
    // Drawn ahead of the building so that it lies under the art. The loop over the children leaves
    // it out, or it would cover the art a second time.
    tree(*d.proxy->selectionMark, k);
    if (d.cell != nullptr && !DrawWorldSprite(d.cell->asset.sprite, d.cell->position, d.cell->asset.size, tree)) {
      // Without art the view's own colour fills the same area. This goes straight to the draw
      // list, so it is worked out in pixels and not in canvas units.
      const Vec2 half{d.cell->asset.size.x * 0.5f, d.cell->asset.size.y * 0.5f};
      const Vector3 a = lobbyCamera->WorldToScreenPoint(
          Vector3(d.cell->position.x - half.x, d.cell->position.y - half.y, d.cell->position.z));
      const Vector3 b = lobbyCamera->WorldToScreenPoint(
          Vector3(d.cell->position.x + half.x, d.cell->position.y + half.y, d.cell->position.z));
      // Behind the camera nothing is seen.
      if (a.z > 0.0f && b.z > 0.0f) {
        const float x0 = std::min(a.x, b.x);
        const float y0 = h - std::max(a.y, b.y);
        list.FillRect(Rect{x0, y0, std::fabs(b.x - a.x), std::fabs(b.y - a.y)}, d.cell->asset.color);
      }
    }
    for (const auto& child : root.children()) {
      if (child.get() != d.proxy->selectionMark) tree(*child, k);
    }
  }
  if (banded) list.PopClip();
}

// Joins the cell's rectangle with that of its name plate, which may reach beyond it. Otherwise a
// building could count as visible with its name under a bar.
Rect PlayerBaseManager::CellExtent(const PlayerBaseCellProxy& cell) const {
  Rect r = cell.root->WorldRect();
  if (cell.nameLabel != nullptr && cell.nameLabel->parent() != nullptr) {
    const Rect p = cell.nameLabel->parent()->WorldRect();
    const float x0 = std::min(r.x, p.x), y0 = std::min(r.y, p.y);
    const float x1 = std::max(r.x + r.w, p.x + p.w), y1 = std::max(r.y + r.h, p.y + p.h);
    r = Rect{x0, y0, x1 - x0, y1 - y0};
  }
  return r;
}

// Gives the free strip between the main menu's upper and lower bars in canvas units. Without that
// window it returns false and leaves both edges as they were. A hidden bar takes no room: the
// strip then reaches 0 or the window's lower edge.
bool PlayerBaseManager::ViewBand(bool panel, float& top, float& bottom) const {
  ArvWindowManager* m = ArvWindowManager::Instance();
  ArvBaseWindow* menu = m != nullptr ? m->SearchWindow(WindowList::MainMenuWindow) : nullptr;
  if (menu == nullptr) return false;
  UIElement* bar = menu->root().Find("top");
  UIElement* foot = menu->root().Find("bar");
  top = bar != nullptr && bar->ActiveInHierarchy() ? bar->WorldRect().y + bar->WorldRect().h : 0.0f;
  const Rect all = menu->root().WorldRect();
  bottom = foot != nullptr && foot->ActiveInHierarchy() ? foot->WorldRect().y : all.y + all.h;
  // The building panel narrows the strip only on request: KeepInView asks for it, while drawing
  // does not, so the base still shows behind the panel.
  if (panel) {
    ArvBaseWindow* window = m->SearchWindow(WindowList::PlayerBaseWindow);
    UIElement* face = window != nullptr ? window->root().Find("panel") : nullptr;
    if (face != nullptr && face->ActiveInHierarchy()) bottom = std::min(bottom, face->WorldRect().y);
  }
  return true;
}

void PlayerBaseManager::KeepInView(const PlayerBaseCellProxy& cell) {
  if (lobbyCamera == nullptr || mHolder == nullptr) return;
  float top = 0.0f, bottom = 0.0f;
  if (!ViewBand(true, top, bottom)) return;
  top += KEEP_CLEAR;
  bottom -= KEEP_CLEAR;
  const Rect r = CellExtent(cell);
  float lift = 0.0f;
  // The lift is how far the cell must rise in canvas units. A cell from 500 to 650 over a bottom
  // of 600 needs 50.
  if (r.y + r.h > bottom) lift = r.y + r.h - bottom;
  // Tested with the lift already applied, so the top edge wins when the cell is taller than the
  // strip. A negative lift lowers the cell.
  if (r.y - lift < top) lift = r.y - top;
  if (lift == 0.0f) return;
  // Canvas units a world unit spans where the cell stands.
  const Vector3 at = cell.worldPosition;
  const Vector3 a = lobbyCamera->WorldToScreenPoint(at);
  const Vector3 b = lobbyCamera->WorldToScreenPoint(Vector3(at.x, at.y + 1.0f, at.z));
  // Measured by projecting two points one world unit apart, so it is right for any zoom and field
  // of view. A result that is not positive would make the division below meaningless.
  const float unit = (b.y - a.y) / PbCanvasScale();
  if (!(unit > 0.0f)) return;
  // The camera goes down for the cell to rise on the screen.
  const auto& c = mLayout.cameraConstraints;
  // Starts from the holder, since the overlap was measured with the camera there. A lift of 50 at
  // 20 canvas units per world unit moves the target 2.5 down, within the camera's limits.
  targetPos.y = std::clamp(mHolder->position().y - lift / unit, c.w, c.z);
}

void PlayerBaseManager::Update(float dt) {
  if (mHolder == nullptr) return;
  // The soft limits wait until the pinch is over, or they would pull against the fingers.
  if (!IsZooming()) targetPos.z = SpringBack(targetPos.z, dt, mLayout.springBackEasing, mLayout.cameraZConstraints);
  const Vector3 holder = mHolder->position();
  // The distance is squared, so 1e-5 means about 0.003 units. Below that the camera counts as
  // arrived, and neither orders nor widgets are worked out again.
  if (PbSquaredDistance(holder, targetPos) > 1e-5f) {
    mHolder->SetPosition(PbLerp(holder, targetPos, dt * mLayout.dragEasing));
    SetDrawOrders();
    PlaceCellViews();
  }
  // Runs after the move so that it measures the cell where this frame put it, and corrects the
  // target for the next one.
  if (mKept != nullptr) KeepInView(*mKept);
  if (!loadQueue.empty()) ProcessLoadingQueue();
  _currentProgressTimer += dt;
  // Timers are refreshed at an interval and not each frame, as every cell needs a search through
  // the inventory.
  if (_currentProgressTimer > _progressTimer) {
    _currentProgressTimer = 0.0f;
    for (CellCacheEntry& entry : cellMap) {
      if (entry.descId < 0) continue;
      if (const BuildingItem* building = FirstBuilding(entry.descId)) ProcessCellProgress(*building, entry);
    }
  }
}

void PlayerBaseManager::ManageCamera(bool force) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // The base counts as visible when there is no window manager at all or when it finds no window
  // for this query.
  const bool visible = m == nullptr || m->FindTopWindow(true) == nullptr;
  if (visible == _isVisible && !force) return;
  _isVisible = visible;
  mLayer->activeSelf = visible;
  // Indicators are brought up to date on the way back, since what they depend on may have changed
  // behind a window.
  if (visible) RefreshCellsView();
  const bool pause = !visible;
  for (CellCacheEntry& entry : cellMap) {
    if (!entry.isLoaded) continue;
    if (entry.cell && entry.cell->animationMachine) entry.cell->animationMachine->SetIsPaused(pause);
    PlayerBaseCellProxy& p = *entry.cellProxy;
    for (AnimationMachine* machine :
         {p.readyAnimationMachine.get(), p.collectAnimationMachine.get(), p.indicatorAnimationMachine.get(),
          p.completeGradeAnimationMachine.get(), p.selection.get(), p.roomStates.get()}) {
      if (machine != nullptr) machine->SetIsPaused(pause);
    }
  }
  if (cameraAnimationMachine != nullptr) cameraAnimationMachine->SetIsPaused(pause);
  mMachine.SetIsPaused(pause);
}

void PlayerBaseManager::OnWindowStackChange() {
  ManageCamera(false);
}

void PlayerBaseManager::OnCameraStateFinished(int32_t tag) {
  // Reacts just to the state that OnNewShipClosed started, which hid the UI and raised the
  // animation count. Any other state ending here would lower a count that was not raised.
  if (tag != PbTag::OnShow) return;
  if (ArvWindowManager* m = ArvWindowManager::Instance()) {
    m->ShowUI();
    m->SetCurrentAnimationsCount(m->CurrentAnimationsCount() - 1);
  }
}

void PlayerBaseManager::OnNewShipClosed() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // Without a camera machine no state would ever finish to show the UI again, so in that case it
  // is not hidden in the first place.
  if (cameraAnimationMachine == nullptr || m == nullptr) return;
  cameraAnimationMachine->PlayByTag(PbTag::OnShow);
  m->HideUI();
  m->SetCurrentAnimationsCount(m->CurrentAnimationsCount() + 1);
  m->CloseAllFullScreenWindows();
}

// ---- selection

void PlayerBaseManager::SelectCell(const Shared::CommonData::Yal::BuildingItemDescription& description, bool doubleTap) {
  CellCacheEntry* entry = Entry(description.Id);
  if (entry == nullptr || !entry->isLoaded) return;
  const BuildingItem* building = FirstBuilding(description.Id);
  // A tap collects before it selects: first a finished grade-up, then whatever a mine has
  // produced. A building can offer both in one tap.
  if (building != nullptr && building->IsWaitingGradeUpCollect()) {
    ArvMeta::IWithGradeExtensions::TryCollectGradeUp(*building, *building);
  }
  if (const auto* mine = dynamic_cast<const ArvMeta::Inventory::MineBuildingClient*>(building);
      mine != nullptr && ArvMeta::MineBuildingExtensions::GetGeneratedResourceCount(*mine) > 0) {
    ArvMeta::MineBuildingExtensions::TryCollectMined(*mine);
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  // A cell that is already selected does not open its panel again. In a double tap the first tap
  // therefore selects, and the second gets past this to the action below.
  if (entry->cellProxy != _lastSelectedCell) {
    entry->cellProxy->Select(true);
    if (_lastSelectedCell != nullptr) _lastSelectedCell->Select(false);
    _lastSelectedCell = entry->cellProxy;
    if (m != nullptr && building != nullptr) {
      if (auto* window = m->OpenExclusive<PlayerBaseWindow>(WindowList::PlayerBaseWindow)) {
        window->OnSelectCell(building->ItemId);
      }
    }
    // The chosen building clear of its panel and of the top bar, kept so
    // while the camera moves there (until the player pans).
    mKept = entry->cellProxy;
    // Called after the panel has been opened, so that the free strip already takes the panel into
    // account.
    KeepInView(*entry->cellProxy);
  }
  // A double tap presses the panel's action button, but only if the player could press it:
  // visible, enabled and outside a tutorial.
  if (doubleTap && !Client::Hooks::WindowStack().IsTutorialRunning() && m != nullptr) {
    auto* window = m->OpenExclusive<PlayerBaseWindow>(WindowList::PlayerBaseWindow);
    if (window != nullptr && window->IsActButtonVisible() && window->actButton.button->Enable()) window->OnActClick();
  }
}

// ---- what a cell shows

void PlayerBaseManager::InitCell(const BuildingItem* building, const BuildingItem* oldItem) {
  if (building == nullptr) return;
  CellCacheEntry* entry = Entry(building->DescId);
  // An update that comes before the view is loaded is dropped. Nothing is lost, because
  // ProcessLoadingQueue calls this again with the building as it is then.
  if (entry == nullptr || !entry->isLoaded) return;
  ProcessCellState(*building, *entry);
  // ProcessCellState may have sent the cell off to load another view. The rest then waits for the
  // call that follows that load.
  if (!entry->isLoaded) return;
  ProcessCellUI(*building, *entry);
  ProcessCellIndicator(*building, *entry);
  ProcessReadyIcon(*building, *entry);
  // An old item comes only with an update, so the grade effect does not play when a cell is filled
  // after loading.
  if (oldItem != nullptr) ProcessCustomAnimations(*oldItem, *building, *entry);
}

void PlayerBaseManager::ProcessCellState(const BuildingItem& building, CellCacheEntry& entry) {
  const std::string& asset = PbViewAsset(building);
  if (asset != entry.viewAssetPath) {
    entry.isLoaded = false;
    AddCellToQueue(asset, building.DescId);
    // Takes a finished load at once, unless the queue is already being worked through or waits for
    // a slow load. In those cases its loop or the next Update gets to the new entry.
    if (!_isLoadQueueActive) ProcessLoadingQueue();
    return;
  }
  if (building.State == entry.state) return;
  entry.state = building.State;
  // The state is a set of flags, and the order of the tests decides between them: a building that
  // grades up while working shows the grade-up. What remains at grade 0 is locked.
  int32_t tag = PbTag::Locked;
  if ((building.State & BuildingItemState::GradingUp) != 0) {
    tag = PbTag::OnGrade;
  } else if ((building.State & BuildingItemState::WorkInProgress) != 0) {
    tag = PbTag::OnWork;
  } else if ((building.State & BuildingItemState::WaitingForCollectGradeUp) != 0) {
    tag = PbTag::OnFinish;
  } else if (building.Grade() != 0) {
    tag = PbTag::Default;
  }
  PlayStateOnCell(entry, tag);
}

void PlayerBaseManager::PlayStateOnCell(CellCacheEntry& entry, int32_t tag) {
  const auto* d = entry.cellProxy->buildingItemDescription;
  if (entry.cellProxy->roomStates) {
    // The idle look replaces the default one in the room's machine only; the cell's own machine
    // still gets the plain tag.
    const bool idle = tag == PbTag::Default && d != nullptr && d->ShowIdleAnimation;
    entry.cellProxy->roomStates->PlayByTag(idle ? PbTag::OnIdle : tag);
  }
  if (entry.cell && entry.cell->animationMachine) entry.cell->animationMachine->PlayByTag(tag);
}

void PlayerBaseManager::ProcessCellUI(const BuildingItem& building, CellCacheEntry& entry) {
  PlayerBaseCellProxy& cell = *entry.cellProxy;
  HelperExtension::SetVisible(*cell.gradeLabel->parent(), building.Grade() > 0);
  HelperExtension::SetText(cell.gradeLabel, std::to_string(building.Grade()));
  HelperExtension::SetVisible(*cell.underConstructionGroup, !ArvMeta::BuildingExtensions::IsPurchased(building, false));
  const int32_t busy = BuildingItemState::GradingUp | BuildingItemState::WaitingForCollectGradeUp |
                       BuildingItemState::WorkInProgress;
  // A running timer stays on screen during a redraw, since ProcessCellProgress fills it just at
  // intervals and it would vanish until then. All other marks are cleared first and set again
  // below as needed.
  if ((building.State & busy) == 0) cell.DisableProgress();
  cell.DisableProgressIcon();
  cell.DisableSlots();
  cell.DisablePrice();
  cell.ManageLock(false, -1);
  // A building being upgraded shows the upgrade icon and nothing else of its work, so the cases
  // below are skipped.
  if (building.IsOnUpgrade()) {
    cell.SetIcon(mLayout.progressUpgradeIconSprite);
    return;
  }
  if (building.Grade() == 0) {
    const auto* grades = PbGradesOf(building);
    const auto* next = grades != nullptr ? ArvMeta::IWithGradeExtensions::GetNextGradeData(building, *grades) : nullptr;
    if (next == nullptr) return;
    // A building not yet bought shows one of two things: a lock with its level while the
    // requirements are unmet, or the price once they are met. An unknown level is passed as -1,
    // which hides the level line.
    if (!ArvMeta::RequirementsExtensions::Check(&next->Requirements, &building, false)) {
      const auto* d = building.buildingItemDescription;
      const int32_t level = d != nullptr ? ArvMeta::BuildingExtensions::GetUnlockLevel(*d) : -1;
      cell.ManageLock(true, static_cast<int16_t>(level));
    } else if (next->Price) {
      cell.SetPrice(*next->Price);
    }
    return;
  }
  if (!building.IsWorkInProgress()) return;
  switch (building.ItemDescType()) {
    case PbKind::HeroBuildingId:
      if (const auto* hero = PbFirstSlotHero(building)) cell.SetIcon(*hero);
      break;
    case PbKind::WeaponBuildingId:
      if (const auto* weapon = PbUpgradedWeapon(building)) cell.SetIcon(*weapon);
      break;
    case PbKind::MineBuildingId:
      if (const auto* mine = dynamic_cast<const ArvMeta::Inventory::MineBuildingClient*>(&building)) {
        cell.SetSlots(mine->Slots);
        ProcessReadyIcon(building, entry);
      }
      break;
    case PbKind::CraftBuildingId:
      // The completion time is optional and marks a craft that is under way; without it no hero
      // icon is shown.
      if (const auto* craft = dynamic_cast<const ArvMeta::Inventory::CraftBuildingClientItem*>(&building);
          craft != nullptr && craft->CraftCompleteTime) {
        if (const auto* hero = ArvMeta::CraftBuildingExtensions::TryGetHeroItem(*craft)) cell.SetIcon(*hero);
      }
      break;
    default:
      break;
  }
}

void PlayerBaseManager::ProcessCellIndicator(const BuildingItem& building, CellCacheEntry& entry) {
  bool show = false;
  if (ArvMeta::BuildingExtensions::IsPurchased(building, false)) {
    // A bought building has to be idle for the grade-up mark, while a pending notification shows
    // in any state. One not yet bought is marked only when it can be built.
    show = (building.State == BuildingItemState::None &&
            ArvMeta::IWithGradeExtensions::IsReadyForGradeUp(building, false, false)) ||
           ArvMeta::ItemsExtensions::IsNeedToShowNotification(building);
  } else {
    show = ArvMeta::IWithGradeExtensions::IsReadyForGradeUp(building, false, false);
  }
  entry.cellProxy->SetIsIndicatorVisible(show);
}

void PlayerBaseManager::ProcessReadyIcon(const BuildingItem& building, CellCacheEntry& entry) {
  const auto* mine = dynamic_cast<const ArvMeta::Inventory::MineBuildingClient*>(&building);
  if (mine == nullptr || ArvMeta::MineBuildingExtensions::GetGeneratedResourceCount(*mine) <= 0) {
    entry.cellProxy->DisableReady();
    return;
  }
  const auto* d = mine->mineBuildingItemDescription;
  const std::string icon = d != nullptr ? ArvMeta::MineBuildingExtensions::GetResourceSmallIconSprite(*d) : "";
  // The colour tells whether the mine still produces: red when it is full, green below that.
  entry.cellProxy->SetReadyIcon(icon, ArvMeta::MineBuildingExtensions::IsFull(*mine) ? UIColors::red : UIColors::green);
}

void PlayerBaseManager::ProcessCustomAnimations(const BuildingItem& oldItem, const BuildingItem& newItem,
                                                CellCacheEntry& entry) {
  if (oldItem.Grade() != newItem.Grade() && entry.cellProxy->completeGradeAnimationMachine) {
    entry.cellProxy->completeGradeAnimationMachine->PlayByTag(PbTag::OnShow);
  }
}

void PlayerBaseManager::RefreshCellsView() {
  for (CellCacheEntry& entry : cellMap) {
    if (!entry.isLoaded) continue;
    if (const BuildingItem* building = FirstBuilding(entry.descId)) ProcessCellIndicator(*building, entry);
  }
}

void PlayerBaseManager::ProcessCellProgress(const BuildingItem& building, CellCacheEntry& entry) {
  PlayerBaseCellProxy& cell = *entry.cellProxy;
  // A mine fills on the server's clock with no update of its item: its
  // ready mark comes with its first pack (and goes once it is emptied).
  if (const auto* mine = dynamic_cast<const ArvMeta::Inventory::MineBuildingClient*>(&building)) {
    const bool ready = ArvMeta::MineBuildingExtensions::GetGeneratedResourceCount(*mine) > 0;
    if (ready != HelperExtension::IsVisible(*cell.readyGroup)) ProcessReadyIcon(building, entry);
  }
  Shared::SystemTimeSpan duration;
  Shared::SystemTimeSpan remaining;
  if (building.IsOnUpgrade()) {
    const BuildingItem* first = FirstBuilding(entry.descId);
    if (first != nullptr && PbUpgradeTimes(*first, true, duration, remaining)) cell.SetProgress(duration, remaining);
    return;
  }
  if (!building.IsWorkInProgress()) return;
  switch (building.ItemDescType()) {
    case PbKind::HeroBuildingId:
      if (const auto* hero = PbFirstSlotHero(building)) {
        // A grade-up is tested before a level-up, and just one of the two supplies the timer. If
        // neither runs, the hero's timer is left as it is.
        if (hero->IsGradingUp() ? PbUpgradeTimes(*hero, true, duration, remaining)
                                : hero->IsLevelingUp() && PbUpgradeTimes(*hero, false, duration, remaining)) {
          cell.SetProgress(duration, remaining);
        }
      }
      break;
    case PbKind::WeaponBuildingId: {
      const auto* weapon = PbUpgradedWeapon(building);
      if (weapon != nullptr && (weapon->IsGradingUp() ? PbUpgradeTimes(*weapon, true, duration, remaining)
                                                      : weapon->IsLevelingUp() &&
                                                            PbUpgradeTimes(*weapon, false, duration, remaining))) {
        cell.SetProgress(duration, remaining);
      } else {
        // Unlike the hero case, a weapon that is missing or not being upgraded hides the timer, so
        // no old time stays on the cell.
        cell.DisableProgress();
      }
      break;
    }
    case PbKind::CraftBuildingId:
      if (const auto* craft = dynamic_cast<const ArvMeta::Inventory::CraftBuildingClientItem*>(&building);
          craft != nullptr && craft->CraftCompleteTime) {
        const auto* order = ArvMeta::CraftBuildingExtensions::TryGetCraftingOrderDescription(*craft);
        // An order that cannot be found gives a zero duration, while the remaining time still
        // comes from the building itself.
        cell.SetProgress(order != nullptr ? order->Time() : Shared::SystemTimeSpan(),
                         ArvMeta::CraftBuildingExtensions::GetCraftRemainingTime(*craft));
      }
      break;
    default:
      break;
  }
}

void PlayerBaseManager::OnSingleItemUpdated(const Item* oldItem, const Item* newItem) {
  if (newItem == nullptr) return;
  // A batch is mostly items no building is made of: their kind says so
  // without a cast, and a currency other than the soft one changes nothing.
  const uint8_t kind = newItem->ItemDescType();
  // The soft currency goes on to the end of the function, because prices and grade-up marks on all
  // cells may depend on it.
  if (kind == PbKind::CurrencyId &&
      newItem->DescId != Shared::CommonData::Yal::ItemsConstants::ItemDescriptionId::Currency::Soft) {
    return;
  }
  ArvMeta::PlayerInventory* inventory = PbInventory();
  const bool plain = kind == PbKind::HeroId || kind == PbKind::HeroShardId || kind == PbKind::WeaponId ||
                     kind == PbKind::WeaponShardId || kind == PbKind::ContainerId || kind == PbKind::AccountId ||
                     kind == PbKind::CurrencyId;
  if (const auto* building = plain ? nullptr : dynamic_cast<const BuildingItem*>(newItem)) {
    // A change to the core building redraws all others as well, and then itself, so that their
    // locks, prices and indicators are checked again.
    if (building->ItemDescType() == PbKind::CoreBuildingId && inventory != nullptr) {
      for (const auto& [id, other] : inventory->Buildings) {
        if (other != nullptr && other->ItemDescType() != PbKind::CoreBuildingId) InitCell(other, nullptr);
      }
    }
    // The old item goes along here, unlike in the other calls, and lets InitCell play the effect
    // of a new grade.
    InitCell(building, dynamic_cast<const BuildingItem*>(oldItem));
    return;
  }
  if (inventory == nullptr) return;
  // Null when the player has no such building, which InitCell accepts, so the cases below need no
  // check of their own.
  const auto firstOfKind = [&](uint8_t wanted) -> const BuildingItem* {
    for (const auto& [id, b] : inventory->Buildings) {
      if (b != nullptr && b->ItemDescType() == wanted) return b;
    }
    return nullptr;
  };
  switch (kind) {
    case PbKind::HeroId:
    case PbKind::HeroShardId:
      InitCell(firstOfKind(PbKind::HeroBuildingId), nullptr);
      return;
    case PbKind::WeaponId:
    case PbKind::WeaponShardId:
      InitCell(firstOfKind(PbKind::WeaponBuildingId), nullptr);
      return;
    case PbKind::ContainerId:
      InitCell(firstOfKind(PbKind::ContainersBuildingId), nullptr);
      return;
    case PbKind::AccountId:
      // Only buildings of grade 0 show a lock or a price, so an account update redraws just those.
      for (const auto& [id, b] : inventory->Buildings) {
        if (b != nullptr && b->Grade() == 0) InitCell(b, nullptr);
      }
      return;
    default:
      break;
  }
  if (newItem->DescId == Shared::CommonData::Yal::ItemsConstants::ItemDescriptionId::Currency::Soft) {
    for (const auto& [id, b] : inventory->Buildings) InitCell(b, nullptr);
  }
}

void PlayerBaseManager::OnMineWasCollected(ItemID itemId, const Shared::ArvMeta::ItemsDropData* dropData) {
  if (dropData == nullptr) return;
  bool any = false;
  // One positive count is enough for the effect. It also proves that the list is not empty, which
  // the call to front() below needs.
  for (const auto& item : dropData->Items) any = any || item.Count > 0;
  ArvMeta::PlayerInventory* inventory = PbInventory();
  BuildingItem* building = nullptr;
  if (!any || inventory == nullptr || !inventory->Buildings.TryGetValue(itemId, building) || building == nullptr) return;
  CellCacheEntry* entry = Entry(building->DescId);
  const auto* mine = dynamic_cast<const ArvMeta::Inventory::MineBuildingClient*>(building);
  if (entry == nullptr || mine == nullptr) return;
  PlayerBaseCellProxy& cell = *entry->cellProxy;
  const auto* d = mine->mineBuildingItemDescription;
  cell.SetCollectIcon(d != nullptr ? ArvMeta::MineBuildingExtensions::GetResourceSmallIconSprite(*d) : "");
  HelperExtension::SetVisible(*cell.collectIcon, true);
  HelperExtension::SetVisible(*cell.collectLabel, true);
  cell.collectAnimationMachine->PlayByTag(PbTag::OnShow);
  // The text buffer is a member used again for each collection, so it has to be emptied first. The
  // amount shown is that of the first item, in shortened form.
  mCollectText.Reset();
  mCollectText.Append('+');
  Arv::StringBuilderExtensions::AppendIntApproximately(mCollectText, dropData->Items.front().Count);
  CustomTextLabel label(cell.collectLabel);
  Arv::LabelArvStringBuilderExtensions::SetText(label, mCollectText);
}

// ---- PlayerBaseLoader

PlayerBaseLoader::PlayerBaseLoader(Platform::Scene::SceneCamera& lobbyCamera, Platform::Scene::SceneNode& cameraHolder,
                                   AnimationMachine* cameraAnimationMachine, IPlayerBaseAssets* assets)
    : mCamera(&lobbyCamera), mHolder(&cameraHolder), mCameraMachine(cameraAnimationMachine), mAssets(assets) {
  CurrentLoader() = this;
  ArvMeta::PlayerInventory* inventory = PbInventory();
  // Without an inventory there is no subscription and no manager, yet this loader is already
  // registered as the current one.
  if (inventory == nullptr) return;
  mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>& items) {
    for (const ArvMeta::UpdatedItem& u : items) {
      if (u.itemDescriptionType != PbKind::ShipId || u.newItem == nullptr) continue;
      const auto* ship = dynamic_cast<const ArvMeta::Inventory::ShipClientItem*>(u.newItem);
      // SetShip replaces the manager each time, so if a batch holds several ships the last one
      // stays.
      if (ship != nullptr && ship->shipItemDescription != nullptr) SetShip(*ship->shipItemDescription);
    }
  });
  mSubscribed = true;
  if (inventory->ShipItem != nullptr && inventory->ShipItem->shipItemDescription != nullptr) {
    SetShip(*inventory->ShipItem->shipItemDescription);
    return;
  }
  // No ship: a seat for each building with a view, by position, then id.
  const auto* db = PbDatabase();
  if (db == nullptr) return;
  std::vector<const Shared::CommonData::Yal::BuildingItemDescription*> seated;
  for (const auto& [id, building] : db->Buildings) {
    if (building == nullptr) continue;
    const auto grades = building->BuildingGrades();
    // One grade with a view is enough for a seat, even if the building's present grade has none.
    const bool viewed = std::any_of(grades.begin(), grades.end(), [](const auto* g) { return g != nullptr && !g->BuildingAsset.empty(); });
    if (viewed) seated.push_back(building);
  }
  // Ids break ties, so the seating is the same on every run. Positions 2, 1 and 1 with ids 7, 9
  // and 4 give the order 4, 9, 7.
  std::sort(seated.begin(), seated.end(), [](const auto* a, const auto* b) {
    return a->Position != b->Position ? a->Position < b->Position : a->Id < b->Id;
  });
  if (seated.empty()) return;
  // Kept as a member because SetShip and the manager store the description's address and do not
  // copy it.
  mOwnSeats = std::make_unique<Shared::CommonData::Yal::ShipItemDescription>();
  for (const auto* building : seated) {
    auto seat = std::make_unique<Shared::CommonData::Yal::ShipSlotDescription>();
    seat->buildingDescriptionId = building->Id;
    mOwnSeats->slots.push_back(std::move(seat));
  }
  SetShip(*mOwnSeats);
}

PlayerBaseLoader::~PlayerBaseLoader() {
  if (mSubscribed) {
    // Unsubscribed ahead of Clear, since an update arriving later would build a new manager
    // through SetShip.
    if (ArvMeta::PlayerInventory* inventory = PbInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
  }
  Clear();
  // A newer loader may have registered itself in the meantime, and its entry must not be wiped
  // out.
  if (CurrentLoader() == this) CurrentLoader() = nullptr;
}

PlayerBaseLoader* PlayerBaseLoader::Current() { return CurrentLoader(); }

void PlayerBaseLoader::SetShip(const Shared::CommonData::Yal::ShipItemDescription& shipDescription) {
  // The old manager has to go before the new one is made. Its destructor restores the earlier mine
  // handler, which the new manager then saves and wraps. The other way round, the old destructor
  // would overwrite the new manager's handler.
  Clear();
  mShip = &shipDescription;
  // The ship's layout: a cell per seat, in rows of five.
  mManager = std::make_unique<PlayerBaseManager>(
      PlayerBaseManager::Layout::Seats(static_cast<int32_t>(shipDescription.slots.size())), mAssets);
  mManager->Init(shipDescription, *mCamera, *mHolder, mCameraMachine);
}

void PlayerBaseLoader::Clear() {
  mShip = nullptr;
  mManager.reset();
}

}  // namespace Client::UI
