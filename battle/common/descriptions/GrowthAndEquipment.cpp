/*
 * Computes unit parameters that grow with progress or generation, and the power and buffs that
 * equipment gives at its levels. Equipment queries go down from the whole set to an item and then
 * to a level, and a missing item or level adds nothing. Buffs are gathered as pointers into the
 * level data, and MergeBuffs can then combine equal ones into values of its own. The Serialize
 * methods pass fields in a fixed order, which is the record layout.
 */
#include "battle/common/descriptions/GrowthAndEquipment.h"

#include <algorithm>
#include <cmath>

#include "core/Numeric.h"

namespace Shared::Battle::Common {

namespace {

bool IsHero(UnitClassValue unitType) { return unitType.Matches(UnitClassType::Hero, false); }
bool GrowsWithGeneration(UnitClassValue unitType) {
  return unitType.Matches(UnitClassType::Minion, false) || unitType.Matches(UnitClassType::Neutral, false);
}

}  // namespace

// Heroes grow by team growth times progress, minions and neutrals by level growth times
// generation, and other classes keep the base value. The hero test comes first, so it decides for
// a class value that matches both.
int32_t IntGrowParameter::Evaluate(float progress, int32_t generation, UnitClassValue unitType) const {
  if (IsHero(unitType)) {
    const float product = float(mTeamGrowth) * progress;
    // Rounds the growth up, not the sum: base 100, team growth 15 and progress 0.5 give 7.5, then
    // 8, so 108. A negative growth of -7.5 becomes -7.
    return Numeric::WrapAdd(mBaseValue, Numeric::TruncToInt32(std::ceil(product)));
  }
  if (GrowsWithGeneration(unitType)) return Numeric::WrapAdd(mBaseValue, Numeric::WrapMul(mLevelGrowth, generation));
  return mBaseValue;
}

bool IntGrowParameter::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mBaseValue);
  dst.Add(mTeamGrowth);
  dst.Add(mLevelGrowth);
  return true;
}

// The same choice by class as for integers, but without rounding: base 2, team growth 0.5 and
// progress 3 give 3.5 for a hero.
float FloatGrowParameter::Evaluate(float progress, int32_t generation, UnitClassValue unitType) const {
  if (IsHero(unitType)) return mBaseValue + mTeamGrowth * progress;
  if (GrowsWithGeneration(unitType)) return mBaseValue + mLevelGrowth * float(generation);
  return mBaseValue;
}

bool FloatGrowParameter::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mBaseValue);
  dst.Add(mTeamGrowth);
  dst.Add(mLevelGrowth);
  return true;
}

std::string ToString(RpgParameter parameter) {
  static const char* const NAMES[] = {"MaxHealth",
                                       "Armor",
                                       "MagicResistance",
                                       "HealthRegeneration",
                                       "AttackDamage",
                                       "ArmorPenetration",
                                       "CriticalStrikeChance",
                                       "CriticalStrikeDamage",
                                       "AttackSpeed",
                                       "LifeSteal",
                                       "AbilityPower",
                                       "MagicPenetration",
                                       "CooldownReduction",
                                       "SpellVamp",
                                       "Speed",
                                       "Tenacity",
                                       "MAX"};
  const int32_t v = int32_t(parameter);
  // Names are found by position, so their order must follow the parameter numbers: 3 gives
  // "HealthRegeneration". A number outside 0 to 16 is printed as digits, such as "17".
  if (v >= 0 && v <= 16) return NAMES[v];
  return std::to_string(v);
}

bool BuffData::Serialize(Serializer::IBinarySerializer& dst) {
  // The parameter travels as one byte, so only its low 8 bits survive: 256 would come back as 0.
  // The locals are stored back after the Add calls, so that values the serializer puts into them
  // reach Data.
  uint8_t parameter = uint8_t(uint32_t(Data.Parameter()));
  dst.Add(parameter);
  float value = Data.Value();
  dst.Add(value);
  bool progress = Data.IsProgressParam();
  dst.Add(progress);
  Data.SetParameter(RpgParameter(int32_t(parameter)));
  Data.SetValue(value);
  Data.SetIsProgressParam(progress);
  return true;
}

// Keeps the order in which each distinct buff first appears and skips null entries. The results
// are separate objects, so adding to them leaves the input buffs unchanged.
std::vector<BuffDataRaw> MergeBuffsHelper::MergeBuffs(std::span<const IBuffData* const> buffs) {
  std::vector<BuffDataRaw> merged;
  for (const IBuffData* buff : buffs) {
    if (!buff) continue;
    auto same = std::find_if(merged.begin(), merged.end(), [buff](const BuffDataRaw& m) { return m.IsSame(*buff); });
    if (same != merged.end()) {
      same->AddValue(buff->Value());
    } else {
      merged.emplace_back(*buff);
    }
  }
  return merged;
}

// Appends without clearing, which lets callers collect several levels and items in one list. The
// level data keeps ownership, so the pointers must not outlive it.
void EquipmentItemLevelData::FillBuffs(std::vector<const IBuffData*>* buffs) const {
  if (!buffs) return;
  for (const auto& buff : Data) {
    if (buff) buffs->push_back(buff.get());
  }
}

// Levels count from 1, so level 1 is index 0 and level 0 has no data. A slot within range can also
// be null, so callers check the result in either case.
const EquipmentItemLevelData* EquipmentItemData::GetLevelData(int32_t level) const {
  if (level <= 0 || level > Levels()) return nullptr;
  return LevelsData[size_t(level - 1)].get();
}

// Additive sums all levels up to the given one; otherwise only that level counts. With powers 10,
// 20 and 30, level 2 gives 30 additive and 20 otherwise. Level 5 gives 60 additive, as the count
// stops at the top level, but 0 otherwise.
int32_t EquipmentItemData::GetPower(int32_t level, bool additive) const {
  if (!additive) {
    const EquipmentItemLevelData* data = GetLevelData(level);
    return data ? data->Power : 0;
  }
  const int32_t count = std::min(level, Levels());
  int32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (const auto& data = LevelsData[size_t(i)]) sum = Numeric::WrapAdd(sum, data->Power);
  }
  return sum;
}

// Follows the same level rules as GetPower, including the stop at the top level when additive. A
// null list is accepted, since FillBuffs checks it.
void EquipmentItemData::GetBuffs(int32_t level, std::vector<const IBuffData*>* buffs, bool additive) const {
  if (!additive) {
    if (const EquipmentItemLevelData* data = GetLevelData(level)) data->FillBuffs(buffs);
    return;
  }
  const int32_t count = std::min(level, Levels());
  for (int32_t i = 0; i < count; ++i) {
    if (const auto& data = LevelsData[size_t(i)]) data->FillBuffs(buffs);
  }
}

// Item ids are indexes from 0, unlike levels, which start at 1.
const EquipmentItemData* EquipmentData::GetItem(int32_t id) const {
  if (id < 0 || id >= Count()) return nullptr;
  return Items[size_t(id)].get();
}

const EquipmentItemLevelData* EquipmentData::GetItemLevelData(uint8_t id, uint8_t level) const {
  const EquipmentItemData* item = GetItem(id);
  return item ? item->GetLevelData(level) : nullptr;
}

int32_t EquipmentData::GetPower(uint8_t id, uint8_t level, bool additive) const {
  const EquipmentItemData* item = GetItem(id);
  return item ? item->GetPower(level, additive) : 0;
}

// Adds the base power, the first maxRunesLevel rune powers and the power of each item. Base 5 with
// rune powers 1, 2, 3 and a maxRunesLevel of 2 makes 8 before items. Without a level list the
// result is 0, even if PowerBuff is set.
int32_t EquipmentData::GetPower(const std::vector<uint8_t>* equipLevels, int32_t maxRunesLevel, bool additive) const {
  if (!equipLevels) return 0;
  int32_t power = 0;
  if (PowerBuff) {
    power = Numeric::WrapAdd(power, PowerBuff->BasePower);
    const int32_t runes = std::min(maxRunesLevel, int32_t(PowerBuff->RunesPower.size()));
    for (int32_t i = 0; i < runes; ++i) power = Numeric::WrapAdd(power, PowerBuff->RunesPower[size_t(i)]);
  }
  // The position in equipLevels is the item id. Levels beyond the known items, and items beyond
  // the list, are ignored.
  const size_t count = std::min(equipLevels->size(), Items.size());
  for (size_t i = 0; i < count; ++i) {
    if (const auto& item = Items[i]) power = Numeric::WrapAdd(power, item->GetPower((*equipLevels)[i], additive));
  }
  return power;
}

void EquipmentData::GetBuffs(uint8_t id, uint8_t level, std::vector<const IBuffData*>* buffs, bool additive) const {
  if (const EquipmentItemData* item = GetItem(id)) item->GetBuffs(level, buffs, additive);
}

// Buffs arrive in item order and unmerged, so the same parameter may occur several times.
// PowerBuff plays no part here.
void EquipmentData::GetBuffs(const std::vector<uint8_t>* equipLevels, std::vector<const IBuffData*>* buffs,
                             bool additive) const {
  if (!equipLevels) return;
  const size_t count = std::min(equipLevels->size(), Items.size());
  for (size_t i = 0; i < count; ++i) {
    if (const auto& item = Items[i]) item->GetBuffs((*equipLevels)[i], buffs, additive);
  }
}

// Works on a copy, so the caller must assign the result back or lose what the serializer put into
// it.
DirectionStateParams InitRPGCustomParams::SerializeDirectionState(Serializer::IBinarySerializer& dst,
                                                                  DirectionStateParams data) {
  dst.Add(data.SpeedMax);
  dst.Add(data.AccelerationTime);
  dst.Add(data.StopTime);
  return data;
}

bool InitRPGCustomParams::Serialize(Serializer::IBinarySerializer& dst) {
  AgentInertionParams& p = mInetionParams;
  dst.Add(p.JumpCountMax);
  dst.Add(p.JumpFirstHeight);
  dst.Add(p.JumpHeight);
  dst.Add(p.HorizontalMoveMaxAngle);
  p.GroundForwardMove = SerializeDirectionState(dst, p.GroundForwardMove);
  p.GroundBacwardMove = SerializeDirectionState(dst, p.GroundBacwardMove);
  p.GroundCrouchForwardMove = SerializeDirectionState(dst, p.GroundCrouchForwardMove);
  p.GroundCrouchBacwardMove = SerializeDirectionState(dst, p.GroundCrouchBacwardMove);
  p.AirForwardMove = SerializeDirectionState(dst, p.AirForwardMove);
  p.AirBackwardMove = SerializeDirectionState(dst, p.AirBackwardMove);
  p.AirUpFirstMove = SerializeDirectionState(dst, p.AirUpFirstMove);
  p.AirUpMove = SerializeDirectionState(dst, p.AirUpMove);
  p.AirDownMove = SerializeDirectionState(dst, p.AirDownMove);
  // These two times are not passed to the serializer. They are reset on each call, before Init
  // runs with the other fields in place.
  p.mFirstJumpMaxTime = 0.0f;
  p.mOneJumpMaxTime = 0.0f;
  p.Init();
  return true;
}

}  // namespace Shared::Battle::Common
