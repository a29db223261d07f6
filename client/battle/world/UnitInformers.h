#pragma once

// What the player sees when inspecting a unit in battle: the unit's live
// values and the statistics the trusted logic sends on request (unit
// informers, one holder per unit), and ability descriptions, localized
// texts whose placeholders ("<Abil.CD>", "<Unit.HP>", ...) are filled with
// the unit's current values.
//
// A description text is localized data from outside: every placeholder
// error is logged and makes the ability's description unprepared; a text
// that does not fit its arguments is shown unformatted.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/units/IUnit.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/LocalEvent.h"

namespace Client::Battle {

class ILocalizer {
 public:
  virtual ~ILocalizer() = default;
  // The localized text of a key.
  virtual std::string Get(const std::string& tag) const = 0;
};

class IUnitInformer;
using InformerEvent = Shared::LocalEvent<const IUnitInformer&>;

class IUnitInformer {
 public:
  virtual ~IUnitInformer() = default;
  virtual Shared::Battle::Common::EntityId UnitId() const = 0;
  virtual Shared::Battle::IUnit* Unit() const = 0;
  // From the live unit while it is set, 0 otherwise.
  virtual int32_t Health() const = 0;
  virtual int32_t MaxHealth() const = 0;
  virtual int32_t Shield() const = 0;
  virtual float Speed() const = 0;
  virtual float AttackSpeed() const = 0;
  // The last unit info message's values.
  virtual float HealthRegeneration() const = 0;
  virtual float Armor() const = 0;
  virtual float MagicResistance() const = 0;
  virtual float LifeSteal() const = 0;
  virtual float SpellVamp() const = 0;
  virtual float Tenacity() const = 0;
  virtual float AbilityPower() const = 0;
  virtual float AttackDamage() const = 0;
  virtual float MagicPenetration() const = 0;
  virtual float ArmorPenetration() const = 0;
  virtual float CriticalStrikeChance() const = 0;
  virtual float CriticalStrikeDamage() const = 0;
  virtual float CooldownReduction() const = 0;
};

class IUnitInformerManager {
 public:
  virtual ~IUnitInformerManager() = default;
  // False for a unit the world does not know; `subscription` (may be null)
  // receives what ClearInformer takes.
  virtual bool RegistrateInformer(Shared::Battle::Common::EntityId unitId, InformerEvent::Handler callback,
                                  InformerEvent::Subscription* subscription = nullptr) = 0;
  virtual bool RegisterAbility(Shared::Battle::Common::EntityId unitId, int32_t abilityId, const ILocalizer& localizer,
                               bool needCooldown) = 0;
  virtual std::string GetAbilityDescription(Shared::Battle::Common::EntityId unitId, int32_t abilityId) = 0;
  virtual float GetAbilityCooldown(Shared::Battle::Common::EntityId unitId, int32_t abilityId) const = 0;
  virtual void ClearInformer(Shared::Battle::Common::EntityId unitId, InformerEvent::Subscription callback) = 0;
  virtual void ClearInformer(Shared::Battle::Common::EntityId unitId) = 0;
  virtual void ClearAllInformers() = 0;
  virtual void CallUpdateUnitData(Shared::Battle::Common::EntityId unitId) = 0;
  virtual void CallUpdateAllUnitData() = 0;
};

}  // namespace Client::Battle

namespace Client::Battle::Untrusted {

class IPlaceholderValues {
 public:
  virtual ~IPlaceholderValues() = default;
  virtual float GetValue(int32_t id) const = 0;
};

class IAbilityParamResolver {
 public:
  virtual ~IAbilityParamResolver() = default;
  virtual bool CheckAbility(const std::string& name, int32_t& abilityId) const = 0;
};

enum class PlaceholderParamType : int32_t { AbilityContext = 0, UnitParam = 1 };

class Placeholder {
 public:
  virtual ~Placeholder() = default;
  virtual PlaceholderParamType ParamType() const = 0;
  virtual bool IsSame(const Placeholder& other) const = 0;

  int16_t mPlaceholderId = 0;
  std::string Tag;
};

class AbilityParamPlaceholder final : public Placeholder {
 public:
  static constexpr std::string_view TAG = "ABIL";
  static constexpr std::string_view PARAM_COOLDOWN = "CD";
  static constexpr std::string_view PARAM_RANGE = "RANGE";
  static constexpr std::string_view PARAM_CONST = "CONST";
  static constexpr std::string_view PARAM_FUNC = "FUNC";

  PlaceholderParamType ParamType() const override { return PlaceholderParamType::AbilityContext; }
  bool IsSame(const Placeholder& other) const override;

  Common::AbilityContextParamType mContextParamType = Common::AbilityContextParamType::Unknown;
  int32_t mAbilityId = -1;
  std::string mAbilityName;
  std::string mParamName;
};

class UnitParamPlaceholder final : public Placeholder {
 public:
  enum class UnitParamType : int32_t {
    Unknown = 0, MaxHealth = 1, Speed = 2, AttackSpeed = 3, HealthRegeneration = 4, Armor = 5, MagicResistance = 6,
    LifeSteal = 7, SpellVamp = 8, Tenacity = 9, AbilityPower = 10, AttackDamage = 11, MagicPenetration = 12,
    ArmorPenetration = 13, CriticalStrikeChance = 14, CriticalStrikeDamage = 15, CooldownReduction = 16,
  };
  static constexpr std::string_view TAG = "UNIT";
  // The codes in UnitParamType order from MaxHealth.
  static constexpr std::string_view CODES[16] = {"HP", "SP",  "ASP", "HPR", "AR",  "MR",  "LS",  "SV",
                                                 "TN", "AP",  "AD",  "MPR", "APR", "CSC", "CSD", "CDR"};

  PlaceholderParamType ParamType() const override { return PlaceholderParamType::UnitParam; }
  bool IsSame(const Placeholder& other) const override;
  // The value shown for the type; "???" for an unknown one.
  static std::string ValueText(UnitParamType type, const IUnitInformer& informer);

  UnitParamType mContextParamType = UnitParamType::Unknown;
};

struct AbilityContextDescriptions {
  int32_t AbilityId = -1;
  std::string AbilityName;
  // Each placeholder replaced by {k}.
  std::string Desc;
  // In k order; none for a text without placeholders.
  std::optional<std::vector<int16_t>> PlaceholderIds;
};

class IAbilityDescriptionHolder {
 public:
  virtual ~IAbilityDescriptionHolder() = default;
  virtual std::string GetAbilityDescription(int32_t abilityId, const IUnitInformer& unitInformer,
                                            const IPlaceholderValues& placeholderValues) const = 0;
  virtual float GetAbilityCooldown(int32_t abilityId, const IPlaceholderValues& placeholderValues) const = 0;
};

// Prepared descriptions and the placeholders of all of them, ids 1, 2, 3
// ... in order of first creation, shared by every unit of the battle.
class AbilityDescriptionHolder final : public IAbilityDescriptionHolder {
 public:
  static constexpr std::string_view PlaceholdersRegexStr = "<([\\s\\S]+?)>";
  using Placeholders = std::map<int16_t, std::unique_ptr<Placeholder>>;

  // The ability's description from its presentation data and the
  // localizer; false when it is missing or does not parse.
  bool PrepareAbilityPlaceholders(int32_t abilityId, const ILocalizer& localizer, const IAbilityParamResolver* resolver,
                                  bool logErrors, bool needCooldown);
  // The same for a given name and text.
  bool PrepareAbilityPlaceholders(int32_t abilityId, const std::string& abilityName, const std::string& text,
                                  const IAbilityParamResolver* resolver, bool logErrors, bool needCooldown);
  // The text with each placeholder replaced by {k}; false when one failed.
  static bool Parse(Placeholders& placeholders, int32_t abilityId, const std::string& abilityName,
                    const std::string& origDesc, std::string& desc, std::optional<std::vector<int16_t>>& placeholderIds,
                    const IAbilityParamResolver* resolver, bool logErrors);
  // One inner text: id 0 for markup.
  static bool ParseInternal(Placeholders& placeholders, int32_t abilityId, const std::string& abilityName,
                            const std::string& paramStr, int16_t& placeholderId, const IAbilityParamResolver* resolver,
                            bool logErrors);
  int16_t TryAddAbilityPlaceholder(int32_t abilityId, const std::string& abilityName,
                                   Common::AbilityContextParamType paramType, const std::string& paramName);
  int16_t GetAbilityPlaceholdetId(int32_t abilityId, Common::AbilityContextParamType paramType,
                                  const std::string& paramName) const;
  const AbilityContextDescriptions* GetAbilityContextDescription(int32_t abilityId) const;
  const Placeholder* GetPlaceholder(int16_t id) const;
  std::string GetAbilityDescription(int32_t abilityId, const IUnitInformer& unitInformer,
                                    const IPlaceholderValues& placeholderValues) const override;
  float GetAbilityCooldown(int32_t abilityId, const IPlaceholderValues& placeholderValues) const override;
  void FillContextParams(int32_t abilityId, std::vector<Common::AbilityContextParams>& list) const;

  // {k} replaced by argument k ("{{" and "}}" are braces); false when the
  // text does not fit the arguments.
  static bool Format(const std::string& text, std::span<const std::string> args, std::string& result);
  // The id of an equal placeholder, or a new one.
  static int16_t TryAddToContainer(Placeholders& container, std::unique_ptr<Placeholder> placeholder);

 private:
  std::map<int32_t, AbilityContextDescriptions> mAbilDescriptions;
  Placeholders mPlaceholders;
};

class UnitInformer final : public IUnitInformer {
 public:
  explicit UnitInformer(EntityId unitId) : mUnitId(unitId) {}

  EntityId UnitId() const override { return mUnitId; }
  Shared::Battle::IUnit* Unit() const override { return mUnit; }
  int32_t Health() const override { return mUnit != nullptr ? mUnit->Health() : 0; }
  int32_t MaxHealth() const override { return mUnit != nullptr ? mUnit->MaxHealth() : 0; }
  int32_t Shield() const override { return mUnit != nullptr ? mUnit->Shield() : 0; }
  float Speed() const override { return mUnit != nullptr ? mUnit->Speed() : 0.0f; }
  float AttackSpeed() const override { return mUnit != nullptr ? mUnit->AttackSpeed() : 0.0f; }
  float HealthRegeneration() const override { return mValues[0]; }
  float Armor() const override { return mValues[1]; }
  float MagicResistance() const override { return mValues[2]; }
  float LifeSteal() const override { return mValues[3]; }
  float SpellVamp() const override { return mValues[4]; }
  float Tenacity() const override { return mValues[5]; }
  float AbilityPower() const override { return mValues[6]; }
  float AttackDamage() const override { return mValues[7]; }
  float MagicPenetration() const override { return mValues[8]; }
  float ArmorPenetration() const override { return mValues[9]; }
  float CriticalStrikeChance() const override { return mValues[10]; }
  float CriticalStrikeDamage() const override { return mValues[11]; }
  float CooldownReduction() const override { return mValues[12]; }

  // The thirteen statistics of the message.
  void Update(const Common::TrustedUnitInfoMessage* message);
  // Whether the unit changed; "Katastrofa!!!" for none or another unit.
  bool SetUnit(Shared::Battle::IUnit* unit);
  void ClearUnit() { mUnit = nullptr; }

 private:
  EntityId mUnitId;
  Shared::Battle::IUnit* mUnit = nullptr;
  float mValues[Common::TrustedUnitInfoMessage::FLOATS_COUNT] = {};
};

class UnitParamsInfoHolder final : public IPlaceholderValues {
 public:
  explicit UnitParamsInfoHolder(EntityId unitId) : mTrustedUnitInfo(unitId) {}

  void Update(Shared::Battle::IUnit* unit, const Common::TrustedUnitInfoMessage* message);
  std::string GetAbilityDescription(Shared::Battle::IUnit* unit, int32_t abilityId,
                                    const IAbilityDescriptionHolder& descriptions);
  float GetAbilityCooldown(int32_t abilityId, const IAbilityDescriptionHolder& descriptions) const {
    return descriptions.GetAbilityCooldown(abilityId, *this);
  }
  float GetValue(int32_t id) const override;
  void RegisterAbility(int32_t abilityId);
  bool IsAbilityRegistered(int32_t abilityId) const;
  const std::vector<int32_t>& EnumAbilities() const { return mAbilities; }
  EntityId UnitId() const { return mTrustedUnitInfo.UnitId(); }
  const UnitInformer& TrustedInfo() const { return mTrustedUnitInfo; }
  InformerEvent::Subscription UppendCallback(Shared::Battle::IUnit* unit, InformerEvent::Handler callback);
  bool RemoveCallback(InformerEvent::Subscription callback) { return mOnUpdateInfo.Remove(callback); }
  bool HasCallbacks() const { return mOnUpdateInfo.Count() > 0; }
  void Clear() { mOnUpdateInfo.Clear(); }

 private:
  InformerEvent mOnUpdateInfo;
  UnitInformer mTrustedUnitInfo;
  std::map<int32_t, float> mPlaceholderValues;
  std::vector<int32_t> mAbilities;
};

// The informers of the units the UI asks about; the resolver of ability
// names by the battle's ability table.
class UnitInformerManager final : public IAbilityParamResolver, public IUnitInformerUpdates {
 public:
  bool RegistrateInformer(const Shared::Battle::IWorld& world, EntityId unitId, InformerEvent::Handler callback,
                          InformerEvent::Subscription* subscription = nullptr);
  bool RegisterAbility(EntityId unitId, int32_t abilityId, const ILocalizer& localizer, bool needCooldown);
  std::string GetAbilityDescription(const Shared::Battle::IWorld& world, EntityId unitId, int32_t abilityId);
  float GetAbilityCooldown(EntityId unitId, int32_t abilityId) const;
  void ClearInformer(EntityId unitId, InformerEvent::Subscription callback, bool needRemove);
  void ClearInformer(EntityId unitId, bool needRemove);
  void Clear() override;
  bool UpdateInformer(const Shared::Battle::IWorld& world, const Common::TrustedUnitInfoMessage& message);
  void UpdateInformer(const Common::TrustedUnitInfoMessage& message, IUntrustedWorld& world) override {
    UpdateInformer(static_cast<const Shared::Battle::IWorld&>(world), message);
  }
  void CallUpdateUnitData(EntityId unitId, const Shared::Battle::IWorld& world, ICommandWriter& queue) const;
  void CallUpdateAllUnitData(const Shared::Battle::IWorld& world, ICommandWriter& queue) const;
  bool CheckAbility(const std::string& name, int32_t& abilityId) const override;

  AbilityDescriptionHolder& Descriptions() { return mAbilitiesInfoHolder; }
  const UnitParamsInfoHolder* Holder(EntityId unitId) const;

 private:
  void PushInfoCommand(const UnitParamsInfoHolder& holder, const Shared::Battle::IWorld& world,
                       ICommandWriter& queue) const;

  // By entity id: the requests leave in id order.
  std::map<EntityId, std::unique_ptr<UnitParamsInfoHolder>> mInformers;
  AbilityDescriptionHolder mAbilitiesInfoHolder;
};

}  // namespace Client::Battle::Untrusted
