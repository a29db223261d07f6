/*
 * Connects a mixer to an SDL output device that pulls sound on SDL's own thread. Opening starts
 * the audio subsystem, opens the device paused, notes its format and then lets it run; from then
 * on the callback mixes straight into SDL's buffer. The same callback copies played samples into a
 * recording until the wanted amount is there, then wakes a waiter. The recording and its target
 * size are shared between threads under one lock.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/SdlSystem.h"

namespace Platform::Sdl {

SdlAudioDevice::SdlAudioDevice(Audio::Mixer& mixer) : mMixer(mixer) {}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(Audio::Mixer& mixer, std::string& error) {
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(mixer));
  device->mSystem = std::make_unique<SdlSystem>(SDL_INIT_AUDIO, false);
  if (!device->mSystem->Ok()) {
    error = "no audio: " + device->mSystem->Error();
    device->mSystem.reset();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = mixer.SampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = uint8_t(Audio::Mixer::CHANNELS);
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Fill;
  // The callback gets this raw pointer; the object keeps its heap address when the unique_ptr is
  // returned.
  want.userdata = device.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to what the hardware takes.
  device->mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->mDevice == 0) {
    error = "no audio output: " + LastSdlError();
    return nullptr;
  }
  device->mSampleRate = have.freq;
  device->mBufferFrames = have.samples;
  SDL_PauseAudioDevice(device->mDevice, 0);
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  // Closing waits for a running callback to return.
  if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
}

std::string SdlAudioDevice::Driver() const {
  const char* driver = SDL_GetCurrentAudioDriver();
  return driver != nullptr ? std::string(driver) : std::string();
}

void SdlAudioDevice::Fill(void* self, uint8_t* stream, int length) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  const int32_t frames = length / int(sizeof(float) * Audio::Mixer::CHANNELS);
  auto* out = reinterpret_cast<float*>(stream);
  device->mMixer.Mix(out, frames);
  std::lock_guard<std::mutex> lock(device->mRecordLock);
  if (device->mRecording.size() < device->mWanted) {
    // For 1500 frames mWanted is 3000: a first callback of 1024 frames adds 2048 samples, the
    // second just the missing 952.
    const size_t take = std::min(device->mWanted - device->mRecording.size(), size_t(frames) * 2);
    device->mRecording.insert(device->mRecording.end(), out, out + take);
    if (device->mRecording.size() >= device->mWanted) device->mRecorded.notify_all();
  }
}

void SdlAudioDevice::StartRecording(size_t frames) {
  std::lock_guard<std::mutex> lock(mRecordLock);
  mRecording.clear();
  // Room is reserved here so that the insert on the audio thread does not have to grow the vector.
  mRecording.reserve(frames * 2);
  mWanted = frames * 2;
}

bool SdlAudioDevice::WaitRecording(std::chrono::milliseconds timeout, std::vector<float>& samples) {
  std::unique_lock<std::mutex> lock(mRecordLock);
  // The predicate also covers a recording that filled before the wait began; on a timeout samples
  // is left untouched.
  if (!mRecorded.wait_for(lock, timeout, [this] { return mRecording.size() >= mWanted; })) return false;
  samples = mRecording;
  return true;
}

}  // namespace Platform::Sdl
