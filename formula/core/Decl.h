#pragma once

// The vocabulary of the formula language in one place: types, value kinds,
// operators, built-in functions and the special run-time tokens, in the
// order that numbers them in the stored form (changing an order or a list
// breaks every stored expression), and the factories of the run-time tokens
// that carry data.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "formula/core/RefObject.h"
#include "formula/core/Values.h"

namespace Quill::Core {

class ExpressionContext;
class Stack;
class IExternalContext;

enum class TokenClassType : int32_t {
  Literal = 0,
  Constant = 1,
  Function = 2,
  UnaryOp = 3,
  BinaryOp = 4,
  DotOp = 5,
  TypeProperty = 6,
  TypeFunction = 7,
  OpenBracket = 8,
  CloseBracket = 9,
  OpenSquareBracket = 10,
  CloseSquareBracket = 11,
  Coma = 12,
  Semicolon = 13,
  Finish = 14,
  COUNT = 15,
};
std::string_view ToString(TokenClassType type);

// A higher value binds tighter.
enum class Priority : int32_t {
  Assignment = 0,
  LogicalOr = 1,
  LogicalAnd = 2,
  Equality = 3,
  Relational = 4,
  Additive = 5,
  Multiplicative = 6,
  Power = 7,
  Dot = 8,
};

// Tokens are counted like values (RefObject); the interfaces reach the
// count through AddRef and Release.
class IToken {
 public:
  virtual ~IToken() = default;
  virtual TokenClassType ClassType() const = 0;
  virtual void AddRef() const = 0;
  virtual void Release() const = 0;
};

class IRunTimeToken : public IToken, public ISerializable {
 public:
  // Takes the token's operands from the stack and gives its result, or
  // nothing (then nothing is pushed).
  virtual Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) = 0;
};

class IUnaryOp : public IRunTimeToken {};
class IConstant : public IRunTimeToken {};

class IBinaryOp : public IRunTimeToken {
 public:
  virtual Core::Priority Priority() const = 0;
};

class IExternalConstant : public IConstant {
 public:
  virtual const std::string& ExternalName() const = 0;
};

class IFunction : public IRunTimeToken {
 public:
  // The number of arguments the function takes from the stack.
  virtual int32_t ArgsNumber() const = 0;
};

class ITypeProperty : public IConstant {};
class ITypeFunction : public IFunction {};

// The counting of a token class: one RefObject beside the token interface.
// The interface comes first, so that the evaluation's calls through it need
// no adjustment of the object's address.
template <class TInterface>
class TokenImpl : public TInterface, public RefObject {
 public:
  void AddRef() const final { RefObject::AddRef(); }
  void Release() const final { RefObject::Release(); }

 protected:
  TokenImpl() : RefObject(Tag::Token) {}
};

// ---------------------------------------------------------------------------

template <class TIType>
class ITypeProducer {
 public:
  virtual ~ITypeProducer() = default;
  virtual const std::string& Name() const = 0;
  // The class of the produced objects: the key of the stored numbering.
  virtual std::type_index Type() const = 0;
  virtual const std::function<Ref<TIType>()>& Ctor() const = 0;
};

class Decl {
 public:
  template <class TIType>
  class TypeProducer final : public ITypeProducer<TIType> {
   public:
    TypeProducer(std::string name, std::type_index type, std::function<Ref<TIType>()> producer)
        : mName(std::move(name)), mType(type), mProducer(std::move(producer)) {}

    // A producer of T made with its constructor without arguments.
    template <class T>
    static TypeProducer New(std::string name) {
      static_assert(std::is_base_of_v<TIType, T>, "T must derive from the produced interface");
      return TypeProducer(std::move(name), typeid(T), [] { return Ref<TIType>::Adopt(new T()); });
    }
    // The same with a making function of its own.
    template <class T>
    static TypeProducer New(std::string name, std::function<Ref<TIType>()> producer) {
      return TypeProducer(std::move(name), typeid(T), std::move(producer));
    }

    const std::string& Name() const override { return mName; }
    std::type_index Type() const override { return mType; }
    const std::function<Ref<TIType>()>& Ctor() const override { return mProducer; }

   private:
    std::string mName;
    std::type_index mType;
    std::function<Ref<TIType>()> mProducer;
  };

  static std::span<IType* const> ListTypes();
  static const std::vector<TypeProducer<IValue>>& ListValues();
  static const std::vector<TypeProducer<IRunTimeToken>>& ListSpecialTokens();
  static const std::vector<TypeProducer<IUnaryOp>>& ListUnaryOps();
  static const std::vector<TypeProducer<IBinaryOp>>& ListBinaryOps();
  static const std::vector<TypeProducer<IFunction>>& ListFunctions();

  static Ref<IConstant> NewConstant(Ref<IValue> value);
  static Ref<IConstant> NewExtConstant(std::string name);
  static Ref<IFunction> NewExtFunction(std::string name, TypeList types);
  static Ref<IConstant> NewVariable(std::string name);
  static Ref<IConstant> NewArray(int32_t length);
  static Ref<IRunTimeToken> NewTypeProperty(int32_t propId);
  static Ref<IRunTimeToken> NewTypeFunction(int32_t funcId, TypeList types);
  static Ref<IRunTimeToken> NewDotOp();
  static Ref<IRunTimeToken> NewSemicolonOp();
};

}  // namespace Quill::Core
