#pragma once

// What the window check programs share: bounded polls, the client started
// as a child with its output in files, the client's top-level window found
// by its title, and the key presses, clicks and closes an X server carries
// to it. Header-only, for programs that link only X11.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace WindowDriver {

using Clock = std::chrono::steady_clock;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// True once `done` holds, polled every 20 ms up to `limit`.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

struct Child {
  pid_t Pid = -1;
  std::string Out;
  std::string Err;
};

// The client run with `args`, its stdout and stderr in the files `out` and
// `err`; a Pid below 0 when it could not be forked.
inline Child Start(const std::string& client, const std::vector<std::string>& args, const std::string& out,
                   const std::string& err) {
  Child child;
  child.Out = out;
  child.Err = err;
  child.Pid = fork();
  if (child.Pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) _exit(120);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(client.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(client.c_str(), argv.data());
    _exit(121);
  }
  return child;
}

// The child's wait status once it ends within the limit; killed and none
// when it does not.
inline std::optional<int> WaitStatus(const Child& child, std::chrono::seconds limit) {
  int status = 0;
  if (!WaitFor([&] { return waitpid(child.Pid, &status, WNOHANG) == child.Pid; }, limit)) {
    kill(child.Pid, SIGKILL);
    waitpid(child.Pid, &status, 0);
    return std::nullopt;
  }
  return status;
}

// The exit code (128 + the signal for a child a signal ended) once the
// child ends within the limit.
inline std::optional<int> Finish(const Child& child, std::chrono::seconds limit) {
  const std::optional<int> status = WaitStatus(child, limit);
  if (!status) return std::nullopt;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

inline std::string TitleOf(Display* display, Window window) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// A top-level window whose title starts with "client - " and holds `part`.
// The toolkit may make its window again when it picks its renderer, so the
// window first found can vanish: callers look it up anew on each poll.
inline std::optional<Window> FindClientWindow(Display* display, const std::string& part = "") {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    const std::string title = TitleOf(display, children[i]);
    if (title.rfind("client - ", 0) == 0 && title.find(part) != std::string::npos) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The key's events of `types` in order, each flushed and followed by `gap`.
inline void SendKey(Display* display, Window window, KeySym key,
                    std::initializer_list<int> types = {KeyPress, KeyRelease},
                    std::chrono::milliseconds gap = std::chrono::milliseconds(0)) {
  for (int type : types) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = 10;
    event.xkey.x_root = event.xkey.y_root = 10;
    event.xkey.state = 0;
    event.xkey.keycode = XKeysymToKeycode(display, key);
    event.xkey.same_screen = True;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(display);
    if (gap.count() > 0) std::this_thread::sleep_for(gap);
  }
}

inline void SendButton(Display* display, Window window, int type, int x, int y) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.subwindow = None;
  event.xbutton.time = CurrentTime;
  event.xbutton.x = event.xbutton.x_root = x;
  event.xbutton.y = event.xbutton.y_root = y;
  event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
  event.xbutton.button = Button1;
  event.xbutton.same_screen = True;
  XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
  XFlush(display);
}

// The pointer warped to (x, y) in the window, then the left button's press
// and release there, as a person's click.
inline void Click(Display* display, Window window, int x, int y) {
  XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
  XFlush(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  SendButton(display, window, ButtonPress, x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  SendButton(display, window, ButtonRelease, x, y);
}

// The window closed as a window manager closes it.
inline void SendClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// The X display, waited for: a loaded machine's X server may take a moment
// to accept its first clients after xvfb-run starts us.
inline Display* OpenDisplay() {
  Display* display = nullptr;
  WaitFor([&] { return (display = XOpenDisplay(nullptr)) != nullptr; }, std::chrono::seconds(10));
  return display;
}

}  // namespace WindowDriver
