// The server's own judgement of requirements: a table of every kind it
// judges against a player's state (met and not, with the reason), and the
// rules that judge them: a grade step's requirements (a hero's grade, a
// building's), a quest event's and a store event's. The rule tests change a
// copy of the sample content (one requirement added to a record) so that
// the refused request is the one the content would otherwise allow.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/QuestModels.h"
#include "servers/game/EventQuestRules.h"
#include "servers/game/EventRules.h"
#include "servers/game/PlayerRequirements.h"
#include "servers/tests/GameRig.h"

// Named apart: the servers' tests compile in batches together.
namespace ServerRequirementsTesting {

namespace Yal = Shared::CommonData::Yal;
namespace Items = Shared::ArvMeta::Items;
namespace Quests = ::Meta::Common::Yal::Quests;
using ServersTesting::GameRig;
using Items::ItemID;
using Operation = Yal::RequirementOperation;

// Description ids of the sample content. The expected reasons spell 13 and 57 out as text, so a
// new id here has to be changed there as well.
constexpr int16_t WARDEN = 1;
constexpr int16_t COINS = 13;
constexpr int16_t DUST = 57;
// Asked for by the table's grade 5 row, where the starting state gives it grade 1.
constexpr int16_t WORKSHOP = 259;

// A fresh, changeable copy of the sample content's item database.
std::unique_ptr<Yal::ItemsDescriptions> ContentCopy() {
  // Registration comes before Load, the order ShopRig.h's loaders keep too. It runs on every call,
  // so it has to bear being repeated in one process.
  Yal::RegisterMetaRecords();
  auto copy = std::make_unique<Yal::ItemsDescriptions>();
  // ADD_FAILURE marks the test failed but goes on, as an ASSERT cannot be used in a function that
  // returns a value. The copy is handed back even then, and the callers' ASSERT_TRUE on
  // TryGetValue is what stops them.
  if (!copy->Load(CLIENT_CONTENT_DIR)) ADD_FAILURE() << copy->LoadError();
  return copy;
}

// Returns the concrete type, not the base, so that the caller can still set the kind's own field
// (Grade, Level, MaxLevel) before the pointer is widened to Requirement.
template <class R>
std::unique_ptr<R> Compare(Operation operation) {
  auto r = std::make_unique<R>();
  r->Operation = operation;
  return r;
}

// The result is typed as the base although the object is an ItemsCountPlayerRequirement. Lists of
// PlayerRequirement therefore take it by release() and a static_cast down, with the new unique_ptr
// owning it at once.
std::unique_ptr<Yal::Requirement> Counted(int16_t descId, int32_t count) {
  auto r = Compare<Yal::ItemsCountPlayerRequirement>(Operation::GreaterThanOrEqual);
  r->ItemDescId = descId;
  r->Count = count;
  return r;
}

// The hero goes in with ItemID::Invalid and its id is read back from the item Add returns, so
// tests take the id from here and never assume one. The state is kept before returning; what a
// test changes afterwards needs its own Keep.
ItemID AddWarden(GameRig& rig, int16_t level, int16_t grade) {
  Items::Item& hero = rig.State().Add(std::make_unique<Items::HeroItem>(
      ItemID::Invalid, WARDEN, WARDEN, level, grade, std::vector<ItemID>{}, std::nullopt, 0, std::nullopt));
  rig.Keep();
  return hero.ItemId;
}

// One state serves the whole table, and the numbers sit on the edge of each comparison: 500 coins
// meet "at least 500" and miss "at least 501".
TEST(ServerRequirements, EveryKindIsJudgedOnTheStateWithItsReason) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  rig.SetCurrency(COINS, 500);
  for (auto& entry : rig.State().Items) {
    // The player's other heroes stay below level 3 for the highest-level rows.
    if (auto* hero = dynamic_cast<Items::HeroItem*>(entry->Item.get())) hero->SetLevel(1);
  }
  // Added after the loop above, which would otherwise lower this hero to level 1 too. At level 3
  // it is the highest, so "at least 3" is met and "at least 4" is not.
  const ItemID warden = AddWarden(rig, 3, 2);
  // The 2 is the stars won: the row asking for 2 is met, the row asking for 3 is refused.
  rig.State().Story.push_back(Servers::Game::StoryProgress{"chapter.marshlands", "mission.mossbank_ford", 2, 1});
  const Items::Item* hero = rig.State().Find(warden);
  // Reasons name an item by its id, which is known only once the hero is added, so the expected
  // texts are built at run time.
  const std::string heroName = "item " + std::to_string(warden.mId);
  using Make = std::function<std::unique_ptr<Yal::Requirement>()>;
  struct Case {
    const char* name;
    // A maker and not a ready requirement: the vector copies its rows out of the initializer list,
    // and a unique_ptr member would make Case impossible to copy.
    Make make;
    // Chooses whether Unmet gets the hero or null. Item kinds judge the item passed in, while the
    // player kinds are judged on the state alone.
    bool withHero;
    std::string reason;  // "" when met
  };
  // Each reason is a part of the text expected, not the whole. With 500 coins, "both" passes its
  // first condition (1) and reports the second (9999); "either" fails on 9999 and is met by 1;
  // "not" is refused because its inner condition holds. A kind the server does not judge counts as
  // unmet, not as met.
  const std::vector<Case> cases = {
      {"class of the hero", [] { auto r = std::make_unique<Yal::HeroClassItemRequirement>(); r->HeroClassDescId = 1; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, true, ""},
      {"another class", [] { auto r = std::make_unique<Yal::HeroClassItemRequirement>(); r->HeroClassDescId = 2; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, true, heroName + " is not a hero of class 2"},
      {"a class without a hero", [] { auto r = std::make_unique<Yal::HeroClassItemRequirement>(); r->HeroClassDescId = 1; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, "no item is not a hero of class 1"},
      {"the item is the warden", [] { auto r = std::make_unique<Yal::ItemDescItemRequirement>(); r->ItemDescId = WARDEN; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, true, ""},
      {"grade 2 at least", [] { auto r = Compare<Yal::ItemGradeItemRequirement>(Operation::GreaterThanOrEqual); r->Grade = 2; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, true, ""},
      {"grade 3 at least", [] { auto r = Compare<Yal::ItemGradeItemRequirement>(Operation::GreaterThanOrEqual); r->Grade = 3; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, true, heroName + "'s grade is 2, at least 3 asked"},
      {"level 3 at most", [] { auto r = Compare<Yal::ItemLevelItemRequirement>(Operation::LessThanOrEqual); r->Level = 3; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, true, ""},
      {"level exactly 4", [] { auto r = Compare<Yal::ItemLevelItemRequirement>(Operation::Equal); r->Level = 4; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, true, heroName + "'s level is 3, exactly 4 asked"},
      {"500 coins held", [] { return Counted(COINS, 500); }, false, ""},
      {"501 coins held", [] { return Counted(COINS, 501); }, false, "the count of item 13 ('item/soft_name') is 500, at least 501 asked"},
      {"heroes up to level 3", [] { auto r = Compare<Yal::MaxHeroLevelRequirement>(Operation::GreaterThanOrEqual); r->MaxLevel = 3; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, ""},
      {"heroes up to level 4", [] { auto r = Compare<Yal::MaxHeroLevelRequirement>(Operation::GreaterThanOrEqual); r->MaxLevel = 4; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, "the heroes' highest level is 3, at least 4 asked"},
      {"the marsh won with 2 stars", [] { auto r = std::make_unique<Yal::StoryMissionCompletedPlayerRequirement>(); r->MissionUid = "mission.mossbank_ford"; r->Stars = 2; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, ""},
      {"the marsh won with 3 stars", [] { auto r = std::make_unique<Yal::StoryMissionCompletedPlayerRequirement>(); r->MissionUid = "mission.mossbank_ford"; r->Stars = 3; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, "story mission 'mission.mossbank_ford' is won with 2 stars, 3 asked"},
      {"a warden held", [] { auto r = std::make_unique<Yal::ItemExistsPlayerRequirement>(); r->ItemDescId = WARDEN; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, ""},
      {"the warden's grade 5", [] { auto r = Compare<Yal::ItemGradePlayerRequirement>(Operation::GreaterThanOrEqual); r->ItemDescId = WORKSHOP; r->Grade = 5; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, "'s grade is 1, at least 5 asked"},
      {"never", [] { auto r = std::make_unique<Yal::AlwaysFalsePlayerRequirement>(); r->Text = "soon"; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, "closed ('soon')"},
      {"this player", [] { auto r = std::make_unique<Yal::PlayerIdPlayerRequirement>(); r->PlayerId = GameRig::PLAYER; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, ""},
      {"another player", [] { auto r = std::make_unique<Yal::PlayerIdPlayerRequirement>(); r->PlayerId = 7; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, "only for player 7"},
      {"both", [] { auto r = std::make_unique<Yal::AndPlayerRequirement>(); r->Requirements.push_back(std::unique_ptr<Yal::PlayerRequirement>(static_cast<Yal::PlayerRequirement*>(Counted(COINS, 1).release()))); r->Requirements.push_back(std::unique_ptr<Yal::PlayerRequirement>(static_cast<Yal::PlayerRequirement*>(Counted(COINS, 9999).release()))); return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, "at least 9999 asked"},
      {"either", [] { auto r = std::make_unique<Yal::OrPlayerRequirement>(); r->Requirements.push_back(std::unique_ptr<Yal::PlayerRequirement>(static_cast<Yal::PlayerRequirement*>(Counted(COINS, 9999).release()))); r->Requirements.push_back(std::unique_ptr<Yal::PlayerRequirement>(static_cast<Yal::PlayerRequirement*>(Counted(COINS, 1).release()))); return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, ""},
      {"not", [] { auto r = std::make_unique<Yal::NotPlayerRequirement>(); r->Requirements.push_back(std::unique_ptr<Yal::PlayerRequirement>(static_cast<Yal::PlayerRequirement*>(Counted(COINS, 1).release()))); return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, "a condition that must not hold holds"},
      {"a counter", [] { auto r = std::make_unique<Yal::HeroLevelUpCountAccumulatorRequirement>(); r->Count = 1; return std::unique_ptr<Yal::Requirement>(std::move(r)); }, false, "is not judged by this server"},
  };
  Servers::Game::RuleContext context(*rig.session, rig.State(), rig.game.Players(), ServersTesting::SampleContent());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Yal::Requirement> requirement = c.make();
    // Unmet answers with an empty string when the requirement is met, otherwise with the reason.
    // The requirement stays owned by this loop and is only lent for the call.
    const std::string reason = Servers::Game::Unmet(context, requirement.get(), c.withHero ? hero : nullptr);
    // A met row needs its own exact comparison: searching for an empty string succeeds in any
    // text, so find would let an unexpected refusal pass.
    if (c.reason.empty()) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
  // A null requirement is refused, not taken as met. The cast gives the null its pointer type.
  EXPECT_EQ(Servers::Game::Unmet(context, static_cast<const Yal::Requirement*>(nullptr), nullptr), "an empty requirement");
}

TEST(ServerRequirements, AGradeStepsRequirementsRefuseTheStepAndTakeNothing) {
  Testing::TempFolder dir;
  // Declared before the rig, so it is destroyed after it; the rig's rules read these very records.
  auto content = ContentCopy();
  // The warden's next grade and the mine's each ask for a hero of level 50.
  const Yal::HeroItemDescription* warden = nullptr;
  ASSERT_TRUE(content->Heroes.TryGetValue(WARDEN, warden));
  // Makes a new requirement at each call, since the hero's step and the mine's each own theirs.
  auto levelFifty = [] {
    auto r = Compare<Yal::MaxHeroLevelRequirement>(Operation::GreaterThanOrEqual);
    r->MaxLevel = 50;
    return std::unique_ptr<Yal::Requirement>(std::move(r));
  };
  GameRig rig(dir, ServersTesting::RIG_START, *content);
  const ItemID hero = AddWarden(rig, 1, 1);
  // The test's own copy: its records are changed in place before use.
  const_cast<Yal::ItemLevel*>(warden->Grades().At(2))->Requirements.push_back(levelFifty());
  auto* mine = rig.First<Shared::ArvMeta::Mine::MineBuildingClient>();
  ASSERT_NE(mine, nullptr);
  // The requirement goes on grade 2 below, which is the mine's next step only while it stands at
  // grade 1.
  ASSERT_EQ(mine->Grade(), 1);
  const Yal::BuildingItemDescription* mineDescription = nullptr;
  ASSERT_TRUE(content->Buildings.TryGetValue(mine->DescId, mineDescription));
  const_cast<Yal::BuildingItemLevel*>(mineDescription->BuildingGrades()[2])->Requirements.push_back(levelFifty());
  rig.SetCurrency(COINS, 100000);
  rig.Keep();
  // Taken after Keep, so that the coins set above are already in the bytes compared at the end.
  const std::string kept = rig.Kept();
  const std::string heroRefusal = rig.Refusal("Heroes.StartHeroGradeUp", Items::StartHeroGradeUpRequest(hero));
  // The highest level found depends on the heroes the rig starts with, so the text is checked in
  // two parts around that number.
  EXPECT_NE(heroRefusal.find("grade 2 is locked: the heroes' highest level is"), std::string::npos) << heroRefusal;
  EXPECT_NE(heroRefusal.find("at least 50 asked"), std::string::npos) << heroRefusal;
  const std::string buildingRefusal =
      rig.Refusal("Buildings.StartBuildingGradeUp", Items::StartBuildingGradeUpRequest(mine->ItemId));
  EXPECT_NE(buildingRefusal.find("'s grade 2 is locked: the heroes' highest level is"), std::string::npos) << buildingRefusal;
  // Checks the state in play, and the next line the kept bytes: a refused step may change neither.
  EXPECT_EQ(rig.Held(COINS), 100000);
  EXPECT_EQ(rig.Kept(), kept);
}

TEST(ServerRequirements, AQuestEventRunsOnlyForAPlayerWhoMeetsItsRequirements) {
  Testing::TempFolder dir;
  auto content = ContentCopy();
  const Yal::GameEventDescription* event = nullptr;
  ASSERT_TRUE(content->GameEvents.TryGetValue(703, event));
  const_cast<Yal::GameEventDescriptionData*>(event->Data())->Requirements.push_back(
      std::unique_ptr<Yal::PlayerRequirement>(static_cast<Yal::PlayerRequirement*>(Counted(DUST, 1).release())));
  GameRig rig(dir, ServersTesting::RIG_START, *content);
  // The rules get their clock as a call that reads rig.now each time, so they follow the rig's
  // time. The lambda holds a reference to the rig, which owns the game the rules are registered
  // in.
  Servers::Game::RegisterEventQuestRules(rig.game.Rules(), [&rig] { return rig.now; });
  rig.SetCurrency(DUST, 0);
  rig.Keep();
  // Connecting is what brings the event's item in line with the requirement, so each change of
  // dust that should show in Active is followed by Keep and Connect.
  rig.Connect();
  const auto* closed = rig.First<Shared::Meta::Common::QuestGameEventClientItem>();
  // A closed event may have no item at all or an inactive one; either is accepted.
  EXPECT_TRUE(closed == nullptr || !closed->Active);
  rig.SetCurrency(DUST, 1);
  rig.Keep();
  rig.Connect();
  auto* held = rig.First<Shared::Meta::Common::QuestGameEventClientItem>();
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->Active);
  auto* list = rig.First<Quests::QuestsListItemClient>();
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(list->Quests.empty());
  // The list's id and the quest's Guid are copied while the event is open, to make a request that
  // names a real quest once it has closed.
  const ItemID listId = list->ItemId;
  const std::string quest = list->Quests.front().Guid;
  // Without the dust the event is closed: its quests are refused with the reason.
  rig.SetCurrency(DUST, 0);
  rig.Keep();
  // No Connect has run since the dust was taken, so the request has to judge the requirement
  // itself and cannot lean on the Active flag set at the last connect.
  EXPECT_NE(rig.Refusal("Quests.CollectQuestRewards", Quests::CollectQuestRewardsRequest(listId, quest))
                .find("the quest event 703 is closed: the count of item 57"),
            std::string::npos);
  rig.Connect();
  EXPECT_FALSE(rig.First<Shared::Meta::Common::QuestGameEventClientItem>()->Active);
}

TEST(ServerRequirements, AStoreItemOnlyAnEventSellsNeedsThatEventRunningForThePlayer) {
  Testing::TempFolder dir;
  auto content = ContentCopy();
  const Yal::GameEventDescription* event = nullptr;
  ASSERT_TRUE(content->GameEvents.TryGetValue(701, event));
  const_cast<Yal::GameEventDescriptionData*>(event->Data())->Requirements.push_back(
      std::unique_ptr<Yal::PlayerRequirement>(static_cast<Yal::PlayerRequirement*>(Counted(DUST, 1).release())));
  GameRig rig(dir, ServersTesting::RIG_START, *content);
  // Store item 6 (warden shards) is the marsh festival's (event 701).
  for (auto& entry : rig.State().Items) {
    // Moves the store event items to event 702, so that the player holds none for 701 and the "not
    // running" refusal can be reached.
    if (dynamic_cast<Shared::Meta::Common::StoreGameEventClientItem*>(entry->Item.get()) != nullptr) entry->Item->DescId = 702;
  }
  rig.SetCurrency(DUST, 0);
  // Built once and used to the end: the answers change with the dust and the festival item, so the
  // context sees the live state.
  Servers::Game::RuleContext context(*rig.session, rig.State(), rig.game.Players(), *content);
  // Here the requirement is unmet and the event is not running either. The unmet requirement is
  // the reason given, so it is judged first.
  EXPECT_EQ(Servers::Game::StoreEventRefusal(context, 6, false), "store item 6 is sold by event 701, which is closed: the count of item 57 ('item/dust_name') is 0, at least 1 asked");
  rig.SetCurrency(DUST, 1);
  EXPECT_EQ(Servers::Game::StoreEventRefusal(context, 6, false), "store item 6 is sold by event 701, which is not running");
  // Add returns the stored item as its base type; the reference is cast back and held so that
  // Active can be switched off below.
  auto& festival = static_cast<Shared::Meta::Common::StoreGameEventClientItem&>(rig.State().Add(
      std::make_unique<Shared::Meta::Common::StoreGameEventClientItem>(ItemID::Invalid, 701, true, 0, std::nullopt)));
  EXPECT_EQ(Servers::Game::StoreEventRefusal(context, 6, false), "");
  festival.Active = false;
  // With the dust still held, an event item that is present but inactive is refused as well:
  // having the item is not enough.
  EXPECT_NE(Servers::Game::StoreEventRefusal(context, 6, false), "");
  // A store item the shelves sell is anyone's; one no event sells too.
  EXPECT_EQ(Servers::Game::StoreEventRefusal(context, 6, true), "");
  EXPECT_EQ(Servers::Game::StoreEventRefusal(context, 1, false), "");
}

}  // namespace ServerRequirementsTesting
