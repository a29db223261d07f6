// The announcements of stored items over the kinds database (MetaKinds.h):
// the red diamond 32 shows lines 1 and 3 and points to event 35, the
// battle-pass marker 41 has one text line and a name and belongs to the
// battle pass of event 40. Each case stores one item in a state of the
// application and sees what opens at once and what at the next lobby start.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/database/Items.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"

namespace {

using namespace ArvMeta::Inventory;
using Testing::App::MetaRig;
using State = Client::CoreLoop::CoreLoopState;
using Lines = std::vector<std::string>;
namespace Yal = Shared::CommonData::Yal;
namespace Kind = Shared::CommonData;

// Each call builds a new container from the shared kinds set and fills in the presentation fields
// the expected lines below are made of. Items and events are picked by dynamic type, so a
// description of another class stays as the kinds set made it. The caller gets ownership and hands
// it on to UseDatabase, which is why every test makes its own.
std::unique_ptr<Yal::ItemsDataContainer> AnnouncedContainer() {
  auto c = MetaTesting::KindsContainer();
  for (auto& item : c->Items) {
    if (auto* diamond = dynamic_cast<Yal::RedDiamond::RedDiamondItemDescription*>(item.get())) {
      diamond->SetIcon("icons/red");
      diamond->Visual = std::make_unique<Yal::RedDiamond::RedDiamondVisualDescription>();
      diamond->Visual->ShowTextLine1 = true;
      diamond->Visual->TextLine1 = "rd.1";
      diamond->Visual->TextLine2 = "rd.2";  // set, but not shown
      diamond->Visual->ShowTextLine3 = true;
      diamond->Visual->TextLine3 = "rd.3";
      // This is the event that the close callback asks for. The test of the closed presentation
      // expects "event-desc 35" from it.
      diamond->Visual->TargetEvent = 35;
    }
    if (auto* dummy = dynamic_cast<Yal::DummyItemDescription*>(item.get())) {
      dummy->SetIcon("icons/pass");
      dummy->TextLines = {"bp.a"};
      // The name comes out as the second text of the marker's line, after bp.a; the other text of
      // the item is left absent.
      Yal::ItemBaseDescriptionAccess::SetTexts(*dummy, "bp.name", std::nullopt);
    }
  }
  for (auto& data : c->GameEventDescriptionDatas) {
    // This id ties the pass event to marker 41. The rows "marker with its pass" and "marker
    // without its pass" differ by whether the player holds that event.
    if (auto* pass = dynamic_cast<Yal::BattlePassGameEventDescriptionData*>(data.get())) pass->BattlePassItemDescId = 41;
  }
  return c;
}

// The item of that kind of MetaKinds' set, its id 100 + kind.
std::unique_ptr<Item> OfKind(uint8_t kind) {
  // The returned set is a temporary, but the range-for keeps it alive until the loop ends, so
  // moving one element out is valid. The rest of the set is destroyed on return.
  for (auto& item : MetaTesting::OneOfEachKind(1)) {
    if (item->ItemDescType() != kind) continue;
    item->ItemId = ItemID(100 + kind);
    // The move has to be written out, because item is a reference into the set and not a local
    // variable that return would move by itself.
    return std::move(item);
  }
  // A kind that the set lacks gives null. The callers don't check for it, so a new case must use a
  // kind that OneOfEachKind makes.
  return nullptr;
}

// Sends one item through the inventory's normal update path as a batch of one, either as an add or
// as an update. It takes over the item and keeps just a reference to the rig, so it must not
// outlive that rig.
struct Store {
  MetaRig& rig;
  void operator()(std::unique_ptr<Item> item, bool add) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    batch.push_back(add ? ItemUpdateContainer::Add(std::move(item)) : ItemUpdateContainer::Update(std::move(item)));
    rig.Inventory().OnItemsUpdated(batch);
  }
};

// Each row is checked in two phases: what the store opens at once, and what
// ProcessLobbyStartActions opens afterwards. An announcement that is dropped shows up as two empty
// lists, one that is postponed as an empty list followed by a filled one.
TEST(Announcements, EachKindOpensAtOnceOrWaitsForTheLobbyAsTheStateSays) {
  struct Case {
    const char* name;
    uint8_t kind;
    bool silent;
    State state;
    bool lobbyLoadedOnce;
    Lines now;
    Lines atLobby;
    bool ownPass = false;
  };
  // The slots of the line are fixed, so a text that isn't shown leaves its slot empty: rd.2 would
  // stand between rd.1 and rd.3.
  const std::string diamond = "new-item icons/red | <rd.1> |  | <rd.3> |  | on-close";
  const std::string pass = "new-item icons/pass | <bp.a> | <bp.name> |  |  | on-close";
  // Silent items stored while connecting part ways by kind: a hero, weapon or ship is dropped
  // before the first lobby, while a skin, a red diamond or a marker with its pass waits for the
  // lobby. A weapon waits when it comes in battle and is dropped when it comes after battle. A
  // ship waits in the lobby state as long as the lobby has not loaded.
  const Case cases[] = {
      {"hero before the first lobby", Kind::ItemType::HeroId, true, State::MetaServerConnect, false, {}, {}},
      {"hero once the lobby ran", Kind::ItemType::HeroId, true, State::MetaServerConnect, true, {"new-hero 101"}, {}},
      {"weapon while connecting", Kind::ItemType::WeaponId, true, State::MetaServerConnect, false, {}, {}},
      {"weapon in battle", Kind::ItemType::WeaponId, true, State::Battle, true, {}, {"new-weapon 103"}},
      {"weapon after battle", Kind::ItemType::WeaponId, true, State::AfterBattle, true, {}, {}},
      {"weapon in the lobby", Kind::ItemType::WeaponId, false, State::ArvLobby, true, {"new-weapon 103"}, {}},
      {"ship while connecting", Kind::ItemType::ShipId, true, State::MetaServerConnect, false, {}, {}},
      {"ship in the lobby state", Kind::ItemType::ShipId, true, State::ArvLobby, false, {}, {"new-ship 20"}},
      {"skin while connecting", Kind::ItemType::HeroSkinId, true, State::MetaServerConnect, false, {}, {"new-skin 37"}},
      {"skin in the lobby", Kind::ItemType::HeroSkinId, false, State::ArvLobby, true, {"new-skin 37"}, {}},
      {"red diamond while connecting", Kind::ItemType::RedDiamondId, true, State::MetaServerConnect, false, {}, {diamond}},
      {"marker without its pass", Kind::ItemType::DummyId, false, State::ArvLobby, true, {}, {}},
      {"marker with its pass", Kind::ItemType::DummyId, true, State::MetaServerConnect, false, {}, {pass, "close 123"}, true},
  };
  for (const Case& c : cases) {
    // A new rig for each row keeps owned items and postponed actions of one row out of the next.
    MetaRig rig;
    ASSERT_TRUE(rig.UseDatabase(AnnouncedContainer()));
    Store store{rig};
    if (c.ownPass) {
      // The pass is stored before the row's state and silence are set, and the recorded lines are
      // cleared afterwards, so whatever this step shows does not count.
      rig.Inventory().silent = false;
      store(OfKind(Kind::ItemType::BattlePassGameEventId), true);
    }
    rig.Data().CurrentState = c.state;
    rig.Data().isLobbyLoadedOnce = c.lobbyLoadedOnce;
    rig.Inventory().silent = c.silent;
    rig.Screens().Lines.clear();
    store(OfKind(c.kind), true);
    EXPECT_EQ(rig.Screens().Lines, c.now) << c.name;
    // Without this clear, a line that opened at once would be counted again as one from the lobby
    // start.
    rig.Screens().Lines.clear();
    rig.Data().ProcessLobbyStartActions();
    EXPECT_EQ(rig.Screens().Lines, c.atLobby) << c.name;
    // Updates of an owned item are no news.
    if (c.kind != Kind::ItemType::HeroId) {
      // Silence is lifted here so that the empty list is due to the update itself and not to a
      // silent inventory.
      rig.Inventory().silent = false;
      rig.Screens().Lines.clear();
      store(OfKind(c.kind), false);
      EXPECT_EQ(rig.Screens().Lines, Lines{}) << c.name;
    }
  }
}

// The callback looks for the event when it is called, not when the presentation is made: it first
// does nothing, and then opens event 35 once that is stored. The lines are not cleared between the
// two, so the last check also shows that storing the event adds no line of its own.
TEST(Announcements, TheClosedPresentationOpensItsEventOnlyWhileThePlayerHoldsIt) {
  MetaRig rig;
  ASSERT_TRUE(rig.UseDatabase(AnnouncedContainer()));
  Store store{rig};
  rig.Inventory().silent = false;
  store(OfKind(Kind::ItemType::RedDiamondId), true);
  // Both parts are asserted because the calls below go through them; going on without a
  // presentation or a callback would break the test run instead of failing one test.
  ASSERT_TRUE(rig.Screens().LastNewItem && rig.Screens().LastNewItem->OnClose);
  rig.Screens().Lines.clear();
  rig.Screens().LastNewItem->OnClose();
  EXPECT_TRUE(rig.Screens().Lines.empty());
  store(OfKind(Kind::ItemType::QuestGameEventId), true);  // event 35, active
  rig.Screens().LastNewItem->OnClose();
  EXPECT_EQ(rig.Screens().Lines, Lines{"event-desc 35"});
}

// The item is stored at grade 1 and level 1, then again under the same id with the row's values,
// and each value that rose gives a line, the grade first. A hero going to grade 2 and level 3
// gives both lines, one going to 2 and 1 gives just the grade, and 0 and 0 or 1 and 1 give none.
TEST(Announcements, AReturningHeroOrWeaponShowsItsGradeAndLevelRises) {
  struct Case {
    const char* name;
    uint8_t kind;
    bool add;
    int16_t grade, level;
    bool offline;
    Lines expect;
  };
  const Case cases[] = {
      {"hero grade and level", Kind::ItemType::HeroId, false, 2, 3, false, {"hero-grade 101", "level-up 101"}},
      {"hero added over itself", Kind::ItemType::HeroId, true, 2, 1, false, {"hero-grade 101"}},
      {"hero lower", Kind::ItemType::HeroId, false, 0, 0, false, {}},
      {"hero equal", Kind::ItemType::HeroId, false, 1, 1, false, {}},
      {"weapon level", Kind::ItemType::WeaponId, false, 1, 4, false, {"level-up 103"}},
      {"weapon grade and level", Kind::ItemType::WeaponId, false, 3, 4, false, {"grade-up 103", "level-up 103"}},
      {"weapon offline", Kind::ItemType::WeaponId, false, 3, 4, true, {}},
  };
  for (const Case& c : cases) {
    MetaRig rig;
    ASSERT_TRUE(rig.UseDatabase(AnnouncedContainer()));
    // The configuration is shared by the whole process, so it is set back to false below, before
    // the expectation, and later tests don't inherit the offline mode.
    Client::YALGameConfig::Data().offlineMode = c.offline;
    Store store{rig};
    rig.Inventory().silent = false;
    auto first = OfKind(c.kind);
    if (auto* hero = dynamic_cast<HeroItem*>(first.get())) {
      hero->SetGrade(1);
      hero->SetLevel(1);
    }
    if (auto* weapon = dynamic_cast<WeaponItem*>(first.get())) {
      weapon->SetGrade(1);
      weapon->SetLevel(1);
    }
    store(std::move(first), false);
    // Drops whatever the first store showed, so that the list holds only the lines of the return.
    rig.Screens().Lines.clear();
    auto again = OfKind(c.kind);
    if (auto* hero = dynamic_cast<HeroItem*>(again.get())) {
      hero->SetGrade(c.grade);
      hero->SetLevel(c.level);
    }
    if (auto* weapon = dynamic_cast<WeaponItem*>(again.get())) {
      weapon->SetGrade(c.grade);
      weapon->SetLevel(c.level);
    }
    store(std::move(again), c.add);
    Client::YALGameConfig::Data().offlineMode = false;
    EXPECT_EQ(rig.Screens().Lines, c.expect) << c.name;
  }
}

TEST(Announcements, ASecondWeaponOfAnOwnedDescriptionIsNotPresented) {
  MetaRig rig;
  ASSERT_TRUE(rig.UseDatabase(AnnouncedContainer()));
  Store store{rig};
  rig.Inventory().silent = false;
  store(OfKind(Kind::ItemType::WeaponId), true);
  auto second = OfKind(Kind::ItemType::WeaponId);
  // A different item id makes this a second weapon of the same description; with the id unchanged
  // it would be the first one coming back. The lines are never cleared, so the single entry shows
  // that the first weapon was presented and the second was not.
  second->ItemId = ItemID(200);
  store(std::move(second), true);
  EXPECT_EQ(rig.Screens().Lines, Lines{"new-weapon 103"});
}

// The first row meets all three conditions, and each other row changes exactly one of them:
// silence, tutorial or reshuffling. So each condition is shown to prevent the closing by itself.
TEST(Announcements, ARearrangingArenaClosesItsScreensOutsideSilentUpdatesAndTheTutorial) {
  struct Case {
    bool silent;
    bool tutorial;
    bool reshuffling;
    bool closes;
  };
  const Case cases[] = {{false, false, true, true}, {true, false, true, false}, {false, true, true, false},
                        {false, false, false, false}};
  for (const Case& c : cases) {
    MetaRig rig;
    ASSERT_TRUE(rig.UseDatabase(AnnouncedContainer()));
    Store store{rig};
    rig.Inventory().silent = c.silent;
    rig.Screens().TutorialRunning = c.tutorial;
    // Gives the closing a window to act on; its number returns in "close! 91", which must come
    // before the alert.
    rig.Screens().OpenWindows = {91};
    auto arena = OfKind(Kind::ItemType::AsyncPvpArenaBuildingId);
    // The cast to a reference throws on a wrong type, so an arena of another class fails the test
    // here.
    dynamic_cast<Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient&>(*arena).Reshuffling = c.reshuffling;
    store(std::move(arena), false);
    const Lines closed = {"close! 91",
                          "alert <window/pvp_rearrange_in_progress_header> | <window/pvp_rearrange_in_progress_text> | "
                          "<button/ok>"};
    EXPECT_EQ(rig.Screens().Lines, c.closes ? closed : Lines{}) << c.silent << c.tutorial << c.reshuffling;
  }
}

// The diamond is stored silently, so its presentation waits, and its description is looked up
// again when the lobby starts. By then the database no longer has id 32, and the result must be a
// log line and no screen.
TEST(Announcements, ARedDiamondWithoutItsDescriptionIsLoggedAndShowsNothing) {
  MetaRig rig;
  ASSERT_TRUE(rig.UseDatabase(AnnouncedContainer()));
  Store store{rig};
  rig.Inventory().silent = true;
  store(OfKind(Kind::ItemType::RedDiamondId), true);
  // The next database lacks the description by the time the lobby starts.
  ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer()));
  auto c = MetaTesting::KindsContainer();
  std::erase_if(c->Items, [](const auto& item) { return item->Id == 32; });
  ASSERT_TRUE(rig.UseDatabase(std::move(c)));
  Testing::LogCapture log;
  rig.Screens().Lines.clear();
  rig.Data().ProcessLobbyStartActions();
  EXPECT_TRUE(rig.Screens().Lines.empty());
  bool logged = false;
  for (const std::string& line : log.Formatted()) {
    // The search is for a part of the line, so what the formatted text has around the message does
    // not matter.
    logged = logged || line.find("ShowRedDiamond(itemDescriptionId=32) itemDescription is null") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

}  // namespace
