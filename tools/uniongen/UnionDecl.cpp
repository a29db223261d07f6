/*
 * Copies an interface's properties and methods into a union declaration and finds appended methods
 * again.
 */
#include "tools/uniongen/UnionDecl.h"

namespace Shared::Union {

void UnionDecl::AppendInterface(const TypeDesc* type) {
  if (type == nullptr || !type->IsInterface()) return;
  mInterfaces.push_back(*type);
  for (const PropertyDesc& property : type->Properties) Append(property);
  for (const MethodDesc& method : type->Methods) {
    if (!method.IsSpecialName) Append(method);
  }
}

// The result points into mMethods, so appending another method may leave it dangling.
MethodDeclaration* UnionDecl::Find(const MethodDesc& method) {
  for (MethodDeclaration& declared : mMethods) {
    if (declared.Method() == method) return &declared;
  }
  return nullptr;
}

}  // namespace Shared::Union
