#pragma once

// The trusted side of an asynchronous PvE battle run headless: the battle
// start's topology with the mobs' three balance coefficients, the battle
// data, the statistics tracker, the PvE script over its channel to the
// client, the AI resources and the trusted world stepped in the trusted-only
// order. The player's role connects and sends nothing: heroes and enemies
// are bots. The host may record the battle into a replay (head and trusted
// ticks) or play a replay back through the replay reader, and reports the
// battle result, the stars of the quests done and a digest of both.
//
// Stepped on the caller's thread (Run) or, with OwnThread, on a threaded
// driver of its own while the caller waits; the two give the same battle.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/debug/DebugChannel.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/tick/ILogWriter.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "core/collections/HashDictionary.h"
#include "core/time/DateTime.h"
#include "battle/common/protocol/BattleResults.h"

namespace Shared::Battle::Trusted {

class TrustedLogic;

// What the battle is built from; none of it is owned, all of it outlives
// the host.
struct PveBattleStart {
  const Common::MissionInfo* Mission = nullptr;
  const Common::IMapData* Map = nullptr;
  const Common::Descriptions* Descriptions = nullptr;
  std::vector<const Common::AiTemplateDescData*> AiTemplates;
  // The player's heroes: under the player's role in the battle's topology,
  // or the set's one player, which the host takes as the player.
  const Common::PlayerDataSet* Players = nullptr;
};

// A quest as the battle left it.
struct PveQuest {
  int32_t Id = 0;
  // The quest's name in the map ("quest.break_the_tyrant"), "" when the map
  // names none.
  std::string Name;
  PVEQuestState State = PVEQuestState::InProgress;
  // "in progress", "done" or "failed".
  std::string StateName() const;
  int32_t Progress = 0;
  int32_t Goal = 0;
  int32_t Stars = 0;
  std::string ProgressInfo;
};

// The star count of the quests: the last state of each quest id (a quest
// that ends keeps the progress it ended with while its state stays); the
// stars of those done make the count, the stars of all of them the most.
class PveQuestStars {
 public:
  // False when the report changes nothing: the same as the last, or the
  // same end again.
  bool Take(const QuestInfo& info);
  int32_t Achieved() const;
  int32_t Possible() const;
  // Every quest, in the order first told.
  std::vector<PveQuest> Quests() const;

 private:
  HashDictionary<int32_t, PveQuest> mQuests;
};

// The living units of one player team at a moment of the battle.
struct PveTeamState {
  int32_t Team = 0;
  int32_t Alive = 0;
  int64_t Health = 0;
};

struct PveProgress {
  // Logic time since the start, in milliseconds.
  int64_t TimeMs = 0;
  std::vector<PveTeamState> Teams;
};

struct PveHostOptions {
  static constexpr int32_t TICK_MS = 50;
  // The interval of the progress reports, in logic time.
  static constexpr int64_t PROGRESS_MS = 10000;

  int32_t Seed = 1;
  Common::ClientId PlayerId = Common::ClientId(1);
  int64_t BattleId = 1;
  // The one UTC clock the battle sees: the world's clock, the replay head,
  // the statistics tracker. Ignored in playback (the head's time is taken).
  DateTime Clock = DateTime(2026, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
  // Logic time (it runs on while the game time pauses) after which the
  // battle stops unfinished, in milliseconds. A replay whose head names its
  // own limit plays under that one instead.
  int64_t TimeLimitMs = 600000;
  // The world on a threaded driver of its own (not with playback).
  bool OwnThread = false;
  // The balance inputs: the heroes' highest and summed power, the
  // mission's, and the attempt (the first start of the mission).
  int32_t TargetPower = 2500;
  int32_t SummPower = 7500;
  int32_t MissionPower = 7500;
  int32_t TryIndex = 1;
  // Records the battle (head and ticks); not owned, closed by the host. A
  // battle not recorded runs through the same recording layer into no file,
  // so that it steps exactly as a recorded one.
  Common::ILogWriter* Record = nullptr;
  // Plays this replay back instead (its head rebuilds the battle); not
  // owned, its records are consumed.
  Common::ReplayLog* Playback = nullptr;
  // The fingerprint of the content the battle is played from (the content
  // folder's BattleFingerprint). A replay whose head names another is
  // refused before its first tick; one that names none plays unchecked.
  std::string ContentFingerprint;
  // Told every PROGRESS_MS of logic time, on the world's thread.
  std::function<void(const PveProgress&)> OnProgress;
  // Where the world shows its debug shapes of area tests (a view); not
  // owned, outlives the battle. The battle runs the same with or without.
  ILogicInfoPresenterProxy* LogicInfo = nullptr;
};

// One unit of the battle, as the statistics counted it.
struct PveUnitRow {
  int32_t UnitId = 0;
  int16_t DescriptionId = 0;
  // The description's name, "" without one.
  std::string Name;
  int32_t Team = 0;
  bool Hero = false;
  // A boss: no creep, whatever the scoreboard counts it as.
  bool Boss = false;
  int64_t DamageDealt = 0;
  int64_t DamageTaken = 0;
  int64_t Healing = 0;
  int32_t Kills = 0;
  // Casts by ability id, in the order first cast; the ability's name from
  // the unit's slots ("" when none names it).
  struct Casts {
    int32_t AbilityId = 0;
    std::string Ability;
    int32_t Count = 0;
  };
  std::vector<Casts> CastsByAbility;
  // Logic time of its first tick alive and of its death (-1 while alive).
  int64_t SpawnedMs = 0;
  int64_t DiedMs = -1;
  // The unit credited with the kill (-1: none or not killed).
  int32_t KilledBy = -1;
  std::string KilledByName;

  // Logic time alive up to `endMs`.
  int64_t AliveMs(int64_t endMs) const { return (DiedMs >= 0 ? DiedMs : endMs) - SpawnedMs; }
};

// One thing that happened, at a logic time: "spawn", "wave", "death",
// "quest", "dialog".
struct PveTimelineEntry {
  int64_t TimeMs = 0;
  std::string Kind;
  std::string Text;
};

struct PveBattleOutcome {
  // The battle finished before the time limit.
  bool Finished = false;
  // Playback: every recorded tick verified and the battle ended on the
  // last one. Always true for a live battle.
  bool Verified = true;
  // Playback: the replay ran out of ticks before its battle ended.
  bool ReplayCut = false;
  // Playback: the replay was recorded with other content; nothing played.
  bool OtherContent = false;
  // Why the battle could not be built, or the reader's text.
  std::string Failure;
  std::unique_ptr<Meta::BattleResult> Result;
  Common::Team PlayerTeam = Common::Team::Unknown;
  int32_t Stars = 0;
  int32_t PossibleStars = 0;
  // Every quest as the battle left it.
  std::vector<PveQuest> Quests;
  int64_t GameTimeMs = 0;
  int32_t Ticks = 0;
  // MD5 of the result's bytes with start time 0, the stars as Int32 and
  // the state digest: any change of a unit's replicated state at any tick
  // (health, shields, position, statuses...) or of the result moves it.
  std::string Digest;
  // Every unit that took part, in the order first seen alive.
  std::vector<PveUnitRow> Units;
  // Spawns, waves, deaths, quest changes and dialogs in battle order
  // (quests and dialogs only with the battle on the caller's thread).
  std::vector<PveTimelineEntry> Timeline;
  // Logic time the run took (ticks times the tick).
  int64_t LogicTimeMs = 0;
  // The chain of the world's snapshot at every tick: MD5 over the previous
  // chain and the MD5 of the tick's snapshot (every unit's and dispatch's
  // replicated components).
  std::string StateDigest;
};

class BattleStatisticsTracker;

// The units of a battle as they come and go, read from the trusted world
// after each logic tick: the report's table and the spawns and deaths of its
// timeline. The host keeps one; a run that steps the world otherwise (the
// battle session) keeps its own.
class PveUnitTracker {
 public:
  // Outlives the tracker.
  explicit PveUnitTracker(const Common::Descriptions& descriptions);

  // After the logic tick that ended at `nowMs`; the statistics name the
  // killers of the dead (null: none named).
  void Watch(TrustedLogic& world, const Common::BattleTopology& topology, int64_t nowMs,
             const BattleStatisticsTracker* tracker);
  // Every unit seen, in the order first seen alive, with the statistics'
  // tallies (null: none).
  std::vector<PveUnitRow> Rows(const BattleStatisticsTracker* tracker) const;
  // The spawns, waves and deaths seen, in their order (the texts are made
  // here, from the notes kept).
  std::vector<PveTimelineEntry> Timeline() const;
  // The same, and the notes forgotten.
  std::vector<PveTimelineEntry> TakeTimeline();

  // The living units of each player team at `nowMs`.
  static PveProgress Progress(TrustedLogic& world, const Common::BattleTopology& topology, int64_t nowMs);

 private:
  std::string NameOf(int16_t descriptionId) const;
  // The name a slot of the unit's description gives the ability.
  std::string AbilityName(int16_t descriptionId, int32_t abilityId) const;

  const Common::Descriptions& mDescriptions;
  // The units seen so far by id, in the order first seen.
  HashDictionary<int32_t, PveUnitRow> mRows;
  // A timeline entry: its text is mTexts[Begin, End).
  struct TimelineNote {
    int64_t TimeMs;
    const char* Kind;
    uint32_t Begin;
    uint32_t End;
  };
  void Note(int64_t timeMs, const char* kind, size_t begin);
  std::vector<TimelineNote> mNotes;
  std::string mTexts;
  // The units first seen alive in this Watch: team and id (-1 once named).
  std::vector<std::pair<int32_t, int32_t>> mSpawned;
  // The ids in the world at the last Watch; kept so that its storage is
  // reused from tick to tick.
  HashDictionary<int32_t, bool> mPresent;
  // The last wave seen of each spawn group, by spawn point id and group.
  std::map<std::pair<int32_t, int32_t>, int32_t> mWaves;
};

class AsyncPveBattleHost {
 public:
  AsyncPveBattleHost(const PveBattleStart& start, PveHostOptions options);
  ~AsyncPveBattleHost();
  AsyncPveBattleHost(const AsyncPveBattleHost&) = delete;
  AsyncPveBattleHost& operator=(const AsyncPveBattleHost&) = delete;

  // Builds the battle, runs logic ticks back to back until it finishes, the
  // time limit passes or playback fails, and tears it down. Once.
  PveBattleOutcome Run();

  // The same by hand, on the caller's thread (OwnThread is not looked at):
  // Begin builds the battle (false with the reason when it cannot), Tick
  // runs one logic tick (false once the run is over), End reports and
  // tears the battle down. Once, instead of Run.
  bool Begin(std::string& failure);
  bool Tick();
  PveBattleOutcome End();

  // While a battle built by Begin runs (until End): its world, for views
  // that only read it; null otherwise. The player's role and the logic
  // ticks run so far.
  TrustedLogic* World() const;
  Common::PlayerRole Player() const;
  int32_t Ticks() const;

  // The balance coefficients of the battle start (health, attack damage,
  // ability power) for the mission and powers.
  static void ApplyMobCoefficients(Common::BattleTopology& topology, const Common::MissionInfo& mission,
                                   int32_t targetPower, int32_t summPower, int32_t missionPower, int32_t tryIndex);
  // The digest of a result, star count and state digest.
  static std::string DigestOf(const Meta::BattleResult& result, int32_t stars, const std::string& stateDigest);

 private:
  class Battle;
  class ThreadedLogic;

  // `timeMs` below 0: the events' time is not known (no timeline entry).
  void Count(PVEEventEnumerable* events, int64_t timeMs);
  // The quests' stars, their list with the map's names, and the digest.
  void Finish(PveBattleOutcome& outcome) const;

  PveBattleStart mStart;
  PveHostOptions mOptions;
  bool mRan = false;
  bool mOtherContent = false;
  PveQuestStars mStars;
  std::vector<PveTimelineEntry> mScriptTimeline;
  std::unique_ptr<PVEExtTransportVoid> mChannel;
  std::unique_ptr<Battle> mBattle;
};

}  // namespace Shared::Battle::Trusted
