#pragma once

// Stream ids and the keys that name a sync context among its siblings. A
// key is the same on every peer (every peer builds the same tree from the
// same replicated events), so a context is found on another peer by its
// path of keys from the root. Keys travel as the element buffer's typed
// elements: one element per primitive value.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "battle/common/data/EntityIds.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/sync/ICause.h"
#include "core/Exceptions.h"
#include "core/ids/ID.h"
#include "serializer/extensions/BufferSerializers.h"

namespace Shared::LogicSynchronizer {

using Serializer::BufferDataReader;
using Serializer::BufferDataWriter;
using CausePtr = std::shared_ptr<const Battle::Common::ICause>;
using Battle::Common::EntityId;
using Battle::Common::PlayerRole;

// A recording or a stream registration that does not fit the frame's
// 16-bit fields, or a value the record writer could not write; the call it
// belongs to does not happen.
class SyncRecordException : public std::runtime_error {
 public:
  explicit SyncRecordException(const std::string& message) : std::runtime_error(message) {}
};

// A received frame that cannot be applied.
class SynchronizationException : public std::runtime_error {
 public:
  explicit SynchronizationException(const std::string& message) : std::runtime_error(message) {}
};

class StreamId {
 public:
  constexpr StreamId() = default;
  constexpr explicit StreamId(uint16_t id) : Id(id) {}
  uint16_t Id = 0;
  friend constexpr bool operator==(StreamId a, StreamId b) { return a.Id == b.Id; }
  friend constexpr bool operator!=(StreamId a, StreamId b) { return a.Id != b.Id; }
  int32_t GetHashCode() const { return Id; }
};

struct SynchronizerConsts {
  static constexpr StreamId AddContextStreamId{0};
  static constexpr StreamId RemoveContextStreamId{1};
};

struct StreamIdExtensions {
  static void AddStreamId(BufferDataWriter& writer, StreamId id) { writer.AddUInt16(id.Id); }
  static StreamId ReadStreamId(BufferDataReader& reader) { return StreamId(reader.ReadUInt16()); }
};

// Writes a cause as a model (its index in the writer's factory, -1 for
// none, then its fields); a cause without an index fails the recording.
void WriteCause(BufferDataWriter& writer, const CausePtr& cause);
CausePtr ReadCause(BufferDataReader& reader);

class ByteKey {
 public:
  constexpr ByteKey() = default;
  constexpr ByteKey(uint8_t key) : mKey(key) {}  // NOLINT: keys are built from their values
  uint8_t mKey = 0;
  friend constexpr bool operator==(ByteKey a, ByteKey b) { return a.mKey == b.mKey; }
  int32_t GetHashCode() const { return mKey; }
  std::string ToString() const { return std::to_string(mKey); }
  void WriteTo(BufferDataWriter& writer) const { writer.AddByte(mKey); }
  void ReadFrom(BufferDataReader& reader) { mKey = reader.ReadByte(); }
};

class IntKey {
 public:
  constexpr IntKey() = default;
  constexpr IntKey(int32_t key) : mKey(key) {}  // NOLINT
  int32_t mKey = 0;
  friend constexpr bool operator==(IntKey a, IntKey b) { return a.mKey == b.mKey; }
  int32_t GetHashCode() const { return mKey; }
  std::string ToString() const { return std::to_string(mKey); }
  void WriteTo(BufferDataWriter& writer) const { writer.AddInt32(mKey); }
  void ReadFrom(BufferDataReader& reader) { mKey = reader.ReadInt32(); }
};

// The key of the root and the child key of leaf contexts: never written.
class VoidKey {
 public:
  friend constexpr bool operator==(VoidKey, VoidKey) { return true; }
  int32_t GetHashCode() const { return 0; }
  std::string ToString() const { return "<void>"; }
  void WriteTo(BufferDataWriter&) const { throw InvalidOperationException(); }
  void ReadFrom(BufferDataReader&) { throw InvalidOperationException(); }
};

template <class T>
class IDKey {
 public:
  constexpr IDKey() = default;
  constexpr IDKey(ID<T> key) : mKey(key) {}  // NOLINT: converts from the id
  ID<T> mKey;
  friend constexpr bool operator==(const IDKey& a, const IDKey& b) { return a.mKey == b.mKey; }
  int32_t GetHashCode() const { return mKey.GetHashCode(); }
  std::string ToString() const { return mKey.ToString(); }
  void WriteTo(BufferDataWriter& writer) const { writer.AddInt32(mKey.SerializeTo()); }
  void ReadFrom(BufferDataReader& reader) { mKey = ID<T>::DeserializeFrom(reader.ReadInt32()); }
};

// A unit's key: its cause when it has one (a summoned unit: peers that gave
// it different entity ids still match it), else its entity id. The role
// is carried for the owner's use and never compared or written.
class IDEntityKey {
 public:
  IDEntityKey() = default;
  IDEntityKey(CausePtr cause, EntityId key, PlayerRole role) : mKey(key), mCause(std::move(cause)), mRole(role) {}
  IDEntityKey(EntityId key, PlayerRole role) : mKey(key), mRole(role) {}

  PlayerRole Role() const { return mRole; }
  const CausePtr& Cause() const { return mCause; }
  EntityId Key() const { return mKey; }

  friend bool operator==(const IDEntityKey& a, const IDEntityKey& b) {
    if (a.mCause) return b.mCause && (a.mCause == b.mCause || a.mCause->Equals(*b.mCause));
    return a.mKey == b.mKey;
  }
  int32_t GetHashCode() const { return mCause ? mCause->GetHashCode() : mKey.GetHashCode(); }
  std::string ToString() const { return mCause ? mCause->ToString() : mKey.ToString(); }
  void WriteTo(BufferDataWriter& writer) const {
    WriteCause(writer, mCause);
    writer.AddInt32(mKey.SerializeTo());
  }
  void ReadFrom(BufferDataReader& reader) {
    mCause = ReadCause(reader);
    mKey = EntityId::DeserializeFrom(reader.ReadInt32());
    mRole = PlayerRole();
  }

  EntityId mKey;
  CausePtr mCause;
  PlayerRole mRole;
};

// How a context handles one key type: hash, equality, text and wire form.
// Key classes give them as members; a cause (a reference key) has its own.
template <class TKey>
struct SyncKeyTraits {
  static size_t Hash(const TKey& key) { return static_cast<uint32_t>(key.GetHashCode()); }
  static bool Equal(const TKey& a, const TKey& b) { return a == b; }
  static std::string ToString(const TKey& key) { return key.ToString(); }
  static void Write(BufferDataWriter& writer, const TKey& key) { key.WriteTo(writer); }
  static void Read(BufferDataReader& reader, TKey& key) { key.ReadFrom(reader); }
};

template <>
struct SyncKeyTraits<CausePtr> {
  static size_t Hash(const CausePtr& key) { return key ? static_cast<uint32_t>(key->GetHashCode()) : 0u; }
  static bool Equal(const CausePtr& a, const CausePtr& b) {
    if (a == b) return true;
    return a && b && a->Equals(*b);
  }
  static std::string ToString(const CausePtr& key) { return key ? key->ToString() : std::string("null"); }
  static void Write(BufferDataWriter& writer, const CausePtr& key) { WriteCause(writer, key); }
  static void Read(BufferDataReader& reader, CausePtr& key) { key = ReadCause(reader); }
};

template <class TKey>
struct SyncKeyHash {
  size_t operator()(const TKey& key) const { return SyncKeyTraits<TKey>::Hash(key); }
};
template <class TKey>
struct SyncKeyEqual {
  bool operator()(const TKey& a, const TKey& b) const { return SyncKeyTraits<TKey>::Equal(a, b); }
};

}  // namespace Shared::LogicSynchronizer
