#pragma once

// What the trusted world's tests share.

#include <cstdint>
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

// How many lines logged so far hold the text.
inline int32_t Count(const Testing::LogCapture& log, std::string_view text) {
  int32_t n = 0;
  for (const std::string& line : log.Texts()) n += line.find(text) != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace TrustedTest
