// A hero's growth and gear on the offline meta server, over the sample
// content's item database (content/ItemsDb.xml) and the starter inventory:
// a level-up or grade-up takes the next step's price in gold and raises the
// hero at once, one the player cannot pay (or the top step) is refused and
// changes nothing; equipment goes on a hero of its class, moves off the
// hero who wore it and off the body slot's earlier piece, and comes off
// again; a rune goes into a slot of its perk and out at its extract price;
// fed runes are used up for the target's levels; two top-level runes fuse
// into one of the next grade in the inserted one's slot. Every expected
// number is worked out here from the database's records.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/RuneModels.h"
#include "servers/game/MetaGame.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "servers/tests/GameRig.h"
#include "testing/TempFolder.h"

namespace {

namespace Yal = Shared::CommonData::Yal;
namespace Items = Shared::ArvMeta::Items;
namespace Runes = ::Meta::Common::Yal::Rune;
using namespace Items;
using Runes::RuneClientItem;
using Servers::Game::MetaGame;
using Servers::Game::PlayerState;

constexpr int64_t PLAYER = 2000;
// The sample's kinds (content/ItemsDb.xml): gold and gems; the warden's
// class (1) wears the iron boots (shoes) and the chain shirt (two circle
// slots); the feather hat is the ranger's class; circle and triangle runes.
constexpr int16_t GOLD = 13;
constexpr int16_t GEMS = 51;
constexpr int16_t WARDEN = 1;
constexpr int16_t BOOTS = 301;
constexpr int16_t HAT = 302;
constexpr int16_t SHIRT = 304;
constexpr int16_t CIRCLE = 401;
constexpr int16_t TRIANGLE = 402;

const Yal::ItemsDescriptions& Db() { return ServersTesting::SampleContent(); }

// The price of a table entry in one currency.
int32_t PriceIn(const Yal::ItemLevel* step, int16_t currency) {
  int32_t sum = 0;
  if (step != nullptr && step->Price != nullptr) {
    for (const auto& entry : step->Price->Items()) {
      if (entry != nullptr && entry->ItemDescId == currency) sum += entry->Count;
    }
  }
  return sum;
}

struct Fixture {
  explicit Fixture(const Testing::TempFolder& dir)
      : game(Db(), Servers::Store::StateFolder(dir.Root() / "servers")),
        service(Servers::Meta::MetaService::Options{}, &game),
        session(std::make_shared<Servers::Meta::MetaSession>(service, 1, PLAYER)) {
    game.OnPlayerConnected(*session);
  }

  PlayerState& State() {
    bool made = false;
    return game.Players().Get(PLAYER, made);
  }
  template <class T>
  std::vector<T*> All(int16_t descId = -1) {
    std::vector<T*> found;
    for (const auto& entry : State().Items) {
      auto* typed = dynamic_cast<T*>(entry->Item.get());
      if (typed != nullptr && (descId < 0 || typed->DescId == descId)) found.push_back(typed);
    }
    return found;
  }
  template <class T>
  T* First(int16_t descId) {
    std::vector<T*> found = All<T>(descId);
    return found.empty() ? nullptr : found.front();
  }
  template <class T>
  T* ById(ItemID id) {
    return dynamic_cast<T*>(State().Find(id));
  }
  CurrencyItem& Money(int16_t descId) {
    CurrencyItem* currency = First<CurrencyItem>(descId);
    if (currency == nullptr) ADD_FAILURE() << "no currency " << descId;
    return *currency;
  }
  // A copy of an item kept as the player's own under a new id.
  template <class T>
  T& Another(const T& item) {
    auto copy = std::make_unique<T>(item);
    return static_cast<T&>(State().Add(std::move(copy)));
  }

  // The reply's answer as the declaration's reply type, or null with the
  // failure text in `failure`.
  template <class T>
  const T* Ask(const std::string& declaration, const Serializer::IDataStruct& request) {
    reply = game.Answer(*session, declaration, request);
    failure = reply ? reply->Failure : "no rule";
    return reply && reply->Failure.empty() ? dynamic_cast<const T*>(reply->Answer.get()) : nullptr;
  }

  MetaGame game;
  Servers::Meta::MetaService service;
  std::shared_ptr<Servers::Meta::MetaSession> session;
  std::optional<Servers::Meta::RuleReply> reply;
  std::string failure;
};

const Yal::HeroItemDescription& HeroDescription(int16_t descId) {
  const Yal::HeroItemDescription* d = nullptr;
  EXPECT_TRUE(Db().Heroes.TryGetValue(descId, d));
  return *d;
}

TEST(HeroRules, ALevelUpTakesTheNextLevelsPriceAndRaisesTheHeroAtOnce) {
  using LevelUp = Items::StartHeroLevelUpRequest;
  Testing::TempFolder dir;
  int32_t goldAfter = 0;
  int16_t levelAfter = 0;
  {
    Fixture f(dir);
    HeroItem* hero = f.First<HeroItem>(WARDEN);
    auto* barracks = f.All<Items::HeroBuildingItem>().front();
    ASSERT_NE(hero, nullptr);
    const int16_t level = hero->Level();
    const int32_t gold = f.Money(GOLD).Count();
    // Level l+1 costs the price of the level table's entry l+1.
    const auto levels = HeroDescription(WARDEN).Levels();
    const int32_t price = PriceIn(levels.At(size_t(level + 1)), GOLD);
    const int32_t nextPrice = PriceIn(levels.At(size_t(level + 2)), GOLD);
    ASSERT_GT(price, 0);
    ASSERT_LE(price, gold);
    ASSERT_GT(nextPrice, gold - price) << "the sample's gold pays one level-up, not two";

    const LevelUp request(hero->ItemId, barracks->ItemId, 0);
    const auto* done = f.Ask<LevelUp::Response>("Heroes.StartHeroLevelUp", request);
    ASSERT_NE(done, nullptr) << f.failure;
    EXPECT_EQ(done->Result, LevelUp::ResultCode::OkCompleted);
    hero = f.First<HeroItem>(WARDEN);
    EXPECT_EQ(hero->Level(), level + 1);
    EXPECT_FALSE(hero->IsLevelingUp());
    EXPECT_EQ(f.Money(GOLD).Count(), gold - price);

    // The next one asks more than is left: refused, nothing changes.
    EXPECT_EQ(f.Ask<LevelUp::Response>("Heroes.StartHeroLevelUp", request), nullptr);
    EXPECT_NE(f.failure.find("not enough of item 13"), std::string::npos) << f.failure;
    EXPECT_EQ(f.First<HeroItem>(WARDEN)->Level(), level + 1);
    EXPECT_EQ(f.Money(GOLD).Count(), gold - price);
    goldAfter = gold - price;
    levelAfter = int16_t(level + 1);

    // A seat the building lacks, a hero the player does not own.
    EXPECT_EQ(f.Ask<LevelUp::Response>("Heroes.StartHeroLevelUp", LevelUp(hero->ItemId, barracks->ItemId, 7)), nullptr);
    EXPECT_NE(f.failure.find("has no seat 7"), std::string::npos) << f.failure;
    EXPECT_EQ(f.Ask<LevelUp::Response>("Heroes.StartHeroLevelUp",
                                       LevelUp(ItemID::DeserializeFrom(99999), barracks->ItemId, 0)),
              nullptr);
    EXPECT_NE(f.failure.find("owns no hero 99999"), std::string::npos) << f.failure;
  }
  // Kept: a game over the same folder finds the level and the gold.
  Fixture again(dir);
  EXPECT_EQ(again.Money(GOLD).Count(), goldAfter);
  EXPECT_EQ(again.First<HeroItem>(WARDEN)->Level(), levelAfter);
}

TEST(HeroRules, AGradeUpTakesTheNextGradesPriceUpToTheTopGrade) {
  using GradeUp = Items::StartHeroGradeUpRequest;
  Testing::TempFolder dir;
  Fixture f(dir);
  f.Money(GOLD).SetCount(100000);
  for (HeroItem* hero : f.All<HeroItem>()) {
    SCOPED_TRACE(hero->DescId);
    const auto grades = HeroDescription(hero->DescId).Grades();
    const ItemID id = hero->ItemId;
    // From its grade to the top (entries - 1), each step its entry's gold.
    for (int16_t grade = hero->Grade(); grade + 1 < int16_t(grades.size()); ++grade) {
      const int32_t gold = f.Money(GOLD).Count();
      const auto* done = f.Ask<GradeUp::Response>("Heroes.StartHeroGradeUp", GradeUp(id));
      ASSERT_NE(done, nullptr) << f.failure;
      EXPECT_EQ(done->Result, GradeUp::ResultCode::OkCompleted);
      EXPECT_EQ(f.ById<HeroItem>(id)->Grade(), grade + 1);
      EXPECT_EQ(f.Money(GOLD).Count(), gold - PriceIn(grades.At(size_t(grade + 1)), GOLD));
    }
    const int32_t gold = f.Money(GOLD).Count();
    EXPECT_EQ(f.Ask<GradeUp::Response>("Heroes.StartHeroGradeUp", GradeUp(id)), nullptr);
    EXPECT_NE(f.failure.find("highest step"), std::string::npos) << f.failure;
    EXPECT_EQ(f.ById<HeroItem>(id)->Grade(), int16_t(grades.size() - 1));
    EXPECT_EQ(f.Money(GOLD).Count(), gold);
  }
  // A busy hero is refused.
  HeroItem* hero = f.All<HeroItem>().front();
  hero->State = Items::HeroItemState::HeroTaskExecuting;
  EXPECT_EQ(f.Ask<Items::StartHeroLevelUpRequest::Response>(
                "Heroes.StartHeroLevelUp",
                Items::StartHeroLevelUpRequest(hero->ItemId, f.All<Items::HeroBuildingItem>().front()->ItemId, 0)),
            nullptr);
  EXPECT_NE(f.failure.find("busy with a task"), std::string::npos) << f.failure;
}

TEST(HeroRules, AResetTakesTheLevelsBackToOneForTheBuildingsResetPrice) {
  using LevelUp = Items::StartHeroLevelUpRequest;
  using Reset = Items::ResetHeroLevelRequest;
  Testing::TempFolder dir;
  Fixture f(dir);
  HeroItem* hero = f.First<HeroItem>(WARDEN);
  auto* barracks = f.All<Items::HeroBuildingItem>().front();
  const Yal::BuildingItemDescription* b = nullptr;
  ASSERT_TRUE(Db().Buildings.TryGetValue(barracks->DescId, b));
  const auto* barracksDescription = dynamic_cast<const Yal::HeroBuildingItemDescription*>(b);
  ASSERT_NE(barracksDescription, nullptr);
  int32_t price = 0;
  if (barracksDescription->HeroLevelResetPrice != nullptr) {
    for (const auto& entry : barracksDescription->HeroLevelResetPrice->Items()) {
      price += entry->ItemDescId == GOLD ? entry->Count : 0;
    }
  }
  // At level 1 there is nothing to reset.
  EXPECT_EQ(f.Ask<Shared::ArvMeta::ItemsDropData>("Heroes.ResetHeroLevels", Reset(hero->ItemId, barracks->ItemId)),
            nullptr);
  EXPECT_NE(f.failure.find("no level to reset"), std::string::npos) << f.failure;
  ASSERT_NE(f.Ask<LevelUp::Response>("Heroes.StartHeroLevelUp", LevelUp(hero->ItemId, barracks->ItemId, 0)), nullptr)
      << f.failure;
  ASSERT_EQ(f.First<HeroItem>(WARDEN)->Level(), 2);
  const int32_t gold = f.Money(GOLD).Count();
  ASSERT_NE(f.Ask<Shared::ArvMeta::ItemsDropData>("Heroes.ResetHeroLevels", Reset(hero->ItemId, barracks->ItemId)),
            nullptr)
      << f.failure;
  EXPECT_EQ(f.First<HeroItem>(WARDEN)->Level(), 1);
  // The sample's levels cost gold, not hero experience: nothing comes back.
  EXPECT_EQ(f.Money(GOLD).Count(), gold - price);
}

TEST(HeroRules, EquipmentGoesOnAHeroOfItsClassAndMovesOffItsFormerPlaces) {
  using Equip = Items::HeroEquipEquipmentRequest;
  using Result = Shared::ArvMeta::Response<Equip::ResultCode>;
  using UnEquip = Items::HeroUnEquipEquipmentRequest;
  Testing::TempFolder dir;
  Fixture f(dir);
  HeroItem* warden = f.First<HeroItem>(WARDEN);
  ASSERT_NE(warden, nullptr);
  HeroItem& second = f.Another(*warden);
  auto* boots = f.First<BaseEquipmentItemClient>(BOOTS);
  auto* hat = f.First<BaseEquipmentItemClient>(HAT);
  ASSERT_NE(boots, nullptr);
  ASSERT_NE(hat, nullptr);
  auto& spareBoots = f.Another(*static_cast<Items::DefaultEquipmentItemClient*>(boots));
  const ItemID w = warden->ItemId;
  const ItemID s = second.ItemId;
  auto wears = [&](ItemID hero) { return f.ById<HeroItem>(hero)->Equipments; };

  const auto* on = f.Ask<Result>("Heroes.HeroEquip", Equip(w, boots->ItemId));
  ASSERT_NE(on, nullptr) << f.failure;
  EXPECT_EQ(on->Result, Equip::ResultCode::Ok);
  EXPECT_EQ(boots->EquippedOnHeroItemId, w);
  EXPECT_EQ(wears(w), std::vector<ItemID>{boots->ItemId});
  // Asked again: still one pair.
  ASSERT_NE(f.Ask<Result>("Heroes.HeroEquip", Equip(w, boots->ItemId)), nullptr);
  EXPECT_EQ(wears(w), std::vector<ItemID>{boots->ItemId});

  // The hat is the ranger class's: refused by class, nothing moves.
  const auto* wrong = f.Ask<Result>("Heroes.HeroEquip", Equip(w, hat->ItemId));
  ASSERT_NE(wrong, nullptr) << f.failure;
  EXPECT_EQ(wrong->Result, Equip::ResultCode::ClassNotMatch);
  EXPECT_FALSE(hat->EquippedOnHeroItemId.IsValid());
  EXPECT_EQ(wears(w), std::vector<ItemID>{boots->ItemId});

  // A second pair of shoes replaces the first, which is free again.
  ASSERT_NE(f.Ask<Result>("Heroes.HeroEquip", Equip(w, spareBoots.ItemId)), nullptr) << f.failure;
  EXPECT_EQ(wears(w), std::vector<ItemID>{spareBoots.ItemId});
  EXPECT_FALSE(boots->EquippedOnHeroItemId.IsValid());

  // Put on another hero, the pair leaves the first one.
  ASSERT_NE(f.Ask<Result>("Heroes.HeroEquip", Equip(s, spareBoots.ItemId)), nullptr) << f.failure;
  EXPECT_TRUE(wears(w).empty());
  EXPECT_EQ(wears(s), std::vector<ItemID>{spareBoots.ItemId});
  EXPECT_EQ(spareBoots.EquippedOnHeroItemId, s);

  // Off: free and worn by nobody; off again, or off a hero who does not
  // wear it, is refused.
  ASSERT_NE(f.Ask<Shared::ArvMeta::EmptyResponse>("Heroes.HeroUnEquip", UnEquip(s, spareBoots.ItemId)), nullptr)
      << f.failure;
  EXPECT_TRUE(wears(s).empty());
  EXPECT_FALSE(spareBoots.EquippedOnHeroItemId.IsValid());
  EXPECT_EQ(f.Ask<Shared::ArvMeta::EmptyResponse>("Heroes.HeroUnEquip", UnEquip(s, spareBoots.ItemId)), nullptr);
  EXPECT_NE(f.failure.find("wears no equipment"), std::string::npos) << f.failure;

  // A busy hero takes nothing on.
  f.ById<HeroItem>(w)->State = Items::HeroItemState::Mining;
  const auto* busy = f.Ask<Result>("Heroes.HeroEquip", Equip(w, boots->ItemId));
  ASSERT_NE(busy, nullptr) << f.failure;
  EXPECT_EQ(busy->Result, Equip::ResultCode::IsBusy);
  EXPECT_FALSE(boots->EquippedOnHeroItemId.IsValid());
}

TEST(HeroRules, APiecesLevelUpTakesItsLevelTablesPrice) {
  using LevelUp = Items::StartEquipmentLevelUpRequest;
  Testing::TempFolder dir;
  Fixture f(dir);
  auto* boots = f.First<BaseEquipmentItemClient>(BOOTS);
  const Yal::EquipmentItemDescription* d = nullptr;
  ASSERT_TRUE(Db().Equipments.TryGetValue(BOOTS, d));
  const int16_t level = boots->Level();
  const int32_t gold = f.Money(GOLD).Count();
  const int32_t price = PriceIn(d->Levels().At(size_t(level + 1)), GOLD);
  ASSERT_GT(price, 0);
  const auto* done = f.Ask<LevelUp::Response>("Equipment.StartEquipmentLevelUp", LevelUp(boots->ItemId));
  ASSERT_NE(done, nullptr) << f.failure;
  EXPECT_EQ(done->Result, LevelUp::ResultCode::OkCompleted);
  EXPECT_EQ(boots->Level(), level + 1);
  EXPECT_EQ(f.Money(GOLD).Count(), gold - price);
  // Without the gold: refused, the piece as it was.
  f.Money(GOLD).SetCount(0);
  EXPECT_EQ(f.Ask<LevelUp::Response>("Equipment.StartEquipmentLevelUp", LevelUp(boots->ItemId)), nullptr);
  EXPECT_EQ(boots->Level(), level + 1);
}

TEST(HeroRules, ABrokenDownPieceIsGoneAndItsRunesComeOutLoose) {
  using Deconstruct = Shared::Meta::Common::EquipmentDeconstructRequest;
  using Drop = Shared::ArvMeta::ItemsDropData;
  Testing::TempFolder dir;
  Fixture f(dir);
  auto* shirt = f.First<BaseEquipmentItemClient>(SHIRT);
  auto* boots = f.First<BaseEquipmentItemClient>(BOOTS);
  RuneClientItem* rune = f.First<RuneClientItem>(CIRCLE);
  const ItemID shirtId = shirt->ItemId;
  ASSERT_NE(f.Ask<Shared::ArvMeta::EmptyResponse>("Runes.InsertRune", Runes::InsertRuneRequest(shirtId, 0, rune->ItemId)),
            nullptr)
      << f.failure;
  // A worn piece refuses the whole request: the shirt stays too.
  HeroItem* warden = f.First<HeroItem>(WARDEN);
  ASSERT_NE(f.Ask<Shared::ArvMeta::Response<Items::HeroEquipEquipmentRequest::ResultCode>>(
                "Heroes.HeroEquip", Items::HeroEquipEquipmentRequest(warden->ItemId, boots->ItemId)),
            nullptr);
  EXPECT_EQ(f.Ask<Drop>("Equipment.DeconstructEquipment", Deconstruct({shirtId, boots->ItemId})), nullptr);
  EXPECT_NE(f.failure.find("is worn"), std::string::npos) << f.failure;
  ASSERT_NE(f.ById<BaseEquipmentItemClient>(shirtId), nullptr);

  // What its level's step gives when broken down.
  const Yal::EquipmentItemDescription* d = nullptr;
  ASSERT_TRUE(Db().Equipments.TryGetValue(SHIRT, d));
  const auto* step = dynamic_cast<const Yal::EquipmentItemLevel*>(d->Levels().At(size_t(shirt->Level())));
  size_t kinds = 0;
  if (step != nullptr && step->DeconstructDropItems != nullptr) {
    for (const auto& entry : step->DeconstructDropItems->Items) kinds += entry->Count > 0 ? 1 : 0;
  }
  const auto* drop = f.Ask<Drop>("Equipment.DeconstructEquipment", Deconstruct({shirtId}));
  ASSERT_NE(drop, nullptr) << f.failure;
  EXPECT_EQ(f.ById<BaseEquipmentItemClient>(shirtId), nullptr);
  EXPECT_FALSE(rune->InsertedToEquipId.has_value());
  EXPECT_EQ(drop->Items.size(), kinds);
}

TEST(HeroRules, ARuneGoesIntoASlotOfItsPerkAndOutAtItsExtractPrice) {
  using Insert = Runes::InsertRuneRequest;
  using Extract = Runes::ExtractRuneRequest;
  using Empty = Shared::ArvMeta::EmptyResponse;
  Testing::TempFolder dir;
  Fixture f(dir);
  auto* shirt = f.First<BaseEquipmentItemClient>(SHIRT);
  ASSERT_NE(shirt, nullptr);
  const std::vector<RuneClientItem*> circles = f.All<RuneClientItem>(CIRCLE);
  RuneClientItem* triangle = f.First<RuneClientItem>(TRIANGLE);
  ASSERT_GE(circles.size(), 2u);
  ASSERT_NE(triangle, nullptr);
  RuneClientItem& rune = *circles[0];

  // The shirt's two slots roll the circle first (no slot indices: roll 0).
  EXPECT_EQ(f.Ask<Empty>("Runes.InsertRune", Insert(shirt->ItemId, 0, triangle->ItemId)), nullptr);
  EXPECT_NE(f.failure.find("does not fit slot 0"), std::string::npos) << f.failure;
  EXPECT_EQ(f.Ask<Empty>("Runes.InsertRune", Insert(shirt->ItemId, 2, rune.ItemId)), nullptr);
  EXPECT_NE(f.failure.find("has no rune slot 2"), std::string::npos) << f.failure;
  EXPECT_FALSE(rune.InsertedToEquipId.has_value());

  ASSERT_NE(f.Ask<Empty>("Runes.InsertRune", Insert(shirt->ItemId, 0, rune.ItemId)), nullptr) << f.failure;
  EXPECT_EQ(rune.InsertedToEquipId, std::optional<ItemID>(shirt->ItemId));
  ASSERT_EQ(shirt->InsertedRunes.size(), 2u);
  EXPECT_EQ(shirt->InsertedRunes[0], std::optional<ItemID>(rune.ItemId));
  EXPECT_FALSE(shirt->InsertedRunes[1].has_value());
  // Not twice, and not into a slot that holds one.
  EXPECT_EQ(f.Ask<Empty>("Runes.InsertRune", Insert(shirt->ItemId, 1, rune.ItemId)), nullptr);
  EXPECT_EQ(f.Ask<Empty>("Runes.InsertRune", Insert(shirt->ItemId, 0, circles[1]->ItemId)), nullptr);
  EXPECT_NE(f.failure.find("holds rune"), std::string::npos) << f.failure;

  // Out: the extract price of its grade, in gems.
  const Yal::RuneDescription* d = nullptr;
  ASSERT_TRUE(Db().Runes.TryGetValue(CIRCLE, d));
  const Yal::RuneGradeDescription* grade = d->GetGrade(rune.Grade);
  ASSERT_NE(grade, nullptr);
  int32_t price = 0;
  for (const auto& entry : grade->ExtractPrice->Items()) price += entry->ItemDescId == GEMS ? entry->Count : 0;
  ASSERT_GT(price, 0);
  // Too few gems: refused, the rune stays.
  f.Money(GEMS).SetCount(price - 1);
  EXPECT_EQ(f.Ask<Empty>("Runes.ExtractRune", Extract(shirt->ItemId, 0)), nullptr);
  EXPECT_TRUE(rune.InsertedToEquipId.has_value());
  EXPECT_EQ(f.Money(GEMS).Count(), price - 1);
  f.Money(GEMS).SetCount(price + 3);
  ASSERT_NE(f.Ask<Empty>("Runes.ExtractRune", Extract(shirt->ItemId, 0)), nullptr) << f.failure;
  EXPECT_FALSE(rune.InsertedToEquipId.has_value());
  EXPECT_FALSE(shirt->InsertedRunes[0].has_value());
  EXPECT_EQ(f.Money(GEMS).Count(), 3);
  EXPECT_EQ(f.Ask<Empty>("Runes.ExtractRune", Extract(shirt->ItemId, 0)), nullptr);
  EXPECT_NE(f.failure.find("holds no rune"), std::string::npos) << f.failure;
}

TEST(HeroRules, FedRunesAreUsedUpForTheTargetsLevels) {
  using Feed = Runes::FeedRuneLevelFeedRequest;
  Testing::TempFolder dir;
  Fixture f(dir);
  const Yal::RuneDescription* d = nullptr;
  ASSERT_TRUE(Db().Runes.TryGetValue(CIRCLE, d));
  const Yal::RuneLevelsDescription* levels = nullptr;
  ASSERT_TRUE(Db().RuneLevels.TryGetValue(d->GetGrade(1)->Levels, levels));
  // The sample's circles at grade 1: levels 1, max/2, max, max.
  std::vector<RuneClientItem*> circles = f.All<RuneClientItem>(CIRCLE);
  ASSERT_EQ(circles.size(), 4u);
  RuneClientItem& target = *circles[0];
  RuneClientItem& food = *circles[1];
  ASSERT_LT(target.Level, food.Level);
  const ItemID foodId = food.ItemId;
  // The experience: the target's own and the food's level's feeding
  // experience; the levels it buys are the next levels' prices while
  // their sum stays within it.
  const int32_t foodLevel = food.Level;
  int64_t experience = int64_t(target.ExperienceCount) + levels->Levels[size_t(foodLevel)]->FeedingExperienceCount;
  int32_t level = target.Level;
  while (level < levels->MaxLevel() && levels->Levels[size_t(level + 1)]->LevelUpExperiencePrice <= experience) {
    experience -= levels->Levels[size_t(++level)]->LevelUpExperiencePrice;
  }
  ASSERT_GT(level, target.Level);
  ASSERT_LT(level, levels->MaxLevel());
  int32_t price = 0;
  for (const auto& entry : levels->Levels[size_t(foodLevel)]->FeedingPrice->Items()) {
    price += entry->ItemDescId == GOLD ? entry->Count : 0;
  }
  const int32_t gold = f.Money(GOLD).Count();

  // The target itself is no food.
  EXPECT_EQ(f.Ask<Shared::ArvMeta::EmptyResponse>("Runes.FeedRune", Feed(target.ItemId, {target.ItemId})), nullptr);
  ASSERT_NE(f.Ask<Shared::ArvMeta::EmptyResponse>("Runes.FeedRune", Feed(target.ItemId, {foodId})), nullptr)
      << f.failure;
  EXPECT_EQ(target.Level, level);
  EXPECT_EQ(target.ExperienceCount, experience);
  EXPECT_EQ(f.Money(GOLD).Count(), gold - price);
  EXPECT_EQ(f.ById<RuneClientItem>(foodId), nullptr);
  EXPECT_EQ(f.All<RuneClientItem>(CIRCLE).size(), 3u);
  // Food that is gone is refused.
  EXPECT_EQ(f.Ask<Shared::ArvMeta::EmptyResponse>("Runes.FeedRune", Feed(target.ItemId, {foodId})), nullptr);
}

TEST(HeroRules, TwoTopLevelRunesFuseIntoOneOfTheNextGradeInTheInsertedOnesSlot) {
  using Fuse = Runes::FuseRunesRequest;
  Testing::TempFolder dir;
  Fixture f(dir);
  const Yal::RuneDescription* d = nullptr;
  ASSERT_TRUE(Db().Runes.TryGetValue(CIRCLE, d));
  // Grade 0 always fuses (its failure weight is 0).
  ASSERT_EQ(d->GetGrade(0)->FailFuseWeight, 0);
  std::vector<RuneClientItem*> circles = f.All<RuneClientItem>(CIRCLE);
  ASSERT_EQ(circles.size(), 4u);
  RuneClientItem& a = *circles[2];
  RuneClientItem& b = *circles[3];
  RuneClientItem& low = *circles[0];
  for (RuneClientItem* r : {&a, &b, &low}) r->Grade = 0;
  const ItemID aId = a.ItemId;
  const ItemID bId = b.ItemId;
  auto* shirt = f.First<BaseEquipmentItemClient>(SHIRT);
  ASSERT_NE(f.Ask<Shared::ArvMeta::EmptyResponse>("Runes.InsertRune", Runes::InsertRuneRequest(shirt->ItemId, 1, bId)),
            nullptr)
      << f.failure;
  int32_t price = 0;
  for (const auto& entry : d->GetGrade(0)->FusePrice->Items()) price += entry->ItemDescId == GOLD ? entry->Count : 0;
  const int32_t gold = f.Money(GOLD).Count();

  // A rune below its top level does not fuse.
  EXPECT_EQ(f.Ask<Fuse::Response>("Runes.FuseRunes", Fuse(aId, low.ItemId)), nullptr);
  EXPECT_NE(f.failure.find("below its highest level"), std::string::npos) << f.failure;
  EXPECT_EQ(f.Money(GOLD).Count(), gold);

  const auto* fused = f.Ask<Fuse::Response>("Runes.FuseRunes", Fuse(aId, bId));
  ASSERT_NE(fused, nullptr) << f.failure;
  ASSERT_TRUE(fused->Success);
  ASSERT_TRUE(fused->NewRuneId.has_value());
  auto* made = f.ById<RuneClientItem>(*fused->NewRuneId);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->DescId, CIRCLE);
  EXPECT_EQ(made->Grade, 1);
  EXPECT_EQ(made->Level, 1);
  EXPECT_EQ(made->InsertedToEquipId, std::optional<ItemID>(shirt->ItemId));
  EXPECT_EQ(shirt->InsertedRunes[1], std::optional<ItemID>(made->ItemId));
  EXPECT_EQ(f.ById<RuneClientItem>(aId), nullptr);
  EXPECT_EQ(f.ById<RuneClientItem>(bId), nullptr);
  EXPECT_EQ(f.Money(GOLD).Count(), gold - price);
}

}  // namespace
