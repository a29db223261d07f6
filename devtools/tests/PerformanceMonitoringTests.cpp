#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "devtools/battletests/PerformanceMonitoring.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/device/DeviceInfo.h"
#include "platform/loop/EngineLoop.h"
#include "testing/LogCapture.h"
#include "testing/services/CollectorDouble.h"

using Devtools::BattleTests::PerformanceMonitoringCheats;
using Telemetry::Telemetries::TelemetryBattle;

namespace {

// Monitoring on, no records, no chat client, a named device; all undone at
// the end.
class PerformanceReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mConfig = Client::YALGameConfig::Data();
    Client::YALGameConfig::Data().gitCommit = "";
    PerformanceMonitoringCheats::SetEnabled(true);
    PerformanceMonitoringCheats::Clear();
    PerformanceMonitoringCheats::SetTeamChatAuthorization("");
    PerformanceMonitoringCheats::SetBatteryLevel(0.5f);
    Platform::Device::DeviceInfo info;
    info.DeviceModel = "Tablet 7";
    Platform::Device::Device::SetInfo(info);
    mMissions = mProvider.LoadMissionData();
    PerformanceMonitoringCheats::SetMissions(mMissions.get());
  }
  void TearDown() override {
    PerformanceMonitoringCheats::Clear();
    PerformanceMonitoringCheats::SetTeamChatAuthorization("");
    PerformanceMonitoringCheats::SetMissions(nullptr);
    PerformanceMonitoringCheats::SetBatteryLevel(-1.0f);
    Platform::Device::Device::SetInfo(std::nullopt);
    Client::YALGameConfig::Data() = mConfig;
  }

  // Frames at `fps` (every one calculated in 10 ms) and the memory peaks.
  static std::unique_ptr<TelemetryBattle> Battle(const std::string& mission, int32_t frames, float fps, int64_t used,
                                                 int64_t reserved) {
    auto battle = std::make_unique<TelemetryBattle>(std::make_unique<Telemetry::BattleInfo>(2, mission),
                                                    std::make_unique<Telemetry::ClientInfo>("Tablet 7", 60, "eu"),
                                                    true, false, false);
    for (int32_t i = 0; i < frames; ++i) battle->AppendVisualTick(Shared::DeltaTime(20), fps, 0.010f);
    battle->PeakUsedMemory = used;
    battle->PeakReservedMemory = reserved;
    return battle;
  }

  Client::YALGameConfig mConfig;
  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider{std::filesystem::path(CLIENT_CONTENT_DIR)};
  std::unique_ptr<Shared::Battle::Common::IMissionsData> mMissions;
  Testing::LogCapture mLog;
};

constexpr int64_t MB = 1048576;

TEST_F(PerformanceReportTest, TheReportLineForLine) {
  PerformanceMonitoringCheats::AddTelemetry(Battle("mission.mossbank_ford", 4, 50.0f, 3 * MB, 11 * MB / 2));
  PerformanceMonitoringCheats::AddTelemetry(Battle("mission.gone", 2, 25.0f, MB, 10 * MB));
  ASSERT_EQ(PerformanceMonitoringCheats::TelemetryCount(), 2u);
  const std::unique_ptr<Client::Utils::UploadFile> file = PerformanceMonitoringCheats::GetPerformanceReportTeamChatFile();
  ASSERT_NE(file, nullptr);
  // Samples 50 x4 and 25 x2: mean 41.67, minimum 25, population deviation
  // sqrt((4 x 8.33^2 + 2 x 16.67^2) / 6) = 11.79; 4/50 + 2/25 = 0.16 s.
  // 10 ms per frame is below the histogram's 0.1 s: "No stats".
  const std::string expected =
      "## Overall stats\n"
      "- **Device model:** Tablet 7\n"
      "- **Battery:** 0.50\n"
      "- **Target FPS:** 60\n"
      "- **FPS(Min/Mean/StdDev):** 25.00/41.67/11.79\n"
      "- **Memory(Used/Reserved):** 3.00 MB/10.00 MB\n"
      "- **Garbage Collection(Minimum Average interval):** no data\n"
      "- **Total duration:** 0.16 seconds\n"
      "- **Git commit:** unknown\n"
      "\n"
      "## Battle 0 (MossbankFord)\n"
      "- **Duration:** 0.08 seconds\n"
      "- **FPS(Min/Mean/Dispersion):** 50.00/50.00/0.00\n"
      "- **Memory(Used/Reserved):** 3.00 MB/5.50 MB\n"
      "- **Garbage Collection(Count/Average interval):** 0/no data\n"
      "### Timing histogram:\n"
      "No stats\n"
      "\n"
      "## Battle 1 (unknown)\n"
      "- **Duration:** 0.08 seconds\n"
      "- **FPS(Min/Mean/Dispersion):** 25.00/25.00/0.00\n"
      "- **Memory(Used/Reserved):** 1.00 MB/10.00 MB\n"
      "- **Garbage Collection(Count/Average interval):** 0/no data\n"
      "### Timing histogram:\n"
      "No stats\n"
      "\n";
  EXPECT_EQ(file->content, expected);
  EXPECT_EQ(file->channels, "#tolvane_reports");
  EXPECT_EQ(file->filetype, "post");
  EXPECT_EQ(file->filename, "PerformanceReport_Tablet 7");
  // An empty commit leaves the title's last line empty.
  EXPECT_EQ(file->title, "Tablet 7 | FPS(Min/Median/StdDev): 25.00/41.67/11.79\n");
  Client::YALGameConfig::Data().gitCommit = "abc123";
  const auto withCommit = PerformanceMonitoringCheats::GetPerformanceReportTeamChatFile();
  EXPECT_NE(withCommit->content.find("- **Git commit:** abc123\n"), std::string::npos);
  EXPECT_EQ(withCommit->title, "Tablet 7 | FPS(Min/Median/StdDev): 25.00/41.67/11.79\nabc123");
  EXPECT_EQ(*PerformanceMonitoringCheats::GetPerformanceReport(), withCommit->content);
}

TEST_F(PerformanceReportTest, WhatIsKeptAndWhatIsNot) {
  // Off: the battle is dropped for good.
  PerformanceMonitoringCheats::SetEnabled(false);
  PerformanceMonitoringCheats::AddTelemetry(Battle("m", 1, 30.0f, 0, 0));
  PerformanceMonitoringCheats::SetEnabled(true);
  EXPECT_EQ(PerformanceMonitoringCheats::TelemetryCount(), 0u);
  PerformanceMonitoringCheats::AddTelemetry(nullptr);
  EXPECT_EQ(PerformanceMonitoringCheats::TelemetryCount(), 0u);
  EXPECT_EQ(PerformanceMonitoringCheats::GetPerformanceReportTeamChatFile(), nullptr);
  EXPECT_EQ(PerformanceMonitoringCheats::GetPerformanceReportTeamChatMessage(1.0f), nullptr);

  // Errors without records: "Empty report" at WARN, the errors at ERROR.
  PerformanceMonitoringCheats::AddErrorToReport("Replay a is wrong. Force exit!");
  PerformanceMonitoringCheats::AddErrorToReport("second");
  EXPECT_EQ(*PerformanceMonitoringCheats::GetPerformanceReportErrors(false),
            "PERFORMANCE REPORT ERRORS\nReplay a is wrong. Force exit!\nsecond\n");
  EXPECT_EQ(*PerformanceMonitoringCheats::GetPerformanceReportErrors(true), "Replay a is wrong. Force exit!\nsecond\n");
  const auto errors = PerformanceMonitoringCheats::GetPerformanceReportErrorsFile(false);
  EXPECT_EQ(errors->title, "Errors");
  EXPECT_EQ(errors->filetype, "text");
  EXPECT_EQ(errors->channels, "#tolvane_reports");
  mLog.Clear();
  PerformanceMonitoringCheats::LogPerformanceReportToConsole();
  ASSERT_EQ(mLog.Lines().size(), 2u);
  EXPECT_EQ(mLog.Lines()[0].Severity, "WARN");
  EXPECT_EQ(mLog.Lines()[0].Text, "Empty report");
  EXPECT_EQ(mLog.Lines()[1].Severity, "ERROR");
  EXPECT_EQ(mLog.Lines()[1].Text, "PERFORMANCE REPORT ERRORS\nReplay a is wrong. Force exit!\nsecond\n");

  // "Clear results" empties both lists.
  PerformanceMonitoringCheats::Clear();
  mLog.Clear();
  PerformanceMonitoringCheats::LogPerformanceReportToConsole();
  ASSERT_EQ(mLog.Lines().size(), 1u);
  EXPECT_EQ(mLog.Lines()[0].Text, "Empty report");
  EXPECT_EQ(PerformanceMonitoringCheats::GetPerformanceReportErrorsFile(false), nullptr);
  // No client: nothing is posted.
  PerformanceMonitoringCheats::AddErrorToReport("e");
  EXPECT_FALSE(PerformanceMonitoringCheats::IsTeamChatEnabled());
  EXPECT_EQ(PerformanceMonitoringCheats::SendReports(), 0);
}

TEST_F(PerformanceReportTest, TheChatMessageForm) {
  PerformanceMonitoringCheats::AddTelemetry(Battle("mission.mossbank_ford", 4, 50.0f, 2 * MB, 4 * MB));
  PerformanceMonitoringCheats::AddTelemetry(Battle("x", 2, 25.0f, MB, MB));
  PerformanceMonitoringCheats::AddErrorToReport("broken replay");
  const auto message = PerformanceMonitoringCheats::GetPerformanceReportTeamChatMessage(1700000000.0f);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->channel, "#tolvane_reports");
  ASSERT_TRUE(message->attachments);
  const auto& attachments = *message->attachments;
  ASSERT_EQ(attachments.size(), 4u);
  EXPECT_EQ(attachments[0].title, "PERFORMANCE REPORT");
  EXPECT_EQ(attachments[0].color, "#215d9b");
  EXPECT_EQ(attachments[0].ts, 1700000000.0f);
  std::vector<std::pair<std::string, std::string>> head;
  for (const auto& field : *attachments[0].fields) head.emplace_back(field.title, field.value);
  // No commit: no "Git Hash"; 6 frames over 0.16 s: 37.50 frames a second.
  EXPECT_EQ(head, (std::vector<std::pair<std::string, std::string>>{
                      {"Device", "Tablet 7"}, {"Battery", "0.5"}, {"Target FPS", "60"}, {"Average FPS", "37.50"}}));
  EXPECT_EQ(attachments[1].color, "#629fed");
  const auto& battle = *attachments[1].fields;
  ASSERT_EQ(battle.size(), 5u);
  EXPECT_EQ(battle[0].value, "MossbankFord");
  EXPECT_EQ(battle[1].value, "0.08 seconds");
  EXPECT_EQ(battle[2].title, "FPS (Min/Mean/Dispersion/Target)");
  EXPECT_EQ(battle[2].value, "50.00/50.00/0.00");
  EXPECT_EQ(battle[3].value, "No stats");
  EXPECT_EQ(battle[4].value, "2.00 MB/4.00 MB");
  EXPECT_TRUE(battle[4].Short);
  EXPECT_EQ((*attachments[2].fields)[0].value, "unknown");
  EXPECT_EQ(attachments[3].color, "danger");
  EXPECT_EQ(attachments[3].title, "PERFORMANCE REPORT ERRORS");
  EXPECT_EQ(attachments[3].text, "broken replay\n");
}

TEST_F(PerformanceReportTest, DeviceInfoLinesInOrder) {
  const std::string text = PerformanceMonitoringCheats::DeviceInfoText();
  const char* keys[] = {"deviceModel: Tablet 7\n", "General:\n",  "systemMemorySize: ", "processorType: ",
                        "processorFrequency: ",    "processorCount: ", "Graphics:\n", "graphicsDeviceName: ",
                        "graphicsDeviceType: ",    "graphicsDeviceVersion: ", "graphicsMemorySize: ",
                        "graphicsMultiThreaded: False\n", "graphicsShaderLevel: ", "supportsComputeShaders: False\n",
                        "supportsInstancing: False\n"};
  size_t at = 0;
  for (const char* key : keys) {
    const size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << "\n" << text;
    at = found;
  }
  EXPECT_EQ(text.back(), '\n');
}

// The uploads reach a loopback double of the team-chat service; the token
// goes only into the form's field.
TEST_F(PerformanceReportTest, SendPostsTheReportThenTheErrorsWithTheirHeader) {
  const std::string token = "xoxb-report-token-91";
  Testing::Services::CollectorDouble collector("k", token);
  const std::string before = Client::Utils::TeamChatClient::UPLOAD_FILE_URL();
  Client::Utils::TeamChatClient::SetUploadFileUrl(collector.BaseUrl() + "/files.upload");
  Platform::Loop::EngineLoop loop;
  Platform::Loop::EngineLoop* previous = Platform::Loop::SetLoop(&loop);
  PerformanceMonitoringCheats::SetTeamChatAuthorization(token);
  ASSERT_TRUE(PerformanceMonitoringCheats::IsTeamChatEnabled());
  PerformanceMonitoringCheats::AddTelemetry(Battle("mission.mossbank_ford", 4, 50.0f, MB, MB));
  PerformanceMonitoringCheats::AddErrorToReport("late");
  EXPECT_EQ(PerformanceMonitoringCheats::SendReports(), 2);
  // Loopback transfers take real time: frames until both arrived, bounded.
  const auto start = std::chrono::steady_clock::now();
  while (collector.Count("/files.upload") < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    loop.Frame(0.05);
  }
  for (int i = 0; i < 3; ++i) loop.Frame(0.05);
  const auto journal = collector.Journal("/files.upload");
  ASSERT_EQ(journal.size(), 2u);
  auto field = [](const Testing::Services::CollectorDouble::Request& r, const std::string& name) {
    for (const auto& [key, value] : r.Fields) {
      if (key == name) return value;
    }
    return std::string("<none>");
  };
  // The two posts run independently: find each by its title.
  const auto& report = field(journal[0], "title") == "Errors" ? journal[1] : journal[0];
  const auto& errors = field(journal[0], "title") == "Errors" ? journal[0] : journal[1];
  EXPECT_TRUE(report.Authorized);
  EXPECT_EQ(field(report, "filetype"), "post");
  EXPECT_EQ(field(report, "channels"), "#tolvane_reports");
  EXPECT_EQ(field(report, "content").rfind("## Overall stats\n", 0), 0u);
  EXPECT_EQ(field(errors, "content"), "PERFORMANCE REPORT ERRORS\nlate\n");
  EXPECT_EQ(field(errors, "filetype"), "text");
  for (const auto& line : mLog.Texts()) EXPECT_EQ(line.find(token), std::string::npos) << line;
  PerformanceMonitoringCheats::SetTeamChatAuthorization("");
  Platform::Loop::SetLoop(previous);
  Client::Utils::TeamChatClient::SetUploadFileUrl(before);
}

}  // namespace
