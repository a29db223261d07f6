// The mixer and our generated sounds, mixed by hand: gains by volume
// parameter (linear and in decibels) through the group tree, the ramp of a
// change, voices running out, stops, loops, panning; the envelopes and the
// noise's repeatability.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/Sound.h"

using namespace Platform::Audio;

namespace {

// The largest absolute sample of one channel.
float Peak(const std::vector<float>& stereo, int channel, size_t fromFrame = 0) {
  float peak = 0;
  // Samples are interleaved, two to a frame: frame 3 of channel 1 is at index 3 * 2 + 1 = 7, and a
  // step of 2 stays on that channel.
  for (size_t i = fromFrame * 2 + size_t(channel); i < stereo.size(); i += 2) peak = std::max(peak, std::fabs(stereo[i]));
  return peak;
}

// One call is one block to the mixer, and the next call goes on where it ended. The ramp test
// depends on this.
std::vector<float> Mix(Mixer& mixer, int frames) {
  std::vector<float> out(size_t(frames) * 2);
  mixer.Mix(out.data(), frames);
  return out;
}

// No attack, decay or release and a sustain of 1, so a sound keeps its own amplitude and the peaks
// show the mixer's gains alone.
Envelope Flat() { return Envelope{0.0f, 0.0f, 1.0f, 0.0f}; }

TEST(Mixer, AVolumeParameterScalesTheAmplitude) {
  const auto tone = SoundSynth::Tone(Waveform::Sine, 440, 1.0f, 0.8f, Flat());
  std::vector<float> peaks;
  for (float volume : {1.0f, 0.5f, 0.0f}) {
    Mixer mixer(48000);
    mixer.AddDefaultGroups();
    ASSERT_TRUE(mixer.SetVolume("IngameVolume", volume));
    ASSERT_GT(mixer.Play(tone, "Ingame"), 0);
    const std::vector<float> out = Mix(mixer, 4800);
    peaks.push_back(Peak(out, 0));
    EXPECT_EQ(Peak(out, 0), Peak(out, 1));
  }
  EXPECT_NEAR(peaks[0], 0.8f, 1e-3f);
  EXPECT_EQ(peaks[1], peaks[0] * 0.5f);
  // An exact 0 also shows that a volume set before the first block holds from its first frame,
  // with no ramp down from 1.
  EXPECT_EQ(peaks[2], 0.0f);
}

TEST(Mixer, GainsMultiplyDownTheGroupTreeAndDecibelsMapToGains) {
  Mixer mixer(8000);
  mixer.AddDefaultGroups();
  // Three refusals: a group name already taken, a parent that does not exist, and a volume
  // parameter that already belongs to another group.
  EXPECT_FALSE(mixer.AddGroup("Music", "Master", "Other"));
  EXPECT_FALSE(mixer.AddGroup("Extra", "Nowhere", "ExtraVolume"));
  EXPECT_FALSE(mixer.AddGroup("Extra", "Master", "MusicVolume"));
  // 10^(-6.0206 / 20) is about 0.5.
  EXPECT_TRUE(mixer.SetVolumeDecibels("MasterVolume", -6.0206f));  // 0.5
  EXPECT_TRUE(mixer.SetVolume("MusicVolume", 0.5f));
  EXPECT_FALSE(mixer.SetVolume("NoSuchVolume", 0.5f));
  EXPECT_FALSE(mixer.SetVolume("MusicVolume", std::numeric_limits<float>::quiet_NaN()));
  EXPECT_NEAR(*mixer.Volume("MasterVolume"), 0.5f, 1e-4f);
  EXPECT_FALSE(mixer.Volume("NoSuchVolume").has_value());
  const auto square = SoundSynth::Tone(Waveform::Square, 100, 1.0f, 1.0f, Flat(), 8000);
  mixer.Play(square, "Music");
  const std::vector<float> out = Mix(mixer, 800);
  // Master 0.5 times Music 0.5 on a square wave of amplitude 1 gives 0.25.
  EXPECT_NEAR(Peak(out, 0), 0.25f, 1e-4f);

  // The plain formula would give 0.0001 at -80 dB; the mapping cuts to exact silence there and
  // below. In the other direction a gain of 0, whose logarithm is not finite, maps to
  // SILENT_DECIBELS.
  EXPECT_EQ(Mixer::DecibelsToLinear(-80.0f), 0.0f);
  EXPECT_EQ(Mixer::DecibelsToLinear(-200.0f), 0.0f);
  EXPECT_EQ(Mixer::DecibelsToLinear(0.0f), 1.0f);
  EXPECT_NEAR(Mixer::DecibelsToLinear(-40.0f), 0.01f, 1e-6f);
  EXPECT_NEAR(Mixer::LinearToDecibels(0.01f), -40.0f, 1e-4f);
  EXPECT_EQ(Mixer::LinearToDecibels(0.0f), Mixer::SILENT_DECIBELS);
}

TEST(Mixer, AChangeOfVolumeRampsOverOneBlock) {
  Mixer mixer(1000);
  mixer.AddGroup("Master", "", "MasterVolume");
  const auto dc = std::make_shared<SoundBuffer>(SoundBuffer{1000, std::vector<float>(1000, 1.0f)});
  mixer.Play(dc, "Master");
  // This block is played at gain 1 and gives the ramp its starting point. Without it the 0 set
  // next would apply at once.
  Mix(mixer, 10);
  mixer.SetVolume("MasterVolume", 0.0f);
  const std::vector<float> ramp = Mix(mixer, 4);
  // From 1 towards 0 in four steps, reaching it on the last frame.
  EXPECT_FLOAT_EQ(ramp[0], 0.75f);
  EXPECT_FLOAT_EQ(ramp[2], 0.5f);
  EXPECT_FLOAT_EQ(ramp[4], 0.25f);
  EXPECT_FLOAT_EQ(ramp[6], 0.0f);
  const std::vector<float> after = Mix(mixer, 4);
  EXPECT_EQ(Peak(after, 0), 0.0f);
}

TEST(Mixer, VoicesRunOutStopAndLoop) {
  // The second argument caps the voices at two, so the third Play below gets 0, the id that stands
  // for no voice.
  Mixer mixer(1000, 2);
  mixer.AddGroup("Master", "", "MasterVolume");
  const auto shortSound = std::make_shared<SoundBuffer>(SoundBuffer{1000, std::vector<float>(10, 0.5f)});
  const int32_t first = mixer.Play(shortSound, "Master");
  const int32_t second = mixer.Play(shortSound, "Master", 1.0f, 0.0f, true);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, first);
  EXPECT_EQ(mixer.Play(shortSound, "Master"), 0);
  EXPECT_EQ(mixer.Play(shortSound, "NoGroup"), 0);
  EXPECT_EQ(mixer.Play(nullptr, "Master"), 0);
  const std::vector<float> out = Mix(mixer, 25);
  // Both for ten frames, then the loop alone.
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  // Frame 0 is the sum 0.5 + 0.5. By frame 15 the ten-frame sound has run out and the loop is in
  // its second pass.
  EXPECT_FLOAT_EQ(out[2 * 15], 0.5f);
  EXPECT_FALSE(mixer.IsPlaying(first));
  EXPECT_TRUE(mixer.IsPlaying(second));
  EXPECT_FALSE(mixer.Stop(0));
  // A voice that ran out by itself is already gone, so stopping it reports false just as an id of
  // 0 does.
  EXPECT_FALSE(mixer.Stop(first));
  EXPECT_TRUE(mixer.Stop(second));
  EXPECT_EQ(mixer.Playing(), 0);
  EXPECT_EQ(Peak(Mix(mixer, 5), 0), 0.0f);
}

TEST(Mixer, PanMovesASoundToOneSide) {
  Mixer mixer(1000);
  mixer.AddGroup("Master", "", "MasterVolume");
  const auto dc = std::make_shared<SoundBuffer>(SoundBuffer{1000, std::vector<float>(100, 0.5f)});
  // A pan of -1 is fully left: that side keeps its level of 0.5 without a boost and the right side
  // is silent.
  mixer.Play(dc, "Master", 1.0f, -1.0f);
  const std::vector<float> out = Mix(mixer, 10);
  EXPECT_FLOAT_EQ(Peak(out, 0), 0.5f);
  EXPECT_FLOAT_EQ(Peak(out, 1), 0.0f);
}

TEST(SoundSynth, EnvelopesShapeAndNoiseRepeatsForItsSeed) {
  const Envelope env{0.1f, 0.1f, 0.5f, 0.2f};
  // For a sound of 1 s: 0.05 is halfway up the attack, 0.15 halfway down from 1 to the sustain of
  // 0.5, and 0.9 halfway through the release that starts at 1.0 - 0.2 = 0.8, hence 0.25.
  EXPECT_FLOAT_EQ(env.At(0.05f, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(env.At(0.15f, 1.0f), 0.75f);
  EXPECT_FLOAT_EQ(env.At(0.5f, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(env.At(0.9f, 1.0f), 0.25f);
  const auto a = SoundSynth::Noise(0.1f, 0.5f, Flat(), 7);
  const auto b = SoundSynth::Noise(0.1f, 0.5f, Flat(), 7);
  const auto c = SoundSynth::Noise(0.1f, 0.5f, Flat(), 8);
  EXPECT_EQ(a->Samples, b->Samples);
  EXPECT_NE(a->Samples, c->Samples);
  EXPECT_EQ(a->Samples.size(), 4800u);
  EXPECT_LE(*std::max_element(a->Samples.begin(), a->Samples.end()), 0.5f);
  // A negative or infinite length gives a buffer without samples, not a null pointer.
  EXPECT_TRUE(SoundSynth::Tone(Waveform::Sine, 440, -1.0f, 1.0f, Flat())->Samples.empty());
  EXPECT_TRUE(SoundSynth::Tone(Waveform::Sine, 440, std::numeric_limits<float>::infinity(), 1.0f, Flat())->Samples.empty());
  // 1000 Hz at 8000 samples a second is one cycle in 8 samples, rising from -1, so sample 4 is at
  // 2 * 4 / 8 - 1 = 0.
  const auto saw = SoundSynth::Tone(Waveform::Saw, 1000, 0.001f, 1.0f, Flat(), 8000);
  ASSERT_EQ(saw->Samples.size(), 8u);
  EXPECT_FLOAT_EQ(saw->Samples[0], -1.0f);
  EXPECT_FLOAT_EQ(saw->Samples[4], 0.0f);
}

}  // namespace
