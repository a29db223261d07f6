#pragma once

// A battle replay: a head with what rebuilds the battle (seed, mission,
// mode, teams, the players' heroes), an optional client extension, then
// records by kind byte (2 trusted tick, 1 client record, any other a PvE
// record), all in one gzip file.

#include <cstdint>
#include <deque>
#include <memory>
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
struct ReplayBuildText {
  static constexpr const char* CONTENT_KEY = " content=";
  // `build`, with the fingerprint when there is one.
  static std::string Compose(const std::string& build, const std::string& contentFingerprint);
  // The fingerprint the text carries; empty when it carries none.
  static std::string ContentFingerprint(const std::string& commitSha);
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

// A whole replay, read at once: either every record is read or the read
// fails with Shared::InvalidDataException and no log exists.
class ReplayLog {
 public:
  // Parses the uncompressed content.
  ReplayLog(const std::vector<uint8_t>& data, bool isServerReplay);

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
};

}  // namespace Shared::Battle::Common
