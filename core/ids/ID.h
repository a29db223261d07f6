#pragma once

// Typed ids: one signed integer tagged with the kind of thing it names, so an
// entity id cannot be passed where an item id is expected. Four widths of one
// design; the minimum of the width is the invalid id, the default (0) is a
// valid one. Id sources hand out new ids with one atomic add of a stride.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

namespace Shared {

namespace IdDetail {

// Everything the four widths share. TSelf is the id type, TRaw its integer.
template <class TSelf, class TRaw>
class TypedId {
 public:
  using RawType = TRaw;
  static constexpr TRaw InvalidRaw = std::numeric_limits<TRaw>::min();

  TRaw mId = 0;

  constexpr TypedId() = default;
  constexpr explicit TypedId(TRaw id) : mId(id) {}

  constexpr bool IsValid() const { return mId != InvalidRaw; }
  constexpr TRaw SerializeTo() const { return mId; }
  static constexpr TSelf DeserializeFrom(TRaw id) { return TSelf(id); }

  // Raw value plus shift, wrapped to the width; the invalid id stays invalid.
  friend constexpr TSelf operator+(const TSelf& id, int32_t shift) {
    if (!id.IsValid()) return id;
    return TSelf(Wrap(static_cast<int64_t>(shift), id.mId));
  }

  // Raw value plus one, wrapped; the invalid id gives the invalid id.
  static constexpr TSelf Inc(const TSelf& val) {
    if (!val.IsValid()) return TSelf(InvalidRaw);
    return TSelf(Wrap(1, val.mId));
  }

  static constexpr TSelf Max(const TSelf& l, const TSelf& r) { return l.mId >= r.mId ? l : r; }

  constexpr bool Equals(const TSelf& other) const { return mId == other.mId; }
  // Anything that is not an id of exactly this type is not equal, a plain
  // integer of the same value included.
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, TSelf>)
  constexpr bool Equals(const U&) const {
    return false;
  }

  constexpr int32_t GetHashCode() const {
    if constexpr (sizeof(TRaw) == 8) {
      const uint64_t bits = static_cast<uint64_t>(mId);
      return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
    } else {
      return static_cast<int32_t>(mId);
    }
  }

  // 32- and 64-bit: -1, 0 or 1. 16- and 8-bit: the difference in 32 bits.
  constexpr int32_t CompareTo(const TSelf& other) const {
    if constexpr (sizeof(TRaw) >= 4) {
      return mId < other.mId ? -1 : (mId > other.mId ? 1 : 0);
    } else {
      return static_cast<int32_t>(mId) - static_cast<int32_t>(other.mId);
    }
  }

  // "Invalid", or the raw value in decimal.
  std::string ToString() const { return IsValid() ? std::to_string(mId) : std::string("Invalid"); }

  friend constexpr bool operator==(const TSelf& l, const TSelf& r) { return l.mId == r.mId; }
  friend constexpr bool operator!=(const TSelf& l, const TSelf& r) { return l.mId != r.mId; }
  friend constexpr bool operator<(const TSelf& l, const TSelf& r) { return l.mId < r.mId; }
  friend constexpr bool operator>(const TSelf& l, const TSelf& r) { return l.mId > r.mId; }
  friend constexpr bool operator<=(const TSelf& l, const TSelf& r) { return l.mId <= r.mId; }
  friend constexpr bool operator>=(const TSelf& l, const TSelf& r) { return l.mId >= r.mId; }

 private:
  static constexpr TRaw Wrap(int64_t add, TRaw value) {
    using U = std::make_unsigned_t<TRaw>;
    return static_cast<TRaw>(static_cast<U>(static_cast<U>(value) + static_cast<U>(add)));
  }
};

// The counter of a source: one atomic add with full ordering per new id.
template <class TCounter>
class IdCounter {
  // Unsigned so that the wrap on overflow is defined; the bits are those of
  // the two's-complement sum.
  using U = std::make_unsigned_t<TCounter>;

 public:
  IdCounter(TCounter prevId, TCounter stride) : mId(static_cast<U>(prevId)), mStride(stride) {}
  TCounter Next() {
    return static_cast<TCounter>(mId.fetch_add(static_cast<U>(mStride), std::memory_order_seq_cst) +
                                 static_cast<U>(mStride));
  }
  TCounter Last() const { return static_cast<TCounter>(mId.load(std::memory_order_seq_cst)); }
  TCounter Stride() const { return mStride; }

 private:
  std::atomic<U> mId;
  const TCounter mStride;
};

}  // namespace IdDetail

template <class T>
class IDSource {
 public:
  virtual ~IDSource() = default;
  virtual int32_t GenNewId() = 0;
};
template <class T>
class IDLongSource {
 public:
  virtual ~IDLongSource() = default;
  virtual int64_t GenNewId() = 0;
};
template <class T>
class IDShortSource {
 public:
  virtual ~IDShortSource() = default;
  virtual int16_t GenNewId() = 0;
};
template <class T>
class IDSByteSource {
 public:
  virtual ~IDSByteSource() = default;
  virtual int8_t GenNewId() = 0;
};

template <class T>
class ID final : public IdDetail::TypedId<ID<T>, int32_t> {
  using Base = IdDetail::TypedId<ID<T>, int32_t>;

 public:
  static const ID Invalid;

  constexpr ID() = default;
  constexpr explicit ID(int32_t id) : Base(id) {}
  explicit ID(IDSource<T>& source) : Base(source.GenNewId()) {}
};
template <class T>
constexpr ID<T> ID<T>::Invalid{std::numeric_limits<int32_t>::min()};

template <class T>
class IDLong final : public IdDetail::TypedId<IDLong<T>, int64_t> {
  using Base = IdDetail::TypedId<IDLong<T>, int64_t>;

 public:
  static const IDLong Invalid;

  constexpr IDLong() = default;
  constexpr explicit IDLong(int64_t id) : Base(id) {}
  explicit IDLong(IDLongSource<T>& source) : Base(source.GenNewId()) {}
};
template <class T>
constexpr IDLong<T> IDLong<T>::Invalid{std::numeric_limits<int64_t>::min()};

template <class T>
class IDShort final : public IdDetail::TypedId<IDShort<T>, int16_t> {
  using Base = IdDetail::TypedId<IDShort<T>, int16_t>;

 public:
  static const IDShort Invalid;

  constexpr IDShort() = default;
  constexpr explicit IDShort(int16_t id) : Base(id) {}
  explicit IDShort(IDShortSource<T>& source) : Base(source.GenNewId()) {}
};
template <class T>
constexpr IDShort<T> IDShort<T>::Invalid{std::numeric_limits<int16_t>::min()};

template <class T>
class IDSByte final : public IdDetail::TypedId<IDSByte<T>, int8_t> {
  using Base = IdDetail::TypedId<IDSByte<T>, int8_t>;

 public:
  static const IDSByte Invalid;

  constexpr IDSByte() = default;
  constexpr explicit IDSByte(int8_t id) : Base(id) {}
  explicit IDSByte(IDSByteSource<T>& source) : Base(source.GenNewId()) {}
};
template <class T>
constexpr IDSByte<T> IDSByte<T>::Invalid{std::numeric_limits<int8_t>::min()};

// Sources: ids run prevId + stride, prevId + 2 * stride, ...; the counter
// wraps unchecked and may hand out the invalid value. GenNewId is reached
// through the source interface only. Safe to call from any number of threads.
template <class T>
class IDSourceImpl final : public IDSource<T> {
 public:
  IDSourceImpl(int32_t prevId, int32_t stride) : mCounter(prevId, stride) {}

 private:
  int32_t GenNewId() override { return mCounter.Next(); }
  IdDetail::IdCounter<int32_t> mCounter;
};

template <class T>
class IDLongSourceImpl final : public IDLongSource<T> {
 public:
  IDLongSourceImpl(int64_t prevId, int64_t stride) : mCounter(prevId, stride) {}

 private:
  int64_t GenNewId() override { return mCounter.Next(); }
  IdDetail::IdCounter<int64_t> mCounter;
};

// A 32-bit counter; the id is its low 16 bits.
template <class T>
class IDShortSourceImpl final : public IDShortSource<T> {
 public:
  IDShortSourceImpl(int32_t prevId, int32_t stride) : mCounter(prevId, stride) {}

 private:
  int16_t GenNewId() override { return static_cast<int16_t>(static_cast<uint16_t>(mCounter.Next())); }
  IdDetail::IdCounter<int32_t> mCounter;
};

// A 32-bit counter; the id is its low 8 bits.
template <class T>
class IDSByteSourceImpl final : public IDSByteSource<T> {
 public:
  IDSByteSourceImpl(int32_t prevId, int32_t stride) : mCounter(prevId, stride) {}

 private:
  int8_t GenNewId() override { return static_cast<int8_t>(static_cast<uint8_t>(mCounter.Next())); }
  IdDetail::IdCounter<int32_t> mCounter;
};

}  // namespace Shared

template <class T>
struct std::hash<Shared::ID<T>> {
  size_t operator()(const Shared::ID<T>& id) const noexcept { return static_cast<uint32_t>(id.GetHashCode()); }
};
template <class T>
struct std::hash<Shared::IDLong<T>> {
  size_t operator()(const Shared::IDLong<T>& id) const noexcept { return std::hash<int64_t>()(id.mId); }
};
template <class T>
struct std::hash<Shared::IDShort<T>> {
  size_t operator()(const Shared::IDShort<T>& id) const noexcept { return static_cast<uint32_t>(id.GetHashCode()); }
};
template <class T>
struct std::hash<Shared::IDSByte<T>> {
  size_t operator()(const Shared::IDSByte<T>& id) const noexcept { return static_cast<uint32_t>(id.GetHashCode()); }
};
