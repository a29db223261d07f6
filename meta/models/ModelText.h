#pragma once

// The small text forms the meta models print in their log texts.

#include <cstdint>
#include <optional>
#include <string>

#include "core/ids/ID.h"

namespace Shared::ArvMeta {

class ModelText {
 public:
  // The value, or -1 when absent.
  static std::string OrMinusOne(const std::optional<int32_t>& v) { return std::to_string(v ? *v : -1); }
  // The value, or nothing when absent.
  template <class T>
  static std::string OrEmpty(const std::optional<T>& v) {
    return v ? std::to_string(*v) : std::string();
  }
  // The id's number, or nothing when absent.
  template <class T>
  static std::string IdOrEmpty(const std::optional<Shared::ID<T>>& v) {
    return v ? std::to_string(v->mId) : std::string();
  }
  template <class T>
  static std::string Id(const Shared::ID<T>& v) {
    return std::to_string(v.mId);
  }
  static const char* Bool(bool v) { return v ? "True" : "False"; }
};

}  // namespace Shared::ArvMeta
