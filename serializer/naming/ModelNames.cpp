/*
 * Keeps a process-wide registry that maps C++ types to printed names and names back to types,
 * behind one reader-writer lock. Both registration forms end in Add, which holds the lock
 * exclusively and changes the maps only after its checks have passed. Lookups hold it shared and
 * return copies, so no reference into the maps outlives the lock. NameOf and SortKeyOf build on
 * Find and turn a missing entry into an exception.
 */
#include "serializer/naming/ModelNames.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "core/Exceptions.h"
#include "serializer/binary/IDataStruct.h"
#include "serializer/binary/StaticTypeInfo.h"
#include "core/text/Utf16.h"
#include "log/Log.h"

namespace Serializer {

namespace {

struct NameRegistry {
  // The serializer names its own base: the declared type of polymorphic fields.
  NameRegistry() {
    // Written straight into the maps: Add would ask for the registry again while its static object
    // is still being built.
    ByType.emplace(std::type_index(typeid(IDataStruct)), ModelNames::Entry{"Serializer.IDataStruct", {}});
    ByName.emplace("Serializer.IDataStruct", std::type_index(typeid(IDataStruct)));
    Generic["Serializer.IDataStruct"] = false;
  }
  std::shared_mutex Lock;
  std::unordered_map<std::type_index, ModelNames::Entry> ByType;
  // Non-generic names to their one type; generic definitions to their first
  // instance.
  std::unordered_map<std::string, std::type_index> ByName;
  // Tells for a name in ByName whether it is a generic definition. Both maps gain their keys
  // together, so the operator[] in Add finds an existing entry and inserts nothing.
  std::unordered_map<std::string, bool> Generic;
};

// Built on the first call, so registration also works from static initializers that run before
// this file's own.
NameRegistry& TheNameRegistry() {
  static NameRegistry registry;
  return registry;
}

bool Add(std::type_index type, ModelNames::Entry entry) {
  NameRegistry& r = TheNameRegistry();
  const bool generic = !entry.Arguments.empty();
  std::unique_lock<std::shared_mutex> guard(r.Lock);
  const auto known = r.ByType.find(type);
  if (known != r.ByType.end()) {
    if (known->second.Name == entry.Name && known->second.Arguments == entry.Arguments) return true;
    Shared::Log::e("Model type {0} is named '{1}' already, not '{2}'", FullNameOf(type), known->second.Name,
                   entry.Name);
    return false;
  }
  const auto taken = r.ByName.find(entry.Name);
  if (taken != r.ByName.end()) {
    const bool takenGeneric = r.Generic[entry.Name];
    // Sharing a name needs both sides to be generic. A second instance of a definition passes,
    // adds itself to ByType alone and leaves ByName at the first instance.
    if (!generic || !takenGeneric) {
      Shared::Log::e("Model name '{0}' is taken by {1}, not free for {2}", entry.Name,
                     FullNameOf(taken->second), FullNameOf(type));
      return false;
    }
  } else {
    r.ByName.emplace(entry.Name, type);
    r.Generic[entry.Name] = generic;
  }
  // The entry is moved last, because the steps above still read its name.
  r.ByType.emplace(type, std::move(entry));
  return true;
}

}  // namespace

bool ModelNames::Register(std::type_index type, std::string name) {
  return Add(type, Entry{std::move(name), {}});
}

bool ModelNames::RegisterGeneric(std::type_index type, std::string definitionName,
                                 std::vector<std::type_index> arguments) {
  // Add tells a generic entry by its non-empty argument list, so without this check the definition
  // would be registered as a plain name.
  if (arguments.empty()) {
    Shared::Log::e("Generic model name '{0}' without type arguments", definitionName);
    return false;
  }
  return Add(type, Entry{std::move(definitionName), std::move(arguments)});
}

std::optional<ModelNames::Entry> ModelNames::Find(std::type_index type) {
  NameRegistry& r = TheNameRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  const auto it = r.ByType.find(type);
  if (it == r.ByType.end()) return std::nullopt;
  return it->second;
}

std::string ModelNames::NameOf(std::type_index type) {
  std::optional<Entry> entry = Find(type);
  if (!entry) throw Shared::InvalidOperationException("Model type " + FullNameOf(type) + " has no printed name");
  return std::move(entry->Name);
}

std::string ModelNames::SortKeyOf(std::type_index type) {
  std::optional<Entry> entry = Find(type);
  if (!entry) throw Shared::InvalidOperationException("Model type " + FullNameOf(type) + " has no printed name");
  if (entry->Arguments.empty()) return std::move(entry->Name);
  std::string key = std::move(entry->Name);
  key += '[';
  // Every recursive call takes and releases the lock inside Find, so it is never held twice by one
  // thread. A definition "D`1" with the argument "A.B" gives "D`1[A.B]"; an argument without a
  // name raises, even if the instance itself has one.
  for (size_t i = 0; i < entry->Arguments.size(); ++i) {
    if (i > 0) key += ',';
    key += SortKeyOf(entry->Arguments[i]);
  }
  key += ']';
  return key;
}

std::optional<std::type_index> ModelNames::TypeOf(std::string_view name) {
  NameRegistry& r = TheNameRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  const auto it = r.ByName.find(std::string(name));
  if (it == r.ByName.end()) return std::nullopt;
  return it->second;
}

bool ModelNames::OrdinalLess(std::string_view a, std::string_view b) { return Shared::Utf16::CompareOrdinal(a, b) < 0; }

}  // namespace Serializer
