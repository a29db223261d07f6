#pragma once

// The audio generator's synthesis: a sound is layers of tones (a waveform
// whose pitch slides from one frequency to another, with vibrato) and of
// noise (white noise through a low-pass filter whose cut-off sweeps, and a
// high-pass one), each under its own attack-decay-sustain-release envelope
// and starting at its own time; a music loop is tracks of notes on a grid
// of steps, each note such a layer, whose tails wrap round so that the
// loop joins without a seam. The same recipe gives the same samples on
// every machine that rounds floats alike (the noise is a seeded xorshift).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Sound.h"

namespace Tools::Audio {

using Platform::Audio::Envelope;
using Platform::Audio::Waveform;

struct SoundLayer {
  enum class Kind : uint8_t { Tone = 0, Noise = 1 };
  Kind kind = Kind::Tone;
  Waveform wave = Waveform::Sine;
  // Tone: the pitch at the start and the end (an exponential slide).
  float from = 440.0f;
  float to = 440.0f;
  // Tone: semitones of vibrato at `vibratoRate` Hz.
  float vibrato = 0.0f;
  float vibratoRate = 6.0f;
  // Noise: the low-pass cut-off at the start and the end (0: none) and a
  // fixed high-pass cut-off (0: none), in Hz.
  float lowFrom = 0.0f;
  float lowTo = 0.0f;
  float highPass = 0.0f;
  uint32_t seed = 1;
  float amplitude = 0.5f;
  Envelope envelope;
  // Seconds into the sound, and its own length (0: to the sound's end).
  float start = 0.0f;
  float length = 0.0f;
};

struct SoundRecipe {
  std::string name;
  float seconds = 0.2f;
  float gain = 1.0f;
  std::vector<SoundLayer> layers;
};

// A track plays one instrument (a layer whose pitch the notes set; `from`
// and `to` of the layer give the slide as a ratio of the note's frequency)
// at the steps of the loop: a note, or nothing.
struct MusicTrack {
  std::string name;
  SoundLayer instrument;
  // Per step: the note's frequency in Hz, 0 for a rest; a note lasts
  // `holds[i]` steps.
  std::vector<float> notes;
  std::vector<int32_t> holds;
};

struct MusicRecipe {
  std::string name;
  float tempo = 120.0f;
  // Beats a step lasts (0.25: sixteenths).
  float stepBeats = 0.25f;
  int32_t steps = 16;
  float gain = 1.0f;
  std::vector<MusicTrack> tracks;

  float Seconds() const { return float(steps) * stepBeats * 60.0f / tempo; }
};

// The frequency of a note name ("A4" 440 Hz, "C#3", "Eb5"); 0 for a text
// that is none.
float NoteFrequency(const std::string& name);

// The samples of a recipe at `sampleRate`: the layers' sum times `gain`,
// scaled down as a whole where it would clip.
std::vector<float> Render(const SoundRecipe& recipe, int32_t sampleRate);
std::vector<float> Render(const MusicRecipe& recipe, int32_t sampleRate);

}  // namespace Tools::Audio
