/*
 * Reads the view's command-line options in two stages. ParseViewArgument takes one option at a
 * time and checks its value alone; CheckViewOptions must run after the last one, since it compares
 * options with each other and needs the final size for the input script. It touches the frames
 * folder last, so a bad combination or script is refused before anything is made on disk.
 */
#include "app/view/ViewOptions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "client/ui/battle/InputScript.h"
#include "platform/sdl/SdlRenderer.h"

namespace App::View {

namespace {

bool ParseCount(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  // strtoll would accept a leading space or sign, so these are refused first.
  if (text.empty() || text[0] == '+' || text[0] == '-' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // errno tells of overflow, and a character left at `end` of trailing text such as "12x". `value`
  // is written only on success.
  if (errno != 0 || end == nullptr || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A file made and removed again in `folder`: false with the reason when
// the folder takes none.
bool TakesFiles(const std::filesystem::path& folder, std::string& error) {
  const std::filesystem::path probe = folder / (".client-frames-" + std::to_string(getpid()));
  // O_EXCL fails on a name that already exists, so the probe cannot open, and later remove, a file
  // that was there before.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write frames into " + Quoted(folder) + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return true;
}

}  // namespace

ViewOptions::ViewOptions() : FontPath(Platform::Sdl::DEFAULT_FONT_PATH) {}

bool ParseSize(const std::string& text, int32_t& width, int32_t& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  // Both sides are parsed before either is stored, so a bad text leaves the caller's size as it
  // was. "1x2x3" splits at the first x and fails on "2x3".
  int64_t w = 0, h = 0;
  if (!ParseCount(text.substr(0, x), 1, ViewOptions::MAX_SIDE, w) ||
      !ParseCount(text.substr(x + 1), 1, ViewOptions::MAX_SIDE, h)) {
    return false;
  }
  width = int32_t(w);
  height = int32_t(h);
  return true;
}

int ParseViewArgument(int argc, char** argv, int& i, ViewOptions& options, std::string& error) {
  const std::string arg = argv[i];
  // Moves the caller's `i` onto the value, so the caller's loop resumes after it; false when the
  // option is the last argument.
  const auto value = [&](std::string& out) {
    if (i + 1 >= argc) return false;
    out = argv[++i];
    return true;
  };
  std::string text;
  if (arg == "--frames") {
    if (!value(text) || text.empty()) {
      error = "--frames needs a folder";
      return -1;
    }
    options.FramesDir = text;
    return 1;
  }
  if (arg == "--frame-every") {
    int64_t every = 0;
    if (!value(text) || !ParseCount(text, 1, 1000000, every)) {
      error = "--frame-every needs a number of ticks from 1 to 1000000";
      return -1;
    }
    options.FrameEvery = int32_t(every);
    options.FrameEveryGiven = true;
    return 1;
  }
  if (arg == "--size") {
    if (!value(text) || !ParseSize(text, options.Width, options.Height)) {
      error = "--size needs WIDTHxHEIGHT, each from 1 to " + std::to_string(ViewOptions::MAX_SIDE) + " pixels";
      return -1;
    }
    return 1;
  }
  if (arg == "--window") {
    options.Window = true;
    return 1;
  }
  if (arg == "--no-hud") {
    options.Hud = false;
    return 1;
  }
  if (arg == "--input") {
    if (!value(text) || text.empty()) {
      error = "--input needs a file";
      return -1;
    }
    options.InputPath = text;
    return 1;
  }
  if (arg == "--fps") {
    int64_t fps = 0;
    if (!value(text) || !ParseCount(text, 1, 1000, fps)) {
      error = "--fps needs a number of frames a second from 1 to 1000";
      return -1;
    }
    options.Fps = int32_t(fps);
    return 1;
  }
  if (arg == "--font") {
    if (!value(text) || text.empty()) {
      error = "--font needs a file";
      return -1;
    }
    options.FontPath = text;
    return 1;
  }
  return 0;
}

bool CheckViewOptions(ViewOptions& options, std::string& error) {
  if (options.Window && options.FramesDir) {
    error = "--frames and --window go one at a time";
    return false;
  }
  // The flag is needed because an explicit 1 looks the same as the default.
  if (options.FrameEveryGiven && !options.FramesDir) {
    error = "--frame-every goes with --frames";
    return false;
  }
  // 0 can only mean that the option was not given, as the parser takes nothing below 1.
  if (options.Fps != 0 && !options.Window) {
    error = "--fps goes with --window";
    return false;
  }
  if (options.InputPath) {
    auto script = std::make_shared<Client::Battle::View::InputScript>();
    if (!script->Load(*options.InputPath, error) || !script->CheckPoints(options.Width, options.Height, error)) {
      return false;
    }
    // Stored only once the script has loaded and its points have passed for the chosen size.
    options.Input = std::move(script);
  }
  if (!options.FramesDir) return true;
  const std::filesystem::path folder(*options.FramesDir);
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(folder, code);
  if (std::filesystem::exists(status)) {
    if (!std::filesystem::is_directory(status)) {
      error = "the frames folder " + Quoted(folder) + " is a file";
      return false;
    }
    return TakesFiles(folder, error);
  }
  std::filesystem::path parent = folder.parent_path();
  // A bare name such as "out" has an empty parent path, which stands for the current directory.
  if (parent.empty()) parent = ".";
  if (!std::filesystem::is_directory(parent, code)) {
    error = "the frames folder's parent " + Quoted(parent) + " does not exist";
    return false;
  }
  // create_directory also returns false, with no error code, when the directory already exists;
  // here that means it was made after the status check above.
  if (!std::filesystem::create_directory(folder, code)) {
    error = "cannot make the frames folder " + Quoted(folder) + ": " +
            (code ? code.message() : std::string("it appeared meanwhile"));
    return false;
  }
  // This call made the folder, so it removes it again on failure; a folder that existed before is
  // left in place.
  if (!TakesFiles(folder, error)) {
    std::filesystem::remove(folder, code);
    return false;
  }
  return true;
}

}  // namespace App::View
