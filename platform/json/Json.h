#pragma once

// The JSON mapper of plain records over nlohmann-json: members of the same
// name as the fields, absent members keep the field's default, unknown
// members are ignored. A member of the wrong kind is a parse failure, so a
// damaged text never half-fills a record silently.

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform::Json {

using Value = nlohmann::json;
using OrderedValue = nlohmann::ordered_json;

// A text the mapper cannot take: what is wrong, one line.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The parsed text; throws JsonError (with the parser's reason) for a text
// that is not JSON. Nesting deeper than `maxDepth` is refused, so a hostile
// text cannot exhaust the stack.
Value Parse(std::string_view text, int32_t maxDepth = 64);
// The parsed text when it is a JSON object; throws JsonError otherwise.
Value ParseObject(std::string_view text, int32_t maxDepth = 64);

namespace detail {
[[noreturn]] void WrongKind(std::string_view key, const char* wanted);
}

// Reads member `key` of `object` into `field` when present; keeps `field`
// when absent or null. Throws JsonError when the member has another kind.
template <class T>
void Read(const Value& object, std::string_view key, T& field) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  const Value& v = *it;
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) detail::WrongKind(key, "a boolean");
    field = v.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (!v.is_number_integer()) detail::WrongKind(key, "an integer");
    if (v.is_number_unsigned()) {
      const uint64_t u = v.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) detail::WrongKind(key, "an integer in range");
      field = static_cast<T>(u);
    } else {
      const int64_t s = v.get<int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        if (s < 0) detail::WrongKind(key, "a non-negative integer");
        if (static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<T>::max()))
          detail::WrongKind(key, "an integer in range");
      } else {
        if (s < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            s > static_cast<int64_t>(std::numeric_limits<T>::max()))
          detail::WrongKind(key, "an integer in range");
      }
      field = static_cast<T>(s);
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!v.is_number()) detail::WrongKind(key, "a number");
    field = static_cast<T>(v.get<double>());
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) detail::WrongKind(key, "a string");
    field = v.get<std::string>();
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    Read(object, key, raw);
    field = static_cast<T>(raw);
  } else {
    static_assert(sizeof(T) == 0, "no JSON mapping for this field type");
  }
}

// A member that must be an object (or absent / null: then none).
const Value* ReadObject(const Value& object, std::string_view key);
// A member that must be an array (or absent / null: then none).
const Value* ReadArray(const Value& object, std::string_view key);
// A list of strings; an absent member leaves `out` as it is.
void ReadStrings(const Value& object, std::string_view key, std::vector<std::string>& out);

// Compact text of a value; strings are written as UTF-8 (invalid sequences
// replaced), never escaped to "?".
std::string Dump(const Value& value);
std::string Dump(const OrderedValue& value);

}  // namespace Platform::Json
