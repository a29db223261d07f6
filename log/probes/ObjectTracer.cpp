/*
 * Takes a census of the engine's live objects, grouped by type and name. GetObjectsList rebuilds
 * the current table, StoreResourceList copies it into the frozen one, and the two readers return
 * copies, so callers can compare them without the lock. A freeze is only as fresh as the last
 * GetObjectsList.
 */
#include "log/probes/ObjectTracer.h"

#include <mutex>
#include <typeinfo>

#include "core/TypeName.h"
#include "platform/engine/Texture.h"

namespace DBG {

namespace {

// Made at first use, so it is ready even for a call during static initialisation. It is not
// recursive.
std::mutex& TracerLock() {
  static std::mutex lock;
  return lock;
}

// The caller must hold TracerLock while the table is walked.
std::vector<std::pair<std::string, ObjectTracer::ObjectInfo>> Copy(
    const Shared::HashDictionary<std::string, ObjectTracer::ObjectInfo>& table) {
  std::vector<std::pair<std::string, ObjectTracer::ObjectInfo>> out;
  for (const auto& [key, info] : table) out.emplace_back(key, info);
  return out;
}

}  // namespace

ObjectTracer::Table ObjectTracer::vTable;
ObjectTracer::Table ObjectTracer::vFreezedTable;

ObjectTracer::ObjectInfo::ObjectInfo(const Platform::Engine::EngineObject& object)
    : type(&typeid(object)), name(object.Name()) {
  // The comparison is exact, so a class derived from Texture2D keeps its plain name.
  if (typeid(object) == typeid(Platform::Engine::Texture2D)) {
    const auto& texture = static_cast<const Platform::Engine::Texture2D&>(object);
    name += std::to_string(texture.Width());
    name += 'x';
    name += std::to_string(texture.Height());
  }
}

std::string ObjectTracer::ObjectInfo::ToString() const {
  return Shared::TypeFullNameOf(*type) + ":" + name + "[" + std::to_string(nCount) + "]";
}

void ObjectTracer::GetObjectsList() {
  std::lock_guard<std::mutex> guard(TracerLock());
  vTable.Clear();
  Platform::Engine::ObjectRegistry::ForEachObject([](const Platform::Engine::EngineObject& object) {
    const std::string typeName = Shared::TypeFullNameOf(typeid(object));
    // Searching back from position 0 tests the prefix only.
    if (typeName.rfind(Platform::Engine::EditorNamespace, 0) == 0) return;
    // The key has no texture size, so equally named 2D textures share one entry, whose name shows
    // the size of the first one met.
    const std::string key = typeName + ":" + object.Name();
    if (ObjectInfo* info = vTable.TryGet(key)) {
      ++info->nCount;
    } else {
      vTable.Add(key, ObjectInfo(object));
    }
  });
}

void ObjectTracer::StoreResourceList() {
  std::lock_guard<std::mutex> guard(TracerLock());
  vFreezedTable.Clear();
  for (const auto& [key, info] : vTable) vFreezedTable.Add(key, info);
}

std::string ObjectTracer::DumpNewResources() { return std::string(); }

std::vector<std::pair<std::string, ObjectTracer::ObjectInfo>> ObjectTracer::Objects() {
  std::lock_guard<std::mutex> guard(TracerLock());
  return Copy(vTable);
}

std::vector<std::pair<std::string, ObjectTracer::ObjectInfo>> ObjectTracer::FreezedObjects() {
  std::lock_guard<std::mutex> guard(TracerLock());
  return Copy(vFreezedTable);
}

}  // namespace DBG
