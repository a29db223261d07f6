#pragma once

// The check that every peer replays the objects of the others as their
// owners had them. With the check on, a peer ends each frame with one
// record on the root's check stream: its tick and, for each unit it owns in
// the selector's order, the unit's id, a 64-bit digest of its replicated
// state (every component's full state, then its position) and a 16-bit
// digest of each field of it. A peer replaying the record has just applied
// the records before it, so its own copy of each unit must give the same
// digests: the first one that does not is kept as the divergence, named by
// tick, owner, unit, component and field. Every peer registers the stream
// (the root's streams stand for the same members everywhere) and checks
// what arrives; only a peer with the check on records, so frames of a peer
// without it are byte for byte what they were. Nothing is recorded or
// compared once the battle is finished: its end stops units on their
// owner's peer alone.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/sync/SyncContext.h"
#include "battle/common/sync/Wrapper.h"
#include "battle/trusted/world/WorldServiceWrappers.h"
#include "core/ids/ID.h"

namespace Shared::Battle::Trusted {

class TrustedLogic;
class IUnitImpl;

// The first object a peer replayed otherwise than its owner had it.
struct SyncDivergence {
  // The owner's tick the record was made at, and this peer's at its replay.
  int32_t OwnerTick = 0;
  int32_t ReplayTick = 0;
  Common::PlayerRole Owner;
  // "unit 1001 (Warden)".
  std::string Object;
  // The component's type name, or the position component's; empty when
  // the object is missing here or the states differ in length only.
  std::string Component;
  std::string Field;
  // What differs, for a person: "differs (its bytes here: 0x78 0x00)",
  // "missing here".
  std::string What;

  // "tick 12 of peer [role(2;1)], unit 1002 (Archer), UnitHealthComponent,
  // field MaxHp: differs (its bytes here: 0x78 0x00) (replayed at tick 13)".
  std::string ToString() const;
};

// One unit's replicated state as the check reads it: its bytes and, for
// each part of them (a component's start, each field), where it starts.
struct SyncObjectState {
  struct Span {
    std::string Component;
    std::string Field;
    int32_t Start = 0;
  };
  std::vector<uint8_t> Bytes;
  std::vector<Span> Spans;

  static SyncObjectState Of(IUnitImpl& unit);
  // FNV-1a over the bytes: the same on every peer and compiler.
  uint64_t Digest() const;
  // One digest per span, in span order.
  std::vector<uint16_t> SpanDigests() const;
  // The span's bytes, from its start to the next span's.
  std::pair<int32_t, int32_t> SpanRange(size_t index) const;
};

class WrapperISyncCheck final : public LogicSynchronizer::Wrapper<LogicSynchronizer::VoidKey>,
                                public LogicSynchronizer::ILogicStream {
 public:
  // Told every state the check records (the owner's side) and every state
  // it replays (the other peers'): what a test compares sequence by
  // sequence. `owner` is the unit's owner, `tick` the owner's tick.
  using StateObserver = std::function<void(bool recorded, Common::PlayerRole owner, int32_t tick, EntityId unit,
                                           const SyncObjectState& state)>;

  WrapperISyncCheck(TrustedLogic& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
                    SenderRoleProvider sender);

  void SetEnabled(bool enabled) { mEnabled = enabled; }
  bool Enabled() const { return mEnabled; }
  void SetStateObserver(StateObserver observer) { mObserver = std::move(observer); }
  // The first divergence found; none while every replay held.
  const std::optional<SyncDivergence>& FirstDivergence() const { return mFirst; }

  // The send step, before the frame is flushed: the record of this tick's
  // owned units (nothing when the check is off).
  void Record();
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

 private:
  void Diverged(SyncDivergence divergence);

  TrustedLogic& mWorld;
  const SenderRoleProvider mSender;
  LogicSynchronizer::StreamId mCheck_Stream;
  bool mEnabled = false;
  StateObserver mObserver;
  std::optional<SyncDivergence> mFirst;
};

}  // namespace Shared::Battle::Trusted
