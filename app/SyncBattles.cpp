#include "app/SyncBattles.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "app/AppLines.h"
#include "app/BattleReport.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "client/app/config/YALGameConfig.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/BattleService.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/app/network/TransportTrust.h"
#include "client/battle/peer/BattleFactory.h"
#include "client/battle/peer/HeadlessPeerHost.h"
#include "client/battle/peer/P2PBattleGod.h"
#include "client/battle/peer/P2PBattleResources.h"
#include "client/battle/peer/P2PProtocolRunners.h"
#include "client/ui/events/CoopWindows.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"

namespace ClientApp {

namespace Peer = Shared::Battle::Peer;
using Shared::Battle::Common::PlayerResultType;

struct SyncBattles::Bot {
  Bot(const std::filesystem::path& content, const std::string& address, std::string key)
      : Files(content),
        Host(Peer::TransportLogic(address), Shared::UtcNowDateTimeProvider::Instance(), std::move(key), Files,
             Battles, Shared::Log::StaticLogger(), *Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()),
        // At the battle's pace: one logic tick per tick of real time, as God's.
        Driver(Peer::HeadlessPeerHost::DefaultTickLength, 0, Shared::PeriodicLogicThreadedDriver::OnTickDelay{},
               "sync-bot") {}
  ~Bot() { Driver.Stop(); }
  Peer::FolderP2PBattleResources Files;
  // With AI: the peer of a player role plays with a bot (the duel bot in
  // PvP, the walk-and-shoot bot in co-op).
  Peer::BattleFactory Battles{true, nullptr};
  Peer::HeadlessPeerHost Host;
  Shared::PeriodicLogicThreadedDriver Driver;
  int64_t PlayerId = 0;
  std::string Address;
  bool SeenRunning = false;
  bool Coop = false;
  // Every 10 s of battle time a line of each team's living units and
  // health, as a mission played alone prints them: made on the battle's
  // thread, printed by the run's.
  std::mutex ProgressLock;
  std::vector<std::string> Progress;
  int64_t NextProgressMs = Shared::Battle::Trusted::PveHostOptions::PROGRESS_MS;

  void Ticked(Peer::IP2PServerBattle& battle) {
    auto* world = dynamic_cast<Peer::P2PBattleGod*>(&battle);
    const Shared::Protocol::BattleDescription* desc = Host.BattleDesc();
    if (world == nullptr || desc == nullptr || desc->Topology() == nullptr) return;
    const int64_t nowMs = world->LogicTime().End().MilliSeconds();
    if (nowMs < NextProgressMs) return;
    NextProgressMs += Shared::Battle::Trusted::PveHostOptions::PROGRESS_MS;
    std::string line = ProgressLine(
        Shared::Battle::Trusted::PveUnitTracker::Progress(world->World(), *desc->Topology(), nowMs));
    // Units of no player team: the mission's monsters in co-op.
    int32_t alive = 0;
    int64_t health = 0;
    for (Shared::Battle::Trusted::IUnitImpl* unit : world->World().UnitRepository().All()) {
      if (!unit->IsAlive() || int32_t(Shared::Battle::Common::TeamExt::GetTeamId(*desc->Topology(), unit->Role())) > 0) {
        continue;
      }
      ++alive;
      health += unit->Health();
    }
    if (Coop || alive > 0) {
      line += " | the mission: " + std::to_string(alive) + " alive, " + std::to_string(health) + " health";
    }
    std::lock_guard<std::mutex> lock(ProgressLock);
    Progress.push_back(std::move(line));
  }
  std::vector<std::string> TakeProgress() {
    std::lock_guard<std::mutex> lock(ProgressLock);
    return std::exchange(Progress, {});
  }
};

namespace {

std::string Outcome(PlayerResultType type) {
  switch (type) {
    case PlayerResultType::Win: return "win";
    case PlayerResultType::DefeatHeroDeath: return "loss";
    case PlayerResultType::DefeatTimeout: return "loss";
    case PlayerResultType::DefeatLeave: return "loss by leaving";
    case PlayerResultType::Unknown: break;
  }
  return "undecided";
}

std::string Seconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", double(ms) / 1000.0);
  return text;
}

}  // namespace

SyncBattles::SyncBattles(SyncQueueOptions options, const AppLines& lines)
    : mOptions(std::move(options)), mLines(lines) {}

SyncBattles::~SyncBattles() { Stop(); }

void SyncBattles::Stop() { mBot.reset(); }

bool SyncBattles::Enqueue(Client::CoreLoop::CoreLoopStateMachine& machine) {
  ArvMeta::BattleService* battles = machine.Data().BattleService();
  if (battles == nullptr || !battles->IsActive()) {
    std::fprintf(stderr, "client: no meta connection to queue for a %s battle on\n", mOptions.Coop ? "co-op" : "PvP");
    mFailed = true;
    return false;
  }
  if (mOptions.Bot) {
    // The found battle is the bot's, not the loop's.
    battles->SetBattleStartHook([this](ArvMeta::RelayBattleStart& start) {
      StartBot(start.Address, std::move(start.BattleSecretKey), start.PlayerId);
    });
  }
  battles->EnqueueToMatchMaker(0, "", 0, true, mOptions.Coop, 0, nullptr, nullptr);
  mQueued = true;
  mLines.Line(std::string("queue: ") + (mOptions.Coop ? "coop" : "pvp"));
  // The window's person sees the search until the battle's loading closes it.
  if (!mOptions.Bot) {
    mMachine = &machine;
    mSearchShown = Client::UI::MatchmakingIndicatorWindow::Show(mOptions.Coop);
  }
  return true;
}

void SyncBattles::StartBot(const std::string& address, std::string key, int64_t playerId) {
  if (mBot != nullptr) {
    std::fprintf(stderr, "client: a second battle was found while the first plays; it is left\n");
    return;
  }
  // The key goes only where the built-in configuration lets it: a plain
  // relay address (which matchmaking never names unless the developers'
  // build asked for one) would carry it in the clear.
  std::string refused;
  if (!Client::Network::RelayAddressAllowed(address, Client::YALGameConfig::Data(), refused)) {
    std::fprintf(stderr, "client: the battle at %s is not played: %s\n", address.c_str(), refused.c_str());
    mFailed = mDone = true;
    return;
  }
  try {
    mBot = std::make_unique<Bot>(mOptions.ContentFolder, address, std::move(key));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "client: the battle at %s cannot be played: %s\n", address.c_str(), e.what());
    mFailed = mDone = true;
    return;
  }
  mBot->PlayerId = playerId;
  mBot->Coop = mOptions.Coop;
  mBot->Address = address;
  mBot->Battles.SetSyncCheck(mOptions.SyncCheck);
  mBot->Battles.SetDuelBot(!mOptions.Coop);
  mBot->Host.SetOnBattleTicked([bot = mBot.get()](Peer::IP2PServerBattle& battle) { bot->Ticked(battle); });
  if (!mBot->Driver.Start(&mBot->Host.RunLogic(), nullptr)) {
    std::fprintf(stderr, "client: the battle's thread does not run\n");
    mFailed = mDone = true;
    mBot.reset();
    return;
  }
  mLines.Line(std::string("battle found: ") + (mOptions.Coop ? "coop" : "pvp") + " at " + address);
}

void SyncBattles::WatchSearch() {
  if (!mSearchShown || mMachine == nullptr) return;
  if (mMachine->CurrentStateType() != Client::CoreLoop::CoreLoopState::ArvLobby) {
    // Found: the battle's loading closed the lobby's windows.
    mSearchShown = false;
    return;
  }
  ArvMeta::BattleService* battles = mMachine->Data().BattleService();
  if (battles == nullptr || !battles->IsActive()) {
    Client::UI::MatchmakingIndicatorWindow::Close();
    mSearchShown = false;
    mFailed = true;
    std::fprintf(stderr, "client: the meta connection went while queued for a %s battle\n", mOptions.Coop ? "co-op" : "PvP");
  }
}

void SyncBattles::WatchWindowsBattle() {
  if (mOptions.Bot || mMachine == nullptr || !mQueued) return;
  if (mMachine->CurrentStateType() != Client::CoreLoop::CoreLoopState::ArvLobby) {
    mLeftLobby = true;
    return;
  }
  // Back in the lobby after the found battle (or its failed loading): the
  // person at the window is queued again, as when the run began.
  if (mLeftLobby) {
    mLeftLobby = false;
    mQueued = false;
  }
}

void SyncBattles::AfterFrame() {
  WatchSearch();
  WatchWindowsBattle();
  if (mBot == nullptr || mDone) return;
  for (const std::string& line : mBot->TakeProgress()) mLines.Line(line);
  const Peer::HeadlessPeerHost::Ending ending = mBot->Host.HowEnded();
  // A protocol that ran and stopped without an end: refused, cut, gone.
  const bool running = mBot->Host.IsRunning();
  if (running) mBot->SeenRunning = true;
  const bool stopped = mBot->SeenRunning && !running;
  if (ending == Peer::HeadlessPeerHost::Ending::None && !stopped) return;
  // The thread goes first: what the host kept is read after it.
  mBot->Driver.Stop();
  for (const std::string& line : mBot->TakeProgress()) mLines.Line(line);
  Report();
  mDone = true;
}

void SyncBattles::Report() {
  const Peer::HeadlessPeerHost& host = mBot->Host;
  const char* mode = mOptions.Coop ? "coop" : "pvp";
  const Shared::Protocol::BattleDescription* desc = host.BattleDesc();
  // Teams as the result numbers them: the player teams from 1.
  const int32_t team = desc != nullptr && desc->Topology() != nullptr
                           ? int32_t(Shared::Battle::Common::TeamExt::GetTeamId(*desc->Topology(), desc->Role()))
                           : 0;
  const Shared::Meta::BattleResult* result = host.FinalResult();
  if (host.SyncDivergence()) mLines.Line("sync check: " + *host.SyncDivergence());
  if (host.HowEnded() != Peer::HeadlessPeerHost::Ending::Finished || result == nullptr) {
    std::string why = "the relay failed it";
    if (host.FailReason()) why += std::string(" (") + std::string(BattleRelayServer::Protocol::ToString(*host.FailReason())) + ")";
    if (host.HowEnded() == Peer::HeadlessPeerHost::Ending::None) {
      why = "the connection stopped";
      if (const NewProtocol::StopReasonPtr reason = host.CurrentReasonToStop()) why += ": " + reason->ToString();
    }
    mLines.Line(std::string("battle: ") + mode + " not played to its end, " + why);
    mFailed = true;
    return;
  }
  // The wire keeps the winner's low byte: 255 is no team.
  const int32_t winner = int32_t(int8_t(uint8_t(int32_t(result->WinnerTeamId()) & 0xff)));
  // A knock-out names only the winner's team: a player of another team
  // with a winner named lost.
  const auto outcomeOf = [winner](PlayerResultType type, int32_t of) {
    if (type == PlayerResultType::Unknown && winner > 0 && of != winner) type = PlayerResultType::DefeatHeroDeath;
    return type;
  };
  PlayerResultType mine = PlayerResultType::Unknown;
  std::string players;
  if (result->PlayerResults()) {
    for (const auto& player : *result->PlayerResults()) {
      if (player == nullptr) continue;
      const PlayerResultType outcome = outcomeOf(player->ResultType(), int32_t(player->TeamId()));
      if (player->PlayerId() == mBot->PlayerId) mine = outcome;
      players += (players.empty() ? " " : ", ") + std::to_string(player->PlayerId()) + " team " +
                 std::to_string(player->TeamId()) + " " + Outcome(outcome);
    }
  }
  // A side the result has no row of (its hero never joined the battle's
  // statistics) reads its outcome from the winner.
  if (mine == PlayerResultType::Unknown && winner > 0) {
    mine = winner == team ? PlayerResultType::Win : PlayerResultType::DefeatTimeout;
  }
  mLines.Line(std::string("battle: ") + mode + " " + Outcome(mine) + ", team " + std::to_string(team) +
              (winner > 0 ? ", team " + std::to_string(winner) + " won" : std::string(", no team won")));
  mLines.Line("result: battle " + std::to_string(result->BattleId()) + ", " +
              (winner > 0 ? "winner team " + std::to_string(winner) : std::string("no winner")) + ", " +
              Seconds(result->Duration()) + ", players" +
              (players.empty() ? std::string(" none") : players));
}

}  // namespace ClientApp
