#pragma once

// Shared by the content compiler's tests: the sample content compiled once
// per test program, its files, the errors a log caught, and faults made in a
// copy of content/ that the compile must stop at with the file, line,
// record and reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "tools/content/ContentCompiler.h"

namespace ContentTest {

inline const Tools::Content::CompiledContent& Sample() {
  static const Tools::Content::CompiledContent content = Tools::Content::ContentCompiler::Compile(CLIENT_CONTENT_SOURCE_DIR);
  return content;
}

inline const std::vector<uint8_t>& File(const std::string& path) {
  const std::vector<uint8_t>* bytes = Sample().Find(path);
  if (bytes == nullptr) throw std::runtime_error("not compiled: " + path);
  return *bytes;
}

inline std::vector<std::string> Errors(const Testing::LogCapture& log) {
  std::vector<std::string> errors;
  for (const auto& line : log.Lines()) {
    if (line.Severity == "ERROR" || line.Severity == "FATAL" || line.Severity == "WTF") errors.push_back(line.Text);
  }
  return errors;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Fault {
  const char* name;
  // The source under content/, the text replaced (its first occurrence) and
  // what replaces it.
  const char* file;
  const char* was;
  const char* now;
  // The record and reason the compile stops with; the line is the one the
  // replaced text starts on.
  const char* record;
  const char* reason;
  // The reason only starts with `reason` (a compiler's own message follows).
  bool prefix = false;
};

// A copy of content/ with the first occurrence of `was` in `file` replaced
// by `now`: the source's path and the line the replaced text starts on (0,
// and a failed check, when `was` is not there).
struct ChangedCopy {
  std::unique_ptr<Testing::TempFolder> temp;
  std::filesystem::path source;
  int32_t line = 0;
};
inline ChangedCopy CopyWithChange(const char* prefix, const char* file, const std::string& was, const std::string& now) {
  ChangedCopy copy;
  copy.temp = std::make_unique<Testing::TempFolder>(prefix);
  std::filesystem::copy(CLIENT_CONTENT_SOURCE_DIR, copy.temp->Root(), std::filesystem::copy_options::recursive);
  copy.source = copy.temp->Root() / file;
  std::string text = ReadText(copy.source);
  const size_t at = text.find(was);
  EXPECT_NE(at, std::string::npos) << was;
  if (at == std::string::npos) return copy;
  copy.line = 1 + int32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
  text.replace(at, was.size(), now);
  std::ofstream(copy.source, std::ios::binary | std::ios::trunc) << text;
  return copy;
}

// Each fault the only change of a copy of content/.
inline void ExpectFaults(const Fault* begin, const Fault* end) {
  for (const Fault* fault = begin; fault != end; ++fault) {
    SCOPED_TRACE(fault->name);
    const ChangedCopy copy = CopyWithChange("content-fault", fault->file, fault->was, fault->now);
    ASSERT_NE(copy.line, 0);
    Testing::LogCapture quiet;
    try {
      Tools::Content::ContentCompiler::Compile(copy.temp->Root().string());
      ADD_FAILURE() << "compiled";
    } catch (const Tools::Content::ContentError& error) {
      // The file compiled, as the compiler was given it.
      const std::string expected = copy.source.string() + ":" + std::to_string(copy.line) + ": " + fault->record +
                                   ": " + fault->reason;
      if (fault->prefix) {
        EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected);
        EXPECT_GT(std::string(error.what()).size(), expected.size()) << "the compiler's message follows";
      } else {
        EXPECT_EQ(error.what(), expected);
      }
    }
  }
}
template <size_t N>
void ExpectFaults(const Fault (&faults)[N]) {
  ExpectFaults(faults, faults + N);
}

}  // namespace ContentTest
