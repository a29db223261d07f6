#pragma once

// The raw read contract under the model reader. The byte-array back end
// (ManagedReader) and the transports' typed element buffer implement it; the
// model reader DataReader<TReader> holds one by value.

#include <cstdint>
#include <vector>

#include "core/serialization/IBinaryRWCapabilities.h"

namespace Serializer::BinarySerializer {

// Takes raw values, without prefixes. A read past the end of the data raises
// (Shared::IndexOutOfRangeException on the byte back end).
class IBinaryReader : public virtual IBinaryRWCapabilities {
 public:
  virtual uint8_t ReadByte() = 0;
  virtual int8_t ReadSByte() = 0;
  // Any non-zero byte is true.
  virtual bool ReadBoolean() = 0;
  virtual char16_t ReadChar() = 0;
  virtual int16_t ReadInt16() = 0;
  virtual uint16_t ReadUInt16() = 0;
  virtual int32_t ReadInt32() = 0;
  virtual uint32_t ReadUInt32() = 0;
  virtual int64_t ReadInt64() = 0;
  virtual uint64_t ReadUInt64() = 0;
  virtual float ReadSingle() = 0;
  virtual double ReadDouble() = 0;
  // Fills all of `outData` (its size is the count) from one block.
  virtual void ReadBytes(std::vector<uint8_t>& outData) = 0;
  virtual void ReadBytes(uint8_t* outData, int32_t count) = 0;
};

// A back end over a bounded input. The two capacity queries let the reader
// refuse a count before it allocates for it.
class IManagedReader : public virtual IBinaryReader {
 public:
  // True when nothing is left to read.
  virtual bool IsEndOfBuffer() const = 0;
  // Whether `count` more values of `width` bytes each are still there (the
  // element buffer counts elements and ignores the width).
  virtual bool CanRead(int64_t count, int32_t width) const = 0;
  // Whether the next ReadBytes can take `count` bytes.
  virtual bool CanReadBytes(int32_t count) const = 0;
};

// The source of the byte arrays a reader hands out (a pool, or plain arrays).
class IBytesAllocator {
 public:
  virtual ~IBytesAllocator() = default;
  // An array of exactly `length` bytes; its contents are overwritten.
  virtual std::vector<uint8_t> Allocate(int32_t length) = 0;
};

}  // namespace Serializer::BinarySerializer
