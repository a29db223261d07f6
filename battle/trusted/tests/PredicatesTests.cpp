// Every predicate kind over the units of a trusted world: each built by the
// factory from "algorithms.bytes" in a context whose providers hold the
// units and targets, asked about pairs, and its misses reported.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// Provider indices of the test context.
enum Provider : int32_t {
  // These values serve three purposes: they index Units, they fix the order in which Install
  // appends the providers, and they are the DataSource numbers written into the records. Moving an
  // entry means changing the loop and the target list in Install to match.
  HERO,       // hero of team 0 (also a boss) at (0, 0)
  kAlly,       // minion of team 0 at (3, 0)
  TOWER,      // tower of team 1 at (10, 0)
  NEUTRAL,    // summoned neutral of team 1 at (0, 4)
  // Units has four slots, 0 to 3, so this value, 4, is one past its end. Install tests for it
  // before it indexes the array.
  kNobody,     // a unit provider without a unit
  kHere,       // position (0, 0)
  kRight,      // position (5, 0)
  kLookLeft,   // position (5, 0) facing -x
  kSameSpot,   // position (0, 0) again
  // Five unit providers and four target providers make this 9, which Install checks against the
  // finished context.
  kProviderCount
};

// A row holds a function rather than an id, because an id exists only after the record has been
// added to the fixture's data. The table can thus be written first and its records added later in
// one pass.
struct Row {
  std::string name;
  std::function<AlgorithmID(AlgorithmData&)> record;
  bool expected;
  // A report line the evaluation logs, or empty for none.
  std::string reported;
};

// The closure captures its arguments by value, so it can run long after this call returns. The
// type number and R are passed separately and nothing ties them together here; the caller has to
// pair them correctly.
template <class R>
std::function<AlgorithmID(AlgorithmData&)> Unit1(int32_t typeId, int32_t source) {
  return [=](AlgorithmData& data) {
    R record;
    record.DataSource = source;
    return data.Add(typeId, record);
  };
}

template <class R>
std::function<AlgorithmID(AlgorithmData&)> Unit2(int32_t typeId, int32_t source, int32_t source2,
                                                  std::function<void(R&)> fill = {}) {
  return [=](AlgorithmData& data) {
    R record;
    record.DataSource = source;
    record.DataSource2 = source2;
    // An empty std::function throws when it is called, so the default has to be tested first. The
    // fill runs after both sources are set and could therefore override them.
    if (fill) fill(record);
    return data.Add(typeId, record);
  };
}

// A test adds its records to Data, calls Install once, then builds predicates by the ids that Add
// returned. Each predicate it builds is released by the test itself.
class PredicateKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    Rig.Tick();
    // Classes combine as bits. The hero carries a second class so that the IsHero row proves a
    // test of the hero bit, not equality of the whole value.
    Units[HERO] = Rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType(int16_t(1 | 256)), Geom2d::Vector(0, 0));
    Units[kAlly] = Rig.Spawn(EntityId(6), PlayerRole(0, 1), UnitClassType::Minion, Geom2d::Vector(3, 0));
    Units[TOWER] = Rig.Spawn(EntityId(7), PlayerRole(1, 0), UnitClassType::Tower, Geom2d::Vector(10, 0));
    // Both bits sit on one unit, so the IsNeutral and IsSummoned rows can each ask about it and
    // expect true.
    Units[NEUTRAL] =
        Rig.Spawn(EntityId(8), PlayerRole(1, 0), UnitClassType(int16_t(8 | 16)), Geom2d::Vector(0, 4));
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion, so Context may still be null here. It is
    // released while the installed data and the world it was created with still exist.
    if (Context != nullptr) Context->Release();
    AlgorithmData::Uninstall();
  }

  // Installs the records and builds the context with its providers.
  void Install() {
    FatAlgorithmContextSData contextRecord;
    // The context is described by a record in the same data as the predicates, so its record too
    // is added before Data.Install.
    const AlgorithmID contextId = Data.Add(43, contextRecord);
    Data.Install();
    StaticDataFactory::Instance();
    Context = FatAlgorithmContext::CreateRootContext(nullptr, false, contextId, *Rig.World);
    ASSERT_NE(Context, nullptr);
    // The loop includes kNobody, which gets a wrapper around null: a provider that exists but has
    // no unit. That is a different miss from a source whose provider is of another kind.
    for (int32_t i = HERO; i <= kNobody; ++i) {
      UnitProviderWrapper* wrapper = UnitProviderWrapper::Create(i < kNobody ? Units[i] : nullptr);
      Context->AppendDData(static_cast<IUnitProviderDData*>(wrapper));
      // The context goes on using the wrapper after this, so it has to hold a reference of its
      // own. This gives up the one from Create.
      wrapper->Release();
    }
    // The order must follow kHere, kRight, kLookLeft and kSameSpot, since these targets are
    // appended right after the five unit providers and so land at 5 to 8.
    const UniversalTarget targets[] = {
        UniversalTarget::CreatePosition(Geom2d::Vector(0, 0)), UniversalTarget::CreatePosition(Geom2d::Vector(5, 0)),
        UniversalTarget::CreatePositionDirection(Geom2d::Vector(5, 0), Geom2d::Vector(-1, 0)),
        UniversalTarget::CreatePosition(Geom2d::Vector(0, 0))};
    for (const UniversalTarget& target : targets) {
      UniversalTargetProviderWrapper* wrapper = UniversalTargetProviderWrapper::Create();
      wrapper->SetTarget(target);
      Context->AppendDData(static_cast<IUniversalTargetProvider*>(wrapper));
      wrapper->Release();
    }
    // A new enum entry without a provider, or a provider without an entry, shows up here instead
    // of as a wrong answer in some row.
    ASSERT_EQ(Context->DDataCount(), kProviderCount);
  }

  // Dereferences Context, so Install has to run first. The caller owns the returned reference and
  // must release it.
  Predicates::BasePredicate* Build(AlgorithmID id) {
    return AlgoFactoryOf(*Rig.World).Build<Predicates::BasePredicate>(id, *Context);
  }

  TrustedWorldRig Rig;
  AlgorithmData Data;
  Testing::Trusted::TrustedTestUnit* Units[4] = {};
  FatAlgorithmContext* Context = nullptr;
};

TEST_F(PredicateKinds, EveryKindAnswersForItsUnitsAndTargets) {
  // Captures by value matter here: the fill runs when the record is added, after the parameters of
  // this lambda are gone.
  auto distance = [](int32_t a, int32_t b, CompareOperation op, float value) {
    return Unit2<DistanceSData>(98, a, b, [=](DistanceSData& r) {
      r.Operation = op;
      r.Value = value;
    });
  };
  auto orientation = [](int32_t a, int32_t b, MutualOrientationType type) {
    return Unit2<MutualOrientationSData>(115, a, b, [=](MutualOrientationSData& r) { r.Orientation = type; });
  };
  // No test puts a variable into the context, so variable 0 is missing. The row that compares it
  // with 0 for equality expects true, which means a missing variable reads as 0.
  auto variableIs = [](CompareOperation op, int32_t value) {
    return [=](AlgorithmData& data) {
      VariableIsSData record;
      record.VariableId = VariableId(0);
      record.Operation = op;
      record.Value = value;
      return data.Add(100, record);
    };
  };
  auto role = [](int32_t source, Shared::Battle::Common::CharacterRole value) {
    return [=](AlgorithmData& data) {
      IsCharacterRoleSData record;
      record.DataSource = source;
      record.CharacterRole = value;
      return data.Add(120, record);
    };
  };
  auto shape = [](ShapeStateType value) {
    return [=](AlgorithmData& data) {
      ShapeStateSData record;
      record.DataSource = HERO;
      record.ShapeState = value;
      return data.Add(128, record);
    };
  };
  auto hasStatus = [](int32_t source2) {
    // The parameters are created inside the fill because std::function needs a copyable callable,
    // and a captured unique_ptr would make the lambda move-only.
    return Unit2<HasStatusSData>(129, HERO, source2, [](HasStatusSData& r) {
      r.StatusParams = std::make_unique<StatusCheckParamsData>();
    });
  };
  // The distance rows use points on one axis: (0, 0) to (5, 0) is 5, so "> 4" holds and "< 4" does
  // not. A source of kHere in a unit predicate names a target provider, which yields "provider is
  // null", while kNobody yields "Unit in unit provider is null".
  const std::vector<Row> rows = {
      {"True", [](AlgorithmData& d) { PredicateSData r; return d.Add(118, r); }, true, ""},
      {"IsAlive hero", Unit1<Predicate1SData>(119, HERO), true, ""},
      {"IsAlive nobody", Unit1<Predicate1SData>(119, kNobody), false, "Unit in unit provider is null, Predicate type: IsAlive"},
      {"IsAlive a target provider", Unit1<Predicate1SData>(119, kHere), false, "Unit provider is null, Predicate type: IsAlive"},
      {"IsHero of a hero boss", Unit1<Predicate1SData>(121, HERO), true, ""},
      {"IsHero minion", Unit1<Predicate1SData>(121, kAlly), false, ""},
      {"IsMinion", Unit1<Predicate1SData>(122, kAlly), true, ""},
      {"IsNeutral", Unit1<Predicate1SData>(123, NEUTRAL), true, ""},
      {"IsNeutral hero", Unit1<Predicate1SData>(123, HERO), false, ""},
      {"IsSpawn placed by the map", Unit1<Predicate1SData>(124, HERO), false, ""},
      {"IsSummoned", Unit1<Predicate1SData>(125, NEUTRAL), true, ""},
      {"IsTower", Unit1<Predicate1SData>(126, TOWER), true, ""},
      {"IsTower hero", Unit1<Predicate1SData>(126, HERO), false, ""},
      {"IsUntargetable", Unit1<Predicate1SData>(127, HERO), false, ""},
      {"IsCharacterRole undefined", role(HERO, Shared::Battle::Common::CharacterRole::Undefined), true, ""},
      {"IsCharacterRole sniper", role(HERO, Shared::Battle::Common::CharacterRole::Sniper), false, ""},
      {"ShapeState base", shape(ShapeStateType::Base), true, ""},
      {"ShapeState jump", shape(ShapeStateType::Jump), false, ""},
      {"HasStatus without a logic set", hasStatus(-1), false, ""},
      {"HasStatus from a missing caster", hasStatus(kNobody), false, ""},
      {"IsAlly with itself", Unit2<Predicate2SData>(130, HERO, HERO), true, ""},
      {"IsAlly same team", Unit2<Predicate2SData>(130, HERO, kAlly), true, ""},
      {"IsAlly other team", Unit2<Predicate2SData>(130, HERO, TOWER), false, ""},
      {"IsAlly nobody", Unit2<Predicate2SData>(130, HERO, kNobody), false, "Unit in target unit provider is null, Predicate type: IsAlly"},
      {"IsAlly no target provider", Unit2<Predicate2SData>(130, HERO, kHere), false, "Target unit provider is null, Predicate type: IsAlly"},
      {"IsEnemy", Unit2<Predicate2SData>(131, kAlly, TOWER), true, ""},
      {"IsEnemy same team", Unit2<Predicate2SData>(131, TOWER, NEUTRAL), false, ""},
      {"IsSpawnedBy of a placed unit", Unit2<Predicate2SData>(132, HERO, kAlly), false, ""},
      {"Self", Unit2<Predicate2SData>(133, HERO, HERO), true, ""},
      {"Self other", Unit2<Predicate2SData>(133, HERO, kAlly), false, ""},
      {"Distance 5 > 4", distance(kHere, kRight, CompareOperation::Grater, 4.0f), true, ""},
      {"Distance 5 < 4", distance(kHere, kRight, CompareOperation::Less, 4.0f), false, ""},
      {"Distance same place <= 0", distance(kHere, kSameSpot, CompareOperation::LessOrEqual, 0.0f), true, ""},
      {"Distance of a unit and a place", distance(kAlly, kHere, CompareOperation::Equal, 3.0f), false, ""},
      {"Distance unknown operation", distance(kHere, kRight, CompareOperation(6), 4.0f), false, ""},
      {"Orientation positions, second to the right", orientation(kHere, kRight, MutualOrientationType::FaceToBack), true, ""},
      {"Orientation facing each other", orientation(kHere, kLookLeft, MutualOrientationType::FaceToFace), true, ""},
      {"Orientation back to face", orientation(kLookLeft, kHere, MutualOrientationType::BackToFace), false, ""},
      {"Orientation same place", orientation(kHere, kSameSpot, MutualOrientationType::FaceToBack), true, ""},
      {"RuneIsEnabled without runes", [](AlgorithmData& d) { RuneIsEnabledSData r; r.RuneId = 1; return d.Add(99, r); }, false, ""},
      {"VariableIs missing equals 0", variableIs(CompareOperation::Equal, 0), true, ""},
      {"VariableIs operation 6", variableIs(CompareOperation(6), 0), false, ""},
      {"FormulaPredicate without functions",
       [](AlgorithmData& d) {
         FormulaPredicateSData r;
         // The test adds no compiled functions, so id 0 finds none, and the expected answer is a
         // plain false.
         r.FormulaId = CompiledFunctionId(0);
         return d.Add(101, r);
       },
       false, ""},
  };
  std::vector<AlgorithmID> ids;
  // The records are added in a pass of their own because Install comes once, after the last of
  // them. ids[i] belongs to rows[i].
  for (const Row& row : rows) ids.push_back(row.record(Data));
  Install();
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    Predicates::BasePredicate* predicate = Build(ids[i]);
    ASSERT_NE(predicate, nullptr);
    // Created after Build and anew for each row, so a line logged while building, or by an earlier
    // row, cannot satisfy this row's check.
    Testing::LogCapture log;
    EXPECT_EQ(predicate->Evaluate(), rows[i].expected);
    EXPECT_EQ(predicate->Evaluate(), rows[i].expected) << "asking again changes nothing";
    // An empty string skips the check; it does not demand a silent log. A reported line may come
    // from either of the two evaluations.
    if (!rows[i].reported.empty()) {
      EXPECT_TRUE(TrustedTest::Logged(log, rows[i].reported));
    }
    predicate->Release();
  }
}

TEST_F(PredicateKinds, NotOfAMissingUnitHoldsAndCombinatorsShortCircuit) {
  const AlgorithmID nobody = Unit1<Predicate1SData>(119, kNobody)(Data);
  const AlgorithmID alive = Unit1<Predicate1SData>(119, HERO)(Data);
  SinglePredicateSData notRecord;
  // Combinators name their operands by id, so the operand records have to be added before this
  // one.
  notRecord.Predicate1 = nobody;
  const AlgorithmID notNobody = Data.Add(116, notRecord);
  DoublePredicateSData andRecord;
  andRecord.Predicate1 = nobody;
  andRecord.Predicate2 = alive;
  const AlgorithmID andId = Data.Add(97, andRecord);
  Install();
  Predicates::BasePredicate* notPredicate = Build(notNobody);
  {
    Testing::LogCapture log;
    // The inner predicate answers false for the missing unit and Not turns that into true, yet the
    // miss is still logged.
    EXPECT_TRUE(notPredicate->Evaluate());
    EXPECT_TRUE(TrustedTest::Logged(log, "Unit in unit provider is null"));
  }
  notPredicate->Release();
  Predicates::BasePredicate* both = Build(andId);
  // The missing unit gives false and the living hero true, so the conjunction is false.
  EXPECT_FALSE(both->Evaluate());
  both->Release();
  // A unit that goes away: the provider answers no unit, never a freed one.
  Predicates::BasePredicate* heroAlive = Build(alive);
  // Asked once while the hero lives, so the later false is known to come from its removal and not
  // from the set-up.
  EXPECT_TRUE(heroAlive->Evaluate());
  Units[HERO]->MarkForDestroy();
  // Marking alone does not remove the unit; the tick lets the world act on the mark. Units[HERO]
  // is not used after this, as the unit may be gone.
  Rig.Tick();
  EXPECT_FALSE(heroAlive->Evaluate());
  heroAlive->Release();
}

}  // namespace
