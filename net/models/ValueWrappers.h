#pragma once

// One-field models that let a request or a reply carry a single value, and
// the name-value pair list. Each writes its one field with the serializer's
// element of its width.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/collections/HashDictionary.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Protocol {

#define SHARED_PROTOCOL_OBJECT_VALUE(Name, Type, Init)                   \
  class Name final : public Serializer::IDataStruct {                    \
   public:                                                               \
    Name() = default;                                                    \
    explicit Name(Type v) : value(std::move(v)) {}                       \
    bool Serialize(Serializer::IBinarySerializer& dst) override;         \
    std::string ToString() const;                                        \
    Type value Init;                                                     \
  }

SHARED_PROTOCOL_OBJECT_VALUE(ObjectValueChar, char16_t, = 0);
SHARED_PROTOCOL_OBJECT_VALUE(ObjectValueFloat, float, = 0.0f);
SHARED_PROTOCOL_OBJECT_VALUE(ObjectValueDouble, double, = 0.0);
SHARED_PROTOCOL_OBJECT_VALUE(ObjectValueShort, int16_t, = 0);
SHARED_PROTOCOL_OBJECT_VALUE(ObjectValueByte, uint8_t, = 0);
SHARED_PROTOCOL_OBJECT_VALUE(ObjectValueLong, int64_t, = 0);
SHARED_PROTOCOL_OBJECT_VALUE(ObjectValueBoolean, bool, = false);
SHARED_PROTOCOL_OBJECT_VALUE(ObjectValueInt, int32_t, = 0);
// Null and empty are kept apart.
SHARED_PROTOCOL_OBJECT_VALUE(ObjectValueString, std::optional<std::string>, );

#undef SHARED_PROTOCOL_OBJECT_VALUE

class ObjectValueShortArray final : public Serializer::IDataStruct {
 public:
  ObjectValueShortArray() = default;
  explicit ObjectValueShortArray(std::optional<std::vector<int16_t>> v) : value(std::move(v)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  std::optional<std::vector<int16_t>> value;
};

class NameValueData final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  std::optional<std::string> Name;
  std::optional<std::string> Value;
};

class NameValueDataContainer final : public Serializer::IDataStruct {
 public:
  using Pairs = std::vector<std::unique_ptr<NameValueData>>;

  // The pairs as an array of nested models.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // One pair per entry, in the dictionary's order; null or empty gives an
  // empty array.
  void SetData(const Shared::HashDictionary<std::string, std::string>* data);

  std::optional<Pairs> Data;
};

}  // namespace Shared::Protocol
