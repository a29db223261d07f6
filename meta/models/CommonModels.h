#pragma once

// The shared request and answer pieces of the meta protocol: the answer that
// closes with a one-byte result code, the two gift requests and the small
// range value. The field-less EmptyRequest and EmptyResponse are the
// network stack's (net/models/EmptyModels.h).

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "meta/models/ItemUpdates.h"
#include "net/models/EmptyModels.h"

namespace Shared::ArvMeta {

// An answer with a result code, written as one byte after the fields of a
// derived answer.
template <class TResult>
class Response : public Serializer::IDataStruct {
  static_assert(std::is_enum_v<TResult>, "TResult is a result-code enumeration");

 public:
  Response() = default;
  explicit Response(TResult result) : Result(result) {}

  TResult Result{};

  bool Serialize(Serializer::IBinarySerializer& dst) override {
    uint8_t raw = static_cast<uint8_t>(Result);
    dst.Add(raw);
    Result = static_cast<TResult>(raw);
    return true;
  }
};

class GiveSingleGiftRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class GiveSingleGiftRequest::Response final : public Serializer::IDataStruct {
 public:
  std::vector<ItemIdWithCount> GivenItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta

namespace Shared::ArvMeta::Items {

class GiveItemRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, AlreadyHas = 1, NotFound = 2 };
  class Response;

  GiveItemRequest() = default;
  GiveItemRequest(int16_t itemDescId, int32_t count) : ItemDescId(itemDescId), Count(count) {}

  int16_t ItemDescId = 0;
  int32_t Count = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class GiveItemRequest::Response final : public Shared::ArvMeta::Response<GiveItemRequest::ResultCode> {
 public:
  std::vector<ItemIdWithCount> GivenItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::Items

namespace Shared::MetaGame {

template <class T>
struct Range {
  Range() = default;
  Range(T min, T max) : mMin(std::move(min)), mMax(std::move(max)) {}
  const T& Min() const { return mMin; }
  void SetMin(T v) { mMin = std::move(v); }
  const T& Max() const { return mMax; }
  void SetMax(T v) { mMax = std::move(v); }

 private:
  T mMin{};
  T mMax{};
};

}  // namespace Shared::MetaGame
