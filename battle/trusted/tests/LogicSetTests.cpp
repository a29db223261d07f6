// The logic-impact set with the interaction rules, statuses and their
// dispels, shields and status immunities, on a unit of the trusted world.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/trusted/entities/ImpactRules.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/ProtectionHolders.h"
#include "core/Exceptions.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TestStatusControl.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

// Exercises a unit's logic-impact set by feeding it small test impacts and reading back what they
// leave behind: a summed parameter value, the impacts still present, the owner's list of endings,
// shield totals and captured log lines. Most set tests build a fresh fixture, apply impacts
// through it and compare the sum, whose distinct addends reveal which impacts count. Rule tables,
// shield holders and status immunities are also asked directly, without going through an
// admission. Impacts come from an object pool and end through the set or through Terminate, so a
// test that keeps one out of the set has to end it itself.
const PlayerRole kA(2, 0);
const PlayerRole kA2(2, 1);
// Differs from the other two in its first number, which puts it on the opposing side: a negative
// immunity on a kA unit blocks statuses from kB and lets those from kA2 through.
const PlayerRole kB(3, 0);

// Counts the impacts that ended.
struct OwnerRecorder final : ILogicImpactOwner {
  // Notes the type and not the id, in order of ending, so two stuns that end leave two equal
  // entries. Tests clear the list before the step they want to observe.
  void ImpactTerminated(LogicImpact* impact) override { Ended.push_back(int32_t(impact->Type())); }
  std::vector<int32_t> Ended;
};

// A logic impact that pushes one value into a parameter while it is on.
class TestImpact final : public LogicImpact {
 public:
  // The overrides serve two purposes: as the impact's own dispels when `dispels` is true, and as
  // the types an immunity refuses once it is on the unit. Without a param the impact still takes
  // part in the rules but adds no value.
  static TestImpact* Make(ImpactType type, ITrustedUnit* target, ILogicImpactOwner* owner,
                          UnitParameter<float>* param = nullptr, float value = 1.0f,
                          std::vector<int32_t> overrides = {}, bool dispels = false,
                          EntityId caster = EntityId::Invalid) {
    // The object may have served an earlier impact, so the four fields below are all written here,
    // after the base part is constructed, and nothing from that use shows through.
    TestImpact* impact = Shared::ObjectPool<TestImpact>::Allocate();
    impact->ConstructInternal(type, caster, target, owner);
    impact->mParam = param;
    impact->mValue = value;
    impact->mOverrides = std::move(overrides);
    impact->mDispels = dispels;
    return impact;
  }
  // The entry is filed under the impact's own id, which is how the set later finds it to remove or
  // suppress it.
  void Apply() override {
    if (mParam != nullptr) mParam->Push(Id(), mValue);
  }
  // This is a view into mOverrides, good only until Collect clears the vector.
  std::span<const int32_t> RulesOverrides() const override { return mOverrides; }
  bool NeedCheckRejectRules() const override { return mDispels; }

 protected:
  // Runs when the impact goes back to the pool. mValue is left alone because Make writes it before
  // the next Apply can read it.
  void Collect() override {
    LogicImpact::Collect();
    mParam = nullptr;
    mOverrides.clear();
    mDispels = false;
  }

 private:
  UnitParameter<float>* mParam = nullptr;
  float mValue = 0.0f;
  std::vector<int32_t> mOverrides;
  bool mDispels = false;
};

// Sum's setter copies each new total into Value, so Value reads as the sum of the entries that
// currently count; a suppressed entry drops out of it without being removed.
struct ParamProvider final : ITrustedUnitParamsProvider {
  void FillParameters(UnitParameterList& list) override { list.push_back(&Sum); }
  UnitParamEvaluator<float> Sum{[this](const float& v) { Value = v; }, &RpgParamHelper::SumValue};
  float Value = 0.0f;
};

// The destructor's body runs before the members are destroyed, so impacts that end there can still
// reach Owner and Params, and the rig outlives the set built on it.
struct SetFixture {
  TrustedWorldRig Rig;
  TrustedTestUnit* Unit;
  LogicSet* Set;
  ParamProvider Params;
  OwnerRecorder Owner;

  SetFixture() {
    Unit = Rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(1, 1));
    Set = LogicSet::Construct(Unit, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    Set->AddUnitParamsFromProvider(Params);
  }
  ~SetFixture() {
    // Impacts are ended before the set is released, while their owner and the parameter they
    // pushed into are still alive.
    Set->RemoveAllImpacts();
    Set->Release();
  }
  // Returns an invalid id when the rules refuse the impact. A suppressed impact still gets a valid
  // id, so validity alone does not tell whether its value counts. All impacts made here push into
  // the same Sum.
  ID<LogicImpact> Apply(ImpactType type, float value = 1.0f, std::vector<int32_t> overrides = {},
                        bool dispels = false) {
    return Set->TryApplyImpact(TestImpact::Make(type, Unit, &Owner, &Params.Sum, value, std::move(overrides), dispels));
  }
};

TEST(ImpactRulesTests, GridDefaultsAndText) {
  const ImmutableRulesTable& table = ImmutableRulesTable::Instance();
  // The arriving type is the first argument and the present one the second, so the order matters:
  // a stun arriving on a blink removes it, while a blink arriving on a stun is simply applied.
  EXPECT_EQ(table.Rule(ImpactType::Stun, ImpactType::TeleportBlink), InteractionRule::ApplyAndRejectPrimary);
  EXPECT_EQ(table.Rule(ImpactType::TeleportBlink, ImpactType::Stun), InteractionRule::Apply);
  EXPECT_EQ(table.Rule(ImpactType::Polymorph, ImpactType::Polymorph), InteractionRule::PolymorphSpecial);
  EXPECT_EQ(table.Rule(ImpactType::Polymorph, ImpactType::Knockback), InteractionRule::ApplySuppressed);
  // The grid has 16 rows and columns, for types 0 to 15. Type 16, type 41 and a negative type fall
  // outside it and get a plain Apply instead of an out-of-range read.
  EXPECT_EQ(table.Rule(ImpactType(16), ImpactType::TeleportBlink), InteractionRule::Apply);
  EXPECT_EQ(table.Rule(ImpactType::TeleportBlink, ImpactType(41)), InteractionRule::Apply);
  EXPECT_EQ(table.Rule(ImpactType(-3), ImpactType::Stun), InteractionRule::Apply);
  const std::string text = table.ToString();
  // The first 53 characters are the opening and one row: 4 for the brace, newline, tab and inner
  // brace, 46 for 16 digits with 15 two-character separators, and 3 for the row's end.
  EXPECT_EQ(text.substr(0, 53), "{\n\t{0, 3, 0, 0, 0, 3, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3},\n");
  EXPECT_EQ(text.substr(text.size() - 5), "},\n}\n");

  UnitRulesTable unit(&table);
  const std::vector<int32_t> stunOnly{int32_t(ImpactType::Stun)};
  // Of these three changes one is kept: the second has no valid id to be filed under and the third
  // lists no types, hence the count of 1 below.
  unit.Change(ID<LogicImpact>(1), ImpactType::ImpactImmunity, stunOnly);
  unit.Change(ID<LogicImpact>::Invalid, ImpactType::ImpactImmunity, stunOnly);
  unit.Change(ID<LogicImpact>(2), ImpactType::ImpactImmunity, {});
  EXPECT_EQ(unit.OverridesCount(), 1);
  EXPECT_EQ(unit.Rule(ImpactType::Stun, ImpactType::ImpactImmunity), InteractionRule::Reject);
  // Disabling keeps the entry but hides it from lookups, so the answer falls back to the base
  // table, which has no objection to a stun here.
  unit.DisableChanges(ID<LogicImpact>(1));
  EXPECT_EQ(unit.Rule(ImpactType::Stun, ImpactType::ImpactImmunity), InteractionRule::Apply);
  // The change is enabled again before it is removed, so the Apply that follows comes from the
  // removal and not from the entry still being disabled.
  unit.EnableChanges(ID<LogicImpact>(1));
  unit.RemoveChanges(ID<LogicImpact>(1));
  EXPECT_EQ(unit.Rule(ImpactType::Stun, ImpactType::ImpactImmunity), InteractionRule::Apply);
}

// An admission reads the new impact once; each row asks its rule against
// one present type: the impact's own dispels first, then the unit's
// overrides, then the reference (the battle's grid, or another table).
TEST(ImpactRulesTests, AdmissionRulesByTheirSources) {
  // A stand-alone table with a single special pair. It shows that the unit's table takes its
  // fallback from whatever reference it was given and does not consult the built-in grid behind
  // it.
  struct OnlyStunOnRoot final : IImpactInteractionTable {
    InteractionRule Rule(ImpactType second, ImpactType first) const override {
      return second == ImpactType::Stun && first == ImpactType::Root ? InteractionRule::ApplySuppressed
                                                                     : InteractionRule::Apply;
    }
  };
  const OnlyStunOnRoot other;
  struct Case {
    const char* Name;
    const IImpactInteractionTable* Reference;
    ImpactType Arriving;
    // These become the impact's RulesOverrides, and a non-empty list also turns its reject check
    // on, so an empty list means no dispels at all.
    std::vector<int32_t> Dispels;
    bool Immunity;  // the unit holds an immunity that rejects a stun
    ImpactType Present;
    InteractionRule Expected;
  };
  const IImpactInteractionTable* grid = &ImmutableRulesTable::Instance();
  const int32_t stun = int32_t(ImpactType::Stun);
  // Rows that share a pair show the precedence. A stun arriving on a stasis is rejected by the
  // grid, but with stasis among its own dispels the same stun is applied and removes the stasis.
  // With no table at all the pair gives Apply.
  const Case cases[] = {
      {"grid: stun removes a blink", grid, ImpactType::Stun, {}, false, ImpactType::TeleportBlink,
       InteractionRule::ApplyAndRejectPrimary},
      {"grid: stasis rejects a stun", grid, ImpactType::Stun, {}, false, ImpactType::Stasis, InteractionRule::Reject},
      {"grid: present type outside it", grid, ImpactType::Stun, {}, false, ImpactType::Shield, InteractionRule::Apply},
      {"grid: arriving type outside it", grid, ImpactType::Shield, {}, false, ImpactType::Stasis,
       InteractionRule::Apply},
      {"grid: negative present type", grid, ImpactType::Stun, {}, false, ImpactType(-2), InteractionRule::Apply},
      {"own dispel before the grid", grid, ImpactType::Stun, {int32_t(ImpactType::Stasis)}, false, ImpactType::Stasis,
       InteractionRule::ApplyAndRejectPrimary},
      {"unit override before the grid", grid, ImpactType::Stun, {}, true, ImpactType::ImpactImmunity,
       InteractionRule::Reject},
      {"other table", &other, ImpactType::Stun, {}, false, ImpactType::Root, InteractionRule::ApplySuppressed},
      {"other table, no grid row", &other, ImpactType::Stun, {}, false, ImpactType::TeleportBlink,
       InteractionRule::Apply},
      {"other table after an override", &other, ImpactType::Stun, {}, true, ImpactType::ImpactImmunity,
       InteractionRule::Reject},
      {"no table", nullptr, ImpactType::Stun, {}, false, ImpactType::Stasis, InteractionRule::Apply},
  };
  for (const Case& c : cases) {
    // A new table for each row keeps one row's immunity from answering for the next.
    UnitRulesTable unit(c.Reference);
    if (c.Immunity) unit.Change(ID<LogicImpact>(1), ImpactType::ImpactImmunity, std::vector<int32_t>{stun});
    // Neither target nor owner is needed, because the impact never enters a set; the tables read
    // just its type and its dispels.
    TestImpact* impact = TestImpact::Make(c.Arriving, nullptr, nullptr, nullptr, 1.0f, c.Dispels, !c.Dispels.empty());
    const UnitRulesTable::Admission admission = unit.BeginAdmission(*impact);
    // The same question is asked through the prepared admission and directly from the impact. Both
    // paths have to agree, or an admission walking many present impacts would decide differently
    // from a single query.
    EXPECT_EQ(unit.CanApplyRule(admission, c.Present), c.Expected) << c.Name;
    EXPECT_EQ(unit.CanApplyRule(*impact, c.Present), c.Expected) << c.Name;
    // Ending the impact clears its overrides, so this comes after both checks have read them. No
    // set took it over, so the test has to return it to the pool.
    impact->Terminate();
  }
}

// Peers number impacts without asking one another: each starts at its own role index and steps by
// the player count. With four players, index 1 would give 1, 5, 9 and index 2 would give 2, 6, 10,
// which never meet.
TEST(LogicSetTests, IdsStartAtTheRoleIndexAndStepByThePlayerCount) {
  SetFixture f;
  const auto* topology = f.Rig.World->Topology();
  const int32_t first = topology->GetRoleIndex(f.Rig.World->WorldRole());
  const int32_t step = topology->GetPlayersCount();
  EXPECT_EQ(f.Set->GenNewImpactId().SerializeTo(), first);
  EXPECT_EQ(f.Set->GenNewImpactId().SerializeTo(), first + step);
  // Statuses have a counter of their own: after two impact ids the first status id is still the
  // starting value.
  EXPECT_EQ(f.Set->GenNewStatusId().SerializeTo(), first);
}

// A world whose topology has no index for its role cannot number impacts
// apart from the other peers': the set is refused outright.
TEST(LogicSetTests, ARoleWithoutATopologyIndexIsRefused) {
  TrustedWorldRig rig;
  TrustedTestUnit* unit = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(1, 1));
  std::string message;
  try {
    // The world passed is null, so there is no role index to start the ids from, and construction
    // throws before any set is returned.
    LogicSet* set = LogicSet::Construct(unit, nullptr, PassThroughWrappersFactoryTrusted::Instance());
    set->Release();
  } catch (const Shared::InvalidOperationException& e) {
    message = e.what();
  }
  // With position 0, rfind tests for a prefix. If nothing was thrown, the message is still empty
  // and the check fails, so a missing exception is caught here too.
  EXPECT_EQ(message.rfind("Invalid trusted logic role ", 0), 0u) << message;
}

// Which impact kinds go through the replicated wrapper and which each peer
// applies on its own.
TEST(LogicSetTests, ReplicatedAndLocalImpactTypes) {
  // Between 0 and 40 the absent types are 29, 35, 36 and 37, the ones applied locally. The loop
  // checks both directions, so a type moved to either side without changing this list fails.
  const std::set<int32_t> replicated{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                     19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 33, 34, 38, 39, 40};
  for (int32_t type = 0; type <= 40; ++type) {
    EXPECT_EQ(LogicSet::IsReplicatedType(ImpactType(type)), replicated.count(type) == 1) << type;
  }
}

TEST(LogicSetTests, AdmissionByTheRules) {
  // Each row applies `present` in order, then `arriving`; it reads which
  // of the present ones are still there and whether the new one counts.
  struct Case {
    const char* Name;
    std::vector<ImpactType> Present;
    ImpactType Arriving;
    // Needs one entry for each present impact, since it is indexed without a bounds check.
    std::vector<bool> PresentLeft;
    // True for a suppressed arrival as well: it is in the set with a valid id and merely does not
    // count yet.
    bool Admitted;
    bool ArrivingCounts;
    // May be shorter than Present; a missing entry reads as not counting, which is why rows whose
    // present impacts are all removed leave it empty.
    std::vector<bool> PresentCounts;
  };
  // Take the wind held by root and stasis: the root adds 1, the stasis 10, and the wind's 1000 is
  // admitted but suppressed, so the expected sum is 11. In the second-fear row the old fear stays
  // in the set but its 1 drops out, leaving 1000.
  const Case cases[] = {
      {"stun removes a blink", {ImpactType::TeleportBlink}, ImpactType::Stun, {false}, true, true, {}},
      {"blink beside a stun", {ImpactType::Stun}, ImpactType::TeleportBlink, {true}, true, true, {true}},
      {"stun removes two dashes",
       {ImpactType::TeleportBlink, ImpactType::DashPushPull},
       ImpactType::Stun,
       {false, false},
       true,
       true,
       {}},
      {"stasis suppresses a wind", {ImpactType::SingularityWind}, ImpactType::Stasis, {true}, true, true, {false}},
      {"wind held by root and stasis",
       {ImpactType::Root, ImpactType::Stasis},
       ImpactType::SingularityWind,
       {true, true},
       true,
       false,
       {true, true}},
      {"second fear suppresses the first", {ImpactType::Fear}, ImpactType::Fear, {true}, true, true, {false}},
      {"polymorph waits for a knockback", {ImpactType::Knockback}, ImpactType::Polymorph, {true}, true, false, {true}},
      {"stasis rejects a stun", {ImpactType::Stasis}, ImpactType::Stun, {true}, false, false, {true}},
      {"stasis rejects a root", {ImpactType::Stasis}, ImpactType::Root, {true}, false, false, {true}},
      // A present impact whose rule is a plain apply before the one that acts.
      {"silence stays, the second fear suppresses the first",
       {ImpactType::Silence, ImpactType::Fear},
       ImpactType::Fear,
       {true, true},
       true,
       true,
       {true, false}},
      {"silence stays, stasis rejects a stun",
       {ImpactType::Silence, ImpactType::Stasis},
       ImpactType::Stun,
       {true, true},
       false,
       false,
       {true, true}},
      {"silence stays, a stun removes the blink",
       {ImpactType::Silence, ImpactType::TeleportBlink},
       ImpactType::Stun,
       {true, false},
       true,
       true,
       {true, false}},
      {"silence stays, a root holds a wind",
       {ImpactType::Silence, ImpactType::Root},
       ImpactType::SingularityWind,
       {true, true},
       true,
       false,
       {true, true}},
  };
  for (const Case& c : cases) {
    SetFixture f;
    std::vector<ID<LogicImpact>> present;
    // Present impacts are worth 1, 10, 100 and so on, the arriving one 1000, so the sum tells
    // exactly which of them count. A row with four present impacts would break this, as the fourth
    // would also be worth 1000.
    float value = 1.0f;
    for (ImpactType type : c.Present) {
      present.push_back(f.Apply(type, value));
      value *= 10.0f;
    }
    const float arrivingValue = 1000.0f;
    const ID<LogicImpact> id = f.Apply(c.Arriving, arrivingValue);
    EXPECT_EQ(id.IsValid(), c.Admitted) << c.Name;
    // A refused arrival and a suppressed one both contribute nothing; the id check above is what
    // separates the two.
    float expected = c.ArrivingCounts ? arrivingValue : 0.0f;
    float presentValue = 1.0f;
    for (size_t i = 0; i < present.size(); ++i) {
      EXPECT_EQ(f.Set->HasImpact(present[i]), c.PresentLeft[i]) << c.Name << " " << i;
      if (i < c.PresentCounts.size() && c.PresentCounts[i]) expected += presentValue;
      presentValue *= 10.0f;
    }
    EXPECT_EQ(f.Params.Value, expected) << c.Name;
  }
}

TEST(LogicSetTests, SuppressionEndsWithItsLastSuppressor) {
  SetFixture f;
  const ID<LogicImpact> root = f.Apply(ImpactType::Root, 1.0f);
  const ID<LogicImpact> stasis = f.Apply(ImpactType::Stasis, 10.0f);
  const ID<LogicImpact> wind = f.Apply(ImpactType::SingularityWind, 100.0f);
  // The wind is held by two suppressors at once, so the sum is 1 + 10. Lifting the suppression on
  // the first removal would already show the wind's 100 next to the stasis's 10.
  EXPECT_TRUE(f.Set->IsSuppressed(wind));
  EXPECT_EQ(f.Params.Value, 11.0f);
  EXPECT_TRUE(f.Set->RemoveImpact(root));
  EXPECT_TRUE(f.Set->IsSuppressed(wind));
  EXPECT_EQ(f.Params.Value, 10.0f);
  EXPECT_TRUE(f.Set->RemoveImpact(stasis));
  EXPECT_FALSE(f.Set->IsSuppressed(wind));
  EXPECT_EQ(f.Params.Value, 100.0f);
  // Removing an id that has already gone, or an invalid one, reports false and changes nothing.
  EXPECT_FALSE(f.Set->RemoveImpact(stasis));
  EXPECT_FALSE(f.Set->RemoveImpact(ID<LogicImpact>::Invalid));

  // A fear suppressed by a newer one counts again when that one ends.
  const ID<LogicImpact> fear1 = f.Apply(ImpactType::Fear, 1000.0f);
  const ID<LogicImpact> fear2 = f.Apply(ImpactType::Fear, 10000.0f);
  EXPECT_TRUE(f.Set->IsSuppressed(fear1));
  f.Set->RemoveImpact(fear2);
  EXPECT_FALSE(f.Set->IsSuppressed(fear1));
  // The wind's 100 and the first fear's 1000: the wind, freed earlier, was not touched by the two
  // fears.
  EXPECT_EQ(f.Params.Value, 1100.0f);
}

TEST(LogicSetTests, ImmunitiesRejectAndDispelByTheirOverrides) {
  const std::vector<int32_t> stun{int32_t(ImpactType::Stun)};
  const std::vector<int32_t> root{int32_t(ImpactType::Root)};
  {
    SetFixture f;
    const ID<LogicImpact> oldStun = f.Apply(ImpactType::Stun);
    // With its reject check on, the immunity uses its list twice: on arrival it removes the stun
    // already there, and afterwards it refuses new ones.
    const ID<LogicImpact> immunity = f.Apply(ImpactType::ImpactImmunity, 0.0f, stun, true);
    EXPECT_TRUE(immunity.IsValid());
    EXPECT_FALSE(f.Set->HasImpact(oldStun));
    // Drops the ending of the dispelled stun, so the list below holds the refused one alone.
    f.Owner.Ended.clear();
    EXPECT_FALSE(f.Apply(ImpactType::Stun).IsValid());
    // The refused impact already ended and its owner heard of it.
    EXPECT_EQ(f.Owner.Ended, (std::vector<int32_t>{int32_t(ImpactType::Stun)}));
    EXPECT_TRUE(f.Apply(ImpactType::Root).IsValid());
  }
  {
    SetFixture f;
    const ID<LogicImpact> oldStun = f.Apply(ImpactType::Stun);
    // Without the reject check the list only works forward: the old stun stays and later stuns are
    // refused.
    const ID<LogicImpact> a = f.Apply(ImpactType::ImpactImmunity, 0.0f, stun, false);
    f.Apply(ImpactType::ImpactImmunity, 0.0f, root, false);
    EXPECT_TRUE(f.Set->HasImpact(oldStun));
    EXPECT_FALSE(f.Apply(ImpactType::Stun).IsValid());
    EXPECT_FALSE(f.Apply(ImpactType::Root).IsValid());
    // Overrides belong to the impact that brought them. Removing this immunity lets stuns in
    // again, while the other one keeps refusing roots.
    f.Set->RemoveImpact(a);
    EXPECT_TRUE(f.Apply(ImpactType::Stun).IsValid());
    EXPECT_FALSE(f.Apply(ImpactType::Root).IsValid());
  }
}

TEST(LogicSetTests, PreCheckAndUnresolvedTargetAndDoubleTermination) {
  SetFixture f;
  Testing::LogCapture log;
  // Asked about three times but never applied. CanApplyImpact does not take the impact over, so
  // the same one can be put to the set as its contents change.
  TestImpact* poly = TestImpact::Make(ImpactType::Polymorph, f.Unit, &f.Owner);
  EXPECT_EQ(f.Set->CanApplyImpact(poly), InteractionRule::Apply);
  EXPECT_EQ(f.Set->CanApplyImpact(nullptr), InteractionRule::Reject);
  f.Apply(ImpactType::Knockback);
  EXPECT_EQ(f.Set->CanApplyImpact(poly), InteractionRule::ApplySuppressed);
  // This polymorph is itself held back by the knockback. With both present the answer is
  // PolymorphSpecial, so the polymorph's rule prevails over the suppression the knockback alone
  // would give.
  f.Apply(ImpactType::Polymorph);
  EXPECT_EQ(f.Set->CanApplyImpact(poly), InteractionRule::PolymorphSpecial);
  // The set never owned this impact, so the test ends it.
  poly->Terminate();

  // An impact without a target is refused and given back.
  f.Owner.Ended.clear();
  EXPECT_FALSE(f.Set->TryApplyImpact(TestImpact::Make(ImpactType::Shield, nullptr, &f.Owner)).IsValid());
  EXPECT_EQ(f.Owner.Ended, (std::vector<int32_t>{int32_t(ImpactType::Shield)}));
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{"impact.Target is null! (probable ConstructPostDeserialize fail, unit destroyed)"}));

  // A second termination is logged once and releases nothing.
  log.Clear();
  TestImpact* twice = TestImpact::Make(ImpactType::Root, f.Unit, nullptr);
  twice->Terminate();
  twice->Terminate();
  // Stops the test here if nothing was logged, because the next line indexes the first text.
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Texts()[0].rfind("Try terminate destroyed impact: state Collected", 0), 0u);
}

TEST(LogicSetTests, RemoveAllImpactsEmptiesTheParameters) {
  SetFixture f;
  f.Apply(ImpactType::Stun, 1.0f);
  f.Apply(ImpactType::Shield, 2.0f);
  f.Apply(ImpactType::Stasis, 4.0f);
  // The three endings expected below must come from the removal itself. That there are three also
  // shows that the stasis did not push out the stun already present.
  f.Owner.Ended.clear();
  f.Set->RemoveAllImpacts();
  EXPECT_EQ(f.Set->ImpactsCount(), 0);
  EXPECT_EQ(f.Params.Value, 0.0f);
  EXPECT_EQ(f.Owner.Ended.size(), 3u);
  int32_t count = 0;
  // The lookup by caster and type is a separate way into the impacts and has to be emptied as
  // well. The caster is Invalid because that is what Make uses by default.
  for (LogicImpact* impact : f.Set->ImpactsByCaster(ImpactType::Stun, EntityId::Invalid)) count += impact != nullptr;
  EXPECT_EQ(count, 0);
}

// Seventy parameters (one that cannot report its pushes at index 3) and
// impacts pushing into a few of them, below and above index 64, while they
// are admitted and later: removal and suppression reach every parameter an
// impact holds an entry in, in list order, and the unreporting one always.
struct ManyParams final : ITrustedUnitParamsProvider {
  // More than 64, so indexes such as 66, 68 and 69 test that pushes are tracked beyond the first
  // 64 parameters.
  static constexpr size_t PARAM_COUNT = 70;
  static constexpr size_t UNREPORTING = 3;
  // Told of every call, as a parameter behind a wrapper is.
  struct Recording final : IUnitParameter {
    explicit Recording(std::vector<std::string>& log) : Log(log) {}
    void Remove(ID<LogicImpact> id) override { Log.push_back("remove " + std::to_string(id.SerializeTo())); }
    void Suppress(ID<LogicImpact> id, bool on) override {
      Log.push_back((on ? "suppress " : "lift ") + std::to_string(id.SerializeTo()));
    }
    std::vector<std::string>& Log;
  };
  // Each setter logs its index and new total, as in "40=10", so the log shows both which
  // parameters were visited and in what order. The setters capture `this`, so the provider must
  // stay where it was built.
  ManyParams() {
    for (size_t i = 0; i < PARAM_COUNT; ++i) {
      Params.push_back(std::make_unique<UnitParamEvaluator<float>>(
          [this, i](const float& v) { Log.push_back(std::to_string(i) + "=" + std::to_string(int32_t(v))); },
          &RpgParamHelper::SumValue));
    }
  }
  void FillParameters(UnitParameterList& list) override {
    for (size_t i = 0; i < PARAM_COUNT; ++i) {
      // Index 3 of the list is the recorder; Params[3] exists but is never handed to the set.
      // Replacing it in place keeps the other list indexes equal to those in Params.
      if (i == UNREPORTING) list.push_back(&Unreporting);
      else list.push_back(Params[i].get());
    }
  }
  std::vector<std::string> Log;
  std::vector<std::unique_ptr<UnitParamEvaluator<float>>> Params;
  Recording Unreporting{Log};
};

class MultiPushImpact final : public LogicImpact {
 public:
  static MultiPushImpact* Make(ImpactType type, ITrustedUnit* target, std::vector<UnitParamEvaluator<float>*> params,
                               float value) {
    MultiPushImpact* impact = Shared::ObjectPool<MultiPushImpact>::Allocate();
    impact->ConstructInternal(type, EntityId::Invalid, target, nullptr);
    impact->mParams = std::move(params);
    impact->mValue = value;
    return impact;
  }
  // Pushes in the order the test gave, which need not be list order. That lets a test tell
  // list-order removal apart from removal in order of pushing.
  void Apply() override {
    for (UnitParamEvaluator<float>* p : mParams) p->Push(Id(), mValue);
  }

 protected:
  void Collect() override {
    LogicImpact::Collect();
    mParams.clear();
  }

 private:
  std::vector<UnitParamEvaluator<float>*> mParams;
  float mValue = 0.0f;
};

TEST(LogicSetTests, RemovalAndSuppressionReachEveryParameterAnImpactPushedInto) {
  TrustedWorldRig rig;
  TrustedTestUnit* unit = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(1, 1));
  LogicSet* set = LogicSet::Construct(unit, rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
  ManyParams many;
  set->AddUnitParamsFromProvider(many);
  auto p = [&](size_t i) { return many.Params[i].get(); };
  const ID<LogicImpact> a = set->TryApplyImpact(MultiPushImpact::Make(ImpactType::Shield, unit, {p(40), p(1), p(66)}, 2));
  const ID<LogicImpact> b = set->TryApplyImpact(MultiPushImpact::Make(ImpactType::Fear, unit, {p(40), p(2)}, 10));
  ASSERT_TRUE(a.IsValid() && b.IsValid());
  // Pushes after admission count too.
  p(68)->Push(a, 100);
  p(5)->Push(a, 1000);
  many.Log.clear();
  ASSERT_TRUE(set->RemoveImpact(a));
  const std::string aText = std::to_string(a.SerializeTo());
  // Parameter 40 falls from 12 to 10 because the fear's entry remains, while the others empty. The
  // order is 1, 3, 5, 40, 66, 68, although the pushes went 40, 1, 66, 68, 5.
  const std::vector<std::string> removed = {"1=0", "remove " + aText, "5=0", "40=10", "66=0", "68=0"};
  EXPECT_EQ(many.Log, removed);

  // A newer fear suppresses b: its entries stop counting, in list order,
  // and count again when the newer one goes.
  many.Log.clear();
  const ID<LogicImpact> c = set->TryApplyImpact(MultiPushImpact::Make(ImpactType::Fear, unit, {p(69)}, 7));
  ASSERT_TRUE(c.IsValid());
  EXPECT_TRUE(set->IsSuppressed(b));
  const std::string bText = std::to_string(b.SerializeTo());
  const std::string cText = std::to_string(c.SerializeTo());
  // The new fear's own push comes first and the older one is suppressed after it, so for a moment
  // both count.
  const std::vector<std::string> suppressed = {"69=7", "2=0", "suppress " + bText, "40=0"};
  EXPECT_EQ(many.Log, suppressed);
  many.Log.clear();
  ASSERT_TRUE(set->RemoveImpact(c));
  // The removal runs through the whole list before the older fear is lifted, so the newer fear's 7
  // is gone before the 10 returns.
  const std::vector<std::string> lifted = {"remove " + cText, "69=0", "2=10", "lift " + bText, "40=10"};
  EXPECT_EQ(many.Log, lifted);

  set->RemoveAllImpacts();
  // Checks for entries left behind and not just for a zero total, since a suppressed entry would
  // also add nothing.
  for (size_t i = 0; i < ManyParams::PARAM_COUNT; ++i) {
    if (i != ManyParams::UNREPORTING) {
      EXPECT_EQ(p(i)->Count(), 0) << i;
    }
  }
  set->Release();
}

// Parameters that all report their pushes, an impact in one of them: its
// removal visits that one, and whatever the visit made the impact push
// into (here the first parameter's setter pushes it into the third) is
// visited after it as well, in list order.
TEST(LogicSetTests, ARemovalFromOneParameterAlsoReachesWhatTheRemovalMadeItPushInto) {
  TrustedWorldRig rig;
  TrustedTestUnit* unit = rig.Spawn(EntityId(5), kA, UnitClassType::Hero, Geom2d::Vector(1, 1));
  LogicSet* set = LogicSet::Construct(unit, rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
  struct FourParams final : ITrustedUnitParamsProvider {
    FourParams() {
      for (size_t i = 0; i < 4; ++i) {
        Params.push_back(std::make_unique<UnitParamEvaluator<float>>(
            [this, i](const float& v) {
              Log.push_back(std::to_string(i) + "=" + std::to_string(int32_t(v)));
              // Fires only when the total has dropped to zero and an id is armed, so the earlier
              // pushes and the other impact's removal do not trigger it.
              if (i == 1 && v == 0.0f && PushOnEmpty.IsValid()) {
                const ID<LogicImpact> id = PushOnEmpty;
                // Disarmed before the push, so a further drop to zero cannot push the same id
                // again.
                PushOnEmpty = ID<LogicImpact>::Invalid;
                Params[3]->Push(id, 5);
              }
            },
            &RpgParamHelper::SumValue));
      }
    }
    void FillParameters(UnitParameterList& list) override {
      for (auto& param : Params) list.push_back(param.get());
    }
    std::vector<std::string> Log;
    std::vector<std::unique_ptr<UnitParamEvaluator<float>>> Params;
    ID<LogicImpact> PushOnEmpty = ID<LogicImpact>::Invalid;
  };
  FourParams four;
  set->AddUnitParamsFromProvider(four);
  const ID<LogicImpact> a = set->TryApplyImpact(MultiPushImpact::Make(ImpactType::Shield, unit, {four.Params[1].get()}, 2));
  const ID<LogicImpact> b = set->TryApplyImpact(MultiPushImpact::Make(ImpactType::Fear, unit, {four.Params[2].get()}, 3));
  ASSERT_TRUE(a.IsValid() && b.IsValid());

  four.Log.clear();
  ASSERT_TRUE(set->RemoveImpact(b));
  // Exactly one line: parameters the impact never entered are not visited, which is possible here
  // because all four report their pushes.
  EXPECT_EQ(four.Log, (std::vector<std::string>{"2=0"})) << "the one parameter it pushed into";

  four.Log.clear();
  four.PushOnEmpty = a;
  ASSERT_TRUE(set->RemoveImpact(a));
  // Emptying parameter 1 makes its setter push 5 into parameter 3 while the removal is under way.
  // The last entry shows the removal going on to take that out; otherwise the 5 would belong to an
  // impact that no longer exists.
  EXPECT_EQ(four.Log, (std::vector<std::string>{"1=0", "3=5", "3=0"}));
  for (auto& param : four.Params) {
    EXPECT_EQ(param->Count(), 0);
  }
  set->Release();
}

// --- statuses ------------------------------------------------------------------------------

using TestStatus = Testing::Trusted::TestStatusControl;

StatusCheckParamsData Filter(StatusState state, std::vector<uint16_t> names, uint32_t tags) {
  StatusCheckParamsData p;
  p.State = state;
  // An empty list leaves NameIds unset, so the filter places no condition on names. Zero tags
  // likewise place none, which is why the first query below matches.
  if (!names.empty()) p.NameIds = std::move(names);
  p.Tags = tags;
  return p;
}

TEST(LogicSetTests, StatusQueriesAndDispels) {
  SetFixture f;
  // Cast from the unit's own role, which makes it positive for this unit; the two from kB are
  // negative.
  TestStatus allyBuff(EntityId(5), kA, 11, 0x1);
  TestStatus enemyDot(EntityId(9), kB, 12, 0x2);
  TestStatus locked(EntityId(9), kB, 13, 0x2, true, true);
  allyBuff.Attach(f.Set);
  enemyDot.Attach(f.Set);
  locked.Attach(f.Set);
  EXPECT_EQ(f.Set->StatusesCount(), 3);

  struct Query {
    StatusCheckParamsData Params;
    EntityId Caster;
    bool Expected;
  };
  // Name 11 belongs to the ally's buff, so asking for it as Negative finds nothing until its
  // caster is given. Positive with tag 0x2 fails because both statuses carrying that tag come from
  // the enemy.
  const Query queries[] = {
      {Filter(StatusState::All, {}, 0), EntityId::Invalid, true},
      {Filter(StatusState::Negative, {11}, 0), EntityId::Invalid, false},
      {Filter(StatusState::Negative, {11}, 0), EntityId(5), true},  // a caster ignores the state
      {Filter(StatusState::Positive, {}, 0x2), EntityId::Invalid, false},
      {Filter(StatusState::Negative, {}, 0x2), EntityId::Invalid, true},
      {Filter(StatusState::All, {99}, 0), EntityId::Invalid, false},
  };
  for (const Query& q : queries) EXPECT_EQ(f.Set->HasStatus(q.Params, q.Caster), q.Expected);
  EXPECT_EQ(f.Set->GetStatus(uint16_t(12)), &enemyDot);
  EXPECT_EQ(f.Set->GetStatus(uint16_t(0)), nullptr);
  // Both enemy statuses have this caster; the one attached earlier is returned.
  EXPECT_EQ(f.Set->GetSharedStatus(7, EntityId(9)), &enemyDot);
  EXPECT_EQ(f.Set->GetSharedStatus(-1, EntityId::Invalid), nullptr);

  Testing::LogCapture log;
  // A count of zero is refused with a log line and leaves the stacks as they are.
  f.Set->DecreaseStatusStacks(Filter(StatusState::All, {}, 0), EntityId::Invalid, StatusId::Invalid, 0);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Wrong decrease stack count: 0"}));
  EXPECT_EQ(enemyDot.Decreased, 0);

  // Tags alone leave the undispellable one; the caller is never dispelled.
  f.Set->CancelStatus(Filter(StatusState::Negative, {}, 0x2), EntityId::Invalid, enemyDot.GetStatusId(), "onDispel");
  EXPECT_EQ(enemyDot.Cancels, 0);
  EXPECT_EQ(locked.Cancels, 0);
  EXPECT_TRUE(locked.Signals.empty());
  // Naming the status reaches it although tags alone did not, and this time the signal is
  // delivered.
  f.Set->CancelStatus(Filter(StatusState::All, {13}, 0), EntityId::Invalid, StatusId::Invalid, "onDispel");
  EXPECT_EQ(locked.Cancels, 1);
  EXPECT_EQ(locked.Signals, (std::vector<std::string>{"onDispel"}));

  f.Set->Revive();
  EXPECT_EQ(allyBuff.Restarts, 1);
  f.Set->CancelAllStatuses(true);
  EXPECT_EQ(allyBuff.Cancels, 1);
  EXPECT_EQ(enemyDot.Cancels, 1);
  // With the set empty, it holds none of these local statuses when they go out of scope ahead of
  // the fixture.
  EXPECT_EQ(f.Set->StatusesCount(), 0);
}

// --- shields and status immunities ---------------------------------------------------------

// A logic impact that holds a shield while it is on.
class TestShieldImpact final : public LogicImpact {
 public:
  static TestShieldImpact* Make(ITrustedUnit* target, RpgParamShieldHolder* holder, float amount) {
    TestShieldImpact* impact = Shared::ObjectPool<TestShieldImpact>::Allocate();
    impact->ConstructInternal(ImpactType::Shield, EntityId::Invalid, target, nullptr);
    impact->mHolder = holder;
    impact->mAmount = amount;
    return impact;
  }
  // Filed under the impact's id, so a used-up shield can be traced back to its impact and that
  // impact removed from the set.
  void Apply() override { mHolder->AddShield(Id(), mAmount); }

 protected:
  void Collect() override {
    LogicImpact::Collect();
    mHolder = nullptr;
  }

 private:
  RpgParamShieldHolder* mHolder = nullptr;
  float mAmount = 0.0f;
};

struct ShieldProvider final : ITrustedUnitParamsProvider {
  // Holder must be set before the provider is added to a set, as it is dereferenced here without a
  // check.
  void FillParameters(UnitParameterList& list) override { Holder->FillParameters(list); }
  RpgParamShieldHolder* Holder = nullptr;
};

// Queries walk the statuses in the dictionary's slot order, the same on
// every peer: a status added after a removal takes the freed slot.
TEST(LogicSetTests, StatusesAreWalkedInTheDictionarysSlotOrder) {
  SetFixture f;
  const EntityId caster(9);
  TestStatus a(caster, kB, 1, 0), b(caster, kB, 2, 0), c(caster, kB, 3, 0), d(caster, kB, 4, 0);
  a.Attach(f.Set);
  b.Attach(f.Set);
  c.Attach(f.Set);
  EXPECT_EQ(f.Set->GetSharedStatus(7, caster), &a);
  a.Cancel();
  EXPECT_EQ(f.Set->GetSharedStatus(7, caster), &b);
  // The first status held the first slot. Once it is cancelled the new one takes that slot and is
  // found ahead of b, though b was attached earlier.
  d.Attach(f.Set);
  EXPECT_EQ(f.Set->GetSharedStatus(7, caster), &d);
  f.Set->CancelAllStatuses(false);
  EXPECT_EQ(f.Set->StatusesCount(), 0);
  EXPECT_EQ(b.Cancels + c.Cancels + d.Cancels, 3);
}

TEST(ShieldHolderTests, AbsorbOldestFirst) {
  struct Case {
    std::vector<float> Shields;
    std::vector<size_t> Suppressed;  // indexes
    int32_t Damage;
    int32_t Absorbed;
    int32_t DamageLeft;
    size_t ShieldsLeft;
    int32_t ShownAfter;
  };
  // In the first row 10 damage uses up the 4 and takes 6 from the 20, leaving one shield showing
  // 14. In the second a shield of 3.5 absorbs a whole 4, leaving 6. The suppressed 6 in the fourth
  // row is passed over and its impact stays, while the 2 absorbs its part.
  const Case cases[] = {
      {{4.0f, 20.0f}, {}, 10, 10, 0, 1, 14},
      {{3.5f}, {}, 10, 4, 6, 0, 0},
      {{5.0f}, {}, 5, 5, 0, 0, 0},
      {{6.0f, 2.0f}, {0}, 10, 2, 8, 1, 0},
      {{}, {}, 10, 0, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SetFixture f;
    RpgParamShieldHolder holder;
    auto* health = f.Unit->Data()->HealthComponent();
    // Given the set, the holder can end the impact of a spent shield, which is what the
    // ShieldsLeft column counts.
    holder.Init(health, f.Set, PassThroughWrappersFactoryTrusted::Instance());
    ShieldProvider provider;
    provider.Holder = &holder;
    f.Set->AddUnitParamsFromProvider(provider);
    std::vector<ID<LogicImpact>> ids;
    for (float amount : c.Shields) ids.push_back(f.Set->TryApplyImpact(TestShieldImpact::Make(f.Unit, &holder, amount)));
    for (size_t i : c.Suppressed) {
      // Suppresses directly on the unit's parameters, with no rule or second impact involved, so
      // the impact count stays that of the shields alone.
      for (IUnitParameter* p : f.Set->UnitParameters()) p->Suppress(ids[i], true);
    }
    // The call lowers its argument by what was absorbed, so it works on a copy and the row stays
    // untouched.
    int32_t damage = c.Damage;
    EXPECT_EQ(holder.TryToBreakShields(damage), c.Absorbed);
    EXPECT_EQ(damage, c.DamageLeft);
    EXPECT_EQ(size_t(f.Set->ImpactsCount()), c.ShieldsLeft);
    EXPECT_EQ(health->Shield(), c.ShownAfter);
    // The holder is destroyed before the fixture, so its entries must be gone by then; the
    // fixture's own RemoveAllImpacts later finds nothing that refers to it.
    f.Set->RemoveAllImpacts();
    holder.Clear();
  }
}

TEST(ShieldHolderTests, ShownTotalIsTheCeiling) {
  SetFixture f;
  RpgParamShieldHolder holder;
  auto* health = f.Unit->Data()->HealthComponent();
  holder.Init(health, f.Set, PassThroughWrappersFactoryTrusted::Instance());
  holder.AddShield(ID<LogicImpact>(100), 2.2f);
  holder.AddShield(ID<LogicImpact>(101), 1.1f);
  // The sum is rounded up once: 2.2 + 1.1 is 3.3, shown as 4. Rounding each shield on its own
  // would give 3 + 2.
  EXPECT_EQ(health->Shield(), 4);
  // Modify replaces the amount and does not add to it: 0.5 + 1.1 is 1.6, shown as 2.
  holder.Modify(ID<LogicImpact>(100), 0.5f);
  EXPECT_EQ(health->Shield(), 2);
  UnitParameterList list;
  holder.FillParameters(list);
  // These ids belong to no real impact, so no set will clear the entries and the test removes them
  // through the holder's parameter.
  list[0]->Remove(ID<LogicImpact>(100));
  list[0]->Remove(ID<LogicImpact>(101));
  EXPECT_EQ(health->Shield(), 0);
  holder.Clear();
}

// A factory that wraps only the shield holder's Modify, as a peer battle's
// recorder does, and notes every call before handing it on.
class ModifyRecordingFactory final : public IWrappersFactoryTrusted {
 public:
  struct Call {
    int32_t Id;
    float Value;
    // Lets whole call lists be compared, values included; the amounts used are whole numbers,
    // which floats hold exactly.
    bool operator==(const Call&) const = default;
  };
  class Wrapper final : public IModifyAbleParam {
   public:
    Wrapper(IModifyAbleParam* param, std::vector<Call>* calls) : mParam(param), mCalls(calls) {}
    // The call is noted and then passed on, so the wrapped holder ends in the same state as an
    // unwrapped one.
    void Modify(ID<LogicImpact> impactId, float value) override {
      mCalls->push_back(Call{impactId.SerializeTo(), value});
      mParam->Modify(impactId, value);
    }

   private:
    IModifyAbleParam* mParam;
    std::vector<Call>* mCalls;
  };

  std::vector<Call> Calls;

  Shared::Battle::Common::UnitSyncContext* GetContext() override { return nullptr; }
  Shared::Battle::Common::IUnitShapeComponent* TryWrap(Shared::Battle::Common::UnitShapeComponent* c) override {
    return c;
  }
  Shared::Battle::Common::IUnitPositionComponent* TryWrap(Shared::Battle::Common::IUnitPositionComponent* c) override {
    return c;
  }
  Shared::Battle::Common::IVisualObjectSet* TryWrap(Shared::Battle::Common::VisualObjectSetComponent* c) override {
    return c;
  }
  Shared::Battle::Common::IUnitAnimationStateComponent* TryWrap(
      Shared::Battle::Common::UnitAnimationStateComponent* c) override {
    return c;
  }
  Shared::Battle::Common::IUnitInertialStateComponent* TryWrap(
      Shared::Battle::Common::UnitInertialStateComponent* c) override {
    return c;
  }
  StatusesSyncContext* GetStatusesContext() override { return nullptr; }
  IUnitParameterCmttv<float>* TryWrap(IUnitParameterCmttv<float>* p) override { return p; }
  ILogicImpactSet* TryWrap(ILogicImpactSet* s) override { return s; }
  IStatusSet* TryWrap(IStatusSet* s) override { return s; }
  ITrustedStrategyComponent* TryWrap(ITrustedStrategyComponent* c) override { return c; }
  // The wrapper writes into this factory's Calls, so the factory has to outlive it.
  IModifyAbleParam* TryWrap(IModifyAbleParam* param) override { return new Wrapper(param, &Calls); }
  IHealthModifier* TryWrap(IHealthModifier* m) override { return m; }
  Shared::Battle::Common::IAbilitySetComponentP2p* TryWrap(Shared::Battle::Common::IAbilitySetComponentP2p* c) override {
    return c;
  }
};

// A hit that uses up one shield of an impact and breaks into another of
// the same impact leaves every entry of that impact at the remainder, and
// only the break into the second one is a change peers hear of; the same
// with and without a wrapper. (No logic set: the spent entries stay.)
TEST(ShieldHolderTests, ABrokenShieldSetsEveryEntryOfItsImpact) {
  SetFixture f;
  auto* health = f.Unit->Data()->HealthComponent();
  for (const bool wrapped : {false, true}) {
    // Declared before the holder and so destroyed after it, since the holder's wrapper points into
    // the recorder.
    ModifyRecordingFactory recorder;
    RpgParamShieldHolder holder;
    if (wrapped) {
      holder.Init(health, nullptr, recorder);
    } else {
      holder.Init(health, nullptr, PassThroughWrappersFactoryTrusted::Instance());
    }
    holder.AddShield(ID<LogicImpact>(1), 5.0f);
    holder.AddShield(ID<LogicImpact>(1), 10.0f);
    holder.AddShield(ID<LogicImpact>(2), 4.0f);
    EXPECT_EQ(health->Shield(), 19);
    // 7 damage: the first 5 used up, the 10 broken to 8; both entries of
    // impact 1 read 8 after, beside the untouched 4.
    int32_t damage = 7;
    EXPECT_EQ(holder.TryToBreakShields(damage), 7);
    EXPECT_EQ(damage, 0);
    // The total rises from 19 to 20 although 7 was absorbed: the amount is set by impact id, so
    // the spent entry of 5 comes back as 8 beside the other 8 and the 4.
    EXPECT_EQ(holder.Total(), 20.0f);
    EXPECT_EQ(health->Shield(), 20);
    // One call for a hit that touched two entries: using up the 5 goes unreported, and the break
    // of the 10 is reported as the remaining 8.
    const std::vector<ModifyRecordingFactory::Call> expected =
        wrapped ? std::vector<ModifyRecordingFactory::Call>{{1, 8.0f}} : std::vector<ModifyRecordingFactory::Call>{};
    EXPECT_EQ(recorder.Calls, expected);
    // 30 damage: every entry held, 8 + 8 + 4, is used up.
    damage = 30;
    EXPECT_EQ(holder.TryToBreakShields(damage), 20);
    EXPECT_EQ(damage, 10);
    EXPECT_EQ(health->Shield(), 0);
    // No new call is added, because this hit used every entry up completely and left no remainder
    // to report.
    EXPECT_EQ(recorder.Calls, expected);
    UnitParameterList list;
    holder.FillParameters(list);
    // With no logic set, nobody ends the impacts, so their entries are taken out by hand before
    // the holder is cleared for the next round.
    list[0]->Remove(ID<LogicImpact>(1));
    list[0]->Remove(ID<LogicImpact>(2));
    holder.Clear();
  }
}

BaseStatusSData StatusData(uint16_t nameId, uint32_t flags) {
  BaseStatusSData data;
  data.NameId = nameId;
  data.Flags = flags;
  return data;
}

TEST(StatusImmunityTests, BlocksAndCounts) {
  SetFixture f;
  const StatusCheckParamsData negativeAny = Filter(StatusState::Negative, {}, 0);
  const StatusCheckParamsData byName = Filter(StatusState::All, {21}, 0);
  TestImpact* immunityImpact = TestImpact::Make(ImpactType::StatusImmunity, f.Unit, nullptr);
  // The impact has to be admitted first: its id is the key for the immunity and its block count,
  // and running out of blocks removes that impact.
  const ID<LogicImpact> immunity = f.Set->TryApplyImpact(immunityImpact);
  f.Set->SetStatusImmunity(immunity, &negativeAny, 2);
  const BaseStatusSData plain = StatusData(5, 0);
  // Allies and the owner itself are never blocked by a negative immunity.
  EXPECT_TRUE(f.Set->CanApplyStatus(kA2, plain));
  EXPECT_TRUE(f.Set->CanApplyStatus(kA, plain));
  // The first of two blocks. The check itself spends a block, so calling it is not a mere query
  // and repeating it changes the outcome.
  EXPECT_FALSE(f.Set->CanApplyStatus(kB, plain));
  EXPECT_TRUE(f.Set->HasImpact(immunity));
  EXPECT_FALSE(f.Set->CanApplyStatus(kB, plain));  // the last block still blocks
  EXPECT_FALSE(f.Set->HasImpact(immunity));
  EXPECT_TRUE(f.Set->CanApplyStatus(kB, plain));

  // Unlimited by name; a second count under one id is logged, the first kept.
  Testing::LogCapture log;
  const ID<LogicImpact> named = f.Set->TryApplyImpact(TestImpact::Make(ImpactType::StatusImmunity, f.Unit, nullptr));
  // A count of 0 means no limit, not no blocks: this immunity is still blocking after the loop
  // below.
  f.Set->SetStatusImmunity(named, &byName, 0);
  const ID<LogicImpact> counted = f.Set->TryApplyImpact(TestImpact::Make(ImpactType::StatusImmunity, f.Unit, nullptr));
  f.Set->SetStatusImmunity(counted, &byName, 1);
  // Ignored with a log line, so the remaining count stays 1 and does not become 5 or 6.
  f.Set->SetStatusImmunity(counted, &byName, 5);
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_EQ(f.Set->ImmunityHolder()->BlockCount(counted), 1);
  const BaseStatusSData named21 = StatusData(21, 0);
  // The newest immunity takes the block and, out of blocks, goes.
  EXPECT_FALSE(f.Set->CanApplyStatus(kB, named21));
  EXPECT_FALSE(f.Set->HasImpact(counted));
  EXPECT_EQ(f.Set->ImmunityHolder()->BlockCount(counted), 0);
  // Now the unlimited immunity answers, and repeated blocks do not wear it out.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.Set->CanApplyStatus(kB, named21));
  EXPECT_TRUE(f.Set->CanApplyStatus(kB, plain));
  // The enum value is a bit position, so it is shifted into a mask. The status passes although the
  // unlimited immunity against its name is still in force.
  BaseStatusSData ignoring = StatusData(21, 1u << uint32_t(Shared::Battle::Common::StatusFlags::IgnoreStatusImmunity));
  EXPECT_TRUE(f.Set->CanApplyStatus(kB, ignoring));
}

}  // namespace
