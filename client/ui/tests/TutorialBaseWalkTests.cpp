// The grade-up tutorial step on a real base against the meta-server double:
// a ship of our own of 13 seats, the last the forge (description 17) at
// grade 0,
// and the step of content/tutorial/GradeForge.xml. The step points at the
// forge's cell (a hole of 300 x 300 over it), then at the base window's
// build button and the upgrade window's button; the server's pushes move
// the forge through its grade; the step points at the build button again
// for the speed-up and at the cell for the collection, and the stage
// reaches the server once.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/base/PlayerBaseWindow.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "core/time/UnixTime.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Requirements.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ItemUpdates.h"
#include "net/models/ValueWrappers.h"
#include "testing/LogCapture.h"
#include "testing/TreePaths.h"
#include "testing/app/HeroTables.h"
#include "testing/app/TutorialStages.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Client::Network::MetaProtocol;
using Shared::ArvMeta::Items::BuildingItemState;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
namespace Yal = Shared::CommonData::Yal;

namespace {

constexpr int16_t FORGE = 17;
constexpr int16_t STAGE = 301;

std::unique_ptr<Yal::ItemsDataContainer> ForgeContent() {
  auto c = Testing::App::HeroTables::Container();
  Yal::RecordList<Yal::BuildingItemLevel> grades;
  for (int32_t g = 0; g < 2; ++g) {
    grades.push_back(std::make_unique<Yal::BuildingItemLevel>(
        nullptr, Shared::SystemTimeSpan::FromSeconds(g == 0 ? 0.0 : 900.0), nullptr, Yal::RecordList<Yal::Requirement>{},
        Yal::RecordList<Yal::ItemLevelUnlock>{}, "Base/Buildings/forge_g" + std::to_string(g), 0));
  }
  auto forge = std::make_unique<Yal::WeaponBuildingItemDescription>("forge", "building/forge_text", FORGE,
                                                                    std::move(grades), int16_t(1), "");
  forge->Id = FORGE;
  c->Items.push_back(std::move(forge));
  c->TutorialConfigDescription.push_back(Testing::App::StageStartingAtOnce(STAGE, "GradeForge"));
  return c;
}

std::unique_ptr<Shared::ArvMeta::Items::WeaponBuildingItem> Forge(int16_t grade, int32_t state,
                                                                  std::optional<int32_t> end) {
  return std::make_unique<Shared::ArvMeta::Items::WeaponBuildingItem>(ItemID(700), FORGE, grade, state, end, false,
                                                                      std::nullopt);
}

}  // namespace

TEST(TutorialBaseWalk, TheForgesGradeOnARealBase) {
  Testing::LogCapture log;
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(ForgeContent()));
  Testing::App::MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  // The server's clock: 15 January 2027, 08:00 UTC.
  server.ScriptAnswer<Shared::Protocol::ObjectValueLong>("GetServerTime", [] {
    auto value = std::make_unique<Shared::Protocol::ObjectValueLong>();
    value->value = int64_t(1800000000) * 1000;
    return value;
  });
  ASSERT_TRUE(meta.ConnectTo(server));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Data().ServerTime().Offset().Ticks() != 0; }));
  auto push = [&](std::unique_ptr<ItemUpdateContainer> update) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> list;
    list.push_back(std::move(update));
    return server.PushItems(0, std::move(list), 1);
  };
  ASSERT_TRUE(push(ItemUpdateContainer::Add(Forge(0, BuildingItemState::None, std::nullopt))));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Buildings.Count() == 1; }));
  meta.Data().CurrentSceneName = "startup";
  {
    Testing::Ui::UiRig::Options o;
    o.terms = {{"tutorial/missclick_buy_room", "Tap build"}};
    o.windows = [](ArvWindowSettings& s) {
      Client::Battle::View::BattleWindowCatalogue::AddTo(s);
      TutorialWindows::AddTo(s);
    };
    Testing::Ui::UiRig ui(o);
    Platform::Scene::SceneNode holder("CameraHolder");
    Platform::Scene::SceneCamera camera(holder);
    camera.orthographic = false;
    camera.fieldOfView = 60.0f;
    PlayerBaseLoader loader(camera, holder);
    // Twelve seats the player has nothing in, then the forge in the middle
    // of the third row of five (world 0, -6, where the camera reaches).
    Yal::ShipItemDescription ship;
    for (int16_t id = 1001; id <= 1013; ++id) {
      auto seat = std::make_unique<Yal::ShipSlotDescription>();
      seat->buildingDescriptionId = id == 1013 ? FORGE : id;
      ship.slots.push_back(std::move(seat));
    }
    loader.SetShip(ship);
    PlayerBaseManager* base = loader.Manager();
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->cells().size(), 13u);
    PlayerBaseCellProxy& forge = *base->cells()[12];
    auto frames = [&](float seconds) {
      for (float t = 0.0f; t < seconds; t += Testing::Ui::UiRig::FRAME) {
        meta.Pump(1);
        ui.Frame(Testing::Ui::UiRig::FRAME);
        base->Update(Testing::Ui::UiRig::FRAME);
      }
    };
    auto until = [&](const std::function<bool()>& done) {
      return meta.PumpUntil([&] {
        ui.Frame(Testing::Ui::UiRig::FRAME);
        base->Update(Testing::Ui::UiRig::FRAME);
        return done();
      });
    };
    auto blocking = [&] { return ui.Manager().SearchWindow<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow); };
    // What the step points at once it lets the player tap.
    auto pointed = [&] {
      BlockingTutorialWindow* b = blocking();
      if (CustomEventSystem::IsInputBlocked() || !ui.Manager().IsOpened(WindowList::BlockingTutorialWindow) ||
          ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow)) {
        return std::string();
      }
      return b != nullptr && b->target() != nullptr ? b->target()->Path() : std::string();
    };
    auto tapCell = [&] {
      PointerEventData e;
      e.pointerId = 1;
      forge.OnPointerDown(e);
      forge.OnPointerClick(e);
    };
    const UIElement* cellRoot = forge.root;
    // A hole over the cell follows it through the lobby camera: no target,
    // a size of its own.
    auto pointsAtCell = [&] {
      BlockingTutorialWindow* b = blocking();
      return b != nullptr && !CustomEventSystem::IsInputBlocked() &&
             ui.Manager().IsOpened(WindowList::BlockingTutorialWindow) && b->target() == nullptr &&
             b->blockingClickRectTransform->WorldRect().w == 300.0f;
    };
    frames(0.2f);
    ASSERT_FALSE(forge.IsCurtainVisible());

    // However the walk ends, the tests after it find no tutorial running.
    struct TutorialTearDown {
      TutorialTearDown() = default;
      TutorialTearDown(const TutorialTearDown&) = delete;
      TutorialTearDown& operator=(const TutorialTearDown&) = delete;
      ~TutorialTearDown() {
        ConfigurableTutorial::TryToDestroyTutorial();
        ConfigurableTutorial::SetAssetSource({});
      }
    } tutorialTearDown;
    ConfigurableTutorial::SetAssetSource(
        ConfigurableTutorial::FolderSource(std::string(CLIENT_CONTENT_SOURCE_DIR) + "/tutorial"));
    ConfigurableTutorial::TryCreate();
    ASSERT_NE(ConfigurableTutorial::Instance(), nullptr);
    ConfigurableTutorial::Instance()->TrySyncWithServer();
    ASSERT_TRUE(ConfigurableTutorial::IsRunning());

    // The cell first: a hole of 300 x 300 canvas units centred on it.
    ASSERT_TRUE(until(pointsAtCell)) << [&] {
      std::string t = pointed() + "\n";
      for (const auto& l : log.Texts()) t += l + "\n";
      for (const auto& w : ui.Stack()) t += w + ",";
      return t;
    }();
    // The camera eases onto the cell, the hole with it: the cell ends in
    // the middle of the 1920 x 1080 canvas.
    frames(3.0f);
    const Rect cell = cellRoot->WorldRect();
    EXPECT_NEAR(cell.x + cell.w / 2.0f, 960.0f, 1.0f);
    EXPECT_NEAR(cell.y + cell.h / 2.0f, 540.0f, 1.0f);
    const Rect hole = blocking()->blockingClickRectTransform->WorldRect();
    EXPECT_FLOAT_EQ(hole.w, 300.0f);
    EXPECT_FLOAT_EQ(hole.h, 300.0f);
    EXPECT_NEAR(hole.x + hole.w / 2.0f, cell.x + cell.w / 2.0f, 1.0f);
    EXPECT_NEAR(hole.y + hole.h / 2.0f, cell.y + cell.h / 2.0f, 1.0f);
    tapCell();
    // Then the base window's build button: a tap beside it shows the
    // misclick text, one on it opens the upgrade window.
    ASSERT_TRUE(until([&] { return pointed() == "PlayerBaseWindow/panel/buttons/build"; })) << pointed();
    frames(0.3f);
    ui.Tap("PlayerBaseWindow/panel/header");
    frames(0.1f);
    EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "Tap build");
    frames(0.3f);
    ASSERT_TRUE(ui.Tap("PlayerBaseWindow/panel/buttons/build"));
    ASSERT_TRUE(until([&] { return pointed() == "BuildingUpgradeWindow/panel/upgrade"; })) << pointed();
    frames(0.3f);
    ASSERT_TRUE(ui.Tap("BuildingUpgradeWindow/panel/upgrade"));
    ASSERT_TRUE(until([&] { return server.RequestCount("Buildings.StartBuildingGradeUp") == 1; }));

    // The grade runs, due in 120 s: free to skip. The step points at the
    // build button for the speed-up.
    const int32_t now = Shared::UnixTime::DateTimeToUnixTime(meta.Data().ServerTime().ServerNow());
    ASSERT_TRUE(push(ItemUpdateContainer::Update(Forge(0, BuildingItemState::GradingUp, now + 120))));
    ASSERT_TRUE(until([&] {
      return pointed() == "PlayerBaseWindow/panel/buttons/build" &&
             server.RequestCount("Buildings.StartBuildingGradeUp") == 1 &&
             !ui.Manager().IsOpened(WindowList::BuildingUpgrade);
    })) << pointed();
    frames(0.3f);
    EXPECT_EQ(ui.Text("PlayerBaseWindow/panel/buttons/build/caption"), "!&?[button/speed_up]?&!");
    ASSERT_TRUE(ui.Tap("PlayerBaseWindow/panel/buttons/build")) << [&] {
      std::string t;
      for (const auto& w : ui.Stack()) t += w + ",";
      return t;
    }();
    ASSERT_TRUE(until([&] { return server.RequestCount("Buildings.ForceCompleteBuildingGradeUp") == 1; }));

    // Done, waiting to be collected: the step points at the cell again.
    ASSERT_TRUE(push(ItemUpdateContainer::Update(Forge(0, BuildingItemState::WaitingForCollectGradeUp, std::nullopt))));
    ASSERT_TRUE(until(pointsAtCell)) << pointed();
    frames(0.3f);
    tapCell();
    // By its whole name: the speed-up's name holds the collection's too.
    ASSERT_TRUE(until([&] { return server.RequestCount("Buildings.CompleteBuildingGradeUp") == 1; }));
    ASSERT_TRUE(push(ItemUpdateContainer::Update(Forge(1, BuildingItemState::None, std::nullopt))));
    ASSERT_TRUE(until([&] { return !ConfigurableTutorial::IsRunning(); }));
    ASSERT_TRUE(meta.PumpUntil([&] { return !server.TutorialStages().empty(); }));
    EXPECT_EQ(server.TutorialStages(), std::vector<int16_t>{STAGE});
    EXPECT_FALSE(CustomEventSystem::IsInputBlocked());
  }
  MetaProtocol::Shutdown();
}
