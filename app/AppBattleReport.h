#pragma once

// The battles a run of the whole client plays, read as the plain run reads
// its own: the core loop's battle state machine plays an asynchronous PvE
// battle on its nest; each logic tick's units go to a battle watch and
// the nest's result is copied as it finishes (the loop sends the nest's
// own to the meta server). Once the battle is decided the report gives its
// result lines and the table of every unit.

#include <cstdint>
#include <memory>
#include <string>

#include "app/BattleWatch.h"

namespace Client::CoreLoop {
class CoreLoopStateMachine;
}

namespace ClientApp {

class AppBattleReport {
 public:
  // `stars` (the battle views') outlive the report.
  explicit AppBattleReport(const Shared::Battle::Trusted::PveQuestStars& stars) : mStars(stars) {}

  // After each frame: a new battle's nest is watched, and its ticks.
  void AfterFrame(Client::CoreLoop::CoreLoopStateMachine& machine);
  // The decided battle's result and unit lines of mission `mission`; ""
  // when no battle was watched to its end.
  std::string Lines(const std::string& mission);

 private:
  const Shared::Battle::Trusted::PveQuestStars& mStars;
  // Good while the battle state machine shows it.
  Mixed::AsyncPveBattleNest* mNest = nullptr;
  const Shared::Battle::Common::Descriptions* mDescriptions = nullptr;
  std::unique_ptr<BattleWatch> mWatch;
  bool mFinished = false;
  // The battle reported, while the machine still shows it.
  Mixed::AsyncPveBattleNest* mReported = nullptr;
};

}  // namespace ClientApp
