// The sound bank (the game's sounds and music) as the view loads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/SoundBankFuzz.h"

CLIENT_FUZZ_TARGET(sound_bank) {
  if (!Platform::Audio::Fuzz::ReadSoundBank(data, size)) std::abort();
  return 0;
}
