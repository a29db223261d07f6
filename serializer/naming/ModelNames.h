#pragma once

// The printed names of model types: what protocol hashes, model-hash tables
// and their ordering are written in. A name is the namespace-qualified class
// name with dots ("NewProtocol.DisconnectMessage"), a nested class joined to
// its outer class with "+" ("Shared.Protocol.ResourcesList+UnitResource"), a
// class outside any namespace by its bare name. A closed generic model is
// named by its generic definition ("Shared.Battle.Trusted.IDCause`1[T]"): all
// its instances share that name (and one hash-table entry) and sort by it
// followed by their type arguments' names.
//
// Every layer registers the names of the models it defines, before anything
// asks for them (the layers' registration functions are idempotent). The
// registry is process-wide; registering and looking up are safe from any
// thread.

#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Serializer {

class ModelNames {
 public:
  struct Entry {
    // The printed name (a generic instance: its definition's name).
    std::string Name;
    // The type arguments of a generic instance, empty otherwise.
    std::vector<std::type_index> Arguments;
  };

  // Names `type`. The same name again is accepted; another name for a named
  // type, or a name already taken by another non-generic type, is refused
  // with an error line and false.
  static bool Register(std::type_index type, std::string name);
  template <class T>
  static bool Register(std::string name) {
    return Register(typeid(T), std::move(name));
  }
  // Names a closed instance of a generic model by its definition's name and
  // its type arguments (named on their own, before or after).
  static bool RegisterGeneric(std::type_index type, std::string definitionName, std::vector<std::type_index> arguments);

  // The entry of a type, or null.
  static std::optional<Entry> Find(std::type_index type);
  // The printed name; Shared::InvalidOperationException "Model type {0} has
  // no printed name" (with the C++ name) for a type nobody named.
  static std::string NameOf(std::type_index type);
  template <class T>
  static std::string NameOf() {
    return NameOf(typeid(T));
  }
  // The key types sort by: the name, and for a generic instance "[", its
  // arguments' sort keys joined by ",", "]". Raises as NameOf.
  static std::string SortKeyOf(std::type_index type);
  // The first type registered under a name (generic instances: the first
  // instance), or none.
  static std::optional<std::type_index> TypeOf(std::string_view name);

  // Ordinal comparison of names: UTF-16 code units compared as unsigned
  // numbers, a proper prefix first ("A.b" < "AB" < "Ab").
  static bool OrdinalLess(std::string_view a, std::string_view b);
};

}  // namespace Serializer
