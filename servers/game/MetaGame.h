#pragma once

// The game the offline meta server plays: its rules over the players'
// kept state. A player who connects for the first time gets the starter
// inventory (the sample of the client's own item database); every player
// gets their items in one update and then enters the game. Requests and
// messages go to the rule of their declaration, registered by the rule
// modules (the story missions, the tutorial); a declaration without a rule
// gets the plain reply. Every change is kept in the state folder before the
// reply goes out; a state that cannot be kept or read ends the player's
// session (a close with the reason's text) rather than playing on unkept.
//
// Rule modules to come (matchmaking, relay battles: issue 90) register the
// same way, in a source of their own beside StoryRules.cpp.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/database/ItemsDescriptions.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "servers/game/PlayerState.h"
#include "servers/meta/MetaRules.h"

namespace Servers::Game {

// What a rule works with: the player's state (under the store's lock) and
// the item changes it pushes before its reply.
class RuleContext {
 public:
  RuleContext(Meta::MetaSession& session, PlayerState& state, PlayerStore& store,
              const Shared::CommonData::Yal::ItemsDescriptions& items)
      : Session(session), State(state), Store(store), ItemsDb(items) {}

  Meta::MetaSession& Session;
  PlayerState& State;
  PlayerStore& Store;
  const Shared::CommonData::Yal::ItemsDescriptions& ItemsDb;

  // The item changed: its new form goes to the player with the reply.
  void Changed(const Item& item);
  // The item is gone: taken from the player's state, its deletion goes to the player with the reply.
  void Removed(ItemID id);
  // The changes so far, taken.
  std::vector<std::unique_ptr<ItemUpdateContainer>> TakeChanges() { return std::move(mChanges); }
  // A push of something other than items (mail), sent once the state is
  // kept, after the item changes.
  using Push = std::function<void(Meta::MetaSession&)>;
  void After(Push push) { mPushes.push_back(std::move(push)); }
  std::vector<Push> TakePushes() { return std::move(mPushes); }

 private:
  std::vector<std::unique_ptr<ItemUpdateContainer>> mChanges;
  std::vector<Push> mPushes;
};

class RuleTable {
 public:
  using RequestRule = std::function<std::optional<Meta::RuleReply>(RuleContext&, const Serializer::IDataStruct&)>;
  using MessageRule = std::function<void(RuleContext&, const Serializer::IDataStruct&)>;
  // Brings the state up to the server's time when the player connects,
  // before the items go out; by name, in name order.
  using ConnectRule = std::function<void(RuleContext&)>;

  void OnRequest(const std::string& declaration, RequestRule rule) { mRequests[declaration] = std::move(rule); }
  void OnMessage(const std::string& declaration, MessageRule rule) { mMessages[declaration] = std::move(rule); }
  void OnConnect(const std::string& name, ConnectRule rule) { mConnects[name] = std::move(rule); }
  const std::map<std::string, ConnectRule>& ConnectRules() const { return mConnects; }
  // Runs once the connected player has their items and has entered (what it
  // changes is pushed as a rule's reply would be); by name, in name order.
  void OnEntered(const std::string& name, ConnectRule rule) { mEntered[name] = std::move(rule); }
  const std::map<std::string, ConnectRule>& EnteredRules() const { return mEntered; }
  // Runs after a request that a rule answered without a failure, before the
  // state is kept (counters of what the player did); by name, in name order.
  using AnsweredRule =
      std::function<void(RuleContext&, const std::string& declaration, const Serializer::IDataStruct& request)>;
  void OnAnswered(const std::string& name, AnsweredRule rule) { mAnswered[name] = std::move(rule); }
  const RequestRule* RequestRuleOf(const std::string& declaration) const;
  const MessageRule* MessageRuleOf(const std::string& declaration) const;

 private:
  std::map<std::string, RequestRule> mRequests;
  std::map<std::string, MessageRule> mMessages;
  std::map<std::string, ConnectRule> mConnects;
  std::map<std::string, ConnectRule> mEntered;

 public:
  const std::map<std::string, AnsweredRule>& AnsweredRules() const { return mAnswered; }

 private:
  std::map<std::string, AnsweredRule> mAnswered;
};

// The databases beside the item database that rules read (not owned; they
// outlive the game); a rule whose database is absent refuses its requests.
struct GameDatabases {
  const Shared::CommonData::Yal::StoreDescriptions* Store = nullptr;
  const Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions* Mail = nullptr;
};

class MetaGame final : public Meta::IMetaRules {
 public:
  // `items` (the client's item database, not owned) outlive the game;
  // `folder`: none keeps the players in memory only.
  MetaGame(const Shared::CommonData::Yal::ItemsDescriptions& items, std::optional<Store::StateFolder> folder,
           GameDatabases databases = {});
  ~MetaGame() override;

  void OnPlayerConnected(Meta::MetaSession& session) override;
  std::optional<Meta::RuleReply> Answer(Meta::MetaSession& session, const std::string& declaration,
                                        const Serializer::IDataStruct& request) override;
  void OnMessage(Meta::MetaSession& session, const std::string& declaration,
                 const Serializer::IDataStruct& message) override;

  RuleTable& Rules() { return mRules; }
  PlayerStore& Players() { return mStore; }

 private:
  // The player's state, or none (with the session closed) when it cannot be had.
  PlayerState* StateOf(Meta::MetaSession& session);
  // Keeps the state and pushes the changes; false (session closed) when it cannot be kept.
  bool Commit(RuleContext& context);

  const Shared::CommonData::Yal::ItemsDescriptions& mItems;
  PlayerStore mStore;
  RuleTable mRules;
};

}  // namespace Servers::Game
