/*
 * Holds the language's vocabulary as tables and builds the run-time tokens. Each table is a
 * function-local static, built once on the first call even when threads race for it, and handed
 * out as a view or reference that stays valid while the program runs. The tables' producers make
 * objects without arguments, whereas the New functions at the end make tokens that already carry
 * their value, name, length or types. The tokenizer draws on both: its self test registers
 * matchers from the tables, and CompileBlock asks for array and semicolon tokens while it writes
 * the postfix list.
 */
#include "formula/core/Decl.h"

#include <array>

#include "formula/core/Functions.h"
#include "formula/core/Operands.h"
#include "formula/core/Operators.h"

namespace Quill::Core {

// The switch has no default, so a compiler can warn when a new enumerator lacks a case; a number
// outside the enumeration gives "Unknown". The views point to string literals and never dangle.
// Callers that join them to a message must make a std::string first.
std::string_view ToString(TokenClassType type) {
  switch (type) {
    case TokenClassType::Literal: return "Literal";
    case TokenClassType::Constant: return "Constant";
    case TokenClassType::Function: return "Function";
    case TokenClassType::UnaryOp: return "UnaryOp";
    case TokenClassType::BinaryOp: return "BinaryOp";
    case TokenClassType::DotOp: return "DotOp";
    case TokenClassType::TypeProperty: return "TypeProperty";
    case TokenClassType::TypeFunction: return "TypeFunction";
    case TokenClassType::OpenBracket: return "OpenBracket";
    case TokenClassType::CloseBracket: return "CloseBracket";
    case TokenClassType::OpenSquareBracket: return "OpenSquareBracket";
    case TokenClassType::CloseSquareBracket: return "CloseSquareBracket";
    case TokenClassType::Coma: return "Coma";
    case TokenClassType::Semicolon: return "Semicolon";
    case TokenClassType::Finish: return "Finish";
    case TokenClassType::COUNT: return "COUNT";
  }
  return "Unknown";
}

namespace {
namespace Ops = CommonOperations;
namespace Logic = CommonOperations::BoolLogic;
}  // namespace

std::span<IType* const> Decl::ListTypes() {
  // The type pointers are copied on the first call, so the type instances must be in place by
  // then.
  static const std::array<IType*, 8> mCoreTypes = {Types::Any,    Types::Bool,  Types::Int,
                                              Types::Real,   Types::String, Types::Array,
                                              TypePropertyType::Instance, TypeFunctionType::Instance};
  return mCoreTypes;
}

// "Variable" also names an entry among the special tokens. The two do not clash, because the lists
// are separate and each producer reports the class it makes.
const std::vector<Decl::TypeProducer<IValue>>& Decl::ListValues() {
  using P = TypeProducer<IValue>;
  static const std::vector<P> mCoreValues = {
      P::New<BoolValue>("Bool"),     P::New<IntValue>("Int"),     P::New<RealValue>("Real"),
      P::New<StringValue>("String"), P::New<ArrayValue>("Array"), P::New<VarValue>("Variable"),
  };
  return mCoreValues;
}

const std::vector<Decl::TypeProducer<IRunTimeToken>>& Decl::ListSpecialTokens() {
  using P = TypeProducer<IRunTimeToken>;
  // Several of these classes carry data, yet a producer calls their constructor without arguments.
  // They must therefore stay constructible both that way and with the arguments that the New
  // functions pass.
  static const std::vector<P> mCoreSpecialRTokens = {
      P::New<Ops::SemicolonOp>(";"),           P::New<Ops::DotOp>("."),
      P::New<Ops::TypeProperty>("TypeProp"),   P::New<Ops::TypeFunction>("TypeFunc"),
      P::New<Ops::Constant>("Constant"),       P::New<Ops::Variable>("Variable"),
      P::New<Ops::Array>("Array"),             P::New<Ops::ExternalConstant>("ExtVariable"),
      P::New<Ops::ExternalFunction>("ExtFunction"),
  };
  return mCoreSpecialRTokens;
}

const std::vector<Decl::TypeProducer<IUnaryOp>>& Decl::ListUnaryOps() {
  using P = TypeProducer<IUnaryOp>;
  // "+" and "-" are listed among the binary operators too. The name alone does not tell them
  // apart; Tokenize does so by the token classes allowed at that position.
  static const std::vector<P> mCoreUOps = {
      P::New<Logic::Not>("!"),
      P::New<Ops::SumUOp>("+"),
      P::New<Ops::SubUOp>("-"),
  };
  return mCoreUOps;
}

const std::vector<Decl::TypeProducer<IBinaryOp>>& Decl::ListBinaryOps() {
  using P = TypeProducer<IBinaryOp>;
  // The order here says nothing about how tightly an operator binds; CompileBlock asks each
  // operator object for its Priority.
  static const std::vector<P> mCoreBinOps = {
      P::New<Logic::And>("&&"),
      P::New<Logic::Or>("||"),
      P::New<Ops::GreaterOp>(">"),
      P::New<Ops::LessOp>("<"),
      P::New<Ops::AssignOp>("="),
      P::New<Ops::GreaterOrEqualOp>(">="),
      P::New<Ops::LessOrEqualOp>("<="),
      P::New<Ops::EqualOp>("=="),
      P::New<Ops::UnequalOp>("!="),
      P::New<Ops::SumOp>("+"),
      P::New<Ops::SubOp>("-"),
      P::New<Ops::MultOp>("*"),
      P::New<Ops::DivOp>("/"),
      P::New<Ops::PowerOp>("^"),
      P::New<Ops::DivModulusOp>("%"),
  };
  return mCoreBinOps;
}

const std::vector<Decl::TypeProducer<IFunction>>& Decl::ListFunctions() {
  using P = TypeProducer<IFunction>;
  // The strings are the spellings the matchers receive, and may differ from the class names, as
  // "log10" does from Logarifm10. Argument counts are not listed here: CompileBlock takes them
  // from ArgsNumber and refuses a call with any other number.
  static const std::vector<P> mCoreFunctions = {
      P::New<Ops::If>("if"),           P::New<Logic::Equal>("equal"),   P::New<Ops::Max>("max"),
      P::New<Ops::Min>("min"),         P::New<Ops::Abs>("abs"),         P::New<Ops::Sin>("sin"),
      P::New<Ops::ASin>("asin"),       P::New<Ops::SinH>("sinh"),       P::New<Ops::Cos>("cos"),
      P::New<Ops::ACos>("acos"),       P::New<Ops::CosH>("cosh"),       P::New<Ops::Tan>("tan"),
      P::New<Ops::ATan>("atan"),       P::New<Ops::TanH>("tanh"),       P::New<Ops::Logarifm>("log"),
      P::New<Ops::Logarifm10>("log10"), P::New<Ops::LogarifmN>("logN"), P::New<Ops::Exp>("exp"),
      P::New<Ops::Sqrt>("sqrt"),       P::New<Ops::Sign>("sign"),       P::New<Ops::IsBit>("isBit"),
      P::New<Ops::SetBit>("setBit"),   P::New<Ops::ClearBit>("clearBit"), P::New<Ops::BitsCount>("bitsCount"),
      P::New<Ops::GetBitNum>("getBitNum"), P::New<Ops::ClearBitNum>("clearBitNum"),
  };
  return mCoreFunctions;
}

Ref<IConstant> Decl::NewConstant(Ref<IValue> value) { return MakeRef<Ops::Constant>(std::move(value)); }
// Returns the same interface as NewVariable and also takes just a name, so the compiler will not
// notice if the two are confused. The objects belong to different classes, listed as "ExtVariable"
// and "Variable".
Ref<IConstant> Decl::NewExtConstant(std::string name) { return MakeRef<Ops::ExternalConstant>(std::move(name)); }
Ref<IFunction> Decl::NewExtFunction(std::string name, TypeList types) {
  return MakeRef<Ops::ExternalFunction>(std::move(name), std::move(types));
}
Ref<IConstant> Decl::NewVariable(std::string name) { return MakeRef<Ops::Variable>(std::move(name)); }
// CompileBlock passes the number of parts between the square brackets that gave tokens, so zero is
// an ordinary length.
Ref<IConstant> Decl::NewArray(int32_t length) { return MakeRef<Ops::Array>(length); }
Ref<IRunTimeToken> Decl::NewTypeProperty(int32_t propId) { return MakeRef<Ops::TypeProperty>(propId); }
// Returned as a plain run-time token, though CompileBlock casts tokens of class TypeFunction back
// to IFunction to read their argument count.
Ref<IRunTimeToken> Decl::NewTypeFunction(int32_t funcId, TypeList types) {
  return MakeRef<Ops::TypeFunction>(funcId, std::move(types));
}
Ref<IRunTimeToken> Decl::NewDotOp() { return MakeRef<Ops::DotOp>(); }
// CompileBlock writes a new one between two statements; the semicolon token from the text itself
// does not enter the postfix list.
Ref<IRunTimeToken> Decl::NewSemicolonOp() { return MakeRef<Ops::SemicolonOp>(); }

}  // namespace Quill::Core
