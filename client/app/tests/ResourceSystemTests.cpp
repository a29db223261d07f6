// The resource system end to end against the bundles host double on
// 127.0.0.1 (the double runs on a thread of its own).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/MissionsData.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/resources/ResourceSystem.h"
#include "core/MD5Helper.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "platform/resources/BuiltInResources.h"
#include "platform/web/WebRequest.h"
#include "platform/archive/ZipArchive.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/SigningKey.h"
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

// The server's index as the packager wrote it before signing (the packaged
// copy holds the same text).
std::string UnsignedIndex(const Served& s) {
  const std::vector<uint8_t>& bytes = s.package.Packaged.at("Archives/ArchivesFileInfoIndex.json");
  return std::string(bytes.begin(), bytes.end());
}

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
  ASSERT_NE(ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME", "LOCALIZATION_EN"}, [&](bool ok) { loaded = ok; }), nullptr);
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
  ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&](bool ok) { loaded = ok; });
  ASSERT_TRUE(rig.RunUntil([&] { return loaded; }, 60));
  EXPECT_EQ(ZipCount(served.host), 0);
  EXPECT_EQ(served.host.Count("/Archives/ArchivesFileInfoIndex.json"), 0);
  EXPECT_EQ(served.host.Count("/Archives/ArchivesFileInfoIndex.json.hash"), 1);
}

// Retries wait three seconds of game time; the first try of each index file
// does not, even when the loop's clock has just started.
TEST(ResourceSystem, TheFirstDownloadsStartAtOnceOnAFreshClock) {
  AppRig rig;
  Served served(false);
  rig.InstallPackaged(served.package);
  ResourceSystem::Initialize(served.host.BaseUrl() + "/", false);
  EXPECT_TRUE(rig.RunUntil([] { return ResourceSystem::Instance()->IsReady(); }, 2.0));
}

TEST(ResourceSystem, ArchivesShippedWithTheApplicationAreNotDownloaded) {
  AppRig rig;
  Served served(true);
  rig.InstallPackaged(served.package);
  ResourceSystem::Initialize(served.host.BaseUrl(), false);
  ASSERT_TRUE(WaitReady(rig));
  bool loaded = false;
  ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&](bool ok) { loaded = ok; });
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
  ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&](bool ok) { loaded = ok; });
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

// The content's checksum list ships beside the area archives, in none of
// them, and is read from the packaged folder like any file there.
TEST(ResourceSystem, TheChecksumListShipsBesideTheArchives) {
  AppRig rig;
  auto input = Testing::App::SamplePackageInput(true);
  const std::string list = "0123456789abcdef0123456789abcdef  Assets/LogicResources/Runtime/Data/ItemsDb.bytes\n";
  input.Files["content.md5"] = std::vector<uint8_t>(list.begin(), list.end());
  const auto package = Tools::Packager::Package(input);
  ASSERT_EQ(package.Packaged.count("Archives/content.md5"), 1u);
  EXPECT_EQ(std::string(package.Packaged.at("Archives/content.md5").begin(), package.Packaged.at("Archives/content.md5").end()),
            list);
  for (const auto& [name, hash] : package.ArchiveHashes) EXPECT_EQ(name.rfind("Assets/", 0), 0u) << name;
  EXPECT_EQ(package.ArchiveHashes, Tools::Packager::Package(Testing::App::SamplePackageInput(true)).ArchiveHashes);
  // Bundles served from a host ship no archives, so no list either.
  EXPECT_EQ(Tools::Packager::Package([&] {
              auto served = input;
              served.ShipArchives = false;
              return served;
            }()).Packaged.count("Archives/content.md5"),
            0u);

  rig.InstallPackaged(package);
  ResourceSystem::Initialize(std::nullopt, false);
  ASSERT_TRUE(WaitReady(rig));
  auto file = ResourceSystem::Instance()->LoadResourceFile("content.md5");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadAllText(), list);
  EXPECT_TRUE(file->Found());
}

// A ball the index does not name ends the load as failed, once, instead of
// leaving the caller waiting; the balls it did name still load.
TEST(ResourceSystem, AnUnknownBallFailsTheLoadOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> balls;
  };
  const Case cases[] = {
      {"alone", {"NO_SUCH_BALL"}},
      {"after a known ball", {"FULLGAME", "NO_SUCH_BALL"}},
      {"before a known ball", {"NO_SUCH_BALL", "LOCALIZATION_EN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppRig rig;
    Served served(true);
    rig.InstallPackaged(served.package);
    ResourceSystem::Initialize(served.host.BaseUrl(), false);
    ASSERT_TRUE(WaitReady(rig));
    Testing::LogCapture log;
    int calls = 0;
    bool result = true;
    ASSERT_NE(ResourceSystem::Instance()->LoadBundleBalls(c.balls,
                                                          [&](bool ok) {
                                                            ++calls;
                                                            result = ok;
                                                          }),
              nullptr);
    ASSERT_TRUE(rig.RunUntil([&] { return calls > 0; }, 30));
    rig.Run(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);
    EXPECT_FALSE(ResourceSystem::Instance()->IsBundleBallAvailable("NO_SUCH_BALL"));
    bool named = false;
    for (const auto& t : log.Texts()) named |= t == "ResourceSystem: there is no bundle ball named NO_SUCH_BALL; the load fails";
    EXPECT_TRUE(named);
  }
}

TEST(ResourceSystem, BeforeItIsReadyBallsAreRefused) {
  AppRig rig;
  Testing::LogCapture log;
  EXPECT_EQ(ResourceSystem::Instance(), nullptr);
  ResourceSystem::Initialize(std::string("http://127.0.0.1:1"), false);
  bool called = false;
  EXPECT_EQ(ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&](bool) { called = true; }), nullptr);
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
         std::string index = UnsignedIndex(s);
         const std::string hash = s.package.ArchiveHashes.at(DATA_ARCHIVE);
         index.replace(index.find(hash), hash.size(), evilHash);
         s.host.Put("/Archives/ArchivesFileInfoIndex.json", Testing::Signed(index));
         s.host.Put("/Archives/ArchivesFileInfoIndex.json.hash", "changed");
       }},
      {"MD5 differing in case",
       [&](Served& s) {
         std::string index = UnsignedIndex(s);
         const std::string hash = s.package.ArchiveHashes.at(DATA_ARCHIVE);
         std::string upper = hash;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         index.replace(index.find(hash), hash.size(), upper);
         s.host.Put("/Archives/ArchivesFileInfoIndex.json", Testing::Signed(index));
         s.host.Put("/Archives/ArchivesFileInfoIndex.json.hash", "changed");
       }},
      {"a million-entry index",
       [&](Served& s) {
         std::string index = R"({"ArchivesIndex":{"values":[)";
         for (int i = 0; i < 1000000; ++i) index += i == 0 ? "{}" : ",{}";
         index += "]}}";
         s.host.Put("/Archives/ArchivesFileInfoIndex.json", Testing::Signed(index));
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
    ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME"}, [&](bool ok) { loaded = ok; });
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

namespace {
// The smallest thing that reads as a TrueType font: the version tag, one
// table and its directory entry.
// One list, not appends: g++ -O2 misreads a grown vector's copy as out of bounds.
std::vector<uint8_t> TinyFont() {
  return {// version 1.0, one table, search range 16, selector and shift 0
          0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
          // the table's tag, then its checksum, offset and length, all zero
          'h', 'e', 'a', 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}
}  // namespace

// Assets by type, at once or over a frame, from the bundles and from the
// built-in resources; the localization's base font comes from its ball.
TEST(ResourceSystem, AssetsLoadByTypeAndTheBaseFontComesWithTheLanguage) {
  AppRig rig;
  auto input = Testing::App::SamplePackageInput(true);
  input.Fonts["Fonts/Basic"] = TinyFont();
  input.Languages["en"] =
      R"({"language":"English","code":"en","terms":{"BasicFont":"Fonts/Basic","hud/score":"Score {0}"},)"
      R"("assets":["Fonts/Basic","Assets/_DATA/Localization/EN/I2ArvExternal.prefab"]})";
  const auto package = Tools::Packager::Package(input);
  rig.InstallPackaged(package);
  rig.Dir().WriteText("builtin/I2LanguagesCore.json", R"({"language":"English","code":"en","terms":{"build_in/x":"X"}})");
  Platform::Resources::BuiltInResources::SetRoot(rig.Dir() / "builtin");
  Client::YALGameConfig::Data() = Client::YALGameConfig();
  Client::YALGameConfig::Data().currentLanguage.SetValue("English");
  using Client::Localization::LocalizationController;
  LocalizationController::InitLocalization();
  // Only the built-in source is loaded: it names no font.
  EXPECT_EQ(LocalizationController::GetBaseFontAssetForCurrentLanguage(), nullptr);

  ResourceSystem::Initialize(std::nullopt, false);
  ASSERT_TRUE(WaitReady(rig));
  bool loaded = false;
  ResourceSystem::Instance()->LoadBundleBalls({"LOCALIZATION_EN"}, [&](bool ok) { loaded = ok; });
  ASSERT_TRUE(rig.RunUntil([&] { return loaded; }, 30));
  // The font's ball came along as the localization ball's dependency.
  EXPECT_TRUE(ResourceSystem::Instance()->IsBundleBallAvailable("FONTS"));
  LocalizationController::InitBundleLocalization();
  const auto font = LocalizationController::GetBaseFontAssetForCurrentLanguage();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->format(), Platform::Bundles::FontAsset::Format::TrueType);
  EXPECT_EQ(font->bytes(), TinyFont());

  const std::string source = "Assets/_DATA/Localization/EN/I2ArvExternal.prefab";
  // The same asset asked as another type is none; as its type, the same object twice.
  EXPECT_EQ(ResourceSystem::Instance()->LoadAsset<Platform::Bundles::FontAsset>(source), nullptr);
  const auto text = ResourceSystem::Instance()->LoadAsset<Platform::Bundles::TextAsset>(source);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(ResourceSystem::Instance()->LoadAsset<Platform::Bundles::TextAsset>(source), text);
  EXPECT_EQ(ResourceSystem::Instance()->LoadAsset<Platform::Bundles::TextAsset>(""), nullptr);

  // Asynchronous: done at the next frame's poll, typed as asked.
  auto op = ResourceSystem::Instance()->LoadAssetAsync<Platform::Bundles::TextAsset>(source);
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(op->keepWaiting());
  EXPECT_EQ(op->Object(), nullptr);
  EXPECT_FALSE(op->keepWaiting());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(op->ObjectAs<Platform::Bundles::TextAsset>(), text);
  EXPECT_EQ(op->ObjectAs<Platform::Bundles::FontAsset>(), nullptr);
  {
    Testing::LogCapture log;
    EXPECT_EQ(ResourceSystem::Instance()->LoadAssetAsync<Platform::Bundles::TextAsset>("Assets/none.prefab"), nullptr);
    ASSERT_GE(log.Count(), 1u);
    EXPECT_EQ(log.Texts()[0], "ResourceManager.LoadAsset: asset at Assets/none.prefab is not in any bundle");
  }
  auto builtIn = LoadAssetFromResourcesOperation::Start<Platform::Bundles::TextAsset>("I2LanguagesCore");
  EXPECT_TRUE(builtIn->keepWaiting());
  EXPECT_FALSE(builtIn->keepWaiting());
  ASSERT_NE(builtIn->ObjectAs<Platform::Bundles::TextAsset>(), nullptr);
  EXPECT_NE(builtIn->ObjectAs<Platform::Bundles::TextAsset>()->text().find("build_in/x"), std::string::npos);

  // A base font term that names an asset that is not a font gives none.
  input.Languages["en"] =
      R"({"language":"English","code":"en","terms":{"BasicFont":"Assets/_DATA/Localization/EN/I2ArvExternal.prefab"},)"
      R"("assets":["Assets/_DATA/Localization/EN/I2ArvExternal.prefab"]})";
  rig.InstallPackaged(Tools::Packager::Package(input));
  ResourceSystem::Initialize(std::nullopt, true);
  ASSERT_TRUE(WaitReady(rig));
  loaded = false;
  ResourceSystem::Instance()->LoadBundleBalls({"LOCALIZATION_EN"}, [&](bool ok) { loaded = ok; });
  ASSERT_TRUE(rig.RunUntil([&] { return loaded; }, 30));
  LocalizationController::InitBundleLocalization();
  EXPECT_EQ(LocalizationController::Translate("BasicFont"), source);
  EXPECT_EQ(LocalizationController::GetBaseFontAssetForCurrentLanguage(), nullptr);
  Client::Localization::LocalizationManager::BundleLoaders().clear();
  Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
}

// The meta game's databases come through the same files; a missing one is
// the empty database with the ERROR line naming its type and path.
TEST(ResourceSystem, DesignDatabasesLoadThroughTheResourceFiles) {
  AppRig rig;
  rig.InstallPackaged(Tools::Packager::Package(Testing::App::SamplePackageInput(true)));
  ResourceSystem::Initialize(std::nullopt, false);
  ASSERT_TRUE(WaitReady(rig));
  Testing::LogCapture log;
  const auto mail = ResourceSystem::Instance()->LoadMailMessagesDescriptions();
  ASSERT_NE(mail, nullptr);
  EXPECT_FALSE(mail->Loaded());
  bool named = false;
  for (const auto& t : log.Texts()) {
    named |= t.find("' from 'Assets/LogicResources/Runtime/Data/MailMessagesDb.bytes' is null!") != std::string::npos &&
             t.find("MailMessagesDescriptions") != std::string::npos;
  }
  EXPECT_TRUE(named);
  // The sample's ItemsDb is only bytes: read, refused by the database, never a crash.
  for (auto* db : {ResourceSystem::Instance()->LoadItemsDescriptions().release(),
                   ResourceSystem::Instance()->LoadInventoryData().release()}) {
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(db->Loaded());
    EXPECT_NE(db->LoadError(), "");
    delete db;
  }
  EXPECT_NE(ResourceSystem::Instance()->LoadPricesData(), nullptr);
  EXPECT_NE(ResourceSystem::Instance()->LoadStoreData(), nullptr);
}

// A failed index download is described by whether the internet is reachable,
// in the player's language, then the transfer's own text.
TEST(ResourceSystem, DownloadErrorsSayWhetherTheInternetIsReachable) {
  Platform::Web::HandlerWebService service([](Platform::Web::WebRequest&) { return true; });
  Platform::Web::IWebService* previous = Platform::Web::SetWebService(&service);
  ManagerTexts::SetLocalizer([](std::string_view term) { return "<" + std::string(term) + ">"; });
  EXPECT_EQ(AssetFromJSONLoadOperationBase::DownloadErrorDescription("HTTP 404"),
            "<build_in/load_unknown_bundles_error>\nHTTP 404");
  service.SetInternetReachable(false);
  EXPECT_EQ(AssetFromJSONLoadOperationBase::DownloadErrorDescription("no route"), "<build_in/no_internet_error>\nno route");
  ManagerTexts::SetLocalizer(nullptr);
  EXPECT_EQ(AssetFromJSONLoadOperationBase::DownloadErrorDescription("x"), "build_in/no_internet_error\nx");
  Platform::Web::SetWebService(previous);
}

// The build's own packaged sample content (content/ compiled, packaged with
// the language sources): the resource system reads the battle's data files
// from it, hands the blobs over and shows the language's texts.
TEST(ResourceSystem, TheBuildsPackagedContentServesTheBattleAndTheTexts) {
  AppRig rig;
  // The packager writes beside the compiled content, in the build folder.
  const std::string packaged = (std::filesystem::path(CLIENT_CONTENT_DIR).parent_path() / "packaged").string();
  std::filesystem::copy(packaged + "/ResourcesBuild", rig.StreamingFolder() + "/ResourcesBuild",
                        std::filesystem::copy_options::recursive);
  rig.Dir().WriteText("builtin/I2LanguagesCore.json", R"({"language":"English","code":"en","terms":{}})");
  Platform::Resources::BuiltInResources::SetRoot(rig.Dir() / "builtin");
  Client::YALGameConfig::Data() = Client::YALGameConfig();
  Client::YALGameConfig::Data().currentLanguage.SetValue("English");
  using Client::Localization::LocalizationController;
  LocalizationController::InitLocalization();
  ResourceSystem::Initialize(std::nullopt, false);
  ASSERT_TRUE(WaitReady(rig));
  bool loaded = false;
  ASSERT_NE(ResourceSystem::Instance()->LoadBundleBalls({"FULLGAME", LocalizationController::GetLocalizationBlobName()},
                                                        [&](bool ok) { loaded = ok; }),
            nullptr);
  ASSERT_TRUE(rig.RunUntil([&] { return loaded; }, 30));
  ResourceSystem* system = ResourceSystem::Instance();
  const auto missions = system->LoadMissionData();
  ASSERT_NE(missions, nullptr);
  EXPECT_FALSE(missions->GetAllMissions().empty());
  EXPECT_NE(system->LoadAiTemplatesData(), nullptr);
  EXPECT_TRUE(system->ReloadBlobs());
  const auto files = dynamic_cast<AssetBundlesResourceProvider*>(system->Provider())->LoadAllResourceFiles(
      "Assets/LogicResources/Runtime/Data/Maps/");
  ASSERT_FALSE(files.empty());
  EXPECT_NE(files[0]->ReadAllText().find("<"), std::string::npos);
  // The icons the lobby shows at once are pictures of the whole game's ball.
  for (const char* icon : {"Icons/Items/Currency/hard", "Icons/Items/Currency/soft", "UI/offerwall"}) {
    const auto picture = system->LoadAsset<Platform::Bundles::TextAsset>(icon);
    ASSERT_NE(picture, nullptr) << icon;
    EXPECT_EQ(picture->text().substr(0, 4), "\x89PNG") << icon;
  }
  LocalizationController::InitBundleLocalization();
  EXPECT_EQ(LocalizationController::Translate("hud/score"), "Score {0} in {1}");
  EXPECT_EQ(std::u16string(LocalizationController::SecondsSuffix()), u"s");
  // The base font, when the build found one to package.
  if (std::filesystem::exists(packaged + "/ResourcesBuild/AssetBundles/Linux/fonts.brook")) {
    const auto font = LocalizationController::GetBaseFontAssetForCurrentLanguage();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name(), "Fonts/DejaVuSans");
  }
  // The digest of the seven control files: the MD5 of their MD5 texts in
  // order, read here from the compiled folder the bundles were made from.
  system->RefreshImportantResourceHash();
  std::string digests;
  for (const std::string& name : Shared::Battle::Common::ResourceChecker::mControlBytesFiles) {
    const std::vector<uint8_t> bytes = Testing::ReadFile(std::filesystem::path(CLIENT_CONTENT_DIR) / name);
    ASSERT_FALSE(bytes.empty()) << name;
    digests += Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes.data(), bytes.size()));
  }
  EXPECT_EQ(system->ImportantResourceHash().value_or(""), Shared::MD5Helper::GetMd5Hash(digests));
  Client::Localization::LocalizationManager::BundleLoaders().clear();
  Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
}
