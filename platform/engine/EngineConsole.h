#pragma once

#include <string_view>

namespace Platform::Engine {

// The game engine's console log: information, warning and error entries.
// Entries may come from any thread.
class IEngineConsole {
 public:
  virtual ~IEngineConsole() = default;
  virtual void Log(std::string_view text) = 0;
  virtual void LogWarning(std::string_view text) = 0;
  virtual void LogError(std::string_view text) = 0;
};

// The console of a run without an engine: information to standard output,
// warnings and errors to standard error, one write per entry.
class HeadlessEngineConsole final : public IEngineConsole {
 public:
  void Log(std::string_view text) override;
  void LogWarning(std::string_view text) override;
  void LogError(std::string_view text) override;
};

// The console entries go to. The headless console until one is installed.
IEngineConsole& EngineConsole();
// Installs `console` (not owned; null restores the headless one) and returns
// the one installed before. The caller keeps the console alive while installed.
IEngineConsole* SetEngineConsole(IEngineConsole* console);

}  // namespace Platform::Engine
