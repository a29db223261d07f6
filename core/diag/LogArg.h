#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/time/DateTime.h"

// A JSON value of the logging layer embedded as an argument; only a pointer
// travels here, the layer that owns the type renders it.
namespace JsonFactory {
class IExternalJson;
}

namespace Shared {

// One argument of a log call, which takes any number of them. Numbers,
// characters, texts, date-times and embedded JSON values keep their kind so
// that a placeholder's format part ("{0:D3}", "{1:HH:mm}") applies to
// them; any other value is rendered to text by its own text form. A LogArg
// only borrows what it refers to: it lives for the duration of the call.
class LogArg {
 public:
  enum class Kind : uint8_t { Null, Bool, Char, Int, UInt, Float, Double, Text, DateTime, Json, Object };
  using RenderFn = void (*)(const void* object, std::string& out);

  constexpr LogArg() : mKind(Kind::Null) {}
  constexpr LogArg(std::nullptr_t) : mKind(Kind::Null) {}
  constexpr LogArg(bool v) : mKind(Kind::Bool) { mValue.b = v; }
  constexpr LogArg(char v) : mKind(Kind::Char) { mValue.c = static_cast<char16_t>(static_cast<unsigned char>(v)); }
  constexpr LogArg(char16_t v) : mKind(Kind::Char) { mValue.c = v; }
  constexpr LogArg(float v) : mKind(Kind::Float) { mValue.f = v; }
  constexpr LogArg(double v) : mKind(Kind::Double) { mValue.d = v; }
  LogArg(const char* v) : mKind(v ? Kind::Text : Kind::Null) {
    if (v) mValue.s = {v, std::char_traits<char>::length(v)};
  }
  constexpr LogArg(std::string_view v) : mKind(Kind::Text) { mValue.s = {v.data(), v.size()}; }
  LogArg(const std::string& v) : mKind(Kind::Text) { mValue.s = {v.data(), v.size()}; }
  constexpr LogArg(const DateTime& v) : mKind(Kind::DateTime) {
    mValue.dt = v.ToBinary();
  }
  constexpr LogArg(JsonFactory::IExternalJson* v) : mKind(v ? Kind::Json : Kind::Null) { mValue.json = v; }
  LogArg(const std::exception& e) : mKind(Kind::Object) { mValue.obj = {&e, &RenderException}; }

  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
             !std::is_same_v<T, char16_t>)
  constexpr LogArg(T v) {
    if constexpr (std::is_signed_v<T>) {
      mKind = Kind::Int;
      mValue.i = static_cast<int64_t>(v);
    } else {
      mKind = Kind::UInt;
      mValue.u = static_cast<uint64_t>(v);
    }
  }

  // Enumerations print their name when a ToString(E) is found by lookup,
  // else their number.
  template <class T>
    requires std::is_enum_v<T>
  LogArg(T v) {
    if constexpr (requires { ToString(v); }) {
      const std::string_view name = ToString(v);
      mKind = Kind::Text;
      mValue.s = {name.data(), name.size()};
    } else if constexpr (std::is_signed_v<std::underlying_type_t<T>>) {
      mKind = Kind::Int;
      mValue.i = static_cast<int64_t>(v);
    } else {
      mKind = Kind::UInt;
      mValue.u = static_cast<uint64_t>(v);
    }
  }

  // Values with a text form of their own: a member ToString() or a free
  // ToString(const T&) returning something convertible to std::string.
  template <class T>
    requires(!std::is_arithmetic_v<T> && !std::is_enum_v<T> && !std::is_pointer_v<T> &&
             !std::is_convertible_v<const T&, std::string_view> && !std::is_base_of_v<std::exception, T> &&
             !std::is_same_v<T, DateTime> &&
             (requires(const T& t) { std::string(t.ToString()); } ||
              requires(const T& t) { std::string(ToString(t)); }))
  LogArg(const T& v) : mKind(Kind::Object) {
    mValue.obj = {&v, &RenderObject<T>};
  }

  // A pointer to a value with a text form: its text, or null.
  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_base_of_v<JsonFactory::IExternalJson, T> &&
             (requires(const T& t) { std::string(t.ToString()); } ||
              requires(const T& t) { std::string(ToString(t)); }))
  LogArg(T* v) : mKind(v ? Kind::Object : Kind::Null) {
    if (v) mValue.obj = {v, &RenderObject<T>};
  }

  constexpr Kind GetKind() const { return mKind; }
  constexpr bool AsBool() const { return mValue.b; }
  constexpr char16_t AsChar() const { return mValue.c; }
  constexpr int64_t AsInt() const { return mValue.i; }
  constexpr uint64_t AsUInt() const { return mValue.u; }
  constexpr float AsFloat() const { return mValue.f; }
  constexpr double AsDouble() const { return mValue.d; }
  constexpr std::string_view AsText() const { return {mValue.s.p, mValue.s.n}; }
  constexpr DateTime AsDateTime() const { return DateTime::FromBinary(mValue.dt); }
  constexpr JsonFactory::IExternalJson* AsJson() const { return mValue.json; }
  // Object: renders the value's own text form.
  void RenderObjectTo(std::string& out) const { mValue.obj.render(mValue.obj.p, out); }

  // The value's text with an optional format part (numbers and date-times
  // honour it; everything else uses its own text form). Null is "null".
  void AppendTo(std::string& out, std::string_view format = {}) const;

 private:
  template <class T>
  static void RenderObject(const void* p, std::string& out) {
    const T& t = *static_cast<const T*>(p);
    if constexpr (requires { std::string(t.ToString()); }) {
      out += t.ToString();
    } else {
      out += ToString(t);
    }
  }
  static void RenderException(const void* p, std::string& out);

  Kind mKind;
  union Value {
    constexpr Value() : i(0) {}
    bool b;
    char16_t c;
    int64_t i;
    uint64_t u;
    float f;
    double d;
    int64_t dt;
    struct {
      const char* p;
      size_t n;
    } s;
    JsonFactory::IExternalJson* json;
    struct {
      const void* p;
      RenderFn render;
    } obj;
  } mValue;
};

using LogArgs = std::span<const LogArg>;

// Builds the argument array of a variadic log call on the caller's stack.
template <class... A>
struct LogArgPack {
  LogArg mArgs[sizeof...(A) == 0 ? 1 : sizeof...(A)];
  explicit LogArgPack(const A&... a) : mArgs{LogArg(a)...} {}
  LogArgs Span() const { return LogArgs(mArgs, sizeof...(A)); }
};
template <>
struct LogArgPack<> {
  LogArgs Span() const { return {}; }
};

}  // namespace Shared
