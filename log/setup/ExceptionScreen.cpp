#include "log/setup/ExceptionScreen.h"

#include <mutex>

namespace Client {

namespace {

struct ScreenState {
  std::mutex Lock;
  ExceptionScreen::ShowHandler Show;
  bool DeveloperBuild = false;
  bool Shown = false;
};

ScreenState& State() {
  static ScreenState* state = new ScreenState();
  return *state;
}

}  // namespace

void ExceptionScreen::OnLogMessageReceivedThreaded(std::string_view condition, std::string_view stackTrace,
                                                   Platform::Engine::LogType type) {
  if (type != Platform::Engine::LogType::Exception) return;
  ShowHandler show;
  {
    ScreenState& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    if (!s.DeveloperBuild || s.Shown || !s.Show) return;
    s.Shown = true;
    show = s.Show;
  }
  std::string text(condition);
  text += '\n';
  text += stackTrace;
  show(text);
}

void ExceptionScreen::SetShowHandler(ShowHandler handler) {
  ScreenState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  s.Show = std::move(handler);
}

bool ExceptionScreen::HasShowHandler() {
  ScreenState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  return static_cast<bool>(s.Show);
}

void ExceptionScreen::SetDeveloperBuild(bool developerBuild) {
  ScreenState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  s.DeveloperBuild = developerBuild;
}

void ExceptionScreen::Rearm() {
  ScreenState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  s.Shown = false;
}

}  // namespace Client
