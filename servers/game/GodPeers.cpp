/*
 * Runs one headless peer per battle, each with its own files, battle factory, host and driver
 * thread. Join builds a peer, stores it once its thread runs and clears out those whose battle has
 * ended. The list is shared between callers and guarded by mLock; stopping and forcing an end go
 * through all held peers.
 */
#include "servers/game/GodPeers.h"

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "client/battle/peer/BattleFactory.h"
#include "client/battle/peer/HeadlessPeerHost.h"
#include "client/battle/peer/P2PBattleResources.h"
#include "client/battle/peer/P2PProtocolRunners.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"

namespace Servers::Game {

namespace Peer = Shared::Battle::Peer;

// Members go in reverse order: the driver first, then the host, then the factory and files the
// host was built with. Each God is held by pointer, so these keep their addresses when mGods moves
// its entries.
struct GodPeers::God {
  explicit God(const std::filesystem::path& content) : Files(content) {}
  Peer::FolderP2PBattleResources Files;
  Peer::BattleFactory Battles{true, nullptr};
  std::unique_ptr<Peer::HeadlessPeerHost> Host;
  // Last: its thread runs the host.
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> Driver;
};

GodPeers::GodPeers(std::filesystem::path contentFolder, std::optional<Shared::DeltaTime> timeLimit,
                   Shared::DeltaTime period)
    : mContent(std::move(contentFolder)), mTimeLimit(timeLimit), mPeriod(period) {}

GodPeers::~GodPeers() {
  std::lock_guard<std::mutex> guard(mLock);
  // All drivers are stopped before the first of them is destroyed.
  for (auto& god : mGods) {
    if (god->Driver) god->Driver->Stop();
  }
  // Each driver's thread is joined as it goes, before its host.
  mGods.clear();
}

bool GodPeers::Join(const FormedBattle& battle) {
  // Built outside the lock. On either early return the pointer takes the unfinished peer down, and
  // mGods never sees it.
  auto god = std::make_unique<God>(mContent);
  // The factory gets its settings before the host that uses it exists.
  god->Battles.SetGodTimeLimit(mTimeLimit);
  god->Battles.SetSyncCheck(mSyncCheck);
  try {
    god->Host = std::make_unique<Peer::HeadlessPeerHost>(
        Peer::TransportLogic(battle.RelayAddress), Shared::UtcNowDateTimeProvider::Instance(), battle.GodKey, god->Files, god->Battles,
        Shared::Log::StaticLogger(),
        *Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance());
  } catch (const std::exception& e) {
    Shared::Log::e("God's peer of battle {0} does not start: {1}", battle.BattleId, std::string(e.what()));
    return false;
  }
  god->Driver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(mPeriod, 0,
                                                                      Shared::PeriodicLogicThreadedDriver::OnTickDelay{},
                                                                      "god-" + std::to_string(battle.BattleId));
  if (!god->Driver->Start(&god->Host->RunLogic(), nullptr)) {
    Shared::Log::e("God's peer of battle {0} does not start: its thread does not run", battle.BattleId);
    return false;
  }
  // The peers of battles the relay has ended go now (their threads are
  // joined outside the lock).
  std::vector<std::unique_ptr<God>> ended;
  {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& kept : mGods) {
      // Moving a pointer out leaves a null in mGods, which the erase below removes.
      if (kept->Host->HowEnded() != Peer::HeadlessPeerHost::Ending::None) ended.push_back(std::move(kept));
    }
    std::erase(mGods, nullptr);
    mGods.push_back(std::move(god));
  }
  for (auto& gone : ended) gone->Driver->Stop();
  ended.clear();
  return true;
}

size_t GodPeers::Count() {
  // Those of ended battles that no later battle has cleared yet count too.
  std::lock_guard<std::mutex> guard(mLock);
  return mGods.size();
}

bool GodPeers::Leave() {
  std::lock_guard<std::mutex> guard(mLock);
  // Stopped peers stay in the list, so Count still includes them.
  for (auto& god : mGods) god->Driver->Stop();
  return !mGods.empty();
}

bool GodPeers::ForceComplete() {
  std::lock_guard<std::mutex> guard(mLock);
  for (auto& god : mGods) god->Host->ForceComplete();
  return !mGods.empty();
}

}  // namespace Servers::Game
