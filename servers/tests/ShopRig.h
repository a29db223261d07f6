#pragma once

// The store and mail rules' rig: a game of the offline meta server over
// the sample content's item, store and mail databases and a state folder,
// with a session of one player that is not connected (its pushes go
// nowhere: the kept state is what counts).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "servers/game/Grants.h"
#include "servers/game/MetaGame.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "testing/TempFolder.h"

namespace GameRig {

inline const Shared::CommonData::Yal::ItemsDescriptions& SampleItems() {
  static const auto* items = [] {
    Shared::CommonData::Yal::RegisterMetaRecords();
    auto* db = new Shared::CommonData::Yal::ItemsDescriptions();
    if (!db->Load(CLIENT_CONTENT_DIR)) ADD_FAILURE() << db->LoadError();
    return db;
  }();
  return *items;
}

inline const Shared::CommonData::Yal::StoreDescriptions& SampleStore() {
  static const auto* store = [] {
    Shared::CommonData::Yal::RegisterMetaRecords();
    auto* db = new Shared::CommonData::Yal::StoreDescriptions();
    if (!db->Load(CLIENT_CONTENT_DIR)) ADD_FAILURE() << db->LoadError();
    return db;
  }();
  return *store;
}

inline const Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions& SampleMail() {
  static const auto* mail = [] {
    Shared::CommonData::Yal::RegisterMetaRecords();
    auto* db = new Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions();
    if (!db->Load(CLIENT_CONTENT_DIR)) ADD_FAILURE() << db->LoadError();
    return db;
  }();
  return *mail;
}

constexpr int64_t PLAYER = 1000;

struct Game {
  explicit Game(const Testing::TempFolder& dir)
      : game(SampleItems(), Servers::Store::StateFolder(dir.Root() / "servers"),
             Servers::Game::GameDatabases{&SampleStore(), &SampleMail()}),
        service(Servers::Meta::MetaService::Options{}, &game),
        session(std::make_shared<Servers::Meta::MetaSession>(service, 1, PLAYER)),
        file(dir.Root() / "servers" / ("meta-player-" + std::to_string(PLAYER) + ".state")) {
    game.OnPlayerConnected(*session);
  }

  Servers::Game::PlayerState& State() {
    bool made = false;
    return game.Players().Get(PLAYER, made);
  }
  std::optional<Servers::Meta::RuleReply> Ask(const std::string& declaration, const Serializer::IDataStruct& request) {
    return game.Answer(*session, declaration, request);
  }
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

  Servers::Game::MetaGame game;
  Servers::Meta::MetaService service;
  std::shared_ptr<Servers::Meta::MetaSession> session;
  std::filesystem::path file;
};

}  // namespace GameRig
