/*
 * Keeps the process-wide maker of AI configurations and implements the text, lookup and binary
 * forms of the meta records. SetReader stores the maker, and Create and HasReader consult it, all
 * under one mutex. The lookup tables are built on first use and never change afterwards. The
 * Serialize methods write fields without names, so their order is the format.
 */
#include "battle/common/descriptions/MetaRecords.h"

#include <iterator>
#include <mutex>

#include "core/NumberText.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::Battle::Common {

namespace {

// A function-local static is built on first use, so a SetReader call from another file's static
// initialiser finds a ready mutex.
std::mutex& ReaderLock() {
  static std::mutex lock;
  return lock;
}

// Returns a reference to the shared maker, so hold ReaderLock for as long as it is used.
AiConfiguration::Maker& ReaderMaker() {
  static AiConfiguration::Maker maker;
  return maker;
}

}  // namespace

void AiConfiguration::SetReader(Maker maker) {
  std::lock_guard<std::mutex> guard(ReaderLock());
  ReaderMaker() = std::move(maker);
}

std::unique_ptr<AiConfiguration> AiConfiguration::Create() {
  Maker maker;
  {
    std::lock_guard<std::mutex> guard(ReaderLock());
    // Copies the maker and runs it after the lock is released. A maker that calls back into this
    // class would otherwise deadlock, as std::mutex is not recursive.
    maker = ReaderMaker();
  }
  // Calling an empty std::function throws, hence the test. A registered maker may still return
  // null itself.
  return maker ? maker() : nullptr;
}

bool AiConfiguration::HasReader() {
  std::lock_guard<std::mutex> guard(ReaderLock());
  return bool(ReaderMaker());
}

}  // namespace Shared::Battle::Common

namespace Shared::CommonData::Yal {

// POWER and the three percent ids have no entry, so look ids up with find; at() would throw for
// them.
const std::unordered_map<int16_t, Battle::Common::RpgParameter>& RpgParam::BATTLE_PARAMS_MAP() {
  using Battle::Common::RpgParameter;
  static const std::unordered_map<int16_t, RpgParameter> map = {
      {MAX_HEALTH, RpgParameter::MaxHealth},
      {ATTACK_DAMAGE, RpgParameter::AttackDamage},
      {ABILITY_POWER, RpgParameter::AbilityPower},
      {ARMOR, RpgParameter::Armor},
      {CRIT_CHANCE, RpgParameter::CriticalStrikeChance},
      {CRIT_POWER, RpgParameter::CriticalStrikeDamage},
      {CD_REDUCTION, RpgParameter::CooldownReduction},
      {VAMPIRIC, RpgParameter::LifeSteal},
  };
  return map;
}

// Also names two percent stats that have no battle counterpart above.
const std::unordered_map<int16_t, std::string>& RpgParam::PARAMS_NAMES_MAP() {
  static const std::unordered_map<int16_t, std::string> map = {
      {MAX_HEALTH, "Max Health"},
      {ATTACK_DAMAGE, "Attack Damage"},
      {ABILITY_POWER, "Ability Power"},
      {ARMOR, "Armor"},
      {CRIT_CHANCE, "Critical Chance"},
      {CRIT_POWER, "Critical Damage"},
      {CD_REDUCTION, "Cooldown Reduction"},
      {VAMPIRIC, "Vampiric"},
      {HEALTH_PERCENT, "Health %"},
      {ATTACK_DAMAGE_PERCENT, "Attack Damage %"},
  };
  return map;
}

bool RpgParam::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RpgParamDescId);
  dst.Add(Value);
  return true;
}

std::string ItemType::ToString() const {
  // The index is the item kind, so the nullptr gaps must stay: without those at 29 to 31, 32 would
  // no longer give "RedDiamond".
  static constexpr const char* NAMES[] = {
      nullptr, "Hero", "HeroShard", "Weapon", "WeaponShard", nullptr, "Currency", "StaticContainer",
      "HeroBuilding", "WeaponBuilding", "HeroTasksBuilding", "StoryMissionsBuilding", "CoreBuilding", "Account",
      "DailyMissionBuilding", "Compound", "ContainersBuilding", "ConditionContainer", "Container", "Offer", "Ship",
      "MineBuilding", "TowerMissionsBuilding", "ShopBuilding", "AsyncPvpArenaBuilding", "Equipment",
      "CraftBuilding", "RewardedVideo", "SteppedContainer", nullptr, nullptr, nullptr, "RedDiamond", "QuestsList",
      "CoopGameEvent", "QuestGameEvent", "StoreGameEvent", "HeroSkin", "Rune", "HalloweenGameEvent",
      "BattlePassGameEvent", "Dummy", "AggregatorMissionsBuilding", "RunesBuilding"};
  // The bound is tested before the array is read. Both 5, a gap, and 44, past the end, come out as
  // digits.
  if (Value < std::size(NAMES) && NAMES[Value]) return NAMES[Value];
  return std::to_string(Value);
}

std::string WhereToFindItem::ToString() const {
  std::string text = "[WhereToFind: Window=" + std::to_string(Window) + ", TabId=" + std::to_string(TabId) +
                     ", BuildingDescriptionId=";
  // Without a building the label stays and its value is blank.
  if (BuildingDescriptionId) text += std::to_string(*BuildingDescriptionId);
  text += " Text=" + Text + " Order=" + Numeric::ToGeneral(Order) + " MissionUid=" + MissionUid +
          " HideAfterComplete=" + (HideAfterComplete ? "True" : "False") + "]";
  return text;
}

bool WhereToFindItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Window);
  dst.Add(TabId);
  Serializer::Extensions::NullableTypesExtensions::AddNullable(dst, BuildingDescriptionId);
  dst.Add(Text);
  dst.Add(Order);
  dst.Add(MissionUid);
  dst.Add(HideAfterComplete);
  return true;
}

}  // namespace Shared::CommonData::Yal
