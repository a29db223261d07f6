#include "net/protocol/ModelBytes.h"

#include <cstring>

namespace NewProtocol::Detail {

struct ModelBytes::Home {
  Home() { Idle.reserve(KeptIdle); }
  // The home thread's idle objects.
  std::vector<ModelBytes*> Idle;
  // Objects other threads handed back, linked through mNext; Closed once
  // the home thread has ended.
  std::atomic<ModelBytes*> Returned{nullptr};
  // The home thread and every object made here.
  std::atomic<int32_t> Refs{1};

  static ModelBytes* Closed() { return reinterpret_cast<ModelBytes*>(uintptr_t(1)); }
  static void Drop(Home* home) {
    if (home->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete home;
  }
  static void Free(ModelBytes* bytes) {
    Home* home = bytes->mHome;
    delete bytes;
    if (home != nullptr) Drop(home);
  }
  // The home thread's end: what is idle or handed back is freed, later
  // releases on other threads free their objects.
  static void Close(Home* home) {
    ModelBytes* back = home->Returned.exchange(Closed(), std::memory_order_acq_rel);
    while (back != nullptr) {
      ModelBytes* next = back->mNext;
      Free(back);
      back = next;
    }
    std::vector<ModelBytes*> idle = std::move(home->Idle);
    for (ModelBytes* bytes : idle) Free(bytes);
    Drop(home);
  }
};

namespace {

constinit thread_local ModelBytes::Home* tHome = nullptr;
// Set once the thread's home has been closed: later objects are not pooled.
constinit thread_local bool tEnded = false;

// Closes the thread's home when the thread ends.
struct HomeKeeper {
  bool Armed = false;
  ~HomeKeeper();
};
thread_local HomeKeeper tKeeper;

ModelBytes::Home* ThisThreadHome() {
  if (tHome != nullptr) return tHome;
  if (tEnded) return nullptr;
  tKeeper.Armed = true;
  tHome = new ModelBytes::Home();
  return tHome;
}

}  // namespace

ModelBytes::ModelBytes(Home* home) : mHome(home) {}

ModelBytes* ModelBytes::CopyOf(const uint8_t* bytes, int32_t count) {
  ModelBytes* taken = nullptr;
  if (Home* home = ThisThreadHome()) {
    if (home->Idle.empty()) {
      ModelBytes* back = home->Returned.exchange(nullptr, std::memory_order_acquire);
      while (back != nullptr) {
        ModelBytes* next = back->mNext;
        if (home->Idle.size() < KeptIdle) {
          home->Idle.push_back(back);
        } else {
          Home::Free(back);
        }
        back = next;
      }
    }
    if (!home->Idle.empty()) {
      taken = home->Idle.back();
      home->Idle.pop_back();
      // Idle objects are this thread's alone: no other thread sees the count.
      taken->mRefCounter.mRefCount.store(1, std::memory_order_relaxed);
    } else {
      home->Refs.fetch_add(1, std::memory_order_relaxed);
      taken = new ModelBytes(home);
    }
  } else {
    taken = new ModelBytes(nullptr);
  }
  const size_t size = count > 0 ? static_cast<size_t>(count) : 0;
  if (taken->mBytes.size() < size) taken->mBytes.resize(size);
  if (size > 0) std::memcpy(taken->mBytes.data(), bytes, size);
  taken->mCount = static_cast<int32_t>(size);
  return taken;
}

size_t ModelBytes::IdleOnThisThread() { return tHome != nullptr ? tHome->Idle.size() : 0; }

void ModelBytes::OnReleased() {
  Home* home = mHome;
  if (home == nullptr) {
    delete this;
    return;
  }
  if (home == tHome) {
    if (mBytes.capacity() > KeptCapacity) std::vector<uint8_t>().swap(mBytes);
    if (home->Idle.size() < KeptIdle) {
      home->Idle.push_back(this);
    } else {
      Home::Free(this);
    }
    return;
  }
  // Released on another thread: back to the home thread's list, unless it
  // has ended. Once the exchange succeeds the home thread may reuse it.
  ModelBytes* head = home->Returned.load(std::memory_order_acquire);
  for (;;) {
    if (head == Home::Closed()) {
      Home::Free(this);
      return;
    }
    mNext = head;
    if (home->Returned.compare_exchange_weak(head, this, std::memory_order_release, std::memory_order_acquire)) return;
  }
}

namespace {

HomeKeeper::~HomeKeeper() {
  ModelBytes::Home* home = tHome;
  tHome = nullptr;
  tEnded = true;
  if (home != nullptr) ModelBytes::Home::Close(home);
}

}  // namespace

}  // namespace NewProtocol::Detail
