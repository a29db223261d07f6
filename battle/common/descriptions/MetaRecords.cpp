#include "battle/common/descriptions/MetaRecords.h"

#include <mutex>

namespace Shared::Battle::Common {

namespace {

std::mutex& ReaderLock() {
  static std::mutex lock;
  return lock;
}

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
    maker = ReaderMaker();
  }
  return maker ? maker() : nullptr;
}

bool AiConfiguration::HasReader() {
  std::lock_guard<std::mutex> guard(ReaderLock());
  return bool(ReaderMaker());
}

}  // namespace Shared::Battle::Common

namespace Shared::CommonData {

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

}  // namespace Shared::CommonData
