#pragma once

// A script of timed inputs that plays a battle by hand without anyone at
// the screen (--input FILE): one input a line at a battle time, fed
// through the same way as a person's input (BattleInputRouter), so that
// the same script and seed play the same battle, digest and replay in a
// window at any frame rate, into frames or unseen.
//
//   # text after '#' and blank lines are left out
//   TIME key down|up|tap KEY             a key ("D", "J", "1", "Left", "Tab", ...)
//   TIME button down|up|tap CONTROL      a HUD control pressed at its centre:
//                                        attack, ability1 .. ability6, ultimate,
//                                        summon, jump
//   TIME stick move X Y                  the move stick (x right, y up, length at
//                                        most 1; 0 0 lets it go)
//   TIME stick aim X Y                   the held ability's aim, else the aim stick
//   TIME pointer down|move|up X Y [ID]   a finger (0 to 9) or, without an id, the
//                                        mouse, at a point of the window in pixels
//   TIME tap X Y                         the mouse pressed and let go at a point
//   TIME wheel STEPS                     the wheel (positive: away, nearer)
//   TIME pad add|remove [ID]             a game controller plugged in or out (0 to 7)
//   TIME pad down|up|tap BUTTON [ID]     a controller button ("A", "B", "X", ...)
//   TIME pad axis AXIS VALUE [ID]        a controller axis ("LeftX", ...), -1 to 1
//
// TIME is the battle's time in seconds with at most three decimals (the
// milliseconds of the logic clock); times never go back. An input reaches
// the first logic tick that starts at or after its time. A line that does
// not read stops the script before the battle with "FILE:LINE: reason".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/geometry/Vector.h"
#include "client/battle/world/UserStrategy.h"
#include "platform/input/InputEvents.h"

namespace Platform::Input {
class InputQueue;
}

namespace Client::Battle::View {

class BattleInputRouter;

struct ScriptedInput {
  enum class Kind : uint8_t { Event, Control, Move, Aim };
  int64_t TimeMs = 0;
  int32_t Line = 0;
  Kind What = Kind::Event;
  // Event: the platform event (a tap is two of them).
  Platform::Input::InputEvent Event;
  // Control: the button and whether it goes down.
  JoystickButtonType Button = JoystickButtonType::NONE;
  bool Down = false;
  // Move and Aim: the stick's value.
  Geom2d::Vector Value;
};

class InputScript {
 public:
  static constexpr size_t MAX_BYTES = 8u << 20;
  static constexpr size_t MAX_LINE = 512;
  static constexpr int64_t MAX_TIME_MS = 3600000;

  // False with "NAME:LINE: reason" (NAME the file's) for the first line
  // that does not read; nothing is kept then.
  bool Parse(std::string_view text, const std::string& name, std::string& error);
  // The file read and parsed; a missing, unreadable or too large file says so.
  bool Load(const std::string& path, std::string& error);
  // Every point lies inside a window of this size; false names the line.
  bool CheckPoints(int32_t width, int32_t height, std::string& error) const;

  const std::vector<ScriptedInput>& Inputs() const { return mInputs; }
  const std::string& Name() const { return mName; }
  bool Empty() const { return mInputs.empty(); }

  // The names of the controls of `button` lines, by button type.
  static bool ControlByName(std::string_view name, JoystickButtonType& button);

 private:
  std::vector<ScriptedInput> mInputs;
  std::string mName;
};

// Plays a script: each input whose time has come, in order, into the queue
// (platform events, which the router then takes) or straight to the
// router's controls.
class InputScriptPlayer {
 public:
  // Not owned; both outlive the player.
  InputScriptPlayer(const InputScript& script, Platform::Input::InputQueue& queue, BattleInputRouter& router)
      : mScript(&script), mQueue(&queue), mRouter(&router) {}

  // Every input at or before `battleMs` not played yet; how many.
  int32_t PlayUntil(int64_t battleMs);
  bool Done() const { return mNext >= mScript->Inputs().size(); }
  size_t Played() const { return mNext; }

 private:
  const InputScript* mScript;
  Platform::Input::InputQueue* mQueue;
  BattleInputRouter* mRouter;
  size_t mNext = 0;
};

}  // namespace Client::Battle::View
