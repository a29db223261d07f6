#pragma once

// The game's sounds and music from content/audio/*.xml, made by the audio
// generator (tools/audio/SoundRecipes.h) into one sound bank
// (platform/audio/SoundBank.h) at AUDIO_BANK_PATH of the compiled content.
//
// A source's root is "Sounds" or "Music", with "SampleRate" (8000 to 48000,
// default 32000) and a folder per sound named by the name the view plays
// it by ("cast/cleave", "music/battle", ...).
//
// A sound: "Seconds" (0.01 to 10), "Gain", and its layers, a folder each:
// "Kind" (Tone or Noise), "Wave" (Sine, Square, Triangle, Saw), "From" and
// "To" (Hz: the pitch slides between them), "Vibrato" (semitones) and
// "VibratoRate" (Hz), "LowPass" and "LowPassTo" (Hz: the noise's cut-off
// sweeps between them), "HighPass" (Hz), "Seed", "Amplitude", "Envelope"
// ("attack decay sustain release", seconds but the sustain's level),
// "Start" and "Length" (seconds).
//
// A music loop: "Tempo" (beats a minute), "StepBeats", "Steps", "Gain",
// and a folder per track holding its instrument's layer fields (a tone's
// "From" and "To" are ratios of the note's pitch) and "Notes": a word per
// step, a note ("A2", "C#4", "Eb3"), "x" (a hit of a noise track), "-"
// (the note before goes on) or "." (rest).
// Faults are refused as "file:line: record: reason".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/content/Fields.h"

namespace Tools::Content {

inline constexpr const char* AUDIO_BANK_PATH = "Assets/Audio/Sounds.bytes";

class AudioSources {
 public:
  // The bank's bytes of every content/audio/*.xml of `sourceDir` in name
  // order; none without the folder.
  static std::optional<std::vector<uint8_t>> Compile(const std::string& sourceDir, Context& c);
};

}  // namespace Tools::Content
