#pragma once

// A client battle without a world for the replay rigs: it counts its calls
// and runs a hook in each (where a test has it read the clock or send a
// command, as a client world would). No test framework here.

#include <functional>
#include <string>
#include <vector>

#include "client/battle/world/BattleEventListener.h"

namespace Testing::Battle {

class ScriptedClientBattle final : public Shared::Battle::IClientBattle,
                                   public Shared::Battle::IBattle,
                                   public Shared::Battle::Common::IBattleLogic {
 public:
  Shared::Time Time() const override { return mTime; }
  Shared::Time GameTime() const override { return mTime; }
  Shared::Battle::Common::PlayerRole UserRole() const override { return Shared::Battle::Common::PlayerRole(); }
  void VisualTick(Shared::DeltaTime dTime) override {
    Calls.push_back("visual " + std::to_string(dTime.MilliSeconds()));
    if (OnVisual) OnVisual();
  }
  void Tick(Shared::DeltaTime dTime) override {
    mTime = mTime + dTime;
    Calls.push_back("logic " + std::to_string(dTime.MilliSeconds()));
    if (OnLogic) OnLogic();
  }
  void PushCheat(const std::string& cmd) override { Calls.push_back("cheat " + cmd); }
  Shared::Battle::Common::IStatisticsSummary* StatisticsSummary() const override { return nullptr; }
  void SetDashboard(std::unique_ptr<Shared::Battle::Common::IDashboard>) override {}
  bool IsFinished() const override { return false; }
  void Destroy() override {}

  std::vector<std::string> Calls;
  std::function<void()> OnVisual;
  std::function<void()> OnLogic;

 private:
  Shared::Time mTime = Shared::Time(0);
};

}  // namespace Testing::Battle
