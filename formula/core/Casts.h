#pragma once

// The implicit conversions of the built-in types as plain values, for the
// operators and functions that only compute with what a cast would give:
// the same answers as the types' CastFrom, without making the cast value.
// Only boolean to integer, boolean to real and integer to real convert.

#include <cstdint>
#include <string>

#include "formula/core/Values.h"

namespace Quill::Core::Casts {

// The general rules, for value kinds without a fast path.
bool ToIntSlow(IValue* v, int32_t& out);
bool ToRealSlow(IValue* v, double& out);
bool ToBoolSlow(IValue* v, bool& out);
bool ToStringSlow(IValue* v, const std::string*& out);
Ref<IValue> CastSlow(IType* type, IValue* v);

// `v` is present and dereferenced in all of these.
inline bool ToInt(IValue* v, int32_t& out) {
  switch (v->ObjectTag()) {
    case RefObject::Tag::Int:
      out = static_cast<IntValue*>(v)->Get();
      return true;
    case RefObject::Tag::Bool:
      out = static_cast<BoolValue*>(v)->Get() ? 1 : 0;
      return true;
    case RefObject::Tag::Real:
    case RefObject::Tag::String:
    case RefObject::Tag::Array:
    case RefObject::Tag::NaV:
      return false;
    default:
      return ToIntSlow(v, out);
  }
}

inline bool ToReal(IValue* v, double& out) {
  switch (v->ObjectTag()) {
    case RefObject::Tag::Real:
      out = static_cast<RealValue*>(v)->Get();
      return true;
    case RefObject::Tag::Int:
      out = static_cast<IntValue*>(v)->Get();
      return true;
    case RefObject::Tag::Bool:
      out = static_cast<BoolValue*>(v)->Get() ? 1.0 : 0.0;
      return true;
    case RefObject::Tag::String:
    case RefObject::Tag::Array:
    case RefObject::Tag::NaV:
      return false;
    default:
      return ToRealSlow(v, out);
  }
}

inline bool ToBool(IValue* v, bool& out) {
  switch (v->ObjectTag()) {
    case RefObject::Tag::Bool:
      out = static_cast<BoolValue*>(v)->Get();
      return true;
    case RefObject::Tag::Int:
    case RefObject::Tag::Real:
    case RefObject::Tag::String:
    case RefObject::Tag::Array:
    case RefObject::Tag::NaV:
      return false;
    default:
      return ToBoolSlow(v, out);
  }
}

// `out` is null for a string value without a string.
inline bool ToString(IValue* v, const std::string*& out) {
  switch (v->ObjectTag()) {
    case RefObject::Tag::String: {
      const auto& s = static_cast<StringValue*>(v)->String();
      out = s ? &*s : nullptr;
      return true;
    }
    case RefObject::Tag::Int:
    case RefObject::Tag::Real:
    case RefObject::Tag::Bool:
    case RefObject::Tag::Array:
    case RefObject::Tag::NaV:
      return false;
    default:
      return ToStringSlow(v, out);
  }
}

// `type`.CastFrom(v) with the common cases inline.
inline Ref<IValue> Cast(IType* type, IValue* v) {
  const RefObject::Tag tag = v->ObjectTag();
  if ((type == Types::Real && tag == RefObject::Tag::Real) || (type == Types::Int && tag == RefObject::Tag::Int) ||
      (type == Types::Bool && tag == RefObject::Tag::Bool) || type == Types::Any) {
    return Ref<IValue>::Share(v);
  }
  return CastSlow(type, v);
}

// The dereferenced value of a present one, without a virtual call for the
// plain kinds.
inline IValue* Deref(IValue* v) {
  return v->ObjectTag() == RefObject::Tag::Var || v->ObjectTag() == RefObject::Tag::Other ? v->Dereference() : v;
}

}  // namespace Quill::Core::Casts
