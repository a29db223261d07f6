#include "tools/codegen/SynchronizerFactory.h"

namespace Tools::CodeGen {

namespace {
std::string SourceName(const TypeDesc& type) {
  std::string name = type.Name;
  const size_t tick = name.find('`');
  if (tick != std::string::npos) name.erase(tick);
  if (!type.GenericArguments.empty()) {
    name += '<';
    for (size_t i = 0; i < type.GenericArguments.size(); ++i) {
      if (i > 0) name += ", ";
      name += SynchronizerFactory::FullName(type.GenericArguments[i]);
    }
    name += '>';
  }
  return name;
}
}  // namespace

std::string SynchronizerFactory::FullName(const TypeDesc& type) {
  if (type.IsVoid) return "void";
  std::string name;
  if (!type.DeclaringType.empty()) {
    name = FullName(type.DeclaringType.front()) + "::" + SourceName(type);
  } else if (type.Namespace.empty()) {
    name = SourceName(type);
  } else {
    name = type.Namespace + "::" + SourceName(type);
  }
  name.append(size_t(type.PointerDepth > 0 ? type.PointerDepth : 0), '*');
  return name;
}

}  // namespace Tools::CodeGen
