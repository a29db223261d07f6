#pragma once

// The analytics values and their JSON writer. A property dictionary keeps
// its entries in insertion order, which is the order they are written in.
//
// Texts: \b \t \n \f \r, \" and \\ escaped; every other character from 32
// to 126 as it is; every other UTF-16 code unit as \u and four lower-case
// hexadecimal digits (so a character outside the basic plane gives two).
// Floats and doubles in their shortest round-trip form as the invariant
// culture writes it (an exponent from 10^7 for floats and 10^15 for
// doubles, and from 10^-5 down: "1E+20", "1.5E-05"); a value that is not
// finite has no JSON number and is written as null. Integers as decimal
// digits. The writer appends to a caller's buffer and allocates nothing
// once that buffer has grown.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Services::Analytics {

struct Value;
using ValueList = std::vector<Value>;

// A dictionary from text to value, in insertion order; setting a key that
// is there replaces its value in place.
class Properties {
 public:
  Properties() = default;
  Properties(std::initializer_list<std::pair<std::string, Value>> entries);

  void Set(std::string key, Value value);
  const Value* Find(std::string_view key) const;
  size_t Count() const;
  bool Empty() const;
  void Clear();
  const std::vector<std::pair<std::string, Value>>& Entries() const { return mEntries; }

 private:
  std::vector<std::pair<std::string, Value>> mEntries;
};

struct Value {
  using Data = std::variant<std::monostate, std::string, bool, char16_t, float, double, int8_t, uint8_t, int16_t,
                            uint16_t, int32_t, uint32_t, int64_t, uint64_t, ValueList, Properties>;
  Data V;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(std::string s) : V(std::move(s)) {}
  Value(std::string_view s) : V(std::string(s)) {}
  Value(const char* s) : V(std::string(s)) {}
  Value(bool b) : V(b) {}
  Value(char16_t c) : V(c) {}
  Value(float f) : V(f) {}
  Value(double d) : V(d) {}
  Value(int8_t i) : V(i) {}
  Value(uint8_t i) : V(i) {}
  Value(int16_t i) : V(i) {}
  Value(uint16_t i) : V(i) {}
  Value(int32_t i) : V(i) {}
  Value(uint32_t i) : V(i) {}
  Value(long i) : V(int64_t(i)) {}
  Value(unsigned long i) : V(uint64_t(i)) {}
  Value(long long i) : V(int64_t(i)) {}
  Value(unsigned long long i) : V(uint64_t(i)) {}
  Value(ValueList l) : V(std::move(l)) {}
  Value(Properties p) : V(std::move(p)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(V); }
};

inline size_t Properties::Count() const { return mEntries.size(); }
inline bool Properties::Empty() const { return mEntries.empty(); }
inline void Properties::Clear() { mEntries.clear(); }

class ZubrixSerializer {
 public:
  // The JSON text of one value.
  static std::string Serialize(const Value& value);
  static std::string Serialize(const Properties& properties);
  // Appends the text to `out`.
  static void SerializeTo(const Value& value, std::string& out);
  static void SerializeTo(const Properties& properties, std::string& out);
  // A JSON array of objects.
  static std::string ToJson(const std::vector<Properties>& list);

  static void WriteString(std::string_view text, std::string& out);
  static void WriteFloat(float v, std::string& out);
  static void WriteDouble(double v, std::string& out);
};

}  // namespace Services::Analytics
