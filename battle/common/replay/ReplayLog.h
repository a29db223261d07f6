#pragma once

// A battle replay: a head with what rebuilds the battle (seed, mission,
// mode, teams, the players' heroes), an optional client extension, then
// records by kind byte (2 trusted tick, 1 client record, any other a PvE
// record), all in one gzip file.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/entities/EntityTypes.h"
#include "battle/common/replay/LogWriters.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/tick/TickRecords.h"
#include "core/time/Time.h"

namespace Shared::Battle::Common {

// The head's commit text names the build and, for a battle played from a
// content folder, the content's fingerprint: "client content=<32 hex>". The
// head's layout stays as every reader knows it; a replay of other content
// is told by its text before a tick is played.
// The battle's time limit rides in the same text, before the fingerprint:
// "client time-limit=600000 content=<32 hex>".
struct ReplayBuildText {
  static constexpr const char* CONTENT_KEY = " content=";
  static constexpr const char* TIME_LIMIT_KEY = " time-limit=";
  // `build`, with the time limit (milliseconds; none for 0 or less) and the
  // fingerprint when there are.
  static std::string Compose(const std::string& build, const std::string& contentFingerprint,
                             int64_t timeLimitMs = 0);
  // The fingerprint the text carries; empty when it carries none.
  static std::string ContentFingerprint(const std::string& commitSha);
  // The time limit the text carries, in milliseconds: none when it carries
  // none, -1 when what it carries is no positive number.
  static std::optional<int64_t> TimeLimitMs(const std::string& commitSha);
};

class ReplayWriterHelper {
 public:
  // The head in one Write; the creation time from the UTC clock, commit
  // string and full-state flag from the writer.
  static void WriteHead(ILogWriter& logWriter, int32_t rndSeed, int64_t battleId, const std::string& missionId,
                        BattleMode battleMode, BattleScriptType scriptType, MatchMakerBasketType basketType,
                        BattleTopology& topology, PlayerDataSet& dataSet);
  // The same with a given creation time (seconds since 1970-01-01 UTC).
  static void WriteHead(ILogWriter& logWriter, int32_t createdTime, int32_t rndSeed, int64_t battleId,
                        const std::string& missionId, BattleMode battleMode, BattleScriptType scriptType,
                        MatchMakerBasketType basketType, BattleTopology& topology, PlayerDataSet& dataSet);
  static void WriteExtraUntrustedHed(ILogWriter& logWriter, DeltaTime predictionLimit, float predictionErrorLimit);
};

class ReplayRecordStream;

// A replay: read at once (either every record is read or the read fails
// with Shared::InvalidDataException and no log exists), or streamed from its
// file (LoadReplayLogHelper::OpenReplayLog): the file was read through once
// and found whole, and its records come in again as the battle takes them,
// so that only the records about to be taken are held.
class ReplayLog {
 public:
  // Parses the uncompressed content.
  ReplayLog(const std::vector<uint8_t>& data, bool isServerReplay);
  ~ReplayLog();
  ReplayLog(const ReplayLog&) = delete;
  ReplayLog& operator=(const ReplayLog&) = delete;

  std::string commitSha;
  bool fullState = false;
  int32_t createdTime = 0;
  int32_t rndSeed = 0;
  int64_t battleId = 0;
  std::string missionId;
  BattleMode battleMode = BattleMode::AsyncPVE;
  BattleScriptType scriptType = BattleScriptType::Basic_1x1;
  MatchMakerBasketType basketType = MatchMakerBasketType::Common;
  std::unique_ptr<BattleTopology> battleTopology;
  std::unique_ptr<PlayerDataSet> dataSet;
  std::deque<TickInfo> ticks;
  std::deque<PVETickInfo> pveTicks;
  DeltaTime predictionLimit;
  float predictionErrorLimit = 0.0f;
  bool hasClientExtension = false;
  std::vector<TickInfoUntrusted> ticksUntrusted;

  // The fingerprint of the content the battle was recorded with; empty when
  // the head names none.
  std::string ContentFingerprint() const { return ReplayBuildText::ContentFingerprint(commitSha); }
  // The time limit the battle was recorded under, in milliseconds; none
  // when the head names none.
  std::optional<int64_t> TimeLimitMs() const {
    const std::optional<int64_t> limit = ReplayBuildText::TimeLimitMs(commitSha);
    return limit && *limit > 0 ? limit : std::nullopt;
  }

  // A streamed log brings its next trusted tick record (FetchTick) or PvE
  // record (FetchPveTick) into `ticks` or `pveTicks` when that holds none,
  // queueing the records of other kinds it reads on the way; a log read
  // whole holds them all already. Shared::InvalidDataException when the file
  // no longer reads as it did.
  void FetchTick();
  void FetchPveTick();
  // Trusted tick records not taken yet, those still in the file included.
  size_t TicksLeft() const;
  bool IsStreamed() const { return mStream != nullptr; }

 private:
  friend class LoadReplayLogHelper;
  ReplayLog() = default;
  template <class Reader>
  void ReadHead(Reader& reader, bool isServerReplay);
  // One record of any kind into its queue; its kind byte.
  template <class Reader>
  uint8_t ReadRecord(Reader& reader);
  // Reads streamed records until `done` holds or the records end.
  template <class Done>
  void Pull(Done&& done);

  std::unique_ptr<ReplayRecordStream> mStream;
  // Of a streamed log: the trusted tick records of the file and how many
  // came in so far.
  size_t mStreamTicks = 0;
  size_t mTicksIn = 0;
};

// What a streamed replay may hold, from its own head: the time limit its
// text names (or the default for a head that names none, a replay recorded
// before they carried one) bounds its ticks and its inflated bytes.
struct ReplayStreamLimits {
  int64_t DefaultTimeLimitMs = 600000;
  // A head naming a longer limit is refused.
  int64_t LongestTimeLimitMs = 3600000;
};

class LoadReplayLogHelper {
 public:
  // The largest content a replay may inflate to.
  static constexpr size_t MAX_CONTENT = size_t(1) << 30;
  // What one battle's replay may hold: the head (teams and heroes) and one
  // trusted tick record of 50 ms per tick with a world snapshot of about a
  // hundred units. A file that inflates past that for its time limit is no
  // replay of such a battle, and is refused as soon as it gets there.
  static constexpr size_t MAX_HEAD_CONTENT = size_t(1) << 20;
  static constexpr size_t MAX_TICK_CONTENT = size_t(16) << 10;
  static constexpr int64_t TICK_MS = 50;
  // The bound for a battle of `timeLimitMs` of logic time.
  static size_t MaxContentFor(int64_t timeLimitMs);

  // Reads and inflates the file in blocks of 16384 bytes, then parses it.
  // A stream cut after a whole record (a battle that stopped while
  // writing) is read up to there. Missing files raise Shared::IOException;
  // damaged content Shared::InvalidDataException.
  static std::unique_ptr<ReplayLog> LoadReplayLog(const std::string& replayPath, bool isServerReplay,
                                                  size_t maxContent = MAX_CONTENT);
  // The same over compressed bytes in memory.
  static std::unique_ptr<ReplayLog> LoadReplayLog(const std::vector<uint8_t>& compressed, bool isServerReplay,
                                                  size_t maxContent = MAX_CONTENT);

  // A streamed log of the file: the head is read first, then every record
  // once, in a stream that holds no more than one record's bytes at a time,
  // and refused (Shared::InvalidDataException) as soon as it holds more
  // ticks or inflates to more bytes than a battle of the head's time limit
  // writes (MaxContentFor), when a record does not read, and when the file
  // ends before its gzip trailer or is empty; then the records come in again
  // as they are taken. The log's battle plays under PlayTimeLimitMs.
  // Shared::IOException when the file cannot be opened.
  static std::unique_ptr<ReplayLog> OpenReplayLog(const std::string& replayPath, bool isServerReplay,
                                                  const ReplayStreamLimits& limits = {});
  // The time limit a replay's battle plays under: its own, else the default.
  static int64_t PlayTimeLimitMs(const ReplayLog& log, const ReplayStreamLimits& limits = {});
  // The largest record a stream takes (a tick's record of a hundred units
  // is some 20 KiB).
  static constexpr size_t MAX_RECORD = MAX_HEAD_CONTENT;
  // The records of other kinds a streamed log keeps ahead of the one asked
  // for, in bytes: no battle writes its kinds this far apart.
  static constexpr size_t MAX_QUEUED = size_t(8) << 20;
};

}  // namespace Shared::Battle::Common
