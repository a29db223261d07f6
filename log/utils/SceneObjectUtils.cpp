/*
 * Walks the parent links from the object up to the root, collecting names, then joins them in
 * reverse so the root comes first.
 */
#include "log/utils/SceneObjectUtils.h"

#include <string_view>
#include <vector>

namespace Shared {

std::string SceneObjectUtils::GetSceneObjectPath(const Platform::Engine::ISceneObject& object) {
  std::vector<std::string_view> names;
  size_t length = 0;
  for (const Platform::Engine::ISceneObject* o = &object; o; o = o->Parent()) {
    // The extra one is the slash.
    names.push_back(o->Name());
    length += o->Name().size() + 1;
  }
  std::string path;
  path.reserve(length);
  for (size_t i = names.size(); i-- > 0;) {
    path += '/';
    path += names[i];
  }
  return path;
}

}  // namespace Shared
