#pragma once

// The client's options of the battle in pictures: --frames DIR (a PNG file
// per frame), --frame-every N ticks, --size WxH, --window (the battle live
// in a window) and --font FILE. Checked before anything of the battle is
// written, so that a bad folder, size or combination stops the client with
// one error line and exit 2.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Client::Battle::View {
class InputScript;
}

namespace App::View {

struct ViewOptions {
  static constexpr int32_t MAX_SIDE = 8192;

  std::optional<std::string> FramesDir;
  int32_t FrameEvery = 1;
  bool FrameEveryGiven = false;
  int32_t Width = 1280;
  int32_t Height = 720;
  bool Window = false;
  // The client's battle HUD over the picture (off with --no-hud).
  bool Hud = true;
  // The battle's sounds to the machine's audio output (a window always
  // has them; frames only when asked).
  bool Audio = false;
  std::string FontPath;
  // --input FILE: the timed inputs played into the run (read and checked
  // by CheckViewOptions).
  std::optional<std::string> InputPath;
  std::shared_ptr<const Client::Battle::View::InputScript> Input;
  // --fps N: the window's frames a second (0: about sixty).
  int32_t Fps = 0;

  ViewOptions();
  bool Active() const { return FramesDir.has_value() || Window; }
};

// The help lines of the options, for the client's usage text.
#define APP_VIEW_USAGE                                                                   \
  "  --frames DIR         play through the client's battle session and draw\n"         \
  "                       its view into DIR/frame_000001.png and on (DIR is\n"         \
  "                       made when only it is missing); the lines of\n"               \
  "                       --session\n"                                                 \
  "  --frame-every N      a frame every N logic ticks (default: 1)\n"                   \
  "  --size WxH           the frames' or the window's size in pixels, 1 to\n"           \
  "                       8192 a side (default: 1280x720)\n"                            \
  "  --window             the same, live in a window at battle speed: space\n"         \
  "                       pauses, + and - change the speed, touches and the\n"         \
  "                       mouse work the HUD, the wheel zooms, a drag pans, F\n"       \
  "                       follows the hero; the first key, button or stick\n"        \
  "                       takes the hero (WASD or the arrows, J attacks, 1-4\n"      \
  "                       cast, Q the ultimate, E the summoner's power, K\n"         \
  "                       jumps, Tab switches heroes; a game controller too);\n"     \
  "                       Esc opens the settings, which hold the battle,\n"         \
  "                       and closes them; closing the window (or Esc once\n"       \
  "                       the battle is over) quits (the battle then runs to\n"     \
  "                       its end unseen)\n"                                         \
  "  --font FILE          the TrueType font of names and status line\n"                 \
  "                       (default: DejaVu Sans)\n"                                   \
  "  --no-hud             the battle without the client's HUD over it\n"         \
  "  --input FILE         play the timed inputs of FILE into the battle (the\n"    \
  "                       window's, the frames' or the session's unseen):\n"      \
  "                       keys, HUD buttons, stick vectors, taps at points,\n"    \
  "                       the wheel and controller buttons and axes, each at\n"  \
  "                       its battle time in seconds (content/input/ holds a\n"  \
  "                       scripted player); the same script and seed play the\n" \
  "                       same battle\n"                                          \
  "  --fps N              the window's frames a second, 1 to 1000 (default:\n"    \
  "                       about 60); the battle's commands do not depend on it\n"

// When argv[i] is one of the options: takes it and its value (i moves to
// the value) and returns 1, or returns -1 with the reason. Returns 0 for
// any other argument.
int ParseViewArgument(int argc, char** argv, int& i, ViewOptions& options, std::string& error);

// Once every argument is read: the combination, and the frames folder
// (made when only it is missing; its parent must exist; a file that is
// written and removed again tells that it takes files). False with the
// reason otherwise; nothing is left behind.
bool CheckViewOptions(ViewOptions& options, std::string& error);

// "1280x720" into sides of 1 to MAX_SIDE.
bool ParseSize(const std::string& text, int32_t& width, int32_t& height);

}  // namespace App::View
