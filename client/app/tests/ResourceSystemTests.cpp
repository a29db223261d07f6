// The resource system end to end against the bundles host double on
// 127.0.0.1 (the double runs on a thread of its own).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "client/app/resources/ResourceSystem.h"
#include "core/MD5Helper.h"
#include "platform/archive/ZipArchive.h"
#include "testing/LogCapture.h"
#include "testing/app/AppRig.h"
#include "testing/app/AssetHostDouble.h"

using namespace Client::Resources;
using Testing::App::AppRig;
using Testing::App::AssetHostDouble;

namespace {

const char* const DATA_ARCHIVE = "Assets/LogicResources/Runtime/Data";
const char* const LOGIC_ARCHIVE = "Assets/LogicResources/Runtime/Logic";

struct Served {
  AssetHostDouble host;
  Tools::Packager::PackageOutput package;
  explicit Served(bool ship) : package(Tools::Packager::Package(Testing::App::SamplePackageInput(ship))) {
    for (const auto& [path, bytes] : package.Server) host.Put("/" + path, bytes);
  }
};

int32_t ZipCount(const AssetHostDouble& host) {
  int32_t n = 0;
  for (const auto& r : host.Journal()) n += r.Path.size() > 4 && r.Path.substr(r.Path.size() - 4) == ".zip" ? 1 : 0;
  return n;
}

bool WaitReady(AppRig& rig) {
  return rig.RunUntil([] { return ResourceSystem::Instance()->IsReady(); }, 30);
}

}  // namespace

TEST(ResourceSystem, DownloadsTheBallsArchivesOnceAndTheSecondRunTakesThemFromTheCache) {
  AppRig rig;
  Served served(false);
  rig.InstallPackaged(served.package);
  ResourceSystem::Initialize(served.host.BaseUrl() + "/", false);
  int errors = 0;
  ResourceSystem::Instance()->onDownloadError().Add([&] { ++errors; });
  EXPECT_FALSE(ResourceSystem::Instance()->IsReady());
  ASSERT_TRUE(WaitReady(rig));
  EXPECT_EQ(ResourceSystem::Instance()->Version().value_or(""), "7.1");
  uint64_t size = 0;
  ASSERT_TRUE(ResourceSystem::Instance()->NeedToDownloadBundles(size));
  EXPECT_EQ(size, served.package.Server.at(std::string("Archives/") + DATA_ARCHIVE + ".zip").size() +
                      served.package.Server.at(std::string("Archives/") + LOGIC_ARCHIVE + ".zip").size());
  bool loaded = false;
  ASSERT_NE(ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME", "LOCALIZATION_EN"}, [&] { loaded = true; }), nullptr);
  ASSERT_TRUE(rig.RunUntil([&] { return loaded; }, 60));
  EXPECT_EQ(errors, 0);
  EXPECT_TRUE(ResourceSystem::Instance()->IsBundleBallAvailable("FULLGAME"));
  EXPECT_TRUE(ResourceSystem::Instance()->IsBundleBallAvailable("LOCALIZATION_EN"));
  EXPECT_FALSE(ResourceSystem::Instance()->IsBundleBallAvailable("LOCALIZATION_DE"));
  EXPECT_EQ(ZipCount(served.host), 2);
  // Unpacked under ArchivesCache/<name>/, the version in <name>.hash.
  EXPECT_EQ(rig.Dir().ReadText("data/ArchivesCache/" + std::string(DATA_ARCHIVE) + ".hash"),
            served.package.ArchiveHashes.at(DATA_ARCHIVE));
  auto file = ResourceSystem::Instance()->LoadResourceFile("Assets/LogicResources/Runtime/Data/Maps/map_1.xml");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadAllText(), "<map/>");
  auto text = ResourceSystem::Instance()->LoadTextAsset("Assets/_DATA/Localization/EN/I2ArvExternal.prefab");
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->text().find("Score {0}"), std::string::npos);
  // The digest of the seven control files.
  ResourceSystem::Instance()->RefreshImportantResourceHash();
  const auto input = Testing::App::SamplePackageInput(false);
  std::string digests;
  for (const std::string& name : Shared::Battle::Common::ResourceChecker::mControlBytesFiles) {
    const auto& bytes = input.Files.at(name);
    digests += Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes.data(), bytes.size()));
  }
  EXPECT_EQ(ResourceSystem::Instance()->ImportantResourceHash().value_or(""), Shared::MD5Helper::GetMd5Hash(digests));
  // The index files were saved with their version texts.
  EXPECT_TRUE(std::filesystem::exists(rig.DataFolder() + "/ArchivesFileInfoIndex.json.hash"));
  EXPECT_TRUE(std::filesystem::exists(rig.DataFolder() + "/RuntimeAssetBundlesInfo.json"));

  // Second run: equal version texts, cached archives: nothing is downloaded.
  served.host.ClearJournal();
  ResourceSystem::Initialize(served.host.BaseUrl(), true);
  ASSERT_TRUE(WaitReady(rig));
  EXPECT_FALSE(ResourceSystem::Instance()->NeedToDownloadBundles(size));
  EXPECT_EQ(size, 0u);
  loaded = false;
  ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&] { loaded = true; });
  ASSERT_TRUE(rig.RunUntil([&] { return loaded; }, 60));
  EXPECT_EQ(ZipCount(served.host), 0);
  EXPECT_EQ(served.host.Count("/Archives/ArchivesFileInfoIndex.json"), 0);
  EXPECT_EQ(served.host.Count("/Archives/ArchivesFileInfoIndex.json.hash"), 1);
}

TEST(ResourceSystem, ArchivesShippedWithTheApplicationAreNotDownloaded) {
  AppRig rig;
  Served served(true);
  rig.InstallPackaged(served.package);
  ResourceSystem::Initialize(served.host.BaseUrl(), false);
  ASSERT_TRUE(WaitReady(rig));
  bool loaded = false;
  ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&] { loaded = true; });
  ASSERT_TRUE(rig.RunUntil([&] { return loaded; }, 60));
  EXPECT_EQ(ZipCount(served.host), 0);
  EXPECT_EQ(ResourceSystem::Instance()->LoadingProgress().CurrentBundleSource, SourceType::Startup);
  auto file = ResourceSystem::Instance()->LoadResourceFile("Assets/LogicResources/Runtime/Data/Maps/map_1.xml");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadAllText(), "<map/>");
}

TEST(ResourceSystem, WithoutAServerEverythingIsLocal) {
  AppRig rig;
  const auto package = Tools::Packager::Package(Testing::App::SamplePackageInput(true));
  rig.InstallPackaged(package);
  ResourceSystem::Initialize(std::nullopt, false);
  ResourceSystem* first = ResourceSystem::Instance();
  ResourceSystem::Initialize(std::nullopt, false);
  EXPECT_EQ(ResourceSystem::Instance(), first);
  ASSERT_TRUE(WaitReady(rig));
  uint64_t size = 7;
  EXPECT_FALSE(ResourceSystem::Instance()->NeedToDownloadBundles(size));
  EXPECT_EQ(size, 0u);
  bool loaded = false;
  ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&] { loaded = true; });
  ASSERT_TRUE(rig.RunUntil([&] { return loaded; }, 30));
  EXPECT_EQ(ResourceSystem::Instance()->LoadingProgress().CurrentBundleSource, SourceType::Local);
  Testing::LogCapture log;
  EXPECT_EQ(ResourceSystem::Instance()->LoadResourceFile(""), nullptr);
  // Names from outside never leave the folders.
  EXPECT_EQ(ResourceSystem::Instance()->LoadResourceFile("../../etc/passwd"), nullptr);
  EXPECT_EQ(ResourceSystem::Instance()->LoadResourceFile("/etc/passwd"), nullptr);
  // A name in neither folder gives a reader of the packaged URL that finds nothing.
  auto missing = ResourceSystem::Instance()->LoadResourceFile("Assets/none.bytes");
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->ReadAllBytes().empty());
  EXPECT_FALSE(missing->Found());
}

TEST(ResourceSystem, BeforeItIsReadyBallsAreRefused) {
  AppRig rig;
  Testing::LogCapture log;
  EXPECT_EQ(ResourceSystem::Instance(), nullptr);
  ResourceSystem::Initialize(std::string("http://127.0.0.1:1"), false);
  bool called = false;
  EXPECT_EQ(ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&] { called = true; }), nullptr);
  rig.Run(1);
  EXPECT_FALSE(called);
  bool saw = false;
  for (const auto& t : log.Texts()) saw |= t == "ResourceSystem is not ready yet";
  EXPECT_TRUE(saw);
}

// What the server may do wrong: every case is a failed attempt that is
// reported and retried, leaves nothing outside the cache and no hash file
// for a version it did not store, and the ball loads once the server mends.
TEST(ResourceSystem, HostileRepliesAreFailedAttempts) {
  struct Case {
    const char* name;
    std::function<void(Served&)> spoil;
  };
  const std::string dataZip = std::string("/Archives/") + DATA_ARCHIVE + ".zip";
  const Case cases[] = {
      {"status 500", [&](Served& s) { s.host.SetScript(dataZip, {AssetHostDouble::Fault::Status, 500, 2}); }},
      {"cut download", [&](Served& s) { s.host.SetScript(dataZip, {AssetHostDouble::Fault::CutBody, 200, 2}); }},
      {"no answer", [&](Served& s) { s.host.SetScript(dataZip, {AssetHostDouble::Fault::Stall, 200, 1}); }},
      {"zip-slip",
       [&](Served& s) {
         Platform::Archive::ZipArchiveWriter evil;
         evil.AddEntry("../../escaped.txt", {'x'});
         evil.AddEntry("ok.txt", {'y'});
         const auto bytes = evil.ToBytes();
         s.host.Put(dataZip, bytes);
         // The index names this archive's true MD5, so only the names are wrong.
         const std::string evilHash = Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes.data(), bytes.size()));
         std::string index(s.package.Server.at("Archives/ArchivesFileInfoIndex.json").begin(),
                           s.package.Server.at("Archives/ArchivesFileInfoIndex.json").end());
         const std::string hash = s.package.ArchiveHashes.at(DATA_ARCHIVE);
         index.replace(index.find(hash), hash.size(), evilHash);
         s.host.Put("/Archives/ArchivesFileInfoIndex.json", index);
         s.host.Put("/Archives/ArchivesFileInfoIndex.json.hash", "changed");
       }},
      {"MD5 differing in case",
       [&](Served& s) {
         std::string index(s.package.Server.at("Archives/ArchivesFileInfoIndex.json").begin(),
                           s.package.Server.at("Archives/ArchivesFileInfoIndex.json").end());
         const std::string hash = s.package.ArchiveHashes.at(DATA_ARCHIVE);
         std::string upper = hash;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         index.replace(index.find(hash), hash.size(), upper);
         s.host.Put("/Archives/ArchivesFileInfoIndex.json", index);
         s.host.Put("/Archives/ArchivesFileInfoIndex.json.hash", "changed");
       }},
      {"a million-entry index",
       [&](Served& s) {
         std::string index = R"({"ArchivesIndex":{"values":[)";
         for (int i = 0; i < 1000000; ++i) index += i == 0 ? "{}" : ",{}";
         index += "]}}";
         s.host.Put("/Archives/ArchivesFileInfoIndex.json", index);
         s.host.SetScript("/Archives/ArchivesFileInfoIndex.json", {AssetHostDouble::Fault::None, 200, -1});
       }},
  };
  AssetBundlesManager::SetDownloadTimeoutSeconds(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppRig rig;
    Served served(false);
    rig.InstallPackaged(served.package);
    c.spoil(served);
    ResourceSystem::Initialize(served.host.BaseUrl(), false);
    int errors = 0;
    ResourceSystem::Instance()->onDownloadError().Add([&] { ++errors; });
    Testing::LogCapture log;
    const bool indexSpoiled = std::string(c.name) == "a million-entry index";
    if (indexSpoiled) {
      EXPECT_TRUE(rig.RunUntil([&] { return errors > 0; }, 30));
      EXPECT_FALSE(ResourceSystem::Instance()->IsReady());
      bool refused = false;
      for (const auto& t : log.Texts()) refused |= t.find("more than 100000 records") != std::string::npos;
      EXPECT_TRUE(refused);
      continue;
    }
    ASSERT_TRUE(WaitReady(rig));
    bool loaded = false;
    ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&] { loaded = true; });
    const auto start = std::chrono::steady_clock::now();
    while (errors == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) rig.Run(0.5);
    EXPECT_GT(errors, 0);
    EXPECT_FALSE(std::filesystem::exists(rig.Dir() / "escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(rig.DataFolder() + "/escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(rig.CacheRoot() + "/escaped.txt"));
    const bool permanent = std::string(c.name) == "zip-slip" || std::string(c.name) == "MD5 differing in case";
    if (permanent) {
      // The refused version never gets a hash file.
      EXPECT_EQ(rig.Dir().ReadText("data/ArchivesCache/" + std::string(DATA_ARCHIVE) + ".hash"), "");
      EXPECT_FALSE(loaded);
    }
    if (std::string(c.name) == "zip-slip") {
      EXPECT_FALSE(std::filesystem::exists(rig.CacheRoot() + "/" + DATA_ARCHIVE + "/ok.txt"));
      continue;
    }
    if (std::string(c.name) == "MD5 differing in case") continue;
    served.host.ReleaseStalls();
    const auto mendStart = std::chrono::steady_clock::now();
    while (!loaded && std::chrono::steady_clock::now() - mendStart < std::chrono::seconds(30)) rig.Run(0.5);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(ResourceSystem::Instance()->IsBundleBallAvailable("FULLGAME"));
  }
  AssetBundlesManager::SetDownloadTimeoutSeconds(60);
}
