#pragma once

// The nests' way to the local battle server: whoever makes the nests
// installs one in their services (AsyncNestServices::LocalServer), since the
// session folder cannot name the server's.

#include "client/battle/server/AsyncServerBattle.h"
#include "client/battle/session/AsyncBattleNest.h"

namespace Mixed {

class LocalBattleServerFactory final : public ILocalBattleServerFactory {
 public:
  // `clock` paces the logic thread; it outlives every battle built.
  explicit LocalBattleServerFactory(const ILocalClock& clock = SteadyLocalClock::Instance()) : mClock(clock) {}

  std::unique_ptr<Shared::Battle::IClientBattle> Construct(
      std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript, Common::PlayerRole role,
      const Common::BattleData& battleData, Client::Battle::Untrusted::SyncClientConstructionData& syncClientData,
      const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
      Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker,
      Telemetry::Telemetries::TelemetryBattle* telemetry, int32_t seed,
      Client::Battle::Untrusted::IFrameStatsProvider* frameStatsProvider,
      const Shared::IDateTimeProvider* dateTimeProvider) override {
    ++mBuilt;
    return AsyncServerBattle::Construct(nullptr, std::move(battleScript), role, battleData, syncClientData,
                                        selectedHeroes, lipProxy, statisticsTracker, telemetry, seed, nullptr,
                                        frameStatsProvider, dateTimeProvider, mClock);
  }

  // Battles built so far.
  int32_t Built() const { return mBuilt; }

 private:
  const ILocalClock& mClock;
  int32_t mBuilt = 0;
};

}  // namespace Mixed
