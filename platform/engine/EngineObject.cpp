/*
 * Keeps a list of live engine objects, which the EngineObject constructor and destructor fill and
 * empty. A vector serves the walk and a map gives each object's slot, so removal needs no search
 * through the vector. Both change together under one lock.
 */
#include "platform/engine/EngineObject.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace Platform::Engine {

namespace {

// Objects in the order they were made; a removed object's slot is filled by
// the last one.
struct Registry {
  std::mutex lock;
  std::vector<EngineObject*> objects;
  std::unordered_map<EngineObject*, size_t> slots;
};

Registry& TheRegistry() {
  // Never deleted, so objects destroyed during program exit can still unregister.
  static Registry* registry = new Registry();
  return *registry;
}

}  // namespace

EngineObject::EngineObject(std::string_view name) : mName(name) { ObjectRegistry::Add(this); }

EngineObject::~EngineObject() { ObjectRegistry::Remove(this); }

void ObjectRegistry::Add(EngineObject* object) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // The slot is the size before the push, which is the index the object then gets.
  r.slots.emplace(object, r.objects.size());
  r.objects.push_back(object);
}

void ObjectRegistry::Remove(EngineObject* object) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  const auto it = r.slots.find(object);
  if (it == r.slots.end()) return;
  const size_t slot = it->second;
  r.slots.erase(it);
  EngineObject* last = r.objects.back();
  r.objects.pop_back();
  // Removing A from [A, B, C] leaves [C, B], and C's slot becomes 0. If the object was itself
  // last, the pop was enough.
  if (last != object) {
    r.objects[slot] = last;
    r.slots[last] = slot;
  }
}

void ObjectRegistry::ForEachObject(const std::function<void(const EngineObject&)>& visitor) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (const EngineObject* object : r.objects) visitor(*object);
}

size_t ObjectRegistry::Count() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.objects.size();
}

}  // namespace Platform::Engine
