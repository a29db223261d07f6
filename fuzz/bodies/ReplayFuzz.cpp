#include "fuzz/bodies/ReplayFuzz.h"

#include <exception>
#include <vector>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/common/tick/TickRecords.h"
#include "core/Exceptions.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"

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

bool Content(const std::vector<uint8_t>& content, bool serverReplay) {
  try {
    ReplayLog log(content, serverReplay);
    // A log that exists was read to the end: every record is whole.
    for (const TickInfo& tick : log.ticks) {
      if (tick.stateData.has_value() != log.fullState) return false;
    }
    return true;
  } catch (const Shared::InvalidDataException&) {
    return true;
  }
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
  try {
    LoadReplayLogHelper::LoadReplayLog(std::vector<uint8_t>(data, data + size), false);
  } catch (const Shared::InvalidDataException&) {
  }
  return true;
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
      return Gzip(data + 1, size - 1);
  }
}

}  // namespace Shared::Battle::Common::Fuzz
