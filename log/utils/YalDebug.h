#pragma once

#include <string_view>

#include "core/diag/LogArg.h"

// The engine-side assert classes. The working asserts of the system are the
// DBG::Diagnostics ones, which log and go on; these are the engine-console
// variants.
namespace Yal::Debug {

// Neither tests nor reports: kept so that call sites written against it
// compile, at no cost.
struct Assert {
  template <class T>
  static void IsTrue(bool, const T&) {}
  template <class... A>
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 5)
  static void IsTrue(bool, std::string_view, const A&...) {}
  template <class V>
  static void IsNotNull(const V&, std::string_view) {}
  template <class V, class... A>
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 3)
  static void IsNotNull(const V&, std::string_view, const A&...) {}
};

// As Assert, with the engine object the report refers to; no effect.
struct ContextualAssert {
  template <class C, class... A>
    requires(sizeof...(A) <= 3)
  static void IsTrue(bool, const C&, std::string_view, const A&...) {}
  template <class V, class C, class A0, class A1>
  static void IsNotNull(const V&, const C&, std::string_view, const A0&, const A1&) {}
};

// Writes to the engine console as a warning when the check fails.
struct AssertWarning {
  static void IsTrue(bool condition, std::string_view text) {
    if (!condition) Warn(text);
  }
  // The format expanded with the three arguments ("{0}" to "{2}").
  template <class A0, class A1, class A2>
  static void IsTrue(bool condition, std::string_view format, const A0& a0, const A1& a1, const A2& a2) {
    if (!condition) WarnFormat(format, Shared::LogArgPack<A0, A1, A2>(a0, a1, a2).Span());
  }
  // A value is missing when it compares equal to nullptr.
  template <class V>
  static void IsNotNull(const V& value, std::string_view text) {
    if (value == nullptr) Warn(text);
  }

 private:
  static void Warn(std::string_view text);
  static void WarnFormat(std::string_view format, Shared::LogArgs args);
};

}  // namespace Yal::Debug
