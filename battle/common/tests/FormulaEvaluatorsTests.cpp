// The formula evaluators of ability data and the compiled formula record:
// each evaluator's value and failure, its pooled life cycle, and a formula
// compiled by the formula layer, held in a CompiledFunctionData and
// evaluated through a context of all four evaluator kinds.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/FormulaEvaluators.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "core/pools/ObjectPool.h"
#include "formula/cache/ExpressionPool.h"
#include "formula/compiler/Compiler.h"
#include "formula/core/Values.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"

namespace {

using namespace AbilityDataTest;
using Quill::Core::IValue;
using Quill::Core::Ref;
using Shared::ByteArray;
using VarId = Shared::ID<IVariablesSet>;

// "Int:3", "Real:0.5", "null".
std::string Describe(const Ref<IValue>& value) {
  // A failed evaluator answers with no value at all, so null must be caught before the type is
  // asked for.
  if (!value) return "null";
  Quill::Core::IType* type = value->Type();
  const std::string text = value->Dereference()->ToString();
  // Types are compared by address: each built-in type is one shared object. The prefix lets a test
  // tell an integer 1 from a real 1, which print the same text.
  if (type == Quill::Core::Types::Int) return "Int:" + text;
  if (type == Quill::Core::Types::Real) return "Real:" + text;
  if (type == Quill::Core::Types::Bool) return "Bool:" + text;
  if (type == Quill::Core::Types::NaT) return "NaV";
  return type->ToString() + ":" + text;
}

// Sets over plain vectors, filling a context as the ability engine does.
// AddEvaluators adds an evaluator a named entry (made by `make` from its index); false
// when a name was taken already (that evaluator is released).
template <class E, class Make>
bool AddEvaluators(FunctionsContextElements& ctx, const std::vector<std::pair<std::string, E>>& entries, Make make) {
  bool ok = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    IEvaluator* evaluator = make(int32_t(i));
    // `make` hands over an evaluator that the caller must release. A successful TryAdd passes that
    // duty to the owner of the context; on a taken name it stays here, so the evaluator is
    // released at once. The loop goes on, so later entries are still added.
    if (!ctx.TryAdd(entries[i].first, evaluator)) {
      evaluator->Release();
      ok = false;
    }
  }
  return ok;
}

// Named numbers read by their index.
template <class Set>
class NumberEntries : public Set {
 public:
  std::vector<std::pair<std::string, float>> Entries;
  bool GetValue(int32_t id, float& val) const override {
    // The sign is tested before the cast, since -1 as size_t would become a huge index. On failure
    // `val` is left untouched.
    if (id < 0 || size_t(id) >= Entries.size()) return false;
    val = Entries[size_t(id)].second;
    return true;
  }
  const float* ValueAddress(int32_t id) const override {
    // The address points into the vector, so it holds only until Entries grows or is replaced.
    return id >= 0 && size_t(id) < Entries.size() ? &Entries[size_t(id)].second : nullptr;
  }
};

// Lookup by name is added to lookup by index. The using-declaration is needed because the
// string_view overload would otherwise hide the inherited index overload.
class Constants final : public NumberEntries<IConstantsSet> {
 public:
  using NumberEntries::GetValue;
  bool GetValue(std::string_view name, float& val) const override {
    for (const auto& [n, v] : Entries) {
      if (n == name) {
        val = v;
        return true;
      }
    }
    return false;
  }
  bool FillFunctionsContext(FunctionsContextElements& ctx) override {
    // The evaluators receive a pointer to this set, and the result of AddEvaluators is passed on,
    // so a repeated name makes the fill answer false.
    return AddEvaluators(ctx, Entries, [this](int32_t i) { return ConstEvaluator::Construct(this, i); });
  }
  std::string Info() const override { return "constants"; }
};

// Integer entries behind typed ids. Unlike the number sets above, a failed read also writes 0 to
// `out`.
class Variables final : public IVariablesSet {
 public:
  std::vector<std::pair<std::string, int32_t>> Entries;
  bool GetValue(VarId id, int32_t& out) const override {
    // Zeroed before the id is checked, so a caller that ignores the false still reads 0. The
    // variable evaluator cases below expect "Int:0" and no log for bad ids.
    out = 0;
    if (!id.IsValid() || id.SerializeTo() < 0 || size_t(id.SerializeTo()) >= Entries.size()) return false;
    out = Entries[size_t(id.SerializeTo())].second;
    return true;
  }
  const int32_t* ValueAddress(VarId id) const override {
    if (!id.IsValid() || id.SerializeTo() < 0 || size_t(id.SerializeTo()) >= Entries.size()) return nullptr;
    return &Entries[size_t(id.SerializeTo())].second;
  }
  bool GetValue(std::string_view, int32_t& out) const override {
    out = 0;
    return false;
  }
  // There is no range check here: the id must be valid and name an existing entry.
  void SetValue(VarId id, int32_t var) override { Entries[size_t(id.SerializeTo())].second = var; }
  bool FillFunctionsContext(FunctionsContextElements& ctx, bool) override {
    // The result of AddEvaluators is dropped, so a name already taken does not show in the answer,
    // unlike with Constants.
    AddEvaluators(ctx, Entries, [this](int32_t i) { return VarEvaluator::Construct(this, VarId(i)); });
    return true;
  }
  std::string Info() const override { return "variables"; }
};

// Parameters are read by index only; lookup by name answers false and leaves the output as it was.
class Params final : public NumberEntries<IFunctionParamsSet> {
 public:
  using NumberEntries::GetValue;
  bool GetValue(std::string_view, float&) const override { return false; }
  void SetValue(int32_t id, float val) override { Entries[size_t(id)].second = val; }
  bool FillFunctionsContext(FunctionsContextElements& ctx) override {
    AddEvaluators(ctx, Entries, [this](int32_t i) { return FunctionParamEvaluator::Construct(this, i); });
    return true;
  }
  void ClearValues() override {
    // Only the values are reset. Names and their order stay, so indexes already handed to
    // evaluators still match.
    for (auto& entry : Entries) entry.second = 0;
  }
  std::string Info() const override { return "params"; }
};

// A formula context: names to evaluators, released when it goes.
class TestContext final : public Quill::Core::IExternalContext {
 public:
  FunctionsContextElements Elements;
  ~TestContext() override {
    // Each stored evaluator carries one reference owned by the context, given back here. Functions
    // returned by EntryPoint belong to these evaluators and must not be used after this point.
    for (auto& [name, evaluator] : Elements) evaluator->Release();
  }
  const Quill::Core::EntryPointFunction* EntryPoint(std::string_view id) override {
    // TryGet gives the address of the stored pointer, or null for an unknown name, hence the
    // double dereference below. The caller gets the evaluator's own function, not a copy.
    IEvaluator* const* evaluator = Elements.TryGet(std::string(id));
    return evaluator ? &(*evaluator)->Evaluator() : nullptr;
  }
};

TEST(FormulaEvaluators, ValuesAndFailures) {
  Constants constants;
  constants.Entries = {{"a", 0.5f}, {"b", 2.0f}, {"c", -1.25f}};
  Variables variables;
  variables.Entries = {{"v", 7}};
  Params params;
  params.Entries = {{"p", 3.5f}};
  struct Case {
    const char* name;
    IEvaluator* evaluator;
    const char* value;
    const char* log;
  };
  Testing::LogCapture log;
  // All evaluators are built up front and are alive together, so they are distinct pooled
  // instances. Ids just outside the set are covered from both sides: 3 with three constants, and
  // -1 for a parameter. A constant or parameter that fails gives null and one log line, while a
  // variable falls back to 0 silently.
  const std::vector<Case> cases = {
      {"active rune", RuneEvaluator::Construct(true), "Int:1", nullptr},
      {"inactive rune: an integer, never a boolean", RuneEvaluator::Construct(false), "Int:0", nullptr},
      {"constant", ConstEvaluator::Construct(&constants, 1), "Real:2", nullptr},
      {"constant past the set", ConstEvaluator::Construct(&constants, 3), "null", "Cant get constant value 3"},
      {"constant without a set", ConstEvaluator::Construct(nullptr, 0), "null", "Cant get constant value 0"},
      {"variable", VarEvaluator::Construct(&variables, VarId(0)), "Int:7", nullptr},
      {"variable past the set reads 0", VarEvaluator::Construct(&variables, VarId(5)), "Int:0", nullptr},
      {"invalid variable id reads 0", VarEvaluator::Construct(&variables, VarId::Invalid), "Int:0", nullptr},
      {"parameter", FunctionParamEvaluator::Construct(&params, 0), "Real:3.5", nullptr},
      {"parameter past the set", FunctionParamEvaluator::Construct(&params, -1), "null",
       "Cant get function param value -1"},
  };
  for (const Case& c : cases) {
    // Drops whatever construction or the previous case logged, so the texts checked below belong
    // to this case alone.
    log.Clear();
    EXPECT_EQ(Describe(c.evaluator->Evaluator()({})), c.value) << c.name;
    if (c.log) {
      // Comparing with a one-element list also fails when the message is logged twice.
      EXPECT_EQ(log.Texts(), std::vector<std::string>{c.log}) << c.name;
    } else {
      EXPECT_TRUE(log.Texts().empty()) << c.name;
    }
    c.evaluator->Release();
  }
}

// Release returns an object to its pool without destroying it, which is why the released pointers
// can still be inspected here. The test relies on the pool handing out the instance just released.
TEST(FormulaEvaluators, PooledInstancesKeepTheirFunctionAndClearTheirFields) {
  Constants constants;
  constants.Entries = {{"a", 1.0f}};
  auto* first = static_cast<ConstEvaluator*>(ConstEvaluator::Construct(&constants, 0));
  // The address is kept to show that the function object belongs to the instance and survives a
  // trip through the pool, instead of being made anew by each Construct.
  const EvaluatorFunction* function = &first->Evaluator();
  first->Release();
  // Back in the pool: no set, id -1.
  EXPECT_EQ(first->ConstSet(), nullptr);
  EXPECT_EQ(first->ConstId(), -1);
  auto* again = static_cast<ConstEvaluator*>(ConstEvaluator::Construct(&constants, 0));
  EXPECT_EQ(again, first);
  EXPECT_EQ(&again->Evaluator(), function);
  // The retained function must read the fields as set by the second Construct, not the cleared
  // ones.
  EXPECT_EQ(Describe(again->Evaluator()({})), "Real:1");
  again->Release();

  Variables variables;
  // Id 2 names no entry, as the set is empty. Construct only stores the fields, so nothing has to
  // be readable.
  auto* var = static_cast<VarEvaluator*>(VarEvaluator::Construct(&variables, VarId(2)));
  var->Release();
  EXPECT_EQ(var->VarSet(), nullptr);
  EXPECT_FALSE(var->VarId().IsValid());
  Params params;
  auto* param = static_cast<FunctionParamEvaluator*>(FunctionParamEvaluator::Construct(&params, 4));
  param->Release();
  EXPECT_EQ(param->ParamsSet(), nullptr);
  EXPECT_EQ(param->ParamId(), -1);
  auto* rune = static_cast<RuneEvaluator*>(RuneEvaluator::Construct(true));
  rune->Release();
  EXPECT_FALSE(rune->Enabled());
  // Reused, then initialised in place.
  auto* reused = static_cast<RuneEvaluator*>(RuneEvaluator::Construct(false));
  EXPECT_EQ(reused, rune);
  // InitConstruct changes the flag on a live instance with no trip through the pool; the next
  // evaluation must see it.
  reused->InitConstruct(true);
  EXPECT_EQ(Describe(reused->Evaluator()({})), "Int:1");
  reused->Release();
}

// --- Compiled formulas ---------------------------------------------------------------

ByteArray* Bytes(std::vector<uint8_t> bytes) { return ByteArray::AssumeControl(std::move(bytes)); }

TEST(CompiledFunctionData, HashAndStoredForm) {
  struct HashCase {
    std::vector<uint8_t> bytes;
    int32_t hash;
  };
  // The hash starts at 17 and, for each byte, multiplies by 31 and adds the byte as unsigned. For
  // {1, 2}: 17 * 31 + 1 = 528, then 528 * 31 + 2 = 16370. The 0xFF case would give 526 instead of
  // 782 if bytes were signed.
  for (const HashCase& c : std::vector<HashCase>{{{}, 17}, {{1, 2}, 16370}, {{0xFF}, 17 * 31 + 255}}) {
    CompiledFunctionData data(std::string("f"), Bytes(c.bytes));
    EXPECT_EQ(data.Hash(), c.hash);
  }
  CompiledFunctionData none;
  none.CalcHash();
  // Absent bytes hash to 0, while an empty array hashes to 17, so the two stay distinct.
  EXPECT_EQ(none.Hash(), 0);
  EXPECT_EQ(none.GetBytes(), nullptr);
  EXPECT_EQ(HexOf(none), "00 00");

  CompiledFunctionData data(std::string("dmg"), Bytes({1, 2}));
  // The name comes first: its length plus one (04), then two bytes a character. The data follows
  // in the same way: 03 for two bytes, then 01 02. A lone 00 stands for an absent part, as in the
  // default record above.
  EXPECT_EQ(HexOf(data), "04 64 00 6D 00 67 00 03 01 02");
  bool atEnd = false;
  auto back = ReadBack<CompiledFunctionData>(RecordBytes(data), &atEnd);
  ASSERT_TRUE(back);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back->Name(), "dmg");
  // The stored form holds no hash, so reading has to compute it again from the bytes.
  EXPECT_EQ(back->Hash(), 16370);
  ByteArray* bytes = back->GetBytes();
  ASSERT_NE(bytes, nullptr);
  // One reference is the record's and one was added by GetBytes for the caller, who must release
  // it.
  EXPECT_EQ(bytes->RefCount(), 2);
  bytes->Release();
  back->ReleaseData();
  EXPECT_EQ(back->GetBytes(), nullptr);
  // A count past the bytes fails the read.
  EXPECT_THROW(ReadBack<CompiledFunctionData>({0x02, 0x41, 0x00, 0x09, 0x01}), std::exception);
}

TEST(CompiledFunctionData, AFormulaEvaluatesThroughAContextOfEveryEvaluatorKind) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  // Only names are registered with the compiler. Their values come later, from the context given
  // to Evaluate.
  for (const char* name : {"rune", "k", "level", "power"}) compiler->RegisterConstant(name);
  std::unique_ptr<Quill::Core::IExpression> built = compiler->Build("(k * power + level) * rune");
  ASSERT_NE(built, nullptr);
  ByteArray* stored = Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get());
  ASSERT_NE(stored, nullptr);
  CompiledFunctionData formula(std::string("damage"), stored);
  // Carried in a record and read back.
  auto record = ReadBack<CompiledFunctionData>(RecordBytes(formula));
  ASSERT_TRUE(record);
  // The expression pool is asked by hash and bytes, so a record that has been stored and read back
  // must keep the same hash.
  EXPECT_EQ(record->Hash(), formula.Hash());

  Constants constants;
  constants.Entries = {{"k", 1.5f}};
  Variables variables;
  variables.Entries = {{"level", 3}};
  Params params;
  params.Entries = {{"power", 4.0f}};
  // Each call fills a fresh context but asks the pool with the same record. The result is turned
  // into text before the context goes and releases its evaluators.
  auto evaluate = [&](bool runeActive) {
    TestContext context;
    EXPECT_TRUE(constants.FillFunctionsContext(context.Elements));
    EXPECT_TRUE(variables.FillFunctionsContext(context.Elements, false));
    EXPECT_TRUE(params.FillFunctionsContext(context.Elements));
    context.Elements.TryAdd("rune", RuneEvaluator::Construct(runeActive));
    Quill::Core::IExpression* expression =
        SharedCode::Shared::ExpressionPool::GetExpression(record->Hash(), record->GetBytes());
    EXPECT_NE(expression, nullptr);
    return expression ? Describe(expression->Evaluate(&context)) : std::string("none");
  };
  // k * power + level is 1.5 * 4 + 3 = 9, times the rune's 1. An inactive rune multiplies by 0,
  // and the result stays Real because k and power are real.
  EXPECT_EQ(evaluate(true), "Real:9");
  EXPECT_EQ(evaluate(false), "Real:0");
  variables.SetValue(VarId(0), 5);
  // With level 5 the sum is 6 + 5 = 11, so the changed variable is seen although the record is the
  // same.
  EXPECT_EQ(evaluate(true), "Real:11");

  // A name given twice: the first kept, false answered.
  TestContext twice;
  EXPECT_TRUE(constants.FillFunctionsContext(twice.Elements));
  EXPECT_FALSE(constants.FillFunctionsContext(twice.Elements));
  // The second evaluator for "k" was released by AddEvaluators, so the context owns just the
  // first.
  EXPECT_EQ(twice.Elements.Count(), 1);
}

}  // namespace
