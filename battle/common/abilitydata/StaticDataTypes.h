#pragma once

// The record kinds of "algorithms.bytes": for each algorithm type id (1 to
// 160) the record class that reads it and the data table of the file that
// holds it. Several type ids share one class and one table (they differ
// only in the run-time object made of the record), so (5, n) and (6, n)
// are one stored record read into two objects.
//
// Each record family adds its rows in a registration function of its own
// (beside its record classes), called once from StaticDataTypes.cpp when
// the table is first used; the table is read-only from then on.

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "battle/common/abilitydata/StaticData.h"
#include "core/TypeName.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

// A record of the row's class read from the stream; null when its
// Serialize fails (a read past the stream raises, as the stream does).
using StaticDataReader = std::shared_ptr<const StaticData> (*)(Serializer::IBinarySerializer& src);
// A default record of the row's class (for writers of data and tests).
using StaticDataMaker = std::unique_ptr<StaticData> (*)();

namespace StaticDataDetail {

// A record ends when its last holder lets it go: it is disposed, then freed.
struct DisposeAndDelete {
  void operator()(StaticData* record) const {
    record->Dispose();
    delete record;
  }
};

template <class T>
std::shared_ptr<const StaticData> Read(Serializer::IBinarySerializer& src) {
  std::shared_ptr<T> record(new T(), DisposeAndDelete{});
  if (!record->Serialize(src)) return nullptr;
  return record;
}

template <class T>
std::unique_ptr<StaticData> Make() {
  return std::make_unique<T>();
}

}  // namespace StaticDataDetail

struct StaticDataType {
  // 0: the type id has no row.
  int32_t DataTypeId = 0;
  StaticDataReader Read = nullptr;
  StaticDataMaker Make = nullptr;
  // The record class's printed name.
  const std::string* ClassName = nullptr;
};

class StaticDataTypes {
 public:
  static constexpr int32_t MIN_TYPE_ID = 1;
  static constexpr int32_t MAX_TYPE_ID = 160;

  // The table, filled by every family on first use.
  static const StaticDataTypes& Instance();

  // The row of a type id; null outside 1 to 160 and for an id without one.
  const StaticDataType* Find(int32_t typeId) const {
    if (typeId < MIN_TYPE_ID || typeId > MAX_TYPE_ID) return nullptr;
    const StaticDataType& row = mRows[size_t(typeId)];
    return row.Read ? &row : nullptr;
  }
  int32_t Count() const;

  // The record class T under data table `dataTypeId` for each of `typeIds`.
  // A type id outside 1 to 160 or given a row before is logged and left out.
  template <class T>
    requires std::derived_from<T, StaticData>
  void Add(int32_t dataTypeId, std::initializer_list<int32_t> typeIds) {
    for (int32_t typeId : typeIds) {
      Set(typeId, StaticDataType{dataTypeId, &StaticDataDetail::Read<T>, &StaticDataDetail::Make<T>, &Shared::TypeName<T>()});
    }
  }

 private:
  StaticDataTypes() = default;
  void Set(int32_t typeId, StaticDataType row);

  std::array<StaticDataType, size_t(MAX_TYPE_ID) + 1> mRows{};
};

// The families' registrations (each beside its record classes).
void RegisterRuneStaticDataTypes(StaticDataTypes& table);
void RegisterPredicateStaticDataTypes(StaticDataTypes& table);
void RegisterValueStaticDataTypes(StaticDataTypes& table);
void RegisterAbilityStaticDataTypes(StaticDataTypes& table);
void RegisterAlgorithmStaticDataTypes(StaticDataTypes& table);
void RegisterDispatchStaticDataTypes(StaticDataTypes& table);
void RegisterStatusStaticDataTypes(StaticDataTypes& table);
void RegisterSlotOperationStaticDataTypes(StaticDataTypes& table);
void RegisterDynamicDataStaticDataTypes(StaticDataTypes& table);

}  // namespace Shared::Battle::Common
