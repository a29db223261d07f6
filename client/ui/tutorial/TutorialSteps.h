#pragma once

// The step classes of the tutorial: the first missions and boxes, the hero
// screens (levelling a hero up, bringing the player to a hero), the base and
// its buildings (a grade-up, a craft order, a hero task, the tower), the
// game modes and events (a seasonal event, the hard difficulty, the
// asynchronous arena, the seasonal missions and their rewards, a daily
// mission) and the small steps between the larger ones (a dialog, a rating
// request, a metric, tidying the screen). Controls are found by their
// element paths in the screens.

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/tutorial/BaseTutorialStep.h"
#include "meta/models/Item.h"

namespace Shared::ArvMeta::Items {
class HeroItem;
}

namespace Client::UI {

class CharacterSelectWindow;

// Shared by the hero steps: from the lobby to window 12 with the hero of
// `descId` selected.
class HeroScreenTutorialStep : public BaseTutorialStep {
 public:
  std::string missclickGoToCharacterSelectWindow;
  std::string missclickOnSelectCharacter;

 protected:
  TutorialRoutine ReachCharacterSelect(const int16_t& descId, bool closeFirst);
};

class HeroLevelUpTutorialStep final : public HeroScreenTutorialStep {
 public:
  std::vector<DialogItem> finishUpgradeDialog;
  std::string missclickCharacterLevelUp;
  int16_t descId = 0;
  int32_t targetLevel = 0;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class WeaponUpgradeTutorialStep final : public HeroScreenTutorialStep {
 public:
  int16_t selectedHeroDescriptionId = 0;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

// An item into an empty slot of a hero: the slot, the item in the
// selection popup, the compare window's equip button, back out.
class EquipItemTutorialStep final : public HeroScreenTutorialStep {
 public:
  int16_t selectedHeroDescriptionId = 0;
  std::string missclickOnEquipSlot;
  int16_t equipItemType = 0;
  int16_t equipItemId = 0;
  std::string missclickOnEquipItem;
  std::string missclickOnEquipButton;
  std::string missclickBackFromWeaponRoom;
  // The panel's slot for `equipItemType`; null outside 1 to 6.
  UIElement* GetTransform(ArvBaseWindow& panel) const;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;

 private:
  Shared::ArvMeta::Items::ItemID mItem{Shared::ArvMeta::Items::ItemID::InvalidRaw};
};

// Into the runes room from the base: its cell selected, the act button.
class RuneTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::vector<DialogItem> introDialog;
  std::string missclickEnterRoom;
  std::vector<DialogItem> explainDialog;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

// Points at the hero training room's act button and ends at once: the
// pointer stays for the next step.
class TrainingRoomTutorialStep final : public BaseTutorialStep {
 public:
  std::string missclickOnEnterHeroRoom;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

// The first missions: a given story mission started with the player's
// first hero, back to the lobby, the wait windows gone.
class GoToMissionTutorialStep final : public BaseTutorialStep {
 public:
  std::string missionUid;
  std::vector<WindowIdWrapper> waitWindows;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class ShowDialogTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<DialogItem> dialog;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class RateUsTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class SendMetricStep final : public BaseTutorialStep {
 public:
  std::string metricEventId;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class CloseAllWindowsTutorialStep final : public BaseTutorialStep {
 public:
  float delay = 0.0f;
  std::vector<WindowIdWrapper> waitWindows;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

// ---- first missions and boxes

class GoToCurrentMissionTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::string missclickOnStartMission;
  std::string missclickOnCharacterSelect;
  std::string missclickOnBattleStart;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class SecondHeroMissionTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::string missclickOnHeroesButton;
  int16_t targetHeroDescId = 0;
  std::string missclickOnHero;
  std::string missclickOnAutoEquip;
  float autoequipWait = 0.0f;
  std::string missclickOnMapButton;
  int32_t actButton = 0;
  std::string missClickOnAct;
  std::string missionUid;
  std::string missclickOnCamplaignMission;
  std::vector<DialogItem> secondHeroDialog;
  int16_t firstSelectedHeroDescId = 0;
  std::string missclickOnSecondHero;
  std::string missclickOnMissionStart;
  std::vector<WindowIdWrapper> waitWindowsAfterBattle;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class ChestRoomTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::string missclickSelectChestRoom;
  std::vector<DialogItem> enterChestRoomDialog;
  std::string missclickOnSelectOneBox;
  std::string missclickBackFromChestRoom;
  std::vector<DialogItem> afterNewGunDialog;
  int16_t itemDesc = 0;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class OpenChestTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  float delay = 0.0f;
  std::vector<DialogItem> startDialog;
  std::vector<DialogItem> chestRoomDialog;
  int32_t chestId = 0;
  std::string missclickSelectChestRoom;
  std::string missclickOnSelectOneBox;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

// ---- the base and its buildings

class GradeBuildingTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  int16_t descriptionId = 0;
  std::vector<DialogItem> beforeGradeDialog;
  std::vector<DialogItem> afterGradeDialog;
  int16_t fromGrade = 0;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class CraftTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::string missclickOnEnterCraftRoom;
  std::vector<DialogItem> craftOpenDialog;
  std::string missclickOnSelectCharacter;
  std::vector<DialogItem> craftTypesDialog;
  std::string missclickOnCraftWaponButton;
  std::vector<DialogItem> craftVariantsDialog;
  std::string missclickOnStartCraft;
  std::vector<DialogItem> craftSpeedupDialog;
  std::string missclickOnSpeedupCraft;
  std::vector<DialogItem> craftDropDialog;
  std::string missclickOnCollectCraft;
  std::vector<DialogItem> noFreeHeroDialog;
  // The free hero of the lowest power (the first of equals), or null.
  static const Shared::ArvMeta::Items::HeroItem* GetFreeWeakHero();
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class TasksTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<DialogItem> tasksOpenDialog;
  std::string missclickOnStartTask;
  std::vector<DialogItem> tasksSendHeroDialog;
  std::string missclickOnEnterTaskRoom;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class TowerTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::string missClickMapButton;
  std::vector<DialogItem> mapDialog;
  std::string missClickOnTower;
  std::string missClickOnStart;
  std::vector<DialogItem> towerDialog;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

// ---- game modes and events

class HalloweenTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::vector<DialogItem> eventRecieveDialog;
  std::string missClickOnEventsButton;
  int16_t metaEventId = 0;
  std::vector<DialogItem> freeRewardsDialog;
  std::string missClickOnFreeReward;
  std::vector<DialogItem> battlePassDialog;
  std::vector<DialogItem> endDialog;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class HardModeTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::string missClickMapButton;
  std::string missClickOnAct;
  std::string missClickOnHard;
  std::vector<DialogItem> hardDialog;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class AsyncPvpTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<DialogItem> changeNameDialog;
  float waitTimer = 0.0f;
  std::string missClickOnAsync;
  std::vector<DialogItem> asyncPvpDialog;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class AggregatorTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::vector<DialogItem> introDialog;
  std::string missclickEnterRoom;
  std::vector<DialogItem> explainDialog;
  std::string missclickStartButton;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class AggregatorRewardTutorialStep final : public BaseTutorialStep {
 public:
  std::vector<WindowIdWrapper> waitWindows;
  std::vector<DialogItem> difficultyDialog;
  std::string missclickOnMaxPowerButton;
  std::string missclickMaxPowerClose;
  std::vector<DialogItem> rewardsDialog;
  std::string missclickOnBattlePass;
  float delayTime = 0.0f;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

class DailyMissionTutorialStep final : public BaseTutorialStep {
 public:
  std::string missclickOnEnterDailyMissionWindow;
  std::vector<DialogItem> emergencyDialog;
  std::string missclickOnDailyMission;
  std::string missclickOnSelectCharacter;
  std::string missclickOnBattleStart;
  int16_t heroDesc = 0;
  std::vector<DialogItem> afterDailyMissionDialog;
  std::vector<WindowIdWrapper> waitWindows;
  TutorialRoutine Execute() override;
  bool Read(TutorialAssetReader& reader) override;
};

}  // namespace Client::UI
