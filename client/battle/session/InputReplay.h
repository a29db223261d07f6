#pragma once

// Input replays of asynchronous PvE missions (developer tooling): the
// player's raw control input of every client logic step and the battle
// times at which PvE dialogs were closed, kept in one BattleReplay record
// and saved as a small "*.bytes" file under "BattleReplays" in the data
// folder when the battle ends; playback copies the recorded input into
// the session's BattleInput at the recorded times and closes the dialogs again. The
// storages index the device's files and the built-in recordings by the
// mission's difficulty and localized chapter name; the performance run
// plays every built-in recording with battle telemetry on.
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/geometry/Vector.h"
#include "client/battle/session/BattleSessionServices.h"
#include "client/battle/world/BattleInput.h"
#include "core/Event.h"
#include "core/time/Time.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Client::Battle {

class BattleReplay {
 public:
  struct BattleInputRecord {
    // Empty: none (an empty array is written as none).
    std::vector<Geom2d::Vector> Axis;
    std::vector<bool> Buttons;
    int32_t TimeMs = 0;
    bool JumpWithJoystick = false;

    bool Serialize(Serializer::IBinarySerializer& dst);
  };

  BattleReplay() = default;
  BattleReplay(const BattleReplay&) = delete;
  BattleReplay& operator=(const BattleReplay&) = delete;

  const std::string& MissionID() const { return mMissionID; }
  int64_t PlayerID() const { return mPlayerID; }
  // Null when the record holds none.
  const Common::PlayerDataSet* PlayerSet() const { return mPlayerSet.get(); }
  const Common::BattleTopology* Topology() const { return mTopology.get(); }
  int32_t Version() const { return mVersion; }
  const std::vector<BattleInputRecord>& Inputs() const { return mInputs; }
  const std::vector<int32_t>& DialogClosingTimes() const { return mDialogClosingTimes; }
  // Copies of the recorded hero set and topology for a battle that plays
  // the record back; the record keeps its own (null: it holds none, or the
  // model does not copy).
  std::unique_ptr<Common::PlayerDataSet> CopyPlayerSet() const;
  std::unique_ptr<Common::BattleTopology> CopyTopology() const;

  // Copies of both models are kept (null: none).
  void SetMissionInfo(const std::string& missionID, int64_t playerID, const Common::PlayerDataSet* playerSet,
                      const Common::BattleTopology* topology);
  void RecordInput(const Geom2d::Vector* axis, size_t axisCount, const bool* buttons, size_t buttonCount,
                   bool jumpWithJoystick, Shared::Time time);
  void RecordCloseDialog(Shared::Time time) { mDialogClosingTimes.push_back(time.MilliSeconds()); }

  // The sample recorded at exactly `playTime` goes into `input` (and
  // its jump flag into `jumpByJoystick` when given); samples whose time was
  // passed are skipped. `index` is not moved past an applied sample.
  void PlayInput(Shared::Time playTime, int32_t& index, bool* jumpByJoystick, BattleInput& input) const;
  // True when a recorded close falls at exactly `playTime` (the caller
  // closes the dialog); closes whose time was passed are skipped.
  bool PlayCloseDialog(Shared::Time playTime, int32_t& index) const;
  bool IsFinished(int32_t index) const { return index < 0 || size_t(index) >= mInputs.size(); }
  bool IsDialogsFinished(int32_t index) const { return index < 0 || size_t(index) >= mDialogClosingTimes.size(); }
  // The input samples only; the dialog times stay.
  void Clear() { mInputs.clear(); }

  static bool ZeroInput(const Geom2d::Vector* axis, size_t axisCount, const bool* buttons, size_t buttonCount);

  // The file's fields in order: version, player id, mission uid, hero set
  // (model), samples, dialog times, topology (model). False when a model
  // does not read or write.
  bool Serialize(Serializer::IBinarySerializer& dst);

  // The file's bytes (Save's), and a record read back from them
  // (Shared::InvalidDataException, or the reader's own error, on bytes
  // that hold no record).
  std::vector<uint8_t> ToBytes();
  static std::unique_ptr<BattleReplay> FromBytes(const uint8_t* data, size_t size);

 private:
  int32_t mVersion = 0;
  std::string mMissionID;
  int64_t mPlayerID = 0;
  std::unique_ptr<Common::PlayerDataSet> mPlayerSet;
  std::unique_ptr<Common::BattleTopology> mTopology;
  std::vector<BattleInputRecord> mInputs;
  std::vector<int32_t> mDialogClosingTimes;
};

// A built-in binary asset: its name and bytes.
struct BinaryAsset {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

// One recording: a file of the device or a built-in asset.
class ReplayFile {
 public:
  explicit ReplayFile(std::filesystem::path path) : mPath(std::move(path)) {}
  explicit ReplayFile(std::shared_ptr<const BinaryAsset> asset) : mTextAsset(std::move(asset)) {}

  // The asset's name or the file name, cut at its first ".".
  std::string Name() const;
  const std::filesystem::path& Path() const { return mPath; }
  // Null, with "LoadReplay {0}: exception {1}" logged, when it does not read.
  std::unique_ptr<BattleReplay> Load() const;

 private:
  std::filesystem::path mPath;
  std::shared_ptr<const BinaryAsset> mTextAsset;
};

class ReplayFolder {
 public:
  explicit ReplayFolder(std::string name) : Name(std::move(name)) {}

  ReplayFolder& AddSubfolder(const std::string& name);
  // Null when none has that name.
  ReplayFolder* GetSubfolder(const std::string& name);
  void AddReplayFile(ReplayFile file) { BattleReplays.push_back(std::move(file)); }
  void Clear() {
    SubFolders.clear();
    BattleReplays.clear();
  }
  bool IsEmpty() const { return SubFolders.empty() && BattleReplays.empty(); }
  // Depth first: a folder's own files, then each subfolder's.
  std::vector<ReplayFile> GetAllReplays() const;

  std::string Name;
  std::vector<std::unique_ptr<ReplayFolder>> SubFolders;
  std::vector<ReplayFile> BattleReplays;
};

// Names the storages use: the missions and their localized names.
struct ReplayNaming {
  const Common::IMissionsData* Missions = nullptr;
  // Null: the keys as they stand.
  const ILocalization* Localization = nullptr;

  std::string Localized(const std::string& key) const;
  // The folder of a mission's difficulty, its chapter's localized name.
  static std::string DifficultyName(Common::DifficultyLevel level);
};

class BattleReplayStorage {
 public:
  static constexpr const char* BASE_FOLDER_NAME = "BattleReplays";

  explicit BattleReplayStorage(ReplayNaming naming) : mNaming(naming) {}
  virtual ~BattleReplayStorage() = default;

  const ReplayFolder& BaseFolder() const { return rootFolder; }
  // Under root / difficulty / localized chapter; an unknown mission adds
  // nothing.
  void AddReplayPath(ReplayFile file, const std::string& missionID);

 protected:
  ReplayNaming mNaming;
  ReplayFolder rootFolder{BASE_FOLDER_NAME};
};

// The device's recordings under "BattleReplays" of the data folder.
class LocalBattleReplayStorage final : public BattleReplayStorage {
 public:
  // `localNow` gives the local date and time as "yyyy-MM-dd--HH-mm-ss".
  LocalBattleReplayStorage(std::filesystem::path dataFolder, ReplayNaming naming,
                           std::function<std::string()> localNow);

  // Writes the record and re-indexes. The path of the file written, or
  // none (with an error logged) for a mission not known or a write failure.
  std::optional<std::filesystem::path> Save(BattleReplay& replay);
  void Delete();
  void Reset();

  // "BattleReplays/{difficulty}/{chapter}/{index}_{name}_{time}.{uid}.bytes"
  // relative to the data folder, each part cleaned of separators and "..";
  // none for a mission not known.
  std::optional<std::filesystem::path> RelativePathFor(const std::string& missionID) const;
  // A name part that can go into a path: no separator, no "..", never empty.
  static std::string CleanPart(const std::string& part);

 private:
  std::filesystem::path mDataFolder;
  std::function<std::string()> mLocalNow;
};

// The recordings shipped as built-in assets under "BattleReplays".
class ResourcesBattleReplayStorage final : public BattleReplayStorage {
 public:
  ResourcesBattleReplayStorage(const std::vector<BinaryAsset>& assets, ReplayNaming naming);
};

// The in-battle PvE dialog window.
class IIngameDialogWindow {
 public:
  virtual ~IIngameDialogWindow() = default;
  virtual bool IsOpen() const = 0;
  virtual void Close(bool force) = 0;
};

// What the manager needs of the application; none of it owned, a null
// service is one it goes without.
struct BattleReplayServices {
  ReplayNaming Naming;
  std::filesystem::path DataFolder;
  std::vector<BinaryAsset> BuiltIn;
  // Battle-state scheduler (the forced exit).
  IScheduler* Scheduler = nullptr;
  IIngameDialogWindow* Dialog = nullptr;
  // The player's jump-by-joystick preference.
  bool* JumpByJoystick = nullptr;
  // Real time in seconds (stuck dialogs).
  std::function<double()> RealTime;
  std::function<std::string()> LocalNow;
  // Starts the recorded mission for the record's player, topology and
  // heroes; false when it could not. None: the application installs one
  // later (SetStartLevel).
  std::function<bool(const BattleReplay&)> StartLevel;
};

class BattleReplayManager final : public IHumanInputReplay {
 public:
  enum class ModeType : uint8_t { Off = 0, Recording = 1, Playing = 2 };
  static constexpr float MAX_DIALOG_OPEN_TIME = 25.0f;
  static constexpr float FORCE_EXIT_DELAY = 30.0f;
  static constexpr int32_t INGAME_DIALOG_WINDOW = 7;

  explicit BattleReplayManager(BattleReplayServices services);
  ~BattleReplayManager() override;
  BattleReplayManager(const BattleReplayManager&) = delete;
  BattleReplayManager& operator=(const BattleReplayManager&) = delete;

  bool IsRecording() const override { return sMode == ModeType::Recording; }
  void SetIsRecording(bool value) { sMode = value ? ModeType::Recording : ModeType::Off; }
  bool IsPlaying() const { return sMode == ModeType::Playing; }
  void SetIsPlaying(bool value) { sMode = value ? ModeType::Playing : ModeType::Off; }
  ModeType Mode() const { return sMode; }
  BattleReplay* CurrentReplay() const { return sRecordingReplay.get(); }
  const BattleReplay* PlayingReplay() const { return sPlayingReplay.get(); }
  LocalBattleReplayStorage& LocalStorage() { return *sLocalStorage; }
  ResourcesBattleReplayStorage& ResourcesStorage() { return *sResourcesStorage; }

  void RecordHumanInput(const std::array<Geom2d::Vector, 2>& axis, const std::array<bool, 16>& buttons,
                        bool jumpByJoystick, Shared::Time tickStart) override;
  void RecordDialogClose(Shared::Time time);
  void PlayHumanInput(Shared::Time tickStart, BattleInput& input) override;
  void PlayCloseDialog(Shared::Time playTime);
  void Clear() { sRecordingReplay = std::make_unique<BattleReplay>(); }
  void ClearLocalStorage() { sLocalStorage->Delete(); }

  void StartBattle(const std::string& missionID, int64_t playerID, const Common::PlayerDataSet* playerSet,
                   const Common::BattleTopology* topology, std::function<void()> forceExitAction);
  // Recording: saves (the path written, if any). Playing: ends it.
  std::optional<std::filesystem::path> FinishBattle();
  // Playing mode while the recorded battle starts; a start that fails (or
  // none installed) logs why and leaves the mode off, so that the next
  // battle is not taken for the playback.
  void PlayReplay(std::unique_ptr<BattleReplay> replay, const std::string& name);
  void SetStartLevel(std::function<bool(const BattleReplay&)> startLevel) {
    mServices.StartLevel = std::move(startLevel);
  }
  bool HasStartLevel() const { return static_cast<bool>(mServices.StartLevel); }

  Shared::Event<> OnFinishPlaying;
  Shared::Event<const std::string&> OnForceExit;

 private:
  void ForceExit();
  void ForceCloseNextDialog();
  void FixStuckDialog(Shared::Time playTime);
  void CancelForceExit();
  double Now() const { return mServices.RealTime ? mServices.RealTime() : 0.0; }

  BattleReplayServices mServices;
  ModeType sMode = ModeType::Off;
  int32_t sCurrentInputIndex = 0;
  int32_t sCurrentCloseDialogIndex = 0;
  std::unique_ptr<BattleReplay> sRecordingReplay;
  std::unique_ptr<BattleReplay> sPlayingReplay;
  std::string sPlayingReplayName;
  std::unique_ptr<LocalBattleReplayStorage> sLocalStorage;
  std::unique_ptr<ResourcesBattleReplayStorage> sResourcesStorage;
  std::function<void()> sForceExitAction;
  std::optional<int32_t> mForceExitTask;
  Shared::Time sLastFrameTime = Shared::Time(-1);
  double sLastFrameTimeStartTime = 0.0;
};

// The performance report the run hands its results to.
class IPerformanceRunReport {
 public:
  virtual ~IPerformanceRunReport() = default;
  virtual void AddErrorToReport(const std::string& text) = 0;
  virtual void LogPerformanceReportToConsole() = 0;
};

// Plays every built-in recording one after the other with battle telemetry
// on, then prints the report and restores the telemetry setting.
class PerformanceTestRunner {
 public:
  enum class AutoRunState : uint8_t { NotInit = 0, NeedToStart = 1, DoNothing = 2 };

  // `globalScheduler` runs the delayed starts; none of it owned.
  PerformanceTestRunner(BattleReplayManager& manager, IScheduler& globalScheduler, bool& telemetryBattleEnabled,
                        IPerformanceRunReport& report, bool developersBuild, bool runPerformanceTestArgument);
  ~PerformanceTestRunner();
  PerformanceTestRunner(const PerformanceTestRunner&) = delete;
  PerformanceTestRunner& operator=(const PerformanceTestRunner&) = delete;

  bool IsAutoRun() const { return _autoRunState == AutoRunState::NeedToStart; }
  void PerformanceTestWithDelay();
  void PerformanceTest();
  bool Running() const { return mRunning; }

 private:
  void PlayNextBattle();
  void Unsubscribe();
  int32_t ScheduleOnce(float seconds, std::function<void()> action);

  BattleReplayManager& mManager;
  IScheduler& mScheduler;
  bool& mTelemetryBattleEnabled;
  IPerformanceRunReport& mReport;
  std::deque<ReplayFile> _replaysToRun;
  std::optional<bool> performanceMonitoringCheatsDefaultValue;
  AutoRunState _autoRunState = AutoRunState::NotInit;
  bool mRunning = false;
  std::optional<Shared::Event<>::Subscription> mFinishSubscription;
  std::optional<Shared::Event<const std::string&>::Subscription> mForceExitSubscription;
  std::vector<int32_t> mScheduled;
};

}  // namespace Client::Battle
