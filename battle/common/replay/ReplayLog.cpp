#include "battle/common/replay/ReplayLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/time/DateTime.h"
#include "core/time/UnixTime.h"
#include "serializer/binary/DataReader.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/tools/GzipStream.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::TimeExtensions;
using Serializer::Extensions::Pool::DataWriterWithPool;

namespace {

void WriteWhole(ILogWriter& logWriter, const DataWriterWithPool& writer) {
  int32_t size = 0;
  const std::vector<uint8_t>& buffer = writer.Writer.ShowByteDataUnsafe(size);
  logWriter.Write(buffer.data(), 0, size);
}

}  // namespace

std::string ReplayBuildText::Compose(const std::string& build, const std::string& contentFingerprint) {
  if (contentFingerprint.empty()) return build;
  return build + CONTENT_KEY + contentFingerprint;
}

std::string ReplayBuildText::ContentFingerprint(const std::string& commitSha) {
  const size_t at = commitSha.rfind(CONTENT_KEY);
  if (at == std::string::npos) return {};
  const std::string value = commitSha.substr(at + std::strlen(CONTENT_KEY));
  if (value.size() != 32) return {};
  for (char c : value) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  return value;
}

void ReplayWriterHelper::WriteHead(ILogWriter& logWriter, int32_t rndSeed, int64_t battleId,
                                   const std::string& missionId, BattleMode battleMode, BattleScriptType scriptType,
                                   MatchMakerBasketType basketType, BattleTopology& topology, PlayerDataSet& dataSet) {
  WriteHead(logWriter, UnixTime::DateTimeToUnixTime(DateTime::UtcNow()), rndSeed, battleId, missionId, battleMode,
            scriptType, basketType, topology, dataSet);
}

void ReplayWriterHelper::WriteHead(ILogWriter& logWriter, int32_t createdTime, int32_t rndSeed, int64_t battleId,
                                   const std::string& missionId, BattleMode battleMode, BattleScriptType scriptType,
                                   MatchMakerBasketType basketType, BattleTopology& topology, PlayerDataSet& dataSet) {
  Serializer::ModelFactory factory;
  DataWriterWithPool writer(factory);
  std::string commit = logWriter.CommitSHA();
  writer.Add(commit);
  bool fullState = logWriter.FullState();
  writer.Add(fullState);
  writer.Add(createdTime);
  writer.Add(rndSeed);
  writer.Add(battleId);
  std::string mission = missionId;
  writer.Add(mission);
  EnumTypesExtensions::AddEnumByte(writer, battleMode);
  EnumTypesExtensions::AddEnumByte(writer, scriptType);
  uint8_t basket = uint8_t(basketType);
  writer.Add(basket);
  // The two models are lent to the writer, which only reads them.
  {
    std::unique_ptr<BattleTopology> lent(&topology);
    Shared::ScopeExit giveBack([&lent] { (void)lent.release(); });
    if (!writer.Add(lent)) throw Shared::InvalidOperationException("Can't write the battle topology of the replay head");
  }
  {
    std::unique_ptr<PlayerDataSet> lent(&dataSet);
    Shared::ScopeExit giveBack([&lent] { (void)lent.release(); });
    if (!writer.Add(lent)) throw Shared::InvalidOperationException("Can't write the players of the replay head");
  }
  WriteWhole(logWriter, writer);
}

void ReplayWriterHelper::WriteExtraUntrustedHed(ILogWriter& logWriter, DeltaTime predictionLimit,
                                                float predictionErrorLimit) {
  DataWriterWithPool writer;
  TimeExtensions::AddDeltaTime(writer, predictionLimit);
  writer.Add(predictionErrorLimit);
  WriteWhole(logWriter, writer);
}

ReplayLog::ReplayLog(const std::vector<uint8_t>& data, bool isServerReplay) {
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(data, 0, int32_t(data.size()));
  try {
    reader.Add(commitSha);
    reader.Add(fullState);
    reader.Add(createdTime);
    reader.Add(rndSeed);
    reader.Add(battleId);
    reader.Add(missionId);
    EnumTypesExtensions::AddEnumByte(reader, battleMode);
    EnumTypesExtensions::AddEnumByte(reader, scriptType);
    uint8_t basket = 0;
    reader.Add(basket);
    basketType = MatchMakerBasketType(basket);
    if (!reader.Add(battleTopology) || battleTopology == nullptr) {
      throw Shared::InvalidDataException("The replay head has no battle topology");
    }
    if (!reader.Add(dataSet) || dataSet == nullptr) throw Shared::InvalidDataException("The replay head has no players");
    if (battleMode == BattleMode::SyncPVP && !isServerReplay) {
      TimeExtensions::AddDeltaTime(reader, predictionLimit);
      reader.Add(predictionErrorLimit);
      hasClientExtension = true;
    }
    while (!reader.IsEndOfBuffer()) {
      uint8_t kind = 0;
      reader.Add(kind);
      if (kind == ReplayRecordKind::TrustedTick) {
        ticks.emplace_back(fullState, reader);
      } else if (kind == ReplayRecordKind::ClientRecord) {
        ticksUntrusted.emplace_back(reader);
      } else {
        pveTicks.emplace_back(reader);
      }
    }
  } catch (const Shared::InvalidDataException&) {
    throw;
  } catch (const std::exception& e) {
    throw Shared::InvalidDataException(std::string("Damaged replay content: ") + e.what());
  }
}

size_t LoadReplayLogHelper::MaxContentFor(int64_t timeLimitMs) {
  if (timeLimitMs < 0) timeLimitMs = 0;
  const uint64_t ticks = uint64_t(timeLimitMs / TICK_MS) + 1;
  const uint64_t bound = uint64_t(MAX_HEAD_CONTENT) + ticks * uint64_t(MAX_TICK_CONTENT);
  return bound < uint64_t(MAX_CONTENT) ? size_t(bound) : MAX_CONTENT;
}

std::unique_ptr<ReplayLog> LoadReplayLogHelper::LoadReplayLog(const std::string& replayPath, bool isServerReplay,
                                                              size_t maxContent) {
  std::FILE* file = std::fopen(replayPath.c_str(), "rb");
  if (file == nullptr) throw Shared::IOException("Can't open the replay " + replayPath + ": " + std::strerror(errno));
  Serializer::Tools::GzipStreamInflater inflater(maxContent);
  try {
    uint8_t block[16384];
    for (;;) {
      const size_t read = std::fread(block, 1, sizeof(block), file);
      if (read > 0) inflater.Feed(block, read);
      if (read < sizeof(block)) {
        if (std::ferror(file)) throw Shared::IOException("Can't read the replay " + replayPath);
        break;
      }
    }
  } catch (...) {
    std::fclose(file);
    throw;
  }
  std::fclose(file);
  return std::make_unique<ReplayLog>(inflater.Output(), isServerReplay);
}

std::unique_ptr<ReplayLog> LoadReplayLogHelper::LoadReplayLog(const std::vector<uint8_t>& compressed,
                                                              bool isServerReplay, size_t maxContent) {
  Serializer::Tools::GzipStreamInflater inflater(maxContent);
  for (size_t at = 0; at < compressed.size(); at += 16384) {
    const size_t n = compressed.size() - at < 16384 ? compressed.size() - at : 16384;
    inflater.Feed(compressed.data() + at, n);
  }
  return std::make_unique<ReplayLog>(inflater.Output(), isServerReplay);
}

}  // namespace Shared::Battle::Common
