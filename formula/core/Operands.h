#pragma once

// The tokens that bring values onto the stack and give a formula its
// structure: constants, variables, array literals, outside constants and
// functions, member access with the dot and the statement separator.

#include <cstdint>
#include <string>
#include <vector>

#include "formula/core/Decl.h"
#include "formula/core/Expression.h"
#include "formula/core/Functions.h"

namespace Quill::Core::CommonOperations {

class Constant final : public TokenImpl<IConstant> {
 public:
  Constant() = default;
  explicit Constant(Ref<IValue> value) : mValue(std::move(value)) {}
  // The same value object at every evaluation.
  Ref<IValue> Evaluate(ExpressionContext&, Stack&, IExternalContext*) override { return mValue; }
  TokenClassType ClassType() const override { return TokenClassType::Constant; }
  void Serialize(ISerializer& serializer) override;
  const Ref<IValue>& Value() const { return mValue; }

 private:
  Ref<IValue> mValue;
};

class Variable final : public TokenImpl<IConstant> {
 public:
  Variable() = default;
  explicit Variable(std::string name) : mName(std::move(name)) {}
  // A new variable value bound to the expression's context.
  Ref<IValue> Evaluate(ExpressionContext& context, Stack&, IExternalContext*) override {
    return Values::Var(mName, context);
  }
  TokenClassType ClassType() const override { return TokenClassType::Constant; }
  void Serialize(ISerializer& serializer) override;
  const std::string& Name() const { return mName; }

 private:
  std::string mName;
};

// An array literal: gathers its length of values, the deepest first.
class Array final : public TokenImpl<IConstant> {
 public:
  Array() = default;
  explicit Array(int32_t length) : mLength(length) {}
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  TokenClassType ClassType() const override { return TokenClassType::Constant; }
  void Serialize(ISerializer& serializer) override;
  int32_t Length() const { return mLength; }

 private:
  int32_t mLength = 0;
};

class ExternalConstant final : public TokenImpl<IExternalConstant> {
 public:
  ExternalConstant() = default;
  explicit ExternalConstant(std::string name) : mExternalName(std::move(name)) {}
  const std::string& ExternalName() const override { return mExternalName; }
  // What the context's entry point gives for no arguments; NaV when the
  // context does not offer the name.
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  TokenClassType ClassType() const override { return TokenClassType::Constant; }
  void Serialize(ISerializer& serializer) override;

 private:
  std::string mExternalName;
};

class ExternalFunction final : public BaseFunction {
 public:
  ExternalFunction() = default;
  ExternalFunction(std::string name, TypeList arguments);
  using BaseFunction::Evaluate;
  const std::string& ExternalName() const { return mExternalName; }
  const OverloadTable* PossibleOverloads() const override { return &mTypes; }
  bool SetPossibleOverloads(OverloadTable table) override;
  void Reset() override;
  Ref<IValue> Evaluate(int32_t overloadId, IExternalContext* externalContext, ValueSpan args) override;

 protected:
  void SerializeFields(ISerializer& serializer) override;

 private:
  std::string mExternalName;
  OverloadTable mTypes;
};

class TypeProperty;
class TypeFunction;

// What a member token pushes: the value that stands for the token on the
// dot's right side. Each token keeps one and pushes it at every
// evaluation, so a member access allocates nothing but its result.
class TypePropertyValue final : public IValue {
 public:
  explicit TypePropertyValue(int32_t propertyId) : IValue(Tag::TypeProperty), mPropertyId(propertyId) {}
  int32_t PropertyId() const { return mPropertyId; }

  IType* Type() const override { return TypePropertyType::Instance; }
  PlainValue Value() const override { return PlainValue::Object(this); }
  IValue* Dereference() override { return this; }
  bool Equals(const IValue* other) const override;
  void AppendText(std::string& out, int32_t depth) const override;
  void Serialize(ISerializer& serializer) override;

 private:
  friend class TypeProperty;
  int32_t mPropertyId;
};

class TypeFunctionValue final : public IValue {
 public:
  TypeFunctionValue(TypeFunction* token, int32_t funcId) : IValue(Tag::TypeFunction), mToken(token), mFuncId(funcId) {}
  int32_t FunctionId() const { return mFuncId; }
  // The token, or nothing once it is gone.
  TypeFunction* Token() const { return mToken; }

  IType* Type() const override { return TypeFunctionType::Instance; }
  PlainValue Value() const override { return PlainValue::Object(this); }
  IValue* Dereference() override { return this; }
  bool Equals(const IValue* other) const override;
  // "TypeFunction#" and the function id.
  void AppendText(std::string& out, int32_t depth) const override;
  void Serialize(ISerializer& serializer) override;

 private:
  friend class TypeFunction;
  TypeFunction* mToken;
  int32_t mFuncId;
};

class TypeProperty final : public TokenImpl<ITypeProperty> {
 public:
  TypeProperty() : TypeProperty(0) {}
  explicit TypeProperty(int32_t propId);
  int32_t PropertyId() const { return mPropertyId; }
  Ref<IValue> Evaluate(ExpressionContext&, Stack&, IExternalContext*) override { return mValue; }
  TokenClassType ClassType() const override { return TokenClassType::TypeProperty; }
  void Serialize(ISerializer& serializer) override;

 private:
  int32_t mPropertyId;
  Ref<IValue> mValue;
};

class TypeFunction final : public BaseFunctionOf<ITypeFunction> {
 public:
  TypeFunction();
  TypeFunction(int32_t funcId, TypeList types);
  ~TypeFunction() override;
  using BaseFunctionOf<ITypeFunction>::Evaluate;

  int32_t FunctionId() const { return mFuncId; }
  // The cast arguments of the last evaluation that matched, or nothing.
  const ValueList* Arguments() const { return mArgumentsPresent ? &mArgs : nullptr; }
  // Every value the token's scratch arrays hold.
  void CollectHeldValues(std::vector<IValue*>& out) const;

  const OverloadTable* PossibleOverloads() const override { return &mTypes; }
  bool SetPossibleOverloads(OverloadTable table) override;
  void Reset() override;
  TokenClassType ClassType() const override { return TokenClassType::TypeFunction; }
  // Keeps the arguments and gives the token's value.
  Ref<IValue> Evaluate(int32_t overloadId, IExternalContext* externalContext, ValueSpan args) override;

 protected:
  void SerializeFields(ISerializer& serializer) override;
  bool KeepsArguments() const override { return true; }

 private:
  int32_t mFuncId = 0;
  OverloadTable mTypes;
  bool mArgumentsPresent = false;
  Ref<TypeFunctionValue> mValue;
};

// The member on the right applied to the value on the left, looked up in
// that value's type at evaluation time.
class DotOp final : public TokenImpl<IBinaryOp> {
 public:
  Core::Priority Priority() const override { return Core::Priority::Dot; }
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  TokenClassType ClassType() const override { return TokenClassType::DotOp; }
  void Serialize(ISerializer&) override {}
};

// Ends a statement: drops its value; when values remain, drops them all
// and gives NaV.
class SemicolonOp final : public TokenImpl<IRunTimeToken> {
 public:
  Ref<IValue> Evaluate(ExpressionContext& context, Stack& stack, IExternalContext* externalContext) override;
  TokenClassType ClassType() const override { return TokenClassType::Semicolon; }
  void Serialize(ISerializer&) override {}
};

}  // namespace Quill::Core::CommonOperations
