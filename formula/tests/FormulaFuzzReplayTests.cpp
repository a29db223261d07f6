#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formula/selftests/QuillUT.h"
#include "fuzz/bodies/FormulaFuzz.h"
#include "formula/tests/FormulaTestSupport.h"
#include "log/Log.h"

namespace {

std::filesystem::path FuzzDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz";
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of the folder through the entry; the number replayed.
template <class Entry>
size_t ReplayFolder(const std::filesystem::path& folder, Entry entry) {
  if (!std::filesystem::exists(folder)) return 0;
  size_t count = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    if (!file.is_regular_file()) continue;
    const auto bytes = ReadFile(file.path());
    SCOPED_TRACE(file.path().string());
    entry(bytes.data(), bytes.size());
    ++count;
  }
  return count;
}

// Bad input logs at error level; keep the test output readable.
class QuietLog {
 public:
  QuietLog() : mContext(Shared::Log::PushContext(nullptr)) {}
  ~QuietLog() { delete Shared::Log::PopContext(); }

 private:
  Shared::Log::IContext* mContext;
};

TEST(FormulaFuzzReplay, CompilerCorpusAndRegressions) {
  QuietLog quiet;
  EXPECT_GT(ReplayFolder(FuzzDir() / "corpus" / "formula_compiler", Quill::Fuzz::CompileAndEvaluate), 0u);
  ReplayFolder(FuzzDir() / "regressions" / "formula_compiler", Quill::Fuzz::CompileAndEvaluate);
}

TEST(FormulaFuzzReplay, LoaderCorpusAndRegressions) {
  QuietLog quiet;
  EXPECT_GT(ReplayFolder(FuzzDir() / "corpus" / "formula_loader", Quill::Fuzz::LoadAndEvaluate), 0u);
  ReplayFolder(FuzzDir() / "regressions" / "formula_loader", Quill::Fuzz::LoadAndEvaluate);
}

TEST(FormulaFuzzReplay, DamagedStoredFormsNeverCrash) {
  QuietLog quiet;
  // Every self-test formula's stored form, cut short and with bytes flipped.
  for (const auto& c : Quill::Quill_Core_UT::Cases()) {
    auto expression = FormulaTest::Build(c.Formula);
    const std::vector<uint8_t> stored = FormulaTest::Store(*expression);
    for (size_t cut = 0; cut <= stored.size(); cut += 3) Quill::Fuzz::LoadAndEvaluate(stored.data(), cut);
    for (size_t i = 0; i < stored.size(); ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        std::vector<uint8_t> bytes = stored;
        bytes[i] ^= flip;
        Quill::Fuzz::LoadAndEvaluate(bytes.data(), bytes.size());
      }
    }
  }
}

}  // namespace
