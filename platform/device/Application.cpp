/*
 * Holds the process-wide description of the application, prepares its writable data folder and
 * records the addresses it is asked to open. The description and the address list each have their
 * own mutex, and readers get copies, so nothing they hold changes under them. PersistentDataPath
 * works from such a copy and does its folder work without holding a lock.
 */
#include "platform/device/Application.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Device {

namespace {
struct ApplicationCellData {
  std::mutex Lock;
  ApplicationInfo Info;
};
// The cell is allocated once and never freed, so code running during static destruction can still
// use it.
ApplicationCellData& ApplicationCell() {
  static ApplicationCellData* cell = new ApplicationCellData();
  return *cell;
}

// Creates each prefix that ends before a slash, then the full path: "/a/b" makes "/a", then
// "/a/b". Starting at 1 skips the empty prefix of an absolute path.
bool MakeFolders(const std::string& path, mode_t mode) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported for a plain file, so the end result must be confirmed as a folder.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

ApplicationInfo Application::Info() {
  std::lock_guard<std::mutex> lock(ApplicationCell().Lock);
  return ApplicationCell().Info;
}

void Application::SetInfo(ApplicationInfo info) {
  std::lock_guard<std::mutex> lock(ApplicationCell().Lock);
  ApplicationCell().Info = std::move(info);
}

std::optional<std::string> Application::XdgDataFolder(const std::string& identifier) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A relative XDG_DATA_HOME is ignored in favour of HOME, which must itself be absolute.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::nullopt;
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/" + identifier;
}

std::optional<std::string> Application::PersistentDataPath() {
  const ApplicationInfo info = Info();
  std::optional<std::string> path =
      info.PersistentDataPath.empty() ? XdgDataFolder(info.Identifier) : std::optional<std::string>(info.PersistentDataPath);
  if (!path) return std::nullopt;
  // The parents as the user's umask makes them; the folder itself private.
  const size_t slash = path->find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path->substr(0, slash), 0755)) return std::nullopt;
  if (::mkdir(path->c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  // A folder made before (by hand, by a script) is made private too.
  if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700) ::chmod(path->c_str(), 0700);
  return path;
}

namespace {
std::mutex& UrlMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& Urls() {
  static std::vector<std::string> urls;
  return urls;
}
}  // namespace

std::function<void(const std::string&)>& Application::URLOpener() {
  static std::function<void(const std::string&)> opener;
  return opener;
}

void Application::OpenURL(const std::string& url) {
  {
    std::lock_guard<std::mutex> lock(UrlMutex());
    Urls().push_back(url);
  }
  // The lock is released by now, so an opener may call OpenedURLs or OpenURL itself without
  // deadlock.
  if (URLOpener()) URLOpener()(url);
}

std::vector<std::string> Application::OpenedURLs() {
  std::lock_guard<std::mutex> lock(UrlMutex());
  return Urls();
}

void Application::ClearOpenedURLs() {
  std::lock_guard<std::mutex> lock(UrlMutex());
  Urls().clear();
}

}  // namespace Platform::Device
