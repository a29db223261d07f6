/*
 * Stores one value as a type byte plus a 64-bit field or an object pointer, and decodes, encodes,
 * prints and clones it. The type byte carries a small parameter; for arrays 0 is null, 1 to 14
 * mean 0 to 13 bytes, and 15 announces a three-byte length. The decoding constructor fills an
 * element from a byte vector, and the write methods put the same layout into a sink. An object
 * leaves the element either through an As method, which hands it to the caller, or through
 * ReleaseObject.
 */
#include "core/buffer/BufferElement.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "core/TypeName.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"

namespace Shared::Buffer {

std::string_view ToString(BufferElementType type) {
  switch (type) {
    case BufferElementType::Unknown: return "Unknown";
    case BufferElementType::Bool: return "Bool";
    case BufferElementType::Byte: return "Byte";
    case BufferElementType::UInt16: return "UInt16";
    case BufferElementType::Int32: return "Int32";
    case BufferElementType::Int64: return "Int64";
    case BufferElementType::Single: return "Single";
    case BufferElementType::Double: return "Double";
    case BufferElementType::Buffer: return "Buffer";
    case BufferElementType::Array: return "Array";
    case BufferElementType::AbstractArray: return "AbstractArray";
  }
  return "Unknown";
}

namespace {

template <class T>
void AppendNumber(std::string& sb, T value) {
  // A uint64_t needs at most 20 characters and the shortest form of a double at most 24, so the
  // conversion cannot run out of room and result.ec is not looked at.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof(text), value);
  sb.append(text, result.ptr);
}

// The text of whatever object an element holds.
void AppendObjectText(std::string& sb, const IByteArray* array) {
  // The order of the casts decides the text: the byte and buffer types come before MultiRefImpl,
  // so an object that is both prints its content. What matches none prints its dynamic type name.
  if (array == nullptr) {
    sb += "null";
  } else if (const auto* ref = dynamic_cast<const ByteArraySegmentRef*>(array)) {
    sb += ref->Segment().ToString(100);
  } else if (const auto* view = dynamic_cast<const CollectableByteArraySegmentView*>(array)) {
    sb += view->Segment().ToString(100);
  } else if (const auto* holder = dynamic_cast<const IMemoryBufferHolder*>(array)) {
    const MemoryBuffer* buffer = MemoryBuffer::TryCast(const_cast<IMemoryBufferHolder*>(holder)->ShowBufferUnsafe());
    sb += buffer != nullptr ? buffer->ToString() : std::string("null");
  } else if (const auto* counted = dynamic_cast<const MultiRefImpl*>(array)) {
    sb += counted->ToString();
  } else {
    sb += TypeFullNameOf(typeid(*array));
  }
}

}  // namespace

// A count of 13 is stored as parameter 14; from 14 on the parameter is 15 and the count is read
// from mIntValue. There is no AddRef, so the element takes over the caller's reference, which
// ReleaseObject gives back.
BufferElement::BufferElement(IMultiRefByteArray* array) {
  if (array != nullptr && array->IsValid()) {
    const int32_t count = array->Count();
    SetTypeByte(BuildTypeData(BufferElementType::AbstractArray, count < 14 ? count + 1 : 15));
    mIntValue = static_cast<uint32_t>(count);
    SetKind(ObjectKind::MultiRefArray);
    mMultiRef = array;
  } else {
    SetTypeByte(BuildTypeData(BufferElementType::AbstractArray, 0));
  }
}

const IByteArray& BufferElement::HolderBytes(IMemoryBufferHolder* holder) { return *holder; }

// The holder goes out without a Release, so its reference now belongs to the caller. Asking for
// the wrong type resets the element, so check the type first instead of trying one As method after
// another.
bool BufferElement::AsBuffer(IMemoryBufferHolder*& value) {
  if (Type() != BufferElementType::Buffer) {
    ClearToDefault();
    value = nullptr;
    return false;
  }
  value = ObjectHolder();
  DropObject();
  return true;
}

bool BufferElement::AsArray(ByteArraySegment& value) {
  if (Type() != BufferElementType::Array) {
    ClearToDefault();
    value = ByteArraySegment();
    return false;
  }
  if (InternalParam() == 0) {
    value = ByteArraySegment();
  } else {
    value = ByteArraySegment(ObjectPlainArray(), static_cast<int32_t>(ArrayOffset()), static_cast<int32_t>(ArraySize()));
  }
  DropObject();
  return true;
}

bool BufferElement::AsAbstractArray(IMultiRefByteArray*& value) {
  if (Type() != BufferElementType::AbstractArray) {
    ClearToDefault();
    value = nullptr;
    return false;
  }
  // A null array comes out as the shared VoidByteArray instance with a result of true; nullptr is
  // set only for the wrong type.
  if (InternalParam() == 0) {
    value = VoidByteArray::Instance();
  } else if (Kind() == ObjectKind::Holder) {
    value = mHolder;
  } else {
    value = ObjectMultiRefArray();
  }
  DropObject();
  return true;
}

// A plain array points at a vector and has no reference to give back, so only the two counted
// kinds call Release.
void BufferElement::ReleaseObject() {
  if (Kind() == ObjectKind::MultiRefArray) {
    mMultiRef->Release();
  } else if (Kind() == ObjectKind::Holder) {
    mHolder->Release();
  }
  DropObject();
}


// A holder is copied deeply into a pooled buffer, while a counted array is shared and gains a
// reference, because both elements will release it. Plain arrays are copied as a pointer to the
// same vector. If the deep copy fails, the result is a default element, not an exception.
BufferElement BufferElement::Clone() const {
  if (Kind() == ObjectKind::Holder) {
    IMemoryBufferHolder* copy = nullptr;
    bool cloned = false;
    try {
      cloned = MemoryBufferPoolExt::AllocateAndClone(ConcurrentUsageMemoryBufferPool::Instance(), mHolder, copy);
    } catch (const std::exception&) {
      cloned = false;  // a nested buffer that is not ours
    }
    if (!cloned) return BufferElement();
    return BufferElement(TypeByte(), mIntValue, copy);
  }
  if (Kind() == ObjectKind::MultiRefArray) mMultiRef->AddRef();
  return *this;
}

int32_t BufferElement::NestedSize() const {
  IMemoryBufferHolder* holder = ObjectHolder();
  IMemoryBuffer* nested = holder != nullptr ? holder->ShowBufferUnsafe() : nullptr;
  // The 4 is the type byte plus the three length bytes. The sum is made in 64 bits so that a size
  // near INT32_MAX is clamped instead of overflowing.
  const int64_t size = 4 + int64_t(nested != nullptr ? nested->Size() : 0);
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// For scalars this is the type byte plus the widest payload. For buffers and arrays it is the
// header alone, so the content has to be added separately.
int32_t BufferElement::MaxSize(BufferElementType type) {
  switch (type) {
    case BufferElementType::Unknown:
    case BufferElementType::Bool:
      return 1;
    case BufferElementType::Byte:
      return 2;
    case BufferElementType::UInt16:
      return 3;
    case BufferElementType::Int32:
    case BufferElementType::Single:
      return 5;
    case BufferElementType::Int64:
    case BufferElementType::Double:
      return 9;
    case BufferElementType::Buffer:
    case BufferElementType::Array:
    case BufferElementType::AbstractArray:
      return 4;
  }
  return 0;
}

void BufferElement::WriteTo(std::string& sb) const {
  const BufferElementType type = Type();
  if (static_cast<uint8_t>(type) > static_cast<uint8_t>(BufferElementType::AbstractArray)) {
    sb += "Unknown";
    return;
  }
  sb += Buffer::ToString(type);
  if (type == BufferElementType::Unknown || type == BufferElementType::Bool) return;
  sb += ": ";
  const int32_t param = InternalParam();
  switch (type) {
    case BufferElementType::Byte:
      // Parameter 5 prints as 4; parameter 0 means the value is in mIntValue.
      AppendNumber(sb, param != 0 ? uint64_t(param - 1) : mIntValue);
      break;
    case BufferElementType::UInt16:
      AppendNumber(sb, param <= 13 ? uint64_t(param) : mIntValue);
      break;
    case BufferElementType::Int32: {
      BufferElement copy(TypeByte(), mIntValue);
      int32_t value = 0;
      copy.AsInt32(value);
      AppendNumber(sb, value);
      break;
    }
    case BufferElementType::Int64:
      AppendNumber(sb, mIntValue);
      break;
    case BufferElementType::Single:
      AppendNumber(sb, std::bit_cast<float>(static_cast<uint32_t>(mIntValue)));
      break;
    case BufferElementType::Double:
      AppendNumber(sb, std::bit_cast<double>(mIntValue));
      break;
    case BufferElementType::Buffer:
      AppendObjectText(sb, ObjectHolder());
      break;
    case BufferElementType::Array:
      sb += ByteArraySegment(ObjectPlainArray(), static_cast<int32_t>(ArrayOffset()), static_cast<int32_t>(ArraySize()))
                .ToString(100);
      break;
    case BufferElementType::AbstractArray:
      if (Kind() == ObjectKind::Holder) {
        AppendObjectText(sb, mHolder);
      } else {
        AppendObjectText(sb, ObjectMultiRefArray());
      }
      break;
    default:
      break;
  }
}

std::string BufferElement::ToString() const {
  std::string text;
  WriteTo(text);
  return text;
}

bool BufferElement::TryWriteTo(IByteSink& sink) const {
  // A ByteArraySink behind the interface still takes the direct path.
  if (typeid(sink) == typeid(ByteArraySink)) return WriteFast(static_cast<ByteArraySink&>(sink));
  return TryWriteToSink(sink);
}

// A result of false does not mean the sink is unchanged: the type byte or array header may already
// be in it when a later step fails. Scalars and plain arrays claim their whole size at once,
// before storing a byte.
bool BufferElement::WriteFast(ByteArraySink& sink) const {
  const int32_t payload = ScalarPayload(TypeByte());
  if (payload >= 0) {
    uint8_t* p = sink.Claim(1 + payload);
    if (p == nullptr) return false;
    p[0] = TypeByte();
    StoreLittleEndian(p + 1, mIntValue, payload);
    return true;
  }
  if (payload == INVALID) {
    sink.Push(TypeByte());
    return false;
  }
  if (Type() == BufferElementType::Buffer) {
    if (!sink.Push(TypeByte())) return false;
    return WriteNested(ObjectHolder(), sink);
  }
  const int32_t param = InternalParam();
  if (param == 0) return sink.Push(TypeByte());
  const uint32_t count = param < 15 ? static_cast<uint32_t>(param - 1) : ArraySize();
  if (count > static_cast<uint32_t>(MaxEncodedLength)) return false;
  const int32_t header = param < 15 ? 1 : 4;
  // A count of 300 gives the type byte, then 0x2C, 0x01, 0x00: the low 16 bits first, then the
  // third byte.
  auto writeHeader = [&](uint8_t* p) {
    p[0] = TypeByte();
    if (header == 4) StoreLittleEndian(p + 1, count, 2), p[3] = static_cast<uint8_t>(count >> 16);
  };
  switch (Kind()) {
    case ObjectKind::PlainArray: {
      const int64_t offset = ArrayOffset();
      // The element keeps an offset, not a copy, so the range is checked against the vector as it
      // is now, which may have shrunk since the element was made.
      if (offset > INT32_MAX || !ByteRange::Fits(offset, count, ByteRange::LengthOf(mPlain))) return false;
      uint8_t* p = sink.Claim(header + static_cast<int32_t>(count));
      if (p == nullptr) return false;
      writeHeader(p);
      if (count > 0) std::memcpy(p + header, mPlain->data() + offset, count);
      return true;
    }
    case ObjectKind::MultiRefArray:
    case ObjectKind::Holder: {
      const IByteArray& bytes = Kind() == ObjectKind::Holder ? HolderBytes(mHolder) : *mMultiRef;
      // The header uses the count recorded in the element. An array whose count has changed since
      // would put a wrong length before its bytes and misplace everything decoded after it.
      if (!bytes.IsValid() || static_cast<uint32_t>(bytes.Count()) != count) return false;
      uint8_t* p = sink.Claim(header);
      if (p == nullptr) return false;
      writeHeader(p);
      return sink.Push(bytes);
    }
    case ObjectKind::None:
      return false;
  }
  return false;
}

// A negative end, or one past the data, means the end of the data. The offset is updated on
// failure too: with 10 bytes and offset 10 it becomes 11 and the element is a default one.
// Exceptions from decoding end the same way.
BufferElement::BufferElement(std::vector<uint8_t>& data, int32_t& offset, MemoryBuffer* owner, int64_t end) {
  const int64_t size = static_cast<int64_t>(data.size());
  const int64_t limit = end < 0 || end > size ? size : end;
  int64_t pos = offset;
  bool ok = false;
  if (pos < 0 || pos >= limit) {
    ++pos;  // the position moves before the bounds test
  } else {
    try {
      ok = DecodeAt(data, pos, limit, owner);
    } catch (const std::exception&) {
      ok = false;
    }
  }
  offset = static_cast<int32_t>(pos < INT32_MIN ? INT32_MIN : (pos > INT32_MAX ? INT32_MAX : pos));
  if (!ok) {
    Clear();
    *this = BufferElement();
  }
}

// The caller must pass pos below end, since the type byte is read here without a bounds check.
bool BufferElement::DecodeSlow(std::vector<uint8_t>& data, int64_t& pos, int64_t end, MemoryBuffer* owner) {
  const uint8_t* bytes = data.data();
  SetTypeByte(bytes[pos++]);
  mIntValue = 0;
  DropObject();
  if (ScalarPayload(TypeByte()) == INVALID) return false;
  const int32_t param = InternalParam();
  // Reads three bytes, low byte first: 0x2C, 0x01, 0x00 is 300. On short input pos still moves by
  // 3, so the caller's offset ends up past the limit.
  auto readLength = [&](int64_t& length) {
    if (pos + 3 > end) {
      pos += 3;
      return false;
    }
    length = int64_t(bytes[pos]) | int64_t(bytes[pos + 1]) << 8 | int64_t(bytes[pos + 2]) << 16;
    pos += 3;
    return true;
  };

  if (Type() == BufferElementType::Buffer) {
    int64_t length = 0;
    if (!readLength(length)) return false;
    const int64_t start = pos;
    // A nested buffer that does not fit leaves pos just after the length field; pos passes the
    // content only once the holder exists.
    if (start + length > end) return false;
    IMemoryBufferHolder* holder = nullptr;
    ConcurrentUsageMemoryBufferPool* pool = ConcurrentUsageMemoryBufferPool::Instance();
    if (length == 0) {
      // Nothing to decode and no view of the source: an idle pooled buffer,
      // which holds no element storage until something is pushed. The depth
      // bound holds for it as for any nested buffer.
      if (!MemoryBuffer::NestingAllowed()) return false;
      holder = pool->AllocateSelfHolding();
    } else if (IMultiRefLowLevelByteArray* source = owner != nullptr ? owner->Source() : nullptr) {
      // Positions here count from the start of data, the source's own from its base offset: with a
      // base of 100, start 120 is index 20.
      IMultiRefLowLevelByteArray* sub = Ext_IByteArray::Sub(source, static_cast<int32_t>(start - owner->SourceBaseOffset()),
                                                            static_cast<int32_t>(length));
      auto owned = Ext_IMultiRefByteArray::Own(sub);
      MemoryBufferPoolExt::AllocateAndDeserialize(pool, static_cast<IByteArray*>(owned.Array()), holder);
    } else {
      MemoryBufferAsHolder* typed = nullptr;
      MemoryBufferPoolExt::AllocateAndDeserialize(
          pool, ByteArraySegment(&data, static_cast<int32_t>(start), static_cast<int32_t>(length)), typed);
      holder = typed;
    }
    if (holder == nullptr) return false;
    SetKind(ObjectKind::Holder);
    mHolder = holder;
    pos = start + length;
    return true;
  }

  // Array and AbstractArray.
  if (param == 0) return true;
  // Parameter 1 is an empty array, distinct from the null of parameter 0, and 4 means three bytes.
  // Only 15 reads a length field.
  int64_t count = param - 1;
  if (param == 15 && !readLength(count)) return false;
  const int64_t start = pos;
  // Unlike the buffer case, pos moves past the content before the check, so a truncated array
  // still advances the offset beyond the limit.
  pos = start + count;
  if (pos > end) return false;
  if (Type() == BufferElementType::Array) {
    // Plain arrays point into the decoded bytes, which the buffer keeps
    // alive through its source (or the caller, for a plain segment).
    SetArray(static_cast<int32_t>(start), static_cast<int32_t>(count));
    SetKind(ObjectKind::PlainArray);
    mPlain = &data;
    return true;
  }
  mIntValue = static_cast<uint64_t>(count);
  IMultiRefByteArray* array = nullptr;
  if (count <= 0) {
    array = EmptyByteArray::Instance();
  } else if (IMultiRefLowLevelByteArray* source = owner != nullptr ? owner->Source() : nullptr) {
    array = Ext_IByteArray::Sub(source, static_cast<int32_t>(start - owner->SourceBaseOffset()),
                                static_cast<int32_t>(count));
  } else {
    array = CollectableByteArraySegmentView::Of(
        ByteArraySegment(&data, static_cast<int32_t>(start), static_cast<int32_t>(count)));
  }
  // Kind and pointer are set together, after the array exists. If creating it throws, the
  // constructor's cleanup does not find a counted kind without its object.
  SetKind(ObjectKind::MultiRefArray);
  mMultiRef = array;
  return true;
}

}  // namespace Shared::Buffer
