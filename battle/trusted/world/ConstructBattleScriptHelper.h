#pragma once

// How battle hosts build the trusted world of a single battle.

#include <memory>

#include "battle/trusted/world/TrustedLogic.h"

namespace Shared::Battle::Trusted {

class IPVEExtTransportTrusted;

class ConstructBattleScriptHeper {
 public:
  // The scripts, made only: the world initialises the one it is given. The
  // scripts live above the world, so these are defined with them
  // (scripts/BattleScriptConstructors.cpp).
  static std::unique_ptr<BattleScript> ConstructBasicBattleScript(const Common::BattleTopology& gameTopology);
  static std::unique_ptr<BattleScript> ConstructCoopBattleScript(const Common::BattleTopology& gameTopology);
  // A PvE script talking to the client over `extension` (the host's, which
  // outlives the script): a PVEExtTransportVoid when the world is stepped
  // on the client's thread, a PVEExtMemoryTransport when it has its own.
  static std::unique_ptr<BattleScript> ConstructPVEBattleScript(const Common::BattleTopology& gameTopology,
                                                                IPVEExtTransportTrusted& extension);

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
