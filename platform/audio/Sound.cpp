/*
 * Synthesizes mono sounds from waveforms or noise, shaped by an envelope. Tone and Noise first
 * turn the arguments into usable ranges, then fix the sample count and compute each sample from
 * its time, scaled by Envelope::At. Unusable durations give an empty buffer, which is still
 * returned rather than null.
 */
#include "platform/audio/Sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Platform::Audio {

namespace {

// The length is capped before the multiplication, which bounds the buffer; fractions of a sample
// are dropped.
size_t SampleCount(float seconds, int32_t rate) {
  if (!std::isfinite(seconds) || seconds <= 0.0f || rate <= 0) return 0;
  return size_t(double(std::min(seconds, SoundSynth::MAX_SECONDS)) * double(rate));
}

// Infinities take the fallback as well, not the nearer bound.
float Clean(float v, float low, float high, float fallback) {
  return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
}

}  // namespace

float Envelope::At(float t, float length) const {
  const float attack = Clean(Attack, 0.0f, 60.0f, 0.0f);
  const float decay = Clean(Decay, 0.0f, 60.0f, 0.0f);
  const float sustain = Clean(Sustain, 0.0f, 1.0f, 1.0f);
  const float release = Clean(Release, 0.0f, 60.0f, 0.0f);
  float gain;
  // A zero attack or decay cannot enter its branch, so neither division is by zero. With attack
  // 0.1, decay 0.1 and sustain 0.5, time 0.05 gives 0.5 and time 0.15 gives 0.75.
  if (t < attack) {
    gain = t / attack;
  } else if (t < attack + decay) {
    gain = 1.0f - (1.0f - sustain) * (t - attack) / decay;
  } else {
    gain = sustain;
  }
  const float untilEnd = length - t;
  // Release is measured back from the end and multiplies the gain, so in a short sound it may
  // overlap attack or decay. With 0.05 s left of a 0.2 s release the factor is 0.25.
  if (release > 0.0f && untilEnd < release) gain *= std::max(0.0f, untilEnd / release);
  return gain;
}

std::shared_ptr<const SoundBuffer> SoundSynth::Tone(Waveform wave, float frequency, float seconds, float amplitude,
                                                    Envelope envelope, int32_t sampleRate) {
  auto sound = std::make_shared<SoundBuffer>();
  sound->SampleRate = sampleRate > 0 ? sampleRate : 48000;
  const size_t count = SampleCount(seconds, sound->SampleRate);
  // Half the sample rate is the highest frequency that samples can represent.
  const float f = Clean(frequency, 0.0f, float(sound->SampleRate) / 2.0f, 0.0f);
  const float a = Clean(amplitude, 0.0f, 1.0f, 0.0f);
  // Taken from the real sample count, so that the release fits the buffer, not the requested
  // duration.
  const float length = float(double(count) / sound->SampleRate);
  sound->Samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / sound->SampleRate;
    // The phase in cycles, from double time so long tones keep their pitch.
    const double cycles = t * f;
    const double phase = cycles - std::floor(cycles);
    double v = 0.0;
    switch (wave) {
      case Waveform::Sine: v = std::sin(2.0 * std::numbers::pi * phase); break;
      case Waveform::Square: v = phase < 0.5 ? 1.0 : -1.0; break;
      // Rises from -1 at phase 0 to 1 at 0.5, then falls back.
      case Waveform::Triangle: v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase; break;
      case Waveform::Saw: v = 2.0 * phase - 1.0; break;
    }
    sound->Samples[i] = float(v) * a * envelope.At(float(t), length);
  }
  return sound;
}

std::shared_ptr<const SoundBuffer> SoundSynth::Noise(float seconds, float amplitude, Envelope envelope, uint32_t seed,
                                                     int32_t sampleRate) {
  auto sound = std::make_shared<SoundBuffer>();
  sound->SampleRate = sampleRate > 0 ? sampleRate : 48000;
  const size_t count = SampleCount(seconds, sound->SampleRate);
  const float a = Clean(amplitude, 0.0f, 1.0f, 0.0f);
  const float length = float(double(count) / sound->SampleRate);
  // The xorshift steps below would keep a state of 0 at 0 for good, so a zero seed is replaced.
  // Equal seeds give equal noise.
  uint32_t state = seed != 0 ? seed : 0x9E3779B9u;
  sound->Samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits as a value in [-1, 1).
    const float v = float(state >> 8) / 8388608.0f - 1.0f;
    sound->Samples[i] = v * a * envelope.At(float(double(i) / sound->SampleRate), length);
  }
  return sound;
}

}  // namespace Platform::Audio
