#pragma once

// The value kinds of the formula language and the types that describe them:
// booleans, 32-bit integers, reals, strings, arrays, variables and the two
// absent markers NaV and NaT, with the implicit conversions that operations
// match their operands by, and the registries Values and Types.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/core/RefObject.h"

namespace Quill::Serialization {
class ISerializer;
}

namespace Quill::Core {

using Serialization::ISerializer;

class IValue;
class IType;
class ExpressionContext;

using ValueList = std::vector<Ref<IValue>>;
using ValueSpan = std::span<const Ref<IValue>>;
using TypeList = std::vector<IType*>;

// One operation both writes and reads an object's fields; the serializer
// says which.
class ISerializable {
 public:
  virtual ~ISerializable() = default;
  virtual void Serialize(ISerializer& serializer) = 0;
};

// The plain value a formula value holds, as the evaluation sees it. The
// string and array pointers borrow from the value that gave them.
struct PlainValue {
  enum class Kind : uint8_t { None, Bool, Int, Real, String, Array, Object };
  Kind kind = Kind::None;
  union {
    bool b;
    int32_t i;
    double d;
    const std::string* s;
    const ValueList* a;
    const void* o;
  };
  constexpr PlainValue() : i(0) {}
  static constexpr PlainValue Bool(bool v) {
    PlainValue p;
    p.kind = Kind::Bool;
    p.b = v;
    return p;
  }
  static constexpr PlainValue Int(int32_t v) {
    PlainValue p;
    p.kind = Kind::Int;
    p.i = v;
    return p;
  }
  static constexpr PlainValue Real(double v) {
    PlainValue p;
    p.kind = Kind::Real;
    p.d = v;
    return p;
  }
  static PlainValue String(const std::string* v) {
    PlainValue p;
    p.kind = Kind::String;
    p.s = v;
    return p;
  }
  static PlainValue Array(const ValueList* v) {
    PlainValue p;
    p.kind = Kind::Array;
    p.a = v;
    return p;
  }
  static PlainValue Object(const void* v) {
    PlainValue p;
    p.kind = Kind::Object;
    p.o = v;
    return p;
  }
  bool IsNone() const { return kind == Kind::None; }

  // The equality of plain values held as general objects: the same kind and
  // the same value; two NaN reals are equal, arrays and other objects are
  // equal only to themselves, and nothing equals nothing.
  friend bool operator==(const PlainValue& x, const PlainValue& y);
};

// Describes a kind of values. A type's identity is its instance.
class IType : public ISerializable {
 public:
  // Whether a value of `type` is accepted where this type is expected,
  // without conversion.
  virtual bool CompareType(const IType* type) const = 0;
  // The value as this type (the same object or a new converted value), or
  // nothing. `value` is present.
  virtual Ref<IValue> CastFrom(IValue* value) const = 0;
  virtual const std::vector<std::string>* Properties() const = 0;
  virtual const std::vector<std::string>* Functions() const = 0;
  // The argument types of function `funcId`, or nothing.
  virtual const TypeList* FunctionPrototype(int32_t funcId) const = 0;
  virtual Ref<IValue> InvokeProperty(IValue* self, int32_t propId) const = 0;
  virtual Ref<IValue> InvokeFunction(IValue* self, int32_t funcId, ValueSpan args) const = 0;
  // The type's text (log lines only).
  virtual std::string ToString() const = 0;
};

class IValue : public RefObject, public ISerializable {
 public:
  virtual IType* Type() const = 0;
  virtual PlainValue Value() const = 0;
  // What the value stands for: itself, or for a variable what it holds. The
  // result is borrowed from this value.
  virtual IValue* Dereference() = 0;
  virtual bool Equals(const IValue* other) const = 0;
  // Appends the value's text. `depth` counts the enclosing arrays.
  virtual void AppendText(std::string& out, int32_t depth) const = 0;

  std::string ToString() const;

  // Texts stop growing at these bounds (a value's text only reaches logs).
  static constexpr int32_t MaxTextDepth = 32;
  static constexpr size_t MaxTextLength = 16384;

 protected:
  using RefObject::RefObject;
};

// ---------------------------------------------------------------------------
// Types.

// The defaults of the types that do not override them: no members, NaV from
// the invocations, nothing stored.
class TypeDefaults : public IType {
 public:
  const std::vector<std::string>* Properties() const override { return nullptr; }
  const std::vector<std::string>* Functions() const override { return nullptr; }
  const TypeList* FunctionPrototype(int32_t) const override { return nullptr; }
  Ref<IValue> InvokeProperty(IValue* self, int32_t propId) const override;
  Ref<IValue> InvokeFunction(IValue* self, int32_t funcId, ValueSpan args) const override;
  void Serialize(ISerializer&) override {}

 protected:
  constexpr TypeDefaults() = default;
};

class NaT final : public TypeDefaults {
 public:
  constexpr NaT() = default;
  static IType* const Instance;
  bool CompareType(const IType* type) const override;
  Ref<IValue> CastFrom(IValue* value) const override;
  std::string ToString() const override { return "NaT"; }
};

// The base of the plain value types.
class ValueType : public TypeDefaults {
 protected:
  constexpr ValueType() = default;
};

class AnyType final : public ValueType {
 public:
  constexpr AnyType() = default;
  static IType* const Instance;
  bool CompareType(const IType* type) const override;
  Ref<IValue> CastFrom(IValue* value) const override;
  std::string ToString() const override { return "AnyType"; }
};

class BoolType final : public ValueType {
 public:
  constexpr BoolType() = default;
  static IType* const Instance;
  bool CompareType(const IType* type) const override;
  Ref<IValue> CastFrom(IValue* value) const override;
  std::string ToString() const override { return "BoolType"; }
};

class IntType final : public ValueType {
 public:
  constexpr IntType() = default;
  static IType* const Instance;
  bool CompareType(const IType* type) const override;
  Ref<IValue> CastFrom(IValue* value) const override;
  std::string ToString() const override { return "IntType"; }
};

class RealType final : public ValueType {
 public:
  constexpr RealType() = default;
  static IType* const Instance;
  bool CompareType(const IType* type) const override;
  Ref<IValue> CastFrom(IValue* value) const override;
  std::string ToString() const override { return "RealType"; }
};

class StringType final : public TypeDefaults {
 public:
  constexpr StringType() = default;
  static IType* const Instance;
  bool CompareType(const IType* type) const override;
  Ref<IValue> CastFrom(IValue* value) const override;
  const std::vector<std::string>* Properties() const override;
  const std::vector<std::string>* Functions() const override;
  const TypeList* FunctionPrototype(int32_t funcId) const override;
  Ref<IValue> InvokeProperty(IValue* self, int32_t propId) const override;
  Ref<IValue> InvokeFunction(IValue* self, int32_t funcId, ValueSpan args) const override;
  std::string ToString() const override { return "StringType"; }

  // String results longer than this many bytes (UTF-8) are refused (NaV):
  // repeated doubling must not exhaust memory.
  static constexpr size_t MaxResultLength = 65536;
};

class ArrayType final : public TypeDefaults {
 public:
  constexpr ArrayType() = default;
  static IType* const Instance;
  bool CompareType(const IType* type) const override;
  Ref<IValue> CastFrom(IValue* value) const override;
  const std::vector<std::string>* Properties() const override;
  const std::vector<std::string>* Functions() const override;
  const TypeList* FunctionPrototype(int32_t funcId) const override;
  Ref<IValue> InvokeProperty(IValue* self, int32_t propId) const override;
  Ref<IValue> InvokeFunction(IValue* self, int32_t funcId, ValueSpan args) const override;
  std::string ToString() const override { return "ArrayType"; }
};

class VarType final : public ValueType {
 public:
  constexpr explicit VarType(IType* innerType) : mInnerType(innerType) {}
  static IType* const AnyVar;
  IType* InnerType() const { return mInnerType; }
  bool CompareType(const IType* type) const override;
  Ref<IValue> CastFrom(IValue* value) const override;
  void Serialize(ISerializer& serializer) override;
  std::string ToString() const override { return "VarType"; }

 private:
  IType* mInnerType;
};

class TypePropertyType final : public TypeDefaults {
 public:
  constexpr TypePropertyType() = default;
  static IType* const Instance;
  bool CompareType(const IType* type) const override { return type == this; }
  Ref<IValue> CastFrom(IValue* value) const override;
  std::string ToString() const override { return "TypePropertyType"; }
};

class TypeFunctionType final : public TypeDefaults {
 public:
  constexpr TypeFunctionType() = default;
  static IType* const Instance;
  bool CompareType(const IType* type) const override { return type == this; }
  Ref<IValue> CastFrom(IValue* value) const override;
  std::string ToString() const override { return "TypeFunctionType"; }
};

struct Types {
  static IType* const NaT;
  static IType* const Any;
  static IType* const Bool;
  static IType* const Int;
  static IType* const Real;
  static IType* const String;
  static IType* const Array;
};

// ---------------------------------------------------------------------------
// Values.

// The base of the values that hold one plain value.
template <class T>
class ValueInstance : public IValue {
 public:
  const T& Get() const { return mValue; }
  void Refresh(T value) { mValue = std::move(value); }

 protected:
  constexpr ValueInstance(Tag tag, T value) : IValue(tag), mValue(std::move(value)) {}
  constexpr ValueInstance(Tag tag, T value, ImmortalTag) : IValue(tag, ImmortalTag{}), mValue(std::move(value)) {}

  T mValue;
};

class BoolValue final : public ValueInstance<bool> {
 public:
  BoolValue() : BoolValue(false) {}
  explicit BoolValue(bool value) : ValueInstance(Tag::Bool, value) {}
  constexpr BoolValue(bool value, ImmortalTag) : ValueInstance(Tag::Bool, value, ImmortalTag{}) {}
  static IValue* const False;
  static IValue* const True;

  IType* Type() const override { return Types::Bool; }
  PlainValue Value() const override { return PlainValue::Bool(mValue); }
  IValue* Dereference() override { return this; }
  bool Equals(const IValue* other) const override;
  void AppendText(std::string& out, int32_t depth) const override;
  void Serialize(ISerializer& serializer) override;

  friend union Immortal<BoolValue>;
};

class IntValue final : public ValueInstance<int32_t> {
 public:
  IntValue() : IntValue(0) {}
  explicit IntValue(int32_t value) : ValueInstance(Tag::Int, value) {}
  IType* Type() const override { return Types::Int; }
  PlainValue Value() const override { return PlainValue::Int(mValue); }
  IValue* Dereference() override { return this; }
  bool Equals(const IValue* other) const override;
  void AppendText(std::string& out, int32_t depth) const override;
  void Serialize(ISerializer& serializer) override;
};

class RealValue final : public ValueInstance<double> {
 public:
  RealValue() : RealValue(0.0) {}
  explicit RealValue(double value) : ValueInstance(Tag::Real, value) {}
  IType* Type() const override { return Types::Real; }
  PlainValue Value() const override { return PlainValue::Real(mValue); }
  IValue* Dereference() override { return this; }
  bool Equals(const IValue* other) const override;
  void AppendText(std::string& out, int32_t depth) const override;
  void Serialize(ISerializer& serializer) override;
};

class ArrayValue final : public ValueInstance<ValueList> {
 public:
  ArrayValue() : ValueInstance(Tag::Array, ValueList()) {}
  explicit ArrayValue(ValueList values) : ValueInstance(Tag::Array, std::move(values)) {}
  const ValueList& Array() const { return mValue; }

  IType* Type() const override { return Types::Array; }
  PlainValue Value() const override { return PlainValue::Array(&mValue); }
  IValue* Dereference() override { return this; }
  // Element by element; an absent element equals only an absent one.
  bool Equals(const IValue* other) const override;
  void AppendText(std::string& out, int32_t depth) const override;
  void Serialize(ISerializer& serializer) override;

  // Stored arrays nest at most this deep.
  static constexpr int32_t MaxStoredDepth = 64;
};

class StringValue final : public IValue {
 public:
  StringValue() : IValue(Tag::String) {}
  explicit StringValue(std::optional<std::string> value) : IValue(Tag::String), mString(std::move(value)) {}
  const std::optional<std::string>& String() const { return mString; }

  IType* Type() const override { return Types::String; }
  PlainValue Value() const override { return mString ? PlainValue::String(&*mString) : PlainValue(); }
  IValue* Dereference() override { return this; }
  bool Equals(const IValue* other) const override;
  void AppendText(std::string& out, int32_t depth) const override;
  void Serialize(ISerializer& serializer) override;

 private:
  std::optional<std::string> mString;
};

// A variable of one evaluation: its name as written (with its leading "@"),
// its value and the context that owns it. Copied by value.
struct VarBox {
  std::string Name;
  Ref<IValue> Value;
  ExpressionContext* Context = nullptr;
};

class VarValue final : public IValue {
 public:
  // The empty record of a variable read from stored data: it holds NaV.
  VarValue();
  VarValue(std::string_view name, ExpressionContext& context);

  const VarBox& Box() const { return mVariable; }
  IValue* Var() const { return mVariable.Value.Get(); }
  // Assignment: a variable never holds another variable. Writes this
  // record and the context's, when `context` is the one that owns the
  // variable; a variable of another context is left as it is.
  void SetVar(IValue* value, ExpressionContext& context);

  IType* Type() const override { return mVariable.Value->Type(); }
  PlainValue Value() const override { return mVariable.Value->Value(); }
  IValue* Dereference() override { return mVariable.Value->Dereference(); }
  bool Equals(const IValue* other) const override { return mVariable.Value->Equals(other); }
  void AppendText(std::string& out, int32_t depth) const override;
  void Serialize(ISerializer& serializer) override;

 private:
  VarBox mVariable;
};

class NaV final : public IValue {
 public:
  constexpr NaV() : IValue(Tag::NaV, ImmortalTag{}) {}
  static IValue* const Instance;

  IType* Type() const override { return NaT::Instance; }
  PlainValue Value() const override { return PlainValue(); }
  IValue* Dereference() override { return this; }
  bool Equals(const IValue* other) const override;
  void AppendText(std::string& out, int32_t depth) const override;
  void Serialize(ISerializer& serializer) override;
};

struct Values {
  static IValue* const NaV;
  static IValue* const False;
  static IValue* const True;

  static Ref<IValue> Bool(bool value) { return Ref<IValue>::Adopt(value ? True : False); }
  static Ref<IValue> Int(int32_t value) { return Ref<IValue>::Adopt(new IntValue(value)); }
  static Ref<IValue> Real(double value) { return Ref<IValue>::Adopt(new RealValue(value)); }
  static Ref<IValue> String(std::optional<std::string> value) {
    return Ref<IValue>::Adopt(new StringValue(std::move(value)));
  }
  static Ref<IValue> Array(ValueList values) { return Ref<IValue>::Adopt(new ArrayValue(std::move(values))); }
  static Ref<IValue> Var(std::string_view name, ExpressionContext& context) {
    return Ref<IValue>::Adopt(new VarValue(name, context));
  }
  static Ref<IValue> NaVRef() { return Ref<IValue>::Adopt(NaV); }
};

// Whether `target` can be reached from `root` through array elements,
// variables and member-function arguments.
bool Reaches(IValue* root, const IValue* target);

}  // namespace Quill::Core
