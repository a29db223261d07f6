#pragma once

// SDL's audio output playing our mixer: SDL's audio thread asks for
// stereo floats and the mixer makes them. SDL_AUDIODRIVER picks the driver
// ("dummy" plays into nothing at the device's pace, which tests use). What
// the device played can be recorded, frame by frame, for checks.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"

namespace Platform::Sdl {

class SdlSystem;

class SdlAudioDevice {
 public:
  // Plays `mixer`, which outlives the device; null with the reason when
  // no output opens.
  static std::unique_ptr<SdlAudioDevice> Open(Audio::Mixer& mixer, std::string& error);
  // Stops the device: the mixer is not called any more.
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  std::string Driver() const;
  int32_t SampleRate() const { return mSampleRate; }
  int32_t BufferFrames() const { return mBufferFrames; }

  // Records the next `frames` stereo frames the device plays (dropping an
  // earlier recording).
  void StartRecording(size_t frames);
  // Waits at most `timeout` for the recording to fill; the interleaved
  // samples, or false when they did not come in time.
  bool WaitRecording(std::chrono::milliseconds timeout, std::vector<float>& samples);

 private:
  explicit SdlAudioDevice(Audio::Mixer& mixer);
  static void Fill(void* self, uint8_t* stream, int length);

  Audio::Mixer& mMixer;
  std::unique_ptr<SdlSystem> mSystem;
  uint32_t mDevice = 0;
  int32_t mSampleRate = 0;
  int32_t mBufferFrames = 0;
  std::mutex mRecordLock;
  std::condition_variable mRecorded;
  size_t mWanted = 0;
  std::vector<float> mRecording;
};

}  // namespace Platform::Sdl
