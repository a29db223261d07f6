#pragma once

// What a run of the whole client prints: its lines (stdout unless the
// options send them elsewhere) and one line per switch of the core loop's
// machine ("state Loading -> Authorization") with the login's player and
// the meta connection on the way, as long as the run goes on. Plain
// switches announce themselves before the new state enters (a state may
// switch on again while it enters); switches with parameters only once
// entered.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"

namespace Client::CoreLoop {
class CoreLoopStateMachine;
}

namespace ClientApp {

class AppLines {
 public:
  explicit AppLines(std::FILE* out) : mOut(out != nullptr ? out : stdout) {}
  void Line(const std::string& text) const;
  // Several lines at once, each ending in a line feed.
  void Text(const std::string& text) const;

 private:
  std::FILE* mOut;
};

class AppStateLines {
 public:
  AppStateLines(Client::CoreLoop::CoreLoopStateMachine& machine, const AppLines& lines);
  ~AppStateLines();
  AppStateLines(const AppStateLines&) = delete;
  AppStateLines& operator=(const AppStateLines&) = delete;

  // No further lines: the run is over, what the tear-down does is no step of it.
  void Stop() { mStopped = true; }

 private:
  void Report(Client::CoreLoop::CoreLoopState next);

  Client::CoreLoop::CoreLoopStateMachine& mMachine;
  const AppLines& mLines;
  Client::CoreLoop::CoreLoopState mShown;
  std::vector<Client::CoreLoop::CoreLoopState> mAnnounced;
  uint64_t mWillChange = 0;
  uint64_t mChanged = 0;
  bool mMetaReported = false;
  bool mStopped = false;
};

}  // namespace ClientApp
