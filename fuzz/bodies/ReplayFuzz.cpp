#include "fuzz/bodies/ReplayFuzz.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/common/tick/TickRecords.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "core/Exceptions.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Common::Fuzz {

namespace {

void EnsureModels() {
  static const bool done = [] {
    RegistrateProtoModelsHelper::RegistrateProtoModels();
    RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    return true;
  }();
  (void)done;
}

// The most trusted ticks of one log replayed into a world.
constexpr size_t MAX_REPLAY_TICKS = 48;

// Replays the log's trusted ticks into a small world seeded from its head,
// with a hero its first player steers and a unit of the other team: every
// record is consumed, whatever its commands, connects and snapshots hold.
bool ReplayIntoWorld(ReplayLog& log) {
  if (log.ticks.empty()) return true;
  while (log.ticks.size() > MAX_REPLAY_TICKS) log.ticks.pop_back();
  using Testing::Trusted::TrustedWorldRig;
  using Trusted::ReplayReadTransportWrapper;
  const PlayerRole player(2, 0);
  Testing::Trusted::RigOptions options;
  options.seed = log.rndSeed;
  ReplayReadTransportWrapper* wrapper = nullptr;
  options.layer = [&log, &wrapper, player](ITrustedSideTransport& pipe) {
    auto layer = std::make_unique<ReplayReadTransportWrapper>(log, player, pipe);
    wrapper = layer.get();
    return layer;
  };
  TrustedWorldRig rig(std::move(options));
  wrapper->Init(*rig.World);
  auto* hero = rig.Spawn(EntityId(5), player, UnitClassType::Hero, Geom2d::Vector(0, 0));
  if (hero != nullptr) {
    rig.World->ClientDB().GetPlayerRoleControlledHeroSet(player)->Registrate(hero);
    hero->Data()->ControlComponent()->SetControlledBy(WorldType::Untrusted);
  }
  rig.Spawn(EntityId(6), PlayerRole(3, 0), UnitClassType::Minion, Geom2d::Vector(3, 0));
  const size_t ticks = log.ticks.size();
  for (size_t i = 0; i < ticks && !rig.World->IsFinished(); ++i) rig.Tick();
  return rig.World->IsFinished() || log.ticks.empty();
}

bool Content(const std::vector<uint8_t>& content, bool serverReplay) {
  std::unique_ptr<ReplayLog> log;
  try {
    log = std::make_unique<ReplayLog>(content, serverReplay);
  } catch (const Shared::InvalidDataException&) {
    return true;
  }
  // A log that exists was read to the end: every record is whole.
  for (const TickInfo& tick : log->ticks) {
    if (tick.stateData.has_value() != log->fullState) return false;
  }
  return ReplayIntoWorld(*log);
}

std::vector<uint8_t> WriteBlock(UntrustedLogicTickData& block, bool& ok) {
  Serializer::ModelFactory factory;
  Serializer::DataWriter writer(factory);
  std::unique_ptr<UntrustedLogicTickData> lent(&block);
  ok = writer.Add(lent);
  (void)lent.release();
  return writer.ToArray();
}

Serializer::ModelRef<UntrustedLogicTickData> ReadBlock(const std::vector<uint8_t>& bytes) {
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  Serializer::ModelRef<UntrustedLogicTickData> block;
  try {
    if (!reader.Add(block)) block = nullptr;
  } catch (const std::exception&) {
    block = nullptr;
  }
  return block;
}

// Reads a block; one that reads writes out, and what it writes reads back
// and writes the same bytes again.
bool Block(const std::vector<uint8_t>& bytes) {
  Serializer::ModelRef<UntrustedLogicTickData> block = ReadBlock(bytes);
  if (block) {
    bool ok = false;
    const std::vector<uint8_t> first = WriteBlock(*block, ok);
    if (!ok) return false;
    Serializer::ModelRef<UntrustedLogicTickData> again = ReadBlock(first);
    if (!again) return false;
    const std::vector<uint8_t> second = WriteBlock(*again, ok);
    if (!ok || second != first) return false;
  }
  // The same bytes as one client's blocks.
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  try {
    ClientInfo info;
    info.Serialize(reader);
  } catch (const std::exception&) {
  }
  return true;
}

bool Gzip(const uint8_t* data, size_t size) {
  std::unique_ptr<ReplayLog> log;
  try {
    log = LoadReplayLogHelper::LoadReplayLog(std::vector<uint8_t>(data, data + size), false);
  } catch (const Shared::InvalidDataException&) {
    return true;
  }
  return ReplayIntoWorld(*log);
}

// The bytes as a replay file read in a stream: it opens (the whole file read
// through once) or is refused; an opened log hands out exactly the trusted
// ticks it counted, and then nothing.
bool Streamed(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const std::string path =
      (fs::temp_directory_path() / ("replay-stream-fuzz-" + std::to_string(::getpid()) + ".replay.zip")).string();
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return true;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  ReplayStreamLimits limits;
  // Short battles keep each input's bound small.
  limits.DefaultTimeLimitMs = 5000;
  limits.LongestTimeLimitMs = 5000;
  std::unique_ptr<ReplayLog> log;
  try {
    log = LoadReplayLogHelper::OpenReplayLog(path, false, limits);
  } catch (const Shared::InvalidDataException&) {
    return true;
  }
  const size_t counted = log->TicksLeft();
  size_t taken = 0;
  for (;;) {
    log->FetchTick();
    if (log->ticks.empty()) break;
    log->ticks.pop_front();
    ++taken;
    if (log->TicksLeft() != counted - taken) return false;
    log->FetchPveTick();
    if (!log->pveTicks.empty()) log->pveTicks.pop_front();
  }
  return taken == counted && log->TicksLeft() == 0;
}

}  // namespace

bool RunReplay(const uint8_t* data, size_t size) {
  EnsureModels();
  if (size == 0) return true;
  const uint8_t mode = data[0];
  const std::vector<uint8_t> rest(data + 1, data + size);
  switch (mode % 3) {
    case 0:
      return Content(rest, (mode & 4) != 0);
    case 1:
      return Block(rest);
    default:
      return (mode & 8) != 0 ? Streamed(data + 1, size - 1) : Gzip(data + 1, size - 1);
  }
}

}  // namespace Shared::Battle::Common::Fuzz
