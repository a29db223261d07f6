#pragma once

// Matchmaking on the offline meta server: a player's battle request
// (BattleRequest, one-way) queues the player for a synchronous PvP battle
// (1 v 1) or, with its co-op flag, for a co-op battle of a set number of
// players (2 to 4) against the mission. Once a queue holds enough players
// whose sessions still run, the match-maker forms the battle on the relay:
// God and one participant per player, each with a random session key of
// its own and the battle's description (the topology, the player's role
// and client id, the mission, the players' heroes), tells the God side to
// join it, and pushes each player the battle-found message with the
// relay's address and the player's key. The battle's end comes back from
// the relay as its result. A player who asks again while queued keeps one
// place; one whose session stopped loses it.
//
// Session keys are credentials: no log line or note shows them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "meta/models/ArenaModels.h"
#include "servers/game/MetaGame.h"
#include "servers/relay/BattleRelay.h"
#include "servers/relay/RelayServer.h"

namespace Servers::Game {

// A hero a matched player brings (its unit description, skin and level).
struct MatchHero {
  int16_t HeroId = 0;
  int16_t SkinId = 0;
  int16_t Level = 1;
};

struct MatchmakingOptions {
  // The missions the battles play: PvP on the arena, where a hero's fall
  // ends the battle; co-op against the sample mission's creeps.
  std::string PvpMissionUid = "mission.dueling_ground";
  std::string CoopMissionUid = "mission.mossbank_ford";
  // Players of a co-op battle, 2 to 4.
  int32_t CoopPlayers = 2;
  // The heroes, given out in queue order (the first player the first);
  // the request's hero when empty.
  std::vector<MatchHero> Heroes;
};

// A battle formed, for the God side: where to join it and with which key.
struct FormedBattle {
  Relay::BattleId RelayBattle = 0;
  int64_t BattleId = 0;
  bool Coop = false;
  std::string RelayAddress;
  std::string GodKey;
  std::vector<int64_t> Players;
};

class Matchmaker {
 public:
  using GodStarter = std::function<void(const FormedBattle&)>;
  // How a found battle reaches a player; the session's push when unset.
  using Pusher = std::function<void(Meta::MetaSession&, Shared::Meta::Common::Pvp::BattleFoundRequest&)>;

  // The relay outlives the match-maker: one of this process, or one
  // reached through its control channel.
  Matchmaker(Relay::IBattleRelay& relay, MatchmakingOptions options, GodStarter god);
  Matchmaker(Relay::RelayServer& relay, MatchmakingOptions options, GodStarter god);
  ~Matchmaker();
  Matchmaker(const Matchmaker&) = delete;
  Matchmaker& operator=(const Matchmaker&) = delete;

  void Register(RuleTable& rules);
  void SetPusher(Pusher pusher) { mPush = std::move(pusher); }

  // The player's request; forms a battle when the queue is full.
  void Enqueue(Meta::MetaSession& session, const Shared::Meta::Common::Pvp::FindBattleRequest& request);
  size_t Waiting(bool coop);
  // The battles' ends so far, by battle id: the result's battle id, -1
  // for a battle that ended without a result.
  std::map<int64_t, int64_t> Ended();

 private:
  struct Waiter {
    std::weak_ptr<NewProtocol::AckRawServerProtocol> Session;
    Meta::MetaSession* Raw = nullptr;
    int64_t PlayerId = 0;
    int16_t HeroId = 0;
  };
  void Form(bool coop, std::vector<Waiter> players);

  void Init();

  // The relay of this process, when the match-maker was given one.
  std::unique_ptr<Relay::LocalRelay> mLocal;
  Relay::IBattleRelay* mRelay;
  MatchmakingOptions mOptions;
  GodStarter mGod;
  Pusher mPush;
  std::mutex mLock;
  std::vector<Waiter> mPvp;
  std::vector<Waiter> mCoop;
  int64_t mNextBattle = 1;
  // What the relay's ends write; shared, so that an end that comes after
  // the match-maker has gone writes nowhere.
  struct Books {
    std::mutex Lock;
    std::map<int64_t, int64_t> Ended;
    std::map<Relay::BattleId, int64_t> BattleOf;
  };
  std::shared_ptr<Books> mBooks = std::make_shared<Books>();
};

}  // namespace Servers::Game
