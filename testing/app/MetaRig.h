#pragma once

// What a test of the meta connection and the inventory stands on: the
// application rig (frame loop, memory preferences, data folder), a data
// root with the inventory registered and installed as the current one, an
// item database given by the test, the screens recorded and every term
// localized as "<term>". At the end the meta connection is shut down, the
// rules' stored marks are forgotten and the "sessionId" log tag removed.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "testing/app/AppRig.h"
#include "testing/app/MetaScreensRecorder.h"

namespace Testing::App {

class MetaServerDouble;

class MetaRig {
 public:
  MetaRig();
  ~MetaRig();
  MetaRig(const MetaRig&) = delete;
  MetaRig& operator=(const MetaRig&) = delete;

  AppRig& App() { return mApp; }
  Client::CoreLoop::CoreLoopData& Data() { return *mData; }
  ArvMeta::PlayerInventory& Inventory() { return *mData->PlayerInventory(); }
  MetaScreensRecorder& Screens() { return mScreens; }

  // Installs a database read through its own loader from the container's
  // data file; false (and the database's error) when it does not load.
  bool UseDatabase(std::unique_ptr<Shared::CommonData::Yal::ItemsDataContainer> container);
  static std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> LoadDatabase(
      std::unique_ptr<Shared::CommonData::Yal::ItemsDataContainer> container, std::string* error = nullptr);

  // Installs a store database read through its own loader; false when it
  // does not load.
  bool UseStore(std::unique_ptr<Shared::CommonData::Yal::StoreDataContainer> container);

  // The folder of the compiled sample content (content/ through the
  // content compiler), which holds the four meta databases.
  static std::string SampleContentDir();
  // Gives the data root the sample's item, price, store and mail databases,
  // read once for the whole run and shared; false when one does not load.
  bool LoadSample();

  // Fixed steps (one frame of the loop's fixed step each) until `done`, a
  // moment of real time between frames for loopback transfers; false at
  // the real-time deadline.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // `frames` fixed steps.
  void Pump(int32_t frames);

  // Connects the meta protocol to the started `server`, its states reaching
  // the data root, waits until both ends see the connection and enters the
  // player; false at the first step that fails.
  bool ConnectTo(MetaServerDouble& server);
  // The same up to the player: connected once the connected state has
  // reached the data root and the server sees the connection.
  bool Connect(MetaServerDouble& server);

  // The rules' stored marks and caches dropped from memory.
  static void ForgetRuleCaches();

 private:
  AppRig mApp;
  MetaScreensRecorder mScreens;
  TermLocalizer mTerms;
  std::unique_ptr<Client::CoreLoop::CoreLoopData> mData;
  Client::CoreLoop::CoreLoopData* mPrevious = nullptr;
};

}  // namespace Testing::App
