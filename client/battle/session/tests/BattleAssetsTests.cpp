/*
 * Checks two static queries of BattleAssets: the asset paths a battle has to cache, and the
 * ability slots that a map's triggers cast. The first runs on the loaded sample rig, once without
 * and once with its players. The second builds its trigger folders by hand and needs no rig.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "client/battle/session/BattleAssets.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"


namespace {

namespace CB = Client::Battle;
namespace Common = Shared::Battle::Common;

// The sample battle caches what its units show: the templates their skins
// name (content/UnitSkins.xml) and the effects of their abilities'
// dispatches (content/Dispatches.xml). The map's presets are the creeps and
// the boss; the players add the heroes and their abilities' effects.
TEST(BattleAssets, TheSampleBattleCachesItsUnitsTemplatesAndTheirDispatchEffects) {
  ClientBattleTests::SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded());
  const Common::ResourceFactory& resources = Common::ResourceFactory::Instance();
  // The context gets raw pointers from get(), so the rig has to outlive it.
  CB::BattleAssets::Context context{rig.Players.get(), rig.Topology.get()};
  auto cached = [&](const CB::BattleAssets::Context* with) {
    const std::vector<std::string> paths =
        CB::BattleAssets::GetAssetsToCache(*rig.Start.Descriptions, *rig.Start.Map, nullptr, with, resources);
    const std::set<std::string> unique(paths.begin(), paths.end());
    // The set alone would hide a path returned twice; comparing sizes exposes it.
    EXPECT_EQ(unique.size(), paths.size()) << "each asset once";
    return unique;
  };
  const std::string units = "Assets/_DATA/Prefabs/Units/";
  const std::string fx = "Assets/_DATA/Prefabs/Fx/";
  const std::set<std::string> creeps{units + "Gnasher.prefab", units + "Spitter.prefab", units + "BogTyrant.prefab",
                                     fx + "Glob.prefab"};
  EXPECT_EQ(cached(nullptr), creeps);
  std::set<std::string> all = creeps;
  // The context adds to the map's own assets and replaces none: 4 paths without it, 4 + 5 = 9 with
  // it.
  all.insert({units + "Warden.prefab", units + "Ranger.prefab", units + "Mender.prefab", fx + "Arrow.prefab",
              fx + "Spark.prefab"});
  EXPECT_EQ(cached(&context), all);
}

// Trigger folders of a map: which casts count.
TEST(BattleAssets, CastAbilitiesAreTheGodsScenarioCastsOnceEach) {
  using Shared::Storage::StorageFolder;
  auto action = [](int32_t type, int32_t slot) {
    auto folder = std::make_shared<StorageFolder>("a");
    folder->SetItem(std::make_shared<Shared::Storage::StorageInt>("Type", type));
    folder->SetItem(std::make_shared<Shared::Storage::StorageInt>("AbilitySlotId", slot));
    return folder;
  };
  // With withFolder false the trigger has no "Actions" child at all, which is a different case
  // from an empty list.
  auto trigger = [](std::vector<std::shared_ptr<StorageFolder>> actions, bool withFolder = true) {
    auto folder = std::make_shared<StorageFolder>("t");
    if (!withFolder) return folder;
    auto list = std::make_shared<StorageFolder>("Actions");
    for (auto& a : actions) list->AddItem(a);
    folder->AddItem(list);
    return folder;
  };
  Common::MapData map;
  // A default-built map yields no value, as opposed to an empty list.
  EXPECT_FALSE(CB::BattleAssets::GetCastAbilities(map).has_value());
  auto triggers = std::make_shared<StorageFolder>("Triggers");
  // Only slot 5 counts here: slot 7 drops out because its type is 1, and -1 despite its matching
  // type 2.
  triggers->AddItem(trigger({action(2, 5), action(1, 7), action(2, -1)}));
  triggers->AddItem(trigger({}, false));
  // Slot 3 is new, while 5 repeats one from the first trigger, so duplicates are dropped across
  // triggers.
  triggers->AddItem(trigger({action(2, 3), action(2, 5)}));
  // Not a folder: no trigger.
  triggers->AddItem(std::make_shared<Shared::Storage::StorageInt>("Stray", 2));
  StorageFolder root("Map");
  root.AddItem(std::make_shared<StorageFolder>(Common::MapData::FN_SPAWN_POINTS));
  root.AddItem(triggers);
  const Common::MapData withTriggers(root);
  const auto slots = CB::BattleAssets::GetCastAbilities(withTriggers);
  ASSERT_TRUE(slots.has_value());
  // Vector equality also fixes the order: first appearance, so 5 precedes 3.
  EXPECT_EQ(*slots, (std::vector<int32_t>{5, 3}));
}

}  // namespace
