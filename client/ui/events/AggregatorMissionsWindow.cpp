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

const Yal::AggregatorMissionMutatorVisualDescription* MwMutator(const Rules::MissionDescription* mission) {
  const Yal::ItemsDescriptions* db = MwDatabase();
  const Yal::AggregatorMissionMutatorVisualDescription* found = nullptr;
  if (mission == nullptr || db == nullptr) return nullptr;
  return db->AggregatorMissionsMutatorsVisuals.TryGetValue(mission->MutatorId, found) ? found : nullptr;
}

std::string ML(std::string_view term) { return HelperExtension::Localize(term); }

std::string SegmentText(int32_t value, int32_t length) {
  return Client::Hooks::ReplaceArgument(Client::Hooks::ReplaceArgument("{0}/{1}", 0, std::to_string(value)), 1,
                                        std::to_string(length));
}

}  // namespace

AggregatorMissionsWindow::AggregatorMissionsWindow()
    : ArvBaseWindow("AggregatorMissionsWindow"),
      mRewardPool([this] { return std::make_unique<RewardElement>(*rewardRoot, "reward" + std::to_string(mMade++)); }),
      mPowerPool([this] {
        return std::make_unique<AggregatorPowerScrollItem>(*maxPowerWrapper, "step" + std::to_string(mMade++));
      }) {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  missionsBackImageImage = &UITemplates::Quiet(UITemplates::Image(root(), "background", Vec2{0.5f, 0.5f}, Vec2{1920.0f, 1080.0f},
                                                      UIColors::darkB));
  newMissionsTimerLabel = &UITemplates::Label(root(), "timer", Vec2{0.3f, 0.06f}, Vec2{700.0f, 50.0f}, 26);
  UIElement& map = root().AddChild("map");
  map.SetFixed(Vec2{0.3f, 0.35f}, Vec2{1100.0f, 500.0f});
  for (int32_t i = 0; i < POINTERS; ++i) {
    const float x = 0.1f + 0.16f * float(i);
    const float y = i % 2 == 0 ? 0.35f : 0.65f;
    missionPointerWidgets.push_back(
        std::make_unique<AggregatorMissionPointer>(*this, map, "point" + std::to_string(i), Vec2{x, y}));
  }
  missionGroup = &root().AddChild("mission");
  missionGroup->SetFixed(Vec2{0.78f, 0.4f}, Vec2{700.0f, 700.0f});
  missionNameLabel = &UITemplates::Label(*missionGroup, "name", Vec2{0.5f, 0.05f}, Vec2{650.0f, 50.0f}, 32);
  missionMutatorIconMesh =
      &UITemplates::Quiet(UITemplates::Image(*missionGroup, "mutatorIcon", Vec2{0.1f, 0.14f}, Vec2{60.0f, 60.0f}, UIColors::white));
  missionDescriptionLabel = &UITemplates::Label(*missionGroup, "mutator", Vec2{0.5f, 0.14f}, Vec2{450.0f, 40.0f}, 24);
  mutatorInfoButton = &UITemplates::Button(*this, *missionGroup, "mutatorInfo", Vec2{0.92f, 0.14f}, UIColors::gray);
  mutatorInfoButton->element().sizeDelta = Vec2{50.0f, 50.0f};
  missionRequirementIconMesh = &UITemplates::Quiet(
      UITemplates::Image(*missionGroup, "requirementIcon", Vec2{0.1f, 0.24f}, Vec2{60.0f, 60.0f}, UIColors::white));
  missionRequirementsLabel =
      &UITemplates::Label(*missionGroup, "requirement", Vec2{0.55f, 0.24f}, Vec2{550.0f, 40.0f}, 24);
  objectivesTitleLabel = &UITemplates::Label(*missionGroup, "objectives", Vec2{0.5f, 0.33f}, Vec2{650.0f, 40.0f}, 26);
  for (int32_t q = 0; q < QUESTS; ++q) {
    QuestWidget w;
    const float y = 0.41f + 0.08f * float(q);
    w.starImage = &UITemplates::Quiet(UITemplates::Image(*missionGroup, "questStar" + std::to_string(q), Vec2{0.08f, y},
                                             Vec2{40.0f, 40.0f}, questInProgressStarColor));
    w.textLabel = &UITemplates::Label(*missionGroup, "quest" + std::to_string(q), Vec2{0.55f, y}, Vec2{580.0f, 40.0f}, 22);
    questsWidgets.push_back(w);
  }
  missionRewardGroup = &missionGroup->AddChild("reward");
  missionRewardGroup->SetFixed(Vec2{0.5f, 0.72f}, Vec2{650.0f, 200.0f});
  missionRewardTitleLabel = &UITemplates::Label(*missionRewardGroup, "title", Vec2{0.5f, 0.1f}, Vec2{600.0f, 40.0f}, 24);
  rewardRoot = &missionRewardGroup->AddChild("entries");
  rewardRoot->SetFixed(Vec2{0.5f, 0.6f}, Vec2{650.0f, 160.0f});
  rewardRoot->layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
  rewardRoot->layoutGroup.spacing = 8.0f;
  missionPointsGroup = &missionGroup->AddChild("points");
  missionPointsGroup->SetFixed(Vec2{0.5f, 0.72f}, Vec2{650.0f, 200.0f});
  missionPointsTitleLabel = &UITemplates::Label(*missionPointsGroup, "title", Vec2{0.5f, 0.1f}, Vec2{600.0f, 40.0f}, 24);
  missionPointsIconImage =
      &UITemplates::Quiet(UITemplates::Image(*missionPointsGroup, "icon", Vec2{0.4f, 0.55f}, Vec2{60.0f, 60.0f}, UIColors::white));
  missionPointsValueLabel = &UITemplates::Label(*missionPointsGroup, "value", Vec2{0.6f, 0.55f}, Vec2{200.0f, 50.0f}, 30);
  recommendedPowerCaptionLabel =
      &UITemplates::Label(*missionGroup, "powerCaption", Vec2{0.35f, 0.88f}, Vec2{350.0f, 40.0f}, 22);
  recommendedPowerLabel = &UITemplates::Label(*missionGroup, "power", Vec2{0.7f, 0.88f}, Vec2{200.0f, 40.0f}, 26);
  recommendedPowerInfoButton = &UITemplates::Button(*this, *missionGroup, "powerInfo", Vec2{0.92f, 0.88f}, UIColors::gray);
  recommendedPowerInfoButton->element().sizeDelta = Vec2{50.0f, 50.0f};
  startBattleButton = &UITemplates::Button(*this, root(), "start", Vec2{0.78f, 0.9f}, UIColors::buttonGreen);
  UIElement& bottom = root().AddChild("bottom");
  bottom.SetFixed(Vec2{0.3f, 0.82f}, Vec2{1100.0f, 300.0f});
  rewardForStarsButton = &UITemplates::Button(*this, bottom, "stars", Vec2{0.2f, 0.2f}, UIColors::darkBlue);
  rewardForStarsProgressBar = &UITemplates::Quiet(UITemplates::Image(rewardForStarsButton->element(), "bar", Vec2{0.5f, 0.8f},
                                                         Vec2{280.0f, 16.0f}, UIColors::yellow));
  rewardForStarsProgressBarLabel =
      &UITemplates::Quiet(UITemplates::Label(rewardForStarsButton->element(), "progress", Vec2{0.5f, 0.5f}, Vec2{200.0f, 40.0f}, 24));
  rewardForStarsIconImage = &UITemplates::Quiet(UITemplates::Image(rewardForStarsButton->element(), "icon", Vec2{0.1f, 0.5f},
                                                       Vec2{60.0f, 60.0f}, UIColors::white));
  rewardForStarsIndicatorGroup = &UITemplates::Quiet(UITemplates::Image(rewardForStarsButton->element(), "indicator",
                                                            Vec2{0.95f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::yellow));
  maxPowerButton = &UITemplates::Button(*this, bottom, "maxPower", Vec2{0.6f, 0.2f}, UIColors::darkBlue);
  maxPowerButton->element().sizeDelta = Vec2{600.0f, 100.0f};
  maxPowerWrapper = &maxPowerButton->element().AddChild("steps");
  maxPowerWrapper->SetStretch();
  maxPowerWrapper->layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
  maxPowerWrapper->layoutGroup.spacing = 4.0f;
  maxPowerLabel = &UITemplates::Quiet(UITemplates::Label(*maxPowerWrapper, "max", Vec2{0.0f, 0.5f}, Vec2{60.0f, 40.0f}, 20));
  minPowerLabelWrapper = &UITemplates::Quiet(maxPowerWrapper->AddChild("minWrapper"));
  minPowerLabelWrapper->sizeDelta = Vec2{60.0f, 40.0f};
  minPowerLabel = &UITemplates::Quiet(UITemplates::Label(*minPowerLabelWrapper, "min", Vec2{0.5f, 0.5f}, Vec2{60.0f, 40.0f}, 20));
  battlePassButton = &UITemplates::Button(*this, bottom, "battlePass", Vec2{0.2f, 0.7f}, UIColors::darkBlue);
  battlePassButton->element().sizeDelta = Vec2{400.0f, 120.0f};
  UIElement& pass = battlePassButton->element();
  currentBattlePassMilestoneBackMesh =
      &UITemplates::Quiet(UITemplates::Image(pass, "milestoneBack", Vec2{0.1f, 0.5f}, Vec2{80.0f, 80.0f}, UIColors::white));
  currentBattlePassMilestoneIndexLabel =
      &UITemplates::Quiet(UITemplates::Label(pass, "milestone", Vec2{0.1f, 0.5f}, Vec2{80.0f, 50.0f}, 30));
  battlePassStatusLabel = &UITemplates::Quiet(UITemplates::Label(pass, "status", Vec2{0.45f, 0.25f}, Vec2{220.0f, 40.0f}, 22));
  battlePassStarItemImage = &UITemplates::Quiet(UITemplates::Image(pass, "star", Vec2{0.27f, 0.7f}, Vec2{36.0f, 36.0f}, UIColors::white));
  battlePassProgressBar = &UITemplates::Quiet(UITemplates::Image(pass, "bar", Vec2{0.5f, 0.7f}, Vec2{200.0f, 16.0f}, UIColors::yellow));
  battlePassProgressBarLabel = &UITemplates::Quiet(UITemplates::Label(pass, "progress", Vec2{0.5f, 0.7f}, Vec2{200.0f, 36.0f}, 20));
  UIElement& passReward = pass.AddChild("reward");
  passReward.SetFixed(Vec2{0.85f, 0.5f}, RewardElement::SIZE);
  battlePassRewardElement = std::make_unique<RewardElement>(passReward, "cell");
  battlePassIndicatorGroup =
      &UITemplates::Quiet(UITemplates::Image(pass, "indicator", Vec2{0.97f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::yellow));
  leaderBoardButton = &UITemplates::Button(*this, bottom, "leaderBoard", Vec2{0.6f, 0.7f}, UIColors::darkBlue);
  leaderBoardButtonIndicatorGroup = &UITemplates::Quiet(UITemplates::Image(leaderBoardButton->element(), "indicator",
                                                               Vec2{0.95f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::yellow));
  infoButton = &UITemplates::Button(*this, root(), "info", Vec2{0.96f, 0.06f}, UIColors::gray);
  infoButton->element().sizeDelta = Vec2{70.0f, 70.0f};
}

AggregatorMissionsWindow::~AggregatorMissionsWindow() { UIUpdater::Remove(this); }

void AggregatorMissionsWindow::Awake() {
  ArvBaseWindow::Awake();
  for (auto& pointer : missionPointerWidgets) {
    AggregatorMissionPointer* p = pointer.get();
    p->button->onClick = [p] { p->OnClick(); };
    p->button->onClickDisabled = [p] { p->OnClick(); };
  }
  mutatorInfoButton->onClick = [this] { OnMutatorInfoClick(); };
  recommendedPowerInfoButton->onClick = [] {
    const Yal::ItemsDescriptions* db = MwDatabase();
    const Yal::Tooltips::TooltipDescription* tooltip = nullptr;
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

void AggregatorMissionsWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  mLife = std::make_shared<int32_t>(0);
  battlePassRewardElement->OnRetain();
  _newMissionTimerText = ML("window/aggregator_missions_timer");
  HelperExtension::SetText(objectivesTitleLabel, ML("window/objectives"));
  HelperExtension::SetText(missionRewardTitleLabel, ML("window/rewards"));
  HelperExtension::SetText(missionPointsTitleLabel, ML("aggregator/best_mission_score"));
  HelperExtension::SetText(recommendedPowerCaptionLabel, ML("window/power_recommended"));
  startBattleButton->SetCaption(ML("button/start"));
  HelperExtension::SetText(maxPowerLabel, "max");
  HelperExtension::SetText(minPowerLabel, "min");
  if (!missionsBackImageSpritePath.empty()) {
    WindowResourceHelperExtensions::LoadSprite(*missionsBackImageImage, missionsBackImageSpritePath);
  }
}

void AggregatorMissionsWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = MwInventory();
  mEvents.Hold(inventory, [this](const std::vector<ArvMeta::UpdatedItem>& items) {
    bool building = false;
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
  HelperExtension::SetVisible(*leaderBoardButtonIndicatorGroup, false);
  if (item != nullptr) {
    Rules::MarkAsViewed(*item);
    std::weak_ptr<int32_t> life = mLife;
    Rules::IsNeedToShowNewRangeIndicator(*MwBuilding(), [this, life] {
      if (!life.expired()) ShowNewRangeIndicator();
    });
  }
}

void AggregatorMissionsWindow::ShowNewRangeIndicator() { HelperExtension::SetVisible(*leaderBoardButtonIndicatorGroup, true); }

void AggregatorMissionsWindow::Init(int32_t selectedMapPointIndex) {
  const Rules::Item* item = MwBuilding();
  mTimer = TimerLabel(newMissionsTimerLabel);
  if (item == nullptr) {
    for (auto& p : missionPointerWidgets) p->OnRelease();
    mHasSelection = false;
    HelperExtension::SetVisible(*missionGroup, false);
    return;
  }
  _newMissionsGenerationTime = item->NextGenerateTime;
  const int32_t count = int32_t(std::min(missionPointerWidgets.size(), item->MapPoints.size()));
  mHasSelection = false;
  if (count > 0) {
    const int32_t wanted = std::clamp(selectedMapPointIndex, 0, count - 1);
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
      pointer.Init(*this, *item, i, mHasSelection && index == _selectedMapPointIndex);
    } else {
      pointer.OnRelease();
    }
  }
  HelperExtension::SetVisible(*missionGroup, mHasSelection);
  UIUpdate();
  if (!mHasSelection) return;
  InitMission(*item, _selectedMapPointIndex);
  InitStarBar(*item);
  InitPowerSteps(*item);
  InitBattlePass(*item);
}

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
    WindowResourceHelperExtensions::CancelLoading(*missionMutatorIconMesh);
  }
  // Allowed heroes: the first hero class the database knows.
  std::string requirementText = ML("requirement/any_hero_header");
  std::string requirementIcon = anyClassMeshPath;
  const Yal::ItemsDescriptions* db = MwDatabase();
  if (mission != nullptr && db != nullptr) {
    for (const auto& requirement : mission->StartRequirements) {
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
  for (int32_t q = 0; q < int32_t(questsWidgets.size()); ++q) {
    QuestWidget& w = questsWidgets[size_t(q)];
    if (q >= n) {
      w.starImage->color = Color{0, 0, 0, 0};
      HelperExtension::Clear(w.textLabel);
      continue;
    }
    const bool completed = point != nullptr && size_t(q) < point->MissionQuests.size() &&
                           point->MissionQuests[size_t(q)] != nullptr && point->MissionQuests[size_t(q)]->Completed;
    w.starImage->color = completed ? questCompletedStarColor : questInProgressStarColor;
    const Rules::MissionQuest* quest = Rules::TryGetMissionQuest(item, mapPointIndex, q);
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
        mRewardsInUse.push_back(cell);
        cell->RectTransform().SetAsLastSibling();
        cell->Init(*dropItem);
      }
    }
    WindowResourceHelperExtensions::CancelLoading(*missionPointsIconImage);
  } else {
    HelperExtension::SetText(missionPointsValueLabel, std::to_string(point != nullptr ? point->Points : 0));
    const auto* data = MwBuildingData(item);
    if (data != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*missionPointsIconImage, data->aggregatorScoreIcon);
    } else {
      WindowResourceHelperExtensions::CancelLoading(*missionPointsIconImage);
    }
  }
  const int32_t power = Rules::GetRequiredPower(item, mapPointIndex);
  recommendedPowerInfoButton->SetVisible(power > 0);
  HelperExtension::SetText(recommendedPowerLabel, std::to_string(power));
}

void AggregatorMissionsWindow::InitStarBar(const Item& item) {
  int32_t previous = 0;
  int32_t stars = 0;
  int32_t next = 0;
  Rules::GetRewardForStarsProgress(item, previous, stars, next);
  const Rules::RewardData* reward = nullptr;
  const Rules::RewardPoint* point = nullptr;
  const int32_t minStars = Rules::TryGetRewardBarElement(item, next, reward, point) && point != nullptr ? point->MinStars : 0;
  HelperExtension::SetText(rewardForStarsProgressBarLabel, SegmentText(stars, minStars));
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

void AggregatorMissionsWindow::InitPowerSteps(const Item& item) {
  ReleasePowers();
  int32_t b = 0;
  int32_t count = 0;
  Rules::GetPowerProgress(item, b, count);
  const int32_t total = int32_t(item.MaxMissionPowers.size());
  maxPowerLabel->SetAsFirstSibling();
  for (int32_t s = total - 1; s >= 0; --s) {
    AggregatorPowerScrollItem* e = mPowerPool.Retain();
    if (e == nullptr) break;
    mPowerInUse.push_back(e);
    e->Init(AggregatorPowerPopup::GetPowerColor(s, total, s - b > 0, segmentA, segmentB, segmentC), s - b);
  }
  minPowerLabelWrapper->SetAsLastSibling();
}

bool AggregatorMissionsWindow::SetBestReward(const Item& item, RewardElement& rewardElement) {
  const Yal::BattlePassComponentDescription* pass =
      MwBuildingData(item) != nullptr ? MwBuildingData(item)->BattlePass.get() : nullptr;
  if (pass == nullptr) {
    rewardElement.OnRelease();
    return false;
  }
  const ArvMeta::BattlePassProgress progress = ArvMeta::BattlePassExtensions::GetProgress(*pass);
  const int32_t index = progress.nextMilestoneIndex;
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
  battlePassFill = progress.SegmentLength() > 0
                       ? std::clamp(float(progress.SegmentValue()) / float(progress.SegmentLength()), 0.0f, 1.0f)
                       : 1.0f;
  battlePassProgressBar->localScale = Vec2{battlePassFill, 1.0f};
  battlePassRewardElement->OnRetain();
  battlePassRewardState = SetBestReward(item, *battlePassRewardElement) ? AggregatorTags::ReadyToCollect
                                                                         : AggregatorTags::Default;
  HelperExtension::SetVisible(*battlePassIndicatorGroup,
                              item.BattlePass != nullptr &&
                                  ArvMeta::BattlePassExtensions::HasReadyToCollectReward(*item.BattlePass, *pass));
}

void AggregatorMissionsWindow::OnMissionButtonClick(const MapPoint& mapPoint) { Init(mapPoint.Index); }

void AggregatorMissionsWindow::OnMissionButtonClickDisabled(const MapPoint& mapPoint) {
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
  const std::string title = description != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*description) : std::string();
  BasePopupWindow::ShowAlert(title, ML("aggregator/help_hint"), ML("button/ok"));
}

void AggregatorMissionsWindow::OnStartBattleClick() {
  const Rules::Item* item = MwBuilding();
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (item == nullptr || m == nullptr || !mHasSelection) return;
  EventPrecombatModes::RegisterAggregator(item->ItemId, _selectedMapPointIndex);
  auto* heroes = m->Get<CharacterSelectWindow>(WindowList::CharacterSelectWindow);
  if (heroes == nullptr) return;
  heroes->InitWithMode(EventPrecombatModes::Aggregator);
  m->ProcessOpen(heroes);
}

void AggregatorMissionsWindow::UIUpdate() {
  const Shared::SystemTimeSpan left = [&] {
    auto* data = MwData();
    Shared::SystemTimeSpan l = data != nullptr ? data->ServerTime().GetRemainingTime(_newMissionsGenerationTime)
                                               : Shared::SystemTimeSpan::Zero();
    return l < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : l;
  }();
  if (!mTimer.IsNeedToUpdate(left, true)) return;
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  Arv::StringBuilder* t = Arv::StringBuildersPool::Retain();
  Arv::StringBuilderExtensions::Append(*t, left, true);
  b->Append(Client::Hooks::ReplaceArgument(_newMissionTimerText, 0, t->ToString()));
  mTimer.SetTextWithoutTest(b->ToString(), left);
  Arv::StringBuildersPool::Release(t);
  Arv::StringBuildersPool::Release(b);
}

void AggregatorMissionsWindow::ReleaseRewards() {
  for (RewardElement* e : mRewardsInUse) mRewardPool.Release(e);
  mRewardsInUse.clear();
}

void AggregatorMissionsWindow::ReleasePowers() {
  for (AggregatorPowerScrollItem* e : mPowerInUse) mPowerPool.Release(e);
  mPowerInUse.clear();
}

void AggregatorMissionsWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

void AggregatorMissionsWindow::OnRelease() {
  mLife.reset();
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
