/*
 * Turns hero set-ups stored in the preferences into the two sides of a test battle. Each slot's
 * values sit under keys made of a name and the slot index, where allies take the first indexes and
 * enemies follow. The getters narrow and filter the stored numbers, and the lookups resolve them
 * against the application's current item database and missions. PrepareMission walks the slots,
 * has GetPlayerHero compose a record for each and gathers the power figures; StartMission hands
 * the result to the data root. As the preferences are the only state shared between calls, a
 * change to a slot shows in the next label, power figure or battle.
 */
#include "devtools/battletests/PrecombatCheats.h"

#include <algorithm>
#include <cmath>

#include "battle/common/descriptions/BattleTopology.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/loop/BattleContexts.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "platform/prefs/Preferences.h"

namespace Devtools::BattleTests {

namespace {

namespace Common = Shared::Battle::Common;
namespace Yal = Shared::CommonData::Yal;
using Client::CoreLoop::CoreLoopData;

// Key puts this in front of every slot value. The mission and target power keys spell the same
// prefix out in full, so a change here has to be made there too, and it would orphan set-ups
// already stored.
constexpr const char* PREFIX = "PrecombatCheats.";

Platform::Prefs::IPreferences& Prefs() { return Platform::Prefs::Preferences(); }

// Null before the application has a data root. The lookup is repeated on each use, so no pointer
// outlives a change of the database here.
const Yal::ItemsDescriptions* PrecombatItems() {
  const CoreLoopData* data = CoreLoopData::Current();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

// Null for three reasons the callers do not tell apart: no data root, no missions in it, or no
// mission with this uid.
const Common::MissionInfo* FindMission(const std::string& uid) {
  const CoreLoopData* data = CoreLoopData::Current();
  return data != nullptr && data->MissionsData() != nullptr ? data->MissionsData()->GetMission(uid) : nullptr;
}

// Turns the map's found flag and out parameter into one pointer, null when the id is absent.
template <class T>
const T* Lookup(const Yal::IdMap<T>& map, int16_t id) {
  const T* found = nullptr;
  return map.TryGetValue(id, found) ? found : nullptr;
}

// A slot never set up reads as id 0 and goes through the same lookup, so whether it names a hero
// is up to the database.
const Yal::HeroItemDescription* HeroOf(int32_t index) {
  const Yal::ItemsDescriptions* items = PrecombatItems();
  return items != nullptr ? Lookup(items->Heroes, PrecombatCheats::GetHeroID(index)) : nullptr;
}

// Null without a stored skin and also for a skin id the database does not hold.
const Yal::HeroSkinItemDescription* SkinOf(int32_t index) {
  const Yal::ItemsDescriptions* items = PrecombatItems();
  const std::optional<int16_t> skin = PrecombatCheats::GetHeroSkinID(index);
  return items != nullptr && skin ? Lookup(items->HeroesSkins, *skin) : nullptr;
}

// Stored integers are used as 16-bit values.
int16_t Short(int32_t stored) { return int16_t(uint16_t(uint32_t(stored))); }

// The provider of the slot's hero with its grade, level and skin; released
// by the caller.
ArvMeta::HeroRpgParametersProvider* HeroProvider(int32_t index) {
  // Every Retain here needs one Release by the caller, after its last read from the provider.
  auto* provider = ArvMeta::HeroRpgParametersProvider::Retain();
  provider->InitWithHeroItemDescription(HeroOf(index), PrecombatCheats::GetHeroGrade(index),
                                        PrecombatCheats::GetHeroLevel(index));
  // Comes after the initialisation, as it changes the hero set up there. Without a known skin the
  // hero stays as initialised.
  if (const Yal::HeroSkinItemDescription* skin = SkinOf(index)) provider->ChangeSkin(skin);
  return provider;
}

}  // namespace

// The result is a persisted name: another format would make existing set-ups read as unset.
std::string PrecombatCheats::Key(const std::string& name, int32_t index) {
  return PREFIX + name + "_" + std::to_string(index);
}

// --- the mission ---

std::string PrecombatCheats::MissionID() { return Prefs().GetString("PrecombatCheats.MissionID", ""); }

void PrecombatCheats::SetMissionID(const std::string& uid) { Prefs().SetString("PrecombatCheats.MissionID", uid); }

std::optional<std::string> PrecombatCheats::MissionName() {
  const Common::MissionInfo* mission = FindMission(MissionID());
  return mission != nullptr ? std::optional<std::string>(mission->Name) : std::nullopt;
}

int32_t PrecombatCheats::TargetPower() {
  const int32_t stored = Prefs().GetInt("PrecombatCheats.TargetPower", 0);
  // Storing 0 is therefore the way back to the default.
  return stored == 0 ? DEFAULT_TARGET_POWER : stored;
}

void PrecombatCheats::SetTargetPower(int32_t power) { Prefs().SetInt("PrecombatCheats.TargetPower", power); }

int32_t PrecombatCheats::AllyCount(const Common::MissionInfo* mission) {
  return mission != nullptr ? Common::BattleTopologyExt::GetAllyCount(mission->Type) : 0;
}

int32_t PrecombatCheats::EnemyCount(const Common::MissionInfo* mission) {
  return mission != nullptr ? Common::BattleTopologyExt::GetEnemyCount(mission->Type) : 0;
}

std::string PrecombatCheats::GetFightName() {
  const Common::MissionInfo* mission = FindMission(MissionID());
  int64_t power = 0;
  if (mission != nullptr) {
    // Each hero's power is cut to a whole number before it is added, so 100.9 and 200.9 show as
    // 300, not 301. The 64-bit sum leaves room for several large powers.
    for (int32_t i = 0; i < AllyCount(mission); ++i) power += Shared::Numeric::TruncToInt32(GetHeroPower(i));
  } else {
    // Without a mission there is no number of allies to go by, so the first slot alone stands for
    // the team.
    power = Shared::Numeric::TruncToInt32(GetHeroPower(0));
  }
  return "Fight " + std::to_string(power) + "/" + std::to_string(TargetPower());
}

std::vector<std::string> PrecombatCheats::HeroSlotLabels() {
  std::vector<std::string> labels;
  if (MissionID().empty()) return labels;
  const Common::MissionInfo* mission = FindMission(MissionID());
  const int32_t allies = AllyCount(mission);
  // An unknown uid gives a null mission, both counts are then 0 and the list stays empty.
  const int32_t slots = allies + EnemyCount(mission);
  for (int32_t i = 0; i < slots; ++i) {
    // The number is the slot index used in the keys and runs on across both sides: with two allies
    // and one enemy the labels are AllyHero 0, AllyHero 1 and EnemyHero 2.
    labels.push_back((i < allies ? "Ally" : "Enemy") + std::string("Hero ") + std::to_string(i));
  }
  return labels;
}

// --- a slot's stored set-up ---

int16_t PrecombatCheats::GetHeroID(int32_t index) { return Short(Prefs().GetInt(Key("HeroID", index), 0)); }
void PrecombatCheats::SetHeroID(int32_t index, int16_t id) { Prefs().SetInt(Key("HeroID", index), id); }
int16_t PrecombatCheats::GetHeroGrade(int32_t index) { return Short(Prefs().GetInt(Key("HeroGrade", index), 0)); }
void PrecombatCheats::SetHeroGrade(int32_t index, int16_t grade) { Prefs().SetInt(Key("HeroGrade", index), grade); }
int16_t PrecombatCheats::GetHeroLevel(int32_t index) { return Short(Prefs().GetInt(Key("HeroLevel", index), 0)); }
void PrecombatCheats::SetHeroLevel(int32_t index, int16_t level) { Prefs().SetInt(Key("HeroLevel", index), level); }

std::optional<int16_t> PrecombatCheats::GetHeroSkinID(int32_t index) {
  const int16_t skin = Short(Prefs().GetInt(Key("HeroSkin", index), 0));
  // Zero and negative ids mean no skin, so storing 0 takes a skin off.
  return skin < 1 ? std::nullopt : std::optional<int16_t>(skin);
}
void PrecombatCheats::SetHeroSkinID(int32_t index, int16_t id) { Prefs().SetInt(Key("HeroSkin", index), id); }

// Returned as stored; GetPlayerHero checks the range when it uses the value.
float PrecombatCheats::GetHeroHpPenalty(int32_t index) { return Prefs().GetFloat(Key("HeroHpPenalty", index), 0.0f); }
void PrecombatCheats::SetHeroHpPenalty(int32_t index, float penalty) {
  Prefs().SetFloat(Key("HeroHpPenalty", index), penalty);
}

int16_t PrecombatCheats::GetEquipment(int32_t index, const std::string& sort, const std::string& typeTag) {
  // The sort and the type follow the slot: the weapon's id in slot 2 is under
  // "PrecombatCheats.Equipment_2_ID_equipment_type_weapon". SetEquipment and ClearEquipment build
  // the same key and have to stay in step.
  return Short(Prefs().GetInt(Key("Equipment", index) + "_" + sort + "_" + typeTag, 0));
}
void PrecombatCheats::SetEquipment(int32_t index, const std::string& sort, const std::string& typeTag, int16_t value) {
  Prefs().SetInt(Key("Equipment", index) + "_" + sort + "_" + typeTag, value);
}
void PrecombatCheats::ClearEquipment(int32_t index, const std::string& typeTag) {
  // All three values go together, so that no grade or level is left behind for the next item of
  // this type.
  for (const char* sort : {EQUIPMENT_ID, EQUIPMENT_GRADE, EQUIPMENT_LEVEL}) {
    Prefs().DeleteKey(Key("Equipment", index) + "_" + sort + "_" + typeTag);
  }
}

bool PrecombatCheats::GetStatsOverride(int32_t index) { return Prefs().GetInt(Key("StatsOverride", index), 0) != 0; }
void PrecombatCheats::SetStatsOverride(int32_t index, bool overrideStats) {
  Prefs().SetInt(Key("StatsOverride", index), overrideStats ? 1 : 0);
}

std::optional<int16_t> PrecombatCheats::GetStatParam(int32_t index, int32_t slot) {
  const int16_t parameter = Short(Prefs().GetInt(Key("Stat", index) + "_" + std::to_string(slot), 0));
  // Unlike skins and perks, 0 counts as a parameter id here; only a negative value marks the slot
  // as empty. A stored 65535 narrows to -1 and is empty too.
  return parameter < 0 ? std::nullopt : std::optional<int16_t>(parameter);
}
void PrecombatCheats::SetStatParam(int32_t index, int32_t slot, int16_t parameter) {
  Prefs().SetInt(Key("Stat", index) + "_" + std::to_string(slot), parameter);
}
float PrecombatCheats::GetStatParamValue(int32_t index, int32_t slot) {
  // Kept under a key of its own, so emptying the slot's parameter leaves the value in place.
  return Prefs().GetFloat(Key("StatValue", index) + "_" + std::to_string(slot), 0.0f);
}
void PrecombatCheats::SetStatParamValue(int32_t index, int32_t slot, float value) {
  Prefs().SetFloat(Key("StatValue", index) + "_" + std::to_string(slot), value);
}

std::optional<int16_t> PrecombatCheats::GetRunePerksID(int32_t index, int32_t slot) {
  const int16_t id = Short(Prefs().GetInt(Key("RunePerks", index) + "_" + std::to_string(slot), 0));
  // An id below 1 means that the perk slot is empty.
  return id < 1 ? std::nullopt : std::optional<int16_t>(id);
}
void PrecombatCheats::SetRunePerksID(int32_t index, int32_t slot, int16_t id) {
  Prefs().SetInt(Key("RunePerks", index) + "_" + std::to_string(slot), id);
}
std::optional<int16_t> PrecombatCheats::GetRunePerksGrade(int32_t index, int32_t slot) {
  const int16_t grade = Short(Prefs().GetInt(Key("RunePerkGrade", index) + "_" + std::to_string(slot), 0));
  // A stored grade of 0 comes back as no grade; GetPlayerHero turns that into 0 again, the first
  // grade.
  return grade < 1 ? std::nullopt : std::optional<int16_t>(grade);
}
void PrecombatCheats::SetRunePerksGrade(int32_t index, int32_t slot, int16_t grade) {
  Prefs().SetInt(Key("RunePerkGrade", index) + "_" + std::to_string(slot), grade);
}

std::optional<std::string> PrecombatCheats::GetHeroName(int32_t index) {
  const Yal::HeroItemDescription* hero = HeroOf(index);
  // A description may itself have no name, so the result is empty for an unknown hero and for a
  // nameless one.
  return hero != nullptr && hero->Name() ? hero->Name() : std::nullopt;
}

std::optional<std::string> PrecombatCheats::GetEquipmentName(int32_t index, const std::string& typeTag) {
  const Yal::ItemsDescriptions* items = PrecombatItems();
  const auto* item = items != nullptr ? Lookup(items->Items, GetEquipment(index, EQUIPMENT_ID, typeTag)) : nullptr;
  return item != nullptr && item->Name() ? item->Name() : std::nullopt;
}

// --- battle data of a slot ---

std::unique_ptr<Common::PlayerHero> PrecombatCheats::GetPlayerHero(const std::string& missionID, int32_t index) {
  const Yal::HeroItemDescription* hero = HeroOf(index);
  const Yal::ItemsDescriptions* items = PrecombatItems();
  // An empty slot is no error: PrepareMission skips a null record and goes on.
  if (hero == nullptr || items == nullptr) return nullptr;
  ArvMeta::HeroRpgParametersProvider* provider = HeroProvider(index);
  const Yal::HeroSkinItemDescription* skin = SkinOf(index);
  const int16_t unitSkinId = skin != nullptr ? skin->UnitSkinId : int16_t(0);
  Shared::HashDictionary<int16_t, float> parameters;
  // The parameters are copied into the local dictionary, which lets the provider go back before
  // the record is built.
  ArvMeta::IHeroRpgParametersProviderExtensions::AccumulateRpgParameters(*provider, items->RpgParameterIds,
                                                                                   parameters);
  ArvMeta::HeroRpgParametersProvider::Release(provider);
  // The override drops everything the hero brings along, its skin's share included, and leaves the
  // extra stats below as the only parameters.
  if (GetStatsOverride(index)) parameters.Clear();
  for (int32_t slot = 0; slot < RPG_STATS_COUNT; ++slot) {
    const std::optional<int16_t> parameter = GetStatParam(index, slot);
    if (!parameter) continue;
    const float extra = GetStatParamValue(index, slot);
    // A stored value that is no number would spread into every sum of the
    // hero's parameters in the battle.
    if (!std::isfinite(extra)) {
      Shared::Log::e("Precombat hero {0}: extra stat {1} is not a number, the slot is left out", index, slot);
      continue;
    }
    float value = 0.0f;
    parameters.TryGetValue(*parameter, value);
    // Extra stats add up, also when two slots name the same parameter: a base of 100 with extras
    // of 20 and 5 ends at 125, or at 25 with the override on. A parameter the hero lacks starts
    // from 0.
    parameters[*parameter] = value + extra;
  }
  auto playerItems = std::make_unique<Common::PlayerItems>();
  playerItems->Hero = std::make_unique<Common::PlayerItem>(GetHeroID(index));
  playerItems->WeaponFirst = std::make_unique<Common::PlayerItem>(GetWeaponID(index));
  playerItems->Special = std::make_unique<Common::PlayerItem>(Common::PlayerItem::DEFAULT_SPECIAL_ITEM);
  playerItems->RpgParams = Common::MetaRpgParam::Map(parameters, true);
  for (int32_t slot = 0; slot < RUNE_PERKS_COUNT; ++slot) {
    const std::optional<int16_t> perkId = GetRunePerksID(index, slot);
    if (!perkId) continue;
    // The grade is a zero-based index into the perk's grades. With three grades, 2 is the last
    // valid one and 3 is skipped by the check below.
    const int16_t grade = GetRunePerksGrade(index, slot).value_or(int16_t(0));
    const Yal::RunePerkDescription* perk = Lookup(items->RunesPerks, *perkId);
    // A perk the database lacks, or a grade past its grades, adds nothing.
    if (perk == nullptr || grade >= int16_t(perk->Grades.size()) || perk->Grades[size_t(grade)] == nullptr) continue;
    const auto& ability = perk->Grades[size_t(grade)]->Ability;
    // Only the first slot item's ability is taken, so a grade without one has nothing to add.
    if (ability == nullptr || ability->SlotItems.empty() || ability->SlotItems.front() == nullptr) continue;
    playerItems->AdditionalPassiveAbilities.push_back(
        std::make_unique<Common::AbilityLevel>(ability->SlotItems.front()->AbilityId, grade));
  }
  // The mission and the unit skin (0 for none) go into the base record; the items, runes and
  // health composed here are then set on it.
  std::unique_ptr<Common::PlayerHero> record =
      Client::CoreLoop::AsyncBattleContext::GetHeroForMission(hero->HeroDescId, unitSkinId, missionID);
  record->PlayerItems = std::move(playerItems);
  // One rune for each grade above the hero's starting grade: grade 5 with a start of 2 gives the
  // indexes 0, 1 and 2. These runes are separate from the rune perks above.
  const int32_t runes = int32_t(GetHeroGrade(index)) - int32_t(hero->StartGrade());
  if (runes >= 1) {
    // Rune indexes are single bytes: at most 256 of them.
    std::vector<uint8_t> bytes(size_t(std::min(runes, 256)));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
    record->SetRunes(std::move(bytes));
  } else {
    // At or below the starting grade the record gets no rune list at all, rather than an empty
    // one.
    record->SetRunes(std::nullopt);
  }
  float penalty = GetHeroHpPenalty(index);
  // The battle starts a hero with this share of its health: only a
  // fraction makes sense.
  if (!(penalty >= 0.0f && penalty <= 1.0f)) {
    Shared::Log::e("Precombat hero {0}: hp penalty is not a fraction 0 to 1, the hero starts at full health", index);
    penalty = 0.0f;
  }
  // The penalty is the share taken away: 0.25 starts the hero at 0.75 of its health.
  record->SetHealthCoeff(1.0f - penalty);
  return record;
}

float PrecombatCheats::GetHeroParameter(int32_t index, int16_t paramId) {
  // Sets up a provider for every call and reads just that one. The slot's extra stats and its
  // override are applied only in GetPlayerHero, so they do not show in this value or in the powers
  // derived from it.
  ArvMeta::HeroRpgParametersProvider* provider = HeroProvider(index);
  const float value = ArvMeta::IHeroRpgParametersProviderExtensions::GetRpgParameter(
      *provider, paramId, ArvMeta::IHeroRpgParametersProviderExtensions::DEFAULT_DEPTH);
  // The value is read out first, as the provider may not be used after its release.
  ArvMeta::HeroRpgParametersProvider::Release(provider);
  return value;
}

std::optional<PrecombatCheats::CheatBattle> PrecombatCheats::PrepareMission(const std::string& targetMissionId) {
  const Common::MissionInfo* mission = FindMission(targetMissionId);
  if (mission == nullptr) return std::nullopt;
  CheatBattle battle;
  battle.Mission = mission;
  const int32_t allies = AllyCount(mission);
  const int32_t enemies = EnemyCount(mission);
  int32_t enemyMax = 0;
  // One index runs over both sides, allies first, in the order that HeroSlotLabels numbers them.
  for (int32_t i = 0; i < allies + enemies; ++i) {
    std::unique_ptr<Common::PlayerHero> hero = GetPlayerHero(targetMissionId, i);
    // Slots without a hero leave no gap: with only ally slots 0 and 2 filled, Allies holds two
    // records. A position in the list is therefore not a slot index.
    if (hero == nullptr) continue;
    const int32_t power = Shared::Numeric::TruncToInt32(GetHeroPower(i));
    if (i < allies) {
      battle.Allies.push_back(std::move(hero));
      // Starts from 0, so a negative power never becomes the maximum.
      battle.AllyMaxPower = std::max(battle.AllyMaxPower, power);
      // Added as unsigned numbers, where an overflow wraps around; in signed arithmetic it would
      // be undefined behaviour.
      battle.AllySumPower = int32_t(uint32_t(battle.AllySumPower) + uint32_t(power));
    } else {
      battle.Enemies.push_back(std::move(hero));
      enemyMax = std::max(enemyMax, power);
    }
  }
  // The number of enemy slots decides, not the heroes found in them. A mission without enemy slots
  // takes the stored target power; one whose enemy slots are all empty gets 0.
  battle.MissionPower = enemies < 1 ? TargetPower() : enemyMax;
  return battle;
}

bool PrecombatCheats::StartMission(const std::string& targetMissionId) {
  std::optional<CheatBattle> battle = PrepareMission(targetMissionId);
  CoreLoopData* data = CoreLoopData::Current();
  // The hook is tested before the call because the data root can exist without a start installed.
  if (!battle || data == nullptr || !data->TryStartCheatBattleAsync) return false;
  // The hero lists are moved out and belong to the start from here on, while the mission remains
  // the property of the mission data.
  data->TryStartCheatBattleAsync(*battle->Mission, battle->AllyMaxPower, battle->AllySumPower, battle->MissionPower,
                                 std::move(battle->Allies), std::move(battle->Enemies));
  // Says only that the start was called; how the battle fares afterwards is not known here.
  return true;
}

}  // namespace Devtools::BattleTests
