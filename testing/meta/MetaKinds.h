#pragma once

// The meta models' rig: an item database with one description of each item
// kind under the id of its kind (plus one of another class), loaded from
// its data file in memory, and one item of each of the 36 kinds that names
// those descriptions. The meta tests, the meta models fuzz body and the
// meta models benchmark share it.

#include <cstdint>
#include <memory>
#include <vector>

#include "meta/database/ItemsDescriptions.h"
#include "meta/models/Item.h"

namespace MetaTesting {

template <class T>
std::unique_ptr<T> Described(int16_t id) {
  auto item = std::make_unique<T>();
  item->Id = id;
  return item;
}

template <class T>
std::unique_ptr<T> Staged(int16_t id) {
  auto stage = std::make_unique<T>();
  stage->Id = id;
  return stage;
}

// The description table: hero 1 (levels 0 and 1, grade 0), its shard 2,
// weapon 3 and its shard 4, currency 6 (stages 50, 51), the plain buildings
// and kinds, then the buildings with state, the events and the missions.
std::unique_ptr<Shared::CommonData::Yal::ItemsDataContainer> KindsContainer();

// KindsContainer as a data file, read once by the database's own loader;
// an empty database when it does not load (LoadError says why).
const Shared::CommonData::Yal::ItemsDescriptions& KindsDatabase();

// One item of each of the 36 kinds, item ids from `firstId` on, each under
// the description id of its kind in KindsContainer: the 17 of the first
// kinds first, the 19 others after them.
std::vector<std::unique_ptr<Shared::ArvMeta::Items::Item>> OneOfEachKind(int32_t firstId = 1);

}  // namespace MetaTesting
