/*
 * Answers heap-size and collection-count queries through a replaceable manager, with a built-in
 * one as the fallback when none is installed. The built-in manager keeps its counts in atomics and
 * collects nothing: Collect just raises each generation's count by one.
 */
#include "platform/memory/MemoryManager.h"

#include <malloc.h>

namespace Platform::Memory {

namespace {
std::atomic<IMemoryManager*> gManager{nullptr};
}  // namespace

int64_t HeadlessMemoryManager::GetTotalMemory(bool forceFullCollection) {
  if (forceFullCollection) Collect();
  const int64_t fixed = mTotalMemory.load(std::memory_order_relaxed);
  // Zero is a valid fixed size; a negative value, the initial state, selects the allocator's
  // figures.
  if (fixed >= 0) return fixed;
  // Large blocks that the allocator maps directly are counted in hblkhd and not in uordblks, so
  // the two are added.
  const struct mallinfo2 info = mallinfo2();
  return int64_t(info.uordblks + info.hblkhd);
}

void HeadlessMemoryManager::Collect() {
  for (auto& count : mCounts) count.fetch_add(1, std::memory_order_relaxed);
}

int32_t HeadlessMemoryManager::CollectionCount(int32_t generation) const {
  if (generation < 0 || generation >= Generations) return 0;
  return mCounts[size_t(generation)].load(std::memory_order_relaxed);
}

void HeadlessMemoryManager::SetCollectionCount(int32_t generation, int32_t count) {
  if (generation < 0 || generation >= Generations) return;
  mCounts[size_t(generation)].store(count, std::memory_order_relaxed);
}

void HeadlessMemoryManager::AddCollections(int32_t generation, int32_t count) {
  if (generation < 0 || generation >= Generations) return;
  mCounts[size_t(generation)].fetch_add(count, std::memory_order_relaxed);
}

HeadlessMemoryManager& HeadlessMemory() {
  static HeadlessMemoryManager* manager = new HeadlessMemoryManager();
  return *manager;
}

IMemoryManager& MemoryManager() {
  IMemoryManager* m = gManager.load(std::memory_order_acquire);
  return m ? *m : HeadlessMemory();
}

IMemoryManager* SetMemoryManager(IMemoryManager* manager) {
  IMemoryManager* previous = gManager.exchange(manager, std::memory_order_acq_rel);
  // Never null, so a caller can pass the result back later to restore the earlier state.
  return previous ? previous : &HeadlessMemory();
}

}  // namespace Platform::Memory
