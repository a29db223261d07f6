#pragma once

// The client's log files: one folder under the persistent data folder
// holding the current file "Log" and its numbered backups Log001, Log002,
// ... At start-up the previous run's file becomes Log001, older backups
// move up by one and backups past the configured count are deleted.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace Client::Battle {

class LogFilesManagement {
 public:
  static constexpr std::string_view LOG_FOLDER_NAME = "Logs";
  static constexpr std::string_view LOG_FILE_NAME = "Log";
  // The file consumer's size limit: the current file is never split by size.
  static constexpr int64_t MAX_LOG_FILE_SIZE = 0;

  // The persistent data folder + "/Logs", made when missing. Throws
  // Shared::InvalidOperationException when there is no persistent data
  // folder.
  static std::string GetLogsDirectiory();
  static std::string GetCurrentFullLogName();

  // The rotation. Files named "Log" and three more characters that do not
  // read as a number are left alone. Failures (a file that cannot be moved
  // or deleted) reach the caller.
  static void UpdateLogFiles(int32_t limitLogFilesCount);
  // A zip archive of the current file and of the backups numbered up to
  // the limit, every entry at the archive's root.
  static void GetZipWithAllLogs(int32_t limitLogFilesCount, std::ostream& zipFileStream);

  // The number of a backup name ("Log" and three digits), or -1.
  static int32_t BackupNumber(std::string_view fileName);
};

}  // namespace Client::Battle
