/*
 * Turns a type_info into readable text through the ABI demangler, falling back to the raw name on
 * failure, and cuts a printed name down to its last component.
 */
#include "core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Shared {

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !demangled) return type.name();
  return demangled.get();
}

std::string ShortTypeName(std::string_view full) {
  // Find the last "::" at template depth 0 before the first '<' or '('.
  int depth = 0;
  size_t cut = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    const char c = full[i];
    if (c == '<' || c == '(') ++depth;
    else if (c == '>' || c == ')') --depth;
    else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
      // In "A::B<C::D>" the cut lands on index 3, the B; the "::" inside the brackets is at depth
      // 1 and is passed over.
      cut = i + 2;
      ++i;
    }
  }
  return std::string(full.substr(cut));
}

}  // namespace Shared
