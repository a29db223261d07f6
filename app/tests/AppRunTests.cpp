// Runs of the whole client against the loopback doubles that end with the
// meta connection up: a battle result the meta server refuses, one it never
// answers (the run's time runs out), and a player who quits from the lobby
// at once. Each ends with its exit code and a clean tear-down: under the
// sanitizers a call into a state that is gone aborts the test.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/AppRun.h"
#include "app/AppServices.h"
#include "app/ScriptedPlayer.h"
#include "app/ReplayTools.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/store/RewardedVideo.h"
#include "client/battle/session/InputReplay.h"
#include "devtools/battletests/PerformanceMonitoring.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/ads/AdMediation.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/app/MetaServerDouble.h"
#include "platform/net/Sockets.h"
#include "servers/http/HttpHost.h"

namespace {

struct FailingRun {
  const char* name;
  // What the meta double does with the story mission's result.
  enum class Result { Refused, NeverAnswered, NotReached } result;
  int expected;
};

class AppRuns : public ::testing::TestWithParam<FailingRun> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ClientApp::RegisterModels()); }
};

TEST_P(AppRuns, EndWithTheMetaConnectionUpAndTearDownCleanly) {
  const FailingRun& run = GetParam();
  ClientApp::AppOptions options;
  // <build>/content is the compiled content; the packaged one lies beside it.
  options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
  const char* const declaration = "StoryMissions.CompleteStoryMission";
  // The scripts stand in front of the run's own meta server.
  Testing::App::MetaScripts scripts;
  options.AtServers = [&scripts](Servers::OfflineServers& servers) { scripts.Attach(*servers.MetaService()); };
  bool lobby = false;
  switch (run.result) {
    case FailingRun::Result::Refused:
      // The refusal's alert waits for a player nobody scripts: the run ends
      // at its time limit, kept short.
      scripts.ScriptFailure(declaration, "down");
      options.TimeLimitSeconds = 15;
      break;
    case FailingRun::Result::NeverAnswered:
      // The spinner stays up and the run's time runs out in the battle's end.
      scripts.ScriptNone(declaration);
      options.TimeLimitSeconds = 15;
      break;
    case FailingRun::Result::NotReached:
      options.AtLobby = [&lobby](const std::function<void()>& frame) {
        lobby = true;
        for (int i = 0; i < 3; ++i) frame();
        return false;
      };
      break;
  }
  EXPECT_EQ(ClientApp::RunApp(options), run.expected);
  if (run.result == FailingRun::Result::NotReached) {
    EXPECT_TRUE(lobby);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AppRuns,
    ::testing::Values(FailingRun{"TheResultIsRefused", FailingRun::Result::Refused, 1},
                      FailingRun{"TheResultIsNeverAnswered", FailingRun::Result::NeverAnswered, 1},
                      FailingRun{"ThePlayerQuitsFromTheLobby", FailingRun::Result::NotReached, 0}),
    [](const ::testing::TestParamInfo<FailingRun>& p) { return std::string(p.param.name); });

// A transient failure that the alert offers to retry: the bundles host
// answers the remote configuration with 503 the first `refusals` times,
// then serves it. The headless player presses the alert's retry after a
// pause each time, up to its bound of retries: two refusals reach the
// lobby and the run ends as done, a line per retry; a host that keeps
// refusing ends the run failed once the bound is spent.
TEST(AppRunRetries, TheHeadlessPlayerRetriesWhatAnAlertOffersToRetryWithinItsBound) {
  ASSERT_TRUE(ClientApp::RegisterModels());
  struct Case {
    int32_t refusals;
    int expected;
    int32_t retries;
  };
  constexpr int32_t BOUND = ClientApp::ScriptedPlayer::MAX_RETRIES;
  for (const Case c : {Case{2, 0, 2}, Case{1000, 1, BOUND}}) {
    SCOPED_TRACE(c.refusals);
    ClientApp::AppOptions options;
    options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
    options.RetryPause = std::chrono::milliseconds(20);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    options.Output = out;
    auto refused = std::make_shared<std::atomic<int32_t>>(0);
    options.AtServers = [refused, limit = c.refusals](Servers::OfflineServers& servers) {
      servers.BundlesHost().Host().SetFilter(
          [refused, limit](const httplib::Request& request, httplib::Response& response,
                           const Servers::Http::HttpHost::Handler& next) {
            if (request.path == Servers::OfflineServers::REMOTE_CONFIG_PATH && refused->load() < limit) {
              refused->fetch_add(1);
              response.status = 503;
              return;
            }
            next(request, response);
          });
    };
    options.AtLobby = [](const std::function<void()>&) { return false; };
    EXPECT_EQ(ClientApp::RunApp(options), c.expected);
    std::string printed;
    std::rewind(out);
    for (int ch = std::fgetc(out); ch != EOF; ch = std::fgetc(out)) printed.push_back(static_cast<char>(ch));
    std::fclose(out);
    int32_t lines = 0;
    for (int32_t n = 1; n <= BOUND; ++n) {
      const std::string line = ", retry " + std::to_string(n) + " of " + std::to_string(BOUND) + "\n";
      if (printed.find(line) != std::string::npos) ++lines;
    }
    EXPECT_EQ(lines, c.retries) << printed;
    // The first answer and each retry asked the host once more.
    EXPECT_EQ(refused->load(), std::min(c.refusals, c.retries + 1)) << printed;
  }
}

// The headless app installs the scripted ad mediation service: by the
// lobby it is initialised with the key of the configuration, a video is
// available, and one watched there is claimed at the meta server. The key
// stays out of every log line and every line of the run's output, and the
// service is taken back when the run ends.
TEST(AppRunVideos, TheLobbyWatchesAVideoThroughTheAdService) {
  ASSERT_TRUE(ClientApp::RegisterModels());
  using Client::UI::IronSourceHelper;
  Testing::LogCapture log;
  ClientApp::AppOptions options;
  options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  options.Output = out;
  Testing::App::MetaScripts scripts;
  Testing::App::MetaScripts* meta = &scripts;
  options.AtServers = [&scripts](Servers::OfflineServers& servers) { scripts.Attach(*servers.MetaService()); };
  std::string key;
  bool keyed = false;
  bool available = false;
  bool succeeded = false;
  size_t claimed = 0;
  options.AtLobby = [&](const std::function<void()>& frame) {
    key = Client::YALGameConfig::Data().adMediationAppKey;
    auto* ads = dynamic_cast<Platform::Ads::FakeAdMediation*>(IronSourceHelper::Service());
    if (ads == nullptr || meta == nullptr) return false;
    keyed = !key.empty() && ads->KeyMatches(key);
    // The availability the service reports after its Init arrives on a frame.
    for (int i = 0; i < 10 && !available; ++i) {
      frame();
      available = IronSourceHelper::Instance().IsAvailable("chest_step");
    }
    IronSourceHelper::RewardVideoContext video;
    video.placementIndex = 0;
    IronSourceHelper::Instance().ShowRewardVideo(video, [&succeeded] { succeeded = true; });
    // The video plays over the service's frames; the claim crosses loopback.
    for (int i = 0; i < 600 && meta->RequestsNaming("FinishedWatching") == 0; ++i) {
      frame();
      meta->Changes().WaitFor([&] { return meta->RequestsNaming("FinishedWatching") > 0; },
                              std::chrono::milliseconds(5));
    }
    claimed = meta->RequestsNaming("FinishedWatching");
    return false;
  };
  EXPECT_EQ(ClientApp::RunApp(options), 0);
  EXPECT_TRUE(keyed);
  EXPECT_TRUE(available);
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(claimed, 1u);
  EXPECT_EQ(IronSourceHelper::Service(), nullptr);
  std::string printed;
  std::rewind(out);
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) printed.push_back(static_cast<char>(c));
  std::fclose(out);
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(printed.find(key), std::string::npos);
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.Text.find(key), std::string::npos) << line.Text;
  }
}

// The shipped recordings are the "*.bytes" files anywhere under the
// replay folder of the built-in root, named without their extension (the
// mission uid after the first dot stays) and in name order.
TEST(AppRunReplayTools, BuiltInRecordingsAreTheBytesFilesUnderTheReplayFolder) {
  Testing::TempFolder root("replay-tools");
  const auto write = [&root](const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root.Path(name)).parent_path());
    std::ofstream(root.Path(name), std::ios::binary) << text;
  };
  write("BattleReplays/Easy/Chapter/b.m-two.bytes", "BB");
  write("BattleReplays/a.m-one.bytes", std::string("A\0A", 3));
  write("BattleReplays/notes.txt", "not a recording");
  write("Elsewhere/c.m-three.bytes", "C");
  const auto assets = ClientApp::BuiltInReplayAssets(root.Root());
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[0].Name, "a.m-one");
  EXPECT_EQ(assets[0].Bytes, (std::vector<uint8_t>{'A', 0, 'A'}));
  EXPECT_EQ(assets[1].Name, "b.m-two");
  EXPECT_EQ(assets[1].Bytes, (std::vector<uint8_t>{'B', 'B'}));
  // No folder, or no replay folder in it: nothing shipped.
  EXPECT_TRUE(ClientApp::BuiltInReplayAssets({}).empty());
  EXPECT_TRUE(ClientApp::BuiltInReplayAssets(root.Root() / "Elsewhere").empty());
}

// A developers build hands its replay tools to the performance page by the
// time the lobby is up, and takes them back when the run ends; a player
// build hands none.
TEST(AppRunReplayTools, TheDevelopersLobbyHandsTheReplayToolsToThePerformancePage) {
  using Devtools::BattleTests::PerformanceMonitoringCheats;
  ASSERT_TRUE(ClientApp::RegisterModels());
  for (bool developers : {true, false}) {
    SCOPED_TRACE(developers ? "developers" : "player");
    ClientApp::AppOptions options;
    options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
    options.Offline = true;
    options.DevelopersBuild = developers;
    bool lobby = false;
    bool found = false;
    bool idle = true;
    options.AtLobby = [&](const std::function<void()>& frame) {
      lobby = true;
      frame();
      Client::Battle::BattleReplayManager* replays = PerformanceMonitoringCheats::Replays();
      found = replays != nullptr;
      // Nothing recorded or played before the player asks for it.
      if (replays != nullptr) idle = replays->Mode() == Client::Battle::BattleReplayManager::ModeType::Off;
      return false;
    };
    EXPECT_EQ(ClientApp::RunApp(options), 0);
    EXPECT_TRUE(lobby);
    EXPECT_EQ(found, developers);
    EXPECT_TRUE(idle);
    EXPECT_EQ(PerformanceMonitoringCheats::Replays(), nullptr);
  }
}

// Every registration slot of the running client, listed once the lobby is
// up: each holds its real implementation, unless the platform has none (a
// reason says why); a developers build fills the slots of its tools too.
// After the run every slot the run filled is silent again. Two runs in one
// process: the second one's lobby holds its own items.
TEST(AppRunSlots, EverySlotWithARealImplementationIsFilledInTheLobby) {
  ASSERT_TRUE(ClientApp::RegisterModels());
  for (bool developers : {false, true}) {
    SCOPED_TRACE(developers ? "developers" : "player");
    ClientApp::AppOptions options;
    options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
    options.DevelopersBuild = developers;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    options.Output = out;
    std::vector<ClientApp::RegistrationSlot> slots;
    size_t items = 0, events = 0, stale = 0;
    options.AtLobby = [&](const std::function<void()>& frame) {
      frame();
      slots = ClientApp::RegistrationSlots();
      // The second run's items are its own servers', each resolved against
      // its own item database (a data root kept from the first run held the
      // first run's items, their descriptions in a database since replaced),
      // and the lobby's events mark reads them.
      const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
      const ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
      const Shared::CommonData::Yal::ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
      if (inventory == nullptr || db == nullptr) return false;
      for (const auto& [id, item] : inventory->Items) {
        const Shared::CommonData::ItemBaseDescription* own = nullptr;
        ++items;
        if (!db->Items.TryGetValue(item->DescId, own) || own != item->itemDescription) ++stale;
      }
      for (const auto& [id, event] : inventory->GameEvents) {
        ++events;
        if (static_cast<const void*>(event->gameEventDescription) != static_cast<const void*>(event->itemDescription)) {
          ++stale;
        }
      }
      (void)ArvMeta::GameEventsMarks::IsNeedToShowNotification(inventory->GameEvents);
      return false;
    };
    EXPECT_EQ(ClientApp::RunApp(options), 0);
    std::fclose(out);
    EXPECT_GT(items, 0u);
    EXPECT_GT(events, 0u);
    EXPECT_EQ(stale, 0u);
    ASSERT_FALSE(slots.empty());
    size_t silent = 0;
    for (const ClientApp::RegistrationSlot& slot : slots) {
      if (slot.PlatformHasNone.empty()) {
        EXPECT_TRUE(slot.Installed) << "'" << slot.Name << "' is silent though a real implementation exists";
      } else {
        EXPECT_FALSE(slot.Installed) << "'" << slot.Name << "' is filled though the platform was said to have none";
        ++silent;
      }
    }
    // Only the platform's gaps stay silent: crash reporting and the sound
    // listener in either build, the tools' two slots in a player build.
    EXPECT_EQ(silent, developers ? 2u : 4u);
    for (const ClientApp::RegistrationSlot& slot : ClientApp::RegistrationSlots()) {
      if (slot.Name.rfind("platform:", 0) == 0) continue;
      EXPECT_FALSE(slot.Installed) << "'" << slot.Name << "' is still filled after the run";
    }
  }
}

// The lobby's top bar shows the wallet the meta server's answer filled:
// each currency counter's label holds the inventory's count of it, which
// the offline servers give above zero.
TEST(AppRunWallet, TheTopBarShowsTheCurrenciesTheServerGave) {
  ASSERT_TRUE(ClientApp::RegisterModels());
  ClientApp::AppOptions options;
  options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  options.Output = out;
  struct Counter {
    int16_t Id;
    int64_t Owned = -1;
    std::string Shown;
  };
  std::vector<Counter> counters{{51, -1, {}}, {13, -1, {}}};
  bool lobby = false;
  options.AtLobby = [&](const std::function<void()>& frame) {
    for (int i = 0; i < 10; ++i) frame();
    Client::UI::ArvWindowManager* m = Client::UI::ArvWindowManager::Instance();
    Client::UI::ArvBaseWindow* menu = nullptr;
    for (Client::UI::ArvBaseWindow* w : m != nullptr ? m->OpenedWindows() : std::vector<Client::UI::ArvBaseWindow*>{}) {
      if (w != nullptr && w->root().name() == "MainMenuWindow") menu = w;
    }
    Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
    if (menu == nullptr || inventory == nullptr) return false;
    lobby = true;
    for (Counter& c : counters) {
      c.Owned = inventory->GetItemsCount(c.Id, 0);
      const Client::UI::UIElement* label = menu->root().Find("top/currency" + std::to_string(c.Id) + "/value");
      if (label != nullptr) c.Shown = label->text;
    }
    return false;
  };
  EXPECT_EQ(ClientApp::RunApp(options), 0);
  std::fclose(out);
  ASSERT_TRUE(lobby);
  for (const Counter& c : counters) {
    SCOPED_TRACE(c.Id);
    EXPECT_GT(c.Owned, 0);
    EXPECT_EQ(c.Shown, Client::UI::HelperExtension::Approximate(c.Owned));
    // Below a thousand the count shows in whole digits.
    if (c.Owned < 1000) {
      EXPECT_EQ(c.Shown, std::to_string(c.Owned));
    }
  }
}

// The offline servers ask for their ports; when other programs hold them
// they take others, say which on stderr, and the client follows them to
// the lobby and back.
TEST(AppRunPorts, ServersWhosePortsAreTakenMoveAndTheClientFollows) {
  ASSERT_TRUE(ClientApp::RegisterModels());
  // Four ports held here, listening, for the whole run.
  std::vector<std::unique_ptr<Platform::Net::TcpListener>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<Platform::Net::TcpListener>("127.0.0.1", 0));
    held.back()->Start(4);
  }
  ClientApp::AppOptions options;
  options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
  options.Ports = {held[0]->LocalPort(), held[1]->LocalPort(), held[2]->LocalPort(), held[3]->LocalPort()};
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  options.Output = out;
  ::testing::internal::CaptureStderr();
  const int code = ClientApp::RunApp(options);
  const std::string err = ::testing::internal::GetCapturedStderr();
  std::string printed;
  std::rewind(out);
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) printed.push_back(static_cast<char>(c));
  std::fclose(out);
  EXPECT_EQ(code, 0) << printed << err;
  for (const char* server : {"the configuration and bundles host", "the account service", "the meta server",
                             "the analytics collector"}) {
    EXPECT_NE(err.find(std::string("client: ") + server + ": port "), std::string::npos) << server << "\n" << err;
  }
  EXPECT_NE(printed.find("lobby: back, "), std::string::npos) << printed;
}

}  // namespace
