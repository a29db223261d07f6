#pragma once

// The body of the relay control channel's fuzz target, shared with the
// test that replays its corpus: the first byte picks the decoder (even: a
// battle order, odd: the ended battles), the rest is what the channel
// carried. Each ends in a value or a clear error, never a crash or a hang.

#include <cstddef>
#include <cstdint>

namespace Servers::Fuzz {

// True when the bytes read.
bool RelayControlInput(const uint8_t* data, size_t size);

}  // namespace Servers::Fuzz
