/*
 * Runs the rules for each player who connects, sends a request or sends a message. Each entry
 * point locks the store, takes the player's state through StateOf, wraps it in a RuleContext and
 * lets the registered rules work on that context. The context gathers item changes and other
 * pushes, which leave only after the state is saved, through Commit or, at connect, through the
 * full item list. StateOf also builds the starter inventory for a player the store has just made.
 * The state pointer and the context are used only while the store's lock is held.
 */
#include "servers/game/MetaGame.h"

#include "client/app/inventory/PlayerInventory.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "meta/models/StoryTowerModels.h"
#include "net/models/ValueWrappers.h"
#include "servers/game/ArenaRules.h"
#include "servers/game/BaseRules.h"
#include "servers/game/QuestRules.h"
#include "servers/game/SeasonRules.h"
#include "servers/game/ExpeditionRules.h"
#include "servers/game/HeroRules.h"
#include "servers/game/MailRules.h"
#include "servers/game/StoreRules.h"
#include "servers/game/EventQuestRules.h"
#include "servers/game/EventRules.h"
#include "servers/game/PlayerNames.h"
#include "servers/game/StoryRules.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"

namespace Servers::Game {

// Holds at most one update per changed item: an item changed twice in one rule goes out once, in
// its last form. The copy is taken at this call, so an edit made afterwards needs another call to
// reach the player.
void RuleContext::Changed(const Item& item) {
  for (auto& change : mChanges) {
    if (change->ItemId == item.ItemId) {
      change->Item = Store.Copy(item);
      return;
    }
  }
  mChanges.push_back(ItemUpdateContainer::Update(Store.Copy(item)));
}

// The id comes by value, so it stays valid when the caller read it from the very item erased here.
// Earlier updates of the item are dropped first, leaving the deletion as its only change.
void RuleContext::Removed(ItemID id) {
  std::erase_if(State.Items, [id](const auto& entry) { return entry->Item != nullptr && entry->Item->ItemId == id; });
  std::erase_if(mChanges, [id](const auto& change) { return change->ItemId == id; });
  mChanges.push_back(ItemUpdateContainer::Delete(id));
}

// Null means that no rule has this declaration, which Answer passes on as an empty optional. The
// pointer leads into the map's own node, so adding other declarations leaves it valid.
const RuleTable::RequestRule* RuleTable::RequestRuleOf(const std::string& declaration) const {
  const auto it = mRequests.find(declaration);
  return it != mRequests.end() ? &it->second : nullptr;
}

const RuleTable::MessageRule* RuleTable::MessageRuleOf(const std::string& declaration) const {
  const auto it = mMessages.find(declaration);
  return it != mMessages.end() ? &it->second : nullptr;
}

// A registration under a name already taken replaces the earlier one, so the order of these calls
// decides between modules that claim the same declaration.
MetaGame::MetaGame(const Shared::CommonData::Yal::ItemsDescriptions& items, std::optional<Store::StateFolder> folder,
                   GameDatabases databases)
    : mItems(items), mStore(std::move(folder)) {
  RegisterStoryRules(mRules);
  RegisterTutorialRules(mRules);
  RegisterArenaRules(mRules);
  RegisterQuestRules(mRules, SystemClock());
  RegisterBaseRules(mRules, SystemClock());
  RegisterSeasonRules(mRules, SystemClock());
  RegisterExpeditionRules(mRules, SystemClock());
  RegisterHeroRules(mRules);
  RegisterStoreRules(mRules, databases.Store);
  RegisterMailRules(mRules, databases.Mail);
  RegisterEventRules(mRules);
  RegisterEventQuestRules(mRules, SystemClock());
  RegisterPlayerNameRules(mRules);
  // The server's clock in Unix milliseconds: the client counts offers',
  // mines' and events' remaining times from it (an answer of 0 would set its
  // present to the year 1).
  mRules.OnRequest("GetServerTime", [](RuleContext&, const Serializer::IDataStruct&) -> std::optional<Meta::RuleReply> {
    return Meta::RuleReply{std::make_unique<Shared::Protocol::ObjectValueLong>(
                               Shared::UnixTime::DateTimeToUnixTimeMs(Shared::DateTime::UtcNow())),
                           {}};
  });
}

MetaGame::~MetaGame() = default;

// The caller holds the store's lock. Null means the player cannot be served now, and each caller
// stops there.
PlayerState* MetaGame::StateOf(Meta::MetaSession& session) {
  bool made = false;
  PlayerState* state = nullptr;
  try {
    state = &mStore.Get(session.PlayerId(), made);
  } catch (const Store::StateError& e) {
    Shared::Log::e("MetaGame: player {0} cannot play: {1}", session.PlayerId(), e.what());
    session.CloseConnection(Shared::Protocol::CloseConnectionReason::UnspecifiedError, e.what());
    return nullptr;
  }
  if (made) {
    // A new player: the starter inventory, with the story still to play.
    for (auto& item : ArvMeta::PlayerInventory::BuildSampleItems(mItems)) {
      if (auto* story = dynamic_cast<Shared::ArvMeta::Items::StoryMissionsBuildingItem*>(item.get())) {
        story->Missions.clear();
      }
      if (auto* arena = dynamic_cast<Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient*>(item.get())) {
        PlaceInFirstLeague(mItems, *arena);
      }
      // Keeps the next free id above every starter id: from 1, items with ids 5, 9 and 7 move it
      // to 6, 10 and 10. The id has to be read before the item is moved away on the next line.
      state->NextItemId = std::max(state->NextItemId, item->ItemId.mId + 1);
      state->Items.push_back(ItemUpdateContainer::Update(std::move(item)));
    }
    // Has to follow the loop, because the naming looks for the account item among the state's
    // items.
    NameThePlayer(*state);
    std::string error;
    if (!mStore.Save(*state, error)) {
      Shared::Log::e("MetaGame: player {0} cannot be kept: {1}", session.PlayerId(), error);
      return nullptr;
    }
  }
  return state;
}

// Works in two locked stretches. The first brings the state up to date, saves it and copies what
// is to be sent; the sending and the entering happen with the lock released; the second runs the
// entered rules, whose changes go through Commit.
void MetaGame::OnPlayerConnected(Meta::MetaSession& session) {
  Shared::ArvMeta::Items::ItemsUpdate update;
  std::vector<RuleContext::Push> pushes;
  {
    std::lock_guard<std::mutex> lock(mStore.Lock());
    PlayerState* state = StateOf(session);
    if (state == nullptr) return;
    // What is due at the start (a new day's chains, mail, restocked shops)
    // goes out with the items below; the state is kept first.
    RuleContext context(session, *state, mStore, mItems);
    for (const auto& [name, rule] : mRules.ConnectRules()) rule(context);
    (void)context.TakeChanges();
    if (std::string error; !mStore.Save(*state, error)) {
      Shared::Log::e("MetaGame: player {0} cannot be kept: {1}", state->PlayerId, error);
      session.CloseConnection(Shared::Protocol::CloseConnectionReason::UnspecifiedError, error);
      return;
    }
    // Taken out before the block ends, since the context that holds them ends with it.
    pushes = context.TakePushes();
    for (const auto& entry : state->Items) {
      // Copies, because the update is sent after the lock is released, when the state's own items
      // may change.
      if (entry->Item != nullptr) update.Items.push_back(ItemUpdateContainer::Update(mStore.Copy(*entry->Item)));
    }
  }
  session.PushItems(update);
  for (const RuleContext::Push& push : pushes) push(session);
  session.EnterPlayer();
  if (mRules.EnteredRules().empty()) return;
  std::lock_guard<std::mutex> lock(mStore.Lock());
  // Looked up again, since the lock was free in between and the first pointer belongs to the
  // earlier stretch.
  PlayerState* state = StateOf(session);
  if (state == nullptr) return;
  RuleContext context(session, *state, mStore, mItems);
  for (const auto& [name, rule] : mRules.EnteredRules()) rule(context);
  Commit(context);
}

// Saves before it pushes, so the player is never shown a change that was not kept. On a failed
// save the gathered changes and pushes stay unsent and go with the context.
bool MetaGame::Commit(RuleContext& context) {
  std::string error;
  if (!mStore.Save(context.State, error)) {
    Shared::Log::e("MetaGame: player {0} cannot be kept: {1}", context.State.PlayerId, error);
    return false;
  }
  std::vector<std::unique_ptr<ItemUpdateContainer>> changes = context.TakeChanges();
  if (!changes.empty()) {
    Shared::ArvMeta::Items::ItemsUpdate update(0, 0, std::move(changes));
    context.Session.PushItems(update);
  }
  for (const RuleContext::Push& push : context.TakePushes()) push(context.Session);
  return true;
}

// An empty optional says that no rule knows the declaration, while a reply with a failure text
// says that the request was refused. Commit pushes the item changes before the reply is returned,
// so the player has them first.
std::optional<Meta::RuleReply> MetaGame::Answer(Meta::MetaSession& session, const std::string& declaration,
                                                const Serializer::IDataStruct& request) {
  const RuleTable::RequestRule* rule = mRules.RequestRuleOf(declaration);
  if (rule == nullptr) return std::nullopt;
  std::lock_guard<std::mutex> lock(mStore.Lock());
  PlayerState* state = StateOf(session);
  if (state == nullptr) return Meta::RuleReply{nullptr, "the player's state cannot be had"};
  RuleContext context(session, *state, mStore, mItems);
  std::optional<Meta::RuleReply> reply = (*rule)(context, request);
  if (reply && reply->Failure.empty()) {
    // Runs before Commit, so what these rules change shares the request's one save and one push.
    for (const auto& [name, answered] : mRules.AnsweredRules()) answered(context, declaration, request);
  }
  if (!Commit(context)) return Meta::RuleReply{nullptr, "the player's state cannot be kept"};
  return reply;
}

void MetaGame::OnMessage(Meta::MetaSession& session, const std::string& declaration,
                         const Serializer::IDataStruct& message) {
  const RuleTable::MessageRule* rule = mRules.MessageRuleOf(declaration);
  if (rule == nullptr) return;
  std::lock_guard<std::mutex> lock(mStore.Lock());
  PlayerState* state = StateOf(session);
  if (state == nullptr) return;
  RuleContext context(session, *state, mStore, mItems);
  (*rule)(context, message);
  // Commit runs here as for a request, but a message has no reply that could carry its outcome.
  Commit(context);
}

}  // namespace Servers::Game
