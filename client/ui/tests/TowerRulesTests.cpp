// The tower rules: revives limited by the price list and priced by the
// revives used, the last floor closing the tower even when the player can
// pay, the floor numbers' three digits, and a start without heroes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/TowerMissionsBuildingExtensions.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"
#include "client/app/config/YALGameConfig.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/battle/IngameTowerWindow.h"
#include "meta/database/Prices.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/StoryTowerModels.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace {

using ArvMeta::TowerMissionsBuildingExtensions;
using Testing::App::MetaRig;
namespace Yal = Shared::CommonData::Yal;

// A tower of `floors` free floors and one revive price per entry of `revives`
// (a price of that many of currency 13).
struct Tower {
  Tower(int32_t floors, const std::vector<int32_t>& revives) {
    for (int32_t i = 0; i < floors; ++i) {
      auto floor = std::make_unique<Yal::TowerMissionDescription>();
      floor->_missionUid = "floor" + std::to_string(i);
      floor->_requiredPower = 100 * (i + 1);
      missions.push_back(std::move(floor));
    }
    for (int32_t count : revives) {
      auto price = std::make_unique<Yal::Price>();
      price->Add(13, count);
      prices.push_back(std::move(price));
    }
    design._missions = &missions;
    design._reviveHeroesPrices = &prices;
    building.towerBuildingItemDescription = &design;
    building.buildingItemDescription = &design;
    building.SetGrade(1);
  }
  void At(int16_t floor) {
    building.MissionId = floor;
    building.currentMission = floor >= 0 && static_cast<size_t>(floor) < missions.size() ? missions[size_t(floor)].get()
                                                                                          : nullptr;
  }
  Yal::RecordList<Yal::TowerMissionDescription> missions;
  Yal::RecordList<Yal::Price> prices;
  Yal::TowerMissionsBuildingItemDescription design;
  Shared::Meta::Common::TowerMissionsBuildingClientItem building;
};

}  // namespace

TEST(TowerRules, RevivesByTheRevivesUsed) {
  struct Case {
    std::vector<int32_t> prices;
    int16_t used;
    bool canRevive;
    int32_t priceCount;  // -1: no price
  };
  const Case cases[] = {
      {{}, 0, false, -1},
      {{10}, 0, true, 10},
      {{10}, 1, false, -1},
      {{10, 20, 40}, 2, true, 40},
      {{10, 20, 40}, 3, false, -1},
      {{10, 20, 40}, 1, true, 20},
  };
  for (const auto& c : cases) {
    Tower tower(3, c.prices);
    tower.building.ReviveHeroesCount = c.used;
    EXPECT_EQ(TowerMissionsBuildingExtensions::CanRevive(tower.building), c.canRevive) << c.used;
    const Yal::Price* price = TowerMissionsBuildingExtensions::GetRevivePrice(tower.building);
    if (c.priceCount < 0) {
      EXPECT_EQ(price, nullptr) << c.used;
    } else {
      ASSERT_NE(price, nullptr) << c.used;
      ASSERT_EQ(price->Items().size(), 1u);
      EXPECT_EQ(price->Items()[0]->Count, c.priceCount) << c.used;
    }
  }
}

TEST(TowerRules, TheLastFloorClosesTheTower) {
  MetaRig meta;
  struct Case {
    int16_t floor;
    bool canGo;
  };
  // Five free floors: the last one is index 4.
  const Case cases[] = {{0, true}, {3, true}, {4, false}, {5, false}};
  for (const auto& c : cases) {
    Tower tower(5, {});
    tower.At(c.floor);
    EXPECT_EQ(TowerMissionsBuildingExtensions::GetLastMissionId(tower.building), 4);
    EXPECT_EQ(TowerMissionsBuildingExtensions::CanGoToTower(tower.building), c.canGo) << c.floor;
  }
  // Not bought yet: closed on any floor.
  Tower unbought(5, {});
  unbought.At(0);
  unbought.building.SetGrade(0);
  EXPECT_FALSE(TowerMissionsBuildingExtensions::CanGoToTower(unbought.building));
  Tower none(0, {});
  EXPECT_EQ(TowerMissionsBuildingExtensions::GetLastMissionId(none.building), -1);
  EXPECT_FALSE(TowerMissionsBuildingExtensions::CanGoToTower(none.building));
}

TEST(TowerRules, FloorNumbersHaveThreeDigits) {
  const std::pair<int32_t, const char*> cases[] = {{1, "001"}, {9, "009"}, {10, "010"}, {99, "099"},
                                                   {100, "100"}, {1234, "1234"}};
  for (const auto& [floor, text] : cases) EXPECT_EQ(TowerMissionsBuildingExtensions::FloorText(floor), text);
}

TEST(TowerRules, AStartWithoutHeroesSendsNothing) {
  MetaRig meta;
  Tower tower(3, {});
  tower.At(0);
  EXPECT_FALSE(TowerMissionsBuildingExtensions::TryStart(tower.building, {}));
  EXPECT_TRUE(meta.Screens().Lines.empty());
  EXPECT_FALSE(TowerMissionsBuildingExtensions::TryStart(tower.building, {nullptr, nullptr}));
  ASSERT_EQ(meta.Screens().Lines.size(), 1u);
  EXPECT_EQ(meta.Screens().Lines[0], "info <window/hero_not_selected>");
  // No connection, no offline switch: the spinner closes again.
  std::vector<std::unique_ptr<Shared::ArvMeta::Items::HeroItem>> owned;
  owned.push_back(std::make_unique<Shared::ArvMeta::Items::HeroItem>());
  EXPECT_FALSE(TowerMissionsBuildingExtensions::TryStart(tower.building, {owned[0].get()}));
  EXPECT_EQ(meta.Screens().OpenSpinners, 0);
  EXPECT_EQ(meta.Screens().Lines.back(),
            "alert <errors/server_connection_failed_title> | <errors/server_connection_failed_text> | <button/ok>");
}

// The battle view's revive asks the tower rules once the base screens are
// installed, and nothing (no revive) before.
TEST(TowerRules, TheBattleViewReviveGoesToTheRules) {
  Tower tower(3, {10, 20});
  EXPECT_FALSE(Client::Battle::View::TowerMissionsBuildingExtensions::CanRevive(tower.building));
  Client::UI::BaseScreens::Install();
  EXPECT_TRUE(Client::Battle::View::TowerMissionsBuildingExtensions::CanRevive(tower.building));
  tower.building.ReviveHeroesCount = 2;
  EXPECT_FALSE(Client::Battle::View::TowerMissionsBuildingExtensions::CanRevive(tower.building));
  // Offline: the error action runs, nothing is sent.
  tower.building.ReviveHeroesCount = 0;
  int32_t errors = 0;
  Client::Battle::View::TowerMissionsBuildingExtensions::TryRevive(tower.building, {}, [&] { ++errors; });
  EXPECT_EQ(errors, 1);
  Client::UI::BaseScreens::Uninstall();
}

// A won floor goes on only within a run: the next floor starts with the
// heroes' health from the battle and no return action; without the meta
// connection and the offline switch nothing is sent and the spinner
// closes.
TEST(TowerRules, ARunContinuesWithTheHeroesHealth) {
  MetaRig meta;
  Tower tower(3, {});
  tower.At(2);
  Client::Battle::PlayerFinishBattleInfo summary;
  summary.HeroDescIds = std::vector<int16_t>{};
  summary.HeroHps = std::vector<Client::Battle::PlayerFinishBattleInfo::HpData>{{0.5f, 0, 0}, {0.25f, 0, 0}};
  struct Started {
    std::vector<float> hps;
    std::string mission;
    int32_t power = 0;
    int32_t count = 0;
  } started;
  meta.Data().TryStartMissionPvE = [&](const std::vector<Shared::ArvMeta::Items::ItemID>*,
                                       const std::vector<float>* hps, auto, const std::string&,
                                       const std::string& mission, int32_t power, const auto*) {
    started.hps = hps != nullptr ? *hps : std::vector<float>{};
    started.mission = mission;
    started.power = power;
    ++started.count;
  };
  EXPECT_FALSE(TowerMissionsBuildingExtensions::TryContinue(tower.building, summary));
  EXPECT_EQ(started.count, 0);
  tower.building.MissionInProgress = true;
  EXPECT_TRUE(TowerMissionsBuildingExtensions::TryContinue(tower.building, summary));
  EXPECT_EQ(started.count, 0);
  EXPECT_EQ(meta.Screens().OpenSpinners, 0);
  Client::YALGameConfig::Data().offlineMode = true;
  const size_t actions = meta.Data().LobbyStartActionsCount();
  EXPECT_TRUE(TowerMissionsBuildingExtensions::TryContinue(tower.building, summary));
  Client::YALGameConfig::Data().offlineMode = false;
  EXPECT_EQ(started.count, 1);
  EXPECT_EQ(started.hps, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(started.mission, "floor2");
  EXPECT_EQ(started.power, 300);
  EXPECT_EQ(meta.Data().LobbyStartActionsCount(), actions);
  meta.Data().TryStartMissionPvE = nullptr;
}

// The application's screens install the tower rules with the rest and take
// them back when they go.
TEST(TowerRules, TheClientScreensInstallTheTowerRules) {
  Tower tower(3, {10, 20});
  {
    Testing::Ui::UiRig rig;
    EXPECT_TRUE(Client::Battle::View::TowerMissionsBuildingExtensions::CanRevive(tower.building));
  }
  EXPECT_FALSE(Client::Battle::View::TowerMissionsBuildingExtensions::CanRevive(tower.building));
}
