#pragma once

// A script of steps that plays the whole client on its screens without
// anyone at them (--app --frames DIR --script FILE): each step waits, up to
// its time, until what it needs is on the screen, then acts as a player
// would, through the same touches, keys and text as a person's.
//
//   # text after '#' (outside quotes) and blank lines are left out
//   wait window NAME [within S]     a window of that catalogue name is open
//   wait closed NAME [within S]     ... is no longer open
//   wait state STATE [within S]     the core loop is in that state ("ArvLobby")
//   wait shown PATH [within S]      the element is there and shown (a list's
//                                   row once the server's answer filled it)
//   wait text PATH [within S]       ... shown and its label holds a text (the
//                                   battle timer once the view's clock runs)
//   tap PATH [within S]             a touch on the element's centre, once it
//                                   shows and a touch there reaches it
//   drag PATH DX DY [within S]      a finger from the element's centre moved
//                                   DX, DY screen pixels in eight even steps,
//                                   held still there a second, and let go
//   type PATH "TEXT" [within S]     a tap on the text field, then the text typed
//   touch X Y                       a touch at a point of the screen (whole
//                                   pixels), whatever lies there
//   expect windows NAME...          the open windows are these, bottom first
//                                   (checked at once)
//   key KEY                         a key pressed and let go ("Escape" is the
//                                   back key; "Enter", "Backspace", "A"...)
//   pause S                         S seconds of the run's clock pass
//   shot NAME                       the screen as DIR/NAME.png
//   dump                            the element tree of every open window on
//                                   stderr (for writing scripts)
//
// PATH is a window's catalogue name, then the element's path from that
// window's root ("MainMenuWindow/bar/heroes"). S is seconds (at most 3600,
// at most three decimals; default 10) of the run's clock, which advances
// 1/60 s a frame. A line that does not read stops the client before the
// run with "FILE:LINE: reason".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputEvents.h"

namespace ClientApp {

struct ScreenStep {
  enum class Kind : uint8_t { WaitWindow, WaitClosed, WaitState, WaitShown, WaitText, Tap, Drag, Type, Touch, Expect, Key, Pause, Shot, Dump };
  Kind What = Kind::Pause;
  int32_t Line = 0;
  // The window (waits, and the first part of a path) and the element's
  // path below its root; a shot's name; a state's name.
  std::string Window;
  std::string Element;
  std::string Name;
  // Type: the text.
  std::string Text;
  Platform::Input::Key KeyCode = Platform::Input::Key::Unknown;
  // Drag: the move; touch: the point.
  float Dx = 0.0f;
  float Dy = 0.0f;
  // Expect: the windows, bottom first, apart by spaces.
  std::string Windows;
  // How long the step may wait (pause: how long it waits), in milliseconds.
  int64_t WithinMs = 10000;
  // "tap PATH if shown": an element that never shows in time is passed by
  // (a window that only some outcomes open).
  bool IfShown = false;

  // "tap MainMenuWindow/bar/heroes" as the step reads in the script.
  std::string Describe() const;
  std::string Path() const { return Element.empty() ? Window : Window + "/" + Element; }
};

class ScreenScript {
 public:
  static constexpr size_t MAX_BYTES = 1u << 20;
  static constexpr size_t MAX_LINE = 512;
  static constexpr int64_t MAX_TIME_MS = 3600000;
  static constexpr int64_t DEFAULT_WITHIN_MS = 10000;

  // False with "NAME:LINE: reason" for the first line that does not read;
  // nothing is kept then.
  bool Parse(std::string_view text, const std::string& name, std::string& error);
  // The file read and parsed; a missing, unreadable or too large file says so.
  bool Load(const std::string& path, std::string& error);

  const std::vector<ScreenStep>& Steps() const { return mSteps; }
  const std::string& Name() const { return mName; }
  bool HasShots() const;

  // The core loop states a `wait state` names.
  static bool KnownState(std::string_view name);

 private:
  std::vector<ScreenStep> mSteps;
  std::string mName;
};

}  // namespace ClientApp
