#pragma once

// The far end of a connection. Endpoints are immutable values that many
// holders share (maps, connections, handlers), so they travel as shared
// pointers to const; equality and hash codes are by kind and datum.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "serializer/extensions/Guid.h"

namespace Transport::Abstractions {

class IEndPoint {
 public:
  virtual ~IEndPoint() = default;
  virtual bool Equals(const IEndPoint& other) const = 0;
  virtual int32_t GetHashCode() const = 0;
  virtual std::string ToString() const = 0;
};

using EndPointPtr = std::shared_ptr<const IEndPoint>;

// Hash and equality of endpoint pointers by the endpoints they point at.
struct EndPointHash {
  size_t operator()(const EndPointPtr& ep) const noexcept {
    return ep ? static_cast<size_t>(static_cast<uint32_t>(ep->GetHashCode())) : 0;
  }
};
struct EndPointEqual {
  bool operator()(const EndPointPtr& a, const EndPointPtr& b) const {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->Equals(*b);
  }
};

namespace Detail {
int32_t HashOf(const Serializer::Guid& value);
int32_t HashOf(int64_t value);
int32_t HashOf(const std::string& value);
std::string TextOf(const Serializer::Guid& value);
std::string TextOf(int64_t value);
std::string TextOf(const std::string& value);
}  // namespace Detail

// An endpoint of one datum; an absent datum equals nothing but itself.
template <class TData>
class TypedEndPoint : public IEndPoint {
 public:
  TypedEndPoint() = default;
  explicit TypedEndPoint(TData endpoint) : mEndpoint(std::move(endpoint)) {}

  static EndPointPtr Make(TData endpoint) { return std::make_shared<const TypedEndPoint>(std::move(endpoint)); }

  const std::optional<TData>& EP() const { return mEndpoint; }

  bool Equals(const IEndPoint& other) const override {
    if (&other == this) return true;
    const auto* typed = dynamic_cast<const TypedEndPoint*>(&other);
    if (typed == nullptr || !mEndpoint || !typed->mEndpoint) return false;
    return *mEndpoint == *typed->mEndpoint;
  }
  int32_t GetHashCode() const override { return mEndpoint ? Detail::HashOf(*mEndpoint) : 0; }
  std::string ToString() const override { return mEndpoint ? Detail::TextOf(*mEndpoint) : std::string(); }

 private:
  std::optional<TData> mEndpoint;
};

using GuidEndPoint = TypedEndPoint<Serializer::Guid>;
using LongEndPoint = TypedEndPoint<int64_t>;
using StringEndPoint = TypedEndPoint<std::string>;

// "No endpoint": one instance, equal only to itself.
class VoidEndPoint final : public IEndPoint {
 public:
  static const EndPointPtr& Instance();

  bool Equals(const IEndPoint& other) const override { return &other == this; }
  int32_t GetHashCode() const override { return 0; }
  std::string ToString() const override { return "VoidEndPoint"; }

 private:
  struct Token {};

 public:
  explicit VoidEndPoint(Token) {}
};

}  // namespace Transport::Abstractions
