#pragma once

// The group of a hero spawn point: instead of the map's unit presets it
// spawns the heroes the players brought, in the player's role with the
// player's runes, items and health, tells the player's controllable heroes
// of creation and death, and writes each hero's health, damage and healing
// back into the player's data at the end. The record's mode decides how
// heroes enter: Regular (one preset slot each, all at once, a respawnable
// record revives on the player's respawn), PresetRotation (one at a time,
// the next after the wave delay) or FreeSelect (all at once in one place;
// the heroes the player does not steer are protected).

#include <cstdint>
#include <utility>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/scripts/UnitSpawner.h"
#include "battle/trusted/world/ClientDB.h"

namespace Shared::Battle::Trusted {

class LogicImpact;

class IHeroSpawnGroupState {
 public:
  virtual ~IHeroSpawnGroupState() = default;
  // False when the group is full.
  virtual bool AppendHero(PlayerRole role, Common::PlayerHero& hero) = 0;
  virtual bool IsFull() const = 0;
};

class HeroSpawnGroupState final : public SpawnGroupState, public IHeroSpawnGroupState {
 public:
  struct HeroState {
    EntityId Id = EntityId::Invalid;
    bool isAlive = false;
    bool BeenSpawned = false;
    float HealthCoeff = 1.0f;
    ID<LogicImpact> ProtectionImpactId = ID<LogicImpact>::Invalid;
  };

  static HeroSpawnGroupState* Construct(const Common::SpawnPointData& data, UnitSpawner& owner,
                                        IWorldControlForSpawnPointExt& worldCtl, int32_t groupIndex);

  bool AppendHero(PlayerRole role, Common::PlayerHero& hero) override;
  // Only a Regular group fills up: one hero per preset.
  bool IsFull() const override;

  bool FreeSelectMode() const { return mData->Mode == Common::SpawnPointMode::FreeSelect; }
  bool IsPresetRotation() const { return mData->Mode == Common::SpawnPointMode::PresetRotation; }
  bool IsTeamMateHero() const { return mSubType == Common::HeroSpawnSubType::TeamMate; }
  int32_t HeroesCount() const { return int32_t(mHeroes.size()); }
  // Empty or invalid for an index out of range.
  const HeroState* GetHeroState(int32_t index) const;
  const HeroState* GetHeroStateByUnit(EntityId id) const;
  PlayerRole GetHeroRole(int32_t index) const;

  int32_t WavesCountLimit() const override { return 1; }
  bool RandomSpawn() const override { return false; }
  bool Respawnable() const override;
  bool LiveWhenAllDead() const override { return true; }
  int32_t PresetsCount() const override;
  int32_t UnitsInWaveLimit() const override;
  bool ConstructStatisticSummary() const override { return IsTeamMateHero(); }
  // A dead hero waits until its revive time is set from outside.
  DeltaTime GetReviveTimeout(const IUnitImpl&) const override { return DeltaTime::Infinity(); }
  PlayerRole GetPresetRole(int32_t presetIndex) const override { return GetHeroRole(presetIndex); }
  // "Player hero not found at index {0}" without a hero there.
  bool GetCreateData(int32_t presetIndex, const Common::UnitPreset& preset, int16_t& descId,
                     int16_t& skinId) override;
  int32_t GetCompositeKey(const IUnitImpl& unit) const override { return unit.Id().SerializeTo(); }
  int32_t GetCompositeKey(int32_t presetIndex, const Common::UnitPreset& preset) const override;
  void ExtraInitStaticProvider(UnitStaticDataConstructor& ctor, int32_t presetIndex,
                               const Common::UnitPreset& preset) override;
  void ExtraInitDynamicProvider(UnitDynamicDataConstructor& ctor, int32_t presetIndex,
                                const Common::UnitPreset& preset) override;
  void InitConstruct(const Common::SpawnPointData& data, UnitSpawner& owner, IWorldControlForSpawnPointExt& worldCtl,
                     int32_t groupIndex) override;
  void SetCreated(IUnitImpl* unit, int32_t presetId, bool respawn) override;
  void AddToDead(IUnitImpl* unit, int32_t presetId) override;
  void RestoreSpawn() override;
  int32_t GetNextPreset() override;
  // Health, damage taken and healing received of every hero into its record.
  void FinishBattle() override;

 protected:
  void Collect() override;

 private:
  int32_t HeroIndexOf(EntityId id) const;
  void SetProtection(int32_t index);
  void RemoveProtection(int32_t index);
  void OnActiveHeroChanged(PlayerRole role, IUnitImpl* previous, IUnitImpl* next);

  Common::HeroSpawnSubType mSubType = Common::HeroSpawnSubType::TeamMate;
  std::vector<std::pair<PlayerRole, Common::PlayerHero*>> mHeroes;
  std::vector<HeroState> mHeroStates;
  IWorldControlForSpawnPointExt* mHeroWorldCtl = nullptr;
  ActiveHeroChangedEvent::Subscription mActiveHeroSubscription = 0;
};

}  // namespace Shared::Battle::Trusted
