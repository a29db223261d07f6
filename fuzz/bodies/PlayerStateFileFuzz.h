#pragma once

// The body of the offline servers' player state file's fuzz target, shared
// with the test that replays its corpus: the first byte picks the route
// (odd: the rest is the whole file, its header, length and digest checked
// first; even: the rest follows a good header and this client's model hash,
// so the serializer reads it as a player state). Each ends in a state or a
// StateError, never a crash, a hang or another exception.

#include <cstddef>
#include <cstdint>

namespace Servers::Fuzz {

// The player the fuzzed file belongs to (the seeds are a rig player's).
inline constexpr int64_t FUZZ_PLAYER_ID = 1000;

// True when the bytes read as a player state.
bool PlayerStateFileInput(const uint8_t* data, size_t size);

}  // namespace Servers::Fuzz
