#pragma once

// The whole client on a screen: the front end of `--app --frames DIR
// --script FILE` and `--app --window`. Each frame it draws the loading
// screen and the window manager's stack (every open window's element tree
// with its fades, popups, the spinner, dialogs and toasts) through the one
// draw list and SDL backend the battle uses, with the interface's atlas on
// the renderer. Input reaches the windows as a person's does: platform
// events into an input queue (which the loop reads for the back key), the
// pointer's into the event system, typed text into the focused field.
//
// Frames: the run's clock advances 1/60 s a frame without waiting, and a
// script (AppScreenScript.h) acts for the player; shots go to DIR. A step
// that does not find what it needs in its time ends the run with one line
// naming the step, the element's path and the windows open (exit 1).
// Window: the same live at the display's rate, the mouse as one finger (a
// drag with Ctrl held pinches with a second finger mirrored through the
// window's centre), the wheel scrolls, Escape is the back key, text goes
// to the focused field; closing the window quits. A script may play in it
// too; the window stays once it is done.
//
// Battles show through the client's battle view (the viewer over the
// client world, its HUD among the windows: controls, bars, numbers, the
// result window), its scene under the windows. Bots play every hero until
// the player first works a control (the mouse on the move stick or a
// button, a key): the hero is then the player's, as in a battle run's
// window. The result window's continue leaves for the rewards and the
// lobby.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/AppFrontEnd.h"
#include "app/AppScreenScript.h"

namespace ClientApp {

struct AppOptions;

struct AppScreenOptions {
  // Shots of the script go here (--frames DIR); none: a window.
  std::optional<std::string> FramesDir;
  bool Window = false;
  int32_t Width = 1280;
  int32_t Height = 720;
  // 0: about sixty frames a second.
  int32_t Fps = 0;
  // Empty: DejaVu Sans.
  std::string FontPath;
  // The compiled content (its "UI/Sprites.atlas.*").
  std::string ContentDir;
  std::shared_ptr<const ScreenScript> Script;
  // Frames without a window are drawn each frame too, as a window's are
  // (to measure the whole client's frame); off: only for a shot.
  bool DrawEveryFrame = false;
  // Told of each shot step by its name once the frame is drawn (with or
  // without a folder to write it to).
  std::function<void(const std::string& name)> OnShot;
  // Told of each term a screen would show untranslated; none: a line on
  // stderr names it.
  std::function<void(std::string_view term, std::string_view language)> OnUntranslated;
};

// The front end, its renderer (a window or offscreen) made; null with the
// reason when it cannot be (no display: "no window can be opened: ...").
std::unique_ptr<IAppScreen> OpenAppScreen(const AppScreenOptions& options, std::string& error);

// The run of RunApp with a screen: 2 when the screen cannot be made, else
// RunApp's exit code.
int RunAppOnScreen(AppOptions options, const AppScreenOptions& screen);

}  // namespace ClientApp
