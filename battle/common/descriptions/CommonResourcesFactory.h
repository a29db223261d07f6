#pragma once

// The 16-bit type ids of the records in the game-data files. The table of
// every id and its record name is part of the file format and lives here
// whole; the records themselves belong to several layers (descriptions and
// the AI templates here, the meta item database above), so each layer
// registers the records it defines in one process-wide list at start-up, and
// every thread that reads data files builds its own CommonResoucesFactory
// from that list. A registration must match its row by name.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "serializer/tools/CommonDataFactory.h"

namespace Shared::Battle::Common {

struct ResourceTypeRow {
  uint16_t Id;
  const char* Name;
};

// The record type ids of the data files, in ascending id order (304 rows).
std::span<const ResourceTypeRow> ResourceTypeTable();
// The row of an id, or null when the id is not in the table.
const ResourceTypeRow* FindResourceTypeRow(uint16_t id);

// The process-wide list of registered records. Registration is meant for
// start-up, before readers run; it is locked, so late registrations are safe
// too and reach every factory through its fallback lookup.
class ResourceTypeRegistry {
 public:
  using Maker = std::unique_ptr<Serializer::IDataConstructor> (*)();

  static ResourceTypeRegistry& Instance();

  // Registers the record made by `maker` under `id` as `name`. Refused (false,
  // nothing changed): an id of 32768 or more ("Data model Id {0} must be
  // smoller than {1}"), an id the table does not list, a name that differs
  // from the id's row or from an earlier registration of the id ("Resource
  // model id {0} duplicates {1} -> {2}": the id, the new and the listed
  // name), and a record type registered under another id already. The same
  // id and name again is accepted and keeps the first registration.
  bool Register(uint16_t id, std::string_view name, Maker maker);
  template <class T>
  bool Register(uint16_t id, std::string_view name) {
    return Register(id, name, &MakeConstructor<T>);
  }
  // Drops a registration (tools and tests). Factories already built keep it.
  void Unregister(uint16_t id);

  struct Entry {
    uint16_t Id;
    Maker Make;
    std::type_index Type;
  };
  // Every registration, in ascending id order.
  std::vector<Entry> Snapshot() const;
  // The registration of an id or of a record type; false when there is none.
  bool Find(uint16_t id, Entry& out) const;
  bool Find(std::type_index type, Entry& out) const;

 private:
  template <class T>
  static std::unique_ptr<Serializer::IDataConstructor> MakeConstructor() {
    return std::make_unique<Serializer::TypedDataConstructor<T>>();
  }

  ResourceTypeRegistry() = default;
  mutable std::mutex mLock;
  std::unordered_map<uint16_t, Entry> mById;
  std::unordered_map<std::type_index, uint16_t> mByType;
};

// The model factory of the data files. The constructor appends every
// registered record in ascending id order (this layer's own records are
// registered first, whatever the caller did). A lookup the factory does not
// know is asked of the process-wide list, so a record registered after the
// thread built its factory is still found.
class CommonResoucesFactory : public Serializer::CommonDataFactory {
 public:
  CommonResoucesFactory();

  int16_t GetIndexForModel(std::type_index modelType) const override;
  std::unique_ptr<Serializer::IDataStruct> CreateDataStruct(int16_t modelIndex) const override;
};

// Makes sure the records of this layer (ids 1 to 230 of the descriptions and
// 300 of the meta bots' rune sets) are registered. The list registers them
// when it is first used, before any other registration can run.
void RegisterDescriptionResourceTypes();

}  // namespace Shared::Battle::Common
