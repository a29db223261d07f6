#pragma once

// What the trusted world's tests share.

#include <string>
#include <string_view>

#include "testing/LogCapture.h"

namespace TrustedTest {

// Some line logged so far holds the text.
inline bool Logged(const Testing::LogCapture& log, std::string_view text) {
  for (const std::string& line : log.Texts()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace TrustedTest
