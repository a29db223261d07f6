#pragma once

// What a battle sounds like: the content's sound bank (made at build time
// from the recipes of content/audio) played through the one sound manager
// over our mixer, effects on the "Ingame" group (IngameVolume) as the view
// asks for them by name (casts, landings, hits, deaths, jumps), the battle
// music looping on "Music" (MusicVolume) and the result's jingle on "UI"
// (UIVolume). The mixer goes to SDL's audio output when asked and one
// opens; without one (frames, tests) everything is the same but unheard.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/battle/UnitBehaviour.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"

namespace Client::UI {
class ArvSoundSingleClip;
}
namespace Platform::Sdl {
class SdlAudioDevice;
}

namespace App::View {

inline constexpr const char* AUDIO_BANK_PATH = "Assets/Audio/Sounds.bytes";

class BattleAudio final : public Client::Battle::View::IBattleSounds {
 public:
  static constexpr const char* MUSIC = "music/battle";
  static constexpr const char* VICTORY = "result/victory";
  static constexpr const char* DEFEAT = "result/defeat";

  // The bank of the compiled content at `contentDir`; the output opened
  // when `output` (SDL_AUDIODRIVER picks the driver).
  BattleAudio(const std::string& contentDir, bool output);
  ~BattleAudio() override;
  BattleAudio(const BattleAudio&) = delete;
  BattleAudio& operator=(const BattleAudio&) = delete;

  // Why the bank or the output is missing ("" when neither is); the
  // battle then goes on with what there is.
  const std::string& Fault() const { return mFault; }

  // --- IBattleSounds: an effect by its name; unknown names play nothing.
  void Play(std::string_view sound, Platform::Engine::Vector3 at) override;
  // The music from its start, faded in; a second call keeps it playing.
  void StartMusic();
  // The music fades out and the result's jingle plays, once.
  void PlayResult(bool win);

  Platform::Audio::Mixer& Mixer() { return mMixer; }
  Platform::Sdl::SdlAudioDevice* Device() { return mDevice.get(); }
  const Platform::Audio::SoundBank& Bank() const { return mBank; }
  // The names asked for since the last call, oldest first (what tests
  // compare with the battle).
  std::vector<std::string> TakeAsked();

 private:
  Client::UI::ArvSoundSingleClip* Preset(std::string_view sound, const char* group);

  Platform::Audio::Mixer mMixer;
  std::unique_ptr<Platform::Sdl::SdlAudioDevice> mDevice;
  Platform::Audio::SoundBank mBank;
  std::vector<std::pair<std::string, std::unique_ptr<Client::UI::ArvSoundSingleClip>>> mPresets;
  std::unique_ptr<Client::UI::ArvSoundSingleClip> mMusic;
  std::unique_ptr<Client::UI::ArvSoundSingleClip> mSilence;
  std::vector<std::string> mAsked;
  std::string mFault;
  bool mOwnsManager = false;
  bool mMusicOn = false;
  bool mResultPlayed = false;
};

}  // namespace App::View
