#pragma once

// The recording wrappers a peer world puts in front of its own services
// that do more than record and forward: the command queue writer (whose
// replay applies the command at once instead of queueing it) and the casts
// queue (whose replay finds the caster and builds the cast's cause), both on
// the root context. A replay is judged by the role of the peer that sent the
// frame: a command or cast that addresses objects the sender does not own
// is dropped, so that no peer can act for a role it does not hold.

#include <functional>
#include <optional>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/sync/Wrapper.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/world/WorldContracts.h"

namespace Shared::Battle::Trusted {

class ClientDB;
class IP2PSynchronizer;
class TrustedLogic;

// The ownership rules of a peer world asked for any peer's role: what the
// world of role `me` answers to IsObjectOwner. A peer of the God team owns
// the environment, God and every player role whose player is not
// connected; any other peer owns its own role only.
struct PeerOwnership {
  static bool IsObjectOwner(const Common::BattleTopology& topology, const ClientDB& clients, PlayerRole me,
                            PlayerRole objectRole);
  // What the world of role `me` answers to IsModificationAllowed: a God
  // peer changes for the environment and God what belongs to the
  // environment or to a player who is not connected, and changes anything
  // for a player who is not connected; any other peer changes anything for
  // its own role, and only its own role's objects for the environment or
  // God.
  static bool IsModificationAllowed(const Common::BattleTopology& topology, const ClientDB& clients, PlayerRole me,
                                    PlayerRole modifier, PlayerRole target);
  // The peer that speaks for the environment and God: the God team's first
  // role while God's peer is in the battle; once it left, the first
  // connected role of the player teams in topology order (the same on
  // every peer that heard the same departures), which then owns and
  // changes what God's peer did, beside its own role's objects. Invalid
  // when every peer left.
  static PlayerRole ActingGod(const Common::BattleTopology& topology, const ClientDB& clients);
};

// The role whose frame is being applied, none when it is unknown.
using SenderRoleProvider = std::function<std::optional<PlayerRole>()>;

class WrapperICommandQueueWriter final : public LogicSynchronizer::Wrapper<LogicSynchronizer::VoidKey>,
                                         public CommandWriter,
                                         public LogicSynchronizer::ILogicStream {
 public:
  WrapperICommandQueueWriter(ITrustedWorldController& world,
                             LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
                             CommandWriter* core, SenderRoleProvider sender);

  // Recorded, then queued for this peer's command step. Takes the command's
  // reference over.
  void Push(Common::Commands::CommandData* cmd) override;
  // Applies a command the sender may give at once (in the abilities step,
  // where frames are applied), never queueing it; releases it either way.
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

  // Whether the sender owns every unit the command addresses (target,
  // caster) that exists here, and the source role it names.
  bool SenderMayGive(PlayerRole sender, const Common::Commands::CommandData& command) const;

 private:
  bool Owns(PlayerRole sender, PlayerRole objectRole) const;
  bool OwnsUnit(PlayerRole sender, EntityId id) const;

  CommandWriter* const mCore;
  ITrustedWorldController& mWorld;
  const SenderRoleProvider mSender;
  LogicSynchronizer::StreamId mPush_c_Stream;
};

class WrapperICastsActionQueue final : public LogicSynchronizer::Wrapper<LogicSynchronizer::VoidKey>,
                                       public ICastsActionQueue,
                                       public LogicSynchronizer::ILogicStream {
 public:
  // `p2p` tells when the sender recorded a replayed cast; none: replays
  // start at the end of this peer's tick.
  WrapperICastsActionQueue(ITrustedWorldController& world,
                           LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
                           ICastsActionQueue* core, SenderRoleProvider sender, const IP2PSynchronizer* p2p = nullptr);

  // Records the cast action alone (the flag and the cause are rebuilt by
  // every replaying peer), then starts it here.
  bool ApplyCast(CastAction& castAction, bool isWorldOwnerInitiated, CausePtr cause) override;
  // A replayed cast starts when its sender started it, at the end of the
  // sender's tick that recorded it (never after this peer's tick), so its
  // slot cools down alike on every peer.
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

 private:
  ICastsActionQueue* const mCore;
  ITrustedWorldController& mWorld;
  const SenderRoleProvider mSender;
  const IP2PSynchronizer* const mP2P;
  LogicSynchronizer::StreamId mPush_c_Stream;
};

// A battle's end that one peer decides for every peer: the God peer's
// forced finish. Recorded on the root after the message transport, then
// finished here; a replay finishes this peer's world in the abilities step
// where the frame is applied, and only when a peer of the God team sent it
// (a player's peer ends the battle for everyone through its own cheats, as
// any command it may give).
class WrapperIBattleFinish final : public LogicSynchronizer::Wrapper<LogicSynchronizer::VoidKey>,
                                   public LogicSynchronizer::ILogicStream {
 public:
  WrapperIBattleFinish(ITrustedWorldController& world,
                       LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
                       SenderRoleProvider sender);

  // The team results (none: no results), then the finish state as a byte.
  void FinishBattle(std::optional<std::vector<Common::TeamResult>> teamResults, Common::BattleFinishState finishState);
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

 private:
  ITrustedWorldController& mWorld;
  const SenderRoleProvider mSender;
  LogicSynchronizer::StreamId mFinishBattle_tf_Stream;
};

// The battle's time limit as God's peer plays it, told to every peer once
// so that a player's peer that takes God's part ends the battle at the
// same time. Taken only from the peer that speaks for God.
class WrapperIBattleTimeLimit final : public LogicSynchronizer::Wrapper<LogicSynchronizer::VoidKey>,
                                      public LogicSynchronizer::ILogicStream {
 public:
  WrapperIBattleTimeLimit(ITrustedWorldController& world,
                          LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
                          SenderRoleProvider sender);

  // Records the limit (milliseconds) and keeps it.
  void Announce(DeltaTime limit);
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;
  // The limit announced here or by God's peer; none before.
  const std::optional<DeltaTime>& Limit() const { return mLimit; }

 private:
  ITrustedWorldController& mWorld;
  const SenderRoleProvider mSender;
  LogicSynchronizer::StreamId mLimit_Stream;
  std::optional<DeltaTime> mLimit;
};

// Where a peer's tick ended the movement chunks of its units: recorded
// once a tick at that point, with no argument, and replayed there, so that
// what the sender recorded before the end (its battle script's teleports
// and spawns) replays before it as it was made, and what came after, after.
class WrapperIChunksEnd final : public LogicSynchronizer::Wrapper<LogicSynchronizer::VoidKey>,
                                public LogicSynchronizer::ILogicStream {
 public:
  WrapperIChunksEnd(TrustedLogic& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
                    SenderRoleProvider sender);

  void Record();
  // Ends the chunks of the units the frame's sender owns.
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

 private:
  TrustedLogic& mWorld;
  const SenderRoleProvider mSender;
  LogicSynchronizer::StreamId mEnd_Stream;
};

// The world's dispatch builder on the "Dispatches" context. A dispatch that
// more than one peer may build is matched by its cause: a replay for a
// cause this peer already built a dispatch for builds none, and a replayed
// destroy names this peer's dispatch of that cause.
class WrapperIDispatchBuilder final : public LogicSynchronizer::Wrapper<LogicSynchronizer::ByteKey>,
                                      public IDispatchBuilder,
                                      public LogicSynchronizer::ILogicStream {
 public:
  // `p2p` gives the lag at which this peer replays each role; none: no lag.
  WrapperIDispatchBuilder(TrustedLogic& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::ByteKey>* context,
                          const IP2PSynchronizer* p2p);

  // Records caster role and cause first (they serve the other peers), then
  // the build's own arguments; builds here with the caller's trajectory
  // reference left to the caller.
  IDispatchImpl* BuildDispatchObject(const CausePtr& cause, EntityId dispatchId, EntityId casterId, PlayerRole casterRole,
                                     Common::ResourceID effectId, ITrajectory* trajectory,
                                     bool isMutableTrajectory) override;
  void MarkDispatchForDestroy(const CausePtr& cause, EntityId dispatchId) override;
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

 private:
  TrustedLogic& mWorld;
  const IP2PSynchronizer* const mP2P;
  LogicSynchronizer::StreamId mBuild_dceti_Stream;
  LogicSynchronizer::StreamId mMark_for_destroy_Stream;
};

}  // namespace Shared::Battle::Trusted
