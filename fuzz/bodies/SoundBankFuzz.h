#pragma once

// The body of the sound bank's fuzz target, shared with the test that
// replays its corpus: the bytes are read as a sound bank. A bank is refused
// with a reason (and left empty) or read whole: its names sorted and
// unique, each sound's rate and length in range, its samples within -1..1,
// and each found by its name; and a bank read plays through the mixer.

#include <cstddef>
#include <cstdint>

namespace Platform::Audio::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool ReadSoundBank(const uint8_t* data, size_t size);

}  // namespace Platform::Audio::Fuzz
