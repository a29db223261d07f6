/*
 * Gathers players who ask for a battle into a co-op or a PvP queue and, once enough wait, sets up
 * a battle on the relay and sends each player its address and a key of their own. Enqueue takes
 * the players off the queue and Form does the rest: descriptions, relay, god starter, then the
 * pushes. One lock guards the queues and the battle counter; another, inside the shared books,
 * guards the running and ended battles, which the relay's end callback updates.
 */
#include "servers/game/Matchmaking.h"

#include <algorithm>

#include "log/Log.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"
#include "servers/meta/MetaSession.h"
#include "servers/store/RandomKeys.h"

namespace Servers::Game {

namespace BC = Shared::Battle::Common;
using Shared::Meta::Common::Pvp::BattleFoundRequest;
using Shared::Meta::Common::Pvp::FindBattleRequest;

namespace {

// The role of the one participant Form adds besides the waiting players; it goes with the client
// id Invalid.
const BC::PlayerRole GOD(1, 0);

// False for a session that is destroyed, is no MetaSession or has stopped, so one that something
// else still keeps alive after its stop counts as gone.
bool Running(const std::weak_ptr<NewProtocol::AckRawServerProtocol>& session) {
  auto live = session.lock();
  auto* meta = dynamic_cast<Meta::MetaSession*>(live.get());
  return meta != nullptr && !meta->HasStopped();
}

}  // namespace

// Wraps the server in a relay of its own. The members are initialised in the order the class
// declares them, so mLocal must be declared before mRelay, which reads it.
Matchmaker::Matchmaker(Relay::RelayServer& relay, MatchmakingOptions options, GodStarter god)
    : mLocal(std::make_unique<Relay::LocalRelay>(relay)),
      mRelay(mLocal.get()),
      mOptions(std::move(options)),
      mGod(std::move(god)) {
  Init();
}

// The relay is borrowed here and must outlive the matchmaker.
Matchmaker::Matchmaker(Relay::IBattleRelay& relay, MatchmakingOptions options, GodStarter god)
    : mRelay(&relay), mOptions(std::move(options)), mGod(std::move(god)) {
  Init();
}

void Matchmaker::Init() {
  // A co-op size of 1 becomes 2 and one of 9 becomes 4.
  mOptions.CoopPlayers = std::clamp(mOptions.CoopPlayers, 2, 4);
  mPush = [](Meta::MetaSession& session, BattleFoundRequest& found) {
    if (MetaYalProtocol* decl = session.Declarations()) decl->BattleFoundRequest.Send(found);
  };
}

Matchmaker::~Matchmaker() = default;

void Matchmaker::Register(RuleTable& rules) {
  // The handler captures this object, which must outlive the rule table's use of it. A model of
  // another type is ignored without an answer.
  rules.OnMessage("BattleRequest", [this](RuleContext& context, const Serializer::IDataStruct& model) {
    if (const auto* request = dynamic_cast<const FindBattleRequest*>(&model)) Enqueue(context.Session, *request);
  });
}

// The lock's scope ends before Form is called, because Form takes the same non-recursive mutex for
// the battle number and would otherwise deadlock.
void Matchmaker::Enqueue(Meta::MetaSession& session, const FindBattleRequest& request) {
  std::vector<Waiter> formed;
  const bool coop = request.Coop;
  {
    std::lock_guard<std::mutex> guard(mLock);
    std::vector<Waiter>& queue = coop ? mCoop : mPvp;
    // Those gone lose their places; one who asks again keeps one.
    std::erase_if(queue, [&](const Waiter& w) { return !Running(w.Session) || w.PlayerId == session.PlayerId(); });
    Waiter waiter;
    waiter.Session = session.weak_from_this();
    waiter.Raw = &session;
    waiter.PlayerId = session.PlayerId();
    waiter.HeroId = request.HeroItemDescId;
    queue.push_back(std::move(waiter));
    const size_t needed = coop ? size_t(mOptions.CoopPlayers) : 2u;
    Shared::Log::i("Matchmaking: player {0} waits for a {1} battle ({2} of {3})", session.PlayerId(),
                   coop ? "co-op" : "PvP", int32_t(queue.size()), int32_t(needed));
    if (queue.size() < needed) return;
    // Those who have waited longest are at the front. With a co-op size of 3 and two waiting, the
    // third request forms a battle of all three, in the order they asked.
    formed.assign(queue.begin(), queue.begin() + std::ptrdiff_t(needed));
    queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(needed));
  }
  Form(coop, std::move(formed));
}

// The index of a player is the same in players, clients and keys throughout, so none of these
// lists may be reordered or filtered on its own.
void Matchmaker::Form(bool coop, std::vector<Waiter> players) {
  int64_t battleId = 0;
  {
    std::lock_guard<std::mutex> guard(mLock);
    battleId = mNextBattle++;
  }
  std::vector<BC::ClientId> clients;
  for (const Waiter& w : players) clients.push_back(BC::ClientId(w.PlayerId));
  // PvP: a team each; co-op: one team against the mission.
  std::vector<std::vector<BC::ClientId>> teams;
  if (coop) {
    teams.push_back(clients);
  } else {
    for (const BC::ClientId& c : clients) teams.push_back({c});
  }
  // Each description takes ownership of its topology and player set, so these helpers build new
  // ones on every call.
  const auto topology = [&] { return std::make_unique<BC::BattleTopology>(true, true, teams); };
  const auto playersSet = [&] {
    auto set = std::make_unique<BC::PlayerDataSet>();
    const auto shape = topology();
    for (size_t i = 0; i < players.size(); ++i) {
      MatchHero hero{players[i].HeroId, 0, 1};
      // Configured heroes replace the requested one by seat and wrap around: with two configured,
      // the third player gets the first again.
      if (!mOptions.Heroes.empty()) hero = mOptions.Heroes[i % mOptions.Heroes.size()];
      // A player without a positive hero id is left out of the player set but still takes part in
      // the battle.
      if (hero.HeroId <= 0) continue;
      std::vector<std::unique_ptr<BC::PlayerHero>> heroes;
      heroes.push_back(std::make_unique<BC::PlayerHero>(hero.HeroId, hero.SkinId, hero.Level, std::nullopt,
                                                        std::nullopt, nullptr, nullptr, 1.0f));
      set->Add(shape->FindPlayer(clients[i]),
               BC::PlayerData::CreatePlayerData(std::move(heroes), "player " + std::to_string(players[i].PlayerId)));
    }
    return set;
  };
  const auto description = [&](BC::PlayerRole role, BC::ClientId client) {
    return std::make_unique<Shared::Protocol::BattleDescription>(
        topology(), role, client, coop ? mOptions.CoopMissionUid : mOptions.PvpMissionUid, BC::BattleScriptType::Basic_1x1,
        coop ? BC::MatchMakerBasketType::BeginnerCoop : BC::MatchMakerBasketType::Common, playersSet(), battleId,
        nullptr, true);
  };

  std::vector<Relay::RelayParticipant> participants;
  FormedBattle battle;
  battle.BattleId = battleId;
  battle.Coop = coop;
  battle.GodKey = Store::RandomHexKey("god-");
  participants.push_back({battle.GodKey, description(GOD, BC::ClientId::Invalid)});
  std::vector<std::string> keys;
  const auto shape = topology();
  for (size_t i = 0; i < players.size(); ++i) {
    // The relay learns this key with the participant, and the same key is sent to the player at
    // the end, which is how the two match.
    keys.push_back(Store::RandomHexKey("battle-"));
    battle.Players.push_back(players[i].PlayerId);
    participants.push_back({keys.back(), description(shape->FindPlayer(clients[i]), clients[i])});
  }
  // Held weakly by the callback, so an end reported after the books are gone is dropped.
  std::weak_ptr<Books> books = mBooks;
  // Held while the battle is added: its end, however early, finds it.
  std::unique_lock<std::mutex> adding(mBooks->Lock);
  const auto relayBattle = mRelay->AddBattle(
      std::move(participants),
      [books](Relay::BattleId id, std::shared_ptr<Shared::Meta::BattleResult> result) {
        std::shared_ptr<Books> kept = books.lock();
        if (!kept) return;
        std::lock_guard<std::mutex> guard(kept->Lock);
        const auto of = kept->BattleOf.find(id);
        if (of == kept->BattleOf.end()) return;
        // Ended is keyed by the number given here, not by the relay's id; -1 marks a battle that
        // ended without a result. Erasing the relay's entry afterwards makes a second report of
        // the same end a no-op.
        kept->Ended[of->second] = result ? result->BattleId() : -1;
        Shared::Log::i("Matchmaking: battle {0} ended {1}", of->second,
                       result ? std::string("with its result") : std::string("without a result"));
        kept->BattleOf.erase(of);
      });
  if (!relayBattle) {
    Shared::Log::e("Matchmaking: the relay took no battle {0}", battleId);
    return;
  }
  mBooks->BattleOf[*relayBattle] = battleId;
  // Released before the god starter and the pushes, so that neither holds up an end callback or a
  // call to Ended.
  adding.unlock();
  battle.RelayBattle = *relayBattle;
  battle.RelayAddress = mRelay->ClientAddress();
  Shared::Log::i("Matchmaking: {0} battle {1} of {2} players at {3}", coop ? "co-op" : "PvP", battleId,
                 int32_t(players.size()), battle.RelayAddress);
  // Runs before any player is told the address.
  if (mGod) mGod(battle);
  for (size_t i = 0; i < players.size(); ++i) {
    // The locked pointer keeps the session alive while Raw is used below. A player who has left is
    // skipped, and the others are still told.
    auto live = players[i].Session.lock();
    if (!live) continue;
    BattleFoundRequest found;
    found.BattleId = std::to_string(battleId);
    found.Address = battle.RelayAddress;
    found.BattleSecretKey = keys[i];
    mPush(*players[i].Raw, found);
  }
}

// Drops ended sessions first, so the count covers only players who can still be matched.
size_t Matchmaker::Waiting(bool coop) {
  std::lock_guard<std::mutex> guard(mLock);
  std::vector<Waiter>& queue = coop ? mCoop : mPvp;
  std::erase_if(queue, [](const Waiter& w) { return !Running(w.Session); });
  return queue.size();
}

// Returns a copy taken under the lock, so the caller can walk it while battles go on ending.
std::map<int64_t, int64_t> Matchmaker::Ended() {
  std::lock_guard<std::mutex> guard(mBooks->Lock);
  return mBooks->Ended;
}

}  // namespace Servers::Game
