/*
 * Ties the model types of battle/common to their numbers in two independent tables: the battle
 * model ids and the peer synchronizer's models. The same type usually has different numbers in
 * them, and the same number can mean different types. RegisterCommonBattleModels only records
 * types; RegistrateProtoModelsHelper and its Ext counterpart call it themselves and then fill the
 * model factory. Both functions here can be called again: BattleModelIds::Register accepts a
 * repeat of the same type, and SyncRow skips a row that is already taken.
 */
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleStats.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/commands/Commands.h"
#include "battle/common/debug/DebugChannel.h"
#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/common/tick/TickRecords.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/VisualObjects.h"

namespace Shared::Battle::Common {

// The rows of the models battle/common builds: its messages (pooled) and
// the description records that travel as models.
namespace {

// Registers T with a pooled constructor under the name the sync table holds for the row, so
// SyncRow<MoveToCommandData>(7) passes Names[7]. T's own name is not passed along, so the number
// at each call has to be right. It also indexes Names directly and must lie within it.
template <class T>
void SyncRow(int32_t index) {
  // Only the row number is tested: a row filled earlier keeps its model, whatever its type, and no
  // error line is written here.
  if (Trusted::P2PSyncModels::IsRegistered(index)) return;
  Trusted::P2PSyncModels::Register(index, Trusted::P2PSyncModels::Names[index],
                                   std::make_unique<Serializer::TypedModelConstructorWithPool<T>>());
}

}  // namespace

void RegisterCommonSyncModels() {
  using namespace Commands;
  // These numbers cannot be worked out from the battle ids. The first four are the battle id plus
  // two (5 to 7, 6 to 8, 7 to 9, 8 to 10), but then CheatCommandData goes from 107 to 11 and
  // PlayerMessageCommandData from 9 to 13.
  SyncRow<MoveToCommandData>(7);
  SyncRow<SetActiveHeroCommandData>(8);
  SyncRow<TryCastAbilityCommandData>(9);
  SyncRow<TryCancelAbilityCommandData>(10);
  SyncRow<CheatCommandData>(11);
  SyncRow<UpdateAggroDataCommandData>(12);
  SyncRow<PlayerMessageCommandData>(13);
  SyncRow<TryGetTrustedUnitInfoCommandData>(14);
  SyncRow<SendAfkStateCommandData>(15);
  SyncRow<TryUpgradeAbilityCommandData>(16);
  // This command and the next have a sync row but no row in the battle id table, where 17 and 18
  // are the battle item commands for buying and selling.
  SyncRow<TryChangeWeaponCommandData>(17);
  SyncRow<SendWpReachedCommandData>(18);
  SyncRow<RespawnCommandData>(19);
  // The visual objects a unit's visual object set wrapper records.
  SyncRow<StatusObjectData>(68);
  // The visual objects too are known only to the sync table; battle ids 70 to 72 belong to the
  // ability set and slot records.
  SyncRow<MaterialObjectData>(69);
  SyncRow<ButtonsLockObjectData>(70);
  SyncRow<CameraObjectData>(71);
  SyncRow<FxObjectData>(72);
  // A health change of a unit as the other peers' clients show it.
  SyncRow<HPChange>(67);
}

// The results are not checked: a refused row writes its error line, is missing from the factory
// later, and the remaining rows still register. The order of the calls does not affect the
// factory, which is filled in table order, so 20, 25 and 33 may follow 7000 here. Rows not listed,
// such as 1 to 3 and 10, stay without a model unless another layer registers them.
void RegisterCommonBattleModels() {
  using namespace Commands;
  BattleModelIds::RegisterPlain<UntrustedLogicTickData>(4);
  // Registered along with the rest, but appended to the factory only by
  // RegistrateProtoModelsHelperExt. A pooled object is used again, so its type has to give up its
  // old state in Collect.
  BattleModelIds::RegisterPooled<MoveToCommandData>(5);
  BattleModelIds::RegisterPooled<SetActiveHeroCommandData>(6);
  BattleModelIds::RegisterPooled<TryCastAbilityCommandData>(7);
  BattleModelIds::RegisterPooled<TryCancelAbilityCommandData>(8);
  BattleModelIds::RegisterPooled<PlayerMessageCommandData>(9);
  BattleModelIds::RegisterPooled<UpdateAggroDataCommandData>(11);
  BattleModelIds::RegisterPlain<AbilityContextParams>(12);
  BattleModelIds::RegisterPooled<TryGetTrustedUnitInfoCommandData>(13);
  BattleModelIds::RegisterPooled<SendAfkStateCommandData>(14);
  BattleModelIds::RegisterPooled<TryUpgradeAbilityCommandData>(15);
  BattleModelIds::RegisterPooled<ReloadAbilitySlotClipCommandData>(16);
  BattleModelIds::RegisterPooled<TryBuyBattleItemCommandData>(17);
  BattleModelIds::RegisterPooled<TrySellBattleItemCommandData>(18);
  BattleModelIds::RegisterPooled<PreorderBattleItemCommandData>(19);
  BattleModelIds::RegisterPlain<StatisticsModel>(22);
  BattleModelIds::RegisterPlain<SummaryTeamStatisticsModel>(23);
  BattleModelIds::RegisterPlain<SummaryHeroStatisticsModel>(24);
  BattleModelIds::RegisterPooled<SyncTimeMessage>(30);
  BattleModelIds::RegisterPooled<StatisticsMessage>(31);
  BattleModelIds::RegisterPooled<TimeScaleMessage>(32);
  BattleModelIds::RegisterPooled<DispatchCreateMessage>(37);
  BattleModelIds::RegisterPooled<RefreshAIPolicyMessage>(40);
  BattleModelIds::RegisterPooled<SetAreaPassabilityMessage>(41);
  BattleModelIds::RegisterPooled<ChangeControllableUnitSetMessage>(42);
  BattleModelIds::RegisterPooled<SpawnTimesMessage>(43);
  BattleModelIds::RegisterPooled<TrustedUnitInfoMessage>(44);
  BattleModelIds::RegisterPooled<InitialPassabilityMessage>(45);
  BattleModelIds::RegisterPooled<AbilityParamValue>(46);
  BattleModelIds::RegisterPooled<CheatResponse>(50);
  BattleModelIds::RegisterPooled<RespawnCommandData>(60);
  BattleModelIds::RegisterPooled<HPChange>(101);
  BattleModelIds::RegisterPooled<DisconnectMessage>(103);
  BattleModelIds::RegisterPooled<KillUnit>(104);
  BattleModelIds::RegisterPooled<CheatCommandData>(107);
  BattleModelIds::RegisterPooled<MoveCameraToPoint>(108);
  BattleModelIds::RegisterPooled<ReturnCameraToPlayer>(109);
  BattleModelIds::RegisterPooled<TryCastResult>(110);
  BattleModelIds::RegisterPooled<EndBattle>(111);
  BattleModelIds::RegisterPooled<PlayerPing>(112);
  BattleModelIds::RegisterPooled<SurrenderState>(113);
  BattleModelIds::RegisterPooled<PlayerChatMessage>(114);
  BattleModelIds::RegisterPooled<ChangeResource>(115);
  BattleModelIds::RegisterPooled<PlayAnimationOnCamera>(116);
  BattleModelIds::RegisterPlain<SpawnTimes>(1050);
  // Register compares against plain row names such as "InstantiateTemplateMessage", so these rows
  // are accepted only when TypeName leaves out the XDebug namespace.
  BattleModelIds::RegisterPlain<XDebug::InstantiateTemplateMessage>(2000);
  BattleModelIds::RegisterPlain<XDebug::DestroyInstance>(2001);
  BattleModelIds::RegisterPlain<XDebug::SetTextMessage>(2002);
  BattleModelIds::RegisterPlain<XDebug::SetEntityProperty>(2003);
  BattleModelIds::RegisterPlain<XDebug::RemoveEntityProperty>(2004);
  BattleModelIds::RegisterPooled<DebugUniversalBlueprint>(7000);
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
