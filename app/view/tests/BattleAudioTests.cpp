// The battle's sounds under SDL's dummy audio output (which plays into
// nothing at the device's pace): the sample battle played through the
// session with its view, every cast the battle's state shows is asked for
// by its ability's sound in the frame it begins, the sound plays on the
// Ingame group and comes out of the device while IngameVolume is up and
// not once it is down; the music loops on Music, and the result's jingle
// follows the last tick.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/SessionRun.h"
#include "app/view/BattleAudio.h"
#include "app/view/SessionView.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/ui/framework/ArvSound.h"
#include "core/time/UnixTime.h"
#include "platform/sdl/SdlAudio.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace Trusted = Shared::Battle::Trusted;
using App::View::BattleAudio;

// The sounds the abilities' view records name (content/view/Abilities.xml).
const std::map<std::string, std::string>& CastSounds() {
  static const std::map<std::string, std::string> sounds{
      {"Cleave", "cast/cleave"}, {"ShieldBash", "cast/bash"}, {"Arrow", "cast/arrow"},
      {"VenomArrow", "cast/venom_arrow"}, {"Spark", "cast/spark"}, {"Mend", "cast/mend"},
      {"Bite", "cast/bite"}, {"Spit", "cast/spit"}, {"Crush", "cast/crush"}, {"BogVenom", "cast/venom"}};
  return sounds;
}

float Peak(const std::vector<float>& samples, size_t from) {
  float peak = 0.0f;
  for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

// The view between the session and the test: before each of the view's
// frames the casts the trusted world began since the last (the battle's
// state, read as the test's own), after it what the view asked to hear.
class Listening final : public App::View::ISessionView {
 public:
  explicit Listening(std::unique_ptr<App::View::ISessionView> inner) : mInner(std::move(inner)) {}

  Client::Battle::IBattleViewFactory& Views(Trusted::PveQuestStars& stars) override { return mInner->Views(stars); }
  Client::Battle::ITemplateCache* Templates() override { return mInner->Templates(); }
  const Shared::Battle::Common::Descriptions* Descriptions() const override { return mInner->Descriptions(); }
  void Leave() override { mInner->Leave(); }
  bool TimeLimit() override { return mInner->TimeLimit(); }
  void Exited() override { mInner->Exited(); }
  const std::string& Failure() const override { return mInner->Failure(); }
  void WatchFrames(FrameWatch watch) override { mInner->WatchFrames(std::move(watch)); }
  BattleAudio* Audio() override { return mInner->Audio(); }
  void UseInput(BattleInput* input) override { mInner->UseInput(input); }

  bool AfterFrame(float seconds, bool ticked, int64_t ticks, Trusted::TrustedLogic* world,
                  Shared::Battle::IClientBattle* battle) override {
    std::vector<std::string> began;
    if (ticked && world != nullptr) {
      for (Trusted::IListedAbility* listed : world->ServerData().mAbilities) {
        const auto* a = dynamic_cast<const Trusted::Ability*>(listed);
        if (a == nullptr || a->IsPassive() || a->IsDead()) continue;
        const auto key = std::make_tuple(a->CasterId().mId, a->AbilityId(), a->StartTime().MilliSeconds());
        if (!mSeen.insert(key).second) continue;
        const std::string name = Shared::Battle::Common::ResourceFactory::Instance().GetAbilityName(a->AbilityId());
        const auto sound = CastSounds().find(name);
        if (sound != CastSounds().end()) began.push_back(sound->second);
      }
    }
    const bool on = mInner->AfterFrame(seconds, ticked, ticks, world, battle);
    BattleAudio* audio = mInner->Audio();
    if (audio == nullptr) return on;
    const std::vector<std::string> asked = audio->TakeAsked();
    for (const std::string& sound : began) {
      ++casts;
      if (std::find(asked.begin(), asked.end(), sound) == asked.end()) {
        ADD_FAILURE() << sound << " was not asked for at tick " << ticks;
        continue;
      }
      ++heard;
      if (!checkedOutput) CheckOutput(*audio, sound);
    }
    for (const std::string& s : asked) {
      if (s == BattleAudio::VICTORY || s == BattleAudio::DEFEAT) jingles.push_back(s);
    }
    return on;
  }

  int32_t casts = 0;
  int32_t heard = 0;
  bool checkedOutput = false;
  std::vector<std::string> jingles;

 private:
  // The first cast's sound: playing on the manager's 2D sources, in the
  // device's output with IngameVolume at 1 (the music off), silent at 0.
  void CheckOutput(BattleAudio& audio, const std::string& sound) {
    checkedOutput = true;
    const auto clip = audio.Bank().Find(sound);
    ASSERT_NE(clip, nullptr) << sound;
    Client::UI::ArvSound* manager = Client::UI::ArvSound::Instance();
    ASSERT_NE(manager, nullptr);
    bool playing = false;
    for (const auto& item : manager->Items2D()) {
      playing = playing || (item.source.clip == clip && item.source.group == "Ingame" && manager->IsPlaying(item.source));
    }
    EXPECT_TRUE(playing) << sound;
    // The music meanwhile: the loop on its group.
    const Client::UI::ArvAudioSource& music = manager->Music(0);
    EXPECT_EQ(music.clip, audio.Bank().Find(BattleAudio::MUSIC));
    EXPECT_EQ(music.group, "Music");
    EXPECT_TRUE(music.loop);
    EXPECT_TRUE(manager->IsPlaying(music));
    Platform::Sdl::SdlAudioDevice* device = audio.Device();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(audio.Mixer().SetVolume("MusicVolume", 0.0f));
    std::vector<float> samples;
    // The sounds last longer than this (a twentieth of a second).
    device->StartRecording(2400);
    ASSERT_TRUE(device->WaitRecording(std::chrono::seconds(30), samples));
    EXPECT_GT(Peak(samples, 0), 0.02f) << sound << " is heard";
    ASSERT_TRUE(audio.Mixer().SetVolume("IngameVolume", 0.0f));
    device->StartRecording(2400);
    ASSERT_TRUE(device->WaitRecording(std::chrono::seconds(30), samples));
    // After the first block's ramp, nothing.
    EXPECT_EQ(Peak(samples, samples.size() / 2), 0.0f) << sound << " at IngameVolume 0";
    audio.Mixer().SetVolume("IngameVolume", 1.0f);
    audio.Mixer().SetVolume("MusicVolume", 1.0f);
  }

  std::unique_ptr<App::View::ISessionView> mInner;
  std::set<std::tuple<int32_t, int32_t, int64_t>> mSeen;
};

TEST(BattleAudio, CastsSoundInTheFrameTheyBeginAndTheResultAfterTheLastTick) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  Testing::LogCapture log;
  Testing::Trusted::SampleContent content{CLIENT_CONTENT_DIR};
  ASSERT_TRUE(content.Loaded());
  Shared::Battle::Trusted::Content::FolderResourcesProvider provider{CLIENT_CONTENT_DIR};
  Testing::TempFolder folder{"client-battle-audio"};
  App::View::ViewOptions options;
  options.FramesDir = folder.MakeFolder("frames");
  options.FrameEvery = 400;
  options.Width = 320;
  options.Height = 180;
  options.Audio = true;
  Trusted::PveBattleStart start = content.Start();
  int exitCode = -1;
  auto inner = App::View::ViewRun::Start(
      options, App::View::ViewScene{start.Map, start.Descriptions, "sample", CLIENT_CONTENT_DIR}, exitCode);
  ASSERT_NE(inner, nullptr) << exitCode;
  ASSERT_NE(inner->Audio(), nullptr);
  EXPECT_TRUE(inner->Audio()->Fault().empty()) << inner->Audio()->Fault();
  ASSERT_NE(inner->Audio()->Device(), nullptr);
  EXPECT_NE(inner->Audio()->Bank().Find(BattleAudio::MUSIC), nullptr);
  Listening view(std::move(inner));
  start.Descriptions = view.Descriptions();
  ClientApp::SessionOptions session;
  session.Seed = 1;
  session.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
  session.View = &view;
  std::string replay;
  const Trusted::PveBattleOutcome outcome = ClientApp::PlaySession(start, session, provider, replay);
  ASSERT_NE(outcome.Result, nullptr) << outcome.Failure;
  EXPECT_TRUE(view.Failure().empty()) << view.Failure();
  EXPECT_GT(view.casts, 50) << "the sample's heroes and creatures cast all battle";
  EXPECT_EQ(view.heard, view.casts);
  EXPECT_TRUE(view.checkedOutput);
  // The win's jingle came once.
  EXPECT_EQ(view.jingles, std::vector<std::string>{BattleAudio::VICTORY});
}

}  // namespace
