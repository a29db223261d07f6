// Tutorial step assets and the shared tutorial settings as any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/TutorialAssetsFuzz.h"

CLIENT_FUZZ_TARGET(tutorial_assets) {
  if (!Client::UI::Fuzz::LoadTutorialAssets(data, size)) std::abort();
  return 0;
}
