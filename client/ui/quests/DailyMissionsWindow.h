#pragma once

// The daily missions window (29): one cell per chain of the player's daily
// missions building. A playable chain shows its next mission's rewards,
// progress and hero class and opens the hero selection for it; a collected
// chain waits for the next list update (only the first of a run of
// collected chains shows the timer and the reroll price). The daily mode
// of the pre-battle frame starts the chain's mission with the chosen hero.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/rewards/RewardElement.h"
#include "core/Event.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/models/DailyMissionModels.h"

namespace Client::UI {

class CharacterSelectWindow;

using DailyMissionsChain = Shared::ArvMeta::DailyMissions::DailyMissionsChainClient;
using DailyMissionBuilding = Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient;
using DailyStage = Shared::CommonData::Yal::DailyMissionsBuildingStageDescription;

// The pre-battle frame's daily mode: the chain is kept by its id and
// looked up again in the player's building.
class DailyPrecombatMode {
 public:
  static constexpr const char* Daily = "daily";
  static void InitWithDailyMissionsChain(CharacterSelectWindow& window, const DailyMissionsChain& missionChain,
                                         const std::string& uid);
  static void Unregister();
  // The chain of that id in the player's building; null when gone.
  static const DailyMissionsChain* FindChain(const Serializer::Guid& chainId);
};

class DailyMissionItem final : public ArvAbstractScrollItem, public IUIUpdate {
 public:
  static constexpr Vec2 SIZE{440.0f, 660.0f};
  // The mission type whose colours a special chain takes.
  static constexpr int16_t SPECIAL_MISSION_TYPE = 10;
  static constexpr int16_t WAITING_TOOLTIP = 15;

  DailyMissionItem(UIElement& content, const std::string& name, ArvBaseWindow& window);
  ~DailyMissionItem() override;

  UIElement* cardWrapper = nullptr;
  UIElement* collectedWrapper = nullptr;
  UIElement* timerGroup = nullptr;
  UIElement* coloredBg = nullptr;
  UIElement* coloredBg2 = nullptr;
  UIElement* taskBannerImage = nullptr;
  UIElement* rewardsWrapper = nullptr;
  int32_t rewardMaxCount = 3;
  UIElement* taskTitleLabel = nullptr;
  UIElement* taskDescriptionLabel = nullptr;
  UIElement* rewardLabel = nullptr;
  UIElement* completedLabel = nullptr;
  UIElement* currentMissionLabel = nullptr;
  UIElement* totalMissionsCountLabel = nullptr;
  UIElement* needClassLabel = nullptr;
  UIElement* classGroup = nullptr;
  UIElement* classMesh = nullptr;
  UIElement* classLabel = nullptr;
  UIElement* noClassLabel = nullptr;
  UIElement* timerTextLabel = nullptr;
  std::unique_ptr<TimerWidget> timerWidget;
  ArvButtonWithPrices* rerollButton = nullptr;
  ArvButton* clickProxy = nullptr;

  // `nextDailyMissionsUpdateTime` only for the collected slot that shows the timer.
  void Initialize(const DailyStage* stageDescription, const DailyMissionsChain* chain,
                  std::optional<int32_t> nextDailyMissionsUpdateTime);
  const DailyMissionsChain* Chain() const { return _currentDailyMissionChain; }
  const std::string& MissionUid() const { return _dailyMissionUid; }
  size_t ShownRewards() const { return spawnedRewards.size(); }
  RewardElement* Reward(size_t fromBottom) { return spawnedRewards[fromBottom]; }
  void OnCardClick();
  void OnRerollClick();

  void UIUpdate() override;
  void OnRetain() override;
  void OnRelease() override;
  void OnItemClick(PointerEventData& e) override;

 private:
  // The machines of the card's layout (its buttons' looks).
  WindowLayouts::RowMachines mMachines;
  void SetTimer(bool on);
  void ClearRewards();

  const DailyMissionsChain* _currentDailyMissionChain = nullptr;
  const DailyStage* _stageDescription = nullptr;
  std::string _dailyMissionUid;
  int32_t _nextDailyMissionsUpdateTime = 0;
  Shared::SystemTimeSpan _dailyMissionsUpdatePeriod = Shared::SystemTimeSpan::Zero();
  std::unique_ptr<MicroPool<RewardElement>> rewardsPool;
  std::vector<RewardElement*> spawnedRewards;
  int32_t mMadeRewards = 0;
  bool mTimerOn = false;
};

class DailyMissionsWindow final : public ArvBaseWindow, public IArvScrollDataSource<DailyMissionItem>, public IUIUpdate {
 public:
  static constexpr int16_t TIMER_TOOLTIP = 3;

  DailyMissionsWindow();
  ~DailyMissionsWindow() override;

  ArvButton* timerInfoButton = nullptr;
  UIElement* timerLabel = nullptr;
  UIElement* timerUpdateLabel = nullptr;
  UIElement* headerLabel = nullptr;
  ArvHorizontalScroll* scroll = nullptr;
  ArvButton* closeButton = nullptr;

  const DailyMissionBuilding* Building() const { return _dailyMissionBuilding; }
  DailyMissionItem* FindItem(size_t chainIndex);
  bool ReplaceTimerOn() const { return mTimerOn; }

  int32_t GetCount() override;
  DailyMissionItem* Retain() override { return _pool.Retain(); }
  void Release(DailyMissionItem* item) override { _pool.Release(item); }
  void Refresh(DailyMissionItem& item, int32_t index) override;

  void Awake() override;
  void OnShow() override;
  void Hide(bool close, bool force) override;
  void OnHide() override;
  void UIUpdate() override;

  // The mission entries shown, in list order.
  const std::vector<DailyMissionItem*>& SpawnedItems() const { return dataProvider.Data(); }

 private:
  void Bind(const DailyMissionBuilding* building);
  void SetTimer(bool on);
  void OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items);
  void Unsubscribe();

  MicroPool<DailyMissionItem> _pool;
  ArvScrollDataProvider<DailyMissionItem> dataProvider;
  int32_t mMade = 0;
  const DailyMissionBuilding* _dailyMissionBuilding = nullptr;
  const std::vector<std::unique_ptr<DailyMissionsChain>>* _dailyMissionChains = nullptr;
  int32_t _nextReplaceDailyMissionsDate = 0;
  bool mTimerOn = false;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
};

// The quest screens' windows in the catalogue.
class QuestScreens {
 public:
  static void RegisterTemplates();
};

}  // namespace Client::UI
