// The script constructors the world's construction helper declares: the
// world may not see the scripts, so they are made here.

#include "battle/trusted/scripts/BasicBattleScript.h"
#include "battle/trusted/scripts/PVEBattleScript.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"

namespace Shared::Battle::Trusted {

std::unique_ptr<BattleScript> ConstructBattleScriptHeper::ConstructBasicBattleScript(
    const Common::BattleTopology& gameTopology) {
  return std::make_unique<BasicBattleScript>(gameTopology);
}

std::unique_ptr<BattleScript> ConstructBattleScriptHeper::ConstructCoopBattleScript(
    const Common::BattleTopology& gameTopology) {
  return std::make_unique<CoopBattleScript>(gameTopology);
}

std::unique_ptr<BattleScript> ConstructBattleScriptHeper::ConstructPVEBattleScript(
    const Common::BattleTopology& gameTopology, IPVEExtTransportTrusted& extension) {
  return std::make_unique<PVEBattleScript>(gameTopology, extension);
}

}  // namespace Shared::Battle::Trusted
