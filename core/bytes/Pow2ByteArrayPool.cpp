#include "core/bytes/Pow2ByteArrayPool.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/collections/CapacityTrim.h"
#include "core/diag/LogFront.h"

namespace Shared::Pooling {

namespace {

// Requests outside the classes: negative gives an empty array, above 2^30
// an exact one that no class takes back.
bool OutsideClasses(int32_t n, ByteVector& out) {
  if (n < 0) {
    out = ByteVector();
    return true;
  }
  if (n > (1 << 30)) {
    out = ByteVector(static_cast<size_t>(n));
    return true;
  }
  return false;
}

}  // namespace

ByteVector Pow2ByteArrayPool::Acquire(int32_t n) {
  ByteVector array;
  if (OutsideClasses(n, array)) return array;
  const int32_t length = Classify(n);
  const int32_t slot = Pow2Detail::SlotOfLength(static_cast<size_t>(length));
  auto& store = mTable[static_cast<size_t>(slot)];
  if (!store) store = std::make_unique<CycleQueue<ByteVector>>();
  if (store->TryPop(array)) return array;
  return ByteVector(static_cast<size_t>(length));
}

void Pow2ByteArrayPool::Release(ByteVector array) {
  if (array.empty()) return;
  const int32_t slot = Pow2Detail::SlotOfLength(array.size());
  if (slot < 0 || !mTable[static_cast<size_t>(slot)]) {
    LogFront::e("Error!!!");
    return;
  }
  mTable[static_cast<size_t>(slot)]->Put(std::move(array));
}

int32_t Pow2ByteArrayPool::IdleCount(int32_t classLength) const {
  const int32_t slot = Pow2Detail::SlotOfLength(static_cast<size_t>(classLength < 0 ? 0 : classLength));
  if (slot < 0 || !mTable[static_cast<size_t>(slot)]) return 0;
  return mTable[static_cast<size_t>(slot)]->Count();
}

Pow2ByteArrayConcurrentPool::~Pow2ByteArrayConcurrentPool() {
  for (auto& slot : mTable) delete slot.load(std::memory_order_acquire);
}

Pow2ByteArrayConcurrentPool::Store* Pow2ByteArrayConcurrentPool::StoreFor(int32_t slot) {
  std::atomic<Store*>& entry = mTable[static_cast<size_t>(slot)];
  Store* store = entry.load(std::memory_order_acquire);
  if (store != nullptr) return store;
  auto made = std::make_unique<Store>(mCapacity);
  if (entry.compare_exchange_strong(store, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
    return made.release();
  }
  return store;  // another thread's sub-pool won
}

ByteVector Pow2ByteArrayConcurrentPool::Acquire(int32_t n) {
  ByteVector array;
  if (OutsideClasses(n, array)) return array;
  const int32_t length = Classify(n);
  const int32_t slot = Pow2Detail::SlotOfLength(static_cast<size_t>(length));
  if (StoreFor(slot)->TryPop(array)) return array;
  return ByteVector(static_cast<size_t>(length));
}

namespace {

constexpr std::array<int32_t, Pow2Detail::ClassCount> KeptTable() {
  std::array<int32_t, Pow2Detail::ClassCount> table{};
  for (int32_t slot = 0; slot < Pow2Detail::ClassCount; ++slot) {
    table[static_cast<size_t>(slot)] = Pow2ByteArrayConcurrentPool::KeptArrays(int32_t(1) << slot);
  }
  return table;
}
constexpr std::array<int32_t, Pow2Detail::ClassCount> KEPT = KeptTable();

}  // namespace

void Pow2ByteArrayConcurrentPool::Release(ByteVector array) {
  if (array.empty()) return;
  const int32_t slot = Pow2Detail::SlotOfLength(array.size());
  Store* store = slot < 0 ? nullptr : mTable[static_cast<size_t>(slot)].load(std::memory_order_acquire);
  if (store == nullptr) {
    LogFront::e("Error!!!");
    return;
  }
  if (store->Count() >= KEPT[static_cast<size_t>(slot)]) return;  // full enough: freed here
  store->Put(std::move(array));
}

int32_t Pow2ByteArrayConcurrentPool::TrimIdle() {
  int32_t freed = 0;
  for (int32_t slot = 0; slot < Pow2Detail::ClassCount; ++slot) {
    Store* store = mTable[static_cast<size_t>(slot)].load(std::memory_order_acquire);
    if (store == nullptr) continue;
    const int32_t keep = RestingArrays(int32_t(1) << slot);
    ByteVector array;
    // Bounded by what the store held, so that arrays coming back meanwhile
    // cannot keep it going.
    for (int32_t extra = store->Count() - keep; extra > 0 && store->TryPop(array); --extra) {
      array = ByteVector();
      ++freed;
    }
    store->TrimSegments();
  }
  return freed;
}

int32_t Pow2ByteArrayConcurrentPool::IdleCount(int32_t classLength) const {
  const int32_t slot = Pow2Detail::SlotOfLength(static_cast<size_t>(classLength < 0 ? 0 : classLength));
  if (slot < 0) return 0;
  const Store* store = mTable[static_cast<size_t>(slot)].load(std::memory_order_acquire);
  return store == nullptr ? 0 : store->Count();
}

bool Pow2ByteArrayConcurrentPool::HasClass(int32_t classLength) const {
  const int32_t slot = Pow2Detail::SlotOfLength(static_cast<size_t>(classLength < 0 ? 0 : classLength));
  return slot >= 0 && mTable[static_cast<size_t>(slot)].load(std::memory_order_acquire) != nullptr;
}

ByteArraySegmentPool::ByteArraySegmentPool(IPool<ByteVector, int32_t>& basePool)
    : mBasePool(basePool), mIdleBoxes(64) {}

ByteArraySegmentPool::~ByteArraySegmentPool() = default;

ByteVector* ByteArraySegmentPool::TakeBox() {
  ByteVector* box = nullptr;
  if (mIdleBoxes.TryPop(box)) return box;
  auto made = std::make_unique<ByteVector>();
  box = made.get();
  std::lock_guard<std::mutex> lock(mBoxesLock);
  mBoxes.push_back(std::move(made));
  return box;
}

ByteArraySegment ByteArraySegmentPool::Acquire(int32_t size) {
  ByteVector* box = TakeBox();
  *box = mBasePool.Acquire(size);
  if (size < 0 || static_cast<size_t>(size) > box->size()) {
    // Nothing usable for such a request: give the box back empty.
    mBasePool.Release(std::move(*box));
    mIdleBoxes.Put(box);
    return ByteArraySegment();
  }
  return ByteArraySegment(box, 0, size);
}

int32_t ByteArraySegmentPool::TrimIdle(int32_t keep) {
  std::vector<ByteVector*> kept;
  std::vector<ByteVector*> dropped;
  ByteVector* box = nullptr;
  // Bounded, so that boxes coming back meanwhile cannot keep it going.
  for (int32_t taken = 0; taken < (1 << 20) && mIdleBoxes.TryPop(box); ++taken) {
    (static_cast<int32_t>(kept.size()) < keep ? kept : dropped).push_back(box);
  }
  for (ByteVector* k : kept) mIdleBoxes.Put(k);
  if (dropped.empty()) {
    mIdleBoxes.TrimSegments();
    return 0;
  }
  std::sort(dropped.begin(), dropped.end());
  std::lock_guard<std::mutex> lock(mBoxesLock);
  std::erase_if(mBoxes, [&](const std::unique_ptr<ByteVector>& owned) {
    return std::binary_search(dropped.begin(), dropped.end(), owned.get());
  });
  CapacityTrim::TrimStorage(mBoxes);
  mIdleBoxes.TrimSegments();
  return static_cast<int32_t>(dropped.size());
}

size_t ByteArraySegmentPool::BoxCount() const {
  std::lock_guard<std::mutex> lock(mBoxesLock);
  return mBoxes.size();
}

void ByteArraySegmentPool::Release(ByteArraySegment obj) {
  if (!obj.IsValid()) return;
  ByteVector* box = obj.Array();
  mBasePool.Release(std::move(*box));
  *box = ByteVector();
  mIdleBoxes.Put(box);
}

}  // namespace Shared::Pooling

namespace Shared::Serialization {

std::vector<uint8_t> AllocatorFromPool::Reallocate(std::vector<uint8_t>&& bytes, int32_t newSize) {
  std::vector<uint8_t> grown = mPool->Acquire(newSize);
  const size_t n = std::min(bytes.size(), grown.size());
  if (n > 0) std::memcpy(grown.data(), bytes.data(), n);
  mPool->Release(std::move(bytes));
  return grown;
}

}  // namespace Shared::Serialization
