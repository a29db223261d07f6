/*
 * Reads the bytes as a bank and checks its entries in order, starting each sound on a mixer as it
 * passes, then mixes one block of 256 frames and checks that too.
 */
#include "fuzz/bodies/SoundBankFuzz.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"

namespace Platform::Audio::Fuzz {

bool ReadSoundBank(const uint8_t* data, size_t size) {
  SoundBank bank;
  std::string error;
  if (!bank.Read(data, size, error)) return !error.empty() && bank.Entries().empty();
  const std::vector<SoundBank::Entry>& entries = bank.Entries();
  Mixer mixer(48000, 4);
  mixer.AddDefaultGroups();
  for (size_t i = 0; i < entries.size(); ++i) {
    const SoundBank::Entry& e = entries[i];
    if (i > 0 && !(entries[i - 1].name < e.name)) return false;
    if (e.sound == nullptr || e.sound->Samples.empty()) return false;
    if (e.sound->SampleRate < SoundBank::MIN_RATE || e.sound->SampleRate > SoundBank::MAX_RATE) return false;
    for (float s : e.sound->Samples) {
      // Written as a negated range so that a NaN, which fails both comparisons, is refused as
      // well.
      if (!(s >= -1.0f && s <= 1.0f)) return false;
    }
    if (bank.Find(e.name) != e.sound) return false;
    mixer.Play(e.sound, "Ingame", 1.0f, 0.0f, e.loop);
  }
  float out[256 * Mixer::CHANNELS];
  mixer.Mix(out, 256);
  // Several sounds at full volume can add up past 1, so this checks that the mixer bounds their
  // sum.
  for (float s : out) {
    if (!(s >= -1.0f && s <= 1.0f)) return false;
  }
  return true;
}

}  // namespace Platform::Audio::Fuzz
