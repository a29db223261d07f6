// The item rules screens call before they send anything: requirements,
// prices and the payment check, counts and currency caps, lookups, where
// to find, containers and rewards. Over the sample meta content (heroes 1
// to 3 of class 1 to 3, currencies 13, 51, 57, 636 without caps, the core
// building 4) with a store of our own: the currency-exchange shelf 3 sells
// 1000 soft (13) for 10 hard and 50 dust (57) for 5 hard; dust's offer
// needs a hero 2. Terms show as "<term>".

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ContainersExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/inventory/WhereToFindItemExtensions.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/ShelfDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/InventoryPut.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"

namespace {

using namespace ArvMeta::Inventory;
using ArvMeta::ContainersExtensions;
using ArvMeta::CurrenciesExtensions;
using ArvMeta::ItemsExtensions;
using ArvMeta::ItemWithCountExtensions;
using ArvMeta::PriceExtensions;
using ArvMeta::RequirementsExtensions;
using Testing::App::MetaRig;
using Testing::App::Put;
namespace Yal = Shared::CommonData::Yal;
using Op = Yal::RequirementOperation;
using Lines = std::vector<std::string>;
using VI = Yal::ValueItemWithCount;

// Looks for the text anywhere in a captured line, so expectations can leave out prefixes and
// closing parts of a message.
bool HasLine(const Testing::LogCapture& log, const std::string& part) {
  for (const std::string& line : log.Formatted()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Builds an offer that gives one kind of item, `count` pieces per purchase, for `hard` of currency
// 51. With a single drop the number of purchases is simply the missing amount divided by `count`,
// rounded up. The id is what shelf cards refer to.
std::unique_ptr<Yal::StoreItemDescription> Exchange(int16_t id, int16_t gives, int32_t count, int32_t hard) {
  auto item = std::make_unique<Yal::StoreItemDescription>();
  item->Id = id;
  item->DropItems = std::make_unique<Yal::DropItems>();
  item->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(gives, count));
  item->Price = std::make_unique<Yal::Price>();
  item->Price->Add(51, hard);
  return item;
}

// A card names its store item by id and does not hold it, so an item with that id has to be among
// the store's items.
std::unique_ptr<Yal::StoreShelfItemDescription> Card(int16_t storeItem) {
  auto card = std::make_unique<Yal::StoreShelfItemDescription>();
  card->StoreItem = storeItem;
  return card;
}

// Makes a requirement of the given kind with only its operation set. The caller fills in the rest,
// and whatever it leaves out keeps the kind's default.
template <class R>
std::unique_ptr<R> Req(Op op = Op::Equal) {
  auto r = std::make_unique<R>();
  r->Operation = op;
  return r;
}

// "At least this many" unless another operation is given. The operation may also be a value
// outside the enumeration, which one case uses to test the refusal.
std::unique_ptr<Yal::ItemsCountPlayerRequirement> CountReq(int16_t id, int32_t count, Op op = Op::GreaterThanOrEqual) {
  auto r = Req<Yal::ItemsCountPlayerRequirement>(op);
  r->ItemDescId = id;
  r->Count = count;
  return r;
}

// Each test gets a rig of its own with the sample content and the small exchange store, so items
// put in by one test do not reach the next. Alerts, dialogs and windows are not opened but
// recorded as text lines, which the tests compare.
class MetaRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.LoadSample());
    auto store = std::make_unique<Yal::StoreDataContainer>();
    store->StoreItems.push_back(Exchange(10, 13, 1000, 10));
    // Held in a variable for a while because its requirement must be attached before the item is
    // moved into the store. No test puts a hero 2 into the inventory, so this offer stays closed.
    auto dust = Exchange(11, 57, 50, 5);
    auto needsHero = Req<Yal::ItemExistsPlayerRequirement>();
    needsHero->ItemDescId = 2;
    dust->Requirements.push_back(std::move(needsHero));
    store->StoreItems.push_back(std::move(dust));
    auto shelf = std::make_unique<Yal::ShelfDescription>();
    shelf->Id = 3;
    shelf->ShelfItems.push_back(Card(10));
    shelf->ShelfItems.push_back(Card(11));
    store->Shelfs.push_back(std::move(shelf));
    ASSERT_TRUE(rig.UseStore(std::move(store)));
  }
  // The configuration is reached through a static accessor and is not part of the rig. The payment
  // test switches this setting on, so it is put back after each test.
  void TearDown() override { Client::YALGameConfig::Data().alwaysAskAboutHardCurrency.SetValue(false); }

  ArvMeta::PlayerInventory& Inv() { return rig.Inventory(); }
  // Returned by reference: tests clear the list between steps, as lines would otherwise pile up.
  Lines& Screens() { return rig.Screens().Lines; }

  // Puts a currency stack into the inventory, which owns it; the pointer is borrowed. Using the
  // same item id again sets a new count for that stack, and the payment cases rely on this.
  CurrencyItem* Coins(int32_t id, int16_t desc, int32_t count) {
    return Put(rig, std::make_unique<CurrencyItem>(ItemID(id), desc, count, int16_t(1)));
  }
  // Level and grade are what the rules look at; the other hero data stays empty or zero.
  HeroItem* Hero(int32_t id, int16_t desc, int16_t level, int16_t grade) {
    return Put(rig, std::make_unique<HeroItem>(ItemID(id), desc, 0, level, grade, std::vector<ItemID>{}, std::nullopt,
                                               0, std::nullopt));
  }

  MetaRig rig;
};

// ------------------------------------------------------------------ requirements

TEST_F(MetaRules, CheckValueComparesAsItsOperationSaysAndRefusesAnUnknownOne) {
  struct Case {
    Op op;
    int32_t required, current;
    bool met;
  };
  const Case cases[] = {{Op::Equal, 3, 3, true},          {Op::Equal, 3, 4, false},
                        {Op::GreaterThanOrEqual, 3, 3, true}, {Op::GreaterThanOrEqual, 3, 2, false},
                        {Op::LessThanOrEqual, 3, 3, true},    {Op::LessThanOrEqual, 3, 4, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(RequirementsExtensions::CheckValue(c.op, c.required, c.current), c.met)
        << int(c.op) << " " << c.required << " " << c.current;
  }
  Testing::LogCapture log;
  // 1 against 1 would satisfy each of the three known operations, so the false can come only from
  // the unknown operation 7.
  EXPECT_FALSE(RequirementsExtensions::CheckValue(Op(7), 1, 1));
  EXPECT_TRUE(HasLine(log, "RequirementsExtensions.CheckValue(Unexpected Operation=7"));
}

TEST_F(MetaRules, EachKindIsJudgedAgainstTheMirror) {
  // The cases below are worked out against this hero, description 1 at level 5 and grade 2, and a
  // stack of 500 soft currency.
  HeroItem* warden = Hero(1, 1, 5, 2);
  Coins(100, 13, 500);
  // Item requirements judge this item, passed along with the check, while player requirements
  // search the inventory.
  const Item* item = warden;
  auto heroClass = Req<Yal::HeroClassItemRequirement>();
  heroClass->HeroClassDescId = 1;
  auto otherClass = Req<Yal::HeroClassItemRequirement>();
  otherClass->HeroClassDescId = 3;
  auto desc = Req<Yal::ItemDescItemRequirement>();
  desc->ItemDescId = 1;
  auto grade = Req<Yal::ItemGradeItemRequirement>(Op::GreaterThanOrEqual);
  grade->Grade = 3;
  auto level = Req<Yal::ItemLevelItemRequirement>(Op::LessThanOrEqual);
  level->Level = 5;
  auto exists = Req<Yal::ItemExistsPlayerRequirement>();
  exists->ItemDescId = 13;
  auto gradeP = Req<Yal::ItemGradePlayerRequirement>(Op::Equal);
  gradeP->ItemDescId = 1;
  gradeP->Grade = 2;
  auto levelP = Req<Yal::ItemLevelPlayerRequirement>(Op::GreaterThanOrEqual);
  // Level 0 with "at least" would be met by whatever level an owned hero has. The expected false
  // shows that a missing hero is not treated as one of level 0.
  levelP->ItemDescId = 2;  // not owned
  levelP->Level = 0;
  auto stage = Req<Yal::ItemStagePlayerRequirement>(Op::Equal);
  stage->ItemDescId = 13;
  // Stage 1 is what the helper gives the currency stacks.
  stage->Stage = 1;
  auto maxLevel = Req<Yal::MaxHeroLevelRequirement>(Op::GreaterThanOrEqual);
  maxLevel->MaxLevel = 5;
  auto story0 = Req<Yal::StoryMissionCompletedPlayerRequirement>();
  // The star count is left at its default here; the twin below asks for one star, which cannot be
  // met as there is no campaign progress.
  story0->MissionUid = "mission.mossbank_ford";
  auto story1 = Req<Yal::StoryMissionCompletedPlayerRequirement>();
  story1->MissionUid = "mission.mossbank_ford";
  story1->Stars = 1;
  // The client cannot judge this kind, so it counts as unmet here.
  auto platform = Req<Yal::PlatformTypePlayerRequirement>();
  auto notAround = Req<Yal::NotPlayerRequirement>();
  // 501 of 500 is unmet, and the negation therefore holds.
  notAround->Requirements.push_back(CountReq(13, 501));
  // Left without children: an "or" of nothing is unmet, while a "not" of nothing is met, as no
  // child holds that could break it.
  auto orEmpty = Req<Yal::OrPlayerRequirement>();
  auto notEmpty = Req<Yal::NotPlayerRequirement>();
  auto andOf = Req<Yal::AndPlayerRequirement>();
  andOf->Requirements.push_back(CountReq(13, 500));
  auto orOf = Req<Yal::OrPlayerRequirement>();
  // The first branch fails and the second holds, so the "or" must go on past a failure.
  orOf->Requirements.push_back(CountReq(13, 501));
  orOf->Requirements.push_back(CountReq(13, 500, Op::Equal));

  struct Case {
    const char* name;
    // Borrowed from the owners declared above and below, which live until the end of the test.
    const Yal::Requirement* requirement;
    bool met;
  };
  const auto count500 = CountReq(13, 500);
  const auto count501 = CountReq(13, 501);
  const Case cases[] = {
      {"class held", heroClass.get(), true},  {"class not held", otherClass.get(), false},
      {"item id", desc.get(), true},          {"grade 2 >= 3", grade.get(), false},
      {"level 5 <= 5", level.get(), true},    {"soft exists", exists.get(), true},
      {"hero grade == 2", gradeP.get(), true}, {"unowned level", levelP.get(), false},
      {"soft stage 1", stage.get(), true},    {"max hero level", maxLevel.get(), true},
      {"0 stars", story0.get(), true},        {"1 star without campaign", story1.get(), false},
      {"count 500", count500.get(), true},    {"count 501", count501.get(), false},
      {"server only", platform.get(), false}, {"not of an unmet one", notAround.get(), true},
      {"or of none", orEmpty.get(), false},   {"not of none", notEmpty.get(), true},
      {"and", andOf.get(), true},             {"or, second", orOf.get(), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RequirementsExtensions::Check(c.requirement, item, false), c.met) << c.name;
  }
  // All checks ran with alerts off, so the unmet ones among them must not have recorded a window.
  EXPECT_TRUE(Screens().empty());
}

// Lists judge counts and grades on a quicker path than one requirement
// alone; every list entry point must answer as the single check reasons.
TEST_F(MetaRules, ListsJudgeCountsAndGradesAsTheSingleCheckDoes) {
  Hero(1, 1, 5, 2);
  Coins(100, 13, 500);
  Put(rig, std::make_unique<CoreBuildingItem>(ItemID(40), int16_t(4), int16_t(1), 0, std::nullopt, false));
  auto grade = [](int16_t id, int16_t value, Op op) {
    auto r = Req<Yal::ItemGradePlayerRequirement>(op);
    r->ItemDescId = id;
    r->Grade = value;
    return r;
  };
  struct Case {
    const char* name;
    std::unique_ptr<Yal::PlayerRequirement> requirement;
    bool met;
  };
  // Absent things differ by kind. A currency the player lacks counts as 0, so "at most 0" holds,
  // but a hero the player lacks has no grade at all and fails even "at most 5". The unknown
  // operation must be refused on the list path as well.
  Case cases[] = {
      {"500 soft >= 500", CountReq(13, 500), true},
      {"500 soft >= 501", CountReq(13, 501), false},
      {"500 soft == 500", CountReq(13, 500, Op::Equal), true},
      {"500 soft == 499", CountReq(13, 499, Op::Equal), false},
      {"500 soft <= 500", CountReq(13, 500, Op::LessThanOrEqual), true},
      {"500 soft <= 499", CountReq(13, 499, Op::LessThanOrEqual), false},
      {"no hard <= 0", CountReq(51, 0, Op::LessThanOrEqual), true},
      {"no hard >= 1", CountReq(51, 1), false},
      {"unknown operation", CountReq(13, 500, Op(7)), false},
      {"hero grade 2 >= 2", grade(1, 2, Op::GreaterThanOrEqual), true},
      {"hero grade 2 >= 3", grade(1, 3, Op::GreaterThanOrEqual), false},
      {"hero grade 2 == 2", grade(1, 2, Op::Equal), true},
      {"hero grade 2 <= 1", grade(1, 1, Op::LessThanOrEqual), false},
      {"building grade 1 >= 1", grade(4, 1, Op::GreaterThanOrEqual), true},
      {"building grade 1 >= 2", grade(4, 2, Op::GreaterThanOrEqual), false},
      {"unowned hero grade <= 5", grade(2, 5, Op::LessThanOrEqual), false},
  };
  for (Case& c : cases) {
    // Two list types, because there are separate overloads for general and for player
    // requirements. Each case goes through the single check and then through both entry points of
    // either list.
    Yal::RecordList<Yal::Requirement> list;
    list.push_back(CountReq(13, 1));  // met: the case decides
    Yal::RecordList<Yal::PlayerRequirement> playerList;
    playerList.push_back(CountReq(13, 1));
    EXPECT_EQ(RequirementsExtensions::Check(c.requirement.get(), nullptr, false), c.met) << c.name;
    // The same object is handed to the list instead of a copy, so the single check and the list
    // judge identical data.
    list.push_back(std::unique_ptr<Yal::Requirement>(c.requirement.release()));
    EXPECT_EQ(RequirementsExtensions::Check(&list, nullptr, false), c.met) << c.name;
    EXPECT_EQ(RequirementsExtensions::CheckWithAlert(&list, nullptr), c.met) << c.name;
    // Takes the object back out to use it in the second list. The downcast holds because it went
    // in as a player requirement; the emptied slot is then removed.
    auto again = std::unique_ptr<Yal::PlayerRequirement>(static_cast<Yal::PlayerRequirement*>(list.back().release()));
    list.pop_back();
    playerList.push_back(std::move(again));
    EXPECT_EQ(RequirementsExtensions::Check(&playerList, nullptr, false), c.met) << c.name;
    EXPECT_EQ(RequirementsExtensions::CheckWithAlert(&playerList, nullptr), c.met) << c.name;
  }

  // Without a data root nothing is owned: a count at most 0 holds, a
  // grade never does.
  Yal::RecordList<Yal::Requirement> atMostZero;
  atMostZero.push_back(CountReq(13, 0, Op::LessThanOrEqual));
  Yal::RecordList<Yal::Requirement> someGrade;
  someGrade.push_back(grade(1, 0, Op::GreaterThanOrEqual));
  // The former root is returned and put back right after the two checks. Their results are stored
  // and compared later, so nothing but the checks runs without a root.
  Client::CoreLoop::CoreLoopData* root = Client::CoreLoop::CoreLoopData::SetCurrent(nullptr);
  const bool zeroMet = RequirementsExtensions::Check(&atMostZero, nullptr, false);
  const bool gradeMet = RequirementsExtensions::Check(&someGrade, nullptr, false);
  Client::CoreLoop::CoreLoopData::SetCurrent(root);
  EXPECT_TRUE(zeroMet);
  EXPECT_FALSE(gradeMet);
  // A null entry is never met.
  Yal::RecordList<Yal::Requirement> withNull;
  withNull.push_back(nullptr);
  EXPECT_FALSE(RequirementsExtensions::Check(&withNull, nullptr, false));
}

TEST_F(MetaRules, OneFailureShowsItsOwnAlertAndTwoOrMoreTheCombinedOneNamingTheFirstTwo) {
  Hero(1, 1, 1, 1);
  Yal::RecordList<Yal::Requirement> one;
  // Dust, not one of the two main currencies, so the failure shows a plain alert and no way to the
  // bank.
  one.push_back(CountReq(57, 10));
  EXPECT_FALSE(RequirementsExtensions::Check(&one, nullptr, true));
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(Screens()[0],
            "alert <window/item_count_requirement_header> | <window/item_count_requirement_text> | <button/ok>");

  Screens().clear();
  Yal::RecordList<Yal::Requirement> three;
  auto gradeP = Req<Yal::ItemGradePlayerRequirement>(Op::GreaterThanOrEqual);
  gradeP->ItemDescId = 1;
  // The hero has grade 1, so this fails too, as do the two entries that follow: three failures,
  // yet one window.
  gradeP->Grade = 4;
  three.push_back(std::move(gradeP));
  auto always = Req<Yal::AlwaysFalsePlayerRequirement>();
  always->Text = "tip/closed";
  three.push_back(std::move(always));
  three.push_back(CountReq(57, 10));
  EXPECT_FALSE(RequirementsExtensions::CheckWithAlert(&three, nullptr));
  // The localizer keeps the placeholders of a term, so the texts of the
  // first two failures stand in the combined text's places.
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(Screens()[0], "alert <window/multiple_requirements_header> | <window/multiple_requirements_text> | <button/ok>");

  Screens().clear();
  // A missing list means no requirements and is met, as is the empty one below; neither opens a
  // window. The cast picks the overload, which a bare null could not do.
  EXPECT_TRUE(RequirementsExtensions::Check(static_cast<const Yal::RecordList<Yal::Requirement>*>(nullptr), nullptr, true));
  Yal::RecordList<Yal::Requirement> empty;
  EXPECT_TRUE(RequirementsExtensions::CheckWithAlert(&empty, nullptr));
  EXPECT_TRUE(Screens().empty());
}

TEST_F(MetaRules, TheCombinedTextHoldsTheFirstTwoExplanations) {
  // This localizer leaves placeholders in two terms, so the test sees which explanation is put
  // where; other terms keep the bracket form.
  Client::Hooks::SetLocalizer([](std::string_view term) {
    if (term == "window/multiple_requirements_text") return std::string("[{0}] and [{1}]");
    if (term == "window/item_requirement_text") return std::string("need {0}");
    return "<" + std::string(term) + ">";
  });
  Yal::RecordList<Yal::Requirement> list;
  for (int16_t id : {int16_t(13), int16_t(51), int16_t(57)}) {
    // No item is passed to the check, so each of the three requirements fails. The text names soft
    // and hard, the first two in list order, and dust is left out.
    auto r = Req<Yal::ItemDescItemRequirement>();
    r->ItemDescId = id;
    list.push_back(std::move(r));
  }
  EXPECT_FALSE(RequirementsExtensions::CheckWithAlert(&list, nullptr));
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(Screens()[0], "alert <window/multiple_requirements_header> | [need <item/soft_name>] and [need "
                          "<item/hard_name>] | <button/ok>");
  // The hook is set through a free function and is not a part of the rig object, so the bracket
  // form the other tests expect is put back.
  Client::Hooks::SetLocalizer([](std::string_view term) { return "<" + std::string(term) + ">"; });
}

TEST_F(MetaRules, CountAlertsOfTheMainCurrenciesOfferTheBankOnTheirTab) {
  struct Case {
    int16_t id;
    std::string expect;
  };
  // The two currencies lead to different tabs: soft opens the bank with 1, hard with 0.
  const Case cases[] = {{13, "bank 1"}, {51, "bank 0"}};
  for (const Case& c : cases) {
    Screens().clear();
    auto r = CountReq(c.id, 10);
    EXPECT_FALSE(RequirementsExtensions::Check(r.get(), nullptr, true));
    ASSERT_EQ(Screens().size(), 1u);
    EXPECT_EQ(Screens()[0], "dialog 17 <window/item_count_requirement_header> | <window/item_count_requirement_text> | "
                            "<button/shop> | <button/cancel>");
    // An assertion and not an expectation, because the next line calls the handler and needs both
    // the dialog and its confirm action.
    ASSERT_TRUE(rig.Screens().LastDialog && rig.Screens().LastDialog->OnConfirm);
    rig.Screens().LastDialog->OnConfirm();
    EXPECT_EQ(Screens().back(), c.expect);
  }
}

TEST_F(MetaRules, AGradeAlertOnTheCoreBuildingOffersTheWayThereOutsideATutorial) {
  Put(rig, std::make_unique<CoreBuildingItem>(ItemID(40), int16_t(4), int16_t(1), 0, std::nullopt, false));
  auto r = Req<Yal::ItemGradePlayerRequirement>(Op::GreaterThanOrEqual);
  r->ItemDescId = 4;
  // The building stands at grade 1, so the requirement fails and the dialog can offer the way to
  // item 4.
  r->Grade = 2;
  EXPECT_FALSE(RequirementsExtensions::Check(r.get(), nullptr, true));
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(Screens()[0], "dialog 17 <window/item_grade_requirement_header> | <window/item_grade_requirement_text> | "
                          "<button/go_to> | <button/ok>");
  rig.Screens().LastDialog->OnConfirm();
  EXPECT_EQ(Screens().back(), "go-to 4");

  Screens().clear();
  // With a tutorial running the same failure must not lead the player away: it becomes a plain
  // alert without the confirm button that goes to the building.
  rig.Screens().TutorialRunning = true;
  EXPECT_FALSE(RequirementsExtensions::Check(r.get(), nullptr, true));
  EXPECT_EQ(Screens(), Lines({"alert <window/item_grade_requirement_header> | <window/item_grade_requirement_text> | "
                              "<button/ok>"}));
  // A grade requirement on an item the player lacks fails without a word.
  Screens().clear();
  // Only the item changes; the grade and the operation stay as they were, so the silence comes
  // from the item not being owned.
  r->ItemDescId = 14;
  EXPECT_FALSE(RequirementsExtensions::Check(r.get(), nullptr, true));
  EXPECT_TRUE(Screens().empty());
}

TEST_F(MetaRules, MaxHeroLevelNeverOpensAWindowAndLogsItsFailure) {
  auto r = Req<Yal::MaxHeroLevelRequirement>(Op::LessThanOrEqual);
  // Without heroes the highest level counts as 0, and 0 <= 0 is met. The hero of level 3 put in
  // below makes it 3 <= 0, which fails.
  r->MaxLevel = 0;
  EXPECT_TRUE(RequirementsExtensions::Check(r.get(), nullptr, true)) << "no heroes compare as level 0";
  Hero(1, 1, 3, 1);
  Testing::LogCapture log;
  EXPECT_FALSE(RequirementsExtensions::Check(r.get(), nullptr, true));
  EXPECT_TRUE(Screens().empty());
  EXPECT_TRUE(HasLine(log, "CheckMaxHeroLevelRequirement(requirement.MaxLevel=0, showAlertIfFail=True)"));
}

TEST_F(MetaRules, AnAlertNamingAnUnknownItemNamesItsId) {
  Testing::LogCapture log;
  auto r = Req<Yal::ItemDescItemRequirement>();
  r->ItemDescId = 999;
  Client::Hooks::SetLocalizer([](std::string_view term) {
    return term == "window/item_requirement_text" ? std::string("need {0}") : "<" + std::string(term) + ">";
  });
  // Description 999 is not in the content, so no name can be found and the number itself goes into
  // the placeholder; the log mentions it as well.
  EXPECT_FALSE(RequirementsExtensions::Check(r.get(), nullptr, true));
  EXPECT_EQ(Screens(), Lines({"alert <window/item_requirement_header> | need 999 | <button/ok>"}));
  EXPECT_TRUE(HasLine(log, "999"));
  Client::Hooks::SetLocalizer([](std::string_view term) { return "<" + std::string(term) + ">"; });
  // Without an item there is no hero class to name, and -1 says so.
  EXPECT_EQ(RequirementsExtensions::TryGetHeroClassDescriptionId(nullptr), -1);
}

// ------------------------------------------------------------------ prices

Yal::ValuePrice Of(std::vector<VI> elements) {
  // Starts empty. Appending fills the single item first and the array after it, so {51x3, 13x1}
  // becomes a single item 51x3 and an array with 13x1.
  Yal::ValuePrice price;
  for (const VI& e : elements) PriceExtensions::AppendElement(price, e);
  return price;
}

std::vector<VI> Elements(const Yal::ValuePrice& price) {
  // Reads the price back through its own index, which passes over empty slots and takes the single
  // item before the array.
  std::vector<VI> out;
  for (int32_t i = 0; i < PriceExtensions::CountElements(price); ++i) out.push_back(PriceExtensions::TryGetElement(price, i));
  return out;
}

TEST_F(MetaRules, ElementsAreEditedWhereTheyLieAndAddedByItemId) {
  Yal::ValuePrice price;
  // The empty slot in the middle is deliberate: the price counts 2 elements, and index 1 is 13x2
  // although it lies third in the array.
  price.Items.emplace(std::vector<VI>{VI(51, 10), VI(), VI(13, 2)});
  EXPECT_EQ(PriceExtensions::CountElements(price), 2);
  EXPECT_EQ(PriceExtensions::TryGetElement(price, 1), VI(13, 2));
  // An index past the last element gives an empty value and is not an error.
  EXPECT_EQ(PriceExtensions::TryGetElement(price, 2), VI());

  // An element whose item is already in the price is summed up in place, 2 + 5 = 7, and the empty
  // slot before it stays empty.
  PriceExtensions::Add(price, Of({VI(13, 5)}));
  EXPECT_EQ(*price.Items, (std::vector<VI>{VI(51, 10), VI(), VI(13, 7)})) << "added where it lies";
  // An empty single item takes the first appended element, then the empty
  // slot, then the array grows by one.
  PriceExtensions::Add(price, Of({VI(57, 1), VI(636, 4), VI(261, 2)}));
  EXPECT_EQ(price.SingleItem, VI(57, 1));
  EXPECT_EQ(*price.Items, (std::vector<VI>{VI(51, 10), VI(636, 4), VI(13, 7), VI(261, 2)}));
  EXPECT_EQ(Elements(price), (std::vector<VI>{VI(57, 1), VI(51, 10), VI(636, 4), VI(13, 7), VI(261, 2)}));

  // The index counts elements and not array slots. Since the single item now takes index 0, index
  // 1 is the first array slot, 51x10, which becomes 51x9.
  PriceExtensions::TrySetElement(price, 1, VI(51, 9));
  // Five elements are present, so index 9 does not exist and the call changes nothing.
  PriceExtensions::TrySetElement(price, 9, VI(1, 1));
  EXPECT_EQ(*price.Items, (std::vector<VI>{VI(51, 9), VI(636, 4), VI(13, 7), VI(261, 2)}));

  Yal::ValuePrice single = Of({VI(51, 3), VI(13, 1)});
  EXPECT_EQ(single.SingleItem, VI(51, 3));
  EXPECT_EQ(*single.Items, std::vector<VI>{VI(13, 1)});
}

TEST_F(MetaRules, AValuePriceNamesItsFirstMissingElementAndAPriceTheOneFirstInDisplayOrder) {
  Coins(100, 13, 5);
  // 5 of 5 soft is just enough. Counts of 0 and -3 ask for nothing, though the player has neither
  // of those currencies.
  EXPECT_TRUE(PriceExtensions::IsEnoughSync(Of({VI(13, 5), VI(51, 0), VI(57, -3)}), true)) << "counts below 1";
  // Both are missing, and the first in the price's own order is named. Dust gives a plain alert;
  // hard currency would have given the dialog with the shop button.
  EXPECT_FALSE(PriceExtensions::IsEnoughSync(Of({VI(57, 1), VI(51, 1)}), true));
  ASSERT_FALSE(Screens().empty());
  EXPECT_EQ(Screens()[0], "alert <window/not_enough_header> | <window/not_enough_text> | <button/ok>") << "dust first";

  Screens().clear();
  Yal::Price price;
  // Added as soft, dust, hard. This type is sorted for display while it is checked, so hard comes
  // first and is the one the window names.
  price.Add(13, 10).Add(57, 3).Add(51, 1);
  EXPECT_FALSE(PriceExtensions::IsEnoughSync(price, true));
  std::vector<int16_t> order;
  for (const auto& item : price.Items()) order.push_back(item->ItemDescId);
  EXPECT_EQ(order, (std::vector<int16_t>{51, 57, 13})) << "sorted in place for display";
  EXPECT_EQ(Screens(), Lines({"dialog 17 <window/not_enough_header> | <window/not_enough_text> | <button/shop> | "
                              "<button/cancel>"}))
      << "hard currency is named first";
  rig.Screens().LastDialog->OnConfirm();
  EXPECT_EQ(Screens().back(), "bank 0");
}

TEST_F(MetaRules, TheDisplayOrderPutsHardRubedoDustAndSoftFirstThenTheRestById) {
  const auto& cmp = ItemWithCountExtensions::ItemWithCountComparer::Instance;
  // Each neighbouring pair is compared in both directions, so the comparer must also be consistent
  // when its arguments are swapped. From 1 on the order is simply by id: 1, 48, 261.
  const std::vector<int16_t> sorted = {51, 636, 57, 13, 1, 48, 261};
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_LT(cmp.Compare(sorted[i], sorted[i + 1]), 0) << sorted[i] << " before " << sorted[i + 1];
    EXPECT_GT(cmp.Compare(sorted[i + 1], sorted[i]), 0);
  }
  EXPECT_EQ(cmp.Compare(57, 57), 0);
}

TEST_F(MetaRules, ThePaymentCheckExchangesApprovesOrExplainsBeforeItRunsTheAction) {
  struct Case {
    const char* name;
    int32_t soft, hard;
    std::vector<VI> price;
    bool alwaysAsk;
    bool inBattle;
    bool ran;
    std::string line;
  };
  // The cases circle the approval rule. 99 hard runs at once and 100 asks first; the setting makes
  // even 1 hard ask, a battle suppresses the question, and 400 hard together with some soft is not
  // asked about. When something is missing, the exchange opens only if the first missing element
  // has an open offer; dust has none without hero 2, so an alert comes instead.
  const Case cases[] = {
      {"free", 0, 0, {}, false, false, true, ""},
      {"99 hard", 0, 500, {VI(51, 99)}, false, false, true, ""},
      {"100 hard", 0, 500, {VI(51, 100)}, false, false, false,
       "price-dialog <window/purchase_approval_title> | <window/purchase_approval_text> | <button/buy> | "
       "<button/cancel> | 51x100"},
      {"1 hard, always ask", 0, 500, {VI(51, 1)}, true, false, false, "price-dialog"},
      {"100 hard in battle", 0, 500, {VI(51, 100)}, false, true, true, ""},
      {"hard and soft", 500, 500, {VI(51, 400), VI(13, 1)}, false, false, true, ""},
      {"soft missing, exchangeable", 0, 0, {VI(13, 300)}, false, false, false, "exchange 13x300"},
      {"dust offer needs a hero", 0, 0, {VI(57, 1)}, false, false, false, "alert <window/not_enough_header>"},
      {"second only exchangeable", 0, 0, {VI(57, 1), VI(13, 1)}, false, false, false, "alert <window/not_enough_header>"},
  };
  for (const Case& c : cases) {
    Screens().clear();
    // Both stacks are put in anew under the same ids, so each case starts with exactly its own
    // amounts.
    Coins(100, 13, c.soft);
    Coins(101, 51, c.hard);
    Client::YALGameConfig::Data().alwaysAskAboutHardCurrency.SetValue(c.alwaysAsk);
    rig.Data().CurrentState = c.inBattle ? Client::CoreLoop::CoreLoopState::Battle : Client::CoreLoop::CoreLoopState::ArvLobby;
    bool ran = false;
    // The action runs inside this call or not at all until a dialog is confirmed, so the flag can
    // be read right after it.
    PriceExtensions::IsEnoughAsync(Of(c.price), [&] { ran = true; });
    EXPECT_EQ(ran, c.ran) << c.name;
    if (c.line.empty()) {
      EXPECT_TRUE(Screens().empty()) << c.name;
    } else {
      ASSERT_FALSE(Screens().empty()) << c.name;
      // A search from position 0 that must match there is a prefix test: a case needs to give only
      // the beginning of the line it expects.
      EXPECT_EQ(Screens()[0].rfind(c.line, 0), 0u) << c.name << ": " << Screens()[0];
    }
  }
  // The approval runs the action on confirm.
  Screens().clear();
  // The loop leaves the amounts, the setting and the state of its last case behind; the three are
  // set again so that 200 hard is affordable and asks for approval.
  Coins(101, 51, 500);
  Client::YALGameConfig::Data().alwaysAskAboutHardCurrency.SetValue(false);
  rig.Data().CurrentState = Client::CoreLoop::CoreLoopState::ArvLobby;
  bool ran = false;
  PriceExtensions::IsEnoughAsync(Of({VI(51, 200)}), [&] { ran = true; });
  ASSERT_TRUE(rig.Screens().LastDialog && rig.Screens().LastDialog->OnConfirm);
  rig.Screens().LastDialog->OnConfirm();
  EXPECT_TRUE(ran);
}

TEST_F(MetaRules, ACountMultipliesEveryElementAndTheExchangeCountsPurchasesRoundedUp) {
  Coins(100, 13, 299);
  Yal::Price price;
  price.Add(13, 100);
  bool ran = false;
  // Three times 100 is 300 against 299 owned. The exchange is opened for the whole multiplied
  // price, 13x300, and not for the single coin missing.
  PriceExtensions::IsEnoughAsync(price, [&] { ran = true; }, 3);
  EXPECT_FALSE(ran);
  EXPECT_EQ(Screens(), Lines({"exchange 13x300"}));

  const Yal::StoreItemDescription* storeItem = nullptr;
  // 2300 - 299 leaves 2001 missing, and two purchases of 1000 would fall one short, so three are
  // needed.
  EXPECT_EQ(PriceExtensions::GetStoreItemAndCount(Of({VI(13, 2300)}), 0, storeItem), 3) << "2001 missing, 1000 each";
  ASSERT_NE(storeItem, nullptr);
  EXPECT_EQ(storeItem->Id, 10);
  // Exactly enough means no purchase, and the output pointer, still set to the offer from the call
  // before, must be reset to null.
  EXPECT_EQ(PriceExtensions::GetStoreItemAndCount(Of({VI(13, 299)}), 0, storeItem), 0);
  EXPECT_EQ(storeItem, nullptr);
  bool isEnough = true;
  // One soft out of 299 is covered, so no window is needed and the price counts as enough.
  EXPECT_FALSE(PriceExtensions::NeedToShowBuyWindow(Of({VI(13, 1)}), isEnough));
  EXPECT_TRUE(isEnough);
}

TEST_F(MetaRules, CurrencyCapsReportNoCapAsTheLargestCount) {
  CurrencyItem* soft = Coins(100, 13, 40);
  // The lookup returns the common base of descriptions, while the cap function takes the currency
  // kind.
  const auto* description = dynamic_cast<const Yal::CurrencyItemDescription*>(ItemsExtensions::TryGetDescription(13));
  ASSERT_NE(description, nullptr);
  int32_t current = 0;
  int32_t max = 0;
  CurrenciesExtensions::GetCurrentCounts(*description, current, max);
  EXPECT_EQ(current, 40);
  // A cap of 0 means unlimited and is given out as the largest 32-bit count, so callers can
  // compare with it without a special case.
  EXPECT_EQ(max, 2147483647) << "the sample's stage has cap 0";
  Yal::CurrencyStageDescription capped;
  capped.MaxCount = 40;
  // The item only borrows this local description. It is detached at the end of the test, because
  // the inventory in the fixture lives longer than the local.
  soft->currentStageDescription = &capped;
  CurrenciesExtensions::GetCurrentCounts(*description, current, max);
  EXPECT_EQ(max, 40);
  EXPECT_EQ(CurrenciesExtensions::GetCurrentCount(Inv().Currencies, 13), 40);
  EXPECT_EQ(CurrenciesExtensions::GetCurrentCount(Inv().Currencies, 51), 0);

  // A capped currency at its maximum is left out of reward lists.
  Yal::DropItem drop(13, 100);
  // A view from the pool is borrowed for the two calls and must be given back with the matching
  // release.
  ArvMeta::ItemWithCountNanoPoolObject* view = ArvMeta::ItemWithCountNanoPoolObject::Retain();
  // The stack holds 40 of 40. With the last argument true the full currency is left out, and with
  // false the same drop is visible.
  EXPECT_FALSE(ItemWithCountExtensions::IsVisibleAsReward(drop, *view, true));
  EXPECT_TRUE(ItemWithCountExtensions::IsVisibleAsReward(drop, *view, false));
  ArvMeta::ItemWithCountNanoPoolObject::Release(view);
  soft->currentStageDescription = nullptr;
}

TEST_F(MetaRules, AMissingExchangeShelfIsLoggedAndNothingIsExchangeable) {
  // Replaces the fixture's store with an empty one, so the shelf the exchange looks for does not
  // exist.
  ASSERT_TRUE(rig.UseStore(std::make_unique<Yal::StoreDataContainer>()));
  Testing::LogCapture log;
  EXPECT_EQ(ItemWithCountExtensions::GetCurrencyExchangeStoreItemDescription(VI(13, 1)), nullptr);
  EXPECT_TRUE(HasLine(log, "GetCurrencyExchangeStoreItemDescription() CurrencyExchange Shelf not found"));
  bool ran = false;
  // With the usual store one missing soft coin would open the exchange. Without a shelf the check
  // falls back to the dialog that leads to the bank, and the action still does not run.
  PriceExtensions::IsEnoughAsync(Of({VI(13, 1)}), [&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(Screens(), Lines({"dialog 17 <window/not_enough_header> | <window/not_enough_text> | <button/shop> | "
                              "<button/cancel>"}));
}

// ------------------------------------------------------------------ lookups

TEST_F(MetaRules, KindLabelsAndLookups) {
  struct Case {
    int16_t id;
    std::optional<std::string> label;
  };
  // Heroes, currencies and buildings have a label. Other kinds answer with no value at all, which
  // differs from an empty text.
  const Case cases[] = {{1, "<item_type/hero>"}, {13, "<item_type/currency>"}, {4, "<item_type/building>"},
                        {103, std::nullopt} /* mine */, {49, std::nullopt} /* account */};
  for (const Case& c : cases) {
    const Shared::CommonData::ItemBaseDescription* d = ItemsExtensions::TryGetDescription(c.id);
    ASSERT_NE(d, nullptr) << c.id;
    EXPECT_EQ(ItemsExtensions::GetLocalizedTypeName(*d), c.label) << c.id;
  }
  Yal::ItemLevelUnlock unlock;
  unlock.Texts = {"a"};
  // An index outside the texts gives an empty string and an icon that is not there gives no value,
  // so callers need no range check of their own.
  EXPECT_EQ(ItemsExtensions::TryGetText(unlock, -1), "");
  EXPECT_EQ(ItemsExtensions::TryGetText(unlock, 0), "a");
  EXPECT_EQ(ItemsExtensions::GetIconSpritePath(unlock, 0), std::nullopt);

  // Two heroes share one description; the lookup by description answers with the one put in first.
  HeroItem* first = Hero(1, 1, 1, 1);
  Hero(2, 1, 1, 1);
  EXPECT_EQ(ItemsExtensions::TryGetFirstItem(Inv().Heroes, 1), first);
  EXPECT_EQ(ItemsExtensions::TryGetFirstItem(Inv().Heroes, 3), nullptr);
  // A link pairs an item id with the pointer last found for it. Refreshing reports whether the
  // pointer had to change, so it is false while the item is still there.
  ItemsExtensions::ItemLink<HeroItem> held{first->ItemId, first};
  EXPECT_FALSE(ItemsExtensions::RefreshLink(Inv().Heroes, held));
  std::vector<std::unique_ptr<ItemUpdateContainer>> gone;
  gone.push_back(ItemUpdateContainer::Delete(ItemID(1)));
  Inv().OnItemsUpdated(gone);
  // The link follows the item id and not the description: with hero 1 deleted it becomes null and
  // does not move on to hero 2.
  EXPECT_TRUE(ItemsExtensions::RefreshLink(Inv().Heroes, held));
  EXPECT_EQ(held.Item, nullptr);
  EXPECT_FALSE(ItemsExtensions::RefreshLink(Inv().Heroes, held)) << "a null link stays null";
  EXPECT_TRUE(ItemsExtensions::IsEqualOrBothNull(nullptr, nullptr));
}

TEST_F(MetaRules, TheSharedHandlersCloseTheSpinnerAndLogFailures) {
  Testing::LogCapture log;
  ItemsExtensions::OnErrorResponse(nullptr);
  EXPECT_TRUE(HasLine(log, "Request failed. r is null"));
  ItemsExtensions::OnValidationErrorResponse();
  EXPECT_TRUE(HasLine(log, "Request failed with validation error"));
  ItemsExtensions::OnErrorResponseWithoutSpinner(nullptr);
  // Three handlers ran, but only two closed the spinner; the third is the variant that leaves it
  // alone.
  EXPECT_EQ(Screens(), Lines({"spinner close", "spinner close"}));
  Screens().clear();
  // Without a response there are no rewards to show, but the spinner still has to go.
  ItemsExtensions::OnCompleteResponseShowRewards(nullptr);
  EXPECT_EQ(Screens(), Lines({"spinner close"}));
}

// ------------------------------------------------------------------ rewards

TEST_F(MetaRules, DropParametersAnswerTheFirstMatchingClass) {
  Yal::DropItem bare(1, 1);
  // A drop without parameters answers with the fallback the caller passes, 1 for the grade and 0
  // for the level.
  EXPECT_EQ(ItemWithCountExtensions::GetStartGrade(bare, 1), 1);
  EXPECT_EQ(ItemWithCountExtensions::GetStartLevel(bare, 0), 0);
  EXPECT_EQ(ItemWithCountExtensions::GetGradeRpgParams(bare), nullptr);
  Yal::DropItem rune(401, 1);
  auto params = std::make_unique<Yal::DropRuneItemParams>();
  params->Grade = 3;
  params->Level = 5;
  params->RpgParamIndexes = {2};
  rune.ItemParams.push_back(std::move(params));
  // A second set of parameters also carries a grade, 9. The first one in the list that has a grade
  // decides, so the answer stays 3.
  rune.ItemParams.push_back(std::make_unique<Yal::DropItemWithGradeParams>(int16_t(9)));
  EXPECT_EQ(ItemWithCountExtensions::GetStartGrade(rune, 1), 3);
  EXPECT_EQ(ItemWithCountExtensions::GetStartLevel(rune, 0), 5);
  ASSERT_NE(ItemWithCountExtensions::GetGradeRpgParams(rune), nullptr);
  EXPECT_EQ(*ItemWithCountExtensions::GetGradeRpgParams(rune), std::vector<int32_t>{2});
}

TEST_F(MetaRules, RewardsShowWhatIsVisibleAndReplacementsOpenLastFirst) {
  Coins(100, 13, 5);
  bool finished = false;
  // Item 100 is owned but has count 0, and item 77 has a count but is not owned. Neither can be
  // shown, and the finish action must run all the same, or the caller would wait for a window that
  // never opens.
  ItemWithCountExtensions::ShowRewards(std::vector<Shared::ArvMeta::ItemIdWithCount>{{ItemID(100), 0}, {ItemID(77), 3}},
                                       [&] { finished = true; });
  EXPECT_TRUE(finished) << "a zero count and an item the inventory lacks show nothing";
  EXPECT_TRUE(Screens().empty());

  Shared::ArvMeta::ItemsDropData drop;
  drop.Items = {{ItemID(100), 5}};
  drop.ReplacedItems.push_back({{ItemID(1), 1}, {{ItemID(2), 10}}});
  drop.ReplacedItems.push_back({{ItemID(3), 1}, {{ItemID(4), 10}}});
  ItemWithCountExtensions::ShowRewards(&drop, nullptr);
  // The rewards window is recorded first and the replacements follow from the back of the list: 3,
  // added last, comes before 1.
  EXPECT_EQ(Screens(), Lines({"rewards-window 100:5", "replaced 3 -> 4:10", "replaced 1 -> 2:10"}));
  Screens().clear();
  // A null drop does nothing at all, not even the finish action, unlike the list above in which
  // nothing was visible.
  ItemWithCountExtensions::ShowRewards(static_cast<const Shared::ArvMeta::ItemsDropData*>(nullptr), [&] { FAIL(); });
  EXPECT_TRUE(Screens().empty());
}

TEST_F(MetaRules, SlotsOfADropAndItsCopy) {
  Yal::RecordList<Yal::DropItem> drop;
  drop.push_back(std::make_unique<Yal::DropItem>(201, 1));  // weapon
  drop.push_back(std::make_unique<Yal::DropItem>(13, 500));
  drop.push_back(std::make_unique<Yal::DropItem>(401, 3));  // rune
  // The weapon and the rune take a slot each and the currency none. The rune entry with count 3
  // still counts once, which makes 2.
  EXPECT_EQ(ItemWithCountExtensions::CountInventoryItems(&drop), 2);
  EXPECT_EQ(ItemWithCountExtensions::CountInventoryItems(static_cast<const Yal::RecordList<Yal::DropItem>*>(nullptr)), 0);
  Yal::DropItems items;
  for (int16_t id = 1; id <= 5; ++id) items.Items.push_back(std::make_unique<Yal::DropItem>(id, 1));
  // Starts with a stale entry to show that the list is refilled and not appended to.
  std::vector<const Yal::DropItem*> copy{nullptr};
  // A limit of 0 means no limit, so all five are copied; the limit of 2 below keeps the first two
  // in their order.
  ItemWithCountExtensions::ToList(items, copy, 0);
  EXPECT_EQ(copy.size(), 5u);
  ItemWithCountExtensions::ToList(items, copy, 2);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[1]->ItemDescId, 2);
}

// ------------------------------------------------------------------ containers

class ContainerRules : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = MetaTesting::KindsContainer();
    for (int16_t id : {int16_t(181), int16_t(182), int16_t(183)}) {
      // The three containers must have descriptions in the database before the packs and stacks
      // below refer to them.
      c->Items.push_back(MetaTesting::Described<Yal::StaticContainerItemDescription>(id));
    }
    ASSERT_TRUE(rig.UseDatabase(std::move(c)));
    auto building = std::make_unique<ContainersBuildingItem>();
    building->ItemId = ItemID(1);
    building->DescId = 16;
    building->SetStageId(60);
    building->ContainerPackClients.emplace();
    // Only pack 1 has a free container waiting to be collected; pack 0 is idle. The counting test
    // turns on this difference.
    for (int16_t packId : {int16_t(0), int16_t(1)}) {
      auto client = std::make_unique<ContainerPackClient>();
      client->PackId = packId;
      client->State = packId == 1 ? ContainerPackClient::PackState::WaitingForCollect : ContainerPackClient::PackState::Idle;
      building->ContainerPackClients->push_back(std::move(client));
    }
    mBuilding = Put(rig, std::move(building));
    // The rules work on the building the inventory has recognised as its containers building, so
    // the put must have registered this one.
    ASSERT_EQ(rig.Inventory().ContainersBuildingItem, mBuilding);
    // The stage is built by hand with two packs, ids 0 and 1 to match the clients above. The order
    // of the descriptions inside a pack, 181, 182, 183, is the order in which stacks are opened.
    mStage.ContainerPacks.push_back(std::make_unique<Yal::ContainersPackDescription>(
        0, std::nullopt, std::nullopt, std::nullopt, std::vector<int16_t>{181, 182, 183}));
    mStage.ContainerPacks.back()->Id = 0;
    mStage.ContainerPacks.push_back(std::make_unique<Yal::ContainersPackDescription>(
        0, std::nullopt, std::nullopt, std::nullopt, std::vector<int16_t>{182}));
    mStage.ContainerPacks.back()->Id = 1;
    mBuilding->currentStage = &mStage;
  }

  void Own(int32_t id, int16_t desc, int32_t count) {
    Put(rig, std::make_unique<ContainerItem>(ItemID(id), desc, count));
    // The stage is pointed at the hand-made one again after each put, so the checks keep reading
    // these packs whatever the update did to the building.
    mBuilding->currentStage = &mStage;
  }
  const Yal::ContainersPackDescription& Pack(int32_t id) {
    // Dereferenced without a check, so only the pack ids 0 and 1 set up above may be asked for.
    return *ContainersExtensions::TryGetContainersPackDescription(*mBuilding, id);
  }

  MetaRig rig;
  // Borrowed: the building belongs to the rig's inventory.
  ContainersBuildingItem* mBuilding = nullptr;
  Yal::ContainersBuildingItemStageDescription mStage;
};

TEST_F(ContainerRules, CountingTakesAWaitingFreeContainerAsOne) {
  // Container 182 is not owned, so the 1 comes from the waiting free one alone; the idle pack 0
  // adds nothing.
  EXPECT_EQ(ContainersExtensions::CountContainers(Pack(1)), 1) << "free container waiting, none owned";
  EXPECT_EQ(ContainersExtensions::CountContainers(Pack(0)), 0);
  Own(11, 181, 3);
  Own(13, 183, 5);
  // The owned stacks of the pack are summed, 3 + 5, and 182, which is not owned, adds nothing.
  EXPECT_EQ(ContainersExtensions::CountContainers(Pack(0)), 8);
  // The first owned container in pack order is picked, so item 11 of description 181 and not the
  // larger stack.
  EXPECT_EQ(ContainersExtensions::GetOneContainer(Pack(0))->ItemId, ItemID(11));
  EXPECT_EQ(ContainersExtensions::GetContainersPackClient(*mBuilding, int16_t(2)), nullptr);
  Yal::StoreShelfItemDescription store;
  EXPECT_EQ(ContainersExtensions::GetContainersPackClient(*mBuilding, store), nullptr) << "not a free card";
  Yal::FreeShelfItemDescription free;
  free.FreeContainerPackId = 1;
  EXPECT_EQ(ContainersExtensions::GetContainersPackClient(*mBuilding, free)->PackId, 1);
  EXPECT_FALSE(ContainersExtensions::ShowBuyTenLabel(nullptr));
  EXPECT_TRUE(ContainersExtensions::ShowBuyTenLabel(&Pack(1)));
}

TEST_F(ContainerRules, OpeningTakesStacksInPackOrderUpToTheMaximum) {
  using OC = Shared::ArvMeta::Items::OpenContainer;
  EXPECT_EQ(ContainersExtensions::TryGetOpenContainers(Pack(0), 6), std::nullopt) << "none owned";
  Own(11, 181, 3);
  Own(13, 183, 5);
  struct Case {
    int32_t max;
    std::vector<OC> expect;
  };
  // The limit is used up stack by stack. With 6, all 3 of item 11 go first and then 3 of the 5 of
  // item 13; with 10, all 8 owned are taken; with 3, the first stack fills the limit and no entry
  // with count 0 follows; with 2, only a part of the first stack is opened.
  const Case cases[] = {{6, {OC(ItemID(11), 3), OC(ItemID(13), 3)}},
                        {10, {OC(ItemID(11), 3), OC(ItemID(13), 5)}},
                        {3, {OC(ItemID(11), 3)}},
                        {2, {OC(ItemID(11), 2)}}};
  for (const Case& c : cases) {
    const auto open = ContainersExtensions::TryGetOpenContainers(Pack(0), c.max);
    ASSERT_TRUE(open) << c.max;
    EXPECT_EQ(*open, c.expect) << c.max;
  }
}

TEST_F(ContainerRules, AConditionContainerShowsTheDropOfItsFirstMetCondition) {
  Yal::ConditionContainerItemDescription box;
  // This condition comes first and can never be met; its drop of item 6 must not show up in the
  // result.
  auto failing = std::make_unique<Yal::ContainerCondition>();
  failing->Requirements.push_back(Req<Yal::AlwaysFalsePlayerRequirement>());
  failing->DropItems = std::make_unique<Yal::DropItems>();
  failing->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(6, 1));
  box.Conditions.push_back(std::move(failing));
  // A condition without requirements is met, so its drop is the one shown.
  auto open = std::make_unique<Yal::ContainerCondition>();
  open->DropItems = std::make_unique<Yal::DropItems>();
  open->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(181, 1));
  open->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(182, 1));
  box.Conditions.push_back(std::move(open));
  EXPECT_FALSE(ContainersExtensions::TryToShowContent(box)) << "ShowContent is off";
  box.ShowContent = true;
  EXPECT_TRUE(ContainersExtensions::TryToShowContent(box));
  ASSERT_EQ(rig.Screens().Lines.size(), 1u);
  EXPECT_EQ(rig.Screens().Lines[0].rfind("rewards-popup", 0), 0u);
  rig.Screens().Lines.clear();
  // With one item left in the drop the popup gives way to the display of that single item.
  box.Conditions[1]->DropItems->Items.pop_back();
  EXPECT_TRUE(ContainersExtensions::TryToShowContent(box));
  EXPECT_EQ(rig.Screens().Lines, Lines({"tooltip-drop 181"})) << "one item: where to find it, or its tooltip";
}

}  // namespace
