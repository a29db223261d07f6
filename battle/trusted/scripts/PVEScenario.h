#pragma once

// The scenario kinds only the PvE script serves: actions that show dialogs,
// tooltips and HUD highlights on the client and pause the world while the
// player reads them, and triggers that wait for the client's answers or end
// a battle on a tagged unit's death. Under a script that is no PvE script
// the actions report it and complete; a dialog or highlight then raises
// the end event it would have waited for, so that the scenario goes on.

#include <cstdint>
#include <string>

#include "battle/common/descriptions/Team.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/scripts/ScenarioAction.h"
#include "battle/trusted/scripts/ScenarioTrigger.h"

namespace Shared::Battle::Trusted {

// --- Actions -----------------------------------------------------------------------

// Shows its dialog with the strategies and the game time paused until the
// client closes it.
class PVEActionShowDialog final : public ScenarioAction {
 public:
  void Activate(ITrustedWorldController& world) override;
  // However it completes, a held pause is released.
  void Complete() override;
  const PVEDialog& Dialog() const { return dialog; }

 protected:
  void OnTick(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  PVEDialog dialog;
  bool mStarted = false;
  bool mHolding = false;
};

// Highlights a HUD element; with HoldWorld it pauses the world and waits
// for the client to end the highlight, otherwise it completes at once.
class PVEActionHudElementHighlight final : public ScenarioAction {
 public:
  void Activate(ITrustedWorldController& world) override;
  // However it completes, a held pause is released.
  void Complete() override;

 protected:
  void OnTick(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string _id;
  int32_t _hudElement = 0;
  bool _isHoldWorld = false;
  bool mActivated = false;
  bool mHolding = false;
};

// An action that needs the PvE script for its one step.
class PVEInstantAction : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) final;
  virtual void Run(IPVEScenarioManager& manager) = 0;
};

class PVEActionHudElementHighlightOff final : public PVEInstantAction {
 protected:
  void Run(IPVEScenarioManager& manager) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string _id;
  int32_t _hudElement = 0;
};

class PVEActionTooltipShow final : public PVEInstantAction {
 protected:
  void Run(IPVEScenarioManager& manager) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string _id;
  std::string _text;
};

class PVEActionTooltipHide final : public PVEInstantAction {
 protected:
  void Run(IPVEScenarioManager& manager) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string _id;
};

// Pauses the chosen parts without a holder of its own.
class PVEActionFreezeWorld final : public PVEInstantAction {
 protected:
  void Run(IPVEScenarioManager& manager) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  bool bStrategies = false;
  bool bTimer = false;
};

// Resumes the chosen parts without a holder of its own.
class PVEActionResumeWorld final : public PVEInstantAction {
 protected:
  void Run(IPVEScenarioManager& manager) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  bool bStrategies = false;
  bool bTimer = false;
};

class PVEActionChooseHero final : public PVEInstantAction {
 protected:
  void Run(IPVEScenarioManager& manager) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int16_t heroID = 0;
};

// --- Triggers ----------------------------------------------------------------------

// Fires when the client closed the dialog with its id in this tick.
class PVETriggerDialogEnded final : public ScenarioTrigger {
 public:
  const std::string& DialogID() const { return mDialogID; }

 protected:
  void OnTick(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string mDialogID;
};

// Fires when the client ended the highlight with its id in this tick.
class PVETriggerHighlightEnded final : public ScenarioTrigger {
 protected:
  void OnTick(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string mHighlightID;
};

// Fires when the client reported this window in this state with this parameter.
class PVETriggerWindowState final : public ScenarioTrigger {
 protected:
  void OnTick(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int32_t WindowID = 0;
  bool IsOpen = false;
  int32_t Param = 0;
};

// When the tagged unit dies the opponent of its team wins, EndBattleDelay
// later: the units stop, the heroes cheer or mourn and the spawn points
// stop. A later tagged death before the end moves the end and the winner.
//
// It watches whether or not it was armed (a trigger without actions never
// is) until it completed, and a scheduled end comes in every state.
class PVPTriggerEndBattle final : public ScenarioTrigger {
 public:
  static constexpr double EndBattleDelay = 4.75;

  void PostTick(ITrustedWorldController& world) override;

  Time BattleEndTime() const { return _battleEndTime; }
  Common::Team WinnerTeam() const { return _winnerTeam; }

 protected:
  void OnPostTick(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;
  bool IsAutoComplete() const override { return false; }

 private:
  std::string _targetUnitTag;
  Time _battleEndTime = Time::Zero();
  Common::Team _winnerTeam = Common::Team::Unknown;
};

}  // namespace Shared::Battle::Trusted
