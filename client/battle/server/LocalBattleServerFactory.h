#pragma once

// The nests' way to the local battle server: whoever makes the nests
// installs one in their services (AsyncNestServices::LocalServer), since the
// session folder cannot name the server's.

#include "client/battle/server/AsyncServerBattle.h"
#include "client/battle/session/AsyncBattleNest.h"

namespace Mixed {

class LocalBattleServerFactory final : public ILocalBattleServerFactory {
 public:
  // `clock` paces the logic thread; it outlives every battle built. Each
  // battle's trusted world sends through `trustedSideLayer` when one is
  // given (a watcher of its ticks on the logic thread, say); with
  // `heroKeepsItsBot` the player's hero plays as in the in-process battle.
  // The battles draw the replay's random check as the nests' in-process
  // battles do, so that a seed plays the same battle on either.
  explicit LocalBattleServerFactory(const ILocalClock& clock = SteadyLocalClock::Instance(),
                                    AsyncServerBattle::TrustedSideLayer trustedSideLayer = nullptr,
                                    bool heroKeepsItsBot = false)
      : mClock(clock), mTrustedSideLayer(std::move(trustedSideLayer)), mHeroKeepsItsBot(heroKeepsItsBot) {}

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
                                        frameStatsProvider, dateTimeProvider, mClock, mTrustedSideLayer,
                                        mHeroKeepsItsBot, true);
  }

  // Battles built so far.
  int32_t Built() const { return mBuilt; }

 private:
  const ILocalClock& mClock;
  AsyncServerBattle::TrustedSideLayer mTrustedSideLayer;
  bool mHeroKeepsItsBot;
  int32_t mBuilt = 0;
};

}  // namespace Mixed
