/*
 * Makes the three basic type descriptions and compares methods by the spelled names of their
 * types, through SynchronizerFactory::FullName.
 */
#include "tools/codegen/TypeDesc.h"

#include "tools/codegen/SynchronizerFactory.h"

namespace Tools::CodeGen {

TypeDesc TypeDesc::Void() {
  TypeDesc t;
  t.IsVoid = true;
  t.Name = "void";
  return t;
}

TypeDesc TypeDesc::Root() {
  TypeDesc t;
  t.IsRoot = true;
  t.Name = "object";
  return t;
}

TypeDesc TypeDesc::Named(std::string nameSpace, std::string name) {
  TypeDesc t;
  t.Namespace = std::move(nameSpace);
  t.Name = std::move(name);
  return t;
}

namespace {
// Full names drop "&" and constness, so without the two flag tests `const Foo&` and `Foo` would
// count as one type.
bool SameType(const TypeDesc& a, const TypeDesc& b) {
  return SynchronizerFactory::FullName(a) == SynchronizerFactory::FullName(b) && a.IsByRef == b.IsByRef &&
         a.IsConst == b.IsConst;
}
}  // namespace

bool MethodDesc::operator==(const MethodDesc& other) const {
  // The return type counts too; parameter names do not. Equal parameter counts are settled here,
  // so the loop can index both lists.
  if (Name != other.Name || DeclaringTypeName != other.DeclaringTypeName || IsConst != other.IsConst ||
      Parameters.size() != other.Parameters.size() || !SameType(ReturnType, other.ReturnType)) {
    return false;
  }
  for (size_t i = 0; i < Parameters.size(); ++i) {
    if (Parameters[i].IsOut != other.Parameters[i].IsOut || !SameType(Parameters[i].Type, other.Parameters[i].Type)) {
      return false;
    }
  }
  return true;
}

}  // namespace Tools::CodeGen
