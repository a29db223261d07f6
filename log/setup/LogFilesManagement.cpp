#include "log/setup/LogFilesManagement.h"

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "core/Exceptions.h"
#include "log/Log.h"
#include "log/setup/PersistentDataPath.h"
#include "platform/archive/ZipArchive.h"
#include "platform/files/Files.h"

namespace Client::Battle {

namespace fs = std::filesystem;

namespace {

std::string ThreeDigits(int32_t n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits;
}

// The files of the logs folder (not its subfolders) named "Log???", in
// listing order.
std::vector<fs::path> ListedLogFiles(const std::string& folder) {
  std::vector<fs::path> out;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (name.size() == LogFilesManagement::LOG_FILE_NAME.size() + 3 &&
        name.compare(0, LogFilesManagement::LOG_FILE_NAME.size(), LogFilesManagement::LOG_FILE_NAME) == 0)
      out.push_back(entry.path());
  }
  return out;
}

}  // namespace

int32_t LogFilesManagement::BackupNumber(std::string_view fileName) {
  if (fileName.size() != LOG_FILE_NAME.size() + 3 || fileName.substr(0, LOG_FILE_NAME.size()) != LOG_FILE_NAME)
    return -1;
  int32_t n = 0;
  for (char c : fileName.substr(LOG_FILE_NAME.size())) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string LogFilesManagement::GetLogsDirectiory() {
  const std::optional<std::string> root = PersistentDataPath::persistentDataPath();
  if (!root || root->empty()) throw Shared::InvalidOperationException("There is no persistent data folder");
  const std::string folder = (fs::path(*root) / LOG_FOLDER_NAME).string();
  if (!fs::exists(folder)) Platform::Files::MakePrivateFolders(folder);
  return folder;
}

std::string LogFilesManagement::GetCurrentFullLogName() {
  return (fs::path(GetLogsDirectiory()) / LOG_FILE_NAME).string();
}

void LogFilesManagement::UpdateLogFiles(int32_t limitLogFilesCount) {
  const std::string current = GetCurrentFullLogName();
  std::map<int32_t, std::string, std::greater<int32_t>> remembered;
  for (const fs::path& file : ListedLogFiles(GetLogsDirectiory())) {
    const int32_t number = BackupNumber(file.filename().string());
    if (number < 0) continue;
    if (number < limitLogFilesCount) {
      remembered[number] = file.string();
    } else {
      fs::remove(file);
    }
  }
  remembered[0] = current;
  // Highest first, so that no move lands on a file still to move.
  for (const auto& [number, file] : remembered) {
    if (fs::exists(file)) Platform::Files::MoveFile(file, current + ThreeDigits(number + 1));
  }
}

void LogFilesManagement::GetZipWithAllLogs(int32_t limitLogFilesCount, std::ostream& zipFileStream) {
  Shared::Log::w("ZIP ALL LOGS");
  const std::string current = GetCurrentFullLogName();
  Platform::Archive::ZipArchiveWriter archive;
  // Before the first set-up of a run there may be no current file yet.
  if (fs::exists(current)) archive.AddFile(std::string(LOG_FILE_NAME), current);
  for (const fs::path& file : ListedLogFiles(GetLogsDirectiory())) {
    const int32_t number = BackupNumber(file.filename().string());
    if (number < 0 || number > limitLogFilesCount) continue;
    archive.AddFile(file.filename().string(), file.string());
  }
  archive.Save(zipFileStream);
}

}  // namespace Client::Battle
