#pragma once

// Input as the platform hands it to the client, one frame's events at a
// time: keys, text, the mouse and touch fingers as pointers with ids, the
// wheel, game controllers with their buttons and axes, and the window's
// own events (quit, resize, focus). Positions are window pixels, x right
// and y down.

#include <cstdint>

namespace Platform::Input {

enum class InputEventType : uint8_t {
  None = 0,
  Quit = 1,
  WindowResized = 2,
  WindowFocus = 3,
  KeyDown = 4,
  KeyUp = 5,
  TextInput = 6,
  PointerDown = 7,
  PointerUp = 8,
  PointerMove = 9,
  Wheel = 10,
  ControllerAdded = 11,
  ControllerRemoved = 12,
  ControllerButtonDown = 13,
  ControllerButtonUp = 14,
  ControllerAxis = 15,
};

enum class Key : uint16_t {
  Unknown = 0,
  Space,
  Escape,
  Enter,
  Tab,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Plus,
  Minus,
  Equals,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift,
  RightShift,
  LeftCtrl,
  RightCtrl,
  LeftAlt,
  RightAlt,
  Count,
};

// Modifier bits of key events.
enum KeyModifier : uint8_t { MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4 };

enum class PointerKind : uint8_t { Mouse = 0, Touch = 1 };

enum class MouseButton : uint8_t { None = 0, Left = 1, Middle = 2, Right = 3, X1 = 4, X2 = 5, Count = 6 };

// The mouse is one pointer whatever its buttons; fingers are 0 and up, the
// lowest free id going to a new finger.
using PointerId = int32_t;
inline constexpr PointerId MOUSE_POINTER = -1;
inline constexpr int32_t MAX_FINGERS = 10;

enum class ControllerButton : uint8_t {
  A = 0,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
  Count,
};

enum class ControllerAxis : uint8_t { LeftX = 0, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

inline constexpr int32_t MAX_CONTROLLERS = 8;

struct InputEvent {
  InputEventType Type = InputEventType::None;
  PointerKind Pointer = PointerKind::Mouse;
  MouseButton Button = MouseButton::None;
  Key KeyCode = Key::Unknown;
  ControllerButton PadButton = ControllerButton::Count;
  ControllerAxis PadAxis = ControllerAxis::Count;
  uint8_t Modifiers = 0;
  bool Repeat = false;
  // Pointer events: the pointer id; controller events: the controller id.
  int32_t Id = 0;
  // Pointer events: the position; wheel: the steps right and away from the
  // user; resize: the new size; focus: X 1 gained, 0 lost.
  float X = 0.0f;
  float Y = 0.0f;
  // Controller axes from -1 to 1 (triggers 0 to 1).
  float Value = 0.0f;
  // Milliseconds of the platform's clock.
  uint32_t TimeMs = 0;
  // Text input: UTF-8, zero-terminated.
  char Text[16] = {};

  static InputEvent Of(InputEventType type) {
    InputEvent e;
    e.Type = type;
    return e;
  }
};

}  // namespace Platform::Input
