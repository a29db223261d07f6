#pragma once

// A pooled ByteArray field inside a model: the count prefix for its used
// length, then those bytes. The field owns one reference to its ByteArray.
//
// The field is either a raw `Shared::ByteArray*` under the pool's protocol
// (its owner releases it) or a ByteArrayField, which releases by itself when
// it is destroyed or assigned. Value models must use ByteArrayField: reading
// a value model first gives it its default value, which would drop a raw
// pointer's reference without releasing it.

#include <utility>

#include "core/bytes/ByteArray.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

// One reference of a ByteArray (or none); move-only.
class ByteArrayField {
 public:
  ByteArrayField() = default;
  // Takes over the caller's reference.
  explicit ByteArrayField(Shared::ByteArray* array) : mArray(array) {}
  ByteArrayField(ByteArrayField&& other) noexcept : mArray(std::exchange(other.mArray, nullptr)) {}
  ByteArrayField& operator=(ByteArrayField&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.mArray, nullptr));
    return *this;
  }
  ByteArrayField(const ByteArrayField&) = delete;
  ByteArrayField& operator=(const ByteArrayField&) = delete;
  ~ByteArrayField() { Reset(); }

  Shared::ByteArray* Get() const { return mArray; }
  Shared::ByteArray* operator->() const { return mArray; }
  explicit operator bool() const { return mArray != nullptr; }
  // Releases what the field held and takes over the reference of `array`.
  void Reset(Shared::ByteArray* array = nullptr) {
    Shared::ByteArray* old = std::exchange(mArray, array);
    if (old != nullptr) old->Release();
  }
  // Hands the reference out; the field is left empty.
  Shared::ByteArray* Detach() { return std::exchange(mArray, nullptr); }
  // The raw field, for AddByteArray.
  Shared::ByteArray*& Raw() { return mArray; }

 private:
  Shared::ByteArray* mArray = nullptr;
};

class ByteArrayExtension {
 public:
  // Writing: a null field raises Shared::NullReferenceException; the used bytes go
  // out as one raw block of the array itself (no copy); a length too long
  // for the prefix writes nothing (the writer logs it).
  // Reading: the field's old ByteArray is released first (also when the read
  // then fails); the field receives a new one with one reference whose bytes
  // go to the bytes pool when it is collected (from the pool, when the reader
  // has the pool allocator). A null array in the stream raises
  // Shared::NullReferenceException, leaving the field null.
  static void AddByteArray(IBinarySerializer& serializer, Shared::ByteArray*& inputData);
  static void AddByteArray(IBinarySerializer& serializer, ByteArrayField& inputData) {
    AddByteArray(serializer, inputData.Raw());
  }
};

}  // namespace Serializer::Extensions
