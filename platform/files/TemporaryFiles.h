#pragma once

// Files a process writes under a temporary name and publishes (or removes)
// when they are whole: while one is in progress its path is registered, so
// that a process stopped by a signal removes it on the way out instead of
// leaving it behind. The registry has a fixed number of slots and removing
// them all is async-signal-safe.

#include <cstdint>
#include <string>

namespace Platform::Files {

class TemporaryFiles {
 public:
  static constexpr int32_t SLOTS = 64;
  static constexpr int32_t MAX_PATH_BYTES = 4096;

  // The slot that holds the path, or -1 when every slot is taken or the
  // path is too long (the file is then only not removed by a signal).
  static int32_t Register(const std::string& path);
  // The file was published or removed: no longer the registry's; -1 is
  // ignored.
  static void Unregister(int32_t slot);
  // Removes every registered file (async-signal-safe), leaving the slots.
  static void RemoveAll() noexcept;
  // From now on SIGTERM, SIGINT and SIGHUP remove the registered files and
  // then end the process as the signal would have. Once per process.
  static void RemoveOnTermination();
  // Registered paths (tests).
  static int32_t Count();
};

// Registers a path for the lifetime of the guard.
class TemporaryFileGuard {
 public:
  explicit TemporaryFileGuard(const std::string& path) : mSlot(TemporaryFiles::Register(path)) {}
  ~TemporaryFileGuard() { TemporaryFiles::Unregister(mSlot); }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

 private:
  int32_t mSlot;
};

}  // namespace Platform::Files
