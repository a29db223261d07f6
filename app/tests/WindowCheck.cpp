// Drives `client --window` on an X display (run under xvfb-run): finds the
// client's window by its title, sends it a key press of space and waits
// until the title says the battle is paused, sends Escape and waits until
// the title says the settings window holds the battle, Escape again until
// it no longer does (after the countdown), then closes the window, and
// expects the client to end with exit 0 and its result lines; then again,
// closing the window as a window manager would once the battle shows. Both
// runs must print the digest that the headless session prints for the same
// battle.
// A third run holds A, so that the player takes the hero, and quits: its
// replay must play back (by itself, through the session) to its own digest.
// Last, one input script played at 30, 60 and 144 frames a second must
// leave the same replay bytes.
//
//   window_check CLIENT WORK
//
// Waits are bounded polls of a condition; any failure prints what was
// seen and exits 1.

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/WindowDriver.h"

namespace {

using namespace WindowDriver;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "window_check: %s\n", what.c_str());
  std::exit(1);
}

// The line starting with `head`, without it; empty when there is none.
std::string LineOf(const std::string& text, const std::string& head) {
  const size_t at = text.rfind("\n" + head);
  if (at == std::string::npos) return text.rfind(head, 0) == 0 ? text.substr(head.size(), text.find('\n') - head.size()) : "";
  const size_t start = at + 1 + head.size();
  return text.substr(start, text.find('\n', start) - start);
}

// A window listed by XQueryTree may be gone before its title is read (SDL
// makes and drops helper windows): that one error is no failure.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof(text));
  std::fprintf(stderr, "window_check: X error %d (%s), request %d\n", int(error->error_code), text,
               int(error->request_code));
  std::exit(1);
}

// The client started, or the program failed.
Child Run(const std::string& client, const std::vector<std::string>& args, const std::string& out,
          const std::string& err) {
  Child child = Start(client, args, out, err);
  if (child.Pid < 0) Fail("fork failed");
  return child;
}

std::string Seen(const Child& child) {
  return "\n--- stdout:\n" + ReadFile(child.Out) + "\n--- stderr:\n" + ReadFile(child.Err);
}

// One run of the client in a window, ended by `quit`; its digest. `extra`
// arguments follow the window's; a run that may meet its time limit
// (`limited`) may end with 1.
std::string WindowRun(const std::string& client, const std::string& work, const std::string& name, bool pauseFirst,
                      const std::function<void(Display*, Window)>& quit, const std::vector<std::string>& extra = {},
                      bool limited = false) {
  Display* display = OpenDisplay();
  if (display == nullptr) Fail("no X display to drive");
  XSetErrorHandler(IgnoreVanishedWindows);
  std::vector<std::string> args = {"--window", "--size", "480x270", "--clock", "1767225600", "--replay-dir",
                                   work + "/" + name + "-replays"};
  args.insert(args.end(), extra.begin(), extra.end());
  const Child child = Run(client, args, work + "/" + name + ".out", work + "/" + name + ".err");
  std::optional<Window> window;
  if (!WaitFor([&] { return (window = FindClientWindow(display)).has_value(); }, std::chrono::seconds(120))) {
    Finish(child, std::chrono::seconds(1));
    Fail(name + ": no client window appeared" + Seen(child));
  }
  // The title tells the battle's state. Until it shows the battle the
  // window may not be the one the battle is drawn in (a close sent to the
  // first one is lost with it), as no window manager's user would see.
  if (!WaitFor([&] { return (window = FindClientWindow(display, " - battle ")).has_value(); },
               std::chrono::seconds(60))) {
    window = FindClientWindow(display);
    const std::string title = window ? TitleOf(display, *window) : std::string();
    Finish(child, std::chrono::seconds(1));
    Fail(name + ": the title never showed the battle: '" + title + "'" + Seen(child));
  }
  if (pauseFirst) {
    // It runs, then pauses on space.
    SendKey(display, *window, XK_space);
    if (!WaitFor([&] { return FindClientWindow(display, " - paused").has_value(); }, std::chrono::seconds(60))) {
      Finish(child, std::chrono::seconds(1));
      Fail(name + ": space did not pause: '" + TitleOf(display, *window) + "'" + Seen(child));
    }
  }
  quit(display, *window);
  const std::optional<int> code = Finish(child, std::chrono::seconds(600));
  XCloseDisplay(display);
  if (!code) Fail(name + ": the client did not end" + Seen(child));
  if (*code != 0 && !(limited && *code == 1)) Fail(name + ": exit code " + std::to_string(*code) + Seen(child));
  const std::string out = ReadFile(child.Out);
  if (out.find("\nresult: ") == std::string::npos && out.rfind("result: ", 0) != 0) {
    Fail(name + ": no result line" + Seen(child));
  }
  const std::string digest = LineOf(out, "digest: ");
  if (digest.empty()) Fail(name + ": no digest line" + Seen(child));
  return digest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: window_check CLIENT WORK");
  const std::string client = argv[1];
  const std::string work = argv[2];
  // A replay left by an earlier run (same fixed clock, same name) would be
  // taken for this run's: start from an empty folder.
  std::error_code cleared;
  std::filesystem::remove_all(work, cleared);
  mkdir(work.c_str(), 0755);

  const std::string paused = WindowRun(client, work, "keys", true, [](Display* d, Window w) {
    // Escape opens the settings window, which holds the battle, and closes
    // it again; closing the window quits.
    SendKey(d, w, XK_Escape);
    if (!WaitFor([&] { return FindClientWindow(d, " - settings").has_value(); }, std::chrono::seconds(60))) {
      Fail("keys: Escape opened no settings window: '" + TitleOf(d, w) + "'");
    }
    SendKey(d, w, XK_Escape);
    if (!WaitFor([&] { return !FindClientWindow(d, " - settings").has_value(); }, std::chrono::seconds(60))) {
      Fail("keys: Escape did not close the settings window: '" + TitleOf(d, w) + "'");
    }
    SendClose(d, w);
  });
  const std::string closed = WindowRun(client, work, "close", false, SendClose);

  // The same battle headless.
  const Child plain =
      Run(client, {"--session", "--quiet", "--clock", "1767225600", "--replay-dir", work + "/plain-replays"},
            work + "/plain.out", work + "/plain.err");
  const std::optional<int> code = Finish(plain, std::chrono::seconds(600));
  if (!code || *code != 0) Fail("the headless run failed" + Seen(plain));
  const std::string headless = LineOf(ReadFile(plain.Out), "digest: ");
  if (paused != headless || closed != headless) {
    Fail("digests differ: paused window " + paused + ", closed window " + closed + ", headless " + headless);
  }

  // The player takes the hero (A held from the battle's first seconds on),
  // then quits: the hero went its own way, and the run's replay plays back
  // through the session to the same digest.
  const std::string steered = WindowRun(
      client, work, "steer", false,
      [](Display* d, Window w) {
        SendKey(d, w, XK_a, {KeyPress});
        const std::string before = TitleOf(d, w);
        // A second of battle at the least: the title's time moves ten times.
        int moves = 0;
        std::string last = before;
        WaitFor([&] {
          const std::string now = TitleOf(d, w);
          if (now != last) {
            last = now;
            ++moves;
          }
          return moves >= 10;
        }, std::chrono::seconds(60));
        SendClose(d, w);
      },
      {"--time-limit", "60"}, true);
  if (steered == headless) Fail("the steered run's digest is the bots' own: " + steered);
  const std::string folder = work + "/steer-replays";
  std::string replay;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string file = entry->d_name;
      if (file.size() > 11 && file.compare(file.size() - 11, 11, ".replay.zip") == 0) replay = folder + "/" + file;
    }
    closedir(dir);
  }
  if (replay.empty()) Fail("the steered run wrote no replay in " + folder);
  // The replay says how it was recorded (no --session is needed) and
  // carries its time limit.
  const Child back = Run(client, {"--quiet", "--replay", replay},
                           work + "/steer-back.out", work + "/steer-back.err");
  const std::optional<int> backCode = Finish(back, std::chrono::seconds(600));
  if (!backCode || (*backCode != 0 && *backCode != 1) ||
      ReadFile(back.Err).find("does not verify") != std::string::npos) {
    Fail("the steered run's replay did not play back" + Seen(back));
  }
  const std::string played = LineOf(ReadFile(back.Out), "digest: ");
  if (played != steered) Fail("the steered replay played back to " + played + ", not " + steered + Seen(back));

  // One input script played into windows at 30, 60 and 144 frames a
  // second: the same commands reach the same ticks, so the same replay.
  const std::string script = work + "/fps.input";
  std::ofstream(script) << "0.1 stick move 1 0\n1.0 stick move 0 0\n1.0 button down attack\n1.507 key tap K\n"
                           "2.013 key tap 1\n2.5 key down A\n2.5 key up A\n3.0 wheel 2\n3.5 key tap F\n";
  std::string fpsReplay;
  for (const char* fps : {"30", "60", "144"}) {
    const std::string name = std::string("fps") + fps;
    const Child run = Run(client,
                            {"--window", "--size", "480x270", "--fps", fps, "--input", script, "--time-limit", "4",
                             "--quiet", "--clock", "1767225600", "--replay-dir", work + "/" + name},
                            work + "/" + name + ".out", work + "/" + name + ".err");
    const std::optional<int> ended = Finish(run, std::chrono::seconds(300));
    if (!ended || *ended != 1) Fail(name + ": the scripted window did not end at its time limit" + Seen(run));
    const std::string bytes = ReadFile(work + "/" + name + "/2026.01.01 00-00-00.replay.zip");
    if (bytes.empty()) Fail(name + ": no replay" + Seen(run));
    if (fpsReplay.empty()) {
      fpsReplay = bytes;
    } else if (bytes != fpsReplay) {
      Fail(name + ": another replay than at 30 frames a second" + Seen(run));
    }
  }
  std::printf("window_check: paused and quit, closed; digest %s as headless; steered %s, played back alike; "
              "one script, one replay at 30, 60 and 144 frames a second\n",
              headless.c_str(), steered.c_str());
  return 0;
}
