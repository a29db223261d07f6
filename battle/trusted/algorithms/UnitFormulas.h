#pragma once

// Trusted units as values of the formula language: the type whose 48
// properties and 14 functions formulas name after a dot, the value that
// stands for one unit through its provider, and the pooled evaluator a
// function context registers under "caster" or "target". The positions of
// the names are stored in compiled formulas: the order of both lists is part
// of the data format.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/common/abilitydata/FormulaEvaluators.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "formula/core/Values.h"

namespace Shared::Battle::Trusted {

class UnitType final : public Quill::Core::TypeDefaults {
 public:
  static constexpr int32_t PropertyCount = 48;
  static constexpr int32_t FunctionCount = 14;

  // The one shared instance.
  static UnitType* const Instance;

  constexpr UnitType() = default;

  // Registers the type with the formula factory when it is not yet, so that
  // stored formulas naming it can be read; its id (8 when it is the first
  // type added to the language's own).
  static int32_t EnsureRegistered();

  bool CompareType(const Quill::Core::IType* type) const override;
  Quill::Core::Ref<Quill::Core::IValue> CastFrom(Quill::Core::IValue* value) const override;
  const std::vector<std::string>* Properties() const override;
  const std::vector<std::string>* Functions() const override;
  // Null for an id outside 0 to 13.
  const Quill::Core::TypeList* FunctionPrototype(int32_t funcId) const override;
  Quill::Core::Ref<Quill::Core::IValue> InvokeProperty(Quill::Core::IValue* self, int32_t propId) const override;
  Quill::Core::Ref<Quill::Core::IValue> InvokeFunction(Quill::Core::IValue* self, int32_t funcId,
                                                       Quill::Core::ValueSpan args) const override;
  std::string ToString() const override { return "UnitType"; }
};

// A unit through a provider it does not own; the value reads the provider's
// current unit at every use.
class UnitValue final : public Quill::Core::IValue {
 public:
  UnitValue() : IValue(Tag::Other) {}
  explicit UnitValue(IUnitProvider* unitProvider) : IValue(Tag::Other), mUnitProvider(unitProvider) {}
  static Quill::Core::Ref<UnitValue> Create(IUnitProvider* unitProvider) {
    return Quill::Core::Ref<UnitValue>::Adopt(new UnitValue(unitProvider));
  }
  void Init(IUnitProvider* unitProvider) { mUnitProvider = unitProvider; }
  void Clear() { mUnitProvider = nullptr; }
  IUnitProvider* UnitProvider() const { return mUnitProvider; }
  // The provider's unit; null (logged) without a provider.
  IUnitImpl* Unit() const;

  Quill::Core::IType* Type() const override { return UnitType::Instance; }
  // The unit as a host object.
  Quill::Core::PlainValue Value() const override;
  IValue* Dereference() override { return this; }
  // Another unit value over a provider of the same unit id; without a
  // provider, only another without one.
  bool Equals(const IValue* other) const override;
  // "Unit[{id}]", or "Unit[null]".
  void AppendText(std::string& out, int32_t depth) const override;
  // Nothing is stored of a unit.
  void Serialize(Quill::Core::ISerializer&) override {}

 private:
  IUnitProvider* mUnitProvider = nullptr;
};

// Hands the same unit value to every evaluation: handing a unit to a
// formula allocates nothing.
class UnitEvaluator final : public Common::PooledEvaluator<UnitEvaluator> {
 public:
  UnitEvaluator() : mUnit(UnitValue::Create(nullptr)) {}
  static UnitEvaluator* Construct(IUnitProvider* unitProvider);
  void InitConstruct(IUnitProvider* unitProvider) { mUnit->Init(unitProvider); }
  Common::FormulaValue Evaluate() const { return Quill::Core::Ref<Quill::Core::IValue>(mUnit); }
  UnitValue* Value() const { return mUnit.Get(); }

 protected:
  void Collect() override { mUnit->Clear(); }

 private:
  Quill::Core::Ref<UnitValue> mUnit;
};

}  // namespace Shared::Battle::Trusted
