/*
 * Writes console entries to the standard streams and passes them on to subscribed handlers. A
 * headless entry is written first, then handlers are notified on the same thread, with a stack
 * that depends on the switch for its kind. Exceptions take a separate route when another console
 * is installed, since the console interface has no call for that kind. The console pointer, the
 * stack switches and the handler count are atomics; the handler list has a lock.
 */
#include "platform/engine/EngineConsole.h"

#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace Platform::Engine {

namespace {

HeadlessEngineConsole& HeadlessConsole() {
  static HeadlessEngineConsole* console = new HeadlessEngineConsole();
  return *console;
}

std::atomic<IEngineConsole*> gConsole{nullptr};

void WriteEntry(std::FILE* out, std::string_view prefix, std::string_view text) {
  // One locked stream write per entry keeps entries of different threads apart.
  flockfile(out);
  if (!prefix.empty()) std::fwrite(prefix.data(), 1, prefix.size(), out);
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out);
  // Ends the entry with exactly one added newline, unless the text already brings its own; empty
  // text still gives a line.
  if (text.empty() || text.back() != '\n') std::fputc('\n', out);
  funlockfile(out);
}

std::array<std::atomic<int32_t>, LogTypeCount> gStackTypes = {
    int32_t(StackTraceLogType::ScriptOnly), int32_t(StackTraceLogType::ScriptOnly),
    int32_t(StackTraceLogType::ScriptOnly), int32_t(StackTraceLogType::ScriptOnly),
    int32_t(StackTraceLogType::ScriptOnly)};

// The subscribed handlers: changed under the lock, read as a snapshot so
// that a handler may (un)subscribe while it is called.
struct Handlers {
  std::mutex Lock;
  std::vector<LogMessageHandler> List;
  // Mirrors the size of List, so an entry with no subscribers can skip the lock. Update it under
  // Lock after each change to List.
  std::atomic<int32_t> Count{0};
};
Handlers& TheHandlers() {
  static Handlers* handlers = new Handlers();
  return *handlers;
}

bool InRange(LogType type) { return int32_t(type) >= 0 && int32_t(type) < LogTypeCount; }

// The calling thread's stack for an entry of `type`, as its switch says.
std::string StackFor(LogType type) {
  if (GetStackTraceLogType(type) == StackTraceLogType::None) return {};
  void* frames[32];
  // At most 32 frames are captured, so deeper callers are cut off.
  const int count = ::backtrace(frames, 32);
  char** names = ::backtrace_symbols(frames, count);
  std::string out;
  // Leave out this function and the console entry that asked for it.
  for (int i = 2; i < count; ++i) {
    // backtrace_symbols returns null when it cannot allocate; each frame then shows as "?".
    out += names != nullptr ? names[i] : "?";
    out += '\n';
  }
  // The names share one allocation with the array, so only the array is freed.
  std::free(names);
  return out;
}

void Entry(std::FILE* out, std::string_view prefix, std::string_view text, LogType type) {
  WriteEntry(out, prefix, text);
  // Checked before StackFor runs, because walking and naming the stack is costly.
  if (TheHandlers().Count.load(std::memory_order_acquire) == 0) return;
  NotifyLogMessage(text, StackFor(type), type);
}

}  // namespace

void HeadlessEngineConsole::Log(std::string_view text) { Entry(stdout, {}, text, LogType::Log); }

void HeadlessEngineConsole::LogWarning(std::string_view text) { Entry(stderr, "Warning: ", text, LogType::Warning); }

void HeadlessEngineConsole::LogError(std::string_view text) { Entry(stderr, "Error: ", text, LogType::Error); }

void SetStackTraceLogType(LogType type, StackTraceLogType stackType) {
  if (InRange(type)) gStackTypes[size_t(type)].store(int32_t(stackType), std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(LogType type) {
  // An out-of-range kind must not index the array; None also makes StackFor return an empty stack.
  if (!InRange(type)) return StackTraceLogType::None;
  return static_cast<StackTraceLogType>(gStackTypes[size_t(type)].load(std::memory_order_relaxed));
}

void AddLogMessageReceivedThreaded(LogMessageHandler handler) {
  if (handler == nullptr) return;
  Handlers& h = TheHandlers();
  std::lock_guard<std::mutex> lock(h.Lock);
  // Duplicates are kept: a handler added twice is called twice per entry.
  h.List.push_back(handler);
  h.Count.store(int32_t(h.List.size()), std::memory_order_release);
}

bool RemoveLogMessageReceivedThreaded(LogMessageHandler handler) {
  Handlers& h = TheHandlers();
  std::lock_guard<std::mutex> lock(h.Lock);
  // Removes only the first match, so a handler added twice stays subscribed once.
  const auto it = std::find(h.List.begin(), h.List.end(), handler);
  if (it == h.List.end()) return false;
  h.List.erase(it);
  h.Count.store(int32_t(h.List.size()), std::memory_order_release);
  return true;
}

int32_t LogMessageReceivedThreadedCount() { return TheHandlers().Count.load(std::memory_order_acquire); }

void NotifyLogMessage(std::string_view condition, std::string_view stackTrace, LogType type) {
  Handlers& h = TheHandlers();
  if (h.Count.load(std::memory_order_acquire) == 0) return;
  std::vector<LogMessageHandler> snapshot;
  {
    std::lock_guard<std::mutex> lock(h.Lock);
    snapshot = h.List;
  }
  // Called without the lock, since a handler that subscribes or unsubscribes would otherwise
  // deadlock. A handler removed after the snapshot was taken can still get this one call.
  for (LogMessageHandler handler : snapshot) handler(condition, stackTrace, type);
}

void LogException(std::string_view text) {
  IEngineConsole& console = EngineConsole();
  // Compares addresses, so it holds both when nothing is installed and when the headless console
  // was installed explicitly.
  if (&console == static_cast<IEngineConsole*>(&HeadlessConsole())) {
    Entry(stderr, "Exception: ", text, LogType::Exception);
    return;
  }
  // Another console shows it as an error; the notification still names the
  // kind.
  console.LogError(text);
  NotifyLogMessage(text, StackFor(LogType::Exception), LogType::Exception);
}

IEngineConsole& EngineConsole() {
  IEngineConsole* c = gConsole.load(std::memory_order_acquire);
  return c ? *c : HeadlessConsole();
}

IEngineConsole* SetEngineConsole(IEngineConsole* console) {
  IEngineConsole* previous = gConsole.exchange(console, std::memory_order_acq_rel);
  // Unlike the stored pointer, the result is never null, so a caller can use it or install it
  // again directly.
  return previous ? previous : &HeadlessConsole();
}

}  // namespace Platform::Engine
