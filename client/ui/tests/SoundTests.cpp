/*
 * Plays sound presets through the ArvSound singleton into a mixer and judges the result by the
 * mixer's group volumes, its count of playing voices and the two music slots. Each test builds its
 * own SoundRig, which creates the singleton and clears it at the end. The frame lock and the music
 * cross-fade move on through the UI rig's Frame and Run.
 */
#include <gtest/gtest.h>

#include "client/ui/framework/ArvSound.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Platform::Audio::Mixer;
using Platform::Audio::SoundSynth;
using Platform::Audio::Waveform;
using Testing::Ui::UiRig;

namespace {
struct SoundRig {
  UiRig ui;
  Mixer mixer{48000, 32};
  // Three distinct clips, so the music test can tell which request sits in which slot.
  Clip tone = SoundSynth::Tone(Waveform::Sine, 440.0f, 10.0f, 0.5f, {}, 48000);
  Clip other = SoundSynth::Tone(Waveform::Square, 220.0f, 10.0f, 0.5f, {}, 48000);
  Clip third = SoundSynth::Tone(Waveform::Saw, 110.0f, 10.0f, 0.5f, {}, 48000);
  SoundRig() {
    mixer.AddDefaultGroups();
    ArvSound::Create(mixer);
  }
  // A destructor body runs before the members are destroyed, so the player is cleared while the
  // mixer it was created with still exists. Resetting the source keeps one test's settings lambda
  // from reaching the next.
  ~SoundRig() {
    ArvSound::Clear();
    ArvSound::SettingsSource() = nullptr;
  }
  ArvSound& S() { return *ArvSound::Instance(); }
};
}  // namespace

TEST(ArvSound, SettingsMapLinearlyInDecibels) {
  struct Case {
    float v;
    float db;
  };
  // The map is -80 + 80 * v with v held to 0..1: 0.25 gives -60, while 2 and -1 land on the ends,
  // 0 and -80.
  for (const Case c : {Case{0.5f, -40.0f}, Case{0.0f, -80.0f}, Case{1.0f, 0.0f}, Case{0.25f, -60.0f},
                       Case{2.0f, 0.0f}, Case{-1.0f, -80.0f}}) {
    EXPECT_FLOAT_EQ(ArvSound::ToDecibels(c.v), c.db) << c.v;
  }
  SoundRig r;
  ArvSound::SettingsSource() = [] { return ArvSound::Settings{true, 0.5f, 1.0f, 0.0f, 0.25f}; };
  r.S().UpdateSettingValues();
  EXPECT_NEAR(*r.mixer.Volume("MusicVolume"), Mixer::DecibelsToLinear(-40.0f), 1e-5f);
  // The bottom of the scale must be real silence: -80 dB as a plain amplitude would be 0.0001,
  // outside this tolerance.
  EXPECT_NEAR(*r.mixer.Volume("VoiceVolume"), 0.0f, 1e-6f);
  EXPECT_NEAR(*r.mixer.Volume("MasterVolume"), 1.0f, 1e-6f);
  r.S().OnSwitchAudio(false);
  EXPECT_NEAR(*r.mixer.Volume("MasterVolume"), 0.0f, 1e-6f);
}

TEST(ArvSound, FrameLockTokensDistanceAndPoolGrowth) {
  SoundRig r;
  ArvSoundSingleClip click;
  click.clip = r.tone;
  r.S().PlayTrack(click);
  r.S().PlayTrack(click);
  EXPECT_EQ(r.mixer.Playing(), 1) << "locked for its frame";
  r.ui.Frame();
  r.S().PlayTrack(click);
  EXPECT_EQ(r.mixer.Playing(), 2);
  ArvSoundSingleClip far;
  far.clip = r.tone;
  far.soundType = ArvSoundBasePreset::SoundType::Sound3D;
  far.frameLock = 0;
  // Token 0 means nothing was played, here for the distance; StopTrack(0) below must then stop
  // nothing.
  EXPECT_EQ(r.S().PlayTrack(far, Vec2{1000.0f, 0.0f}, true), 0);
  const int32_t token = r.S().PlayTrack(far, Vec2{10.0f, 0.0f}, true);
  EXPECT_GT(token, 0);
  r.S().StopTrack(0);
  EXPECT_EQ(r.mixer.Playing(), 3);
  r.S().StopTrack(token);
  EXPECT_EQ(r.mixer.Playing(), 2);
  // Five busy 2D sources: a sixth is made and stays.
  ArvSoundSingleClip many;
  many.clip = r.tone;
  many.frameLock = 0;
  // The two clicks still play, so these four make six at once; a frame lock of 0 lets them share a
  // frame.
  for (int i = 0; i < 4; ++i) r.S().PlayTrack(many);
  EXPECT_EQ(r.S().Items2D().size(), 6u);
  ArvSound::ClearSources();
  EXPECT_EQ(r.mixer.Playing(), 0);
  EXPECT_EQ(r.S().Items2D().size(), 6u);
}

TEST(ArvSound, MusicCrossFadesAndTheLastWaitingRequestWins) {
  SoundRig r;
  ArvSoundSingleClip a, b, c;
  for (auto* p : {&a, &b, &c}) p->soundType = ArvSoundBasePreset::SoundType::Music;
  a.clip = r.tone;
  b.clip = r.other;
  c.clip = r.third;
  r.S().PlayTrack(a);
  r.S().PlayTrack(b);
  r.S().PlayTrack(c);
  EXPECT_EQ(r.S().Music(0).clip, r.tone);
  // Half volume after 1 s means a fade of 2 s, so the next 1.05 s end just past it.
  r.ui.Run(1.0f);
  EXPECT_NEAR(r.S().Music(0).volume, 0.5f, 0.02f);
  r.ui.Run(1.05f);
  // The first fade ended; the third (not the second) now fades in over it.
  EXPECT_TRUE(r.S().IsCrossFading());
  EXPECT_EQ(r.S().Music(0).clip, r.third);
  EXPECT_EQ(r.S().Music(1).clip, r.tone);
  r.ui.Run(2.1f);
  EXPECT_FALSE(r.S().IsCrossFading());
  EXPECT_EQ(r.S().Music(1).clip, nullptr);
  EXPECT_EQ(r.mixer.Playing(), 1);
}

// The clips a preset may play, and a widget that plays its sound each time
// its window shows (not when its element is hidden, not without a preset).
TEST(ArvSound, ClipListsAndTheSoundOfAShowingWindow) {
  SoundRig r;
  ArvSoundSingleClip single;
  single.clip = r.tone;
  EXPECT_EQ(single.GetClipsRaw(), (std::vector<Clip>{r.tone}));
  ArvSoundRandomClip random;
  EXPECT_TRUE(random.GetClipsRaw().empty());
  random.clips = {r.tone, r.other};
  EXPECT_EQ(random.GetClipsRaw(), (std::vector<Clip>{r.tone, r.other}));

  UIElement e("e");
  ArvSoundOnEnable none(e);
  none.OnWindowShow();
  EXPECT_EQ(r.mixer.Playing(), 0);
  ArvSoundOnEnable on(e);
  on.onEnableSound = &single;
  e.activeSelf = false;
  on.OnWindowShow();
  EXPECT_EQ(r.mixer.Playing(), 0);
  e.activeSelf = true;
  on.OnWindowShow();
  EXPECT_EQ(r.mixer.Playing(), 1);
  r.ui.Frame();
  on.OnWindowShow();
  EXPECT_EQ(r.mixer.Playing(), 2);
}
