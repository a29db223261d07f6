#pragma once

// Where the growable byte back end gets its buffers. The back end is a
// template over the allocator and holds it by value, so these calls are
// direct. The pooled allocators (per-thread bytes pool, process-wide
// power-of-two pool) implement the same interface beside the pools.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Serializer {

class IAllocator {
 public:
  virtual ~IAllocator() = default;
  // A buffer of `size` bytes.
  virtual std::vector<uint8_t> Allocate(int32_t size) = 0;
  // A buffer of `newSize` bytes that starts with the whole old buffer.
  virtual std::vector<uint8_t> Reallocate(std::vector<uint8_t>&& bytes, int32_t newSize) = 0;
  virtual void Deallocate(std::vector<uint8_t>&& bytes) = 0;
};

// Plain zero-filled buffers; nothing is pooled.
class DefaultAllocator final : public IAllocator {
 public:
  std::vector<uint8_t> Allocate(int32_t size) override { return std::vector<uint8_t>(size_t(size > 0 ? size : 0)); }
  std::vector<uint8_t> Reallocate(std::vector<uint8_t>&& bytes, int32_t newSize) override {
    std::vector<uint8_t> grown(std::move(bytes));
    if (newSize > 0 && size_t(newSize) > grown.size()) grown.resize(size_t(newSize));
    return grown;
  }
  void Deallocate(std::vector<uint8_t>&& bytes) override { std::vector<uint8_t>().swap(bytes); }
};

}  // namespace Serializer
