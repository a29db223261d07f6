/*
 * Keeps copies of ability sets in step between peers as serialized bytes. Record compares each
 * owned hero's state with the bytes noted on its previous run and streams the ones that differ.
 * Receive reads that stream in the same layout, loads the states its sender may speak for, and
 * notes them in mReceived. Restore later puts those noted bytes back on copies that have drifted.
 * What Record writes and what Receive reads must change together, because the layout carries no
 * lengths or markers to recover by.
 */
#include "battle/trusted/world/AbilitySetReplication.h"

#include <exception>
#include <string>
#include <utility>

#include "battle/common/units/AbilitySetComponents.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/world/ClientDB.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "core/bytes/ByteArray.h"
#include "log/Log.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"

namespace Shared::Battle::Trusted {

using LogicSynchronizer::BufferDataReader;
using LogicSynchronizer::Session;
using LogicSynchronizer::StreamId;

WrapperIAbilitySetStates::WrapperIAbilitySetStates(
    TrustedLogic& world, LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
    SenderRoleProvider sender)
    : Wrapper(context, {}), mWorld(world), mSender(std::move(sender)) {
  mStates_Stream = Context->NewDataStream(this);
}

Common::AbilitySetComponent* WrapperIAbilitySetStates::ReplicatedSet(IUnitImpl& unit) {
  auto* set = dynamic_cast<Common::AbilitySetComponent*>(unit.AbilitySet());
  // A set that is not serializable counts as no set, so it is neither sent nor overwritten.
  return set != nullptr && set->Serializable() ? set : nullptr;
}

std::vector<uint8_t> WrapperIAbilitySetStates::StateOf(Common::AbilitySetComponent& set) {
  Serializer::Extensions::Pool::DataWriterWithPool writer;
  set.ReadWriteFull(writer);
  int32_t size = 0;
  const std::vector<uint8_t>& bytes = writer.Writer.ShowByteDataUnsafe(size);
  // Only the first `size` bytes are the state. They are copied out because the buffer belongs to
  // the local writer.
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + size);
}

bool WrapperIAbilitySetStates::Apply(Common::AbilitySetComponent& set, const std::vector<uint8_t>& state,
                                     int32_t unitId) {
  Serializer::Extensions::Pool::DataReaderWithPool reader;
  reader.Reset(Shared::ByteArray::Allocate(state, 0, int32_t(state.size())));
  try {
    // A bad state raises before the set changes.
    set.ReadWriteFull(reader);
  } catch (const std::exception& e) {
    Log::e("The ability set state of unit {0} is not taken: {1}", unitId, std::string(e.what()));
    return false;
  }
  return true;
}

void WrapperIAbilitySetStates::Record() {
  if (mWorld.IsFinished()) return;
  std::vector<std::pair<int32_t, Common::AbilitySetComponent*>> changed;
  // Built anew on each run, so a unit that is gone or no longer owned drops out and is sent in
  // full if it comes back.
  std::map<int32_t, std::vector<uint8_t>> sent;
  for (IUnitImpl* unit : mWorld.Selector().Units()) {
    if (unit == nullptr || !mWorld.IsObjectOwner(unit->Role())) continue;
    Common::AbilitySetComponent* set = ReplicatedSet(*unit);
    if (set == nullptr) continue;
    const int32_t id = unit->Id().mId;
    std::vector<uint8_t> state = StateOf(*set);
    const auto last = mSent.find(id);
    if (last == mSent.end() || last->second != state) changed.emplace_back(id, set);
    sent.emplace(id, std::move(state));
  }
  // Must come before the early return below, or entries of vanished units would linger whenever
  // nothing else changed.
  mSent.swap(sent);
  if (changed.empty()) return;
  Session session = Context->Send(mStates_Stream);
  // Disposes the session on leaving the function, also when writing a state throws.
  struct Closer {
    Session& s;
    ~Closer() { s.Dispose(); }
  } closer{session};
  LogicSynchronizer::BufferDataWriter& writer = session.Writer();
  // Two changed heroes 7 and 9 give: 2, 7, state of 7, 9, state of 9.
  writer.AddInt32(int32_t(changed.size()));
  // Each state inline, in its own form (its values only, no byte array
  // that the frame would merely view).
  for (const auto& [id, set] : changed) {
    writer.AddInt32(id);
    set->ReadWriteFull(writer);
  }
}

void WrapperIAbilitySetStates::Restore(PlayerRole sender) {
  const Common::BattleTopology* topology = mWorld.Topology();
  if (topology == nullptr) return;
  for (auto it = mReceived.begin(); it != mReceived.end();) {
    IUnitImpl* unit = mWorld.FindUnitImpl(EntityId(it->first));
    if (unit == nullptr) {
      it = mReceived.erase(it);
      continue;
    }
    Common::AbilitySetComponent* set = ReplicatedSet(*unit);
    // The comparison stands last because it serializes the whole set; the cheaper ownership checks
    // rule out most work first.
    if (set != nullptr && !mWorld.IsObjectOwner(unit->Role()) &&
        PeerOwnership::IsObjectOwner(*topology, mWorld.ClientDB(), sender, unit->Role()) &&
        StateOf(*set) != it->second) {
      Apply(*set, it->second, it->first);
    }
    ++it;
  }
}

bool WrapperIAbilitySetStates::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId != mStates_Stream) {
    Log::e("Wrong streamId!");
    return false;
  }
  // Without a sender the entries are still read, but none is applied.
  const std::optional<PlayerRole> sender = mSender ? mSender() : std::nullopt;
  const Common::BattleTopology* topology = mWorld.Topology();
  const int32_t count = reader.ReadInt32();
  if (count < 0) throw LogicSynchronizer::SynchronizationException("Ability set states of a negative count");
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = reader.ReadInt32();
    IUnitImpl* unit = mWorld.FindUnitImpl(EntityId(id));
    Common::AbilitySetComponent* set = unit != nullptr ? ReplicatedSet(*unit) : nullptr;
    // Only the unit's owner speaks for its set; another's state is read
    // past. A bad state raises before the set changes: the frame fails.
    if (set == nullptr || mWorld.IsObjectOwner(unit->Role()) || !sender.has_value() || topology == nullptr ||
        !PeerOwnership::IsObjectOwner(*topology, mWorld.ClientDB(), *sender, unit->Role())) {
      // States have no length prefix, so a skipped one must be parsed in full to reach the next
      // id.
      Common::AbilitySetStateData skipped;
      skipped.Serialize(reader);
      continue;
    }
    set->ReadWriteFull(reader);
    // Noted as StateOf writes it, the same form Restore compares against.
    mReceived[id] = StateOf(*set);
  }
  return true;
}

}  // namespace Shared::Battle::Trusted
