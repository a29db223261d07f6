// The player base drawn under its window into a PNG, read back at pixels
// worked out from the camera by hand: a ship of three seats (the sample
// mine 103 full of produce, the core 4 and the workshop 259 the player has
// not got), the core selected (a tap on the mine would collect), the base
// window above where the main menu's bar goes; the expected rectangles and
// colours are the layout's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/base/PlayerBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/SampleBase.h"
#include "meta/models/ItemUpdates.h"
#include "platform/image/Png.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/PngReader.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/screens/LayoutGeometry.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Client::Network::MetaProtocol;
using Platform::Scene::Vector3;
using Shared::ArvMeta::Items::BuildingItemState;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::Ui::UiRig;

namespace {

constexpr Color MINE_COLOR = Color::Rgb(30, 140, 200);
constexpr Color CORE_COLOR = Color::Rgb(170, 60, 160);

// Views of 3 x 2 world units in colours of the test's own.
class TwoColours final : public IPlayerBaseAssets {
 public:
  std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadCellAsync(const std::string& path) override {
    auto asset = std::make_shared<PlayerBaseCellAsset>();
    asset->color = path.find("core") != std::string::npos ? CORE_COLOR : MINE_COLOR;
    asset->size = Vec2{3.0f, 2.0f};
    return std::make_shared<DoneCellLoad>(std::move(asset));
  }
};

bool Near(Color a, Color b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Str(Color c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

}  // namespace

TEST(PlayerBasePng, TheSelectedCellTheFullMinesMarkAndTheBaseWindow) {
  struct Size {
    int32_t width, height;
  };
  for (const Size size : {Size{960, 540}, Size{1280, 720}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Testing::App::MetaRig meta;
    ASSERT_TRUE(meta.LoadSample());
    Testing::App::MetaServerDouble server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    // 5000 produced of a limit of 5000: full.
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseMine(1, BuildingItemState::None, 5000)));
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseCore()));
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseSoft(5000)));
    ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
    ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Buildings.Count() >= 2; }));
    {
      UiRig::Options o;
      o.width = size.width;
      o.height = size.height;
      UiRig ui(o);
      Shared::CommonData::Yal::ShipItemDescription ship;
      for (int16_t id : {int16_t(103), int16_t(4), int16_t(259)}) {
        auto slot = std::make_unique<Shared::CommonData::Yal::ShipSlotDescription>();
        slot->buildingDescriptionId = id;
        ship.slots.push_back(std::move(slot));
      }
      Platform::Scene::SceneNode holder("CameraHolder");
      Platform::Scene::SceneCamera camera(holder);
      camera.orthographic = false;
      camera.fieldOfView = 60.0f;
      TwoColours assets;
      PlayerBaseManager base(PlayerBaseManager::Layout::Grid(3), &assets);
      base.Init(ship, camera, holder, nullptr);
      base.FocusCamera(Vector3(0.0f, 0.0f, -20.0f), true);
      auto frames = [&](float seconds) {
        for (float t = 0.0f; t < seconds; t += UiRig::FRAME) {
          ui.Frame(UiRig::FRAME);
          base.Update(UiRig::FRAME);
        }
      };
      frames(0.2f);
      PointerEventData tap;
      tap.pointerId = 1;
      base.cells()[1]->OnPointerDown(tap);
      base.cells()[1]->OnPointerClick(tap);
      frames(1.0f);
      ASSERT_TRUE(ui.Manager().IsOpened(WindowList::PlayerBaseWindow));

      std::string error;
      auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(size.width, size.height, error);
      ASSERT_NE(renderer, nullptr) << error;
      const Platform::Render::FontId font = renderer->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 14, error);
      Platform::Render::DrawList list;
      base.Draw(list, font);
      UICanvas::Draw(ui.Manager(), list, font);
      renderer->Render(list, Color::Rgb(0, 0, 0));
      std::vector<uint8_t> png;
      Platform::Image::EncodePngRgba(size.width, size.height, renderer->Pixels(), renderer->Pitch(), {}, png);
      const Testing::PngImage image = Testing::ReadPng(png);
      ASSERT_TRUE(image.Ok) << image.Error;
      auto at = [&](float x, float y) {
        const uint32_t p = image.At(static_cast<int32_t>(x), static_cast<int32_t>(y));
        return Color{static_cast<uint8_t>(p >> 24), static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                     static_cast<uint8_t>(p)};
      };

      // The 16:9 screen keeps the 60 degrees; 20 units away half the
      // screen's height spans 20 tan 30 world units. The canvas is 1920
      // units wide.
      const float w = static_cast<float>(size.width);
      const float h = static_cast<float>(size.height);
      const float perUnit = (h / 2.0f) / (20.0f * std::tan(30.0f * 3.14159265f / 180.0f));
      const float k = w / 1920.0f;
      // The grid's first row is at y 4, its cells 5 apart from x -7.5.
      auto centre = [&](int32_t cell) {
        return Vec2{w / 2.0f + (-7.5f + 5.0f * static_cast<float>(cell)) * perUnit, h / 2.0f - 4.0f * perUnit};
      };
      const Vec2 mine = centre(0);
      const Vec2 core = centre(1);
      const Vec2 workshop = centre(2);
      // The cell's rectangle and its marks as the layout places them, the
      // cell's centre being the building's: the cell stands on a point (a
      // canvas of no size), so its centre is at 0, 0.
      const Testing::Screens::LayoutGeometry layout;
      const Vec2 point{0.0f, 0.0f};
      const auto cellRect = layout.Find("BaseCell", point);
      const auto selection = layout.Find("BaseCell/selection", point);
      const auto curtainMark = layout.Find("BaseCell/curtain", point);
      const auto readyMark = layout.Find("BaseCell/ready", point);
      const auto readyIcon = layout.Find("BaseCell/ready/icon", point);
      const auto panelRect = layout.Find("PlayerBaseWindow/panel");
      ASSERT_TRUE(cellRect && selection && curtainMark && readyMark && readyIcon && panelRect);
      ASSERT_TRUE(selection->color && curtainMark->color && panelRect->color);
      const float cellHalfW = cellRect->rect.w / 2.0f;
      const float haloHalfW = cellHalfW + (cellRect->rect.x - selection->rect.x);
      // A fill of the layout's colour at its alpha over the black clear.
      auto overBlack = [](Color c) {
        auto f = [&](uint8_t v) { return static_cast<uint8_t>(v * c.a / 255); };
        return Color::Rgb(f(c.r), f(c.g), f(c.b));
      };
      // The building spans 1.5 x 1 units from its centre; the selection
      // halo reaches beyond it, its border along its outer edge.
      const float haloInner = (haloHalfW - selection->borderWidth) * k;
      ASSERT_LT(1.5f * perUnit + 4.0f, haloInner - 4.0f);
      const Color halo = at(core.x - (1.5f * perUnit + haloInner) / 2.0f, core.y);
      EXPECT_TRUE(Near(halo, overBlack(*selection->color))) << Str(halo);
      const Color coreBody = at(core.x - 0.8f * perUnit, core.y - 0.6f * perUnit);
      EXPECT_TRUE(Near(coreBody, CORE_COLOR)) << Str(coreBody);
      // The mine is not selected: its body, and no halo beside it.
      const Color mineBody = at(mine.x - 0.8f * perUnit, mine.y - 0.6f * perUnit);
      EXPECT_TRUE(Near(mineBody, MINE_COLOR)) << Str(mineBody);
      const Color besideMine = at(mine.x - (1.5f * perUnit + haloInner) / 2.0f, mine.y);
      EXPECT_TRUE(Near(besideMine, Color::Rgb(0, 0, 0), 0)) << Str(besideMine);
      // The ready mark: its back's rim beside the icon is red, the mine
      // being full.
      const Vec2 ready{mine.x + (readyMark->rect.x + readyMark->rect.w / 2.0f) * k,
                       mine.y + (readyMark->rect.y + readyMark->rect.h / 2.0f) * k};
      const Color rim = at(ready.x + (readyIcon->rect.w / 2.0f + readyMark->rect.w / 2.0f) / 2.0f * k, ready.y);
      EXPECT_TRUE(Near(rim, UIColors::red)) << Str(rim);
      // The seat without a building keeps its curtain, inside its border.
      const Color curtain = at(workshop.x - (cellHalfW - 20.0f) * k, workshop.y);
      EXPECT_TRUE(Near(curtain, overBlack(*curtainMark->color))) << Str(curtain);
      // The base window's panel above the bar, over the black there.
      const Platform::Render::Rect p = panelRect->rect;
      const Color panel = at((p.x + 20.0f) * k, (p.y + p.h - 20.0f) * k);
      EXPECT_TRUE(Near(panel, overBlack(*panelRect->color))) << Str(panel);
      const Color aboveIt = at((p.x + 20.0f) * k, (p.y - 10.0f) * k);
      EXPECT_TRUE(Near(aboveIt, Color::Rgb(0, 0, 0), 0)) << Str(aboveIt);
    }
    MetaProtocol::Shutdown();
  }
}
