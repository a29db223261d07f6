#pragma once

// Counts the objects the engine holds by type and name, and keeps a frozen
// copy of the count to compare a later one with. Any thread may use it; each
// operation holds the tracer's lock throughout.

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/collections/HashDictionary.h"
#include "platform/engine/EngineObject.h"

namespace DBG {

class ObjectTracer {
 public:
  class ObjectInfo {
   public:
    // A 2D texture's name gets its size: "icon" of 64 by 32 is "icon64x32".
    explicit ObjectInfo(const Platform::Engine::EngineObject& object);
    ObjectInfo() = default;
    // The type's full name, ":", the name and "[count]".
    std::string ToString() const;

    const std::type_info* type = &typeid(void);
    std::string name;
    int32_t nCount = 1;
  };

  // Counts every object the engine holds, editor types left out, under the
  // key type full name + ":" + object name; the earlier count is dropped.
  static void GetObjectsList();
  // Freezes the current count.
  static void StoreResourceList();
  // Reports nothing.
  static std::string DumpNewResources();

  // The current and the frozen counts, in key order of first sight.
  static std::vector<std::pair<std::string, ObjectInfo>> Objects();
  static std::vector<std::pair<std::string, ObjectInfo>> FreezedObjects();

 private:
  using Table = Shared::HashDictionary<std::string, ObjectInfo>;
  static Table vTable;
  static Table vFreezedTable;
};

}  // namespace DBG
