// Daily mission chains: whether a chain can be played and its start, with
// the meta connection down (offline mode on or off) and against the
// meta-server double; then the daily missions window.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/DailyMissionsChainClientExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "log/setup/YALGameConfig.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/models/DailyMissionModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"

using ArvMeta::DailyMissionsChainClientExtensions;
using Client::Network::MetaProtocol;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using Chain = Shared::ArvMeta::DailyMissions::DailyMissionsChainClient;
using DailyMission = Shared::ArvMeta::DailyMissions::DailyMissionClient;
using StartAnswer = Shared::Meta::Common::StartDailyMissionRequest::Response;
using ItemID = Shared::ArvMeta::Items::ItemID;

namespace {

std::unique_ptr<Chain> MakeChain(std::optional<int32_t> power, uint8_t guidByte = 1) {
  auto chain = std::make_unique<Chain>();
  chain->_chainId = Serializer::Guid(guidByte, 0, 0, {});
  chain->_missionsCount = 3;
  if (power) {
    chain->_nextMission = std::make_unique<DailyMission>();
    chain->_nextMission->_recommendedPower = *power;
    chain->_nextMission->_missionDescId = 7;
  }
  return chain;
}

// Owned heroes with their cached powers, taken out again at the end.
struct Heroes {
  ArvMeta::PlayerInventory& inventory;
  std::vector<std::unique_ptr<Shared::ArvMeta::Items::HeroItem>> held;
  Heroes(ArvMeta::PlayerInventory& inv, std::vector<float> powers) : inventory(inv) {
    for (size_t i = 0; i < powers.size(); ++i) {
      held.push_back(std::make_unique<Shared::ArvMeta::Items::HeroItem>());
      held.back()->ItemId = ItemID(int32_t(900 + i));
      inventory.Heroes.Add(held.back()->ItemId, held.back().get());
      inventory.HeroItemIdToPower.Set(held.back()->ItemId, powers[i]);
    }
  }
  ~Heroes() {
    for (const auto& hero : held) {
      inventory.Heroes.Remove(hero->ItemId);
      inventory.HeroItemIdToPower.Remove(hero->ItemId);
    }
  }
};

// What the lobby's start was asked.
struct Starts {
  struct Start {
    std::vector<int32_t> heroes;
    std::string mission;
    int32_t power = 0;
    std::vector<int16_t> mobs;
  };
  std::vector<Start> seen;
  explicit Starts(Client::CoreLoop::CoreLoopData& data) {
    data.TryStartMissionPvE = [this](const std::vector<ItemID>* heroes, const std::vector<float>* hps,
                                     Client::CoreLoop::CoreLoopData::PlayerHeroes enemies, const std::string& enemyName,
                                     const std::string& mission, int32_t power,
                                     const std::vector<Meta::Common::Yal::ExtraMobInfo>* mobs) {
      EXPECT_EQ(hps, nullptr);
      EXPECT_TRUE(enemies.empty());
      EXPECT_TRUE(enemyName.empty());
      Start s;
      for (ItemID id : *heroes) s.heroes.push_back(id.SerializeTo());
      s.mission = mission;
      s.power = power;
      if (mobs != nullptr) {
        for (const auto& m : *mobs) s.mobs.push_back(m.DescId);
      }
      seen.push_back(s);
    };
  }
};

}  // namespace

TEST(DailyMissionRules, ReadyWhenAHeroReachesTheRecommendedPower) {
  MetaRig meta;
  struct Case {
    const char* what;
    std::vector<float> heroes;
    std::optional<int32_t> power;
    bool ready;
  };
  const Case cases[] = {
      {"no heroes", {}, 100, false},
      {"strongest below", {60.0f, 99.0f}, 100, false},
      {"equal", {60.0f, 100.0f}, 100, true},
      {"above", {160.0f}, 100, true},
      {"no next mission", {160.0f}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Heroes heroes(meta.Inventory(), c.heroes);
    EXPECT_EQ(DailyMissionsChainClientExtensions::IsReady(*MakeChain(c.power)), c.ready) << c.what;
  }
}

// Down with offline mode on: straight to the mission with no extra mobs
// and the window queued for the lobby; off: nothing starts, no spinner
// stays. An invalid hero does nothing.
TEST(DailyMissionRules, StartWithTheConnectionDown) {
  Testing::LogCapture log;
  MetaRig meta;
  Starts starts(meta.Data());
  auto chain = MakeChain(250);
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID::Invalid, ItemID(40), "daily_map");
  EXPECT_TRUE(meta.Screens().Lines.empty());

  const bool offline = Client::YALGameConfig::Data().offlineMode;
  Client::YALGameConfig::Data().offlineMode = true;
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID(900), ItemID(40), "daily_map");
  ASSERT_EQ(starts.seen.size(), 1u);
  EXPECT_EQ(starts.seen[0].heroes, std::vector<int32_t>{900});
  EXPECT_EQ(starts.seen[0].mission, "daily_map");
  EXPECT_EQ(starts.seen[0].power, 250);
  EXPECT_TRUE(starts.seen[0].mobs.empty());
  EXPECT_EQ(meta.Data().LobbyStartActionsCount(), 1u);
  EXPECT_EQ(meta.Screens().OpenSpinners, 0);
  meta.Data().ProcessLobbyStartActions();
  EXPECT_EQ(meta.Screens().Lines.back(), "open-exclusive 29");

  Client::YALGameConfig::Data().offlineMode = false;
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID(900), ItemID(40), "daily_map");
  Client::YALGameConfig::Data().offlineMode = offline;
  EXPECT_EQ(starts.seen.size(), 1u);
  EXPECT_EQ(meta.Screens().OpenSpinners, 0);
  EXPECT_EQ(meta.Data().LobbyStartActionsCount(), 0u);
}

// Against the double: an old chain closes the hero selection and alerts;
// a fresh one starts with the server's extra mobs.
TEST(DailyMissionRules, StartThroughTheServer) {
  Testing::LogCapture log;
  MetaRig meta;
  MetaServerDouble server;
  ASSERT_TRUE(meta.LoadSample());
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(),
                                    [&](MetaProtocol::State s) { meta.Data().OnMetaStateChanged(int32_t(s)); }));
  ASSERT_TRUE(meta.PumpUntil([] { return MetaProtocol::IsConnected(); }));
  ASSERT_TRUE(server.WaitConnected(0));
  ASSERT_TRUE(server.EnterPlayer(0));
  Starts starts(meta.Data());
  auto chain = MakeChain(250);

  server.ScriptAnswer<StartAnswer>("DailyMissions.StartDailyMission", [] {
    auto answer = std::make_unique<StartAnswer>();
    answer->Result = StartAnswer::ResultCode::ChainIsOld;
    return answer;
  });
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID(900), ItemID(40), "daily_map");
  EXPECT_EQ(meta.Screens().OpenSpinners, 1);
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Screens().OpenSpinners == 0; }));
  const auto& lines = meta.Screens().Lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "close 12"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "alert-window <window/daily_mission_expired_title> | <window/daily_mission_expired_text> | "
                      "<button/ok>"),
            lines.end());
  EXPECT_TRUE(starts.seen.empty());

  server.ScriptAnswer<StartAnswer>("DailyMissions.StartDailyMission", [] {
    auto answer = std::make_unique<StartAnswer>();
    for (int16_t id : {int16_t(31), int16_t(32)}) {
      answer->ExtraMobInfos.push_back(std::make_unique<Meta::Common::Yal::ExtraMobInfo>());
      answer->ExtraMobInfos.back()->DescId = id;
    }
    return answer;
  });
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID(900), ItemID(40), "daily_map");
  ASSERT_TRUE(meta.PumpUntil([&] { return !starts.seen.empty() && meta.Screens().OpenSpinners == 0; }));
  EXPECT_EQ(starts.seen[0].mobs, (std::vector<int16_t>{31, 32}));
  EXPECT_EQ(starts.seen[0].power, 250);
  EXPECT_EQ(meta.Data().LobbyStartActionsCount(), 1u);
  EXPECT_EQ(meta.Screens().OpenSpinners, 0);
}
