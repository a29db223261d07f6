#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formula/core/RefObject.h"
#include "formula/selftests/QuillUT.h"
#include "fuzz/bodies/FormulaFuzz.h"
#include "formula/tests/FormulaTestSupport.h"
#include "log/Log.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::FuzzDir;

// Every file of the folder through the entry; the number replayed. No input
// may leave formula objects alive once its expressions are gone: a count
// that never drops, or a token the compiler shares that keeps a value of
// the last expression it served, shows here and not at process exit.
template <class Entry>
size_t ReplayFolder(const std::filesystem::path& folder, Entry entry) {
  return Testing::ReplayFolder(folder, [&](const uint8_t* data, size_t size) {
    const int64_t before = Quill::Core::Heap::LiveCount();
    entry(data, size);
    EXPECT_EQ(Quill::Core::Heap::LiveCount(), before) << "formula objects left alive";
  });
}

// The entries' shared compiler and factory are made by a first input of
// their own, before any count is taken.
void WarmUp() {
  static const char TEXT[] = "max(1, 2.5) + sin(0)";
  Quill::Fuzz::CompileAndEvaluate(reinterpret_cast<const uint8_t*>(TEXT), sizeof(TEXT) - 1);
  const std::vector<uint8_t> stored = FormulaTest::Store(*FormulaTest::Build(TEXT));
  Quill::Fuzz::LoadAndEvaluate(stored.data(), stored.size());
}

using FormulaTest::QuietLog;

// After the replay the leak checker runs as the fuzzer runs it, while the
// thread still holds its idle storage: every idle object must be visible.
TEST(FormulaFuzzReplay, CompilerCorpusAndRegressions) {
  QuietLog quiet;
  WarmUp();
  EXPECT_GT(ReplayFolder(FuzzDir() / "corpus" / "formula_compiler", Quill::Fuzz::CompileAndEvaluate), 0u);
  ReplayFolder(FuzzDir() / "regressions" / "formula_compiler", Quill::Fuzz::CompileAndEvaluate);
  EXPECT_TRUE(FormulaTest::NoLeaksNow());
}

TEST(FormulaFuzzReplay, LoaderCorpusAndRegressions) {
  QuietLog quiet;
  WarmUp();
  EXPECT_GT(ReplayFolder(FuzzDir() / "corpus" / "formula_loader", Quill::Fuzz::LoadAndEvaluate), 0u);
  ReplayFolder(FuzzDir() / "regressions" / "formula_loader", Quill::Fuzz::LoadAndEvaluate);
  EXPECT_TRUE(FormulaTest::NoLeaksNow());
}

TEST(FormulaFuzzReplay, DamagedStoredFormsNeverCrash) {
  QuietLog quiet;
  WarmUp();
  // Every self-test formula's stored form, cut short and with bytes flipped;
  // none leaves formula objects alive.
  for (const auto& c : Quill::Quill_Core_UT::Cases()) {
    auto expression = FormulaTest::Build(c.Formula);
    const std::vector<uint8_t> stored = FormulaTest::Store(*expression);
    const int64_t before = Quill::Core::Heap::LiveCount();
    Testing::CutAndFlipped(stored, Testing::CutAndFlip().Cut(3).Xor({0x01, 0x80, 0xFF}), Quill::Fuzz::LoadAndEvaluate);
    EXPECT_EQ(Quill::Core::Heap::LiveCount(), before) << c.Formula;
  }
  EXPECT_TRUE(FormulaTest::NoLeaksNow());
}

}  // namespace
