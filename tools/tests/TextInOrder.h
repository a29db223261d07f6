#pragma once

// Checks of a generated source's text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ToolsTest {

// The texts appear in `source` in this order (each after the end of the one before).
inline void ExpectInOrder(const std::string& source, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    const size_t found = source.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << text << "\n" << source;
    at = found + text.size();
  }
}

}  // namespace ToolsTest
