/*
 * Builds a TrustedLogic out of a host's parts, after narrowing the script handler and the shared
 * data handler to the concrete types the world takes.
 */
#include "battle/trusted/world/ConstructBattleScriptHelper.h"

#include <typeinfo>

namespace Shared::Battle::Trusted {

std::unique_ptr<TrustedLogic> ConstructBattleScriptHeper::ConstructTrustedLogic(
    PlayerRole host, ITrustedFactoryMap& factory, const Common::BattleData& battleData,
    std::unique_ptr<IBattleScript> battleScriptHandler, Common::ISharedDataHandler& sharedData,
    IP2PSynchronizer* p2pSynchronizer, Common::ITrustedSideTransport& transport, bool, const Common::PlayerDataSet* playersData,
    ILogicInfoPresenterProxy* lipProxy, IBattleStatisticsTracker* statisticsTracker,
    IAIResourcesHandler* aiResourcesHandler, const Shared::IDateTimeProvider& clock) {
  auto* script = dynamic_cast<BattleScript*>(battleScriptHandler.get());
  auto* shared = static_cast<Common::SharedData*>(sharedData.QueryImplementator(typeid(Common::SharedData)));
  // Both results are checked before ownership moves, so on failure battleScriptHandler still owns
  // the script and destroys it on return.
  if (script == nullptr || shared == nullptr) return nullptr;
  // The script changes to an owner of its concrete type; the old owner must then release it, or
  // both would delete it.
  std::unique_ptr<BattleScript> owned(script);
  (void)battleScriptHandler.release();
  return std::make_unique<TrustedLogic>(host, factory, battleData, *shared, std::move(owned), transport, playersData,
                                        statisticsTracker, aiResourcesHandler, clock, lipProxy, p2pSynchronizer);
}

}  // namespace Shared::Battle::Trusted
