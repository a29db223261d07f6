// Personal offers: the rules of view marks and auto show against the
// inventory, then the strip and the popups through the UI rig. Offers are
// our own, of the sample's offer description 129.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/OffersExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/store/OfferWindows.h"
#include "core/time/UnixTime.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/OfferModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "client/app/network/MetaProtocol.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using ArvMeta::OffersExtensions;
using ArvMeta::Inventory::ItemUpdateContainer;
using Testing::App::MetaRig;
using Testing::Ui::UiRig;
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
  OfferClientItem::OfferStatus status = OfferClientItem::OfferStatus::Active;
  uint32_t timeOut = 0;
  int32_t repeat = 0;
  std::vector<std::string> tags;
  uint8_t templateId = Offers::VisualTemplates::Generic;
  int32_t expire = 0;
  int16_t stages = 0;
  int32_t items = 0;
  // Coins the first stage asks; 0: free.
  int32_t price = 0;
  OfferSpec& Id(int32_t v) { id = v; return *this; }
  OfferSpec& Type(int16_t v) { type = v; return *this; }
  OfferSpec& Status(OfferClientItem::OfferStatus v) { status = v; return *this; }
  OfferSpec& TimeOut(uint32_t v) { timeOut = v; return *this; }
  OfferSpec& Repeat(int32_t v) { repeat = v; return *this; }
  OfferSpec& Tags(std::vector<std::string> v) { tags = std::move(v); return *this; }
  OfferSpec& TemplateId(uint8_t v) { templateId = v; return *this; }
  OfferSpec& Expire(int32_t v) { expire = v; return *this; }
  OfferSpec& Stages(int16_t v) { stages = v; return *this; }
  OfferSpec& Items(int32_t v) { items = v; return *this; }
  OfferSpec& Price(int32_t v) { price = v; return *this; }
};

std::unique_ptr<OfferClientItem> MakeOffer(const OfferSpec& s) {
  auto look = std::make_unique<Offers::VisualTemplateClient>();
  look->TemplateId = s.templateId;
  look->TitleColor = 0xFF0000FFu;
  look->BorderColor1 = 0x00FF00FFu;
  look->BorderColor2 = 0x0000FFFFu;
  look->GradientColor1 = 0x000000FFu;
  look->GradientColor2 = 0xFFFFFFFFu;
  look->GradientAngle = 90.0f;
  auto texts = std::make_unique<Shared::Meta::Common::LocalizationsClient>();
  texts->DefaultLocalizationCode = "en";
  auto en = std::make_unique<Shared::Meta::Common::LocalizationsClient::LanguageLocalization>();
  en->LanguageCode = "en";
  en->Localizations.Add("title", "Offer " + std::to_string(s.id));
  en->Localizations.Add("stage", "Stage title");
  if (s.type == 7) en->Localizations.Add("type", "Hot");
  texts->LanguagesLocalizations.push_back(std::move(en));
  std::vector<std::unique_ptr<Offers::OfferStageClient>> stages;
  for (int16_t i = 0; i < s.stages; ++i) {
    auto stage = std::make_unique<Offers::OfferStageClient>();
    stage->StageId = int16_t(10 + i);
    stage->Content = std::make_unique<Shared::CommonData::Yal::DropItems>();
    stage->Content->Items.push_back(std::make_unique<Shared::CommonData::Yal::DropItem>(13, 100 * (i + 1)));
    stage->Price = std::make_unique<Offers::OfferPrice>();
    stage->Price->ItemWithCounts = std::make_unique<Shared::CommonData::Yal::Price>();
    if (i == 0 && s.price > 0) stage->Price->ItemWithCounts->Add(13, s.price);
    stages.push_back(std::move(stage));
    auto lookStage = std::make_unique<Offers::VisualStageTemplateClient>();
    lookStage->StageId = int16_t(10 + i);
    lookStage->Discount = i == 0 ? 30.0f : 0.0f;
    lookStage->Benefit = i == 2 ? 5 : 0;
    lookStage->TitleKey = "stage";
    lookStage->BackColorMiddle = 0x102030FFu;
    look->Stages.push_back(std::move(lookStage));
  }
  for (int32_t i = 0; i < s.items; ++i) {
    auto item = std::make_unique<Offers::VisualItemTemplateClient>();
    item->ItemWithCount = std::make_unique<Shared::CommonData::Yal::ItemWithCount>(13, i + 1);
    look->Items.push_back(std::move(item));
  }
  auto offer = std::make_unique<OfferClientItem>(ItemID(s.id), OFFER_DESC, s.type, s.status, s.expire, std::move(look),
                                                 std::move(texts), std::move(stages),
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
  Put(o.rig, MakeOffer(OfferSpec().Id(1)));
  Put(o.rig, MakeOffer(OfferSpec().Id(2).TimeOut(3600)));
  Put(o.rig, MakeOffer(OfferSpec().Id(3).Type(92)));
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
  Put(o.rig, MakeOffer(OfferSpec().Id(1).Repeat(1)));
  EXPECT_TRUE(OffersExtensions::IsNeedToAutoShow(Held(o.rig, 1)));
}

TEST(OffersRules, MarkingDropsMarksOfOffersGoneAndSavesJson) {
  OffersRig o;
  Put(o.rig, MakeOffer(OfferSpec().Id(1)));
  Put(o.rig, MakeOffer(OfferSpec().Id(2)));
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
  Put(o.rig, MakeOffer(OfferSpec().Id(7)));
  Put(o.rig, MakeOffer(OfferSpec().Id(0x01000007)));
  OffersExtensions::MarkAsViewed(Held(o.rig, 7));
  EXPECT_FALSE(OffersExtensions::IsNeedToAutoShow(Held(o.rig, 0x01000007)));
}

TEST(OffersRules, CorruptMarksGiveEmpty) {
  OffersRig o;
  Platform::Prefs::Preferences().SetString("ViewedOffers", "{\"records\":[{\"id\":");
  Put(o.rig, MakeOffer(OfferSpec().Id(1)));
  Testing::LogCapture log;
  EXPECT_TRUE(OffersExtensions::IsNeedToAutoShow(Held(o.rig, 1)));
  EXPECT_TRUE(OffersExtensions::ViewedOffers().Records().empty());
}

TEST(OffersRules, FirstActiveOfferByExactTag) {
  OffersRig o;
  Put(o.rig, MakeOffer(OfferSpec().Id(1).Status(Status::Expired).Tags({"gold"})));
  Put(o.rig, MakeOffer(OfferSpec().Id(2).Tags({"golden", "gems"})));
  Put(o.rig, MakeOffer(OfferSpec().Id(3).Tags({"gems", "gold"})));
  Put(o.rig, MakeOffer(OfferSpec().Id(4)));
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
  auto offer = MakeOffer(OfferSpec().Id(1));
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
  EXPECT_EQ(OffersExtensions::TryGetDropItem(*MakeOffer(OfferSpec()), 0, 0), nullptr);
}

// The first active offer that wants showing, in the inventory's order;
// nothing while the tutorial runs.
TEST(OffersRules, AutoShowPicksOneAndHoldsBackDuringTheTutorial) {
  OffersRig o;
  Put(o.rig, MakeOffer(OfferSpec().Id(1).Type(92)));
  Put(o.rig, MakeOffer(OfferSpec().Id(2).Status(Status::Accepted)));
  Put(o.rig, MakeOffer(OfferSpec().Id(3)));
  Put(o.rig, MakeOffer(OfferSpec().Id(4)));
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

namespace {

using namespace Client::UI;

// The lobby's offers on screen: the data root with the sample, the UI rig
// over it, the offer texts of our own.
class OfferScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    OffersExtensions::Forget();
    ASSERT_TRUE(meta.LoadSample());
    UIWindowStack::Instance().tutorialRunning = [this] { return tutorial; };
  }
  void TearDown() override {
    UIWindowStack::Instance().tutorialRunning = nullptr;
    OffersExtensions::Forget();
  }
  bool Open(int32_t id) { return ui.Manager().IsOpened(id); }
  OffersWidget* Strip() {
    ui.Manager().Open(WindowList::OffersWidget);
    ui.Run(0.5f);
    return ui.Manager().SearchWindow<OffersWidget>(WindowList::OffersWidget);
  }
  std::vector<int32_t> ListedIds(const OffersWidget& strip) {
    std::vector<int32_t> ids;
    for (const auto* o : strip.Listed()) ids.push_back(o->ItemId.SerializeTo());
    return ids;
  }
  static int32_t In(int32_t seconds) { return Shared::UnixTime::UnixTimeNow() + seconds; }

  Testing::LogCapture log;
  MetaRig meta;
  MarkClock clock;
  UiRig ui{Terms()};
  bool tutorial = false;

  static UiRig::Options Terms() {
    UiRig::Options o;
    o.terms = {{"window/offer_discount", "-{0}%"}, {"window/offer_no_discount", "Best price"},
               {"window/offer_benefit", "x{0} value"}};
    return o;
  }
};

}  // namespace

// The strip lists the active offers soonest to expire first (no expiry
// before all), scrolls only with more than three, and follows updates.
TEST_F(OfferScreens, TheStripOrdersFollowsAndScrollsPastThree) {
  tutorial = true;  // No popup in the way.
  Put(meta, MakeOffer(OfferSpec().Id(5).Expire(In(7200))));
  Put(meta, MakeOffer(OfferSpec().Id(4).Expire(In(3600))));
  Put(meta, MakeOffer(OfferSpec().Id(3)));
  Put(meta, MakeOffer(OfferSpec().Id(2).Status(Status::Expired)));
  OffersWidget* strip = Strip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(ListedIds(*strip), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_FALSE(strip->ScrollActive());
  // Only the entries with an expiry count down.
  EXPECT_FALSE(HelperExtension::IsVisible(*strip->FindItem(Held(meta, 3))->timerCanvasGroup));
  EXPECT_TRUE(HelperExtension::IsVisible(*strip->FindItem(Held(meta, 4))->timerCanvasGroup));

  Put(meta, MakeOffer(OfferSpec().Id(6).Expire(In(60))));
  EXPECT_EQ(ListedIds(*strip), (std::vector<int32_t>{3, 6, 4, 5}));
  EXPECT_TRUE(strip->ScrollActive());
  // Accepted: out of the list; expired again back to three.
  Put(meta, MakeOffer(OfferSpec().Id(6).Status(Status::Accepted)));
  EXPECT_EQ(ListedIds(*strip), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_FALSE(strip->ScrollActive());
  Remove(meta, 4);
  EXPECT_EQ(ListedIds(*strip), (std::vector<int32_t>{3, 5}));
  // The expired offer renewed as active joins.
  Put(meta, MakeOffer(OfferSpec().Id(2).Repeat(1).Expire(In(10))));
  EXPECT_EQ(ListedIds(*strip), (std::vector<int32_t>{3, 2, 5}));
}

// An offer whose time has run out leaves the strip, though the server has
// not yet called it expired: neither shown on opening or when it comes, nor
// kept once its countdown reaches zero (it read "0s" until then).
TEST_F(OfferScreens, AnOfferWhoseTimeRanOutLeavesTheStrip) {
  tutorial = true;  // No popup in the way.
  Put(meta, MakeOffer(OfferSpec().Id(4).Expire(In(3600))));
  Put(meta, MakeOffer(OfferSpec().Id(3)));
  Put(meta, MakeOffer(OfferSpec().Id(5).Expire(In(-1))));
  OffersWidget* strip = Strip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(ListedIds(*strip), (std::vector<int32_t>{3, 4}));
  Put(meta, MakeOffer(OfferSpec().Id(6).Expire(In(-30))));
  EXPECT_EQ(ListedIds(*strip), (std::vector<int32_t>{3, 4}));
  // Offer 4's hour passes (its expiry moved to the past) while the strip is up.
  const_cast<OfferClientItem&>(Held(meta, 4)).ExpireTime = In(-1);
  strip->UIUpdate();
  EXPECT_EQ(ListedIds(*strip), (std::vector<int32_t>{3}));
  EXPECT_EQ(strip->FindItem(Held(meta, 4)), nullptr);
}

// An offer shows by itself once, in the popup of its template; after its
// close the next one comes; neither again.
TEST_F(OfferScreens, AutoShowOnceThenTheNextAndNeverAgain) {
  Put(meta, MakeOffer(OfferSpec().Id(1).Type(92)));
  Put(meta, MakeOffer(OfferSpec().Id(2).TemplateId(Offers::VisualTemplates::With2Items).Items(2)));
  Put(meta, MakeOffer(OfferSpec().Id(3).TemplateId(Offers::VisualTemplates::Select).Stages(3)));
  ASSERT_NE(Strip(), nullptr);
  ASSERT_TRUE(Open(WindowList::OfferWith2Items));
  auto* popup = ui.Manager().SearchWindow<CustomOfferPopup>(WindowList::OfferWith2Items);
  EXPECT_EQ(popup->Offer()->ItemId, ItemID(2));
  ASSERT_TRUE(ui.Tap("OfferWith2Items/panel/close"));
  ui.Run(0.5f);
  EXPECT_FALSE(Open(WindowList::OfferWith2Items));
  ASSERT_TRUE(Open(WindowList::SelectOffer));
  ASSERT_TRUE(ui.Tap("SelectOffer/panel/close"));
  ui.Run(0.5f);
  EXPECT_FALSE(Open(WindowList::SelectOffer));
  // The strip shown again: all seen, type 92 never by itself.
  ui.Manager().Close(WindowList::OffersWidget, true);
  ui.Run(0.5f);
  Strip();
  for (int32_t id : {74, 73, 79, 72, 145, 144}) EXPECT_FALSE(Open(id)) << id;
  // From the strip it opens (template 0: the generic popup).
  OffersWidget* strip = ui.Manager().SearchWindow<OffersWidget>(WindowList::OffersWidget);
  ASSERT_TRUE(ui.Tap("OffersWidget/list/content/" + strip->FindItem(Held(meta, 1))->RectTransform().name()));
  ui.Run(0.5f);
  EXPECT_TRUE(Open(WindowList::GenericOffer));
}

// What the popup shows: texts, colours, stages by their looks, item cells
// up to the template's items, the rest hidden.
TEST_F(OfferScreens, ThePopupFillsStagesAndCells) {
  tutorial = true;
  Put(meta, MakeOffer(OfferSpec().Id(8).Type(7).TemplateId(Offers::VisualTemplates::Select).Expire(In(3600)).Stages(2)));
  tutorial = false;
  OffersExtensions::Show(Held(meta, 8));
  ui.Run(0.5f);
  ASSERT_TRUE(Open(WindowList::SelectOffer));
  auto* popup = ui.Manager().SearchWindow<CustomOfferPopup>(WindowList::SelectOffer);
  const std::string panel = "SelectOffer/panel/";
  EXPECT_EQ(ui.Text(panel + "title"), "Offer 8");
  EXPECT_EQ(ui.TextColorOf(panel + "title"), (Color{255, 0, 0, 255}));
  EXPECT_EQ(ui.Text(panel + "type/label"), "Hot");
  EXPECT_TRUE(ui.Visible(panel + "type"));
  EXPECT_EQ(ui.ColorOf(panel + "border1_0"), (Color{0, 255, 0, 255}));
  EXPECT_EQ(ui.ColorOf(panel + "border2_1"), (Color{0, 0, 255, 255}));
  // 90 degrees: black at the bottom edge, white at the top.
  EXPECT_EQ(popup->backGradient.corners.colors[0], (Color{0, 0, 0, 255}));
  EXPECT_EQ(popup->backGradient.corners.colors[1], (Color{255, 255, 255, 255}));
  EXPECT_TRUE(ui.Visible(panel + "timer"));
  EXPECT_TRUE(popup->CountdownOn());
  // Stage 0: a 30 percent discount; stage 1 none and no text for it;
  // the third widget has no stage.
  EXPECT_EQ(ui.Text(panel + "stages/stage0/discount/label"), "-30%");
  EXPECT_EQ(ui.Text(panel + "stages/stage0/title"), "Stage title");
  EXPECT_EQ(ui.ColorOf(panel + "stages/stage0/middle"), (Color{0x10, 0x20, 0x30, 255}));
  EXPECT_FALSE(ui.Visible(panel + "stages/stage1/discount"));
  EXPECT_TRUE(ui.Visible(panel + "stages/stage1"));
  EXPECT_FALSE(ui.Visible(panel + "stages/stage2"));

  // Six cells, two template items.
  tutorial = true;
  ui.Run(0.1f);
  EXPECT_FALSE(Open(WindowList::SelectOffer));
  Put(meta, MakeOffer(OfferSpec().Id(9).TemplateId(Offers::VisualTemplates::With6ItemsV2).Stages(1).Items(2)));
  tutorial = false;
  ui.Run(0.1f);
  OffersExtensions::Show(Held(meta, 9));
  ui.Run(0.5f);
  auto* six = ui.Manager().SearchWindow<CustomOfferPopup>(WindowList::OfferWith6ItemsV2);
  ASSERT_NE(six, nullptr);
  const std::string items = "OfferWith6ItemsV2/panel/items/";
  EXPECT_TRUE(ui.Visible(items + "item0"));
  EXPECT_FALSE(ui.Visible(items + "item0/count"));
  EXPECT_TRUE(ui.Visible(items + "item1/count"));
  EXPECT_EQ(ui.Text(items + "item1/count/label"), "2");
  for (int i = 2; i < 6; ++i) EXPECT_FALSE(ui.Visible(items + "item" + std::to_string(i))) << i;
  // The count is the template item's; the drop gives grade and level only.
  EXPECT_EQ(six->itemCells[0]->Item()->count, 1);
  EXPECT_EQ(six->itemCells[0]->Item()->itemDescription->Id, 13);
  EXPECT_FALSE(ui.Visible("OfferWith6ItemsV2/panel/type"));
  // No expiry: no timer (not even its empty pill); no fx state: the fx
  // part hidden.
  EXPECT_FALSE(six->CountdownOn());
  EXPECT_FALSE(ui.Visible("OfferWith6ItemsV2/panel/timer"));
  EXPECT_FALSE(ui.Visible("OfferWith6ItemsV2/panel/fx"));
  // This layout names the missing discount.
  EXPECT_EQ(ui.Text("OfferWith6ItemsV2/panel/stages/stage0/discount/label"), "-30%");
}

// Updates of the shown offer: renewed fills again, expired keeps it open
// with the timer hidden, accepted marks and closes it.
TEST_F(OfferScreens, ThePopupFollowsItsOffer) {
  tutorial = true;
  Put(meta, MakeOffer(OfferSpec().Id(8).Expire(In(3600))));
  tutorial = false;
  OffersExtensions::Show(Held(meta, 8));
  ui.Run(0.5f);
  ASSERT_TRUE(Open(WindowList::GenericOffer));
  auto* popup = ui.Manager().SearchWindow<CustomOfferPopup>(WindowList::GenericOffer);
  Put(meta, MakeOffer(OfferSpec().Id(8).Status(Status::Expired).Expire(In(3600))));
  ui.Run(0.1f);
  EXPECT_TRUE(Open(WindowList::GenericOffer));
  EXPECT_FALSE(ui.Visible("GenericOffer/panel/timer"));
  EXPECT_EQ(popup->Offer(), &Held(meta, 8));
  // Another offer's update changes nothing.
  Put(meta, MakeOffer(OfferSpec().Id(9).Type(92)));
  EXPECT_TRUE(Open(WindowList::GenericOffer));
  Put(meta, MakeOffer(OfferSpec().Id(8).Status(Status::Accepted)));
  ui.Run(0.5f);
  EXPECT_FALSE(Open(WindowList::GenericOffer));
  EXPECT_EQ(OffersExtensions::ViewedOffers().Get(8, 0), NOON);
}

// In every popup layout the buy button stands inside the panel and clear
// of what else it shows: the stages, the item cells, the timer and the
// close button (each offer with the most stages and items its layout
// holds, and an expiry, so that all of them show).
TEST_F(OfferScreens, TheBuyButtonCoversNothingElseOfThePopup) {
  struct Case {
    uint8_t templateId;
    int32_t window;
    const char* name;
  };
  const Case cases[] = {{Offers::VisualTemplates::Generic, WindowList::GenericOffer, "GenericOffer"},
                        {Offers::VisualTemplates::Select, WindowList::SelectOffer, "SelectOffer"},
                        {Offers::VisualTemplates::With2Items, WindowList::OfferWith2Items, "OfferWith2Items"},
                        {Offers::VisualTemplates::With6Items, WindowList::OfferWith6Items, "OfferWith6Items"},
                        {Offers::VisualTemplates::With2ItemsV2, WindowList::OfferWith2ItemsV2, "OfferWith2ItemsV2"},
                        {Offers::VisualTemplates::With6ItemsV2, WindowList::OfferWith6ItemsV2, "OfferWith6ItemsV2"}};
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  int32_t id = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tutorial = true;
    Put(meta, MakeOffer(OfferSpec().Id(id).TemplateId(c.templateId).Stages(3).Items(6).Expire(In(3600)).Price(10)));
    tutorial = false;
    OffersExtensions::Show(Held(meta, id));
    ui.Run(0.5f);
    ASSERT_TRUE(Open(c.window));
    const std::string panel = std::string(c.name) + "/panel/";
    const Rect buy = ui.Find(panel + "buy")->WorldRect();
    const Rect frame = ui.Find(panel)->WorldRect();
    EXPECT_GE(buy.x, frame.x);
    EXPECT_GE(buy.y, frame.y);
    EXPECT_LE(buy.x + buy.w, frame.x + frame.w);
    EXPECT_LE(buy.y + buy.h, frame.y + frame.h);
    std::vector<std::string> others = {"timer", "close"};
    for (int32_t i = 0; i < 3; ++i) others.push_back("stages/stage" + std::to_string(i));
    for (int32_t i = 0; i < 6; ++i) others.push_back("items/item" + std::to_string(i));
    int32_t seen = 0;
    for (const std::string& other : others) {
      if (ui.Find(panel + other) == nullptr || !ui.Visible(panel + other)) continue;
      ++seen;
      EXPECT_FALSE(overlap(buy, ui.Find(panel + other)->WorldRect())) << other;
    }
    EXPECT_GE(seen, 3);
    ui.Manager().CloseAll(true);
    ui.Run(0.3f);
    ++id;
  }
}

// The tutorial holds offers back and closes an open popup; its end runs
// the auto show.
TEST_F(OfferScreens, TheTutorialHoldsOffersBack) {
  tutorial = true;
  Put(meta, MakeOffer(OfferSpec().Id(8)));
  Strip();
  EXPECT_FALSE(Open(WindowList::GenericOffer));
  tutorial = false;
  ui.Run(0.1f);
  ASSERT_TRUE(Open(WindowList::GenericOffer));
  tutorial = true;
  ui.Run(0.5f);
  EXPECT_FALSE(Open(WindowList::GenericOffer));
  // Shown while the tutorial runs: closed on its first frame.
  OffersExtensions::Show(Held(meta, 8));
  ui.Run(0.5f);
  EXPECT_FALSE(Open(WindowList::GenericOffer));
}

// The popup keeps beneath the topmost full-screen window.
TEST_F(OfferScreens, ThePopupStaysBeneathAFullScreenWindow) {
  tutorial = true;
  Put(meta, MakeOffer(OfferSpec().Id(8)));
  tutorial = false;
  ui.Manager().Open(WindowList::BankWindow);
  ui.Run(0.5f);
  OffersExtensions::Show(Held(meta, 8));
  ui.Run(0.5f);
  const std::vector<std::string> stack = ui.Stack();
  ASSERT_GE(stack.size(), 2u);
  const auto popup = std::find(stack.begin(), stack.end(), "GenericOffer");
  const auto bank = std::find(stack.begin(), stack.end(), "BankWindow");
  ASSERT_NE(popup, stack.end());
  ASSERT_NE(bank, stack.end());
  EXPECT_LT(popup - stack.begin(), bank - stack.begin());
}

// A template without a window: nothing opens, one error line.
TEST_F(OfferScreens, AnUnknownTemplateOpensNothing) {
  tutorial = true;
  Put(meta, MakeOffer(OfferSpec().Id(8).TemplateId(9)));
  tutorial = false;
  OffersExtensions::Show(Held(meta, 8));
  ui.Run(0.5f);
  for (int32_t id : {74, 73, 79, 72, 145, 144}) EXPECT_FALSE(Open(id)) << id;
  size_t lines = 0;
  for (const std::string& l : log.Texts()) lines += l == "Offer 8 has template 9, which has no window" ? 1 : 0;
  EXPECT_EQ(lines, 1u);
}

// Against the meta-server double: a pushed offer shows by itself once;
// after its close, neither a later push of other items nor showing the
// strip again brings it back.
TEST(OfferWalk, APushedOfferAutoShowsOnceAndNotAgain) {
  Testing::LogCapture log;
  OffersExtensions::Forget();
  MetaRig meta;
  Testing::App::MetaServerDouble server;
  ASSERT_TRUE(meta.LoadSample());
  UiRig ui;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  ui.Manager().Open(WindowList::OffersWidget);
  ui.Run(0.5f);
  std::vector<std::unique_ptr<ItemUpdateContainer>> push;
  push.push_back(ItemUpdateContainer::Add(MakeOffer(OfferSpec().Id(31).TemplateId(Offers::VisualTemplates::With2Items).Items(2))));
  ASSERT_TRUE(server.PushItems(0, std::move(push), 1));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return ui.Manager().IsOpened(WindowList::OfferWith2Items);
  }));
  auto* strip = ui.Manager().SearchWindow<OffersWidget>(WindowList::OffersWidget);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->Listed().size(), 1u);
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Tap("OfferWith2Items/panel/close"));
  ui.Run(0.5f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::OfferWith2Items));
  std::vector<std::unique_ptr<ItemUpdateContainer>> other;
  other.push_back(ItemUpdateContainer::Add(MakeOffer(OfferSpec().Id(32).Type(92))));
  ASSERT_TRUE(server.PushItems(0, std::move(other), 1));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return strip->Listed().size() == 2u;
  }));
  ui.Manager().Close(WindowList::OffersWidget, true);
  ui.Run(0.3f);
  ui.Manager().Open(WindowList::OffersWidget);
  ui.Run(0.5f);
  for (int32_t id : {74, 73, 79, 72, 145, 144}) EXPECT_FALSE(ui.Manager().IsOpened(id)) << id;
  OffersExtensions::Forget();
}

// The popup's buy button stands under its stages, clear of the timer, and
// shows the first stage's price (a free offer its caption alone). The 1440
// x 880 panel in the middle of the 1920 x 1080 screen spans 240..1680 and
// 100..980; the 380 x 116 button stands 34 above its bottom, centred:
// 770..1150 and 830..946; the stages (460 high at 0.55) end at 814, the
// timer (320 x 60, 40 and 34 in from the bottom right) starts at 1320. A
// tap sends the acceptance when the player holds the price (500 coins
// given), and the server's push of the accepted offer closes the
// popup; a price above what the player holds sends nothing.
TEST(OfferWalk, TheBuyButtonAcceptsTheOfferForItsPrice) {
  struct Case {
    const char* what;
    int32_t price;
    size_t sent;
  };
  const Case cases[] = {{"free", 0, 1}, {"held", 200, 1}, {"beyond the coins held", 5000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Testing::LogCapture log;
    OffersExtensions::Forget();
    MetaRig meta;
    Testing::App::MetaServerDouble server;
    ASSERT_TRUE(meta.LoadSample());
    UiRig::Options o;
    o.terms = {{"button/buy", "Buy"}};
    UiRig ui(o);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    std::vector<std::unique_ptr<ItemUpdateContainer>> coins;
    coins.push_back(ItemUpdateContainer::Update(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(40), int16_t(13), 500, int16_t(1))));
    meta.Inventory().OnItemsUpdated(coins);
    Put(meta, MakeOffer(OfferSpec().Id(41).Stages(1).Expire(Shared::UnixTime::UnixTimeNow() + 3600).Price(c.price)));
    OffersExtensions::Show(Held(meta, 41));
    ui.Run(0.5f);
    ASSERT_TRUE(ui.Manager().IsOpened(WindowList::GenericOffer));
    const Rect buy = ui.Find("GenericOffer/panel/buy")->WorldRect();
    EXPECT_EQ(buy, (Rect{770.0f, 830.0f, 380.0f, 116.0f}));
    const Rect stages = ui.Find("GenericOffer/panel/stages")->WorldRect();
    EXPECT_FLOAT_EQ(stages.y + stages.h, 814.0f);
    EXPECT_FLOAT_EQ(ui.Find("GenericOffer/panel/timer")->WorldRect().x, 1320.0f);
    EXPECT_EQ(ui.Text("GenericOffer/panel/buy/caption"), "Buy");
    EXPECT_EQ(ui.Visible("GenericOffer/panel/buy/price0/value"), c.price > 0);
    if (c.price > 0) {
      EXPECT_EQ(ui.Text("GenericOffer/panel/buy/price0/value"), std::to_string(c.price));
    }
    ASSERT_TRUE(ui.Tap("GenericOffer/panel/buy"));
    ASSERT_TRUE(meta.PumpUntil([&] {
      ui.Frame();
      return c.sent == 0 || server.RequestCount("AcceptOffer") == c.sent;
    }));
    ui.Run(0.3f);
    EXPECT_EQ(server.RequestCount("AcceptOffer"), c.sent);
    if (c.sent == 0) {
      EXPECT_TRUE(ui.Manager().IsOpened(WindowList::GenericOffer));
      ui.Manager().CloseAll(true);
      ui.Run(0.3f);
      OffersExtensions::Forget();
      continue;
    }
    std::vector<std::unique_ptr<ItemUpdateContainer>> accepted;
    accepted.push_back(ItemUpdateContainer::Update(MakeOffer(OfferSpec().Id(41).Stages(1).Status(Status::Accepted))));
    ASSERT_TRUE(server.PushItems(0, std::move(accepted), 1));
    ASSERT_TRUE(meta.PumpUntil([&] {
      ui.Frame();
      return !ui.Manager().IsOpened(WindowList::GenericOffer);
    }));
    OffersExtensions::Forget();
  }
}
