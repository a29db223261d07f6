// The frame statistics, the ping history's bound and CSV report and the
// team-chat upload form, posted to the collector double's upload endpoint;
// the chat token stays in memory only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/app/utils/DeveloperReports.h"
#include "client/services/tests/ServicesTestRig.h"
#include "testing/LogCapture.h"
#include "testing/services/CollectorDouble.h"
#include "platform/prefs/Preferences.h"
#include "platform/web/WebForm.h"

namespace {

using Client::Utils::FrameStats;
using Client::Utils::PingReceiveHistory;
using Client::Utils::TeamChatClient;
using Client::Utils::UploadFile;

TEST(PingReceiveHistory, KeepsTenThousandAndReportsMillisecondsFromTheFirst) {
  PingReceiveHistory h;
  const Shared::DateTime t0(2024, 5, 6, 7, 8, 9);
  for (int i = 0; i < 10001; ++i) h.Received(i == 0 ? 1000 : 1, t0);
  EXPECT_EQ(h.GetReceivedCount().Count, 10000);
  EXPECT_EQ(h.GetReceivedCount().TotalSize, 10000);
  h.Clear();
  h.Received(32, t0);
  h.Received(32, t0.Add(Shared::SystemTimeSpan::FromMilliseconds(15)));
  h.Received(64, t0.Add(Shared::SystemTimeSpan::FromMilliseconds(40)));
  const UploadFile f = h.Report();
  EXPECT_EQ(f.content, "0,32\n15,32\n40,64\n");
  EXPECT_EQ(f.channels, "#tolvane_reports");
  EXPECT_EQ(f.filetype, "csv");
  EXPECT_EQ(f.title, "ReceiveHistory: TotalSize = 128, Count = 3");
  EXPECT_EQ(f.filename, "ReceiveHistory_" + t0.ToString() + ".csv");
  PingReceiveHistory::SetToken("");
  EXPECT_FALSE(PingReceiveHistory::CanSendReport());
  EXPECT_FALSE(h.SendReport());
}

// A fake clock that a behaviour updated after the frame-start mark moves on
// by the frame's cost: the measured time is exactly that cost.
struct FrameWork final : Platform::Loop::Behaviour {
  explicit FrameWork(double& clock) : Behaviour("FrameWork"), Clock(clock) {}
  void Update() override { Clock += Cost; }
  double& Clock;
  double Cost = 0;
};

TEST(FrameStats, MeasuresEachFrameFromItsStartToItsEnd) {
  ServicesTest::Rig rig;
  double clock = 1000.0;
  FrameStats stats([&] { return clock; });
  stats.SetEnabled(true);
  FrameWork work(clock);
  // The step made when turning on runs inside a frame: nothing measured yet.
  EXPECT_EQ(stats.TimeToCalculateFrame(), 0.0f);
  const double costs[] = {0.004, 0.016, 0.0, 0.25, 0.001};
  for (double cost : costs) {
    work.Cost = cost;
    rig.Loop().Frame(0.02);
    // Only the last frame counts, not a sum or an average.
    EXPECT_NEAR(stats.TimeToCalculateFrame(), cost, 1e-6) << cost;
  }
  stats.SetEnabled(false);
  EXPECT_EQ(stats.TimeToCalculateFrame(), 0.0f);
  work.Cost = 0.5;
  rig.Frames(3);
  EXPECT_EQ(stats.TimeToCalculateFrame(), 0.0f);
}

TEST(FrameStats, EnablingIsAChangeOnlyAndOffStopsTheRoutine) {
  ServicesTest::Rig rig;
  Client::Core::Director::Instance();
  const size_t idle = rig.Loop().RoutineCount();
  {
    FrameStats stats;
    EXPECT_FALSE(stats.Enabled());
    stats.SetEnabled(false);
    EXPECT_EQ(rig.Loop().RoutineCount(), idle);
    stats.SetEnabled(true);
    stats.SetEnabled(true);
    EXPECT_TRUE(stats.Enabled());
    EXPECT_EQ(rig.Loop().RoutineCount(), idle + 1);
    rig.Frames(2);
    stats.SetEnabled(false);
    EXPECT_FALSE(stats.Enabled());
    rig.Frames(1);
    EXPECT_EQ(rig.Loop().RoutineCount(), idle);
    // On again after off: one routine again, and the destructor stops it.
    stats.SetEnabled(true);
    EXPECT_EQ(rig.Loop().RoutineCount(), idle + 1);
  }
  rig.Frames(1);
  EXPECT_EQ(rig.Loop().RoutineCount(), idle);
}

TEST(FrameStats, FramesPerSecondIsOneOverTheLastDeltaTime) {
  struct Case {
    double frameSeconds;
    bool paused;
    float fps;
  };
  const Case cases[] = {
      {0.02, false, 50.0f},
      {0.5, false, 2.0f},
      {1.0 / 60, false, 60.0f},
      // A paused frame passes no game time: no division by zero.
      {0.02, true, 0.0f},
      {0.0, false, 0.0f},
  };
  for (const Case& c : cases) {
    ServicesTest::Rig rig;
    FrameStats stats;
    rig.Loop().SetPaused(c.paused);
    rig.Loop().Frame(c.frameSeconds);
    EXPECT_NEAR(stats.FPS(), c.fps, 1e-3) << c.frameSeconds << " paused " << c.paused;
  }
}

TEST(FrameStats, ReservedMemoryHoldsTheUsedMemory) {
  FrameStats stats;
  EXPECT_GE(stats.TotalUsedMemory(), 0);
  EXPECT_GE(stats.TotalReservedMemory(), stats.TotalUsedMemory());
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PingReceiveHistory, TheChatTokenIsNeverStoredNorLogged) {
  const std::string token = "xoxb-never-kept-7f3a";
  ServicesTest::Rig rig;
  Platform::Prefs::JsonFilePreferences prefs(rig.DataFolder() + "/prefs.json");
  Platform::Prefs::SetPreferences(&prefs);
  prefs.SetString("other", "kept");
  Testing::Services::CollectorDouble collector("k", token);
  Testing::LogCapture log;
  TeamChatClient::SetUploadFileUrl(collector.BaseUrl() + "/files.upload");

  PingReceiveHistory::SetToken(token);
  ASSERT_TRUE(PingReceiveHistory::CanSendReport());
  PingReceiveHistory h;
  const Shared::DateTime t0(2024, 5, 6, 7, 8, 9);
  h.Received(32, t0);
  h.Received(64, t0.Add(Shared::SystemTimeSpan::FromMilliseconds(5)));
  ASSERT_TRUE(h.SendReport());
  EXPECT_EQ(h.GetReceivedCount().Count, 0);
  ASSERT_TRUE(rig.RunUntil([&] { return collector.Count("/files.upload") == 1; }));
  // The token did go out, in the form.
  EXPECT_TRUE(collector.Journal("/files.upload").at(0).Authorized);

  // A failed upload: its error line carries no token either.
  TeamChatClient::SetUploadFileUrl("http://127.0.0.1:1/files.upload");
  h.Received(8, t0);
  ASSERT_TRUE(h.SendReport());
  const auto failed = [&] {
    for (const auto& t : log.Texts()) {
      if (t.find("TeamChatClient: the upload failed") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(rig.RunUntil(failed));
  rig.Frames(2);
  PingReceiveHistory::SetToken("");
  EXPECT_FALSE(PingReceiveHistory::CanSendReport());

  for (const auto& t : log.Texts()) EXPECT_EQ(t.find(token), std::string::npos) << t;
  EXPECT_EQ(prefs.GetString("other", ""), "kept");
  // The preferences file holds the whole store (written on each change).
  const std::string stored = ReadAll(prefs.Path());
  EXPECT_NE(stored.find("kept"), std::string::npos) << stored;
  EXPECT_EQ(stored.find(token), std::string::npos) << stored;
  // Nothing anywhere below the test's folders, the data folder and the
  // preferences file in it included.
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(rig.Dir().Root())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(ReadAll(entry.path()).find(token), std::string::npos) << entry.path();
  }
  EXPECT_GE(files, 1u);
  Platform::Prefs::SetPreferences(&rig.Prefs());
  TeamChatClient::SetUploadFileUrl("https://chat.invalid/api/files.upload");
}

TEST(TeamChatClient, PostsTheFormInFieldOrderAndNeverLogsTheToken) {
  ServicesTest::Rig rig;
  Testing::Services::CollectorDouble collector("k", "chat-secret");
  Testing::LogCapture log;
  TeamChatClient::SetUploadFileUrl(collector.BaseUrl() + "/files.upload");
  UploadFile file;
  file.channels = "#reports";
  file.title = "Perf";
  file.filename = "perf.csv";
  file.filetype = "csv";
  file.content = "a,b\n1,2\n";
  TeamChatClient client("chat-secret");
  auto request = client.PostFile(file);
  ASSERT_NE(request, nullptr);
  ASSERT_TRUE(rig.RunUntil([&] { return collector.Count("/files.upload") == 1 && request->done; }));
  rig.Frames(2);
  const auto r = collector.Journal("/files.upload").at(0);
  EXPECT_TRUE(r.Authorized);
  std::vector<std::string> names;
  for (const auto& [name, value] : r.Fields) names.push_back(name);
  // initial_comment was empty: left out (the double lists parts by name).
  EXPECT_EQ(names, (std::vector<std::string>{"channels", "content", "filename", "filetype", "title", "token"}));
  EXPECT_EQ(r.Fields[1].second, "a,b\n1,2\n");
  TeamChatClient none("");
  EXPECT_EQ(none.PostFile(file), nullptr);
  none.PostMessage("#c", "t");
  bool broken = false;
  for (const auto& t : log.Texts()) {
    EXPECT_EQ(t.find("chat-secret"), std::string::npos) << t;
    broken = broken || t == "Broken, will be implemented later";
  }
  EXPECT_TRUE(broken);
  TeamChatClient::SetUploadFileUrl("https://chat.invalid/api/files.upload");
}

}  // namespace

namespace {

// The form's parts in the order they were added, each with its name.
TEST(WebForm, PartsInOrderWithTheirNames) {
  Platform::Web::WebForm form;
  form.AddField("token", "t");
  form.AddField("channels", "#c");
  form.AddField("content", "x");
  const std::vector<uint8_t> data = form.Data();
  const std::string body(data.begin(), data.end());
  const std::string b = form.Boundary();
  EXPECT_EQ(form.ContentType(), "multipart/form-data; boundary=" + b);
  EXPECT_EQ(body, "--" + b + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nt\r\n--" + b +
                      "\r\nContent-Disposition: form-data; name=\"channels\"\r\n\r\n#c\r\n--" + b +
                      "\r\nContent-Disposition: form-data; name=\"content\"\r\n\r\nx\r\n--" + b + "--\r\n");
}

}  // namespace
