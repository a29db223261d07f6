#pragma once

// Test support of the meta protocol's models: the rig's database of one
// description of each item kind, loaded from a data file written into a
// temporary folder, and its one item of each kind.

#include <memory>
#include <vector>

#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/ShopModels.h"
#include "meta/models/StoryTowerModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/OfferModels.h"
#include "meta/models/RuneModels.h"
#include "meta/tests/MetaTestSupport.h"
#include "testing/meta/MetaKinds.h"

namespace MetaTest {

using MetaTesting::Described;
using MetaTesting::KindsContainer;
using MetaTesting::OneOfEachKind;
using MetaTesting::Staged;

// Loaded once for the whole run and kept; its folder goes once it is read.
inline const ItemsDescriptions& KindsDb() {
  static ItemsDescriptions* loaded = [] {
    auto* db = new ItemsDescriptions();
    TempFolder folder;
    folder.WriteDatabase("ItemsDb", BlobFile(KindsContainer()));
    EXPECT_TRUE(db->Load(folder.Root().string())) << db->LoadError();
    return db;
  }();
  return *loaded;
}

}  // namespace MetaTest
