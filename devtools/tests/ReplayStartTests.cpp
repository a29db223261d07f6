// A recording chosen on the performance page plays its battle through the
// lobby: the sample mission recorded in the headless application loop, then
// its file chosen on the page's local replay folders starts an asynchronous
// PvE battle of the recorded player with the recorded topology and heroes,
// which runs to its end and ends the playback; the performance run plays a
// shipped recording the same way and reports. And the starts refused
// before any battle, each with its reason.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/PlayerData.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/loop/BattleContexts.h"
#include "client/battle/session/InputReplay.h"
#include "devtools/battletests/PerformanceMonitoring.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/app/BattleLoopRig.h"

namespace {

namespace CB = Client::Battle;
namespace CL = Client::CoreLoop;
namespace Common = Shared::Battle::Common;
using Client::CoreLoop::CoreLoopState;
using Devtools::BattleTests::PerformanceMonitoringCheats;
using Devtools::Cheats::CheatList;

// The recorded start alone (mission, player, heroes, topology) as bytes.
std::vector<uint8_t> StartBytes(const std::string& mission, int64_t player, const Common::PlayerDataSet* heroes,
                                const Common::BattleTopology* topology) {
  // Lets two starts be compared as a whole: equal bytes mean the same mission, player, heroes and
  // topology, without going through the fields one by one. Heroes and topology may be null.
  CB::BattleReplay start;
  start.SetMissionInfo(mission, player, heroes, topology);
  return start.ToBytes();
}

// Looks for the complete line, not for a part of it.
bool Said(const Testing::LogCapture& log, const std::string& text) {
  for (const std::string& line : log.Texts()) {
    if (line == text) return true;
  }
  return false;
}

// The loop over the sample content with a replay manager of its own, which
// the page's tools hand the lobby's start and the battles record to.
struct ReplayStart : ::testing::Test {
  void SetUp() override {
    // An assertion that fails here ends SetUp, and the test body is then skipped.
    ASSERT_TRUE(rig.Loaded());
    ASSERT_TRUE(rig.StartResources());
    CB::BattleReplayServices services;
    services.Naming = CB::ReplayNaming{rig.Meta().Data().MissionsData(), nullptr};
    services.DataFolder = folder.Root();
    // A fixed time in place of the clock keeps whatever is named after it the same in every run.
    services.LocalNow = [] { return std::string("2027-01-01--12-00-00"); };
    replays = std::make_unique<CB::BattleReplayManager>(std::move(services));
    // No performance runner is needed by most tests here, so the second tool stays null.
    PerformanceMonitoringCheats::SetReplayTools(replays.get(), nullptr);
    // Starts from a copy of the installed services and changes only the replay manager, so the
    // battles keep everything else they need.
    CL::BattleServices battle = CL::InstalledBattleServices();
    battle.Replays = replays.get();
    before = CL::SetBattleServices(battle);
  }
  void TearDown() override {
    // Both places hold plain pointers to the manager, so they are reset before the fixture
    // destroys it.
    CL::SetBattleServices(before);
    PerformanceMonitoringCheats::SetReplayTools(nullptr, nullptr);
  }

  // One battle recorded: the sample mission for player 1, back in Loading.
  void RecordSampleMission() {
    // Has to be switched on before the mission starts, since the start itself is part of the
    // recording.
    replays->SetIsRecording(true);
    rig.StartSampleMission(1);
    ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Battle));
    ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Loading));
    // The recording ends with its battle by itself; nothing here turns it off.
    EXPECT_FALSE(replays->IsRecording());
  }

  // The one file of the local storage, found down its folders as a
  // developer walks the page.
  CheatList LocalFilePage() {
    CheatList page = PerformanceMonitoringCheats::GetElementsFromReplayFolder(true, {}, window);
    std::vector<std::string> path;
    // A page with a single entry is taken for a folder, at most twice: from the root to the first
    // folder, then to the second, whose entry is the file. The limit of two is what stops the walk
    // there, because the file's page has just one entry too.
    while (page->size() == 1 && path.size() < 2) {
      path.push_back(page->front().Name());
      page = PerformanceMonitoringCheats::GetElementsFromReplayFolder(true, path, window);
    }
    return page;
  }

  Testing::App::BattleLoopRig rig;
  Testing::TempFolder folder{"replay-start"};
  std::unique_ptr<CB::BattleReplayManager> replays;
  CL::BattleServices before;
  Devtools::Cheats::LobbyCheatsWindow window;
};

TEST_F(ReplayStart, ARecordingChosenOnThePagePlaysItsBattleWithTheRecordedSetUp) {
  EXPECT_TRUE(replays->HasStartLevel());
  // A failed assertion in the helper returns only from the helper; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(RecordSampleMission());
  const std::vector<CB::ReplayFile> files = replays->LocalStorage().BaseFolder().GetAllReplays();
  ASSERT_EQ(files.size(), 1u);
  std::unique_ptr<CB::BattleReplay> recorded = files[0].Load();
  ASSERT_NE(recorded, nullptr);
  ASSERT_NE(recorded->PlayerSet(), nullptr);
  ASSERT_NE(recorded->Topology(), nullptr);
  EXPECT_EQ(recorded->MissionID(), rig.Mission().Uid);
  EXPECT_EQ(recorded->PlayerID(), 1);

  // The lobby's start, watched on its way.
  auto lobbyStart = rig.Meta().Data().TryStartLevelWithContext;
  ASSERT_TRUE(lobbyStart);
  std::vector<std::shared_ptr<CL::BattleContext>> contexts;
  std::vector<std::vector<uint8_t>> handedOver;
  // Notes each start and then passes it on to the real one, so the battle still takes place.
  rig.Meta().Data().TryStartLevelWithContext = [&](const std::shared_ptr<CL::BattleContext>& context) {
    contexts.push_back(context);
    // Turned into bytes before the start is passed on, so they show what was handed over, whatever
    // the battle changes later.
    if (auto* async = dynamic_cast<CL::AsyncBattleContext*>(context.get())) {
      handedOver.push_back(StartBytes(async->missionInfo != nullptr ? async->missionInfo->Uid : std::string(),
                                      async->PlayerID().mId, async->playersSet.get(), async->targetTopology.get()));
    }
    lobbyStart(context);
  };
  int32_t finished = 0;
  replays->OnFinishPlaying.Add([&] { ++finished; });

  const CheatList files_page = LocalFilePage();
  ASSERT_EQ(files_page->size(), 1u);
  EXPECT_EQ(files_page->front().Name(), files[0].Name());
  // Drops the state changes of the recorded battle, so that only those of the playback are
  // compared below.
  rig.Switches.clear();
  files_page->front().OnClick();

  // The click starts the battle at once: the context is there before the loop has run any further.
  ASSERT_EQ(contexts.size(), 1u);
  auto* async = dynamic_cast<CL::AsyncBattleContext*>(contexts[0].get());
  ASSERT_NE(async, nullptr);
  EXPECT_EQ(async->BattleMode(), Common::BattleMode::AsyncPVE);
  EXPECT_EQ(async->PlayerID().mId, 1);
  // Compares addresses: the context has to refer to the mission in the loaded data, not to a copy
  // made from the recording.
  EXPECT_EQ(async->missionInfo, &rig.Mission());
  ASSERT_EQ(handedOver.size(), 1u);
  // The expected bytes come from the file as it was loaded before the playback began.
  EXPECT_EQ(handedOver[0], StartBytes(recorded->MissionID(), recorded->PlayerID(), recorded->PlayerSet(),
                                      recorded->Topology()));
  EXPECT_TRUE(replays->IsPlaying());
  EXPECT_EQ(rig.Machine().CurrentStateType(), CoreLoopState::BattleLoading);

  // The played battle runs to its end, and the playback with it.
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Battle));
  EXPECT_EQ(rig.Meta().Data().LastMissionGuid, rig.Mission().Uid);
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Loading));
  EXPECT_EQ(rig.Switches, (std::vector<std::string>{"BattleLoading", "Battle", "Loading"}));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(replays->Mode(), CB::BattleReplayManager::ModeType::Off);
  // Played back, not recorded again.
  EXPECT_EQ(replays->LocalStorage().BaseFolder().GetAllReplays().size(), 1u);
  // The watching start refers to locals of this test, so the original goes back before they end.
  rig.Meta().Data().TryStartLevelWithContext = lobbyStart;
}

// Delayed steps run by hand: Advance runs those that came due, once each.
class StepScheduler final : public CB::IScheduler {
 public:
  // The due time counts from the scheduler's own clock, which moves only in Advance. IDs start at
  // 1.
  int32_t ScheduleRepeating(float intervalSeconds, std::function<void()> action) override {
    mTasks.push_back(Task{++mLast, mNow + intervalSeconds, std::move(action)});
    return mLast;
  }
  void Remove(int32_t id) override {
    std::erase_if(mTasks, [id](const Task& t) { return t.Id == id; });
  }
  void Advance(float seconds) {
    mNow += seconds;
    for (size_t i = 0; i < mTasks.size();) {
      // A step due exactly now is run; only later ones are passed over.
      if (mTasks[i].Due > mNow) {
        ++i;
        continue;
      }
      // Copied first, because the action may remove its own task, which would destroy the stored
      // function while it runs. The action does have to remove it: nothing in this loop does, and
      // a task still due would be found again.
      std::function<void()> action = mTasks[i].Action;
      action();
      // The action may have added or removed tasks, so the old index means nothing and the search
      // begins again.
      i = 0;
    }
  }

 private:
  struct Task {
    int32_t Id = 0;
    float Due = 0.0f;
    std::function<void()> Action;
  };
  std::vector<Task> mTasks;
  float mNow = 0.0f;
  int32_t mLast = 0;
};

// Collects the errors and counts the printed reports instead of writing them out.
class CountingReport final : public CB::IPerformanceRunReport {
 public:
  void AddErrorToReport(const std::string& text) override { Errors.push_back(text); }
  void LogPerformanceReportToConsole() override { ++Printed; }
  std::vector<std::string> Errors;
  int32_t Printed = 0;
};

// The performance run plays a shipped recording the same way: through the
// lobby with telemetry on, then, two seconds after the battle, the report
// and the telemetry setting it found.
TEST_F(ReplayStart, ThePerformanceRunPlaysAShippedRecordingThroughTheLobbyThenReports) {
  ASSERT_NO_FATAL_FAILURE(RecordSampleMission());
  const std::vector<CB::ReplayFile> files = replays->LocalStorage().BaseFolder().GetAllReplays();
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0].Path(), std::ios::binary);
  // The extra parentheses around the first iterator keep the compiler from reading this line as a
  // function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());

  CB::BattleReplayServices services;
  services.Naming = CB::ReplayNaming{rig.Meta().Data().MissionsData(), nullptr};
  // A data folder of its own keeps this manager's local files apart from the recording just made,
  // so the battle has to come from the built-in asset.
  services.DataFolder = folder.Root() / "shipped-run";
  services.BuiltIn = {CB::BinaryAsset{"shipped." + rig.Mission().Uid, bytes}};
  CB::BattleReplayManager shipped(std::move(services));
  StepScheduler global;
  CountingReport report;
  // The runner switches this variable itself, so it has to outlive the runner and shows the
  // setting at each step.
  bool telemetry = false;
  CB::PerformanceTestRunner runner(shipped, global, telemetry, report, true, false);
  PerformanceMonitoringCheats::SetReplayTools(&shipped, &runner);
  CL::BattleServices battle = CL::InstalledBattleServices();
  // The battle must use the manager that is playing, so it takes the place of the fixture's until
  // TearDown.
  battle.Replays = &shipped;
  CL::SetBattleServices(battle);

  rig.Switches.clear();
  runner.PerformanceTest();
  EXPECT_TRUE(runner.Running());
  EXPECT_TRUE(telemetry);
  EXPECT_TRUE(shipped.IsPlaying());
  EXPECT_EQ(rig.Machine().CurrentStateType(), CoreLoopState::BattleLoading);
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Battle));
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Loading));
  EXPECT_EQ(rig.Switches, (std::vector<std::string>{"BattleLoading", "Battle", "Loading"}));
  EXPECT_EQ(shipped.Mode(), CB::BattleReplayManager::ModeType::Off);
  // The battle does not move this clock, so the two seconds are counted here alone: nothing is
  // printed at 1.9, and the report comes at 2.1.
  global.Advance(1.9f);
  EXPECT_EQ(report.Printed, 0);
  global.Advance(0.2f);
  EXPECT_EQ(report.Printed, 1);
  EXPECT_TRUE(report.Errors.empty());
  EXPECT_FALSE(runner.Running());
  // Telemetry was off before the run and is off again after it.
  EXPECT_FALSE(telemetry);
  // The tools point at locals of this test, so they are let go before those are destroyed.
  PerformanceMonitoringCheats::SetReplayTools(nullptr, nullptr);
}

TEST_F(ReplayStart, AStartThatCannotBeMadeIsRefusedWithItsReason) {
  const std::string uid = rig.Mission().Uid;
  auto topology = Common::BattleTopologyExt::AsyncTopology(Common::ClientId(1), Common::MissionType::BasePVE, 1, false);
  Common::PlayerDataSet heroes;
  // The hero set is keyed by the player found in this same topology, so the two fit together and
  // only the missing part can cause a refusal.
  heroes.Add(topology->FindPlayer(Common::ClientId(1)), Common::PlayerData::CreatePlayerData(rig.SampleHeroes(), "p"));
  struct Case {
    const char* what;
    std::string mission;
    bool topology;
    bool heroes;
    bool lobby;
    const char* line;
  };
  // Each case takes away exactly one thing, so the logged reason can have only that cause. "{0}"
  // stands for the ID of the sample mission, which is known only at run time.
  const Case cases[] = {
      {"no lobby", uid, true, true, false, "Replay start: no lobby to start the battle of mission '{0}' in"},
      {"an unknown mission", "mission.nowhere", true, true, true, "Replay start: no mission 'mission.nowhere'"},
      {"no topology", uid, false, true, true, "Replay start: the recording of mission '{0}' holds no topology"},
      {"no heroes", uid, true, false, true, "Replay start: the recording of mission '{0}' holds no hero set"},
  };
  auto lobbyStart = rig.Meta().Data().TryStartLevelWithContext;
  int32_t starts = 0;
  for (const Case& c : cases) {
    // An empty function means that there is no lobby. The other cases get one that counts, and it
    // must never be reached.
    rig.Meta().Data().TryStartLevelWithContext =
        c.lobby ? std::function<void(const std::shared_ptr<CL::BattleContext>&)>(
                      [&](const std::shared_ptr<CL::BattleContext>&) { ++starts; })
                : nullptr;
    auto replay = std::make_unique<CB::BattleReplay>();
    replay->SetMissionInfo(c.mission, 1, c.heroes ? &heroes : nullptr, c.topology ? topology.get() : nullptr);
    // A new capture for each case, so that a line from the case before cannot satisfy the checks.
    Testing::LogCapture log;
    replays->PlayReplay(std::move(replay), "chosen");
    std::string line = c.line;
    // The line for the unknown mission has no placeholder and is left as it is.
    if (const size_t at = line.find("{0}"); at != std::string::npos) line.replace(at, 3, uid);
    EXPECT_TRUE(Said(log, line)) << c.what;
    // A refusal writes two lines: the reason, and then this one, which names the recording and its
    // mission.
    EXPECT_TRUE(Said(log, "The input replay chosen could not start its mission '" + c.mission + "'")) << c.what;
    // After a failed start the manager is not left in playing mode, so the next case begins from
    // Off.
    EXPECT_EQ(replays->Mode(), CB::BattleReplayManager::ModeType::Off) << c.what;
  }
  EXPECT_EQ(starts, 0);
  // None of the refusals moved the loop: it is still in the lobby.
  EXPECT_EQ(rig.Machine().CurrentStateType(), CoreLoopState::ArvLobby);
  rig.Meta().Data().TryStartLevelWithContext = lobbyStart;
}

}  // namespace
