#pragma once

// The step classes of the tutorial: the first missions, the hero screens
// (levelling a hero up, bringing the player to a hero) and the small steps between the larger
// ones (a dialog, a rating request, a metric, tidying the screen).

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/tutorial/BaseTutorialStep.h"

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

}  // namespace Client::UI
