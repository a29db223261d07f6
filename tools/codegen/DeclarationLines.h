#pragma once

// The line reader that the generators' declaration files share (union
// declarations, wrapper tables): one item per line, LF or CR-LF breaks,
// '#' starting a comment line, an indented line belonging to the item above
// it. An item that cannot be read throws MalformedLine, which the reader
// turns into the caller's error type naming the file and the line.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tools::CodeGen {

struct MalformedLine {
  std::string Message;
};

std::string_view Trim(std::string_view s);
// The blank-separated words.
std::vector<std::string_view> Words(std::string_view s);
// The first word and the trimmed rest ("" when there is none).
std::pair<std::string_view, std::string_view> SplitKeyword(std::string_view line);

// One item line: trimmed, neither empty nor a comment.
struct DeclarationLine {
  bool Indented = false;
  std::string_view Text;
};

// Calls `item(line)` for every item line of `text`, in order; a MalformedLine
// thrown out of it becomes TError("<file>:<line>: <message>").
template <class TError, class F>
void ReadDeclarationLines(std::string_view text, const std::string& fileName, F&& item) {
  int32_t lineNumber = 0;
  size_t pos = 0;
  try {
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(pos, end - pos);
      pos = end + 1;
      ++lineNumber;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      DeclarationLine line;
      line.Indented = !raw.empty() && (raw.front() == ' ' || raw.front() == '\t');
      line.Text = Trim(raw);
      if (line.Text.empty() || line.Text.front() == '#') continue;
      item(line);
    }
  } catch (const MalformedLine& m) {
    throw TError(fileName + ":" + std::to_string(lineNumber) + ": " + m.Message);
  }
}

}  // namespace Tools::CodeGen
