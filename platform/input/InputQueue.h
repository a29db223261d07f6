#pragma once

// One frame's input events and the state they leave (keys and buttons
// held, where each pointer is, the controllers and their axes). A backend
// pushes what it polled once per frame; the client reads the events and
// the state. Every event is checked as it arrives and one that does not
// fit is dropped whole and counted, changing nothing: unknown keys,
// buttons or axes; a pointer, finger or controller id that is not down or
// not connected; positions outside the window; values that are not
// finite. A release of a pointer that is down is always taken, at the last
// position it had inside the window, so that no button stays held. The
// queue holds up to CAPACITY events a frame; further ones are dropped.

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

#include "platform/input/InputEvents.h"

namespace Platform::Input {

class InputQueue {
 public:
  static constexpr size_t CAPACITY = 512;

  explicit InputQueue(int32_t windowWidth = 1, int32_t windowHeight = 1);

  void SetWindowSize(int32_t width, int32_t height);
  int32_t WindowWidth() const { return mWidth; }
  int32_t WindowHeight() const { return mHeight; }

  // Starts a frame: the events go, the state stays.
  void BeginFrame() { mCount = 0; }
  // False when the event was dropped.
  bool Push(const InputEvent& event);
  std::span<const InputEvent> Events() const { return std::span<const InputEvent>(mEvents.data(), mCount); }
  // Events dropped since construction.
  int64_t Rejected() const { return mRejected; }

  bool IsKeyDown(Key key) const;
  bool IsMouseButtonDown(MouseButton button) const;
  // Whether the pointer (MOUSE_POINTER or a finger id) is pressed.
  bool IsPointerDown(PointerId id) const;
  // The last position of a pointer inside the window; false when the
  // pointer is unknown (a finger that is not down).
  bool PointerPosition(PointerId id, float& x, float& y) const;
  bool IsControllerConnected(int32_t id) const;
  bool IsControllerButtonDown(int32_t id, ControllerButton button) const;
  // 0 for an unknown controller.
  float ControllerAxisValue(int32_t id, ControllerAxis axis) const;

 private:
  struct Pointer {
    bool Known = false;
    bool Down = false;
    float X = 0.0f;
    float Y = 0.0f;
  };
  struct Pad {
    bool Connected = false;
    int32_t Id = 0;
    std::bitset<size_t(ControllerButton::Count)> Buttons;
    std::array<float, size_t(ControllerAxis::Count)> Axes{};
  };

  bool Accept(InputEvent& event);
  bool Inside(float x, float y) const;
  Pointer* PointerOf(const InputEvent& event);
  const Pointer* PointerOf(PointerId id) const;
  Pad* PadOf(int32_t id);
  const Pad* PadOf(int32_t id) const;

  int32_t mWidth;
  int32_t mHeight;
  std::array<InputEvent, CAPACITY> mEvents;
  size_t mCount = 0;
  int64_t mRejected = 0;
  std::bitset<size_t(Key::Count)> mKeys;
  std::bitset<size_t(MouseButton::Count)> mMouseButtons;
  Pointer mMouse;
  std::array<Pointer, MAX_FINGERS> mFingers{};
  std::array<Pad, MAX_CONTROLLERS> mPads{};
};

// Tells a press from a drag: a pointer that moves further than the
// threshold (in pixels) from where it went down is dragging, and reports
// each later move as a drag delta.
class DragTracker {
 public:
  explicit DragTracker(float thresholdPixels = 8.0f) : mThreshold(thresholdPixels) {}

  struct Update {
    bool Started = false;
    bool Dragging = false;
    float DeltaX = 0.0f;
    float DeltaY = 0.0f;
  };
  // Feed every accepted event of the pointer; the answer for this event.
  Update OnEvent(const InputEvent& event);
  bool Dragging() const { return mDragging; }
  void SetThreshold(float pixels) { mThreshold = pixels; }

 private:
  float mThreshold;
  bool mTracking = false;
  bool mDragging = false;
  PointerId mPointer = 0;
  float mStartX = 0.0f;
  float mStartY = 0.0f;
  float mLastX = 0.0f;
  float mLastY = 0.0f;
};

}  // namespace Platform::Input
