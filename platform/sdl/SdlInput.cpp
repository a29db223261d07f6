/*
 * Drains SDL's event queue into the client's input queue, translating keys, buttons, axes, fingers
 * and controllers into InputEvent values. The ImGui layer is offered an event first when there are
 * passes to run, and an event it claims goes no further. Two tables carry state between polls: the
 * finger slots, which turn SDL's finger ids into small reusable numbers, and the opened
 * controllers, whose handles are owned here. An entry is added to either only once the queue has
 * accepted the matching event. Unusable keys and joysticks are reported through the notice
 * callback or stderr, without repeating.
 */
#include "platform/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/render/ImmediateGui.h"
#include "platform/sdl/SdlImGui.h"
#include "platform/sdl/SdlSystem.h"

namespace Platform::Sdl {

using Input::ControllerAxis;
using Input::ControllerButton;
using Input::InputEvent;
using Input::InputEventType;
using Input::Key;
using Input::MouseButton;
using Input::PointerKind;

namespace {

// Letters, digits and F1 to F12 are mapped by offset, which relies on both SDL's codes and the Key
// values running without gaps: SDLK_c is 2 past SDLK_a and becomes Key::A + 2. The code is the
// key's unshifted one, so on a US layout Shift with = arrives as Equals with the shift modifier,
// not as Plus.
Key KeyOf(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return Key(uint16_t(Key::A) + uint16_t(code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return Key(uint16_t(Key::Num0) + uint16_t(code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return Key(uint16_t(Key::F1) + uint16_t(code - SDLK_F1));
  switch (code) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_PLUS:
    case SDLK_KP_PLUS: return Key::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::Minus;
    case SDLK_EQUALS: return Key::Equals;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftCtrl;
    case SDLK_RCTRL: return Key::RightCtrl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    default: return Key::Unknown;
  }
}

// Left and right keys fold into one bit, since each of these KMOD masks covers both sides. Caps
// Lock, Num Lock and the GUI keys set nothing.
uint8_t ModifiersOf(uint16_t mod) {
  uint8_t out = 0;
  if ((mod & KMOD_SHIFT) != 0) out |= Input::MOD_SHIFT;
  if ((mod & KMOD_CTRL) != 0) out |= Input::MOD_CTRL;
  if ((mod & KMOD_ALT) != 0) out |= Input::MOD_ALT;
  return out;
}

MouseButton ButtonOf(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_X1: return MouseButton::X1;
    case SDL_BUTTON_X2: return MouseButton::X2;
    default: return MouseButton::None;
  }
}

// SDL numbers the buttons we know in our order; the rest are unknown.
ControllerButton PadButtonOf(uint8_t button) {
  return button < uint8_t(ControllerButton::Count) ? ControllerButton(button) : ControllerButton::Count;
}

// Like the buttons, this relies on ControllerAxis following SDL's order; Count stands for an
// unknown axis.
ControllerAxis PadAxisOf(uint8_t axis) {
  return axis < uint8_t(ControllerAxis::Count) ? ControllerAxis(axis) : ControllerAxis::Count;
}

// The first bytes of a UTF-8 text that fit, never cutting a character.
void CopyText(const char* text, char (&out)[16]) {
  size_t length = std::strlen(text);
  if (length >= sizeof(out)) {
    // At most 15 bytes and the terminator fit. If 14 letters are followed by a two-byte character,
    // length starts at 15, text[15] is a continuation byte, and the step back to 14 leaves the
    // whole character out.
    length = sizeof(out) - 1;
    while (length > 0 && (uint8_t(text[length]) & 0xC0u) == 0x80u) --length;
  }
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

SdlInput::SdlInput()
    : mSystem(std::make_unique<SdlSystem>(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER, false)) {}

SdlInput::~SdlInput() {
  // The handles are closed in the body, while mSystem is still alive; as a member it is destroyed
  // afterwards.
  for (Controller& c : mControllers) SDL_GameControllerClose(c.Handle);
  mControllers.clear();
}

bool SdlInput::Ok() const { return mSystem->Ok(); }

void SdlInput::Tell(const std::string& text) const {
  if (mNotice) {
    mNotice(text);
  } else {
    std::fprintf(stderr, "input: %s\n", text.c_str());
  }
}

// Finds the slot of a finger that is down, or -1. Touch device and finger id are compared
// together, so equal ids on two devices stay apart.
int32_t SdlInput::FingerSlot(int64_t touch, int64_t id) const {
  for (size_t i = 0; i < mFingers.size(); ++i) {
    if (mFingers[i].Used && mFingers[i].Touch == touch && mFingers[i].Id == id) return int32_t(i);
  }
  return -1;
}

// Returns the number of events taken from SDL, including those ImGui claimed and those with no
// counterpart here, so it can exceed the number pushed. Without a working SDL input it returns 0
// and polls nothing.
int32_t SdlInput::Poll(Input::InputQueue& queue) {
  if (!Ok()) return 0;
  int32_t polled = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    ++polled;
    // A developer window under the pointer or typing takes the event.
    if (SdlImGui* gui = SdlImGui::Current(); gui != nullptr && Render::ImmediateGui::HasPasses() && e.type != SDL_QUIT &&
                                             gui->ProcessEvent(e)) {
      continue;
    }
    InputEvent out;
    out.TimeMs = e.common.timestamp;
    switch (e.type) {
      case SDL_QUIT:
        out.Type = InputEventType::Quit;
        queue.Push(out);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          out.Type = InputEventType::Quit;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          out.Type = InputEventType::WindowResized;
          // X and Y carry the new width and height here; for a focus change X alone is used, 1 for
          // gained and 0 for lost.
          out.X = float(e.window.data1);
          out.Y = float(e.window.data2);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          out.Type = InputEventType::WindowFocus;
          out.X = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1.0f : 0.0f;
        } else {
          // Leaves the switch, so other window events are not pushed.
          break;
        }
        queue.Push(out);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.Type = e.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
        out.KeyCode = KeyOf(e.key.keysym.sym);
        // The notice comes once per key code, on the press; the event itself is still pushed, with
        // Key::Unknown.
        if (out.KeyCode == Key::Unknown && e.type == SDL_KEYDOWN) {
          const int32_t code = int32_t(e.key.keysym.sym);
          if (std::find(mToldKeys.begin(), mToldKeys.end(), code) == mToldKeys.end()) {
            mToldKeys.push_back(code);
            const char* name = SDL_GetKeyName(e.key.keysym.sym);
            Tell(std::string("the key '") + (name != nullptr && *name != '\0' ? name : "?") +
                 "' is none of the client's keys; it does nothing");
          }
        }
        out.Modifiers = ModifiersOf(e.key.keysym.mod);
        out.Repeat = e.key.repeat != 0;
        queue.Push(out);
        break;
      case SDL_TEXTINPUT:
        out.Type = InputEventType::TextInput;
        CopyText(e.text.text, out.Text);
        queue.Push(out);
        break;
      case SDL_MOUSEMOTION:
        // SDL also makes mouse events out of touches. Those are dropped here and below, as the
        // finger events already report the touch and it would count twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        out.Type = InputEventType::PointerMove;
        out.Pointer = PointerKind::Mouse;
        out.Id = Input::MOUSE_POINTER;
        out.X = float(e.motion.x);
        out.Y = float(e.motion.y);
        queue.Push(out);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        out.Type = e.type == SDL_MOUSEBUTTONDOWN ? InputEventType::PointerDown : InputEventType::PointerUp;
        out.Pointer = PointerKind::Mouse;
        out.Id = Input::MOUSE_POINTER;
        out.Button = ButtonOf(e.button.button);
        out.X = float(e.button.x);
        out.Y = float(e.button.y);
        queue.Push(out);
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // With a flipped direction SDL reports the amounts with the opposite sign, so they are
        // turned back: a preciseY of -2 becomes 2.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        out.Type = InputEventType::Wheel;
        out.X = e.wheel.preciseX * flip;
        out.Y = e.wheel.preciseY * flip;
        queue.Push(out);
        break;
      }
      case SDL_FINGERDOWN: {
        out.Type = InputEventType::PointerDown;
        out.Pointer = PointerKind::Touch;
        // A finger already known keeps its slot; a new one takes the lowest unused slot. With
        // fingers in 0 and 1, lifting the first frees 0, and the next touch gets 0 while the other
        // finger keeps 1.
        int32_t slot = FingerSlot(e.tfinger.touchId, e.tfinger.fingerId);
        bool fresh = false;
        if (slot < 0) {
          for (size_t i = 0; i < mFingers.size() && slot < 0; ++i) {
            if (!mFingers[i].Used) slot = int32_t(i);
          }
          fresh = slot >= 0;
        }
        out.Id = slot >= 0 ? slot : Input::MAX_FINGERS;
        // SDL gives touch positions as fractions of the window: 0.5 in a window 1280 wide is 640.
        out.X = e.tfinger.x * float(queue.WindowWidth());
        out.Y = e.tfinger.y * float(queue.WindowHeight());
        out.Value = e.tfinger.pressure;
        // The slot is taken only if the queue accepted the press, so a refused finger leaves it
        // free. fresh also keeps a slot of -1 from being used as an index.
        if (queue.Push(out) && fresh) mFingers[size_t(slot)] = Finger{true, e.tfinger.touchId, e.tfinger.fingerId};
        break;
      }
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        out.Type = e.type == SDL_FINGERUP ? InputEventType::PointerUp : InputEventType::PointerMove;
        out.Pointer = PointerKind::Touch;
        const int32_t slot = FingerSlot(e.tfinger.touchId, e.tfinger.fingerId);
        // An unknown finger goes to the queue under no id, which drops it.
        out.Id = slot >= 0 ? slot : Input::MAX_FINGERS;
        out.X = e.tfinger.x * float(queue.WindowWidth());
        out.Y = e.tfinger.y * float(queue.WindowHeight());
        out.Value = e.tfinger.pressure;
        queue.Push(out);
        // The slot is released whether or not the queue accepted the event, otherwise it would
        // stay taken.
        if (e.type == SDL_FINGERUP && slot >= 0) mFingers[size_t(slot)] = Finger{};
        break;
      }
      case SDL_JOYDEVICEADDED: {
        // A game controller comes as its own event too; a joystick SDL has
        // no mapping for is named once and left alone.
        if (SDL_IsGameController(e.jdevice.which)) break;
        const char* name = SDL_JoystickNameForIndex(e.jdevice.which);
        const std::string device = name != nullptr && *name != '\0' ? name : "a joystick";
        // Compared by name, so a second joystick of the same name brings no second notice.
        if (std::find(mToldDevices.begin(), mToldDevices.end(), device) != mToldDevices.end()) break;
        mToldDevices.push_back(device);
        Tell("the controller '" + device +
             "' has no game-controller mapping and is not used (SDL_GAMECONTROLLERCONFIG can give it one)");
        break;
      }
      case SDL_CONTROLLERDEVICEADDED: {
        // In this event which is an index into the present device list, while the removal, button
        // and axis events carry the instance id. So the device is opened first and then asked for
        // that id, which is what the table stores.
        SDL_GameController* handle = SDL_GameControllerOpen(e.cdevice.which);
        if (handle == nullptr) break;
        const int32_t id = int32_t(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle)));
        bool known = false;
        for (const Controller& c : mControllers) known = known || c.Id == id;
        if (known) {
          // Opened twice: SDL counts the opens.
          SDL_GameControllerClose(handle);
          break;
        }
        out.Type = InputEventType::ControllerAdded;
        out.Id = id;
        if (queue.Push(out)) {
          mControllers.push_back(Controller{id, handle});
        } else {
          // Without a table entry nothing would close this handle later.
          SDL_GameControllerClose(handle);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEREMOVED: {
        out.Type = InputEventType::ControllerRemoved;
        out.Id = int32_t(e.cdevice.which);
        for (size_t i = 0; i < mControllers.size(); ++i) {
          if (mControllers[i].Id != out.Id) continue;
          SDL_GameControllerClose(mControllers[i].Handle);
          mControllers.erase(mControllers.begin() + std::ptrdiff_t(i));
          // Ids are unique in the table, so the search can end here, before i is used on the
          // shifted entries.
          break;
        }
        // Pushed even when the controller was not in the table.
        queue.Push(out);
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        out.Type = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEventType::ControllerButtonDown
                                                      : InputEventType::ControllerButtonUp;
        out.Id = int32_t(e.cbutton.which);
        out.PadButton = PadButtonOf(e.cbutton.button);
        queue.Push(out);
        break;
      case SDL_CONTROLLERAXISMOTION: {
        out.Type = InputEventType::ControllerAxis;
        out.Id = int32_t(e.caxis.which);
        out.PadAxis = PadAxisOf(e.caxis.axis);
        out.Value = float(e.caxis.value) / 32767.0f;
        queue.Push(out);
        break;
      }
      default:
        break;
    }
  }
  return polled;
}

}  // namespace Platform::Sdl
