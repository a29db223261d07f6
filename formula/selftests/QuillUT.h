#pragma once

// The formula language's built-in self tests: formulas compiled, written to
// the stored form, read back and evaluated, with and without outside names.

#include <string>
#include <string_view>
#include <vector>

#include "formula/core/Expression.h"

namespace UT {
class IUTest;
}

namespace Quill {

class Quill_Core_UT {
 public:
  // A formula and the value it must give.
  struct Case {
    std::string Formula;
    Core::Ref<Core::IValue> Expected;
  };
  // The reference table of the test.
  static std::vector<Case> Cases();

  // "Quill Core functionality".
  static void UT_Core(UT::IUTest& test);

  // Builds with a new compiler, writes, reads back and evaluates the rebuilt
  // expression with the void context; nothing when the rebuilt one is missing.
  static Core::Ref<Core::IValue> Calculate(const std::string& cmd);
  static void Test(UT::IUTest& test, const std::string& cmd, Core::Ref<Core::IValue> expected);
  static void Test(UT::IUTest& test, const std::string& cmd, const char* expected);
  static void Test(UT::IUTest& test, const std::string& cmd, bool expected);
  static void Test(UT::IUTest& test, const std::string& cmd, int32_t expected);
  static void Test(UT::IUTest& test, const std::string& cmd, double expected);
  static void Test(UT::IUTest& test, const std::string& cmd, Core::ValueList expected);
};

class Quill_Ext_UT {
 public:
  // "Quill Ext functionality" and "Quill Bitwise".
  static void UT_Core(UT::IUTest& test);
  static void UT_Bitwise(UT::IUTest& test);
  // The tables of the two tests; expected values are compared by their
  // plain values.
  static std::vector<Quill_Core_UT::Case> Cases();
  static std::vector<Quill_Core_UT::Case> BitwiseCases();

  // Outside names "var" (123.0), "MyFunc" (the sum of two reals) and
  // "text" ("Hello").
  class BaseContext final : public Core::IExternalContext {
   public:
    BaseContext();
    const Core::EntryPointFunction* EntryPoint(std::string_view id) override;

   private:
    Core::EntryPointFunction mVar;
    Core::EntryPointFunction mMyFunc;
    Core::EntryPointFunction mText;
  };

  // The compiler with the outside names, the stored form both ways and
  // evaluation with a BaseContext; the plain result against `expected`.
  static Core::Ref<Core::IValue> Calculate(const std::string& cmd);
  static void Test(UT::IUTest& test, const std::string& cmd, const Core::Ref<Core::IValue>& expected);

 private:
  static void TestPlain(UT::IUTest& test, const std::string& cmd, const Core::PlainValue& expected);
};

}  // namespace Quill
