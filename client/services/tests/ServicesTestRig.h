#pragma once

// What a services test stands on: its own frame loop (installed), memory
// preferences, a data folder in a temporary folder, the SDK stand-in reset
// and the gate gone, before and after.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "client/app/director/Director.h"
#include "client/services/statistics/StatisticsGate.h"
#include "log/setup/PersistentDataPath.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/loop/EngineLoop.h"
#include "platform/prefs/Preferences.h"
#include "platform/sdk/HalvoSdk.h"
#include "testing/TempFolder.h"

namespace ServicesTest {

// Waits for a condition other threads make true; bounded.
inline bool WaitUntil(const std::function<bool()>& done, double seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class Rig {
 public:
  explicit Rig(bool withDataFolder = true) : mPreviousLoop(Platform::Loop::SetLoop(&mLoop)) {
    mPreviousPrefs = Platform::Prefs::SetPreferences(&mPrefs);
    Client::PersistentDataPath::SetPersistentDataPath(withDataFolder ? std::optional<std::string>(mDir.MakeFolder("data"))
                                                                     : std::nullopt);
    Services::Statistics::StatisticsGate::Destroy();
    Platform::Sdk::HalvoSdk::Reset();
    Client::YALGameConfig::Data() = Client::YALGameConfig();
  }
  ~Rig() {
    Services::Statistics::StatisticsGate::Destroy();
    Platform::Sdk::HalvoSdk::Reset();
    Client::Core::Director::DestroyInstance();
    Client::PersistentDataPath::Reset();
    Platform::Prefs::SetPreferences(mPreviousPrefs);
    Platform::Loop::SetLoop(mPreviousLoop);
    Client::YALGameConfig::Data() = Client::YALGameConfig();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  Platform::Loop::EngineLoop& Loop() { return mLoop; }
  Platform::Prefs::MemoryPreferences& Prefs() { return mPrefs; }
  std::string DataFolder() const { return mDir / "data"; }
  const Testing::TempFolder& Dir() const { return mDir; }
  void Frames(int n, double seconds = 0.1) {
    for (int i = 0; i < n; ++i) mLoop.Frame(seconds);
  }
  // Frames of virtual time until `done`; transfers over loopback take real
  // time, so past `maxSeconds` frames go on without virtual time, bounded
  // in real time.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30, double frame = 0.1) {
    const auto start = std::chrono::steady_clock::now();
    double passed = 0;
    while (!done()) {
      const double step = passed < maxSeconds ? frame : 0.0;
      mLoop.Frame(step);
      passed += step;
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return done();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }

 private:
  Testing::TempFolder mDir{"services-test"};
  Platform::Loop::EngineLoop mLoop;
  Platform::Loop::EngineLoop* mPreviousLoop;
  Platform::Prefs::MemoryPreferences mPrefs;
  Platform::Prefs::IPreferences* mPreviousPrefs;
};

}  // namespace ServicesTest
