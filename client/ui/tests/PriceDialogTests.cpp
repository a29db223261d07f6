#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/WindowList.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Shared::CommonData::Yal::ValueItemWithCount;
using Shared::CommonData::Yal::ValuePrice;
using Testing::App::MetaRig;
using Testing::Ui::UiRig;

namespace {

// The kinds database with small icons on the currency (6) and the weapon (3).
struct PriceRig {
  MetaRig meta;
  std::unique_ptr<UiRig> ui;
  PriceRig() {
    auto c = MetaTesting::KindsContainer();
    for (auto& d : c->Items) {
      if (d->Id == 6) d->SetSmallIcon(std::string("Icons/coin_small"));
      if (d->Id == 3) d->SetIcon(std::string("Icons/sword"));
    }
    EXPECT_TRUE(meta.UseDatabase(std::move(c)));
    UiRig::Options o;
    o.terms = {{"button/free", "Free"}};
    ui = std::make_unique<UiRig>(o);
  }
};

ValuePrice Single(int16_t id, int32_t count) { return ValuePrice(ValueItemWithCount(id, count)); }

}  // namespace

TEST(PriceDialogs, DialogShowsThePriceOnItsConfirmButtonAndReportsAtRelease) {
  struct Case {
    const char* how;
    const char* expected;
  };
  for (const Case c : {Case{"submit", "submit"}, Case{"cancel", "cancel"}, Case{"back", "cancel"}}) {
    PriceRig r;
    UiRig& ui = *r.ui;
    std::string result;
    Arv::StringBuilder text;
    text.Append(u"Buy it?");
    DialogWithPriceWindow* w = BasePopupWindow::ShowDialogWithPrice(
        "Shop", text, "Buy", Single(6, 250), "No", [&] { result += "submit"; }, [&] { result += "cancel"; });
    ASSERT_NE(w, nullptr);
    ui.Run(0.3f);
    EXPECT_EQ(ui.Text("DialogWithPriceWindow/panel/title"), "Shop");
    EXPECT_EQ(ui.Text("DialogWithPriceWindow/panel/label"), "Buy it?");
    EXPECT_EQ(ui.Text("DialogWithPriceWindow/panel/submit/caption"), "Buy");
    EXPECT_EQ(ui.Text("DialogWithPriceWindow/panel/submit/price0/value"), "250");
    EXPECT_EQ(ui.Sprite("DialogWithPriceWindow/panel/submit/price0/icon"), "Icons/coin_small");
    // The player's counters are hidden behind a priced question.
    EXPECT_FALSE(ui.Visible("DialogWithPriceWindow/top/currency0"));
    EXPECT_FALSE(ui.Visible("DialogWithPriceWindow/top/currency1"));
    const std::string how = c.how;
    if (how == "back") {
      ui.Manager().OnBackKey();
    } else {
      ASSERT_TRUE(ui.Tap("DialogWithPriceWindow/panel/" + how)) << how;
      EXPECT_EQ(result, "") << "before the hide ends";
    }
    ui.Run(0.3f);
    EXPECT_EQ(result, c.expected) << how;
    EXPECT_FALSE(ui.Manager().IsOpened(WindowList::DialogWithPriceWindow));
    // Released: the icon went back to the helper.
    EXPECT_EQ(ui.Resources().Paths().Count(), 0u) << how;
  }
}

// A priced button shows its caption over its price, where the layout puts
// it (the 380 x 116 button's caption 4 below its top, 58 high: its middle
// 33 below the top), also for a free price that says so; one that shows
// no amount (a price of no entries, the widget never filled) has the
// caption in its middle, 58 below the top.
TEST(PriceDialogs, ACaptionWithoutAnAmountStandsInTheButtonsMiddle) {
  PriceRig r;
  UiRig& ui = *r.ui;
  ValuePrice none;
  none.Items = std::vector<ValueItemWithCount>{};
  struct Case {
    const char* what;
    ValuePrice price;
    float middle;
  };
  const Case cases[] = {{"no amount", none, 58.0f}, {"priced", Single(6, 250), 33.0f}, {"free", Single(6, 0), 33.0f}};
  Arv::StringBuilder text;
  text.Append(u"Buy it?");
  DialogWithPriceWindow* w = BasePopupWindow::ShowDialogWithPrice("Shop", text, "Buy", none, "No", [] {}, [] {});
  ASSERT_NE(w, nullptr);
  ui.Run(0.3f);
  ArvButtonWithPrices* button = w->submit;
  ASSERT_NE(button, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    button->SetValuePrice(c.price, false);
    const Rect b = ui.Find("DialogWithPriceWindow/panel/submit")->WorldRect();
    const Rect caption = ui.Find("DialogWithPriceWindow/panel/submit/caption")->WorldRect();
    EXPECT_FLOAT_EQ(b.h, 116.0f);
    EXPECT_FLOAT_EQ(caption.h, 58.0f);
    EXPECT_FLOAT_EQ(caption.y + caption.h * 0.5f - b.y, c.middle);
  }
  ui.Manager().CloseAll(true);
  ui.Run(0.3f);
}

TEST(PriceDialogs, PriceButtonWritesOnlyWhatChangedAndReleasesOnAMismatchedPrice) {
  PriceRig r;
  UiRig& ui = *r.ui;
  Arv::StringBuilder text;
  DialogWithPriceWindow* w =
      BasePopupWindow::ShowDialogWithPrice("", text, "Buy", Single(6, 0), "No", nullptr, nullptr);
  ui.Run(0.3f);
  ArvButtonWithPrices& b = *w->submit;
  ArvButtonWithPrices::PriceWidget& pw = b.priceWidgets.at(0);
  // Below 1 with the free text.
  EXPECT_EQ(pw.priceLabel->text, "Free");
  EXPECT_EQ(pw._previousCurrencyItemDescriptionId, 6);
  // The window is retained after it was filled: the amount is forgotten
  // (written again next time), what it shows stays.
  EXPECT_EQ(pw._previousCount, -1);
  b.SetValuePrice(Single(6, 0), false);
  EXPECT_EQ(pw._previousCount, 0);

  // The same amount again is not written (the label keeps a mark put in).
  pw.priceLabel->text = "mark";
  b.SetValuePrice(Single(6, 0), false);
  EXPECT_EQ(pw.priceLabel->text, "mark");
  b.SetValuePrice(Single(6, 12), false);
  EXPECT_EQ(pw.priceLabel->text, "12");

  // Another currency swaps the icon; one without icons shows none.
  b.SetValuePrice(Single(3, 12), false);
  ui.Frame();
  EXPECT_EQ(ui.Sprite("DialogWithPriceWindow/panel/submit/price0/icon"), "Icons/sword");
  b.SetValuePrice(Single(2, 12), false);
  ui.Frame();
  EXPECT_EQ(ui.Sprite("DialogWithPriceWindow/panel/submit/price0/icon"), "");

  // Two elements for one widget: released, the icon given back.
  b.SetValuePrice(Single(6, 5), false);
  ui.Frame();
  ValuePrice two;
  two.Items = std::vector<ValueItemWithCount>{ValueItemWithCount(6, 5), ValueItemWithCount(3, 7)};
  b.SetValuePrice(two, false);
  EXPECT_EQ(pw._previousCurrencyItemDescriptionId, -1);
  EXPECT_EQ(pw.currencyImage->sprite, "");
  EXPECT_EQ(pw.priceLabel->text, "5");
  // The same currency afterwards loads its icon again.
  b.SetValuePrice(Single(6, 5), false);
  ui.Frame();
  EXPECT_EQ(pw.currencyImage->sprite, "Icons/coin_small");

  // Hiding the price switches icon and amount off.
  pw.SetPriceVisible(false);
  EXPECT_FALSE(ui.Visible("DialogWithPriceWindow/panel/submit/price0/value"));
  EXPECT_FALSE(ui.Visible("DialogWithPriceWindow/panel/submit/price0/icon"));
  pw.SetPriceVisible(true);
  EXPECT_TRUE(ui.Visible("DialogWithPriceWindow/panel/submit/price0/value"));
}

TEST(PriceDialogs, PricedInputPassesTheTypedTextAtRelease) {
  PriceRig r;
  UiRig& ui = *r.ui;
  std::vector<std::string> got;
  int cancelled = 0;
  BasePopupWindow::ShowInputDialog("Name", "Pick one", "Take", "Leave", Single(6, 40), "",
                                   [&](const std::string& s) { got.push_back(s); }, [&] { ++cancelled; }, 8);
  ui.Run(0.3f);
  EXPECT_EQ(ui.Text("InputWihtPriceWindow/panel/submit/price0/value"), "40");
  EXPECT_EQ(ui.Sprite("InputWihtPriceWindow/panel/submit/price0/icon"), "Icons/coin_small");
  EXPECT_EQ(ui.Text("InputWihtPriceWindow/panel/submit/caption"), "Take");
  ui.Type("abcdefghij");
  EXPECT_EQ(ui.Text("InputWihtPriceWindow/panel/input/text"), "abcdefgh");
  ASSERT_TRUE(ui.Tap("InputWihtPriceWindow/panel/submit"));
  EXPECT_TRUE(got.empty());
  ui.Run(0.3f);
  EXPECT_EQ(got, std::vector<std::string>{"abcdefgh"});
  EXPECT_EQ(cancelled, 0);

  // Closed otherwise: a cancel, and the reused window starts afresh.
  BasePopupWindow::ShowInputDialog("Name", "Pick one", "Take", "Leave", Single(6, 40), "xy",
                                   [&](const std::string& s) { got.push_back(s); }, [&] { ++cancelled; }, 8);
  ui.Run(0.3f);
  EXPECT_EQ(ui.Text("InputWihtPriceWindow/panel/input/text"), "xy");
  ui.Manager().OnBackKey();
  ui.Run(0.3f);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(got.size(), 1u);
}
