/*
 * Sorts one input event at a time. Handle switches on the event's type and passes it to the
 * keyboard mapping, the window event system, the camera or the HUD's gamepad reading, and its
 * result tells the caller whether the event was used up. The HUD and the camera are looked up
 * again at each use and may be missing, in which case their part is skipped. A pointer that goes
 * down off the windows gets one of two finger slots and belongs to the camera until it lifts, even
 * if it later crosses a window. Control, SteerMove and Aim drive the same HUD controls from a
 * script.
 */
#include "client/ui/battle/BattleInputRouter.h"

#include <cmath>

#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"
#include "platform/input/InputNames.h"

namespace Client::Battle::View {

using Geom2d::Vector;
using Platform::Input::ControllerButton;
using Platform::Input::InputEvent;
using Platform::Input::InputEventType;
using Platform::Input::Key;

namespace {

// The controller's buttons the mapping reads (the rest are of no use).
bool PadButtonMapped(ControllerButton b) {
  // A button missing from this list never reaches the HUD: Controller logs its press and drops its
  // release silently.
  switch (b) {
    case ControllerButton::A:
    case ControllerButton::B:
    case ControllerButton::X:
    case ControllerButton::Y:
    case ControllerButton::Back:
    case ControllerButton::LeftStick:
    case ControllerButton::RightStick:
    case ControllerButton::LeftShoulder:
    case ControllerButton::RightShoulder:
      return true;
    default:
      return false;
  }
}

// Keys the window itself uses (pause, speed, quit) are no battle control
// but no stray key either.
bool WindowKey(Key k) {
  // Only the log message depends on this; Handle still returns false for these keys, so the caller
  // gets to see them.
  switch (k) {
    case Key::Space:
    case Key::Plus:
    case Key::Minus:
    case Key::Equals:
    case Key::Escape:
    case Key::F:
    case Key::LeftShift:
    case Key::RightShift:
      return true;
    default:
      return false;
  }
}

}  // namespace

BattleInputRouter::BattleInputRouter(const Platform::Input::InputQueue& queue) : mQueue(&queue), mPad(queue) {
  // The HUD holds the address of a member, so the router has to stay where it was built.
  BattleHud::Gamepad() = &mPad;
}

BattleInputRouter::~BattleInputRouter() {
  // Cleared only if still ours: a router built later has put its own pad here, and the older one's
  // end must not remove it.
  if (BattleHud::Gamepad() == &mPad) BattleHud::Gamepad() = nullptr;
}

BattleHud* BattleInputRouter::Hud() {
  UI::ArvWindowManager* manager = UI::ArvWindowManager::Instance();
  return manager != nullptr ? manager->SearchWindow<BattleHud>(UI::WindowList::BattleHud) : nullptr;
}

CameraModule2* BattleInputRouter::Camera() { return CameraModule2::Current(); }

bool BattleInputRouter::Handle(const InputEvent& e) {
  switch (e.Type) {
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
      // The keyboard mapping goes first; the camera key and the log see only what it refused.
      if (mKeys.OnEvent(e)) return true;
      if (e.KeyCode == Key::F) {
        // Holding F asks for the hero once; repeats and the release are still taken, so they reach
        // nobody else.
        if (e.Type == InputEventType::KeyDown && !e.Repeat) {
          if (CameraModule2* camera = Camera()) camera->FollowHero();
        }
        return true;
      }
      if (e.Type == InputEventType::KeyDown && !WindowKey(e.KeyCode)) Unmapped(e);
      return false;
    case InputEventType::WindowFocus:
      // An X of 0 means the focus was lost. Releases may no longer arrive then, so what is held is
      // let go here; the caller still gets the event.
      if (e.X == 0.0f) ReleaseAll();
      return false;
    case InputEventType::PointerDown:
    case InputEventType::PointerMove:
    case InputEventType::PointerUp:
      return Pointer(e);
    case InputEventType::Wheel: {
      // The wheel turns where the mouse is: over a window (a list) it is
      // the window's, elsewhere the camera's.
      float x = 0.0f, y = 0.0f;
      // If the queue knows no mouse position, the wheel counts as off the windows and zooms.
      const bool over = mQueue->PointerPosition(Platform::Input::MOUSE_POINTER, x, y) && PointerOnWindows(x, y);
      if (over) {
        if (UI::CustomEventSystem* events = UI::CustomEventSystem::Instance()) events->Process(e);
      } else if (CameraModule2* camera = Camera()) {
        camera->Zoom(e.Y);
      }
      return true;
    }
    case InputEventType::ControllerAdded:
    case InputEventType::ControllerRemoved:
    case InputEventType::ControllerButtonDown:
    case InputEventType::ControllerButtonUp:
    case InputEventType::ControllerAxis:
      Controller(e);
      return true;
    default:
      return false;
  }
}

// Added, removed and axis events skip the button filter. What passes may go to both the event
// system and the HUD, as the first does not use it up.
void BattleInputRouter::Controller(const InputEvent& e) {
  if ((e.Type == InputEventType::ControllerButtonDown || e.Type == InputEventType::ControllerButtonUp) &&
      !PadButtonMapped(e.PadButton)) {
    if (e.Type == InputEventType::ControllerButtonDown) Unmapped(e);
    return;
  }
  // The pointer of the gamepad-style input (a dialog's) takes its share.
  if (UI::CustomEventSystem* events = UI::CustomEventSystem::Instance();
      events != nullptr && events->customInputActive()) {
    events->Process(e);
  }
  BattleHud* hud = Hud();
  if (hud == nullptr) return;
  // The pad points at the caller's event only while the HUD reads it; left set, the pointer would
  // outlive the event.
  mPad.SetEvent(&e);
  hud->ReadGamepad();
  mPad.SetEvent(nullptr);
}

bool BattleInputRouter::PointerOnWindows(float x, float y) const {
  UI::CustomEventSystem* events = UI::CustomEventSystem::Instance();
  return events != nullptr && events->Raycast(UI::Vec2{x, y}) != nullptr;
}

BattleInputRouter::Finger* BattleInputRouter::FingerOf(Platform::Input::PointerId id) {
  for (Finger& f : mFingers) {
    // A lifted slot keeps its old id and an unused one has id 0, so the id counts only while Down
    // is set.
    if (f.Down && f.Id == id) return &f;
  }
  return nullptr;
}

int32_t BattleInputRouter::CameraFingers() const {
  int32_t n = 0;
  for (const Finger& f : mFingers) n += f.Down ? 1 : 0;
  return n;
}

bool BattleInputRouter::Pointer(const InputEvent& e) {
  UI::CustomEventSystem* events = UI::CustomEventSystem::Instance();
  Finger* finger = FingerOf(e.Id);
  if (e.Type == InputEventType::PointerDown && finger == nullptr && !PointerOnWindows(e.X, e.Y)) {
    // On no window: the camera's, while a finger is free.
    for (Finger& f : mFingers) {
      // With both slots taken the loop ends without a return, and a third finger falls through to
      // the windows below.
      if (f.Down) continue;
      f = Finger{true, false, e.Id, e.X, e.Y, e.X, e.Y};
      // The second finger sets the starting distance, so the first move after it can already zoom.
      if (CameraFingers() == 2) {
        const float dx = mFingers[0].X - mFingers[1].X, dy = mFingers[0].Y - mFingers[1].Y;
        mPinch = std::sqrt(dx * dx + dy * dy);
      }
      return true;
    }
  }
  if (finger == nullptr) {
    // The windows' pointer (a control, a button, the after-battle continue).
    if (events != nullptr) events->Process(e);
    return true;
  }
  CameraModule2* camera = Camera();
  // The previous position is saved before it is overwritten, as the pan below moves by the
  // difference.
  const float lastX = finger->X, lastY = finger->Y;
  finger->X = e.X;
  finger->Y = e.Y;
  if (e.Type == InputEventType::PointerUp) {
    finger->Down = false;
    // Zero means no distance to compare with; the finger that stays down can go on to pan.
    mPinch = 0.0f;
    return true;
  }
  if (e.Type != InputEventType::PointerMove || camera == nullptr) return true;
  if (CameraFingers() == 2) {
    // Two fingers apart zoom in: the distance shrinks by their ratio.
    const float dx = mFingers[0].X - mFingers[1].X, dy = mFingers[0].Y - mFingers[1].Y;
    const float now = std::sqrt(dx * dx + dy * dy);
    // Fingers going from 100 to 200 pixels apart give 100 / 200 = 0.5. The zero checks avoid a
    // division by zero and a factor of zero.
    if (mPinch > 0.0f && now > 0.0f) camera->ZoomBy(mPinch / now);
    mPinch = now;
    return true;
  }
  if (!finger->Panning) {
    const float sx = e.X - finger->StartX, sy = e.Y - finger->StartY;
    // Squared lengths spare a root: a move of (5, 6) gives 61, within 64, and is ignored; (6, 6)
    // gives 72 and starts the pan. From then on only the latest step is applied, so the camera
    // does not jump by the distance already covered.
    if (sx * sx + sy * sy <= PAN_THRESHOLD * PAN_THRESHOLD) return true;
    finger->Panning = true;
  }
  // The level follows the finger: a drag to the right shows what lies left.
  const float k = camera->UnitsPerPixel(float(mQueue->WindowHeight()));
  camera->Pan(Vector2(-(e.X - lastX) * k, (e.Y - lastY) * k));
  return true;
}

// MOVE is refused because it takes a vector, through SteerMove. The bit per control makes a
// repeated press or release do nothing, and it changes even when no HUD is open.
void BattleInputRouter::Control(JoystickButtonType button, bool down) {
  const int32_t b = int32_t(button);
  if (b < 0 || b >= int32_t(JoystickButtonType::_COUNT) || button == JoystickButtonType::MOVE) return;
  if (mScripted.test(size_t(b)) == down) return;
  mScripted.set(size_t(b), down);
  BattleHud* hud = Hud();
  if (hud == nullptr) return;
  ArvJoystick* joystick = hud->FindJoystick(button);
  if (joystick == nullptr) {
    // A control without a joystick is pressed as a plain button.
    hud->PressButton(button, down);
  } else if (down) {
    joystick->OnKeyDown();
  } else {
    joystick->OnKeyUp();
  }
}

void BattleInputRouter::SteerMove(Vector value) {
  BattleHud* hud = Hud();
  ArvJoystick* move = hud != nullptr ? hud->FindJoystick(JoystickButtonType::MOVE) : nullptr;
  if (move != nullptr) move->SteerByKeys(value);
}

// The vector goes to the first joystick other than MOVE that a key holds, and to that one alone.
void BattleInputRouter::Aim(Vector value) {
  BattleHud* hud = Hud();
  if (hud == nullptr) return;
  for (ArvJoystick* j : hud->arvJoysticks) {
    if (j->buttonType() == JoystickButtonType::MOVE || !j->HeldByKey()) continue;
    j->AimByKeys(value);
    return;
  }
  // No ability held: the aim stick itself, as a controller's right stick.
  hud->SetStick(BattleInput::AIM, value);
}

void BattleInputRouter::ReleaseAll() {
  mKeys.ReleaseAll();
  for (size_t b = 0; b < mScripted.size(); ++b) {
    // Control clears the bit itself and sends the matching release, so a scripted press does not
    // stay stuck.
    if (mScripted.test(b)) Control(JoystickButtonType(int32_t(b)), false);
  }
  for (Finger& f : mFingers) f.Down = false;
  mPinch = 0.0f;
}

void BattleInputRouter::Unmapped(const InputEvent& e) {
  if (e.Type == InputEventType::KeyDown) {
    const size_t k = size_t(e.KeyCode);
    // The range check comes first because bitset's test throws on an index past its end.
    if (k >= mToldKeys.size() || mToldKeys.test(k)) return;
    mToldKeys.set(k);
    Shared::Log::w("the key {0} has no control in battle (WASD or the arrows move, J attacks, 1 to 4 cast, Q the "
                   "ultimate, E the summoner's power, K jumps, Tab switches heroes, F follows the hero)",
                   Platform::Input::KeyName(e.KeyCode));
    return;
  }
  const size_t b = size_t(e.PadButton);
  if (b >= mToldButtons.size() || mToldButtons.test(b)) return;
  mToldButtons.set(b);
  Shared::Log::w("the controller button {0} has no control in battle",
                 Platform::Input::ControllerButtonName(e.PadButton));
}

}  // namespace Client::Battle::View
