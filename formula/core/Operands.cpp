/*
 * Evaluates and stores the tokens that put operands on the stack, and carries out member access
 * and the end of a statement. A member function call takes two steps: its token matches the
 * arguments, keeps them in its scratch array and pushes a value that points back to the token, and
 * the dot then reads the arguments through that pointer. The member token therefore has to be
 * evaluated before its dot. Reaches follows the same links to find whether one value holds
 * another.
 */
#include "formula/core/Operands.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "core/Exceptions.h"
#include "core/NumberText.h"
#include "formula/core/Casts.h"
#include "formula/core/ISerializer.h"

namespace Quill::Core {

// Depth-first search with its own work list, so deeply nested arrays do not deepen the call stack.
// A root that is itself the target counts as reached; null entries, such as absent array elements,
// are skipped.
bool Reaches(IValue* root, const IValue* target) {
  std::vector<IValue*> work{root};
  std::unordered_set<const IValue*> seen;
  while (!work.empty()) {
    IValue* value = work.back();
    work.pop_back();
    if (value == nullptr) continue;
    if (value == target) return true;
    switch (value->ObjectTag()) {
      case RefObject::Tag::Var:
        work.push_back(static_cast<VarValue*>(value)->Var());
        break;
      case RefObject::Tag::Array:
        // An array is expanded once, so one shared by several parents costs a single pass and a
        // loop through arrays ends.
        if (seen.insert(value).second) {
          for (const Ref<IValue>& element : static_cast<ArrayValue*>(value)->Array()) work.push_back(element.Get());
        }
        break;
      case RefObject::Tag::TypeFunction:
        if (seen.insert(value).second) {
          if (const auto* token = static_cast<CommonOperations::TypeFunctionValue*>(value)->Token()) {
            token->CollectHeldValues(work);
          }
        }
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace Quill::Core

namespace Quill::Core::CommonOperations {

namespace {

// A writer always stores the name as present; a reader turns an absent one into an empty name.
void AddName(ISerializer& serializer, std::string& name) {
  std::optional<std::string> stored;
  if (serializer.IsWriter()) stored = name;
  serializer.Add(stored);
  if (!serializer.IsWriter()) name = stored.value_or(std::string());
}

}  // namespace

void Constant::Serialize(ISerializer& serializer) { serializer.AddValue(mValue); }

void Variable::Serialize(ISerializer& serializer) { AddName(serializer, mName); }

Ref<IValue> Array::Evaluate(ExpressionContext&, Stack& stack, IExternalContext*) {
  // The constructor accepts any length, and a negative one cast to size_t would ask for a huge
  // array.
  if (mLength < 0) throw Shared::InvalidOperationException("Array token of negative length " + std::to_string(mLength));
  // Filled from the back: after pushes of 1, 2, 3 and a length of 3, the top value 3 goes to index
  // 2 and 1 to index 0.
  ValueList elements(static_cast<size_t>(mLength));
  // The deepest value becomes the first element; when the stack runs out
  // the first elements stay absent.
  for (size_t k = elements.size(); k-- > 0;) elements[k] = stack.Pop();
  return Values::Array(std::move(elements));
}

void Array::Serialize(ISerializer& serializer) {
  serializer.Add(mLength);
  // Every gathered value comes from an earlier token.
  if (!serializer.IsWriter() && (mLength < 0 || mLength > serializer.TokensBefore())) {
    throw Shared::InvalidDataException("Array token of " + std::to_string(mLength) + " elements exceeds the data");
  }
}

Ref<IValue> ExternalConstant::Evaluate(ExpressionContext&, Stack&, IExternalContext* externalContext) {
  if (externalContext == nullptr) throw Shared::NullReferenceException("No outside context for '" + mExternalName + "'");
  const EntryPointFunction* entry = externalContext->EntryPoint(mExternalName);
  if (entry == nullptr || !*entry) return Values::NaVRef();
  return (*entry)(ValueSpan());
}

void ExternalConstant::Serialize(ISerializer& serializer) { AddName(serializer, mExternalName); }

ExternalFunction::ExternalFunction(std::string name, TypeList arguments)
    : mExternalName(std::move(name)), mTypes{std::move(arguments)} {
  // Init sizes the scratch arrays from mTypes, so it runs after the members are set. In a base
  // constructor the virtual PossibleOverloads would not reach this class's table.
  Init();
}

bool ExternalFunction::SetPossibleOverloads(OverloadTable table) {
  mTypes = std::move(table);
  return true;
}

void ExternalFunction::Reset() {
  mExternalName.clear();
  mTypes.clear();
  BaseFunction::Reset();
}

// The entry point gets the cast arguments alone; the index of the matched overload is not passed
// on.
Ref<IValue> ExternalFunction::Evaluate(int32_t, IExternalContext* externalContext, ValueSpan args) {
  if (externalContext == nullptr) throw Shared::NullReferenceException("No outside context for '" + mExternalName + "'");
  const EntryPointFunction* entry = externalContext->EntryPoint(mExternalName);
  if (entry == nullptr || !*entry) return Values::NaVRef();
  return (*entry)(args);
}

void ExternalFunction::SerializeFields(ISerializer& serializer) { AddName(serializer, mExternalName); }

// ---------------------------------------------------------------------------

bool TypePropertyValue::Equals(const IValue* other) const {
  return other && other->ObjectTag() == Tag::TypeProperty &&
         static_cast<const TypePropertyValue*>(other)->mPropertyId == mPropertyId;
}
void TypePropertyValue::AppendText(std::string& out, int32_t) const {
  out += "TypeProperty#";
  Shared::Numeric::AppendInteger(out, mPropertyId);
}
void TypePropertyValue::Serialize(ISerializer& serializer) { serializer.Add(mPropertyId); }

bool TypeFunctionValue::Equals(const IValue* other) const {
  return other && other->ObjectTag() == Tag::TypeFunction &&
         static_cast<const TypeFunctionValue*>(other)->mFuncId == mFuncId;
}
void TypeFunctionValue::AppendText(std::string& out, int32_t) const {
  out += "TypeFunction#";
  Shared::Numeric::AppendInteger(out, mFuncId);
}
void TypeFunctionValue::Serialize(ISerializer& serializer) {
  if (mToken) mToken->Serialize(serializer);
}

TypeProperty::TypeProperty(int32_t propId)
    : mPropertyId(propId), mValue(Ref<IValue>::Adopt(new TypePropertyValue(propId))) {}

void TypeProperty::Serialize(ISerializer& serializer) {
  serializer.Add(mPropertyId);
  // The pushed value was created with the constructor's id and is reused, so it must follow an id
  // that was just read.
  static_cast<TypePropertyValue*>(mValue.Get())->mPropertyId = mPropertyId;
}

TypeFunction::TypeFunction() : mValue(MakeRef<TypeFunctionValue>(this, 0)) {}

TypeFunction::TypeFunction(int32_t funcId, TypeList types)
    : mFuncId(funcId), mTypes{std::move(types)}, mValue(MakeRef<TypeFunctionValue>(this, funcId)) {
  Init();
}

// The value is reference-counted and may outlive the token. Clearing its raw pointer lets Reaches,
// Serialize and the dot see that the token is gone.
TypeFunction::~TypeFunction() { mValue->mToken = nullptr; }

void TypeFunction::CollectHeldValues(std::vector<IValue*>& out) const {
  for (const Ref<IValue>& v : mArgs) out.push_back(v.Get());
  for (const Ref<IValue>& v : mCastArgs) out.push_back(v.Get());
}

bool TypeFunction::SetPossibleOverloads(OverloadTable table) {
  mTypes = std::move(table);
  return true;
}

void TypeFunction::Reset() {
  BaseFunctionOf<ITypeFunction>::Reset();
  mFuncId = 0;
  mValue->mFuncId = 0;
  mTypes.clear();
  mArgumentsPresent = false;
}

Ref<IValue> TypeFunction::Evaluate(int32_t, IExternalContext*, ValueSpan) {
  // The span needs no copying here: KeepsArguments leaves the same values in mArgs until the dot
  // reads them.
  mArgumentsPresent = true;
  return mValue;
}

void TypeFunction::SerializeFields(ISerializer& serializer) {
  serializer.Add(mFuncId);
  mValue->mFuncId = mFuncId;
}

// ---------------------------------------------------------------------------

Ref<IValue> DotOp::Evaluate(ExpressionContext&, Stack& stack, IExternalContext*) {
  Ref<IValue> self;
  Ref<IValue> member;
  if (!PopOperands(stack, self, member)) return Values::NaVRef();
  IValue* value = Casts::Deref(self.Get());
  IValue* m = Casts::Deref(member.Get());
  if (m->ObjectTag() == RefObject::Tag::TypeProperty) {
    return value->Type()->InvokeProperty(value, static_cast<TypePropertyValue*>(m)->PropertyId());
  }
  if (m->ObjectTag() == RefObject::Tag::TypeFunction) {
    const auto* function = static_cast<TypeFunctionValue*>(m);
    const TypeFunction* token = function->Token();
    // Arguments() is null until an evaluation has matched an overload. The values come from the
    // token, not the stack, because the member token has already popped them.
    if (token != nullptr && token->Arguments() != nullptr) {
      return value->Type()->InvokeFunction(value, function->FunctionId(), ValueSpan(*token->Arguments()));
    }
  }
  return Values::NaVRef();
}

Ref<IValue> SemicolonOp::Evaluate(ExpressionContext&, Stack& stack, IExternalContext*) {
  stack.Pop();
  // With one value on the stack the pop empties it and the result is an empty reference; with
  // three, two remain, are cleared, and NaV results.
  if (stack.Count() == 0) return {};
  stack.Clear();
  return Values::NaVRef();
}

}  // namespace Quill::Core::CommonOperations
