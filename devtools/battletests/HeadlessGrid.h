#pragma once

// The test grids headless: a compiled content folder loaded once and read
// by every worker, and the asynchronous test and the balance room played
// over it by the grid runner, one battle per combination and seed, each in
// its own battle context on a worker. Their text (CSV rows or balance
// lines, then one statistics line per combination) is the same bytes for
// any number of workers at one clock: the clock stands in for the time of
// day in every row.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "core/collections/HashDictionary.h"
#include "core/time/DateTime.h"
#include "devtools/battletests/AsyncTestSettings.h"
#include "devtools/battletests/BalanceRoom.h"
#include "devtools/battletests/BattleGridRunner.h"
#include "devtools/battletests/GridShard.h"
#include "meta/database/ItemsDescriptions.h"

namespace Devtools::BattleTests {

// The content the grids play: the battle's data files, the missions with
// their maps, the unit descriptions, the AI templates and the item
// database. Read only once loaded; the process's battle factories read its
// blobs while it lives.
class HeadlessContent {
 public:
  // Null with `error` when the folder does not load or fails its check.
  static std::unique_ptr<HeadlessContent> Load(const std::filesystem::path& root, std::string& error);
  ~HeadlessContent();

  const Shared::Battle::Common::MissionInfo* Mission(const std::string& uid) const;
  // The mission's map, loaded with the content (null for an unknown one).
  const Shared::Battle::Common::IMapData* Map(const std::string& uid) const;
  // A copy of its own of the mission's map, for a worker: a battle indexes
  // its map's scenario as it reads it. Not thread-safe; null for an unknown
  // mission.
  std::unique_ptr<Shared::Battle::Common::IMapData> LoadMap(const std::string& uid);
  const Shared::Battle::Common::Descriptions& Descriptions() const { return *mDescriptions; }
  const Shared::CommonData::Yal::ItemsDescriptions& Items() const { return *mItems; }
  std::vector<const Shared::Battle::Common::AiTemplateDescData*> AiTemplates() const;
  // The fingerprint of what a grid on the mission reads: the battle's files
  // with the mission's map, and the item database the heroes come from.
  // Empty when one of them does not read.
  std::string Fingerprint(const std::string& missionUid) const;

 private:
  explicit HeadlessContent(const std::filesystem::path& root) : mProvider(root) {}

  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider;
  std::unique_ptr<Shared::Battle::Common::IMissionsData> mMissions;
  Shared::HashDictionary<std::string, std::unique_ptr<Shared::Battle::Common::IMapData>> mMaps;
  std::unique_ptr<Shared::Battle::Common::Descriptions> mDescriptions;
  std::unique_ptr<Shared::Battle::Common::AiTemplateDescContainer> mTemplates;
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> mItems;
};

struct HeadlessGridOptions {
  // Seeds played per combination, first to last.
  int32_t SeedFirst = 1;
  int32_t SeedLast = 1;
  // Workers (0: one per hardware thread).
  int32_t Jobs = 0;
  // The battles' clock and the rows' time.
  Shared::DateTime Clock = Shared::DateTime(2026, 1, 1, 0, 0, 0, 0, Shared::DateTimeKind::Utc);
  int64_t TimeLimitMs = 600000;
  // What schedules the battles on the workers (empty: the runner's threads).
  BattleGridRunner::Executor Executor;
  // Only the battles of shard ShardIndex of ShardCount (GridShard::Holds).
  int32_t ShardIndex = 0;
  int32_t ShardCount = 1;
};

struct HeadlessGridReport {
  // False when the grid was refused before any battle; Error names why.
  bool Started = false;
  std::string Error;
  // What was played: the grid's definition (without the input's digest,
  // which the caller knows), the content's fingerprint, the shard's
  // statistics and battles. The figures below are its text (the whole
  // grid's for shard 0 of 1).
  GridShard Shard;
  // The rows in grid and seed order (the CSV with its header, or the
  // balance lines after their empty first line).
  std::string Rows;
  // One line per combination.
  std::vector<std::string> Summary;
  std::vector<CombinationStatistics> Statistics;
  // Battles that could not be played, with their reasons.
  std::vector<std::string> Failures;
};

// The asynchronous test's grid over `seeds`: every battle of the preset
// with each seed. Refused, naming the fault, for a mission, hero, weapon
// or piece of equipment the content lacks, or enemy heroes on a mission
// without an enemy player.
HeadlessGridReport RunAsyncTestGrid(const AsyncTestSettings& settings, HeadlessContent& content,
                                    const HeadlessGridOptions& options);

// The balance room's list, each slot with every seed. Refused, naming the
// fault, for a mission or hero the content lacks or an empty or unknown
// slot.
HeadlessGridReport RunBalanceGrid(const BalanceRoomSettings& settings, HeadlessContent& content,
                                  const HeadlessGridOptions& options);

// A grid of the command line: `--async-test PRESET` or `--balance FILE`,
// with `--shard K/N` (Options) and `--out FILE`.
struct GridCommand {
  enum class Kind { AsyncTest, Balance };
  Kind What = Kind::AsyncTest;
  // A preset's file, or its name in PresetFolder; the balance list's file.
  std::string Input;
  std::filesystem::path PresetFolder;
  std::filesystem::path Content;
  HeadlessGridOptions Options;
  // Where the shard goes (empty: the text on `out`).
  std::filesystem::path Out;
};

// Runs the command's grid: its rows, an empty line and the statistics
// lines on `out`, refusals and failed battles on `err`. The exit code: 0
// every battle played, 1 some could not be, 3 a preset, list or content
// that does not read or cannot be played. With an Out file the shard is
// written there instead and one line on `out` says so; the exit code is
// then 0 once the file is written, whatever its battles did (the merge
// tells), and 2 when it cannot be written.
int RunGridCommand(const GridCommand& command, std::FILE* out, std::FILE* err);

// `--merge FILE...`: the shard files of one grid merged, printed as one
// run of the whole grid prints it (the same bytes on `out`, the same
// failure lines on `err`, the same exit code). 3, with one line naming the
// files or shards at fault, for a file that is not a whole shard of this
// version, shards of other grids, content or counts, a shard given twice
// or one missing.
int RunMergeCommand(const std::vector<std::string>& files, std::FILE* out, std::FILE* err);

// "A-B" or "A" (whole numbers, A at most B) as the first and last seed.
bool ParseSeedRange(const std::string& text, int32_t& first, int32_t& last);

}  // namespace Devtools::BattleTests
