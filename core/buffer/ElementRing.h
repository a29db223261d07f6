#pragma once

// The element store of a memory buffer: a growable power-of-two ring that
// appends at the tail, inserts in front of the head and takes from the head.
// It does only what the buffer needs, inline and without virtual calls: a
// freed slot is not reset (its element was handed on whole) and the walks
// see the ring as at most two runs of adjacent elements. Its storage is made
// on the first element, so that a buffer that stays empty (a nested buffer
// of length 0) holds none.

#include <cstdint>
#include <memory>

#include "core/buffer/BufferElement.h"
#include "core/diag/Diagnostics.h"

namespace Shared::Buffer::Detail {

// Large storages that rings gave back, kept per thread for the next ring
// that grows: a sync frame or a message of thousands of elements is built
// and dropped again and again, and would otherwise allocate (and have the
// system fault in) its storage afresh every time. A few are kept, none of
// more than MaxCapacity elements; a ring's first storage is never taken
// from here, so a cleared buffer starts small again.
class SpareStorages {
 public:
  static constexpr int32_t MaxKept = 4;
  static constexpr uint32_t MaxCapacity = 1u << 16;

  // The smallest kept storage of at least `atLeast` elements, or null.
  static std::unique_ptr<BufferElement[]> Take(uint32_t atLeast, uint32_t& capacity) {
    Slots& slots = sSlots;
    if (slots.Closed) return nullptr;
    int32_t best = -1;
    for (int32_t i = 0; i < MaxKept; ++i) {
      if (slots.Data[i] != nullptr && slots.Capacity[i] >= atLeast &&
          (best < 0 || slots.Capacity[i] < slots.Capacity[best])) {
        best = i;
      }
    }
    if (best < 0) return nullptr;
    capacity = slots.Capacity[best];
    std::unique_ptr<BufferElement[]> data(slots.Data[best]);
    slots.Data[best] = nullptr;
    slots.Capacity[best] = 0;
    return data;
  }
  // Keeps `data` in place of the smallest kept one when it is larger; frees
  // it otherwise.
  static void Give(std::unique_ptr<BufferElement[]> data, uint32_t capacity) {
    Slots& slots = sSlots;
    if (slots.Closed || capacity > MaxCapacity) return;
    (void)&sCloser;  // frees what is kept when the thread ends
    int32_t smallest = 0;
    for (int32_t i = 0; i < MaxKept; ++i) {
      if (slots.Data[i] == nullptr) {
        smallest = i;
        break;
      }
      if (slots.Capacity[i] < slots.Capacity[smallest]) smallest = i;
    }
    if (slots.Data[smallest] != nullptr && slots.Capacity[smallest] >= capacity) return;
    delete[] slots.Data[smallest];
    slots.Data[smallest] = data.release();
    slots.Capacity[smallest] = capacity;
  }

 private:
  // Plain data, so that it stays usable while the thread's other objects
  // are destroyed: rings that end after the closer find it closed.
  struct Slots {
    BufferElement* Data[MaxKept];
    uint32_t Capacity[MaxKept];
    bool Closed;
  };
  struct Closer {
    ~Closer() {
      Slots& slots = sSlots;
      for (int32_t i = 0; i < MaxKept; ++i) {
        delete[] slots.Data[i];
        slots.Data[i] = nullptr;
      }
      slots.Closed = true;
    }
  };
  static inline thread_local Slots sSlots{};
  static inline thread_local Closer sCloser;
};

class ElementRing {
 public:
  static constexpr int32_t MaxCapacity = 1 << 30;

  // `capacity`, a power of two, is what the first element makes room for.
  explicit ElementRing(int32_t capacity) : mMask(static_cast<uint32_t>(capacity) - 1u) {}
  ElementRing(const ElementRing&) = delete;
  ElementRing& operator=(const ElementRing&) = delete;

  int32_t Count() const { return static_cast<int32_t>(mTail - mHead); }
  // Slots of the storage (0 before the first element).
  int32_t Capacity() const { return static_cast<int32_t>(mCapacity); }

  void Put(const BufferElement& element) {
    if (mTail - mHead >= mCapacity && !Grow()) return;
    const uint32_t tail = mTail;  // a local: the element's stores may alias the fields
    mTail = tail + 1u;
    mData[tail & mMask] = element;
  }
  void PutFront(const BufferElement& element) {
    if (mTail - mHead >= mCapacity && !Grow()) return;
    const uint32_t head = mHead - 1u;
    mHead = head;
    mData[head & mMask] = element;
  }
  void Clear() { mTail = mHead; }
  // Empties the ring and gives its storage back; the next element makes
  // room for `capacity` again.
  void ReleaseStorage(int32_t capacity) {
    if (mData != nullptr) SpareStorages::Give(std::move(mData), mCapacity);
    mData.reset();
    mCapacity = 0;
    mMask = static_cast<uint32_t>(capacity) - 1u;
    mHead = 0;
    mTail = 0;
  }
  // The head element, for a ring known not to be empty.
  BufferElement PopUnchecked() {
    const uint32_t head = mHead;
    mHead = head + 1u;
    return mData[head & mMask];
  }

  // For writing many elements in place: the free slots after the tail that
  // lie in one piece (none when the ring is full), then Commit of how many
  // of them now hold elements.
  BufferElement* FreeRun(BufferElement*& end) {
    const uint32_t tail = mTail & mMask;
    const uint32_t free = mCapacity - (mTail - mHead);
    const uint32_t toEnd = mCapacity - tail;
    BufferElement* run = mData.get() + tail;
    end = run + (free < toEnd ? free : toEnd);
    return run;
  }
  void Commit(uint32_t count) { mTail += count; }
  // Room for one more element; false when the ring cannot grow.
  bool Reserve() { return mTail - mHead < mCapacity || Grow(); }

  // Position `id` from the head; outside the range a logged check and a
  // shared all-zero element.
  const BufferElement& At(int32_t id) const {
    const bool inside = id >= 0 && id < Count();
    if (!inside) return Outside();
    return mData[(mHead + static_cast<uint32_t>(id)) & mMask];
  }
  BufferElement& Slot(int32_t id) { return mData[(mHead + static_cast<uint32_t>(id)) & mMask]; }

  // The elements from the head as a first run and a second run (empty unless
  // the ring wraps).
  const BufferElement* FirstRun(int32_t& length) const {
    const uint32_t count = mTail - mHead;
    if (count == 0) {
      length = 0;
      return mData.get();
    }
    const uint32_t head = mHead & mMask;
    const uint32_t room = mCapacity - head;
    length = static_cast<int32_t>(count < room ? count : room);
    return mData.get() + head;
  }
  const BufferElement* SecondRun(int32_t& length) const {
    const uint32_t count = mTail - mHead;
    const uint32_t room = mCapacity - (mHead & mMask);
    length = static_cast<int32_t>(count > room ? count - room : 0u);
    return mData.get();
  }

  class Iterator {
   public:
    const BufferElement& operator*() const { return mRing->mData[mPosition & mRing->mMask]; }
    const BufferElement* operator->() const { return &**this; }
    Iterator& operator++() {
      ++mPosition;
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.mPosition == b.mPosition; }

   private:
    friend class ElementRing;
    Iterator(const ElementRing* ring, uint32_t position) : mRing(ring), mPosition(position) {}
    const ElementRing* mRing;
    uint32_t mPosition;
  };
  Iterator begin() const { return Iterator(this, mHead); }
  Iterator end() const { return Iterator(this, mTail); }

 private:
  // Makes the first storage, or doubles it with the head moving to index 0.
  // The ring never gets near the bound in practice (2^30 elements); past it
  // pushes are refused.
  [[gnu::noinline]] bool Grow() {
    if (mCapacity == 0) {
      const uint32_t first = mMask + 1u;
      mData = std::make_unique<BufferElement[]>(static_cast<size_t>(first));
      mCapacity = first;
      mHead = 0;
      mTail = 0;
      return true;
    }
    const uint32_t capacity = mCapacity;
    if (capacity >= static_cast<uint32_t>(MaxCapacity)) {
      DBG::Diagnostics::Assert(false, "CycleQueue cannot grow beyond {0} elements", static_cast<int32_t>(capacity));
      return false;
    }
    uint32_t grown = capacity * 2;
    auto data = SpareStorages::Take(grown, grown);
    if (data == nullptr) data = std::make_unique<BufferElement[]>(static_cast<size_t>(grown));
    const uint32_t count = mTail - mHead;
    for (uint32_t i = 0; i < count; ++i) data[i] = mData[(mHead + i) & mMask];
    // The old storage may serve another ring.
    if (capacity > 1024u) SpareStorages::Give(std::move(mData), capacity);
    mData = std::move(data);
    mHead = 0;
    mTail = count;
    mCapacity = grown;
    mMask = grown - 1u;
    return true;
  }
  // Reported like an access outside a CycleQueue.
  [[gnu::noinline]] static const BufferElement& Outside() {
    DBG::Diagnostics::Assert(false, DBG::CallerName("const T& Shared::CycleQueue<T>::At(int32_t) const"));
    static const BufferElement value{};
    return value;
  }

  std::unique_ptr<BufferElement[]> mData;  // null until the first element
  // Capacity - 1 of the storage; before there is one, of the first storage.
  uint32_t mMask;
  uint32_t mCapacity = 0;
  // Free-running positions of the head and one past the tail.
  uint32_t mHead = 0;
  uint32_t mTail = 0;
};

}  // namespace Shared::Buffer::Detail
