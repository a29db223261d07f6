/*
 * Decides what happens when a new impact meets a type already on the unit, by asking in a fixed
 * order: the new impact's own rejections, the overrides stored on the unit, then the reference
 * table. Apply doubles as "no objection" at each stage, so the first other answer wins and Apply
 * hands the question on. BeginAdmission reads the new impact once for checks against many present
 * types, and must lead to the same answers as the overload that takes the impact.
 */
#include "battle/trusted/entities/ImpactRules.h"

#include <algorithm>
#include <cstring>

#include "battle/trusted/entities/LogicImpact.h"

namespace Shared::Battle::Trusted {

namespace {
// Row: the new impact's type, column: the present one's (0 Reject,
// 1 ApplyAndRejectPrimary, 2 ApplySuppressed, 3 Apply,
// 4 ApplyAndSuppressPrimary, 5 PolymorphSpecial).
constexpr int32_t GRID[ImmutableRulesTable::SIZE][ImmutableRulesTable::SIZE] = {
    {0, 3, 0, 0, 0, 3, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3},  // TeleportBlink
    {3, 0, 3, 3, 3, 3, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},  // SingularityWind
    {0, 3, 0, 0, 0, 3, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3},  // DashPushPull
    {0, 3, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3},  // Jump
    {0, 3, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3},  // Knockback
    {3, 3, 3, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3},  // Knockup
    {1, 4, 1, 0, 0, 2, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3},  // Stasis
    {1, 4, 1, 0, 0, 2, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3},  // Root
    {1, 3, 1, 3, 3, 3, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3},  // Stun
    {3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3},  // Silence
    {3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3},  // Disarm
    {3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 4, 4, 4, 4, 3},  // Charm
    {3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 4, 4, 4, 4, 3},  // Panic
    {3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 4, 4, 4, 4, 3},  // Fear
    {3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 4, 4, 4, 4, 3},  // Taunt
    {2, 2, 2, 2, 2, 2, 0, 3, 3, 3, 3, 3, 3, 3, 3, 5},  // Polymorph
};
}  // namespace

// The copy takes its length from mRules, so GRID has to keep the same dimensions and element type
// as the member.
ImmutableRulesTable::ImmutableRulesTable() { std::memcpy(mRules, GRID, sizeof(mRules)); }

const ImmutableRulesTable& ImmutableRulesTable::Instance() {
  static const ImmutableRulesTable table;
  return table;
}

std::string ImmutableRulesTable::ToString() const {
  std::string out = "{\n";
  for (int32_t r = 0; r < SIZE; ++r) {
    out += "\t{";
    for (int32_t c = 0; c < SIZE; ++c) {
      if (c > 0) out += ", ";
      out += std::to_string(mRules[r][c]);
    }
    out += "},\n";
  }
  out += "}\n";
  return out;
}

// With Charm as `second`, a present Fear gives 4 (ApplyAndSuppressPrimary) and a present Stasis
// gives 0 (Reject). Swapping the arguments reads another cell, and the grid is not symmetric.
InteractionRule ImmutableRulesTable::Rule(ImpactType second, ImpactType first) const {
  const int32_t s = int32_t(second);
  const int32_t f = int32_t(first);
  // Negative types cannot come from a pooled impact, but a received one is
  // not trusted to be in range.
  if (s < 0 || f < 0 || s >= SIZE || f >= SIZE) return mDefaultRule;
  return InteractionRule(mRules[s][f]);
}

InteractionRule UnitRulesTable::CanApplyRule(const LogicImpact& secondImpact, ImpactType firsType) const {
  const InteractionRule own = secondImpact.CanApplyRule(firsType);
  if (own != InteractionRule::Apply) return own;
  return Rule(secondImpact.Type(), firsType);
}

// The admission borrows the impact's override span and the grid's row, so it must not outlive
// either. The row stays null without a grid or for a type outside it, and the inline CanApplyRule
// sorts out which of the two it was.
UnitRulesTable::Admission UnitRulesTable::BeginAdmission(const LogicImpact& secondImpact) const {
  Admission admission;
  admission.type = secondImpact.Type();
  const std::span<const int32_t> overrides = secondImpact.RulesOverrides();
  if (!overrides.empty() && secondImpact.NeedCheckRejectRules()) admission.rejects = overrides;
  if (mGrid != nullptr) admission.row = mGrid->Row(admission.type);
  return admission;
}

InteractionRule UnitRulesTable::Rule(ImpactType second, ImpactType first) const {
  const InteractionRule overridden = GetOverridedRule(second, first);
  if (overridden != InteractionRule::Apply) return overridden;
  return mReference != nullptr ? mReference->Rule(second, first) : InteractionRule::Apply;
}

// An entry's type is that of the present impact, and its list holds the new types that impact
// keeps out, hence the match of `first` on the type and `second` in the list. One enabled match is
// enough to reject.
InteractionRule UnitRulesTable::GetOverridedRule(ImpactType second, ImpactType first) const {
  for (const Overrides& entry : mOverrides) {
    if (!entry.enabled || entry.type != first) continue;
    if (std::find(entry.overrideRules.begin(), entry.overrideRules.end(), int32_t(second)) !=
        entry.overrideRules.end()) {
      return InteractionRule::Reject;
    }
  }
  return InteractionRule::Apply;
}

// The list is copied, so the entry does not depend on the caller's storage. For an empty list or
// an invalid id nothing is stored, and the later calls for that id then simply find no entry.
void UnitRulesTable::Change(ID<LogicImpact> id, ImpactType type, std::span<const int32_t> overrideRules) {
  if (overrideRules.empty() || !id.IsValid()) return;
  mOverrides.push_back(Overrides{id, type, std::vector<int32_t>(overrideRules.begin(), overrideRules.end()), true});
}

// The pointer goes into the vector's storage: use it at once, before anything adds or erases an
// entry.
UnitRulesTable::Overrides* UnitRulesTable::Find(ID<LogicImpact> id) {
  if (!id.IsValid()) return nullptr;
  for (Overrides& entry : mOverrides) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// The entry keeps its place and its list, so EnableChanges can bring it back without a new Change.
void UnitRulesTable::DisableChanges(ID<LogicImpact> id) {
  if (Overrides* entry = Find(id)) entry->enabled = false;
}

void UnitRulesTable::EnableChanges(ID<LogicImpact> id) {
  if (Overrides* entry = Find(id)) entry->enabled = true;
}

void UnitRulesTable::RemoveChanges(ID<LogicImpact> id) {
  if (Overrides* entry = Find(id)) mOverrides.erase(mOverrides.begin() + (entry - mOverrides.data()));
}

}  // namespace Shared::Battle::Trusted
