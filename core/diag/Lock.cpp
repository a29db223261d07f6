/*
 * Finds lock-order inversions at the moment of a Push, and also holds the profiling hooks and a
 * first-thread test. Push compares the calling thread's own list of held locks with a table that
 * threads share under a mutex. Pop shortens only the thread's list, so the table keeps its entries
 * for good. Push and Pop must therefore pair up on the same thread.
 */
#include "core/diag/Lock.h"

#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/diag/StackTrace.h"
#include "core/diag/LogFront.h"

namespace DBG {

namespace {

struct LockOrders {
  std::mutex mMonitor;
  // lock -> (lock held when it was taken -> stack text of the first such take)
  std::unordered_map<const void*, std::unordered_map<const void*, std::string>> mEarlier;
};

LockOrders& Orders() {
  static LockOrders* orders = new LockOrders();  // lives to the end of the process
  return *orders;
}

thread_local std::vector<const void*> tHeld;

struct ProfilerHooks {
  Profiler::BeginHook mBegin = [](const std::string&) {};
  Profiler::EndHook mEnd = [] {};
};

ProfilerHooks& Hooks() {
  static ProfilerHooks hooks;
  return hooks;
}

const std::thread::id FIRST_THREAD = std::this_thread::get_id();

}  // namespace

void Lock::Push(const void* lockObject) {
  LockOrders& orders = Orders();
  {
    std::lock_guard<std::mutex> guard(orders.mMonitor);
    auto& earlier = orders.mEarlier[lockObject];
    std::string current;  // this take's stack, captured once when needed
    auto currentStack = [&]() -> const std::string& {
      if (current.empty()) current = Shared::StackTraceText(Shared::CaptureStackTrace(2));
      return current;
    };
    for (const void* held : tHeld) {
      // A nested take of the same lock sets no order, yet it is still pushed below and needs its
      // own Pop.
      if (held == lockObject) continue;
      if (earlier.find(held) == earlier.end()) earlier.emplace(held, currentStack());
      auto heldOrders = orders.mEarlier.find(held);
      if (heldOrders == orders.mEarlier.end()) continue;
      // Example: Push(A), Push(B) stores A under B. A later Push(B), Push(A) finds that entry here
      // while B is held, and logs the first stack and the current one.
      auto inverse = heldOrders->second.find(lockObject);
      if (inverse != heldOrders->second.end()) {
        Shared::LogFront::e("Lock usage error detected!!! {0}\n{1}", inverse->second, currentStack());
      }
    }
  }
  tHeld.push_back(lockObject);
}

void Lock::Pop() {
  if (tHeld.empty()) throw std::out_of_range("Lock.Pop: more pops than pushes on this thread");
  tHeld.pop_back();
}

void Profiler::Setup(BeginHook doBeginSample, EndHook doEndSample) {
  ProfilerHooks& hooks = Hooks();
  // Calling an empty std::function throws, so an empty hook is swapped for one that does nothing.
  hooks.mBegin = doBeginSample ? std::move(doBeginSample) : BeginHook([](const std::string&) {});
  hooks.mEnd = doEndSample ? std::move(doEndSample) : EndHook([] {});
}

void Profiler::BeginSample(const std::string& name) { Hooks().mBegin(name); }

void Profiler::EndSample() { Hooks().mEnd(); }

void ThreadChecker::Check() {
  if (std::this_thread::get_id() != FIRST_THREAD) Shared::LogFront::e("FUCK");
}

}  // namespace DBG
