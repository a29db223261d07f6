#pragma once

// The bases of the two kinds of ability data record: StaticData, a logic
// record of "algorithms.bytes", and ResourceData, a presentation record of
// "resources.bytes". A record's one Serialize both writes and reads it: its
// base's fields first, then its own in stored order. A record is built by
// default construction followed by Serialize in reading mode (Read below),
// and nested records are reference models behind a presence byte.
//
// Records keep their fields as public members under their own names and
// are read-only once loaded: the factories hand them out as pointers to
// const. A record's interface in the data tool's sense is its set of
// public fields and the few derived properties declared with it.
//
// The marker attributes of the data-authoring tool are kept as the small
// descriptive types at the end; nothing of the client reads them.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle::Common {

class IStaticData {
 public:
  virtual ~IStaticData() = default;
  virtual void Dispose() = 0;
};

class IResourceData {
 public:
  virtual ~IResourceData() = default;
  virtual void Dispose() = 0;
};

class StaticData : public IStaticData, public Serializer::IDataStruct {
 public:
  StaticData() = default;
  // Writes or reads nothing.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void Dispose() override {}
};

class ResourceData : public IResourceData, public Serializer::IDataStruct {
 public:
  ResourceData() = default;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void Dispose() override {}
};

// A record of type T read from `src`: null when its Serialize fails; a
// read past the end of the stream raises, as the stream does.
template <class T>
  requires std::derived_from<T, Serializer::IDataStruct>
std::unique_ptr<T> ReadRecord(Serializer::IBinarySerializer& src) {
  auto record = std::make_unique<T>();
  if (!record->Serialize(src)) return nullptr;
  return record;
}

// Stored forms shared by the record classes (enumerations go through
// Serializer::Extensions::EnumTypesExtensions).
namespace StorageForms {

// A nested record behind its presence byte; false when it failed.
template <class T>
bool AddNested(Serializer::IBinarySerializer& dst, std::unique_ptr<T>& record) {
  return dst.Add(record);
}

}  // namespace StorageForms

}  // namespace Shared::Battle::Common
