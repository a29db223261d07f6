// Drives `client --app --window` on an X display (run under xvfb-run) as a
// person with a mouse would: a new player's tutorial first (the mentor's
// welcome clicked through, the heroes button in its hole, the mentor's word
// on the heroes screen, the first mission's step skipped and the skip
// confirmed, the campaign left), then waits until the title says the lobby
// shows its offer, clicks the offer's close button (the X server's pointer warped
// there, the button's press and release sent to the window), waits until the title no longer names the offer, clicks
// the main menu's heroes button and waits for the heroes screen, presses
// Escape (the back key) and waits for the main menu again, then closes the
// window as a window manager would and expects the client to quit from
// the lobby with exit 0.
//
//   app_window_check CLIENT WORK
//
// Waits are bounded polls; any failure prints what was seen and exits 1.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/tests/WindowDriver.h"

namespace {

using namespace WindowDriver;

std::string gOut, gErr;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "app_window_check: %s\n--- stdout:\n%s\n--- stderr:\n%s\n", what.c_str(), ReadFile(gOut).c_str(),
               ReadFile(gErr).c_str());
  std::exit(1);
}

int IgnoreVanishedWindows(Display*, XErrorEvent*) { return 0; }

// The title of the client's top-level window ("client - ..."), which it
// notes in `found`; empty when there is none yet.
std::string ClientTitle(Display* display, Window& found) {
  const std::optional<Window> window = FindClientWindow(display);
  if (!window) return std::string();
  found = *window;
  return TitleOf(display, *window);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: app_window_check CLIENT WORK\n");
    return 2;
  }
  const std::string client = argv[1];
  const std::filesystem::path work = argv[2];
  std::filesystem::create_directories(work);
  gOut = (work / "stdout.txt").string();
  gErr = (work / "stderr.txt").string();
  Display* display = OpenDisplay();
  if (display == nullptr) Fail("no X display to drive");
  XSetErrorHandler(IgnoreVanishedWindows);
  const Child child = Start(client, {"--app", "--window", "--size", "1280x720"}, gOut, gErr);
  if (child.Pid < 0) Fail("fork failed");
  const pid_t pid = child.Pid;
  Window window = 0;
  auto titleHas = [&](const std::string& part) { return ClientTitle(display, window).find(part) != std::string::npos; };
  auto expect = [&](const std::function<bool()>& done, const std::string& what) {
    if (!WaitFor(done, std::chrono::seconds(120))) {
      kill(pid, SIGKILL);
      Fail(what + "; the title was '" + ClientTitle(display, window) + "'");
    }
  };
  // Positions on a 1280 x 720 screen, as the layouts place them. A click
  // is repeated until what it should do shows: a control may take its
  // touches only once its window has faded in.
  auto clickUntil = [&](int x, int y, const std::function<bool()>& done, const std::string& what) {
    expect(
        [&] {
          Click(display, window, x, y);
          return WaitFor(done, std::chrono::seconds(2));
        },
        what);
  };
  // The tutorial: the mentor's dialog takes a touch anywhere (its button
  // covers the screen), two pages of it.
  expect([&] { return titleHas("ArvLobby - IngameDialog"); }, "the tutorial's welcome did not show");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  clickUntil(640, 300, [&] { return !titleHas("IngameDialog"); }, "clicks did not go through the mentor's welcome");
  // The heroes button in the tutorial's hole, then the mentor's word there.
  clickUntil(215, 657, [&] { return titleHas("IngameDialog"); }, "a click on the heroes button did not lead on");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  clickUntil(640, 300, [&] { return !titleHas("IngameDialog"); }, "clicks did not go through the mentor's word");
  // The first mission's step opens the campaign; its skip button comes up
  // after a while, at the bottom left (its centre at 0.1 x 0.92 of the
  // screen) since the top right holds the campaign panel's mission number,
  // and the skip is confirmed with OK.
  expect([&] { return !titleHas("CharacterSelectWindow") && !titleHas("IngameDialog"); },
         "the tutorial did not lead from the heroes to the campaign");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  clickUntil(128, 662, [&] { return titleHas("DialogWindow"); }, "a click on the tutorial's skip button did not ask");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  clickUntil(487, 480, [&] { return titleHas("CampaignMissionWindow"); }, "OK did not skip the tutorial's step");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  clickUntil(108, 37, [&] { return titleHas("GenericOffer"); },
             "the campaign's Back did not lead to the lobby's offer");
  // The lobby's offer: its close button sits at the panel's top right
  // (as the offer's layout places it on a 1280 x 720 screen).
  expect([&] { return titleHas("ArvLobby - GenericOffer"); }, "the lobby with its offer did not show");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  expect(
      [&] {
        Click(display, window, 1077, 94);
        return WaitFor([&] { return !titleHas("GenericOffer"); }, std::chrono::seconds(2));
      },
      "a click on the offer's close button did not close it");
  // The main menu's heroes button (content/ui/screens/Lobby.xml): its
  // centre at 0.1677 of the bar's width, on the middle line of the
  // 190-unit bar along the bottom (2/3 of a pixel a unit).
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  expect(
      [&] {
        Click(display, window, 215, 657);
        return WaitFor([&] { return titleHas("CharacterSelectWindow"); }, std::chrono::seconds(2));
      },
      "a click on the heroes button did not open the heroes");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  expect(
      [&] {
        SendKey(display, window, XK_Escape, {KeyPress, KeyRelease}, std::chrono::milliseconds(60));
        return WaitFor([&] { return !titleHas("CharacterSelectWindow"); }, std::chrono::seconds(2));
      },
      "Escape did not go back from the heroes");
  SendClose(display, window);
  const std::optional<int> status = WaitStatus(child, std::chrono::seconds(60));
  if (!status) Fail("the client did not quit when its window was closed");
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) Fail("the client ended with status " + std::to_string(*status));
  const std::string out = ReadFile(gOut);
  if (out.find("state ArvLobby -> ApplicationQuit") == std::string::npos) Fail("the client did not quit from the lobby");
  std::printf(
      "app_window_check: the tutorial went through, the offer closed, the heroes opened and closed, the window "
      "closed the client\n");
  XCloseDisplay(display);
  return 0;
}
