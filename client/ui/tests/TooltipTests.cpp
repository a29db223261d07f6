/*
 * Runs the tooltip windows, the top panel's currency counter, the tooltip alert and the XML window
 * layouts inside test rigs. A rig installs an item database before it builds the UI; a test then
 * shows something through a static entry point, lets frames pass with Frame or Run, and reads the
 * outcome back by element path, such as Tooltip/panel/header. Log lines count as outcomes too, so
 * LogCapture is created just before the step whose lines matter. Loaded layouts are static state
 * shared between tests, which is why the tests that load broken or partial ones end with
 * WindowLayouts::Clear.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/inventory/ItemsExtensions.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "meta/database/Drops.h"
#include "meta/database/Items.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Testing::App::MetaRig;
using Testing::Ui::UiRig;
namespace Yal = Shared::CommonData::Yal;

namespace {

// A full-screen window with one button under the tooltip's panel and one
// beside it.
class Beneath final : public ArvBaseWindow {
 public:
  // The button under is anchored at the centre, where the tooltip's panel covers it, and aside at
  // (0.1, 0.1), clear of the panel. Each handler records its own name, so a test can tell a touch
  // that fell through from one that was swallowed.
  Beneath() : ArvBaseWindow("Beneath") {
    root().SetStretch();
    under = &UITemplates::Button(*this, root(), "under", Vec2{0.5f, 0.5f}, Platform::Render::WHITE);
    aside = &UITemplates::Button(*this, root(), "aside", Vec2{0.1f, 0.1f}, Platform::Render::WHITE);
    under->onClick = [this] { clicks.push_back("under"); };
    aside->onClick = [this] { clicks.push_back("aside"); };
  }
  ArvButton* under;
  ArvButton* aside;
  // Nothing empties this list, so a later check also sees the clicks made earlier in the same
  // test.
  std::vector<std::string> clicks;
};

// A window with a top panel holding one currency counter (51) with its
// icon and info button.
class PanelWindow final : public ArvBaseWindow {
 public:
  // Builds by hand the bar, the counter and its parts. Awake has to come last: by then the counter
  // is in currencyWidgets with its id, images and buttons set, so the panel wakes with a complete
  // list.
  PanelWindow() : ArvBaseWindow("Panel") {
    root().SetStretch();
    UIElement& bar = UITemplates::Image(root(), "top", Vec2{0.5f, 0.1f}, Vec2{1600.0f, 120.0f}, Platform::Render::WHITE);
    TopPanelWindow& panel = AddWidget<TopPanelWindow>(bar);
    UIElement& c = UITemplates::Image(bar, "gems", Vec2{0.8f, 0.5f}, Vec2{300.0f, 100.0f}, Platform::Render::WHITE);
    TopPanelCurrencyWidget& w = AddWidget<TopPanelCurrencyWidget>(c);
    // Has to match a currency that TooltipRig puts in the database; 51 is the one whose header
    // reads "Gems".
    w.currencyItemDescriptionId = 51;
    w.iconImage = &UITemplates::Image(c, "icon", Vec2{0.15f, 0.5f}, Vec2{50.0f, 50.0f}, Platform::Render::WHITE);
    w.valueLabel = &UITemplates::Label(c, "value", Vec2{0.5f, 0.5f}, Vec2{100.0f, 60.0f}, 30);
    w.infoButton = &UITemplates::Button(*this, c, "info", Vec2{0.85f, 0.5f}, Platform::Render::WHITE);
    w.buyButton = &UITemplates::Button(*this, c, "buy", Vec2{0.95f, 0.5f}, Platform::Render::WHITE);
    panel.currencyWidgets.push_back(&w);
    gems = &w;
    topPanel = &panel;
    panel.Awake();
  }
  // Kept so that a test can call Init on the counter again after the window is open.
  TopPanelCurrencyWidget* gems = nullptr;
};

// Members are destroyed in reverse order, so the UI and its windows go away while the item
// database in meta is still there. Keep meta declared before ui.
struct TooltipRig {
  MetaRig meta;
  std::unique_ptr<UiRig> ui;
  // Borrowed from the window manager. It stays null when the rig is built with withBeneath false,
  // so a test that reads clicks needs the default.
  Beneath* beneath = nullptr;
  // Installs the database first, then builds the UI with its terms and windows, then optionally
  // opens Beneath. With buyInBank set, currency 51 also gets a place where it can be bought.
  explicit TooltipRig(bool withBeneath = true, bool buyInBank = false) {
    auto c = MetaTesting::KindsContainer();
    // 12 is the bonus currency here, not the kinds' core building.
    for (size_t i = 0; i < c->Items.size(); ++i) {
      // The kinds' own item 12 has to go before the currency with that id is added, or two items
      // would share the id. The loop stops right after the erase, so the shifted indexes are not
      // walked.
      if (c->Items[i]->Id == 12) {
        c->Items.erase(c->Items.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    for (int16_t id : {int16_t{12}, int16_t{51}}) {
      auto currency = MetaTesting::Described<Yal::CurrencyItemDescription>(id);
      // The header key differs per id while the body key is shared, so 51 reads "Gems", 12 reads
      // "Bonus gems", and both use "Up to {0} at once".
      Yal::ItemBaseDescriptionAccess::SetTexts(*currency, "currency/" + std::to_string(id),
                                               std::string("currency/text"));
      // The big and small icons differ by the _small suffix, so a check on a sprite path shows
      // which of the two was used.
      currency->SetIcon("Icons/currency" + std::to_string(id));
      currency->SetSmallIcon("Icons/currency" + std::to_string(id) + "_small");
      // Just the gems get this entry. It is what makes their buy button visible, and tapping the
      // button then leads to BankWindow.
      if (id == 51 && buyInBank) {
        auto inBank = std::make_unique<Yal::WhereToFindItem>();
        inBank->Window = 32;
        inBank->TabId = 1;
        currency->BuyButtonLogic.push_back(std::move(inBank));
      }
      c->Items.push_back(std::move(currency));
    }
    // An ASSERT macro returns from its function, which a constructor does not allow, so a failure
    // here is recorded and construction goes on.
    EXPECT_TRUE(meta.UseDatabase(std::move(c)));
    UiRig::Options o;
    // The {0} places are filled by the tooltip: a count of 7 gives "In stock: 7".
    o.terms = {{"window/in_stock", "In stock: {0}"},
               {"currency/51", "Gems"},
               {"currency/12", "Bonus gems"},
               {"currency/text", "Up to {0} at once"},
               {"item_type/currency", "Currency"},
               {"fd/header", "Mystery"},
               {"fd/sub", "Surprise"},
               {"fd/text", "Something good"}};
    // Ids 700 and 701 are what the tests pass to Open, and the names are the first part of element
    // paths such as Beneath/aside or Panel/top/gems/buy.
    o.windows = [](ArvWindowSettings& s) {
      ArvWindowSettings::Entry e;
      e.id = 700;
      e.name = "Beneath";
      e.isFullscreen = true;
      e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new Beneath()); };
      s.data.push_back(std::move(e));
      ArvWindowSettings::Entry p;
      p.id = 701;
      p.name = "Panel";
      p.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new PanelWindow()); };
      s.data.push_back(std::move(p));
    };
    ui = std::make_unique<UiRig>(o);
    // Beneath is opened and given its half second before a test shows a tooltip, because another
    // window opening closes a tooltip that is already up.
    if (withBeneath) {
      beneath = ui->Manager().Open<Beneath>(700);
      ui->Run(0.5f);
    }
  }
  bool TooltipOpen() { return ui->Manager().IsOpened(WindowList::Tooltip); }
};

}  // namespace

// The delay is bracketed, not measured: a touch one frame after Show falls inside it, a touch
// after a further 0.3 s falls outside.
TEST(Tooltips, TouchesAreSwallowedForTheDelayThenCloseTheTooltipOutsideFallingThrough) {
  TooltipRig r;
  UiRig& ui = *r.ui;
  ASSERT_NE(CommonTooltipWindow::Show("", "", "Header", "", -1, -1, "Text"), nullptr);
  ui.Frame();
  // Within the delay even a touch beside the panel is swallowed.
  ui.Tap("Beneath/aside");
  // A tooltip closes in the frame after the touch, so a frame has to pass before its still being
  // open proves anything.
  ui.Frame();
  EXPECT_TRUE(r.TooltipOpen());
  EXPECT_TRUE(r.beneath->clicks.empty());

  // After it: the touch beside the panel reaches the button and the
  // tooltip closes in the next frame.
  ui.Run(0.3f);
  ui.Tap("Beneath/aside");
  EXPECT_EQ(r.beneath->clicks, std::vector<std::string>{"aside"});
  EXPECT_TRUE(r.TooltipOpen());
  ui.Frame();
  EXPECT_FALSE(r.TooltipOpen());

  // A touch on the panel closes it without reaching what lies beneath.
  ui.Run(0.3f);
  CommonTooltipWindow::Show("", "", "Header", "", -1, -1, "Text");
  ui.Run(0.3f);
  ui.Tap("Beneath/under");
  ui.Frame();
  EXPECT_FALSE(r.TooltipOpen());
  // The list still holds just the earlier click on aside, so the touch on the panel closed the
  // tooltip without reaching the button under it.
  EXPECT_EQ(r.beneath->clicks, std::vector<std::string>{"aside"});
}

// The second Show returns the same window, and its header has changed before another frame runs.
// The spinner then plays the other window, once opening and once closing.
TEST(Tooltips, AnyOtherWindowOpeningOrClosingClosesTheTooltipAndReshowingReusesIt) {
  TooltipRig r;
  UiRig& ui = *r.ui;
  CommonTooltipWindow* first = CommonTooltipWindow::Show("", "", "One", "", -1, -1, "");
  ui.Run(0.1f);
  EXPECT_EQ(CommonTooltipWindow::Show("", "", "Two", "", -1, -1, ""), first);
  EXPECT_EQ(ui.Text("Tooltip/panel/header"), "Two");
  WaitingSpinnerWindow::OpenSpinner();
  ui.Run(0.3f);
  EXPECT_FALSE(r.TooltipOpen());
  // Closing another window closes it too.
  CommonTooltipWindow::Show("", "", "Three", "", -1, -1, "");
  ui.Run(0.1f);
  WaitingSpinnerWindow::CloseSpinner();
  ui.Run(1.5f);
  EXPECT_FALSE(r.TooltipOpen());
}

// The loop shows the tooltip again without closing it, so each pass also checks that what the
// previous one left behind is overwritten.
TEST(Tooltips, GeneralFormShowsIconsCountsAndTheMaximumInTheText) {
  TooltipRig r;
  UiRig& ui = *r.ui;
  struct Case {
    int32_t count, maxCount;
    bool countShown;
    const char* countText;
    const char* text;
  };
  // A count of 0 is still a count and shows "In stock: 0", while -1 hides the counter. The maximum
  // goes into the text when it is 20; with -1 or 0 the text keeps its {0} as it stands.
  for (const Case c : {Case{7, -1, true, "In stock: 7", "Up to {0} at once"},
                       Case{0, 20, true, "In stock: 0", "Up to 20 at once"}, Case{-1, 0, false, "", "Up to {0} at once"}}) {
    CommonTooltipWindow::Show("Icons/big", "Icons/small", "H", "S", c.count, c.maxCount, "Up to {0} at once");
    ui.Frame();
    EXPECT_EQ(ui.Sprite("Tooltip/panel/bigIcon"), "Icons/big");
    EXPECT_EQ(ui.Sprite("Tooltip/panel/smallIcon"), "Icons/small");
    // In the third pass this has to turn off a counter that the second pass had turned on.
    EXPECT_EQ(ui.Visible("Tooltip/panel/count"), c.countShown) << c.count;
    if (c.countShown) {
      EXPECT_EQ(ui.Text("Tooltip/panel/count/label"), c.countText);
    }
    EXPECT_EQ(ui.Text("Tooltip/panel/text"), c.text) << c.maxCount;
    EXPECT_FALSE(ui.Visible("Tooltip/panel/class"));
  }
  // An empty path leaves the image transparent.
  CommonTooltipWindow::Show("", "", "H", "S", -1, -1, "");
  ui.Frame();
  EXPECT_EQ(ui.Sprite("Tooltip/panel/bigIcon"), "");
  // Closed: what it showed goes back.
  BaseTooltipWindow::CloseWindow();
  // Time for the close to finish before the resource paths are counted.
  ui.Run(0.5f);
  // Zero means that the icon paths are given back, including those a later Show replaced with an
  // empty path.
  EXPECT_EQ(ui.Resources().Paths().Count(), 0u);
}

// A top panel's currency counter shows its description's small icon, and
// its info button shows the currency's tooltip (nowhere to find it).
TEST(Tooltips, TheCurrencyInfoButtonShowsItsTooltip) {
  // Beneath is not needed here, since the Panel window brings its own buttons.
  TooltipRig r(false);
  UiRig& ui = *r.ui;
  ASSERT_NE(ui.Manager().Open(701), nullptr);
  ui.Run(0.3f);
  EXPECT_EQ(ui.Sprite("Panel/top/gems/icon"), "Icons/currency51_small");
  ASSERT_TRUE(ui.Tap("Panel/top/gems/info"));
  ui.Run(0.3f);
  EXPECT_TRUE(r.TooltipOpen());
  EXPECT_EQ(ui.Text("Tooltip/panel/header"), "Gems");
}

// The buy button shows only where the currency can be bought, and goes to
// the first such place.
TEST(Tooltips, TheCurrencyBuyButtonGoesWhereItCanBeBought) {
  // The place to buy is written into the database when the rig is built, so each pass needs a rig
  // of its own.
  for (const bool buyable : {false, true}) {
    TooltipRig r(false, buyable);
    UiRig& ui = *r.ui;
    auto* panel = dynamic_cast<PanelWindow*>(ui.Manager().Open(701));
    ASSERT_NE(panel, nullptr);
    ui.Run(0.3f);
    EXPECT_EQ(ui.Visible("Panel/top/gems/buy"), buyable);
    // Without a place to buy, the button is hidden and there is nothing to tap.
    if (!buyable) continue;
    ASSERT_TRUE(ui.Tap("Panel/top/gems/buy"));
    ui.Run(0.3f);
    EXPECT_TRUE(ui.Manager().IsOpened(WindowList::BankWindow));
    // Gems can still be bought in this rig, so it is the true passed as second argument that hides
    // the button.
    panel->gems->Init(51, true);
    EXPECT_FALSE(ui.Visible("Panel/top/gems/buy"));
  }
}

// Goes through the ways in one after another on a single rig: an item description, fake drops, a
// drop item, and a hook for a detail window.
TEST(Tooltips, KindsPickWhatTheyShow) {
  TooltipRig r;
  UiRig& ui = *r.ui;
  const auto* bonus = ArvMeta::ItemsExtensions::TryGetDescription(12);
  ASSERT_NE(bonus, nullptr);
  // Bonus gems show the tooltip of the gems, with the big icon (not the
  // small one), the current count and the cap in the text.
  BaseTooltipWindow::Show(*bonus);
  ui.Frame();
  EXPECT_EQ(ui.Text("Tooltip/panel/header"), "Gems");
  EXPECT_EQ(ui.Sprite("Tooltip/panel/bigIcon"), "Icons/currency51");
  EXPECT_EQ(ui.Text("Tooltip/panel/count/label"), "In stock: 0");
  EXPECT_EQ(ui.Text("Tooltip/panel/subtitle"), "Currency");

  // Fake drops: a tooltip shows its texts, an icon with a count nothing,
  // a bare one an error line.
  BaseTooltipWindow::CloseWindow();
  ui.Run(0.5f);
  Yal::Tooltips::FakeDropTooltip t;
  t.Icon = "Icons/mystery";
  t.Header = "fd/header";
  t.Subtitle = "fd/sub";
  t.Text = "fd/text";
  BaseTooltipWindow::ShowFakeDrop(t);
  ui.Frame();
  EXPECT_EQ(ui.Text("Tooltip/panel/header"), "Mystery");
  EXPECT_EQ(ui.Text("Tooltip/panel/subtitle"), "Surprise");
  EXPECT_EQ(ui.Text("Tooltip/panel/text"), "Something good");
  EXPECT_EQ(ui.Sprite("Tooltip/panel/bigIcon"), "Icons/mystery");
  // The mystery tooltip has to be gone first, or the check that an icon with a count opens nothing
  // would find it still open.
  BaseTooltipWindow::CloseWindow();
  ui.Run(0.5f);
  Yal::FakeDropIconWithCount icon;
  BaseTooltipWindow::ShowFakeDrop(icon);
  EXPECT_FALSE(r.TooltipOpen());
  // Neither a tooltip nor an icon with a count, so no branch fits it. Its type, Base, is the 0 at
  // the end of the expected error line.
  struct Bare final : Yal::FakeDrop {
    Bare() : Yal::FakeDrop(Types::Base) {}
  } bare;
  Testing::LogCapture log;
  BaseTooltipWindow::ShowFakeDrop(bare);
  EXPECT_FALSE(r.TooltipOpen());
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0], "BaseTooltipWindow.Show() Unexpected fakeDrop.Type=0");

  // A drop item goes through a pooled view that goes back afterwards.
  auto& pool = ArvMeta::ItemWithCountNanoPoolObject::Pool();
  Yal::DropItem drop(51, 3);
  BaseTooltipWindow::ShowDropItem(drop);
  // Compared with the number created, not with a fixed figure, because the pool is shared and
  // other code may have used it before. No frame runs in between, so the view is back by the time
  // ShowDropItem returns and the open tooltip does not hold it.
  EXPECT_EQ(pool.IdleCount(), pool.CreatedCount());
  EXPECT_EQ(ui.Text("Tooltip/panel/header"), "Gems");

  // Detail windows of other kinds run when installed.
  std::vector<int> details;
  // The hook is reached through a static accessor and captures the local vector by reference. Item
  // 38 is of the kind that runs it.
  BaseTooltipWindow::Details().runeItem = [&](const BaseTooltipWindow::View& v) {
    details.push_back(v.itemDescription->Id);
  };
  BaseTooltipWindow::Show(*ArvMeta::ItemsExtensions::TryGetDescription(38));
  EXPECT_EQ(details, std::vector<int>{38});
  // Clears the hooks before the vector they refer to goes out of scope; a later test showing such
  // an item would otherwise call into a dead local.
  BaseTooltipWindow::Details() = {};
}

// Ties the built-in text to the content file byte for byte, so a change to one has to be made in
// the other as well.
TEST(WindowLayouts, TheBuiltInLayoutsAreTheContentFileAndLoadWhole) {
  // Binary mode keeps line endings as they are on disk. If the file cannot be opened, the stream
  // yields an empty string and the comparison fails.
  std::ifstream in(std::string(CLIENT_SOURCE_DIR) + "/content/ui/Layouts.xml", std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(file.str(), std::string(WindowLayouts::BuiltinText()));
  Testing::LogCapture log;
  const std::string_view text = WindowLayouts::BuiltinText();
  // Load returns the number of problems it met, so 0 means that the whole text was taken. The view
  // goes in as pointer and length, with no need for a closing null.
  EXPECT_EQ(WindowLayouts::Load(text.data(), text.size(), "Layouts.xml"), 0);
  // The message is evaluated just when the check fails, so front() is read when there is at least
  // one line.
  EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
  UIElement root("Tooltip");
  ASSERT_TRUE(WindowLayouts::Build("Tooltip", root));
  // Bound by name, with the values of the file.
  UIElement* header = WindowLayouts::Bind(root, "panel/header");
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->hasLabel);
  EXPECT_EQ(header->fontSize, 40);
  EXPECT_EQ(header->align, Platform::Render::TextAlign::Left);
  UIElement* panel = root.Find("panel");
  EXPECT_EQ(panel->sizeDelta.x, 760.0f);
  EXPECT_EQ(panel->color, (Color{0x1B, 0x2A, 0x41, 0xF0}));
  EXPECT_TRUE(root.Find("panel/mesh")->hasMesh);
  EXPECT_TRUE(root.Find("panel/class")->hasCanvasGroup);
  // The stars' row is laid out by its group: five of 32 with 2 between.
  EXPECT_EQ(root.Find("panel/stars/star4")->anchoredPosition.x, 4 * 34.0f);
  // Five stars and the four gaps between them: 160 + 8 = 168, with no gap after the last star.
  EXPECT_EQ(root.Find("panel/stars")->sizeDelta.x, 5 * 32.0f + 4 * 2.0f);
}

// One error line naming the file, the window and the element; that window
// is left out and the others load.
TEST(WindowLayouts, BadLayoutsAreLeftOutWithOneLineEach) {
  // A valid window put ahead of each bad one, to show that the failure stays with its own window.
  // Its element a also serves the binding check at the end.
  const std::string good = "<folder name=\"Good\"><folder name=\"a\"><str name=\"size\" value=\"1 2\"/></folder></folder>";
  struct Case {
    std::string body;
    std::string line;
  };
  // The path in a line points at the faulty element: W/a for a child, W for the window itself. A
  // size needs two numbers, nan is refused although it can be parsed as a float, and a misspelt
  // name such as colour is an error even when its value is well formed.
  const std::vector<Case> cases = {
      {"<folder name=\"W\"><folder name=\"a\"><str name=\"size\" value=\"1\"/></folder></folder>",
       "f.xml: W/a: bad size '1'"},
      {"<folder name=\"W\"><folder name=\"a\"><str name=\"anchor\" value=\"0.5 nan\"/></folder></folder>",
       "f.xml: W/a: bad anchor '0.5 nan'"},
      {"<folder name=\"W\"><str name=\"color\" value=\"#12345\"/></folder>", "f.xml: W: bad color '#12345'"},
      {"<folder name=\"W\"><folder name=\"a\"><str name=\"colour\" value=\"#123456\"/></folder></folder>",
       "f.xml: W/a: unknown value 'colour'"},
      {"<folder name=\"W\"><folder name=\"a\"/><folder name=\"a\"/></folder>",
       "f.xml: W/a: a second element of that name"},
      {"<folder name=\"W\"><str name=\"layout\" value=\"Spiral\"/></folder>", "f.xml: W: bad layout 'Spiral'"},
      {"<folder name=\"W\"><int name=\"fontSize\" value=\"0\"/></folder>", "f.xml: W: bad fontSize '0'"},
      {"<folder name=\"W\"><float name=\"alpha\" value=\"2\"/></folder>", "f.xml: W: bad alpha '2'"},
      {"<folder name=\"W\"><int name=\"constraintCount\" value=\"0\"/></folder>", "f.xml: W: bad constraintCount '0'"},
      {"<folder name=\"Good\"/>", "f.xml: Good: a second layout of that window"},
  };
  for (const Case& c : cases) {
    // Without this, Good would still be registered from the previous pass and the Has check below
    // would prove nothing.
    WindowLayouts::Clear();
    Testing::LogCapture log;
    const std::string xml = "<folder name=\"UI\"><folder name=\"Layouts\">" + good + c.body + "</folder></folder>";
    EXPECT_EQ(WindowLayouts::Load(xml.data(), xml.size(), "f.xml"), 1) << c.line;
    ASSERT_EQ(log.Texts().size(), 1u) << c.line;
    EXPECT_EQ(log.Texts()[0], c.line);
    // In the last case the bad body is a second Good; the first one stays registered.
    EXPECT_TRUE(WindowLayouts::Has("Good")) << c.line;
    EXPECT_EQ(WindowLayouts::Has("W"), false) << c.line;
  }
  // Malformed text and a tree without layouts register nothing.
  for (const std::string& xml : {std::string("<folder name=\"UI\"><folder"), std::string("<folder name=\"UI\"/>")}) {
    WindowLayouts::Clear();
    Testing::LogCapture log;
    // One text breaks off inside a tag, the other is well formed but has no Layouts folder. Both
    // count as one problem with one line.
    EXPECT_EQ(WindowLayouts::Load(xml.data(), xml.size(), "f.xml"), 1);
    EXPECT_EQ(log.Texts().size(), 1u);
  }
  // A window binding an element its layout lacks gets the line naming both.
  WindowLayouts::Clear();
  const std::string xml = "<folder name=\"UI\"><folder name=\"Layouts\">" + good + "</folder></folder>";
  WindowLayouts::Load(xml.data(), xml.size(), "f.xml");
  UIElement root("Good");
  ASSERT_TRUE(WindowLayouts::Build("Good", root));
  Testing::LogCapture log;
  // Good has an a but no b inside it, so Bind gives null. The line still names f.xml, so the
  // source of a layout is remembered after loading.
  EXPECT_EQ(WindowLayouts::Bind(root, "a/b"), nullptr);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0], "f.xml: Good: missing element 'a/b'");
  // Leaves none of these layouts to the tests that follow.
  WindowLayouts::Clear();
}

// A downloaded layout without some of the tooltip's elements: each missing
// one is named, and no tooltip is shown from it.
TEST(Tooltips, ALayoutMissingElementsMakesNoTooltip) {
  TooltipRig r(false);
  // The built-in set comes first and the bundle's Tooltip then replaces the one in it; a window
  // repeated in a later load is no error, unlike one repeated within a single text.
  WindowLayouts::LoadBuiltin();
  const std::string xml =
      "<folder name=\"UI\"><folder name=\"Layouts\"><folder name=\"Tooltip\"><folder name=\"panel\">"
      "<folder name=\"header\"><str name=\"text\" value=\"\"/></folder></folder></folder></folder></folder>";
  // Loading succeeds although elements are missing. What a window needs is known when it binds
  // them, so the lack comes out in Show.
  ASSERT_EQ(WindowLayouts::Load(xml.data(), xml.size(), "bundle.xml"), 0);
  Testing::LogCapture log;
  EXPECT_EQ(CommonTooltipWindow::Show("", "", "H", "", -1, -1, ""), nullptr);
  EXPECT_FALSE(r.TooltipOpen());
  const auto lines = log.Texts();
  ASSERT_FALSE(lines.empty());
  // The header is in the bundle, so the first element reported is the big icon.
  EXPECT_EQ(lines.front(), "bundle.xml: Tooltip: missing element 'panel/bigIcon'");
  // The stars are named as well, so binding goes on past the first missing element and one run
  // lists them together.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "bundle.xml: Tooltip: missing element 'panel/stars'"), lines.end());
  // The built-in layout again for the tests after this one.
  WindowLayouts::Clear();
}

// A hint's alert comes from the database's tooltip table: its header and
// text localized, the ok caption; an id outside the table only logs.
TEST(Tooltips, AHintOpensTheAlertOfItsTableEntryAndAnUnknownOneOnlyLogs) {
  // Declared before the UI rig so that the database outlives the windows.
  MetaRig meta;
  auto c = MetaTesting::KindsContainer();
  auto tip = std::make_unique<Yal::TooltipDescription>();
  tip->Id = 7;
  tip->header = "tip/header";
  tip->subtitle = "tip/subtitle";
  tip->text = "tip/text";
  c->TooltipDescriptions.push_back(std::move(tip));
  ASSERT_TRUE(meta.UseDatabase(std::move(c)));
  UiRig::Options o;
  // The caption for ok is "Fine", so the check on the button passes through the terms and not
  // through a fixed word.
  o.terms = {{"tip/header", "Power"}, {"tip/text", "What the squad brings"}, {"button/ok", "Fine"}};
  UiRig ui(o);

  struct Case {
    int16_t id;
    bool alert;
  };
  // Only 7 is in the table. An id of 0 is treated like any other unknown one and logs too.
  const Case cases[] = {{7, true}, {8, false}, {0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    // A new capture per pass, so the single line expected for an unknown id is not mixed with
    // lines from the pass before.
    Testing::LogCapture log;
    BaseTooltipWindow::ShowTooltipAlert(k.id);
    ui.Run(0.5f);
    ASSERT_EQ(ui.Manager().IsOpened(WindowList::AlertWindow), k.alert);
    if (k.alert) {
      EXPECT_EQ(ui.Text("AlertWindow/panel/title"), "Power");
      EXPECT_EQ(ui.Text("AlertWindow/panel/label"), "What the squad brings");
      EXPECT_EQ(ui.Text("AlertWindow/panel/submit/caption"), "Fine");
      EXPECT_TRUE(log.Formatted().empty());
      // Submitting closes the alert, so the passes with unknown ids start with none open.
      ASSERT_TRUE(ui.Tap("AlertWindow/panel/submit"));
      ui.Run(1.0f);
      EXPECT_FALSE(ui.Manager().IsOpened(WindowList::AlertWindow));
    } else {
      const std::vector<std::string> lines = log.Formatted();
      ASSERT_EQ(lines.size(), 1u);
      // The formatted line is searched for the message and not compared whole.
      EXPECT_NE(lines[0].find("Tooltip " + std::to_string(k.id) + " is not in the item database"), std::string::npos);
    }
  }
}
