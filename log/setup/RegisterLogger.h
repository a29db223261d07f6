#pragma once

// The client's logging set-up from the game configuration, in one place:
// the facade's level, stack threshold and application id, and up to three
// consumers (the engine console, the current log file, log-stash). The
// application core runs `init` once at start-up (rotating the log files)
// and again, without rotation, each time an external configuration has
// been loaded; each run first removes every consumer the previous one
// registered.
//
// The consumer lists are guarded: `init`, `Clear` and `PauseTcpSend` on the
// main thread and the log-stash work item on a pool thread see them one at
// a time, and a work item queued by an earlier `init` (or before a
// `Clear`) registers nothing.

#include <cstdint>
#include <exception>
#include <string_view>

#include <string>

#include "core/diag/LogFront.h"
#include "platform/engine/EngineConsole.h"

namespace Client::Battle {

// What the logging set-up reads of the application's configuration (its
// members of the same names; the application core fills it).
struct LogSettings {
  bool logToConsole = false;
  Shared::LogSeverity consoleLogSeverity = Shared::LogSeverity::ERROR;
  Shared::LogSeverity logStackSeverity = Shared::LogSeverity::ERROR;
  bool logToFile = false;
  int32_t logToFileBackupCount = 0;
  bool writeToLogStash = false;
  std::string logStashHost;
  int32_t logStashPort = 0;
  // Told to log-stash with each record.
  std::string buildVersion;
};

class RegisterLogger {
 public:
  static void init(const LogSettings& config, bool needUpdateLogFiles);
  static void Clear();
  static void PauseTcpSend(bool pause);

  // The engine's threaded log notification: only the exception kind is
  // logged ("{0}\n{1}" at ERROR) and handed to the exception screen.
  static void OnLogMessageReceivedThreaded(std::string_view condition, std::string_view stackTrace,
                                           Platform::Engine::LogType type);
  // The facade's OnException: the exception's text and the stack where it
  // is reported go to the exception screen.
  static void OnExceptionReceivedThreaded(const std::exception& exception);
  // Subscribes both handlers, each removed first, so that repeated calls
  // leave one subscription of each (what the start state does).
  static void SubscribeExceptionHooks();
  static void UnsubscribeExceptionHooks();

  // Inspection: the consumers the last set-up registered, and how many of
  // them are log-stash consumers.
  static int32_t ConsumerCount();
  static int32_t TcpConsumerCount();
};

}  // namespace Client::Battle
