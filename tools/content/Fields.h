#pragma once

// How a record is read from its source folder: a table of its fields by
// name (the field's own name in the record), each read by the reader of its
// C++ type. A folder item that names no field of the record is a fault, so
// that a misspelt field never passes silently. Records are then written by
// their own Serialize; nothing here knows a byte layout.

#include <cstdint>
#include <cctype>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "battle/common/data/AlgorithmID.h"
#include "battle/common/geometry/Vector.h"
#include "core/time/Time.h"
#include "tools/content/SourceTree.h"

namespace Tools::Content {

using Shared::Battle::Common::AlgorithmID;

// What the field readers need beyond the node: where faults are reported,
// the name tables, and the compilers of nested algorithm records and
// formulas.
class Context {
 public:
  std::string file;
  std::string record;

  [[noreturn]] void Fail(const SourceNode& at, const std::string& reason) const {
    throw ContentError(file, at.line, record, reason);
  }

  // Name tables: abilities, unit descriptions, AI templates, skins.
  std::map<std::string, int32_t> Abilities;
  std::map<std::string, int32_t> Units;
  std::map<std::string, int32_t> Templates;

  // Compiles an algorithm record given inline (a folder with "Kind") or
  // names a shared one (a text); set while "algorithms" compiles.
  std::function<AlgorithmID(const SourceNode&)> Algorithm;
  // The formulas of the ability being compiled, by name, as their index.
  const std::map<std::string, int32_t>* Functions = nullptr;

  // The id `text` names in `table` ("unit" names the kind in the fault).
  int32_t Resolve(const SourceNode& at, const std::map<std::string, int32_t>& table, std::string_view kind) const;
};

template <class R>
class Fields;

// A record class's field table; specialised for every record the sources
// hold.
template <class R>
struct Binding;

template <class T>
concept Bound = requires { Binding<T>::Get(); };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsUniquePtr : std::false_type {};
template <class T>
struct IsUniquePtr<std::unique_ptr<T>> : std::true_type {};

// Names of an enumeration's members, specialised where the sources name them.
template <class E>
struct EnumNames;

template <class E>
concept Named = requires { EnumNames<E>::Table(); };

// Typed ids of core/ids (ID, IDSByte, ...).
template <class T>
concept TypedId = requires(T v) {
  v.mId;
  v.SerializeTo();
};

// Rune values: base values by level, the rune influences.
template <class T>
concept RuneRecord = requires(T v) {
  typename T::ValueType;
  v.BaseValues;
  v.RuneInfluenceIds;
};

void ReadText(const SourceNode& node, std::string& v, Context& c);
void ReadScalar(const SourceNode& node, bool& v, Context& c);
int64_t ReadInteger(const SourceNode& node, int64_t low, int64_t high, Context& c);
uint64_t ReadUnsigned(const SourceNode& node, uint64_t high, Context& c);
double ReadReal(const SourceNode& node, Context& c);
// The words of a value list ("1 2.5 3" or "a, b").
std::vector<std::string> Words(const std::string& text);
// A node holding one word of a list, for the value readers.
SourceNode WordNode(const SourceNode& of, std::string word);

template <class T>
void ReadValue(const SourceNode& node, T& v, Context& c);

template <class R>
void ReadRecord(const SourceNode& folder, R& record, Context& c);

// A value node's text for a value read; a folder is refused.
inline const std::string& ValueText(const SourceNode& node, Context& c) {
  if (!node.value || node.IsFolder()) c.Fail(node, "'" + std::string(node.Name()) + "' needs a value, not a folder");
  return *node.value;
}

template <class E>
E ReadEnum(const SourceNode& node, Context& c) {
  using U = std::underlying_type_t<E>;
  const std::string& text = ValueText(node, c);
  if constexpr (Named<E>) {
    // Members joined by "|" make a mask.
    int64_t bits = 0;
    bool any = false;
    size_t start = 0;
    while (start <= text.size()) {
      size_t bar = text.find('|', start);
      if (bar == std::string::npos) bar = text.size();
      std::string part = text.substr(start, bar - start);
      while (!part.empty() && part.front() == ' ') part.erase(part.begin());
      while (!part.empty() && part.back() == ' ') part.pop_back();
      bool found = false;
      for (const auto& [name, value] : EnumNames<E>::Table()) {
        if (part == name) {
          bits |= int64_t(value);
          found = true;
        }
      }
      if (!found) {
        const SourceNode word = WordNode(node, part);
        bool numeric = !part.empty() && (std::isdigit(static_cast<unsigned char>(part[0])) || part[0] == '-');
        if (!numeric) c.Fail(node, "'" + part + "' is no " + EnumNames<E>::Kind());
        bits |= ReadInteger(word, int64_t(std::numeric_limits<U>::min()), int64_t(std::numeric_limits<U>::max()), c);
      }
      any = true;
      start = bar + 1;
    }
    if (!any) c.Fail(node, "empty value");
    return E(U(bits));
  } else {
    return E(U(ReadInteger(node, int64_t(std::numeric_limits<U>::min()), int64_t(std::numeric_limits<U>::max()), c)));
  }
}

// Readers of whole value types of their own (specialised with a static
// Read(node, value, context)).
template <class T>
struct ValueReader;

template <class T>
void ReadValue(const SourceNode& node, T& v, Context& c) {
  if constexpr (requires { ValueReader<T>::Read(node, v, c); }) {
    ValueReader<T>::Read(node, v, c);
  } else if constexpr (std::is_same_v<T, bool>) {
    ReadScalar(node, v, c);
  } else if constexpr (std::is_same_v<T, char16_t>) {
    v = char16_t(ReadInteger(node, 0, 0xFFFF, c));
  } else if constexpr (std::is_enum_v<T>) {
    v = ReadEnum<T>(node, c);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    v = T(ReadInteger(node, int64_t(std::numeric_limits<T>::min()), int64_t(std::numeric_limits<T>::max()), c));
  } else if constexpr (std::is_integral_v<T>) {
    v = T(ReadUnsigned(node, uint64_t(std::numeric_limits<T>::max()), c));
  } else if constexpr (std::is_floating_point_v<T>) {
    v = T(ReadReal(node, c));
  } else if constexpr (std::is_same_v<T, std::string>) {
    ReadText(node, v, c);
  } else if constexpr (std::is_same_v<T, Shared::DeltaTime>) {
    // Milliseconds.
    v = Shared::DeltaTime(int32_t(ReadInteger(node, INT32_MIN, INT32_MAX, c)));
  } else if constexpr (std::is_same_v<T, AlgorithmID>) {
    if (!c.Algorithm) c.Fail(node, "no algorithm records here");
    v = c.Algorithm(node);
  } else if constexpr (std::is_same_v<T, Geom2d::Vector>) {
    const std::vector<std::string> words = Words(ValueText(node, c));
    if (words.size() != 2) c.Fail(node, "a vector is two numbers");
    v = Geom2d::Vector(float(ReadReal(WordNode(node, words[0]), c)), float(ReadReal(WordNode(node, words[1]), c)));
  } else if constexpr (IsOptional<T>::value) {
    typename T::value_type inner{};
    ReadValue(node, inner, c);
    v = std::move(inner);
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    v.clear();
    if constexpr (IsUniquePtr<E>::value || std::is_same_v<E, AlgorithmID>) {
      if (!node.IsFolder()) {
        if constexpr (std::is_same_v<E, AlgorithmID>) {
          // One named record alone.
          E one{};
          ReadValue(node, one, c);
          v.push_back(one);
          return;
        } else {
          c.Fail(node, "'" + std::string(node.Name()) + "' needs a folder of records");
        }
      }
      for (const SourceNode& child : node.children) {
        E element{};
        ReadValue(child, element, c);
        v.push_back(std::move(element));
      }
    } else if (node.IsFolder()) {
      for (const SourceNode& child : node.children) {
        E element{};
        ReadValue(child, element, c);
        v.push_back(std::move(element));
      }
    } else if constexpr (std::is_same_v<E, std::string> || std::is_same_v<E, std::optional<std::string>>) {
      for (const std::string& word : Words(ValueText(node, c))) v.push_back(word);
    } else {
      for (const std::string& word : Words(ValueText(node, c))) {
        E element{};
        ReadValue(WordNode(node, word), element, c);
        v.push_back(std::move(element));
      }
    }
  } else if constexpr (TypedId<T>) {
    using Raw = std::remove_cvref_t<decltype(v.mId)>;
    Raw raw{};
    ReadValue(node, raw, c);
    v = T(raw);
  } else if constexpr (IsUniquePtr<T>::value) {
    using R = typename T::element_type;
    auto made = std::make_unique<R>();
    if constexpr (RuneRecord<R>) {
      using V = typename R::ValueType;
      if (!node.IsFolder()) {
        std::vector<V> values;
        ReadValue(node, values, c);
        made->SetBaseValue(std::move(values));
      } else {
        ReadRecord(node, *made, c);
        made->InitBaseValues();
      }
    } else if constexpr (Bound<R>) {
      if (!node.IsFolder()) {
        if constexpr (requires { Binding<R>::FromValue(node, *made, c); }) {
          Binding<R>::FromValue(node, *made, c);
        } else {
          c.Fail(node, "'" + std::string(node.Name()) + "' needs a folder");
        }
      } else {
        ReadRecord(node, *made, c);
      }
    } else {
      static_assert(Bound<R>, "no binding for this record");
    }
    v = std::move(made);
  } else if constexpr (Bound<T>) {
    ReadRecord(node, v, c);
  } else {
    static_assert(Bound<T>, "no reader for this field type");
  }
}

template <class R>
class Fields {
 public:
  using Reader = std::function<void(const SourceNode&, R&, Context&)>;

  // A field read by its type's reader.
  template <class M, class B>
  Fields& F(const char* name, M B::*member) {
    mList.emplace_back(name, [member](const SourceNode& n, R& r, Context& c) { ReadValue(n, r.*member, c); });
    return *this;
  }
  // An integer field that may also name an entry of a table.
  template <class M, class B>
  Fields& Ref(const char* name, M B::*member, std::map<std::string, int32_t> Context::*table, const char* kind) {
    mList.emplace_back(name, [member, table, kind](const SourceNode& n, R& r, Context& c) {
      if (n.tag == "str") {
        r.*member = M(c.Resolve(n, c.*table, kind));
      } else {
        ReadValue(n, r.*member, c);
      }
    });
    return *this;
  }
  // A field with a reader of its own.
  Fields& Custom(const char* name, Reader reader) {
    mList.emplace_back(name, std::move(reader));
    return *this;
  }
  // A name the folder may carry that the reader takes no value from.
  Fields& Skip(const char* name) {
    mList.emplace_back(name, Reader());
    return *this;
  }

  void Read(const SourceNode& folder, R& record, Context& c) const {
    for (const SourceNode& child : folder.children) {
      // The kind of an algorithm record names its class, no field.
      if (child.Name() == "Kind") continue;
      const Reader* reader = Find(child.Name());
      if (reader == nullptr) c.Fail(child, "no field '" + std::string(child.Name()) + "'");
      if (*reader) (*reader)(child, record, c);
    }
  }

 private:
  const Reader* Find(std::string_view name) const {
    for (const auto& [field, reader] : mList) {
      if (name == field) return &reader;
    }
    return nullptr;
  }

  std::vector<std::pair<std::string, Reader>> mList;
};

template <class R>
void ReadRecord(const SourceNode& folder, R& record, Context& c) {
  if (!folder.IsFolder()) c.Fail(folder, "'" + std::string(folder.Name()) + "' needs a folder");
  Binding<R>::Get().Read(folder, record, c);
}

}  // namespace Tools::Content
