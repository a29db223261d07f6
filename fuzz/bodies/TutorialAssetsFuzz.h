#pragma once

// The body of the tutorial_assets fuzz target, shared with the test that
// replays its corpus: the bytes as a tutorial step asset and as the shared
// tutorial settings. A bad text is refused (null, false); what loads keeps
// its fields in their ranges, and building its routine never fails.

#include <cstddef>
#include <cstdint>

namespace Client::UI::Fuzz {

// False when an asset that loaded breaks its fields' rules.
bool LoadTutorialAssets(const uint8_t* data, size_t size);

}  // namespace Client::UI::Fuzz
