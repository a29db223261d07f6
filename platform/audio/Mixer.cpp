/*
 * Mixes a fixed set of voices into stereo blocks, scaling each by its own volume, its pan and the
 * gains of its group chain. Play fills a free voice and returns a token, which the other voice
 * calls use to find it again; a voice is busy exactly while its Sound is set. Setters only store
 * targets, and Mix moves each voice towards them across a block. Groups must be added before
 * sounds can play in them, and since groups are only appended, the indexes kept by voices and
 * child groups stay valid.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform::Audio {

// A rate of 0 or less becomes 48000. The voice count is held to 1..256 and fixed from here on.
Mixer::Mixer(int32_t sampleRate, int32_t voices)
    : mSampleRate(sampleRate > 0 ? sampleRate : 48000), mVoices(size_t(std::clamp(voices, 1, 256))) {}

// Expects the caller to hold mLock. The mutex is not recursive, so neither this lookup nor
// ParameterIndex may take it.
int32_t Mixer::GroupIndex(std::string_view name) const {
  for (size_t i = 0; i < mGroups.size(); ++i) {
    if (mGroups[i].Name == name) return int32_t(i);
  }
  return -1;
}

// Groups without a parameter store an empty name, so an empty `name` would match one of them;
// callers must rule it out.
int32_t Mixer::ParameterIndex(std::string_view name) const {
  for (size_t i = 0; i < mGroups.size(); ++i) {
    if (mGroups[i].Parameter == name) return int32_t(i);
  }
  return -1;
}

bool Mixer::AddGroup(const std::string& name, const std::string& parent, const std::string& volumeParameter) {
  std::lock_guard<std::mutex> lock(mLock);
  if (name.empty() || GroupIndex(name) >= 0 || (!volumeParameter.empty() && ParameterIndex(volumeParameter) >= 0)) {
    return false;
  }
  // The parent has to exist already, so its index is lower than the child's and no cycle can form.
  const int32_t parentIndex = parent.empty() ? -1 : GroupIndex(parent);
  if (!parent.empty() && parentIndex < 0) return false;
  mGroups.push_back(Group{name, parentIndex, volumeParameter, 1.0f});
  // Sized here so that Mix, on the audio thread, does not have to allocate.
  mGroupGains.resize(mGroups.size());
  return true;
}

// Master must come first, because the others name it as parent. Each call takes the lock itself,
// so it must not be held here. Repeating the call changes nothing, as the names are taken.
void Mixer::AddDefaultGroups() {
  AddGroup("Master", "", "MasterVolume");
  AddGroup("Ingame", "Master", "IngameVolume");
  AddGroup("Voice", "Master", "VoiceVolume");
  AddGroup("Music", "Master", "MusicVolume");
  AddGroup("UI", "Master", "UIVolume");
}

bool Mixer::SetVolume(std::string_view parameter, float linear) {
  if (!std::isfinite(linear)) return false;
  std::lock_guard<std::mutex> lock(mLock);
  const int32_t index = ParameterIndex(parameter);
  if (parameter.empty() || index < 0) return false;
  mGroups[size_t(index)].Gain = std::clamp(linear, 0.0f, 1.0f);
  return true;
}

// Infinities pass here: minus infinity becomes 0 and plus infinity 1. NaN is refused first, since
// the conversion would turn it into silence.
bool Mixer::SetVolumeDecibels(std::string_view parameter, float decibels) {
  if (std::isnan(decibels)) return false;
  return SetVolume(parameter, DecibelsToLinear(decibels));
}

std::optional<float> Mixer::Volume(std::string_view parameter) const {
  std::lock_guard<std::mutex> lock(mLock);
  const int32_t index = ParameterIndex(parameter);
  if (parameter.empty() || index < 0) return std::nullopt;
  return mGroups[size_t(index)].Gain;
}

float Mixer::DecibelsToLinear(float decibels) {
  if (std::isnan(decibels) || decibels <= SILENT_DECIBELS) return 0.0f;
  if (decibels >= 0.0f) return 1.0f;
  // Twenty decibels are a factor of ten in amplitude: -20 dB gives 0.1, -40 dB gives 0.01.
  return std::pow(10.0f, decibels / 20.0f);
}

float Mixer::LinearToDecibels(float linear) {
  // Written as a negated comparison so that NaN also ends up silent.
  if (!(linear > 0.0f)) return SILENT_DECIBELS;
  if (linear >= 1.0f) return 0.0f;
  return std::max(SILENT_DECIBELS, 20.0f * std::log10(linear));
}

int32_t Mixer::Play(std::shared_ptr<const SoundBuffer> sound, std::string_view group, float volume, float pan,
                    bool loop) {
  if (sound == nullptr || sound->Samples.empty() || sound->SampleRate <= 0) return 0;
  std::lock_guard<std::mutex> lock(mLock);
  const int32_t groupIndex = GroupIndex(group);
  if (groupIndex < 0) return 0;
  for (Voice& voice : mVoices) {
    if (voice.Sound != nullptr) continue;
    // Tokens wrap from INT32_MAX to 1, so 0 stays free to mean failure.
    mTokens = mTokens >= INT32_MAX ? 1 : mTokens + 1;
    // Resets the position and the Started flag left at their defaults, so Mix treats this as a new
    // voice.
    voice = Voice{};
    voice.Sound = std::move(sound);
    voice.Group = groupIndex;
    voice.Token = mTokens;
    voice.Volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    voice.Pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    voice.Loop = loop;
    // Sound samples to advance per output frame: a 24000 Hz sound in a 48000 Hz mixer steps by 0.5
    // and so keeps its pitch.
    voice.Step = double(voice.Sound->SampleRate) / double(mSampleRate);
    return voice.Token;
  }
  return 0;
}

bool Mixer::Stop(int32_t token) {
  if (token <= 0) return false;
  std::lock_guard<std::mutex> lock(mLock);
  for (Voice& voice : mVoices) {
    if (voice.Sound != nullptr && voice.Token == token) {
      // Emptying the voice drops its share of the sound and frees the slot at once, with no ramp
      // down.
      voice = Voice{};
      return true;
    }
  }
  return false;
}

bool Mixer::SetVoiceVolume(int32_t token, float volume) {
  if (token <= 0 || !std::isfinite(volume)) return false;
  std::lock_guard<std::mutex> lock(mLock);
  for (Voice& voice : mVoices) {
    if (voice.Sound != nullptr && voice.Token == token) {
      voice.Volume = std::clamp(volume, 0.0f, 1.0f);
      return true;
    }
  }
  return false;
}

// A sound that ends exactly with a block still counts as playing until the next Mix finds its
// position past the end.
bool Mixer::IsPlaying(int32_t token) const {
  if (token <= 0) return false;
  std::lock_guard<std::mutex> lock(mLock);
  return std::any_of(mVoices.begin(), mVoices.end(),
                     [token](const Voice& v) { return v.Sound != nullptr && v.Token == token; });
}

void Mixer::StopAll() {
  std::lock_guard<std::mutex> lock(mLock);
  for (Voice& voice : mVoices) voice = Voice{};
}

int32_t Mixer::Playing() const {
  std::lock_guard<std::mutex> lock(mLock);
  return int32_t(std::count_if(mVoices.begin(), mVoices.end(), [](const Voice& v) { return v.Sound != nullptr; }));
}

// Multiplies up the parent chain: a group at 0.5 under a Master at 0.5 gives 0.25. Needs mLock
// held.
float Mixer::EffectiveGain(int32_t group) const {
  float gain = 1.0f;
  // Parents come before their children, so the walk ends.
  for (int32_t g = group; g >= 0; g = mGroups[size_t(g)].Parent) gain *= mGroups[size_t(g)].Gain;
  return gain;
}

void Mixer::Mix(float* out, int32_t frames) {
  if (out == nullptr || frames <= 0) return;
  std::memset(out, 0, sizeof(float) * size_t(frames) * CHANNELS);
  std::lock_guard<std::mutex> lock(mLock);
  // Computed once per block, so all voices of a block see the same group volumes.
  for (size_t g = 0; g < mGroups.size(); ++g) mGroupGains[g] = EffectiveGain(int32_t(g));
  for (Voice& voice : mVoices) {
    if (voice.Sound == nullptr) continue;
    const std::vector<float>& samples = voice.Sound->Samples;
    const double length = double(samples.size());
    const float gain = voice.Volume * mGroupGains[size_t(voice.Group)];
    // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1 times the gain, and pan
    // 0 leaves both full.
    const float left = gain * std::min(1.0f, 1.0f - voice.Pan);
    const float right = gain * std::min(1.0f, 1.0f + voice.Pan);
    if (!voice.Started) {
      // A new voice starts at its gain: its own envelope fades it in.
      voice.LastLeft = left;
      voice.LastRight = right;
      voice.Started = true;
    }
    // Spreads the change since the last block over this one: from 0 to 1 in 4 frames gives 0.25,
    // 0.5, 0.75 and 1.
    const float stepLeft = (left - voice.LastLeft) / float(frames);
    const float stepRight = (right - voice.LastRight) / float(frames);
    bool ended = false;
    for (int32_t i = 0; i < frames; ++i) {
      if (voice.Position >= length) {
        if (!voice.Loop) {
          ended = true;
          break;
        }
        // Keeps the overshoot so that the loop stays in time: at length 100, position 100.5
        // becomes 0.5. The remainder also covers a step longer than the sound.
        voice.Position = std::fmod(voice.Position, length);
      }
      const size_t at = size_t(voice.Position);
      float sample = samples[at];
      // At step 1 positions are whole and the sample is used as it is. Otherwise neighbours are
      // blended: position 2.25 between 0.4 and 0.8 gives 0.5. Past the last sample a loop blends
      // with its first, a single play with silence.
      if (voice.Step != 1.0) {
        const double next = voice.Loop ? samples[(at + 1) % samples.size()]
                                       : (at + 1 < samples.size() ? samples[at + 1] : 0.0f);
        const double frac = voice.Position - double(at);
        sample = float(double(sample) + (next - double(sample)) * frac);
      }
      // The ramp reaches the new gain on the block's last frame.
      const float k = float(i + 1);
      const float gl = i + 1 == frames ? left : voice.LastLeft + stepLeft * k;
      const float gr = i + 1 == frames ? right : voice.LastRight + stepRight * k;
      out[size_t(i) * 2] += sample * gl;
      out[size_t(i) * 2 + 1] += sample * gr;
      voice.Position += voice.Step;
    }
    voice.LastLeft = left;
    voice.LastRight = right;
    // Done after the loop because `samples` refers into the sound that the voice keeps alive.
    if (ended) voice = Voice{};
  }
  // Clamped only after all voices are summed, so that opposite peaks can cancel first.
  for (size_t i = 0; i < size_t(frames) * CHANNELS; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace Platform::Audio
