#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/EngineConsole.h"

namespace Client {

// The hook of the application's exception screen. The screen itself is the
// application's: it installs how the screen is shown and says whether the
// configuration is a developer build; until it does, nothing is shown.
class ExceptionScreen {
 public:
  using ShowHandler = std::function<void(const std::string& text)>;

  // Acts only for the exception kind, only in a developer build, and only
  // for the first exception of the run: shows the screen with condition and
  // stack trace joined by a line break. Any thread may call it.
  static void OnLogMessageReceivedThreaded(std::string_view condition, std::string_view stackTrace,
                                           Platform::Engine::LogType type);

  static void SetShowHandler(ShowHandler handler);
  static bool HasShowHandler();
  static void SetDeveloperBuild(bool developerBuild);
  // A new run: the next exception shows the screen again.
  static void Rearm();
};

}  // namespace Client
