#pragma once

// One typed element of a memory buffer: a type byte (kind in the high
// nibble, a parameter in the low nibble that carries small values or a size
// class), 64 value bits and, for the array and buffer kinds, an object.
//
// An element is a plain value: copying it adds no reference. The element
// sitting in a buffer owns one reference of its nested holder or counted
// array; whoever pops it takes that over and hands it on (AsBuffer,
// AsAbstractArray) or drops it (Clear). The array of an Array element is
// not counted: it belongs to whoever pushed it (or to the bytes the buffer
// was decoded from, or to the buffer for a copied block) and must stay
// unchanged while the element is in use.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes/ByteArraySegment.h"
#include "core/bytes/ByteSinks.h"

namespace Shared::Buffer {

enum class BufferElementType : uint8_t {
  Unknown = 0,
  Bool = 1,
  Byte = 2,
  UInt16 = 3,
  Int32 = 4,
  Int64 = 5,
  Single = 6,
  Double = 7,
  Buffer = 8,
  Array = 9,
  AbstractArray = 10,
};

std::string_view ToString(BufferElementType type);

class IMemoryBuffer;
class IMemoryBufferHolder;
class MemoryBuffer;

namespace ElementDetail {
constexpr int32_t VARIABLE = -1;  // Buffer, Array, AbstractArray
constexpr int32_t INVALID = -2;   // not an element

// Payload bytes after the type byte of the fixed-size kinds.
constexpr int32_t ComputePayload(uint8_t type) {
  const int32_t param = type & 15;
  switch (type >> 4) {
    case 0:
    case 1: return 0;
    case 2: return param == 0 ? 1 : 0;
    case 3: return param < 14 ? 0 : (param == 14 ? 1 : 2);
    case 4: return param < 13 ? 0 : (param == 13 ? 1 : (param == 14 ? 2 : 4));
    case 5:
    case 7: return 8;
    case 6: return 4;
    case 8:
    case 9:
    case 10: return VARIABLE;
    default: return INVALID;
  }
}
struct PayloadTable {
  int8_t mBytes[256];
  constexpr PayloadTable() : mBytes() {
    for (int t = 0; t < 256; ++t) mBytes[t] = static_cast<int8_t>(ComputePayload(static_cast<uint8_t>(t)));
  }
};
inline constexpr PayloadTable PAYLOADS{};
}  // namespace ElementDetail

class BufferElement {
 public:
  static constexpr int32_t ParamBitSize = 4;
  static constexpr int32_t MaxParam = 15;
  // The largest count a 3-byte length field carries: longer arrays and
  // nested buffers exist in memory but cannot be encoded.
  static constexpr int32_t MaxEncodedLength = (1 << 24) - 1;

  // The all-zero element, kind Unknown.
  BufferElement() = default;
  // Field by field: an element is often copied right after it was built,
  // and a copy in wider pieces than its fields were stored in would wait
  // for those stores to reach memory.
  BufferElement(const BufferElement& other) noexcept
      : mTag(other.mTag), mIntValue(other.mIntValue), mPlain(other.mPlain) {}
  BufferElement& operator=(const BufferElement& other) noexcept {
    mTag = other.mTag;
    mIntValue = other.mIntValue;
    mPlain = other.mPlain;
    return *this;
  }

  explicit BufferElement(bool value) : mTag(BuildTypeData(BufferElementType::Bool, value ? 1 : 0)) {}
  explicit BufferElement(uint8_t value) {
    if (value < 15) {
      SetTypeByte(BuildTypeData(BufferElementType::Byte, value + 1));
    } else {
      SetTypeByte(BuildTypeData(BufferElementType::Byte, 0));
      mIntValue = value;
    }
  }
  explicit BufferElement(uint16_t value) {
    if (value <= 13) {
      SetTypeByte(BuildTypeData(BufferElementType::UInt16, value));
    } else {
      SetTypeByte(BuildTypeData(BufferElementType::UInt16, value <= 255 ? 14 : 15));
      mIntValue = value;
    }
  }
  explicit BufferElement(int32_t value) {
    if (value >= -1 && value <= 1) {
      SetTypeByte(BuildTypeData(BufferElementType::Int32, value + 1));
    } else if (value == static_cast<int8_t>(value)) {
      SetTypeByte(BuildTypeData(BufferElementType::Int32, 13));
      mIntValue = static_cast<uint32_t>(value) & 0xFFu;
    } else if (value == static_cast<int16_t>(value)) {
      SetTypeByte(BuildTypeData(BufferElementType::Int32, 14));
      mIntValue = static_cast<uint32_t>(value) & 0xFFFFu;
    } else {
      SetTypeByte(BuildTypeData(BufferElementType::Int32, 15));
      mIntValue = static_cast<uint32_t>(value);
    }
  }
  explicit BufferElement(int64_t value)
      : mTag(BuildTypeData(BufferElementType::Int64, 0)), mIntValue(static_cast<uint64_t>(value)) {}
  explicit BufferElement(float value)
      : mTag(BuildTypeData(BufferElementType::Single, 0)), mIntValue(std::bit_cast<uint32_t>(value)) {}
  explicit BufferElement(double value)
      : mTag(BuildTypeData(BufferElementType::Double, 0)), mIntValue(std::bit_cast<uint64_t>(value)) {}
  // Takes over the caller's reference; a null holder gives kind Unknown.
  explicit BufferElement(IMemoryBufferHolder* holder) {
    if (holder != nullptr) {
      mTag = Tag(BuildTypeData(BufferElementType::Buffer, 0), ObjectKind::Holder);
      mHolder = holder;
    }
  }
  // Points into the segment's array without copying; an invalid segment
  // gives the Array element with no array (0x90).
  explicit BufferElement(const ByteArraySegment& segment) {
    if (segment.IsValid()) {
      const int32_t count = segment.Count();
      mTag = Tag(BuildTypeData(BufferElementType::Array, count < 14 ? count + 1 : 15), ObjectKind::PlainArray);
      SetArray(segment.Offset(), count);
      mPlain = segment.Array();
    } else {
      SetTypeByte(BuildTypeData(BufferElementType::Array, 0));
    }
  }
  // Takes over the caller's reference of a valid array; a null or invalid
  // one gives the AbstractArray element with no array (0xA0), and an
  // invalid one keeps the caller's reference.
  explicit BufferElement(IMultiRefByteArray* array);

  // The raw fields, stored unchanged.
  BufferElement(uint8_t type, uint64_t value) : mTag(type), mIntValue(value) {}
  BufferElement(uint8_t type, uint64_t value, std::vector<uint8_t>* array)
      : mTag(Tag(type, array ? ObjectKind::PlainArray : ObjectKind::None)), mIntValue(value), mPlain(array) {}
  BufferElement(uint8_t type, uint64_t value, IMultiRefByteArray* array)
      : mTag(Tag(type, array ? ObjectKind::MultiRefArray : ObjectKind::None)), mIntValue(value), mMultiRef(array) {}
  BufferElement(uint8_t type, uint64_t value, IMemoryBufferHolder* holder)
      : mTag(Tag(type, holder ? ObjectKind::Holder : ObjectKind::None)), mIntValue(value), mHolder(holder) {}

  // Decodes one element from `data` at `offset` and moves `offset` past it.
  // `owner` is the buffer being filled and supplies the decoding source; no
  // byte at or past `end` (the array's size when negative) is read. Bad
  // input gives kind Unknown with nothing held.
  BufferElement(std::vector<uint8_t>& data, int32_t& offset, MemoryBuffer* owner, int64_t end = -1);

  // The same for a decoder that has checked 0 <= pos < end <= data.size():
  // false on bad input, with nothing held.
  bool DecodeAt(std::vector<uint8_t>& data, int64_t& pos, int64_t end, MemoryBuffer* owner) {
    const uint8_t type = data.data()[pos];
    const int32_t payload = ScalarPayload(type);
    if (payload >= 0) {
      const uint8_t* value = data.data() + pos + 1;
      pos += 1 + payload;
      if (pos > end) return false;
      mTag = type;  // no object
      mIntValue = LoadLittleEndian(value, payload);
      mPlain = nullptr;
      return true;
    }
    return DecodeSlow(data, pos, end, owner);
  }

  BufferElementType Type() const { return static_cast<BufferElementType>(TypeByte() >> ParamBitSize); }
  int32_t InternalParam() const { return TypeByte() & MaxParam; }
  uint8_t TypeData() const { return TypeByte(); }
  uint64_t IntValue() const { return mIntValue; }
  static constexpr uint8_t BuildTypeData(BufferElementType type, int32_t param) {
    return static_cast<uint8_t>((static_cast<int32_t>(type) << ParamBitSize) + param);
  }
  void SetArray(int32_t offset, int32_t size) {
    mIntValue = (static_cast<uint64_t>(static_cast<uint32_t>(offset)) << 32) | static_cast<uint32_t>(size);
  }
  uint32_t ArrayOffset() const { return static_cast<uint32_t>(mIntValue >> 32); }
  uint32_t ArraySize() const { return static_cast<uint32_t>(mIntValue); }

  // The object, by what it is; null when the element holds another one.
  std::vector<uint8_t>* ObjectPlainArray() const { return Kind() == ObjectKind::PlainArray ? mPlain : nullptr; }
  IMultiRefByteArray* ObjectMultiRefArray() const {
    return Kind() == ObjectKind::MultiRefArray ? mMultiRef : nullptr;
  }
  IMemoryBufferHolder* ObjectHolder() const { return Kind() == ObjectKind::Holder ? mHolder : nullptr; }
  bool HasObject() const { return Kind() != ObjectKind::None; }
  // What Clear gives up, when OwnsObject (defined with the buffer).
  IReleasable* OwnedObject() const;
  // Holds a reference that Clear gives up.
  bool OwnsObject() const {
    const ObjectKind kind = Kind();
    if (kind != ObjectKind::MultiRefArray && kind != ObjectKind::Holder) return false;
    const BufferElementType type = Type();
    return type == BufferElementType::AbstractArray || type == BufferElementType::Buffer;
  }

  // Each stores the value and answers true for an element of its kind;
  // for another kind it clears the element (releasing what it owned),
  // stores the default and answers false.
  bool AsBoolean(bool& value) {
    if (Type() != BufferElementType::Bool) return Mismatch(value);
    value = InternalParam() != 0;
    return InternalParam() <= 1;
  }
  bool AsByte(uint8_t& value) {
    if (Type() != BufferElementType::Byte) return Mismatch(value);
    const int32_t param = InternalParam();
    value = param != 0 ? static_cast<uint8_t>(param - 1) : static_cast<uint8_t>(mIntValue);
    return true;
  }
  bool AsUInt16(uint16_t& value) {
    if (Type() != BufferElementType::UInt16) return Mismatch(value);
    const int32_t param = InternalParam();
    value = param <= 13 ? static_cast<uint16_t>(param) : static_cast<uint16_t>(mIntValue);
    return true;
  }
  bool AsInt32(int32_t& value) {
    if (Type() != BufferElementType::Int32) return Mismatch(value);
    switch (InternalParam()) {
      case 13: value = static_cast<int8_t>(static_cast<uint8_t>(mIntValue)); break;
      case 14: value = static_cast<int16_t>(static_cast<uint16_t>(mIntValue)); break;
      case 15: value = static_cast<int32_t>(static_cast<uint32_t>(mIntValue)); break;
      default: value = InternalParam() - 1; break;
    }
    return true;
  }
  bool AsInt64(int64_t& value) {
    if (Type() != BufferElementType::Int64) return Mismatch(value);
    value = static_cast<int64_t>(mIntValue);
    return true;
  }
  bool AsSingle(float& value) {
    if (Type() != BufferElementType::Single) return Mismatch(value);
    value = std::bit_cast<float>(static_cast<uint32_t>(mIntValue));
    return true;
  }
  bool AsDouble(double& value) {
    if (Type() != BufferElementType::Double) return Mismatch(value);
    value = std::bit_cast<double>(mIntValue);
    return true;
  }
  // The caller owns the holder's reference afterwards.
  bool AsBuffer(IMemoryBufferHolder*& value);
  bool AsArray(ByteArraySegment& value);
  // The caller owns the array's reference afterwards (VoidByteArray for the
  // element without an array).
  bool AsAbstractArray(IMultiRefByteArray*& value);

  // Releases a nested holder or counted array and forgets it; the type byte
  // and value stay.
  void Clear() {
    if (OwnsObject()) ReleaseObject();
  }

  // Nested buffers are copied deeply (from the process-wide pool), counted
  // arrays shared with one more reference, plain arrays shared as they are.
  // A nested buffer that cannot be copied gives kind Unknown.
  BufferElement Clone() const;

  // Encoded size in bytes; 0 for a type byte of 0xB0 or more.
  int32_t Size() const {
    const int32_t payload = ScalarPayload(TypeByte());
    if (payload >= 0) return 1 + payload;
    if (payload == INVALID) return 0;
    if (Type() == BufferElementType::Buffer) return NestedSize();
    const int32_t param = InternalParam();
    if (param < 15) return param == 0 ? 1 : param;
    const int64_t size = 4 + int64_t(ArraySize());
    return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  }
  static int32_t MaxSize(BufferElementType type);

  // Writes the byte form; false when it cannot be written (what was pushed
  // before the failure stays in the sink). A length of 2^24 or more is
  // refused rather than cut to three bytes.
  bool TryWriteTo(IByteSink& sink) const;
  template <class TSink>
  bool TryWriteToSink(TSink& sink) const;

  // "Kind" or "Kind: value".
  void WriteTo(std::string& sb) const;
  std::string ToString() const;

 private:
  enum class ObjectKind : uint8_t { None = 0, PlainArray = 1, MultiRefArray = 2, Holder = 3 };
  static constexpr uint16_t Tag(uint8_t type, ObjectKind kind) {
    return static_cast<uint16_t>(type | (static_cast<uint16_t>(kind) << 8));
  }
  uint8_t TypeByte() const { return static_cast<uint8_t>(mTag); }
  ObjectKind Kind() const { return static_cast<ObjectKind>(mTag >> 8); }
  void SetTypeByte(uint8_t type) { mTag = static_cast<uint16_t>((mTag & 0xFF00u) | type); }
  void SetKind(ObjectKind kind) { mTag = Tag(TypeByte(), kind); }
  static constexpr int32_t VARIABLE = ElementDetail::VARIABLE;
  static constexpr int32_t INVALID = ElementDetail::INVALID;

  static int32_t ScalarPayload(uint8_t type) { return ElementDetail::PAYLOADS.mBytes[type]; }

  static uint64_t LoadLittleEndian(const uint8_t* p, int32_t bytes) {
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      switch (bytes) {
        case 1: return p[0];
        case 2: { uint16_t x; std::memcpy(&x, p, 2); return x; }
        case 4: { uint32_t x; std::memcpy(&x, p, 4); return x; }
        case 8: std::memcpy(&v, p, 8); return v;
        default: return 0;
      }
    } else {
      for (int32_t i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
      return v;
    }
  }
  static void StoreLittleEndian(uint8_t* p, uint64_t v, int32_t bytes) {
    if constexpr (std::endian::native == std::endian::little) {
      switch (bytes) {
        case 1: p[0] = static_cast<uint8_t>(v); return;
        case 2: { const auto x = static_cast<uint16_t>(v); std::memcpy(p, &x, 2); return; }
        case 4: { const auto x = static_cast<uint32_t>(v); std::memcpy(p, &x, 4); return; }
        case 8: std::memcpy(p, &v, 8); return;
        default: return;
      }
    } else {
      for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
  }

  // The element owns nothing afterwards (type byte and value kept).
  void DropObject() {
    SetKind(ObjectKind::None);
    mPlain = nullptr;
  }
  void ReleaseObject();
  void ClearToDefault() {
    Clear();
    DropObject();
  }
  template <class T>
  bool Mismatch(T& value) {
    Clear();
    DropObject();
    value = T{};
    return false;
  }
  bool DecodeSlow(std::vector<uint8_t>& data, int64_t& pos, int64_t end, MemoryBuffer* owner);
  int32_t NestedSize() const;

  static const IByteArray& HolderBytes(IMemoryBufferHolder* holder);
  // Nested buffers go through the holder; defined with the buffer.
  template <class TSink>
  static bool WriteNested(IMemoryBufferHolder* holder, TSink& sink);
  template <class TSink>
  static bool PushLength(TSink& sink, uint32_t length) {
    if (length > static_cast<uint32_t>(MaxEncodedLength)) return false;
    return sink.Push(static_cast<uint8_t>(length)) && sink.Push(static_cast<uint8_t>(length >> 8)) &&
           sink.Push(static_cast<uint8_t>(length >> 16));
  }
  template <class TSink>
  bool PushValue(TSink& sink, int32_t bytes) const {
    for (int32_t i = 0; i < bytes; ++i) {
      if (!sink.Push(static_cast<uint8_t>(mIntValue >> (8 * i)))) return false;
    }
    return true;
  }
  // Straight into the array of a ByteArraySink.
  bool WriteFast(ByteArraySink& sink) const;

  // The type byte and the object's kind in one field, written and copied
  // in one piece.
  uint16_t mTag = 0;
  uint64_t mIntValue = 0;
  union {
    std::vector<uint8_t>* mPlain = nullptr;
    IMultiRefByteArray* mMultiRef;
    IMemoryBufferHolder* mHolder;
  };
};

template <class TSink>
bool BufferElement::TryWriteToSink(TSink& sink) const {
  if constexpr (std::is_same_v<TSink, ByteArraySink>) {
    const int32_t payload = ScalarPayload(TypeByte());
    if (payload < 0) return WriteFast(sink);
    uint8_t* p = sink.Claim(1 + payload);
    if (p == nullptr) return false;
    p[0] = TypeByte();
    StoreLittleEndian(p + 1, mIntValue, payload);
    return true;
  } else {
    if (!sink.Push(TypeByte())) return false;
    const int32_t payload = ScalarPayload(TypeByte());
    if (payload >= 0) return PushValue(sink, payload);
    if (payload == INVALID) return false;
    const int32_t param = InternalParam();
    if (Type() == BufferElementType::Buffer) return WriteNested(ObjectHolder(), sink);
    if (param == 0) return true;
    const uint32_t count = param < 15 ? static_cast<uint32_t>(param - 1) : ArraySize();
    if (param == 15 && !PushLength(sink, count)) return false;
    switch (Kind()) {
      case ObjectKind::PlainArray: {
        const ByteArraySegment data(mPlain, static_cast<int32_t>(ArrayOffset()), static_cast<int32_t>(count));
        return sink.Push(data);
      }
      case ObjectKind::MultiRefArray:
      case ObjectKind::Holder: {
        // The whole object goes out: it must be as long as the element says.
        const IByteArray& bytes = Kind() == ObjectKind::Holder ? HolderBytes(mHolder) : *mMultiRef;
        if (!bytes.IsValid() || static_cast<uint32_t>(bytes.Count()) != count) return false;
        return sink.Push(bytes);
      }
      case ObjectKind::None:
        return false;
    }
    return false;
  }
}

}  // namespace Shared::Buffer
