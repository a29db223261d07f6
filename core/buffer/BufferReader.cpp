/*
 * Turns buffer elements into typed values by popping one from the head per read and checking its
 * kind before converting it. A popped element carries whatever reference it held, so each read
 * either hands that on, releases it after copying, or drops it while raising the error. A failed
 * read has still consumed its element, so a caller cannot retry it as another kind.
 */
#include "core/buffer/BufferReader.h"

#include <cstring>
#include <string>

#include "core/buffer/MemoryBufferHolders.h"
#include "core/Exceptions.h"

namespace Shared::Buffer {

namespace {

bool IsByteArrayKind(BufferElementType type) {
  return type == BufferElementType::Array || type == BufferElementType::AbstractArray;
}

}  // namespace

void BufferReader::ThrowWrongElement(BufferElement& element) {
  // The text is built before Clear, while the element still has the object it may describe.
  std::string text = "Wrong element '";
  element.WriteTo(text);
  text += "' type";
  element.Clear();
  throw InvalidOperationException(text);
}

void BufferReader::ThrowFailedArray() { throw InvalidOperationException("Failed to read array element"); }

// Without the fast buffer this only bounds the count by the bytes left, so true does not prove
// that an array comes next. The fast path peeks at the head: an empty array (parameter 1, size 0)
// matches count 0, but parameter 0, meaning no array, never matches.
bool BufferReader::CanReadBytes(int32_t count) const {
  if (count < 0) return false;
  if (mFast == nullptr) return count <= BufferSize();
  if (mFast->Count() == 0) return false;
  const BufferElement& next = mFast->At(0);
  return IsByteArrayKind(next.Type()) && next.InternalParam() != 0 && next.ArraySize() == static_cast<uint32_t>(count);
}

void BufferReader::SkipElements(int32_t count) {
  for (int32_t i = 0; i < count && Count() > 0; ++i) {
    BufferElement element = Pop();
    element.Clear();
  }
}

uint8_t BufferReader::ReadByte() { return ReadScalar<uint8_t>(BufferElementType::Byte, &BufferElement::AsByte); }

// Does not use ReadScalar, which ignores the converter's result: a type byte of 0x12 is of kind
// Bool but must be refused.
bool BufferReader::ReadBoolean() {
  BufferElement element = Pop();
  if (element.Type() != BufferElementType::Bool || element.InternalParam() > 1) ThrowWrongElement(element);
  return element.InternalParam() != 0;
}

uint16_t BufferReader::ReadUInt16() { return ReadScalar<uint16_t>(BufferElementType::UInt16, &BufferElement::AsUInt16); }

int32_t BufferReader::ReadInt32() { return ReadScalar<int32_t>(BufferElementType::Int32, &BufferElement::AsInt32); }

int64_t BufferReader::ReadInt64() { return ReadScalar<int64_t>(BufferElementType::Int64, &BufferElement::AsInt64); }

float BufferReader::ReadSingle() { return ReadScalar<float>(BufferElementType::Single, &BufferElement::AsSingle); }

double BufferReader::ReadDouble() { return ReadScalar<double>(BufferElementType::Double, &BufferElement::AsDouble); }

// The caller has already checked the kind, since anything but Array is treated as AbstractArray
// here.
bool BufferReader::CopyArray(BufferElement& element, uint8_t* out, int64_t capacity) {
  if (element.Type() == BufferElementType::Array) {
    ByteArraySegment segment;
    element.AsArray(segment);
    if (!segment.IsValid() || segment.Count() > capacity) return false;
    if (segment.Count() > 0) std::memcpy(out, segment.Array()->data() + segment.Offset(), size_t(segment.Count()));
    return true;
  }
  IMultiRefByteArray* array = nullptr;
  element.AsAbstractArray(array);
  if (array == nullptr) return false;
  bool ok = array->IsValid() && array->Count() <= capacity;
  if (ok && array->Count() > 0) {
    const auto* low = dynamic_cast<const ILowLevelByteArray*>(array);
    if (low != nullptr && low->Array() != nullptr) {
      std::memcpy(out, low->Array()->data() + low->Offset(), size_t(array->Count()));
    } else {
      // CopyTo fills a vector, not a raw pointer, so the bytes take a detour when the array
      // exposes no storage.
      std::vector<uint8_t> copy(size_t(array->Count()));
      ok = array->CopyTo(copy, 0, 0, array->Count());
      if (ok) std::memcpy(out, copy.data(), copy.size());
    }
  }
  array->Release();
  return ok;
}

void BufferReader::ReadBytes(std::vector<uint8_t>& outData) {
  BufferElement element = Pop();
  if (!IsByteArrayKind(element.Type())) ThrowWrongElement(element);
  if (!CopyArray(element, outData.data(), static_cast<int64_t>(outData.size()))) ThrowFailedArray();
}

void BufferReader::ReadBytes(uint8_t* outData, int32_t count) {
  BufferElement element = Pop();
  if (!IsByteArrayKind(element.Type())) ThrowWrongElement(element);
  // A null target gets capacity 0, so only an empty array succeeds.
  if (!CopyArray(element, outData, outData != nullptr ? count : 0)) ThrowFailedArray();
}

IMemoryBufferHolder* BufferReader::ReadBuffer() {
  BufferElement element = Pop();
  IMemoryBufferHolder* holder = nullptr;
  // Must precede AsBuffer, which clears a mismatched element and would leave the error text
  // without its object.
  if (element.Type() != BufferElementType::Buffer) ThrowWrongElement(element);
  element.AsBuffer(holder);
  return holder;
}

}  // namespace Shared::Buffer
