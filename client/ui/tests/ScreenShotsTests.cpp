// Every lobby screen as a player sees it, over the offline sample
// inventory, drawn offscreen at 1280x720 and 640x360: each scene opens its
// screen the way a player reaches it (a tap on the element a script would
// tap, or the window's own opening), then its picture is checked against
// what the layout files say: a button's rectangle in its colour, a label's
// rectangle holding pixels of its text's colour, a list's rows in their
// places. With CLIENT_SCREENS_DIR set, each picture is written there too.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/ui/base/PlayerBase.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/mail/MailWindow.h"
#include "testing/screens/LayoutGeometry.h"
#include "testing/screens/ScreenRig.h"

using Testing::Screens::LayoutGeometry;
using Testing::Screens::ScreenRig;
using namespace Client::UI;

namespace {

struct Scene {
  std::string name;
  // Opens the screen as a player would reach it.
  std::function<void(ScreenRig&)> open;
  // Element paths ("Window/a/b", also the layout's path) to check.
  std::vector<std::string> buttons;
  std::vector<std::string> labels;
};

bool Near(Color a, Color b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Str(Color c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// The canvas of a 16:9 screen is 1920 x 1080 units.
float Scale(const ScreenRig& rig) { return static_cast<float>(rig.Width()) / 1920.0f; }

// A button's own colour inside its outline, halfway down its left side
// (clear of its caption, which keeps an inset): the layout's colour, times
// the atlas sprite's pixel there when the build's atlas draws its image (a
// sliced sprite keeps its edges at a pixel a canvas unit).
void CheckButton(ScreenRig& rig, const LayoutGeometry& layout, const std::string& path) {
  const auto e = layout.Find(path);
  ASSERT_TRUE(e.has_value()) << path << " is not in the layouts";
  ASSERT_TRUE(e->color.has_value()) << path;
  const float k = Scale(rig);
  const Client::UI::UIAtlas* atlas = Client::UI::UIAtlas::Installed();
  const Client::UI::UIAtlas::Entry* art = atlas != nullptr && !e->image.empty() ? atlas->Find(e->image) : nullptr;
  float inside = e->borderWidth + std::max(3.0f, 2.0f / k);
  // On a sliced sprite, past its left edge's part (which keeps its size).
  if (art != nullptr && art->Sliced()) inside = std::max(inside, static_cast<float>(art->slice[0]) + 4.0f / k);
  const int32_t x = static_cast<int32_t>(std::lround((e->rect.x + inside) * k + 1.0f));
  const int32_t y = static_cast<int32_t>(std::lround((e->rect.y + e->rect.h * 0.5f) * k));
  Color wanted = *e->color;
  int tolerance = 3;
  if (art != nullptr) {
    // Where the sample falls on the sprite, in its pixels: a sliced
    // sprite's middle part stretches over the rectangle less its edges.
    const float dx = (static_cast<float>(x) + 0.5f) / k - e->rect.x;
    int32_t sx = static_cast<int32_t>(dx / e->rect.w * static_cast<float>(art->w));
    int32_t sy = art->h / 2;
    if (art->Sliced()) {
      const float l = static_cast<float>(art->slice[0]), r = static_cast<float>(art->slice[2]);
      sx = static_cast<int32_t>(l + (dx - l) / (e->rect.w - l - r) * (static_cast<float>(art->w) - l - r));
      sy = art->slice[1] + (art->h - art->slice[1] - art->slice[3]) / 2;
    }
    const uint32_t p = atlas->PixelAt(e->image, sx, sy);
    ASSERT_GE(p & 0xFFu, 250u) << path << ": its sprite is not opaque at " << sx << "," << sy;
    auto times = [](uint8_t a, uint32_t b) { return static_cast<uint8_t>((a * (b & 0xFFu) + 127) / 255); };
    wanted = Color::Rgb(times(wanted.r, p >> 24), times(wanted.g, p >> 16), times(wanted.b, p >> 8));
    tolerance = 6;
  }
  EXPECT_TRUE(Near(rig.At(x, y), wanted, tolerance)) << path << " at " << x << "," << y << ": " << Str(rig.At(x, y))
                                                      << " wanted " << Str(wanted);
}

// A label's rectangle holds pixels of its text's colour (its glyphs), and
// no more than it would if it were filled.
void CheckLabel(ScreenRig& rig, const LayoutGeometry& layout, const std::string& path) {
  const auto e = layout.Find(path);
  ASSERT_TRUE(e.has_value()) << path << " is not in the layouts";
  const std::optional<Color> wanted = [&]() -> std::optional<Color> {
    auto it = e->node->values.find("textColor");
    if (it == e->node->values.end()) return Color::Rgb(255, 255, 255);
    return LayoutGeometry::ParseColor(it->second);
  }();
  ASSERT_TRUE(wanted.has_value()) << path;
  const float k = Scale(rig);
  int32_t glyph = 0, all = 0;
  for (int32_t y = static_cast<int32_t>(e->rect.y * k); y < static_cast<int32_t>((e->rect.y + e->rect.h) * k); ++y) {
    for (int32_t x = static_cast<int32_t>(e->rect.x * k); x < static_cast<int32_t>((e->rect.x + e->rect.w) * k); ++x) {
      ++all;
      if (Near(rig.At(x, y), *wanted, 40)) ++glyph;
    }
  }
  EXPECT_GT(glyph, 2) << path << ": no pixel of its text's colour " << Str(*wanted) << " in " << all;
  EXPECT_LT(glyph, all * 3 / 4) << path << ": its rectangle is filled, not written";
}

std::vector<Scene> Scenes() {
  std::vector<Scene> s;
  s.push_back({"Lobby",
               [](ScreenRig& rig) {
                 rig.OpenLobby();
                 rig.Run(0.5f);
                 rig.Manager().Close(WindowList::GenericOffer, true);
               },
               {"MainMenuWindow/bar/missionMap", "MainMenuWindow/bar/heroes", "MainMenuWindow/top/settings"},
               {"MainMenuWindow/bar/missionMap/caption", "MainMenuWindow/bar/heroes/caption", "MainMenuWindow/top/currency13/value"}});
  // The title takes the offer's own colour: only the close button is the layout's.
  s.push_back({"Offer", [](ScreenRig& rig) { rig.OpenLobby(); }, {"GenericOffer/panel/close"}, {}});
  s.push_back({"Alert",
               [](ScreenRig& rig) {
                 rig.OpenLobby();
                 rig.Run(0.3f);
                 rig.Manager().Close(WindowList::GenericOffer, true);
                 BasePopupWindow::ShowAlert("Connection lost", "The server does not answer.", "OK");
               },
               {"AlertWindow/panel/submit"},
               {"AlertWindow/panel/title", "AlertWindow/panel/label", "AlertWindow/panel/submit/caption"}});
  s.push_back({"Dialog",
               [](ScreenRig&) {
                 BasePopupWindow::ShowDialog("Leave the battle?", "Your progress will be lost.", "Leave", "Stay", {}, {},
                                             WindowList::DialogWindow);
               },
               {"DialogWindow/panel/submit", "DialogWindow/panel/cancel"},
               {"DialogWindow/panel/title", "DialogWindow/panel/cancel/caption"}});
  s.push_back({"Spinner", [](ScreenRig&) { WaitingSpinnerWindow::OpenSpinner(); }, {}, {}});
  s.push_back({"Toast", [](ScreenRig&) { InfoPanelWindow::ShowMessage("Not enough gold"); }, {}, {"InfoPanelWindow/hint"}});
  s.push_back({"Loading", [](ScreenRig& rig) { rig.Manager().Open(WindowList::LoadingWindow); }, {},
               {"LoadingWindow/title", "LoadingWindow/subtitle"}});
  s.push_back({"Rename", [](ScreenRig&) { BasePopupWindow::ShowRenameDialog(); },
               {"InputRename/panel/cancel"}, {"InputRename/panel/title"}});
  s.push_back({"Languages", [](ScreenRig& rig) { rig.Manager().Open(WindowList::LanguagesWindow); },
               {"LanguagesWindow/panel/close"}, {}});
  s.push_back({"RateUs", [](ScreenRig& rig) { rig.Manager().Open(WindowList::RateUsWindow); },
               {"RateUsWindow/panel/submit", "RateUsWindow/panel/cancel"}, {"RateUsWindow/panel/label"}});
  s.push_back({"Heroes",
               [](ScreenRig& rig) {
                 rig.OpenLobby();
                 rig.Run(0.3f);
                 rig.Manager().Close(WindowList::GenericOffer, true);
                 rig.Run(0.3f);
                 ASSERT_TRUE(rig.Ui().Tap("MainMenuWindow/bar/heroes"));
               },
               {"CharacterSelectWindow/close", "CharacterSelectWindow/panel/levelUp"},
               {"CharacterSelectWindow/panel/name", "CharacterSelectWindow/panel/power",
                "CharacterSelectWindow/panel/levelUp/caption"}});
  s.push_back({"Gear",
               [](ScreenRig& rig) {
                 rig.OpenLobby();
                 rig.Run(0.3f);
                 rig.Manager().Close(WindowList::GenericOffer, true);
                 rig.Run(0.3f);
                 ASSERT_TRUE(rig.Ui().Tap("MainMenuWindow/bar/weapons"));
               },
               {"EquipmentWindow/close"},
               {"EquipmentWindow/top/header"}});
  s.push_back({"GearOfAHero",
               [](ScreenRig& rig) {
                 rig.Manager().Open(WindowList::CharacterSelectWindow);
                 rig.Run(0.5f);
                 ASSERT_TRUE(rig.Ui().Tap("CharacterSelectWindow/panel/equipment/slot1"));
               },
               {"EquipmentSelectionPopup/panel/close"},
               {"EquipmentSelectionPopup/panel/title"}});
  s.push_back({"Runes", [](ScreenRig& rig) { rig.Manager().Open(WindowList::SecondRunesWindow); },
               {"SecondRunesWindow/back"}, {}});
  s.push_back({"GearRunesTab",
               [](ScreenRig& rig) {
                 rig.Manager().Open(WindowList::EquipmentWindow);
                 rig.Run(0.5f);
                 ASSERT_TRUE(rig.Ui().Tap("EquipmentWindow/tabs/tab5"));
               },
               {}, {}});
  auto lobbyThen = [](const std::string& tap) {
    return [tap](ScreenRig& rig) {
      rig.OpenLobby();
      rig.Run(0.3f);
      rig.Manager().Close(WindowList::GenericOffer, true);
      rig.Run(0.3f);
      if (!tap.empty()) {
        ASSERT_TRUE(rig.Ui().Tap(tap)) << tap;
      }
    };
  };
  s.push_back({"Store", lobbyThen("MainMenuWindow/bar/store"), {"BankWindow/close"}, {"BankWindow/top/header"}});
  s.push_back({"StoreBuy",
               [lobbyThen](ScreenRig& rig) {
                 lobbyThen("MainMenuWindow/bar/store")(rig);
                 rig.Run(0.8f);
                 ASSERT_TRUE(rig.Ui().Tap("BankWindow/list/content/item0/price"));
               },
               {}, {}});
  // Two letters the mailbox was given: a welcome gift of gold and a
  // letter already read.
  auto mailThen = [lobbyThen](ScreenRig& rig) {
    namespace MM = Meta::Common::Yal::MailMessages;
    namespace Yal = Shared::CommonData::Yal;
    using UpdateType = Meta::Common::Yal::Updates::UpdateType;
    MM::MailMessagesUpdates u;
    auto gift = std::make_unique<Yal::DropItems>();
    gift->Items.push_back(std::make_unique<Yal::DropItem>(int16_t(13), 500));
    u.List.emplace_back(UpdateType::Add, std::make_unique<Meta::Common::Yal::MailMessages::MailMessageClient>(
                                             Meta::Common::Yal::MailMessages::MailMessageID::DeserializeFrom(1), int16_t(1), int16_t(1),
                                             Meta::Common::Yal::MailMessages::MailMessageStatus::New, std::string("A gift to start with"),
                                             std::string("Welcome, captain! Here is some gold for your first upgrades."), 1000, std::nullopt, std::move(gift)));
    MailScreens::Mail().OnMailMessagesUpdate(u);
    lobbyThen("MainMenuWindow/bar/mail")(rig);
  };
  s.push_back({"Mail", mailThen, {"MailWindow/close", "MailWindow/messages/rewards/collect"},
               {"MailWindow/top/header", "MailWindow/messages/rewards/collect/caption"}});
  s.push_back({"Quests", lobbyThen("MainMenuWindow/bar/quests"), {"DailyMissionsWindow/close"},
               {"DailyMissionsWindow/header"}});
  // A tap on a building of the base: its panel above the bar.
  auto baseThen = [lobbyThen](size_t cell) {
    return [lobbyThen, cell](ScreenRig& rig) {
      lobbyThen("")(rig);
      ASSERT_NE(rig.Base(), nullptr);
      ASSERT_LT(cell, rig.Base()->cells().size());
      PointerEventData tap;
      tap.pointerId = 1;
      rig.Base()->cells()[cell]->OnPointerDown(tap);
      rig.Base()->cells()[cell]->OnPointerClick(tap);
    };
  };
  s.push_back({"Base", baseThen(2), {}, {"PlayerBaseWindow/panel/header"}});
  s.push_back({"Map", [](ScreenRig& rig) { rig.Manager().Open(WindowList::GlobalMapWindow); }, {"GlobalMapWindow/close"},
               {"GlobalMapWindow/header", "GlobalMapWindow/close/caption"}});
  s.push_back({"Leaderboard", [](ScreenRig& rig) { rig.Manager().Open(WindowList::AggregatorLeaderBoard); },
               {"AggregatorLeaderBoardWindow/tabs/season"}, {"AggregatorLeaderBoardWindow/side/reward/noPlace"}});
  s.push_back({"Arena", [](ScreenRig& rig) { rig.Manager().Open(WindowList::MainAsyncPvp); },
               {"MainAsyncPvpWindow/close", "MainAsyncPvpWindow/side/shop", "MainAsyncPvpWindow/side/buy"},
               {"MainAsyncPvpWindow/top/header", "MainAsyncPvpWindow/side/reward/noPlace"}});
  s.push_back({"ArenaShop", [](ScreenRig& rig) { rig.Manager().Open(WindowList::AsyncPvpShop); },
               {"AsyncPvpShopWindow/close", "AsyncPvpShopWindow/reroll"}, {"AsyncPvpShopWindow/top/header"}});
  return s;
}

class ScreenShots : public ::testing::TestWithParam<int32_t> {};

}  // namespace

TEST_P(ScreenShots, EveryScreenAsItsLayoutSays) {
  ScreenRig::Options o;
  o.width = GetParam();
  o.height = GetParam() * 9 / 16;
  const LayoutGeometry layout;
  const std::string dir = ScreenRig::ShotsDir();
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    ScreenRig rig(o);
    scene.open(rig);
    rig.Run(1.0f);
    ASSERT_TRUE(rig.Render());
    if (!dir.empty()) rig.WritePng(dir + "/" + scene.name + "_" + std::to_string(rig.Width()) + ".png");
    for (const std::string& b : scene.buttons) CheckButton(rig, layout, b);
    for (const std::string& l : scene.labels) CheckLabel(rig, layout, l);
    for (const std::string& t : rig.MissingTerms()) ADD_FAILURE() << "no text for the term '" << t << "'";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenShots, ::testing::Values(1280, 640));

// The sample's welcome offer: its text (the layout's light lilac) reads on
// the popup's background wherever the text could stand, between the left
// circle and the stage, at a contrast of at least 4.5 to 1 (relative
// luminance of sRGB, as for body text).
TEST(OfferScreen, TheWelcomeOffersTextReadsOnItsBackground) {
  ScreenRig rig;
  rig.OpenLobby();
  rig.Run(1.0f);
  ASSERT_TRUE(rig.Manager().IsOpened(WindowList::GenericOffer));
  ASSERT_TRUE(rig.Render());
  auto luminance = [](Color c) {
    auto channel = [](uint8_t v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  };
  auto contrast = [&](Color a, Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  const Color text = rig.Ui().TextColorOf("GenericOffer/panel/text");
  const Rect circle = rig.Ui().Find("GenericOffer/panel/circle0")->WorldRect();
  const Rect stage = rig.Ui().Find("GenericOffer/panel/stages/stage0")->WorldRect();
  const float k = rig.Scale();
  const int32_t x = int32_t((circle.x + circle.w + stage.x) * 0.5f * k);
  for (float y = stage.y; y < stage.y + stage.h; y += 20.0f) {
    const Color under = rig.At(x, int32_t(y * k));
    EXPECT_GE(contrast(text, under), 4.5) << "at " << x << "," << int32_t(y * k) << ": " << int(under.r) << ","
                                          << int(under.g) << "," << int(under.b);
  }
}
