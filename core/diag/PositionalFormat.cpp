/*
 * Expands numbered placeholders with optional alignment and format into a string. AppendPositional
 * scans the format once, hands the text between braces to ParsePlaceholder, and lets the LogArg
 * write itself before padding it. Argument text is not scanned again, so braces inside it stay as
 * they are.
 */
#include "core/diag/PositionalFormat.h"

namespace Shared {

namespace {

// Parses the placeholder body between the braces: index[,alignment][:format].
bool ParsePlaceholder(std::string_view body, size_t& index, int& alignment, std::string_view& format) {
  size_t i = 0;
  auto skipSpaces = [&] {
    while (i < body.size() && body[i] == ' ') ++i;
  };
  // The body must start with a digit, so "{name}" and "{ 0}" are rejected and copied as written.
  if (i >= body.size() || body[i] < '0' || body[i] > '9') return false;
  index = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
    index = index * 10 + static_cast<size_t>(body[i] - '0');
    // The cap also keeps the multiplication from overflowing on long digit runs.
    if (index > 1000000) return false;
    ++i;
  }
  skipSpaces();
  alignment = 0;
  if (i < body.size() && body[i] == ',') {
    ++i;
    skipSpaces();
    bool negative = false;
    if (i < body.size() && body[i] == '-') {
      negative = true;
      ++i;
    }
    if (i >= body.size() || body[i] < '0' || body[i] > '9') return false;
    int value = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
      value = value * 10 + (body[i] - '0');
      if (value > 100000) return false;
      ++i;
    }
    alignment = negative ? -value : value;
    skipSpaces();
  }
  format = {};
  if (i < body.size() && body[i] == ':') {
    // The format part takes everything left, further colons included: "1,-8:HH:mm" gives index 1,
    // alignment -8 and format "HH:mm".
    format = body.substr(i + 1);
    i = body.size();
  }
  // Leftover characters, as in "0x", make the body invalid. The outputs may already be changed
  // then, so they count only on true.
  return i == body.size();
}

}  // namespace

void AppendPositional(std::string& out, std::string_view format, LogArgs args) {
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '{') {
      // Tested before the placeholder, so "{{0}}" yields the literal text "{0}".
      if (i + 1 < format.size() && format[i + 1] == '{') {
        out += '{';
        i += 2;
        continue;
      }
      const size_t close = format.find('}', i + 1);
      size_t index = 0;
      int alignment = 0;
      std::string_view spec;
      if (close != std::string_view::npos &&
          ParsePlaceholder(format.substr(i + 1, close - i - 1), index, alignment, spec) && index < args.size()) {
        const size_t start = out.size();
        args[index].AppendTo(out, spec);
        const size_t width = out.size() - start;
        const size_t want = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        // Pads but never cuts. For 42, "{0,5}" inserts three spaces before the number and "{0,-5}"
        // appends three after it. Width is counted in bytes.
        if (width < want) {
          if (alignment > 0) {
            out.insert(start, want - width, ' ');
          } else {
            out.append(want - width, ' ');
          }
        }
        i = close + 1;
        continue;
      }
      // Not a placeholder we can fill: keep it as written.
      const size_t end = close == std::string_view::npos ? format.size() : close + 1;
      // Without a closing brace the whole rest of the format is copied and the loop ends.
      out.append(format.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
      out += '}';
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
}

std::string FormatPositional(std::string_view format, LogArgs args) {
  std::string out;
  out.reserve(format.size() + 16);
  AppendPositional(out, format, args);
  return out;
}

}  // namespace Shared
