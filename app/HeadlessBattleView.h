#pragma once

// The battle view of a run nobody looks at: it counts the quests' stars,
// knows whether and how the battle was decided, and leaves the
// after-battle window either on its own on the next frame (--session) or
// when the run's player leaves it (--app). The factory makes one per
// battle and keeps the last one made (the state machine owns it).

#include <cstdint>
#include <memory>

#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/battle/session/BattleSessionServices.h"
#include "client/battle/world/BattleEventListener.h"

namespace ClientApp {

class HeadlessBattleView final : public Client::Battle::IgnoringBattleEvents<Client::Battle::IBattleView> {
 public:
  // `stars` outlives the view; `leaveAtOnce`: the after-battle window is
  // left on the next frame.
  HeadlessBattleView(Shared::Battle::Trusted::PveQuestStars& stars, bool leaveAtOnce)
      : mStars(stars), mLeaveAtOnce(leaveAtOnce) {}

  // Unknown until the battle is decided.
  Shared::Battle::Common::PlayerResultType Finished() const { return mFinished; }
  // The player leaves the after-battle window.
  void Continue();

  void AddLogicVisualizer(const Shared::Battle::ILogicInfo&) override {}
  void UpdateLogicVisualizer(const Shared::Battle::ILogicInfoUpdate&) override {}
  void RemoveLogicVisualizer(Shared::Battle::LogicInfoId) override {}

  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler*) override {}
  void ShowDialog(const Shared::Battle::Trusted::PVEDialog&) override {}
  void CloseDialog() override {}
  void ChangeHudElementVisibility(int32_t, bool) override {}
  void HighlightHudElement(int32_t, const std::string&) override {}
  void HighlightOffHudElement(int32_t, const std::string&) override {}
  void TooltipShow(const std::string&, const std::string&) override {}
  void TooltipHide(const std::string&) override {}
  void CloseBattleHelpWindow() override {}
  void UpdatePVEQuest(const Shared::Battle::Trusted::QuestInfo& info) override { mStars.Take(info); }
  void SetSceneMovie(int32_t, int32_t, bool) override {}
  void ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent&) override {}

  void OnBattleEnter() override {}
  void FinishBattle(Shared::Battle::Common::PlayerResultType result) override;
  void DisconnectFromBattle() override {}
  void Destroy() override {}
  void Update(float) override;
  int32_t BattleGameTimeSeconds() const override { return -1; }
  int32_t HeroSwitchCount() const override { return 0; }
  int32_t OwnHeroOutputDamagePercent() const override { return 0; }
  Shared::Battle::Common::IDashboard* Dashboard() override { return nullptr; }
  Client::Battle::IDashboardForStatistics* DashboardForStatistics() override { return nullptr; }

 private:
  Shared::Battle::Trusted::PveQuestStars& mStars;
  bool mLeaveAtOnce;
  bool mLeave = false;
  Shared::Battle::Common::PlayerResultType mFinished = Shared::Battle::Common::PlayerResultType::Unknown;
};

class HeadlessBattleViews final : public Client::Battle::IBattleViewFactory {
 public:
  HeadlessBattleViews(Shared::Battle::Trusted::PveQuestStars& stars, bool leaveAtOnce)
      : mStars(stars), mLeaveAtOnce(leaveAtOnce) {}

  std::unique_ptr<Client::Battle::IBattleView> CreateView(Shared::Battle::Common::PlayerRole,
                                                          const Shared::Battle::Common::PlayerDataSet&,
                                                          Shared::Battle::Common::BattleMode,
                                                          const Shared::Battle::Common::MissionInfo&,
                                                          const Shared::Battle::Common::IMapData&) override;
  // The last view made; good until the state machine that owns it exits.
  HeadlessBattleView* Last() const { return mLast; }
  // The map of the last battle a view was made for (its nest keeps it for
  // the battle's life); null before.
  const Shared::Battle::Common::IMapData* LastMap() const { return mLastMap; }

 private:
  Shared::Battle::Trusted::PveQuestStars& mStars;
  bool mLeaveAtOnce;
  HeadlessBattleView* mLast = nullptr;
  const Shared::Battle::Common::IMapData* mLastMap = nullptr;
};

}  // namespace ClientApp
