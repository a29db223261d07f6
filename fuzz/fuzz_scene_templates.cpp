// The scene template file of the view: any bytes, as a damaged or hostile
// download would hold.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/SceneTemplatesFuzz.h"

CLIENT_FUZZ_TARGET(scene_templates) {
  Platform::Scene::Fuzz::ReadTemplateBytes(data, size);
  return 0;
}
