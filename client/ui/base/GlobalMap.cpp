/*
 * Shows a row of world-space points through an orthographic camera and turns taps on them into
 * opened windows or alerts. The window builds one manager over its root element and switches it on
 * when shown and off when hidden; switching on re-reads campaign and inventory data into the
 * points, chooses the recommended place and jumps the camera to it. Dragging only changes a target
 * position, and the frame update eases the camera towards it and then reprojects the points to
 * canvas coordinates. Camera node, target, horizontal bounds and half view width are shared by
 * these steps, so the screen size must be synced before anything is clamped. Point ids double as
 * chapter indices, while features use ids from 100 up.
 */
#include "client/ui/base/GlobalMap.h"

#include <algorithm>
#include <string>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/inventory/AggregatorItemExtensions.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "client/app/inventory/TowerMissionsBuildingExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/WindowList.h"
#include "meta/missions/StoryMissionDescriptions.h"

namespace Client::UI {

using ArvMeta::StoryMissionsBuildingExtensions;
using Platform::Scene::Vector3;
using Shared::Battle::Common::ChapterInfo;
using Shared::Battle::Common::DifficultyLevel;
using Tag = AnimationMachineStateTag;

// Non-owning pointer to the current map. The manager's constructor and the window's OnShow set it,
// and the destructor clears it only while it still names that manager.
GlobalMapManager* GlobalMapManager::instance = nullptr;

namespace {

// Builds one looping state for each tag, running on unscaled time. Callers must list the tags they
// later pass to PlayByTag, since no other state exists to be found.
std::unique_ptr<AnimationMachine> GmMachine(std::initializer_list<int32_t> tags) {
  auto m = std::make_unique<AnimationMachine>();
  m->unscaled = true;
  for (int32_t tag : tags) {
    AnimationMachine::State s;
    s.stateTag = tag;
    s.duration = 0.25f;
    s.loop = true;
    m->states.push_back(std::move(s));
  }
  return m;
}

// Gives None both for a null machine and for one with no current state, so callers can compare
// tags without checking first.
int32_t GmTag(const AnimationMachine* m) {
  const AnimationMachine::State* s = m != nullptr ? m->CurrentState() : nullptr;
  return s != nullptr ? s->stateTag : Tag::None;
}

// Refreshes run again on every show, so asking for the state that is already current must not
// start its loop over.
void GmPlayUnlessPlaying(AnimationMachine* m, int32_t tag) {
  if (m != nullptr && GmTag(m) != tag) m->PlayByTag(tag);
}

ArvMeta::PlayerInventory* GmInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Null while there is no core loop data, so callers test the result before use.
const Shared::Battle::Common::MissionsData* GmMissions() {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->MissionsData() : nullptr;
}

// Point ids are passed in here as indices. Anything outside the list, such as a negative id or a
// chapter the hard campaign lacks, gives null instead of reading past the end.
const ChapterInfo* GmChapter(const Shared::Battle::Common::MissionsDifficultyInfo* difficulty, int32_t index) {
  if (difficulty == nullptr || index < 0 || static_cast<size_t>(index) >= difficulty->ChaptersInfoList.size()) {
    return nullptr;
  }
  return difficulty->ChaptersInfoList[static_cast<size_t>(index)].get();
}

// With alert false this is a quiet question; OnButtonClick passes true once a check has failed, so
// that the check itself can tell the player.
bool GmPasses(const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement>& list, bool alert) {
  return ArvMeta::RequirementsExtensions::Check(&list, nullptr, alert);
}

float GmLerp(float a, float b, float t) { return a + (b - a) * t; }

// One chapter of one difficulty, as its point shows it.
struct GmActState {
  bool open = false;
  // Completed and total missions of the chapter; the point shows them as "done/total" only while
  // done is below total.
  int32_t done = 0;
  int32_t total = 0;
  bool isNew = false;
  // True when the act has a next mission and that mission can be started, which makes it a
  // candidate for the selection mark.
  bool ready = false;
};

// Collects what a point needs to know about one act. A null chapter, a missing design or an act
// without description returns the defaults, closed with 0 of 0, so callers may pass GmChapter's
// result unchecked.
GmActState GmReadAct(const ArvMeta::Inventory::StoryMissionsBuildingItem& building, const ChapterInfo* chapter) {
  GmActState s;
  const auto* design = building.storyMissionsBuildingItemDescription;
  if (chapter == nullptr || design == nullptr) return s;
  const auto* act = StoryMissionsBuildingExtensions::GetStoryActDescription(*design, chapter->Uid);
  if (act == nullptr) return s;
  s.open = GmPasses(act->Requirements(), false);
  s.done = StoryMissionsBuildingExtensions::GetCompletedMissions(building, *chapter);
  s.total = chapter->MissionsInfoCount();
  // An empty list means no badge, whatever the requirement check would answer for it.
  s.isNew = !act->NewBadgeRequirements().empty() && GmPasses(act->NewBadgeRequirements(), false);
  const auto* next = StoryMissionsBuildingExtensions::GetNewMissionInfo(building, *chapter);
  s.ready = next != nullptr && StoryMissionsBuildingExtensions::IsReadyForMission(*design, *next);
  return s;
}

}  // namespace

// ---- GlobalMapProxy

GlobalMapProxy::GlobalMapProxy(GlobalMapManager& owner, ArvBaseWindow& window, UIElement& parent,
                               const std::string& name, int32_t id, Vector3 at)
    : buttonId(id), manager(&owner), worldPosition(at) {
  // The layout is built into root before the binder below looks its elements up by path, so these
  // steps can't be swapped.
  root = &parent.AddChild(name);
  WindowLayouts::LoadBuiltin();
  WindowLayouts::Build("MapPoint", *root);
  // Placed by the map from the camera: its point is the act's.
  root->anchorMin = root->anchorMax = Vec2{0.0f, 0.0f};
  LayoutBinder layout(*root, "MapPoint");
  button = &window.AddWidget<ArvButton>(*root);
  LayoutBinder::Dress(*button, *root, layout.Machine(""));
  nameLabel = &layout.Element("name");
  progressGroup = &layout.Element("progress");
  progressLabel = &layout.Element("progress/label");
  easyModeGroup = &layout.Element("easy");
  hardModeGroup = &layout.Element("hard");
  indicatorMark = &layout.Element("indicator");
  newBadgeGroup = &layout.Element("new");
  newBadgeLabel = &layout.Element("new/label");
  // Both machines need exactly the two tags that Init, IsNew and the manager switch between.
  indicatorAnimationMachine = GmMachine({Tag::OnEnabled, Tag::OnDisalbed});
  newBadgeAnimationMachine = GmMachine({Tag::OnEnabled, Tag::OnDisalbed});
  HelperExtension::SetVisible(*indicatorMark, false);
  HelperExtension::SetVisible(*easyModeGroup, false);
  HelperExtension::SetVisible(*hardModeGroup, false);
  HelperExtension::SetVisible(*newBadgeGroup, false);
  HelperExtension::SetVisible(*progressGroup, false);
  // Locked until the campaign or the building says otherwise.
  button->SetEnable(false);
  // A disabled point still explains itself.
  button->onClick = [this] { manager->OnButtonClick(buttonId); };
  // Both handlers capture this, so the proxy must keep its address as long as the button can be
  // clicked. Copying is deleted and the manager holds each proxy by unique_ptr, so growing its
  // vector doesn't move them.
  button->onClickDisabled = [this] { manager->OnButtonClick(buttonId); };
}

// Refreshes a feature point from its building. An unpurchased one is named but has no caption and
// a disabled button; a tap still reaches the manager through onClickDisabled. The attention mark
// needs both a purchase and a pending notification.
void GlobalMapProxy::Init(const ArvMeta::Inventory::BuildingItem& buildingItem) {
  const auto* d = buildingItem.buildingItemDescription;
  const bool purchased = ArvMeta::BuildingExtensions::IsPurchased(buildingItem, false);
  // The feature's own name over the point, what a tap does as its caption.
  HelperExtension::SetText(nameLabel, d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) : std::string());
  button->SetCaption(d != nullptr && purchased ? HelperExtension::Localize(d->ButtonText) : std::string());
  button->SetEnable(purchased);
  const bool attention = purchased && ArvMeta::ItemsExtensions::IsNeedToShowNotification(buildingItem);
  GmPlayUnlessPlaying(indicatorAnimationMachine.get(), attention ? Tag::OnEnabled : Tag::OnDisalbed);
  HelperExtension::SetVisible(*indicatorMark, attention);
  // Difficulty marks, badge and progress describe acts, so a feature point clears them.
  IsEasyMode(false);
  IsHardMode(false);
  IsNew(false);
  HelperExtension::SetVisible(*progressGroup, false);
}

// The badge is shown without being interactable, which leaves taps to the point's button. Its text
// is localized only when it is about to be seen.
void GlobalMapProxy::IsNew(bool value) {
  HelperExtension::SetVisibleAndInteractable(*newBadgeGroup, value, false);
  if (value) HelperExtension::SetText(newBadgeLabel, HelperExtension::Localize("window/new"));
  GmPlayUnlessPlaying(newBadgeAnimationMachine.get(), value ? Tag::OnEnabled : Tag::OnDisalbed);
}

void GlobalMapProxy::IsHardMode(bool value) { HelperExtension::SetVisibleAndInteractable(*hardModeGroup, value, false); }

void GlobalMapProxy::IsEasyMode(bool value) { HelperExtension::SetVisibleAndInteractable(*easyModeGroup, value, false); }

// ---- GlobalMapManager

GlobalMapManager::Layout GlobalMapManager::Layout::Default() {
  // Acts stand 4.5 units apart and alternate between two heights: act 0 at (0, -1.5), act 1 at
  // (4.5, -3), and the twelfth at (49.5, -3). That last one plus the default right margin of 3.5
  // gives 53, the default right bound.
  Layout l;
  for (int32_t i = 0; i < ACTS; ++i) {
    l.actPositions.push_back(Vector3(4.5f * static_cast<float>(i), (i % 2 == 0) ? -1.5f : -3.0f, 0.0f));
  }
  return l;
}

GlobalMapManager::GlobalMapManager(ArvBaseWindow& window, UIElement& layer, Layout layout)
    : xConstraints(layout.xConstraints),
      mapRight(layout.xConstraints.y),
      rightMargin(layout.rightMargin),
      mLayer(&layer) {
  // The newest manager becomes the current one; OnShow sets the pointer again for the window that
  // is actually visible.
  instance = this;
  mCamera = std::make_unique<Platform::Scene::SceneCamera>(mCameraNode);
  mCamera->orthographic = true;
  mCamera->orthographicSize = layout.orthographicSize;
  // The points lie at z = 0, so the camera stands 10 units in front of them. WorldUnder uses this
  // z as the distance to their plane.
  mCameraNode.SetPosition(Vector3(0.0f, 0.0f, -10.0f));
  AnimationMachine::State s;
  s.stateTag = Tag::Default;
  s.loop = true;
  animationMachine.states.push_back(s);
  animationMachine.unscaled = true;

  UIElement& acts = layer.AddChild("acts");
  acts.SetStretch();
  // The position's index becomes the point's id, which is later used directly as chapter index.
  for (size_t i = 0; i < layout.actPositions.size(); ++i) {
    mProxys.push_back(std::make_unique<GlobalMapProxy>(*this, window, acts, "act" + std::to_string(i),
                                                       static_cast<int32_t>(i), layout.actPositions[i]));
  }
  const struct {
    const char* name;
    GlobalMapButtons id;
    Vector3 at;
  } features[] = {{"tower", GlobalMapButtons::Tower, layout.towerPosition},
                  {"asyncPvp", GlobalMapButtons::AsyncPvp, layout.asyncPvpPosition},
                  {"dailyMission", GlobalMapButtons::DailyMission, layout.dailyMissionPosition},
                  {"aggregator", GlobalMapButtons::Aggregator, layout.aggregatorPosition}};
  for (const auto& f : features) {
    mProxys.push_back(std::make_unique<GlobalMapProxy>(*this, window, layer, f.name, static_cast<int32_t>(f.id), f.at));
  }
  selectedIndicatorMark = &layer.AddChild("selectedIndicator");
  WindowLayouts::Build("MapSelection", *selectedIndicatorMark);
  selectedIndicatorMark->anchorMin = selectedIndicatorMark->anchorMax = Vec2{0.0f, 0.0f};
  // Placed first among the layer's children so that the points draw over the selection mark.
  selectedIndicatorMark->SetAsFirstSibling();
  HelperExtension::SetVisible(*selectedIndicatorMark, false);
  selectedIndicator = GmMachine({Tag::OnEnabled, Tag::OnDisalbed});

  // Must come after selectedIndicator is made, because disabling stops that machine. From here on
  // drags are ignored until the window is shown.
  SetEnable(false);
  mDragArea = std::make_unique<UIDragProxy>(layer);
  mDragArea->onDrag = [this](UIDragProxy::DragType type, PointerEventData& e) {
    if (type == UIDragProxy::DragType::Begin) OnDragStart(e.pointerId, e.position);
    if (type == UIDragProxy::DragType::Drag) OnDrag(e.pointerId, e.position);
  };
  // Gives the half view width that CanDrag and ClampPos need on the next line.
  SyncScreen();
  // When the view is wider than the map on both sides the camera keeps its place; clamping would
  // push it against the right bound.
  if (CanDrag()) mCameraNode.SetPosition(ClampPos(mCameraNode.position()));
  // Target and camera start equal, otherwise the first Update would slide the view.
  targetPos = mCameraNode.position();
  // Update doesn't run while the map is disabled, so the points get their first places here.
  PlacePoints();
}

GlobalMapManager::~GlobalMapManager() {
  // The updater holds this object by pointer, so it has to be taken off before the object goes
  // away.
  UIUpdater::Remove(this);
  if (instance == this) instance = nullptr;
}

// Matches the camera to the layer's current rectangle. A layer not yet laid out, under one pixel
// in either direction, leaves the previous pixel size in force, so a zero size never reaches the
// camera from here. The half width is in world units.
void GlobalMapManager::SyncScreen() {
  const Rect r = mLayer->WorldRect();
  if (r.w >= 1.0f && r.h >= 1.0f) {
    mCamera->pixelWidth = static_cast<int32_t>(r.w);
    mCamera->pixelHeight = static_cast<int32_t>(r.h);
  }
  cameraHalfWidth = mCamera->orthographicSize * mCamera->aspect();
}

// Keeps the view's edges inside xConstraints by moving x only. With bounds -9.5 to 53 and a half
// width of 9, x stays between -0.5 and 44. The order of the two tests matters on a narrow map:
// with bounds -9.5 to 9.5 and a half width of 10, x = 0 first becomes 0.5 and then -0.5.
Vector3 GlobalMapManager::ClampPos(Vector3 pos) const {
  if (pos.x - cameraHalfWidth < xConstraints.x) pos.x = xConstraints.x + cameraHalfWidth;
  // The right bound wins on a map narrower than the view.
  if (xConstraints.y < pos.x + cameraHalfWidth) pos.x = xConstraints.y - cameraHalfWidth;
  return pos;
}

bool GlobalMapManager::CanDrag() const {
  const float x = mCameraNode.position().x;
  // False only if both edges of the view lie beyond the map's bounds. Reaching over one edge still
  // allows a drag, which then brings the view back inside.
  return !(xConstraints.x > x - cameraHalfWidth && xConstraints.y < x + cameraHalfWidth);
}

// Converts a canvas position to the world point on the plane z = 0, using the present camera
// position. The same pointer position therefore gives another world point after the camera has
// moved.
Vector3 GlobalMapManager::WorldUnder(Vec2 canvasPosition) const {
  // The canvas runs down from its top; the camera's screen up from its bottom.
  const Rect r = mLayer->WorldRect();
  const float sx = canvasPosition.x - r.x;
  const float sy = static_cast<float>(mCamera->pixelHeight) - (canvasPosition.y - r.y);
  return mCamera->ScreenToWorldPoint(Vector3(sx, sy, -mCameraNode.position().z));
}

// Remembers which world point was grabbed and by which pointer. A second pointer that begins a
// drag takes over, and OnDrag then ignores the first.
void GlobalMapManager::OnDragStart(int32_t pointerId, Vec2 canvasPosition) {
  if (!mEnabled || !CanDrag()) return;
  startTouchId = pointerId;
  const Vector3 p = WorldUnder(canvasPosition);
  dragStart = Vec2{p.x, p.y};
}

void GlobalMapManager::OnDrag(int32_t pointerId, Vec2 canvasPosition) {
  if (!mEnabled || !CanDrag() || pointerId != startTouchId) return;
  const Vector3 p = WorldUnder(canvasPosition);
  const Vector3 camera = mCameraNode.position();
  // Aims the camera so that the grabbed world point comes back under the pointer. With the camera
  // at x = 10, a grab at 12 and the pointer now over 9, the target is 13 before clamping; once the
  // camera is there, the pointer is over 12 again. Height and depth stay as they are.
  const Vector3 moved = ClampPos(Vector3(camera.x + dragStart.x - p.x, camera.y, camera.z));
  targetPos = Vector3(moved.x, camera.y, camera.z);
}

// Runs once a frame while enabled. The screen size is read first and the points are placed last,
// so they match the camera position of this same frame, even after a resize.
void GlobalMapManager::Update(float dt) {
  SyncScreen();
  const Vector3 c = mCameraNode.position();
  const float dx = c.x - targetPos.x;
  const float dy = c.y - targetPos.y;
  const float dz = c.z - targetPos.z;
  // Squared distance, compared with a small threshold so that easing stops instead of creeping on
  // for ever.
  if (dx * dx + dy * dy + dz * dz > 1e-5f) {
    // The share of the remaining way covered this frame. With dragEasing at 20, a frame of 1/60 s
    // covers a third; from 0.05 s on it is capped at 1, so a long frame lands on the target and
    // doesn't overshoot.
    const float t = std::min(1.0f, dt * dragEasing);
    mCameraNode.SetPosition(
        Vector3(GmLerp(c.x, targetPos.x, t), GmLerp(c.y, targetPos.y, t), GmLerp(c.z, targetPos.z, t)));
  }
  PlacePoints();
}

void GlobalMapManager::UIUpdate() { Update(UITime::unscaledDeltaTime()); }

// Projects world positions to the layer. The camera counts y from the bottom and the canvas from
// the top, hence the flip: at a height of 1080, a half height of 5 units and the camera at y = 0,
// a point at y = 2.5 projects to 810 and is placed at 270.
void GlobalMapManager::PlacePoints() {
  const float h = static_cast<float>(mCamera->pixelHeight);
  auto place = [&](UIElement& e, Vector3 world) {
    const Vector3 s = mCamera->WorldToScreenPoint(world);
    e.anchorMin = e.anchorMax = Vec2{0.0f, 0.0f};
    e.anchoredPosition = Vec2{s.x, h - s.y};
  };
  for (const auto& p : mProxys) place(*p->root, p->worldPosition);
  place(*selectedIndicatorMark, mIndicatorPosition);
}

// Switches the scene with its window. Enabling refreshes the data each time, as missions or
// purchases may have changed while the map was hidden. The order counts: the screen sync gives the
// half width, InitChapterProxys sets the right bound and the selection, and only then can the
// camera be clamped to the chosen point.
void GlobalMapManager::SetEnable(bool enable) {
  mEnabled = enable;
  if (!enable) {
    UIUpdater::Remove(this);
    animationMachine.Stop();
    selectedIndicator->Stop();
    return;
  }
  UIUpdater::Add(this);
  SyncScreen();
  InitChapterProxys();
  InitButtonProxys();
  animationMachine.PlayByTag(Tag::Default);
  // Jumps to the selected point by setting camera and target together, so Update has nothing left
  // to ease. With a right bound of 21.5 and a half width of 9, a selection at x = 18 puts the
  // camera at 12.5.
  if (GmTag(selectedIndicator.get()) == Tag::OnEnabled) {
    const Vector3 c = mCameraNode.position();
    const Vector3 at = ClampPos(Vector3(mIndicatorPosition.x, c.y, c.z));
    mCameraNode.SetPosition(at);
    targetPos = at;
  }
  PlacePoints();
}

// Null when no point has the id. The manager keeps ownership, and since mProxys is filled only in
// the constructor, the pointer stays valid as long as the manager lives.
GlobalMapProxy* GlobalMapManager::FindProxy(int32_t id) const {
  for (const auto& p : mProxys) {
    if (p->buttonId == id) return p.get();
  }
  return nullptr;
}

// Rests the mark on a point, or hides it and forgets the selected id on null. Only world position
// and id are stored here; PlacePoints turns the position into canvas coordinates.
void GlobalMapManager::MoveIndicator(GlobalMapProxy* proxy) {
  if (proxy == nullptr) {
    GmPlayUnlessPlaying(selectedIndicator.get(), Tag::OnDisalbed);
    HelperExtension::SetVisible(*selectedIndicatorMark, false);
    mSelectedId = -1;
    return;
  }
  mIndicatorPosition = proxy->worldPosition;
  mSelectedId = proxy->buttonId;
  selectedIndicator->PlayByTag(Tag::OnEnabled);
  HelperExtension::SetVisible(*selectedIndicatorMark, true);
}

// Fills the act points, shortens the map to the points in use and picks where the selection mark
// goes. Without missions data or inventory it returns early, leaving points, bounds and mark as
// they were.
void GlobalMapManager::InitChapterProxys() {
  const auto* missions = GmMissions();
  ArvMeta::PlayerInventory* inventory = GmInventory();
  if (missions == nullptr || inventory == nullptr) return;
  const auto* easy = missions->GetDifficulty(DifficultyLevel::Easy);
  const auto* hard = missions->GetDifficulty(DifficultyLevel::Hard);
  const ArvMeta::Inventory::StoryMissionsBuildingItem* building = inventory->StoryMissions;
  int32_t easyCandidate = -1;
  int32_t hardCandidate = -1;
  // The easy campaign decides how many acts exist on the map; the hard chapter of the same index
  // is shown on the same point.
  const int32_t chapters = easy != nullptr ? static_cast<int32_t>(easy->ChaptersInfoList.size()) : 0;
  // A place on the map with no chapter of the campaign behind it is no
  // point at all: an empty tile would only puzzle.
  // Nor can the view be dragged past the last point shown into empty land.
  float rightmost = xConstraints.x;
  // Feature points count towards the right edge whatever the campaign holds. In the default layout
  // five chapters end at x = 18, giving a bound of 21.5; with no chapters the last feature at 6
  // gives 9.5.
  for (const auto& p : mProxys) {
    const bool act = p->buttonId >= 0 && p->buttonId < ACTS;
    if (act) HelperExtension::SetVisible(*p->root, p->buttonId < chapters);
    if (!act || p->buttonId < chapters) rightmost = std::max(rightmost, p->worldPosition.x);
  }
  // Worked out from mapRight and not from the previous bound, which lets the map grow again when
  // more chapters appear on a later refresh.
  xConstraints.y = std::min(mapRight, rightmost + rightMargin);
  for (int32_t i = 0; i < chapters; ++i) {
    GlobalMapProxy* point = FindProxy(i);
    if (point == nullptr) continue;
    HelperExtension::SetText(point->nameLabel, HelperExtension::Localize("window/chapter"));
    if (const ChapterInfo* c = GmChapter(easy, i)) point->button->SetCaption(HelperExtension::Localize(c->Name));
    GmPlayUnlessPlaying(point->indicatorAnimationMachine.get(), Tag::OnDisalbed);
    HelperExtension::SetVisible(*point->indicatorMark, false);
    // These stay closed when the story building is missing, which locks the point below.
    GmActState h;
    GmActState e;
    if (building != nullptr) {
      h = GmReadAct(*building, GmChapter(hard, i));
      e = GmReadAct(*building, GmChapter(easy, i));
    }
    const bool isNew = h.isNew || e.isNew;
    // The hard mark follows access alone, so it remains after all hard missions are done.
    point->IsHardMode(h.open);
    if (!h.open && !e.open) {
      point->button->SetEnable(false);
      HelperExtension::SetVisible(*point->progressGroup, false);
      point->IsEasyMode(false);
    } else {
      point->button->SetEnable(true);
      // Unfinished hard progress takes precedence over easy: hard open at 3 of 10 shows "3/10"
      // without the easy mark, even if easy is unfinished too. Easy is shown when hard is closed
      // or complete, and with nothing left in an open mode the progress is hidden.
      if (h.open && h.done < h.total) {
        HelperExtension::SetVisible(*point->progressGroup, true);
        HelperExtension::SetText(point->progressLabel, std::to_string(h.done) + "/" + std::to_string(h.total));
        point->IsEasyMode(false);
        // Later chapters overwrite earlier ones, so the furthest ready chapter becomes the
        // candidate; the easy branch works the same way.
        if (h.ready) hardCandidate = i;
      } else if (e.open && e.done < e.total) {
        HelperExtension::SetVisible(*point->progressGroup, true);
        HelperExtension::SetText(point->progressLabel, std::to_string(e.done) + "/" + std::to_string(e.total));
        point->IsEasyMode(true);
        if (e.ready) easyCandidate = i;
      } else {
        HelperExtension::SetVisible(*point->progressGroup, false);
        point->IsEasyMode(false);
      }
    }
    // Set outside the branches above, so a locked act can carry the badge as well.
    point->IsNew(isNew);
  }
  // An easy mission that is ready goes before any hard one, even in an earlier chapter: easy ready
  // at index 1 and hard at 4 selects 1. The features are tried only when neither exists, in the
  // order of the chain below.
  int32_t target = easyCandidate >= 0 ? easyCandidate : hardCandidate;
  if (target < 0) {
    if (inventory->DailyMissionsItem != nullptr &&
        ArvMeta::DailyMissionBuildingExtensions::IsDailyMissionReady(*inventory->DailyMissionsItem)) {
      target = static_cast<int32_t>(GlobalMapButtons::DailyMission);
    } else if (inventory->TowerBuildingItem != nullptr &&
               ArvMeta::TowerMissionsBuildingExtensions::CanGoToTower(*inventory->TowerBuildingItem)) {
      target = static_cast<int32_t>(GlobalMapButtons::Tower);
    } else if (inventory->AsyncPvpBuildingItem != nullptr &&
               ArvMeta::AsyncPvpArenaBuildingExtensions::CanGoToAsync(*inventory->AsyncPvpBuildingItem)) {
      target = static_cast<int32_t>(GlobalMapButtons::AsyncPvp);
    } else if (inventory->AggregatorMissionsBuildingItem != nullptr &&
               ArvMeta::AggregatorItemExtensions::CanGoToAggregator(*inventory->AggregatorMissionsBuildingItem)) {
      target = static_cast<int32_t>(GlobalMapButtons::Aggregator);
    }
  }
  GlobalMapProxy* chosen = target >= 0 ? FindProxy(target) : nullptr;
  // Only the mark is hidden; its position and the selected id keep their values. As the machine is
  // then not in OnEnabled, SetEnable leaves the camera alone.
  if (chosen == nullptr) {
    // Stays where it is.
    GmPlayUnlessPlaying(selectedIndicator.get(), Tag::OnDisalbed);
    HelperExtension::SetVisible(*selectedIndicatorMark, false);
    return;
  }
  MoveIndicator(chosen);
}

// Refreshes the four feature points from their buildings. A layout or inventory lacking one of
// them doesn't stop the others.
void GlobalMapManager::InitButtonProxys() {
  ArvMeta::PlayerInventory* inventory = GmInventory();
  if (inventory == nullptr) return;
  const struct {
    GlobalMapButtons id;
    const ArvMeta::Inventory::BuildingItem* building;
  } points[] = {{GlobalMapButtons::AsyncPvp, inventory->AsyncPvpBuildingItem},
                {GlobalMapButtons::DailyMission, inventory->DailyMissionsItem},
                {GlobalMapButtons::Tower, inventory->TowerBuildingItem},
                {GlobalMapButtons::Aggregator, inventory->AggregatorMissionsBuildingItem}};
  for (const auto& p : points) {
    GlobalMapProxy* point = FindProxy(static_cast<int32_t>(p.id));
    if (point == nullptr) continue;
    if (p.building == nullptr) {
      // Not owned yet: locked, explained on a tap.
      point->button->SetEnable(false);
      continue;
    }
    point->Init(*p.building);
  }
}

// Handles taps from enabled and disabled points alike, so it decides from current data and not
// from the button's state. Feature ids are matched first and return from the loop; any other id is
// read as a chapter index.
void GlobalMapManager::OnButtonClick(int32_t buttonType) {
  ArvMeta::PlayerInventory* inventory = GmInventory();
  const struct {
    GlobalMapButtons id;
    const ArvMeta::Inventory::BuildingItem* building;
    const char* title;
    const char* text;
  } features[] = {
      {GlobalMapButtons::Tower, inventory != nullptr ? inventory->TowerBuildingItem : nullptr,
       "window/global_map_daily_feature_locked", "window/global_map_tower_locked"},
      {GlobalMapButtons::AsyncPvp, inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr,
       "window/global_map_daily_feature_locked", "window/global_map_async_pvp_locked"},
      {GlobalMapButtons::DailyMission, inventory != nullptr ? inventory->DailyMissionsItem : nullptr,
       "window/global_map_daily_feature_locked", "window/global_map_daily_mission_locked"},
      {GlobalMapButtons::Aggregator, inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr,
       "window/global_map_aggregator_feature_locked", "window/global_map_aggregator_locked"},
  };
  for (const auto& f : features) {
    if (static_cast<int32_t>(f.id) != buttonType) continue;
    if (f.building != nullptr && ArvMeta::BuildingExtensions::IsPurchased(*f.building, false)) {
      ArvMeta::BuildingExtensions::OpenBuildingWindow(*f.building, false);
    } else {
      Client::Hooks::MetaScreens().ShowAlert(HelperExtension::Localize(f.title), HelperExtension::Localize(f.text),
                                             HelperExtension::Localize("button/ok"));
    }
    return;
  }
  const auto* missions = GmMissions();
  const auto* building = inventory != nullptr ? inventory->StoryMissions : nullptr;
  const auto* design = building != nullptr ? building->storyMissionsBuildingItemDescription : nullptr;
  // Without campaign data or a story design there is no act to open or explain, so the tap has no
  // effect.
  if (missions == nullptr || design == nullptr) return;
  const bool connected = Client::Network::MetaProtocol::IsConnected();
  const ChapterInfo* hardChapter = GmChapter(missions->GetDifficulty(DifficultyLevel::Hard), buttonType);
  const auto* hardAct =
      hardChapter != nullptr ? StoryMissionsBuildingExtensions::GetStoryActDescription(*design, hardChapter->Uid)
                             : nullptr;
  // While disconnected, requirements are not held against the player: an existing hard act counts
  // as open and is chosen before the easy one.
  const bool hardOpen = hardAct != nullptr && (GmPasses(hardAct->Requirements(), false) || !connected);
  const Shared::CommonData::Yal::StoryAct* act = hardOpen ? hardAct : nullptr;
  // Easy is the fallback when the hard act is missing or closed. If both are locked, it is
  // therefore the easy act's requirements that get reported.
  if (act == nullptr) {
    const ChapterInfo* easyChapter = GmChapter(missions->GetDifficulty(DifficultyLevel::Easy), buttonType);
    act = easyChapter != nullptr ? StoryMissionsBuildingExtensions::GetStoryActDescription(*design, easyChapter->Uid)
                                 : nullptr;
  }
  if (act == nullptr) return;
  if (connected && !GmPasses(act->Requirements(), false)) {
    // Repeats the failed check with alerts on; the result is already known and is ignored.
    GmPasses(act->Requirements(), true);
    return;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* campaign = m != nullptr ? m->Get<CampaignMissionWindow>(WindowList::CampaignMissionWindow) : nullptr;
  if (campaign == nullptr) return;
  // The window is given its act before it is opened.
  campaign->Initialize(act->ActUid());
  m->ProcessOpen(campaign);
}

// Only the target is set, so the camera eases there over the following updates. The rectangle
// comes from the point's present place, before that movement. When the map can't be dragged the
// camera stays, and the call still succeeds.
bool GlobalMapManager::FindAndFocus(int32_t id, Rect& rect) {
  GlobalMapProxy* point = FindProxy(id);
  if (point == nullptr) return false;
  if (CanDrag()) {
    const Vector3 c = mCameraNode.position();
    targetPos = Vector3(ClampPos(Vector3(point->worldPosition.x, c.y, c.z)).x, c.y, c.z);
  }
  rect = point->root->WorldRect();
  return true;
}

// ---- GlobalMapWindow

GlobalMapWindow::GlobalMapWindow() : ArvBaseWindow("GlobalMapWindow") {
  LayoutBinder layout(*this, "GlobalMapWindow");
  headerLabel = &layout.Element("header");
  // The window's root serves as the manager's layer, so the whole window takes drags and its size
  // sets the camera's view.
  mManager = std::make_unique<GlobalMapManager>(*this, root());
  closeButton = &layout.Button("close");
  // The points go between the backdrop and the window's own controls.
  layout.Element("header").SetAsLastSibling();
  layout.Element("close").SetAsLastSibling();
}

GlobalMapWindow::~GlobalMapWindow() = default;

void GlobalMapWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
}

void GlobalMapWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(closeButton->captionLabel, HelperExtension::Localize("button/back"));
  // Texts are localized on each show, and the top panel repeats the header only if it exists and
  // has a label.
  const std::string header = HelperExtension::Localize("window/global_map_header");
  HelperExtension::SetText(headerLabel, header);
  if (topPanel != nullptr && topPanel->headerLabel != nullptr) HelperExtension::SetText(topPanel->headerLabel, header);
  // The map scene that is on is this window's.
  GlobalMapManager::instance = mManager.get();
  mManager->SetEnable(true);
}

void GlobalMapWindow::OnHide() {
  ArvBaseWindow::OnHide();
  // Takes the map off the updater and stops its machines; the camera position is kept.
  mManager->SetEnable(false);
}

}  // namespace Client::UI
