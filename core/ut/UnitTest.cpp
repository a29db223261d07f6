/*
 * Collects test functions by module name in one process-wide registry and runs them in turn
 * against a shared context. Registrars fill the modules, All lists them in layer order, and the
 * static RunUT walks their entries. A failing check throws out of the test function; the per-test
 * RunUT catches that, logs it and returns false, which the walk counts. The pending description
 * and the random generator outlive a test, so PrepareForTest resets both before the next one.
 */
#include "core/ut/UnitTest.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "core/diag/LogFront.h"

namespace UT {

namespace {

struct Registry {
  std::mutex mLock;
  std::map<std::string, std::unique_ptr<UTModule>, std::less<>> mModules;
};

// Built on the first call, so a registrar in another source file can use it during static
// initialisation, whichever file is initialised first.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The layers in the order of the layering; modules of other names follow.
constexpr std::string_view LAYER_ORDER[] = {
    "core",         "log",        "serializer", "formula",         "battle/common", "battle/trusted", "net",
    "client/battle", "meta",      "client/app", "client/ui",       "client/services", "devtools",     "app",
};

// "core" gives 0, "net" 6 and "app" 13; an unlisted name gives 14, which sorts it behind all the
// layers.
size_t LayerRank(std::string_view name) {
  for (size_t i = 0; i < std::size(LAYER_ORDER); ++i) {
    if (LAYER_ORDER[i] == name) return i;
  }
  return std::size(LAYER_ORDER);
}

constexpr uint32_t SEED = 777;

}  // namespace

std::string UTLocation::ToString() const {
  std::string out = "at ";
  out += Function ? Function : "";
  out += " (";
  out += File ? File : "";
  out += ':';
  out += std::to_string(Line);
  out += ')';
  return out;
}

UTModule& UTModule::Get(std::string_view moduleName) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mLock);
  auto it = registry.mModules.find(moduleName);
  if (it == registry.mModules.end()) {
    it = registry.mModules.emplace(std::string(moduleName), std::make_unique<UTModule>(std::string(moduleName))).first;
  }
  return *it->second;
}

std::vector<const UTModule*> UTModule::All() {
  Registry& registry = TheRegistry();
  std::vector<const UTModule*> modules;
  {
    std::lock_guard<std::mutex> guard(registry.mLock);
    for (const auto& [name, module] : registry.mModules) modules.push_back(module.get());
  }
  // The map is sorted by name; a stable sort by layer keeps that as the tie-break.
  std::stable_sort(modules.begin(), modules.end(), [](const UTModule* a, const UTModule* b) {
    return LayerRank(a->Name()) < LayerRank(b->Name());
  });
  return modules;
}

UTRegistrar::UTRegistrar(std::string_view module, UTAttribute attribute, UTMethod method) {
  UTModule::Get(module).Add(std::move(attribute), method);
}

UnitTest::UnitTest() : mRandom(SEED) {}

int32_t UnitTest::RunUT(const std::vector<const UTModule*>& assemblies) {
  UnitTest context;
  return context.FindAndRunUTests(assemblies);
}

int32_t UnitTest::FindAndRunUTests(const std::vector<const UTModule*>& assemblies) {
  int32_t failed = 0;
  for (const UTModule* module : assemblies) {
    // Null modules and entries without a method count neither as passed nor as failed.
    if (!module) continue;
    for (const UTEntry& entry : module->Tests()) {
      if (!entry.Method) continue;
      if (!RunUT(entry.Attribute, entry.Method)) ++failed;
    }
  }
  return failed;
}

void UnitTest::PrepareForTest() {
  mRandom.seed(SEED);
  // A description left by an earlier test would be reported as this test's.
  mCheckText = nullptr;
}

bool UnitTest::RunUT(const UTAttribute& attribute, UTMethod method) {
  PrepareForTest();
  const std::string& name = attribute.TestName();
  // UTFailException derives from std::exception, so its handler has to come first; placed after
  // the general one it would not be reached and the description would go unlogged.
  try {
    method(*this);
  } catch (const UTFailException& failure) {
    // Verify throws before it clears the description, so the text is still pending here.
    Shared::LogFront::e("{0} UT FAILED: {1}", name, PendingText());
    Shared::LogFront::e("{0}", failure.what());
    return false;
  } catch (const std::exception& error) {
    Shared::LogFront::e("{0} UT FAILED!", name);
    Shared::LogFront::wtf(error);
    return false;
  } catch (...) {
    Shared::LogFront::e("{0} UT FAILED!", name);
    Shared::LogFront::wtf(std::runtime_error("unknown exception"));
    return false;
  }
  Shared::LogFront::i("Testing '{0}'... OK", name);
  return true;
}

std::string UnitTest::PendingText() const {
  if (!mCheckText) return std::string();
  // RunUT calls this inside a catch handler, where an exception from the producer would end the
  // whole run.
  try {
    return mCheckText();
  } catch (const std::exception& e) {
    return std::string("<description failed: ") + e.what() + ">";
  } catch (...) {
    return "<description failed>";
  }
}

void UnitTest::Verify(bool passed, UTLocation at) {
  if (!passed) throw UTFailException(at);
  mCheckText = nullptr;
}

void UnitTest::Assert(bool flag, std::string_view text, UTLocation at) {
  Check(std::string(text));
  Verify(flag, at);
}

void UnitTest::Assert(bool flag, UTLocation at) { Verify(flag, at); }

void UnitTest::Equal(int32_t a, int32_t b, UTLocation at) { Verify(a == b, at); }

void UnitTest::Equal(bool a, bool b, UTLocation at) { Verify(a == b, at); }

void UnitTest::Equal(float a, float b, UTLocation at) {
  // Equal infinities pass; a NaN on either side fails.
  const float diff = std::fabs(a - b);
  // Infinity minus infinity is NaN, which fails the <= test, so equal infinities pass only through
  // a == b.
  Verify(a == b || static_cast<double>(diff) <= Eps, at);
}

void UnitTest::Equal(double a, double b, UTLocation at) {
  const double diff = std::fabs(a - b);
  Verify(a == b || diff <= Eps * Eps, at);
}

IUTest& UnitTest::Check(std::string text) {
  mCheckText = [t = std::move(text)] { return t; };
  return *this;
}

// PendingText calls the producer after the exception has unwound the test function, so it must not
// refer to that function's locals; capture them by value.
IUTest& UnitTest::Check(std::function<std::string()> text) {
  mCheckText = std::move(text);
  return *this;
}

// The bound must not be 0. For bound 10 the threshold is 4294967286 % 10 = 6: draws 0 to 5 are
// rejected, and the 4294967290 values left give each remainder equally often. One call may
// therefore take several draws from the generator.
uint32_t UnitTest::NextBelow(uint32_t bound) {
  // Rejection keeps the draw uniform: values below 2^32 mod bound are redrawn.
  const uint32_t threshold = static_cast<uint32_t>(0u - bound) % bound;
  for (;;) {
    const uint32_t r = static_cast<uint32_t>(mRandom());
    if (r >= threshold) return r % bound;
  }
}

bool UnitTest::RandomBool() { return NextBelow(2) == 1; }

int32_t UnitTest::RandomInt(int32_t exclusiveMax) {
  if (exclusiveMax < 0) throw std::out_of_range("RandomInt: exclusiveMax must not be negative");
  // Returns before NextBelow, which would divide by zero, and takes no draw from the generator.
  if (exclusiveMax == 0) return 0;
  return static_cast<int32_t>(NextBelow(static_cast<uint32_t>(exclusiveMax)));
}

float UnitTest::RandomFloat() {
  // 24 random bits make every value exact in single precision and below 1.
  const uint32_t bits = static_cast<uint32_t>(mRandom()) >> 8;
  return static_cast<float>(bits) * (1.0f / 16777216.0f);
}

}  // namespace UT
