#pragma once

// Models mapped to JSON objects through one table of (member name, field)
// per model, so that writing and reading never list the fields twice. A
// model names its table in a specialisation of JsonFields<T>:
//
//   template <> struct JsonFields<VersionData> {
//     static constexpr auto value = std::make_tuple(JsonField("client", &VersionData::client), ...);
//   };
//
// Written, the members come in table order. Read, they are taken in the same
// order with Read's rules (absent or null keeps the default, another kind
// throws JsonError naming the member). A field whose type has a table of its
// own is a nested object (absent or null: untouched); an optional one is
// written only when present and set when its object is there.

#include <optional>
#include <tuple>
#include <type_traits>

#include "platform/json/Json.h"

namespace Platform::Json {

template <class T>
struct JsonFields;

template <class T, class M>
struct FieldRef {
  const char* key;
  M T::*member;
};

template <class T, class M>
constexpr FieldRef<T, M> JsonField(const char* key, M T::*member) {
  return {key, member};
}

template <class T>
concept HasJsonFields = requires { JsonFields<T>::value; };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// An optional nested object.
template <class T>
struct IsOptionalModel : std::false_type {};
template <class T>
struct IsOptionalModel<std::optional<T>> : std::bool_constant<HasJsonFields<T>> {};

template <HasJsonFields T>
OrderedValue ToJsonObject(const T& model);
template <HasJsonFields T>
void FromJsonObject(const Value& object, T& model);

namespace detail {

template <class M>
void WriteField(OrderedValue& object, const char* key, const M& field) {
  if constexpr (HasJsonFields<M>) {
    object[key] = ToJsonObject(field);
  } else if constexpr (IsOptional<M>::value) {
    if (field) WriteField(object, key, *field);
  } else {
    object[key] = field;
  }
}

template <class M>
void ReadField(const Value& object, const char* key, M& field) {
  if constexpr (HasJsonFields<M>) {
    if (const Value* nested = ReadObject(object, key)) FromJsonObject(*nested, field);
  } else if constexpr (IsOptionalModel<M>::value) {
    if (const Value* nested = ReadObject(object, key)) {
      typename M::value_type value{};
      FromJsonObject(*nested, value);
      field = std::move(value);
    }
  } else {
    Read(object, key, field);
  }
}

}  // namespace detail

template <HasJsonFields T>
OrderedValue ToJsonObject(const T& model) {
  OrderedValue object = OrderedValue::object();
  std::apply([&](const auto&... f) { (detail::WriteField(object, f.key, model.*(f.member)), ...); },
             JsonFields<T>::value);
  return object;
}

template <HasJsonFields T>
void FromJsonObject(const Value& object, T& model) {
  std::apply([&](const auto&... f) { (detail::ReadField(object, f.key, model.*(f.member)), ...); },
             JsonFields<T>::value);
}

// The compact text of a model.
template <HasJsonFields T>
std::string DumpModel(const T& model) {
  return Dump(ToJsonObject(model));
}

// A model from a text that must hold an object (ParseObject's errors).
template <HasJsonFields T>
T ParseModel(std::string_view text) {
  T model{};
  FromJsonObject(ParseObject(text), model);
  return model;
}

}  // namespace Platform::Json
