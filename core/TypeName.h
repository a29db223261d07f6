#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

namespace Shared {

// Printed names of types. The short name drops the namespaces and enclosing
// classes of the outermost name ("Shared::CycleQueue<int>" -> "CycleQueue<int>");
// the full name keeps them.
std::string DemangledName(const std::type_info& type);
std::string ShortTypeName(std::string_view fullName);

inline std::string TypeNameOf(const std::type_info& type) { return ShortTypeName(DemangledName(type)); }
inline std::string TypeFullNameOf(const std::type_info& type) { return DemangledName(type); }

template <class T>
const std::string& TypeName() {
  static const std::string name = TypeNameOf(typeid(T));
  return name;
}

template <class T>
const std::string& TypeFullName() {
  static const std::string name = DemangledName(typeid(T));
  return name;
}

// The dynamic type's name of a polymorphic object.
template <class T>
std::string TypeNameOfObject(const T& object) {
  return TypeNameOf(typeid(object));
}

}  // namespace Shared
