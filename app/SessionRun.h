#pragma once

// The mission played through the client's battle session: the lobby's
// context makes the PvE nest, the state machine loads, starts and finishes
// the battle, the in-process battle steps the trusted world and the client
// world each frame of virtual time, a headless view takes the battle's
// events and leaves the after-battle window at once (or the run's view
// shows it all and the window is left when nobody looks any more). The outcome is filled
// as the trusted host's run fills it, so that the same report prints.

#include <cstdint>
#include <functional>
#include <string>

#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "core/time/DateTime.h"

namespace App::View {
class ISessionView;
}

namespace Shared::Battle::Trusted::Content {
class FolderResourcesProvider;
}

namespace ClientApp {

struct SessionOptions {
  int32_t Seed = 1;
  int64_t TimeLimitMs = 600000;
  // Virtual time of one frame.
  int32_t FrameMs = 50;
  Shared::DateTime Clock;
  std::function<void(const Shared::Battle::Trusted::PveProgress&)> OnProgress;
  // Where the replay goes ("" writes none) and the build text its head names.
  std::string ReplayFolder;
  std::string BuildText;
  // A session replay to play back instead (its seed and heroes); not owned,
  // its records are consumed.
  Shared::Battle::Common::ReplayLog* Playback = nullptr;
  // The trusted world on the local battle server's logic thread instead of
  // in process (live battles only; it writes no replay). Its ticks are
  // watched on that thread, and the player's hero is predicted with its
  // correction, the trusted world being apart from the client world.
  bool LocalServer = false;
  // The battle seen (frames or a window) instead of the headless view; not
  // owned. In-process battles only.
  App::View::ISessionView* View = nullptr;
};

// The build text a session replay's head starts with.
inline constexpr const char* SESSION_BUILD = "client-session";

Shared::Battle::Trusted::PveBattleOutcome PlaySession(const Shared::Battle::Trusted::PveBattleStart& start,
                                                      const SessionOptions& options,
                                                      Shared::Battle::Trusted::Content::FolderResourcesProvider& provider,
                                                      std::string& replayPath);

}  // namespace ClientApp
