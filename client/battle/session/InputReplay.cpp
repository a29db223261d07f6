/*
 * Records a battle's player input and dialog closings, keeps them as binary files sorted by
 * difficulty and chapter, and plays them back in a later battle. A recording runs from StartBattle
 * through the Record calls to FinishBattle, which saves it and rescans the folder. A playback
 * starts in PlayReplay, which sets the mode before it starts the level; StartBattle then rewinds
 * the two indices that the per-tick play calls move forward. The performance runner chains
 * playbacks: the manager's finish event schedules the next replay until its queue is empty. Tasks
 * and handlers capture raw pointers, so both classes remove theirs on destruction.
 */
#include "client/battle/session/InputReplay.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

#include "core/Exceptions.h"
#include "log/Log.h"
#include "net/models/ProtocolSerializer.h"
#include "serializer/binary/DataReader.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/WireCopy.h"

namespace Client::Battle {

using Shared::Log;

// --- The record ---------------------------------------------------------------------

bool BattleReplay::BattleInputRecord::Serialize(Serializer::IBinarySerializer& dst) {
  // A plain count, then the pairs: no length prefix.
  int32_t count = int32_t(Axis.size());
  dst.Add(count);
  // One function serves both directions, so the read-only steps sit behind isReader(). When
  // writing, Axis keeps its contents and only the count and the pairs go out.
  if (dst.isReader()) {
    Axis.clear();
    if (count > 0) {
      auto* reader = dynamic_cast<Serializer::IDataReader*>(&dst);
      // Checked before the resize, so that a damaged count throws here instead of first asking for
      // a huge block of memory. A count of zero or less leaves Axis empty.
      if (reader != nullptr && !reader->CanRead(count, 8)) {
        throw Shared::InvalidDataException("More axis vectors than bytes left: " + std::to_string(count));
      }
      Axis.resize(size_t(count));
    }
  }
  for (Geom2d::Vector& v : Axis) {
    dst.Add(v.x);
    dst.Add(v.y);
  }
  dst.Add(Buttons);
  dst.Add(TimeMs);
  dst.Add(JumpWithJoystick);
  return true;
}

void BattleReplay::SetMissionInfo(const std::string& missionID, int64_t playerID,
                                  const Common::PlayerDataSet* playerSet, const Common::BattleTopology* topology) {
  mMissionID = missionID;
  mPlayerID = playerID;
  // The replay keeps copies of its own, so the caller's player set and topology may change or go
  // away during the battle. Null stays null.
  mPlayerSet = playerSet != nullptr ? Serializer::WireCopy(*playerSet) : nullptr;
  mTopology = topology != nullptr ? Serializer::WireCopy(*topology) : nullptr;
}

std::unique_ptr<Common::PlayerDataSet> BattleReplay::CopyPlayerSet() const {
  return mPlayerSet != nullptr ? Serializer::WireCopy(*mPlayerSet) : nullptr;
}

std::unique_ptr<Common::BattleTopology> BattleReplay::CopyTopology() const {
  return mTopology != nullptr ? Serializer::WireCopy(*mTopology) : nullptr;
}

void BattleReplay::RecordInput(const Geom2d::Vector* axis, size_t axisCount, const bool* buttons, size_t buttonCount,
                               bool jumpWithJoystick, Shared::Time time) {
  // Records are appended and never sorted. PlayInput only walks forward, so calls must come in
  // order of time.
  BattleInputRecord& record = mInputs.emplace_back();
  record.Axis.assign(axis, axis + axisCount);
  record.Buttons.assign(buttons, buttons + buttonCount);
  record.TimeMs = time.MilliSeconds();
  record.JumpWithJoystick = jumpWithJoystick;
}

// Applies the record whose millisecond stamp equals the play time and leaves `input` alone when
// there is none. With records at 0, 50 and 100 and index 0, a call at 50 skips the first and
// applies the second, leaving index at 1. A call at 70 then moves index to 2 and returns, because
// 70 is before 100. The index is the caller's, so one replay can be read from several positions.
void BattleReplay::PlayInput(Shared::Time playTime, int32_t& index, bool* jumpByJoystick, BattleInput& input) const {
  const int32_t ms = playTime.MilliSeconds();
  while (index >= 0 && size_t(index) < mInputs.size()) {
    const BattleInputRecord& s = mInputs[size_t(index)];
    if (ms < s.TimeMs) return;
    if (ms == s.TimeMs) {
      if (jumpByJoystick != nullptr && *jumpByJoystick != s.JumpWithJoystick) *jumpByJoystick = s.JumpWithJoystick;
      // The recorded counts come from the file and may differ from the input's fixed sizes. The
      // smaller one limits the copy, and input entries past it keep their values.
      const size_t axes = std::min(s.Axis.size(), input.Axis.size());
      std::copy_n(s.Axis.begin(), axes, input.Axis.begin());
      const size_t buttons = std::min(s.Buttons.size(), input.Buttons.size());
      std::copy_n(s.Buttons.begin(), buttons, input.Buttons.begin());
      // The index stays on the matched record, so a second call for the same time applies it
      // again. Even the last record is passed only by a call with a later time.
      return;
    }
    ++index;
  }
}

// Walks the closing times as PlayInput walks the inputs: true only on an exact match in
// milliseconds, with the index left on the match. A closing time that falls between two calls is
// skipped without closing anything.
bool BattleReplay::PlayCloseDialog(Shared::Time playTime, int32_t& index) const {
  const int32_t ms = playTime.MilliSeconds();
  while (index >= 0 && size_t(index) < mDialogClosingTimes.size()) {
    const int32_t t = mDialogClosingTimes[size_t(index)];
    if (ms < t) return false;
    if (ms == t) return true;
    ++index;
  }
  return false;
}

// True when every axis equals zero exactly and no button is down; the smallest stick movement
// counts as input. Empty arrays count as zero input too.
bool BattleReplay::ZeroInput(const Geom2d::Vector* axis, size_t axisCount, const bool* buttons, size_t buttonCount) {
  for (size_t i = 0; i < axisCount; ++i) {
    if (axis[i] != Geom2d::Vector::Zero) return false;
  }
  for (size_t i = 0; i < buttonCount; ++i) {
    if (buttons[i]) return false;
  }
  return true;
}

// The order of these calls is the file format, for reading and writing alike, so moving one makes
// existing recordings unreadable. False means that a nested model failed; ToBytes and FromBytes
// turn that into an exception.
bool BattleReplay::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mVersion);
  dst.Add(mPlayerID);
  dst.Add(mMissionID);
  if (!dst.Add(mPlayerSet)) return false;
  if (!dst.Add(mInputs)) return false;
  dst.Add(mDialogClosingTimes);
  return dst.Add(mTopology);
}

std::vector<uint8_t> BattleReplay::ToBytes() {
  auto& writer = Shared::Protocol::Writers::getWriter();
  if (!Serialize(writer)) throw Shared::InvalidOperationException("The input replay's models do not write");
  int32_t size = 0;
  // This is a view of the writer's own buffer, of which only the first `size` bytes belong to this
  // replay. They are copied out before Reset gives the writer up for its next use.
  const std::vector<uint8_t>& bytes = writer.Writer.ShowByteDataUnsafe(size);
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + size);
  writer.Reset();
  return out;
}

std::unique_ptr<BattleReplay> BattleReplay::FromBytes(const uint8_t* data, size_t size) {
  // The reader takes its length as an int32_t, so a larger size would not survive the cast below.
  if (size > size_t(INT32_MAX)) throw Shared::InvalidDataException("The input replay is too large");
  const std::vector<uint8_t> bytes(data, data + size);
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  auto replay = std::make_unique<BattleReplay>();
  if (!replay->Serialize(reader)) throw Shared::InvalidDataException("The input replay's models do not read");
  return replay;
}

// --- Files and folders --------------------------------------------------------------------

// Cut at the first dot: a recording's name carries its mission uid after it.
std::string ReplayFile::Name() const {
  // A built-in asset takes precedence over the path. A name without a dot comes back whole, since
  // substr accepts npos as its length.
  const std::string name = mTextAsset != nullptr ? mTextAsset->Name : mPath.filename().string();
  return name.substr(0, name.find('.'));
}

// Gives null for anything that fails with a standard exception, from opening the file to parsing
// it, and logs the reason. Callers must check for null.
std::unique_ptr<BattleReplay> ReplayFile::Load() const {
  try {
    if (mTextAsset != nullptr) return BattleReplay::FromBytes(mTextAsset->Bytes.data(), mTextAsset->Bytes.size());
    std::ifstream in(mPath, std::ios::binary);
    if (!in) throw Shared::IOException("cannot open the file");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Shared::IOException("cannot read the file");
    return BattleReplay::FromBytes(bytes.data(), bytes.size());
  } catch (const std::exception& e) {
    Log::e("LoadReplay {0}: exception {1}", mTextAsset != nullptr ? std::string() : mPath.string(), e);
    return nullptr;
  }
}

ReplayFolder& ReplayFolder::AddSubfolder(const std::string& name) {
  if (ReplayFolder* existing = GetSubfolder(name)) return *existing;
  // Each folder is its own heap object, so a returned reference stays valid when more subfolders
  // are added beside it. AddReplayPath relies on this when it chains the calls.
  return *SubFolders.emplace_back(std::make_unique<ReplayFolder>(name));
}

ReplayFolder* ReplayFolder::GetSubfolder(const std::string& name) {
  for (auto& folder : SubFolders) {
    if (folder->Name == name) return folder.get();
  }
  return nullptr;
}

std::vector<ReplayFile> ReplayFolder::GetAllReplays() const {
  // A folder's own replays come first, then each subfolder's, depth first and in the order they
  // were added. The performance run plays them in this order.
  std::vector<ReplayFile> all(BattleReplays.begin(), BattleReplays.end());
  for (const auto& folder : SubFolders) {
    std::vector<ReplayFile> below = folder->GetAllReplays();
    all.insert(all.end(), below.begin(), below.end());
  }
  return all;
}

// --- Storages ------------------------------------------------------------------------------

std::string ReplayNaming::Localized(const std::string& key) const {
  return Localization != nullptr ? Localization->Localize(key) : key;
}

std::string ReplayNaming::DifficultyName(Common::DifficultyLevel level) {
  switch (level) {
    case Common::DifficultyLevel::Easy: return "Easy";
    case Common::DifficultyLevel::Normal: return "Normal";
    case Common::DifficultyLevel::Hard: return "Hard";
    case Common::DifficultyLevel::Undefined: return "Undefined";
  }
  // A level outside the known ones gets its number as its name, so its recordings still have a
  // folder.
  return std::to_string(int32_t(level));
}

namespace {
std::string ChapterName(const ReplayNaming& naming, const Common::MissionInfo& mission) {
  return mission.ParentChapter != nullptr ? naming.Localized(mission.ParentChapter->Name) : std::string();
}

// The mission uid a recording's name ends in, after a dot. Uids may hold
// dots themselves ("mission.ford"), and so may the names before them: the
// longest ending that names a known mission wins, else the last part.
std::string MissionUidOf(const ReplayNaming& naming, const std::string& stem) {
  // For "1_A.B_now.mission.ford" the loop tries "B_now.mission.ford", then "mission.ford", and
  // stops at the first known uid. With no mission list the last part, "ford", is the answer; a
  // stem without a dot is returned whole.
  if (naming.Missions != nullptr) {
    for (size_t dot = stem.find('.'); dot != std::string::npos; dot = stem.find('.', dot + 1)) {
      const std::string uid = stem.substr(dot + 1);
      if (naming.Missions->GetMission(uid) != nullptr) return uid;
    }
  }
  const size_t last = stem.rfind('.');
  return last == std::string::npos ? stem : stem.substr(last + 1);
}
}  // namespace

void BattleReplayStorage::AddReplayPath(ReplayFile file, const std::string& missionID) {
  const Common::MissionInfo* mission =
      mNaming.Missions != nullptr ? mNaming.Missions->GetMission(missionID) : nullptr;
  // A replay of an unknown mission is left out of the tree without a message, as neither its
  // difficulty nor its chapter can be found.
  if (mission == nullptr) return;
  rootFolder.AddSubfolder(ReplayNaming::DifficultyName(mission->DifficultyLevel()))
      .AddSubfolder(ChapterName(mNaming, *mission))
      .AddReplayFile(std::move(file));
}

LocalBattleReplayStorage::LocalBattleReplayStorage(std::filesystem::path dataFolder, ReplayNaming naming,
                                                   std::function<std::string()> localNow)
    : BattleReplayStorage(naming), mDataFolder(std::move(dataFolder)), mLocalNow(std::move(localNow)) {
  Reset();
}

// Turns text into a single path part. Replacing ".." goes on until none is left: "a...b" becomes
// "a_.b", and "...." becomes "__".
std::string LocalBattleReplayStorage::CleanPart(const std::string& part) {
  std::string clean;
  clean.reserve(part.size());
  for (char c : part) {
    // The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would be negative
    // there, and each would be replaced as a control character.
    const bool bad = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
                     c == '|' || (unsigned char)(c) < 0x20;
    clean += bad ? '_' : c;
  }
  // No "..": a part can never climb out of its folder.
  for (size_t at = clean.find(".."); at != std::string::npos; at = clean.find("..")) clean.replace(at, 2, "_");
  // An empty part or "." would drop out of the path as a folder level, so both become "_". A
  // mission without a chapter is stored this way.
  if (clean.empty() || clean == ".") clean = "_";
  return clean;
}

std::optional<std::filesystem::path> LocalBattleReplayStorage::RelativePathFor(const std::string& missionID) const {
  const Common::MissionInfo* mission =
      mNaming.Missions != nullptr ? mNaming.Missions->GetMission(missionID) : nullptr;
  if (mission == nullptr) return std::nullopt;
  // Without a clock the stamp is fixed, so each new recording of a mission gets the same path and
  // replaces the one before it.
  const std::string now = mLocalNow ? mLocalNow() : std::string("0001-01-01--00-00-00");
  // For index 0, display name "Bridge" and mission "mission.ford" this gives
  // "1_Bridge_{now}.mission.ford.bytes". MissionUidOf finds the mission again through the dot
  // before the uid, and Reset picks files by the ending, so the three must change together.
  const std::string file = CleanPart(std::to_string(mission->IndexInChapter + 1) + "_" +
                                     mNaming.Localized(mission->DisplayName) + "_" + now + "." + missionID) +
                           ".bytes";
  return std::filesystem::path(BASE_FOLDER_NAME) / CleanPart(ReplayNaming::DifficultyName(mission->DifficultyLevel())) /
         CleanPart(ChapterName(mNaming, *mission)) / file;
}

std::optional<std::filesystem::path> LocalBattleReplayStorage::Save(BattleReplay& replay) {
  std::optional<std::filesystem::path> relative = RelativePathFor(replay.MissionID());
  if (!relative) {
    Log::e("The input replay of mission '{0}' is not saved: the mission is not known", replay.MissionID());
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  try {
    // The replay is turned into bytes before any folder or file is touched, so a replay that
    // cannot be written leaves the disk as it was.
    bytes = replay.ToBytes();
  } catch (const std::exception& e) {
    Log::e("The input replay of mission '{0}' is not saved: {1}", replay.MissionID(), e);
    return std::nullopt;
  }
  const std::filesystem::path path = mDataFolder / *relative;
  std::error_code error;
  // The error is not looked at here: if the folder is missing, opening the file fails and is
  // reported below.
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The flush is part of the test because a full disk may show only when the buffered bytes are
  // written out.
  if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) ||
      !(out.flush())) {
    Log::e("The input replay could not be written to {0}", path.string());
    return std::nullopt;
  }
  out.close();
  Reset();
  return path;
}

void LocalBattleReplayStorage::Delete() {
  std::error_code error;
  // A folder that does not exist is not an error for remove_all. Reset runs even after a failure,
  // so the tree shows what is still on disk.
  std::filesystem::remove_all(mDataFolder / BASE_FOLDER_NAME, error);
  if (error) Log::e("The input replays could not be deleted: {0}", error.message());
  Reset();
}

void LocalBattleReplayStorage::Reset() {
  rootFolder.Clear();
  const std::filesystem::path base = mDataFolder / BASE_FOLDER_NAME;
  std::error_code error;
  // No folder simply means that nothing has been recorded yet, and the tree stays empty.
  if (!std::filesystem::is_directory(base, error)) return;
  std::vector<std::filesystem::path> files;
  // The error_code forms do not throw; an error ends the walk, and the files found up to then are
  // still listed.
  for (auto it = std::filesystem::recursive_directory_iterator(base, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && it->path().extension() == ".bytes") files.push_back(it->path());
  }
  // The directory's own order is the file system's: sorted, the tree is the
  // same on every device.
  std::sort(files.begin(), files.end());
  // Only the file name decides where a replay appears: the difficulty and chapter folders are
  // built again from the mission's data, whatever folder the file lies in.
  for (const auto& file : files) {
    // "{index}_{name}_{time}.{uid}": without a dot in the stem there is no uid.
    const std::string stem = file.stem().string();
    if (stem.find('.') == std::string::npos) continue;
    AddReplayPath(ReplayFile(file), MissionUidOf(mNaming, stem));
  }
}

ResourcesBattleReplayStorage::ResourcesBattleReplayStorage(const std::vector<BinaryAsset>& assets,
                                                           ReplayNaming naming)
    : BattleReplayStorage(naming) {
  for (const BinaryAsset& asset : assets) {
    // Each asset is copied once into shared storage, so copies of its ReplayFile share the bytes.
    // Unlike on disk, a name without a dot is accepted and taken whole as the mission uid.
    AddReplayPath(ReplayFile(std::make_shared<const BinaryAsset>(asset)), MissionUidOf(mNaming, asset.Name));
  }
}

// --- The manager ------------------------------------------------------------------------------

BattleReplayManager::BattleReplayManager(BattleReplayServices services) : mServices(std::move(services)) {
  sLocalStorage = std::make_unique<LocalBattleReplayStorage>(mServices.DataFolder, mServices.Naming, mServices.LocalNow);
  sResourcesStorage = std::make_unique<ResourcesBattleReplayStorage>(mServices.BuiltIn, mServices.Naming);
}

BattleReplayManager::~BattleReplayManager() {
  CancelForceExit();
}

void BattleReplayManager::RecordHumanInput(const std::array<Geom2d::Vector, 2>& axis,
                                           const std::array<bool, 16>& buttons, bool jumpByJoystick,
                                           Shared::Time tickStart) {
  // Clear also creates the empty recording, as StartBattle relies on too. Input that comes before
  // StartBattle is therefore accepted, but StartBattle in recording mode drops it.
  if (sRecordingReplay == nullptr) Clear();
  sRecordingReplay->RecordInput(axis.data(), axis.size(), buttons.data(), buttons.size(), jumpByJoystick, tickStart);
}

void BattleReplayManager::RecordDialogClose(Shared::Time time) {
  if (sRecordingReplay == nullptr) Clear();
  sRecordingReplay->RecordCloseDialog(time);
}

void BattleReplayManager::PlayHumanInput(Shared::Time tickStart, BattleInput& input) {
  if (sPlayingReplay == nullptr) return;
  sPlayingReplay->PlayInput(tickStart, sCurrentInputIndex, mServices.JumpByJoystick, input);
  // After the last record the battle should end by itself. If it has not done so within
  // FORCE_EXIT_DELAY, the task ends it; FinishBattle cancels the task when the battle ends in
  // time.
  if (!sPlayingReplay->IsFinished(sCurrentInputIndex)) return;
  if (mServices.Scheduler != nullptr && !mForceExitTask) {
    IScheduler& scheduler = *mServices.Scheduler;
    mForceExitTask = scheduler.ScheduleRepeating(FORCE_EXIT_DELAY, [this] {
      // Removing the task may free this lambda: only locals after it.
      BattleReplayManager* manager = this;
      // The task repeats, so it removes itself first. It also has to be gone before ForceExit,
      // whose action may lead to FinishBattle and another cancel.
      manager->CancelForceExit();
      manager->ForceExit();
    });
  }
  // Later ticks now return at the top and leave the input alone. The mode stays Playing until
  // FinishBattle, so the finish event still fires.
  sPlayingReplay.reset();
}

void BattleReplayManager::PlayCloseDialog(Shared::Time playTime) {
  if (sPlayingReplay == nullptr) return;
  if (sPlayingReplay->PlayCloseDialog(playTime, sCurrentCloseDialogIndex) && mServices.Dialog != nullptr) {
    mServices.Dialog->Close(true);
  }
  FixStuckDialog(playTime);
}

// Closes a dialog that the recording no longer closes. A frame is stuck when a dialog is open and
// the play time stands still or no recorded closing is left. Stuck frames do not touch the start
// time, so the wait adds up: with the last good frame at 10, the dialog is closed once Now()
// passes 10 plus MAX_DIALOG_OPEN_TIME. The caller has checked that a replay is playing.
void BattleReplayManager::FixStuckDialog(Shared::Time playTime) {
  if (mServices.Dialog != nullptr && mServices.Dialog->IsOpen() &&
      (playTime == sLastFrameTime || sPlayingReplay->IsDialogsFinished(sCurrentCloseDialogIndex))) {
    if (Now() - sLastFrameTimeStartTime > double(MAX_DIALOG_OPEN_TIME)) ForceCloseNextDialog();
    return;
  }
  sLastFrameTime = playTime;
  sLastFrameTimeStartTime = Now();
}

void BattleReplayManager::ForceCloseNextDialog() {
  Log::e("Force close dialog: {0}", sCurrentCloseDialogIndex);
  // Skips the recorded closing that belonged to this dialog; otherwise it would later close the
  // next one.
  ++sCurrentCloseDialogIndex;
  if (mServices.Dialog != nullptr) mServices.Dialog->Close(false);
}

void BattleReplayManager::ForceExit() {
  OnForceExit.Invoke(sPlayingReplayName);
  // FinishBattle clears sForceExitAction. Calling the member directly would destroy the function
  // while it runs, hence the local copy.
  if (sForceExitAction) {
    // The action may end the battle, and with it this playback.
    std::function<void()> action = sForceExitAction;
    action();
  }
}

void BattleReplayManager::CancelForceExit() {
  if (mForceExitTask && mServices.Scheduler != nullptr) mServices.Scheduler->Remove(*mForceExitTask);
  mForceExitTask.reset();
}

void BattleReplayManager::StartBattle(const std::string& missionID, int64_t playerID,
                                      const Common::PlayerDataSet* playerSet, const Common::BattleTopology* topology,
                                      std::function<void()> forceExitAction) {
  switch (sMode) {
    case ModeType::Recording:
      Clear();
      sRecordingReplay->SetMissionInfo(missionID, playerID, playerSet, topology);
      break;
    case ModeType::Playing:
      // PlayReplay has already set the mode and the replay, so only the positions start over. The
      // mission data passed in is used for recordings alone, the exit action for playbacks alone.
      sCurrentInputIndex = 0;
      sCurrentCloseDialogIndex = 0;
      sForceExitAction = std::move(forceExitAction);
      break;
    case ModeType::Off:
      break;
  }
}

std::optional<std::filesystem::path> BattleReplayManager::FinishBattle() {
  switch (sMode) {
    case ModeType::Recording: {
      // The mode goes off before saving, so a second call does not save the battle twice. The
      // recording itself stays in memory.
      sMode = ModeType::Off;
      if (sRecordingReplay == nullptr) return std::nullopt;
      return sLocalStorage->Save(*sRecordingReplay);
    }
    case ModeType::Playing:
      // All playback state is cleared before the event fires, so a handler may start another
      // replay without this function undoing it afterwards.
      sMode = ModeType::Off;
      sPlayingReplay.reset();
      sForceExitAction = nullptr;
      CancelForceExit();
      OnFinishPlaying.Invoke();
      return std::nullopt;
    case ModeType::Off:
      break;
  }
  return std::nullopt;
}

void BattleReplayManager::PlayReplay(std::unique_ptr<BattleReplay> replay, const std::string& name) {
  // Null changes nothing, and a playback already running goes on.
  if (replay == nullptr) return;
  sPlayingReplayName = name;
  sPlayingReplay = std::move(replay);
  // Set before StartLevel is called, because a StartBattle made from inside it must already find
  // playing mode. When the start fails, the mode and the replay are taken back below, which is how
  // callers see the failure through IsPlaying.
  sMode = ModeType::Playing;
  // Differs from a first frame at time zero, so that frame is not taken for a standstill and the
  // stuck-dialog timer starts afresh.
  sLastFrameTime = Shared::Time(-1);
  if (!mServices.StartLevel) {
    Log::e("The input replay {0} has no battle start in this application", name);
  } else if (mServices.StartLevel(*sPlayingReplay)) {
    return;
  } else {
    Log::e("The input replay {0} could not start its mission '{1}'", name, sPlayingReplay->MissionID());
  }
  sMode = ModeType::Off;
  sPlayingReplay.reset();
}

// --- Performance runs -------------------------------------------------------------------------

PerformanceTestRunner::PerformanceTestRunner(BattleReplayManager& manager, IScheduler& globalScheduler,
                                             bool& telemetryBattleEnabled, IPerformanceRunReport& report,
                                             bool developersBuild, bool runPerformanceTestArgument)
    : mManager(manager), mScheduler(globalScheduler), mTelemetryBattleEnabled(telemetryBattleEnabled), mReport(report) {
  _autoRunState = developersBuild && runPerformanceTestArgument ? AutoRunState::NeedToStart : AutoRunState::DoNothing;
}

PerformanceTestRunner::~PerformanceTestRunner() {
  Unsubscribe();
  // The pending tasks hold a pointer to this runner and must not fire after it is gone.
  for (int32_t id : mScheduled) mScheduler.Remove(id);
}

int32_t PerformanceTestRunner::ScheduleOnce(float seconds, std::function<void()> action) {
  // The task needs its own id to remove itself, but the id is known only once ScheduleRepeating
  // has returned. The shared integer is filled in then and read when the task fires.
  auto id = std::make_shared<int32_t>(0);
  *id = mScheduler.ScheduleRepeating(seconds, [this, id, action = std::move(action)]() mutable {
    // Removing the task may free this lambda: only locals after it.
    PerformanceTestRunner* runner = this;
    const int32_t self = *id;
    // Moved to a local before Remove, which may destroy the lambda and the action with it. Running
    // it last lets the action schedule new tasks or end the runner.
    std::function<void()> run = std::move(action);
    runner->mScheduler.Remove(self);
    runner->mScheduled.erase(std::remove(runner->mScheduled.begin(), runner->mScheduled.end(), self),
                             runner->mScheduled.end());
    run();
  });
  mScheduled.push_back(*id);
  return *id;
}

void PerformanceTestRunner::PerformanceTestWithDelay() {
  _autoRunState = AutoRunState::DoNothing;
  ScheduleOnce(1.0f, [this] { PerformanceTest(); });
}

void PerformanceTestRunner::PerformanceTest() {
  if (mManager.ResourcesStorage().BaseFolder().IsEmpty()) return;
  // Drops the handlers of an earlier run; otherwise each finished battle would start two replays.
  Unsubscribe();
  // The next battle starts from a scheduled task and not inside the event, so FinishBattle has
  // returned by then.
  mFinishSubscription = mManager.OnFinishPlaying.Add([this] { ScheduleOnce(2.0f, [this] { PlayNextBattle(); }); });
  mForceExitSubscription = mManager.OnForceExit.Add(
      [this](const std::string& name) { mReport.AddErrorToReport("Replay " + name + " is wrong. Force exit!"); });
  std::vector<ReplayFile> all = mManager.ResourcesStorage().BaseFolder().GetAllReplays();
  _replaysToRun.assign(all.begin(), all.end());
  mRunning = true;
  PlayNextBattle();
}

void PerformanceTestRunner::PlayNextBattle() {
  if (!_replaysToRun.empty()) {
    ReplayFile file = std::move(_replaysToRun.front());
    _replaysToRun.pop_front();
    // Saved only for the first battle of a run. If the setting was false, the first battle stores
    // false and sets true; without this check the second would store true, and the setting would
    // never go back.
    if (!performanceMonitoringCheatsDefaultValue) performanceMonitoringCheatsDefaultValue = mTelemetryBattleEnabled;
    mTelemetryBattleEnabled = true;
    std::unique_ptr<BattleReplay> replay = file.Load();
    if (replay != nullptr) {
      mManager.PlayReplay(std::move(replay), file.Name());
      // The run now waits: the finish event schedules the next call of this function.
      if (mManager.IsPlaying()) return;
      mReport.AddErrorToReport("Replay " + file.Name() + " did not start its battle");
    }
    // No battle starts, so no later one is played; the setting goes back.
    mTelemetryBattleEnabled = *performanceMonitoringCheatsDefaultValue;
    performanceMonitoringCheatsDefaultValue.reset();
    mRunning = false;
    Unsubscribe();
    return;
  }
  mTelemetryBattleEnabled = performanceMonitoringCheatsDefaultValue.value_or(false);
  performanceMonitoringCheatsDefaultValue.reset();
  // Reached only when the queue has run empty; a run cut short by a replay that did not start logs
  // no report here.
  mReport.LogPerformanceReportToConsole();
  mRunning = false;
  Unsubscribe();
}

void PerformanceTestRunner::Unsubscribe() {
  if (mFinishSubscription) mManager.OnFinishPlaying.Remove(*mFinishSubscription);
  if (mForceExitSubscription) mManager.OnForceExit.Remove(*mForceExitSubscription);
  mFinishSubscription.reset();
  mForceExitSubscription.reset();
}

}  // namespace Client::Battle
