// The input queue: what it accepts changes its state, what does not fit
// (unknown keys, ids that are not down or not connected, positions outside
// the window, values that are not finite) is dropped whole; the drag
// tracker's threshold.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/input/InputQueue.h"

using namespace Platform::Input;

namespace {

// Every ordered comparison with NaN is false, so a check that only asks whether a value is too
// small or too large would let it through. The queue has to refuse it expressly.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Fills in one pointer event. The button stays None unless given, which suits touches and moves,
// but makes a mouse press one that the queue refuses.
InputEvent Pointer(InputEventType type, PointerKind kind, int32_t id, float x, float y,
                   MouseButton button = MouseButton::None) {
  InputEvent e = InputEvent::Of(type);
  e.Pointer = kind;
  e.Id = id;
  e.X = x;
  e.Y = y;
  e.Button = button;
  return e;
}

// Fills in only the controller's id; the caller adds the button or the axis and its value.
InputEvent Pad(InputEventType type, int32_t id) {
  InputEvent e = InputEvent::Of(type);
  e.Id = id;
  return e;
}

TEST(InputQueue, DropsEventsThatDoNotFitAndChangesNothing) {
  InputQueue queue(100, 50);
  // Controller 4 and finger 0 must be accepted first, or the rows about connecting twice and going
  // down twice would be refused for no such reason.
  ASSERT_TRUE(queue.Push(Pad(InputEventType::ControllerAdded, 4)));
  ASSERT_TRUE(queue.Push(Pointer(InputEventType::PointerDown, PointerKind::Touch, 0, 10, 10)));
  struct Case {
    const char* what;
    InputEvent event;
  };
  // No key code is filled in, and the default counts as unknown.
  InputEvent unknownKey = InputEvent::Of(InputEventType::KeyDown);
  InputEvent badAxis = Pad(InputEventType::ControllerAxis, 4);
  // The axis is a real one on a connected controller, so the value is the only thing wrong.
  badAxis.PadAxis = ControllerAxis::LeftX;
  badAxis.Value = NaN;
  InputEvent unknownPadAxis = Pad(InputEventType::ControllerAxis, 4);
  // Count is the first value after the real axes, the nearest one that must be refused. The
  // unknown button below uses the same trick.
  unknownPadAxis.PadAxis = ControllerAxis::Count;
  // The button is valid, but no controller 9 was ever added.
  InputEvent strangerButton = Pad(InputEventType::ControllerButtonDown, 9);
  strangerButton.PadButton = ControllerButton::A;
  InputEvent unknownButton = Pad(InputEventType::ControllerButtonDown, 4);
  unknownButton.PadButton = ControllerButton::Count;
  InputEvent nanWheel = InputEvent::Of(InputEventType::Wheel);
  nanWheel.Y = NaN;
  InputEvent resizeNaN = InputEvent::Of(InputEventType::WindowResized);
  resizeNaN.X = NaN;
  resizeNaN.Y = 10;
  // The bounds are half open: in a window 100 wide and 50 high, x = 100 and y = 50 are already
  // outside. Likewise finger ids end just below MAX_FINGERS.
  const Case cases[] = {
      {"an unknown key", unknownKey},
      {"a touch outside the window", Pointer(InputEventType::PointerDown, PointerKind::Touch, 1, 100, 10)},
      {"a touch at NaN", Pointer(InputEventType::PointerDown, PointerKind::Touch, 1, NaN, 10)},
      {"a negative position", Pointer(InputEventType::PointerDown, PointerKind::Touch, 1, -0.5f, 10)},
      {"a finger id out of range", Pointer(InputEventType::PointerDown, PointerKind::Touch, MAX_FINGERS, 1, 1)},
      {"a finger going down twice", Pointer(InputEventType::PointerDown, PointerKind::Touch, 0, 20, 20)},
      {"a finger that is not down moving", Pointer(InputEventType::PointerMove, PointerKind::Touch, 3, 20, 20)},
      {"a finger that is not down lifting", Pointer(InputEventType::PointerUp, PointerKind::Touch, 3, 20, 20)},
      {"the mouse under another id", Pointer(InputEventType::PointerMove, PointerKind::Mouse, 2, 20, 20)},
      {"a mouse press without a button", Pointer(InputEventType::PointerDown, PointerKind::Mouse, MOUSE_POINTER, 5, 5)},
      {"a release of a button not held",
       Pointer(InputEventType::PointerUp, PointerKind::Mouse, MOUSE_POINTER, 5, 5, MouseButton::Right)},
      {"the mouse outside the window", Pointer(InputEventType::PointerMove, PointerKind::Mouse, MOUSE_POINTER, 5, 50)},
      {"an axis at NaN", badAxis},
      {"an unknown axis", unknownPadAxis},
      {"a button of a controller not connected", strangerButton},
      {"an unknown controller button", unknownButton},
      {"a controller connected twice", Pad(InputEventType::ControllerAdded, 4)},
      {"a controller removed that never came", Pad(InputEventType::ControllerRemoved, 5)},
      {"a wheel at NaN", nanWheel},
      {"a resize to NaN", resizeNaN},
      {"nothing", InputEvent::Of(InputEventType::None)},
  };
  // Clears the two accepted events from the setup, so that the list checked after the loop would
  // show only events that slipped through.
  queue.BeginFrame();
  int64_t rejected = queue.Rejected();
  for (const Case& c : cases) {
    EXPECT_FALSE(queue.Push(c.event)) << c.what;
    // The counter must rise by exactly one per refused event, so a refusal that is not counted, or
    // is counted twice, fails at its own row.
    EXPECT_EQ(queue.Rejected(), ++rejected) << c.what;
  }
  EXPECT_TRUE(queue.Events().empty());
  float x = 0, y = 0;
  // Finger 0 is still at 10, although the refused second press named 20. An event that is dropped
  // must not leave part of itself behind.
  ASSERT_TRUE(queue.PointerPosition(0, x, y));
  EXPECT_EQ(x, 10);
  // A finger that is not down has no position, and neither has the mouse before its first accepted
  // event.
  EXPECT_FALSE(queue.PointerPosition(1, x, y));
  EXPECT_FALSE(queue.PointerPosition(MOUSE_POINTER, x, y));
  EXPECT_EQ(queue.ControllerAxisValue(4, ControllerAxis::LeftX), 0.0f);
  EXPECT_FALSE(queue.IsControllerConnected(9));
  EXPECT_EQ(queue.WindowWidth(), 100);
}

TEST(InputQueue, FingersControllersAndKeysKeepTheirIdsAndState) {
  InputQueue queue(640, 480);
  // Finger 2 goes down without fingers 0 and 1, and the controller is number 17. Ids are kept as
  // they come and not renumbered from zero.
  EXPECT_TRUE(queue.Push(Pointer(InputEventType::PointerDown, PointerKind::Touch, 2, 100, 200)));
  EXPECT_TRUE(queue.Push(Pointer(InputEventType::PointerMove, PointerKind::Touch, 2, 110, 210)));
  EXPECT_TRUE(queue.Push(Pad(InputEventType::ControllerAdded, 17)));
  InputEvent press = Pad(InputEventType::ControllerButtonDown, 17);
  press.PadButton = ControllerButton::Start;
  EXPECT_TRUE(queue.Push(press));
  InputEvent axis = Pad(InputEventType::ControllerAxis, 17);
  axis.PadAxis = ControllerAxis::RightY;
  axis.Value = 3.0f;  // clamped
  EXPECT_TRUE(queue.Push(axis));
  InputEvent key = InputEvent::Of(InputEventType::KeyDown);
  key.KeyCode = Key::Space;
  EXPECT_TRUE(queue.Push(key));
  // Both presses, the move, the connection, the axis and the key are listed in the order of
  // pushing, which the indices below rely on.
  ASSERT_EQ(queue.Events().size(), 6u);
  EXPECT_EQ(queue.Events()[1].Id, 2);
  EXPECT_EQ(queue.Events()[3].Id, 17);
  // The clamped value must stand in the event as well as in the state, so that readers of either
  // one see 1 and not 3.
  EXPECT_EQ(queue.Events()[4].Value, 1.0f);
  EXPECT_TRUE(queue.IsPointerDown(2));
  EXPECT_TRUE(queue.IsControllerButtonDown(17, ControllerButton::Start));
  EXPECT_EQ(queue.ControllerAxisValue(17, ControllerAxis::RightY), 1.0f);
  EXPECT_TRUE(queue.IsKeyDown(Key::Space));

  // A new frame keeps the state.
  queue.BeginFrame();
  EXPECT_TRUE(queue.Events().empty());
  EXPECT_TRUE(queue.IsKeyDown(Key::Space));
  // A finger lifted outside the window is still lifted, where it was last.
  EXPECT_TRUE(queue.Push(Pointer(InputEventType::PointerUp, PointerKind::Touch, 2, 900, 210)));
  EXPECT_EQ(queue.Events()[0].X, 110.0f);
  EXPECT_FALSE(queue.IsPointerDown(2));
  EXPECT_TRUE(queue.Push(Pad(InputEventType::ControllerRemoved, 17)));
  // Removing the controller also lets go of its held button, for which no release event was
  // pushed.
  EXPECT_FALSE(queue.IsControllerButtonDown(17, ControllerButton::Start));
  key.Type = InputEventType::KeyUp;
  EXPECT_TRUE(queue.Push(key));
  EXPECT_FALSE(queue.IsKeyDown(Key::Space));
}

TEST(InputQueue, TheMouseHoldsItsButtonsApartAndAResizeMovesTheBounds) {
  InputQueue queue(100, 100);
  EXPECT_TRUE(queue.Push(Pointer(InputEventType::PointerDown, PointerKind::Mouse, MOUSE_POINTER, 5, 5, MouseButton::Left)));
  EXPECT_TRUE(queue.Push(Pointer(InputEventType::PointerDown, PointerKind::Mouse, MOUSE_POINTER, 5, 5, MouseButton::Right)));
  EXPECT_TRUE(queue.Push(Pointer(InputEventType::PointerUp, PointerKind::Mouse, MOUSE_POINTER, 6, 6, MouseButton::Left)));
  // The pointer counts as down while any button is held: the left one is released, but the right
  // one still holds it.
  EXPECT_TRUE(queue.IsPointerDown(MOUSE_POINTER));
  EXPECT_TRUE(queue.IsMouseButtonDown(MouseButton::Right));
  EXPECT_FALSE(queue.IsMouseButtonDown(MouseButton::Left));
  // Outside while the window is 100 wide. The same move is accepted below, once the resize to 200
  // has gone through the queue.
  EXPECT_FALSE(queue.Push(Pointer(InputEventType::PointerMove, PointerKind::Mouse, MOUSE_POINTER, 150, 5)));
  InputEvent resize = InputEvent::Of(InputEventType::WindowResized);
  resize.X = 200;
  resize.Y = 100;
  EXPECT_TRUE(queue.Push(resize));
  EXPECT_TRUE(queue.Push(Pointer(InputEventType::PointerMove, PointerKind::Mouse, MOUSE_POINTER, 150, 5)));
}

TEST(InputQueue, HoldsAFrameOfEventsAtMost) {
  InputQueue queue(10, 10);
  InputEvent wheel = InputEvent::Of(InputEventType::Wheel);
  wheel.Y = 1;
  // Fills the queue to the brim. The next event is refused and nothing older is overwritten to
  // make room; only a new frame empties the list.
  for (size_t i = 0; i < InputQueue::CAPACITY; ++i) ASSERT_TRUE(queue.Push(wheel));
  EXPECT_FALSE(queue.Push(wheel));
  EXPECT_EQ(queue.Events().size(), InputQueue::CAPACITY);
  queue.BeginFrame();
  EXPECT_TRUE(queue.Push(wheel));
}

TEST(DragTracker, APressBecomesADragPastTheThreshold) {
  DragTracker drag(8.0f);
  // The press names no button. The queue would refuse that, but the tracker, used here by itself,
  // starts from it all the same.
  EXPECT_FALSE(drag.OnEvent(Pointer(InputEventType::PointerDown, PointerKind::Mouse, MOUSE_POINTER, 10, 10)).Dragging);
  // 6, 8 away is 10 px: not yet at 5, 5 (7.07 px).
  EXPECT_FALSE(drag.OnEvent(Pointer(InputEventType::PointerMove, PointerKind::Mouse, MOUSE_POINTER, 15, 15)).Dragging);
  // The first update of a drag carries the whole way from the press, 16 - 10 and 18 - 10, so the
  // part covered below the threshold is not lost.
  const DragTracker::Update start =
      drag.OnEvent(Pointer(InputEventType::PointerMove, PointerKind::Mouse, MOUSE_POINTER, 16, 18));
  EXPECT_TRUE(start.Started);
  EXPECT_EQ(start.DeltaX, 6);
  EXPECT_EQ(start.DeltaY, 8);
  // From now on movement is measured from the previous position: 17 - 16 is 1, and not 7 as from
  // the press.
  const DragTracker::Update next =
      drag.OnEvent(Pointer(InputEventType::PointerMove, PointerKind::Mouse, MOUSE_POINTER, 17, 18));
  EXPECT_FALSE(next.Started);
  EXPECT_EQ(next.DeltaX, 1);
  // Another pointer's moves are not this drag's.
  EXPECT_FALSE(drag.OnEvent(Pointer(InputEventType::PointerMove, PointerKind::Touch, 0, 90, 90)).Dragging);
  // The release ends the drag. The long move after it exceeds the threshold by far, but without a
  // new press it must not start another one.
  drag.OnEvent(Pointer(InputEventType::PointerUp, PointerKind::Mouse, MOUSE_POINTER, 17, 18, MouseButton::Left));
  EXPECT_FALSE(drag.Dragging());
  EXPECT_FALSE(drag.OnEvent(Pointer(InputEventType::PointerMove, PointerKind::Mouse, MOUSE_POINTER, 40, 40)).Dragging);
}

}  // namespace
