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
  // The grid row of a new impact's type, one entry per present type below
  // SIZE; null outside the grid, whose every rule is the default.
  const int32_t* Row(ImpactType second) const {
    const int32_t s = int32_t(second);
    return s < 0 || s >= SIZE ? nullptr : mRules[s];
  }
  InteractionRule DefaultRule() const { return mDefaultRule; }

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

  explicit UnitRulesTable(const IImpactInteractionTable* reference = nullptr) { SetReference(reference); }
  void SetReference(const IImpactInteractionTable* reference) {
    mReference = reference;
    mGrid = dynamic_cast<const ImmutableRulesTable*>(reference);
  }

  // What one admission reads of the new impact once: its type, the types
  // it rejects itself and the grid row of its type.
  struct Admission {
    ImpactType type = ImpactType::MAX;
    std::span<const int32_t> rejects;
    const int32_t* row = nullptr;
  };
  Admission BeginAdmission(const LogicImpact& secondImpact) const;
  // CanApplyRule of the admission's impact, without asking it again.
  InteractionRule CanApplyRule(const Admission& admission, ImpactType firstType) const {
    if (!admission.rejects.empty() && Contains(admission.rejects, int32_t(firstType))) {
      return InteractionRule::ApplyAndRejectPrimary;
    }
    if (!mOverrides.empty()) {
      const InteractionRule overridden = GetOverridedRule(admission.type, firstType);
      if (overridden != InteractionRule::Apply) return overridden;
    }
    if (mGrid == nullptr) {
      return mReference != nullptr ? mReference->Rule(admission.type, firstType) : InteractionRule::Apply;
    }
    const int32_t f = int32_t(firstType);
    if (admission.row == nullptr || f < 0 || f >= ImmutableRulesTable::SIZE) return mGrid->DefaultRule();
    return InteractionRule(admission.row[f]);
  }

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
  static bool Contains(std::span<const int32_t> values, int32_t value) {
    for (const int32_t v : values) {
      if (v == value) return true;
    }
    return false;
  }

  const IImpactInteractionTable* mReference = nullptr;
  // The reference when it is the battle's grid, read by rows.
  const ImmutableRulesTable* mGrid = nullptr;
  std::vector<Overrides> mOverrides;
};

}  // namespace Shared::Battle::Trusted
