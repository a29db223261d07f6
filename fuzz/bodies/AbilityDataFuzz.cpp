/*
 * Loads one input twice, first as algorithm data and then as resource data, and reports whether
 * the checks on both held. Each half hands the bytes to its factory, loads everything, asks for
 * records by id and reads the rune values of those that exist. Algorithm records are also written,
 * read back and written again. The factories keep state between calls, so each half replaces its
 * input with an empty one before it returns.
 */
#include "fuzz/bodies/AbilityDataFuzz.h"

#include <memory>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using namespace Shared::Battle::Common;

// Every rune counts as active, so every influence is read.
class AllRunes final : public Shared::Battle::IActiveRunes {
 public:
  bool IsRuneEnabled(int32_t) const override { return true; }
};

// The record is taken by non-const reference because Serialize is called on it; callers holding a
// const record cast the const away.
template <class T>
std::vector<uint8_t> Written(T& record) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  record.Serialize(writer);
  return writer.ToArray();
}

// What a record writes reads back into a record that writes the same.
bool WritesBackAlike(const StaticDataType& row, const StaticData& record) {
  const std::vector<uint8_t> bytes = Written(const_cast<StaticData&>(record));
  // The reader gets a copy, so that bytes stays untouched for the final comparison.
  std::vector<uint8_t> copy = bytes;
  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(copy, 0, -1);
  std::shared_ptr<const StaticData> again = row.Read(reader);
  // The end-of-buffer check catches a reader that stops early, which equal output alone could
  // miss. The order matters too: again is tested for null before it is dereferenced.
  return again && reader.Reader.IsEndOfBuffer() && Written(const_cast<StaticData&>(*again)) == bytes;
}

// The pointer has to be one already converted to R, as the void* cast back adjusts nothing; both
// callers pass the result of a dynamic_cast to R. The values are dropped, since the point is that
// odd levels and a null rune set are survived.
template <class R>
void ReadRune(const void* record) {
  const auto* rune = static_cast<const R*>(record);
  static const AllRunes active;
  for (int32_t level : {-1, 0, 1, 1000}) {
    (void)rune->GetValue(&active, level);
    (void)rune->GetValue(nullptr, level);
  }
}

// Tries the record against each listed type in turn. A type that does not match does nothing, so a
// record that is no rune passes through unread.
template <class... R>
void ReadRunes(const StaticData& record) {
  ((dynamic_cast<const R*>(&record) ? ReadRune<R>(dynamic_cast<const R*>(&record)) : void()), ...);
}

template <class... R>
void ReadResourceRunes(const ResourceData& record) {
  ((dynamic_cast<const R*>(&record) ? ReadRune<R>(dynamic_cast<const R*>(&record)) : void()), ...);
}

bool RunAlgorithms(const uint8_t* data, size_t size) {
  // The provider is set before Instance() is asked for, the same order as in the clean-up at the
  // end.
  StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(std::vector<uint8_t>(data, data + size)));
  StaticDataFactory& factory = StaticDataFactory::Instance();
  factory.LoadAllStaticData();
  // A factory that is not inited after loading fails the run, but the lookups below still go on.
  bool ok = factory.IsInited();
  AlgorithmID alg, context;
  uint32_t flags = 0;
  for (int32_t ability : {0, 1, 100}) {
    (void)factory.GetAbilityAlgorithmId(ability, alg, context);
    (void)factory.GetAbilityFlags(ability, flags);
    (void)factory.GetAbilityName(ability);
  }
  (void)factory.GetAbilityId(uint16_t(1));
  (void)factory.GetAbilityId(std::string_view("A"));
  // The ids the file names, then a few it may not hold.
  std::vector<AlgorithmID> ids;
  if (const auto& all = factory.AllAlgorithms()) ids = *all;
  // Adds 6 x 3 = 18 ids to those from the file. An id that occurs twice is simply checked twice.
  for (int32_t typeId : {0, 1, 134, 137, 160, 161}) {
    for (int32_t dataId : {0, 1, 2}) ids.emplace_back(typeId, dataId);
  }
  for (AlgorithmID id : ids) {
    std::shared_ptr<const StaticData> record = factory.GetSData<StaticData>(id);
    // Compared before the null test, so an id without a record must also peek as null.
    if (factory.PeekSData<StaticData>(id) != record.get()) ok = false;
    if (!record) continue;
    const StaticDataType* row = StaticDataTypes::Instance().Find(id.TypeId());
    // A record whose type id has no row in the table is a failure, and the short circuit keeps the
    // null row from being used.
    if (row == nullptr || !WritesBackAlike(*row, *record)) ok = false;
    ReadRunes<BoolRuneStaticData, ByteRuneStaticData, IntRuneStaticData, FloatRuneStaticData, StringRuneStaticData,
              DeltaTimeRuneStaticData, Vector3RuneStaticData>(*record);
  }
  StaticDataFactory::SetDataProvider(nullptr);
  StaticDataFactory::Instance();
  return ok;
}

bool RunResources(const uint8_t* data, size_t size) {
  ResourceFactory::SetBlobData(std::vector<uint8_t>(data, data + size));
  ResourceFactory& factory = ResourceFactory::Instance();
  factory.LoadAllResourses();
  bool ok = factory.IsInited();
  // Covers 16 x 3 = 48 ids. The ok test sits in the outer loop, so after a failure the current
  // type's remaining data ids are still tried.
  for (int32_t typeId = 0; typeId <= 15 && ok; ++typeId) {
    for (int32_t dataId : {0, 1, 2}) {
      const ResourceID id(typeId, dataId);
      std::shared_ptr<const ResourceData> record = factory.Build<ResourceData>(id);
      if (factory.Peek<ResourceData>(id) != record.get()) ok = false;
      if (!record) continue;
      ReadResourceRunes<BoolRuneResourceData, ByteRuneResourceData, IntRuneResourceData, FloatRuneResourceData,
                        StringRuneResourceData, DeltaTimeRuneResourceData, Vector3RuneResourceData>(*record);
    }
  }
  ResourceFactory::SetBlobData(ResourceFactory::Bytes());
  ResourceFactory::Instance();
  return ok;
}

}  // namespace

bool RunAbilityData(const uint8_t* data, size_t size) {
  // Both results are stored before they are combined, so the resource half runs even when the
  // algorithm half has failed.
  const bool algorithms = RunAlgorithms(data, size);
  const bool resources = RunResources(data, size);
  return algorithms && resources;
}

}  // namespace Shared::Battle::Trusted::Fuzz
