#pragma once

// The type-name formatter of the source generators.

#include <string>

#include "tools/codegen/TypeDesc.h"

namespace Tools::CodeGen {

class SynchronizerFactory {
 public:
  // The source-form full name of a type: "void" for the empty type; for a
  // nested type the full name of its enclosing type, "::" and its own name;
  // otherwise its namespace, "::" and its source name (no namespace part
  // when the namespace is empty). The source name of a generic type is its
  // name without the generic-arity suffix, "<", the full names of its type
  // arguments separated by ", ", and ">". A by-reference type loses its "&"
  // (and constness is no part of a name).
  static std::string FullName(const TypeDesc& type);
};

}  // namespace Tools::CodeGen
