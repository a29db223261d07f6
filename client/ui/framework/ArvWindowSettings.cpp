/*
 * Indexes the window list by id; the map points into `data`, so changing that vector can leave
 * Find with stale pointers until Initialize runs again.
 */
#include "client/ui/framework/ArvWindowSettings.h"

#include "log/Log.h"

namespace Client::UI {

bool ArvWindowSettings::Initialize() {
  map.clear();
  bool ok = true;
  for (const Entry& e : data) {
    if (!map.emplace(e.id, &e).second) {
      Shared::Log::e("Duplicate window id {0} ({1})", e.id, e.name);
      ok = false;
    }
  }
  return ok;
}

const ArvWindowSettings::Entry* ArvWindowSettings::Find(int32_t id) const {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace Client::UI
