// Our mixer played by SDL's audio output under the dummy driver (which
// plays into nothing at the device's pace): a generated tone at volume
// parameter 0.5 comes out at half the amplitude of the same tone at 1.0,
// and at 0 as silence.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/Sound.h"
#include "platform/sdl/SdlAudio.h"

using namespace Platform::Audio;
using Platform::Sdl::SdlAudioDevice;

namespace {

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

TEST(SdlAudio, AVolumeParameterHalvesTheToneAndZeroSilencesIt) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  Mixer mixer(48000);
  mixer.AddDefaultGroups();
  std::string error;
  auto device = SdlAudioDevice::Open(mixer, error);
  ASSERT_NE(device, nullptr) << error;
  EXPECT_EQ(device->Driver(), "dummy");
  EXPECT_EQ(device->SampleRate(), 48000);
  // 500 Hz at 48 kHz: 96 samples a cycle, the crest on a sample, a whole
  // number of cycles a loop.
  const auto tone = SoundSynth::Tone(Waveform::Sine, 500, 1.0f, 0.8f, Envelope{0, 0, 1, 0});
  std::vector<float> peaks;
  for (float volume : {1.0f, 0.5f, 0.0f}) {
    ASSERT_TRUE(mixer.SetVolume("UIVolume", volume));
    const int32_t token = mixer.Play(tone, "UI", 1.0f, 0.0f, true);
    ASSERT_GT(token, 0);
    device->StartRecording(4800);
    std::vector<float> samples;
    ASSERT_TRUE(device->WaitRecording(std::chrono::seconds(30), samples)) << "volume " << volume;
    EXPECT_EQ(samples.size(), 9600u);
    peaks.push_back(Peak(samples));
    EXPECT_TRUE(mixer.Stop(token));
  }
  EXPECT_NEAR(peaks[0], 0.8f, 1e-6f);
  EXPECT_NEAR(peaks[1], peaks[0] * 0.5f, 1e-6f);
  EXPECT_EQ(peaks[2], 0.0f);
}

}  // namespace
