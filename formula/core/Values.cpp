/*
 * Supplies the formula language's shared type objects and constants, and carries out conversion,
 * member calls, comparison, log text and storage for its values. A value reports its type and
 * plain value; the type then shares it, builds a converted value or refuses it. Refusal has two
 * forms: a cast gives an empty Ref, while a member call that does not fit gives the NaV value.
 * Several checks compare types by address, so values must report the shared instances. A variable
 * reports the type and plain value of what it holds, so code here sees through it unless it tests
 * the object tag.
 */
#include "formula/core/Values.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/NumberText.h"
#include "core/diag/Diagnostics.h"
#include "core/text/StringBuilderInstance.h"
#include "core/text/Utf16.h"
#include "formula/core/Casts.h"
#include "formula/core/Expression.h"
#include "formula/core/ISerializer.h"

namespace Quill::Core {

// ---------------------------------------------------------------------------
// The shared instances: constant-initialised in dependency order (types,
// then the variable type over Any, then NaV and the booleans).

namespace {
// constinit makes the build fail if an instance needed code at start-up, so static initialisers
// elsewhere can use these objects whatever order they run in.
constinit NaT gNaT;
constinit AnyType gAny;
constinit BoolType gBool;
constinit IntType gInt;
constinit RealType gReal;
constinit StringType gString;
constinit ArrayType gArray;
constinit TypePropertyType gTypeProperty;
constinit TypeFunctionType gTypeFunction;
constinit VarType gAnyVar(&gAny);
// Values::Bool and Values::NaVRef wrap these with Adopt, the same call that takes over a freshly
// allocated value, so they have to be built as immortal.
constinit Immortal<NaV> gNaV;
constinit Immortal<BoolValue> gFalse(false, RefObject::ImmortalTag{});
constinit Immortal<BoolValue> gTrue(true, RefObject::ImmortalTag{});
}  // namespace

IType* const NaT::Instance = &gNaT;
IType* const AnyType::Instance = &gAny;
IType* const BoolType::Instance = &gBool;
IType* const IntType::Instance = &gInt;
IType* const RealType::Instance = &gReal;
IType* const StringType::Instance = &gString;
IType* const ArrayType::Instance = &gArray;
IType* const TypePropertyType::Instance = &gTypeProperty;
IType* const TypeFunctionType::Instance = &gTypeFunction;
IType* const VarType::AnyVar = &gAnyVar;

// These are the same addresses as the Instance members, so a test against Types::Int and one
// against IntType::Instance always agree.
IType* const Types::NaT = &gNaT;
IType* const Types::Any = &gAny;
IType* const Types::Bool = &gBool;
IType* const Types::Int = &gInt;
IType* const Types::Real = &gReal;
IType* const Types::String = &gString;
IType* const Types::Array = &gArray;

IValue* const NaV::Instance = &gNaV.value;
IValue* const BoolValue::False = &gFalse.value;
IValue* const BoolValue::True = &gTrue.value;
IValue* const Values::NaV = &gNaV.value;
IValue* const Values::False = &gFalse.value;
IValue* const Values::True = &gTrue.value;

// ---------------------------------------------------------------------------

bool operator==(const PlainValue& x, const PlainValue& y) {
  // No numeric conversion happens here: Int 1 and Real 1.0 are different.
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case PlainValue::Kind::None:
      return true;
    case PlainValue::Kind::Bool:
      return x.b == y.b;
    case PlainValue::Kind::Int:
      return x.i == y.i;
    case PlainValue::Kind::Real:
      return x.d == y.d || (std::isnan(x.d) && std::isnan(y.d));
    case PlainValue::Kind::String:
      // The pointer is followed unchecked. A null string never gets here as String, because
      // StringValue reports it as None.
      return *x.s == *y.s;
    case PlainValue::Kind::Array:
      // Compares the lists by address. Comparison by content is done in ArrayValue::Equals.
      return x.a == y.a;
    case PlainValue::Kind::Object:
      return x.o == y.o;
  }
  return false;
}

std::string IValue::ToString() const {
  auto sb = Shared::StringBuilderInstance::Scoped();
  // Depth 0 means no enclosing array; nested arrays count up from here to MaxTextDepth.
  AppendText(sb.SB(), 0);
  return sb.SB();
}

// ---------------------------------------------------------------------------
// Casts.

namespace Casts {

bool ToIntSlow(IValue* v, int32_t& out) {
  const PlainValue p = v->Value();
  if (v->Type() == Types::Int) {
    // A value that claims the Int type must also carry an Int; a mismatch is an error, not a
    // failed conversion.
    if (p.kind != PlainValue::Kind::Int) throw Shared::InvalidCastException();
    out = p.i;
    return true;
  }
  if (p.kind == PlainValue::Kind::Bool) {
    out = p.b ? 1 : 0;
    return true;
  }
  return false;
}

// Widens Bool and Int as well as taking Real: true gives 1.0 and 3 gives 3.0. A double holds any
// 32-bit integer exactly, so nothing is lost.
bool ToRealSlow(IValue* v, double& out) {
  const PlainValue p = v->Value();
  if (v->Type() == Types::Real) {
    if (p.kind != PlainValue::Kind::Real) throw Shared::InvalidCastException();
    out = p.d;
    return true;
  }
  if (p.kind == PlainValue::Kind::Bool) {
    out = p.b ? 1.0 : 0.0;
    return true;
  }
  if (p.kind == PlainValue::Kind::Int) {
    out = p.i;
    return true;
  }
  return false;
}

// Nothing converts to Bool, so Int 1 returns false.
bool ToBoolSlow(IValue* v, bool& out) {
  if (v->Type() != Types::Bool) return false;
  const PlainValue p = v->Value();
  if (p.kind != PlainValue::Kind::Bool) throw Shared::InvalidCastException();
  out = p.b;
  return true;
}

// On success `out` borrows the text from `v`, so it must not be used after `v` is released or
// changed.
bool ToStringSlow(IValue* v, const std::string*& out) {
  if (!Types::String->CompareType(v->Type())) return false;
  const PlainValue p = v->Value();
  // A null string is still of the String type: the cast succeeds with a null `out`, which callers
  // must tell apart from a false return.
  if (p.kind == PlainValue::Kind::None) {
    out = nullptr;
    return true;
  }
  if (p.kind != PlainValue::Kind::String) throw Shared::InvalidCastException();
  out = p.s;
  return true;
}

Ref<IValue> CastSlow(IType* type, IValue* v) { return type->CastFrom(v); }

}  // namespace Casts

// ---------------------------------------------------------------------------
// Types.

Ref<IValue> TypeDefaults::InvokeProperty(IValue*, int32_t) const { return Values::NaVRef(); }
Ref<IValue> TypeDefaults::InvokeFunction(IValue*, int32_t, ValueSpan) const { return Values::NaVRef(); }

bool NaT::CompareType(const IType* type) const { return type == Instance; }
Ref<IValue> NaT::CastFrom(IValue* value) const {
  return value->Type() == Instance ? Ref<IValue>::Share(value) : Ref<IValue>();
}

// Any refuses only NaT, so NaV does not match it here, yet the cast below passes NaV through
// unchanged.
bool AnyType::CompareType(const IType* type) const { return type != NaT::Instance; }
Ref<IValue> AnyType::CastFrom(IValue* value) const { return Ref<IValue>::Share(value); }

// The dynamic_cast accepts any BoolType object, while CastFrom accepts only values that report the
// shared instance.
bool BoolType::CompareType(const IType* type) const {
  return type == this || dynamic_cast<const BoolType*>(type) != nullptr;
}
Ref<IValue> BoolType::CastFrom(IValue* value) const {
  return value->Type() == Instance ? Ref<IValue>::Share(value) : Ref<IValue>();
}

bool IntType::CompareType(const IType* type) const {
  return type == this || dynamic_cast<const IntType*>(type) != nullptr;
}
Ref<IValue> IntType::CastFrom(IValue* value) const {
  // For a variable holding an Int this shares the variable itself, not the held value, so the
  // result may still carry the Var tag.
  if (value->Type() == Instance) return Ref<IValue>::Share(value);
  const PlainValue p = value->Value();
  if (p.kind == PlainValue::Kind::Bool) return Values::Int(p.b ? 1 : 0);
  return {};
}

bool RealType::CompareType(const IType* type) const {
  return type == this || dynamic_cast<const RealType*>(type) != nullptr;
}
Ref<IValue> RealType::CastFrom(IValue* value) const {
  if (value->Type() == Instance) return Ref<IValue>::Share(value);
  const PlainValue p = value->Value();
  if (p.kind == PlainValue::Kind::Bool) return Values::Real(p.b ? 1.0 : 0.0);
  // The Real case has already returned, so only Bool and Int lead to a new object.
  if (p.kind == PlainValue::Kind::Int) return Values::Real(p.i);
  return {};
}

bool StringType::CompareType(const IType* type) const {
  return type == this || dynamic_cast<const StringType*>(type) != nullptr;
}
Ref<IValue> StringType::CastFrom(IValue* value) const {
  // Goes by type alone, so a null string passes and stays null.
  return CompareType(value->Type()) ? Ref<IValue>::Share(value) : Ref<IValue>();
}

bool ArrayType::CompareType(const IType* type) const {
  return type == this || dynamic_cast<const ArrayType*>(type) != nullptr;
}
Ref<IValue> ArrayType::CastFrom(IValue* value) const {
  return value->Type() == Instance ? Ref<IValue>::Share(value) : Ref<IValue>();
}

// Two variable types match when their inner types do, so a variable over Any accepts one over Int,
// but not the reverse.
bool VarType::CompareType(const IType* type) const {
  const auto* other = dynamic_cast<const VarType*>(type);
  return other != nullptr && mInnerType->CompareType(other->mInnerType);
}
Ref<IValue> VarType::CastFrom(IValue* value) const {
  // The tag has to be tested because a variable's Type() is that of its content and never a
  // VarType.
  if (value == nullptr || value->ObjectTag() != RefObject::Tag::Var) return {};
  // Any is tested apart because its CompareType refuses NaT; without this a variable that holds
  // NaV could not be cast to AnyVar.
  if (mInnerType == AnyType::Instance || mInnerType->CompareType(value->Type())) return Ref<IValue>::Share(value);
  return {};
}
void VarType::Serialize(ISerializer& serializer) { serializer.AddType(mInnerType); }

Ref<IValue> TypePropertyType::CastFrom(IValue* value) const {
  return value != nullptr && value->Type() == this ? Ref<IValue>::Share(value) : Ref<IValue>();
}
Ref<IValue> TypeFunctionType::CastFrom(IValue* value) const {
  return value != nullptr && value->Type() == this ? Ref<IValue>::Share(value) : Ref<IValue>();
}

// ---------------------------------------------------------------------------
// Members of strings and arrays.

namespace {

// The reference points into `self`, not into the local `p`, so it lasts as long as the value keeps
// its text. A null string or NaV throws a null reference; other kinds throw an invalid cast.
const std::string& TextOf(IValue* self) {
  const PlainValue p = self->Value();
  if (p.kind == PlainValue::Kind::String) return *p.s;
  if (p.kind == PlainValue::Kind::None) throw Shared::NullReferenceException();
  throw Shared::InvalidCastException();
}

const ValueList& ArrayOf(IValue* self) {
  const PlainValue p = self->Value();
  if (p.kind == PlainValue::Kind::Array) return *p.a;
  if (p.kind == PlainValue::Kind::None) throw Shared::NullReferenceException();
  throw Shared::InvalidCastException();
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647, never a negative count.
int32_t CountOf(size_t n) { return n > size_t(INT32_MAX) ? INT32_MAX : int32_t(n); }

// Full case mapping of the root locale; nothing when the result is too long.
std::optional<std::string> ChangeCase(const std::string& text, bool upper) {
  const std::u16string src = Shared::Utf16::FromUtf8(text);
  if (src.empty()) return std::string();
  const int32_t srcLength = CountOf(src.size());
  // Case mapping can lengthen text, as "ß" becomes "SS", so 16 spare units cover small growth
  // without a second pass.
  std::u16string dst(src.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Must be reset on each pass, since ICU functions do nothing when handed a failed status.
    UErrorCode status = U_ZERO_ERROR;
    auto* out = reinterpret_cast<UChar*>(dst.data());
    const auto* in = reinterpret_cast<const UChar*>(src.data());
    const int32_t n = upper ? u_strToUpper(out, CountOf(dst.size()), in, srcLength, "", &status)
                            : u_strToLower(out, CountOf(dst.size()), in, srcLength, "", &status);
    // On overflow ICU returns the length it needs, so the second pass fits. A hundred "ß" start
    // with 116 units, need 200, and retry with 201, one being for the terminator.
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      // Checked before allocating. Each UTF-16 unit takes at least one byte in UTF-8, so a unit
      // count over the limit means the byte count is over it too.
      if (size_t(n) > StringType::MaxResultLength) return std::nullopt;
      dst.assign(size_t(n) + 1, u'\0');
      continue;
    }
    // A result that exactly fills the buffer only gives a warning about the missing terminator,
    // which is not a failure; the length comes from `n`.
    if (U_FAILURE(status)) throw Shared::InvalidOperationException("Case conversion failed");
    if (size_t(n) > StringType::MaxResultLength) return std::nullopt;
    dst.resize(size_t(n));
    std::string result = Shared::Utf16::ToUtf8(dst);
    // The limit is in bytes, and non-ASCII text takes more bytes than units, so it is tested again
    // after conversion.
    if (result.size() > StringType::MaxResultLength) return std::nullopt;
    return result;
  }
  throw Shared::InvalidOperationException("Case conversion failed");
}

// Passing an empty optional straight to Values::String would make a null string, not NaV.
Ref<IValue> StringOrNaV(std::optional<std::string> text) {
  return text ? Values::String(std::move(text)) : Values::NaVRef();
}

// Stricter than the casts: a Bool is refused rather than read as 0 or 1.
bool PlainInt(const Ref<IValue>& v, int32_t& out) {
  if (!v) return false;
  const PlainValue p = v->Value();
  if (p.kind != PlainValue::Kind::Int) return false;
  out = p.i;
  return true;
}

}  // namespace

// The positions match the case labels in InvokeProperty, so names and cases must be changed
// together.
const std::vector<std::string>* StringType::Properties() const {
  static const std::vector<std::string> names = {"Length", "ToLower", "ToUpper"};
  return &names;
}
// The same holds for function ids: 0 is Substring and 1 is HasSubstring, here, in
// FunctionPrototype and in InvokeFunction.
const std::vector<std::string>* StringType::Functions() const {
  static const std::vector<std::string> names = {"Substring", "HasSubstring"};
  return &names;
}
const TypeList* StringType::FunctionPrototype(int32_t funcId) const {
  static const TypeList substring = {Types::Int, Types::Int};
  static const TypeList hasSubstring = {Types::String, Types::Bool};
  if (funcId == 0) return &substring;
  if (funcId == 1) return &hasSubstring;
  return nullptr;
}

Ref<IValue> StringType::InvokeProperty(IValue* self, int32_t propId) const {
  switch (propId) {
    case 0:
      return Values::Int(CountOf(Shared::Utf16::Length(TextOf(self))));
    case 1:
      return StringOrNaV(ChangeCase(TextOf(self), false));
    case 2:
      return StringOrNaV(ChangeCase(TextOf(self), true));
    default:
      return Values::NaVRef();
  }
}

Ref<IValue> StringType::InvokeFunction(IValue* self, int32_t funcId, ValueSpan args) const {
  // Member calls from stored data may come with any arguments: what does
  // not fit the prototype gives NaV.
  if (funcId == 0) {
    int32_t start = 0;
    int32_t length = 0;
    if (args.size() < 2 || !PlainInt(args[0], start) || !PlainInt(args[1], length)) return Values::NaVRef();
    // Start and length count UTF-16 units, not bytes, so a character outside the basic plane takes
    // two positions.
    const std::u16string text = Shared::Utf16::FromUtf8(TextOf(self));
    const int64_t size = int64_t(text.size());
    // Wrong argument kinds give NaV, but a bad range throws. A start equal to the size is allowed:
    // on "abc", (3, 0) gives an empty string and (4, 0) throws.
    if (start < 0 || start > size) throw Shared::ArgumentOutOfRangeException("startIndex");
    // The sum is taken in 64 bits, because start 1 with length 2147483647 would overflow 32.
    if (length < 0 || int64_t(start) + length > size) throw Shared::ArgumentOutOfRangeException("length");
    return Values::String(Shared::Utf16::ToUtf8(std::u16string_view(text).substr(size_t(start), size_t(length))));
  }
  if (funcId == 1) {
    if (args.size() < 2 || !args[0] || !args[1]) return Values::NaVRef();
    const PlainValue what = args[0]->Value();
    const PlainValue ignoreCase = args[1]->Value();
    // A null search text passes this test on purpose of shape only; it is rejected further down,
    // after the text of `self` has been checked.
    if ((what.kind != PlainValue::Kind::String && what.kind != PlainValue::Kind::None) ||
        ignoreCase.kind != PlainValue::Kind::Bool) {
      return Values::NaVRef();
    }
    const std::string& text = TextOf(self);
    if (what.kind == PlainValue::Kind::None) throw Shared::ArgumentNullException("value");
    // Searches the raw bytes, with case and accents significant. An empty search text is always
    // found.
    if (!ignoreCase.b) return Values::Bool(text.find(*what.s) != std::string::npos);
    // Both sides are fully upper-cased, so matches can cross a mapping: "Straße" becomes "STRASSE"
    // and contains "ss".
    const std::optional<std::string> upperText = ChangeCase(text, true);
    const std::optional<std::string> upperWhat = ChangeCase(*what.s, true);
    // If either side grows past the limit there is no answer, so the result is NaV rather than
    // false.
    if (!upperText || !upperWhat) return Values::NaVRef();
    return Values::Bool(upperText->find(*upperWhat) != std::string::npos);
  }
  return Values::NaVRef();
}

const std::vector<std::string>* ArrayType::Properties() const {
  // Three names for one number: ids 0 to 2 all return the element count.
  static const std::vector<std::string> names = {"Length", "Count", "Size"};
  return &names;
}
const std::vector<std::string>* ArrayType::Functions() const {
  static const std::vector<std::string> names = {"At"};
  return &names;
}
const TypeList* ArrayType::FunctionPrototype(int32_t funcId) const {
  static const TypeList at = {Types::Int};
  return funcId == 0 ? &at : nullptr;
}

Ref<IValue> ArrayType::InvokeProperty(IValue* self, int32_t propId) const {
  // Tested before ArrayOf, so an unknown id gives NaV even when `self` is not an array, where
  // ArrayOf would throw.
  if (propId < 0 || propId > 2) return Values::NaVRef();
  return Values::Int(CountOf(ArrayOf(self).size()));
}

Ref<IValue> ArrayType::InvokeFunction(IValue* self, int32_t funcId, ValueSpan args) const {
  int32_t index = 0;
  if (funcId != 0 || args.empty() || !PlainInt(args[0], index)) return Values::NaVRef();
  const ValueList& elements = ArrayOf(self);
  // The sign is tested before the cast to size_t. Unlike Substring, a bad index gives NaV, and so
  // does an absent element, so the caller never gets an empty Ref.
  if (index < 0 || size_t(index) >= elements.size() || !elements[size_t(index)]) return Values::NaVRef();
  return elements[size_t(index)];
}

// ---------------------------------------------------------------------------
// Values.

bool BoolValue::Equals(const IValue* other) const { return other && Value() == other->Value(); }
// The other side may be a variable, as Value() reads through it. Int 1 does not equal Real 1.0,
// because the kinds differ.
bool IntValue::Equals(const IValue* other) const { return other && Value() == other->Value(); }
bool RealValue::Equals(const IValue* other) const { return other && Value() == other->Value(); }

bool StringValue::Equals(const IValue* other) const {
  if (!other || !mString) return false;
  const PlainValue p = other->Value();
  return p.kind == PlainValue::Kind::String && *p.s == *mString;
}

bool ArrayValue::Equals(const IValue* other) const {
  if (!other) return false;
  const PlainValue p = other->Value();
  if (p.kind != PlainValue::Kind::Array) return false;
  // Pairs of arrays still to compare, without recursion.
  struct Pending {
    const ValueList* a;
    const ValueList* b;
  };
  std::vector<Pending> work{{&mValue, p.a}};
  while (!work.empty()) {
    // Copied before the pop, since the push below may also move the stack's storage.
    const Pending pair = work.back();
    work.pop_back();
    if (pair.a == pair.b) continue;
    // Equal sizes let one index serve both lists. For {1, {2, 3}} and {1, {2, 4}} the outer pair
    // matches 1 and queues the inner pair, which then fails at 3 against 4.
    if (pair.a->size() != pair.b->size()) return false;
    for (size_t k = 0; k < pair.a->size(); ++k) {
      IValue* x = (*pair.a)[k].Get();
      IValue* y = (*pair.b)[k].Get();
      if (!x || !y) {
        // One side absent is a difference; both absent is a match.
        if (x != y) return false;
        continue;
      }
      while (x->ObjectTag() == Tag::Var) x = static_cast<VarValue*>(x)->Var();
      if (x->ObjectTag() == Tag::Array) {
        // `x` has been unwrapped by now, while `y` may still be a variable, so its list is taken
        // through Value().
        const PlainValue py = y->Value();
        if (py.kind != PlainValue::Kind::Array) return false;
        work.push_back({&static_cast<ArrayValue*>(x)->mValue, py.a});
      } else if (!x->Equals(y)) {
        // `x` is neither a variable nor an array here, so this call cannot recurse into
        // ArrayValue::Equals.
        return false;
      }
    }
  }
  return true;
}

bool NaV::Equals(const IValue* other) const { return other && other->Value().IsNone(); }

void BoolValue::AppendText(std::string& out, int32_t) const { out += mValue ? "True" : "False"; }
void IntValue::AppendText(std::string& out, int32_t) const { Shared::Numeric::AppendInteger(out, mValue); }
void RealValue::AppendText(std::string& out, int32_t) const { Shared::Numeric::AppendGeneral(out, mValue); }
// The marker keeps a null string apart from an empty one, which adds no text.
void StringValue::AppendText(std::string& out, int32_t) const { out += mString ? *mString : "null-string"; }
void NaV::AppendText(std::string& out, int32_t) const { out += "NaV"; }

void ArrayValue::AppendText(std::string& out, int32_t depth) const {
  // Bounds the recursion, also when an array leads back to itself through a variable.
  if (depth >= MaxTextDepth) {
    out += "{...}";
    return;
  }
  out += '{';
  for (size_t k = 0; k < mValue.size(); ++k) {
    if (k > 0) out += ", ";
    // Checked only between elements, so one long element can still carry the text past the limit.
    // The cut leaves a form like "{1, 2, ...}", with the closing brace still added.
    if (out.size() > MaxTextLength) {
      out += "...";
      break;
    }
    if (mValue[k]) mValue[k]->AppendText(out, depth + 1);
    else out += "null";
  }
  out += '}';
}

void VarValue::AppendText(std::string& out, int32_t depth) const {
  out += "Var(";
  out += mVariable.Name;
  out += "):";
  // Depth is passed on unchanged because a variable is not an array. A variable "@x" holding 5
  // reads "Var(@x):5".
  mVariable.Value->AppendText(out, depth);
}

// The held value must never be empty, since Type(), Value() and the other calls follow it
// unchecked. Context stays null, so SetVar leaves such a record alone.
VarValue::VarValue() : IValue(Tag::Var) { mVariable.Value = Values::NaVRef(); }

VarValue::VarValue(std::string_view name, ExpressionContext& context)
    : IValue(Tag::Var), mVariable(context.GetOrCreateVariable(name)) {}

void VarValue::SetVar(IValue* value, ExpressionContext& context) {
  // One step of unwrapping is enough as long as no variable holds another, which this line
  // upholds. `value` must not be null.
  if (value->ObjectTag() == Tag::Var) value = static_cast<VarValue*>(value)->Var();
  if (mVariable.Context != &context) return;
  // Share takes a reference before the update, so `value` survives even if it is what the variable
  // already holds, as when a variable is assigned to itself.
  context.UpdateVariable(mVariable, Ref<IValue>::Share(value));
}

void BoolValue::Serialize(ISerializer& serializer) { serializer.Add(mValue); }
void IntValue::Serialize(ISerializer& serializer) { serializer.Add(mValue); }
void RealValue::Serialize(ISerializer& serializer) { serializer.Add(mValue); }
void StringValue::Serialize(ISerializer& serializer) { serializer.Add(mString); }

void ArrayValue::Serialize(ISerializer& serializer) {
  // Written as the actual size; when reading, this is only a starting value that Add replaces with
  // the stored count.
  int32_t count = CountOf(mValue.size());
  serializer.Add(count);
  if (serializer.IsWriter()) {
    for (Ref<IValue>& element : mValue) serializer.AddValue(element);
    return;
  }
  // Every element takes at least its 4-byte id.
  if (count < 0 || int64_t(count) * 4 > serializer.BytesLeft()) {
    throw Shared::InvalidDataException("Array value of " + std::to_string(count) + " elements exceeds the data");
  }
  // Elements are read into a separate list and moved in at the end, so an exception midway leaves
  // the old contents in place.
  ValueList elements(static_cast<size_t>(count));
  for (Ref<IValue>& element : elements) serializer.AddValue(element);
  mValue = std::move(elements);
}

void VarValue::Serialize(ISerializer&) { DBG::Diagnostics::Assert(false, "A variable can not be stored"); }
void NaV::Serialize(ISerializer&) { DBG::Diagnostics::Assert(false, "NaV can not be stored"); }

}  // namespace Quill::Core
