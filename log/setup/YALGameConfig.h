#pragma once

// The part of the game configuration that the client log set-up reads, and
// the names of its keys in the configuration JSON. The application core
// owns the configuration object: it fills these fields from the built-in
// configuration text first and again from each external configuration it
// loads (overwriting only the fields that JSON holds), and keeps the rest of
// the configuration beside them. Until then everything is false, zero or
// empty.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/diag/LogFront.h"

namespace Client {

struct YALGameConfig {
  // Keys of the configuration JSON.
  static constexpr std::string_view LogToConsoleKey = "logToConsole";
  // A severity as its number: ERROR 0, WARN 1, INFO 2, DEBUG 3.
  static constexpr std::string_view ConsoleLogSeverityKey = "consoleLogSeverity";
  static constexpr std::string_view LogStackSeverityKey = "logStackSeverity";
  static constexpr std::string_view LogToFileKey = "logToFile";
  static constexpr std::string_view LogToFileBackupCountKey = "logToFileBackupCount";
  static constexpr std::string_view WriteToLogStashKey = "writeToLogStash";
  static constexpr std::string_view LogStashHostKey = "logStashHost";
  static constexpr std::string_view LogStashPortKey = "logStashPort";
  static constexpr std::string_view BuildVersionKey = "buildVersion";
  static constexpr std::string_view DeveloperBuildKey = "developerBuild";

  // Registers the engine console consumer.
  bool logToConsole = false;
  // The facade's LogFor.
  Shared::LogSeverity consoleLogSeverity = Shared::LogSeverity::ERROR;
  // The facade's IgnoreStackFor: messages of a severity numerically below it
  // carry a stack, so the default gives none.
  Shared::LogSeverity logStackSeverity = Shared::LogSeverity::ERROR;
  // Rotates the log files at start-up and writes the current one.
  bool logToFile = false;
  // Numbered backups the rotation keeps.
  int32_t logToFileBackupCount = 0;
  bool writeToLogStash = false;
  std::string logStashHost;
  int32_t logStashPort = 0;
  // The "build" tag of every message once the log-stash consumer is set up.
  std::string buildVersion;
  // A developer build shows the exception screen.
  bool developerBuild = false;
};

}  // namespace Client
