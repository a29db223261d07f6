/*
 * Fills two separate registries for the network models: one ties each C++ type to a printed name,
 * the other ties a smaller set of types to numeric ids. The names are entered under a once-flag,
 * after the battle's common names, while the ids are entered directly on each call. Types with an
 * id here also have a name here, but not the reverse: the join-state models, the name-value pairs
 * and the battle results get a name only.
 */
#include "net/models/NetModels.h"

#include <mutex>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/model/CommonModelNames.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"
#include "net/models/EmptyModels.h"
#include "net/models/JoinBattleState.h"
#include "net/models/TickData.h"
#include "net/models/ValueWrappers.h"
#include "net/protocol/Protocol.h"
#include "serializer/naming/ModelNames.h"

namespace Shared::Protocol {

using Serializer::ModelNames;

// Concurrent callers wait until the first one has finished, so on return the whole list is in
// place. If a registration throws, the flag stays unset and the next call runs the list again from
// the top. Nothing called inside may call this function back, since call_once would then wait on
// itself.
void RegisterNetModelNames() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Runs inside the same once-block, so whoever has waited for this function can count on the
    // common names too.
    Battle::Common::RegisterCommonModelNames();
    ModelNames::Register<NewProtocol::DisconnectMessage>("NewProtocol.DisconnectMessage");
    ModelNames::Register<ArvMeta::EmptyRequest>("Shared.ArvMeta.EmptyRequest");
    ModelNames::Register<ArvMeta::EmptyResponse>("Shared.ArvMeta.EmptyResponse");

    ModelNames::Register<BattleDescription>("Shared.Protocol.BattleDescription");
    ModelNames::Register<ResourcesList>("Shared.Protocol.ResourcesList");
    // A dot separates namespaces and a plus sign joins a nested type to its outer one. The text is
    // a literal, so renaming the C++ class leaves the registered name as it was.
    ModelNames::Register<ResourcesList::UnitResource>("Shared.Protocol.ResourcesList+UnitResource");
    ModelNames::Register<ResourcesList::AbilityResource>("Shared.Protocol.ResourcesList+AbilityResource");
    using JBS = JoinBattleState;
    // Registering the outer type does not cover the nested ones; every level has a line of its
    // own.
    ModelNames::Register<JBS>("Shared.Protocol.JoinBattleState");
    ModelNames::Register<JBS::Timeouts>("Shared.Protocol.JoinBattleState+Timeouts");
    ModelNames::Register<JBS::TeamsDynamic>("Shared.Protocol.JoinBattleState+TeamsDynamic");
    ModelNames::Register<JBS::TeamsDynamic::Team>("Shared.Protocol.JoinBattleState+TeamsDynamic+Team");
    ModelNames::Register<JBS::TeamsDynamic::Team::Participant>(
        "Shared.Protocol.JoinBattleState+TeamsDynamic+Team+Participant");
    ModelNames::Register<JBS::TeamsStatic>("Shared.Protocol.JoinBattleState+TeamsStatic");
    ModelNames::Register<JBS::TeamsStatic::Team>("Shared.Protocol.JoinBattleState+TeamsStatic+Team");
    ModelNames::Register<JBS::TeamsStatic::Team::Group>("Shared.Protocol.JoinBattleState+TeamsStatic+Team+Group");
    // TeamsDynamic and TeamsStatic each have a Team and a Participant, and only the full path
    // keeps their names apart.
    ModelNames::Register<JBS::TeamsStatic::Team::Group::Participant>(
        "Shared.Protocol.JoinBattleState+TeamsStatic+Team+Group+Participant");
    ModelNames::Register<JoinBattleMatchData>("Shared.Protocol.JoinBattleMatchData");

    ModelNames::Register<TrustedLogicTickData>("Shared.Protocol.TrustedLogicTickData");
    ModelNames::Register<MessageWrapper>("Shared.Protocol.MessageWrapper");
    ModelNames::Register<BattleLoadingProgress>("Shared.Protocol.BattleLoadingProgress");
    ModelNames::Register<BattleOverallLoadingProgress>("Shared.Protocol.BattleOverallLoadingProgress");
    ModelNames::Register<BattleOverallLoadingProgress::BattleProgressPair>(
        "Shared.Protocol.BattleOverallLoadingProgress+BattleProgressPair");
    ModelNames::Register<SystemMessage>("Shared.Protocol.SystemMessage");
    ModelNames::Register<CloseConnection>("Shared.Protocol.CloseConnection");
    ModelNames::Register<CheatData>("Shared.Protocol.CheatData");

    // Each wrapped value type is a separate class and needs its own entry. These ten also take the
    // ids 1000 to 1009 below, in the same order.
    ModelNames::Register<ObjectValueChar>("Shared.Protocol.ObjectValueChar");
    ModelNames::Register<ObjectValueFloat>("Shared.Protocol.ObjectValueFloat");
    ModelNames::Register<ObjectValueDouble>("Shared.Protocol.ObjectValueDouble");
    ModelNames::Register<ObjectValueShort>("Shared.Protocol.ObjectValueShort");
    ModelNames::Register<ObjectValueByte>("Shared.Protocol.ObjectValueByte");
    ModelNames::Register<ObjectValueLong>("Shared.Protocol.ObjectValueLong");
    ModelNames::Register<ObjectValueBoolean>("Shared.Protocol.ObjectValueBoolean");
    ModelNames::Register<ObjectValueInt>("Shared.Protocol.ObjectValueInt");
    ModelNames::Register<ObjectValueString>("Shared.Protocol.ObjectValueString");
    ModelNames::Register<ObjectValueShortArray>("Shared.Protocol.ObjectValueShortArray");
    ModelNames::Register<NameValueData>("Shared.Protocol.NameValueData");
    ModelNames::Register<NameValueDataContainer>("Shared.Protocol.NameValueDataContainer");

    ModelNames::Register<Meta::BattleResult>("Shared.Meta.BattleResult");
    ModelNames::Register<Meta::BattlePlayerResult>("Shared.Meta.BattlePlayerResult");
    ModelNames::Register<Meta::BattleTeamResult>("Shared.Meta.BattleTeamResult");
    ModelNames::Register<Meta::HandlerResponse>("Shared.Meta.HandlerResponse");
  });
}

// Has no once-flag of its own, so a repeated call passes the same pairs to RegisterPlain again.
// The ids are written out instead of being counted up, so adding or removing a row does not shift
// the others. A new row needs a number that no other model in the table uses.
void RegisterNetBattleModels() {
  using Battle::Common::BattleModelIds;
  BattleModelIds::RegisterPlain<MessageWrapper>(1);
  BattleModelIds::RegisterPlain<BattleDescription>(2);
  BattleModelIds::RegisterPlain<TrustedLogicTickData>(3);
  BattleModelIds::RegisterPlain<BattleLoadingProgress>(10);
  // The list and its two nested row types have separate ids, 200 for the outer type and 201 and
  // 202 for the nested ones.
  BattleModelIds::RegisterPlain<ResourcesList>(200);
  BattleModelIds::RegisterPlain<ResourcesList::UnitResource>(201);
  BattleModelIds::RegisterPlain<ResourcesList::AbilityResource>(202);
  BattleModelIds::RegisterPlain<ObjectValueChar>(1000);
  BattleModelIds::RegisterPlain<ObjectValueFloat>(1001);
  BattleModelIds::RegisterPlain<ObjectValueDouble>(1002);
  BattleModelIds::RegisterPlain<ObjectValueShort>(1003);
  BattleModelIds::RegisterPlain<ObjectValueByte>(1004);
  BattleModelIds::RegisterPlain<ObjectValueLong>(1005);
  BattleModelIds::RegisterPlain<ObjectValueBoolean>(1006);
  BattleModelIds::RegisterPlain<ObjectValueInt>(1007);
  BattleModelIds::RegisterPlain<ObjectValueString>(1008);
  BattleModelIds::RegisterPlain<ObjectValueShortArray>(1009);
  BattleModelIds::RegisterPlain<CloseConnection>(1052);
  BattleModelIds::RegisterPlain<Meta::HandlerResponse>(2713);
  // The outer model and its pair type sit next to each other, as with the resource list; both are
  // also named above.
  BattleModelIds::RegisterPlain<BattleOverallLoadingProgress>(2737);
  BattleModelIds::RegisterPlain<BattleOverallLoadingProgress::BattleProgressPair>(2738);
  BattleModelIds::RegisterPlain<CheatData>(3048);
  BattleModelIds::RegisterPlain<SystemMessage>(4017);
}

}  // namespace Shared::Protocol
