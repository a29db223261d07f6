#pragma once

// A run of the whole client that plays a synchronous battle found by the
// meta server's match-maker (`--queue pvp`, `--queue coop`): once the
// lobby is up the client asks to be queued; when the battle-found message
// comes, a headless client plays its side with a bot (a headless peer of
// the relay with a bot (PvP: the duel bot; co-op: walk-and-shoot), on a thread of its own, from the
// build's content) while a client with a window leaves it to the loop's
// own relay battle, which the person at the window plays, and is queued
// again each time it is back in the lobby. The bot's side prints a
// line every 10 s of battle time and the battle as it saw it end:
//   battle found: pvp at tcp|127.0.0.1:47704
//   battle 10.0 s | team 1: 1 alive, 1350 health | team 2: 10 alive, 4250 health
//   battle: pvp win, team 2, team 2 won
//   result: battle 3, winner team 2, 30.00 s, players 501 team 1 loss, 502 team 2 win
// The "result:" line is the relay's final result, the same on every side.
// The battle's key stays in memory and shows in no line.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Client::CoreLoop {
class CoreLoopStateMachine;
}

namespace ClientApp {

class AppLines;

struct SyncQueueOptions {
  bool Coop = false;
  // A bot plays the found battle (headless); false: the loop's relay
  // battle does (a window's person).
  bool Bot = true;
  // The compiled content the bot's battle loads.
  std::filesystem::path ContentFolder;
  // The bot's frames carry the sync check's digests; a divergence it finds
  // ends its side with a "sync check:" line.
  bool SyncCheck = false;
};

class SyncBattles {
 public:
  SyncBattles(SyncQueueOptions options, const AppLines& lines);
  ~SyncBattles();
  SyncBattles(const SyncBattles&) = delete;
  SyncBattles& operator=(const SyncBattles&) = delete;

  // Asks the match-maker for a battle; false (with a line) when the meta
  // connection's battle service is not there.
  bool Enqueue(Client::CoreLoop::CoreLoopStateMachine& machine);
  // Each frame: the bot's battle's end.
  void AfterFrame();
  bool Queued() const { return mQueued; }
  // The bot's battle ended (Failed() tells whether it ended badly).
  bool Done() const { return mDone; }
  bool Failed() const { return mFailed; }
  // Stops a bot's battle still running.
  void Stop();

 private:
  struct Bot;
  void StartBot(const std::string& address, std::string key, int64_t playerId);
  void Report();
  // The lobby's search indicator of a window's run, closed once the
  // meta connection that carries the queue went.
  void WatchSearch();
  // A window's run, back in the lobby after its battle, asks for the next.
  void WatchWindowsBattle();

  SyncQueueOptions mOptions;
  const AppLines& mLines;
  bool mQueued = false;
  bool mDone = false;
  bool mFailed = false;
  std::unique_ptr<Bot> mBot;
  Client::CoreLoop::CoreLoopStateMachine* mMachine = nullptr;
  bool mSearchShown = false;
  // The window's run left the lobby for its found battle.
  bool mLeftLobby = false;
};

}  // namespace ClientApp
