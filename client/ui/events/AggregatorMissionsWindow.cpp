/*
 * Runs a map screen where the player picks a mission, reads its details and goes on to choose
 * heroes for it. Init is the centre: OnShow, an inventory update and a click on a map point lead
 * to it, and it reads the building item from the inventory afresh, settles which point is
 * selected, then refills the pointers, star bar, power steps, battle pass and mission panel. The
 * countdown is redrawn separately through UIUpdate while the window is shown. OnRetain and
 * OnRelease bracket a period of use, with OnShow and OnHide inside it for the event subscription
 * and the updater. Reward cells and power steps come from pools, and the lists of those in use
 * must be emptied back into the pools before a refill. The end of the code registers factories for
 * this window and its sibling windows.
 */
#include <algorithm>
#include <utility>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/AggregatorMissionQuestExtensions.h"
#include "client/app/inventory/BattlePassExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/EventPrecombatModes.h"
#include "client/ui/events/RewardProgressBarPopup.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/rewards/RewardElement.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/Requirements.h"

namespace Client::UI {

using Rules = ArvMeta::AggregatorItemExtensions;
namespace Yal = Shared::CommonData::Yal;

namespace {

Client::CoreLoop::CoreLoopData* MwData() { return Client::CoreLoop::CoreLoopData::Current(); }

ArvMeta::PlayerInventory* MwInventory() {
  auto* data = MwData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

// A null at an earlier step is passed on, so callers need to test only this result. The item
// belongs to the inventory and is looked up again for each action rather than kept in the window,
// because an update may change it.
const Rules::Item* MwBuilding() {
  ArvMeta::PlayerInventory* inventory = MwInventory();
  return inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
}

const Yal::ItemsDescriptions* MwDatabase() {
  auto* data = MwData();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

const Yal::AggregatorMissionsBuildingDataDescription* MwBuildingData(const Rules::Item& item) {
  return item.aggregatorMissionsBuildingDescription != nullptr ? item.aggregatorMissionsBuildingDescription->Data
                                                               : nullptr;
}

// Returns null alike for a missing mission, a missing database and an unknown mutator id, so
// callers have one case to handle.
const Yal::AggregatorMissionMutatorVisualDescription* MwMutator(const Rules::MissionDescription* mission) {
  const Yal::ItemsDescriptions* db = MwDatabase();
  const Yal::AggregatorMissionMutatorVisualDescription* found = nullptr;
  if (mission == nullptr || db == nullptr) return nullptr;
  return db->AggregatorMissionsMutatorsVisuals.TryGetValue(mission->MutatorId, found) ? found : nullptr;
}

std::string ML(std::string_view term) { return HelperExtension::Localize(term); }

// Fills the two places one after the other: 3 and 10 turn "{0}/{1}" into "3/{1}" and then "3/10".
// The star bar and the battle pass bar share this form.
std::string SegmentText(int32_t value, int32_t length) {
  return Client::Hooks::ReplaceArgument(Client::Hooks::ReplaceArgument("{0}/{1}", 0, std::to_string(value)), 1,
                                        std::to_string(length));
}

}  // namespace

// Finds the widgets by their layout paths and keeps raw pointers to them. The two pool factories
// dereference rewardRoot and maxPowerWrapper, which are set only in the body, so neither pool may
// be asked for an element before the layout is bound. Both factories draw from the counter mMade,
// so a number is not used twice: the first cell could be "reward0" and the next step "step1".
AggregatorMissionsWindow::AggregatorMissionsWindow()
    : ArvBaseWindow("AggregatorMissionsWindow"),
      mRewardPool([this] { return std::make_unique<RewardElement>(*rewardRoot, "reward" + std::to_string(mMade++)); }),
      mPowerPool([this] {
        return std::make_unique<AggregatorPowerScrollItem>(*maxPowerWrapper, "step" + std::to_string(mMade++));
      }) {
  LayoutBinder layout(*this, "AggregatorMissionsWindow");
  missionsBackImageImage = &layout.Element("background");
  newMissionsTimerLabel = &layout.Element("timer");
  UIElement& map = layout.Element("map");
  for (int32_t i = 0; i < POINTERS; ++i) {
    // Spreads the points in a zigzag, given as fractions: point 0 is at (0.10, 0.35), point 1 at
    // (0.26, 0.65), point 2 at (0.42, 0.35). A larger POINTERS value would need a smaller step
    // than 0.16 to keep x below 1.
    const float x = 0.1f + 0.16f * float(i);
    const float y = i % 2 == 0 ? 0.35f : 0.65f;
    missionPointerWidgets.push_back(
        std::make_unique<AggregatorMissionPointer>(*this, map, "point" + std::to_string(i), Vec2{x, y}));
  }
  missionGroup = &layout.Element("mission");
  missionNameLabel = &layout.Element("mission/name");
  missionMutatorIconMesh = &layout.Element("mission/mutatorIcon");
  missionDescriptionLabel = &layout.Element("mission/mutator");
  mutatorInfoButton = &layout.Button("mission/mutatorInfo");
  missionRequirementIconMesh = &layout.Element("mission/requirementIcon");
  missionRequirementsLabel = &layout.Element("mission/requirement");
  objectivesTitleLabel = &layout.Element("mission/objectives");
  // The number of quest rows is fixed here. InitMission blanks the rows a mission does not need
  // and shows no more quests than there are rows.
  for (int32_t q = 0; q < QUESTS; ++q) {
    QuestWidget w;
    w.starImage = &layout.Element("mission/questStar" + std::to_string(q));
    w.starImage->color = questInProgressStarColor;
    w.textLabel = &layout.Element("mission/quest" + std::to_string(q));
    questsWidgets.push_back(w);
  }
  missionRewardGroup = &layout.Element("mission/reward");
  missionRewardTitleLabel = &layout.Element("mission/reward/title");
  rewardRoot = &layout.Element("mission/reward/entries");
  missionPointsGroup = &layout.Element("mission/points");
  missionPointsTitleLabel = &layout.Element("mission/points/title");
  missionPointsIconImage = &layout.Element("mission/points/icon");
  missionPointsValueLabel = &layout.Element("mission/points/value");
  recommendedPowerCaptionLabel = &layout.Element("mission/powerCaption");
  recommendedPowerLabel = &layout.Element("mission/power");
  recommendedPowerInfoButton = &layout.Button("mission/powerInfo");
  startBattleButton = &layout.Button("start");
  rewardForStarsButton = &layout.Button("bottom/stars");
  rewardForStarsProgressBar = &layout.Element("bottom/stars/bar");
  rewardForStarsProgressBarLabel = &layout.Element("bottom/stars/progress");
  rewardForStarsIconImage = &layout.Element("bottom/stars/icon");
  rewardForStarsIndicatorGroup = &layout.Element("bottom/stars/indicator");
  maxPowerButton = &layout.Button("bottom/maxPower");
  maxPowerWrapper = &layout.Element("bottom/maxPower/steps");
  maxPowerLabel = &layout.Element("bottom/maxPower/steps/max");
  minPowerLabelWrapper = &layout.Element("bottom/maxPower/steps/minWrapper");
  minPowerLabel = &layout.Element("bottom/maxPower/steps/minWrapper/min");
  battlePassButton = &layout.Button("bottom/battlePass");
  currentBattlePassMilestoneBackMesh = &layout.Element("bottom/battlePass/milestoneBack");
  currentBattlePassMilestoneIndexLabel = &layout.Element("bottom/battlePass/milestone");
  battlePassStatusLabel = &layout.Element("bottom/battlePass/status");
  battlePassStarItemImage = &layout.Element("bottom/battlePass/star");
  battlePassProgressBar = &layout.Element("bottom/battlePass/bar");
  battlePassProgressBarLabel = &layout.Element("bottom/battlePass/progress");
  battlePassRewardElement = std::make_unique<RewardElement>(layout.Element("bottom/battlePass/reward"), "cell");
  // This single cell lives as long as the window and comes from no pool, so it gets its fixed size
  // once, here.
  battlePassRewardElement->RectTransform().SetFixed(Vec2{0.5f, 0.5f}, RewardElement::SIZE);
  battlePassIndicatorGroup = &layout.Element("bottom/battlePass/indicator");
  leaderBoardButton = &layout.Button("bottom/leaderBoard");
  leaderBoardButtonIndicatorGroup = &layout.Element("bottom/leaderBoard/indicator");
  infoButton = &layout.Button("info");
  // The bars fill from their left edge.
  for (UIElement* bar : {rewardForStarsProgressBar, battlePassProgressBar}) {
    // Moving the pivot from the centre to the left edge would shift the bar by half its width, so
    // the position is moved back by the same amount: a bar 200 wide goes 100 to the left. After
    // that, changing localScale.x moves only the right edge.
    bar->pivot = Vec2{0.0f, 0.5f};
    bar->anchoredPosition.x -= bar->sizeDelta.x * 0.5f;
  }
}

// The updater was handed this raw pointer in OnShow, so it must be taken out even if the window is
// destroyed without a preceding OnHide.
AggregatorMissionsWindow::~AggregatorMissionsWindow() { UIUpdater::Remove(this); }

// Connects the buttons once, for the life of the window. The handlers look up the building, the
// database and the window manager at the time of the click, so they hold no data that could grow
// stale.
void AggregatorMissionsWindow::Awake() {
  ArvBaseWindow::Awake();
  for (auto& pointer : missionPointerWidgets) {
    // The raw pointer stays valid because each widget is owned by a unique_ptr in a vector that is
    // filled only in the constructor. Enabled and disabled clicks both end in the same OnClick,
    // which gets no hint as to which of the two it was.
    AggregatorMissionPointer* p = pointer.get();
    p->button->onClick = [p] { p->OnClick(); };
    p->button->onClickDisabled = [p] { p->OnClick(); };
  }
  mutatorInfoButton->onClick = [this] { OnMutatorInfoClick(); };
  recommendedPowerInfoButton->onClick = [] {
    const Yal::ItemsDescriptions* db = MwDatabase();
    const Yal::Tooltips::TooltipDescription* tooltip = nullptr;
    // The key type is int16_t, hence the explicit cast. Without a database or an entry under this
    // key, the click does nothing.
    if (db == nullptr || !db->Tooltips.TryGetValue(int16_t(6), tooltip) || tooltip == nullptr) return;
    CommonTooltipWindow::Show(tooltip->icon, std::string(), ML(tooltip->header), ML(tooltip->subtitle), -1, -1,
                              ML(tooltip->text));
  };
  auto open = [](int32_t id) {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open(id);
  };
  rewardForStarsButton->onClick = [open] { open(WindowList::RewardProgressBarPopup); };
  maxPowerButton->onClick = [open] { open(WindowList::AggregatorMaxPowerPopup); };
  battlePassButton->onClick = [open] { open(WindowList::AggregatorBattlePass); };
  leaderBoardButton->onClick = [open] { open(WindowList::AggregatorLeaderBoard); };
  infoButton->onClick = [this] { OnInfoClick(); };
  startBattleButton->onClick = [this] { OnStartBattleClick(); };
}

// Prepares the window for a new period of use. The fixed texts are localized here rather than in
// the constructor, so a reused window picks up the current wording each time.
void AggregatorMissionsWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  // Only the lifetime of this object matters, not its value. Callbacks keep a weak_ptr to it and
  // do nothing once OnRelease, or a new OnRetain, has dropped it.
  mLife = std::make_shared<int32_t>(0);
  battlePassRewardElement->OnRetain();
  // Kept as a template with an open argument, so that UIUpdate can fill in the time without
  // localizing again at each refresh.
  _newMissionTimerText = ML("window/aggregator_missions_timer");
  HelperExtension::SetText(objectivesTitleLabel, ML("window/objectives"));
  HelperExtension::SetText(missionRewardTitleLabel, ML("window/rewards"));
  HelperExtension::SetText(missionPointsTitleLabel, ML("aggregator/best_mission_score"));
  HelperExtension::SetText(recommendedPowerCaptionLabel, ML("window/power_recommended"));
  startBattleButton->SetCaption(ML("button/start"));
  HelperExtension::SetText(maxPowerLabel, ML("aggregator/power_max"));
  HelperExtension::SetText(minPowerLabel, ML("aggregator/power_min"));
  if (!missionsBackImageSpritePath.empty()) {
    WindowResourceHelperExtensions::LoadSprite(*missionsBackImageImage, missionsBackImageSpritePath);
  }
}

// Subscribes to inventory changes and joins the updater before the first fill, then asks for the
// season and chest windows that may be due. The same fill and the same two calls are repeated when
// the building item changes.
void AggregatorMissionsWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = MwInventory();
  mEvents.Hold(inventory, [this](const std::vector<ArvMeta::UpdatedItem>& items) {
    bool building = false;
    // The whole batch is scanned before acting, so several matching items in one batch still cause
    // a single refill. A batch with no item of this type is ignored.
    for (const auto& item : items) building = building || item.itemDescriptionType == 42;
    if (!building) return;
    Init(_selectedMapPointIndex);
    if (ArvMeta::PlayerInventory* inv = MwInventory()) {
      inv->ShowAggregatorNewSeasonIfNeed();
      inv->ShowChestsCollectedIfNeeded();
    }
  });
  UIUpdater::Add(this);
  Init(_selectedMapPointIndex);
  if (inventory != nullptr) {
    inventory->ShowAggregatorNewSeasonIfNeed();
    inventory->ShowChestsCollectedIfNeeded();
  }
  const Rules::Item* item = MwBuilding();
  // The indicator starts hidden because the answer asked for below may arrive later, or may never
  // call back. Only ShowNewRangeIndicator turns it on.
  HelperExtension::SetVisible(*leaderBoardButtonIndicatorGroup, false);
  if (item != nullptr) {
    Rules::MarkAsViewed(*item);
    std::weak_ptr<int32_t> life = mLife;
    // The callback captures this, which may no longer be in use when the answer comes. The weak
    // life token is tested first, so a late answer leaves a released window alone.
    Rules::IsNeedToShowNewRangeIndicator(*MwBuilding(), [this, life] {
      if (!life.expired()) ShowNewRangeIndicator();
    });
  }
}

void AggregatorMissionsWindow::ShowNewRangeIndicator() { HelperExtension::SetVisible(*leaderBoardButtonIndicatorGroup, true); }

// Rebuilds the whole window for a wished map point. The wish is not binding: if that mission is
// not available, the first available one is taken, and if there is none the mission panel is
// hidden.
void AggregatorMissionsWindow::Init(int32_t selectedMapPointIndex) {
  const Rules::Item* item = MwBuilding();
  mTimer = TimerLabel(newMissionsTimerLabel);
  // Without a building there is nothing to select, so the pointers are released and the method
  // ends before any code that needs the item.
  if (item == nullptr) {
    for (auto& p : missionPointerWidgets) p->OnRelease();
    mHasSelection = false;
    HelperExtension::SetVisible(*missionGroup, false);
    return;
  }
  _newMissionsGenerationTime = item->NextGenerateTime;
  // Limited by both the widgets and the map points: 6 widgets and 4 points give 4, and the loop
  // below releases the last two widgets. More points than widgets are not shown.
  const int32_t count = int32_t(std::min(missionPointerWidgets.size(), item->MapPoints.size()));
  mHasSelection = false;
  if (count > 0) {
    // std::clamp needs an upper bound that is not below the lower one, which the count > 0 test
    // ensures. With 4 points, a wish of 9 becomes 3 and a wish of -1 becomes 0.
    const int32_t wanted = std::clamp(selectedMapPointIndex, 0, count - 1);
    // Turns a position in the list into the point's own Index, which the rules functions expect.
    // An empty slot falls back on its position.
    auto pointIndex = [&](int32_t i) {
      const auto* p = item->MapPoints[size_t(i)].get();
      return p != nullptr ? p->Index : i;
    };
    int32_t selected = -1;
    if (Rules::IsMissionAvailable(*item, pointIndex(wanted), false)) {
      selected = wanted;
    } else {
      for (int32_t i = 0; i < count && selected < 0; ++i) {
        if (Rules::IsMissionAvailable(*item, pointIndex(i), false)) selected = i;
      }
    }
    // When no mission is available, mHasSelection stays false and the stored index keeps its old
    // value. Code that reads the index must therefore test mHasSelection first, as the click
    // handlers do.
    if (selected >= 0) {
      _selectedMapPointIndex = pointIndex(selected);
      mHasSelection = true;
    }
  }
  for (int32_t i = 0; i < int32_t(missionPointerWidgets.size()); ++i) {
    AggregatorMissionPointer& pointer = *missionPointerWidgets[size_t(i)];
    if (i < count) {
      pointer.OnRetain();
      const auto* p = item->MapPoints[size_t(i)].get();
      const int32_t index = p != nullptr ? p->Index : i;
      // The highlight depends on mHasSelection too, because the stored index alone may be left
      // over from an earlier selection.
      pointer.Init(*this, *item, i, mHasSelection && index == _selectedMapPointIndex);
    } else {
      pointer.OnRelease();
    }
  }
  HelperExtension::SetVisible(*missionGroup, mHasSelection);
  // Called directly so that the countdown follows the new generation time at once, without waiting
  // for the updater.
  UIUpdate();
  // The chests, the power steps and the pass are the building's, shown
  // with or without a chosen mission.
  InitStarBar(*item);
  InitPowerSteps(*item);
  InitBattlePass(*item);
  if (mHasSelection) InitMission(*item, _selectedMapPointIndex);
}

// Fills the mission panel for one map point. Mission, mutator and mission info may each be
// missing; their texts then become empty, so nothing from the previously shown mission remains.
void AggregatorMissionsWindow::InitMission(const Item& item, int32_t mapPointIndex) {
  const Rules::MissionDescription* mission = Rules::GetMissionDescription(item, mapPointIndex);
  const auto* mutator = MwMutator(mission);
  const auto* missions = MwData() != nullptr ? MwData()->MissionsData() : nullptr;
  const Shared::Battle::Common::MissionInfo* info =
      mission != nullptr && missions != nullptr ? missions->GetMission(mission->MissionUid) : nullptr;
  HelperExtension::SetText(missionNameLabel, info != nullptr ? ML(info->DisplayName) : std::string());
  HelperExtension::SetText(missionDescriptionLabel, mutator != nullptr ? ML(mutator->Name) : std::string());
  if (mutator != nullptr) {
    WindowResourceHelperExtensions::LoadMesh(*missionMutatorIconMesh, mutator->Icon);
  } else {
    // Drops a load begun for an earlier mission, whose icon would otherwise turn up beside a
    // mission without a mutator.
    WindowResourceHelperExtensions::CancelLoading(*missionMutatorIconMesh);
  }
  // Allowed heroes: the first hero class the database knows.
  std::string requirementText = ML("requirement/any_hero_header");
  // Text and icon start out as the "any hero" case and are replaced together, so they stay a
  // matching pair when no class requirement is found or the database is absent.
  std::string requirementIcon = anyClassMeshPath;
  const Yal::ItemsDescriptions* db = MwDatabase();
  if (mission != nullptr && db != nullptr) {
    for (const auto& requirement : mission->StartRequirements) {
      // The cast gives null for other kinds of requirement and for an empty entry, and both are
      // skipped.
      const auto* byClass = dynamic_cast<const Yal::HeroClassItemRequirement*>(requirement.get());
      const Yal::HeroClassDescription* heroClass = nullptr;
      if (byClass == nullptr || !db->HeroClasses.TryGetValue(byClass->HeroClassDescId, heroClass) || heroClass == nullptr) {
        continue;
      }
      requirementText = Client::Hooks::ReplaceArgument(ML("mission_quest/complete_with_hero_class"), 0,
                                                       ArvMeta::HeroClassesExtensions::GetLocalizedName(*heroClass));
      requirementIcon = heroClass->Icon;
      break;
    }
  }
  HelperExtension::SetText(missionRequirementsLabel, requirementText);
  if (requirementIcon.empty()) {
    WindowResourceHelperExtensions::CancelLoading(*missionRequirementIconMesh);
  } else {
    WindowResourceHelperExtensions::LoadMesh(*missionRequirementIconMesh, requirementIcon);
  }
  missionRequirementIconMesh->color = UIColors::white;
  // Quests.
  const Rules::MapPoint* point = Rules::GetMapPoint(item, mapPointIndex);
  const int32_t n = std::min(Rules::GetMissionQuestsCount(item, mapPointIndex), int32_t(questsWidgets.size()));
  // Goes through all the rows, not just the first n, because the widgets are reused: with three
  // rows and two quests, the third star turns transparent and its text is cleared.
  for (int32_t q = 0; q < int32_t(questsWidgets.size()); ++q) {
    QuestWidget& w = questsWidgets[size_t(q)];
    if (q >= n) {
      w.starImage->color = Color{0, 0, 0, 0};
      HelperExtension::Clear(w.textLabel);
      continue;
    }
    // Completion comes from the player's map point, while the text comes from the quest
    // description. A missing point, a short list or an empty entry counts as not completed.
    const bool completed = point != nullptr && size_t(q) < point->MissionQuests.size() &&
                           point->MissionQuests[size_t(q)] != nullptr && point->MissionQuests[size_t(q)]->Completed;
    w.starImage->color = completed ? questCompletedStarColor : questInProgressStarColor;
    const Rules::MissionQuest* quest = Rules::TryGetMissionQuest(item, mapPointIndex, q);
    // The builder is borrowed from the pool, so it must be released once in each round, after its
    // text has been handed to the label. A missing quest appends nothing.
    Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
    if (quest != nullptr) ArvMeta::AggregatorMissionQuestExtensions::GetTextForMissionQuest(*quest, *b, info);
    HelperExtension::SetText(w.textLabel, b->ToString());
    Arv::StringBuildersPool::Release(b);
  }
  // First completion or best score.
  ReleaseRewards();
  const bool firstReward = Rules::NeedToShowMapPointFirstCompleteReward(item, mapPointIndex);
  HelperExtension::SetVisible(*missionRewardGroup, firstReward);
  HelperExtension::SetVisible(*missionPointsGroup, !firstReward);
  if (firstReward) {
    const auto* drop = Rules::GetMapPointFirstCompleteReward(item, mapPointIndex);
    if (drop != nullptr) {
      for (const auto& dropItem : drop->Items) {
        if (dropItem == nullptr) continue;
        RewardElement* cell = mRewardPool.Retain();
        if (cell == nullptr) break;
        // Noted as in use straight away, since ReleaseRewards returns only the cells in this list.
        mRewardsInUse.push_back(cell);
        // A reused cell keeps its old place among its siblings. Moving each one to the end in turn
        // makes the row follow the order of the drop.
        cell->RectTransform().SetAsLastSibling();
        cell->Init(*dropItem);
      }
    }
    // The row is no scroll list: nothing else lays it out, and a cell left
    // at its stretched anchors grew by the whole row.
    rewardRoot->RebuildLayout();
    WindowResourceHelperExtensions::CancelLoading(*missionPointsIconImage);
  } else {
    // The best score reads 0 when the player has no data for this point.
    HelperExtension::SetText(missionPointsValueLabel, std::to_string(point != nullptr ? point->Points : 0));
    const auto* data = MwBuildingData(item);
    if (data != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*missionPointsIconImage, data->aggregatorScoreIcon);
    } else {
      WindowResourceHelperExtensions::CancelLoading(*missionPointsIconImage);
    }
  }
  const int32_t power = Rules::GetRequiredPower(item, mapPointIndex);
  // Only the info button depends on a positive power; the label shows "0" otherwise.
  recommendedPowerInfoButton->SetVisible(power > 0);
  HelperExtension::SetText(recommendedPowerLabel, std::to_string(power));
}

// Shows progress towards the next star reward, counted from zero stars. With 12 stars and a reward
// at 20, the label reads "12/20" and the bar is filled to 0.6.
void AggregatorMissionsWindow::InitStarBar(const Item& item) {
  int32_t previous = 0;
  int32_t stars = 0;
  int32_t next = 0;
  Rules::GetRewardForStarsProgress(item, previous, stars, next);
  const Rules::RewardData* reward = nullptr;
  const Rules::RewardPoint* point = nullptr;
  const int32_t minStars = Rules::TryGetRewardBarElement(item, next, reward, point) && point != nullptr ? point->MinStars : 0;
  HelperExtension::SetText(rewardForStarsProgressBarLabel, SegmentText(stars, minStars));
  // minStars is 0 when no next reward is found. The bar is then shown full, which also avoids
  // dividing by zero. The clamp keeps the bar within its frame if the stars exceed the goal.
  rewardForStarsFill = minStars > 0 ? std::clamp(float(stars) / float(minStars), 0.0f, 1.0f) : 1.0f;
  rewardForStarsProgressBar->localScale = Vec2{rewardForStarsFill, 1.0f};
  if (point != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*rewardForStarsIconImage, point->Icon);
  } else {
    WindowResourceHelperExtensions::CancelLoading(*rewardForStarsIconImage);
  }
  const bool ready = Rules::HasReadyToCollectRewardForStars(item);
  rewardForStarsIconState = ready ? AggregatorTags::ReadyToCollect : AggregatorTags::Default;
  HelperExtension::SetVisible(*rewardForStarsIndicatorGroup, ready);
}

// Rebuilds the column of power steps, from the highest to the lowest. Each step gets its distance
// from the player's current one: 5 steps with b at 2 give 2, 1, 0, -1, -2, and the first two count
// as still above it.
void AggregatorMissionsWindow::InitPowerSteps(const Item& item) {
  ReleasePowers();
  int32_t b = 0;
  int32_t count = 0;
  Rules::GetPowerProgress(item, b, count);
  const int32_t total = int32_t(item.MaxMissionPowers.size());
  // The "max" label goes before the steps and the "min" wrapper after them. Both calls are
  // repeated at each rebuild, because newly made steps join the same parent.
  maxPowerLabel->SetAsFirstSibling();
  for (int32_t s = total - 1; s >= 0; --s) {
    AggregatorPowerScrollItem* e = mPowerPool.Retain();
    if (e == nullptr) break;
    mPowerInUse.push_back(e);
    e->Init(AggregatorPowerPopup::GetPowerColor(s, total, s - b > 0, segmentA, segmentB, segmentC), s - b);
  }
  minPowerLabelWrapper->SetAsLastSibling();
  // Must come last, once the steps and both labels are in their final order.
  maxPowerWrapper->RebuildLayout();
}

// Puts the next milestone's reward into the cell and tells whether there was one. For a holder of
// the pass the paid rewards are tried first, then the free ones; in each group the FakeDrop entry
// goes before the real reward. Each path that returns false has released the cell, so the caller
// must retain it again before the next use.
bool AggregatorMissionsWindow::SetBestReward(const Item& item, RewardElement& rewardElement) {
  const Yal::BattlePassComponentDescription* pass =
      MwBuildingData(item) != nullptr ? MwBuildingData(item)->BattlePass.get() : nullptr;
  if (pass == nullptr) {
    rewardElement.OnRelease();
    return false;
  }
  const ArvMeta::BattlePassProgress progress = ArvMeta::BattlePassExtensions::GetProgress(*pass);
  const int32_t index = progress.nextMilestoneIndex;
  // The sign is tested before the cast to size_t, since -1 would turn into a huge index. An index
  // past the last milestone gives null, and the cell is released.
  const auto* m = index >= 0 && size_t(index) < pass->Milestones.size() ? pass->Milestones[size_t(index)].get() : nullptr;
  if (m == nullptr) {
    rewardElement.OnRelease();
    return false;
  }
  if (ArvMeta::BattlePassExtensions::HasBattlePass(*pass)) {
    if (!m->BattlePassFakeDrop.empty() && m->BattlePassFakeDrop.front() != nullptr) {
      rewardElement.Init(*m->BattlePassFakeDrop.front());
      return true;
    }
    // A holder whose milestone has no usable paid item does not stop here but falls through to the
    // free rewards below.
    if (m->BattlePassReward != nullptr && m->BattlePassReward->HasItems() && m->BattlePassReward->Items.front() != nullptr) {
      rewardElement.Init(*m->BattlePassReward->Items.front());
      return true;
    }
  }
  if (!m->FakeDrop.empty() && m->FakeDrop.front() != nullptr) {
    rewardElement.Init(*m->FakeDrop.front());
    return true;
  }
  if (m->Reward != nullptr && m->Reward->HasItems() && m->Reward->Items.front() != nullptr) {
    rewardElement.Init(*m->Reward->Items.front());
    return true;
  }
  rewardElement.OnRelease();
  return false;
}

void AggregatorMissionsWindow::InitBattlePass(const Item& item) {
  const auto* data = MwBuildingData(item);
  const Yal::BattlePassComponentDescription* pass = data != nullptr ? data->BattlePass.get() : nullptr;
  if (pass == nullptr) return;
  const auto* star = ArvMeta::BattlePassExtensions::GetStarItemDescription(*pass);
  if (star != nullptr && star->Icon()) {
    WindowResourceHelperExtensions::LoadSprite(*battlePassStarItemImage, *star->Icon());
  } else {
    WindowResourceHelperExtensions::CancelLoading(*battlePassStarItemImage);
  }
  const bool held = ArvMeta::BattlePassExtensions::HasBattlePass(*pass);
  if (pass->Visual != nullptr) {
    HelperExtension::SetText(battlePassStatusLabel, ML(held ? pass->Visual->PaidPassTitle : pass->Visual->FreePassTitle));
  }
  WindowResourceHelperExtensions::LoadMesh(*currentBattlePassMilestoneBackMesh,
                                           held ? paidPassMilestoneBackMesh : freePassMilestoneBackMesh);
  const ArvMeta::BattlePassProgress progress = ArvMeta::BattlePassExtensions::GetProgress(*pass);
  HelperExtension::SetText(currentBattlePassMilestoneIndexLabel, std::to_string(progress.Level()));
  HelperExtension::SetText(battlePassProgressBarLabel, SegmentText(progress.SegmentValue(), progress.SegmentLength()));
  // The values are relative to the current milestone segment: 30 of 120 gives "30/120" and a fill
  // of 0.25. A segment of length 0 counts as full, which avoids a division by zero.
  battlePassFill = progress.SegmentLength() > 0
                       ? std::clamp(float(progress.SegmentValue()) / float(progress.SegmentLength()), 0.0f, 1.0f)
                       : 1.0f;
  battlePassProgressBar->localScale = Vec2{battlePassFill, 1.0f};
  // An earlier call may have ended with SetBestReward releasing the cell, so it is retained again
  // before being filled.
  battlePassRewardElement->OnRetain();
  // The state tells whether a reward was found for the cell. Whether something can be collected
  // now is a separate question, answered by the indicator below, which stays hidden when the
  // player has no pass data.
  battlePassRewardState = SetBestReward(item, *battlePassRewardElement) ? AggregatorTags::ReadyToCollect
                                                                         : AggregatorTags::Default;
  HelperExtension::SetVisible(*battlePassIndicatorGroup,
                              item.BattlePass != nullptr &&
                                  ArvMeta::BattlePassExtensions::HasReadyToCollectReward(*item.BattlePass, *pass));
}

// Goes through the full Init rather than InitMission alone, because the highlight on the pointers
// has to move as well.
void AggregatorMissionsWindow::OnMissionButtonClick(const MapPoint& mapPoint) { Init(mapPoint.Index); }

void AggregatorMissionsWindow::OnMissionButtonClickDisabled(const MapPoint& mapPoint) {
  // The result is not used. The call is made for what it does when the last argument is true,
  // unlike the silent checks in Init, and the current selection stays as it is.
  if (const Rules::Item* item = MwBuilding()) Rules::IsMissionAvailable(*item, mapPoint.Index, true);
}

void AggregatorMissionsWindow::OnMutatorInfoClick() {
  const Rules::Item* item = MwBuilding();
  if (item == nullptr || !mHasSelection) return;
  const auto* mutator = MwMutator(Rules::GetMissionDescription(*item, _selectedMapPointIndex));
  if (mutator == nullptr) return;
  CommonTooltipWindow::Show(mutator->Icon, std::string(), ML(mutator->Name), ML("tooltip/mission_mutator_sub"), -1, -1,
                            ML(mutator->Description));
}

void AggregatorMissionsWindow::OnInfoClick() {
  const Rules::Item* item = MwBuilding();
  const auto* description = item != nullptr ? item->aggregatorMissionsBuildingDescription : nullptr;
  // Without a building the title is empty, but the help text is still shown.
  const std::string title = description != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*description) : std::string();
  BasePopupWindow::ShowAlert(title, ML("aggregator/help_hint"), ML("button/ok"));
}

// Hands the chosen mission over to the hero selection window. Nothing happens without a building,
// a window manager or a selected mission.
void AggregatorMissionsWindow::OnStartBattleClick() {
  const Rules::Item* item = MwBuilding();
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (item == nullptr || m == nullptr || !mHasSelection) return;
  // InitWithMode below passes on only the mode, so the item id and map point have to be registered
  // before it is called.
  EventPrecombatModes::RegisterAggregator(item->ItemId, _selectedMapPointIndex);
  auto* heroes = m->Get<CharacterSelectWindow>(WindowList::CharacterSelectWindow);
  if (heroes == nullptr) return;
  heroes->InitWithMode(EventPrecombatModes::Aggregator);
  m->ProcessOpen(heroes);
}

// Refreshes the countdown, both from the updater and directly from Init. A time already past, such
// as 5 seconds ago, is raised to zero, and missing data also counts as zero, so the label does not
// show a negative time.
void AggregatorMissionsWindow::UIUpdate() {
  const Shared::SystemTimeSpan left = [&] {
    auto* data = MwData();
    Shared::SystemTimeSpan l = data != nullptr ? data->ServerTime().GetRemainingTime(_newMissionsGenerationTime)
                                               : Shared::SystemTimeSpan::Zero();
    return l < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : l;
  }();
  // Leaves before any builder is borrowed when the label needs no change, which keeps frequent
  // calls cheap.
  if (!mTimer.IsNeedToUpdate(left, true)) return;
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  Arv::StringBuilder* t = Arv::StringBuildersPool::Retain();
  // One builder formats the time, the other takes the finished sentence. Both go back to the pool
  // after the label has been set.
  Arv::StringBuilderExtensions::Append(*t, left, true);
  b->Append(Client::Hooks::ReplaceArgument(_newMissionTimerText, 0, t->ToString()));
  mTimer.SetTextWithoutTest(b->ToString(), left);
  Arv::StringBuildersPool::Release(t);
  Arv::StringBuildersPool::Release(b);
}

// Clearing the list after returning the cells makes a second call harmless: no cell can go back to
// the pool twice. ReleasePowers works the same way for the steps.
void AggregatorMissionsWindow::ReleaseRewards() {
  for (RewardElement* e : mRewardsInUse) mRewardPool.Release(e);
  mRewardsInUse.clear();
}

void AggregatorMissionsWindow::ReleasePowers() {
  for (AggregatorPowerScrollItem* e : mPowerInUse) mPowerPool.Release(e);
  mPowerInUse.clear();
}

// Undoes what OnShow set up, before the base class hides the window. The life token survives until
// OnRelease, so an indicator answer may still arrive while the window is hidden.
void AggregatorMissionsWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

void AggregatorMissionsWindow::OnRelease() {
  // Dropped first, so that an indicator answer still pending no longer touches this window.
  mLife.reset();
  // The next OnShow passes this value to Init, so a window taken into use again starts by trying
  // the first map point.
  _selectedMapPointIndex = 0;
  mHasSelection = false;
  for (UIElement* e : {missionPointsIconImage, missionsBackImageImage, missionRequirementIconMesh, battlePassStarItemImage,
                       rewardForStarsIconImage}) {
    WindowResourceHelperExtensions::CancelLoading(*e);
  }
  for (auto& p : missionPointerWidgets) p->OnRelease();
  ReleaseRewards();
  ReleasePowers();
  battlePassRewardElement->OnRelease();
  rewardForStarsIconState = 0;
  battlePassRewardState = 0;
  ArvBaseWindow::OnRelease();
}

// ---- registration

void RegisterAggregatorWindowTemplates() {
  // Registering constructs nothing: a window is built only when its factory runs. The factories
  // name the base pointer as their return type, so windows of different classes fit the same
  // registry. The template name here matches the one this window's constructor gives to its base
  // class.
  WindowTemplates::Register("AggregatorMissionsWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AggregatorMissionsWindow()); });
  WindowTemplates::Register("AggregatorPowerPopup", [] { return std::unique_ptr<ArvBaseWindow>(new AggregatorPowerPopup()); });
  WindowTemplates::Register("AggregatorNewSeasonWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AggregatorNewSeasonWindow()); });
  WindowTemplates::Register("AggregatorLeaderBoardWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AggregatorLeaderBoardWindow()); });
  WindowTemplates::Register("AggregatorRewardWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AggregatorRewardWindow()); });
  WindowTemplates::Register("AggregatorBattlePassWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AggregatorBattlePassWindow()); });
  WindowTemplates::Register("RewardProgressBarPopup",
                            [] { return std::unique_ptr<ArvBaseWindow>(new RewardProgressBarPopup()); });
  WindowTemplates::Register("AggregatorScoreWindow", [] { return std::unique_ptr<ArvBaseWindow>(new AggregatorScoreWindow()); });
}

}  // namespace Client::UI
