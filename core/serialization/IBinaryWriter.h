#pragma once

// The raw write contract under the model writer. Byte back ends
// (ManagedWriter) and the transports' typed element buffer implement it; the
// model writer DataWriter<TWriter> holds one by value and forwards to it.

#include <cstdint>
#include <vector>

#include "core/serialization/IBinaryRWCapabilities.h"

namespace Serializer::BinarySerializer {

// Appends raw values, without prefixes. Multi-byte values go least
// significant byte first on byte back ends.
class IBinaryWriter : public virtual IBinaryRWCapabilities {
 public:
  virtual void AddByte(uint8_t v) = 0;
  virtual void AddSByte(int8_t v) = 0;
  virtual void AddBoolean(bool v) = 0;
  virtual void AddChar(char16_t v) = 0;
  virtual void AddInt16(int16_t v) = 0;
  virtual void AddUInt16(uint16_t v) = 0;
  virtual void AddInt32(int32_t v) = 0;
  virtual void AddUInt32(uint32_t v) = 0;
  virtual void AddInt64(int64_t v) = 0;
  virtual void AddUInt64(uint64_t v) = 0;
  virtual void AddSingle(float v) = 0;
  virtual void AddDouble(double v) = 0;
  // The whole array as one block.
  virtual void AddBytes(const std::vector<uint8_t>& bytes) = 0;
  // `count` bytes from index `from`; a range outside `bytes` raises
  // Shared::ArgumentOutOfRangeException and writes nothing.
  virtual void AddBytes(const std::vector<uint8_t>& bytes, int32_t from, int32_t count) = 0;
  // A raw block of `count` bytes.
  virtual void AddBytes(const uint8_t* bytes, int32_t count) = 0;
};

// A back end that keeps what was written.
class IManagedWriter : public virtual IBinaryWriter {
 public:
  // Bytes written so far (for the element buffer: its encoded size).
  virtual int32_t ByteSize() const = 0;
  // Forgets what was written; keeps the storage.
  virtual void Clear() = 0;
  // Copies what was written into `dst` from `offset`; raises
  // Shared::ArgumentException when it does not fit.
  virtual void WriteTo(std::vector<uint8_t>& dst, int32_t offset) const = 0;
};

}  // namespace Serializer::BinarySerializer
