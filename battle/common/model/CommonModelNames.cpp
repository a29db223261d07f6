/*
 * Binds each listed battle model type to a fixed dotted name in the serializer's ModelNames
 * registry. The names are literals, so renaming or moving a C++ type leaves its registered name
 * alone, while editing a literal changes the name the registry holds for that model.
 */
#include "battle/common/model/CommonModelNames.h"

#include <mutex>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleStats.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MetaRecords.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/messages/MessageBases.h"
#include "serializer/naming/ModelNames.h"

namespace Shared::Battle::Common {

void RegisterCommonModelNames() {
  static std::once_flag once;
  // Concurrent callers wait here until the first one has finished, so none returns with half the
  // names registered. If a registration throws, the flag stays unset and the next call runs the
  // list again.
  std::call_once(once, [] {
    using Serializer::ModelNames;
    ModelNames::Register<BattleTopology>("Shared.Battle.Common.BattleTopology");
    ModelNames::Register<PlayerDataSet>("Shared.Battle.Common.PlayerDataSet");
    ModelNames::Register<PlayerData>("Shared.Battle.Common.PlayerData");
    ModelNames::Register<PlayerHero>("Shared.Battle.Common.PlayerHero");
    ModelNames::Register<PlayerItems>("Shared.Battle.Common.PlayerItems");
    ModelNames::Register<PlayerItem>("Shared.Battle.Common.PlayerItem");
    ModelNames::Register<MetaRpgParam>("Shared.Battle.Common.MetaRpgParam");
    ModelNames::Register<AbilityLevel>("Shared.Battle.Common.AbilityLevel");
    ModelNames::Register<AiConfiguration>("Shared.Battle.Common.AiConfiguration");
    ModelNames::Register<BattleStats>("Shared.Battle.Common.BattleStats");
    ModelNames::Register<BattleTeamStats>("Shared.Battle.Common.BattleTeamStats");
    ModelNames::Register<BattlePlayerStats>("Shared.Battle.Common.BattlePlayerStats");
    ModelNames::Register<LogicMessage>("Shared.Battle.Common.LogicMessage");
  });
}

}  // namespace Shared::Battle::Common
