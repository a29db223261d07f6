/*
 * Prepares an arbitrary text as an ability description in two holders, then asks each for the
 * finished description, the cooldown and the context parameters. Small fixed implementations of
 * the resolver, the values and the unit informer supply what the holders ask for, so a given input
 * meets the same answers on each run. The result is false when preparation and lookup disagree, or
 * when a description refers to a placeholder its holder cannot find.
 */
#include "fuzz/bodies/AbilityDescriptionsFuzz.h"

#include <string>
#include <vector>

#include "client/battle/world/UnitInformers.h"

namespace Client::Battle::Untrusted::Fuzz {

namespace {

// Knows two ability names, so a text can refer to its own ability (77), to another one (78) or to
// one that does not exist. Unknown names leave -1 in abilityId and return false.
class Resolver final : public IAbilityParamResolver {
 public:
  bool CheckAbility(const std::string& name, int32_t& abilityId) const override {
    abilityId = name == "Lancer_Passive" ? 77 : (name == "Other" ? 78 : -1);
    return abilityId >= 0;
  }
};

class Values final : public IPlaceholderValues {
 public:
  // The sign depends on the id, so both signs reach the formatting: id 77 gives 77, and id 78
  // gives -117.
  float GetValue(int32_t id) const override { return id % 2 == 0 ? float(id) * -1.5f : float(id); }
};

// A unit informer without a live unit: the message values only.
class Informer final : public IUnitInformer {
 public:
  EntityId UnitId() const override { return EntityId(1); }
  // Null on purpose: whatever is shown has to come from the numbers below.
  Shared::Battle::IUnit* Unit() const override { return nullptr; }
  int32_t Health() const override { return 0; }
  int32_t MaxHealth() const override { return 120; }
  int32_t Shield() const override { return 0; }
  float Speed() const override { return 3.5f; }
  float AttackSpeed() const override { return 1.0f; }
  float HealthRegeneration() const override { return 0.25f; }
  float Armor() const override { return 10.0f; }
  float MagicResistance() const override { return 11.0f; }
  float LifeSteal() const override { return 0.0f; }
  float SpellVamp() const override { return 0.0f; }
  float Tenacity() const override { return 0.0f; }
  float AbilityPower() const override { return 50.0f; }
  float AttackDamage() const override { return 60.0f; }
  float MagicPenetration() const override { return 0.0f; }
  float ArmorPenetration() const override { return 0.0f; }
  float CriticalStrikeChance() const override { return 0.1f; }
  float CriticalStrikeDamage() const override { return 1.5f; }
  float CooldownReduction() const override { return 0.05f; }
};

}  // namespace

bool RunAbilityDescription(const uint8_t* data, size_t size) {
  // Built with an explicit size, so zero bytes inside the input stay part of the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  Resolver resolver;
  AbilityDescriptionHolder holder;
  // Once with a second description sharing the table, once without errors
  // logged (the description is then prepared whatever failed).
  holder.PrepareAbilityPlaceholders(5, "Other", "<Abil.CD> <Unit.AR>", &resolver, true, true);
  const bool prepared = holder.PrepareAbilityPlaceholders(20, "Test_Ability", text, &resolver, true, true);
  AbilityDescriptionHolder quiet;
  quiet.PrepareAbilityPlaceholders(20, "Test_Ability", text, &resolver, false, false);
  bool ok = true;
  for (const AbilityDescriptionHolder* h : {&holder, &quiet}) {
    const AbilityContextDescriptions* desc = h->GetAbilityContextDescription(20);
    // Checked for the first holder alone, because the result of preparing the quiet one is not
    // kept. A true result must come with a description, and a false one with none.
    if (h == &holder && prepared != (desc != nullptr)) ok = false;
    if (desc == nullptr) continue;
    // The ids are optional; a description without them skips this check and is still shown below.
    if (desc->PlaceholderIds.has_value()) {
      for (const int16_t id : *desc->PlaceholderIds) {
        // Looked up in the same holder that prepared the description. In the first holder that
        // table also serves ability 5.
        if (h->GetPlaceholder(id) == nullptr) ok = false;
      }
    }
    Informer informer;
    Values values;
    (void)h->GetAbilityDescription(20, informer, values);
    (void)h->GetAbilityCooldown(20, values);
    std::vector<Common::AbilityContextParams> params;
    h->FillContextParams(20, params);
  }
  // A short, an empty and a longer argument, so that substitution can shrink the text as well as
  // grow it. This runs whether or not the text could be prepared.
  const std::vector<std::string> args{"x", "", "long argument"};
  std::string formatted;
  (void)AbilityDescriptionHolder::Format(text, args, formatted);
  return ok;
}

}  // namespace Client::Battle::Untrusted::Fuzz
