/*
 * Records wire shapes in a locked list unless another drawer is installed. DebugDraw picks the
 * target anew on each call through one atomic pointer, so a swap takes effect at the next call.
 */
#include "platform/engine/DebugDraw.h"

#include <atomic>

namespace Platform::Engine {

namespace {

HeadlessDebugDraw& HeadlessDraw() {
  static HeadlessDebugDraw* draw = new HeadlessDebugDraw();
  return *draw;
}

// Null stands for the headless recorder.
std::atomic<IDebugDraw*> gDraw{nullptr};

}  // namespace

void HeadlessDebugDraw::DrawWireCube(Vector3 center, Vector3 size) {
  std::lock_guard<std::mutex> guard(mLock);
  mEntries.push_back(Entry{Kind::WireCube, center, size});
}

void HeadlessDebugDraw::DrawWireSphere(Vector3 center, float radius) {
  std::lock_guard<std::mutex> guard(mLock);
  mEntries.push_back(Entry{Kind::WireSphere, center, Vector3(radius, 0.0f, 0.0f)});
}

std::vector<HeadlessDebugDraw::Entry> HeadlessDebugDraw::Entries() const {
  std::lock_guard<std::mutex> guard(mLock);
  // Returns a copy, so the caller can walk it while other threads draw.
  return mEntries;
}

void HeadlessDebugDraw::Clear() {
  std::lock_guard<std::mutex> guard(mLock);
  mEntries.clear();
}

IDebugDraw& DebugDraw() {
  IDebugDraw* installed = gDraw.load(std::memory_order_acquire);
  return installed ? *installed : HeadlessDraw();
}

// Returns null when the headless recorder was in use; passing that null back restores it.
IDebugDraw* SetDebugDraw(IDebugDraw* draw) { return gDraw.exchange(draw, std::memory_order_acq_rel); }

}  // namespace Platform::Engine
