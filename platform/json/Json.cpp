/*
 * Parses JSON text, reads checked members from it and writes values back as text. Parse scans the
 * nesting depth before the parser runs and turns the parser's exceptions into JsonError, so
 * callers have one type to catch. The readers treat an absent member and a null one alike and
 * report another kind through WrongKind, which does not return.
 */
#include "platform/json/Json.h"

namespace Platform::Json {

namespace {

// nlohmann has no depth limit of its own: refuse deep nesting before parsing.
void CheckDepth(std::string_view text, int32_t maxDepth) {
  int32_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets inside strings are not counted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // With maxDepth 2, "[[1]]" passes and "[[[" throws at its third bracket.
      if (++depth > maxDepth) throw JsonError("JSON nests deeper than " + std::to_string(maxDepth) + " levels");
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
}

}  // namespace

Value Parse(std::string_view text, int32_t maxDepth) {
  CheckDepth(text, maxDepth);
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(e.what());
  }
}

Value ParseObject(std::string_view text, int32_t maxDepth) {
  Value v = Parse(text, maxDepth);
  if (!v.is_object()) throw JsonError("the JSON text is not an object");
  return v;
}

void detail::WrongKind(std::string_view key, const char* wanted) {
  throw JsonError("member \"" + std::string(key) + "\" is not " + wanted);
}

const Value* ReadObject(const Value& object, std::string_view key) {
  auto it = object.find(key);
  // The pointer returned below points into `object` and holds only while that value lives and is
  // not changed.
  if (it == object.end() || it->is_null()) return nullptr;
  if (!it->is_object()) detail::WrongKind(key, "an object");
  return &*it;
}

const Value* ReadArray(const Value& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  if (!it->is_array()) detail::WrongKind(key, "an array");
  return &*it;
}

void ReadStrings(const Value& object, std::string_view key, std::vector<std::string>& out) {
  const Value* array = ReadArray(object, key);
  if (array == nullptr) return;
  // Gathered aside first, so a wrong element throws with `out` still as it was.
  std::vector<std::string> values;
  values.reserve(array->size());
  for (const Value& v : *array) {
    if (v.is_null()) {
      // A null element becomes an empty string, which keeps the later ones at their index.
      values.emplace_back();
      continue;
    }
    if (!v.is_string()) detail::WrongKind(key, "an array of strings");
    values.push_back(v.get<std::string>());
  }
  out = std::move(values);
}

// With the replace handler, invalid UTF-8 does not make dump throw.
std::string Dump(const Value& value) { return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }
std::string Dump(const OrderedValue& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Platform::Json
