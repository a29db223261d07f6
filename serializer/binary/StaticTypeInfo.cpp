/*
 * Turns type handles into printable names; the short form is cut from the full one.
 */
#include "serializer/binary/StaticTypeInfo.h"

#include <cxxabi.h>

#include <cstdlib>

#include "core/TypeName.h"

namespace Serializer {

std::string FullNameOf(std::type_index type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  // If demangling fails, the raw typeid name is returned, so callers still get some text.
  if (status != 0 || !demangled) return type.name();
  return demangled.get();
}

std::string ShortNameOf(std::type_index type) { return Shared::ShortTypeName(FullNameOf(type)); }

}  // namespace Serializer
