#pragma once

// Our small mixer: a fixed number of voices that play sounds into groups,
// each group under a parent with a named volume parameter, mixed into
// interleaved stereo floats. A voice's gain is its own volume times its
// group's and every parent's parameter; a change of gain ramps over one
// mixed block so that it does not click. Parameters are linear gains from
// 0 to 1, or decibels (at or below -80 dB is silence, 0 dB full).
//
// The audio device's thread calls Mix while the client's thread plays,
// stops and sets volumes: every operation takes the mixer's lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Sound.h"

namespace Platform::Audio {

class Mixer {
 public:
  static constexpr float SILENT_DECIBELS = -80.0f;
  static constexpr int32_t CHANNELS = 2;

  explicit Mixer(int32_t sampleRate = 48000, int32_t voices = 32);

  // A group under `parent` (empty: under none) whose gain is the parameter
  // `volumeParameter` (starting at 1). False when the name is taken, the
  // parent unknown or the parameter already names another group.
  bool AddGroup(const std::string& name, const std::string& parent, const std::string& volumeParameter);
  // "Master" ("MasterVolume") with "Ingame", "Voice", "Music" and "UI"
  // under it ("IngameVolume", "VoiceVolume", "MusicVolume", "UIVolume").
  void AddDefaultGroups();

  // False for an unknown parameter or a value that is not finite; values
  // are clamped to 0..1.
  bool SetVolume(std::string_view parameter, float linear);
  bool SetVolumeDecibels(std::string_view parameter, float decibels);
  std::optional<float> Volume(std::string_view parameter) const;
  static float DecibelsToLinear(float decibels);
  static float LinearToDecibels(float linear);

  // Starts a sound in a group: a token above 0, or 0 when the group is
  // unknown, the sound empty or every voice busy. `pan` from -1 (left)
  // to 1 (right).
  int32_t Play(std::shared_ptr<const SoundBuffer> sound, std::string_view group, float volume = 1.0f,
               float pan = 0.0f, bool loop = false);
  // False when no voice plays the token.
  bool Stop(int32_t token);
  bool IsPlaying(int32_t token) const;
  // A playing voice's own volume (clamped to 0..1); false when no voice
  // plays the token.
  bool SetVoiceVolume(int32_t token, float volume);
  void StopAll();
  int32_t Playing() const;

  int32_t SampleRate() const { return mSampleRate; }
  // Writes `frames` stereo frames (2 * frames floats) of the voices.
  void Mix(float* out, int32_t frames);

 private:
  struct Group {
    std::string Name;
    int32_t Parent = -1;
    std::string Parameter;
    float Gain = 1.0f;
  };
  struct Voice {
    std::shared_ptr<const SoundBuffer> Sound;
    int32_t Group = 0;
    int32_t Token = 0;
    float Volume = 1.0f;
    float Pan = 0.0f;
    bool Loop = false;
    double Position = 0.0;
    double Step = 1.0;
    float LastLeft = 0.0f;
    float LastRight = 0.0f;
    bool Started = false;
  };

  int32_t GroupIndex(std::string_view name) const;
  int32_t ParameterIndex(std::string_view name) const;
  float EffectiveGain(int32_t group) const;

  const int32_t mSampleRate;
  mutable std::mutex mLock;
  std::vector<Group> mGroups;
  std::vector<Voice> mVoices;
  std::vector<float> mGroupGains;
  int32_t mTokens = 0;
};

}  // namespace Platform::Audio
