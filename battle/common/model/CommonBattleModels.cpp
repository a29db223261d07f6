#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleStats.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/units/UnitData.h"

namespace Shared::Battle::Common {

// The rows of the models battle/common builds: its messages (pooled) and
// the description records that travel as models.
void RegisterCommonBattleModels() {
  BattleModelIds::RegisterPlain<BattleTopology>(20);
  BattleModelIds::RegisterPooled<EntitiesUpdateMessage>(25);
  BattleModelIds::RegisterPooled<UnitCreateMessage>(33);
  BattleModelIds::RegisterPlain<AbilitySetData>(70);
  BattleModelIds::RegisterPlain<AbilitySlotData>(71);
  BattleModelIds::RegisterPlain<AbilitySlotItemData>(72);
  BattleModelIds::RegisterPlain<UnitShapesMapData>(230);
  BattleModelIds::RegisterPlain<BattlePlayerStats>(3104);
  BattleModelIds::RegisterPlain<BattleTeamStats>(3105);
  BattleModelIds::RegisterPlain<InitRestrictions>(4867);
  BattleModelIds::RegisterPlain<PlayerDataSet>(6000);
  BattleModelIds::RegisterPlain<PlayerData>(6001);
  BattleModelIds::RegisterPlain<PlayerHero>(6002);
  BattleModelIds::RegisterPlain<PlayerItems>(6003);
  BattleModelIds::RegisterPlain<PlayerItem>(6004);
  BattleModelIds::RegisterPlain<MetaRpgParam>(6005);
  BattleModelIds::RegisterPlain<AbilityLevel>(6006);
}

}  // namespace Shared::Battle::Common
