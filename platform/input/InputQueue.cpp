/*
 * Checks incoming events against the current input state, updates that state and stores the
 * accepted events for the frame. Push hands a copy to Accept, which both judges the event and
 * applies it, so the stored list and the held state agree. The queries read that state alone and
 * answer "not held", zero or false for ids and values out of range. DragTracker keeps its own
 * state and works from the events it is fed, following one pointer from press to release.
 */
#include "platform/input/InputQueue.h"

#include <algorithm>
#include <cmath>

namespace Platform::Input {

InputQueue::InputQueue(int32_t windowWidth, int32_t windowHeight) { SetWindowSize(windowWidth, windowHeight); }

void InputQueue::SetWindowSize(int32_t width, int32_t height) {
  // At least one pixel a side, so a zero or negative size still leaves position (0, 0) inside the
  // window.
  mWidth = std::max(1, width);
  mHeight = std::max(1, height);
}

bool InputQueue::Push(const InputEvent& event) {
  // A copy, because Accept may rewrite the position, axis value or text end before the event is
  // stored.
  InputEvent accepted = event;
  // The capacity test comes first: with a full queue Accept is not run, so an event that cannot be
  // stored leaves the state alone.
  if (mCount >= CAPACITY || !Accept(accepted)) {
    ++mRejected;
    return false;
  }
  mEvents[mCount++] = accepted;
  return true;
}

bool InputQueue::Inside(float x, float y) const {
  // The right and bottom edges are outside: at width 800, x = 799.5 passes and x = 800 does not.
  return std::isfinite(x) && std::isfinite(y) && x >= 0.0f && y >= 0.0f && x < float(mWidth) && y < float(mHeight);
}

InputQueue::Pointer* InputQueue::PointerOf(const InputEvent& event) {
  // The mouse has the one id MOUSE_POINTER; a mouse event with another id finds no pointer and is
  // refused by the caller.
  if (event.Pointer == PointerKind::Mouse) return event.Id == MOUSE_POINTER ? &mMouse : nullptr;
  if (event.Pointer != PointerKind::Touch || event.Id < 0 || event.Id >= MAX_FINGERS) return nullptr;
  return &mFingers[size_t(event.Id)];
}

const InputQueue::Pointer* InputQueue::PointerOf(PointerId id) const {
  if (id == MOUSE_POINTER) return &mMouse;
  if (id < 0 || id >= MAX_FINGERS) return nullptr;
  return &mFingers[size_t(id)];
}

InputQueue::Pad* InputQueue::PadOf(int32_t id) {
  // Controller ids are matched by search and are not slot indexes, so they may be larger than
  // MAX_CONTROLLERS. Free slots are skipped because their Id of 0 could be mistaken for a real
  // one.
  for (Pad& pad : mPads) {
    if (pad.Connected && pad.Id == id) return &pad;
  }
  return nullptr;
}

const InputQueue::Pad* InputQueue::PadOf(int32_t id) const {
  for (const Pad& pad : mPads) {
    if (pad.Connected && pad.Id == id) return &pad;
  }
  return nullptr;
}

bool InputQueue::Accept(InputEvent& e) {
  // Ends the text even when the sender filled all 16 bytes, so readers cannot run past the array.
  e.Text[sizeof(e.Text) - 1] = '\0';
  switch (e.Type) {
    case InputEventType::Quit:
      return true;
    case InputEventType::WindowResized: {
      // The range is checked before the casts below, since converting a float that does not fit an
      // int32_t is undefined.
      if (!std::isfinite(e.X) || !std::isfinite(e.Y) || e.X < 1.0f || e.Y < 1.0f || e.X > 65536.0f ||
          e.Y > 65536.0f) {
        return false;
      }
      SetWindowSize(int32_t(e.X), int32_t(e.Y));
      return true;
    }
    case InputEventType::WindowFocus:
      return e.X == 0.0f || e.X == 1.0f;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
      if (e.KeyCode == Key::Unknown || e.KeyCode >= Key::Count) return false;
      // A repeated KeyDown for a held key is accepted too; its bit simply stays set.
      mKeys.set(size_t(e.KeyCode), e.Type == InputEventType::KeyDown);
      return true;
    case InputEventType::TextInput:
      return e.Text[0] != '\0';
    case InputEventType::PointerDown: {
      Pointer* p = PointerOf(e);
      if (p == nullptr || !Inside(e.X, e.Y)) return false;
      if (e.Pointer == PointerKind::Mouse) {
        // Checked before the bit is set, so a refused press changes nothing.
        if (e.Button == MouseButton::None || e.Button >= MouseButton::Count) return false;
        mMouseButtons.set(size_t(e.Button));
      } else if (p->Down) {
        // A finger goes down once.
        return false;
      }
      p->Known = true;
      // A finger is down by its press alone; the mouse is down while at least one of its buttons
      // is held.
      p->Down = e.Pointer == PointerKind::Touch || mMouseButtons.any();
      p->X = e.X;
      p->Y = e.Y;
      return true;
    }
    case InputEventType::PointerUp: {
      Pointer* p = PointerOf(e);
      if (p == nullptr) return false;
      if (e.Pointer == PointerKind::Mouse) {
        if (e.Button == MouseButton::None || e.Button >= MouseButton::Count || !mMouseButtons.test(size_t(e.Button))) {
          return false;
        }
        mMouseButtons.reset(size_t(e.Button));
        // With left and right held, releasing left keeps the mouse down until right is released as
        // well.
        p->Down = mMouseButtons.any();
      } else {
        if (!p->Down) return false;
        p->Down = false;
        // A lifted finger has no position any more, while the mouse keeps its own after a release.
        p->Known = false;
      }
      if (Inside(e.X, e.Y)) {
        p->X = e.X;
        p->Y = e.Y;
      } else {
        // A release outside the window is moved to the last stored position: pressed at (10, 20)
        // and released at (-5, 20), it is stored as (10, 20).
        e.X = p->X;
        e.Y = p->Y;
      }
      return true;
    }
    case InputEventType::PointerMove: {
      Pointer* p = PointerOf(e);
      if (p == nullptr || !Inside(e.X, e.Y)) return false;
      // Fingers have no hover, so a touch move counts only between its press and release.
      if (e.Pointer == PointerKind::Touch && !p->Down) return false;
      p->Known = true;
      p->X = e.X;
      p->Y = e.Y;
      return true;
    }
    case InputEventType::Wheel:
      return std::isfinite(e.X) && std::isfinite(e.Y) && (e.X != 0.0f || e.Y != 0.0f);
    case InputEventType::ControllerAdded: {
      if (PadOf(e.Id) != nullptr) return false;
      for (Pad& pad : mPads) {
        if (pad.Connected) continue;
        // A reused slot starts with no buttons held and its axes at 0. When no slot is free, the
        // loop ends and the controller is refused.
        pad = Pad{};
        pad.Connected = true;
        pad.Id = e.Id;
        return true;
      }
      return false;
    }
    // Resetting the whole slot also lets go of the buttons and axes the controller still held.
    case InputEventType::ControllerRemoved: {
      Pad* pad = PadOf(e.Id);
      if (pad == nullptr) return false;
      *pad = Pad{};
      return true;
    }
    case InputEventType::ControllerButtonDown:
    case InputEventType::ControllerButtonUp: {
      Pad* pad = PadOf(e.Id);
      if (pad == nullptr || e.PadButton >= ControllerButton::Count) return false;
      pad->Buttons.set(size_t(e.PadButton), e.Type == InputEventType::ControllerButtonDown);
      return true;
    }
    case InputEventType::ControllerAxis: {
      Pad* pad = PadOf(e.Id);
      if (pad == nullptr || e.PadAxis >= ControllerAxis::Count || !std::isfinite(e.Value)) return false;
      // The stored event and the pad state get the same clamped value, so 1.2 is seen as 1 in
      // both.
      e.Value = std::clamp(e.Value, -1.0f, 1.0f);
      pad->Axes[size_t(e.PadAxis)] = e.Value;
      return true;
    }
    case InputEventType::None:
      return false;
  }
  return false;
}

// The range test must come first, because bitset::test throws for an index past its size.
bool InputQueue::IsKeyDown(Key key) const { return key < Key::Count && mKeys.test(size_t(key)); }

bool InputQueue::IsMouseButtonDown(MouseButton button) const {
  return button < MouseButton::Count && mMouseButtons.test(size_t(button));
}

bool InputQueue::IsPointerDown(PointerId id) const {
  const Pointer* p = PointerOf(id);
  return p != nullptr && p->Down;
}

bool InputQueue::PointerPosition(PointerId id, float& x, float& y) const {
  const Pointer* p = PointerOf(id);
  if (p == nullptr || !p->Known) return false;
  x = p->X;
  y = p->Y;
  return true;
}

bool InputQueue::IsControllerConnected(int32_t id) const { return PadOf(id) != nullptr; }

bool InputQueue::IsControllerButtonDown(int32_t id, ControllerButton button) const {
  const Pad* pad = PadOf(id);
  return pad != nullptr && button < ControllerButton::Count && pad->Buttons.test(size_t(button));
}

float InputQueue::ControllerAxisValue(int32_t id, ControllerAxis axis) const {
  const Pad* pad = PadOf(id);
  return pad != nullptr && axis < ControllerAxis::Count ? pad->Axes[size_t(axis)] : 0.0f;
}

DragTracker::Update DragTracker::OnEvent(const InputEvent& e) {
  Update update;
  switch (e.Type) {
    case InputEventType::PointerDown:
      // While one pointer is followed, presses of others are ignored, so a second finger does not
      // disturb the drag.
      if (mTracking) break;
      mTracking = true;
      mDragging = false;
      mPointer = e.Id;
      mStartX = mLastX = e.X;
      mStartY = mLastY = e.Y;
      break;
    case InputEventType::PointerMove:
      if (!mTracking || e.Id != mPointer) break;
      if (!mDragging) {
        const float dx = e.X - mStartX;
        const float dy = e.Y - mStartY;
        // Compares squares to spare a root. With a threshold of 8, a move of (3, 4) gives 25
        // against 64 and is still a press; (6, 6) gives 72 and starts the drag.
        if (dx * dx + dy * dy <= mThreshold * mThreshold) break;
        mDragging = true;
        update.Started = true;
      }
      update.Dragging = true;
      // The last position does not advance below the threshold, so the first delta covers the
      // whole way from the press: moves to 5 and then 10 pixels right report 10 at once.
      update.DeltaX = e.X - mLastX;
      update.DeltaY = e.Y - mLastY;
      mLastX = e.X;
      mLastY = e.Y;
      break;
    case InputEventType::PointerUp:
      if (!mTracking || e.Id != mPointer) break;
      mTracking = false;
      mDragging = false;
      break;
    default:
      break;
  }
  return update;
}

}  // namespace Platform::Input
