#include "fuzz/bodies/SpawnRecordsFuzz.h"

#include <exception>
#include <memory>
#include <vector>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/entities/UnitDataConstructors.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

Serializer::ModelWrapperFactory& Models() {
  static const std::unique_ptr<Serializer::ModelWrapperFactory> factory = [] {
    Common::RegisterCommonSyncModels();
    RegisterImpactModels();
    RegisterUnitDataConstructorModels();
    return P2PSyncModels::ConstructModelFactory();
  }();
  return *factory;
}

// Reads the record from the bytes; true when it read whole. Bytes that end
// early raise in the reader.
template <class T>
bool ReadWhole(T& record, const uint8_t* data, size_t size) {
  Serializer::DataReader reader(Models(), nullptr);
  reader.Reader.Reset(data, int32_t(size), 0, int32_t(size));
  try {
    return record.Serialize(reader) && reader.IsEndOfBuffer();
  } catch (const std::exception&) {
    return false;
  }
}

template <class T>
bool Write(T& record, std::vector<uint8_t>& out) {
  Serializer::DataWriter writer(Models());
  if (!record.Serialize(writer)) return false;
  out = writer.ToArray();
  return true;
}

// What read whole writes back in no more bytes than it read; a byte that
// reads loosely (a bool of 7, a null index other than -1, a length in an
// overlong varint) comes back in its plain form, which then reads and writes
// the very same bytes.
template <class T>
bool WritesBackTheSame(T& record, size_t size) {
  std::vector<uint8_t> written;
  if (!Write(record, written) || written.size() > size) return false;
  T again;
  std::vector<uint8_t> rewritten;
  return ReadWhole(again, written.data(), written.size()) && Write(again, rewritten) && rewritten == written;
}

}  // namespace

bool RunSpawnRecords(const uint8_t* data, size_t size, bool* whole) {
  if (whole != nullptr) *whole = false;
  if (size == 0 || size > (1u << 16)) return true;
  const bool dynamic = (data[0] & 1) != 0;
  const uint8_t* bytes = data + 1;
  const size_t count = size - 1;
  if (dynamic) {
    UnitDynamicDataConstructor record;
    if (!ReadWhole(record, bytes, count)) return true;
    if (whole != nullptr) *whole = true;
    return WritesBackTheSame(record, count);
  }
  UnitStaticDataConstructor record;
  if (!ReadWhole(record, bytes, count)) return true;
  if (whole != nullptr) *whole = true;
  Common::UnitDataStatic* unit = record.Construct();
  const bool same = unit->DescriptionId() == record.DescriptionId() && unit->Role() == record.Role();
  unit->Release();
  return same && WritesBackTheSame(record, count);
}

}  // namespace Shared::Battle::Trusted::Fuzz
