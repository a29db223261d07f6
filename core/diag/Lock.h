#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace DBG {

// Lock-order checker for diagnostic builds: remembers, for every lock, which
// other locks were already held when it was taken, and logs an error when two
// locks are ever taken in both orders. Locks are identified by address.
class Lock {
 public:
  static void Push(const void* lockObject);
  // Forgets the most recently pushed lock of the calling thread; throws
  // std::out_of_range when the thread holds none.
  static void Pop();
};

// Replaceable hooks for named profiling samples; set once at start-up.
class Profiler {
 public:
  using BeginHook = std::function<void(const std::string&)>;
  using EndHook = std::function<void()>;

  // An empty hook installs the do-nothing hook for that side.
  static void Setup(BeginHook doBeginSample, EndHook doEndSample);
  static void BeginSample(const std::string& name);
  static void EndSample();
};

// Checks that it is called on the thread that first used it (the thread that
// ran static initialisation).
class ThreadChecker {
 public:
  static void Check();
};

}  // namespace DBG
