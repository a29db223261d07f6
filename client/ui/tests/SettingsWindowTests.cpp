// The settings window: what each control writes, the battle's freeze and
// countdown, the lobby's social links and the community link.

#include <gtest/gtest.h>

#include "client/app/hooks/Texts.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/loop/LoopWindows.h"
#include "client/ui/battle/IngameSettingsWindow.h"
#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/GraphicsQuality.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/BattleWindowsTestHost.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/audio/Mixer.h"
#include "platform/device/Application.h"
#include "platform/sdk/HalvoSdk.h"
#include "testing/LogCapture.h"

namespace settings_window_test {

using namespace Client::UI;
using namespace Client::Battle::View;
using BattleWindowsTest::FakeHud;
using Client::YALGameConfig;
using Shared::Battle::Common::BattleMode;
using Testing::Ui::UiRig;

// A battle HUD that hears the joystick setting change.
class JoystickHud final : public ArvBaseWindow, public IDynamicJoystickListener {
 public:
  // Constructed by the window manager through the template in Options, so a test never holds the
  // instance that is told of a change.
  JoystickHud() : ArvBaseWindow("BattleHud") { root().SetStretch(); }
  void OnDynamicJoystickValueChanged() override { ++changes; }
  // Static because the manager owns the instance and the test can only reach the count through the
  // class. It outlives a single test, so a test that reads it sets it to zero first.
  static inline int changes = 0;
};

// Extends the shared battle rig with this suite's texts and one more window. The placeholders
// matter: "{0}%" turns a stored 0.25 into "25%", and "Link {0} first" takes the name of the
// service to be linked.
Testing::Ui::UiRig::Options Options() {
  auto o = BattleWindowsTest::RigOptions({{"window/settings", "Settings"},
                                          {"settings/sound", "Sound"},
                                          {"settings/volume_value", "{0}%"},
                                          {"window/social_already_binded", "{0} is linked"},
                                          {"window/login_to_social_before_fb_text", "Link {0} first"},
                                          {"button/exit_battle", "Leave"}});
  // The battle callback is copied out before o.windows is replaced. The new callback holds that
  // copy and calls it last, so the usual battle windows are still registered, after the extra HUD
  // entry.
  auto battle = o.windows;
  o.windows = [battle](ArvWindowSettings& s) {
    ArvWindowSettings::Entry hud;
    hud.id = WindowList::BattleHud;
    hud.name = "BattleHud";
    // A template is a factory: each call gives a fresh window and hands its ownership to the
    // caller.
    hud.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new JoystickHud()); };
    s.data.push_back(std::move(hud));
    battle(s);
  };
  return o;
}

// Shared ground for the settings tests. The services and the list of opened addresses are static,
// so the constructor clears them before a test starts, and the destructor clears the services
// again.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : rig(Options()) {
    IngameSettingsWindow::AppServices() = {};
    Platform::Device::Application::ClearOpenedURLs();
  }
  // Tests install lambdas that refer to their own locals, which are gone by now. This body runs
  // before the members are destroyed, so a window that closes along with the rig finds empty
  // services and not a dangling lambda.
  ~SettingsTest() override { IngameSettingsWindow::AppServices() = {}; }
  // A host means a battle and null means the lobby. The 0.2 seconds give the window time to settle
  // before a test looks at it. A failed open is returned as null, for the caller to check.
  IngameSettingsWindow* Open(IHUDWindowHost* host) {
    auto* w = rig.Manager().Open<IngameSettingsWindow>(WindowList::IngameSettings);
    if (w != nullptr) w->Init(host);
    rig.Run(0.2f);
    return w;
  }
  // Takes the path below the settings panel, such as "quality/low". The short run before the tap
  // separates it from the one before. A failed ASSERT leaves only this helper: the test is marked
  // failed but goes on.
  void Tap(const std::string& element) {
    rig.Run(0.2f);
    ASSERT_TRUE(rig.Tap("IngameSettings/panel/" + element)) << element;
  }
  // Members are destroyed in reverse order, so the rig goes first while the HUD and the app data
  // its windows may still use are alive. Keep the rig last.
  Testing::App::MetaRig meta;
  FakeHud hud;
  UiRig rig;
};

// Each option as stored, as shown, and as written by a tap.
TEST_F(SettingsTest, EachOptionShowsAndWritesItsPreference) {
  auto& config = YALGameConfig::Data();
  // A volume between the ends counts as on: 0.4 shows a ticked box. The first tap stores 0 and the
  // second stores 1, so the earlier 0.4 is not remembered.
  config.inGameSoundValue.SetValue(0.4f);
  config.musicValue.SetValue(0.0f);
  config.jumpByJoystick.SetValue(true);
  config.fps60.SetValue(false);
  // The box is labelled the other way round from what is stored: dynamicJoystick true shows
  // staticJoystick unticked, and ticking it stores false.
  config.dynamicJoystick.SetValue(true);
  config.alwaysAskAboutHardCurrency.SetValue(false);
  auto* w = Open(&hud);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(rig.Text("IngameSettings/panel/title"), "Settings");
  EXPECT_EQ(rig.Text("IngameSettings/panel/sound/caption"), "Sound");
  // One row per option: the box, its element name, whether it starts ticked, how to read its
  // stored value, and that value after one and after two taps.
  struct Case {
    ArvCheckbox* box;
    std::string element;
    bool shown;
    // A function and not a value, because the preference has to be read afresh after each tap.
    std::function<std::string()> stored;
    std::string afterTap;
    std::string afterSecondTap;
  };
  // Floats and flags are both turned into text so that one table can hold them. std::to_string
  // always writes six decimals, so 0 becomes "0.000000" on both sides of the comparison.
  auto f = [](float v) { return std::to_string(v); };
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  auto& prefs = meta.App().Prefs();
  const std::vector<Case> cases = {
      {w->soundCheckbox, "sound", true, [&] { return f(prefs.GetFloat("IN_GAME_SOUND_VALUE", -1)); }, f(0.0f), f(1.0f)},
      {w->musicCheckbox, "music", false, [&] { return f(prefs.GetFloat("MUSIC_VALUE", -1)); }, f(1.0f), f(0.0f)},
      {w->joystickJumpCheckbox, "joystickJump", true, [&] { return b(prefs.GetInt("jumpByJoystick", -1) == 1); }, b(false), b(true)},
      {w->fps60Checkbox, "fps60", false, [&] { return b(prefs.GetInt("fps60", -1) == 1); }, b(true), b(false)},
      {w->staticJoystickCheckbox, "staticJoystick", false, [&] { return b(prefs.GetInt("dynamicJoystick", -1) == 1); }, b(false), b(true)},
      {w->askHardCheckbox, "askHard", false, [&] { return b(prefs.GetInt("alwaysAskAboutHardCurrency", -1) == 1); }, b(true), b(false)},
  };
  // Two taps bring each box back to the state it started in, so the order of the rows does not
  // matter and the steps after the loop know where they begin.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    EXPECT_EQ(c.box->Value(), c.shown);
    Tap(c.element);
    EXPECT_EQ(c.box->Value(), !c.shown);
    EXPECT_EQ(c.stored(), c.afterTap);
    Tap(c.element);
    EXPECT_EQ(c.stored(), c.afterSecondTap);
  }
  // The frame rate follows the 60 fps option, without vertical sync.
  Tap("fps60");
  // The loop left fps60 off, so this first tap turns it on and gives 60; the next turns it off and
  // gives 30.
  EXPECT_EQ(Client::CoreLoop::ScreenSettings::Current().TargetFrameRate, 60);
  EXPECT_EQ(Client::CoreLoop::ScreenSettings::Current().VSyncCount, 0);
  Tap("fps60");
  EXPECT_EQ(Client::CoreLoop::ScreenSettings::Current().TargetFrameRate, 30);
  // The notifications option writes nothing.
  const size_t before = prefs.GetInt("notifications", -7);
  // The default of -7 stands for a key that was never written. Both readings go through the same
  // conversion to size_t, so they compare equal even when the value is negative.
  Tap("notifications");
  EXPECT_EQ(static_cast<size_t>(prefs.GetInt("notifications", -7)), before);
}

TEST_F(SettingsTest, TheJoystickOptionTellsAnOpenBattleHud) {
  JoystickHud::changes = 0;
  // The HUD has to be open before the option is tapped, since only an open window can be told.
  rig.Manager().Open(WindowList::BattleHud);
  Open(&hud);
  Tap("staticJoystick");
  Tap("staticJoystick");
  // One notice per tap: switching to the static joystick and switching back both count.
  EXPECT_EQ(JoystickHud::changes, 2);
}

// Outside synchronous PvP the battle stays frozen until the countdown after
// closing ends; in synchronous PvP neither happens.
TEST_F(SettingsTest, ABattleIsFrozenUntilTheCountdownAfterClosingEnds) {
  // All three modes run in one rig, so each pass has to end with the countdown closed and the
  // battle running, or the next would start from the wrong state.
  for (BattleMode mode : {BattleMode::AsyncPVE, BattleMode::AsyncPVP, BattleMode::SyncPVP}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const bool freezes = mode != BattleMode::SyncPVP;
    hud.mode = mode;
    // Cleared before the window opens, so a true value afterwards can only come from opening it.
    meta.Data().SetFreezeBattle(false);
    auto* w = Open(&hud);
    EXPECT_EQ(meta.Data().FreezeBattle(), freezes);
    rig.Manager().Close(w, false);
    rig.Run(0.5f);
    EXPECT_EQ(rig.Manager().IsOpened(WindowList::Countdown), freezes);
    EXPECT_EQ(meta.Data().FreezeBattle(), freezes);
    // Time since closing is now 0.5 + 2.4 = 2.9 seconds and the battle is still held. The next 0.5
    // brings it to 3.4, by which time it must be released, so the countdown has to end between
    // those two moments.
    rig.Run(2.4f);
    EXPECT_EQ(meta.Data().FreezeBattle(), freezes);
    rig.Run(0.5f);
    EXPECT_FALSE(rig.Manager().IsOpened(WindowList::Countdown));
    EXPECT_FALSE(meta.Data().FreezeBattle());
    // No match-over announcement after a resume countdown.
    EXPECT_FALSE(rig.Manager().IsOpened(WindowList::GameOverPopup));
  }
}

TEST_F(SettingsTest, LobbyAndBattleShowTheirOwnControls) {
  struct Case {
    bool battle;
    std::vector<std::pair<std::string, bool>> visible;
  };
  // Game Center is reported available in both passes, so its absence in the battle row comes from
  // the battle and not from the device.
  IngameSettingsWindow::AppServices().isGameCenterAvailable = [] { return true; };
  IngameSettingsWindow::AppServices().playerInfo = [](Client::Auth::PlayerInfo& i) {
    // The player already has a Google Play id, and the button to link it is expected to stay
    // hidden in both rows.
    i.GooglePlayID = "gp";
    return true;
  };
  const std::vector<Case> cases = {
      {false, {{"language", true}, {"facebook", true}, {"exitBattle", false}, {"gameCenter", true}, {"googlePlay", false}}},
      // The language changes live: in a battle too.
      {true, {{"language", true}, {"facebook", false}, {"exitBattle", true}, {"gameCenter", false}, {"googlePlay", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.battle);
    auto* w = Open(c.battle ? &hud : nullptr);
    for (const auto& [element, visible] : c.visible) {
      EXPECT_EQ(rig.Visible("IngameSettings/panel/" + element), visible) << element;
    }
    if (c.battle) {
      Tap("exitBattle");
      // Tapping the exit button reaches the host exactly once. Only the battle pass taps it, so
      // the count starts from zero.
      EXPECT_EQ(hud.surrenders, 1);
    }
    rig.Manager().Close(w, true);
    // Longer than the countdown of about three seconds that can follow closing, so nothing of this
    // pass is left open for the next.
    rig.Run(4.0f);
  }
}

TEST_F(SettingsTest, FacebookNeedsGooglePlayFirstAndALinkedOneOnlyTellsSo) {
  int32_t binds = 0;
  Client::Auth::PlayerInfo info;
  // The lambda copies from the local info at each call. Changing that local later changes what the
  // next tap sees, without opening the window again.
  IngameSettingsWindow::AppServices().playerInfo = [&info](Client::Auth::PlayerInfo& i) {
    i = info;
    return true;
  };
  IngameSettingsWindow::AppServices().bindFacebook = [&binds] { ++binds; };
  auto* w = Open(nullptr);
  ASSERT_NE(w, nullptr);
  // Neither id is set yet, so the tap must not start a bind. It raises the alert that asks for
  // Google Play first.
  Tap("facebook");
  EXPECT_EQ(binds, 0);
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::AlertWindow));
  EXPECT_EQ(rig.Text("AlertWindow/panel/label"), "Link Google Play first");
  // The alert is closed before the next tap, which is meant for the panel under it.
  rig.Manager().Close(WindowList::AlertWindow, true);
  info.GooglePlayID = "gp";
  Tap("facebook");
  EXPECT_EQ(binds, 1);
  info.FacebookID = "fb";
  // With both ids set the account counts as linked: the bind count stays at 1 and a hint is shown
  // in place of a second bind.
  Tap("facebook");
  EXPECT_EQ(binds, 1);
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::InfoPanelWindow));
  EXPECT_EQ(rig.Text("InfoPanelWindow/hint"), "Facebook is linked");
  // The box is only checked after the window has been handed the player info that carries the
  // Facebook id.
  w->RefreshSocials(info);
  EXPECT_TRUE(w->facebookCheckbox->Value());
}

// The community link is the configured address, opened through the
// platform; without one (or with one that is no web address) nothing opens.
TEST_F(SettingsTest, TheCommunityLinkIsTheConfiguredAddressOpenedThroughThePlatform) {
  struct Case {
    std::string link;
    bool shown;
    std::vector<std::string> opened;
  };
  // One usable address and three that are refused: an empty one, one with a scheme that is not a
  // web scheme, and one with a space in it.
  const std::vector<Case> cases = {
      {"https://discord.example/invite/abc", true, {"https://discord.example/invite/abc"}},
      {"", false, {}},
      {"javascript:alert(1)", false, {}},
      {"https://bad link", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // The list of opened addresses grows across calls, so it is emptied per row to compare only
    // this row's click.
    Platform::Device::Application::ClearOpenedURLs();
    // Set before the window opens, because whether the button shows is checked straight after
    // opening.
    IngameSettingsWindow::AppServices().communityInviteLink = c.link;
    auto* w = Open(nullptr);
    EXPECT_EQ(rig.Visible("IngameSettings/panel/discord"), c.shown);
    // Capturing starts after the window is open, so only what the click itself logs is counted:
    // nothing for an address that opens, one line for each refused.
    Testing::LogCapture log;
    // The handler is called directly because a hidden button cannot be tapped. This proves that
    // the handler refuses a bad address by itself and does not rely on the button being hidden.
    w->discordButton->onClick();
    EXPECT_EQ(Platform::Device::Application::OpenedURLs(), c.opened);
    EXPECT_EQ(log.Texts().size(), c.shown ? 0u : 1u);
    rig.Manager().Close(w, true);
  }
}

TEST_F(SettingsTest, ThePrivacyChoiceFollowsTheSdkAndIsLogged) {
  Platform::Sdk::HalvoSdkScript script;
  script.CcpaPreference = 1;
  script.ShowCcpaButton = true;
  // The script has to be in place before the window opens, since both the visibility of the row
  // and its tick are checked right after opening.
  Platform::Sdk::HalvoSdk::SetScript(script);
  IngameSettingsWindow::AppServices().playerInfo = [](Client::Auth::PlayerInfo&) { return true; };
  auto* w = Open(nullptr);
  EXPECT_TRUE(rig.Visible("IngameSettings/panel/ccp"));
  EXPECT_TRUE(w->ccpCheckbox->Value());
  EXPECT_EQ(rig.Text("IngameSettings/panel/ccp/caption"), "Do not sell my personal information");
  Testing::LogCapture log;
  w->ccpButton->onClick();
  // The preference starts at 1, which shows as ticked. One click flips the tick and stores 0 in
  // the SDK.
  EXPECT_FALSE(w->ccpCheckbox->Value());
  EXPECT_EQ(Platform::Sdk::HalvoGDPR::getInstance().getCurrentCCPAUserPrefrences(), 0);
  ASSERT_FALSE(log.Texts().empty());
  // Only the last line is compared, so other lines may come before it. The flag is written with a
  // capital letter, as "False".
  EXPECT_EQ(log.Texts().back(), "OnCCPAOnClick: False");
  // The script is static state of the SDK, so it is put back for the tests that follow.
  Platform::Sdk::HalvoSdk::Reset();
}

// Each line only when its value is known: a fresh offline player has no
// resource hash, no player id and no session yet, and sees the build alone.
TEST_F(SettingsTest, TheVersionTextNamesOnlyWhatIsKnown) {
  // Kept so that the shared config gets its own build text back at the end; the fixed "1.2.3"
  // makes the expected texts independent of the real build.
  const std::string build = YALGameConfig::Data().buildVersion;
  YALGameConfig::Data().buildVersion = "1.2.3";
  struct Case {
    VersionInfo info;
    int32_t session;
    std::string text;
  };
  // Known parts are joined by line breaks in a fixed order, with the build last. In the first row
  // 99 becomes "id 99" and session 42 becomes "session #42". In the second, a session of 0 counts
  // as unknown and leaves no empty line behind.
  const std::vector<Case> cases = {
      {VersionInfo{"ab12", "r7", 99, ""}, 42, "hash ab12\nr7\nid 99\nsession #42\nv.1.2.3"},
      {VersionInfo{}, 0, "v.1.2.3"},
  };
  for (const Case& c : cases) {
    // The source and the session are set before opening, as the label is read without running
    // another frame.
    LoadingWindow::VersionSource() = [&c] { return c.info; };
    meta.Data().PlayerDataService().sessionId = c.session;
    auto* w = Open(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->versionLabel->text, c.text);
    rig.Manager().Close(w, true);
    rig.Run(4.0f);
  }
  // The source refers to a row of this test's table, so it has to be removed before the table goes
  // out of scope.
  LoadingWindow::VersionSource() = nullptr;
  YALGameConfig::Data().buildVersion = build;
}

// The lobby's gear opens the window with no Init: nothing of a battle
// shows (no pause note, no leaving), and the account-link mark only once
// the account is linked.
TEST_F(SettingsTest, TheLobbysGearShowsNoBattleParts) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked);
    // Returning true with an empty id means that the player is known but not linked, which is not
    // the same as having no player info.
    IngameSettingsWindow::AppServices().playerInfo = [linked](Client::Auth::PlayerInfo& i) {
      i.FacebookID = linked ? "fb" : "";
      return true;
    };
    // Goes straight to the manager because the fixture's Open would call Init, and this test is
    // about the window without it.
    auto* w = rig.Manager().Open<IngameSettingsWindow>(WindowList::IngameSettings);
    ASSERT_NE(w, nullptr);
    rig.Run(0.2f);
    EXPECT_FALSE(rig.Visible("IngameSettings/panel/paused"));
    EXPECT_FALSE(rig.Visible("IngameSettings/panel/exitBattle"));
    EXPECT_TRUE(rig.Visible("IngameSettings/panel/close"));
    // Compared through Localize because Options gives no text for this term.
    EXPECT_EQ(w->closeButton->captionLabel->text, Client::UI::HelperExtension::Localize("button/close"));
    EXPECT_EQ(rig.Visible("IngameSettings/panel/facebookLinked"), linked);
    if (linked) {
      EXPECT_EQ(w->facebookCheckbox->captionLabel->text, Client::UI::HelperExtension::Localize("settings/facebook_linked"));
    }
    rig.Manager().Close(w, true);
    rig.Run(4.0f);
  }
}

// The sliders set the stored volumes and, through the sound manager, the
// mixer's named parameters at once: a point along the track is its share
// of the track's width, the parameter Lerp(-80, 0, v) dB.
TEST_F(SettingsTest, TheVolumeSlidersMoveTheMixersNamedParameters) {
  // The mixer is a local that the sound manager is given to work on, so ArvSound::Clear at the end
  // of the test has to come before the mixer is destroyed.
  Platform::Audio::Mixer mixer(48000, 8);
  mixer.AddDefaultGroups();
  ArvSound::SettingsSource() = nullptr;
  ArvSound::Create(mixer);
  auto& config = YALGameConfig::Data();
  // Both volumes start at full, so every lower value below comes from a slider.
  config.inGameSoundValue.SetValue(1.0f);
  config.musicValue.SetValue(1.0f);
  Open(&hud);
  auto& prefs = meta.App().Prefs();
  // The track is 240 wide: a press at its centre is one half; a drag of
  // 60 to the left from there a quarter.
  rig.Run(0.2f);
  // The press lands at 120 of 240 and the drag ends at 60, so the stored share is 60 / 240 = 0.25.
  ASSERT_TRUE(rig.Drag("IngameSettings/panel/soundVolume/track", Vec2{-60.0f, 0.0f}, 4));
  EXPECT_NEAR(prefs.GetFloat("IN_GAME_SOUND_VALUE", -1), 0.25f, 1e-4f);
  // Lerp(-80, 0, 0.25) is -60 dB, a linear gain of 0.001. The tolerance of 0.0001 is narrow enough
  // to tell that from silence.
  EXPECT_NEAR(*mixer.Volume("IngameVolume"), Platform::Audio::Mixer::DecibelsToLinear(-60.0f), 1e-4f);
  EXPECT_EQ(rig.Text("IngameSettings/panel/soundVolume/value"), "25%");
  rig.Run(0.2f);
  ASSERT_TRUE(rig.Tap("IngameSettings/panel/musicVolume/track"));
  EXPECT_NEAR(prefs.GetFloat("MUSIC_VALUE", -1), 0.5f, 1e-4f);
  // A tap at the centre stores 0.5, which is -40 dB or a gain of 0.01. The music has its own
  // parameter and leaves the other one alone.
  EXPECT_NEAR(*mixer.Volume("MusicVolume"), Platform::Audio::Mixer::DecibelsToLinear(-40.0f), 1e-4f);
  // The fill reaches the value's share of the track.
  EXPECT_FLOAT_EQ(rig.Find("IngameSettings/panel/musicVolume/track/fill")->anchorMax.x, 0.5f);
  // Down to nothing: the switch shows off; the switch on again is full.
  rig.Run(0.2f);
  // From the centre at 120 this drag would end at -280, beyond the left edge, so the value has to
  // be clamped to 0.
  ASSERT_TRUE(rig.Drag("IngameSettings/panel/soundVolume/track", Vec2{-400.0f, 0.0f}, 4));
  EXPECT_FLOAT_EQ(prefs.GetFloat("IN_GAME_SOUND_VALUE", -1), 0.0f);
  EXPECT_FALSE(rig.Visible("IngameSettings/panel/sound/check"));
  // The bottom of the range is true silence: -80 dB alone would be a gain of 0.0001, which this
  // tolerance of 0.000001 would reject.
  EXPECT_NEAR(*mixer.Volume("IngameVolume"), 0.0f, 1e-6f);
  // Switching on from zero gives full volume and not the 0.25 set earlier, the same rule the plain
  // switch follows.
  Tap("sound");
  EXPECT_FLOAT_EQ(prefs.GetFloat("IN_GAME_SOUND_VALUE", -1), 1.0f);
  EXPECT_TRUE(rig.Visible("IngameSettings/panel/sound/check"));
  EXPECT_NEAR(*mixer.Volume("IngameVolume"), 1.0f, 1e-6f);
  EXPECT_EQ(rig.Text("IngameSettings/panel/soundVolume/value"), "100%");
  ArvSound::Clear();
}

TEST_F(SettingsTest, TheGraphicsQualityIsStoredAndShown) {
  YALGameConfig::Data().graphicsQuality.SetValue(2);
  auto* w = Open(&hud);
  ASSERT_NE(w, nullptr);
  int32_t told = 0;
  // Subscribed after the starting value is set and the window is open, so only the taps below are
  // counted.
  const auto subscription = GraphicsSettings::Changed().Add([&told](GraphicsQuality) { ++told; });
  EXPECT_EQ(rig.ColorOf("IngameSettings/panel/quality/high"), IngameSettingsWindow::QUALITY_CHOSEN);
  struct Case {
    const char* button;
    int32_t stored;
    // Low halves the segments, 32 to 16, while medium and high both keep the 32.
    int32_t segments;  // of a disc authored with 32
  };
  // The start is high, so the order low, medium, high makes every tap a real change. That is why
  // exactly three notices are expected after the loop.
  for (const Case& c : {Case{"low", 0, 16}, Case{"medium", 1, 32}, Case{"high", 2, 32}}) {
    SCOPED_TRACE(c.button);
    Tap(std::string("quality/") + c.button);
    EXPECT_EQ(meta.App().Prefs().GetInt("graphicsQuality", -1), c.stored);
    EXPECT_EQ(GraphicsSettings::Segments(32), c.segments);
    // Every button is checked after each tap, so the former choice must lose its colour too. The
    // std::string on one side makes the comparison go by content and not by pointer.
    for (const char* other : {"low", "medium", "high"}) {
      EXPECT_EQ(rig.ColorOf(std::string("IngameSettings/panel/quality/") + other),
                other == std::string(c.button) ? IngameSettingsWindow::QUALITY_CHOSEN : IngameSettingsWindow::QUALITY_OTHER);
    }
  }
  EXPECT_EQ(told, 3);
  // The callback writes to a local of this test, so it has to be removed before that local is
  // gone.
  GraphicsSettings::Changed().Remove(subscription);
}

// The battle stays where it is while the window is open: the view's own
// freeze when it has one, until the countdown after closing ends.
TEST_F(SettingsTest, TheBattleBehindIsHeldThroughTheViewsFreeze) {
  // Records each call in order, so a repeated freeze or an early release would show up as an extra
  // entry.
  std::vector<bool> freezes;
  IngameSettingsWindow::AppServices().freezeBattle = [&freezes](bool f) { freezes.push_back(f); };
  meta.Data().SetFreezeBattle(false);
  auto* w = Open(&hud);
  EXPECT_EQ(freezes, std::vector<bool>{true});
  EXPECT_TRUE(rig.Visible("IngameSettings/panel/paused"));
  rig.Manager().Close(w, false);
  // At 2.5 seconds after closing the countdown is still running and no release has been sent. One
  // second more takes it past the end.
  rig.Run(2.5f);
  EXPECT_EQ(freezes, std::vector<bool>{true});
  rig.Run(1.0f);
  // The extra parentheses are needed: without them the macro would split its arguments at the
  // comma inside the braces.
  EXPECT_EQ(freezes, (std::vector<bool>{true, false}));
  EXPECT_FALSE(meta.Data().FreezeBattle());
}

// The back key closes the topmost window it closes (the languages over the
// settings, then the settings); with neither open there is nothing to do
// without a battle HUD.
TEST_F(SettingsTest, TheBackKeyClosesTheWindowsItCloses) {
  Open(&hud);
  // Opened second, so the languages lie on top and must be the first to go.
  ASSERT_TRUE(rig.Manager().Open(WindowList::LanguagesWindow) != nullptr);
  rig.Run(0.3f);
  // True means that the key was used to close a window. One press closes one window, and the
  // checks right after it show that no frame is needed for that.
  EXPECT_TRUE(IngameSettingsWindow::OnBattleBackKey(rig.Manager()));
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::LanguagesWindow));
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::IngameSettings));
  EXPECT_TRUE(IngameSettingsWindow::OnBattleBackKey(rig.Manager()));
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::IngameSettings));
  // Gives a countdown started by closing the settings time to end, so the last press meets no
  // window at all.
  rig.Run(4.0f);
  EXPECT_FALSE(IngameSettingsWindow::OnBattleBackKey(rig.Manager()));
}

// A choice of language shows at once in every open window: the labels of
// the layout's terms, the texts the window's code set from terms, the
// values the window makes, and another window beside it.
TEST_F(SettingsTest, TheLanguageSwitchesLiveInEveryOpenWindow) {
  namespace L = Client::Localization;
  // The two tables hold the same terms. The volume format differs by a space, "{0}%" against "{0}
  // %", so a value that was only left standing after the switch would be noticed.
  const char* english = R"({"language":"English","code":"en","terms":{"window/settings":"Settings",
    "settings/quality_low":"Low","settings/volume_value":"{0}%","language/english":"English",
    "language/german":"German","window/exit":"Quit?","button/ok":"OK","button/cancel":"Cancel",
    "settings/sound":"Sound"}})";
  const char* german = R"({"language":"German","code":"de","terms":{"window/settings":"Einstellungen",
    "settings/quality_low":"Niedrig","settings/volume_value":"{0} %","language/english":"Englisch",
    "language/german":"Deutsch","window/exit":"Beenden?","button/ok":"OK","button/cancel":"Abbrechen",
    "settings/sound":"Klang"}})";
  L::LocalizationManager::UseSources({L::LanguageSource::Parse(english), L::LanguageSource::Parse(german)});
  // The language is set both in the manager and in the stored preference, so the two agree before
  // the switch.
  L::LocalizationManager::SetCurrentLanguage("English", "en");
  YALGameConfig::Data().currentLanguage.SetValue("English");
  // Has to come before any window is opened, so that the texts set from here on are made with the
  // live localization in place.
  L::LocalizationController::InstallTexts();
  YALGameConfig::Data().inGameSoundValue.SetValue(0.5f);
  Open(&hud);
  // The dialog is given the results of Localize, not the terms themselves, yet its label must
  // still follow the switch further down.
  BasePopupWindow::ShowDialog(std::string(), HelperExtension::Localize("window/exit"), HelperExtension::Localize("button/ok"),
                              HelperExtension::Localize("button/cancel"), [] {}, nullptr, WindowList::DialogWindow);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Text("IngameSettings/panel/title"), "Settings");
  EXPECT_EQ(rig.Text("IngameSettings/panel/language/caption"), "English");
  EXPECT_EQ(rig.Text("IngameSettings/panel/quality/low/caption"), "Low");
  EXPECT_EQ(rig.Text("IngameSettings/panel/soundVolume/value"), "50%");
  EXPECT_EQ(rig.Text("DialogWindow/panel/label"), "Quit?");

  // Goes through the controller and not the manager: this is the call that refreshes the open
  // windows and stores the choice as well.
  L::LocalizationController::SetCurrentLanguage("German");
  // No frame has passed: the texts changed with the language.
  EXPECT_EQ(rig.Text("IngameSettings/panel/title"), "Einstellungen");
  EXPECT_EQ(rig.Text("IngameSettings/panel/sound/caption"), "Klang");
  EXPECT_EQ(rig.Text("IngameSettings/panel/language/caption"), "Deutsch");
  EXPECT_EQ(rig.Text("IngameSettings/panel/quality/low/caption"), "Niedrig");
  // The stored 0.5 has not changed; only its format was applied again, turning "50%" into "50 %".
  EXPECT_EQ(rig.Text("IngameSettings/panel/soundVolume/value"), "50 %");
  EXPECT_EQ(rig.Text("DialogWindow/panel/label"), "Beenden?");
  EXPECT_EQ(YALGameConfig::Data().currentLanguage.Value(), "German");

  // Sources, current language and text hooks are all static state, so each is undone here to keep
  // later tests on the rig's own texts.
  L::LocalizationController::UninstallTexts();
  L::LocalizationManager::UseSources({});
  L::LocalizationManager::SetCurrentLanguage("", "");
  YALGameConfig::Data().currentLanguage.SetValue("");
}

}  // namespace settings_window_test
