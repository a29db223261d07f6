/*
 * Loads the input as an item database and checks whichever way it went. A refused load must leave
 * the database empty and, unless the input was empty, give an error. A database that loads must
 * have maps that agree with its record lists and with each other, then it is written out behind a
 * fresh header, loaded into a second database and held against the first.
 */
#include "fuzz/bodies/ItemsDbFuzz.h"

#include <vector>

#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"

namespace Shared::CommonData::Yal::Fuzz {

namespace {

bool Empty(const ItemsDescriptions& db) {
  return db.Container() == nullptr && db.Items.Count() == 0 && db.Heroes.Count() == 0 && db.Buildings.Count() == 0 &&
         db.Windows.Count() == 0 && db.RpgParameters.Count() == 0 && db.RpgParameterIds.empty() &&
         db.RewardedVideoItemDescription == nullptr && db.GameEventDatas.Count() == 0;
}

// Every typed entry is an Items entry under its own id.
template <class Map>
bool InItems(const ItemsDescriptions& db, const Map& map) {
  // Pointers are compared, so the typed map and Items must share one and the same record; an equal
  // copy fails, and so does a null.
  for (const auto& [id, record] : map) {
    const ItemBaseDescription* const* item = db.Items.TryGet(id);
    if (!record || !item || *item != record) return false;
  }
  return true;
}

// Every record of a list is in its map: a key met twice fails the load, so
// a loaded database lost none to a repeated key.
template <class D, class Map>
bool AllKept(const RecordList<D>& list, const Map& map) {
  // Null entries are not counted: a list of five with one null needs a map of four. A repeated key
  // would leave the map smaller than this count.
  int32_t records = 0;
  for (const auto& record : list) records += record ? 1 : 0;
  return records == map.Count();
}

// Dereferences the container straight away, so the caller must have made sure there is one.
bool NoKeyRepeated(const ItemsDescriptions& db) {
  const ItemsDataContainer& c = *db.Container();
  // Both kinds of shard go into one map and are counted together: three hero shards and two weapon
  // shards need five entries. They are Items records too and are counted there again.
  int32_t shards = 0;
  for (const auto& item : c.Items) {
    if (dynamic_cast<const HeroShardItemDescription*>(item.get()) != nullptr ||
        dynamic_cast<const WeaponShardItemDescription*>(item.get()) != nullptr) {
      ++shards;
    }
  }
  return shards == db.ShardsByItemDescriptionId.Count() && AllKept(c.Items, db.Items) &&
         AllKept(c.WindowsDescriptions, db.Windows) && AllKept(c.HeroClasses, db.HeroClasses) &&
         AllKept(c.HeroRarities, db.HeroRarities) && AllKept(c.EquipmentTypeDescriptions, db.EquipmentTypes) &&
         AllKept(c.DailyMissionTypes, db.DailyMissionTypes) && AllKept(c.HeroTaskTypeDescriptions, db.HeroTaskTypes) &&
         AllKept(c.DropItemContextDescriptions, db.DropItemContexts) && AllKept(c.TooltipDescriptions, db.Tooltips) &&
         AllKept(c.TutorialConfigDescription, db.TutorialConfig) && AllKept(c.RpgParams, db.RpgParameters) &&
         AllKept(c.EquipmentRarities, db.EquipmentRarities) &&
         AllKept(c.StoryMissionsBuildingDataDescriptions, db.StoryMissionsBuildingDataDescription) &&
         AllKept(c.QuestListData, db.QuestListsData) &&
         AllKept(c.TowerMissionsBuildingDataDescriptions, db.TowerMissionsBuildingDataDescription) &&
         AllKept(c.AsyncPvpArenaBuildingDataDescriptions, db.AsyncPvpArenaBuildingDataDescription) &&
         AllKept(c.ContainersBuildingItemStageDescription, db.ContainersBuildingItemStageDescription) &&
         AllKept(c.DailyMissionsBuildingStageDescription, db.DailyMissionsBuildingStageDescription) &&
         AllKept(c.HeroTaskBuildingStageDescription, db.HeroTaskBuildingStageDescription) &&
         AllKept(c.ShopBuildingStageDescription, db.ShopBuildingStageDescription) &&
         AllKept(c.CurrencyStageDescriptions, db.CurrencyStageDescriptions) &&
         AllKept(c.CraftBuildingOrders, db.CraftBuildingOrders) && AllKept(c.StarSettingsData, db.StarSettingsData) &&
         AllKept(c.HeroSkinRarityDescriptions, db.HeroesSkinsRarities) &&
         AllKept(c.RpgParamTableSet, db.RpgParamTableSetDescriptions) &&
         AllKept(c.RpgParamValue, db.RpgParamValueDescriptions) && AllKept(c.RuneLevelDescriptions, db.RuneLevels) &&
         AllKept(c.RuneSlotsSetDescriptions, db.RuneSlotsSets) && AllKept(c.RunePerkDescriptions, db.RunesPerks) &&
         AllKept(c.CraftOrderTypeDescriptions, db.CraftOrderTypes) &&
         AllKept(c.HeroTaskDifficultTypesDescriptions, db.HeroTaskDifficultTypes) &&
         AllKept(c.GameEventDescriptionDatas, db.GameEventDatas) &&
         AllKept(c.AggregatorMissionsBuildingDatas, db.AggregatorMissionsBuildingDatas) &&
         AllKept(c.AggregatorMissionsMutatorsVisualDatas, db.AggregatorMissionsMutatorsVisuals);
}

bool Consistent(const ItemsDescriptions& db) {
  // Has to come first, as NoKeyRepeated relies on it.
  if (!db.Container()) return false;
  if (!NoKeyRepeated(db)) return false;
  for (const auto& [id, item] : db.Items) {
    // The key a record is stored under must be the id it carries.
    if (!item || item->Id != id) return false;
  }
  if (!InItems(db, db.Heroes) || !InItems(db, db.Weapons) || !InItems(db, db.Equipments) ||
      !InItems(db, db.Buildings) || !InItems(db, db.Currencies) || !InItems(db, db.Compounds) ||
      !InItems(db, db.Containers) || !InItems(db, db.Offers) || !InItems(db, db.Runes) ||
      !InItems(db, db.GameEvents)) {
    return false;
  }
  if (int32_t(db.RpgParameterIds.size()) != db.RpgParameters.Count()) return false;
  return true;
}

}  // namespace

bool RunItemsDb(const uint8_t* data, size_t size) {
  // Static, so registration runs on the first call only, ahead of the first Load.
  static const bool registered = RegisterMetaRecords();
  (void)registered;
  ItemsDescriptions db;
  const bool loaded = db.Load(std::vector<uint8_t>(data, data + size));
  // Empty input may be refused without a reason; any other refusal needs one.
  if (!loaded) return Empty(db) && (size == 0 || !db.LoadError().empty());
  if (!Consistent(db)) return false;

  // What was read writes back and loads again to the same item set. Writing
  // only reads the records.
  Battle::Common::CommonResoucesFactory factory;
  Serializer::DataWriter blob(factory);
  Serializer::BlobDataDesc header;
  // The header goes in before the container, since the blob is loaded again from its beginning.
  header.Serialize(blob);
  // Container() gives a const reference, while the writer's Add is handed one that is not const.
  auto& container = const_cast<std::unique_ptr<ItemsDataContainer>&>(db.Container());
  // A record the writer refuses (a list too long for its prefix) is no fault of the reader.
  if (!blob.Add(container)) return true;
  ItemsDescriptions again;
  // The writer accepted these records, so a refusal here is a failed check and not bad input.
  if (!again.Load(blob.ToArray())) return false;
  // Compared by counts and parameter ids, not record by record; Consistent then tests the second
  // database on its own terms.
  return again.Items.Count() == db.Items.Count() && again.Heroes.Count() == db.Heroes.Count() &&
         again.RpgParameterIds == db.RpgParameterIds && Consistent(again);
}

}  // namespace Shared::CommonData::Yal::Fuzz
