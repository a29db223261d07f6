// The "Performance monitoring" page over replay tools of its own: the rows
// present by what the tools hold, the switches they flip, the replay
// folder pages and a replay played from one, the exception row.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/battle/session/InputReplay.h"
#include "devtools/battletests/PerformanceMonitoring.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/battle/OneChapterMissions.h"

namespace {

namespace CB = Client::Battle;
namespace Common = Shared::Battle::Common;
using Devtools::BattleTests::PerformanceMonitoringCheats;
using Devtools::Cheats::CheatList;

std::vector<uint8_t> RecordOf(const std::string& mission) {
  CB::BattleReplay replay;
  replay.SetMissionInfo(mission, 1, nullptr, nullptr);
  return replay.ToBytes();
}

std::vector<std::string> Names(const CheatList& list) {
  std::vector<std::string> names;
  for (const auto& e : *list) names.push_back(e.Name());
  return names;
}

const Devtools::Cheats::CheatElement* Entry(const CheatList& list, const std::string& name) {
  for (const auto& e : *list) {
    if (e.Name() == name) return &e;
  }
  return nullptr;
}

class PerformancePage : public ::testing::Test {
 protected:
  void MakeTools(std::vector<CB::BinaryAsset> builtIn) {
    CB::BattleReplayServices services;
    services.Naming = CB::ReplayNaming{&missions, nullptr};
    services.DataFolder = folder.Root();
    services.BuiltIn = std::move(builtIn);
    services.LocalNow = [] { return std::string("2026-12-31--10-20-30"); };
    services.StartLevel = [this](const CB::BattleReplay& replay) {
      started.push_back(replay.MissionID());
      return true;
    };
    replays = std::make_unique<CB::BattleReplayManager>(std::move(services));
    PerformanceMonitoringCheats::SetReplayTools(replays.get(), nullptr);
  }
  void TearDown() override {
    PerformanceMonitoringCheats::SetReplayTools(nullptr, nullptr);
    PerformanceMonitoringCheats::SetTeamChatAuthorization("");
    PerformanceMonitoringCheats::SetEnabled(mWasEnabled);
  }

  bool mWasEnabled = PerformanceMonitoringCheats::Enabled();
  Testing::LogCapture log;
  Testing::TempFolder folder{"performance-page"};
  Testing::Battle::OneChapterMissions missions;
  std::vector<std::string> started;
  std::unique_ptr<CB::BattleReplayManager> replays;
  Devtools::Cheats::LobbyCheatsWindow window;
};

TEST_F(PerformancePage, RowsFollowWhatTheToolsHold) {
  PerformanceMonitoringCheats::SetEnabled(false);
  struct Case {
    const char* what;
    bool tools;
    bool builtIn;
    bool teamChat;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"no tools", false, false, false,
       {"Print Device Info", "Collect FPS & Memory(Off)", "Log results", "Clear results", "Record replay(Off)",
        "No replays", "Dump References", "Debug Input", "Throw Exception"}},
      {"tools without replays", true, false, false,
       {"Print Device Info", "Collect FPS & Memory(Off)", "Log results", "Clear results", "Record replay(Off)",
        "No replays", "Dump References", "Debug Input", "Throw Exception"}},
      {"built-in replays and a team chat", true, true, true,
       {"Print Device Info", "Performance test", "Collect FPS & Memory(Off)", "Log results",
        "Send to #tolvane_reports", "Clear results", "Builtin replays", "Record replay(Off)", "No replays",
        "Dump References", "Debug Input", "Throw Exception"}},
  };
  for (const Case& c : cases) {
    if (c.tools) {
      MakeTools(c.builtIn ? std::vector<CB::BinaryAsset>{CB::BinaryAsset{"first.m-one", RecordOf("m-one")}}
                          : std::vector<CB::BinaryAsset>{});
    } else {
      PerformanceMonitoringCheats::SetReplayTools(nullptr, nullptr);
    }
    PerformanceMonitoringCheats::SetTeamChatAuthorization(c.teamChat ? "token-for-the-test" : "");
    EXPECT_EQ(Names(PerformanceMonitoringCheats::GetElements(window)), c.rows) << c.what;
  }
  EXPECT_EQ(PerformanceMonitoringCheats::Get(window).Name(), "Performance monitoring");
}

TEST_F(PerformancePage, SwitchesFlipAndTheirLabelsFollow) {
  PerformanceMonitoringCheats::SetEnabled(false);
  MakeTools({});
  CheatList page = PerformanceMonitoringCheats::GetElements(window);
  Entry(page, "Collect FPS & Memory(Off)")->OnClick();
  EXPECT_TRUE(PerformanceMonitoringCheats::Enabled());
  EXPECT_NE(Entry(page, "Collect FPS & Memory(On)"), nullptr);
  Entry(page, "Record replay(Off)")->OnClick();
  EXPECT_TRUE(replays->IsRecording());
  EXPECT_NE(Entry(page, "Record replay(On)"), nullptr);
  Entry(page, "Record replay(On)")->OnClick();
  EXPECT_FALSE(replays->IsRecording());
  // Without a manager the row says why and changes nothing.
  PerformanceMonitoringCheats::SetReplayTools(nullptr, nullptr);
  Entry(page, "Record replay(Off)")->OnClick();
  bool said = false;
  for (const std::string& line : log.Texts()) said = said || line == "Record replay: no replay manager in this application";
  EXPECT_TRUE(said);
  // The exception leaves the click with its text.
  try {
    Entry(page, "Throw Exception")->OnClick();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Exception （＞人＜；）");
  }
}

TEST_F(PerformancePage, AReplayFolderPageListsItsFoldersThenItsReplays) {
  MakeTools({CB::BinaryAsset{"first.m-one", RecordOf("m-one")}, CB::BinaryAsset{"second.m-two", RecordOf("m-two")},
             CB::BinaryAsset{"lost.unknown", RecordOf("x")}});
  // The storage keeps difficulty, then chapter folders; the replays sit in
  // the chapter's, in the order they came.
  const CheatList root = PerformanceMonitoringCheats::GetElementsFromReplayFolder(false, {}, window);
  ASSERT_EQ(root->size(), 1u);
  const std::string difficulty = root->front().Name();
  const CheatList chapters = PerformanceMonitoringCheats::GetElementsFromReplayFolder(false, {difficulty}, window);
  ASSERT_EQ(chapters->size(), 1u);
  const std::vector<std::string> path{difficulty, chapters->front().Name()};
  const CheatList files = PerformanceMonitoringCheats::GetElementsFromReplayFolder(false, path, window);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"first", "second"}));
  Entry(files, "second")->OnClick();
  EXPECT_EQ(started, std::vector<std::string>{"m-two"});
  EXPECT_TRUE(replays->IsPlaying());
  // A path that is gone gives an empty page; the local storage is empty.
  EXPECT_TRUE(PerformanceMonitoringCheats::GetElementsFromReplayFolder(false, {"nowhere"}, window)->empty());
  EXPECT_TRUE(PerformanceMonitoringCheats::GetElementsFromReplayFolder(true, {}, window)->empty());
  // Tools taken away: the captured entries do nothing.
  PerformanceMonitoringCheats::SetReplayTools(nullptr, nullptr);
  Entry(files, "first")->OnClick();
  EXPECT_EQ(started, std::vector<std::string>{"m-two"});
}

// The local row reads the device's recordings each time it is drawn.
TEST_F(PerformancePage, TheLocalRowFollowsTheRecordingsOnTheDevice) {
  MakeTools({});
  CheatList page = PerformanceMonitoringCheats::GetElements(window);
  ASSERT_NE(Entry(page, "No replays"), nullptr);
  // An empty storage: the click does nothing.
  Entry(page, "No replays")->OnClick();
  replays->SetIsRecording(true);
  replays->StartBattle("m-one", 1, nullptr, nullptr, {});
  ASSERT_TRUE(replays->FinishBattle());
  EXPECT_NE(Entry(page, "Local replays"), nullptr);
  // Difficulty, chapter, then the recording named by its index and mission.
  const CheatList root = PerformanceMonitoringCheats::GetElementsFromReplayFolder(true, {}, window);
  ASSERT_EQ(root->size(), 1u);
  const CheatList chapters = PerformanceMonitoringCheats::GetElementsFromReplayFolder(true, {root->front().Name()}, window);
  ASSERT_EQ(chapters->size(), 1u);
  const CheatList files = PerformanceMonitoringCheats::GetElementsFromReplayFolder(
      true, {root->front().Name(), chapters->front().Name()}, window);
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ(files->front().Name().find('.'), std::string::npos);
  replays->ClearLocalStorage();
  EXPECT_NE(Entry(page, "No replays"), nullptr);
}

}  // namespace
