#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace Platform::Memory {

// The memory manager's queries: the heap in use and how many collections of
// each generation have run.
class IMemoryManager {
 public:
  virtual ~IMemoryManager() = default;
  // Bytes of heap in use; with `forceFullCollection`, measured after a full
  // collection of memory no longer referenced.
  virtual int64_t GetTotalMemory(bool forceFullCollection) = 0;
  // A full collection of memory no longer referenced.
  virtual void Collect() = 0;
  // Collections of `generation` so far; 0 for a generation there is not.
  virtual int32_t CollectionCount(int32_t generation) const = 0;
};

// The memory manager of a run without a managed heap. The heap in use is
// what the C allocator reports unless a size has been set. Nothing collects
// by itself: the counts are those set, and Collect counts one collection of
// every generation. Any thread may use it.
class HeadlessMemoryManager final : public IMemoryManager {
 public:
  static constexpr int32_t Generations = 3;

  int64_t GetTotalMemory(bool forceFullCollection) override;
  void Collect() override;
  int32_t CollectionCount(int32_t generation) const override;

  // Tests drive the counts and the heap size.
  void SetCollectionCount(int32_t generation, int32_t count);
  void AddCollections(int32_t generation, int32_t count);
  // A fixed heap size in bytes; a negative one returns to the allocator's.
  void SetTotalMemory(int64_t bytes) { mTotalMemory.store(bytes, std::memory_order_relaxed); }

 private:
  std::array<std::atomic<int32_t>, Generations> mCounts{};
  std::atomic<int64_t> mTotalMemory{-1};
};

// The memory manager in use: the process's headless one until another is
// installed.
IMemoryManager& MemoryManager();
// The process's own headless manager (tests set its counts).
HeadlessMemoryManager& HeadlessMemory();
// Installs `manager` (not owned; null restores the headless one) and returns
// the one installed before.
IMemoryManager* SetMemoryManager(IMemoryManager* manager);

}  // namespace Platform::Memory
