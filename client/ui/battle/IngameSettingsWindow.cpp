/*
 * Builds the settings panel, ties its controls to the stored preferences and adapts it to the
 * lobby or a battle. The constructor binds the controls, Awake installs their handlers, and OnShow
 * fills in the texts and values. The field _hudModule decides the mode: null means lobby, and Init
 * sets it for a battle after OnShow has already run once for the lobby. A control's handler writes
 * its preference first and then refreshes the widgets that show the same value. In a battle Init
 * freezes the fight and sets up joystick input where they apply, and OnRelease undoes both and
 * clears _hudModule for the next opening.
 */
#include "client/ui/battle/IngameSettingsWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/Texts.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/loop/LoopWindows.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/WindowParts.h"
#include "client/ui/battle/WindowTexts.h"
#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/device/Application.h"
#include "platform/sdk/HalvoSdk.h"

namespace Client::Battle::View {

using namespace Client::UI;
using Client::YALGameConfig;

namespace {
void Caption(ArvCheckbox* c, const char* term) {
  if (c != nullptr) HelperExtension::SetText(c->captionLabel, HelperExtension::Localize(term));
}
void Caption(ArvButton* b, const char* term) {
  if (b != nullptr) b->SetCaption(HelperExtension::Localize(term));
}
void Visible(ArvButton* b, bool visible) {
  if (b != nullptr) b->SetVisible(visible);
}
// Init and OnRelease both ask this preference, one to set up the custom input and the pointer
// window, the other to take them down.
bool UseJoystickInput() { return YALGameConfig::Data().useJoystickInput.Value(); }
void ReReadSound() {
  if (ArvSound* sound = ArvSound::Instance()) sound->UpdateSettingValues();
}
// An installed freezeBattle service takes precedence over the data root. With neither present the
// call does nothing, so the window can also be opened without a running battle.
void FreezeBattle(bool frozen) {
  if (IngameSettingsWindow::AppServices().freezeBattle) {
    IngameSettingsWindow::AppServices().freezeBattle(frozen);
  } else if (auto* data = Client::CoreLoop::CoreLoopData::Current()) {
    data->SetFreezeBattle(frozen);
  }
}
// A volume as the slider shows it: whole percent, the language's marks.
std::string Percent(float volume) {
  // Clamping comes before rounding, so a stored 1.2 reads as 100 and not 120. Within the range the
  // nearest whole number is taken: 0.456 becomes 45.6 and shows as 46.
  const int64_t percent = std::lround(std::clamp(volume, 0.0f, 1.0f) * 100.0f);
  return Client::Hooks::ReplaceArgument(HelperExtension::Localize("settings/volume_value"), 0,
                                        Client::Hooks::FormatNumber(percent));
}
// Returns null when the layout has no such track, and callers test for that. The window owns the
// widget made here, so the returned pointer must not be deleted or kept beyond the window.
ArvSliderWidget* SliderAt(ArvBaseWindow& window, UIElement& root, const char* path) {
  UIElement* area = WindowLayouts::Bind(root, path);
  if (area == nullptr) return nullptr;
  return &window.Own<ArvSliderWidget>(*area, area->Find("fill"));
}
const char* TrueFalse(bool v) { return v ? "True" : "False"; }
// Only web addresses go to the browser: a configuration value is outside input.
bool IsWebAddress(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  for (char c : url) {
    // Refuses spaces, control characters and DEL anywhere in the address. The cast matters where
    // char is signed: without it the bytes of a non-ASCII letter would be negative and count as
    // below 0x20.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return url.find("://") + 3 < url.size();
}
}  // namespace

// One set of services shared by the whole process, created on first use. Handlers read it at the
// moment of the click, so a service installed after the window was built still takes effect.
IngameSettingsWindow::Services& IngameSettingsWindow::AppServices() {
  static Services services;
  return services;
}

// If the layout cannot be built, the constructor returns early and every control pointer keeps its
// null default. A single missing element leaves just its own pointer null. That is why the methods
// below test each control before touching it.
IngameSettingsWindow::IngameSettingsWindow() : ArvBaseWindow("IngameSettings") {
  WindowLayouts::LoadBuiltin();
  if (!WindowLayouts::Build("IngameSettings", *this)) return;
  UIElement& r = root();
  titleLabel = WindowLayouts::Bind(r, "panel/title");
  versionLabel = WindowLayouts::Bind(r, "panel/version");
  soundCheckbox = WindowParts::CheckboxAt(*this, r, "panel/sound");
  musicCheckbox = WindowParts::CheckboxAt(*this, r, "panel/music");
  notificationsCheckbox = WindowParts::CheckboxAt(*this, r, "panel/notifications");
  joystickJumpCheckbox = WindowParts::CheckboxAt(*this, r, "panel/joystickJump");
  fps60Checkbox = WindowParts::CheckboxAt(*this, r, "panel/fps60");
  staticJoystickCheckbox = WindowParts::CheckboxAt(*this, r, "panel/staticJoystick");
  askHardCheckbox = WindowParts::CheckboxAt(*this, r, "panel/askHard");
  facebookCheckbox = WindowParts::CheckboxAt(*this, r, "panel/facebookLinked");
  ccpCheckbox = WindowParts::CheckboxAt(*this, r, "panel/ccp/check");
  languageButton = WindowParts::ButtonAt(*this, r, "panel/language");
  gameCenterButton = WindowParts::ButtonAt(*this, r, "panel/gameCenter");
  facebookButton = WindowParts::ButtonAt(*this, r, "panel/facebook");
  googlePlayButton = WindowParts::ButtonAt(*this, r, "panel/googlePlay");
  supportButton = WindowParts::ButtonAt(*this, r, "panel/support");
  exitBattleButton = WindowParts::ButtonAt(*this, r, "panel/exitBattle");
  discordButton = WindowParts::ButtonAt(*this, r, "panel/discord");
  ccpButton = WindowParts::ButtonAt(*this, r, "panel/ccp");
  soundSlider = SliderAt(*this, r, "panel/soundVolume/track");
  musicSlider = SliderAt(*this, r, "panel/musicVolume/track");
  soundValueLabel = WindowLayouts::Bind(r, "panel/soundVolume/value");
  musicValueLabel = WindowLayouts::Bind(r, "panel/musicVolume/value");
  qualityButtons[0] = WindowParts::ButtonAt(*this, r, "panel/quality/low");
  qualityButtons[1] = WindowParts::ButtonAt(*this, r, "panel/quality/medium");
  qualityButtons[2] = WindowParts::ButtonAt(*this, r, "panel/quality/high");
  closeButton = WindowParts::ButtonAt(*this, r, "panel/close");
  pausedLabel = WindowLayouts::Bind(r, "panel/paused");
}

// Connects controls to preferences. The handlers capture config by reference, which refers to the
// object behind Data() and not to the local name, so they stay valid after Awake returns as long
// as that object lives.
void IngameSettingsWindow::Awake() {
  ArvBaseWindow::Awake();
  auto& config = YALGameConfig::Data();
  if (soundCheckbox != nullptr) {
    soundCheckbox->onValueChange = [this, &config](ArvCheckbox& c) {
      // The switch knows two levels, full and silent, and does not remember the slider. With the
      // slider at 40 percent, switching off stores 0 and switching on again stores 1, so the
      // volume comes back at 100 percent.
      config.inGameSoundValue.SetValue(c.Value() ? 1.0f : 0.0f);
      ReReadSound();
      // The switch changed the volume behind the slider's back, so the slider and the number
      // beside it are brought up to date here.
      RefreshVolumes();
    };
  }
  if (musicCheckbox != nullptr) {
    musicCheckbox->onValueChange = [this, &config](ArvCheckbox& c) {
      config.musicValue.SetValue(c.Value() ? 1.0f : 0.0f);
      ReReadSound();
      RefreshVolumes();
    };
  }
  // The second argument tells OnVolume which preference, switch and label belong to the slider:
  // false for sound, true for music.
  if (soundSlider != nullptr) soundSlider->onValueChanged = [this] { OnVolume(*soundSlider, false); };
  if (musicSlider != nullptr) musicSlider->onValueChanged = [this] { OnVolume(*musicSlider, true); };
  for (size_t i = 0; i < qualityButtons.size(); ++i) {
    if (qualityButtons[i] == nullptr) continue;
    qualityButtons[i]->onClick = [this, i] {
      // The button's index is used directly as the enum value, so the order of qualityButtons must
      // match the order of GraphicsQuality. RefreshQuality relies on the same match in the other
      // direction.
      GraphicsSettings::SetQuality(static_cast<GraphicsQuality>(i));
      RefreshQuality();
    };
  }
  if (closeButton != nullptr) closeButton->onClick = [this] { OnCloseClick(); };
  if (notificationsCheckbox != nullptr) notificationsCheckbox->onValueChange = [](ArvCheckbox&) {};
  if (joystickJumpCheckbox != nullptr) {
    joystickJumpCheckbox->onValueChange = [&config](ArvCheckbox& c) { config.jumpByJoystick.SetValue(c.Value()); };
  }
  if (fps60Checkbox != nullptr) {
    fps60Checkbox->onValueChange = [&config](ArvCheckbox& c) {
      config.fps60.SetValue(c.Value());
      auto& screen = Client::CoreLoop::ScreenSettings::Current();
      // Saving the preference and applying it are separate steps: the new rate of 60 or 30 is
      // written to the current screen settings here, so the change does not wait for a restart.
      screen.TargetFrameRate = c.Value() ? 60 : 30;
      screen.VSyncCount = 0;
    };
  }
  if (staticJoystickCheckbox != nullptr) {
    staticJoystickCheckbox->onValueChange = [this, &config](ArvCheckbox& c) {
      // The box says "static" while the preference says "dynamic", so the value is inverted here
      // and again in RefreshValues. Changing one place without the other would make the box show
      // the opposite of what is stored.
      config.dynamicJoystick.SetValue(!c.Value());
      if (windowManager == nullptr) return;
      // The cast yields null both when no HUD window is found and when the window found is not a
      // listener. The preference is already saved by then, so just the live re-initialisation of
      // the joysticks is skipped.
      if (auto* hud = dynamic_cast<IDynamicJoystickListener*>(windowManager->SearchWindow(WindowList::BattleHud))) {
        hud->OnDynamicJoystickValueChanged();
      }
    };
  }
  if (askHardCheckbox != nullptr) {
    askHardCheckbox->onValueChange = [&config](ArvCheckbox& c) { config.alwaysAskAboutHardCurrency.SetValue(c.Value()); };
  }
  if (ccpCheckbox != nullptr) {
    ccpCheckbox->onValueChange = [](ArvCheckbox& c) { Shared::Log::i("OnCCPACheckboxChange: {0}", TrueFalse(c.Value())); };
  }
  if (languageButton != nullptr) {
    languageButton->onClick = [this] {
      if (windowManager != nullptr) windowManager->Open(WindowList::LanguagesWindow);
    };
  }
  if (gameCenterButton != nullptr) {
    gameCenterButton->onClick = [] {
      if (AppServices().bindGameCenter) AppServices().bindGameCenter();
    };
    gameCenterButton->onClickDisabled = [] {};
  }
  if (googlePlayButton != nullptr) {
    googlePlayButton->onClick = [] {
      if (AppServices().bindGooglePlay) AppServices().bindGooglePlay();
    };
    googlePlayButton->onClickDisabled = [] {};
  }
  if (facebookButton != nullptr) facebookButton->onClick = [this] { OnFacebookClick(); };
  if (supportButton != nullptr) supportButton->onClick = [] { Client::Hooks::HelpDesk().Show(); };
  if (exitBattleButton != nullptr) {
    exitBattleButton->onClick = [this] {
      if (_hudModule == nullptr) return;
      // The callback is held in a local for the length of the call, so it stays alive even if
      // surrendering closes this window and _hudModule is cleared meanwhile. An empty callback is
      // not called.
      if (std::function<void()> surrender = _hudModule->OnPlayerSurrender()) surrender();
    };
  }
  if (discordButton != nullptr) discordButton->onClick = [this] { OnDiscordClick(); };
  if (ccpButton != nullptr) ccpButton->onClick = [this] { OnCcpaClick(); };
}

// True in a battle of any mode but SyncPVP, and false in the lobby. The answer depends on
// _hudModule, so it must be asked after Init has set that field and before OnRelease clears it.
bool IngameSettingsWindow::FreezesBattle() const {
  return _hudModule != nullptr && _hudModule->BattleMode() != Shared::Battle::Common::BattleMode::SyncPVP;
}

// Switches the panel between lobby and battle. _hudModule is stored first because FreezesBattle
// and RefreshSocials read it further down.
void IngameSettingsWindow::Init(IHUDWindowHost* hudModule) {
  _hudModule = hudModule;
  const bool battle = hudModule != nullptr;
  // The language changes live, in a battle too.
  Visible(languageButton, true);
  Visible(facebookButton, !battle);
  // Shown by RefreshSocials once the account is known to be linked.
  if (facebookCheckbox != nullptr) HelperExtension::SetVisible(facebookCheckbox->element(), false);
  Visible(exitBattleButton, battle);
  Caption(closeButton, battle ? "button/resume" : "button/close");
  // The paused note follows the real freeze: in a SyncPVP battle the fight goes on behind the
  // window, so the note stays hidden.
  if (pausedLabel != nullptr) HelperExtension::SetVisible(*pausedLabel, FreezesBattle());
  if (battle) {
    // The lobby pass that OnShow makes before a battle's Init may have shown these two through
    // RefreshSocials, so they have to be hidden explicitly here.
    Visible(gameCenterButton, false);
    Visible(googlePlayButton, false);
    // A countdown from an earlier closing may still be on screen when the player reopens the
    // window, for instance one second into its three. It is taken away before the battle is frozen
    // again.
    CountdownWindow::Hide();
    if (FreezesBattle()) FreezeBattle(true);
    // This applies in every battle mode, frozen or not. OnRelease clears the custom input and
    // closes the pointer window again, so the two places must be changed together.
    if (UseJoystickInput()) {
      CustomEventSystem::InitCustomInput();
      if (windowManager != nullptr) windowManager->OpenExclusive<ArvBaseWindow>(WindowList::PointerWindow);
    }
    return;
  }
  Client::Auth::PlayerInfo info;
  // Without the service, or when it reports no account, the social controls are left as they are.
  // RefreshSocials is public, so the account's details can also be delivered later.
  if (AppServices().playerInfo && AppServices().playerInfo(info)) RefreshSocials(info);
}

// Handles one step per key press. With the languages window open above the settings, the first
// press closes the languages and the second closes the settings.
bool IngameSettingsWindow::OnBattleBackKey(ArvWindowManager& manager) {
  const std::vector<ArvBaseWindow*>& open = manager.OpenedWindows();
  // The list is walked from its end, where the topmost window sits. Windows without settings, or
  // with a back action other than Close, are passed over and stay open.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    ArvBaseWindow* w = *it;
    if (w->settings == nullptr || w->settings->backAction != ArvWindowSettings::BackAction::Close) continue;
    // Closing may change the list that is being walked, so the loop must be left right after this
    // call and the iterator not used again.
    manager.Close(w, false);
    return true;
  }
  if (auto* hud = manager.SearchWindow<BattleHud>(WindowList::BattleHud)) {
    hud->OpenSettingsWindow();
    return true;
  }
  return false;
}

std::string IngameSettingsWindow::VersionText() {
  VersionInfo info;
  if (LoadingWindow::VersionSource()) info = LoadingWindow::VersionSource()();
  int32_t session = 0;
  // With no data root the session stays 0, and its line is left out below.
  if (auto* data = Client::CoreLoop::CoreLoopData::Current()) session = data->PlayerDataService().sessionId;
  // Each line only when its value is known: an empty hash, a player id or
  // a session of 0 says nothing to a player.
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  if (!info.importantResourceHash.empty()) b->Append("hash ").Append(info.importantResourceHash).Append('\n');
  if (!info.resourceVersion.empty()) b->Append(info.resourceVersion).Append('\n');
  // Through text: the builder's 64-bit number form is instantiated only
  // where its own library uses it, which an optimised build may inline away.
  if (info.playerId > 0) b->Append("id ").Append(std::to_string(info.playerId)).Append('\n');
  if (session > 0) b->Append("session #").Append(session).Append('\n');
  // The build line is written unconditionally and comes last, without a line break. For player 42
  // in session 7 with no hash or resource version the text has three lines: id 42, session #7 and
  // the build.
  b->Append("v.").Append(YALGameConfig::Data().buildVersion);
  std::string text = b->ToString();
  Arv::StringBuildersPool::Release(b);
  return text;
}

void IngameSettingsWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Opened by the lobby's gear without an Init: the lobby's controls (a
  // battle's Init, which comes after the show, turns to the battle's).
  if (_hudModule == nullptr) Init(nullptr);
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/settings"));
  HelperExtension::SetText(versionLabel, VersionText());
  Caption(soundCheckbox, "settings/sound");
  Caption(musicCheckbox, "settings/music");
  Caption(notificationsCheckbox, "settings/notifications");
  Caption(joystickJumpCheckbox, "settings/joystick_jump");
  Caption(fps60Checkbox, "settings/60_fps");
  Caption(staticJoystickCheckbox, "settings/static_joystick");
  Caption(askHardCheckbox, "settings/always_ask_hard");
  RefreshLanguage();
  Caption(gameCenterButton, "settings/gameCenter");
  Caption(googlePlayButton, "settings/google_play");
  Caption(facebookButton, "settings/facebook");
  Caption(supportButton, "settings/support");
  Caption(exitBattleButton, "button/exit_battle");
  Caption(discordButton, "button/discord");
  Caption(closeButton, _hudModule != nullptr ? "button/resume" : "button/close");
  if (ccpButton != nullptr) ccpButton->SetCaption("Do not sell my personal information");
  // Without an address in the configuration there is nothing to open.
  Visible(discordButton, IsWebAddress(AppServices().communityInviteLink));
  RefreshValues();
}

void IngameSettingsWindow::OnLanguageChanged() {
  // A hidden window needs no work here, since OnShow sets all of these texts again when it next
  // opens.
  if (!IsShown()) return;
  // The texts made from values: the language's own name, the volumes'
  // number marks, the version lines.
  RefreshLanguage();
  RefreshVolumes();
  HelperExtension::SetText(versionLabel, VersionText());
}

void IngameSettingsWindow::RefreshLanguage() {
  if (languageButton == nullptr) return;
  languageButton->SetCaption(Client::Localization::LocalizationController::GetLocalizeLanguageName(
      Client::Localization::LocalizationController::CurrentLanguage()));
}

// Runs when a slider moves, and does for one volume what the switch handler does from the other
// side. At 0.3 it stores 0.3, turns the switch on and shows 30 percent; at 0 the switch goes off.
void IngameSettingsWindow::OnVolume(ArvSliderWidget& slider, bool music) {
  auto& config = YALGameConfig::Data();
  const float v = slider.Progress();
  (music ? config.musicValue : config.inGameSoundValue).SetValue(v);
  ReReadSound();
  ArvCheckbox* box = music ? musicCheckbox : soundCheckbox;
  if (box != nullptr) box->SetValue(v > 0.0f);
  HelperExtension::SetText(music ? musicValueLabel : soundValueLabel, Percent(v));
}

void IngameSettingsWindow::RefreshVolumes() {
  const auto& config = YALGameConfig::Data();
  // The clamp is for display: a stored value outside 0 to 1 cannot push the slider or the number
  // past its end. The preference itself is not rewritten.
  const float sound = std::clamp(config.inGameSoundValue.Value(), 0.0f, 1.0f);
  const float music = std::clamp(config.musicValue.Value(), 0.0f, 1.0f);
  if (soundSlider != nullptr) {
    soundSlider->threshold = 0.0f;
    soundSlider->SetProgressValue(sound);
  }
  if (musicSlider != nullptr) {
    musicSlider->threshold = 0.0f;
    musicSlider->SetProgressValue(music);
  }
  HelperExtension::SetText(soundValueLabel, Percent(sound));
  HelperExtension::SetText(musicValueLabel, Percent(music));
}

// Colours the button whose index equals the stored quality as chosen and the rest as not chosen. A
// quality beyond the three indexes would leave no button marked.
void IngameSettingsWindow::RefreshQuality() {
  const auto chosen = static_cast<size_t>(GraphicsSettings::Quality());
  for (size_t i = 0; i < qualityButtons.size(); ++i) {
    if (qualityButtons[i] == nullptr) continue;
    qualityButtons[i]->element().color = i == chosen ? QUALITY_CHOSEN : QUALITY_OTHER;
  }
}

void IngameSettingsWindow::RefreshValues() {
  RefreshVolumes();
  RefreshQuality();
  const auto& config = YALGameConfig::Data();
  // Any volume above zero counts as on, the same rule as in OnVolume, so a volume of 5 percent
  // still shows the switch as on.
  if (soundCheckbox != nullptr) soundCheckbox->SetValue(config.inGameSoundValue.Value() > 0.0f);
  if (musicCheckbox != nullptr) musicCheckbox->SetValue(config.musicValue.Value() > 0.0f);
  if (joystickJumpCheckbox != nullptr) joystickJumpCheckbox->SetValue(config.jumpByJoystick.Value());
  if (fps60Checkbox != nullptr) fps60Checkbox->SetValue(config.fps60.Value());
  if (staticJoystickCheckbox != nullptr) staticJoystickCheckbox->SetValue(!config.dynamicJoystick.Value());
  if (askHardCheckbox != nullptr) askHardCheckbox->SetValue(config.alwaysAskAboutHardCurrency.Value());
}

void IngameSettingsWindow::RefreshSocials(const Client::Auth::PlayerInfo& playerInfo) {
  // Account details may arrive while a battle's settings are open. Returning here keeps them from
  // bringing back buttons that Init has hidden.
  if (_hudModule != nullptr) return;
  const bool gameCenter = AppServices().isGameCenterAvailable && AppServices().isGameCenterAvailable();
  if (gameCenterButton != nullptr) {
    // An empty ID means that nothing is linked yet, so binding can be offered. Game Center must
    // also be available on the device, while the Google Play button below depends on the ID alone.
    const bool free = playerInfo.GameCenterID.empty();
    gameCenterButton->SetVisible(gameCenter && free);
    gameCenterButton->SetEnable(gameCenter && free);
  }
  if (googlePlayButton != nullptr) {
    const bool free = playerInfo.GooglePlayID.empty();
    googlePlayButton->SetVisible(free);
    googlePlayButton->SetEnable(free);
  }
  if (facebookCheckbox != nullptr) {
    // Only tells that the account is linked: shown then, with its caption.
    const bool linked = !playerInfo.FacebookID.empty();
    facebookCheckbox->SetValue(linked);
    // The box reports a state and is not a choice, so the player cannot switch it.
    facebookCheckbox->isEnabled = false;
    HelperExtension::SetVisible(facebookCheckbox->element(), linked);
    Caption(facebookCheckbox, "settings/facebook_linked");
  }
  auto& gdpr = Platform::Sdk::HalvoGDPR::getInstance();
  if (ccpButton != nullptr) ccpButton->SetVisible(gdpr.shouldShowCCPAButton());
  // A stored value of 1 ticks the box and any other value clears it. OnCcpaClick later takes the
  // box as the current state, so it has to be right before the first click.
  if (ccpCheckbox != nullptr) ccpCheckbox->SetValue(gdpr.getCurrentCCPAUserPrefrences() == 1);
}

// There are three outcomes. An account already linked to Facebook gets a message, one linked to
// Google Play goes on to binding, and everyone else, including a player whose account info is not
// available, is told to log in to Google Play first.
void IngameSettingsWindow::OnFacebookClick() {
  Client::Auth::PlayerInfo info;
  const bool known = AppServices().playerInfo && AppServices().playerInfo(info);
  // This check has to come before the Google Play one: an account with both links would otherwise
  // start a second binding.
  if (known && !info.FacebookID.empty()) {
    InfoPanelWindow::ShowMessage(
        WindowTexts::Format(HelperExtension::Localize("window/social_already_binded"), 0, std::string("Facebook")));
    return;
  }
  if (known && !info.GooglePlayID.empty()) {
    if (AppServices().bindFacebook) AppServices().bindFacebook();
    return;
  }
  BasePopupWindow::ShowAlert(
      HelperExtension::Localize("window/login_to_social_before_fb_header"),
      WindowTexts::Format(HelperExtension::Localize("window/login_to_social_before_fb_text"), 0, std::string("Google Play")),
      HelperExtension::Localize("button/close"));
}

void IngameSettingsWindow::OnDiscordClick() {
  const std::string& link = AppServices().communityInviteLink;
  // The address is tested again at the click because AppServices can be changed after OnShow
  // decided to show the button.
  if (!IsWebAddress(link)) {
    Shared::Log::e("Settings: the community invite link '{0}' is no web address", link);
    return;
  }
  Platform::Device::Application::OpenURL(link);
}

void IngameSettingsWindow::OnCcpaClick() {
  if (ccpCheckbox == nullptr) return;
  // The box holds the current state, and a click on the surrounding button turns it over. The new
  // value goes to the box and to the SDK together so that they agree.
  const bool value = !ccpCheckbox->Value();
  ccpCheckbox->SetValue(value);
  Platform::Sdk::HalvoGDPR::getInstance().setUserChangedCCPAPrefrences(value);
  Shared::Log::i("OnCCPAOnClick: {0}", TrueFalse(value));
}

void IngameSettingsWindow::OnRelease() {
  // Both answers come from _hudModule and must be taken before it is cleared on the next lines.
  // Clearing it lets the next OnShow start in lobby mode.
  const bool battle = _hudModule != nullptr;
  const bool freezes = FreezesBattle();
  _hudModule = nullptr;
  ArvBaseWindow::OnRelease();
  if (!battle) return;
  // The battle stays frozen through the three-second countdown and is freed by its callback. The
  // callback captures nothing from this window, which has already been released by then.
  if (freezes) CountdownWindow::ShowAfterPause(3.0f, [] { FreezeBattle(false); });
  if (UseJoystickInput()) {
    CustomEventSystem::ClearCustomInput();
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::PointerWindow, false);
  }
}

}  // namespace Client::Battle::View
