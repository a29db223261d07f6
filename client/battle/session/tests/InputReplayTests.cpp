/*
 * Checks how a battle's input is recorded, stored and played back. The first tests pin down a
 * BattleReplay's bytes and what playback does at a given time, where the caller keeps the index of
 * the next sample. ManagerRig then runs a BattleReplayManager over a temporary folder with
 * hand-driven clocks, so that recording, saving, indexing, playback and its timeouts can be
 * followed step by step. The performance run sits on top of that manager and moves on when a
 * battle finishes. The last tests feed whole and damaged records to the fuzz body.
 */
#include "client/battle/session/InputReplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/model/BattleModelIds.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/battle/OneChapterMissions.h"

namespace {

namespace CB = Client::Battle;
namespace Common = Shared::Battle::Common;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The prefix shows which parts of a saved path went through localization, as in L-chapter.key.
class PrefixLocalization final : public CB::ILocalization {
 public:
  std::string Localize(std::string_view key) const override { return "L-" + std::string(key); }
};

// Repeating actions run by hand: Advance runs each that came due.
class ManualScheduler final : public CB::IScheduler {
 public:
  int32_t ScheduleRepeating(float intervalSeconds, std::function<void()> action) override {
    // Ids count up and are never used twice, so removing an old id cannot hit a newer task.
    const int32_t id = ++mLast;
    mTasks[id] = Task{intervalSeconds, mNow + intervalSeconds, std::move(action)};
    return id;
  }
  void Remove(int32_t id) override { mTasks.erase(id); }
  // Moves the clock once and then catches up: a task with an interval of 1 runs three times in
  // Advance(3). Among due tasks the lowest id goes first, whatever their due times. An interval
  // must be above zero, or a task that does not remove itself would keep the loop running.
  void Advance(float seconds) {
    mNow += seconds;
    for (bool ran = true; ran;) {
      ran = false;
      for (auto& [id, task] : mTasks) {
        if (task.Due > mNow) continue;
        // Moved on before the action runs, because the action may remove its own task and leave
        // the reference dangling.
        task.Due += task.Interval;
        // A copy, since an action that removes its task would otherwise destroy the function that
        // is being run.
        std::function<void()> action = task.Action;
        action();
        ran = true;
        // The action may have added or removed tasks, which can invalidate the iterator, so the
        // search starts again from the front.
        break;
      }
    }
  }
  // Repeating tasks stay until they are removed, so zero shows that whoever scheduled them also
  // cleaned up.
  size_t Pending() const { return mTasks.size(); }

 private:
  struct Task {
    float Interval = 0;
    float Due = 0;
    std::function<void()> Action;
  };
  std::map<int32_t, Task> mTasks;
  int32_t mLast = 0;
  float mNow = 0;
};

// Keeps the force flag of each Close call, so a test sees both how often and how the dialog was
// closed.
class CountedDialog final : public CB::IIngameDialogWindow {
 public:
  bool IsOpen() const override { return Open; }
  void Close(bool force) override {
    Closes.push_back(force);
    Open = false;
  }
  bool Open = false;
  std::vector<bool> Closes;
};

// Lowest byte first, so 50 becomes 32 00 00 00 in hex. The shifts work on the unsigned value,
// which also gives negative numbers a defined result.
std::vector<uint8_t> Le32(int32_t v) {
  const uint32_t u = uint32_t(v);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

TEST(InputReplayFile, WritesTheFieldsInTheFileOrderWithNoModelsAsMinusOne) {
  CB::BattleReplay replay;
  // The eight bytes of the id all differ, so a wrong byte order or a shortened id would show in
  // the comparison.
  replay.SetMissionInfo("m1", 0x0102030405060708LL, nullptr, nullptr);
  const Geom2d::Vector axis[2] = {Geom2d::Vector(1.0f, 0.5f), Geom2d::Vector(0.0f, -2.0f)};
  const bool buttons[2] = {true, false};
  replay.RecordInput(axis, 2, buttons, 2, true, Shared::Time(50));
  replay.RecordCloseDialog(Shared::Time(100));

  // The expected bytes are written by hand and not with the code under test. Apart from the plain
  // axis count, counts are stored plus one: one sample is 0x02, two buttons are 0x03. An absent
  // model is a 16-bit -1, FF FF.
  std::vector<uint8_t> expected = Le32(0);                                       // version
  Append(expected, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01});            // player id
  Append(expected, {0x03, 'm', 0x00, '1', 0x00});                                // "m1": 2 units + 1
  Append(expected, {0xFF, 0xFF});                                                // no hero set
  Append(expected, {0x02});                                                      // one sample
  Append(expected, Le32(2));                                                     // plain axis count
  // Floats are stored as their raw bits, lowest byte first: 1.0 is 0x3F800000 and so reads 00 00
  // 80 3F.
  Append(expected, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F});            // (1, 0.5)
  Append(expected, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0});            // (0, -2)
  Append(expected, {0x03, 0x01, 0x00});                                          // two buttons
  Append(expected, Le32(50));                                                    // time
  Append(expected, {0x01});                                                      // jump by joystick
  Append(expected, {0x02});                                                      // one dialog time
  Append(expected, Le32(100));
  Append(expected, {0xFF, 0xFF});                                                // no topology
  EXPECT_EQ(replay.ToBytes(), expected);
}

TEST(InputReplayFile, HeroSetAndTopologyTravelAsModelsAndReadBack) {
  // The client registers the battle's models at start-up; a test process
  // running this case alone has to do it itself.
  Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
  auto topology = Common::BattleTopologyExt::AsyncTopology(Common::ClientId(5), Common::MissionType::BasePVE, 1, false);
  Common::PlayerDataSet players;
  CB::BattleReplay replay;
  replay.SetMissionInfo("m-one", 5, &players, topology.get());
  const bool buttons[16] = {false, true};
  // A null axis array is allowed with a count of 0.
  replay.RecordInput(nullptr, 0, buttons, 16, false, Shared::Time(0));
  const std::vector<uint8_t> bytes = replay.ToBytes();
  // The hero set's model index 6000 follows the mission uid.
  const size_t setAt = 4 + 8 + 1 + 2 * 5;
  ASSERT_GT(bytes.size(), setAt + 2);
  // The index sits at byte 23, after 4 for the version, 8 for the player id, 1 for the length and
  // 10 for five two-byte characters. 6000 is 0x1770, so 0x70 comes first.
  EXPECT_EQ(bytes[setAt], 0x70);
  EXPECT_EQ(bytes[setAt + 1], 0x17);

  auto read = CB::BattleReplay::FromBytes(bytes.data(), bytes.size());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Version(), 0);
  EXPECT_EQ(read->MissionID(), "m-one");
  EXPECT_EQ(read->PlayerID(), 5);
  ASSERT_NE(read->PlayerSet(), nullptr);
  ASSERT_NE(read->Topology(), nullptr);
  EXPECT_EQ(read->Topology()->FindPlayer(Common::ClientId(5)), topology->FindPlayer(Common::ClientId(5)));
  ASSERT_EQ(read->Inputs().size(), 1u);
  // An empty axis array reads back as none.
  EXPECT_TRUE(read->Inputs()[0].Axis.empty());
  EXPECT_EQ(read->Inputs()[0].Buttons.size(), 16u);
  EXPECT_TRUE(read->Inputs()[0].Buttons[1]);
  // Writing the read record again must give the same bytes, which also covers the fields that are
  // not compared one by one.
  EXPECT_EQ(read->ToBytes(), bytes);
}

// A playback's battle gets copies of the recorded start: the same hero set
// and topology, the record's own untouched by what the battle does to them.
TEST(InputReplayFile, TheRecordedStartIsHandedOverAsCopies) {
  Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
  auto topology = Common::BattleTopologyExt::AsyncTopology(Common::ClientId(7), Common::MissionType::BasePVE, 1, false);
  // Gives the topology a value that the copy has to carry over.
  topology->SetMobHpCoef(1.5f);
  Common::PlayerDataSet players;
  std::vector<std::unique_ptr<Common::PlayerHero>> heroes;
  heroes.push_back(std::make_unique<Common::PlayerHero>(int16_t(12), int16_t(3), int16_t(4), std::nullopt, std::nullopt,
                                                        nullptr, nullptr, 0.75f));
  // Stored under the role the topology gives client 7. The lookup further down goes through the
  // copied topology, so set and topology have to agree after the copy.
  players.Add(topology->FindPlayer(Common::ClientId(7)), Common::PlayerData::CreatePlayerData(std::move(heroes), "p"));
  CB::BattleReplay recorded;
  recorded.SetMissionInfo("m-one", 7, &players, topology.get());
  const std::vector<uint8_t> bytes = recorded.ToBytes();
  auto read = CB::BattleReplay::FromBytes(bytes.data(), bytes.size());
  ASSERT_NE(read, nullptr);

  std::unique_ptr<Common::PlayerDataSet> set = read->CopyPlayerSet();
  std::unique_ptr<Common::BattleTopology> copy = read->CopyTopology();
  ASSERT_NE(set, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(set.get(), read->PlayerSet());
  EXPECT_NE(copy.get(), read->Topology());
  EXPECT_FLOAT_EQ(copy->GetMobHpCoef(), 1.5f);
  const Common::PlayerRole role = copy->FindPlayer(Common::ClientId(7));
  EXPECT_EQ(role, topology->FindPlayer(Common::ClientId(7)));
  const Common::PlayerData* player = set->GetPlayerRoleHeroes(role);
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->Heroes().size(), 1u);
  EXPECT_EQ(player->Heroes()[0]->HeroId(), 12);
  EXPECT_EQ(player->Heroes()[0]->SkinId(), 3);
  EXPECT_EQ(player->Heroes()[0]->HeroLevel(), 4);
  EXPECT_FLOAT_EQ(player->Heroes()[0]->HealthCoeff(), 0.75f);
  // Changing the copies leaves the record as it was read.
  copy->SetMobHpCoef(9.0f);
  set->GetPlayerRoleHeroes(role)->Heroes().clear();
  // The bytes cover the whole record, so a hero list or topology shared with the copies would make
  // this comparison fail.
  EXPECT_EQ(read->ToBytes(), bytes);
  // A record without a start hands over none.
  CB::BattleReplay bare;
  EXPECT_EQ(bare.CopyPlayerSet(), nullptr);
  EXPECT_EQ(bare.CopyTopology(), nullptr);
}

TEST(InputReplayFile, BadBytesGiveNoRecordAndOneLogLine) {
  CB::BattleReplay replay;
  replay.SetMissionInfo("m1", 1, nullptr, nullptr);
  std::vector<uint8_t> bytes = replay.ToBytes();
  const std::vector<std::vector<uint8_t>> cases = {
      {},                                                         // nothing
      std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),       // cut in the topology
      [&] {                                                       // a huge axis count
        // 4 for the version, 8 for the id, 5 for "m1" and 2 for the absent hero set bring the cut
        // to the sample list. There follow one sample and an axis count with no data behind it, so
        // the reader must not trust the count.
        std::vector<uint8_t> b(bytes.begin(), bytes.begin() + 4 + 8 + 5 + 2);
        Append(b, {0x02});
        Append(b, Le32(0x7FFFFFFF));
        return b;
      }(),
      [&] {                                                       // an unknown model index
        // Cut after the mission uid, where a model index is expected. The two bytes read as
        // 0x3039, which is 12345.
        std::vector<uint8_t> b(bytes.begin(), bytes.begin() + 4 + 8 + 5);
        Append(b, {0x39, 0x30});
        return b;
      }(),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Loaded through ReplayFile and not FromBytes directly, as it is Load that has to turn the
    // failure into a null result and a log line.
    auto asset = std::make_shared<const CB::BinaryAsset>(CB::BinaryAsset{"bad.m1", cases[i]});
    Testing::LogCapture log;
    EXPECT_EQ(CB::ReplayFile(asset).Load(), nullptr) << "case " << i;
    bool logged = false;
    for (const auto& line : log.Lines()) logged = logged || line.Text.rfind("LoadReplay : exception ", 0) == 0;
    EXPECT_TRUE(logged) << "case " << i;
  }
}

// What is expected after one call. The steps share one index and one input, so each row depends on
// those before it and their order matters.
struct PlayStep {
  int32_t TimeMs;
  float MoveX;  // BattleInput's move x after the step
  int32_t Index;
};

TEST(InputReplayPlayback, AppliesOnlyExactTimesAndKeepsTheInputBetween) {
  CB::BattleReplay replay;
  for (int32_t t : {0, 50, 100}) {
    // Move x is the time plus one, giving 1, 51 and 101. The value names the sample that was
    // applied and is never the zero of an untouched input.
    const Geom2d::Vector axis[2] = {Geom2d::Vector(float(t + 1), 0.0f), Geom2d::Vector::Zero};
    // Button 0 is held only at 50 and the jump flag set only at 100, so the checks at the end can
    // tell which sample came last.
    const bool buttons[16] = {t == 50};
    replay.RecordInput(axis, 2, buttons, 16, t == 100, Shared::Time(t));
  }
  BattleInput input;
  bool jump = false;
  int32_t index = 0;
  const PlayStep steps[] = {
      {0, 1.0f, 0},    // applied, index stays
      {0, 1.0f, 0},    // applied again at the same time
      {25, 1.0f, 1},   // between samples: nothing applied, the input stays
      {50, 51.0f, 1},  // the second sample
      {150, 51.0f, 3}, // past every sample: skipped, the record is done
  };
  for (const PlayStep& step : steps) {
    // The index moves past samples older than the given time. At 150 it jumps from 1 to 3 over the
    // sample at 100, which is dropped and not applied late.
    replay.PlayInput(Shared::Time(step.TimeMs), index, &jump, input);
    EXPECT_EQ(input.Axis[0].x, step.MoveX) << "at " << step.TimeMs;
    EXPECT_EQ(index, step.Index) << "at " << step.TimeMs;
  }
  EXPECT_TRUE(input.Buttons[0]);
  // Only the sample at 100 sets the flag, so false proves that it was skipped.
  EXPECT_FALSE(jump);
  EXPECT_TRUE(replay.IsFinished(index));
}

TEST(InputReplayPlayback, ClosesAtEachStepWhileTheTimeStandsAtACloseAndSkipsPassedOnes) {
  CB::BattleReplay replay;
  replay.RecordCloseDialog(Shared::Time(100));
  // Two closes at the same time. Both stay pending while the time stands at 100, and both are
  // passed together once it moves on.
  replay.RecordCloseDialog(Shared::Time(100));
  replay.RecordCloseDialog(Shared::Time(200));
  int32_t index = 0;
  EXPECT_FALSE(replay.PlayCloseDialog(Shared::Time(50), index));
  EXPECT_TRUE(replay.PlayCloseDialog(Shared::Time(100), index));
  EXPECT_TRUE(replay.PlayCloseDialog(Shared::Time(100), index));
  // A hit does not use up the entry: the index still points at the first close, so repeated steps
  // at 100 keep answering true.
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(replay.PlayCloseDialog(Shared::Time(150), index));
  // From 0 to 2 in one call, because both closes at 100 lie before 150 and the one at 200 is still
  // to come.
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(replay.PlayCloseDialog(Shared::Time(200), index));
  EXPECT_FALSE(replay.PlayCloseDialog(Shared::Time(250), index));
  EXPECT_TRUE(replay.IsDialogsFinished(index));
}

// One moved axis or one held button is enough to make the input non-zero, wherever in the arrays
// it stands. Even 0.1 counts as moved.
TEST(InputReplayPlayback, ZeroInputIsAllCentredAndReleased) {
  const Geom2d::Vector centred[2] = {Geom2d::Vector::Zero, Geom2d::Vector::Zero};
  const Geom2d::Vector moved[2] = {Geom2d::Vector::Zero, Geom2d::Vector(0.0f, 0.1f)};
  const bool none[3] = {false, false, false};
  const bool one[3] = {false, false, true};
  EXPECT_TRUE(CB::BattleReplay::ZeroInput(centred, 2, none, 3));
  EXPECT_FALSE(CB::BattleReplay::ZeroInput(moved, 2, none, 3));
  EXPECT_FALSE(CB::BattleReplay::ZeroInput(centred, 2, one, 3));
}

// A manager with its surroundings. The services hold pointers to members and lambdas that capture
// this, so the rig must not be moved. The manager is declared last and thus destroyed before the
// things it points to.
struct ManagerRig {
  explicit ManagerRig(std::string chapter = "chapter.key", std::string display = "mission.key",
                      std::vector<CB::BinaryAsset> builtIn = {})
      : missions(std::move(chapter), std::move(display)) {
    CB::BattleReplayServices services;
    services.Naming = CB::ReplayNaming{&missions, &localization};
    services.DataFolder = folder.Root();
    services.BuiltIn = std::move(builtIn);
    services.Scheduler = &scheduler;
    services.Dialog = &dialog;
    services.JumpByJoystick = &jump;
    // Read from the field on each call, so a test moves the real-time clock by assigning realTime.
    // It is separate from the scheduler's clock.
    services.RealTime = [this] { return realTime; };
    // A fixed time, because it becomes part of the file name the tests compare.
    services.LocalNow = [] { return std::string("2026-12-31--10-20-30"); };
    // Only notes the mission and reports success. No battle starts by itself, so a test has to
    // call StartBattle and FinishBattle in its place.
    services.StartLevel = [this](const CB::BattleReplay& replay) {
      started.push_back(replay.MissionID());
      return true;
    };
    manager = std::make_unique<CB::BattleReplayManager>(std::move(services));
  }

  Testing::TempFolder folder{"input-replays"};
  Testing::Battle::OneChapterMissions missions;
  PrefixLocalization localization;
  ManualScheduler scheduler;
  CountedDialog dialog;
  bool jump = false;
  double realTime = 0.0;
  std::vector<std::string> started;
  std::unique_ptr<CB::BattleReplayManager> manager;
};

// Paths are relative to the root, and a root that does not exist gives an empty list. The
// iterator's order is unspecified, so several files have to be compared without regard to order.
std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(root)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), root));
  }
  return files;
}

// A recording's name stops at its first dot, whether it is a built-in asset
// (its mission uid follows) or a file of the device (uid and extension follow).
TEST(InputReplayFileName, StopsAtTheFirstDotForAssetsAndFiles) {
  // asset picks the constructor: a built-in asset known by its name, or a path on the device. A
  // name that begins with a dot has nothing before it and gives an empty string.
  struct Case {
    const char* stored;
    bool asset;
    const char* name;
  };
  for (const Case& c : {Case{"first.m-one", true, "first"}, Case{"plain", true, "plain"},
                        Case{"a.b.c", true, "a"}, Case{".hidden", true, ""},
                        Case{"1_L-mission_2026.m-1.bytes", false, "1_L-mission_2026"},
                        Case{"2_x.bytes", false, "2_x"}, Case{"noext", false, "noext"}}) {
    SCOPED_TRACE(c.stored);
    const CB::ReplayFile file =
        c.asset ? CB::ReplayFile(std::make_shared<const CB::BinaryAsset>(CB::BinaryAsset{c.stored, {}}))
                : CB::ReplayFile(std::filesystem::path("BattleReplays") / "Easy" / "ch" / c.stored);
    EXPECT_EQ(file.Name(), c.name);
  }
}

TEST(InputReplayManager, RecordingOneBattleWritesOneFileUnderDifficultyAndChapterAndIndexesIt) {
  ManagerRig rig;
  const std::array<Geom2d::Vector, 2> axis{Geom2d::Vector(0.5f, 0.0f), Geom2d::Vector::Zero};
  const std::array<bool, 16> buttons{};
  // Taken before the battle state: dropped by StartBattle.
  rig.manager->SetIsRecording(true);
  // Recording is already on, but no battle has started. If this sample were kept, the file would
  // hold four inputs and not three.
  rig.manager->RecordHumanInput(axis, buttons, false, Shared::Time(0));
  rig.manager->StartBattle("m-one", 42, nullptr, nullptr, {});
  // Three samples, at 0, 50 and 100 ms.
  for (int32_t t = 0; t < 150; t += 50) rig.manager->RecordHumanInput(axis, buttons, true, Shared::Time(t));
  rig.manager->RecordDialogClose(Shared::Time(75));
  const auto written = rig.manager->FinishBattle();
  // Finishing turns recording off, so it has to be switched on again for each battle that is to be
  // saved.
  EXPECT_EQ(rig.manager->Mode(), CB::BattleReplayManager::ModeType::Off);
  ASSERT_TRUE(written.has_value());
  EXPECT_THAT(FilesUnder(rig.folder.Root()),
              ElementsAre(std::filesystem::path("BattleReplays/Easy/L-chapter.key/1_L-mission.key_2026-12-31--10-20-30.m-one.bytes")
                              .make_preferred()));
  // Saved files are found again, under the same two folders.
  const CB::ReplayFolder& root = rig.manager->LocalStorage().BaseFolder();
  ASSERT_EQ(root.GetAllReplays().size(), 1u);
  EXPECT_EQ(root.SubFolders.at(0)->Name, "Easy");
  EXPECT_EQ(root.SubFolders.at(0)->SubFolders.at(0)->Name, "L-chapter.key");
  auto loaded = root.GetAllReplays()[0].Load();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->PlayerID(), 42);
  EXPECT_EQ(loaded->Inputs().size(), 3u);
  EXPECT_THAT(loaded->DialogClosingTimes(), ElementsAre(75));
  EXPECT_EQ(root.GetAllReplays()[0].Name(), "1_L-mission");
  // A second finish without a recording writes nothing more.
  EXPECT_FALSE(rig.manager->FinishBattle().has_value());
  // Clears both the index in memory and the files on disk, as the two checks below show.
  rig.manager->ClearLocalStorage();
  EXPECT_TRUE(rig.manager->LocalStorage().BaseFolder().IsEmpty());
  EXPECT_TRUE(FilesUnder(rig.folder.Root()).empty());
}

TEST(InputReplayManager, NamesThatClimbOrSeparateStayInsideTheReplayFolder) {
  // Both names hold separators and parent steps, and both become part of the saved path.
  ManagerRig rig("../../../etc", "a/b\\..\\c");
  rig.manager->SetIsRecording(true);
  rig.manager->StartBattle("m-one", 1, nullptr, nullptr, {});
  const auto written = rig.manager->FinishBattle();
  ASSERT_TRUE(written.has_value());
  const auto files = FilesUnder(rig.folder.Root());
  ASSERT_EQ(files.size(), 1u);
  const std::string path = files[0].generic_string();
  EXPECT_EQ(path.rfind("BattleReplays/Easy/", 0), 0u) << path;
  EXPECT_EQ(path.find(".."), std::string::npos) << path;
  // Three separators are BattleReplays, Easy, one chapter folder and one file. Each name has to
  // stay a single path component, so no separator of its own may survive.
  EXPECT_EQ(std::count(path.begin(), path.end(), '/'), 3) << path;
}

TEST(InputReplayManager, AnUnknownMissionSavesNothingAndSaysSo) {
  ManagerRig rig;
  rig.manager->SetIsRecording(true);
  rig.manager->StartBattle("no-such", 1, nullptr, nullptr, {});
  // Created after StartBattle, so the message has to come from the finish.
  Testing::LogCapture log;
  EXPECT_FALSE(rig.manager->FinishBattle().has_value());
  EXPECT_TRUE(FilesUnder(rig.folder.Root()).empty());
  bool said = false;
  for (const auto& line : log.Lines()) said = said || line.Text.find("'no-such' is not saved") != std::string::npos;
  EXPECT_TRUE(said);
}

// A playback whose battle does not start leaves the manager off, so that the
// next ordinary battle is not taken for it; a start installed later is used.
TEST(InputReplayManager, APlaybackWhoseBattleDoesNotStartLeavesTheModeOff) {
  // starts is what the installed start returns, mode the state the manager is left in, and line
  // the log text expected, or null when none is.
  struct Case {
    const char* what;
    bool install;
    bool starts;
    CB::BattleReplayManager::ModeType mode;
    const char* line;
  };
  const Case cases[] = {
      {"no start installed", false, false, CB::BattleReplayManager::ModeType::Off,
       "The input replay first has no battle start in this application"},
      {"the start refuses", true, false, CB::BattleReplayManager::ModeType::Off,
       "The input replay first could not start its mission 'm-one'"},
      {"the start takes it", true, true, CB::BattleReplayManager::ModeType::Playing, nullptr},
  };
  for (const Case& c : cases) {
    ManagerRig rig;
    // Takes out the start that the rig installed. The empty rig.started below shows that it was
    // really replaced.
    rig.manager->SetStartLevel(nullptr);
    EXPECT_FALSE(rig.manager->HasStartLevel()) << c.what;
    std::vector<std::string> asked;
    if (c.install) {
      rig.manager->SetStartLevel([&](const CB::BattleReplay& replay) {
        asked.push_back(replay.MissionID());
        return c.starts;
      });
    }
    auto replay = std::make_unique<CB::BattleReplay>();
    replay->SetMissionInfo("m-one", 1, nullptr, nullptr);
    Testing::LogCapture log;
    rig.manager->PlayReplay(std::move(replay), "first");
    EXPECT_EQ(rig.manager->Mode(), c.mode) << c.what;
    EXPECT_EQ(rig.manager->PlayingReplay() != nullptr, c.starts) << c.what;
    EXPECT_EQ(asked, c.install ? std::vector<std::string>{"m-one"} : std::vector<std::string>{}) << c.what;
    EXPECT_TRUE(rig.started.empty()) << c.what;
    // Begins as true when no line is expected, so that case passes without a match.
    bool said = c.line == nullptr;
    for (const auto& line : log.Lines()) said = said || line.Text == c.line;
    EXPECT_TRUE(said) << c.what;
  }
}

TEST(InputReplayManager, AnEmptyRecordForcesTheExitThirtySecondsLaterUnlessTheBattleEnds) {
  for (bool finishFirst : {false, true}) {
    ManagerRig rig;
    int32_t exits = 0;
    std::vector<std::string> forced;
    rig.manager->OnForceExit.Add([&](const std::string& name) { forced.push_back(name); });
    // The record has no samples, yet the playback begins, as the rig's start accepts whatever it
    // is given.
    rig.manager->PlayReplay(std::make_unique<CB::BattleReplay>(), "empty");
    EXPECT_EQ(rig.manager->Mode(), CB::BattleReplayManager::ModeType::Playing);
    rig.manager->StartBattle("m-one", 1, nullptr, nullptr, [&] { ++exits; });
    BattleInput input;
    // The first input step finds the record used up. It lets go of the replay and schedules the
    // forced exit.
    rig.manager->PlayHumanInput(Shared::Time(0), input);
    EXPECT_EQ(rig.manager->PlayingReplay(), nullptr);
    // A further step while the exit is pending must not schedule another one, or exits would go
    // above 1.
    rig.manager->PlayHumanInput(Shared::Time(50), input);
    rig.scheduler.Advance(29.9f);
    EXPECT_EQ(exits, 0);
    if (finishFirst) rig.manager->FinishBattle();
    // Brings the total to 30.1 seconds, just past the limit that 29.9 had not reached.
    rig.scheduler.Advance(0.2f);
    // The scheduler repeats its tasks, so this shows that the exit removed its own. After an early
    // finish it shows that the pending exit was cancelled.
    rig.scheduler.Advance(60.0f);
    EXPECT_EQ(exits, finishFirst ? 0 : 1);
    EXPECT_EQ(forced, finishFirst ? std::vector<std::string>{} : std::vector<std::string>{"empty"});
    EXPECT_EQ(rig.scheduler.Pending(), 0u);
  }
}

TEST(InputReplayManager, ADialogStuckOpenIsForceClosedAfterTwentyFiveSecondsOfRealTime) {
  ManagerRig rig;
  auto replay = std::make_unique<CB::BattleReplay>();
  // One recorded close, due at 100. The world's time stops short of it, so only the real-time
  // watch can close the dialog.
  replay->RecordCloseDialog(Shared::Time(100));
  // A sample far ahead keeps the record playing.
  const bool buttons[1] = {false};
  replay->RecordInput(nullptr, 0, buttons, 1, false, Shared::Time(100000));
  rig.manager->PlayReplay(std::move(replay), "stuck");
  rig.manager->StartBattle("m-one", 1, nullptr, nullptr, {});
  rig.manager->PlayCloseDialog(Shared::Time(50));
  rig.dialog.Open = true;
  // The world stands still at 60 ms while the dialog shows.
  Testing::LogCapture log;
  // The first step that sees the dialog open starts the watch, here at real time 0.
  rig.manager->PlayCloseDialog(Shared::Time(60));
  // 10 and 24 seconds are below the limit, so the dialog has to stay open.
  for (double t : {10.0, 24.0}) {
    rig.realTime = t;
    rig.manager->PlayCloseDialog(Shared::Time(60));
  }
  EXPECT_TRUE(rig.dialog.Closes.empty());
  rig.realTime = 25.5;
  rig.manager->PlayCloseDialog(Shared::Time(60));
  // The flag passed to Close is false: the timeout decides when to close, but the window is closed
  // in the ordinary way.
  EXPECT_THAT(rig.dialog.Closes, ElementsAre(false));
  bool said = false;
  for (const auto& line : log.Lines()) said = said || line.Text == "Force close dialog: 0";
  EXPECT_TRUE(said);
  // Closed now: the watch starts again. The next recorded close was used up
  // by the forced one.
  rig.manager->PlayCloseDialog(Shared::Time(70));
  rig.dialog.Open = true;
  // The recorded close falls due now, but the timeout has already used it up. The second dialog
  // stays open and the list keeps its single entry.
  rig.manager->PlayCloseDialog(Shared::Time(100));
  EXPECT_THAT(rig.dialog.Closes, ElementsAre(false));
}

// Errors and printed reports are kept apart, since a run that ends early adds an error and prints
// nothing.
class CountingReport final : public CB::IPerformanceRunReport {
 public:
  void AddErrorToReport(const std::string& text) override { Errors.push_back(text); }
  void LogPerformanceReportToConsole() override { ++Printed; }
  std::vector<std::string> Errors;
  int32_t Printed = 0;
};

// The smallest record with a mission: player 1, no hero set, no topology and no input.
std::vector<uint8_t> RecordOf(const std::string& mission) {
  CB::BattleReplay replay;
  replay.SetMissionInfo(mission, 1, nullptr, nullptr);
  return replay.ToBytes();
}

// Mission uids and names may hold dots: a recording is still found under
// its mission, shipped or saved on the device.
TEST(InputReplayStorage, UidsAndNamesWithDotsAreFoundUnderTheirMission) {
  Testing::TempFolder folder{"input-replays-dots"};
  Testing::Battle::OneChapterMissions missions("chapter", "St. Ives", "mission.ford");
  CB::BattleReplayServices services;
  // No localization here, so the chapter and mission names go into the path as they are.
  services.Naming = CB::ReplayNaming{&missions, nullptr};
  services.DataFolder = folder.Root();
  // After the name's first dot the rest need not be the uid as it stands: "v1.m-one" still belongs
  // to m-one, while "mission.ford" is a uid with a dot of its own. The third asset matches no
  // known mission and is left out of the tree.
  services.BuiltIn = {CB::BinaryAsset{"shipped.mission.ford", RecordOf("mission.ford")},
                      CB::BinaryAsset{"other.v1.m-one", RecordOf("m-one")},
                      CB::BinaryAsset{"lost.mission.nowhere", RecordOf("mission.nowhere")}};
  services.LocalNow = [] { return std::string("2026-12-31--10-20-30"); };
  // No scheduler, dialog or start is set. Indexing and recording work without them.
  CB::BattleReplayManager manager(std::move(services));
  // Loads each file and takes the uid from the record's contents, so a file indexed under the
  // wrong mission cannot pass because of its name.
  auto missionsOf = [](const CB::ReplayFolder& root) {
    std::vector<std::string> uids;
    for (const CB::ReplayFile& file : root.GetAllReplays()) {
      auto replay = file.Load();
      uids.push_back(replay != nullptr ? replay->MissionID() : std::string("unreadable"));
    }
    return uids;
  };
  EXPECT_THAT(missionsOf(manager.ResourcesStorage().BaseFolder()), ElementsAre("mission.ford", "m-one"));
  // Saved in the reverse of the path order: mission.ford gets the number 2 and m-one the number 1,
  // so the index below must list m-one first.
  for (const char* uid : {"mission.ford", "m-one"}) {
    manager.SetIsRecording(true);
    manager.StartBattle(uid, 1, nullptr, nullptr, {});
    ASSERT_TRUE(manager.FinishBattle().has_value()) << uid;
  }
  EXPECT_THAT(FilesUnder(folder.Root()),
              ::testing::UnorderedElementsAre(
                  std::filesystem::path("BattleReplays/Easy/chapter/1_St. Ives_2026-12-31--10-20-30.m-one.bytes"),
                  std::filesystem::path("BattleReplays/Easy/chapter/2_Second_2026-12-31--10-20-30.mission.ford.bytes")));
  // Indexed in path order.
  EXPECT_THAT(missionsOf(manager.LocalStorage().BaseFolder()), ElementsAre("m-one", "mission.ford"));
}

TEST(InputReplayPerformanceRun, PlaysEveryBuiltInRecordingInOrderThenRestoresTelemetry) {
  ManagerRig rig("chapter", "mission",
                 {CB::BinaryAsset{"first.m-one", RecordOf("m-one")}, CB::BinaryAsset{"lost.unknown", RecordOf("x")},
                  CB::BinaryAsset{"second.m-two", RecordOf("m-two")}});
  // The runner's own scheduler, apart from the manager's in the rig, so its pauses can be moved on
  // alone.
  ManualScheduler global;
  CountingReport report;
  bool telemetry = false;
  // The runner holds on to the telemetry flag: it turns it on for the run and puts the earlier
  // value back at the end.
  CB::PerformanceTestRunner runner(*rig.manager, global, telemetry, report, true, true);
  EXPECT_TRUE(runner.IsAutoRun());
  runner.PerformanceTestWithDelay();
  // Cleared as soon as the run is asked for, before the delay has passed, so it is not started by
  // itself a second time.
  EXPECT_FALSE(runner.IsAutoRun());
  global.Advance(1.0f);
  // The recording of an unknown mission is not in the tree.
  EXPECT_THAT(rig.started, ElementsAre("m-one"));
  EXPECT_TRUE(telemetry);
  rig.manager->StartBattle("m-one", 1, nullptr, nullptr, {});
  // The finish is what moves the run on. The next recording follows after a pause: not yet at 1.9
  // seconds, but by 2.1.
  rig.manager->FinishBattle();
  global.Advance(1.9f);
  EXPECT_THAT(rig.started, ElementsAre("m-one"));
  global.Advance(0.2f);
  EXPECT_THAT(rig.started, ElementsAre("m-one", "m-two"));
  rig.manager->StartBattle("m-two", 1, nullptr, nullptr, {});
  rig.manager->FinishBattle();
  // The same pause follows the last battle, and only then does the run end, restore telemetry and
  // print its report.
  global.Advance(2.0f);
  EXPECT_FALSE(telemetry);
  EXPECT_EQ(report.Printed, 1);
  EXPECT_FALSE(runner.Running());
  // Neither the start delay nor the pauses leave a repeating task behind.
  EXPECT_EQ(global.Pending(), 0u);
}

// A recording whose battle does not start ends the run there, as one that
// does not load: the telemetry setting goes back and the report says why.
TEST(InputReplayPerformanceRun, ARecordingWhoseBattleDoesNotStartEndsTheRun) {
  ManagerRig rig("chapter", "mission",
                 {CB::BinaryAsset{"first.m-one", RecordOf("m-one")}, CB::BinaryAsset{"second.m-two", RecordOf("m-two")}});
  // Notes the mission and refuses it, so the list shows that the second recording is not even
  // tried.
  rig.manager->SetStartLevel([&](const CB::BattleReplay& replay) {
    rig.started.push_back(replay.MissionID());
    return false;
  });
  ManualScheduler global;
  CountingReport report;
  bool telemetry = false;
  CB::PerformanceTestRunner runner(*rig.manager, global, telemetry, report, true, false);
  runner.PerformanceTest();
  EXPECT_THAT(rig.started, ElementsAre("m-one"));
  EXPECT_FALSE(runner.Running());
  EXPECT_FALSE(telemetry);
  EXPECT_THAT(report.Errors, ElementsAre("Replay first did not start its battle"));
  EXPECT_EQ(report.Printed, 0);
  EXPECT_EQ(rig.manager->Mode(), CB::BattleReplayManager::ModeType::Off);
  // Nothing is left subscribed: a later battle's end plays nothing more.
  rig.manager->FinishBattle();
  // Well beyond the pause between recordings, so a subscription left behind would have started the
  // second one by now.
  global.Advance(5.0f);
  EXPECT_THAT(rig.started, ElementsAre("m-one"));
}

TEST(InputReplayPerformanceRun, OnlyADeveloperBuildWithTheArgumentRunsByItself) {
  ManagerRig rig;
  ManualScheduler global;
  CountingReport report;
  bool telemetry = true;
  // Developer build, argument and the expected answer. Both conditions are needed; the fourth
  // combination, with neither, is not listed.
  for (auto [developer, argument, autoRun] : {std::tuple{true, true, true}, std::tuple{true, false, false},
                                              std::tuple{false, true, false}}) {
    CB::PerformanceTestRunner runner(*rig.manager, global, telemetry, report, developer, argument);
    EXPECT_EQ(runner.IsAutoRun(), autoRun);
  }
  // Nothing built in: a run does nothing.
  CB::PerformanceTestRunner runner(*rig.manager, global, telemetry, report, true, true);
  runner.PerformanceTest();
  EXPECT_FALSE(runner.Running());
  // Set to true at the start, so a run that reset the flag to a fixed false, or touched it with
  // nothing to play, would be caught.
  EXPECT_TRUE(telemetry);
  EXPECT_EQ(report.Printed, 0);
}

}  // namespace

#include "fuzz/bodies/InputReplayFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

// Two opposite records: one with hero set, topology, samples and a dialog close, and one with none
// of them. Together they take the reader through both the present and the absent form of these
// parts.
std::vector<std::vector<uint8_t>> InputReplaySeeds() {
  auto topology = Common::BattleTopologyExt::AsyncTopology(Common::ClientId(3), Common::MissionType::BasePVE, 1, false);
  Common::PlayerDataSet players;
  CB::BattleReplay full;
  full.SetMissionInfo("mission_01", 3, &players, topology.get());
  const Geom2d::Vector axis[2] = {Geom2d::Vector(0.25f, -1.0f), Geom2d::Vector(1.0f, 0.0f)};
  const bool buttons[16] = {true, false, true};
  // Four samples, at 0, 50, 100 and 150, with the jump flag on the third only.
  for (int32_t t = 0; t < 200; t += 50) full.RecordInput(axis, 2, buttons, 16, t == 100, Shared::Time(t));
  full.RecordCloseDialog(Shared::Time(150));
  CB::BattleReplay bare;
  return {full.ToBytes(), bare.ToBytes()};
}

// Writes the seed corpus of the input_replay target.
TEST(InputReplayFuzz, DISABLED_WriteSeedCorpus) {
  // Skipped in normal runs because of the DISABLED_ prefix. When the record's format or the seeds
  // change, it has to be run by hand to write the files again.
  Testing::WriteSeeds(Testing::FuzzDir() / "corpus" / "input_replay", InputReplaySeeds());
}

TEST(InputReplayFuzz, CorpusAndDamagedSeedsStayClean) {
  // Catches the lines that damaged records cause. The callback given below empties it as the run
  // goes on, so they do not pile up.
  Testing::LogCapture quiet;
  for (const auto& seed : InputReplaySeeds()) EXPECT_TRUE(Client::Battle::Fuzz::RunInputReplay(seed.data(), seed.size()));
  const auto folder = Testing::FuzzDir() / "corpus" / "input_replay";
  // The folder must hold exactly two files, as many as there are seeds. A new seed needs both this
  // number and the stored files brought up to date.
  EXPECT_EQ(Testing::ReplayFolder(folder, [](const uint8_t* data, size_t size) {
              EXPECT_TRUE(Client::Battle::Fuzz::RunInputReplay(data, size));
            }),
            2u);
  Testing::CutAndFlippedFolder(folder, Testing::CutAndFlip().InParts(64),
                               [](const uint8_t* data, size_t size) { return Client::Battle::Fuzz::RunInputReplay(data, size); },
                               [&] { quiet.Clear(); });
  // The number of files is not checked here, so the folder may grow without a change to the test.
  Testing::ReplayFolder(Testing::FuzzDir() / "regressions" / "input_replay", [](const uint8_t* data, size_t size) {
    EXPECT_TRUE(Client::Battle::Fuzz::RunInputReplay(data, size));
  });
}

}  // namespace
