/*
 * Hashes the state of the units a peer owns into a record and, where that record arrives, hashes
 * the local copies of the same units and compares. Both sides build the state through
 * SyncObjectState::Of, so equal states give equal digests. Record writes and Receive reads one
 * sequence: tick, count, then id, whole digest and part digests per unit; a change to one side
 * needs the same change on the other. The whole digest decides whether a unit differs, and the
 * part digests only locate the place. After the first divergence is stored, records are still read
 * through but no longer compared.
 */
#include "battle/trusted/world/SyncCheck.h"

#include <cstdio>
#include <utility>

#include "battle/common/entities/IEntityModel.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "core/TypeName.h"
#include "log/Log.h"
#include "serializer/extensions/DataWriterWithPool.h"

namespace Shared::Battle::Trusted {

using LogicSynchronizer::BufferDataReader;
using LogicSynchronizer::Session;
using LogicSynchronizer::StreamId;

namespace {

constexpr uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

uint64_t Fnv(const uint8_t* data, size_t size) {
  uint64_t hash = FNV_OFFSET;
  for (size_t i = 0; i < size; ++i) {
    // The xor comes before the multiplication, as FNV-1a requires, and the unsigned product wraps
    // modulo 2^64. Empty input returns FNV_OFFSET, so an empty part still has a digest that is
    // equal on both sides.
    hash ^= data[i];
    hash *= FNV_PRIME;
  }
  return hash;
}

std::string UnitName(IUnitImpl& unit) {
  const std::string name = unit.Name();
  return "unit " + std::to_string(unit.Id().mId) + (name.empty() ? std::string() : " (" + name + ")");
}

// Where each part of one unit's state starts, as its writer names them.
class SpanMarks final : public Serializer::IFieldMarks {
 public:
  SpanMarks(Serializer::Extensions::Pool::DataWriterWithPool& writer, std::vector<SyncObjectState::Span>& spans)
      : mWriter(writer), mSpans(spans) {
    // The writer keeps a bare pointer to this object, hence the deleted copies and the reset in
    // the destructor; the writer must outlive the marks.
    mWriter.SetFieldMarks(this);
  }
  ~SpanMarks() { mWriter.SetFieldMarks(nullptr); }
  SpanMarks(const SpanMarks&) = delete;
  SpanMarks& operator=(const SpanMarks&) = delete;
  void Component(std::string name) {
    mComponent = std::move(name);
    // A component opens with a span of empty field name. If its first field starts at the same
    // byte, say 10, this span covers 10 to 10 and holds no bytes; otherwise it covers what is
    // written before the first field.
    mSpans.push_back({mComponent, std::string(), mWriter.ByteSize()});
  }
  void Field(const char* name) override { mSpans.push_back({mComponent, name, mWriter.ByteSize()}); }

 private:
  Serializer::Extensions::Pool::DataWriterWithPool& mWriter;
  std::vector<SyncObjectState::Span>& mSpans;
  std::string mComponent;
};

std::string BytesText(const std::vector<uint8_t>& bytes, int32_t from, int32_t to) {
  std::string text;
  // A range of 20 bytes prints its first 16 and then " ...". An empty range gives "no bytes".
  constexpr int32_t SHOWN = 16;
  for (int32_t i = from; i < to && i < from + SHOWN; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s0x%02x", text.empty() ? "" : " ", bytes[size_t(i)]);
    text += hex;
  }
  if (to - from > SHOWN) text += " ...";
  return text.empty() ? std::string("no bytes") : text;
}

}  // namespace

std::string SyncDivergence::ToString() const {
  std::string text = "tick " + std::to_string(OwnerTick) + " of peer " + Owner.ToString() + ", " + Object;
  if (!Component.empty()) text += ", " + Component;
  if (!Field.empty()) text += ", field " + Field;
  text += ": " + What + " (replayed at tick " + std::to_string(ReplayTick) + ")";
  return text;
}

SyncObjectState SyncObjectState::Of(IUnitImpl& unit) {
  SyncObjectState state;
  Serializer::Extensions::Pool::DataWriterWithPool writer;
  {
    // The inner block ends the marks' life before the bytes are taken out, so the writer is
    // detached while it still exists.
    SpanMarks marks(writer, state.Spans);
    if (Common::IChangeableComponentManagerEx* components = unit.ChangeableComponents()) {
      // The walk of the full state, one component at a time.
      for (Common::IChangeableComponent* component : components->Components()) {
        // A skipped component adds neither bytes nor spans. If it were locked on one peer only,
        // the digests and the number of parts would no longer match.
        if (component == nullptr || component->LockSerialization()) continue;
        marks.Component(Shared::TypeNameOf(typeid(*component)));
        component->ReadWriteFull(writer);
      }
    }
    if (Common::IPositionComponent* position = unit.BaseUnit().PositionComponent()) {
      marks.Component(Shared::TypeNameOf(typeid(*position)));
      position->Serialize(writer);
    }
  }
  int32_t size = 0;
  const std::vector<uint8_t>& bytes = writer.Writer.ShowByteDataUnsafe(size);
  // Only the first `size` bytes belong to the state. They are copied because the writer and its
  // buffer end with this function, while the spans' offsets go on pointing into Bytes.
  state.Bytes.assign(bytes.begin(), bytes.begin() + size);
  return state;
}

uint64_t SyncObjectState::Digest() const { return Fnv(Bytes.data(), Bytes.size()); }

std::pair<int32_t, int32_t> SyncObjectState::SpanRange(size_t index) const {
  const int32_t from = Spans[index].Start;
  // The last span has no successor and runs to the end of the bytes. With starts 0, 4, 6 and 9
  // bytes in all, the ranges are 0-4, 4-6 and 6-9. The index must be below Spans.size().
  const int32_t to = index + 1 < Spans.size() ? Spans[index + 1].Start : int32_t(Bytes.size());
  return {from, to};
}

std::vector<uint16_t> SyncObjectState::SpanDigests() const {
  std::vector<uint16_t> digests;
  digests.reserve(Spans.size());
  for (size_t i = 0; i < Spans.size(); ++i) {
    const auto [from, to] = SpanRange(i);
    const uint64_t hash = Fnv(Bytes.data() + from, size_t(to - from));
    // Folds the four 16-bit quarters of the hash into one by xor, so all 64 bits count. Two
    // different parts can still fold to the same value, which is why Receive has a case for states
    // that differ while every part agrees.
    digests.push_back(uint16_t((hash >> 48) ^ (hash >> 32) ^ (hash >> 16) ^ hash));
  }
  return digests;
}

WrapperISyncCheck::WrapperISyncCheck(TrustedLogic& world,
                                     LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
                                     SenderRoleProvider sender)
    : Wrapper(context, {}), mWorld(world), mSender(std::move(sender)) {
  // The stream is created whether or not the check is enabled, so a peer that does not record can
  // still receive.
  mCheck_Stream = Context->NewDataStream(this);
}

void WrapperISyncCheck::Record() {
  // A finished world simulates nothing more: the states its end leaves are
  // no replayed calls (the finish stops the owner's units only).
  if (!mEnabled || mWorld.IsFinished()) return;
  // The owned units are collected first because their count goes into the record ahead of them.
  std::vector<IUnitImpl*> owned;
  for (IUnitImpl* unit : mWorld.Selector().Units()) {
    if (unit != nullptr && mWorld.IsObjectOwner(unit->Role())) owned.push_back(unit);
  }
  const int32_t tick = mWorld.TickId().mId;
  Session session = Context->Send(mCheck_Stream);
  struct Closer {
    Session& s;
    // Disposes the session on every way out, including an exception thrown while a state is being
    // built or written.
    ~Closer() { s.Dispose(); }
  } closer{session};
  LogicSynchronizer::BufferDataWriter& writer = session.Writer();
  writer.AddInt32(tick);
  writer.AddInt32(int32_t(owned.size()));
  for (IUnitImpl* unit : owned) {
    const SyncObjectState state = SyncObjectState::Of(*unit);
    if (mObserver) mObserver(true, mWorld.WorldRole(), tick, unit->Id(), state);
    writer.AddInt32(unit->Id().mId);
    writer.AddUInt64(state.Digest());
    std::vector<uint16_t> spans = state.SpanDigests();
    writer.AddArray(spans, nullptr);
  }
}

bool WrapperISyncCheck::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId != mCheck_Stream) {
    Log::e("Wrong streamId!");
    return false;
  }
  const std::optional<Common::PlayerRole> sender = mSender ? mSender() : std::nullopt;
  const int32_t tick = reader.ReadInt32();
  const int32_t count = reader.ReadInt32();
  // The count comes from another peer; a negative one would otherwise skip the loop and pass as an
  // empty record.
  if (count < 0) throw LogicSynchronizer::SynchronizationException("A sync check of a negative count");
  for (int32_t i = 0; i < count; ++i) {
    // The unit's whole entry is read before any `continue`, so that the reader stands at the next
    // unit's id whichever way this one is left.
    const EntityId id(reader.ReadInt32());
    uint64_t digest = 0;
    reader.Add(digest);
    std::vector<uint16_t> spans;
    reader.AddArray(spans, nullptr);
    if (mWorld.IsFinished()) continue;
    SyncDivergence divergence;
    divergence.OwnerTick = tick;
    divergence.ReplayTick = mWorld.TickId().mId;
    divergence.Owner = sender.value_or(Common::PlayerRole::InvalidRole);
    divergence.Object = "unit " + std::to_string(id.mId);
    IUnitImpl* unit = mWorld.FindUnitImpl(id);
    // A missing unit is reported only while no divergence is stored; later ones are passed over
    // without a log line.
    if (unit == nullptr && mFirst) continue;
    if (unit == nullptr) {
      divergence.What = "missing here";
      Diverged(std::move(divergence));
      continue;
    }
    // The state is built even after a divergence, so the observer goes on seeing each replayed
    // unit that exists here.
    const SyncObjectState state = SyncObjectState::Of(*unit);
    if (mObserver) mObserver(false, divergence.Owner, tick, id, state);
    if (mFirst || state.Digest() == digest) continue;
    divergence.Object = UnitName(*unit);
    const std::vector<uint16_t> own = state.SpanDigests();
    // Finds the first part whose digest differs: own {7, 9, 4} against {7, 8, 4} stops at 1, and
    // span 1 names the component and field. If one list is only the beginning of the other, the
    // loop runs off the shorter one and the part counts are reported instead.
    size_t at = 0;
    while (at < own.size() && at < spans.size() && own[at] == spans[at]) ++at;
    if (at < own.size() && at < spans.size()) {
      const auto [from, to] = state.SpanRange(at);
      divergence.Component = state.Spans[at].Component;
      divergence.Field = state.Spans[at].Field;
      divergence.What = "differs (its bytes here: " + BytesText(state.Bytes, from, to) + ")";
    } else if (own.size() != spans.size()) {
      divergence.What = "the state has " + std::to_string(own.size()) + " parts here, " +
                        std::to_string(spans.size()) + " at its owner";
    } else {
      divergence.What = "the state differs (every part's own digest agrees)";
    }
    Diverged(std::move(divergence));
  }
  return true;
}

void WrapperISyncCheck::Diverged(SyncDivergence divergence) {
  Log::e("Sync check: {0}", divergence.ToString());
  // Assigns without a test because both callers get here only while mFirst is empty; that keeps
  // the first divergence.
  mFirst = std::move(divergence);
}

}  // namespace Shared::Battle::Trusted
