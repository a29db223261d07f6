#pragma once

// The allocators that route the serializer's byte-array requests to the
// calling thread's bytes pool: BytesPoolAllocator for the growable buffer of
// the pooled writer (held by value inside ManagedWriter, so its calls are
// direct), PoolBytesAllocator for the byte arrays a reader hands out. Their
// plain twin DefaultAllocator is in core/serialization/Allocators.h, their
// process-wide twin AllocatorFromPool in core/bytes/Pow2ByteArrayPool.h.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/bytes/BytesPool.h"
#include "core/serialization/Allocators.h"
#include "core/serialization/IBinaryReader.h"

namespace Serializer::Extensions::Pool {

// Stateless: every call works on the calling thread's pool.
class BytesPoolAllocator final : public IAllocator {
 public:
  // Exactly `size` bytes; a reused array keeps its old contents.
  std::vector<uint8_t> Allocate(int32_t size) override { return Shared::BytesPool::Allocate(size); }
  // Exactly `newSize` bytes holding the whole old buffer at its start; the
  // old buffer goes back to the pool (an empty one is simply allocated).
  std::vector<uint8_t> Reallocate(std::vector<uint8_t>&& bytes, int32_t newSize) override {
    std::vector<uint8_t> array(std::move(bytes));
    Shared::BytesPool::Reallocate(array, newSize);
    return array;
  }
  void Deallocate(std::vector<uint8_t>&& bytes) override {
    std::vector<uint8_t> array(std::move(bytes));
    Shared::BytesPool::Free(array);
  }
};

// The byte arrays a pooled reader reads: from the calling thread's pool.
class PoolBytesAllocator final : public BinarySerializer::IBytesAllocator {
 public:
  std::vector<uint8_t> Allocate(int32_t length) override { return Shared::BytesPool::Allocate(length); }
};

}  // namespace Serializer::Extensions::Pool
