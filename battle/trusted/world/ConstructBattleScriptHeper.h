#pragma once

// How battle hosts build the trusted world of a single battle.

#include <memory>

#include "battle/trusted/world/TrustedLogic.h"

namespace Shared::Battle::Trusted {

class ConstructBattleScriptHeper {
 public:
  // The world over the script and the shared data, or null when the script
  // handler is not a battle script or the shared data handler gives no
  // shared data (the handler is then dropped). A peer synchronizer (may be
  // null) makes a peer world. The trailing arguments are those of the
  // world's constructor; `createNeutrals` is not used.
  static std::unique_ptr<TrustedLogic> ConstructTrustedLogic(
      PlayerRole host, ITrustedFactoryMap& factory, const Common::BattleData& battleData,
      std::unique_ptr<IBattleScript> battleScriptHandler, Common::ISharedDataHandler& sharedData,
      IP2PSynchronizer* p2pSynchronizer, Common::ITrustedSideTransport& transport, bool createNeutrals, const Common::PlayerDataSet* playersData,
      ILogicInfoPresenterProxy* lipProxy, IBattleStatisticsTracker* statisticsTracker,
      IAIResourcesHandler* aiResourcesHandler, const Shared::IDateTimeProvider& clock);
};

}  // namespace Shared::Battle::Trusted
