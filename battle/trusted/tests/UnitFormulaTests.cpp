// Trusted units in formulas: the stored positions of the vocabulary, the
// values read from the test unit's figures and shared components, the
// functions between two units, the failure lines, and a compiled formula
// that reads two units handed in by evaluators.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/units/UnitMovementComponents.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/LogicSet.h"
#include "formula/compiler/Compiler.h"
#include "formula/core/Expression.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using namespace Quill::Core;

// Substring match over the captured lines, so a test can name just the telling part of a message
// and ignore whatever surrounds it. An empty capture gives false.
bool Logged(const Testing::LogCapture& log, std::string_view text) {
  for (const std::string& line : log.Texts()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// A value of another kind fails the check here and then comes back as NaN. NaN compares unequal to
// any number, so the caller's comparison fails too and cannot pass on a leftover field.
double RealOf(const Ref<IValue>& v) {
  const PlainValue p = v->Value();
  EXPECT_EQ(p.kind, PlainValue::Kind::Real);
  return p.kind == PlainValue::Kind::Real ? p.d : std::nan("");
}

// Two units in one world. Their places (1, 2) and (4, 6) differ by (3, 4), which gives the exact
// distance 5, and their roles differ in the first number, 2 against 3, so a reading from the wrong
// unit shows up.
struct Units {
  Units() {
    rig.Tick();
    self = rig.Spawn(EntityId(101), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 2));
    other = rig.Spawn(EntityId(102), PlayerRole(3, 0), UnitClassType::Hero, Vector(4, 6));
  }
  // Wraps the unit in a fresh value and asks the type by stored number, the id that
  // NamesKeepTheirStoredPositions ties to a name. No compiler takes part. The local reference
  // keeps the wrapper alive during the call.
  Ref<IValue> Property(TrustedTestUnit* unit, int32_t id) {
    Ref<UnitValue> value = UnitValue::Create(unit);
    return UnitType::Instance->InvokeProperty(value.Get(), id);
  }
  // Same path as Property, for functions. The arguments go in as given, so a caller must follow
  // the prototype for that id itself.
  Ref<IValue> Call(TrustedTestUnit* unit, int32_t id, Quill::Core::ValueList args) {
    Ref<UnitValue> value = UnitValue::Create(unit);
    return UnitType::Instance->InvokeFunction(value.Get(), id, args);
  }
  TrustedWorldRig rig;
  // Plain pointers to units spawned by the rig; nothing here deletes them, and they are usable
  // only while the rig lives.
  TrustedTestUnit* self = nullptr;
  TrustedTestUnit* other = nullptr;
};

TEST(UnitFormulaVocabulary, NamesKeepTheirStoredPositions) {
  const auto& properties = *UnitType::Instance->Properties();
  // A fatal check, because the loop below indexes the list directly and a shorter list would be
  // read past its end.
  ASSERT_EQ(properties.size(), 48u);
  const std::pair<int, const char*> someProperties[] = {
      {0, "AbilityPower"}, {4, "HealthRegen"},   {12, "Owner"},        {13, "CriticalChance"},
      {15, "SelfMoveRestriction"}, {27, "Level"}, {29, "ViewAngle"},   {35, "Tag"},
      {41, "TangageAngle"}, {45, "UnitGeneration"}, {47, "ControlByPlayer"}};
  for (const auto& [id, name] : someProperties) EXPECT_EQ(properties[size_t(id)], name) << id;
  const auto& functions = *UnitType::Instance->Functions();
  // The whole list is compared in order, since the position is the id handed to InvokeFunction:
  // "Distance" stands at 11, so Call with 11 measures a distance. A new name put in the middle
  // would shift the ids after it.
  EXPECT_EQ(functions, (std::vector<std::string>{"StatusStack", "StatusVariable", "CanCastSlot", "SlotCastCount",
                                                 "SlotCastCountLimit", "SlotCastInClipCount", "SlotCastInClipLimit",
                                                 "Angle", "TangageAngleTo", "RightLeft", "UpDown", "Distance",
                                                 "DistanceX", "DistanceY"}));
  using Quill::Core::Types;
  // The ids run from 0 to 13, so 14 is the first one past the end. Both sides of the range give a
  // null prototype.
  EXPECT_EQ(UnitType::Instance->FunctionPrototype(14), nullptr);
  EXPECT_EQ(UnitType::Instance->FunctionPrototype(-1), nullptr);
  EXPECT_EQ(*UnitType::Instance->FunctionPrototype(0), (Quill::Core::TypeList{Types::String}));
  EXPECT_EQ(*UnitType::Instance->FunctionPrototype(1), (Quill::Core::TypeList{Types::String, Types::String}));
  // The five slot functions share one signature: slot type, slot id and a flag.
  for (int id = 2; id <= 6; ++id) {
    EXPECT_EQ(*UnitType::Instance->FunctionPrototype(id), (Quill::Core::TypeList{Types::Int, Types::Int, Types::Bool}));
  }
  // From Angle to DistanceY the single argument is another unit.
  for (int id = 7; id <= 13; ++id) {
    EXPECT_EQ(*UnitType::Instance->FunctionPrototype(id), (Quill::Core::TypeList{UnitType::Instance}));
  }
}

TEST(UnitFormulaVocabulary, RegisteredAsTheFirstExtraType) {
  const int32_t id = UnitType::EnsureRegistered();
  // The number is pinned, not just its uniqueness. Asking again returns the same id, and the
  // factory turns that id back into the one shared instance.
  EXPECT_EQ(id, 8);
  EXPECT_EQ(UnitType::EnsureRegistered(), id);
  EXPECT_EQ(Quill::Serialization::BaseFactory::Instance().ConstructType(id), UnitType::Instance);
  EXPECT_TRUE(UnitType::Instance->CompareType(UnitType::Instance));
  EXPECT_FALSE(UnitType::Instance->CompareType(Quill::Core::Types::Int));
  EXPECT_FALSE(UnitType::Instance->CompareType(nullptr));
}

TEST(UnitFormulaVocabulary, PropertiesOfTheTestUnit) {
  Units units;
  // The two speeds are written into the shared component and come back below as ids 9 (3.5) and 6
  // (1.25).
  dynamic_cast<Shared::Battle::Common::UnitSpeedComponent*>(units.self->Data()->SpeedComponent())->SetSpeed(3.5f);
  dynamic_cast<Shared::Battle::Common::UnitSpeedComponent*>(units.self->Data()->SpeedComponent())
      ->SetAttackSpeed(1.25f);
  units.self->Data()->UnitParametersComponent()->SetNoCast(true);
  units.self->Data()->UnitParametersComponent()->SetHidden(true);
  units.self->mTag = "boss";
  struct RealRow {
    int32_t id;
    double value;
  };
  // The test unit's figures are 1 to 13 in declaration order; the rig
  // raises a unit's start health of 1 by 100.
  const RealRow reals[] = {{0, 7},  {1, 8},   {2, 2},     {3, 3},     {4, 1},  {5, 10}, {6, 1.25}, {7, 9},
                           {8, 13}, {9, 3.5}, {10, 101}, {11, 100}, {13, 11}, {14, 12}, {29, 0},  {31, 0},
                           {32, 6}, {33, 4},  {34, 5},   {41, 0}};
  for (const RealRow& row : reals) EXPECT_DOUBLE_EQ(RealOf(units.Property(units.self, row.id)), row.value) << row.id;
  struct BoolRow {
    int32_t id;
    bool value;
  };
  // Row 42 is true without any setup: the unrotated unit has angle 0, which counts as facing
  // right, while 43 stays false because angle 0 does not count as up.
  const BoolRow bools[] = {{15, false}, {16, false}, {17, false}, {18, true},  {19, false}, {20, false},
                           {21, false}, {22, true},  {23, false}, {24, false}, {25, false}, {26, false},
                           {28, false}, {30, false}, {42, true},  {43, false}, {47, false}};
  for (const BoolRow& row : bools) {
    EXPECT_TRUE(units.Property(units.self, row.id)->Equals(Values::Bool(row.value).Get())) << row.id;
  }
  EXPECT_EQ(units.Property(units.self, 35)->ToString(), "boss");
  EXPECT_EQ(units.Property(units.self, 40)->ToString(), "test unit");
  // Id 37 gives the first number of the player role. Reading it from both units, 2 and 3, rules
  // out a fixed answer.
  EXPECT_TRUE(units.Property(units.self, 37)->Equals(Values::Int(2).Get()));
  EXPECT_TRUE(units.Property(units.other, 37)->Equals(Values::Int(3).Get()));
  EXPECT_TRUE(units.Property(units.self, 44)->Equals(Values::Int(0).Get()));
  EXPECT_TRUE(units.Property(units.self, 45)->Equals(Values::Int(0).Get()));
  EXPECT_TRUE(units.Property(units.self, 46)->Equals(Values::Int(0).Get()));
  // Not spawned by another unit: no owner.
  EXPECT_EQ(units.Property(units.self, 12).Get(), Values::NaV);
  // The last property is 47, so 48 and -1 lie just outside the list and yield the shared
  // not-a-value object.
  EXPECT_EQ(units.Property(units.self, 48).Get(), Values::NaV);
  EXPECT_EQ(units.Property(units.self, -1).Get(), Values::NaV);
}

TEST(UnitFormulaVocabulary, FacingAngles) {
  Units units;
  struct Row {
    float angle;
    double degrees, tangage;
    bool right, up;
  };
  // Tangage is the tilt from the nearer horizontal side. Facing right it equals the angle; facing
  // left it is what remains up to a half turn, with the sign of the angle, so -3.0 gives -8.1127.
  // The value 1.570796 is slightly less than a quarter turn, which is why the first two rows still
  // count as right.
  const Row rows[] = {
      {1.570796f, 90.0, 90.0, true, true},
      {-1.570796f, -90.0, -90.0, false, false},
      // Left and slightly up: (3.141592 - 3) x 57.29579.
      {3.0f, 171.887, 8.1127, false, true},
      {-3.0f, -171.887, -8.1127, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.angle);
    // The rotation replaces the former one. The second row expects -90 right after the first left
    // the unit at 90; adding them up would give 0.
    units.self->Rotate(Geom2d::Rotation(row.angle));
    EXPECT_NEAR(RealOf(units.Property(units.self, 29)), row.degrees, 1e-3);
    EXPECT_NEAR(RealOf(units.Property(units.self, 41)), row.tangage, 1e-3);
    EXPECT_TRUE(units.Property(units.self, 42)->Equals(Values::Bool(row.right).Get()));
    EXPECT_TRUE(units.Property(units.self, 43)->Equals(Values::Bool(row.up).Get()));
  }
}

TEST(UnitFormulaVocabulary, RelativeGeometry) {
  Units units;
  auto* left = units.rig.Spawn(EntityId(103), PlayerRole(3, 0), UnitClassType::Hero, Vector(-2, 2));
  auto* above = units.rig.Spawn(EntityId(104), PlayerRole(3, 0), UnitClassType::Hero, Vector(1, 7));
  // Builds the one-element argument list that functions 7 to 13 take.
  auto arg = [](TrustedTestUnit* u) { return Quill::Core::ValueList{Ref<IValue>(UnitValue::Create(u))}; };
  // self (1, 2) to other (4, 6): d = (3, 4).
  EXPECT_DOUBLE_EQ(RealOf(units.Call(units.self, 11, arg(units.other))), 5.0);
  EXPECT_DOUBLE_EQ(RealOf(units.Call(units.self, 12, arg(units.other))), 3.0);
  EXPECT_DOUBLE_EQ(RealOf(units.Call(units.self, 13, arg(units.other))), 4.0);
  // The direction of (3, 4): the arc tangent of 4 / 3 is 53.1301 degrees.
  EXPECT_NEAR(RealOf(units.Call(units.self, 7, arg(units.other))), 53.1301, 1e-3);
  EXPECT_TRUE(units.Call(units.self, 9, arg(units.other))->Equals(Values::True));
  EXPECT_TRUE(units.Call(units.self, 10, arg(units.other))->Equals(Values::True));
  // To itself: nothing between, the identity direction.
  EXPECT_DOUBLE_EQ(RealOf(units.Call(units.self, 11, arg(units.self))), 0.0);
  EXPECT_DOUBLE_EQ(RealOf(units.Call(units.self, 7, arg(units.self))), 0.0);
  EXPECT_TRUE(units.Call(units.self, 9, arg(units.self))->Equals(Values::True));
  // The two zero cases differ: no horizontal offset counts as right, no vertical offset does not
  // count as up.
  EXPECT_TRUE(units.Call(units.self, 10, arg(units.self))->Equals(Values::False));
  // Standing to the left.
  EXPECT_DOUBLE_EQ(RealOf(units.Call(units.self, 12, arg(left))), -3.0);
  EXPECT_TRUE(units.Call(units.self, 9, arg(left))->Equals(Values::False));
  // The offset is (-3, 0), so the full angle is a half turn while the tilt on the next line is 0,
  // measured from the left side.
  EXPECT_NEAR(RealOf(units.Call(units.self, 7, arg(left))), 180.0, 1e-3);
  EXPECT_NEAR(RealOf(units.Call(units.self, 8, arg(left))), 0.0, 1e-3);
  // Straight above.
  EXPECT_NEAR(RealOf(units.Call(units.self, 7, arg(above))), 90.0, 1e-3);
  EXPECT_NEAR(RealOf(units.Call(units.self, 8, arg(above))), 90.0, 1e-3);
}

TEST(UnitFormulaVocabulary, SlotAndStatusLookups) {
  Units units;
  auto slotArgs = [](int32_t type, int32_t id) {
    return Quill::Core::ValueList{Values::Int(type), Values::Int(id), Values::Bool(false)};
  };
  struct Row {
    int32_t type;
    const char* typeError;
  };
  // Type 0 is refused under its name and 6, which has no name, under its number. 257 draws no type
  // complaint, though it is larger than 6; its low byte is 1, the type used in the loop further
  // down. The lookup itself still fails, so the answer is false in all three rows.
  const Row rows[] = {{0, "Incorrect first parameter SlotType 0 -> Invalid"},
                      {6, "Incorrect first parameter SlotType 6 -> 6"},
                      {257, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // A new capture for each row. The last row checks that a line is absent, and the two rows
    // before it did log that line.
    Testing::LogCapture log;
    EXPECT_TRUE(units.Call(units.self, 2, slotArgs(row.type, 0))->Equals(Values::False));
    EXPECT_TRUE(Logged(log, "Fail to calc \"CanCastSlot\""));
    if (row.typeError != nullptr) {
      EXPECT_TRUE(Logged(log, row.typeError));
    } else {
      EXPECT_FALSE(Logged(log, "Incorrect first parameter"));
    }
  }
  // Kept in the order of function ids 3 to 6, because the loop picks a line by id - 3: id 3 takes
  // the first, id 6 the last.
  const char* const lines[] = {"Fail to calc \"SlotCastCount\"", "Fail to calc \"SlotCastCountLimit\"",
                               "Fail to calc \"SlotCastInClipCount\"", "Fail to calc \"SlotCastInClipLimit\""};
  for (int32_t id = 3; id <= 6; ++id) {
    Testing::LogCapture log;
    // A failed count is the integer 0 and not the not-a-value object, so a formula can go on
    // calculating; the log line is what tells it from a real 0.
    EXPECT_TRUE(units.Call(units.self, id, slotArgs(1, 0))->Equals(Values::Int(0).Get()));
    EXPECT_TRUE(Logged(log, lines[id - 3]));
  }
  // No such status: stack and variable are 0.
  EXPECT_TRUE(units.Call(units.self, 0, {Values::String("Burn")})->Equals(Values::Int(0).Get()));
  EXPECT_TRUE(units.Call(units.self, 1, {Values::String("Burn"), Values::String("@x")})->Equals(Values::Int(0).Get()));
  // One past the last function id, answered like an unknown property.
  EXPECT_EQ(units.Call(units.self, 14, {}).Get(), Values::NaV);
}

TEST(UnitFormulaVocabulary, ValuesAndTheirFailures) {
  Units units;
  Ref<UnitValue> a = UnitValue::Create(units.self);
  Ref<UnitValue> sameUnit = UnitValue::Create(units.self);
  Ref<UnitValue> b = UnitValue::Create(units.other);
  Ref<UnitValue> none = UnitValue::Create(nullptr);
  Ref<UnitValue> none2 = UnitValue::Create(nullptr);
  // Equality goes by the unit behind the value, not by the wrapper object: two wrappers of one
  // unit are equal, and so are two wrappers of null.
  EXPECT_TRUE(a->Equals(sameUnit.Get()));
  EXPECT_FALSE(a->Equals(b.Get()));
  EXPECT_FALSE(a->Equals(none.Get()));
  EXPECT_FALSE(none->Equals(a.Get()));
  EXPECT_TRUE(none->Equals(none2.Get()));
  // 101 is also the entity id of this unit, yet a number does not equal a unit.
  EXPECT_FALSE(a->Equals(Values::Int(101).Get()));
  EXPECT_EQ(a->ToString(), "Unit[101]");
  EXPECT_EQ(none->ToString(), "Unit[null]");
  EXPECT_EQ(a->Type(), UnitType::Instance);
  // A cast of a matching value hands back the same object, and a value of another type gives null.
  EXPECT_EQ(UnitType::Instance->CastFrom(a.Get()).Get(), a.Get());
  EXPECT_EQ(UnitType::Instance->CastFrom(Values::Int(1).Get()).Get(), nullptr);
  {
    Testing::LogCapture log;
    EXPECT_EQ(UnitType::Instance->InvokeProperty(Values::Int(5).Get(), 3).Get(), Values::NaV);
    EXPECT_TRUE(Logged(log, "Cant cast value to ITrustedUnit from 5. Property id: 3"));
  }
  {
    Testing::LogCapture log;
    // A null unit leaves two lines: first the value reports its missing provider, then the type
    // reports the failed cast with the function id.
    EXPECT_EQ(UnitType::Instance->InvokeFunction(none.Get(), 11, {}).Get(), Values::NaV);
    EXPECT_TRUE(Logged(log, "Can't evaluate unit value, because unit provider is null"));
    EXPECT_TRUE(Logged(log, "Cant cast value to ITrustedUnit from NULL. Function id: 11"));
  }
  // An evaluator hands out one value object, which reads its provider's unit.
  UnitEvaluator* evaluator = UnitEvaluator::Construct(units.self);
  const Ref<IValue> first = evaluator->Evaluator()({});
  const Ref<IValue> second = evaluator->Evaluator()({});
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_TRUE(first->Equals(a.Get()));
  // The value obtained earlier follows the evaluator to its new provider. It equalled the first
  // unit a moment ago and now equals the other, so whoever keeps such a value does not hold a
  // snapshot.
  evaluator->InitConstruct(units.other);
  EXPECT_TRUE(first->Equals(b.Get()));
  // Construct returned a plain pointer, so the evaluator is given back by hand.
  evaluator->Release();
}

// A status with a name, stacks and one variable.
class NamedStatus final : public IStatusControl {
 public:
  NamedStatus(uint16_t nameId, uint8_t stacks) : mNameId(nameId), mStacks(stacks) {}
  Shared::Battle::Trusted::IStatusInfo* Info() const override { return nullptr; }
  Shared::Battle::Common::EntityId AffectorId() const override { return EntityId(102); }
  PlayerRole AffectorRole() const override { return PlayerRole(3, 0); }
  bool IsLifeComplete() const override { return false; }
  uint16_t NameId() const override { return mNameId; }
  bool HasTags(uint32_t) const override { return false; }
  bool HasTag(Shared::Battle::Common::StatusFlags) const override { return false; }
  Shared::Battle::Common::AlgorithmID AlgorithmId() const override { return {}; }
  int32_t SharedStatusId() const override { return -1; }
  StatusId GetStatusId() const override { return Id; }
  bool IsStackable() const override { return true; }
  uint8_t CurStackCount() const override { return mStacks; }
  bool IsUndispellable() const override { return false; }
  bool IsAlwaysAlive() const override { return false; }
  void Prolongate() override {}
  void TryInvokeCustomSlot(const std::string&) override {}
  void Cancel() override {}
  void DecreaseStackCount(int32_t) override {}
  void RestartStatusEffects() override {}
  // The output is written on both paths: 4 with true for "@hits", 0 with false for any other name.
  bool GetVariable(const std::string& name, float& value) const override {
    if (name != "@hits") {
      value = 0.0f;
      return false;
    }
    value = 4.0f;
    return true;
  }
  // Filled in by the test after AddStatus returns, since the set hands out the id. GetStatusId
  // reports it, and the removal needs it.
  StatusId Id;

 private:
  uint16_t mNameId;
  uint8_t mStacks;
};

TEST(UnitFormulaVocabulary, StatusesByName) {
  Units units;
  // One name table is shared by the whole process, so the test must clear it again at its end or
  // later tests would see these names.
  auto& names = Shared::Battle::Common::ResourcesHelper::Instance();
  Shared::Battle::Common::NameTable table;
  table.Add(1, std::string("Burn"));
  table.Add(2, std::string("Freeze"));
  names.InitNames(std::move(table));
  LogicSet* set =
      LogicSet::Construct(units.self, units.rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
  // From here on the unit answers status lookups from this set.
  units.self->LogicSetStandIn = set;
  NamedStatus burn(1, 3);
  // The set receives the address of a local object, so the status has to be removed before it goes
  // out of scope.
  burn.Id = set->AddStatus(&burn);
  const auto text = [](const char* s) { return Values::String(std::string(s)); };
  struct Row {
    int32_t function;
    Quill::Core::ValueList args;
    int32_t value;
  };
  // A name becomes a number through the table and is then sought among the statuses. "Burn" is
  // number 1 and present with 3 stacks; "Freeze" is in the table but no status carries it;
  // "Unknown" is not even in the table. Both misses give 0, as does a variable the status lacks.
  // The variable 4.0 comes back as the integer 4.
  const Row rows[] = {
      {0, {text("Burn")}, 3},
      {0, {text("Freeze")}, 0},
      {0, {text("Unknown")}, 0},
      {1, {text("Burn"), text("@hits")}, 4},
      {1, {text("Burn"), text("@none")}, 0},
      {1, {text("Freeze"), text("@hits")}, 0},
  };
  for (const Row& row : rows) {
    EXPECT_TRUE(units.Call(units.self, row.function, row.args)->Equals(Values::Int(row.value).Get()))
        << row.function << " " << row.args[0]->ToString();
  }
  // Teardown runs against the setup: the status leaves the set, the unit lets go of the set, the
  // set is released, and the names are cleared last.
  set->RemoveStatus(burn.Id, burn.AffectorRole());
  units.self->LogicSetStandIn = nullptr;
  set->Release();
  names.InitNames(std::nullopt);
}

// Names the formula does not know come from the evaluators.
class UnitsContext final : public Quill::Core::IExternalContext {
 public:
  // Makes one evaluator per name. The context owns both and releases them in its destructor.
  UnitsContext(IUnitProvider* caster, IUnitProvider* target)
      : mCaster(UnitEvaluator::Construct(caster)), mTarget(UnitEvaluator::Construct(target)) {}
  ~UnitsContext() override {
    mCaster->Release();
    mTarget->Release();
  }
  // The returned pointer leads into an evaluator held by this context, so it must not be used
  // after the context is gone. An unknown name gives null.
  const Quill::Core::EntryPointFunction* EntryPoint(std::string_view id) override {
    if (id == "caster") return &mCaster->Evaluator();
    if (id == "target") return &mTarget->Evaluator();
    return nullptr;
  }

 private:
  UnitEvaluator* mCaster;
  UnitEvaluator* mTarget;
};

TEST(UnitFormulaVocabulary, CompiledFormulaReadsTwoUnits) {
  Units units;
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  // The compiler must know the names before Build, and they have to match the strings that
  // EntryPoint compares. Here they are only declared; their units arrive with the context at
  // evaluation.
  compiler->RegisterConstant("caster");
  compiler->RegisterConstant("target");
  struct Row {
    const char* text;
    double value;
  };
  // Caster: attack damage 8; target: armor 2; the two stand 5 apart.
  const Row rows[] = {{"caster.AttackDamage * 2 - target.Armor", 14.0},
                      {"caster.Distance(target) + caster.DistanceX(target)", 8.0},
                      {"target.MaxHealth - caster.Health", -1.0}};
  // One context serves all the rows, while each row compiles its own expression.
  UnitsContext context(units.self, units.other);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto expression = compiler->Build(row.text);
    ASSERT_NE(expression, nullptr);
    const Ref<IValue> result = expression->Evaluate(&context);
    // Fatal, because RealOf reads through the reference without checking it.
    ASSERT_TRUE(result);
    EXPECT_DOUBLE_EQ(RealOf(result), row.value);
  }
}

}  // namespace
