#pragma once

// The one sound manager: music through two sources that cross-fade, short
// sounds through pools of reusable 2D and 3D sources over the mixer, a
// per-preset start lock of some frames, tokens for looping sounds, and the
// player's audio settings mapped onto the mixer's volume parameters
// (a setting v from 0 to 1 is -80 + 80 v dB).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/UITime.h"
#include "platform/audio/Mixer.h"
#include "platform/engine/Curves.h"
#include "platform/render/RenderTypes.h"

namespace Client::UI {

using Clip = std::shared_ptr<const Platform::Audio::SoundBuffer>;

class ArvSoundBasePreset {
 public:
  enum class SoundType : int32_t { Sound3D = 0, Sound2D = 1, Music = 2 };
  virtual ~ArvSoundBasePreset() = default;
  // The mixer group the sound plays in.
  std::string targetGroup = "UI";
  SoundType soundType = SoundType::Sound2D;
  Platform::Render::Vec2 pitch{1.0f, 1.0f};
  Platform::Render::Vec2 delay{0.0f, 0.0f};
  Platform::Render::Vec2 volume{1.0f, 1.0f};
  int32_t frameLock = 1;
  virtual Clip GetClip() = 0;
  // Every clip it may play (authoring lists them); none by default.
  virtual std::vector<Clip> GetClipsRaw() const { return {}; }
  float GetVolume() const { return Platform::Engine::Random::Range(volume.x, volume.y); }
  float GetPitch() const { return Platform::Engine::Random::Range(pitch.x, pitch.y); }
  float GetDelay() const { return Platform::Engine::Random::Range(delay.x, delay.y); }
};

class ArvSoundSingleClip final : public ArvSoundBasePreset {
 public:
  Clip clip;
  Clip GetClip() override { return clip; }
  std::vector<Clip> GetClipsRaw() const override { return {clip}; }
};

class ArvSoundRandomClip final : public ArvSoundBasePreset {
 public:
  std::vector<Clip> clips;
  Clip GetClip() override {
    if (clips.empty()) return nullptr;
    return clips[static_cast<size_t>(Platform::Engine::Random::Range(0, static_cast<int32_t>(clips.size())))];
  }
  std::vector<Clip> GetClipsRaw() const override { return clips; }
};

// A source over the mixer: what it plays, how loud, looping, its voice.
struct ArvAudioSource {
  Clip clip;
  std::string group;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  Platform::Render::Vec2 position;
  // Seconds until a delayed start; the voice once started.
  float pendingDelay = -1.0f;
  int32_t voice = 0;
};

class ArvSound final : public IUIUpdate {
 public:
  static constexpr const char* MasterVolume = "MasterVolume";
  static constexpr const char* IngameVolume = "IngameVolume";
  static constexpr const char* VoiceVolume = "VoiceVolume";
  static constexpr const char* MusicVolume = "MusicVolume";
  static constexpr const char* UIVolume = "UIVolume";
  static constexpr int32_t POOL_SIZE = 5;

  struct Settings {
    bool soundEnabled = true;
    float music = 1.0f;
    float inGame = 1.0f;
    float voice = 1.0f;
    float interfaceSound = 1.0f;
  };
  // Where the settings come from; none: the stored ones.
  static std::function<Settings()>& SettingsSource();
  // The preferences "SOUND_ENABLED", "MUSIC_VALUE", "IN_GAME_SOUND_VALUE",
  // "VOICE_VALUE" and "INTERFACE_SOUND_VALUE" of the game configuration.
  static Settings StoredSettings();

  struct PoolItem {
    ArvAudioSource source;
    int32_t token = 0;
  };

  static ArvSound* Instance();
  // Over a mixer that outlives the manager.
  static void Create(Platform::Audio::Mixer& mixer);
  static void Clear();
  static void ClearSources();
  static float ToDecibels(float v);

  void PlayTrack(ArvSoundBasePreset& preset, Platform::Render::Vec2 position = {});
  int32_t PlayTrack(ArvSoundBasePreset& preset, Platform::Render::Vec2 position, bool loop);
  void StopTrack(int32_t token);
  void UpdateSettingValues();
  void OnSwitchAudio(bool enabled);
  const std::vector<PoolItem>& Items2D() const { return m2D; }
  const std::vector<PoolItem>& Items3D() const { return m3D; }
  bool IsPlaying(const ArvAudioSource& source) const;
  // The music sources: 0 incoming or playing, 1 outgoing.
  const ArvAudioSource& Music(int32_t index) const { return mMusic[index == 0 ? 0 : 1]; }
  bool IsCrossFading() const { return mIsCrossFading; }

  Platform::Engine::AnimationCurve fadeInCurve = Platform::Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  Platform::Engine::AnimationCurve fadeOutCurve = Platform::Engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
  float crossFadeTime = 2.0f;
  float maxDistance = 500.0f;
  Platform::Render::Vec2 position;
  // The lobby's music (the template names it); none plays nothing.
  std::shared_ptr<ArvSoundBasePreset> menuTrack;

  void UIUpdate() override;
  ~ArvSound() override;

 private:
  explicit ArvSound(Platform::Audio::Mixer& mixer);
  bool Start(ArvSoundBasePreset& preset, Platform::Render::Vec2 at, bool loop, PoolItem*& item);
  void Begin(ArvAudioSource& source);
  void StopSource(ArvAudioSource& source);
  void CrossFade(Clip clip, const std::string& group);
  PoolItem& Take(std::vector<PoolItem>& pool);

  struct Lock {
    ArvSoundBasePreset* preset;
    int32_t frames;
  };
  Platform::Audio::Mixer* mMixer;
  ArvAudioSource mMusic[2];
  std::vector<PoolItem> m2D;
  std::vector<PoolItem> m3D;
  std::vector<Lock> mSoundLocks;
  float mCurrentCrossfadeTime = 0.0f;
  bool mIsCrossFading = false;
  bool mHasCrossfadeClip = false;
  Clip mCrossfadeClip;
  std::string mCrossfadeGroup;
};

// Plays its preset at its element's centre each time the window showing
// it is shown; nothing without a preset or a sound manager.
class ArvSoundOnEnable final : public ArvWindowNestedWidget {
 public:
  explicit ArvSoundOnEnable(UIElement& element) : mElement(&element) {}
  ArvSoundBasePreset* onEnableSound = nullptr;
  void OnWindowShow() override;

 private:
  UIElement* mElement;
};

}  // namespace Client::UI
