#pragma once

#include <cstdint>
#include <string_view>

namespace Platform::Engine {

// The engine's five kinds of console entry.
enum class LogType : int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
constexpr int32_t LogTypeCount = 5;

// How much call stack the engine attaches to an entry of one kind.
enum class StackTraceLogType : int32_t { None = 0, ScriptOnly = 1, Full = 2 };

// The game engine's console log: information, warning and error entries.
// Entries may come from any thread.
class IEngineConsole {
 public:
  virtual ~IEngineConsole() = default;
  virtual void Log(std::string_view text) = 0;
  virtual void LogWarning(std::string_view text) = 0;
  virtual void LogError(std::string_view text) = 0;
};

// The console of a run without an engine: information to standard output,
// warnings and errors to standard error, one write per entry.
class HeadlessEngineConsole final : public IEngineConsole {
 public:
  void Log(std::string_view text) override;
  void LogWarning(std::string_view text) override;
  void LogError(std::string_view text) override;
};

// The engine's per-kind stack switch; every kind starts at ScriptOnly.
// Any thread may read and set it. Kinds out of range are ignored (None).
void SetStackTraceLogType(LogType type, StackTraceLogType stackType);
StackTraceLogType GetStackTraceLogType(LogType type);

// The engine's threaded log-message notification: every console entry, on
// the thread that made it, with the entry's text, the stack the kind's
// switch gives (empty for None) and its kind. Handlers are plain functions,
// so removing one before adding it leaves it subscribed once.
using LogMessageHandler = void (*)(std::string_view condition, std::string_view stackTrace, LogType type);
void AddLogMessageReceivedThreaded(LogMessageHandler handler);
// False when the handler was not subscribed.
bool RemoveLogMessageReceivedThreaded(LogMessageHandler handler);
int32_t LogMessageReceivedThreadedCount();
// Raises the notification (the headless console does for each of its
// entries; an engine back end does for the engine's own).
void NotifyLogMessage(std::string_view condition, std::string_view stackTrace, LogType type);
// An entry of the exception kind: written as an error entry, notified as
// Exception.
void LogException(std::string_view text);

// The console entries go to. The headless console until one is installed.
IEngineConsole& EngineConsole();
// Installs `console` (not owned; null restores the headless one) and returns
// the one installed before. The caller keeps the console alive while installed.
IEngineConsole* SetEngineConsole(IEngineConsole* console);

}  // namespace Platform::Engine
