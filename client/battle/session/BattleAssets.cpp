/*
 * Walks the ability and unit graph of a battle and gathers the asset paths it can reach, so they
 * can be cached. GetAssetsToCache drives it: it builds a temporary walker, seeds it with the God
 * team's scripted casts, the map's units, the players' heroes and the event unit, then hands back
 * the list. CacheUnit, CacheAbility and ProcessHeroWeapon call one another as units own abilities
 * and abilities name summons, items and further abilities. The visited sets they share end cycles,
 * and Add keeps the paths unique in the order first met.
 */
#include "client/battle/session/BattleAssets.h"

#include <memory>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "core/storage/StorageFolder.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"

namespace Client::Battle {

namespace Common = Shared::Battle::Common;
using Shared::Storage::StorageFolder;

namespace {
// The scenario action that casts an ability of the God team.
constexpr int32_t CAST_ABILITY_ACTION = 2;
}  // namespace

// The resource names are fetched once here and reused for each ability; the descriptions and
// resources passed in must outlive the walk.
BattleAssets::BattleAssets(const Common::Descriptions& descriptions,
                           const Shared::CommonData::Yal::ItemsDescriptions* itemDescs,
                           const Common::ResourceFactory& resources)
    : mDescriptions(descriptions), mItems(itemDescs), mResources(resources), mNames(resources.GetResourceNames()) {}

// Takes just those supervisor abilities that the map's triggers cast, matching a slot's SlotTypeId
// to the slot ids found in the actions. With cast slots {3, 5}, a supervisor slot of type 5 has
// its items' abilities cached and one of type 4 is passed over. Without a supervisor or a cast
// action it adds nothing.
void BattleAssets::CacheGodAbilityes(const Common::IMapData& mapData) {
  const Common::UnitDescription* supervisor = mDescriptions.GetSupervisor();
  const std::optional<std::vector<int32_t>> castSlots = GetCastAbilities(mapData);
  if (supervisor != nullptr && castSlots && supervisor->Abilities() != nullptr) {
    for (const auto& slot : supervisor->Abilities()->Slots) {
      if (slot == nullptr) continue;
      bool cast = false;
      for (const int32_t type : *castSlots) cast = cast || type == slot->SlotTypeId;
      if (!cast) continue;
      for (const auto& item : slot->SlotItems) {
        if (item != nullptr) CacheAbility(item->AbilityId);
      }
    }
  }
}

std::vector<std::string> BattleAssets::GetAssetsToCache(const Common::Descriptions& descriptions,
                                                        const Common::IMapData& mapData,
                                                        const Shared::CommonData::Yal::ItemsDescriptions* itemDescs,
                                                        const Context* context,
                                                        const Common::ResourceFactory& resources) {
  BattleAssets walk(descriptions, itemDescs, resources);
  walk.CacheGodAbilityes(mapData);
  // The map's own units; heroes and event units come from the battle.
  for (const auto& point : mapData.SpawnPoints()) {
    // Hero points are covered by the context's players and event points by its topology, so a null
    // context leaves both out of the list.
    if (point == nullptr || point->SpawnPointType == Common::SpawnPointType::Hero ||
        point->SpawnPointType == Common::SpawnPointType::Event) {
      continue;
    }
    for (const auto& preset : point->Presets) {
      if (preset != nullptr) walk.CacheUnit(preset->UnitDescriptionID, preset->SkinID);
    }
  }
  if (context != nullptr && context->Players != nullptr) {
    for (const Common::PlayerData* player : context->Players->Players()) {
      if (player == nullptr) continue;
      for (const auto& hero : player->Heroes()) {
        if (hero == nullptr) continue;
        walk.CacheUnit(hero->HeroId(), hero->SkinId());
        // Weapon and special item go through the same lookup; an id of 0 is an empty place and
        // adds nothing.
        walk.ProcessHeroWeapon(hero->WeaponItemId());
        walk.ProcessHeroWeapon(hero->SpecialItemId());
        if (hero->PlayerItems != nullptr) {
          for (const auto& passive : hero->PlayerItems->AdditionalPassiveAbilities) {
            if (passive != nullptr) walk.CacheAbility(passive->AbilityId);
          }
        }
      }
    }
  }
  // An event unit id of zero or below means the battle has no event unit.
  if (context != nullptr && context->Topology != nullptr && context->Topology->EventUnitId > 0) {
    walk.CacheUnit(context->Topology->EventUnitId, context->Topology->EventUnitSkinId);
  }
  // The walker is a local, but its member would be copied on return without the explicit move.
  return std::move(walk.mPaths);
}

// Collects the distinct slot ids of the cast actions in all triggers, in the order met. Having no
// triggers and finding no cast both give nullopt, so a returned list holds at least one id.
std::optional<std::vector<int32_t>> BattleAssets::GetCastAbilities(const Common::IMapData& mapData) {
  const std::shared_ptr<StorageFolder>& triggers = mapData.TriggersData();
  if (triggers == nullptr) return std::nullopt;
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < triggers->Count(); ++i) {
    auto trigger = std::dynamic_pointer_cast<StorageFolder>(triggers->GetItem(i));
    if (trigger == nullptr) continue;
    std::shared_ptr<StorageFolder> actions = trigger->GetFolder("Actions");
    if (actions == nullptr) continue;
    for (int32_t a = 0; a < actions->Count(); ++a) {
      // Anything but a folder is no action.
      auto action = std::dynamic_pointer_cast<StorageFolder>(actions->GetItem(a));
      // A missing Type reads as -1, which can't equal the cast action's 2, so such an action is
      // skipped.
      if (action == nullptr || action->GetItemAsInt("Type", -1) != CAST_ABILITY_ACTION) continue;
      const int32_t slot = action->GetItemAsInt("AbilitySlotId");
      // Slot 0 is a valid id; only negative ones are dropped.
      if (slot < 0) continue;
      bool known = false;
      for (const int32_t s : slots) known = known || s == slot;
      if (!known) slots.push_back(slot);
    }
  }
  if (slots.empty()) return std::nullopt;
  return slots;
}

// The set answers whether a path is already listed, while the vector keeps the order.
void BattleAssets::Add(const std::string& path) {
  if (path.empty() || !mListed.insert(path).second) return;
  mPaths.push_back(path);
}

void BattleAssets::CacheUnit(int16_t descriptionId, int16_t skinId) {
  // The pair is marked before its abilities are followed, so a unit whose ability summons that
  // same unit stops here instead of recursing forever. The key includes the skin: unit 7 with
  // skins 1 and 2 is visited twice to get both models, while its abilities are expanded once.
  if (!mUnits.insert({descriptionId, skinId}).second) return;
  const Common::UnitDescription* description = mDescriptions.GetUnitDescription(descriptionId);
  if (description == nullptr) return;
  if (const Common::UnitSkinSetData* skins = description->SkinData()) {
    Add(skins->GetData(Common::UnitSkinDataKind::Model, skinId, true));
  }
  if (const Common::AbilitySetData* abilities = description->Abilities()) {
    for (const auto& slot : abilities->Slots) {
      if (slot == nullptr) continue;
      for (const auto& item : slot->SlotItems) {
        if (item != nullptr) CacheAbility(item->AbilityId);
      }
    }
  }
}

// Follows the item's main ability only. It keeps no visited set, as repeated items end at
// CacheAbility's check.
void BattleAssets::ProcessHeroWeapon(int16_t weaponId) {
  if (weaponId == 0 || mItems == nullptr) return;
  const Shared::CommonData::Yal::WeaponItemDescription* const* weapon = mItems->Weapons.TryGet(weaponId);
  // The table can lack the id or hold a null entry, hence two checks before the ability.
  if (weapon == nullptr || *weapon == nullptr || (*weapon)->MainAbility == nullptr) return;
  for (const auto& item : (*weapon)->MainAbility->SlotItems) {
    if (item != nullptr) CacheAbility(item->AbilityId);
  }
}

void BattleAssets::CacheAbility(int32_t abilityId) {
  // Marked before descending, which ends loops such as ability 10 using 11 and 11 using 10.
  if (!mAbilities.insert(abilityId).second) return;
  if (const auto used = mResources.GetAbilityUsedResources(abilityId)) {
    for (const uint16_t id : *used) {
      // Without a name table no path can be resolved, yet the summons, items and abilities below
      // are still followed.
      if (!mNames) continue;
      const std::optional<std::string>* name = mNames->TryGet(id);
      if (name != nullptr && name->has_value()) Add(**name);
    }
  }
  if (const auto summons = mResources.GetAbilitySummons(abilityId)) {
    for (const Common::AbilitySummons& summon : *summons) CacheUnit(summon.DescId, summon.SkinId);
  }
  if (const auto items = mResources.GetAbilityUsedItems(abilityId)) {
    for (const int16_t id : *items) ProcessHeroWeapon(id);
  }
  if (const auto abilities = mResources.GetAbilityUsedAbilities(abilityId)) {
    for (const int32_t id : *abilities) CacheAbility(id);
  }
}

}  // namespace Client::Battle
