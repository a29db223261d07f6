// SDL's events through our input layer: a game controller (one of SDL's
// virtual controllers, so no device is needed) and touch fingers reach the
// queue under their ids; what SDL reports of unknown fingers or
// controllers changes nothing. SdlWindow*: a window on a display (run
// under xvfb-run by the platform.SdlWindowUnderXvfb test; skipped without
// a display).

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/input/InputQueue.h"
#include "platform/render/DrawList.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlWindow.h"

using namespace Platform::Input;
using Platform::Sdl::SdlInput;

namespace {

// Polls until an event of the type comes (SDL delivers device arrivals
// through its queue), at most `polls` times.
std::optional<InputEvent> PollFor(SdlInput& input, InputQueue& queue, InputEventType type, int polls = 200) {
  // Each turn counts as one frame. Events of other types met on the way still update the queue's
  // state, but the caller never sees them.
  for (int i = 0; i < polls; ++i) {
    // Starts a fresh event list, so whatever shared a batch with the returned event is gone by the
    // next call. Push or trigger an event only after the wait for the one before it has returned.
    queue.BeginFrame();
    input.Poll(queue);
    for (const InputEvent& e : queue.Events()) {
      if (e.Type == type) return e;
    }
    // Lets SDL gather device changes for the next turn. Nothing sleeps here, so `polls` bounds the
    // number of turns, not the time.
    SDL_PumpEvents();
  }
  return std::nullopt;
}

// x and y are fractions of the window, as SDL reports touches: 0.25 across a queue 640 wide
// arrives as 160. All fingers share one touch device and differ only by `finger`.
SDL_Event Finger(uint32_t type, int64_t finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 77;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = 1.0f;
  return e;
}

TEST(SdlInput, AControllerButtonReachesTheQueueWithTheControllersId) {
  SdlInput input;
  ASSERT_TRUE(input.Ok());
  InputQueue queue(640, 480);
  // Gives the pad as many axes and buttons as SDL's controller enums have, so their constants
  // serve as raw indices below. The result is a device index, needed again to detach; events carry
  // the instance id instead.
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  const std::optional<InputEvent> added = PollFor(input, queue, InputEventType::ControllerAdded);
  ASSERT_TRUE(added.has_value());
  const int32_t id = added->Id;
  EXPECT_TRUE(queue.IsControllerConnected(id));
  // SDL finds only opened joysticks by instance id, so a non-null result also shows that the input
  // layer opened the controller on arrival.
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
  ASSERT_NE(joystick, nullptr);
  // Only sets the virtual state; the button event appears once SDL next updates its joysticks,
  // hence the polling.
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1), 0);
  const std::optional<InputEvent> pressed = PollFor(input, queue, InputEventType::ControllerButtonDown);
  ASSERT_TRUE(pressed.has_value());
  EXPECT_EQ(pressed->Id, id);
  EXPECT_EQ(pressed->PadButton, ControllerButton::B);
  EXPECT_TRUE(queue.IsControllerButtonDown(id, ControllerButton::B));
  // The lowest 16-bit value must come out as exactly -1: -32768 / 32768 is -1, while dividing by
  // 32767 would overshoot it slightly.
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768), 0);
  const std::optional<InputEvent> moved = PollFor(input, queue, InputEventType::ControllerAxis);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->PadAxis, ControllerAxis::LeftX);
  EXPECT_EQ(queue.ControllerAxisValue(id, ControllerAxis::LeftX), -1.0f);

  // A button of a controller nobody opened changes nothing.
  SDL_Event stranger{};
  stranger.type = SDL_CONTROLLERBUTTONDOWN;
  stranger.cbutton.which = id + 1000;
  stranger.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  // Read just before the push, so the check below measures this one event.
  const int64_t rejected = queue.Rejected();
  SDL_PushEvent(&stranger);
  queue.BeginFrame();
  input.Poll(queue);
  EXPECT_EQ(queue.Rejected(), rejected + 1);
  EXPECT_FALSE(queue.IsControllerButtonDown(id + 1000, ControllerButton::A));

  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  const std::optional<InputEvent> removed = PollFor(input, queue, InputEventType::ControllerRemoved);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->Id, id);
  EXPECT_FALSE(queue.IsControllerConnected(id));
}

TEST(SdlInput, TouchFingersGetSmallIdsAndUnknownFingersChangeNothing) {
  SdlInput input;
  ASSERT_TRUE(input.Ok());
  InputQueue queue(640, 480);
  // SDL's queue is shared by the whole process. Leftovers from earlier tests or from starting the
  // input would upset the exact counts below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event events[] = {
      Finger(SDL_FINGERDOWN, 900001, 0.25f, 0.5f),
      Finger(SDL_FINGERDOWN, 900002, 0.5f, 0.5f),
      Finger(SDL_FINGERMOTION, 900001, 0.375f, 0.25f),
      // Not down, outside the window, at NaN.
      Finger(SDL_FINGERMOTION, 555, 0.1f, 0.1f),
      Finger(SDL_FINGERDOWN, 900003, 1.5f, 0.5f),
      Finger(SDL_FINGERDOWN, 900004, std::nanf(""), 0.5f),
      Finger(SDL_FINGERUP, 900001, 0.375f, 0.25f),
  };
  for (SDL_Event& e : events) SDL_PushEvent(&e);
  queue.BeginFrame();
  input.Poll(queue);
  // Of seven pushed, two downs, one motion and one up are accepted; the other three are rejected
  // and leave no event.
  ASSERT_EQ(queue.Events().size(), 4u);
  EXPECT_EQ(queue.Rejected(), 3);
  const InputEvent& first = queue.Events()[0];
  EXPECT_EQ(first.Type, InputEventType::PointerDown);
  EXPECT_EQ(first.Pointer, PointerKind::Touch);
  // Ids are handed out from 0 in order of landing, whatever SDL's own finger ids are: 900001
  // becomes 0 and 900002 becomes 1.
  EXPECT_EQ(first.Id, 0);
  EXPECT_EQ(first.X, 160.0f);
  EXPECT_EQ(first.Y, 240.0f);
  EXPECT_EQ(queue.Events()[1].Id, 1);
  EXPECT_EQ(queue.Events()[2].Id, 0);
  // 0.375 * 640 = 240.
  EXPECT_EQ(queue.Events()[2].X, 240.0f);
  EXPECT_EQ(queue.Events()[3].Type, InputEventType::PointerUp);
  EXPECT_FALSE(queue.IsPointerDown(0));
  EXPECT_TRUE(queue.IsPointerDown(1));
  // The freed id goes to the next finger.
  SDL_Event again = Finger(SDL_FINGERDOWN, 900005, 0.1f, 0.1f);
  SDL_PushEvent(&again);
  queue.BeginFrame();
  input.Poll(queue);
  ASSERT_EQ(queue.Events().size(), 1u);
  // Finger 900002 still holds 1, so the newcomer gets the released 0 rather than 2.
  EXPECT_EQ(queue.Events()[0].Id, 0);
}

// Looks only at the environment and connects to nothing: a variable that is set but names no
// working display makes the window test fail, not skip.
bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

TEST(SdlWindow, OpensDrawsAndTakesKeysAndItsTitle) {
  if (!HasDisplay()) GTEST_SKIP() << "no display (platform.SdlWindowUnderXvfb runs this under xvfb-run)";
  std::string error;
  auto window = Platform::Sdl::SdlWindow::Open("client test", 320, 240, error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_EQ(window->Title(), "client test");
  EXPECT_FALSE(window->RendererName().empty());
  RecordProperty("renderer", window->RendererName());
  std::printf("renderer %s on %s\n", window->RendererName().c_str(), window->Driver().c_str());
  window->SetTitle("battle 1.0 s, paused");
  EXPECT_EQ(window->Title(), "battle 1.0 s, paused");
  EXPECT_EQ(window->Renderer().Width(), 320);
  // Turned on before rendering, so that the frame's record holds the list's digest to compare
  // after Present.
  window->Renderer().SetDigestFrames(true);
  Platform::Render::DrawList list;
  list.FillCircle(Platform::Render::Vec2{160, 120}, 40, Platform::Render::Color::Rgb(200, 50, 50));
  window->Renderer().Render(list, Platform::Render::BLACK);
  window->Present();
  EXPECT_EQ(window->Renderer().LastFrame().ListDigest, list.Digest());

  SdlInput input;
  InputQueue queue(320, 240);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  key.key.keysym.scancode = SDL_SCANCODE_SPACE;
  // Window events may be waiting in the same queue; PollFor passes over them by type.
  SDL_PushEvent(&key);
  SDL_Event unknown = key;
  // Only the key symbol changes; the scancode stays that of the space bar. Pushed second, so the
  // first KeyDown found is the real space.
  unknown.key.keysym.sym = SDLK_F24;
  SDL_PushEvent(&unknown);
  const std::optional<InputEvent> down = PollFor(input, queue, InputEventType::KeyDown);
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->KeyCode, Key::Space);
  EXPECT_TRUE(queue.IsKeyDown(Key::Space));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Pushed only now: in the same batch as the keys, it would have been dropped when the next
  // PollFor began its frame.
  SDL_PushEvent(&quit);
  EXPECT_TRUE(PollFor(input, queue, InputEventType::Quit).has_value());
}

}  // namespace
