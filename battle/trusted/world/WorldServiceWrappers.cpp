#include "battle/trusted/world/WorldServiceWrappers.h"

#include <utility>

#include "battle/common/commands/Commands.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/world/ClientDB.h"
#include "log/Log.h"
#include "serializer/binary/ModelRef.h"

namespace Shared::Battle::Trusted {

using LogicSynchronizer::BufferDataReader;
using LogicSynchronizer::Session;
using LogicSynchronizer::SerializerHelpers;
using LogicSynchronizer::StreamId;

bool PeerOwnership::IsObjectOwner(const Common::BattleTopology& topology, const ClientDB& clients, PlayerRole me,
                                  PlayerRole objectRole) {
  if (topology.God().HasRole(me)) {
    return topology.Environment().HasRole(objectRole) || topology.God().HasRole(objectRole) ||
           !clients.IsConnected(objectRole);
  }
  return objectRole == me;
}

// --- Command queue writer ---------------------------------------------------

WrapperICommandQueueWriter::WrapperICommandQueueWriter(
    ITrustedWorldController& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
    CommandWriter* core, SenderRoleProvider sender)
    : Wrapper(context, {}), mCore(core), mWorld(world), mSender(std::move(sender)) {
  mPush_c_Stream = Context->NewDataStream(this);
}

void WrapperICommandQueueWriter::Push(Common::Commands::CommandData* cmd) {
  {
    Session session = Context->Send(mPush_c_Stream);
    struct Closer {
      Session& s;
      ~Closer() { s.Dispose(); }
    } closer{session};
    try {
      SerializerHelpers::WriteModel(session.Writer(), cmd);
    } catch (...) {
      // Not queued: the command is given up as a queue would on its end.
      if (cmd != nullptr) cmd->Release();
      throw;
    }
  }
  mCore->Push(cmd);
}

bool WrapperICommandQueueWriter::Owns(PlayerRole sender, PlayerRole objectRole) const {
  IServerWorld& world = mWorld.ServerWorld();
  const Common::BattleTopology* topology = world.Topology();
  if (topology == nullptr) return false;
  return PeerOwnership::IsObjectOwner(*topology, mWorld.ClientDB(), sender, objectRole);
}

bool WrapperICommandQueueWriter::OwnsUnit(PlayerRole sender, EntityId id) const {
  if (!id.IsValid()) return true;
  IUnitImpl* unit = mWorld.ServerWorld().FindUnitImpl(id);
  return unit == nullptr || Owns(sender, unit->Role());
}

bool WrapperICommandQueueWriter::SenderMayGive(PlayerRole sender, const Common::Commands::CommandData& command) const {
  using namespace Common::Commands;
  if (!OwnsUnit(sender, command.Target())) return false;
  switch (command.Type()) {
    case CommandType::Cast:
      return OwnsUnit(sender, static_cast<const TryCastAbilityCommandData&>(command).Caster());
    case CommandType::CancelAbility:
    case CommandType::UpgradeAbility:
    case CommandType::ReloadAbilitySlotClip:
      return OwnsUnit(sender, static_cast<const SlotCommandData&>(command).Caster());
    case CommandType::ActiveHero:
      return Owns(sender, static_cast<const SetActiveHeroCommandData&>(command).SourcePlayerRole());
    case CommandType::CheatCommand: {
      const auto& cheat = static_cast<const CheatCommandData&>(command);
      return Owns(sender, cheat.SourcePlayerRole()) && OwnsUnit(sender, cheat.CasterId());
    }
    default:
      return true;
  }
}

bool WrapperICommandQueueWriter::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId != mPush_c_Stream) {
    Log::e("Wrong streamId!");
    return false;
  }
  Serializer::ModelRef<Common::Commands::CommandData> read;
  if (!reader.Add(read)) SerializerHelpers::FailRead();
  Common::Commands::CommandData* cmd = SerializerHelpers::HandOver(read);
  if (cmd == nullptr) return true;
  const std::optional<PlayerRole> sender = mSender ? mSender() : std::nullopt;
  if (sender.has_value() && SenderMayGive(*sender, *cmd)) {
    try {
      mWorld.Factory().ApplyCmd(cmd, mWorld);
    } catch (...) {
      cmd->Release();
      throw;
    }
  }
  cmd->Release();
  return true;
}

// --- Casts queue ------------------------------------------------------------

WrapperICastsActionQueue::WrapperICastsActionQueue(
    ITrustedWorldController& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
    ICastsActionQueue* core, SenderRoleProvider sender)
    : Wrapper(context, {}), mCore(core), mWorld(world), mSender(std::move(sender)) {
  mPush_c_Stream = Context->NewDataStream(this);
}

bool WrapperICastsActionQueue::ApplyCast(CastAction& castAction, bool isWorldOwnerInitiated, CausePtr cause) {
  {
    Session session = Context->Send(mPush_c_Stream);
    struct Closer {
      Session& s;
      ~Closer() { s.Dispose(); }
    } closer{session};
    // In the cast action's own form, without a model prefix.
    if (!castAction.Serialize(session.Writer())) SerializerHelpers::Fail();
  }
  return mCore->ApplyCast(castAction, isWorldOwnerInitiated, std::move(cause));
}

bool WrapperICastsActionQueue::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId != mPush_c_Stream) {
    Log::e("Wrong streamId!");
    return false;
  }
  CastAction castAction;
  if (!castAction.Serialize(reader)) SerializerHelpers::FailRead();
  IServerWorld& world = mWorld.ServerWorld();
  IUnitImpl* caster = world.FindUnitImpl(castAction.CasterId);
  if (caster == nullptr) {
    Log::w("Remote caster not found!");
    return true;
  }
  if (!caster->IsAlive()) return true;
  // A cast for a caster the sender does not own is dropped, as commands are.
  const std::optional<PlayerRole> sender = mSender ? mSender() : std::nullopt;
  const Common::BattleTopology* topology = world.Topology();
  if (!sender.has_value() || topology == nullptr ||
      !PeerOwnership::IsObjectOwner(*topology, mWorld.ClientDB(), *sender, caster->Role())) {
    return true;
  }
  castAction.Init(caster);
  const bool isWorldOwnerInitiated = world.IsObjectOwner(caster->Role());
  CausePtr cause = AbilityCastCause::Construct(castAction.CastId, world);
  mCore->ApplyCast(castAction, isWorldOwnerInitiated, std::move(cause));
  return true;
}

}  // namespace Shared::Battle::Trusted
