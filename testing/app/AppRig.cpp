/*
 * Swaps the process-wide loop, preferences, credentials, application info, data path and
 * configuration key for a test's own, and puts them back at the end. Since these are globals, rigs
 * must not overlap unless they are nested. RunUntil and Run then drive frames on the rig's loop.
 * SamplePackageInput builds a package signed with the key whose public half the constructor
 * installs, and InstallPackaged writes a built package where the streaming folder points.
 */
#include "testing/app/AppRig.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "client/app/account/HttpClient.h"
#include "client/app/director/Director.h"
#include "client/app/resources/FileCaches.h"
#include "client/app/resources/ResourceSystem.h"
#include "log/setup/PersistentDataPath.h"
#include "client/app/config/YALGameConfig.h"
#include "testing/SigningKey.h"

namespace Testing::App {

namespace fs = std::filesystem;

// The members' order matters: mDir and mLoop are declared before mPreviousLoop, so the loop exists
// by the time it is installed.
AppRig::AppRig() : mDir("app-rig"), mPreviousLoop(Platform::Loop::SetLoop(&mLoop)) {
  mPreviousPrefs = Platform::Prefs::SetPreferences(&mPrefs);
  mPreviousCredentials = Platform::Prefs::SetCredentialStore(&mCredentials);
  mPreviousInfo = Platform::Device::Application::Info();
  fs::create_directories(DataFolder());
  fs::create_directories(StreamingFolder());
  // Starts from the previous info, so the fields not set here keep their values.
  auto info = mPreviousInfo;
  info.PersistentDataPath = DataFolder();
  info.StreamingAssetsPath = StreamingFolder();
  info.Platform = Platform::Device::RuntimePlatform::LinuxPlayer;
  Platform::Device::Application::SetInfo(info);
  Client::PersistentDataPath::SetPersistentDataPath(DataFolder());
  Client::Resources::ResourceFilesCache::InitWithRoot(CacheRoot());
  // Drops a director left from before, so that the new one is made with this rig's loop, stores
  // and folders in place.
  Client::Core::Director::DestroyInstance();
  Client::Core::Director::Instance();
  // The sample's server indexes are signed with the tests' key.
  mPreviousConfigKey = Client::YALGameConfig::Data().configPublicKey;
  Client::YALGameConfig::Data().configPublicKey = Testing::TestPublicKeyText();
}

// The resource system, the HTTP clients and the director go first, while the rig's loop and stores
// are still installed. The loop is put back last, and the members, with the temporary folder, are
// destroyed after this body.
AppRig::~AppRig() {
  Client::Resources::ResourceSystem::Shutdown();
  Client::YALGameConfig::Data().configPublicKey = mPreviousConfigKey;
  HttpClient::HttpClient::DestroyInstances();
  Client::Core::Director::DestroyInstance();
  Client::PersistentDataPath::Reset();
  Client::Resources::ResourceFilesCache::Init();
  Platform::Device::Application::SetInfo(mPreviousInfo);
  Platform::Prefs::SetPreferences(mPreviousPrefs);
  Platform::Prefs::SetCredentialStore(mPreviousCredentials);
  Platform::Loop::SetLoop(mPreviousLoop);
}

bool AppRig::RunUntil(const std::function<bool()>& done, double maxSeconds, double frame) {
  // Transfers over loopback take real time: frames pass virtual time up to
  // the limit, giving the transfers a moment each, then go on without
  // virtual time until a real-time bound.
  const auto start = std::chrono::steady_clock::now();
  double passed = 0;
  while (!done()) {
    // With the defaults, 60 s at 0.1 s a frame is about 600 frames, which the sleep below
    // stretches to at least 0.3 s of real time. Later frames pass a step of 0, so timers stand
    // still while transfers can finish.
    const double step = passed < maxSeconds ? frame : 0.0;
    mLoop.Frame(step);
    passed += step;
    // Asks once more, because the frame just run may have met the condition.
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return done();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

void AppRig::Run(double seconds, double frame) {
  Platform::Loop::ManualFrameDriver driver(mLoop);
  driver.Run(seconds, frame);
}

void AppRig::InstallPackaged(const Tools::Packager::PackageOutput& package) {
  Tools::Packager::WriteTree(StreamingFolder() + "/ResourcesBuild", package.Packaged);
}

std::vector<std::string> AppRig::ListFiles(const std::string& root) {
  std::vector<std::string> out;
  std::error_code error;
  // A folder that does not exist gives an empty list.
  if (!fs::is_directory(root, error)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).generic_string());
  }
  // Directory iteration has no set order; sorting makes lists comparable.
  std::sort(out.begin(), out.end());
  return out;
}

Tools::Packager::PackageInput SamplePackageInput(bool shipArchives) {
  Tools::Packager::PackageInput input;
  input.ShipArchives = shipArchives;
  input.Version = "7.1";
  input.SigningKey = Shared::Crypto::Ed25519::WritePrivateKey(Testing::TestSigningKey().Private);
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  const char* files[] = {"Assets/LogicResources/Runtime/Logic/Blobs/algorithms.bytes",
                         "Assets/LogicResources/Runtime/Logic/Blobs/resources.bytes",
                         "Assets/LogicResources/Runtime/Logic/Blobs/Descriptions/Units/HeroDescriptions.bytes",
                         "Assets/LogicResources/Runtime/Data/ItemsDb.bytes",
                         "Assets/LogicResources/Runtime/Data/MissionsData.bytes",
                         "Assets/LogicResources/Runtime/Data/PricesDb.bytes",
                         "Assets/LogicResources/Runtime/Data/StoreDb.bytes"};
  int n = 0;
  // The path and a running number give each file its own content, such as "sample bytes of
  // Assets/... #0" for the first.
  for (const char* f : files) input.Files[f] = bytes(std::string("sample bytes of ") + f + " #" + std::to_string(n++));
  input.Files["Assets/LogicResources/Runtime/Data/Maps/map_1.xml"] = bytes("<map/>");
  input.Languages["en"] = R"({"language":"English","code":"en","terms":{"date_suffix/second":"s","hud/score":"Score {0}"}})";
  input.Languages["de"] = R"({"language":"German","code":"de","terms":{"date_suffix/second":"Sek","hud/score":"Punkte {0}"}})";
  return input;
}

}  // namespace Testing::App
