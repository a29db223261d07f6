/*
 * Follows one PvE battle and turns what it saw into the outcome that the report prints. Observe
 * (in-process battle) and ObserveServerTick (local server's logic thread) both end in Watched,
 * which feeds the unit tracker, while ObserveServer and TakeServerTime only carry the server's
 * times over through two atomics. TakeFigures must run while the nest lives and before Outcome,
 * which moves the gathered figures out and leaves the watch without them.
 */
#include "app/BattleWatch.h"

#include <algorithm>
#include <iterator>

#include "battle/trusted/world/TrustedLogic.h"
#include "client/battle/session/AsyncBattle.h"
#include "serializer/factory/WireCopy.h"

namespace ClientApp {

namespace Trusted = Shared::Battle::Trusted;
namespace Common = Shared::Battle::Common;

// Each cast may yield null, so a nest without a battle, or with a battle of another kind, gives
// nullptr instead of a world.
Trusted::TrustedLogic* InProcessWorldOf(Mixed::AsyncPveBattleNest* nest) {
  if (nest == nullptr) return nullptr;
  auto* wrapper = dynamic_cast<Shared::Battle::BattleWrapper*>(nest->ClientBattle());
  auto* battle = wrapper != nullptr ? dynamic_cast<Mixed::AsyncBattle*>(wrapper->Battle()) : nullptr;
  return battle != nullptr ? &battle->TrustedWorld() : nullptr;
}

BattleWatch::BattleWatch(const Common::Descriptions& descriptions, Progress onProgress)
    : mTracker(descriptions), mOnProgress(std::move(onProgress)) {}

void BattleWatch::Watched(Trusted::TrustedLogic& world, Mixed::AsyncPveBattleNest& nest, int64_t nowMs) {
  mTracker.Watch(world, nest.Topology(), nowMs, nest.StatisticsTracker());
  // Progress falls on exact multiples of PROGRESS_MS, so a tick time that skips over a multiple
  // prints no line.
  if (mOnProgress && nowMs % Trusted::PveHostOptions::PROGRESS_MS == 0) {
    mOnProgress(Trusted::PveUnitTracker::Progress(world, nest.Topology(), nowMs));
  }
}

bool BattleWatch::Observe(Mixed::AsyncPveBattleNest& nest) {
  Trusted::TrustedLogic* world = InProcessWorldOf(&nest);
  if (world == nullptr || nest.ClientBattle() == nullptr) return false;
  const int64_t now = nest.ClientBattle()->Time().MilliSeconds();
  mGameTime = nest.ClientBattle()->GameTime().MilliSeconds();
  // Several frames can show the same tick; without this test the tracker would be fed that tick
  // twice.
  if (now == mLastTime) return false;
  mLastTime = now;
  Watched(*world, nest, now);
  return true;
}

void BattleWatch::ObserveServerTick(Trusted::TrustedLogic& world, Mixed::AsyncPveBattleNest& nest, int64_t nowMs,
                                    int64_t gameMs) {
  if (nowMs == mServerWatched) return;
  mServerWatched = nowMs;
  Watched(world, nest, nowMs);
  // The game time is stored before the battle time, and TakeServerTime loads them in the opposite
  // order: a frame that sees a new battle time gets a game time at least as new.
  mServerGameTime.store(gameMs);
  mServerTime.store(nowMs);
}

bool BattleWatch::ObserveServer(Mixed::AsyncPveBattleNest& nest) {
  if (nest.ClientBattle() == nullptr) return false;
  const int64_t client = nest.ClientBattle()->Time().MilliSeconds();
  const bool moved = client != mClientTime;
  mClientTime = client;
  TakeServerTime();
  return moved;
}

void BattleWatch::TakeServerTime() {
  mLastTime = mServerTime.load();
  mGameTime = mServerGameTime.load();
}

void BattleWatch::TakeFigures(Mixed::AsyncPveBattleNest& nest, bool takeResult) {
  // A result already set is kept, and the nest's is then left where it is.
  if (mOutcome.Result == nullptr) mOutcome.Result = takeResult ? nest.TakeResult() : nullptr;
  mPlaybackFailure = nest.PlaybackFailure();
  mReplayPath = nest.ReplayPath();
  mOutcome.Units = mTracker.Rows(nest.StatisticsTracker());
  mOutcome.PlayerTeam = Common::TeamExt::GetTeamId(nest.Topology(), nest.Role());
}

Trusted::PveBattleOutcome BattleWatch::Outcome(bool finished, const Trusted::PveQuestStars& stars,
                                               std::vector<Trusted::PveTimelineEntry> script) {
  Trusted::PveBattleOutcome outcome = std::move(mOutcome);
  mOutcome = Trusted::PveBattleOutcome();
  outcome.Finished = finished;
  outcome.Ticks = int32_t(mLastTime / Trusted::PveHostOptions::TICK_MS);
  outcome.LogicTimeMs = mLastTime;
  outcome.GameTimeMs = mGameTime;
  outcome.Timeline = mTracker.TakeTimeline();
  // One battle order; at one time the world's entries first.
  outcome.Timeline.insert(outcome.Timeline.end(), std::make_move_iterator(script.begin()),
                          std::make_move_iterator(script.end()));
  // The sort has to be stable: entries of equal time keep the order of the insertion above.
  std::stable_sort(outcome.Timeline.begin(), outcome.Timeline.end(),
                   [](const Trusted::PveTimelineEntry& a, const Trusted::PveTimelineEntry& b) { return a.TimeMs < b.TimeMs; });
  outcome.Stars = stars.Achieved();
  outcome.PossibleStars = stars.Possible();
  outcome.Quests = stars.Quests();
  if (outcome.Result != nullptr) outcome.Digest = Trusted::AsyncPveBattleHost::DigestOf(*outcome.Result, outcome.Stars, "");
  return outcome;
}

}  // namespace ClientApp
