#pragma once

// The road from the lobby into a story battle: the global map (window 97)
// with a button per act, the campaign window (28) showing one act as a map
// of mission pointers joined by lines with the stars won, the difficulty
// switch and the selected mission's panel, and the squad screen (71) that
// fills the story slots, weighs the squad's power against the mission's and
// starts it. All rules come from StoryMissionsBuildingExtensions.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvWindowSettings.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "core/Event.h"

namespace Client::UI {

// One mission pointer's data; empty when MissionUid is empty.
struct MissionInfoData {
  int32_t Index = 0;
  bool IsEnabled = false;
  bool IsLastAvalible = false;
  int32_t StarsAchieved = 0;
  std::string MissionName;
  std::string MissionUid;
  Vec2 Position;
  int16_t RewardItemDescriptionId = -1;
  bool IsEmpty() const { return MissionUid.empty(); }
  bool IsPassed() const { return StarsAchieved > 0; }
};

class CampaignMissionWindow;

// A mission's place on the act map: its numbered button and three stars.
class MissionPointerWidget {
 public:
  static constexpr Color pointDefaultColor = FromPacked(0x6FE2FFFFu);
  static constexpr Color pointHardModeColor = FromPacked(0xC60227FFu);
  static constexpr Color filledStarColor = FromPacked(0xFFED25FFu);
  static constexpr Color emptyStarColor = FromPacked(0x434D89FFu);

  MissionPointerWidget(CampaignMissionWindow& window, UIElement& root, int32_t slot);
  void Init(const MissionInfoData& missionInfo, bool isHardMode);
  void SetIsSelected(const std::string& missionUid);
  void SetIsSelected(bool isSelected);
  void Release();
  const MissionInfoData& Data() const { return _missionInfoData; }
  bool IsSelected() const { return _isSelected; }

  UIElement* root = nullptr;
  UIElement* pointImage = nullptr;
  UIElement* hardModeImage = nullptr;
  UIElement* selectedMark = nullptr;
  UIElement* lastAvailableMark = nullptr;
  ArvButton* button = nullptr;
  std::vector<UIElement*> starsImages;

 private:
  void OnClick();
  CampaignMissionWindow* _window = nullptr;
  MissionInfoData _missionInfoData;
  bool _isSelected = false;
};

class CampaignMissionWindow final : public ArvBaseWindow {
 public:
  static constexpr int32_t SLOTS = 10;
  static constexpr int32_t REWARDS = 3;
  static constexpr Color missionLineFilledColor = FromPacked(0x244054FFu);
  static constexpr Color missionLineEmptyColor = FromPacked(0x0A2A304Cu);
  using DifficultyLevel = Shared::Battle::Common::DifficultyLevel;

  CampaignMissionWindow();

  // The act shown at the next opening; kept across openings.
  void Initialize(const std::string& uid);
  void SelectMissionPointerByUid(const std::string& uid);
  void OnMissionButtonClick(const MissionInfoData& missionInfo);
  int32_t GetChapterIndex(const std::string& uid) const;
  const std::string& SelectedChapterUid() const { return _selectedChapterUid; }
  const std::string& SelectedMissionUid() const { return _selectedMissionUid; }
  DifficultyLevel SelectedDifficulty() const { return _selectedDifficulty; }

  UIElement* chapterBackImage = nullptr;
  UIElement* titleLabel = nullptr;
  UIElement* selectMissionLabel = nullptr;
  UIElement* missionGroup = nullptr;
  UIElement* missionIndexLabel = nullptr;
  UIElement* missionNameLabel = nullptr;
  UIElement* objectivesTitleLabel = nullptr;
  std::vector<UIElement*> objectivesLabels;
  UIElement* startIndicatorGroup = nullptr;
  UIElement* boxesCountLabel = nullptr;
  UIElement* boxesProgressFill = nullptr;
  UIElement* hardIndicatorGroup = nullptr;
  ArvButton* startButton = nullptr;
  ArvButton* closeButton = nullptr;
  std::vector<ArvButton*> difficultyButtons;
  std::vector<UIElement*> missionsRoots;
  std::vector<UIElement*> missionLines;
  std::vector<MissionPointerWidget> missionPointerWidgets;
  std::vector<ArvButton*> actRewardButtons;

  void Awake() override;
  void OnShow() override;
  void OnHide() override;

 private:
  void ChangeSelectedDifficulty(DifficultyLevel difficulty, const std::string& target);
  void ReloadMissionsScroll(const std::string& chapterUid);
  void SetCurrentMissionUid(const MissionInfoData& missionInfo);
  void SelectFirstOpenMission();
  void OnSelectedDifficultyChange(int32_t index);
  void OnDisabledDifficultyClick(int32_t index);
  void OnStartButtonClick();
  void OnActRewardClick(int32_t index);
  void SelectDifficultyButton(int32_t index);

  DifficultyLevel _selectedDifficulty = DifficultyLevel::Undefined;
  const Shared::Battle::Common::MissionsDifficultyInfo* _selectedDifficultyInfo = nullptr;
  const Shared::CommonData::Yal::StoryMissionsBuildingItemDescription* _storyMissionsBuilding = nullptr;
  std::string _selectedChapterUid;
  std::string _selectedMissionUid;
  int32_t mSelectedDifficultyIndex = -1;
  int32_t mStarsTotal = 0;
  int32_t mStarsMax = 0;
  // The act's missions of the last rebuild: the first mMissionCount are
  // in use, the rest keep their text buffers for the next.
  std::vector<MissionInfoData> _missions;
  size_t mMissionCount = 0;
  MissionInfoData mChosen;
  // The terms this opening showed, localized once.
  std::map<std::string, std::string, std::less<>> mTexts;
  const std::string& Text(const std::string& term);
};

class TowerMissionStartWindow;
class TaskHeroSlot;

// One slot of the squad screen: its hero with power, equipment and remove
// buttons, or what the slot still asks for.
class TowerSlotScrollItem {
 public:
  TowerSlotScrollItem(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor);
  ~TowerSlotScrollItem();
  TowerSlotScrollItem(const TowerSlotScrollItem&) = delete;
  TowerSlotScrollItem& operator=(const TowerSlotScrollItem&) = delete;

  // A filled slot.
  void Init(TowerMissionStartWindow* towerMissionStartWindow, const ArvMeta::Inventory::HeroItem& heroItem);
  // An empty slot with its requirements (none: any hero).
  void Init(const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement>* requirements,
            bool isSelected);
  void Release();

  UIElement* root = nullptr;
  UIElement* emptyGroup = nullptr;
  UIElement* selectHeroLabel = nullptr;
  UIElement* filledGroup = nullptr;
  UIElement* indexLabel = nullptr;
  std::unique_ptr<TaskHeroSlot> heroSlot;
  ArvButton* powerInfoButton = nullptr;
  UIElement* powerHeaderLabel = nullptr;
  UIElement* powerLabel = nullptr;
  ArvButton* weaponButton = nullptr;
  UIElement* weaponIndicatorGroup = nullptr;
  ArvButton* removeButton = nullptr;
  UIElement* lineNameLabel = nullptr;
  UIElement* requirementsGroup = nullptr;
  UIElement* requirementsLabel = nullptr;

 private:
  TowerMissionStartWindow* _towerMissionStartWindow = nullptr;
  ArvMeta::Inventory::ItemID _heroId = ArvMeta::Inventory::ItemID::Invalid;
};

// The squad screen before a tower floor, an arena fight or a story
// mission: the slots filled from the owned heroes, the floor's price or
// the squad's power against the enemy's or the mission's, the start.
class TowerMissionStartWindow final : public ArvBaseWindow {
 public:
  enum class WindowMode : int32_t { None = 0, Tower = 1, AsyncPvp = 2, Story = 3 };
  static constexpr int32_t STORY_SLOTS = 3;
  static constexpr int32_t TOWER_SLOTS = 6;
  static constexpr int32_t ENEMY_HEROES = 3;
  static constexpr Color betterPowerColor = FromPacked(0x69FF46FFu);
  static constexpr Color equalPowerColor = FromPacked(0xFFFFFFFFu);
  static constexpr Color worsePowerColor = FromPacked(0xFF616BFFu);
  static constexpr const char* _saveStoryConstants[STORY_SLOTS] = {"storySelection_0", "storySelection_1",
                                                                   "storySelection_2"};
  static constexpr const char* _saveTowerConstants[TOWER_SLOTS] = {"towerSelection_0", "towerSelection_1",
                                                                   "towerSelection_2", "towerSelection_3",
                                                                   "towerSelection_4", "towerSelection_5"};

  TowerMissionStartWindow();
  ~TowerMissionStartWindow() override;

  void InitWithStory(const std::string& missionUid);
  void InitWithTower(const ArvMeta::Inventory::TowerMissionsBuildingClientItem& towerBuildingItem);
  void InitWithAsyncPvp(int64_t enemyPlayerId);
  // The hero put into the first empty slot, or taken out of its slot.
  void ToggleHero(ArvMeta::Inventory::ItemID heroId);
  void FreeHero(ArvMeta::Inventory::ItemID heroId);
  float GetRequiredPower() const;
  float GetHeroesPower() const;
  // False, with the alert that closes the window, once the arena drew new
  // enemies since the window opened.
  bool CanShowAsyncPvp();
  WindowMode Mode() const { return _windowMode; }
  int64_t AsyncPvpEnemyPlayerId() const { return _asyncPvpEnemyPlayerId; }
  const std::vector<ArvMeta::Inventory::ItemID>& Squad() const { return _slots; }
  // The hero shown in hero cell `index`; invalid for an empty cell.
  ArvMeta::Inventory::ItemID HeroCell(size_t index) const { return heroesRow->Cell(index); }

  UIElement* headerLabel = nullptr;
  UIElement* enemyPowerTextLabel = nullptr;
  UIElement* enemyPowerValueLabel = nullptr;
  UIElement* playerPowerTextLabel = nullptr;
  UIElement* playerPowerValueLabel = nullptr;
  UIElement* asyncPvpGroup = nullptr;
  std::vector<UIElement*> enemyHeroesImages;
  UIElement* towerGroup = nullptr;
  UIElement* towerResourceTextLabel = nullptr;
  UIElement* towerResourceIconImage = nullptr;
  UIElement* towerResourceValueLabel = nullptr;
  ArvButton* towerResourceInfoButton = nullptr;
  ArvButton* startButton = nullptr;
  ArvButton* closeButton = nullptr;
  std::vector<std::unique_ptr<TowerSlotScrollItem>> slotViews;
  std::unique_ptr<HeroButtonsRow> heroesRow;
  std::string lineLocalizedText[STORY_SLOTS];
  std::vector<std::unique_ptr<ArvMeta::Inventory::HeroSlotClient>> storyMissionHeroesSlots;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  void Redraw();
  void RefreshPower();
  void OnStartClick();
  void StartStory(const std::vector<const ArvMeta::Inventory::HeroItem*>& heroes);
  bool SlotRequirementsPass(size_t slot, const ArvMeta::Inventory::HeroItem* hero) const;
  const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement>* SlotRequirements(size_t slot) const;
  const ArvMeta::Inventory::HeroItem* Hero(ArvMeta::Inventory::ItemID id) const;
  const ArvMeta::Inventory::TowerMissionsBuildingClientItem* Tower() const;
  size_t SlotCount() const;
  void RestoreByDescription(const char* const* keys, size_t count);
  void ShowEnemy();

  WindowMode _windowMode = WindowMode::None;
  std::string _missionUid;
  int64_t _asyncPvpEnemyPlayerId = 0;
  int64_t _nextAsyncPvpRerollTime = 0;
  const Shared::CommonData::ItemBaseDescription* _towerResourceItemDescription = nullptr;
  std::string _storyPowerText;
  std::string _pvpPowerText;
  ArvMeta::Inventory::ItemID mTowerId = ArvMeta::Inventory::ItemID::Invalid;
  std::vector<ArvMeta::Inventory::ItemID> _slots;
  std::vector<ArvMeta::Inventory::ItemID> _heroesCacheList;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

// The base screens in the catalogue.
struct BaseScreens {
  // The templates the built-in catalogue names for the base windows.
  static void RegisterTemplates();
  // The in-battle tower popup's revive goes to the tower rules.
  static void Install();
  static void Uninstall();
};

}  // namespace Client::UI
