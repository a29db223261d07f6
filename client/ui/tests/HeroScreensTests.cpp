#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/LastSelectedHeroesItemsIds.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/heroes/HeroAnnouncements.h"
#include "meta/database/Requirements.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIColors.h"
#include "platform/image/Png.h"
#include "platform/prefs/Preferences.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/PngReader.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"
#include "testing/screens/LayoutGeometry.h"
#include "platform/json/Json.h"

using namespace Client::UI;
using ArvMeta::Inventory::HeroItem;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::App::HeroTables;
using Testing::Ui::UiRig;

namespace {

// Heroes 1 and 2 of the hand-made tables (both of two stars, hero 2 of
// Order 1); `owned` lists (item id, hero, grade, level).
struct HeroesFixture {
  struct Owned {
    int32_t itemId;
    int16_t hero;
    int16_t grade;
    int16_t level;
  };
  explicit HeroesFixture(const std::vector<Owned>& owned, int32_t width = 1920, int32_t height = 1080)
      : ready(meta.UseDatabase(HeroTables::Container())) {
    Platform::Prefs::Preferences().DeleteKey(ArvMeta::LastSelectedHeroesItemsIds::PLAYER_PREFS_KEY);
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    for (const Owned& o : owned) {
      batch.push_back(ItemUpdateContainer::Add(std::make_unique<HeroItem>(
          ItemID(o.itemId), o.hero, o.hero, o.level, o.grade, std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
    }
    if (!batch.empty()) meta.Inventory().OnItemsUpdated(batch);
    UiRig::Options options;
    options.width = width;
    options.height = height;
    options.terms = {{"upgrade/level", "Level"}, {"window/precombat_hero_not_purchased", "Buy the hero first"},
                     {"item/hero_comingsoon", "Coming soon"}};
    rig = std::make_unique<UiRig>(std::move(options));
    mode.recommendedPower = [this] { return recommended; };
    mode.missionInfo = [] { return PrecombatMode::MissionInfo{"Test mode", "Test mission"}; };
    mode.start = [this](const HeroItem& hero) { started.push_back(hero.ItemId.mId); };
    mode.remembered = [](const ArvMeta::LastSelectedHeroesItemsIds& r) { return r.GetHeroItemIdForStory(); };
    mode.remember = [](ArvMeta::LastSelectedHeroesItemsIds& r, ItemID id) { r.SetHeroItemIdForStory(id); };
    PrecombatModes::Register("test", mode);
  }
  ~HeroesFixture() {
    rig.reset();
    PrecombatModes::Unregister("test");
  }
  CharacterSelectWindow* Open(const std::string& precombat) {
    auto* w = rig->Manager().Get<CharacterSelectWindow>(WindowList::CharacterSelectWindow);
    if (w == nullptr) return nullptr;
    if (!precombat.empty()) w->InitWithMode(precombat);
    rig->Manager().ProcessOpen(w);
    rig->Frame();
    return w;
  }
  static std::string Cell(int32_t i, const std::string& part) {
    return "CharacterSelectWindow/list/content/hero" + std::to_string(i) + (part.empty() ? "" : "/" + part);
  }
  Testing::App::MetaRig meta;
  bool ready;
  std::unique_ptr<UiRig> rig;
  PrecombatMode mode;
  float recommended = 0.0f;
  std::vector<int32_t> started;
};

// The fill colour the sprite list gives a sprite (white when it has none).
Color SpriteFill(const std::string& sprite) {
  std::ifstream in(std::string(CLIENT_CONTENT_SOURCE_DIR) + "/ui/Sprites.json", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Platform::Json::Value root = Platform::Json::ParseObject(text);
  for (const auto& entry : root["sprites"]) {
    if (entry.value("asset", std::string()) != sprite) continue;
    if (auto c = Testing::Screens::LayoutGeometry::ParseColor(entry.value("fill", std::string("#FFFFFFFF")))) return *c;
  }
  return Color::Rgb(255, 255, 255);
}

}  // namespace

// With no hero owned every hero is listed as not owned, the first is shown
// at its start grade and level 1, and the battle button refuses with a
// message instead of starting anything.
TEST(HeroSelection, WithNoOwnedHeroTheBattleButtonRefuses) {
  HeroesFixture f({});
  ASSERT_TRUE(f.ready);
  CharacterSelectWindow* w = f.Open("test");
  ASSERT_NE(w, nullptr);
  UiRig& rig = *f.rig;
  // Two heroes and the empty entry; hero 1 (Order 0) before hero 2 (Order 1).
  ASSERT_EQ(w->HeroDescriptions().size(), 3u);
  EXPECT_EQ(w->HeroDescriptions()[0]->Id, 1);
  EXPECT_EQ(w->HeroDescriptions()[1]->Id, 2);
  EXPECT_EQ(w->HeroDescriptions()[2], nullptr);
  EXPECT_TRUE(rig.Visible(HeroesFixture::Cell(0, "curtain")));
  EXPECT_TRUE(rig.Visible(HeroesFixture::Cell(0, "selected")));
  EXPECT_FALSE(rig.Visible(HeroesFixture::Cell(2, "selected")));
  // Neither a hero not owned nor the empty entry shows a level badge.
  EXPECT_FALSE(rig.Visible(HeroesFixture::Cell(0, "level")));
  EXPECT_FALSE(rig.Visible(HeroesFixture::Cell(2, "level")));
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/level"), "Level 1");
  // Start grade 1, level 1: power rows 100 over grades 0..1 (110) and 101
  // over levels 0..1 (5) give 115, plus the bonus 0.5 x 115: 172.5.
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/power"), "172");
  // Health: row 102 {200, 20} over grades 0..1: 220; attack: row 105, -5.
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/health"), "220");
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/damage"), "-5");
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/mode"), "Test mode");
  ASSERT_TRUE(rig.Tap("CharacterSelectWindow/panel/battle"));
  rig.Frame();
  EXPECT_TRUE(f.started.empty());
  EXPECT_EQ(rig.Text("InfoPanelWindow/hint"), "Buy the hero first");
}

// An owned hero is listed first and selected; the panel shows its level,
// cached power against the recommended one, health and damage; the battle
// starts the mode's mission with it, and the choice is in the preferences
// as soon as the window is released.
TEST(HeroSelection, AnOwnedHeroStartsTheModesMissionAndIsRemembered) {
  HeroesFixture f({{500, 2, 2, 1}});
  ASSERT_TRUE(f.ready);
  f.recommended = 200.0f;
  CharacterSelectWindow* w = f.Open("test");
  ASSERT_NE(w, nullptr);
  UiRig& rig = *f.rig;
  ASSERT_EQ(w->HeroDescriptions().size(), 3u);
  EXPECT_EQ(w->HeroDescriptions()[0]->Id, 2) << "owned before not owned";
  EXPECT_FALSE(rig.Visible(HeroesFixture::Cell(0, "curtain")));
  EXPECT_EQ(rig.Text(HeroesFixture::Cell(0, "level")), "1");
  EXPECT_TRUE(rig.Visible(HeroesFixture::Cell(0, "level")));
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/level"), "Level 1");
  // Grade 2, level 1: (100 + 10 + 10) + (0 + 5) = 125, bonus 62.5: 187.5.
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/power"), "187");
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/recommended"), "<color=#e73542>187</color>/200");
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/health"), "220");
  // Below the recommended power the become-stronger window asks first; its
  // try button starts the battle anyway.
  ASSERT_TRUE(rig.Tap("CharacterSelectWindow/panel/battle"));
  rig.Run(0.3f);
  EXPECT_TRUE(f.started.empty());
  ASSERT_TRUE(rig.Manager().IsOpened(WindowList::WhereToBecomeStronger));
  ASSERT_TRUE(rig.Tap("WhereToBecomeStrongerWindow/panel/try"));
  rig.Run(0.3f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::WhereToBecomeStronger));
  EXPECT_EQ(f.started, (std::vector<int32_t>{500}));

  // The empty entry says the hero is coming; another hero is selected (taps
  // apart by more than the click lock).
  rig.Run(0.5f);
  ASSERT_TRUE(rig.Tap(HeroesFixture::Cell(2, "")));
  rig.Run(0.5f);
  EXPECT_EQ(rig.Text("InfoPanelWindow/hint"), "Coming soon");
  ASSERT_TRUE(rig.Tap(HeroesFixture::Cell(1, "")));
  rig.Run(0.5f);
  EXPECT_EQ(w->SelectedHeroItemDescription()->Id, 1);
  EXPECT_EQ(w->SelectedHeroItem(), nullptr);
  EXPECT_TRUE(rig.Visible(HeroesFixture::Cell(1, "selected")));
  EXPECT_FALSE(rig.Visible(HeroesFixture::Cell(0, "selected")));

  rig.Manager().Close(WindowList::CharacterSelectWindow, true);
  rig.Run(0.2f);
  EXPECT_EQ(ArvMeta::LastSelectedHeroesItemsIds::Load().story, 500);
  // The heroes screen later starts from the hero used last in that mode.
  CharacterSelectWindow* again = f.Open("test");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->SelectedHeroItem()->ItemId.mId, 500);
}

// Stars drawn (not faded out) under `path`.
int32_t StarsShown(const UiRig& rig, const std::string& path) {
  int32_t n = 0;
  for (int32_t i = 0; i < 5; ++i) n += rig.ColorOf(path + "/star" + std::to_string(i)).a > 0 ? 1 : 0;
  return n;
}

// Two new heroes arriving together are shown one after the other; a hero
// that left before its turn is skipped without closing the window.
TEST(HeroAnnouncements, NewHeroesAreShownOneAfterTheOther) {
  HeroesFixture f({{500, 1, 2, 1}, {501, 2, 3, 1}, {502, 2, 1, 1}});
  ASSERT_TRUE(f.ready);
  UiRig& rig = *f.rig;
  auto& inv = f.meta.Inventory();
  Client::Hooks::HeroWindows().OpenNewHero(*inv.Heroes[ItemID(500)]);
  Client::Hooks::HeroWindows().OpenNewHero(*inv.Heroes[ItemID(502)]);
  Client::Hooks::HeroWindows().OpenNewHero(*inv.Heroes[ItemID(501)]);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"NewHeroWindow"}));
  EXPECT_EQ(StarsShown(rig, "NewHeroWindow/panel/stars"), 2);
  // 502 leaves before its turn.
  std::vector<std::unique_ptr<ItemUpdateContainer>> gone;
  gone.push_back(ItemUpdateContainer::Delete(ItemID(502)));
  inv.OnItemsUpdated(gone);
  ASSERT_TRUE(rig.Tap("NewHeroWindow/panel/continue"));
  rig.Run(0.5f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"NewHeroWindow"}));
  EXPECT_EQ(StarsShown(rig, "NewHeroWindow/panel/stars"), 2) << "the skipped hero changes nothing";
  ASSERT_TRUE(rig.Tap("NewHeroWindow/panel/continue"));
  rig.Run(0.5f);
  EXPECT_EQ(StarsShown(rig, "NewHeroWindow/panel/stars"), 3);
  ASSERT_TRUE(rig.Tap("NewHeroWindow/panel/continue"));
  rig.Run(0.5f);
  EXPECT_TRUE(rig.Stack().empty());
}

// A grade-up or a skin announced while its window shows waits its turn:
// each continue shows the next in arrival order (the grade window the
// hero's grade in filled stars), and the one after the last closes it.
TEST(HeroAnnouncements, GradesAndSkinsWaitTheirTurn) {
  HeroesFixture f({{500, 1, 2, 1}, {501, 2, 3, 1}});
  ASSERT_TRUE(f.ready);
  UiRig& rig = *f.rig;
  auto& inv = f.meta.Inventory();
  auto filled = [&rig](const std::string& path) {
    int32_t n = 0;
    for (int32_t i = 0; i < 5; ++i) n += rig.ColorOf(path + "/star" + std::to_string(i)) == UIColors::starFillColor ? 1 : 0;
    return n;
  };
  Client::Hooks::HeroWindows().ShowNewHeroGrade(*inv.Heroes[ItemID(500)]);
  Client::Hooks::HeroWindows().ShowNewHeroGrade(*inv.Heroes[ItemID(501)]);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"NewHeroGradeWindow"}));
  EXPECT_EQ(filled("NewHeroGradeWindow/panel/stars"), 2);
  ASSERT_TRUE(rig.Tap("NewHeroGradeWindow/panel/continue"));
  rig.Run(0.5f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"NewHeroGradeWindow"}));
  EXPECT_EQ(filled("NewHeroGradeWindow/panel/stars"), 3);
  ASSERT_TRUE(rig.Tap("NewHeroGradeWindow/panel/continue"));
  rig.Run(0.5f);
  EXPECT_TRUE(rig.Stack().empty());

  Client::Hooks::HeroWindows().OpenNewHeroSkin(HeroTables::SKIN);
  Client::Hooks::HeroWindows().OpenNewHeroSkin(HeroTables::SKIN);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"NewHeroSkinWindow"}));
  ASSERT_TRUE(rig.Tap("NewHeroSkinWindow/panel/continue"));
  rig.Run(0.5f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"NewHeroSkinWindow"})) << "the second skin's turn";
  ASSERT_TRUE(rig.Tap("NewHeroSkinWindow/panel/continue"));
  rig.Run(0.5f);
  EXPECT_TRUE(rig.Stack().empty());
}

// The power-change popup: nothing for an equal power, "+{0}" for a gain and
// "{0}" for a loss, and it closes itself when its state ends.
TEST(HeroAnnouncements, PowerChangeShowsTheDifference) {
  HeroesFixture f({});
  ASSERT_TRUE(f.ready);
  UiRig& rig = *f.rig;
  struct Case {
    float from, to;
    const char* current;
    const char* difference;
  };
  const std::vector<Case> cases = {{100, 100, nullptr, nullptr}, {120, 100, "100", "-20"}, {100, 187.5f, "187", "+87"}};
  for (const Case& c : cases) {
    Client::Hooks::MetaScreens().ShowPowerUp(c.from, c.to);
    rig.Frame();
    if (c.current == nullptr) {
      EXPECT_TRUE(rig.Stack().empty()) << c.from;
      continue;
    }
    ASSERT_EQ(rig.Stack(), (std::vector<std::string>{"PowerUpWindow"})) << c.from;
    EXPECT_EQ(rig.Text("PowerUpWindow/panel/current"), c.current);
    EXPECT_EQ(rig.Text("PowerUpWindow/panel/difference"), c.difference);
    rig.Run(OneShotPopupWindow::EFFECT_SECONDS + 0.5f);
    EXPECT_TRUE(rig.Stack().empty()) << c.from;
  }
}

// The heroes screen drawn offscreen at half size (a canvas unit is two
// pixels): the selected cell's mark shows in its corner, the hero not owned
// lies under its curtain, and the panel's stars are filled up to the grade.
TEST(HeroSelection, TheHeroesScreenAsAPicture) {
  constexpr int32_t W = 960;
  constexpr int32_t H = 540;
  HeroesFixture f({{500, 1, 2, 1}}, W, H);
  ASSERT_TRUE(f.ready);
  ASSERT_NE(f.Open(""), nullptr);
  f.rig->Run(0.3f);
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  ASSERT_NE(renderer, nullptr) << error;
  Platform::Render::DrawList list;
  UICanvas::Draw(f.rig->Manager(), list, Platform::Render::NO_FONT);
  renderer->Render(list, Color::Rgb(0, 0, 0));
  std::vector<uint8_t> png;
  Platform::Image::EncodePngRgba(W, H, renderer->Pixels(), renderer->Pitch(), {}, png);
  const Testing::PngImage image = Testing::ReadPng(png);
  ASSERT_TRUE(image.Ok);
  auto at = [&](int32_t x, int32_t y) {
    const uint32_t p = image.At(x, y);
    return Color{static_cast<uint8_t>(p >> 24), static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), 255};
  };
  auto near = [](Color a, Color b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
  };
  auto str = [](Color c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); };
  // Where things are and what colour they are comes from the layouts: the
  // heroes list's first two cells (a grid of the cell's size from the
  // view's top left), the card's stars in their row.
  const Testing::Screens::LayoutGeometry layout;
  const auto view = layout.Find("CharacterSelectWindow/list");
  const auto frame = layout.Find("HeroCell/selected");
  const auto cell = layout.Find("HeroCell");
  const auto curtain = layout.Find("HeroCell/curtain");
  const auto star = layout.Find("CharacterSelectWindow/panel/stars/star0");
  const auto stars = layout.Find("CharacterSelectWindow/panel/stars");
  ASSERT_TRUE(view && frame && cell && curtain && star && stars && frame->border && cell->color && curtain->color);
  constexpr float K = 0.5f;
  auto px = [](float v) { return static_cast<int32_t>(v * K); };
  // The first hero is chosen: the frame's band along its cell's left edge.
  EXPECT_TRUE(near(at(px(view->rect.x + 2.0f), px(view->rect.y + 100.0f)), *frame->border))
      << str(at(px(view->rect.x + 2.0f), px(view->rect.y + 100.0f)));
  // The second (not owned) shows its card under the curtain, beside its
  // picture; the cells are 16 apart.
  auto over = [](Color top, Color under) {
    auto blend = [&](uint8_t t, uint8_t u) { return static_cast<uint8_t>((t * top.a + u * (255 - top.a) + 127) / 255); };
    return Color::Rgb(blend(top.r, under.r), blend(top.g, under.g), blend(top.b, under.b));
  };
  const float second = view->rect.x + cell->rect.w + 16.0f;
  const Color card = over(*curtain->color, *cell->color);
  EXPECT_TRUE(near(at(px(second + 14.0f), px(view->rect.y + 100.0f)), card)) << str(at(px(second + 14.0f), px(view->rect.y + 100.0f)));
  // Grade 2: two stars filled, the others empty; each star is the sprite
  // list's shape tinted by its state's colour.
  const Color fill = SpriteFill(star->image);
  const float pitch = star->rect.w + 4.0f;
  for (int32_t i = 0; i < 5; ++i) {
    const Color expected = Multiply(i < 2 ? UIColors::starFillColor : UIColors::starEmptyColor, fill);
    const int32_t x = px(stars->rect.x + pitch * static_cast<float>(i) + star->rect.w * 0.5f);
    const int32_t y = px(stars->rect.y + star->rect.h * 0.5f);
    EXPECT_TRUE(near(at(x, y), expected)) << i << ": " << str(at(x, y));
  }
}

// Before a battle the panel opens on the battle view; the switch shows the
// hero view, whose back goes to the battle view before the window closes.
// The heroes screen has only the hero view.
TEST(HeroSelection, ThePreBattlePanelSwitchesBetweenTheBattleAndTheHeroView) {
  HeroesFixture f({{500, 2, 2, 1}});
  ASSERT_TRUE(f.ready);
  CharacterSelectWindow* w = f.Open("test");
  ASSERT_NE(w, nullptr);
  UiRig& rig = *f.rig;
  struct View {
    bool battle;
    const char* why;
  };
  auto expect = [&](const View& v) {
    EXPECT_EQ(w->IsBattle(), v.battle) << v.why;
    EXPECT_EQ(rig.Visible("CharacterSelectWindow/panel/battle"), v.battle) << v.why;
    EXPECT_EQ(rig.Visible("CharacterSelectWindow/panel/switch"), v.battle) << v.why;
    EXPECT_EQ(rig.Visible("CharacterSelectWindow/panel/mode"), v.battle) << v.why;
    EXPECT_EQ(rig.Visible("CharacterSelectWindow/panel/levelUp"), !v.battle) << v.why;
    EXPECT_EQ(rig.Visible("CharacterSelectWindow/panel/heroTab"), !v.battle) << v.why;
    EXPECT_EQ(rig.Visible("CharacterSelectWindow/panel/equipment"), !v.battle) << v.why;
  };
  expect({true, "opened for a battle"});
  ASSERT_TRUE(rig.Tap("CharacterSelectWindow/panel/switch"));
  rig.Run(0.5f);
  expect({false, "switched to the hero view"});
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/level"), "Level 1");
  ASSERT_TRUE(rig.Tap("CharacterSelectWindow/close"));
  rig.Run(0.5f);
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::CharacterSelectWindow));
  expect({true, "back goes to the battle view first"});
  // The become-stronger path asks for the hero view.
  w->TryToSwitchPrecombat();
  rig.Run(0.2f);
  expect({false, "the hero view to grow the hero"});
  ASSERT_TRUE(rig.Tap("CharacterSelectWindow/close"));
  rig.Run(0.5f);
  ASSERT_TRUE(rig.Tap("CharacterSelectWindow/close"));
  rig.Run(0.5f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::CharacterSelectWindow));

  // The heroes screen: the hero view, no switch, no battle button.
  w = f.Open("");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->IsBattle());
  EXPECT_FALSE(rig.Visible("CharacterSelectWindow/panel/switch"));
  EXPECT_FALSE(rig.Visible("CharacterSelectWindow/panel/battle"));
  EXPECT_TRUE(rig.Visible("CharacterSelectWindow/panel/levelUp"));
}

// The mission's requirements are tested on the chosen hero before the
// start, with their alert; a tutorial's push brings a hero to the head.
TEST(HeroSelection, TheMissionsRequirementsComeBeforeTheStart) {
  HeroesFixture f({{500, 2, 2, 1}});
  ASSERT_TRUE(f.ready);
  static Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement> requirements;
  requirements.clear();
  auto onlyHero1 = std::make_unique<Shared::CommonData::Yal::ItemDescItemRequirement>();
  onlyHero1->ItemDescId = 1;
  requirements.push_back(std::move(onlyHero1));
  f.mode.missionRequirements = [] { return &requirements; };
  PrecombatModes::Register("test", f.mode);
  CharacterSelectWindow* w = f.Open("test");
  ASSERT_NE(w, nullptr);
  UiRig& rig = *f.rig;
  ASSERT_TRUE(rig.Tap("CharacterSelectWindow/panel/battle"));
  rig.Run(0.3f);
  EXPECT_TRUE(f.started.empty());
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::AlertWindow));
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::WhereToBecomeStronger));
  rig.Manager().Close(WindowList::AlertWindow, true);
  rig.Run(0.3f);
  // Without them the hero (strong enough for 0) starts at once.
  f.mode.missionRequirements = nullptr;
  PrecombatModes::Register("test", f.mode);
  ASSERT_TRUE(rig.Tap("CharacterSelectWindow/panel/battle"));
  rig.Run(0.3f);
  EXPECT_EQ(f.started, (std::vector<int32_t>{500}));

  ASSERT_EQ(w->HeroDescriptions()[0]->Id, 2);
  w->PushToTop(1);
  EXPECT_EQ(w->HeroDescriptions()[0]->Id, 1);
  ASSERT_FALSE(w->SpawnedItems().empty());
  EXPECT_EQ(w->SpawnedItems().front()->DescId(), 1);
  requirements.clear();
}
