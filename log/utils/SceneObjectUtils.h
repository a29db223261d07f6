#pragma once

#include <string>

#include "platform/engine/SceneObject.h"

namespace Shared {

struct SceneObjectUtils {
  // The names from the root down to the object, each after a "/":
  // "/Canvas/Panel/Button".
  static std::string GetSceneObjectPath(const Platform::Engine::ISceneObject& object);
};

}  // namespace Shared
