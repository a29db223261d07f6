#pragma once

// A pooled ByteArray field inside a model: the count prefix for its used
// length, then those bytes. The field owns one reference to its ByteArray.

#include "core/bytes/ByteArray.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

class ByteArrayExtension {
 public:
  // Writing: a null field raises NullReferenceException and a serializer that
  // is not an IDataWriter InvalidCastException; a length too long for the
  // prefix writes nothing (the writer logs it).
  // Reading: the field's old ByteArray is released first (also when the read
  // then fails); the field receives a new one with one reference whose bytes
  // go to the bytes pool when it is collected. A null array in the stream
  // raises NullReferenceException, leaving the field null.
  static void AddByteArray(IBinarySerializer& serializer, Shared::ByteArray*& inputData);
};

}  // namespace Serializer::Extensions
