#pragma once

// What an application-core test stands on: its own frame loop (installed,
// with the director on it), memory preferences and credentials, a data
// folder and a streaming-assets folder in a temporary folder, the archive
// cache there, and a manual driver on the loop's virtual clock.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/device/Application.h"
#include "platform/loop/EngineLoop.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"
#include "testing/TempFolder.h"
#include "tools/packager/Packager.h"

namespace Testing::App {

class AppRig {
 public:
  AppRig();
  ~AppRig();
  AppRig(const AppRig&) = delete;
  AppRig& operator=(const AppRig&) = delete;

  Platform::Loop::EngineLoop& Loop() { return mLoop; }
  // Frames of `frame` seconds until `done` or `maxSeconds` of virtual time.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 60, double frame = 0.1);
  void Run(double seconds, double frame = 0.1);

  std::string DataFolder() const { return mDir / "data"; }
  std::string StreamingFolder() const { return mDir / "streaming"; }
  std::string CacheRoot() const { return DataFolder() + "/ArchivesCache"; }
  const TempFolder& Dir() const { return mDir; }
  Platform::Prefs::MemoryPreferences& Prefs() { return mPrefs; }
  Platform::Prefs::MemoryCredentialStore& Credentials() { return mCredentials; }

  // Writes a package's packaged half under the streaming folder.
  void InstallPackaged(const Tools::Packager::PackageOutput& package);
  // Every file under `root`, relative paths.
  static std::vector<std::string> ListFiles(const std::string& root);

 private:
  TempFolder mDir;
  Platform::Loop::EngineLoop mLoop;
  Platform::Loop::EngineLoop* mPreviousLoop;
  Platform::Prefs::MemoryPreferences mPrefs;
  Platform::Prefs::MemoryCredentialStore mCredentials;
  Platform::Prefs::IPreferences* mPreviousPrefs;
  Platform::Prefs::ICredentialStore* mPreviousCredentials;
  Platform::Device::ApplicationInfo mPreviousInfo;
  std::string mPreviousConfigKey;
};

// A small sample package: the seven control files and a map under their
// paths, the English and German language sources of content/localization.
Tools::Packager::PackageInput SamplePackageInput(bool shipArchives);

}  // namespace Testing::App
