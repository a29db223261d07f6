/*
 * Carries calls on a peer's own services to other peers: an outgoing method writes its arguments
 * into a session on its stream, and Receive replays them at the other end. Receive must read
 * fields in exactly the order the outgoing method wrote them. It returns false only for a stream
 * id it does not know; a frame it drops or refuses still counts as handled and returns true. The
 * wrappers that hold a sender role provider use the sending peer's role to decide what a replay
 * may touch, mostly through PeerOwnership. Replays go straight to the world or the core, not
 * through the recording method, so they are not recorded a second time.
 */
#include "battle/trusted/world/WorldServiceWrappers.h"

#include <algorithm>
#include <utility>

#include "battle/common/commands/Commands.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/world/ClientDB.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "log/Log.h"
#include "serializer/binary/ModelRef.h"

namespace Shared::Battle::Trusted {

using LogicSynchronizer::BufferDataReader;
using LogicSynchronizer::Session;
using LogicSynchronizer::SerializerHelpers;
using LogicSynchronizer::StreamId;

// Scans teams, then roles within a team, and stops at the first connected role. With team 0
// holding role 1 (gone) and role 2 (connected), and team 1 holding role 3 (connected), the answer
// is 2. The scan order is part of the rule: peers that scanned differently would name different
// successors.
PlayerRole PeerOwnership::ActingGod(const Common::BattleTopology& topology, const ClientDB& clients) {
  if (!clients.GodLeft()) return topology.God().FirstRole();
  for (int32_t i = 0; i < topology.PlayerTeamCount(); ++i) {
    Common::RoleEnumerable* roles = topology.GetPlayerTeamAt(i).AllRoles();
    for (int32_t r = 0; r < roles->Count(); ++r) {
      const PlayerRole role = (*roles)[r];
      if (clients.IsConnected(role)) {
        // The role list is released on both ways out of the team's loop, here and after a scan
        // that finds nobody. The role was copied out beforehand, so it outlives the list.
        roles->Release();
        return role;
      }
    }
    roles->Release();
  }
  return PlayerRole::InvalidRole;
}

namespace {

// Whether `me` speaks for the environment and God now: a God peer until
// it left, then the first connected player's.
bool SpeaksForGod(const Common::BattleTopology& topology, const ClientDB& clients, PlayerRole me) {
  // While God's peer is present, any role of the God team qualifies, not just the first role that
  // ActingGod would return.
  if (!clients.GodLeft()) return topology.God().HasRole(me);
  return me == PeerOwnership::ActingGod(topology, clients);
}

}  // namespace

bool PeerOwnership::IsObjectOwner(const Common::BattleTopology& topology, const ClientDB& clients, PlayerRole me,
                                  PlayerRole objectRole) {
  if (SpeaksForGod(topology, clients, me)) {
    // The test against `me` matters for a player who took God's part. That player is connected, so
    // without it the last condition would deny it its own objects. For a God peer, the objects of
    // a disconnected player 3 pass by the last condition, while those of a connected player 3 fail
    // all four.
    return objectRole == me || topology.Environment().HasRole(objectRole) || topology.God().HasRole(objectRole) ||
           !clients.IsConnected(objectRole);
  }
  return objectRole == me;
}

// Who makes the change is looked at first. The target counts only when the modifier is the
// environment or God; for a player modifier it is ignored.
bool PeerOwnership::IsModificationAllowed(const Common::BattleTopology& topology, const ClientDB& clients, PlayerRole me,
                                           PlayerRole modifier, PlayerRole target) {
  const auto envOrGod = [&](PlayerRole role) {
    return topology.Environment().HasRole(role) || topology.God().HasRole(role);
  };
  if (SpeaksForGod(topology, clients, me)) {
    // A player's peer that took God's part keeps its own role's rules too.
    if (envOrGod(modifier)) {
      return target == me || topology.Environment().HasRole(target) || !clients.IsConnected(target);
    }
    return modifier == me || !clients.IsConnected(modifier);
  }
  // For player 2's peer, a change by the environment is allowed on target 2 and denied on target
  // 3, while a change by player 2 itself is allowed on either.
  return envOrGod(modifier) ? target == me : modifier == me;
}

// --- Command queue writer ---------------------------------------------------

WrapperICommandQueueWriter::WrapperICommandQueueWriter(
    ITrustedWorldController& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
    CommandWriter* core, SenderRoleProvider sender)
    : Wrapper(context, {}), mCore(core), mWorld(world), mSender(std::move(sender)) {
  // Receive compares incoming ids with this one, so a frame is accepted only if the sender's
  // wrapper got the same id from its context.
  mPush_c_Stream = Context->NewDataStream(this);
}

void WrapperICommandQueueWriter::Push(Common::Commands::CommandData* cmd) {
  {
    Session session = Context->Send(mPush_c_Stream);
    // Closes the session when the inner block ends, also when writing throws. The command
    // therefore reaches the core only after its recording is closed.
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
  // The caller's reference passes on to the core here, so the command must not be used or released
  // by this method afterwards.
  mCore->Push(cmd);
}

// Puts the sender in the place of `me`, so the question is what the sender's world may own, judged
// by the connections this peer knows of. Without a topology nobody owns anything.
bool WrapperICommandQueueWriter::Owns(PlayerRole sender, PlayerRole objectRole) const {
  IServerWorld& world = mWorld.ServerWorld();
  const Common::BattleTopology* topology = world.Topology();
  if (topology == nullptr) return false;
  return PeerOwnership::IsObjectOwner(*topology, mWorld.ClientDB(), sender, objectRole);
}

bool WrapperICommandQueueWriter::OwnsUnit(PlayerRole sender, EntityId id) const {
  // An invalid id means the command names no unit in that place, so there is nothing to refuse. A
  // valid id with no unit behind it here passes for the same reason.
  if (!id.IsValid()) return true;
  IUnitImpl* unit = mWorld.ServerWorld().FindUnitImpl(id);
  return unit == nullptr || Owns(sender, unit->Role());
}

// Checks the target for every command, then the further units or roles its type carries. The casts
// rely on Type() matching the concrete class.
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
    // Other types are judged by their target alone. A new command type that names a caster or a
    // source role needs its own case above, or that field goes unchecked.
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
  // From here this method holds a reference to the command and must release it on each path,
  // including the one where applying throws.
  Common::Commands::CommandData* cmd = SerializerHelpers::HandOver(read);
  if (cmd == nullptr) return true;
  // An empty std::function throws when called, so a missing provider is turned into an unknown
  // sender, whose command is dropped.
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
    ICastsActionQueue* core, SenderRoleProvider sender, const IP2PSynchronizer* p2p)
    : Wrapper(context, {}), mCore(core), mWorld(world), mSender(std::move(sender)), mP2P(p2p) {
  mPush_c_Stream = Context->NewDataStream(this);
}

// The cast is recorded before the core has answered, so the returned result has no influence on
// what the other peers receive.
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
  // The caster is looked up in this peer's world, where it may be missing or already dead although
  // it was alive for the sender. Both cases drop the cast.
  IUnitImpl* caster = world.FindUnitImpl(castAction.CasterId);
  if (caster == nullptr) {
    Log::w("Remote caster not found!");
    return true;
  }
  if (!caster->IsAlive()) return true;
  // A cast for a caster the sender does not own is dropped, as commands are.
  const std::optional<PlayerRole> sender = mSender ? mSender() : std::nullopt;
  const Common::BattleTopology* topology = world.Topology();
  // The order of the tests guards the dereferences: sender and topology are used only once both
  // are known to exist.
  if (!sender.has_value() || topology == nullptr ||
      !PeerOwnership::IsObjectOwner(*topology, mWorld.ClientDB(), *sender, caster->Role())) {
    return true;
  }
  castAction.Init(caster);
  // Takes the earlier of the two times. With a tick ending at 1050, a sender time of 1000 is kept,
  // while 1100 is cut to 1050.
  if (mP2P != nullptr) castAction.SetStartTime(std::min(mP2P->GetAppliedTime(*sender), world.TickEnd()));
  // Asked of this peer's world, not of the sender, so the flag can differ from the one the sender
  // passed to its own core.
  const bool isWorldOwnerInitiated = world.IsObjectOwner(caster->Role());
  CausePtr cause = AbilityCastCause::Construct(castAction.CastId, world);
  mCore->ApplyCast(castAction, isWorldOwnerInitiated, std::move(cause));
  return true;
}

// --- Battle finish ----------------------------------------------------------

WrapperIBattleFinish::WrapperIBattleFinish(
    ITrustedWorldController& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
    SenderRoleProvider sender)
    : Wrapper(context, {}), mWorld(world), mSender(std::move(sender)) {
  mFinishBattle_tf_Stream = Context->NewDataStream(this);
}

void WrapperIBattleFinish::FinishBattle(std::optional<std::vector<Common::TeamResult>> teamResults,
                                        Common::BattleFinishState finishState) {
  {
    Session session = Context->Send(mFinishBattle_tf_Stream);
    struct Closer {
      Session& s;
      ~Closer() { s.Dispose(); }
    } closer{session};
    // Must come before the results are moved into the world's finish below, which would leave
    // nothing to write.
    SerializerHelpers::WriteArray(session.Writer(), teamResults);
    session.Writer().AddByte(uint8_t(finishState));
  }
  mWorld.FinishBattle(std::move(teamResults), finishState);
}

bool WrapperIBattleFinish::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId != mFinishBattle_tf_Stream) {
    Log::e("Wrong streamId!");
    return false;
  }
  // Both fields are read before the sender is judged, and a refused frame is still consumed in
  // full.
  std::optional<std::vector<Common::TeamResult>> teamResults =
      SerializerHelpers::ReadArray<Common::TeamResult>(reader);
  const uint8_t state = reader.ReadByte();
  const std::optional<PlayerRole> sender = mSender ? mSender() : std::nullopt;
  const Common::BattleTopology* topology = mWorld.ServerWorld().Topology();
  if (!sender.has_value() || topology == nullptr ||
      !(topology->God().HasRole(*sender) || *sender == PeerOwnership::ActingGod(*topology, mWorld.ClientDB()))) {
    Log::e("Battle finish from {0} refused: only a peer of the God team ends the battle for every peer",
           sender.has_value() ? sender->ToString() : std::string("an unknown peer"));
    return true;
  }
  // Refuses a byte beyond the enum before it is cast. The test holds only while Cheat is the
  // highest finish state.
  if (state > uint8_t(Common::BattleFinishState::Cheat)) {
    Log::e("Battle finish from {0} refused: no finish state {1}", sender->ToString(), int32_t(state));
    return true;
  }
  // A world that has ended already keeps its own end.
  if (mWorld.ServerWorld().IsFinished()) return true;
  mWorld.FinishBattle(std::move(teamResults), Common::BattleFinishState(state));
  return true;
}

// --- Battle time limit -----------------------------------------------------

WrapperIBattleTimeLimit::WrapperIBattleTimeLimit(
    ITrustedWorldController& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
    SenderRoleProvider sender)
    : Wrapper(context, {}), mWorld(world), mSender(std::move(sender)) {
  mLimit_Stream = Context->NewDataStream(this);
}

void WrapperIBattleTimeLimit::Announce(DeltaTime limit) {
  {
    Session session = Context->Send(mLimit_Stream);
    struct Closer {
      Session& s;
      ~Closer() { s.Dispose(); }
    } closer{session};
    session.Writer().AddInt32(limit.MilliSeconds());
  }
  mLimit = limit;
}

bool WrapperIBattleTimeLimit::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId != mLimit_Stream) {
    Log::e("Wrong streamId!");
    return false;
  }
  const int32_t ms = reader.ReadInt32();
  const std::optional<PlayerRole> sender = mSender ? mSender() : std::nullopt;
  const Common::BattleTopology* topology = mWorld.ServerWorld().Topology();
  if (!sender.has_value() || topology == nullptr ||
      !(topology->God().HasRole(*sender) || *sender == PeerOwnership::ActingGod(*topology, mWorld.ClientDB()))) {
    Log::e("Battle time limit from {0} refused: only the peer that speaks for God sets it",
           sender.has_value() ? sender->ToString() : std::string("an unknown peer"));
    return true;
  }
  // Zero or a negative limit leaves the earlier value, or none, in place. An accepted one replaces
  // whatever was kept before.
  if (ms <= 0) {
    Log::e("Battle time limit from {0} refused: {1} ms", sender->ToString(), ms);
    return true;
  }
  mLimit = DeltaTime(ms);
  return true;
}

// --- Chunks' end ------------------------------------------------------------

WrapperIChunksEnd::WrapperIChunksEnd(TrustedLogic& world,
                                     LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
                                     SenderRoleProvider sender)
    : Wrapper(context, {}), mWorld(world), mSender(std::move(sender)) {
  mEnd_Stream = Context->NewDataStream(this);
}

// The session stays empty because the frame's position among the others is the whole message.
void WrapperIChunksEnd::Record() {
  Session session = Context->Send(mEnd_Stream);
  session.Dispose();
}

bool WrapperIChunksEnd::Receive(StreamId streamId, BufferDataReader& reader) {
  (void)reader;
  if (streamId != mEnd_Stream) {
    Log::e("Wrong streamId!");
    return false;
  }
  const std::optional<PlayerRole> sender = mSender ? mSender() : std::nullopt;
  // Chunks are ended per sender, so with an unknown sender none are.
  if (sender.has_value()) mWorld.FinalizeChunksOf(*sender);
  return true;
}

// --- Dispatch builder -------------------------------------------------------

WrapperIDispatchBuilder::WrapperIDispatchBuilder(
    TrustedLogic& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::ByteKey>* context,
    const IP2PSynchronizer* p2p)
    : Wrapper(context, {}), mWorld(world), mP2P(p2p) {
  mBuild_dceti_Stream = Context->NewDataStream(this);
  mMark_for_destroy_Stream = Context->NewDataStream(this);
}

// The caster role and the cause go only into the recording; the local build does not take them.
IDispatchImpl* WrapperIDispatchBuilder::BuildDispatchObject(const CausePtr& cause, EntityId dispatchId, EntityId casterId,
                                                            PlayerRole casterRole, Common::ResourceID effectId,
                                                            ITrajectory* trajectory, bool isMutableTrajectory) {
  {
    Session session = Context->Send(mBuild_dceti_Stream);
    struct Closer {
      Session& s;
      ~Closer() { s.Dispose(); }
    } closer{session};
    SerializerHelpers::Write(session.Writer(), casterRole);
    SerializerHelpers::WriteModel(session.Writer(), cause);
    session.Writer().AddInt32(dispatchId.SerializeTo());
    session.Writer().AddInt32(casterId.SerializeTo());
    SerializerHelpers::Write(session.Writer(), effectId);
    ITrajectory* field = trajectory;
    if (!TrajectoryWire::AddTrajectory(session.Writer(), field)) SerializerHelpers::Fail();
    session.Writer().AddBoolean(isMutableTrajectory);
  }
  return mWorld.CreateDispatchObject(dispatchId, casterId, effectId, trajectory, isMutableTrajectory);
}

void WrapperIDispatchBuilder::MarkDispatchForDestroy(const CausePtr& cause, EntityId dispatchId) {
  {
    Session session = Context->Send(mMark_for_destroy_Stream);
    struct Closer {
      Session& s;
      ~Closer() { s.Dispose(); }
    } closer{session};
    SerializerHelpers::WriteModel(session.Writer(), cause);
    session.Writer().AddInt32(dispatchId.SerializeTo());
  }
  mWorld.MarkDispatchForDestroy(cause, dispatchId);
}

bool WrapperIDispatchBuilder::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId == mBuild_dceti_Stream) {
    // The role comes first as written, but is needed only further down, to find the lag for the
    // trajectory.
    const PlayerRole casterRole = SerializerHelpers::Read<PlayerRole>(reader);
    const CausePtr cause = SerializerHelpers::ReadShared<Common::ICause>(reader);
    const EntityId dispatchId = EntityId::DeserializeFrom(reader.ReadInt32());
    const EntityId casterId = EntityId::DeserializeFrom(reader.ReadInt32());
    const Common::ResourceID effectId = SerializerHelpers::Read<Common::ResourceID>(reader);
    // The reader's reference, given up when this replay ends (a dispatch
    // built from it holds its own).
    struct Held {
      ITrajectory* t = nullptr;
      ~Held() {
        if (t != nullptr) t->Release();
      }
    } held;
    if (!TrajectoryWire::AddTrajectory(reader, held.t)) SerializerHelpers::FailRead();
    ITrajectory* trajectory = held.t;
    const bool isMutableTrajectory = reader.ReadBoolean();
    // Every field has been read by now, so a duplicate cause can leave early, and `held` still
    // releases the trajectory. Registering the cause before building makes a second replay of it
    // stop here.
    if (!mWorld.DispatchCreateCauseHistory().TryAddCause(cause, dispatchId, mWorld.TickEnd())) return true;
    if (trajectory != nullptr) {
      const PlayerRole worldRole = mWorld.GetWorldRole(casterRole);
      const DeltaTime lag = mP2P != nullptr ? mP2P->GetInterpolationBuffer(worldRole) : DeltaTime::Zero();
      // Has to run before the dispatch is built from the trajectory. A build without a trajectory
      // skips it.
      trajectory->InitPostDeserialize(mWorld, lag);
    }
    mWorld.CreateDispatchObject(dispatchId, casterId, effectId, trajectory, isMutableTrajectory);
    return true;
  }
  if (streamId == mMark_for_destroy_Stream) {
    const CausePtr cause = SerializerHelpers::ReadShared<Common::ICause>(reader);
    EntityId dispatchId = EntityId::DeserializeFrom(reader.ReadInt32());
    // This peer's own dispatch of the same cause, whatever id it got here.
    EntityId ownId = EntityId::Invalid;
    // If the sender destroys dispatch 70 and this peer holds 55 for the same cause, 55 is marked.
    // When the cause is unknown here, the sender's id is used as it came.
    if (mWorld.DispatchCreateCauseHistory().CheckAddedCause(cause, ownId)) dispatchId = ownId;
    mWorld.MarkDispatchForDestroy(cause, dispatchId);
    return true;
  }
  Log::e("Wrong streamId!");
  return false;
}

}  // namespace Shared::Battle::Trusted
