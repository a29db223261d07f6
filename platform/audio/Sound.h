#pragma once

// Sounds of our own, generated rather than loaded: tones (sine, square,
// triangle, saw) and noise, shaped by an attack-decay-sustain-release
// envelope, as mono samples at the mixer's rate. The same arguments give
// the same samples on every machine (the noise comes from a seeded
// xorshift generator).

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::Audio {

struct SoundBuffer {
  int32_t SampleRate = 48000;
  // Mono, -1 to 1.
  std::vector<float> Samples;

  double Seconds() const { return SampleRate > 0 ? double(Samples.size()) / SampleRate : 0.0; }
};

enum class Waveform : uint8_t { Sine = 0, Square = 1, Triangle = 2, Saw = 3 };

// Times in seconds; the sound holds Sustain from the end of the decay
// until Release seconds before its end, then falls to 0.
struct Envelope {
  float Attack = 0.005f;
  float Decay = 0.0f;
  float Sustain = 1.0f;
  float Release = 0.005f;

  // The gain at `t` seconds into a sound of `length` seconds.
  float At(float t, float length) const;
};

class SoundSynth {
 public:
  static constexpr float MAX_SECONDS = 60.0f;

  // A tone of `seconds` (clamped to MAX_SECONDS; nothing for 0 or less or
  // values that are not finite) at `frequency` Hz and peak `amplitude`.
  static std::shared_ptr<const SoundBuffer> Tone(Waveform wave, float frequency, float seconds, float amplitude,
                                                 Envelope envelope, int32_t sampleRate = 48000);
  // White noise; `seed` picks the sequence.
  static std::shared_ptr<const SoundBuffer> Noise(float seconds, float amplitude, Envelope envelope, uint32_t seed,
                                                  int32_t sampleRate = 48000);
};

}  // namespace Platform::Audio
