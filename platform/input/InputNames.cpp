/*
 * Turns keys, controller buttons and controller axes into fixed name strings and back. The tables
 * are indexed by an enum value's offset from the first value of its range, so their order has to
 * follow the enums. Names go out as pointers to static storage, which callers need not free.
 * Lookups the other way scan the same names in enum order with one case-blind comparison and write
 * the result only on a match.
 */
#include "platform/input/InputNames.h"

#include <array>
#include <cstddef>

namespace Platform::Input {

namespace {

// Named keys in the order of Key, from Space up to A and from F1 on.
constexpr const char* NAMED_KEYS[] = {"Space",  "Escape",   "Enter", "Tab",   "Backspace", "Delete", "Left",
                                      "Right",  "Up",       "Down",  "Home",  "End",       "PageUp", "PageDown",
                                      "Plus",   "Minus",    "Equals"};
constexpr const char* MODIFIER_KEYS[] = {"LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt"};
constexpr const char* BUTTONS[] = {"A",         "B",          "X",            "Y",             "Back",
                                   "Guide",     "Start",      "LeftStick",    "RightStick",    "LeftShoulder",
                                   "RightShoulder", "DPadUp", "DPadDown",     "DPadLeft",      "DPadRight"};
constexpr const char* AXES[] = {"LeftX", "LeftY", "RightX", "RightY", "TriggerLeft", "TriggerRight"};
// The build stops here when an enum gains or loses a value and its table does not follow, which
// would otherwise let an index run past the table.
static_assert(std::size(BUTTONS) == size_t(ControllerButton::Count));
static_assert(std::size(AXES) == size_t(ControllerAxis::Count));
static_assert(size_t(Key::Equals) - size_t(Key::Space) + 1 == std::size(NAMED_KEYS));
static_assert(size_t(Key::RightAlt) - size_t(Key::LeftShift) + 1 == std::size(MODIFIER_KEYS));

// Single letters and digits, zero-terminated in place.
struct Letters {
  // Slots 0 to 25 hold the letters and 26 to 35 the digits; two chars each leave room for the
  // terminator.
  std::array<std::array<char, 2>, 36> names{};
  constexpr Letters() {
    for (size_t i = 0; i < 26; ++i) names[i] = {char('A' + i), '\0'};
    for (size_t i = 0; i < 10; ++i) names[26 + i] = {char('0' + i), '\0'};
  }
};
constexpr Letters LETTERS{};
constexpr const char* F_KEYS[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

// Folds only ASCII letters to upper case, so "pageup" equals "PageUp"; other bytes must match
// exactly.
bool SameText(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  // Both texts must end together: "F1" against "F12" leaves the loop at 2 with '2' still unread,
  // so they differ.
  return i == a.size() && b[i] == '\0';
}

}  // namespace

const char* KeyName(Key key) {
  const auto k = size_t(key);
  if (key >= Key::Space && key <= Key::Equals) return NAMED_KEYS[k - size_t(Key::Space)];
  if (key >= Key::A && key <= Key::Z) return LETTERS.names[k - size_t(Key::A)].data();
  // Digits follow the 26 letters: Num3 gives 26 + 3 = 29, the slot of "3".
  if (key >= Key::Num0 && key <= Key::Num9) return LETTERS.names[26 + k - size_t(Key::Num0)].data();
  if (key >= Key::F1 && key <= Key::F12) return F_KEYS[k - size_t(Key::F1)];
  if (key >= Key::LeftShift && key <= Key::RightAlt) return MODIFIER_KEYS[k - size_t(Key::LeftShift)];
  return "Unknown";
}

const char* ControllerButtonName(ControllerButton button) {
  return button < ControllerButton::Count ? BUTTONS[size_t(button)] : "Unknown";
}

const char* ControllerAxisName(ControllerAxis axis) {
  return axis < ControllerAxis::Count ? AXES[size_t(axis)] : "Unknown";
}

bool KeyByName(std::string_view name, Key& key) {
  // Starting after Unknown keeps the text "Unknown" from matching a key.
  for (size_t k = size_t(Key::Space); k < size_t(Key::Count); ++k) {
    if (SameText(name, KeyName(Key(k)))) {
      key = Key(k);
      return true;
    }
  }
  return false;
}

bool ControllerButtonByName(std::string_view name, ControllerButton& button) {
  for (size_t b = 0; b < std::size(BUTTONS); ++b) {
    if (SameText(name, BUTTONS[b])) {
      button = ControllerButton(b);
      return true;
    }
  }
  return false;
}

bool ControllerAxisByName(std::string_view name, ControllerAxis& axis) {
  for (size_t a = 0; a < std::size(AXES); ++a) {
    if (SameText(name, AXES[a])) {
      axis = ControllerAxis(a);
      return true;
    }
  }
  return false;
}

}  // namespace Platform::Input
