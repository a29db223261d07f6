/*
 * Turns the text of a screen script into a list of steps, one per line, and refuses the whole
 * script at the first line it cannot take. Load reads the file within a size limit and hands its
 * text to Parse, which cuts each line into words, picks the step by its first word and checks what
 * follows through the small parsers for seconds, pixels, names and paths. Nothing is run here: a
 * step only records what to do, with its line and time, and Describe puts it back into words for
 * messages. Errors travel as a false return with the reason in a string, to which Parse adds the
 * script's name and line number.
 */
#include "app/AppScreenScript.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "core/storage/BoundedFile.h"
#include "platform/input/InputNames.h"

namespace ClientApp {

namespace {

// The states a script may wait for, as the state lines print them.
constexpr std::array<std::string_view, 12> STATE_NAMES = {
    "LoadExtraData", "Init",   "Loading",     "ArvLobby",      "MainMenu",          "BattleLoading",
    "Battle",        "AfterBattle", "Authorization", "MetaServerConnect", "ApplicationQuit", "Start"};

// One line cut into words: spaces and tabs apart, a double-quoted word
// whole (\" and \\ inside it), '#' outside quotes ends the line.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted, std::string& error) {
  // The two lists run in parallel: quoted[i] tells whether words[i] stood in quotes, so that a
  // step can tell the text "within" from the word within. Both are emptied first since Parse
  // reuses them from line to line.
  words.clear();
  quoted.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // A backslash before a quote or another backslash gives that character alone, so "a\"b"
        // reads as a"b. Before anything else, or at the line's end, the backslash stays in the
        // text as it is.
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
        word += d;
      }
      if (!closed) {
        error = "a quoted text is not closed";
        return false;
      }
      // Kept even when empty, so that "" counts as a word. The closing quote ends the word by
      // itself: "a"b gives two words, while b"a" is refused below.
      words.push_back(std::move(word));
      quoted.push_back(true);
      continue;
    }
    // Stops at '#' without consuming it, so the outer loop meets it next and drops the rest: tap
    // Shop#buy leaves tap and Shop.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
      if (line[i] == '"') {
        error = "a quote inside a word";
        return false;
      }
      word += line[i++];
    }
    words.push_back(std::move(word));
    quoted.push_back(false);
  }
  return true;
}

// Seconds with at most three decimals, 0 to the longest time, as milliseconds.
bool ParseSeconds(std::string_view text, int64_t& ms) {
  // Twelve characters at most keep the sums below far inside 64 bits, before the count of digits
  // is checked.
  if (text.empty() || text.size() > 12) return false;
  int64_t whole = 0, frac = 0;
  int32_t digits = 0, fracDigits = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) whole = whole * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fracDigits) {
      if (fracDigits == 3) return false;
      // Counting the decimals lets the missing ones be filled with zeros afterwards: "1.5" gives
      // whole 1 and frac 5, which becomes 500, so 1500 ms.
      frac = frac * 10 + (text[i] - '0');
    }
    if (fracDigits == 0) return false;
  }
  // Any character left over fails here, a sign or a second point included. A digit is needed on
  // both sides of a point: ".5" fails here, "5." already above.
  if (i != text.size() || digits == 0 || digits > 7) return false;
  while (fracDigits++ < 3) frac *= 10;
  ms = whole * 1000 + frac;
  // The range is checked last, so ms may have been written even when this returns false; use it
  // only after true.
  return ms <= ScreenScript::MAX_TIME_MS;
}

// Whole screen pixels, -100000 to 100000.
bool ParsePixels(std::string_view text, float& value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  // A lone "-" is refused, and six digits at most keep v within 32 bits until the range check.
  // "-12" gives -12, while "+12" fails at its sign.
  if (i == text.size() || text.size() - i > 6) return false;
  int32_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (v > 100000) return false;
  value = float(negative ? -v : v);
  return true;
}

// Names of windows, elements and shots: letters, digits and "_-." (a shot
// no dot: it is a file name of the frames folder).
bool NameChars(std::string_view name, bool dots) {
  // An empty name fails, which is also how ParsePath catches two slashes in a row.
  if (name.empty() || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [dots](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           (dots && c == '.');
  });
}

// "Window/a/b": a window and a path below its root, every part a name.
bool ParsePath(std::string_view path, ScreenStep& step, std::string& error) {
  // Without a slash, find gives npos and substr takes the whole text, so "Shop" names the window
  // alone and leaves Element empty. "Shop/list/item.2" gives the window Shop and the element
  // list/item.2.
  const size_t slash = path.find('/');
  const std::string_view window = path.substr(0, slash);
  if (!NameChars(window, false)) {
    error = "the path '" + std::string(path) + "' does not start with a window's name";
    return false;
  }
  step.Window = std::string(window);
  step.Element.clear();
  if (slash == std::string_view::npos) return true;
  std::string_view rest = path.substr(slash + 1);
  if (rest.empty()) {
    error = "the path '" + std::string(path) + "' ends with '/'";
    return false;
  }
  size_t at = 0;
  // The bound is <= so that a trailing slash is seen: for "a/" the last round starts at 2, the
  // size, finds an empty part and fails. For "a" the next start is already 2, past the size of 1,
  // and the loop ends.
  while (at <= rest.size()) {
    const size_t next = std::min(rest.find('/', at), rest.size());
    const std::string_view part = rest.substr(at, next - at);
    if (!NameChars(part, true) || part == "." || part == "..") {
      error = "the path '" + std::string(path) + "' has a part that is no element name ('" + std::string(part) + "')";
      return false;
    }
    at = next + 1;
  }
  step.Element = std::string(rest);
  return true;
}

}  // namespace

// Uses the script's own wording so that a message can be matched to its line. The text to type, a
// drag's distance and the waiting times are left out. The switch has no default; the last return
// serves a value outside the listed kinds.
std::string ScreenStep::Describe() const {
  switch (What) {
    case Kind::WaitWindow: return "wait window " + Window;
    case Kind::WaitClosed: return "wait closed " + Window;
    case Kind::WaitState: return "wait state " + Name;
    case Kind::WaitShown: return "wait shown " + Path();
    case Kind::WaitText: return "wait text " + Path();
    case Kind::Tap: return "tap " + Path() + (IfShown ? " if shown" : "");
    case Kind::Drag: return "drag " + Path();
    case Kind::Type: return "type " + Path();
    case Kind::Touch: return "touch " + std::to_string(int32_t(Dx)) + " " + std::to_string(int32_t(Dy));
    case Kind::Expect: return "expect windows " + Windows;
    case Kind::Key: return std::string("key ") + Platform::Input::KeyName(KeyCode);
    case Kind::Pause: return "pause";
    case Kind::Shot: return "shot " + Name;
    case Kind::Dump: return "dump";
  }
  return "step";
}

// The match is exact, case included, so a misspelt state fails while parsing rather than as a wait
// that runs out.
bool ScreenScript::KnownState(std::string_view name) {
  return std::find(STATE_NAMES.begin(), STATE_NAMES.end(), name) != STATE_NAMES.end();
}

bool ScreenScript::HasShots() const {
  return std::any_of(mSteps.begin(), mSteps.end(), [](const ScreenStep& s) { return s.What == ScreenStep::Kind::Shot; });
}

// Steps are gathered in a local list and moved into the script only once every line has passed. As
// mSteps is emptied first, a failed parse leaves a script with no steps, never a part of one.
bool ScreenScript::Parse(std::string_view text, const std::string& name, std::string& error) {
  mSteps.clear();
  mName = name;
  std::vector<ScreenStep> steps;
  std::vector<std::string> words;
  std::vector<bool> quoted;
  std::vector<std::string> shots;
  int32_t lineNumber = 0;
  size_t at = 0;
  auto fail = [&](const std::string& reason) {
    error = name + ":" + std::to_string(lineNumber) + ": " + reason;
    return false;
  };
  if (text.size() > MAX_BYTES) {
    lineNumber = 0;
    return fail("the script is longer than " + std::to_string(MAX_BYTES >> 10) + " kB");
  }
  while (at < text.size()) {
    ++lineNumber;
    // A last line without a newline ends at the text's size; at then passes the size and the loop
    // stops. Blank and comment lines are skipped further down but still counted, so numbers match
    // an editor's.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() > MAX_LINE) return fail("the line is longer than " + std::to_string(MAX_LINE) + " bytes");
    if (std::any_of(line.begin(), line.end(), [](char c) { return c == '\0'; })) return fail("the line holds a NUL byte");
    std::string reason;
    if (!SplitWords(line, words, quoted, reason)) return fail(reason);
    if (words.empty()) continue;
    if (quoted[0]) return fail("a step starts with a word, not a quoted text");
    ScreenStep step;
    step.Line = lineNumber;
    // Waiting steps keep this unless "within" replaces it; a pause puts its own length in the same
    // field.
    step.WithinMs = DEFAULT_WITHIN_MS;
    const std::string& verb = words[0];
    // The words after the step's own: "within S" at the end of waiting steps.
    size_t used = 1;
    // Accepts either nothing more from word `from` on, or exactly two words, within and a time. In
    // "tap Shop within 2.5" from is 2 and there are four words, so WithinMs becomes 2500. There
    // must be at least `from` words, which the checks before each call ensure.
    auto takeWithin = [&](size_t from) {
      if (words.size() == from) return true;
      if (words.size() == from + 2 && !quoted[from] && words[from] == "within") {
        if (!ParseSeconds(words[from + 1], step.WithinMs)) {
          reason = "'" + words[from + 1] + "' is no time in seconds (0 to 3600, at most three decimals)";
          return false;
        }
        return true;
      }
      reason = "unexpected '" + words[from] + "' after " + verb +
               (verb == "tap" ? " (only 'if shown' and 'within SECONDS' may follow)"
                              : " (only 'within SECONDS' may follow)");
      return false;
    };
    // Makes sure words 1 to n-1 exist, so the code after it may index them, and that none is
    // quoted but the text of type, its word 2. More words than n are left for takeWithin to judge.
    auto wantWords = [&](size_t n, const char* form) {
      if (words.size() < n) {
        reason = verb + " needs " + form;
        return false;
      }
      for (size_t i = 1; i < n; ++i) {
        if (quoted[i] && !(verb == "type" && i == 2)) {
          reason = verb + " takes no quoted text there";
          return false;
        }
      }
      return true;
    };
    if (verb == "wait") {
      if (!wantWords(3, "'window NAME', 'closed NAME', 'state STATE', 'shown PATH' or 'text PATH'")) return fail(reason);
      const std::string& what = words[1];
      if (what == "window" || what == "closed") {
        step.What = what == "window" ? ScreenStep::Kind::WaitWindow : ScreenStep::Kind::WaitClosed;
        if (!NameChars(words[2], false)) return fail("'" + words[2] + "' is no window name");
        step.Window = words[2];
      } else if (what == "state") {
        step.What = ScreenStep::Kind::WaitState;
        if (!KnownState(words[2])) return fail("'" + words[2] + "' is no core loop state");
        step.Name = words[2];
      } else if (what == "shown" || what == "text") {
        step.What = what == "shown" ? ScreenStep::Kind::WaitShown : ScreenStep::Kind::WaitText;
        if (!ParsePath(words[2], step, reason)) return fail(reason);
        // ParsePath also takes a bare window name, but these two waits look at an element, so a
        // path without one is refused.
        if (step.Element.empty()) return fail("wait " + what + " needs an element's path below its window");
      } else {
        return fail("wait needs 'window NAME', 'closed NAME', 'state STATE', 'shown PATH' or 'text PATH', not '" + what +
                    "'");
      }
      used = 3;
      if (!takeWithin(used)) return fail(reason);
    } else if (verb == "tap" || verb == "drag" || verb == "type") {
      const bool drag = verb == "drag", type = verb == "type";
      if (!wantWords(drag ? 4 : type ? 3 : 2, drag ? "PATH DX DY" : type ? "PATH \"TEXT\"" : "PATH")) return fail(reason);
      step.What = drag ? ScreenStep::Kind::Drag : type ? ScreenStep::Kind::Type : ScreenStep::Kind::Tap;
      if (!ParsePath(words[1], step, reason)) return fail(reason);
      used = 2;
      // Only the full unquoted pair counts. With "tap Shop if" the test fails, used stays 2 and
      // takeWithin reports the stray 'if'.
      if (!drag && !type && words.size() >= 4 && !quoted[2] && !quoted[3] && words[2] == "if" && words[3] == "shown") {
        step.IfShown = true;
        used = 4;
      }
      if (drag) {
        if (!ParsePixels(words[2], step.Dx) || !ParsePixels(words[3], step.Dy)) {
          return fail("drag needs whole pixels DX DY (-100000 to 100000), not '" + words[2] + " " + words[3] + "'");
        }
        used = 4;
      } else if (type) {
        // wantWords allows quotes here but does not demand them, so an unquoted text is turned
        // down at this point.
        if (!quoted[2]) return fail("type needs its text in double quotes");
        if (words[2].empty()) return fail("type needs a text that is not empty");
        step.Text = words[2];
        used = 3;
      }
      if (!takeWithin(used)) return fail(reason);
    } else if (verb == "touch") {
      if (words.size() != 3 || quoted[1] || quoted[2]) return fail("touch needs a point X Y");
      step.What = ScreenStep::Kind::Touch;
      // The point shares Dx and Dy with drag's distance. A drag may go either way, but a point on
      // the screen has no negative part.
      if (!ParsePixels(words[1], step.Dx) || !ParsePixels(words[2], step.Dy) || step.Dx < 0.0f || step.Dy < 0.0f) {
        return fail("touch needs whole pixels X Y of the screen, not '" + words[1] + " " + words[2] + "'");
      }
    } else if (verb == "expect") {
      // Three words at least, so one window or more must be named: a script cannot expect that
      // none is open.
      if (words.size() < 3 || quoted[1] || words[1] != "windows") return fail("expect needs 'windows NAME...'");
      step.What = ScreenStep::Kind::Expect;
      for (size_t i = 2; i < words.size(); ++i) {
        if (quoted[i] || !NameChars(words[i], false)) return fail("'" + words[i] + "' is no window name");
        // The names are joined by single spaces in the order written, repeats included: "expect
        // windows Lobby Shop" stores "Lobby Shop".
        step.Windows += (i > 2 ? " " : "") + words[i];
      }
    } else if (verb == "key") {
      if (words.size() != 2 || quoted[1]) return fail("key needs one key name");
      step.What = ScreenStep::Kind::Key;
      // The unknown key is refused even if the lookup has a name for it, so a key step always
      // carries a real key.
      if (!Platform::Input::KeyByName(words[1], step.KeyCode) || step.KeyCode == Platform::Input::Key::Unknown) {
        return fail("'" + words[1] + "' is no key name");
      }
    } else if (verb == "pause") {
      if (words.size() != 2 || quoted[1]) return fail("pause needs its seconds");
      step.What = ScreenStep::Kind::Pause;
      if (!ParseSeconds(words[1], step.WithinMs)) {
        return fail("'" + words[1] + "' is no time in seconds (0 to 3600, at most three decimals)");
      }
    } else if (verb == "shot") {
      if (words.size() != 2 || quoted[1]) return fail("shot needs one name");
      if (!NameChars(words[1], false)) return fail("'" + words[1] + "' is no shot name (letters, digits, '_' and '-')");
      // Shot names are unique within a script, since each one names a file in the same folder.
      if (std::find(shots.begin(), shots.end(), words[1]) != shots.end()) {
        return fail("the shot '" + words[1] + "' is named twice");
      }
      shots.push_back(words[1]);
      step.What = ScreenStep::Kind::Shot;
      step.Name = words[1];
    } else if (verb == "dump") {
      if (words.size() != 1) return fail("dump takes nothing after it");
      step.What = ScreenStep::Kind::Dump;
    } else {
      return fail("unknown step '" + verb + "' (wait, tap, drag, type, touch, expect, key, pause, shot or dump)");
    }
    steps.push_back(std::move(step));
  }
  // A script of only blank lines and comments is an error, so a successful Parse gives at least
  // one step.
  if (steps.empty()) {
    lineNumber = 0;
    return fail("the script has no step");
  }
  mSteps = std::move(steps);
  return true;
}

// When the file is too long or cannot be read, this returns before Parse, and steps from an
// earlier load stay as they were. A file that is read but does not parse leaves none.
bool ScreenScript::Load(const std::string& path, std::string& error) {
  std::string text;
  switch (Shared::Storage::ReadBoundedFile(path, MAX_BYTES, text)) {
    case Shared::Storage::BoundedRead::Read:
      return Parse(text, path, error);
    case Shared::Storage::BoundedRead::TooLong:
      error = "the script '" + path + "' is longer than " + std::to_string(MAX_BYTES >> 10) + " kB";
      return false;
    case Shared::Storage::BoundedRead::Unreadable:
      break;
  }
  error = "the script '" + path + "' cannot be read";
  return false;
}

}  // namespace ClientApp
