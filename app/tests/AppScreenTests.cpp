// The whole client on a screen: the tour of content/tour/ played against
// the offline servers on loopback in the run's own clock, its shots checked
// by the pixels of named elements (positions and colours worked out here
// from the windows' layout and the screen's size, the colours of sprites
// from the atlas the build draws), with no term left untranslated; and the
// script's steps as they read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/AppRun.h"
#include "app/AppScreen.h"
#include "app/AppScreenScript.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/hooks/Texts.h"
#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "platform/image/Png.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/TreePaths.h"

namespace {

constexpr int32_t W = 1280;
constexpr int32_t H = 720;
// The canvas is 1920 units wide at any 16:9 screen: pixels per unit.
constexpr float K = float(W) / 1920.0f;

struct Picture {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Rgba;
  uint32_t At(int32_t x, int32_t y) const {
    const size_t i = (size_t(y) * size_t(Width) + size_t(x)) * 4;
    return (uint32_t(Rgba[i]) << 24) | (uint32_t(Rgba[i + 1]) << 16) | (uint32_t(Rgba[i + 2]) << 8) | Rgba[i + 3];
  }
};

Picture Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  std::string error;
  EXPECT_TRUE(Platform::Image::DecodePngRgba(bytes.data(), bytes.size(), p.Width, p.Height, p.Rgba, error))
      << path << ": " << error;
  return p;
}

int32_t Channel(uint32_t c, int32_t i) { return int32_t((c >> (24 - 8 * i)) & 0xFF); }

// The largest difference of the colour channels.
int32_t Distance(uint32_t a, uint32_t b) {
  int32_t d = 0;
  for (int32_t i = 0; i < 3; ++i) d = std::max(d, std::abs(Channel(a, i) - Channel(b, i)));
  return d;
}

// A tint times a sprite's pixel, as an image draws it on an opaque screen.
uint32_t Tinted(uint32_t tint, uint32_t pixel) {
  uint32_t out = 0xFF;
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t v = (Channel(tint, i) * Channel(pixel, i) + 127) / 255;
    out |= uint32_t(v) << (24 - 8 * i);
  }
  return out;
}

// A rectangle in screen pixels.
struct Box {
  float X, Y, W, H;
};

// The main menu of content/ui/screens/Lobby.xml: its bar lies along the
// bottom, 190 units high, its nine buttons (180 x 150 units, the map's
// 280 x 160) centred on the bar's middle line at their anchors' share of
// the width: mail, heroes, gear, store, map, quests, arena, events and the
// black market.
constexpr float MENU_ANCHORS[] = {0.0656f, 0.1677f, 0.2698f, 0.3719f, 0.5f, 0.6281f, 0.7302f, 0.8323f, 0.9344f};
constexpr int32_t MENU_MAP = 4;
constexpr int32_t MENU_STORE = 3;
Box MainMenuButton(int32_t slot) {
  const float w = slot == MENU_MAP ? 280.0f : 180.0f;
  const float h = slot == MENU_MAP ? 160.0f : 150.0f;
  const float cx = MENU_ANCHORS[slot] * 1920.0f * K;
  const float cy = float(H) - 95.0f * K;
  return Box{cx - w * 0.5f * K, cy - h * 0.5f * K, w * K, h * K};
}
// A button's colour: its layout's tint over the plain white tile.
uint32_t MainMenuColour(int32_t slot) {
  if (slot == MENU_STORE) return 0x7A4A12FFu;
  if (slot == MENU_MAP) return 0x2F6B1EFFu;
  return 0x2E4A78FFu;
}

// The player base behind the lobby (client/ui/base/PlayerBase.h, its
// lobby layout Seats): seat i in rows of five, 8 world units apart and 6.5
// between rows, the first row at y 7; the lobby camera 28 units in front
// of the base plane with a vertical field of 60 degrees, so a world unit
// is 360 / (28 tan 30) pixels of a 720-pixel screen, the plane's origin
// in the screen's middle (world y up, screen y down). A cell is 220 x 160
// canvas units about its seat's point; its building's shape 3 x 2 world
// units; its name plate 236 x 42 units, 4 above the cell, its label 44
// units in from the plate's left and 8 from its right.
constexpr int32_t BASE_SEATS = 14;
constexpr int32_t BASE_MINE_SEAT = 7;
constexpr int16_t BASE_MINE = 103;
struct Seat {
  float X, Y;
};
Seat BaseSeat(int32_t i) {
  const float unit = float(H) * 0.5f / (28.0f * std::tan(30.0f * 3.14159265f / 180.0f));
  const float x = 8.0f * float(i % 5 - 2), y = 7.0f - 6.5f * float(i / 5);
  return Seat{float(W) * 0.5f + x * unit, float(H) * 0.5f - y * unit};
}

// The dust mine's grade and the coins and gems held, as the player's
// inventory has them when a shot is taken.
struct BaseState {
  int32_t Grade = -1;
  int32_t Coins = -1;
  int32_t Gems = -1;
  // The coins the mine's next grade costs.
  int32_t NextPrice = -1;
};
BaseState ReadBaseState() {
  BaseState state;
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  if (inventory == nullptr) return state;
  state.Coins = inventory->GetItemsCount(13, -1);
  state.Gems = inventory->GetItemsCount(51, -1);
  for (const auto& [id, building] : inventory->Buildings) {
    if (building == nullptr || building->DescId != BASE_MINE || building->buildingItemDescription == nullptr) continue;
    state.Grade = building->Grade();
    const auto grades = building->buildingItemDescription->BuildingGrades();
    const size_t next = size_t(state.Grade + 1);
    if (state.Grade >= 0 && next < grades.size() && grades[next] != nullptr && grades[next]->Price != nullptr) {
      for (const auto& item : grades[next]->Price->Items()) {
        if (item != nullptr && item->ItemDescId == 13) state.NextPrice = item->Count;
      }
    }
  }
  return state;
}

class AppScreenTour : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ClientApp::RegisterModels()); }

  // A run on the screen of the script `text` (named `name`), its frames in
  // `folder`.
  struct ScriptedRun {
    ScriptedRun(const Testing::TempFolder& folder, const std::string& text, const std::string& name) {
      options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
      screen.FramesDir = folder.Root().string();
      screen.ContentDir = CLIENT_CONTENT_DIR;
      auto script = std::make_shared<ClientApp::ScreenScript>();
      parsed = script->Parse(text, name, error);
      screen.Script = script;
    }
    int Run() { return ClientApp::RunAppOnScreen(options, screen); }

    ClientApp::AppOptions options;
    ClientApp::AppScreenOptions screen;
    bool parsed = false;
    std::string error;
  };
};

TEST_F(AppScreenTour, ShowsEveryScreenWithItsElementsAndNoTermUntranslated) {
  Testing::TempFolder folder("app-screen-tour");
  const std::filesystem::path shots = folder.Root() / "shots";
  std::filesystem::create_directories(shots);
  ClientApp::AppOptions options;
  options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
  // A new player's data folder, kept for the second start below, and the
  // tutorial's steps.
  options.DataDir = (folder.Root() / "data").string();
  options.TutorialFolder = std::filesystem::path(CLIENT_SOURCE_DIR) / "content" / "tutorial";
  int32_t tutorialSteps = 0;
  const auto counting = Client::UI::ConfigurableTutorial::TutorStateWasChanged().Add([&](bool started) {
    tutorialSteps += started ? 1 : 0;
  });
  ClientApp::AppScreenOptions screen;
  screen.FramesDir = shots.string();
  screen.Width = W;
  screen.Height = H;
  screen.ContentDir = CLIENT_CONTENT_DIR;
  auto script = std::make_shared<ClientApp::ScreenScript>();
  std::string error;
  ASSERT_TRUE(script->Load((std::filesystem::path(CLIENT_SOURCE_DIR) / "content/tour/Lobby.script").string(), error))
      << error;
  screen.Script = script;
  std::vector<std::string> untranslated;
  int32_t emptyTerms = 0;
  screen.OnUntranslated = [&](std::string_view term, std::string_view language) {
    // The world map's mode buttons without a mode ask for an empty term
    // (their window's code); every named term must have its text.
    if (term.empty()) {
      ++emptyTerms;
      return;
    }
    untranslated.push_back(std::string(term) + " (" + std::string(language) + ")");
  };
  // The base as each of its shots saw it.
  std::map<std::string, BaseState> based;
  screen.OnShot = [&based](const std::string& name) {
    if (name.rfind("base", 0) == 0) based[name] = ReadBaseState();
  };
  ASSERT_EQ(ClientApp::RunAppOnScreen(options, screen), 0);
  EXPECT_TRUE(untranslated.empty()) << untranslated.front();
  EXPECT_LE(emptyTerms, 1);
  // The welcome, the heroes, the word on them and the mission (skipped).
  EXPECT_EQ(tutorialSteps, 4);

  // A second start on the same data folder goes straight to the lobby: no
  // tutorial step starts.
  {
    tutorialSteps = 0;
    ClientApp::AppScreenOptions again = screen;
    again.FramesDir = (folder.Root() / "again").string();
    std::filesystem::create_directories(*again.FramesDir);
    auto lobby = std::make_shared<ClientApp::ScreenScript>();
    ASSERT_TRUE(lobby->Parse("wait state ArvLobby within 60\npause 1\n", "again.script", error)) << error;
    again.Script = lobby;
    EXPECT_EQ(ClientApp::RunAppOnScreen(options, again), 0);
    EXPECT_EQ(tutorialSteps, 0);
  }
  Client::UI::ConfigurableTutorial::TutorStateWasChanged().Remove(counting);

  // Every shot of the script was written, at the screen's size.
  for (const ClientApp::ScreenStep& step : script->Steps()) {
    if (step.What != ClientApp::ScreenStep::Kind::Shot) continue;
    EXPECT_TRUE(std::filesystem::exists(shots / (step.Name + ".png"))) << step.Name;
  }

  for (const char* name : {"lobby", "lobbyAgain"}) {
    SCOPED_TRACE(name);
    const Picture lobby = Load(shots / (std::string(name) + ".png"));
    ASSERT_EQ(lobby.Width, W);
    ASSERT_EQ(lobby.Height, H);
    // Each button shows its colour in the bands beside its icon, at its
    // vertical middle (inside its 4-unit rim); the events button too, with
    // the offline servers' event of the week.
    for (int32_t slot = 0; slot < int32_t(std::size(MENU_ANCHORS)); ++slot) {
      const Box b = MainMenuButton(slot);
      const int32_t y = int32_t(b.Y + b.H * 0.5f);
      for (float fx : {0.12f, 0.88f}) {
        const int32_t x = int32_t(b.X + b.W * fx);
        EXPECT_LE(Distance(lobby.At(x, y), MainMenuColour(slot)), 24) << "button " << slot << " at " << x << "," << y;
      }
    }
    // The store's caption ("Store", white glyphs) in the button's lower
    // part (its label stretched 88 units from the top, 6 from the bottom).
    const Box store = MainMenuButton(MENU_STORE);
    int32_t glyphs = 0;
    for (int32_t y = int32_t(store.Y + 92.0f * K); y < int32_t(store.Y + store.H - 8.0f * K); ++y) {
      for (int32_t x = int32_t(store.X + store.W * 0.2f); x < int32_t(store.X + store.W * 0.8f); ++x) {
        if (Distance(lobby.At(x, y), MainMenuColour(MENU_STORE)) > 80) ++glyphs;
      }
    }
    EXPECT_GT(glyphs, 20);
    // The coins' count stands at its layout's size (Common.xml "Currency":
    // the value 150 x 60 units at 76 in from the pill's left, its font 34
    // units), not in one small size for every label: the pill is the top
    // bar's (140 units high) last, right edge 170 units left of 0.9844 of
    // the width, 300 x 76 about the bar's middle. Digits stand about 0.73 of
    // their font's size; rows holding white glyphs are counted.
    {
      const float left = (0.9844f * 1920.0f - 170.0f - 300.0f + 76.0f) * K;
      const float top = (70.0f - 30.0f) * K;
      int32_t rows = 0;
      for (int32_t y = int32_t(top); y < int32_t(top + 60.0f * K); ++y) {
        bool lit = false;
        for (int32_t x = int32_t(left); x < int32_t(left + 150.0f * K) && !lit; ++x) {
          const uint32_t c = lobby.At(x, y);
          lit = Channel(c, 0) > 200 && Channel(c, 1) > 200 && Channel(c, 2) > 200;
        }
        rows += lit ? 1 : 0;
      }
      EXPECT_GE(float(rows), 0.6f * 34.0f * K) << "the coins' digits at their font's size";
      EXPECT_LE(float(rows), 34.0f * K) << "the coins' digits at their font's size";
    }
    // Between two buttons lies the bar's own dark colour, far from theirs.
    const Box first = MainMenuButton(0), second = MainMenuButton(1);
    const int32_t gapX = int32_t((first.X + first.W + second.X) * 0.5f);
    const uint32_t gap = lobby.At(gapX, int32_t(float(H) - 95.0f * K));
    for (int32_t i = 0; i < 3; ++i) EXPECT_LT(Channel(gap, i), 48) << "the bar between the first buttons";
    EXPECT_GT(Distance(gap, MainMenuColour(0)), 40);
  }

  // The heroes (content/ui/screens/Heroes.xml): a grid of 200-unit cells
  // 16 apart, four a row, in the list at 40,150 units from the top left:
  // the sample's four heroes fill the first row and no second one.
  {
    const Picture heroes = Load(shots / "heroes.png");
    const float left = 40.0f * K, top = 150.0f * K;
    int32_t cells = 0;
    for (int32_t row = 0; row < 2; ++row) {
      for (int32_t column = 0; column < 4; ++column) {
        // A cell's top left corner, inside it and clear of its icon.
        const int32_t x = int32_t(left + (float(column) * 216.0f + 6.0f) * K);
        const int32_t y = int32_t(top + (float(row) * 216.0f + 6.0f) * K);
        // The list's own colour where no cell is.
        if (Distance(heroes.At(x, y), 0x0E1626FFu) > 3) ++cells;
      }
    }
    EXPECT_EQ(cells, 4);
  }

  // The battle on the client's battle view with its HUD (content/ui/
  // Layouts.xml, BattleHud, on the 1920 x 1080 canvas): the attack button,
  // a 220-unit dot in #C0392B anchored at 0.88, 0.78, shows its colour in
  // the band between its 176-unit icon and its edge; the timer's white
  // label, 220 x 60 units hung 14 units below the top centre, holds glyphs.
  {
    const Picture battle = Load(shots / "battle.png");
    ASSERT_EQ(battle.Width, W);
    const float cx = 0.88f * 1920.0f * K, cy = 0.78f * 1080.0f * K;
    const float r = 99.0f * K;
    for (const auto& [dx, dy] : {std::pair{1.0f, 0.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{0.0f, -1.0f}}) {
      const int32_t x = int32_t(cx + dx * r), y = int32_t(cy + dy * r);
      EXPECT_LE(Distance(battle.At(x, y), 0xC0392BFFu), 24) << "the attack button at " << x << "," << y;
    }
    int32_t glyphs = 0;
    for (int32_t y = int32_t(14.0f * K); y < int32_t(74.0f * K); ++y) {
      for (int32_t x = int32_t(float(W) * 0.5f - 110.0f * K); x < int32_t(float(W) * 0.5f + 110.0f * K); ++x) {
        const uint32_t c = battle.At(x, y);
        glyphs += Channel(c, 0) > 200 && Channel(c, 1) > 200 && Channel(c, 2) > 200 ? 1 : 0;
      }
    }
    EXPECT_GT(glyphs, 30) << "the battle timer's digits";
  }

  // The result window (AfterBattleWindow): its 1200 x 880 panel centred,
  // the continue button 300 x 100 units at 0.9 of the panel's height in
  // plain #2FA84F, its white caption in the middle.
  {
    const Picture result = Load(shots / "result.png");
    const float cy = (540.0f - 440.0f + 0.9f * 880.0f) * K;
    for (float dx : {-130.0f, 130.0f}) {
      const int32_t x = int32_t(float(W) * 0.5f + dx * K);
      EXPECT_LE(Distance(result.At(x, int32_t(cy)), 0x2FA84FFFu), 8) << "continue at " << x;
    }
    int32_t glyphs = 0;
    for (int32_t y = int32_t(cy - 30.0f * K); y < int32_t(cy + 30.0f * K); ++y) {
      for (int32_t x = int32_t(float(W) * 0.5f - 100.0f * K); x < int32_t(float(W) * 0.5f + 100.0f * K); ++x) {
        glyphs += Distance(result.At(x, y), 0x2FA84FFFu) > 80 ? 1 : 0;
      }
    }
    EXPECT_GT(glyphs, 20) << "the continue caption";
    // Top down (units below the panel's top at 100): the victory's yellow
    // #FFED25 in its 100-unit line from 45, the lit stars' gold between 158
    // and 230, then the quests' white title in its line from 287 to 347;
    // nothing yellow above the headline.
    auto near = [&](float y0, float y1, uint32_t colour, int32_t within) {
      int32_t n = 0;
      for (int32_t y = int32_t((100.0f + y0) * K); y < int32_t((100.0f + y1) * K); ++y) {
        for (int32_t x = int32_t(float(W) * 0.5f - 300.0f * K); x < int32_t(float(W) * 0.5f + 300.0f * K); ++x) {
          n += Distance(result.At(x, y), colour) <= within ? 1 : 0;
        }
      }
      return n;
    };
    EXPECT_GT(near(45.0f, 145.0f, 0xFFED25FFu, 40), 200) << "the victory at the top";
    EXPECT_EQ(near(0.0f, 40.0f, 0xFFED25FFu, 40), 0) << "nothing over the victory";
    EXPECT_GT(near(158.0f, 230.0f, 0xF4C430FFu, 40), 50) << "the lit stars under it";
    EXPECT_GT(near(287.0f, 347.0f, 0xFFFFFFFFu, 60), 60) << "the quests' title under the stars";
    EXPECT_EQ(near(287.0f, 347.0f, 0xFFED25FFu, 40), 0) << "no headline in the title's line";
  }

  std::string atlasError;
  const std::unique_ptr<Client::UI::UIAtlas> atlas = Client::UI::UIAtlas::LoadFolder(CLIENT_CONTENT_DIR, atlasError);
  ASSERT_NE(atlas, nullptr) << atlasError;
  // A sprite's middle (where a stretched image shows it) under a tint.
  auto middle = [&](const char* sprite, uint32_t tint) {
    const Client::UI::UIAtlas::Entry* e = atlas->Find(sprite);
    EXPECT_NE(e, nullptr) << sprite;
    return e != nullptr ? Tinted(tint, atlas->PixelAt(sprite, e->w / 2, e->h / 2)) : 0u;
  };
  // Pixels brighter than `level` in every channel, over a box of units.
  auto bright = [](const Picture& p, float x0, float y0, float x1, float y1, int32_t level) {
    int32_t n = 0;
    for (int32_t y = int32_t(y0 * K); y < int32_t(y1 * K); ++y) {
      for (int32_t x = int32_t(x0 * K); x < int32_t(x1 * K); ++x) {
        const uint32_t c = p.At(x, y);
        if (Channel(c, 0) > level && Channel(c, 1) > level && Channel(c, 2) > level) ++n;
      }
    }
    return n;
  };

  // The tutorial's heroes step (content/ui/screens/Tutorial.xml over the
  // main menu): the hole is the heroes button, which shows undarkened in
  // its colour; beside it the mail button lies under the shade (#050A14 at
  // 0xB0); the frame, a square of the hole's width (180 units) about its
  // centre, draws its 6-unit #FFD54A band at the hole's left and 90 units
  // above the centre; the pointer (96 units, UI/pointer_down) hangs with
  // its bottom 12 units above the frame, centred on the hole; the hint
  // (900 x 84 units, its bottom 120 above the frame, moved in to start at
  // the screen's left) holds the text's white glyphs.
  {
    const Picture tutorial = Load(shots / "tutorialHeroes.png");
    const Box hole = MainMenuButton(1);
    const float cx = hole.X + hole.W * 0.5f, cy = hole.Y + hole.H * 0.5f;
    for (float fx : {0.12f, 0.88f}) {
      const int32_t x = int32_t(hole.X + hole.W * fx);
      EXPECT_LE(Distance(tutorial.At(x, int32_t(cy)), MainMenuColour(1)), 24) << "the hole at " << x;
    }
    const float a = float(0xB0) / 255.0f;
    uint32_t shaded = 0xFF;
    for (int32_t i = 0; i < 3; ++i) {
      const float v = float(Channel(MainMenuColour(0), i)) * (1.0f - a) + float(Channel(0x050A14FFu, i)) * a;
      shaded |= uint32_t(std::lround(v)) << (24 - 8 * i);
    }
    const Box mail = MainMenuButton(0);
    EXPECT_LE(Distance(tutorial.At(int32_t(mail.X + mail.W * 0.88f), int32_t(cy)), shaded), 12) << "the shade";
    EXPECT_LE(Distance(tutorial.At(int32_t(hole.X + 3.0f * K), int32_t(cy)), 0xFFD54AFFu), 40) << "the frame's side";
    EXPECT_LE(Distance(tutorial.At(int32_t(cx), int32_t(cy - 87.0f * K)), 0xFFD54AFFu), 40) << "the frame's top";
    const float pointerBottom = cy - (90.0f + 12.0f) * K;
    const Client::UI::UIAtlas::Entry* arrow = atlas->Find("UI/pointer_down");
    ASSERT_NE(arrow, nullptr);
    for (float fy : {0.3f, 0.7f}) {
      const uint32_t art = atlas->PixelAt("UI/pointer_down", arrow->w / 2, int32_t(float(arrow->h) * fy));
      const int32_t y = int32_t(pointerBottom - 96.0f * K * (1.0f - fy));
      EXPECT_LE(Distance(tutorial.At(int32_t(cx), y), Tinted(0xFFFFFFFFu, art)), 24) << "the pointer at " << y;
    }
    const float hintBottom = cy / K - 90.0f - 120.0f;
    EXPECT_GT(bright(tutorial, 30.0f, hintBottom - 78.0f, 870.0f, hintBottom - 6.0f, 200), 40) << "the hint's text";
  }

  // The rename (content/ui/screens/Popups.xml): a 1040 x 640 panel in the
  // screen's middle, its field 800 x 110 units at 280 below the panel's top
  // (x 560..1360, y 500..610), the text 24 units in, left-aligned, white:
  // "Ann" typed shows white glyphs at the field's left, none in its right
  // half, over the field's own colour.
  {
    const Picture rename = Load(shots / "rename.png");
    EXPECT_GT(bright(rename, 584.0f, 510.0f, 760.0f, 600.0f, 200), 30);
    EXPECT_EQ(bright(rename, 1000.0f, 510.0f, 1330.0f, 600.0f, 200), 0);
    EXPECT_LE(Distance(rename.At(int32_t(1200.0f * K), int32_t(555.0f * K)), middle("UI/inset", 0x121C30FFu)), 16);
  }

  // The mentor's welcome (the IngameDialog layout of content/ui/Layouts.xml):
  // the speaker's group, 1000 x 300 units about 0.3, 0.75 of the screen
  // (x 76..1076, y 660..960), lies on its own #142033 panel: right of the
  // reply's text line (the reply 740 x 260 at 0.62, 0.5 of it) and above
  // it, at 990, 705, the panel's colour, not the screen behind.
  {
    const Picture welcome = Load(shots / "tutorialWelcome.png");
    EXPECT_LE(Distance(welcome.At(int32_t(990.0f * K), int32_t(705.0f * K)), middle("UI/toast", 0x142033FFu)), 12)
        << "the dialog's panel";
  }

  // The team of the first mission (the story mode of TowerMissionStart):
  // three slots of 190 x 360 units in a 1200 x 360 row centred at 0.5, 0.4
  // (its top at 252), slot i centred at 360 + 1200 * (0.085 + 0.166 i).
  // A chosen hero's picture fills the cell at 0.27 of the slot's height
  // (its 100-unit middle mostly lit, where an empty cell is dark), and the
  // power's info button (40 units at 0.85, 0.635) shows the white of its
  // "i" in its middle.
  {
    const Picture team = Load(shots / "team.png");
    for (int32_t i = 0; i < 3; ++i) {
      const float cx = 360.0f + 1200.0f * (0.085f + 0.166f * float(i));
      const float cy = 252.0f + 0.27f * 360.0f;
      int32_t lit = 0, all = 0;
      for (int32_t y = int32_t((cy - 50.0f) * K); y < int32_t((cy + 50.0f) * K); ++y) {
        for (int32_t x = int32_t((cx - 50.0f) * K); x < int32_t((cx + 50.0f) * K); ++x) {
          const uint32_t c = team.At(x, y);
          lit += std::max({Channel(c, 0), Channel(c, 1), Channel(c, 2)}) > 90 ? 1 : 0;
          ++all;
        }
      }
      EXPECT_GT(lit, all / 2) << "the hero of slot " << i;
      const uint32_t info = team.At(int32_t((cx + 0.35f * 190.0f) * K), int32_t((252.0f + 0.635f * 360.0f) * K));
      for (int32_t c = 0; c < 3; ++c) EXPECT_GT(Channel(info, c), 200) << "the info icon of slot " << i;
    }
  }

  // The events (MetaEventsWindow) on the offline servers' data: the list,
  // 320 x 900 units about 0.1, 0.55 (its top at 144), holds the running
  // store event, the quest event and the waiting store event, 300 x 160
  // units each, 8 apart, at the list's left (x 32): the first chosen,
  // framed by a 6-unit #FFED25 band, the others in the entries' #273D55 at
  // their left edge (clear of their 260-unit pictures), and no fourth row
  // below them, where the window's #151A29 shows.
  {
    const Picture events = Load(shots / "events.png");
    const float left = 192.0f - 160.0f;
    EXPECT_LE(Distance(events.At(int32_t((left + 3.0f) * K), int32_t((144.0f + 80.0f) * K)), 0xFFED25FFu), 24)
        << "the chosen entry's frame";
    EXPECT_LE(Distance(events.At(int32_t((left + 10.0f) * K), int32_t((144.0f + 168.0f + 80.0f) * K)), 0x273D55FFu), 16)
        << "the second entry";
    EXPECT_LE(Distance(events.At(int32_t((left + 10.0f) * K), int32_t((144.0f + 2.0f * 168.0f + 80.0f) * K)), 0x273D55FFu), 16)
        << "the third entry";
    EXPECT_LE(Distance(events.At(int32_t((left + 10.0f) * K), int32_t((144.0f + 3.0f * 168.0f + 80.0f) * K)), 0x151A29FFu), 8)
        << "no fourth entry";
    // The banner of the running event (1300 x 180 units at 0.5, 0.1 of the
    // 1400 x 1000 right side about 0.6, 0.5: x 502..1802, y 50..230) shows
    // its art: neither a white blank nor the window's colour.
    int32_t art = 0, probes = 0;
    for (int32_t x = int32_t(520.0f * K); x < int32_t(1780.0f * K); x += 4, ++probes) {
      const uint32_t c = events.At(x, int32_t(150.0f * K));
      art += Distance(c, 0xFFFFFFFFu) > 60 && Distance(c, 0x151A29FFu) > 24 ? 1 : 0;
    }
    EXPECT_GT(art, probes / 2) << "the banner";
  }

  // The arena (content/ui/screens/Arena.xml) on the offline servers' data:
  // the side panel (680 x 910 units, 40 from the right, 140 from the top:
  // x 1200..1880) holds the buy button in gold (the player has no ticket
  // to fight with: 460 x 120 units, 40 above the panel's bottom, so y
  // 890..1010 about x 1540) with its caption's glyphs in the middle; the
  // close button (96 units, 28 from the right, 12 from the top) red.
  {
    const Picture arena = Load(shots / "arena.png");
    const uint32_t gold = middle("UI/button", 0xFFC425FFu);
    for (float dx : {-150.0f, 150.0f}) {
      const int32_t x = int32_t((1540.0f + dx) * K), y = int32_t(950.0f * K);
      EXPECT_LE(Distance(arena.At(x, y), gold), 24) << "buy at " << x << "," << y;
    }
    int32_t caption = 0;
    for (int32_t y = int32_t(920.0f * K); y < int32_t(980.0f * K); ++y) {
      for (int32_t x = int32_t(1460.0f * K); x < int32_t(1620.0f * K); ++x) caption += Distance(arena.At(x, y), gold) > 80 ? 1 : 0;
    }
    EXPECT_GT(caption, 20);
    const uint32_t close = arena.At(int32_t((1920.0f - 28.0f - 20.0f) * K), int32_t(80.0f * K));
    EXPECT_GT(Channel(close, 0), 150);
    EXPECT_LT(Channel(close, 2), 90);
  }

  // The arena's board dragged 160 pixels down in eight moves of 20: the
  // drag begins at the first move (past the 6-pixel threshold), so the list
  // follows the other 140 pixels and, held still before the release, stays
  // there. Each row's top (where a column through the rows' place boxes,
  // 70 units into the list, turns from the list's dark to a row's colour)
  // lies 140 pixels lower after; the list clips at y 350..1050 units.
  {
    const Picture before = Load(shots / "arena.png"), after = Load(shots / "arenaScrolled.png");
    const int32_t column = int32_t((40.0f + 70.0f) * K);
    const int32_t listTop = int32_t(350.0f * K) + 4, listBottom = int32_t(1050.0f * K) - 4;
    auto lit = [&](const Picture& p, int32_t y) {
      const uint32_t c = p.At(column, y);
      return std::max({Channel(c, 0), Channel(c, 1), Channel(c, 2)}) > 80;
    };
    auto tops = [&](const Picture& p) {
      std::vector<int32_t> ys;
      for (int32_t y = listTop; y < listBottom; ++y) {
        if (lit(p, y) && !lit(p, y - 1)) ys.push_back(y);
      }
      return ys;
    };
    constexpr int32_t SHIFT = 140;
    const std::vector<int32_t> was = tops(before), now = tops(after);
    int32_t matched = 0;
    for (int32_t y : was) {
      if (y + SHIFT >= listBottom) continue;
      const bool found = std::any_of(now.begin(), now.end(), [&](int32_t z) { return std::abs(z - (y + SHIFT)) <= 1; });
      EXPECT_TRUE(found) << "the row at " << y << " is not at " << y + SHIFT << " after the drag";
      matched += found ? 1 : 0;
    }
    EXPECT_GE(matched, 2);
    // The board's rows and headers lie 116 units apart (110 high, 6
    // between): row tops differ by whole steps of it, and the 700-unit list
    // shows at least three of them lit (the headers are dark).
    EXPECT_GE(was.size(), 3u);
    for (size_t i = 1; i < was.size(); ++i) {
      const float steps = float(was[i] - was[i - 1]) / (116.0f * K);
      EXPECT_NEAR(steps, std::round(steps), 0.04f) << "rows at " << was[i - 1] << " and " << was[i];
      EXPECT_GE(std::round(steps), 1.0f);
    }
    // Rows came in above them, from the board's earlier places.
    EXPECT_GT(now.size(), 0u);
    EXPECT_LT(now.front(), was.front());
  }

  // The rewards window's collect button (300 x 100 units at 0.88 of the
  // screen's height, centred) in green: the button sprite's middle, where
  // a stretched button shows it, tinted with the layout's green.
  {
    const uint32_t green = middle("UI/button", 0x93EE50FFu);
    const Picture rewards = Load(shots / "rewards.png");
    const int32_t y = int32_t(0.88f * float(H));
    for (float dx : {-120.0f, 120.0f}) {
      const int32_t x = int32_t(float(W) * 0.5f + dx * K);
      EXPECT_LE(Distance(rewards.At(x, y), green), 24) << x << "," << y;
    }
    // The reward cells stand about the screen's middle (the list, 1500
    // units wide at 0.5, 0.45, narrows to its cells): along the cells'
    // middle line the first and last pixels off the window's #151A29 lie
    // as far from the left edge as from the right.
    const int32_t row = int32_t(0.45f * float(H));
    int32_t first = -1, last = -1;
    for (int32_t x = int32_t(200.0f * K); x < int32_t(1720.0f * K); ++x) {
      if (Distance(rewards.At(x, row), 0x151A29FFu) <= 12) continue;
      if (first < 0) first = x;
      last = x;
    }
    ASSERT_GE(first, 0) << "no reward cell";
    EXPECT_NEAR(float(first + last) * 0.5f, float(W) * 0.5f, 3.0f) << first << ".." << last;
    EXPECT_GT(first, int32_t(240.0f * K)) << "the cells start at the list's left";
  }

  // The mentor's word on the heroes (IngameDialog over the heroes screen):
  // its long line is broken into lines inside the reply's 740 x 260 units
  // (at 0.62, 0.5 of the 1000 x 300 box about 0.3, 0.75: x 326..1066, y
  // 680..940); nothing of it runs on right of the box (x 1076).
  {
    const Picture word = Load(shots / "tutorialHeroesWord.png");
    EXPECT_GT(bright(word, 326.0f, 680.0f, 1066.0f, 940.0f, 200), 200) << "the mentor's text";
    EXPECT_EQ(bright(word, 1090.0f, 700.0f, 1500.0f, 920.0f, 200), 0) << "text beyond the box";
    // The lines it takes: rows of glyphs apart from each other.
    int32_t lines = 0;
    bool inLine = false;
    for (float y = 680.0f; y < 940.0f; y += 1.0f / K) {
      const bool glyphs = bright(word, 326.0f, y, 1066.0f, y + 1.0f / K, 200) > 0;
      lines += glyphs && !inLine ? 1 : 0;
      inLine = glyphs;
    }
    EXPECT_GE(lines, 2);
  }

  // The heroes screen's first hero, whom the player cannot grade up (a new
  // player's shards are short):
  // Raise grade (Heroes.xml: 280 x 116 units at the panel's middle, 36 above
  // its bottom: about 1396, 956) lies under its disabled shade, #0B1220 at
  // 0xB0 over its gold, beside its caption.
  {
    const Picture hero = Load(shots / "heroes.png");
    const uint32_t gold = middle("UI/button", 0xFFC425FFu);
    const float a = float(0xB0) / 255.0f;
    uint32_t shaded = 0xFF;
    for (int32_t i = 0; i < 3; ++i) {
      const float v = float(Channel(gold, i)) * (1.0f - a) + float(Channel(0x0B1220FFu, i)) * a;
      shaded |= uint32_t(std::lround(v)) << (24 - 8 * i);
    }
    for (float dx : {-125.0f, 125.0f}) {
      const int32_t x = int32_t((1396.0f + dx) * K), y = int32_t(956.0f * K);
      EXPECT_LE(Distance(hero.At(x, y), shaded), 16) << "Raise grade at " << x << "," << y;
    }
  }

  // The store's tabs (Store.xml: 300 x 80 units from 40, 140, 12 apart):
  // the hidden tab keeps no place, so the shown ones start at the row's
  // left and follow each other; between two lies the backdrop.
  {
    const Picture store = Load(shots / "store.png");
    const uint32_t backdrop = store.At(int32_t(20.0f * K), int32_t(180.0f * K));
    for (int32_t t = 0; t < 3; ++t) {
      const float left = 40.0f + 312.0f * float(t);
      EXPECT_GT(Distance(store.At(int32_t((left + 10.0f) * K), int32_t(180.0f * K)), backdrop), 20) << "tab " << t;
      EXPECT_LE(Distance(store.At(int32_t((left + 306.0f) * K), int32_t(180.0f * K)), backdrop), 8) << "after tab " << t;
    }
    // The first card (a 420 x 640 StoreEntry at 40, 250) shows its picture:
    // the picture's field (380 x 230 units, 110 below the card's top) in
    // the card's #24365A, not the backdrop, and the coin's gold in the middle
    // of its icon (200 units about 250, 475).
    EXPECT_LE(Distance(store.At(int32_t(70.0f * K), int32_t(380.0f * K)), middle("UI/inset", 0x24365AFFu)), 16) << "the field";
    const uint32_t coin = store.At(int32_t(250.0f * K), int32_t(475.0f * K));
    EXPECT_GT(Channel(coin, 0), 150);
    EXPECT_LT(Channel(coin, 2), 100) << "the coin";
  }

  // The round's board (Events.xml): the pinned row of the player (1000 x
  // 100 units about 0.35, 0.92: x 172..1172, y 944..1044) shows its place
  // (90 units at 0.06) and points (160 units at 0.9) in white glyphs, and
  // the free pass's icon (60 units at 0.52) in its art, no white square;
  // the side's header (480 x 50 at 0.45, 0.08 of the 600 x 500 reward box
  // about 1574, 594: x 1118..1598, y 364..414) names the player's place.
  {
    const Picture board = Load(shots / "leaderboard.png");
    EXPECT_GT(bright(board, 187.0f, 964.0f, 277.0f, 1024.0f, 200), 10) << "the pinned place";
    EXPECT_GT(bright(board, 992.0f, 969.0f, 1152.0f, 1019.0f, 200), 10) << "the pinned points";
    const Client::UI::UIAtlas::Entry* pass = atlas->Find("Icons/Aggregator/free_pass");
    ASSERT_NE(pass, nullptr);
    // Left of the ticket's stripe, at its middle height.
    const uint32_t art = atlas->PixelAt("Icons/Aggregator/free_pass", pass->w * 14 / 64, pass->h / 2);
    const float iconX = 172.0f + 0.52f * 1000.0f - 30.0f + 60.0f * 14.0f / 64.0f;
    EXPECT_LE(Distance(board.At(int32_t(iconX * K), int32_t(994.0f * K)), Tinted(0xFFFFFFFFu, art)), 40) << "the pass icon";
    EXPECT_GT(bright(board, 1118.0f, 364.0f, 1598.0f, 414.0f, 200), 20) << "the place header";
  }

  // The expeditions' missions (Expeditions.xml): the chests' button (400 x
  // 110 units at 0.2, 0.2 of the 1100 x 300 bottom about 0.3, 0.82: its
  // icon 70 units at 0.1 of it, about 86, 796) shows no white square where
  // no chest icon is; the leaderboard's blue button (360 x 110 at 0.66,
  // 0.7: about 752, 946) carries its caption's dark glyphs.
  {
    const Picture missions = Load(shots / "missions.png");
    EXPECT_GT(Distance(missions.At(int32_t(86.0f * K), int32_t(796.0f * K)), 0xFFFFFFFFu), 100) << "the chest icon";
    const uint32_t blue = middle("UI/button", 0x7EDCFFFFu);
    EXPECT_LE(Distance(missions.At(int32_t((752.0f - 160.0f) * K), int32_t(946.0f * K)), blue), 24) << "the button";
    int32_t caption = 0;
    for (int32_t y = int32_t(920.0f * K); y < int32_t(972.0f * K); ++y) {
      for (int32_t x = int32_t(652.0f * K); x < int32_t(852.0f * K); ++x) caption += Distance(missions.At(x, y), blue) > 80 ? 1 : 0;
    }
    EXPECT_GT(caption, 20) << "the leaderboard caption";
  }
  // The round's missions on the map (1100 x 500 units about 0.3, 0.35: x
  // 26..1126, y 128..628): a 160-unit pointer per map point of the season
  // (three), the i-th at 0.1 + 0.16 i across and 0.35 or 0.65 down (136,
  // 303; 312, 453; 488, 303), each the darkBlue #273D55 button 18 units
  // inside its left edge on the middle line; the third, closed until the
  // marsh is won, carries the lock (60 units in its middle: its lower half
  // holds pixels far from the button's colour), the first none there; no
  // fourth (664, 453 shows the map's #1B2A1F). The first pointer's first
  // star (36 units at 0.25, 0.88: 40 left of and 61 below its middle) is
  // empty (#434D89). The chosen mission's panel (700 x 720 about 0.78,
  // 0.42: x 1148..1848, y 94..814) shows its name's #FFE9A8 glyphs (650 x
  // 56 at 0.5, 0.05) and its first quest's text (580 x 44 at 0.55, 0.40).
  {
    const Picture missions = Load(shots / "missions.png");
    const uint32_t pointer = middle("UI/button", 0x273D55FFu);
    const float centres[3][2] = {{136.0f, 303.0f}, {312.0f, 453.0f}, {488.0f, 303.0f}};
    for (int32_t i = 0; i < 3; ++i) {
      const uint32_t seen = missions.At(int32_t((centres[i][0] - 62.0f) * K), int32_t(centres[i][1] * K));
      EXPECT_LE(Distance(seen, pointer), 24) << "pointer " << i;
    }
    auto lockPixels = [&](int32_t i) {
      int32_t n = 0;
      for (int32_t y = int32_t(centres[i][1] * K); y < int32_t((centres[i][1] + 28.0f) * K); ++y) {
        for (int32_t x = int32_t((centres[i][0] - 28.0f) * K); x < int32_t((centres[i][0] + 28.0f) * K); ++x) {
          n += Distance(missions.At(x, y), pointer) > 60 ? 1 : 0;
        }
      }
      return n;
    };
    EXPECT_GT(lockPixels(2), 20) << "the closed pointer's lock";
    EXPECT_LT(lockPixels(0), 5) << "no lock on the open pointer";
    EXPECT_LE(Distance(missions.At(int32_t(664.0f * K), int32_t(453.0f * K)), middle("UI/inset", 0x1B2A1FFFu)), 16)
        << "no fourth pointer";
    EXPECT_LE(Distance(missions.At(int32_t(96.0f * K), int32_t(364.0f * K)), middle("UI/star", 0x434D89FFu)), 24)
        << "the first pointer's empty star";
    int32_t name = 0;
    for (int32_t y = int32_t(102.0f * K); y < int32_t(157.0f * K); ++y) {
      for (int32_t x = int32_t(1173.0f * K); x < int32_t(1822.0f * K); ++x) name += Distance(missions.At(x, y), 0xFFE9A8FFu) < 60 ? 1 : 0;
    }
    EXPECT_GT(name, 20) << "the mission's name";
    EXPECT_GT(bright(missions, 1243.0f, 360.0f, 1822.0f, 403.0f, 180), 10) << "the first quest";
  }

  // The week's store event (MetaEventsWindow, its store cards 290 x 600
  // units, the first about 848, 660): the picture's glow (220 units about
  // 848, 540) is lit around the icon, not black.
  {
    const Picture events = Load(shots / "events.png");
    const uint32_t glow = events.At(int32_t((848.0f - 100.0f) * K), int32_t(460.0f * K));
    EXPECT_GT(std::max({Channel(glow, 0), Channel(glow, 1), Channel(glow, 2)}), 100) << "the card's picture";
  }

  // The player base behind the lobby: every seat's building shows its
  // shape in the cell's middle (neither the cell's #151A29 curtain nor the
  // screen behind), and its name plate holds the name's white glyphs.
  for (const char* name : {"lobby", "lobbyAgain"}) {
    SCOPED_TRACE(name);
    const Picture lobby = Load(shots / (std::string(name) + ".png"));
    for (int32_t i = 0; i < BASE_SEATS; ++i) {
      const Seat seat = BaseSeat(i);
      const uint32_t shape = lobby.At(int32_t(seat.X), int32_t(seat.Y));
      EXPECT_GT(Distance(shape, 0x151A29FFu), 30) << "the building of seat " << i;
      EXPECT_GT(Distance(shape, 0x10141CFFu), 30) << "the building of seat " << i;
      const float plateBottom = seat.Y / K - 80.0f - 4.0f;
      EXPECT_GT(bright(lobby, seat.X / K - 118.0f + 44.0f, plateBottom - 40.0f, seat.X / K + 118.0f - 8.0f,
                       plateBottom - 2.0f, 200),
                20)
          << "the name of seat " << i;
    }
  }
  // The mine chosen: its frame (8 units outside the cell, a 5-unit band
  // of #FFD54A) at the cell's left and right; the building's panel
  // (content/ui/screens/Base.xml: 0.18 to 0.82 of the width, its top 460
  // units above the bottom) with the header's #FFE9A8 glyphs 16 units
  // below its top, 60 high, about the middle.
  {
    const Picture mine = Load(shots / "baseMine.png");
    const Seat seat = BaseSeat(BASE_MINE_SEAT);
    for (float side : {-1.0f, 1.0f}) {
      const int32_t x = int32_t(seat.X + side * 115.5f * K);
      EXPECT_LE(Distance(mine.At(x, int32_t(seat.Y)), 0xFFD54AFFu), 40) << "the frame at " << x;
    }
    int32_t header = 0;
    for (int32_t y = int32_t(636.0f * K); y < int32_t(696.0f * K); ++y) {
      for (int32_t x = int32_t(760.0f * K); x < int32_t(1160.0f * K); ++x) header += Distance(mine.At(x, y), 0xFFE9A8FFu) < 60 ? 1 : 0;
    }
    EXPECT_GT(header, 20) << "the panel's header";
    // Another seat's cell is not framed.
    const Seat other = BaseSeat(BASE_MINE_SEAT - 1);
    EXPECT_GT(Distance(mine.At(int32_t(other.X - 115.5f * K), int32_t(other.Y)), 0xFFD54AFFu), 80);
  }
  // The base dragged 160 pixels to the left in eight moves of 20: the drag
  // begins at the first move, the grabbed point stays under the finger for
  // the other 140, so the mine's frame lies 140 pixels left of its seat.
  {
    const Picture dragged = Load(shots / "baseDragged.png");
    const Seat seat = BaseSeat(BASE_MINE_SEAT);
    for (float side : {-1.0f, 1.0f}) {
      const int32_t x = int32_t(seat.X - 140.0f + side * 115.5f * K);
      EXPECT_LE(Distance(dragged.At(x, int32_t(seat.Y)), 0xFFD54AFFu), 40) << "the dragged frame at " << x;
    }
    EXPECT_GT(Distance(dragged.At(int32_t(seat.X + 115.5f * K), int32_t(seat.Y)), 0xFFD54AFFu), 80)
        << "the frame left its seat";
  }
  // The upgrade paid its coins and gave the mine its next grade; the
  // speed-up took no coins (and no gems for its minute: free).
  ASSERT_TRUE(based.count("baseMine") && based.count("baseUpgraded"));
  const BaseState& before = based["baseMine"];
  const BaseState& after = based["baseUpgraded"];
  ASSERT_GE(before.Grade, 0);
  ASSERT_GT(before.NextPrice, 0);
  EXPECT_EQ(after.Grade, before.Grade + 1);
  EXPECT_EQ(after.Coins, before.Coins - before.NextPrice);
  EXPECT_EQ(after.Gems, before.Gems);
  // While the grade ran, the cell's timer (its badge at the cell's
  // bottom, 208 x 50 units, 6 above the bottom edge) showed its bar's
  // fill in #7EDCFF or its track in #2B3E63.
  {
    const Picture grading = Load(shots / "baseGrading.png");
    const Seat seat = BaseSeat(BASE_MINE_SEAT);
    const float barY = seat.Y / K + 80.0f - 6.0f - 6.0f - 6.0f;
    int32_t bar = 0;
    for (float x = seat.X / K - 104.0f + 48.0f; x < seat.X / K - 104.0f + 200.0f; x += 4.0f) {
      const uint32_t c = grading.At(int32_t(x * K), int32_t(barY * K));
      bar += Distance(c, 0x7EDCFFFFu) < 40 || Distance(c, 0x2B3E63FFu) < 30 ? 1 : 0;
    }
    EXPECT_GT(bar, 20) << "the grade's timer bar";
  }

  // The base's art (content/ui/Sprites.json): seat i holds the building
  // of KINDS[i] (the item database's buildings with a view, by their
  // positions), drawn as the sprite "Base/Buildings/<kind>" over 5.6 x
  // 4.375 world units about the seat's point. `shows` gives the share of
  // a sprite's opaque pixels that the picture shows at their places in
  // the box (pixels), each within a small distance.
  const char* const KINDS[BASE_SEATS] = {"core",  "campaign",   "tasks",    "barracks",     "forge",
                                         "daily", "vault",      "dust_mine", "tower",       "arena_shop",
                                         "arena", "workshop",   "black_market", "rune_altar"};
  auto shows = [&](const Picture& p, const std::string& sprite, Box b) {
    const Client::UI::UIAtlas::Entry* e = atlas->Find(sprite);
    EXPECT_NE(e, nullptr) << sprite;
    if (e == nullptr) return 0.0f;
    int32_t total = 0, same = 0;
    for (int32_t sy = 1; sy < e->h - 1; sy += 2) {
      for (int32_t sx = 1; sx < e->w - 1; sx += 2) {
        const uint32_t pixel = atlas->PixelAt(sprite, sx, sy);
        if ((pixel & 0xFFu) != 0xFFu) continue;
        const int32_t x = int32_t(b.X + (float(sx) + 0.5f) * b.W / float(e->w));
        const int32_t y = int32_t(b.Y + (float(sy) + 0.5f) * b.H / float(e->h));
        if (x < 0 || y < 0 || x >= p.Width || y >= p.Height) continue;
        ++total;
        same += Distance(p.At(x, y), pixel) <= 48 ? 1 : 0;
      }
    }
    return total > 0 ? float(same) / float(total) : 0.0f;
  };
  const float unit = float(H) * 0.5f / (28.0f * std::tan(30.0f * 3.14159265f / 180.0f));
  auto art = [&](float x, float y) { return Box{x - 2.8f * unit, y - 2.1875f * unit, 5.6f * unit, 4.375f * unit}; };
  // In the lobby every building shows its own kind's art, and not its
  // neighbour's (the kinds are drawn apart).
  {
    const Picture lobby = Load(shots / "lobby.png");
    for (int32_t i = 0; i < BASE_SEATS; ++i) {
      const Seat seat = BaseSeat(i);
      const float own = shows(lobby, std::string("Base/Buildings/") + KINDS[i], art(seat.X, seat.Y));
      const float other = shows(lobby, std::string("Base/Buildings/") + KINDS[(i + 1) % BASE_SEATS], art(seat.X, seat.Y));
      EXPECT_GT(own, 0.6f) << "the art of seat " << i << " (" << KINDS[i] << ")";
      EXPECT_LT(other, own - 0.15f) << "seat " << i << " against " << KINDS[(i + 1) % BASE_SEATS];
    }
  }
  // The last row's black market (seat 12) chosen after the drag: the
  // camera lifts it until its cell (160 units about its point) ends 12
  // units above the building's panel (its top 210 + 250 units above the
  // bottom): the frame, 8 units outside the cell, at its sides and its
  // bottom band (83 to 88 units below the point) above the panel.
  {
    const Picture last = Load(shots / "baseLastRow.png");
    const Seat seat = BaseSeat(12);
    const float panelTop = 1080.0f - 210.0f - 250.0f;
    const float lift = seat.Y / K + 80.0f - (panelTop - 12.0f);
    ASSERT_GT(lift, 0.0f);
    const float cx = seat.X - 140.0f, cy = seat.Y - lift * K;
    for (float side : {-1.0f, 1.0f}) {
      EXPECT_LE(Distance(last.At(int32_t(cx + side * 115.5f * K), int32_t(cy)), 0xFFD54AFFu), 40) << "the lifted frame";
    }
    EXPECT_LE(Distance(last.At(int32_t(cx - 60.0f * K), int32_t(cy + 85.5f * K)), 0xFFD54AFFu), 40) << "the frame's bottom";
    EXPECT_LT(cy / K + 88.0f, panelTop);
    EXPECT_GT(shows(last, "Base/Buildings/black_market", art(cx, cy)), 0.6f) << "the lifted building";
    // The first row went up as far: seat 2's art (73 units above and
    // below its point) now reaches into the top bar (140 units, #0B1220 at
    // 0xD8 over the screen's #10141C). Between the account's block (its
    // right edge 674 units in) and the dust counter (its left 780 units
    // in) the bar shows nothing of it; just below the bar the art shows.
    const float top = BaseSeat(2).Y / K - lift;
    ASSERT_LT(top - 73.0f, 120.0f);
    auto over = [](uint32_t tint, int32_t alpha, uint32_t back) {
      uint32_t out = 0xFF;
      for (int32_t i = 0; i < 3; ++i) {
        const int32_t v = (Channel(tint, i) * alpha + Channel(back, i) * (255 - alpha) + 127) / 255;
        out |= uint32_t(v) << (24 - 8 * i);
      }
      return out;
    };
    const uint32_t bar = over(0x0B1220FFu, 0xD8, 0x10141CFFu);
    int32_t seen = 0;
    for (float y = std::max(12.0f, top - 70.0f); y < 128.0f; y += 4.0f) {
      for (float x = 684.0f; x < 772.0f; x += 4.0f) seen += Distance(last.At(int32_t(x * K), int32_t(y * K)), bar) > 6 ? 1 : 0;
    }
    EXPECT_EQ(seen, 0) << "the first row through the top bar";
    int32_t below = 0;
    for (float x = 684.0f; x < 772.0f; x += 4.0f) below += Distance(last.At(int32_t(x * K), int32_t(150.0f * K)), 0x10141CFFu) > 30 ? 1 : 0;
    EXPECT_GT(below, 5) << "the base just below the bar";
  }
  // The upgrade window (content/ui/screens/Base.xml, its 1120 x 860 panel
  // centred): the frame's picture (220 x 180 units 44 in from the panel's
  // top left, 10 inside) is the mine's art; the title (#FFE9A8, 700 x 70
  // units 296 in) holds glyphs; the upgrade button (460 x 130 units, 44
  // above the bottom) is green beside its caption.
  {
    const Picture upgrade = Load(shots / "baseUpgrade.png");
    const float left = 400.0f, top = 110.0f;
    EXPECT_GT(shows(upgrade, "Base/Buildings/dust_mine", Box{(left + 54.0f) * K, (top + 54.0f) * K, 200.0f * K, 160.0f * K}), 0.6f)
        << "the upgrade's picture";
    int32_t title = 0;
    for (float y = top + 44.0f; y < top + 114.0f; y += 2.0f) {
      for (float x = left + 296.0f; x < left + 996.0f; x += 2.0f) title += Distance(upgrade.At(int32_t(x * K), int32_t(y * K)), 0xFFE9A8FFu) < 60 ? 1 : 0;
    }
    EXPECT_GT(title, 20) << "the upgrade's title";
    EXPECT_LE(Distance(upgrade.At(int32_t((960.0f - 215.0f) * K), int32_t((970.0f - 44.0f - 65.0f) * K)), middle("UI/button", 0x93EE50FFu)), 24)
        << "the upgrade button";
  }
  // The mine's window (MiningWindow): its picture (the card 400 x 330
  // units at 60, 160, 12 inside) is the mine's art; the resource's icon
  // (76 units about 0.17 of the 1360-unit info panel at 500, 250, less
  // 96, and 20 below its middle) is the dust's; the first hero's button
  // (200 x 150 about 172.5, 691) shows the hero's icon (88 units, 8 below
  // its top) over its colour.
  {
    const Picture mining = Load(shots / "baseMining.png");
    EXPECT_GT(shows(mining, "Base/Buildings/dust_mine", Box{72.0f * K, 172.0f * K, 376.0f * K, 306.0f * K}), 0.6f)
        << "the mine's picture";
    const float rx = 500.0f + 0.17f * 1360.0f - 96.0f, ry = 250.0f + 120.0f + 20.0f;
    EXPECT_GT(shows(mining, "Icons/Items/Currency/dust", Box{(rx - 38.0f) * K, (ry - 38.0f) * K, 76.0f * K, 76.0f * K}), 0.6f)
        << "the resource's icon";
    const uint32_t blue = middle("UI/button", 0x7EDCFFFFu), yellow = middle("UI/button", 0xFFED25FFu);
    int32_t icon = 0, all = 0;
    for (float y = 624.0f; y < 712.0f; y += 2.0f) {
      for (float x = 128.5f; x < 216.5f; x += 2.0f) {
        const uint32_t c = mining.At(int32_t(x * K), int32_t(y * K));
        ++all;
        icon += Distance(c, blue) > 60 && Distance(c, yellow) > 60 ? 1 : 0;
      }
    }
    EXPECT_GT(icon, all / 4) << "the first hero's icon";
  }
  // The lobby's offer tile (content/ui/screens/Lobby.xml, OffersWidget:
  // the first row 230 x 230 units at 24, 200): its title (#FFE9A8, 6 units
  // down, 40 high) holds glyphs, its picture (112 x 100 units, 46 down) is
  // the offer's own icon, and its badge (200 x 36 units, 146 down) shows
  // what it costs, the welcome offer's 200 coins: the coins' icon (32
  // units, 26 in) and the count's white glyphs.
  {
    const Picture lobby = Load(shots / "lobby.png");
    const float x0 = 24.0f, y0 = 200.0f;
    int32_t title = 0;
    for (float y = y0 + 6.0f; y < y0 + 46.0f; y += 1.5f) {
      for (float x = x0 + 8.0f; x < x0 + 222.0f; x += 1.5f) title += Distance(lobby.At(int32_t(x * K), int32_t(y * K)), 0xFFE9A8FFu) < 60 ? 1 : 0;
    }
    EXPECT_GT(title, 20) << "the offer's title";
    EXPECT_GT(shows(lobby, "Icons/Items/Offers/any", Box{(x0 + 59.0f) * K, (y0 + 46.0f) * K, 112.0f * K, 100.0f * K}), 0.6f)
        << "the offer's picture";
    EXPECT_GT(shows(lobby, "Icons/Items/Currency/soft", Box{(x0 + 15.0f + 10.0f) * K, (y0 + 148.0f) * K, 32.0f * K, 32.0f * K}), 0.5f)
        << "the offer's price";
    EXPECT_GT(bright(lobby, x0 + 61.0f, y0 + 150.0f, x0 + 207.0f, y0 + 180.0f, 200), 15) << "the offer's count";
  }
  // The campaign's first act (CampaignMissionWindow: its map 1300 x 800
  // units about 0.4, 0.5, so x 118..1418, y 140..940): Mossbank Ford's
  // point at 120, 340 of it is centred at 238, 480. Round its 80-unit
  // button the point's cyan rim (UI/frame, 90 units: its 4-unit outline
  // 193..197 across) and, the mission being chosen, the yellow selection
  // frame (112 units: 182..186), with the map's back between them (not a
  // filled square); its three unlit stars (UI/star, 30 units, tinted
  // #434D89) centred 404 down at 202.8, 238 and 273.2 across; the next
  // mission's green dot (24 units) centred at 238, 554, round: not green
  // at its box's corner. The start button (300 x 100 about 1651.2, 940 in
  // the panel) carries the red ready dot (28 units at 0.95, 0.1 of it:
  // 1786.2, 900), not red at its box's corner.
  {
    const Picture campaign = Load(shots / "campaign.png");
    auto count = [&](float x0, float x1, uint32_t colour) {
      int32_t n = 0;
      for (float y = 470.0f; y < 490.0f; y += 1.5f) {
        for (float x = x0; x < x1; x += 1.5f) {
          n += Distance(campaign.At(int32_t(x * K), int32_t(y * K)), colour) <= 60 ? 1 : 0;
        }
      }
      return n;
    };
    EXPECT_GT(count(182.0f, 186.0f, 0xFFED25FFu), 5) << "the selection frame";
    EXPECT_EQ(count(188.0f, 192.0f, 0xFFED25FFu), 0) << "the back inside the selection frame";
    EXPECT_EQ(count(188.0f, 192.0f, 0x6FE2FFFFu), 0) << "the back outside the point's rim";
    EXPECT_GT(count(193.0f, 197.0f, 0x6FE2FFFFu), 5) << "the point's rim";
    const uint32_t unlit = middle("UI/star", 0x434D89FFu);
    for (const float x : {202.8f, 238.0f, 273.2f}) {
      EXPECT_LE(Distance(campaign.At(int32_t(x * K), int32_t(404.0f * K)), unlit), 24) << "the unlit star at " << x;
    }
    const uint32_t green = 0x62D756FFu, red = 0xE73542FFu;
    EXPECT_LE(Distance(campaign.At(int32_t(238.0f * K), int32_t(554.0f * K)), green), 24) << "the next dot";
    EXPECT_GT(Distance(campaign.At(int32_t(227.0f * K), int32_t(543.0f * K)), green), 100) << "the next dot is round";
    EXPECT_LE(Distance(campaign.At(int32_t(1786.2f * K), int32_t(900.0f * K)), red), 24) << "the ready dot";
    EXPECT_GT(Distance(campaign.At(int32_t(1773.5f * K), int32_t(887.5f * K)), red), 100) << "the ready dot is round";
  }
}

struct BadLine {
  const char* text;
  const char* reason;
};

TEST(AppScreenScript, ABadLineIsRefusedNamingTheFileAndLine) {
  const BadLine cases[] = {
      {"tap\n", "t.script:1: tap needs PATH"},
      {"# fine\ntap Main//heroes\n", "t.script:2: the path 'Main//heroes' has a part"},
      {"tap /heroes\n", "t.script:1: the path '/heroes' does not start with a window's name"},
      {"tap Main/../x\n", "t.script:1: the path 'Main/../x' has a part"},
      {"wait window Main within -1\n", "t.script:1: '-1' is no time"},
      {"wait window Main within 3600.5\n", "t.script:1: '3600.5' is no time"},
      {"wait window Main within 1.2345\n", "t.script:1: '1.2345' is no time"},
      {"wait state Lobby\n", "t.script:1: 'Lobby' is no core loop state"},
      {"wait shown Main\n", "t.script:1: wait shown needs an element's path below its window"},
      {"wait shown Main/../x\n", "t.script:1: the path 'Main/../x' has a part"},
      {"wait text Main\n", "t.script:1: wait text needs an element's path below its window"},
      {"wait soon Main\n", "t.script:1: wait needs 'window NAME', 'closed NAME', 'state STATE', 'shown PATH' or 'text PATH'"},
      {"pause soon\n", "t.script:1: 'soon' is no time"},
      {"key Esc\n", "t.script:1: 'Esc' is no key name"},
      {"type Main/name hello\n", "t.script:1: type needs its text in double quotes"},
      {"type Main/name \"open\n", "t.script:1: a quoted text is not closed"},
      {"shot a\nshot a\n", "t.script:2: the shot 'a' is named twice"},
      {"shot ../x\n", "t.script:1: '../x' is no shot name"},
      {"touch -1 5\n", "t.script:1: touch needs whole pixels"},
      {"tap Main/x if\n", "t.script:1: unexpected 'if' after tap (only 'if shown' and 'within SECONDS' may follow)"},
      {"tap Main/x if seen\n", "t.script:1: unexpected 'if' after tap"},
      {"drag Main/x 1 2 if shown\n", "t.script:1: unexpected 'if' after drag (only 'within SECONDS' may follow)"},
      {"fly away\n", "t.script:1: unknown step 'fly'"},
      {"# nothing\n\n", "t.script:0: the script has no step"},
  };
  for (const BadLine& c : cases) {
    ClientApp::ScreenScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(c.text, "t.script", error)) << c.text;
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.text << " gave: " << error;
    EXPECT_TRUE(script.Steps().empty());
  }
}

TEST(AppScreenScript, StepsReadWithTheirLinesTimesAndTexts) {
  ClientApp::ScreenScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("# a tour\n"
                           "wait state ArvLobby within 60\n"
                           "\n"
                           "tap MainMenuWindow/bar/heroes # the heroes\n"
                           "drag List/content -30 200 within 2.5\n"
                           "type Login/name \"Ann \\\"B\\\" # not a comment\"\n"
                           "touch 10 20\n"
                           "expect windows A B\n"
                           "key Escape\n"
                           "pause 0.25\n"
                           "shot lobby\n"
                           "wait shown List/content/row0/data within 30\n"
                           "wait text BattleHud/timer/label within 60\n"
                           "tap Result/continue if shown within 20\n",
                           "t.script", error))
      << error;
  const auto& s = script.Steps();
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s[11].What, ClientApp::ScreenStep::Kind::Tap);
  EXPECT_TRUE(s[11].IfShown);
  EXPECT_FALSE(s[1].IfShown);
  EXPECT_EQ(s[11].WithinMs, 20000);
  EXPECT_EQ(s[11].Describe(), "tap Result/continue if shown");
  using Kind = ClientApp::ScreenStep::Kind;
  EXPECT_EQ(s[0].What, Kind::WaitState);
  EXPECT_EQ(s[0].Name, "ArvLobby");
  EXPECT_EQ(s[0].WithinMs, 60000);
  EXPECT_EQ(s[0].Line, 2);
  EXPECT_EQ(s[1].What, Kind::Tap);
  EXPECT_EQ(s[1].Window, "MainMenuWindow");
  EXPECT_EQ(s[1].Element, "bar/heroes");
  EXPECT_EQ(s[1].WithinMs, ClientApp::ScreenScript::DEFAULT_WITHIN_MS);
  EXPECT_EQ(s[1].Line, 4);
  EXPECT_EQ(s[2].What, Kind::Drag);
  EXPECT_EQ(s[2].Dx, -30.0f);
  EXPECT_EQ(s[2].Dy, 200.0f);
  EXPECT_EQ(s[2].WithinMs, 2500);
  EXPECT_EQ(s[3].Text, "Ann \"B\" # not a comment");
  EXPECT_EQ(s[4].What, Kind::Touch);
  EXPECT_EQ(s[5].Windows, "A B");
  EXPECT_EQ(s[6].KeyCode, Platform::Input::Key::Escape);
  EXPECT_EQ(s[7].WithinMs, 250);
  EXPECT_EQ(s[8].Name, "lobby");
  EXPECT_EQ(s[1].Describe(), "tap MainMenuWindow/bar/heroes");
  EXPECT_EQ(s[9].What, Kind::WaitShown);
  EXPECT_EQ(s[9].Window, "List");
  EXPECT_EQ(s[9].Element, "content/row0/data");
  EXPECT_EQ(s[9].WithinMs, 30000);
  EXPECT_EQ(s[9].Describe(), "wait shown List/content/row0/data");
  EXPECT_EQ(s[10].What, Kind::WaitText);
  EXPECT_EQ(s[10].Element, "timer/label");
  EXPECT_EQ(s[10].Describe(), "wait text BattleHud/timer/label");
}

// The front end hears of each term a lookup lacks once per language, as
// the log names it.
TEST(UntranslatedListener, HearsEachMissingTermOncePerLanguage) {
  Testing::LogCapture quiet;
  std::vector<std::string> heard;
  Client::Hooks::SetLocalizer([](std::string_view term) {
    return term == "known" ? std::string("Known") : Client::Hooks::Untranslated(term, "English");
  });
  Client::Hooks::SetUntranslatedListener(
      [&heard](std::string_view term, std::string_view language) { heard.push_back(std::string(language) + ":" + std::string(term)); });
  for (const char* term : {"a", "known", "a", "b"}) Client::Hooks::Localize(term);
  Client::Hooks::Untranslated("a", "German");
  EXPECT_EQ(heard, (std::vector<std::string>{"English:a", "English:b", "German:a"}));
  Client::Hooks::SetUntranslatedListener(nullptr);
  Client::Hooks::Localize("c");
  EXPECT_EQ(heard.size(), 3u);
  Client::Hooks::SetLocalizer({});
}

// A step that never finds its element fails the run with one line naming
// the step, the element and the windows open.
// The mission's battle on the client's view: a drag on the HUD's move
// stick reaches it through the battle's input (the hero passes to the
// player, whose input then sends moves), and a run whose script ends in
// the middle of the battle quits cleanly (the view's windows are there
// until the battle has gone).
TEST_F(AppScreenTour, TheMoveStickSteersTheHeroAndAQuitInTheBattleEndsCleanly) {
  Testing::TempFolder folder("app-screen-steer");
  ClientApp::AppOptions options;
  options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
  ClientApp::AppScreenOptions screen;
  screen.FramesDir = folder.Root().string();
  screen.ContentDir = CLIENT_CONTENT_DIR;
  auto script = std::make_shared<ClientApp::ScreenScript>();
  std::string error;
  ASSERT_TRUE(script->Parse("wait state ArvLobby within 60\n"
                            "wait window GenericOffer\npause 0.5\ntap GenericOffer/panel/close\nwait closed GenericOffer\n"
                            "tap MainMenuWindow/bar/missionMap\nwait window GlobalMapWindow\npause 0.5\n"
                            "tap GlobalMapWindow/acts/act0\nwait window CampaignMissionWindow\npause 0.5\n"
                            "tap CampaignMissionWindow/panel/mission/start\nwait window TowerMissionStart\npause 0.5\n"
                            "tap TowerMissionStart/heroes/hero0\ntap TowerMissionStart/heroes/hero1\ntap TowerMissionStart/heroes/hero2\n"
                            "tap TowerMissionStart/start\nwait state Battle within 60\npause 2\n"
                            "drag BattleHud/wrapper/move 200 0\npause 0.5\ndrag BattleHud/wrapper/move 200 0\npause 1\n"
                            "shot steered\n",
                            "steer.script", error))
      << error;
  screen.Script = script;
  // What the client's human input sent, from its store (the open HUD's).
  int64_t moves = -1;
  screen.OnShot = [&moves](const std::string&) {
    const BattleInput* input = Client::Battle::View::BattleHud::OpenInput();
    if (input != nullptr) moves = input->Sent.Moves;
  };
  ASSERT_EQ(ClientApp::RunAppOnScreen(options, screen), 0);
  EXPECT_GT(moves, 0);
}

// A window's run queued for a PvP battle shows the search over the lobby:
// a dark strip 640 x 72 canvas units about (0.5, 0.16) of the 1920 x 1080
// canvas, its white text inside, the lobby under it darkened.
TEST_F(AppScreenTour, AQueuedWindowRunShowsTheSearchInTheLobby) {
  Testing::TempFolder folder("app-screen-queue");
  ScriptedRun run(folder,
                  "wait state ArvLobby within 60\n"
                  "wait window GenericOffer\npause 0.5\ntap GenericOffer/panel/close\nwait closed GenericOffer\n"
                  "wait text MatchmakingIndicator/panel/text within 10\npause 0.5\nshot queued\n",
                  "queue.script");
  ASSERT_TRUE(run.parsed) << run.error;
  run.options.Queue = ClientApp::AppOptions::QueueFor::Pvp;
  run.screen.Width = W;
  run.screen.Height = H;
  std::string text;
  run.screen.OnShot = [&text](const std::string&) {
    Client::UI::ArvWindowManager* m = Client::UI::ArvWindowManager::Instance();
    Client::UI::ArvBaseWindow* w = m != nullptr ? m->SearchWindow(Client::UI::WindowList::MatchmakingIndicator) : nullptr;
    const Client::UI::UIElement* label = w != nullptr ? w->root().Find("panel/text") : nullptr;
    if (label != nullptr) text = label->text;
  };
  ASSERT_EQ(run.Run(), 0);
  EXPECT_EQ(text, "Searching for an opponent...");
  const Picture shot = Load(folder.Root() / "queued.png");
  ASSERT_EQ(shot.Width, W);
  ASSERT_EQ(shot.Height, H);
  const float left = (960.0f - 320.0f) * K, top = (0.16f * 1080.0f - 36.0f) * K;
  const float right = left + 640.0f * K, bottom = top + 72.0f * K;
  // Near each end of the strip, clear of the text: dark.
  for (const float x : {left + 12.0f * K, right - 12.0f * K}) {
    const uint32_t c = shot.At(int32_t(x), int32_t((top + bottom) * 0.5f));
    EXPECT_LE(std::max({Channel(c, 0), Channel(c, 1), Channel(c, 2)}), 90) << "the strip at " << x;
  }
  // White glyphs in its middle third.
  int32_t glyphs = 0;
  for (int32_t y = int32_t(top); y < int32_t(bottom); ++y) {
    for (int32_t x = int32_t(left + 640.0f * K / 3.0f); x < int32_t(right - 640.0f * K / 3.0f); ++x) {
      const uint32_t c = shot.At(x, y);
      glyphs += Channel(c, 0) > 200 && Channel(c, 1) > 200 && Channel(c, 2) > 200 ? 1 : 0;
    }
  }
  EXPECT_GT(glyphs, 40);
}

TEST_F(AppScreenTour, AStepThatFindsNothingFailsTheRun) {
  Testing::TempFolder folder("app-screen-fail");
  ScriptedRun run(folder, "wait state ArvLobby within 60\ntap MainMenuWindow/bar/nowhere within 0.5\n", "f.script");
  ASSERT_TRUE(run.parsed) << run.error;
  testing::internal::CaptureStderr();
  const int code = run.Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("client: f.script:2: tap MainMenuWindow/bar/nowhere: no element 'MainMenuWindow/bar/nowhere' "
                     "within 0.5 s; windows open: "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("MainMenuWindow"), std::string::npos);
}

// "if shown": a tap whose element never shows in time is passed by with a
// line and the run goes on; one whose element shows is tapped as any tap
// (the offer's close closes the offer).
TEST_F(AppScreenTour, ATapIfShownPassesByWhatNeverShowsAndTapsWhatDoes) {
  Testing::TempFolder folder("app-screen-if-shown");
  ScriptedRun run(folder,
                  "wait state ArvLobby within 60\nwait window GenericOffer\npause 0.5\n"
                  "tap MainMenuWindow/bar/nowhere if shown within 0.5\n"
                  "tap GenericOffer/panel/close if shown\nwait closed GenericOffer within 5\n",
                  "if.script");
  ASSERT_TRUE(run.parsed) << run.error;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = run.Run();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(out.find("script: line 4: tap MainMenuWindow/bar/nowhere if shown passed by, nothing to tap"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("GenericOffer/panel/close if shown passed by"), std::string::npos) << out;
}

}  // namespace
