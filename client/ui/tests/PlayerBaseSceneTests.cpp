// The player base scene: the camera rules worked by hand, the pan and zoom
// bounds, taps and double taps on cells, and what the cells show, over a
// ship of our own with three seats (the sample mine 103, core 4 and
// workshop 259) against the meta-server double.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/base/PlayerBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "client/ui/tests/SampleBase.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MineModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;
using Platform::Scene::Vector3;
using Shared::ArvMeta::Items::BuildingItemState;

namespace {

constexpr int32_t MINE = 800;
constexpr int32_t CORE = 801;
constexpr int16_t MINE_DESC = 103;
constexpr int16_t CORE_DESC = 4;

using Testing::UiBase::BaseMine;
using Testing::UiBase::BaseSoft;

// Building views that fail for one path.
class FailingAssets final : public IPlayerBaseAssets {
 public:
  explicit FailingAssets(std::string failing) : mFailing(std::move(failing)) {}
  std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadCellAsync(const std::string& path) override {
    return IPlayerBaseAssets::Default().LoadCellAsync(path == mFailing ? "Elsewhere/" + path : path);
  }

 private:
  std::string mFailing;
};

struct SceneRig {
  explicit SceneRig(std::unique_ptr<Shared::ArvMeta::Mine::MineBuildingClient> mine, int32_t soft = 5000,
                    std::string failing = "")
      : assets(std::move(failing)), holder("CameraHolder"), camera(holder) {
    EXPECT_TRUE(meta.LoadSample());
    EXPECT_TRUE(server.Start());
    EXPECT_TRUE(meta.ConnectTo(server));
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(std::move(mine)));
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseCore()));
    first.push_back(ItemUpdateContainer::Add(BaseSoft(soft)));
    EXPECT_TRUE(server.PushItems(0, std::move(first), 1));
    EXPECT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Buildings.Count() >= 2; }));
    ui = std::make_unique<UiRig>();
    for (int16_t id : {MINE_DESC, CORE_DESC, int16_t(259)}) {
      auto slot = std::make_unique<Shared::CommonData::Yal::ShipSlotDescription>();
      slot->buildingDescriptionId = id;
      ship.slots.push_back(std::move(slot));
    }
    camera.orthographic = false;
    camera.fieldOfView = 60.0f;
    base = std::make_unique<PlayerBaseManager>(PlayerBaseManager::Layout::Grid(3), &assets);
    base->Init(ship, camera, holder, nullptr);
  }
  ~SceneRig() {
    base.reset();
    ui.reset();
    MetaProtocol::Shutdown();
  }
  void Frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += UiRig::FRAME) {
      ui->Frame(UiRig::FRAME);
      base->Update(UiRig::FRAME);
    }
  }
  PlayerBaseCellProxy& Cell(size_t i) { return *base->cells()[i]; }
  void Tap(size_t cell, int32_t pointer = 1) {
    PointerEventData e;
    e.pointerId = pointer;
    Cell(cell).OnPointerDown(e);
    Cell(cell).OnPointerClick(e);
  }
  void Push(std::unique_ptr<ItemUpdateContainer> update) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> list;
    list.push_back(std::move(update));
    const size_t before = server.Requests().size();
    (void)before;
    EXPECT_TRUE(server.PushItems(0, std::move(list), 1));
    meta.Pump(20);
  }
  FailingAssets assets;
  MetaRig meta;
  MetaServerDouble server;
  std::unique_ptr<UiRig> ui;
  Shared::CommonData::Yal::ShipItemDescription ship;
  Platform::Scene::SceneNode holder;
  Platform::Scene::SceneCamera camera;
  std::unique_ptr<PlayerBaseManager> base;
};

}  // namespace

// Worked by hand from the rules: the pinch scales z by the old over the new
// distance inside [-32, -12]; the spring back eases at rate 5 into
// [-28, -14]; the draw order weighs a vertical offset 100 times; a screen
// narrower than 16:9 sees more.
TEST(PlayerBaseScene, CameraRules) {
  const PlayerBaseManager::Vector4 z{-12.0f, -14.0f, -28.0f, -32.0f};
  struct Pinch {
    float holder, before, now, expected;
  };
  for (const Pinch& p : {Pinch{-20, 100, 200, -12}, Pinch{-20, 200, 100, -32}, Pinch{-20, 100, 125, -16},
                         Pinch{-20, 100, 100, -20}, Pinch{-20, 100, 0, -20}}) {
    EXPECT_FLOAT_EQ(PlayerBaseManager::PinchZ(p.holder, p.before, p.now, z), p.expected) << p.before << " " << p.now;
  }
  struct Spring {
    float target, dt, expected;
  };
  for (const Spring& s : {Spring{-12, 0.1f, -13}, Spring{-30, 0.1f, -29}, Spring{-20, 0.1f, -20},
                          Spring{-12, 1.0f, -14}, Spring{-32, 0.5f, -28}}) {
    EXPECT_FLOAT_EQ(PlayerBaseManager::SpringBack(s.target, s.dt, 5.0f, z), s.expected) << s.target;
  }
  EXPECT_EQ(PlayerBaseManager::DrawOrder(Vector3(3.7f, 0.5f, 0), Vector3(0, 0, -30)), -53);
  EXPECT_EQ(PlayerBaseManager::DrawOrder(Vector3(-2.5f, -0.019f, 0), Vector3(0, 0, -30)), -3);
  EXPECT_EQ(PlayerBaseManager::DrawOrder(Vector3(1, 1, 0), Vector3(1, 1, -20)), 0);
  EXPECT_NEAR(PlayerBaseManager::Fov(60.0f, 4.0f / 3.0f), 80.0f, 1e-3f);
  EXPECT_FLOAT_EQ(PlayerBaseManager::Fov(60.0f, 2.0f), 60.0f);
  EXPECT_FLOAT_EQ(PlayerBaseManager::Fov(60.0f, 16.0f / 9.0f), 60.0f);
}

// A view's art without an atlas: the kind's sprite, the path without its
// grade ("_g" and digits); a path of no grade stays as it is.
TEST(PlayerBaseScene, AViewsArtIsItsKinds) {
  struct Case {
    const char* path;
    const char* sprite;
  };
  for (const Case& c : {Case{"Base/Buildings/forge_g1", "Base/Buildings/forge"},
                        Case{"Base/Buildings/dust_mine_g12", "Base/Buildings/dust_mine"},
                        Case{"Base/Buildings/vault", "Base/Buildings/vault"},
                        Case{"Base/Buildings/tower_g", "Base/Buildings/tower_g"},
                        Case{"Base/Buildings/tower_gx1", "Base/Buildings/tower_gx1"}, Case{"", ""}}) {
    EXPECT_EQ(PlayerBaseArt::SpriteOf(c.path), c.sprite) << c.path;
  }
  // The default views carry it, at the art's size.
  auto load = IPlayerBaseAssets::Default().LoadCellAsync("Base/Buildings/forge_g0");
  ASSERT_NE(load, nullptr);
  const auto asset = load->ObjectAs<PlayerBaseCellAsset>();
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->sprite, "Base/Buildings/forge");
  EXPECT_FLOAT_EQ(asset->size.x / asset->size.y, 192.0f / 150.0f);
}

// A one-finger pan never takes the target past x in [-10, 10] and y in
// [-5, 5]; a focus outside the bounds goes to the nearest place, at once
// with force; a pinch clamps and, once the fingers lift, z eases back.
TEST(PlayerBaseScene, PanZoomAndFocusStayInBounds) {
  SceneRig rig(BaseMine(1, BuildingItemState::None, 0));
  auto& base = *rig.base;
  EXPECT_FLOAT_EQ(rig.holder.position().z, -30.0f);
  base.OnDragStart(1, Vec2{960.0f, 540.0f});
  base.OnDrag(1, Vec2{-40000.0f, 90000.0f});
  EXPECT_FLOAT_EQ(base.targetPos.x, 10.0f);
  EXPECT_FLOAT_EQ(base.targetPos.y, -5.0f);
  base.OnDrag(1, Vec2{960.0f, 540.0f});
  EXPECT_NEAR(base.targetPos.x, 0.0f, 1e-3f);
  base.FocusCamera(Vector3(50.0f, -50.0f, -100.0f), true);
  EXPECT_FLOAT_EQ(rig.holder.position().x, 10.0f);
  EXPECT_FLOAT_EQ(rig.holder.position().y, -5.0f);
  EXPECT_FLOAT_EQ(rig.holder.position().z, -32.0f);
  base.SetTouches({BaseTouch{1, Vec2{900, 500}, Vec2{10, 0}}, BaseTouch{2, Vec2{1100, 500}, Vec2{-10, 0}}});
  EXPECT_TRUE(base.IsZooming());
  base.OnDrag(1, Vec2{900, 500});
  // Fingers 220 apart a frame ago, 200 now: farther by 220 / 200.
  EXPECT_FLOAT_EQ(base.targetPos.z, -32.0f);
  base.SetTouches({});
  rig.Frames(3.0f);
  EXPECT_GT(rig.holder.position().z, -28.5f);
  EXPECT_LE(rig.holder.position().z, -27.9f);
  // Drags of another pointer than the one that began are ignored.
  const Vector3 before = base.targetPos;
  base.OnDrag(7, Vec2{0.0f, 0.0f});
  EXPECT_EQ(base.targetPos, before);
}

// Loaded cells drop their curtain; a view that does not load logs one line
// naming it and its cell stays covered and unselectable.
TEST(PlayerBaseScene, ViewsLoadAndAFailureIsNamed) {
  Testing::LogCapture log;
  SceneRig rig(BaseMine(1, BuildingItemState::None, 0), 5000, "Base/Buildings/core_g1");
  rig.Frames(0.2f);
  EXPECT_FALSE(rig.Cell(0).IsCurtainVisible());
  EXPECT_TRUE(rig.Cell(1).IsCurtainVisible());
  size_t lines = 0;
  for (const auto& text : log.Texts()) {
    if (text.find("Base/Buildings/core_g1") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 1u);
  ASSERT_NE(rig.Cell(1).buildingItemDescription, nullptr);
  rig.base->SelectCell(*rig.Cell(1).buildingItemDescription, false);
  EXPECT_EQ(rig.base->LastSelectedCell(), nullptr);
  EXPECT_FALSE(rig.ui->Manager().IsOpened(WindowList::PlayerBaseWindow));
  // The seat without a building in the inventory stays covered.
  EXPECT_TRUE(rig.Cell(2).IsCurtainVisible());
}

// Two taps within 0.3 s on one cell are a double tap (the mine opens); a
// third quick tap is single again; taps on two cells never pair.
TEST(PlayerBaseScene, TapsAndDoubleTaps) {
  SceneRig rig(BaseMine(1, BuildingItemState::None, 0));
  rig.Frames(0.2f);
  auto& m = rig.ui->Manager();
  rig.Tap(0);
  rig.Frames(0.1f);
  EXPECT_EQ(rig.base->LastSelectedCell(), &rig.Cell(0));
  EXPECT_TRUE(HelperExtension::IsVisible(*rig.Cell(0).selectionMark));
  auto* window = m.SearchWindow<PlayerBaseWindow>(WindowList::PlayerBaseWindow);
  ASSERT_NE(window, nullptr);
  rig.Frames(0.5f);
  ASSERT_NE(window->SelectedItem(), nullptr);
  EXPECT_EQ(window->SelectedItem()->ItemId, ItemID(MINE));
  // A slow second tap is single.
  rig.Tap(0);
  EXPECT_FALSE(m.IsOpened(WindowList::Mining));
  rig.Frames(0.1f);
  rig.Tap(0);
  rig.Frames(0.05f);
  EXPECT_TRUE(m.IsOpened(WindowList::Mining));
  m.Close(WindowList::Mining, true);
  rig.Frames(0.05f);
  rig.Tap(0);
  rig.Frames(0.05f);
  EXPECT_FALSE(m.IsOpened(WindowList::Mining));
  // The core then the mine, quickly: no pair.
  rig.Frames(0.5f);
  rig.Tap(1);
  rig.Frames(0.05f);
  rig.Tap(0);
  rig.Frames(0.05f);
  EXPECT_FALSE(m.IsOpened(WindowList::Mining));
  EXPECT_EQ(rig.base->LastSelectedCell(), &rig.Cell(0));
  EXPECT_FALSE(HelperExtension::IsVisible(*rig.Cell(1).selectionMark));
  // A tap on the background deselects.
  rig.base->OnBackgroundTap();
  EXPECT_EQ(rig.base->LastSelectedCell(), nullptr);
  EXPECT_FALSE(HelperExtension::IsVisible(*rig.Cell(0).selectionMark));
}

// The mine's ready mark: red when full, green with produce, none without.
TEST(PlayerBaseScene, TheMinesReadyMark) {
  struct Case {
    int32_t mined;
    bool shown;
    Color back;
  };
  for (const Case& c : {Case{5000, true, UIColors::red}, Case{100, true, UIColors::green}, Case{0, false, {}}}) {
    SceneRig rig(BaseMine(1, BuildingItemState::None, c.mined));
    rig.Frames(0.2f);
    PlayerBaseCellProxy& cell = rig.Cell(0);
    EXPECT_EQ(HelperExtension::IsVisible(*cell.readyGroup), c.shown) << c.mined;
    if (c.shown) {
      EXPECT_EQ(cell.readyBack->color, c.back) << c.mined;
    }
  }
}

// A building not bought shows its next grade's price and its
// under-construction mark; a change of the soft currency refreshes the
// cells, so the indicator follows what the player can pay, and the price
// label is not written again for the same count.
TEST(PlayerBaseScene, PriceAndIndicatorFollowTheSoftCurrency) {
  SceneRig rig(BaseMine(0, BuildingItemState::None, 0), 500);
  rig.Frames(0.2f);
  PlayerBaseCellProxy& cell = rig.Cell(0);
  EXPECT_TRUE(HelperExtension::IsVisible(*cell.underConstructionGroup));
  EXPECT_TRUE(HelperExtension::IsVisible(*cell.priceHolder));
  EXPECT_EQ(cell.priceLabel->text, "1000");
  EXPECT_FALSE(HelperExtension::IsVisible(*cell.indicatorMark));
  const int32_t loads = cell.iconLoads;
  cell.priceLabel->text = "kept";
  rig.Push(ItemUpdateContainer::Update(BaseSoft(5000)));
  ASSERT_TRUE(rig.meta.PumpUntil([&] {
    Shared::ArvMeta::Items::CurrencyItem* soft = nullptr;
    return rig.meta.Inventory().Currencies.TryGetValue(ItemID(600), soft) && soft->Count() == 5000;
  }));
  rig.Frames(0.1f);
  EXPECT_TRUE(HelperExtension::IsVisible(*cell.indicatorMark));
  EXPECT_EQ(cell.priceLabel->text, "kept");
  EXPECT_EQ(cell.iconLoads, loads);
}

// A grading building shows its timer from the once-a-second refresh; the
// state tags play only on a change of state.
TEST(PlayerBaseScene, TimerAndStatesOfAGradingBuilding) {
  SceneRig rig(BaseMine(1, BuildingItemState::GradingUp, 0));
  rig.Frames(0.2f);
  PlayerBaseCellProxy& cell = rig.Cell(0);
  ASSERT_NE(cell.roomStates->CurrentState(), nullptr);
  EXPECT_EQ(cell.roomStates->CurrentState()->stateTag, AnimationMachineStateTag::OnGrade);
  EXPECT_EQ(cell.progressIcon->sprite, rig.base->layout().progressUpgradeIconSprite);
  rig.Frames(1.2f);
  EXPECT_TRUE(HelperExtension::IsVisible(*cell.timerGroup));
  auto* mine =
      BaseMine(1, static_cast<int32_t>(BuildingItemState::GradingUp | BuildingItemState::WorkInProgress), 0).release();
  rig.Push(ItemUpdateContainer::Update(std::unique_ptr<Shared::ArvMeta::Mine::MineBuildingClient>(mine)));
  rig.Frames(0.1f);
  EXPECT_EQ(cell.roomStates->CurrentState()->stateTag, AnimationMachineStateTag::OnGrade);
}

// The base hides under a full-screen window and shows again without it.
TEST(PlayerBaseScene, HiddenUnderFullScreenWindows) {
  SceneRig rig(BaseMine(1, BuildingItemState::None, 0));
  rig.Frames(0.2f);
  EXPECT_TRUE(rig.base->IsVisible());
  rig.ui->Manager().Open(WindowList::GlobalMapWindow);
  rig.Frames(0.5f);
  EXPECT_FALSE(rig.base->IsVisible());
  EXPECT_FALSE(rig.base->uiLayer().activeSelf);
  rig.ui->Manager().Close(WindowList::GlobalMapWindow, true);
  rig.Frames(0.5f);
  EXPECT_TRUE(rig.base->IsVisible());
}

// A collected mine shows "+" and the first item's count shortened (1500 as
// 1.5K, 2000 as 2K, 250 as 250); a first count of 0 shows nothing, nor
// does a building that is no mine.
TEST(PlayerBaseScene, TheCollectedAmount) {
  struct Case {
    int32_t building;
    int32_t count;
    std::string shown;
  };
  const Case cases[] = {{MINE, 1500, "+1.5K"}, {MINE, 2000, "+2K"}, {MINE, 250, "+250"}, {MINE, 0, ""}, {CORE, 700, ""}};
  for (const Case& c : cases) {
    SceneRig rig(BaseMine(1, BuildingItemState::None, 0));
    rig.Frames(0.2f);
    Shared::ArvMeta::ItemsDropData drop({Shared::ArvMeta::ItemIdWithCount(ItemID(600), c.count)}, {});
    rig.base->OnMineWasCollected(ItemID(c.building), &drop);
    PlayerBaseCellProxy& cell = rig.Cell(c.building == MINE ? 0 : 1);
    EXPECT_EQ(HelperExtension::IsVisible(*cell.collectLabel), !c.shown.empty()) << c.count;
    if (!c.shown.empty()) {
      EXPECT_EQ(cell.collectLabel->text, c.shown);
      // The effect ends and the amount goes.
      rig.Frames(2.0f);
      EXPECT_FALSE(HelperExtension::IsVisible(*cell.collectLabel));
    }
  }
}
