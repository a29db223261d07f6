#pragma once

// What a run reads of a PvE battle while the client's battle session plays
// it, to print the same lines as the trusted host's own run: after each
// logic tick the trusted world's units go to the unit tracker (the table's
// rows and the timeline's spawns and deaths) with a progress line every
// 10 s of battle; while the nest still lives the figures the report needs
// are taken (the rows with the statistics' tallies, the player's team, the
// result); at the end they become the battle's outcome with its digest.
//
// Ticks are seen either after a frame, in the battle's own thread (an
// in-process battle), or on the local battle server's logic thread as they
// end (ObserveServerTick), whose times the frames then read.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/battle/session/AsyncBattleNest.h"

namespace ClientApp {

class BattleWatch {
 public:
  using Progress = std::function<void(const Shared::Battle::Trusted::PveProgress&)>;

  // `descriptions` outlive the watch.
  BattleWatch(const Shared::Battle::Common::Descriptions& descriptions, Progress onProgress);

  // After a frame of an in-process battle: a tick not seen yet goes to the
  // tracker; true when one did.
  bool Observe(Mixed::AsyncPveBattleNest& nest);
  // On the local server's logic thread, after the trusted tick that ended
  // at `nowMs` (game time `gameMs`).
  void ObserveServerTick(Shared::Battle::Trusted::TrustedLogic& world, Mixed::AsyncPveBattleNest& nest, int64_t nowMs,
                         int64_t gameMs);
  // After a frame with the local server: the logic thread's last tick
  // taken as the battle's time; true when the client world moved.
  bool ObserveServer(Mixed::AsyncPveBattleNest& nest);
  // The logic thread's last tick as it stands (once that thread has stopped).
  void TakeServerTime();

  // Read while the nest lives (at its battle's end at the latest): the
  // rows, the player's team, the replay, and the result taken from the
  // nest when `takeResult` (else it comes through SetResult).
  void TakeFigures(Mixed::AsyncPveBattleNest& nest, bool takeResult);
  // A result made elsewhere (a copy of the nest's, the time limit's).
  void SetResult(std::unique_ptr<Shared::Meta::BattleResult> result) { mOutcome.Result = std::move(result); }
  bool HasResult() const { return mOutcome.Result != nullptr; }

  int64_t LastTimeMs() const { return mLastTime; }
  int64_t GameTimeMs() const { return mGameTime; }
  const std::string& ReplayPath() const { return mReplayPath; }
  const std::string& PlaybackFailure() const { return mPlaybackFailure; }

  // The outcome as the trusted host's run fills it: `finished` before the
  // time limit; the timeline gets `script` (quests and dialogs) merged in
  // battle order; the digest covers the result and the stars.
  Shared::Battle::Trusted::PveBattleOutcome Outcome(bool finished, const Shared::Battle::Trusted::PveQuestStars& stars,
                                                    std::vector<Shared::Battle::Trusted::PveTimelineEntry> script);

 private:
  void Watched(Shared::Battle::Trusted::TrustedLogic& world, Mixed::AsyncPveBattleNest& nest, int64_t nowMs);

  Shared::Battle::Trusted::PveUnitTracker mTracker;
  Progress mOnProgress;
  Shared::Battle::Trusted::PveBattleOutcome mOutcome;
  std::string mReplayPath;
  std::string mPlaybackFailure;
  int64_t mLastTime = 0;
  int64_t mGameTime = 0;
  // The local server's side, written on its logic thread.
  int64_t mServerWatched = 0;
  std::atomic<int64_t> mServerTime{0};
  std::atomic<int64_t> mServerGameTime{0};
  int64_t mClientTime = -1;
};

// The trusted world of the nest's in-process battle, while there is one.
Shared::Battle::Trusted::TrustedLogic* InProcessWorldOf(Mixed::AsyncPveBattleNest* nest);

}  // namespace ClientApp
