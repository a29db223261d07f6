#pragma once

// What the engine says about the running application: its identifier, the
// platform it runs on, the folders it was given (built-in data, streaming
// assets, the persistent data folder) and whether it plays in an editor.
// The headless form describes a Linux desktop run; tests change it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Platform::Device {

enum class RuntimePlatform : int32_t { LinuxPlayer = 13, OSXPlayer = 1, WindowsPlayer = 2, IPhonePlayer = 8, Android = 11, Switch = 32 };

struct ApplicationInfo {
  // The application's identifier, which names its data folder.
  std::string Identifier = "hero.client";
  RuntimePlatform Platform = RuntimePlatform::LinuxPlayer;
  bool IsEditor = false;
  bool IsPlaying = true;
  // The application's own data (read only).
  std::string DataPath;
  // The folder of files shipped beside the application (read only).
  std::string StreamingAssetsPath;
  // The engine's writable folder; empty: $XDG_DATA_HOME/<identifier>
  // (or ~/.local/share/<identifier>), created 0700 on first use.
  std::string PersistentDataPath;
};

class Application {
 public:
  static ApplicationInfo Info();
  static void SetInfo(ApplicationInfo info);
  // The engine's persistent data folder: the one set, else the XDG data
  // folder of the identifier, created (mode 0700) when missing; none when
  // no home is known or it cannot be created.
  static std::optional<std::string> PersistentDataPath();
  // The XDG folder of `identifier` without creating it; none without a home.
  static std::optional<std::string> XdgDataFolder(const std::string& identifier);

  // Opens an address in the system browser: through the opener a backend
  // installs, else (headless) only recorded. Every address asked for is
  // recorded, in order.
  static void OpenURL(const std::string& url);
  static std::function<void(const std::string&)>& URLOpener();
  static std::vector<std::string> OpenedURLs();
  static void ClearOpenedURLs();
};

}  // namespace Platform::Device
