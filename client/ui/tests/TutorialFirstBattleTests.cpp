// The tutorial's first battle over the real campaign and squad screens: the
// player taps the marked hero, the other heroes the player owns join the
// squad, and the battle starts with all of them (the first mission is made
// for a full squad; one hero alone loses it).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/base/CampaignWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/CampaignContent.h"
#include "client/ui/tests/CampaignSquadRig.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/app/TutorialStages.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;

namespace {

constexpr int16_t FIRST_BATTLE_STAGE = 43;

// A connected player with heroes 500 and 501, the test campaign (m1 open)
// and the first-battle step as a stage that starts at once.
class TutorialFirstBattle : public ::testing::Test, protected Testing::UiBase::CampaignSquadRig {
 protected:
  void SetUp() override {
    auto content = HeroTables::Container();
    content->TutorialConfigDescription.push_back(Testing::App::StageStartingAtOnce(FIRST_BATTLE_STAGE, "FirstBattle"));
    ASSERT_TRUE(Connect(std::move(content)));
    ASSERT_TRUE(Testing::UiBase::PushTwoSquadHeroes(meta, server));
    meta.Data().CurrentSceneName = "startup";
    UiRig::Options o;
    o.terms = {{"tut/start", "Tap Start"}, {"tut/hero", "Choose the marked hero"}, {"tut/battle", "Tap Start"}};
    o.windows = [](ArvWindowSettings& s) { TutorialWindows::AddTo(s); };
    Open(o);
    StartTutorial(R"(<folder name="FirstBattle"><str name="class" value="GoToCurrentMissionTutorialStep"/>)"
                  R"(<folder name="waitWindows"><int name="0" value="28"/></folder>)"
                  R"(<str name="missclickOnStartMission" value="tut/start"/>)"
                  R"(<str name="missclickOnCharacterSelect" value="tut/hero"/>)"
                  R"(<str name="missclickOnBattleStart" value="tut/battle"/></folder>)");
  }
  void TearDown() override { Close(); }
  // The path of the control the blocking window points at.
  std::string Pointed() const {
    auto* b = ui->Manager().SearchWindow<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
    return b != nullptr && b->target() != nullptr ? b->target()->Path() : std::string();
  }
  // Frames until the blocking window points at `path`, within a bound.
  bool PointsAt(const std::string& path) {
    for (int32_t i = 0; i < 300 && Pointed() != path; ++i) ui->Frame(0.05f);
    // The hole settles over the control before a tap gets through it.
    ui->Run(0.3f);
    return Pointed() == path;
  }
};

}  // namespace

TEST_F(TutorialFirstBattle, TheMarkedHeroBringsTheOtherHeroesIntoTheSquad) {
  ASSERT_TRUE(PointsAt("CampaignMissionWindow/panel/mission/start")) << Pointed();
  ASSERT_TRUE(ui->Tap("CampaignMissionWindow/panel/mission/start"));
  ASSERT_TRUE(PointsAt("TowerMissionStartWindow/heroes/hero0")) << Pointed();
  auto* squad = ui->Manager().SearchWindow<TowerMissionStartWindow>(WindowList::TowerMissionStart);
  ASSERT_NE(squad, nullptr);
  // The step emptied the squad: the player chooses.
  for (const ItemID id : squad->Squad()) EXPECT_FALSE(id.IsValid());
  const ItemID marked = squad->HeroCell(0);
  const ItemID other = squad->HeroCell(1);
  ASSERT_TRUE(marked.IsValid());
  ASSERT_TRUE(other.IsValid());
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/heroes/hero0"));
  ui->Run(0.2f);
  ASSERT_TRUE(PointsAt("TowerMissionStartWindow/start")) << Pointed();
  // The marked hero in the first slot, the other one beside it, the third
  // slot empty (the player owns two).
  const std::vector<ItemID> expected = {marked, other, ItemID::Invalid};
  EXPECT_EQ(squad->Squad(), expected);
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/start"));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui->Frame();
    return started.count == 1;
  }, std::chrono::seconds(3)));
  EXPECT_EQ(started.mission, "m1");
  EXPECT_EQ(started.heroes, (std::vector<ItemID>{marked, other}));
}
