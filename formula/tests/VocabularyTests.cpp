/*
 * Pins down the formula library's built-in vocabulary: which types, values, operators, functions
 * and special tokens its lists hold, in what order, and what their entries report about
 * themselves. The lists come from Decl, whose entries pair a name with a producer that makes the
 * object. BaseFactory then has to give stored ids that match positions in those lists, so moving
 * or inserting an entry changes ids as well as the order. The last test works on a factory of its
 * own, because it adds a type.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "formula/core/Decl.h"
#include "formula/core/Functions.h"
#include "formula/core/Operands.h"
#include "formula/core/Operators.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"

namespace {

using namespace Quill::Core;
namespace Ops = Quill::Core::CommonOperations;
using Quill::Serialization::BaseFactory;

// Reduces a list to its entries' names, so that one comparison covers content, order and length,
// and a failure prints both lists whole. It works for any entry type with a Name() that converts
// to a string.
template <class P>
std::vector<std::string> Names(const std::vector<P>& list) {
  std::vector<std::string> names;
  for (const auto& p : list) names.push_back(p.Name());
  return names;
}

// The order matters beyond display: StoredIdsFollowTheLists expects ids that follow these
// positions. A new entry in the middle of a list would shift the ids of those after it.
TEST(FormulaVocabulary, ListsInTheirStoredOrder) {
  const auto types = Decl::ListTypes();
  // Types are compared as pointers, so the list has to hold the shared instances themselves and
  // not equal copies. Position is the id here: Types::Int stands at index 2 and has id 2.
  EXPECT_EQ(std::vector<IType*>(types.begin(), types.end()),
            (std::vector<IType*>{Types::Any, Types::Bool, Types::Int, Types::Real, Types::String, Types::Array,
                                 TypePropertyType::Instance, TypeFunctionType::Instance}));
  EXPECT_EQ(Names(Decl::ListValues()), (std::vector<std::string>{"Bool", "Int", "Real", "String", "Array", "Variable"}));
  EXPECT_EQ(Names(Decl::ListUnaryOps()), (std::vector<std::string>{"!", "+", "-"}));
  // Tokens share one run of ids across four lists. The 3 unary operators take 0 to 2, these 15
  // take 3 to 17, the 26 functions 18 to 43 and the 9 special tokens 44 to 52.
  EXPECT_EQ(Names(Decl::ListBinaryOps()), (std::vector<std::string>{"&&", "||", ">", "<", "=", ">=", "<=", "==", "!=",
                                                                     "+", "-", "*", "/", "^", "%"}));
  EXPECT_EQ(Names(Decl::ListFunctions()),
            (std::vector<std::string>{"if",    "equal", "max",   "min",   "abs",  "sin",      "asin",     "sinh",
                                      "cos",   "acos",  "cosh",  "tan",   "atan", "tanh",     "log",      "log10",
                                      "logN",  "exp",   "sqrt",  "sign",  "isBit", "setBit",  "clearBit", "bitsCount",
                                      "getBitNum", "clearBitNum"}));
  EXPECT_EQ(Names(Decl::ListSpecialTokens()), (std::vector<std::string>{";", ".", "TypeProp", "TypeFunc", "Constant",
                                                                         "Variable", "Array", "ExtVariable",
                                                                         "ExtFunction"}));
}

TEST(FormulaVocabulary, BinaryOperatorsReportTheirPriorities) {
  // Parallel to ListBinaryOps, entry by entry: index 4 is "=", the one Assignment, and index 13 is
  // "^", the one Power. "%" comes last and shares its priority with "*" and "/".
  const std::vector<Priority> expected = {
      Priority::LogicalAnd, Priority::LogicalOr,  Priority::Relational,     Priority::Relational,
      Priority::Assignment, Priority::Relational, Priority::Relational,     Priority::Equality,
      Priority::Equality,   Priority::Additive,   Priority::Additive,       Priority::Multiplicative,
      Priority::Multiplicative, Priority::Power,  Priority::Multiplicative,
  };
  const auto& ops = Decl::ListBinaryOps();
  // Stops the test on a length mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(ops.size(), expected.size());
  for (size_t i = 0; i < ops.size(); ++i) {
    // Ctor() gives the producer and the second pair of brackets calls it. The Ref holds the new
    // operator while both checks read it.
    const Ref<IBinaryOp> op = ops[i].Ctor()();
    EXPECT_EQ(op->Priority(), expected[i]) << ops[i].Name();
    EXPECT_EQ(op->ClassType(), TokenClassType::BinaryOp) << ops[i].Name();
  }
  EXPECT_EQ(Decl::NewDotOp()->ClassType(), TokenClassType::DotOp);
  // The dot operator is listed with the special tokens and has a class of its own, yet it must
  // still be an IBinaryOp with a priority. The temporary Ref lives to the end of the statement, so
  // the cast pointer stays valid for the call.
  EXPECT_EQ(dynamic_cast<IBinaryOp*>(Decl::NewDotOp().Get())->Priority(), Priority::Dot);
}

TEST(FormulaVocabulary, TokensReportTheirClasses) {
  for (const auto& p : Decl::ListUnaryOps()) EXPECT_EQ(p.Ctor()()->ClassType(), TokenClassType::UnaryOp);
  for (const auto& p : Decl::ListFunctions()) {
    const Ref<IFunction> f = p.Ctor()();
    EXPECT_EQ(f->ClassType(), TokenClassType::Function) << p.Name();
    EXPECT_GT(f->ArgsNumber(), 0) << p.Name();
  }
  // One class per special token, in list order. "Constant", "Variable", "Array" and "ExtVariable"
  // all report Constant, and "ExtFunction" reports Function just like a built-in function, so the
  // class alone does not tell these tokens apart.
  const std::vector<TokenClassType> special = {
      TokenClassType::Semicolon,    TokenClassType::DotOp,    TokenClassType::TypeProperty,
      TokenClassType::TypeFunction, TokenClassType::Constant, TokenClassType::Constant,
      TokenClassType::Constant,     TokenClassType::Constant, TokenClassType::Function};
  const auto& list = Decl::ListSpecialTokens();
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].Ctor()()->ClassType(), special[i]) << list[i].Name();
  // The class says Constant or Function for several kinds of token, so the more specific
  // interfaces are checked by cast on objects made through the direct Decl::New calls.
  EXPECT_NE(dynamic_cast<IExternalConstant*>(Decl::NewExtConstant("x").Get()), nullptr);
  EXPECT_NE(dynamic_cast<ITypeFunction*>(Decl::NewTypeFunction(0, {}).Get()), nullptr);
  EXPECT_NE(dynamic_cast<ITypeProperty*>(Decl::NewTypeProperty(0).Get()), nullptr);
}

TEST(FormulaVocabulary, ArgumentCountsOfTheBuiltInFunctions) {
  // Lined up with ListFunctions: "if" takes 3, the one-argument run goes from "abs" at index 4 to
  // "log10" at index 15, and "logN" at index 16 takes 2. Among the bit functions "bitsCount" is
  // the one that takes 1.
  const std::vector<int32_t> expected = {3, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 2, 1, 2, 2};
  const auto& list = Decl::ListFunctions();
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].Ctor()()->ArgsNumber(), expected[i]) << list[i].Name();
}

TEST(FormulaVocabulary, EveryProducerCallMakesANewObject) {
  // Both temporaries live until the whole comparison is done, so the second object cannot land on
  // the address of a freed first one and make the check fail by chance.
  for (const auto& p : Decl::ListBinaryOps()) EXPECT_NE(p.Ctor()().Get(), p.Ctor()().Get());
  for (const auto& p : Decl::ListValues()) EXPECT_NE(p.Ctor()().Get(), p.Ctor()().Get());
  // Index 2 is "max". The two objects are kept in named Refs, so both are alive when their
  // addresses are compared.
  const Ref<IFunction> max1 = Decl::ListFunctions()[2].Ctor()();
  const Ref<IFunction> max2 = Decl::ListFunctions()[2].Ctor()();
  EXPECT_NE(max1.Get(), max2.Get());
}

TEST(FormulaVocabulary, StoredIdsFollowTheLists) {
  BaseFactory& factory = BaseFactory::Instance();
  // An id of -1 means the class is not registered. NaT and VarType exist as types but are missing
  // from ListTypes, and so have no stored id.
  const std::vector<std::pair<std::type_index, int32_t>> types = {
      {typeid(AnyType), 0},    {typeid(BoolType), 1},         {typeid(IntType), 2},
      {typeid(RealType), 3},   {typeid(StringType), 4},       {typeid(ArrayType), 5},
      {typeid(TypePropertyType), 6}, {typeid(TypeFunctionType), 7}, {typeid(NaT), -1},
      {typeid(VarType), -1},
  };
  for (const auto& [type, id] : types) EXPECT_EQ(factory.FindTypeId(type), id) << type.name();
  // VarValue has id 5 although VarType has none, and NaV is left out just as NaT is.
  const std::vector<std::pair<std::type_index, int32_t>> values = {
      {typeid(BoolValue), 0},  {typeid(IntValue), 1}, {typeid(RealValue), 2}, {typeid(StringValue), 3},
      {typeid(ArrayValue), 4}, {typeid(VarValue), 5}, {typeid(NaV), -1},
  };
  for (const auto& [type, id] : values) EXPECT_EQ(factory.FindValueId(type), id) << type.name();
  // Samples the ends of each run and some ids between them. "+" is index 9 of the binary
  // operators, which start at 3, hence SumOp at 12; ClearBitNum is the last of the 26 functions
  // that start at 18, hence 43.
  const std::vector<std::pair<std::type_index, int32_t>> tokens = {
      {typeid(Ops::BoolLogic::Not), 0},    {typeid(Ops::SubUOp), 2},        {typeid(Ops::BoolLogic::And), 3},
      {typeid(Ops::AssignOp), 7},          {typeid(Ops::SumOp), 12},        {typeid(Ops::DivModulusOp), 17},
      {typeid(Ops::If), 18},               {typeid(Ops::BoolLogic::Equal), 19}, {typeid(Ops::ClearBitNum), 43},
      {typeid(Ops::SemicolonOp), 44},      {typeid(Ops::DotOp), 45},        {typeid(Ops::TypeProperty), 46},
      {typeid(Ops::TypeFunction), 47},     {typeid(Ops::Constant), 48},     {typeid(Ops::Variable), 49},
      {typeid(Ops::Array), 50},            {typeid(Ops::ExternalConstant), 51}, {typeid(Ops::ExternalFunction), 52},
  };
  for (const auto& [type, id] : tokens) EXPECT_EQ(factory.FindTokenId(type), id) << type.name();
  // These ids lie just outside the ranges: tokens end at 52, values at 5 and types at 7. An
  // unknown id has to give null and not a neighbouring entry.
  EXPECT_EQ(factory.ConstructToken(53), nullptr);
  EXPECT_EQ(factory.ConstructToken(-1), nullptr);
  EXPECT_EQ(factory.ConstructValue(6), nullptr);
  EXPECT_EQ(factory.ConstructType(8), nullptr);
  // A type is rebuilt as its instance, a token as a new object.
  EXPECT_EQ(factory.ConstructType(2), Types::Int);
  EXPECT_NE(factory.ConstructToken(12).Get(), factory.ConstructToken(12).Get());
}

// A type another subsystem adds at start-up.
class UnitLikeType final : public TypeDefaults {
 public:
  // Equal by identity: another UnitLikeType object would not compare equal to this one.
  bool CompareType(const IType* type) const override { return type == this; }
  // No value can be cast to this type; the result is an empty Ref.
  Ref<IValue> CastFrom(IValue*) const override { return {}; }
  std::string ToString() const override { return "UnitLikeType"; }
};

TEST(FormulaVocabulary, ALaterTypeTakesTheNextIdOnce) {
  // A local factory, because registering in the shared instance would fill id 8 there, which
  // StoredIdsFollowTheLists expects to be empty.
  BaseFactory factory;
  UnitLikeType unit;
  Testing::LogCapture log;
  EXPECT_EQ(factory.RegisterType(&unit), 8);
  EXPECT_EQ(factory.FindTypeId(typeid(UnitLikeType)), 8);
  EXPECT_EQ(factory.ConstructType(8), &unit);
  EXPECT_TRUE(log.Texts().empty());
  // A repeated registration keeps the first id instead of taking 9, and reports itself with one
  // logged assertion.
  EXPECT_EQ(factory.RegisterType(&unit), 8);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Type redefinition"}));

  log.Clear();
  // Entries from the built-in lists are already registered in a fresh factory, so these calls
  // return the existing ids: index 1 of the values is 1, and index 9 of the binary operators is 3
  // + 9 = 12.
  EXPECT_EQ(factory.RegisterValue(Decl::ListValues()[1]), 1);
  EXPECT_EQ(factory.RegisterToken(Decl::ListBinaryOps()[9]), 12);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Value redefinition",
                                                   "Assertion failed: Token redefinition"}));
}

}  // namespace
