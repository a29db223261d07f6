// Personal offers: the rules of view marks and auto show against the
// inventory, then the strip and the popups through the UI rig. Offers are
// our own, of the sample's offer description 129.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/OffersExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/OfferModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"

using ArvMeta::OffersExtensions;
using ArvMeta::Inventory::ItemUpdateContainer;
using Testing::App::MetaRig;
namespace Offers = Shared::Meta::Common::Offers;
using Offers::OfferClientItem;
using Status = OfferClientItem::OfferStatus;
using ItemID = Shared::ArvMeta::Items::ItemID;

namespace {

constexpr int16_t OFFER_DESC = 129;
// 2026-12-31 12:00:00 as local seconds since 1970.
constexpr int32_t NOON = 1798718400;

struct OfferSpec {
  int32_t id = 1;
  int16_t type = 1;
  Status status = Status::Active;
  uint32_t timeOut = 0;
  int32_t repeat = 0;
  std::vector<std::string> tags;
  uint8_t templateId = Offers::VisualTemplates::Generic;
  int32_t expire = 0;
};

std::unique_ptr<OfferClientItem> MakeOffer(const OfferSpec& s) {
  auto look = std::make_unique<Offers::VisualTemplateClient>();
  look->TemplateId = s.templateId;
  auto texts = std::make_unique<Shared::Meta::Common::LocalizationsClient>();
  auto offer = std::make_unique<OfferClientItem>(ItemID(s.id), OFFER_DESC, s.type, s.status, s.expire, std::move(look),
                                                 std::move(texts), std::vector<std::unique_ptr<Offers::OfferStageClient>>{},
                                                 s.timeOut, s.repeat, s.tags);
  return offer;
}

void Put(MetaRig& rig, std::unique_ptr<OfferClientItem> offer) {
  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  batch.push_back(ItemUpdateContainer::Update(std::move(offer)));
  rig.Inventory().OnItemsUpdated(batch);
}

void Remove(MetaRig& rig, int32_t id) {
  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  batch.push_back(ItemUpdateContainer::Delete(ItemID(id)));
  rig.Inventory().OnItemsUpdated(batch);
}

const OfferClientItem& Held(MetaRig& rig, int32_t id) { return **rig.Inventory().Offers.TryGet(ItemID(id)); }

// The local clock the marks read, set in seconds since 1970.
struct MarkClock {
  int32_t seconds = NOON;
  MarkClock() {
    OffersExtensions::SetLocalClock([this] {
      return Shared::DateTime(Shared::DateTime::UnixEpochTicks + int64_t(seconds) * Shared::SystemTimeSpan::TicksPerSecond,
                              Shared::DateTimeKind::Local);
    });
  }
  ~MarkClock() { OffersExtensions::SetLocalClock(nullptr); }
};

struct OffersRig {
  MetaRig rig;
  MarkClock clock;
  OffersRig() {
    OffersExtensions::Forget();
    EXPECT_TRUE(rig.LoadSample());
  }
  ~OffersRig() { OffersExtensions::Forget(); }
};

}  // namespace

TEST(OffersRules, ViewKeysFoldTheRenewalIntoTheTopByte) {
  struct Case {
    int32_t id;
    int32_t repeat;
    int32_t key;
    int32_t idOfKey;
  };
  const Case cases[] = {
      {5, 0, 5, 5},
      {5, 1, 0x01000005, 5},
      // Only the repeat count's low byte survives.
      {5, 0x102, 0x02000005, 5},
      // The id keeps its low 24 bits.
      {0x12345678, 3, 0x03345678, 0x345678},
      {0x00FFFFFF, 0xFF, int32_t(0xFFFFFFFFu), 0xFFFFFF},
      // A negative id loses its sign bits.
      {-1, 0, 0x00FFFFFF, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    const int32_t key = OffersExtensions::GetKeyForView(ItemID(c.id), c.repeat);
    EXPECT_EQ(key, c.key) << c.id << " " << c.repeat;
    EXPECT_EQ(OffersExtensions::GetIdFromKeyForView(key), ItemID(c.idOfKey)) << c.id;
  }
}

TEST(OffersRules, PopupWindowByTemplate) {
  const std::pair<uint8_t, std::optional<int32_t>> cases[] = {
      {0, 74}, {1, 73}, {2, 79}, {3, 72}, {4, 145}, {5, 144}, {6, std::nullopt}, {255, std::nullopt}};
  for (const auto& [templateId, window] : cases) EXPECT_EQ(OffersExtensions::WindowIdOf(templateId), window) << int(templateId);
}

TEST(OffersRules, MarkTimeIsLocalSecondsReadAsUtc) {
  OffersRig o;
  EXPECT_EQ(OffersExtensions::CurrentMarkTime(), NOON);
  OffersExtensions::SetLocalClock([] {
    // Fractions of a second are dropped.
    return Shared::DateTime(2027, 1, 1, 0, 0, 1, 999, Shared::DateTimeKind::Local);
  });
  EXPECT_EQ(OffersExtensions::CurrentMarkTime(), 1798761601);
}

// Shown once without a time-out; with one, only after more than the
// time-out has passed since the mark; never type 92.
TEST(OffersRules, AutoShowTestByMarkAndTimeOut) {
  OffersRig o;
  Put(o.rig, MakeOffer({.id = 1}));
  Put(o.rig, MakeOffer({.id = 2, .timeOut = 3600}));
  Put(o.rig, MakeOffer({.id = 3, .type = 92}));
  const OfferClientItem& once = Held(o.rig, 1);
  const OfferClientItem& hourly = Held(o.rig, 2);
  EXPECT_TRUE(OffersExtensions::IsNeedToAutoShow(once));
  EXPECT_TRUE(OffersExtensions::IsNeedToAutoShow(hourly));
  EXPECT_FALSE(OffersExtensions::IsNeedToAutoShow(Held(o.rig, 3)));

  OffersExtensions::MarkAsViewed(once);
  OffersExtensions::MarkAsViewed(hourly);
  o.clock.seconds += 100000;
  EXPECT_FALSE(OffersExtensions::IsNeedToAutoShow(once));
  o.clock.seconds = NOON + 3600;
  EXPECT_FALSE(OffersExtensions::IsNeedToAutoShow(hourly));
  o.clock.seconds = NOON + 3601;
  EXPECT_TRUE(OffersExtensions::IsNeedToAutoShow(hourly));
  // A clock set back before the mark: the difference is negative.
  o.clock.seconds = NOON - 10;
  EXPECT_FALSE(OffersExtensions::IsNeedToAutoShow(hourly));

  // Renewed: a new key, not yet seen.
  Put(o.rig, MakeOffer({.id = 1, .repeat = 1}));
  EXPECT_TRUE(OffersExtensions::IsNeedToAutoShow(Held(o.rig, 1)));
}

TEST(OffersRules, MarkingDropsMarksOfOffersGoneAndSavesJson) {
  OffersRig o;
  Put(o.rig, MakeOffer({.id = 1}));
  Put(o.rig, MakeOffer({.id = 2}));
  OffersExtensions::MarkAsViewed(Held(o.rig, 1));
  OffersExtensions::MarkAsViewed(Held(o.rig, 2));
  EXPECT_EQ(Platform::Prefs::Preferences().GetString("ViewedOffers", ""),
            "{\"records\":[{\"id\":1,\"value\":1798718400},{\"id\":2,\"value\":1798718400}]}");
  Remove(o.rig, 1);
  o.clock.seconds = NOON + 5;
  OffersExtensions::MarkAsViewed(Held(o.rig, 2));
  EXPECT_EQ(Platform::Prefs::Preferences().GetString("ViewedOffers", ""),
            "{\"records\":[{\"id\":2,\"value\":1798718405}]}");
  // Loaded again from the preferences, the mark holds.
  OffersExtensions::Forget();
  EXPECT_FALSE(OffersExtensions::IsNeedToAutoShow(Held(o.rig, 2)));
}

TEST(OffersRules, TwoOffersAgreeingInTheLowBitsShareOneMark) {
  OffersRig o;
  Put(o.rig, MakeOffer({.id = 7}));
  Put(o.rig, MakeOffer({.id = 0x01000007}));
  OffersExtensions::MarkAsViewed(Held(o.rig, 7));
  EXPECT_FALSE(OffersExtensions::IsNeedToAutoShow(Held(o.rig, 0x01000007)));
}

TEST(OffersRules, CorruptMarksGiveEmpty) {
  OffersRig o;
  Platform::Prefs::Preferences().SetString("ViewedOffers", "{\"records\":[{\"id\":");
  Put(o.rig, MakeOffer({.id = 1}));
  Testing::LogCapture log;
  EXPECT_TRUE(OffersExtensions::IsNeedToAutoShow(Held(o.rig, 1)));
  EXPECT_TRUE(OffersExtensions::ViewedOffers().Records().empty());
}

TEST(OffersRules, FirstActiveOfferByExactTag) {
  OffersRig o;
  Put(o.rig, MakeOffer({.id = 1, .status = Status::Expired, .tags = {"gold"}}));
  Put(o.rig, MakeOffer({.id = 2, .tags = {"golden", "gems"}}));
  Put(o.rig, MakeOffer({.id = 3, .tags = {"gems", "gold"}}));
  Put(o.rig, MakeOffer({.id = 4}));
  const auto& offers = o.rig.Inventory().Offers;
  struct Case {
    std::string tag;
    int32_t id;
  };
  for (const Case& c : {Case{"gold", 3}, Case{"gems", 2}, Case{"gol", 0}, Case{"", 0}, Case{"none", 0}}) {
    const OfferClientItem* found = OffersExtensions::TryGetFirstOfferByTag(offers, c.tag);
    EXPECT_EQ(found != nullptr ? found->ItemId.SerializeTo() : 0, c.id) << c.tag;
  }
}

TEST(OffersRules, DropItemByStageAndIndex) {
  OffersRig o;
  auto offer = MakeOffer({.id = 1});
  for (int16_t stage = 0; stage < 2; ++stage) {
    auto s = std::make_unique<Offers::OfferStageClient>();
    s->StageId = stage;
    s->Content = std::make_unique<Shared::CommonData::Yal::DropItems>();
    s->Content->Items.push_back(std::make_unique<Shared::CommonData::Yal::DropItem>(13, 100 + stage));
    s->Content->Items.push_back(std::make_unique<Shared::CommonData::Yal::DropItem>(51, 10 + stage));
    offer->Stages.push_back(std::move(s));
  }
  // A stage without content.
  offer->Stages.push_back(std::make_unique<Offers::OfferStageClient>());
  struct Case {
    int32_t stage, item, count;
  };
  for (const Case& c : {Case{0, 0, 100}, Case{0, 1, 10}, Case{1, 0, 101}, Case{1, 1, 11}, Case{0, 2, -1},
                        Case{2, 0, -1}, Case{3, 0, -1}, Case{-1, 0, -1}, Case{0, -1, -1}}) {
    const auto* drop = OffersExtensions::TryGetDropItem(*offer, c.stage, c.item);
    EXPECT_EQ(drop != nullptr ? drop->Count : -1, c.count) << c.stage << "," << c.item;
  }
  EXPECT_EQ(OffersExtensions::TryGetDropItem(*MakeOffer({}), 0, 0), nullptr);
}

// The first active offer that wants showing, in the inventory's order;
// nothing while the tutorial runs.
TEST(OffersRules, AutoShowPicksOneAndHoldsBackDuringTheTutorial) {
  OffersRig o;
  Put(o.rig, MakeOffer({.id = 1, .type = 92}));
  Put(o.rig, MakeOffer({.id = 2, .status = Status::Accepted}));
  Put(o.rig, MakeOffer({.id = 3}));
  Put(o.rig, MakeOffer({.id = 4}));
  o.rig.Screens().TutorialRunning = true;
  OffersExtensions::AutoShow();
  EXPECT_TRUE(o.rig.Screens().Lines.empty());
  o.rig.Screens().TutorialRunning = false;
  OffersExtensions::AutoShow();
  ASSERT_EQ(o.rig.Screens().Lines, std::vector<std::string>{"offer 3"});
  OffersExtensions::MarkAsViewed(Held(o.rig, 3));
  OffersExtensions::AutoShow();
  EXPECT_EQ(o.rig.Screens().Lines.back(), "offer 4");
  OffersExtensions::MarkAsViewed(Held(o.rig, 4));
  o.rig.Screens().Lines.clear();
  OffersExtensions::AutoShow();
  EXPECT_TRUE(o.rig.Screens().Lines.empty());
}
