/*
 * Starts, delays, cross-fades and stops sounds on the mixer through one shared ArvSound. Music
 * presets go to CrossFade; the others go through Start, which checks distance and lock, takes an
 * idle source and plays it at once or leaves a delay on it. UIUpdate moves on whatever takes time:
 * locks, delayed starts and the fade. A source's voice and pendingDelay together tell whether it
 * is busy, so a change to one must keep the other in step.
 */
#include "client/ui/framework/ArvSound.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "client/app/config/YALGameConfig.h"

namespace Client::UI {

namespace {
std::unique_ptr<ArvSound>& TheSound() {
  static std::unique_ptr<ArvSound> sound;
  return sound;
}
int32_t& StopTokenCounter() {
  static int32_t counter = 0;
  return counter;
}
}  // namespace

std::function<ArvSound::Settings()>& ArvSound::SettingsSource() {
  static std::function<Settings()> source;
  return source;
}

ArvSound* ArvSound::Instance() { return TheSound().get(); }

void ArvSound::Create(Platform::Audio::Mixer& mixer) {
  if (TheSound()) return;
  TheSound().reset(new ArvSound(mixer));
}

void ArvSound::Clear() { TheSound().reset(); }

ArvSound::ArvSound(Platform::Audio::Mixer& mixer) : mMixer(&mixer) {
  mMusic[0].group = "Music";
  mMusic[1].group = "Music";
  m2D.resize(POOL_SIZE);
  m3D.resize(POOL_SIZE);
  mSoundLocks.reserve(16);
  UpdateSettingValues();
  UIUpdater::Add(this);
}

ArvSound::~ArvSound() {
  UIUpdater::Remove(this);
  for (auto* pool : {&m2D, &m3D}) {
    for (PoolItem& item : *pool) StopSource(item.source);
  }
  StopSource(mMusic[0]);
  StopSource(mMusic[1]);
}

void ArvSound::ClearSources() {
  ArvSound* s = Instance();
  if (s == nullptr) return;
  // Locks go too, so a preset may start again at once; the music sources are left playing.
  s->mSoundLocks.clear();
  for (auto* pool : {&s->m2D, &s->m3D}) {
    for (PoolItem& item : *pool) {
      item.token = 0;
      s->StopSource(item.source);
      item.source.clip = nullptr;
      item.source.loop = false;
      item.source.group.clear();
    }
  }
}

// A non-finite value counts as silence; 0.5 gives -80 + 40 = -40 dB, and 1.7 is clamped to 1 and
// gives 0 dB.
float ArvSound::ToDecibels(float v) {
  const float c = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  return -80.0f + 80.0f * c;
}

ArvSound::Settings ArvSound::StoredSettings() {
  const Client::YALGameConfig& c = Client::YALGameConfig::Data();
  return Settings{c.audioEnabled.Value(), c.musicValue.Value(), c.inGameSoundValue.Value(), c.voiceValue.Value(),
                  c.interfaceSoundValue.Value()};
}

void ArvSound::UpdateSettingValues() {
  const Settings s = SettingsSource() ? SettingsSource()() : StoredSettings();
  mMixer->SetVolumeDecibels(MasterVolume, s.soundEnabled ? 0.0f : -80.0f);
  mMixer->SetVolumeDecibels(MusicVolume, ToDecibels(s.music));
  mMixer->SetVolumeDecibels(IngameVolume, ToDecibels(s.inGame));
  mMixer->SetVolumeDecibels(VoiceVolume, ToDecibels(s.voice));
  mMixer->SetVolumeDecibels(UIVolume, ToDecibels(s.interfaceSound));
}

void ArvSound::OnSwitchAudio(bool enabled) { mMixer->SetVolumeDecibels(MasterVolume, enabled ? 0.0f : -80.0f); }

// A source waiting out its delay counts as playing, which keeps Take from handing it to another
// sound.
bool ArvSound::IsPlaying(const ArvAudioSource& source) const {
  return source.pendingDelay >= 0.0f || (source.voice > 0 && mMixer->IsPlaying(source.voice));
}

void ArvSound::StopSource(ArvAudioSource& source) {
  if (source.voice > 0) mMixer->Stop(source.voice);
  source.voice = 0;
  source.pendingDelay = -1.0f;
}

void ArvSound::Begin(ArvAudioSource& source) {
  source.pendingDelay = -1.0f;
  source.voice = source.clip ? mMixer->Play(source.clip, source.group, source.volume, 0.0f, source.loop) : 0;
}

ArvSound::PoolItem& ArvSound::Take(std::vector<PoolItem>& pool) {
  for (PoolItem& item : pool) {
    if (!IsPlaying(item.source)) {
      // The old token is dropped on reuse, or StopTrack with it would cut off the new sound.
      item.token = 0;
      return item;
    }
  }
  // With every source busy the pool grows instead of cutting a sound short. Growth may move the
  // items, so a PoolItem reference or pointer holds only until the next Take.
  pool.emplace_back();
  return pool.back();
}

bool ArvSound::Start(ArvSoundBasePreset& preset, Platform::Render::Vec2 at, bool loop, PoolItem*& out) {
  using Type = ArvSoundBasePreset::SoundType;
  // Checked before the lock, so a sound out of range doesn't use up its preset's lock; one exactly
  // maxDistance away still plays.
  if (preset.soundType == Type::Sound3D && (at - position).Length() > maxDistance) return false;
  if (preset.frameLock > 0) {
    for (const Lock& l : mSoundLocks) {
      if (l.preset == &preset) return false;
    }
    // A lock of 1 lasts until the next UIUpdate, a lock of 3 until the third.
    mSoundLocks.push_back(Lock{&preset, preset.frameLock});
  }
  PoolItem& item = Take(preset.soundType == Type::Sound3D ? m3D : m2D);
  ArvAudioSource& s = item.source;
  s.loop = loop;
  if (preset.soundType == Type::Sound3D) s.position = at;
  s.volume = preset.GetVolume();
  s.group = preset.targetGroup;
  s.clip = preset.GetClip();
  s.pitch = preset.GetPitch();
  const float d = preset.GetDelay();
  if (d > 0.0f) {
    s.voice = 0;
    s.pendingDelay = d;
  } else {
    Begin(s);
  }
  out = &item;
  return true;
}

void ArvSound::PlayTrack(ArvSoundBasePreset& preset, Platform::Render::Vec2 at) {
  if (preset.soundType == ArvSoundBasePreset::SoundType::Music) {
    CrossFade(preset.GetClip(), preset.targetGroup);
    return;
  }
  PoolItem* item = nullptr;
  Start(preset, at, false, item);
}

int32_t ArvSound::PlayTrack(ArvSoundBasePreset& preset, Platform::Render::Vec2 at, bool loop) {
  if (preset.soundType == ArvSoundBasePreset::SoundType::Music) return 0;
  PoolItem* item = nullptr;
  if (!Start(preset, at, loop, item)) return 0;
  int32_t& counter = StopTokenCounter();
  // Wraps to 1, never to 0, since 0 tells the caller that there is no track to stop.
  counter = counter >= INT32_MAX ? 1 : counter + 1;
  item->token = counter;
  return counter;
}

void ArvSound::StopTrack(int32_t token) {
  // Sources without a token hold 0, so a token of 0 would otherwise match the first of them.
  if (token <= 0) return;
  for (auto* pool : {&m3D, &m2D}) {
    for (PoolItem& item : *pool) {
      if (item.token == token) {
        StopSource(item.source);
        item.source.loop = false;
        item.token = 0;
        return;
      }
    }
  }
}

void ArvSound::CrossFade(Clip clip, const std::string& group) {
  // A fade in progress isn't interrupted: the request waits, and a later one replaces it, so of B
  // and C asked for during a fade only C plays.
  if (mIsCrossFading) {
    mCrossfadeClip = std::move(clip);
    mCrossfadeGroup = group;
    mHasCrossfadeClip = true;
    return;
  }
  int32_t silent = -1;
  int32_t playing = -1;
  for (int32_t i = 0; i < 2; ++i) {
    if (!IsPlaying(mMusic[i])) {
      if (silent < 0) silent = i;
    } else if (playing < 0) {
      playing = i;
    }
  }
  if (silent < 0) return;
  // The playing track goes to slot 1 to fade out and the idle source to slot 0. With neither
  // playing, slot 0 is idle already and the new track fades in alone.
  if (playing >= 0 && silent != 0) std::swap(mMusic[0], mMusic[1]);
  ArvAudioSource& in = mMusic[0];
  in.clip = std::move(clip);
  in.group = group.empty() ? "Music" : group;
  in.volume = 0.0f;
  in.loop = true;
  Begin(in);
  mIsCrossFading = true;
  mCurrentCrossfadeTime = 0.0f;
}

void ArvSound::UIUpdate() {
  for (size_t i = 0; i < mSoundLocks.size();) {
    if (--mSoundLocks[i].frames <= 0) {
      mSoundLocks.erase(mSoundLocks.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  const float dt = UITime::unscaledDeltaTime();
  for (auto* pool : {&m2D, &m3D}) {
    for (PoolItem& item : *pool) {
      if (item.source.pendingDelay >= 0.0f) {
        item.source.pendingDelay -= dt;
        // With a delay of 0.05 s and frames of 0.016 s the start comes on the fourth update.
        if (item.source.pendingDelay <= 0.0f) Begin(item.source);
      }
    }
  }
  if (!mIsCrossFading) return;
  mCurrentCrossfadeTime += dt;
  // Half a second into a 2 s fade k is 0.25, so the linear curves give 0.25 in and 0.75 out; a
  // fade time of zero ends at once.
  const float k = crossFadeTime > 0.0f ? std::clamp(mCurrentCrossfadeTime / crossFadeTime, 0.0f, 1.0f) : 1.0f;
  mMusic[0].volume = fadeInCurve.Evaluate(k);
  mMusic[1].volume = fadeOutCurve.Evaluate(k);
  mMixer->SetVoiceVolume(mMusic[0].voice, mMusic[0].volume);
  mMixer->SetVoiceVolume(mMusic[1].voice, mMusic[1].volume);
  if (mCurrentCrossfadeTime >= crossFadeTime) {
    mCurrentCrossfadeTime = 0.0f;
    StopSource(mMusic[1]);
    mMusic[1].clip = nullptr;
    // Cleared before the waiting clip starts, or CrossFade would only queue it again.
    mIsCrossFading = false;
    if (mHasCrossfadeClip) {
      mHasCrossfadeClip = false;
      CrossFade(std::move(mCrossfadeClip), mCrossfadeGroup);
      mCrossfadeClip = nullptr;
    }
  }
}

void ArvSoundOnEnable::OnWindowShow() {
  ArvSound* sound = ArvSound::Instance();
  if (sound == nullptr || onEnableSound == nullptr || !mElement->ActiveInHierarchy()) return;
  const Platform::Render::Rect r = mElement->WorldRect();
  sound->PlayTrack(*onEnableSound, Platform::Render::Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f});
}

}  // namespace Client::UI
