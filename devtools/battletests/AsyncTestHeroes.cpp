// The battle heroes of an asynchronous test, built from the preset alone:
// their parameter totals through the hero parameter provider (equipment,
// weapon runes, skin), their rune perks' abilities and the record the
// mission plays.

#include <algorithm>
#include <deque>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/loop/BattleContexts.h"
#include "devtools/battletests/AsyncTestSettings.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/models/ArenaModels.h"

namespace Devtools::BattleTests {

namespace {

namespace Common = Shared::Battle::Common;
namespace Yal = Shared::CommonData::Yal;
using View = ArvMeta::ItemWithCountNanoPoolObject;
using ViewExt = ArvMeta::ItemWithCountNanoPoolObjectExtensions;

// Fetched on each call instead of being kept, so a replaced database is picked up. Null without
// core loop data.
const Yal::ItemsDescriptions* AsyncItems() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

template <class T>
const T* AsyncLookup(const Yal::IdMap<T>& map, int16_t id) {
  const T* found = nullptr;
  return map.TryGetValue(id, found) ? found : nullptr;
}

// A pooled view back to its pool at the end of a scope.
class PooledView {
 public:
  // The destructor gives the view back on every way out, including an early return between two
  // runes. Copying is deleted because a second owner would release the same view twice.
  PooledView() : mView(View::Retain()) {}
  ~PooledView() { View::Release(mView); }
  PooledView(const PooledView&) = delete;
  PooledView& operator=(const PooledView&) = delete;
  View& operator*() const { return *mView; }

 private:
  View* mView;
};

// The pieces of a hero after its weapon and runes, in the order they go in.
std::vector<const AsyncTestEquipmentSettings*> AsyncWearables(const AsyncTestHeroSettings& hero) {
  // The pointers lead into the hero passed in, so they are valid only while it lives. Empty slots
  // are left out: a hero with just a hat and shoes gives two pieces.
  std::vector<const AsyncTestEquipmentSettings*> pieces;
  for (const auto* piece : {&hero.hatItemId, &hero.shirtItemId, &hero.bagItemId, &hero.glovesItemId,
                            &hero.shoesItemId}) {
    if (piece->has_value()) pieces.push_back(&**piece);
  }
  return pieces;
}

}  // namespace

bool AsyncTestEquipmentSettings::AddToRpgParametersProvider(ArvMeta::HeroRpgParametersProvider& provider) const {
  const Yal::ItemsDescriptions* items = AsyncItems();
  const Yal::EquipmentItemDescription* description = items != nullptr ? AsyncLookup(items->Equipments, itemId) : nullptr;
  // An unknown id is logged and leaves the provider as it was. The hero's other pieces still go
  // in, since AccumulateRpgParams does not stop on false.
  if (description == nullptr) {
    Shared::Log::e("AsyncTest: the item database has no equipment {0}", itemId);
    return false;
  }
  PooledView view;
  ViewExt::InitByEquipmentItemDescription(*view, description, 1, level, &rpgParametersIndices, nullptr);
  // The type comes from the item's description, not from the preset field that listed the piece.
  provider.ChangeEquipment(*view, description->EquipmentTypeDescId);
  return true;
}

bool AsyncTestRuneSettings::AddToRpgParametersProvider(ArvMeta::HeroRpgParametersProvider& provider) const {
  const Yal::ItemsDescriptions* items = AsyncItems();
  if (items == nullptr) return false;
  const View* root = provider.ItemWithCount();
  // Runes are added to the first piece of equipment, so one must already be in the provider;
  // otherwise this returns false before touching it. Null children and items that are not
  // equipment do not count.
  const bool hasPiece =
      root != nullptr && std::any_of(root->subItems.begin(), root->subItems.end(), [](const View* child) {
        return child != nullptr && child->itemDescription != nullptr &&
               dynamic_cast<const Yal::EquipmentItemDescription*>(child->itemDescription) != nullptr;
      });
  if (!hasPiece) return false;
  for (const Data& rune : data) {
    const Yal::RuneDescription* description = AsyncLookup(items->Runes, rune.runeId);
    // An unknown rune is skipped and the others still go in, whereas a rune the provider refuses
    // ends the loop. Runes added before that stay.
    if (description == nullptr) continue;
    PooledView view;
    ViewExt::InitByRuneItemDescription(*view, description, rune.grade, rune.level, &rune.levelRpgParamInfoIndexes);
    if (!provider.AddRuneToFirstEquipment(*view)) return false;
  }
  return true;
}

// Sorts the runes into groups by perk and lets the shared equipment code derive the abilities from
// them. Runes with perks 7, 7 and 9 give two groups, of two records and one.
std::vector<Common::AbilityLevel> AsyncTestRuneSettings::GetAdditionalAbilities() const {
  const Yal::ItemsDescriptions* items = AsyncItems();
  if (items == nullptr) return {};
  using RuneRecord = ArvMeta::RuneRecord;
  // A deque keeps the records where the groups point at them.
  std::deque<RuneRecord> records;
  // Holds pointers into the records, so both must live until GetEquippedAbilities has returned.
  ArvMeta::RunesByPerk groups;
  for (const Data& rune : data) {
    const Yal::RuneDescription* description = AsyncLookup(items->Runes, rune.runeId);
    if (description == nullptr) continue;
    RuneRecord& record = records.emplace_back();
    record.RuneDescId = rune.runeId;
    record.Level = rune.level;
    record.Grade = rune.grade;
    record.RpgParamIndexes = rune.levelRpgParamInfoIndexes;
    // The group pointer is used at once and looked up again for the next rune, because adding a
    // group may move the stored ones.
    std::vector<const RuneRecord*>* group = groups.TryGet(description->perkId);
    if (group == nullptr) {
      groups[description->perkId] = {&record};
    } else {
      group->push_back(&record);
    }
  }
  return ArvMeta::HeroItemsExtensions::GetEquippedAbilities(groups, 2);
}

// Builds the hero in a provider, step by step, and writes the totals to the result. The result is
// cleared first, so an unknown hero leaves it empty instead of holding old values.
void AsyncTestHeroSettings::AccumulateRpgParams(Shared::HashDictionary<int16_t, float>& result,
                                                int32_t weaponIndex) const {
  result.Clear();
  const Yal::ItemsDescriptions* items = AsyncItems();
  const Yal::HeroItemDescription* hero = items != nullptr ? AsyncLookup(items->Heroes, heroItemId) : nullptr;
  if (hero == nullptr) return;
  ArvMeta::HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItemDescription(hero, grade, level);
  if (const Yal::HeroSkinItemDescription* skin = AsyncLookup(items->HeroesSkins, skinItemId)) provider->ChangeSkin(skin);
  // An index outside the list adds no weapon and raises no error; GetHero refuses such an index
  // before it calls this.
  if (weaponIndex >= 0 && size_t(weaponIndex) < weaponsList.weaponsItemIds.size()) {
    weaponsList.weaponsItemIds[size_t(weaponIndex)].AddToRpgParametersProvider(*provider);
  }
  // Has to stay between the weapon and the wearables: at this point the weapon is the one piece
  // added, so the runes go to it. Any earlier and they would find no piece added here.
  if (runeList) runeList->AddToRpgParametersProvider(*provider);
  for (const AsyncTestEquipmentSettings* piece : AsyncWearables(*this)) piece->AddToRpgParametersProvider(*provider);
  ArvMeta::IHeroRpgParametersProviderExtensions::AccumulateRpgParameters(*provider, items->RpgParameterIds, result);
}

std::optional<std::vector<Common::AbilityLevel>> AsyncTestHeroSettings::GetAdditionalAbilities() const {
  // No rune list gives nullopt, while a list without effect gives an empty vector. GetHero adds no
  // abilities in either case.
  if (!runeList) return std::nullopt;
  return runeList->GetAdditionalAbilities();
}

std::unique_ptr<Common::PlayerHero> AsyncTestSettings::GetPlayerHero(int32_t heroIndex, int32_t weaponIndex,
                                                                     const std::string& missionId) const {
  return GetHero(playerHeroes, heroIndex, weaponIndex, missionId);
}

std::unique_ptr<Common::PlayerHero> AsyncTestSettings::GetEnemyHero(int32_t heroIndex,
                                                                    const std::string& missionId) const {
  // An enemy fights with its first weapon; further weapons in its list do not add battles through
  // this call.
  return GetHero(enemyHeroes, heroIndex, 0, missionId);
}

// Builds a new record that the caller owns. Null means that the index, the item database, the
// hero, the weapon or the mission's record is missing, so each caller has to test for it.
std::unique_ptr<Common::PlayerHero> AsyncTestSettings::GetHero(const std::vector<AsyncTestHeroSettings>& heroes,
                                                               int32_t heroIndex, int32_t weaponIndex,
                                                               const std::string& missionId) {
  if (heroIndex < 0 || size_t(heroIndex) >= heroes.size()) return nullptr;
  const AsyncTestHeroSettings& settings = heroes[size_t(heroIndex)];
  const Yal::ItemsDescriptions* items = AsyncItems();
  const Yal::HeroItemDescription* hero = items != nullptr ? AsyncLookup(items->Heroes, settings.heroItemId) : nullptr;
  if (hero == nullptr) return nullptr;
  // A weapon outside the list would play the hero bare-handed under its
  // weapon's name.
  if (weaponIndex < 0 || size_t(weaponIndex) >= settings.weaponsList.weaponsItemIds.size()) return nullptr;
  Shared::HashDictionary<int16_t, float> parameters;
  settings.AccumulateRpgParams(parameters, weaponIndex);
  auto playerItems = std::make_unique<Common::PlayerItems>();
  playerItems->Hero = std::make_unique<Common::PlayerItem>(settings.heroItemId);
  playerItems->WeaponFirst =
      std::make_unique<Common::PlayerItem>(settings.weaponsList.weaponsItemIds[size_t(weaponIndex)].itemId);
  playerItems->Special = std::make_unique<Common::PlayerItem>(Common::PlayerItem::DEFAULT_SPECIAL_ITEM);
  playerItems->RpgParams = Common::MetaRpgParam::Map(parameters, false);
  if (const std::optional<std::vector<Common::AbilityLevel>> abilities = settings.GetAdditionalAbilities()) {
    for (const Common::AbilityLevel& ability : *abilities) {
      playerItems->AdditionalPassiveAbilities.push_back(
          std::make_unique<Common::AbilityLevel>(ability.AbilityId, ability.Level));
    }
  }
  const Yal::HeroSkinItemDescription* skin = AsyncLookup(items->HeroesSkins, settings.skinItemId);
  // A skin id that the database does not know is no fault: the hero is built with -1 as its unit
  // skin.
  const int16_t unitSkinId = skin != nullptr ? skin->UnitSkinId : int16_t(-1);
  std::unique_ptr<Common::PlayerHero> record =
      Client::CoreLoop::AsyncBattleContext::GetHeroForMission(hero->HeroDescId, unitSkinId, missionId);
  if (record == nullptr) return nullptr;
  record->PlayerItems = std::move(playerItems);
  // One rune for each grade above the hero's starting grade: grade 5 with a start of 2 gives 3
  // runes, with the indexes 0, 1 and 2. At or below the starting grade the runes are unset, not an
  // empty list.
  const int32_t runes = int32_t(settings.grade) - int32_t(hero->StartGrade());
  if (runes >= 1) {
    // Rune indexes are single bytes: at most 256 of them.
    std::vector<uint8_t> bytes(size_t(std::min(runes, 256)));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
    record->SetRunes(std::move(bytes));
  } else {
    record->SetRunes(std::nullopt);
  }
  record->SetHealthCoeff(1.0f);
  return record;
}

// Returns the first fault as text for the alert, or an empty string when the preset can be played.
// It looks at every hero and weapon, not only those of the first battle, so a wrong id shows
// before the start and not in the middle of the grid. Rune and skin ids are not checked, because
// building the hero skips unknown ones.
std::string AsyncTestSettings::PlayFault(const Common::IMissionsData* missions) const {
  const std::string& mission = MissionToPlay();
  if (missions == nullptr || missions->GetMission(mission) == nullptr) return "no mission '" + mission + "'";
  if (playerHeroes.empty()) return "the preset '" + name + "' has no player hero";
  const Yal::ItemsDescriptions* items = AsyncItems();
  if (items == nullptr) return "no item database";
  const auto check = [&](const std::vector<AsyncTestHeroSettings>& heroes, const char* side) -> std::string {
    for (const AsyncTestHeroSettings& hero : heroes) {
      const std::string what = std::string(side) + " hero '" + hero.name + "'";
      if (AsyncLookup(items->Heroes, hero.heroItemId) == nullptr) {
        return what + ": no hero " + std::to_string(hero.heroItemId);
      }
      // Without a weapon GetHero has no valid index and would return null for this hero.
      if (hero.weaponsList.weaponsItemIds.empty()) return what + ": an empty weapon slot";
      std::vector<const AsyncTestEquipmentSettings*> pieces;
      for (const AsyncTestEquipmentSettings& weapon : hero.weaponsList.weaponsItemIds) pieces.push_back(&weapon);
      for (const AsyncTestEquipmentSettings* piece : AsyncWearables(hero)) pieces.push_back(piece);
      for (const AsyncTestEquipmentSettings* piece : pieces) {
        // Weapons and wearables share the equipment table, so one loop covers both. A wrong id
        // gives a text such as "player hero 'H1': no equipment 512".
        if (AsyncLookup(items->Equipments, piece->itemId) == nullptr) {
          return what + ": no equipment " + std::to_string(piece->itemId);
        }
      }
    }
    return {};
  };
  std::string fault = check(playerHeroes, "player");
  // Enemies are checked only when the players pass. An empty enemy list is no fault, unlike an
  // empty player list.
  if (fault.empty()) fault = check(enemyHeroes, "enemy");
  return fault;
}

}  // namespace Devtools::BattleTests
