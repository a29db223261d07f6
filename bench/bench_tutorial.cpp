// The tutorial runner's evaluation after an inventory update: 40 entries,
// each with a start and a finish list of three requirements (item counts;
// the last start requirement and the first finish requirement fail, so no
// entry completes or starts and every list is walked as far as the check
// goes). Ours: the inventory's update event reaches the runner, which walks
// its entries (completed, set aside, the account's completed stages, the
// finish and the start lists). The peer: a plain loop over the same 40
// pairs of lists through the same requirement check. Both must find that
// nothing starts. Warm evaluations must not allocate.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "meta/database/Requirements.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"

namespace {

namespace Yal = Shared::CommonData::Yal;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;

constexpr int32_t ENTRIES = 40;

std::unique_ptr<Yal::ItemsCountPlayerRequirement> Count(int32_t count) {
  auto r = std::make_unique<Yal::ItemsCountPlayerRequirement>();
  r->Operation = Yal::RequirementOperation::GreaterThanOrEqual;
  r->ItemDescId = Testing::App::HeroTables::SOFT;
  r->Count = count;
  return r;
}

struct World {
  Testing::App::MetaRig rig;
  std::vector<const Yal::TutorialConfigDescription*> descriptions;
  bool ok = false;
  World() {
    auto content = Testing::App::HeroTables::Container();
    for (int32_t i = 0; i < ENTRIES; ++i) {
      auto d = std::make_unique<Yal::TutorialConfigDescription>();
      d->Id = static_cast<int16_t>(100 + i);
      d->order = i;
      d->configAsset = "Assets/_DATA/Tutorial/Metric.asset";
      d->startRequirements.push_back(Count(1));
      d->startRequirements.push_back(Count(10));
      d->startRequirements.push_back(Count(1000000));
      d->finishRequirements.push_back(Count(1000000));
      d->finishRequirements.push_back(Count(1));
      d->finishRequirements.push_back(Count(10));
      content->TutorialConfigDescription.push_back(std::move(d));
    }
    if (!rig.UseDatabase(std::move(content))) return;
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    batch.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(
        ItemID(600), Testing::App::HeroTables::SOFT, 500, int16_t(1))));
    rig.Inventory().OnItemsUpdated(batch);
    Client::UI::ConfigurableTutorial::SetAssetSource([](const std::string&) -> std::optional<std::string> {
      return std::string(
          R"(<folder name="m"><str name="class" value="SendMetricStep"/><str name="metricEventId" value="m"/></folder>)");
    });
    Client::UI::ConfigurableTutorial::TryCreate();
    auto* runner = Client::UI::ConfigurableTutorial::Instance();
    if (runner == nullptr || runner->Steps().size() != size_t(ENTRIES)) return;
    for (const auto& e : runner->Steps()) descriptions.push_back(e->desc);
    ok = true;
  }
};

World& TheWorld() {
  static World* world = new World();
  return *world;
}

// The peer: the same lists, checked in a plain loop.
bool PlainLoop(const std::vector<const Yal::TutorialConfigDescription*>& descriptions) {
  for (const auto* d : descriptions) {
    if (d->startRequirements.empty()) continue;
    if (!d->finishRequirements.empty() &&
        ArvMeta::RequirementsExtensions::Check(&d->finishRequirements, nullptr, false)) {
      continue;
    }
    if (ArvMeta::RequirementsExtensions::Check(&d->startRequirements, nullptr, false)) return true;
  }
  return false;
}

void EvaluateOurs(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the runner did not load its 40 entries")) return;
  ArvMeta::PlayerInventory& inventory = world.rig.Inventory();
  const std::vector<ArvMeta::UpdatedItem> none;
  inventory.InventoryWasUpdated.Invoke(none);
  if (!BenchSupport::Check(state, !Client::UI::ConfigurableTutorial::IsRunning() && !PlainLoop(world.descriptions),
                           "both sides find that nothing starts")) {
    return;
  }
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    inventory.InventoryWasUpdated.Invoke(none);
    benchmark::DoNotOptimize(Client::UI::ConfigurableTutorial::IsRunning());
  }
}

void EvaluatePlain(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the runner did not load its 40 entries")) return;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) benchmark::DoNotOptimize(PlainLoop(world.descriptions));
}

}  // namespace

BENCHMARK(EvaluateOurs)->Name("TutorialEvaluate40/ours");
BENCHMARK(EvaluatePlain)->Name("TutorialEvaluate40/plain");

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "The tutorial runner's evaluation against a plain loop",
                                     {{"TutorialEvaluate40/ours", "TutorialEvaluate40/plain", 1.2}});
}
