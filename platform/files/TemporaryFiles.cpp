/*
 * Keeps paths in a fixed table of static slots, so that a signal handler can unlink the files
 * without allocating or locking. Each slot's atomic state hands the path text from the registering
 * thread to the handler. Signals trigger the removal only after RemoveOnTermination has been
 * called.
 */
#include "platform/files/TemporaryFiles.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace Platform::Files {

namespace {

// A slot is free (0), being filled or emptied (1) or holds a path (2).
struct Slot {
  std::atomic<int32_t> state{0};
  char path[TemporaryFiles::MAX_PATH_BYTES] = {};
};

Slot gSlots[TemporaryFiles::SLOTS];

extern "C" void RemoveAndDie(int signal) {
  TemporaryFiles::RemoveAll();
  // With the default action back, the raised signal ends the process; it stays blocked until this
  // handler returns.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int32_t TemporaryFiles::Register(const std::string& path) {
  if (path.empty() || path.size() >= size_t(MAX_PATH_BYTES)) return -1;
  for (int32_t i = 0; i < SLOTS; ++i) {
    int32_t expected = 0;
    // Going from 0 to 1 claims the slot for one thread. RemoveAll skips state 1, so it does not
    // see a half-copied path; the release store of 2 publishes the finished one.
    if (!gSlots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].state.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

void TemporaryFiles::Unregister(int32_t slot) {
  if (slot < 0 || slot >= SLOTS) return;
  int32_t expected = 2;
  // Only a slot in state 2 is emptied, so unregistering a free slot does nothing.
  if (!gSlots[slot].state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
  gSlots[slot].path[0] = '\0';
  gSlots[slot].state.store(0, std::memory_order_release);
}

void TemporaryFiles::RemoveAll() noexcept {
  for (Slot& slot : gSlots) {
    if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
  }
}

void TemporaryFiles::RemoveOnTermination() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction action {};
      action.sa_handler = RemoveAndDie;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
  });
}

int32_t TemporaryFiles::Count() {
  int32_t count = 0;
  for (const Slot& slot : gSlots) count += slot.state.load(std::memory_order_acquire) == 2 ? 1 : 0;
  return count;
}

}  // namespace Platform::Files
