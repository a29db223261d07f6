#pragma once

// The game the offline meta server plays, over the sample content and a
// state folder, as the rule tests drive it: one player's session (not
// connected: what it would push goes nowhere; the state is what counts)
// and a server clock the test sets, read by the rules that count time.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/CurrencyModels.h"
#include "servers/game/BaseRules.h"
#include "servers/game/MetaGame.h"
#include "servers/game/QuestRules.h"
#include "servers/game/SeasonRules.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "testing/TempFolder.h"

namespace ServersTesting {

inline const Shared::CommonData::Yal::ItemsDescriptions& SampleContent() {
  static const auto* items = [] {
    Shared::CommonData::Yal::RegisterMetaRecords();
    auto* db = new Shared::CommonData::Yal::ItemsDescriptions();
    if (!db->Load(CLIENT_CONTENT_DIR)) ADD_FAILURE() << db->LoadError();
    return db;
  }();
  return *items;
}

// 2027-01-02 10:00:00 UTC.
constexpr int64_t RIG_START = 1798884000;

struct GameRig {
  static constexpr int64_t PLAYER = 1000;

  explicit GameRig(const Testing::TempFolder& dir, int64_t start = RIG_START)
      : now(start),
        game(SampleContent(), Servers::Store::StateFolder(dir.Root() / "servers")),
        service(Servers::Meta::MetaService::Options{}, &game),
        session(std::make_shared<Servers::Meta::MetaSession>(service, 1, PLAYER)) {
    // The rules that count time read the rig's clock.
    Servers::Game::GameClock clock = [this] { return now; };
    Servers::Game::RegisterQuestRules(game.Rules(), clock);
    Servers::Game::RegisterBaseRules(game.Rules(), clock);
    Servers::Game::RegisterSeasonRules(game.Rules(), clock);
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
  int64_t Currency(int16_t descId) {
    int64_t sum = 0;
    for (const auto& entry : State().Items) {
      const auto* currency = dynamic_cast<const Shared::ArvMeta::Items::CurrencyItem*>(entry->Item.get());
      if (currency != nullptr && currency->DescId == descId) sum += currency->Count();
    }
    return sum;
  }

  int64_t now;
  Servers::Game::MetaGame game;
  Servers::Meta::MetaService service;
  std::shared_ptr<Servers::Meta::MetaSession> session;
  std::optional<Servers::Meta::RuleReply> reply;
};

}  // namespace ServersTesting
