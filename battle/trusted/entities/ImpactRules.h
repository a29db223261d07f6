#pragma once

// The interaction rules of logic impacts: the battle's fixed grid over the
// movement and crowd-control types, and a unit's table that adds the
// rejections of the immunity-like impacts it carries. Overrides only ever
// forbid; they never relax the grid.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "battle/common/abilitydata/StatusRecords.h"
#include "core/ids/ID.h"

namespace Shared::Battle::Trusted {

class LogicImpact;
using Common::ImpactType;

enum class InteractionRule : int32_t {
  Reject = 0,
  ApplyAndRejectPrimary = 1,
  ApplySuppressed = 2,
  Apply = 3,
  ApplyAndSuppressPrimary = 4,
  PolymorphSpecial = 5,
};

class IImpactInteractionTable {
 public:
  virtual ~IImpactInteractionTable() = default;
  // The rule for a new impact of type `second` against a present `first`.
  virtual InteractionRule Rule(ImpactType second, ImpactType first) const = 0;
};

class ImmutableRulesTable final : public IImpactInteractionTable {
 public:
  static constexpr int32_t SIZE = 16;

  ImmutableRulesTable();
  // The grid is the same in every battle, so one read-only table serves all.
  static const ImmutableRulesTable& Instance();

  std::string ToString() const;
  // Types outside the grid get the default, Apply.
  InteractionRule Rule(ImpactType second, ImpactType first) const override;

 private:
  int32_t mRules[SIZE][SIZE];
  InteractionRule mDefaultRule = InteractionRule::Apply;
};

class UnitRulesTable final : public IImpactInteractionTable {
 public:
  struct Overrides {
    ID<LogicImpact> id;
    ImpactType type;
    std::vector<int32_t> overrideRules;
    bool enabled = true;
  };

  explicit UnitRulesTable(const IImpactInteractionTable* reference = nullptr) : mReference(reference) {}
  void SetReference(const IImpactInteractionTable* reference) { mReference = reference; }

  // The new impact's own rule first, then the table's.
  InteractionRule CanApplyRule(const LogicImpact& secondImpact, ImpactType firsType) const;
  InteractionRule Rule(ImpactType second, ImpactType first) const override;
  InteractionRule GetOverridedRule(ImpactType second, ImpactType first) const;
  void Change(ID<LogicImpact> id, ImpactType type, std::span<const int32_t> overrideRules);
  void DisableChanges(ID<LogicImpact> id);
  void EnableChanges(ID<LogicImpact> id);
  void RemoveChanges(ID<LogicImpact> id);
  void Clear() { mOverrides.clear(); }
  int32_t OverridesCount() const { return static_cast<int32_t>(mOverrides.size()); }

 private:
  Overrides* Find(ID<LogicImpact> id);

  const IImpactInteractionTable* mReference;
  std::vector<Overrides> mOverrides;
};

}  // namespace Shared::Battle::Trusted
