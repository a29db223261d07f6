// The player base's cell views over a base of 30 buildings of our own
// (descriptions 1000 to 1029, all grading up to grade 1), built in code.
//
// InventoryBatch2000: a batch of 2,000 updated items of which five are
// buildings (each changes state) and the rest currencies that no cell
// shows, routed item by item to the cells: only the five touched cells
// redraw. The peer ignores the batch's items and redraws all 30 cells from
// nothing (what each showed forgotten first). A full redraw after the
// routed batch shows the same state tag on every cell, and the routed batch
// changed some (checked before timing); ours allocates nothing once warm.
//
// TimerRefresh30: the once-a-second refresh of the 30 cells' timers; no
// peer (floor); no allocation once warm (the remaining times are written
// into the labels in place).
//
// CampaignRebuild30: the campaign window over an easy act of 30 missions
// and its hard partner of 30, switched to hard and back: two rebuilds of
// the 30 mission records, the ten pointers, lines, stars and the first open
// mission chosen. No peer (floor); no allocation once warm (the records and
// pointers keep their text buffers, terms are localized once per opening).

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/app/inventory/PlayerInventory.h"
#include "battle/common/descriptions/MissionsData.h"
#include "client/app/core/CoreLoopData.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/models/StoryTowerModels.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::UI;
namespace Yal = Shared::CommonData::Yal;
using namespace Shared::ArvMeta::Items;

constexpr int32_t BUILDINGS = 30;
constexpr int32_t BATCH = 2000;
constexpr int32_t TOUCHED = 5;
constexpr int16_t FIRST_BUILDING = 1000;
constexpr int16_t SOFT = 13;
constexpr int16_t GEMS = 14;

std::unique_ptr<Yal::ItemsDataContainer> ThirtyBuildings() {
  auto c = std::make_unique<Yal::ItemsDataContainer>();
  for (int16_t id : {SOFT, GEMS}) {
    auto currency = std::make_unique<Yal::CurrencyItemDescription>();
    currency->Id = id;
    c->Items.push_back(std::move(currency));
  }
  for (int32_t i = 0; i < BUILDINGS; ++i) {
    Yal::RecordList<Yal::BuildingItemLevel> grades;
    for (int32_t g = 0; g < 2; ++g) {
      grades.push_back(std::make_unique<Yal::BuildingItemLevel>(
          nullptr, Shared::SystemTimeSpan::FromSeconds(g == 0 ? 0.0 : 900.0), nullptr, Yal::RecordList<Yal::Requirement>{},
          Yal::RecordList<Yal::ItemLevelUnlock>{}, "Base/Buildings/b" + std::to_string(i) + "_g" + std::to_string(g), 0));
    }
    auto building = std::make_unique<Yal::WeaponBuildingItemDescription>(
        "b" + std::to_string(i), "building/b_text", int16_t(FIRST_BUILDING + i), std::move(grades), int16_t(1), "");
    building->Id = int16_t(FIRST_BUILDING + i);
    c->Items.push_back(std::move(building));
  }
  return c;
}

std::unique_ptr<Shared::ArvMeta::Items::WeaponBuildingItem> Building(int32_t i, int32_t state) {
  // Grading up, due far ahead of any clock the run sees.
  return std::make_unique<Shared::ArvMeta::Items::WeaponBuildingItem>(
      ItemID(5000 + i), int16_t(FIRST_BUILDING + i), int16_t(1), state, std::optional<int32_t>(2000000000), false,
      std::nullopt);
}

// A base of 30 cells on the lobby camera with every view loaded.
struct Base30 {
  Testing::App::MetaRig meta;
  std::unique_ptr<Testing::Ui::UiRig> ui;
  Yal::ShipItemDescription ship;
  Platform::Scene::SceneNode holder{"CameraHolder"};
  Platform::Scene::SceneCamera camera{holder};
  std::unique_ptr<PlayerBaseManager> base;
  // The batch: the five touched buildings (the inventory's own objects),
  // then currencies of a kind no cell shows.
  std::vector<Shared::ArvMeta::Items::BuildingItem*> touched;
  std::vector<std::unique_ptr<Shared::ArvMeta::Items::CurrencyItem>> fillers;
  bool ready = false;

  Base30() {
    if (!meta.UseDatabase(ThirtyBuildings())) return;
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    for (int32_t i = 0; i < BUILDINGS; ++i) first.push_back(ItemUpdateContainer::Add(Building(i, BuildingItemState::GradingUp)));
    meta.Inventory().OnItemsUpdated(first);
    ui = std::make_unique<Testing::Ui::UiRig>();
    for (int32_t i = 0; i < BUILDINGS; ++i) {
      auto slot = std::make_unique<Yal::ShipSlotDescription>();
      slot->buildingDescriptionId = int16_t(FIRST_BUILDING + i);
      ship.slots.push_back(std::move(slot));
    }
    camera.orthographic = false;
    camera.fieldOfView = 60.0f;
    base = std::make_unique<PlayerBaseManager>(PlayerBaseManager::Layout::Grid(BUILDINGS));
    base->Init(ship, camera, holder, nullptr);
    base->Update(0.1f);
    for (int32_t i = 0; i < TOUCHED; ++i) {
      Shared::ArvMeta::Items::BuildingItem* b = nullptr;
      // Spread over the base: cells 0, 6, 12, 18 and 24.
      if (meta.Inventory().Buildings.TryGetValue(ItemID(5000 + i * 6), b) && b != nullptr) touched.push_back(b);
    }
    for (int32_t i = 0; i < BATCH - TOUCHED; ++i) {
      fillers.push_back(std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(90000 + i), GEMS, i, int16_t(1)));
    }
    size_t loaded = 0;
    for (const auto& entry : base->Entries()) loaded += entry.isLoaded ? 1u : 0u;
    ready = touched.size() == size_t(TOUCHED) && loaded == size_t(BUILDINGS);
  }
  ~Base30() {
    base.reset();
    ui.reset();
  }
  // The touched buildings change state, as the batch says.
  void Flip(int32_t round) {
    const int32_t state = round % 2 == 0 ? BuildingItemState::WorkInProgress : BuildingItemState::GradingUp;
    for (auto* b : touched) b->State = state;
  }
  void Routed() {
    for (auto* b : touched) base->OnSingleItemUpdated(b, b);
    for (const auto& f : fillers) base->OnSingleItemUpdated(f.get(), f.get());
  }
  // Every cell drawn again from nothing: what it showed is forgotten first.
  void RedrawAll() {
    for (const auto& [id, b] : meta.Inventory().Buildings) {
      PlayerBaseManager::CellCacheEntry* entry = base->Entry(b->DescId);
      if (entry == nullptr) continue;
      entry->state = -1;
      PlayerBaseCellProxy& cell = *entry->cellProxy;
      cell._previousCurrencyItemDescriptionId = -1;
      cell._previousCount = -1;
      cell._previousTargetItemId = -1;
      cell._lastProgressIconPath.clear();
      base->InitCell(b, nullptr);
    }
  }
  // The state tag each cell plays, in seat order.
  std::vector<int32_t> Tags() const {
    std::vector<int32_t> tags;
    for (const auto& entry : base->Entries()) {
      const auto* s = entry.cellProxy->roomStates->CurrentState();
      tags.push_back(s != nullptr ? s->stateTag : -1);
    }
    return tags;
  }
};

void BatchOurs(benchmark::State& state) {
  Base30 ours;
  bool same = ours.ready;
  for (int32_t round = 0; same && round < 2; ++round) {
    const std::vector<int32_t> before = ours.Tags();
    ours.Flip(round);
    ours.Routed();
    const std::vector<int32_t> routed = ours.Tags();
    // Redrawing every cell afterwards finds nothing left to change.
    ours.RedrawAll();
    same = routed != before && routed == ours.Tags();
  }
  if (!BenchSupport::Check(state, same, "the routed cells show what redrawing all 30 shows")) return;
  int32_t round = 0;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    ours.Flip(round++);
    ours.Routed();
  }
}

void BatchPeer(benchmark::State& state) {
  Base30 peer;
  if (!BenchSupport::Check(state, peer.ready, "the base loads its 30 cells")) return;
  int32_t round = 0;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    peer.Flip(round++);
    peer.RedrawAll();
  }
}

void TimerRefresh(benchmark::State& state) {
  Base30 base;
  if (!BenchSupport::Check(state, base.ready, "the base loads its 30 cells")) return;
  // Warm: two refreshes.
  base.base->Update(1.01f);
  base.base->Update(1.01f);
  BenchSupport::Floor(state);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    base.base->Update(1.01f);
    benchmark::DoNotOptimize(base.base->Entries().data());
  }
}

// ---- the campaign window

namespace Common = Shared::Battle::Common;

constexpr int32_t MISSIONS = 30;

std::unique_ptr<Common::ChapterInfo> Chapter(const std::string& uid, const std::string& prefix) {
  auto c = std::make_unique<Common::ChapterInfo>();
  c->Uid = uid;
  c->Name = uid + ".name";
  c->PathToBackSprite = "Maps/" + uid;
  for (int32_t i = 0; i < MISSIONS; ++i) {
    auto m = std::make_unique<Common::MissionInfo>();
    m->Uid = prefix + std::to_string(i + 1);
    m->Name = m->Uid;
    m->DisplayName = "mission/" + m->Uid + "_display_name";
    m->PositionAtMap.x = 100.0f + 50.0f * static_cast<float>(i);
    m->PositionAtMap.y = 200.0f + 10.0f * static_cast<float>(i % 5);
    m->MissionObjectiveDescriptions = {"mission/" + m->Uid + "_goal_one", "mission/" + m->Uid + "_goal_two"};
    c->MissionsInfo.push_back(std::move(m));
  }
  return c;
}

// Two acts of 30 missions, the first three of the easy one won.
struct Campaign30 {
  Testing::App::MetaRig meta;
  std::unique_ptr<Yal::StoryMissionsBuildingItemDescription> design;
  Shared::ArvMeta::Items::StoryMissionsBuildingItem building;
  std::unique_ptr<Testing::Ui::UiRig> ui;
  CampaignMissionWindow* window = nullptr;
  bool ready = false;

  Campaign30() {
    if (!meta.LoadSample()) return;
    auto container = std::make_unique<Common::MissionsDataContainer>();
    auto easy = std::make_unique<Common::MissionsDifficultyInfo>();
    easy->Level = Common::DifficultyLevel::Easy;
    easy->ChaptersInfoList.push_back(Chapter("act.long_easy_road", "easy_mission_"));
    auto hard = std::make_unique<Common::MissionsDifficultyInfo>();
    hard->Level = Common::DifficultyLevel::Hard;
    hard->ChaptersInfoList.push_back(Chapter("act.long_hard_road", "hard_mission_"));
    container->Difficulties.push_back(std::move(easy));
    container->Difficulties.push_back(std::move(hard));
    auto map = std::make_unique<Common::MissionsData>();
    map->InitInternal(std::move(container));
    meta.Data().SetMissionsData(std::move(map));
    Yal::RecordList<Yal::StoryAct> acts;
    Yal::RecordList<Yal::StoryMission> missions;
    for (const char* uid : {"act.long_easy_road", "act.long_hard_road"}) {
      auto a = std::make_unique<Yal::StoryAct>();
      a->_actUid = uid;
      acts.push_back(std::move(a));
    }
    for (const char* prefix : {"easy_mission_", "hard_mission_"}) {
      for (int32_t i = 0; i < MISSIONS; ++i) {
        auto m = std::make_unique<Yal::StoryMission>();
        m->_missionUid = prefix + std::to_string(i + 1);
        m->_requiredPower = 100 * (i + 1);
        missions.push_back(std::move(m));
      }
    }
    design = std::make_unique<Yal::StoryMissionsBuildingItemDescription>(
        "campaign", "", int16_t(14), Yal::RecordList<Yal::BuildingItemLevel>{}, int16_t(1), "", std::move(acts),
        std::move(missions));
    building.storyMissionsBuildingItemDescription = design.get();
    building.ItemId = ItemID(77);
    for (int32_t i = 0; i < 3; ++i) {
      auto won = std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>();
      won->ActUid = "act.long_easy_road";
      won->MissionUid = "easy_mission_" + std::to_string(i + 1);
      won->Stars = 3;
      building.Missions.push_back(std::move(won));
    }
    meta.Inventory().StoryMissions = &building;
    ui = std::make_unique<Testing::Ui::UiRig>();
    window = ui->Manager().Get<CampaignMissionWindow>(WindowList::CampaignMissionWindow);
    if (window == nullptr) return;
    window->Initialize("act.long_easy_road");
    ui->Manager().ProcessOpen(window);
    ui->Run(0.3f);
    ready = window->difficultyButtons.size() == 2;
  }
  ~Campaign30() {
    ui.reset();
    meta.Inventory().StoryMissions = nullptr;
    meta.Data().SetMissionsData(nullptr);
  }
  void HardAndBack() {
    window->difficultyButtons[1]->onClick();
    window->difficultyButtons[0]->onClick();
  }
};

void CampaignRebuild(benchmark::State& state) {
  Campaign30 c;
  bool ok = c.ready;
  if (ok) {
    c.window->difficultyButtons[1]->onClick();
    // The hard act, nothing won: its first mission is chosen.
    ok = c.window->SelectedChapterUid() == "act.long_hard_road" && c.window->SelectedMissionUid() == "hard_mission_1";
    c.window->difficultyButtons[0]->onClick();
    // Back on the easy act: three won, the fourth is the first open one.
    ok = ok && c.window->SelectedChapterUid() == "act.long_easy_road" &&
         c.window->SelectedMissionUid() == "easy_mission_4";
  }
  if (!BenchSupport::Check(state, ok, "the window switches between the two acts of 30 missions")) return;
  c.HardAndBack();
  BenchSupport::Floor(state);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    c.HardAndBack();
    benchmark::DoNotOptimize(c.window->SelectedMissionUid().data());
  }
}

}  // namespace

BENCHMARK(BatchOurs)->Name("InventoryBatch2000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BatchPeer)->Name("InventoryBatch2000/all30")->Unit(benchmark::kMicrosecond);
BENCHMARK(TimerRefresh)->Name("TimerRefresh30/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(CampaignRebuild)->Name("CampaignRebuild30/ours")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Player base cells against redrawing every cell; the campaign window",
                                     {{"InventoryBatch2000/ours", "InventoryBatch2000/all30", 0}});
}
