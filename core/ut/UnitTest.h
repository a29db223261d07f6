#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// The built-in self tests: static test operations registered under a test
// name in a module (a layer: "core", "formula", ...), and the runner that
// runs them against a test context and reports every result to the log.
namespace UT {

// Where a check was called from; filled in at the call site by the default
// argument of every check.
struct UTLocation {
  const char* File = "";
  int32_t Line = 0;
  const char* Function = "";

  static constexpr UTLocation Current(const char* file = __builtin_FILE(), int32_t line = __builtin_LINE(),
                                      const char* function = __builtin_FUNCTION()) {
    return UTLocation{file, line, function};
  }
  // "at Function (File:Line)"
  std::string ToString() const;
};

// The context a self test gets: checks that end the test at the first
// failure, a description of the check in progress, and a seeded random source
// (seeded alike before every test, so a test draws the same values each run).
class IUTest {
 public:
  virtual ~IUTest() = default;

  // Makes `text` the description, then fails when flag is false.
  virtual void Assert(bool flag, std::string_view text, UTLocation at = UTLocation::Current()) = 0;
  virtual void Assert(bool flag, UTLocation at = UTLocation::Current()) = 0;
  virtual void Equal(int32_t a, int32_t b, UTLocation at = UTLocation::Current()) = 0;
  virtual void Equal(bool a, bool b, UTLocation at = UTLocation::Current()) = 0;
  // Fails when |a - b| (in 32 bits) exceeds 1e-5.
  virtual void Equal(float a, float b, UTLocation at = UTLocation::Current()) = 0;
  // Fails when |a - b| exceeds 1e-5 squared.
  virtual void Equal(double a, double b, UTLocation at = UTLocation::Current()) = 0;
  // Sets the description of the next check; never fails.
  virtual IUTest& Check(std::string text) = 0;
  // As above; the producer runs only when the check fails.
  virtual IUTest& Check(std::function<std::string()> text) = 0;
  virtual bool RandomBool() = 0;
  // The next integer of [0, exclusiveMax); 0 for 0; throws std::out_of_range
  // for a negative bound.
  virtual int32_t RandomInt(int32_t exclusiveMax) = 0;
  // The next real of [0, 1) in single precision.
  virtual float RandomFloat() = 0;
};

// Marks a self test with its name.
class UTAttribute {
 public:
  explicit UTAttribute(std::string name) : mTestName(std::move(name)) {}
  const std::string& TestName() const { return mTestName; }

 private:
  std::string mTestName;
};

using UTMethod = void (*)(IUTest&);

struct UTEntry {
  UTAttribute Attribute;
  UTMethod Method;
};

// The self tests of one module, in registration order (definition order
// within a source file; between files, the static initialisation order of
// the link, which is fixed for a build).
class UTModule {
 public:
  explicit UTModule(std::string name) : mName(std::move(name)) {}
  UTModule(const UTModule&) = delete;
  UTModule& operator=(const UTModule&) = delete;

  // The registered module of that name, made on first use; safe during
  // static initialisation. Tests are registered during static
  // initialisation, before anything runs them.
  static UTModule& Get(std::string_view moduleName);
  // Every registered module: the layers in their layering order ("core",
  // "log", "serializer", "formula", "battle/common", ...), then any other
  // name alphabetically.
  static std::vector<const UTModule*> All();

  const std::string& Name() const { return mName; }
  const std::vector<UTEntry>& Tests() const { return mTests; }
  void Add(UTAttribute attribute, UTMethod method) { mTests.push_back(UTEntry{std::move(attribute), method}); }

 private:
  std::string mName;
  std::vector<UTEntry> mTests;
};

// Registers a self test at static initialisation:
//   static const UT::UTRegistrar sReg("core", UT::UTAttribute("CycleQueue"), &CycleQueueUT);
struct UTRegistrar {
  UTRegistrar(std::string_view module, UTAttribute attribute, UTMethod method);
};

// The runner and the test context it hands to every test.
class UnitTest final : public IUTest {
 public:
  static constexpr double Eps = 1e-05;

  // Raised by a failing check; its text is the location of the check's caller.
  class UTFailException : public std::exception {
   public:
    explicit UTFailException(UTLocation at) : mStackFrame(at), mText(at.ToString()) {}
    const UTLocation& StackFrame() const { return mStackFrame; }
    const char* what() const noexcept override { return mText.c_str(); }

   private:
    UTLocation mStackFrame;
    std::string mText;
  };

  UnitTest();

  // Runs every test of the modules, in order, logging each result; returns
  // the number of tests that failed. A failing test never stops the run.
  static int32_t RunUT(const std::vector<const UTModule*>& assemblies);

  // Runs the tests of the modules with this context; the failures' count.
  int32_t FindAndRunUTests(const std::vector<const UTModule*>& assemblies);
  // Runs one test and logs its result; true when it passed.
  bool RunUT(const UTAttribute& attribute, UTMethod method);
  // Reseeds the generator (777) and drops a description left pending.
  void PrepareForTest();

  void Assert(bool flag, std::string_view text, UTLocation at = UTLocation::Current()) override;
  void Assert(bool flag, UTLocation at = UTLocation::Current()) override;
  void Equal(int32_t a, int32_t b, UTLocation at = UTLocation::Current()) override;
  void Equal(bool a, bool b, UTLocation at = UTLocation::Current()) override;
  void Equal(float a, float b, UTLocation at = UTLocation::Current()) override;
  void Equal(double a, double b, UTLocation at = UTLocation::Current()) override;
  IUTest& Check(std::string text) override;
  IUTest& Check(std::function<std::string()> text) override;
  bool RandomBool() override;
  int32_t RandomInt(int32_t exclusiveMax) override;
  float RandomFloat() override;

  // The pending description's text ("" when none is pending).
  std::string PendingText() const;

 private:
  void Verify(bool passed, UTLocation at);
  uint32_t NextBelow(uint32_t bound);

  std::mt19937 mRandom;
  std::function<std::string()> mCheckText;
};

}  // namespace UT
