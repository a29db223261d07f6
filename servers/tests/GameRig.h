#pragma once

// The game the offline meta server plays, over the sample content (its
// item, store and mail databases) and a state folder, as the rule tests
// drive it: one player's session (not connected: what it would push goes
// nowhere; the state is what counts) and a server clock the test sets,
// read by the rules that count time.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/CurrencyModels.h"
#include "servers/game/BaseRules.h"
#include "servers/game/ExpeditionRules.h"
#include "servers/game/Grants.h"
#include "servers/game/MetaGame.h"
#include "servers/game/QuestRules.h"
#include "servers/game/SeasonRules.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "testing/TempFolder.h"

namespace ServersTesting {

// One database of the sample content, loaded once.
template <class TDatabase>
const TDatabase& SampleDatabase() {
  static const auto* db = [] {
    Shared::CommonData::Yal::RegisterMetaRecords();
    auto* loaded = new TDatabase();
    if (!loaded->Load(CLIENT_CONTENT_DIR)) ADD_FAILURE() << loaded->LoadError();
    return loaded;
  }();
  return *db;
}

inline const Shared::CommonData::Yal::ItemsDescriptions& SampleContent() {
  return SampleDatabase<Shared::CommonData::Yal::ItemsDescriptions>();
}

// 2027-01-02 10:00:00 UTC.
constexpr int64_t RIG_START = 1798884000;

struct GameRig {
  static constexpr int64_t PLAYER = 1000;

  // `items`: another item database than the sample's (a test's changed copy).
  explicit GameRig(const Testing::TempFolder& dir, int64_t start = RIG_START,
                   const Shared::CommonData::Yal::ItemsDescriptions& items = SampleContent())
      : now(start),
        game(items, Servers::Store::StateFolder(dir.Root() / "servers"),
             Servers::Game::GameDatabases{&SampleDatabase<Shared::CommonData::Yal::StoreDescriptions>(),
                                          &SampleDatabase<Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions>()}),
        service(Servers::Meta::MetaService::Options{}, &game),
        session(std::make_shared<Servers::Meta::MetaSession>(service, 1, PLAYER)),
        file(dir.Root() / "servers" / ("meta-player-" + std::to_string(PLAYER) + ".state")) {
    // The rules that count time read the rig's clock.
    Servers::Game::GameClock clock = [this] { return now; };
    Servers::Game::RegisterQuestRules(game.Rules(), clock);
    Servers::Game::RegisterBaseRules(game.Rules(), clock);
    Servers::Game::RegisterSeasonRules(game.Rules(), clock);
    Servers::Game::RegisterExpeditionRules(game.Rules(), clock);
    Connect();
  }

  void Connect() { game.OnPlayerConnected(*session); }
  Servers::Game::PlayerState& State() {
    bool made = false;
    return game.Players().Get(PLAYER, made);
  }
  template <class T>
  T* First() {
    return State().FindFirst<T>();
  }
  std::optional<Servers::Meta::RuleReply> Ask(const std::string& declaration, const Serializer::IDataStruct& request) {
    return game.Answer(*session, declaration, request);
  }
  // The answer as T, or null (with the failure reported) when there is none.
  template <class T>
  const T* AskFor(const std::string& declaration, const Serializer::IDataStruct& request) {
    reply = Ask(declaration, request);
    if (!reply) {
      ADD_FAILURE() << declaration << ": no rule";
      return nullptr;
    }
    if (!reply->Failure.empty()) ADD_FAILURE() << declaration << ": " << reply->Failure;
    return dynamic_cast<const T*>(reply->Answer.get());
  }
  // The failure text of a refused request ("" when it was not refused).
  std::string Refusal(const std::string& declaration, const Serializer::IDataStruct& request) {
    auto answer = Ask(declaration, request);
    return answer ? answer->Failure : std::string("no rule");
  }
  // The player's count of a currency or of shards.
  int64_t Held(int16_t descId) { return Servers::Game::HeldCount(State(), descId); }
  // Sets the player's currency `descId` to `count` (made when missing).
  void SetCurrency(int16_t descId, int32_t count) {
    for (auto& entry : State().Items) {
      auto* currency = dynamic_cast<Shared::ArvMeta::Items::CurrencyItem*>(entry->Item.get());
      if (currency != nullptr && currency->DescId == descId) {
        currency->SetCount(count);
        return;
      }
    }
    State().Add(std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(Shared::ArvMeta::Items::ItemID::Invalid, descId,
                                                                       count, int16_t(1)));
  }
  // The kept state's bytes: a refused request leaves them as they were.
  std::string Kept() const {
    std::string bytes;
    if (auto read = Servers::Store::StateFolder(file.parent_path()).Read(file.stem().string(), "meta-player")) bytes = *read;
    return bytes;
  }
  // Keeps what a test set by hand, as a rule's change would be kept.
  void Keep() {
    std::string error;
    ASSERT_TRUE(game.Players().Save(State(), error)) << error;
  }

  int64_t now;
  Servers::Game::MetaGame game;
  Servers::Meta::MetaService service;
  std::shared_ptr<Servers::Meta::MetaSession> session;
  std::filesystem::path file;
  std::optional<Servers::Meta::RuleReply> reply;
};

}  // namespace ServersTesting
