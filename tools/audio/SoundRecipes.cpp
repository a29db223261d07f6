/*
 * Renders sound and music recipes into a buffer of float samples. Both Render functions size the
 * buffer from the recipe, let AddLayer mix each layer or note into it by addition, and end with
 * Finish, which applies the gain and limits the peak. A sound's layers are cut off at its end,
 * while a tune's notes wrap round to its start, so that it can loop without losing their tails.
 */
#include "tools/audio/SoundRecipes.h"

#include <algorithm>
#include <cmath>

namespace Tools::Audio {

namespace {

constexpr double TWO_PI = 6.283185307179586;

// The phase counts cycles, and only its fraction matters. The triangle runs from -1 at 0 through 0
// at 0.25 to 1 at 0.5, then back.
float Wave(Waveform wave, double phase) {
  const double p = phase - std::floor(phase);
  switch (wave) {
    case Waveform::Sine: return float(std::sin(TWO_PI * p));
    case Waveform::Square: return p < 0.5 ? 1.0f : -1.0f;
    case Waveform::Triangle: return float(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    case Waveform::Saw: return float(2.0 * p - 1.0);
  }
  return 0.0f;
}

// A one-pole filter's coefficient for a cut-off at `hz`.
float Pole(float hz, int32_t rate) {
  // A coefficient of 1 makes the filter follow its input exactly, so nothing is filtered.
  if (!(hz > 0.0f)) return 1.0f;
  return float(1.0 - std::exp(-TWO_PI * double(std::min(hz, float(rate) * 0.45f)) / double(rate)));
}

// Adds one layer of `frames` samples (at `pitch` times its own frequencies)
// into `out` from `first`, wrapping round past the end when `wrap`.
void AddLayer(const SoundLayer& layer, float pitch, size_t first, size_t frames, int32_t rate, bool wrap,
              std::vector<float>& out) {
  if (frames == 0 || out.empty()) return;
  const float seconds = float(frames) / float(rate);
  // Summed up sample by sample, so a gliding or wavering pitch doesn't make the wave jump.
  double phase = 0.0;
  // The shifts and xors below would stay at zero for ever from a zero seed. The same seed gives
  // the same noise.
  uint32_t noise = layer.seed != 0 ? layer.seed : 0x9E3779B9u;
  float low1 = 0.0f, low2 = 0.0f, highState = 0.0f;
  const float high = layer.highPass > 0.0f ? Pole(layer.highPass, rate) : 0.0f;
  // At least 1 Hz, which keeps the ratio used for the glide finite and positive.
  const double from = std::max(1.0f, layer.from * pitch), to = std::max(1.0f, layer.to * pitch);
  for (size_t i = 0; i < frames; ++i) {
    const float t = float(i) / float(rate);
    const double k = frames > 1 ? double(i) / double(frames - 1) : 0.0;
    float v = 0.0f;
    if (layer.kind == SoundLayer::Kind::Tone) {
      // The glide moves by equal ratios: from 200 to 800 Hz it passes 400 half way.
      double hz = from * std::pow(to / from, k);
      // Vibrato depth is in semitones: 12 swings an octave each way.
      if (layer.vibrato != 0.0f) hz *= std::pow(2.0, layer.vibrato / 12.0 * std::sin(TWO_PI * layer.vibratoRate * t));
      phase += hz / double(rate);
      v = Wave(layer.wave, phase);
    } else {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const float white = float(noise) / 2147483648.0f - 1.0f;
      float x = white;
      if (layer.lowFrom > 0.0f) {
        const float cut = layer.lowTo > 0.0f ? float(layer.lowFrom * std::pow(layer.lowTo / layer.lowFrom, k)) : layer.lowFrom;
        const float a = Pole(cut, rate);
        // Two poles: a steeper slope than one.
        low1 += a * (x - low1);
        low2 += a * (low1 - low2);
        x = low2;
      }
      if (high > 0.0f) {
        // What a low-pass keeps, taken away.
        highState += high * (x - highState);
        x -= highState;
      }
      v = x;
    }
    const float sample = v * layer.amplitude * layer.envelope.At(t, seconds);
    size_t at = first + i;
    if (at >= out.size()) {
      if (!wrap) break;
      at %= out.size();
    }
    out[at] += sample;
  }
}

// Scales the whole buffer down when its peak is too high, keeping the balance between samples: a
// peak of 1.998 halves everything. Quiet results aren't raised.
void Finish(std::vector<float>& samples, float gain) {
  float peak = 0.0f;
  for (float& s : samples) {
    s *= gain;
    peak = std::max(peak, std::fabs(s));
  }
  if (peak > 0.999f) {
    const float k = 0.999f / peak;
    for (float& s : samples) s *= k;
  }
}

}  // namespace

float NoteFrequency(const std::string& name) {
  static const int32_t BASE[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name.size() > 4) return 0.0f;
  const char letter = char(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return 0.0f;
  int32_t semitone = BASE[letter - 'A'];
  size_t i = 1;
  if (name[i] == '#') {
    ++semitone;
    ++i;
  } else if (name[i] == 'b') {
    --semitone;
    ++i;
  }
  // Exactly one octave digit must end the name. The length is tested first, so "A#" is refused
  // before a digit is looked for.
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return 0.0f;
  const int32_t octave = name[i] - '0';
  // MIDI numbering: A4 is 69.
  const int32_t midi = (octave + 1) * 12 + semitone;
  // A4 gives (4 + 1) * 12 + 9 = 69 and so 440 Hz; C4 gives 60, about 261.6 Hz.
  return float(440.0 * std::pow(2.0, double(midi - 69) / 12.0));
}

std::vector<float> Render(const SoundRecipe& recipe, int32_t sampleRate) {
  std::vector<float> out(size_t(std::max(1.0f, std::round(recipe.seconds * float(sampleRate)))), 0.0f);
  for (const SoundLayer& layer : recipe.layers) {
    const size_t first = size_t(std::max(0.0f, std::round(layer.start * float(sampleRate))));
    // Also keeps the unsigned subtraction below from wrapping.
    if (first >= out.size()) continue;
    const size_t left = out.size() - first;
    const size_t frames = layer.length > 0.0f ? std::min(left, size_t(std::round(layer.length * float(sampleRate)))) : left;
    AddLayer(layer, 1.0f, first, frames, sampleRate, false, out);
  }
  Finish(out, recipe.gain);
  return out;
}

std::vector<float> Render(const MusicRecipe& recipe, int32_t sampleRate) {
  // Half a beat a step at tempo 120 makes 0.25 seconds.
  const double stepSeconds = double(recipe.stepBeats) * 60.0 / double(recipe.tempo);
  std::vector<float> out(size_t(std::max(1.0, std::round(double(recipe.steps) * stepSeconds * sampleRate))), 0.0f);
  for (const MusicTrack& track : recipe.tracks) {
    for (size_t step = 0; step < track.notes.size() && step < size_t(recipe.steps); ++step) {
      const float hz = track.notes[step];
      if (!(hz > 0.0f)) continue;
      // Counted from the step's number, not by adding up rounded lengths, so rounding doesn't
      // build up over the tune.
      const size_t first = size_t(std::round(double(step) * stepSeconds * sampleRate));
      const int32_t hold = step < track.holds.size() ? std::max(1, track.holds[step]) : 1;
      // An instrument's own length wins over the hold, so its notes may ring on into later steps.
      const double seconds = track.instrument.length > 0.0f ? double(track.instrument.length) : double(hold) * stepSeconds;
      const size_t frames = size_t(std::max(1.0, std::round(seconds * sampleRate)));
      // The instrument's pitches are ratios of the note's for tones; noise
      // plays as it is.
      AddLayer(track.instrument, track.instrument.kind == SoundLayer::Kind::Tone ? hz : 1.0f, first, frames, sampleRate,
               true, out);
    }
  }
  Finish(out, recipe.gain);
  return out;
}

}  // namespace Tools::Audio
