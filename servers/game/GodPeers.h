#pragma once

// The God side of the battles the match-maker forms: for each, a headless
// peer with the server battle factory (God's battle with the mission's AI)
// that joins the relay with the battle's God key, loads the battle from
// the content folder and runs it on a thread of its own at the battle's
// tick until the relay ends it. A peer whose battle has ended goes at the
// next battle's start; the rest stop when this set goes.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/time/Time.h"
#include "servers/game/Matchmaking.h"

namespace Servers::Game {

class GodPeers {
 public:
  // `timeLimit`: the battles' time, after which God finishes them (none:
  // they play until their own end). Each peer's driver ticks every `period`
  // (each tick is one battle tick: the default is real time, the pace the
  // players' clients play at; tests run God faster).
  explicit GodPeers(std::filesystem::path contentFolder, std::optional<Shared::DeltaTime> timeLimit = std::nullopt,
                    Shared::DeltaTime period = Shared::DeltaTime(50));
  ~GodPeers();
  GodPeers(const GodPeers&) = delete;
  GodPeers& operator=(const GodPeers&) = delete;

  // Starts God's peer of the battle; false (with an error line) when it
  // does not start.
  bool Join(const FormedBattle& battle);
  // Peers held now.
  size_t Count();
  // Ends every held battle that still runs at its peer's next tick (every
  // player team wins; an operator's stop); false when no peer is held.
  bool ForceComplete();
  // God's frames carry the sync check's digests (the battles joined from
  // now on).
  void SetSyncCheck(bool on) { mSyncCheck = on; }
  // Every held peer leaves its battle as a process that quits would (the
  // relay tells the players, one of whom takes God's part); false when no
  // peer is held.
  bool Leave();

 private:
  struct God;
  std::filesystem::path mContent;
  std::optional<Shared::DeltaTime> mTimeLimit;
  Shared::DeltaTime mPeriod;
  bool mSyncCheck = false;
  std::mutex mLock;
  std::vector<std::unique_ptr<God>> mGods;
};

}  // namespace Servers::Game
