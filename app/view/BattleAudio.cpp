#include "app/view/BattleAudio.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "client/ui/framework/ArvSound.h"
#include "platform/sdl/SdlAudio.h"

namespace App::View {

namespace {
using Client::UI::ArvSound;
using Client::UI::ArvSoundBasePreset;
using Client::UI::ArvSoundSingleClip;

// The names kept for TakeAsked between two takes (a run nobody asks keeps
// no more).
constexpr size_t MAX_ASKED = 256;
}  // namespace

BattleAudio::BattleAudio(const std::string& contentDir, bool output) : mMixer(48000, 24) {
  mMixer.AddDefaultGroups();
  // The sound manager maps the stored volumes onto the mixer (the settings
  // window's sliders move them); one that is there already keeps its own.
  mOwnsManager = ArvSound::Instance() == nullptr;
  ArvSound::Create(mMixer);
  const std::string path = contentDir + "/" + AUDIO_BANK_PATH;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    mFault = "no sound bank at '" + path + "'";
  } else {
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!mBank.Read(bytes.data(), bytes.size(), error)) mFault = "the sound bank '" + path + "' does not read: " + error;
  }
  if (output) {
    std::string error;
    mDevice = Platform::Sdl::SdlAudioDevice::Open(mMixer, error);
    if (mDevice == nullptr) mFault += std::string(mFault.empty() ? "" : "; ") + error;
  }
  mMusic = std::make_unique<ArvSoundSingleClip>();
  mMusic->soundType = ArvSoundBasePreset::SoundType::Music;
  mMusic->targetGroup = "Music";
  mMusic->clip = mBank.Find(MUSIC);
  mSilence = std::make_unique<ArvSoundSingleClip>();
  mSilence->soundType = ArvSoundBasePreset::SoundType::Music;
  mSilence->targetGroup = "Music";
}

BattleAudio::~BattleAudio() {
  // The device stops calling the mixer first; the manager's sources go
  // with it when it is ours.
  mDevice.reset();
  if (mOwnsManager) ArvSound::Clear();
}

ArvSoundSingleClip* BattleAudio::Preset(std::string_view sound, const char* group) {
  for (auto& [name, preset] : mPresets) {
    if (name == sound) return preset.get();
  }
  std::shared_ptr<const Platform::Audio::SoundBuffer> clip = mBank.Find(sound);
  if (clip == nullptr) return nullptr;
  auto preset = std::make_unique<ArvSoundSingleClip>();
  preset->clip = std::move(clip);
  preset->targetGroup = group;
  preset->soundType = ArvSoundBasePreset::SoundType::Sound2D;
  // One start of a sound a frame.
  preset->frameLock = 1;
  mPresets.emplace_back(std::string(sound), std::move(preset));
  return mPresets.back().second.get();
}

void BattleAudio::Play(std::string_view sound, Platform::Engine::Vector3) {
  if (mAsked.size() < MAX_ASKED) mAsked.emplace_back(sound);
  ArvSound* manager = ArvSound::Instance();
  ArvSoundSingleClip* preset = Preset(sound, "Ingame");
  if (manager != nullptr && preset != nullptr) manager->PlayTrack(*preset);
}

void BattleAudio::StartMusic() {
  ArvSound* manager = ArvSound::Instance();
  if (mMusicOn || manager == nullptr || mMusic->clip == nullptr) return;
  mMusicOn = true;
  manager->PlayTrack(*mMusic);
}

void BattleAudio::PlayResult(bool win) {
  if (mResultPlayed) return;
  mResultPlayed = true;
  ArvSound* manager = ArvSound::Instance();
  if (manager == nullptr) return;
  if (mMusicOn) {
    // Nothing crossfades in: the music fades out.
    manager->PlayTrack(*mSilence);
    mMusicOn = false;
  }
  const char* jingle = win ? VICTORY : DEFEAT;
  if (mAsked.size() < MAX_ASKED) mAsked.emplace_back(jingle);
  if (ArvSoundSingleClip* preset = Preset(jingle, "UI")) manager->PlayTrack(*preset);
}

std::vector<std::string> BattleAudio::TakeAsked() {
  std::vector<std::string> out;
  out.swap(mAsked);
  return out;
}

}  // namespace App::View
