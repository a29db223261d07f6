/*
 * Turns the text of an input script into a time-ordered list of inputs and plays that list into a
 * battle. Parse reads each line's time itself and hands the words to a LineReader, which appends
 * one to three inputs to Parse's list or returns why it can't. Only a text that reads to its end
 * becomes the stored script. CheckPoints compares the stored pointer positions with a window size,
 * and InputScriptPlayer walks the stored list with an index that only moves forward, so an input
 * is played once.
 */
#include "client/ui/battle/InputScript.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

#include "client/ui/battle/BattleInputRouter.h"
#include "core/storage/BoundedFile.h"
#include "platform/input/InputNames.h"
#include "platform/input/InputQueue.h"

namespace Client::Battle::View {

using Platform::Input::InputEvent;
using Platform::Input::InputEventType;

namespace {

struct ControlName {
  const char* name;
  JoystickButtonType button;
};
// ControlByName searches this table. The error message in LineReader::Button spells out the same
// names by hand, so a control added here must be added there too.
constexpr ControlName CONTROLS[] = {
    {"attack", JoystickButtonType::ATTACK},     {"ability1", JoystickButtonType::BUTTON_1},
    {"ability2", JoystickButtonType::BUTTON_2}, {"ability3", JoystickButtonType::BUTTON_3},
    {"ability4", JoystickButtonType::BUTTON_4}, {"ability5", JoystickButtonType::BUTTON_5},
    {"ability6", JoystickButtonType::BUTTON_6}, {"ultimate", JoystickButtonType::SPECIAL},
    {"summon", JoystickButtonType::SUMMON_PW},  {"jump", JoystickButtonType::JUMP},
};

// The words of a line up to its comment.
std::vector<std::string_view> Words(std::string_view line) {
  // The first '#' cuts the line wherever it stands, even in the middle of a word, so no key or
  // button name can contain one.
  const size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  // The words are views into the caller's text, not copies; that text has to live as long as they
  // are used.
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Blanks at the end of the line leave start at the line's end, and this test keeps them from
    // adding an empty word. Carriage returns count as blanks, so files with Windows line ends read
    // the same.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Seconds with up to three decimals as milliseconds.
bool ParseTime(std::string_view text, int64_t& ms) {
  // Without a dot, find gives npos and substr(0, npos) takes the whole text as the seconds.
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  // At most seven digits keeps the milliseconds below 10^10, far from overflowing 64 bits. The
  // tighter limit of MAX_TIME_MS is Parse's to check.
  if (whole.empty() || whole.size() > 7) return false;
  int64_t seconds = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
    seconds = seconds * 10 + (c - '0');
  }
  int64_t fraction = 0;
  if (dot != std::string_view::npos) {
    const std::string_view digits = text.substr(dot + 1);
    if (digits.empty() || digits.size() > 3) return false;
    // The first decimal is worth 100 ms, the next 10, the last 1. "1.25" gives 1000 + 200 + 50 =
    // 1250 ms, and "1.05" gives 1050. Integer arithmetic keeps the times exact, with no rounding
    // from a float.
    int64_t scale = 100;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      fraction += (c - '0') * scale;
      scale /= 10;
    }
  }
  ms = seconds * 1000 + fraction;
  return true;
}

bool ParseNumber(std::string_view text, float& value) {
  // std::from_chars takes a minus sign but no leading plus, so "+0.5" needs its sign removed
  // first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  // The end test refuses trailing text such as "1.5x"; isfinite refuses "inf" and "nan", which
  // from_chars reads as numbers.
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// An id out of range has already been written when this returns false, so callers must drop the
// result on failure.
bool ParseId(std::string_view text, int32_t low, int32_t high, int32_t& id) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, id);
  return r.ec == std::errc() && r.ptr == end && id >= low && id <= high;
}

// Folds only the ASCII letters, so the comparison doesn't depend on the locale.
bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// down, up or tap (tap: both, at once).
bool ParseWay(std::string_view word, bool allowTap, int32_t& way) {
  // The numbers matter to PushWays and Button: anything but 0 sends the press, anything but 1
  // sends the release, so 2 sends both.
  if (Same(word, "down")) way = 1;
  else if (Same(word, "up")) way = 0;
  else if (allowTap && Same(word, "tap")) way = 2;
  else return false;
  return true;
}

// Reads one line whose time is already parsed. Read indexes the second word unchecked, so the
// caller must pass at least two. Each form checks its word count before it touches further words
// and appends only when the whole line has been accepted, so a refused line adds nothing to mOut.
class LineReader {
 public:
  LineReader(std::vector<std::string_view> words, int32_t line, int64_t time, std::vector<ScriptedInput>& out)
      : mWords(std::move(words)), mLine(line), mTime(time), mOut(out) {}

  // Empty when the line was taken, else why not.
  std::string Read() {
    const std::string_view what = mWords[1];
    if (Same(what, "key")) return Key();
    if (Same(what, "button")) return Button();
    if (Same(what, "stick")) return Stick();
    if (Same(what, "pointer")) return PointerLine();
    if (Same(what, "tap")) return Tap();
    if (Same(what, "wheel")) return Wheel();
    if (Same(what, "pad")) return Pad();
    return "no input '" + std::string(what) +
           "' (key, button, stick, pointer, tap, wheel or pad)";
  }

 private:
  // The limits count every word of the line, the time and the input's kind included: "1.5 key tap
  // D" has four.
  std::string Count(size_t low, size_t high, const char* form) const {
    if (mWords.size() < low || mWords.size() > high) return std::string("it reads '") + form + "'";
    return {};
  }
  void Push(const InputEvent& e) {
    ScriptedInput in;
    in.TimeMs = mTime;
    in.Line = mLine;
    in.What = ScriptedInput::Kind::Event;
    in.Event = e;
    mOut.push_back(in);
  }
  // The event is taken by value because its type is rewritten for each half. Both halves of a tap
  // get the same time, press first, so one PlayUntil call plays them together.
  void PushWays(InputEvent e, InputEventType down, InputEventType up, int32_t way) {
    if (way != 0) {
      e.Type = down;
      Push(e);
    }
    if (way != 1) {
      e.Type = up;
      Push(e);
    }
  }
  // Reads the words at `at` and `at + 1`; the caller's Count must already have shown that both
  // exist.
  std::string Vector2(size_t at, Geom2d::Vector& v, bool stick) const {
    float x = 0.0f, y = 0.0f;
    if (!ParseNumber(mWords[at], x) || !ParseNumber(mWords[at + 1], y)) {
      return "'" + std::string(mWords[at]) + " " + std::string(mWords[at + 1]) + "' is no pair of finite numbers";
    }
    // The small slack lets unit vectors through that rounding makes a little too long: "0.6 0.8"
    // as floats has a length of about 1.00000002.
    if (stick && std::sqrt(double(x) * x + double(y) * y) > 1.0 + 1e-6) {
      return "the stick vector (" + std::string(mWords[at]) + ", " + std::string(mWords[at + 1]) +
             ") is longer than 1";
    }
    // Only the lower bounds can be checked here, as the window's size isn't known yet; CheckPoints
    // checks the upper ones.
    if (!stick && (x < 0.0f || y < 0.0f)) return "a point has no negative coordinates";
    v = Geom2d::Vector(x, y);
    return {};
  }

  std::string Key() {
    if (auto e = Count(4, 4, "TIME key down|up|tap KEY"); !e.empty()) return e;
    int32_t way = 0;
    if (!ParseWay(mWords[2], true, way)) return "a key goes down, up or tap, not '" + std::string(mWords[2]) + "'";
    InputEvent e;
    if (!Platform::Input::KeyByName(mWords[3], e.KeyCode)) return "no key '" + std::string(mWords[3]) + "'";
    PushWays(e, InputEventType::KeyDown, InputEventType::KeyUp, way);
    return {};
  }
  std::string Button() {
    if (auto e = Count(4, 4, "TIME button down|up|tap CONTROL"); !e.empty()) return e;
    int32_t way = 0;
    if (!ParseWay(mWords[2], true, way)) return "a button goes down, up or tap, not '" + std::string(mWords[2]) + "'";
    ScriptedInput in;
    in.TimeMs = mTime;
    in.Line = mLine;
    in.What = ScriptedInput::Kind::Control;
    if (!InputScript::ControlByName(mWords[3], in.Button)) {
      return "no control '" + std::string(mWords[3]) +
             "' (attack, ability1 to ability6, ultimate, summon, jump)";
    }
    // Controls don't pass through PushWays because they are no platform events, but they follow
    // the same rule: a tap appends the press, then the release.
    if (way != 0) {
      in.Down = true;
      mOut.push_back(in);
    }
    if (way != 1) {
      in.Down = false;
      mOut.push_back(in);
    }
    return {};
  }
  std::string Stick() {
    if (auto e = Count(5, 5, "TIME stick move|aim X Y"); !e.empty()) return e;
    ScriptedInput in;
    in.TimeMs = mTime;
    in.Line = mLine;
    if (Same(mWords[2], "move")) {
      in.What = ScriptedInput::Kind::Move;
    } else if (Same(mWords[2], "aim")) {
      in.What = ScriptedInput::Kind::Aim;
    } else {
      return "a stick is move or aim, not '" + std::string(mWords[2]) + "'";
    }
    if (auto e = Vector2(3, in.Value, true); !e.empty()) return e;
    mOut.push_back(in);
    return {};
  }
  std::string PointerLine() {
    if (auto e = Count(5, 6, "TIME pointer down|move|up X Y [ID]"); !e.empty()) return e;
    InputEvent e;
    if (Same(mWords[2], "down")) e.Type = InputEventType::PointerDown;
    else if (Same(mWords[2], "move")) e.Type = InputEventType::PointerMove;
    else if (Same(mWords[2], "up")) e.Type = InputEventType::PointerUp;
    else return "a pointer goes down, moves or goes up, not '" + std::string(mWords[2]) + "'";
    Geom2d::Vector at;
    if (auto error = Vector2(3, at, false); !error.empty()) return error;
    e.X = at.x;
    e.Y = at.y;
    // These are the mouse's values. A sixth word replaces the id with a finger's number and turns
    // the pointer into a touch; the button stays Left.
    e.Button = Platform::Input::MouseButton::Left;
    e.Id = Platform::Input::MOUSE_POINTER;
    if (mWords.size() == 6) {
      if (!ParseId(mWords[5], 0, Platform::Input::MAX_FINGERS - 1, e.Id)) {
        return "a finger is 0 to " + std::to_string(Platform::Input::MAX_FINGERS - 1) + ", not '" +
               std::string(mWords[5]) + "'";
      }
      e.Pointer = Platform::Input::PointerKind::Touch;
    }
    Push(e);
    return {};
  }
  std::string Tap() {
    if (auto e = Count(4, 4, "TIME tap X Y"); !e.empty()) return e;
    Geom2d::Vector at;
    if (auto error = Vector2(2, at, false); !error.empty()) return error;
    InputEvent e;
    e.X = at.x;
    e.Y = at.y;
    e.Id = Platform::Input::MOUSE_POINTER;
    e.Button = Platform::Input::MouseButton::Left;
    // The pointer is moved to the point before it is pressed there. "2 tap 100 50" becomes a move,
    // a press and a release, all at 2000 ms.
    e.Type = InputEventType::PointerMove;
    Push(e);
    PushWays(e, InputEventType::PointerDown, InputEventType::PointerUp, 2);
    return {};
  }
  std::string Wheel() {
    if (auto e = Count(3, 3, "TIME wheel STEPS"); !e.empty()) return e;
    float steps = 0.0f;
    if (!ParseNumber(mWords[2], steps) || std::fabs(steps) > 100.0f) {
      return "'" + std::string(mWords[2]) + "' is no number of wheel steps (-100 to 100)";
    }
    // The wheel event carries its steps in Y, which is a coordinate for pointer events;
    // CheckPoints therefore has to leave wheel events out.
    InputEvent e = InputEvent::Of(InputEventType::Wheel);
    e.Y = steps;
    Push(e);
    return {};
  }
  std::string Pad() {
    // Only the third word is needed to choose the form; each form then counts its own words.
    if (mWords.size() < 3) return "it reads 'TIME pad add|remove|down|up|tap|axis ...'";
    const std::string_view what = mWords[2];
    InputEvent e;
    // A missing id is accepted and leaves e.Id at its default. The position differs by form, since
    // the optional id comes last: 3 for add and remove, 5 for an axis, 4 for a button.
    auto id = [&](size_t at) -> std::string {
      if (mWords.size() <= at) return {};
      if (!ParseId(mWords[at], 0, Platform::Input::MAX_CONTROLLERS - 1, e.Id)) {
        return "a controller is 0 to " + std::to_string(Platform::Input::MAX_CONTROLLERS - 1) + ", not '" +
               std::string(mWords[at]) + "'";
      }
      return {};
    };
    if (Same(what, "add") || Same(what, "remove")) {
      if (auto error = Count(3, 4, "TIME pad add|remove [ID]"); !error.empty()) return error;
      if (auto error = id(3); !error.empty()) return error;
      e.Type = Same(what, "add") ? InputEventType::ControllerAdded : InputEventType::ControllerRemoved;
      Push(e);
      return {};
    }
    if (Same(what, "axis")) {
      if (auto error = Count(5, 6, "TIME pad axis AXIS VALUE [ID]"); !error.empty()) return error;
      if (!Platform::Input::ControllerAxisByName(mWords[3], e.PadAxis)) {
        return "no controller axis '" + std::string(mWords[3]) + "'";
      }
      if (!ParseNumber(mWords[4], e.Value) || e.Value < -1.0f || e.Value > 1.0f) {
        return "'" + std::string(mWords[4]) + "' is no axis value from -1 to 1";
      }
      if (auto error = id(5); !error.empty()) return error;
      e.Type = InputEventType::ControllerAxis;
      Push(e);
      return {};
    }
    int32_t way = 0;
    // Reached by every word that isn't add, remove or axis, so an unknown one is refused here.
    if (!ParseWay(what, true, way)) return "a controller is added, removed, pressed or moved, not '" + std::string(what) + "'";
    if (auto error = Count(4, 5, "TIME pad down|up|tap BUTTON [ID]"); !error.empty()) return error;
    if (!Platform::Input::ControllerButtonByName(mWords[3], e.PadButton)) {
      return "no controller button '" + std::string(mWords[3]) + "'";
    }
    if (auto error = id(4); !error.empty()) return error;
    PushWays(e, InputEventType::ControllerButtonDown, InputEventType::ControllerButtonUp, way);
    return {};
  }

  std::vector<std::string_view> mWords;
  int32_t mLine;
  int64_t mTime;
  std::vector<ScriptedInput>& mOut;
};

}  // namespace

// On false, `button` keeps the value it had.
bool InputScript::ControlByName(std::string_view name, JoystickButtonType& button) {
  for (const ControlName& c : CONTROLS) {
    if (Same(name, c.name)) {
      button = c.button;
      return true;
    }
  }
  return false;
}

bool InputScript::Parse(std::string_view text, const std::string& name, std::string& error) {
  // The old script goes first and the new one is gathered in a local list, so a failed Parse
  // leaves the script empty rather than half read. The name is kept either way.
  mInputs.clear();
  mName = name;
  std::vector<ScriptedInput> inputs;
  int64_t last = 0;
  int32_t line = 0;
  // Captures `line` by reference, so the message names the line being read when it is called.
  auto fail = [&](const std::string& why) {
    error = name + ":" + std::to_string(line) + ": " + why;
    return false;
  };
  size_t at = 0;
  // The `<=` gives an empty text, or one ending in a line break, a last empty row, which ends the
  // loop below. An empty text thus parses as a script without inputs.
  while (at <= text.size()) {
    // The last row may have no line break; min turns npos into the end of the text.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view row = text.substr(at, end - at);
    at = end + 1;
    ++line;
    // The length and zero byte checks see the raw row, so they apply to comments as well.
    if (row.size() > MAX_LINE) return fail("a line longer than " + std::to_string(MAX_LINE) + " bytes");
    for (char c : row) {
      if (c == '\0') return fail("a line holds a zero byte");
    }
    std::vector<std::string_view> words = Words(row);
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    int64_t time = 0;
    if (!ParseTime(words[0], time)) {
      return fail("'" + std::string(words[0]) + "' is no battle time in seconds (at most three decimals)");
    }
    if (time > MAX_TIME_MS) return fail("a time past " + std::to_string(MAX_TIME_MS / 1000) + " seconds");
    // Equal times are allowed and keep their order in the file. PlayUntil relies on this order, as
    // it stops at the first input that isn't due.
    if (time < last) return fail("the time goes back from " + std::to_string(last) + " to " + std::to_string(time) + " ms");
    if (words.size() < 2) return fail("a time with no input");
    last = time;
    // The words are moved into the reader, so `words` must not be used after this.
    LineReader reader(std::move(words), line, time, inputs);
    if (std::string why = reader.Read(); !why.empty()) return fail(why);
    if (end == text.size()) break;
  }
  mInputs = std::move(inputs);
  return true;
}

// A file that can't be read or is too long leaves the script held before untouched; one that fails
// to parse clears it.
bool InputScript::Load(const std::string& path, std::string& error) {
  std::string text;
  switch (Shared::Storage::ReadBoundedFile(path, MAX_BYTES, text)) {
    case Shared::Storage::BoundedRead::Read:
      return Parse(text, path, error);
    case Shared::Storage::BoundedRead::TooLong:
      error = "the input script '" + path + "' is longer than " + std::to_string(MAX_BYTES >> 20) + " MB";
      return false;
    case Shared::Storage::BoundedRead::Unreadable:
      break;
  }
  error = "the input script '" + path + "' cannot be read";
  return false;
}

// Names the first point outside. Coordinates run from 0 up to but not including the size: in a
// width of 1280, 1279.5 passes and 1280 doesn't.
bool InputScript::CheckPoints(int32_t width, int32_t height, std::string& error) const {
  for (const ScriptedInput& in : mInputs) {
    if (in.What != ScriptedInput::Kind::Event) continue;
    const InputEventType t = in.Event.Type;
    if (t != InputEventType::PointerDown && t != InputEventType::PointerMove && t != InputEventType::PointerUp) continue;
    if (in.Event.X >= float(width) || in.Event.Y >= float(height)) {
      error = mName + ":" + std::to_string(in.Line) + ": the point lies outside the " + std::to_string(width) + "x" +
              std::to_string(height) + " picture";
      return false;
    }
  }
  return true;
}

int32_t InputScriptPlayer::PlayUntil(int64_t battleMs) {
  int32_t played = 0;
  const std::vector<ScriptedInput>& inputs = mScript->Inputs();
  // With inputs at 0, 500, 500 and 900 ms, a first call with 500 plays three and returns 3; a
  // second with 500 plays none.
  while (mNext < inputs.size() && inputs[mNext].TimeMs <= battleMs) {
    const ScriptedInput& in = inputs[mNext++];
    // Counts what is taken from the script, including events the queue then refuses.
    ++played;
    // The queue's list of the frame's events is the platform's business:
    // a long burst starts a new one rather than losing events.
    if (mQueue->Events().size() + 2 >= Platform::Input::InputQueue::CAPACITY) mQueue->BeginFrame();
    switch (in.What) {
      case ScriptedInput::Kind::Event:
        // The queue checks it as it checks the platform's; one it drops
        // changes nothing.
        if (mQueue->Push(in.Event)) mRouter->Handle(in.Event);
        break;
      case ScriptedInput::Kind::Control:
        // Controls and sticks go straight to the router and never enter the queue.
        mRouter->Control(in.Button, in.Down);
        break;
      case ScriptedInput::Kind::Move:
        mRouter->SteerMove(in.Value);
        break;
      case ScriptedInput::Kind::Aim:
        mRouter->Aim(in.Value);
        break;
    }
  }
  return played;
}

}  // namespace Client::Battle::View
