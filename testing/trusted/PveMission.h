#pragma once

// A PvE mission on the test world: real units, the map's spawn points, its
// scenario triggers and quests, run by the PvE battle script over a void
// channel whose client end the test holds.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/scripts/PVEBattleScript.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "testing/trusted/ScenarioFolder.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Testing::Trusted {

// A creep point of team 2 at (10, 0): one preset per description, each
// with the tag and the do-nothing strategy; it starts at once, one wave.
inline std::unique_ptr<Shared::Battle::Common::SpawnPointData> CreepPoint(int32_t id, const std::string& name,
                                                                         const std::vector<int16_t>& descriptions,
                                                                         const std::string& tag = "creep") {
  using namespace Shared::Battle::Common;
  auto data = std::make_unique<SpawnPointData>();
  data->IDProp = id;
  data->NameProp = name;
  data->SpawnPointType = SpawnPointType::Creep;
  data->Team = Team::Red2;
  data->Position = Geom2d::Vector(10.0f, 0.0f);
  for (int16_t description : descriptions) {
    auto preset = std::make_unique<UnitPreset>();
    preset->UnitDescriptionID = description;
    preset->StrategyType = StrategyType::NOP;
    preset->Tag = tag;
    data->Presets.push_back(std::move(preset));
  }
  return data;
}

class PveMission {
 public:
  using Points = std::vector<std::unique_ptr<Shared::Battle::Common::SpawnPointData>>;

  PveMission(Points points, std::vector<Folder> triggers, std::vector<Folder> quests = {})
      : Rig(Options(std::move(points), std::move(triggers), std::move(quests))) {}

  void Ticks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) Rig.Tick();
  }
  // Ticks until a tick has started at or after `ms`.
  void RunTo(int32_t ms) {
    do {
      Rig.Tick();
    } while (Rig.World->TickStart().MilliSeconds() < ms);
  }
  // The living units with the tag, in repository order.
  std::vector<IUnitImpl*> Tagged(const std::string& tag) {
    std::vector<IUnitImpl*> units;
    for (IUnitImpl* unit : Rig.World->UnitRepository().All()) {
      if (unit->Tag() == tag && unit->IsAlive()) units.push_back(unit);
    }
    return units;
  }
  ScenarioTrigger& Trigger(size_t index) { return *Script->Triggers().at(index); }

  PVEExtTransportVoid Channel;
  PVEBattleScript* Script = nullptr;
  TrustedWorldRig Rig;

 private:
  RigOptions Options(Points points, std::vector<Folder> triggers, std::vector<Folder> quests) {
    RigOptions options;
    options.realUnits = true;
    options.spawners = {};
    auto shared = std::make_shared<Points>(std::move(points));
    options.map = [shared, triggers, quests](Shared::Battle::Common::MapData& map) {
      map.mSpawnPoints.emplace();
      for (auto& point : *shared) map.mSpawnPoints->push_back(std::move(point));
      auto folderOf = [](const std::vector<Folder>& items) {
        Folder all;
        for (size_t i = 0; i < items.size(); ++i) all.Sub(std::to_string(i), items[i]);
        return all.Ptr();
      };
      if (!triggers.empty()) map.mTriggersData = folderOf(triggers);
      if (!quests.empty()) map.mQuestsData = folderOf(quests);
    };
    options.script = [this](const Shared::Battle::Common::BattleTopology& topology) {
      auto script = std::make_unique<PVEBattleScript>(topology, Channel);
      Script = script.get();
      return std::unique_ptr<BattleScript>(std::move(script));
    };
    return options;
  }
};

}  // namespace Testing::Trusted
