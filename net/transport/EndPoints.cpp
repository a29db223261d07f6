/*
 * Gives TypedEndPoint the hash and text of its three datum types, picked by overload, and holds
 * the one shared VoidEndPoint.
 */
#include "net/transport/EndPoints.h"

namespace Transport::Abstractions {

namespace Detail {

int32_t HashOf(const Serializer::Guid& value) { return static_cast<int32_t>(static_cast<uint32_t>(value.Hash())); }

int32_t HashOf(int64_t value) {
  // The low word xored with the high one.
  const auto bits = static_cast<uint64_t>(value);
  // The words 1 and 2 give 3; -1 has two equal words and gives 0, the hash of an absent datum too.
  return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
}

int32_t HashOf(const std::string& value) {
  return static_cast<int32_t>(static_cast<uint32_t>(std::hash<std::string>()(value)));
}

std::string TextOf(const Serializer::Guid& value) { return value.ToString(); }
std::string TextOf(int64_t value) { return std::to_string(value); }
std::string TextOf(const std::string& value) { return value; }

}  // namespace Detail

const EndPointPtr& VoidEndPoint::Instance() {
  // VoidEndPoint compares by address, so callers must share this instance.
  static const EndPointPtr instance = std::make_shared<const VoidEndPoint>(Token{});
  return instance;
}

}  // namespace Transport::Abstractions
