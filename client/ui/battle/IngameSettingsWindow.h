#pragma once

// The one settings window, in the lobby (social links, privacy) and in a
// battle (exit; the battle time stays frozen while it is open and restarts
// after a countdown). Sound and music have a switch and a volume slider
// each (the mixer's "IngameVolume" and "MusicVolume" follow at once), the
// graphics quality three choices, the language a button to the languages
// window (in both: the language changes live). Every change goes straight
// into the preferences.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "client/app/account/PlayerInfo.h"
#include "client/ui/battle/IngameUserInputWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/GraphicsQuality.h"
#include "client/ui/framework/ValueWidgets.h"

namespace Client::Battle::View {

// A window that re-initialises its joysticks when the dynamic-joystick
// setting changes (the battle HUD).
class IDynamicJoystickListener {
 public:
  virtual ~IDynamicJoystickListener() = default;
  virtual void OnDynamicJoystickValueChanged() = 0;
};

class IngameSettingsWindow final : public Client::UI::ArvBaseWindow {
 public:
  // What the window asks of the application (it installs them at start-up;
  // none: nothing to show or bind).
  struct Services {
    // The current player's account info; false when there is none.
    std::function<bool(Client::Auth::PlayerInfo&)> playerInfo;
    std::function<bool()> isGameCenterAvailable;
    std::function<void()> bindGameCenter;
    std::function<void()> bindGooglePlay;
    std::function<void()> bindFacebook;
    // The community invite address from the configuration; empty: none.
    std::string communityInviteLink;
    // Freezes or frees the battle behind the window (none: the data
    // root's freeze).
    std::function<void(bool)> freezeBattle;
  };
  static Services& AppServices();

  IngameSettingsWindow();

  Client::UI::UIElement* titleLabel = nullptr;
  Client::UI::UIElement* versionLabel = nullptr;
  Client::UI::ArvCheckbox* soundCheckbox = nullptr;
  Client::UI::ArvCheckbox* musicCheckbox = nullptr;
  Client::UI::ArvCheckbox* notificationsCheckbox = nullptr;
  Client::UI::ArvCheckbox* joystickJumpCheckbox = nullptr;
  Client::UI::ArvCheckbox* fps60Checkbox = nullptr;
  Client::UI::ArvCheckbox* staticJoystickCheckbox = nullptr;
  Client::UI::ArvCheckbox* askHardCheckbox = nullptr;
  Client::UI::ArvCheckbox* facebookCheckbox = nullptr;
  Client::UI::ArvCheckbox* ccpCheckbox = nullptr;
  Client::UI::ArvButton* languageButton = nullptr;
  Client::UI::ArvButton* gameCenterButton = nullptr;
  Client::UI::ArvButton* facebookButton = nullptr;
  Client::UI::ArvButton* googlePlayButton = nullptr;
  Client::UI::ArvButton* supportButton = nullptr;
  Client::UI::ArvButton* exitBattleButton = nullptr;
  Client::UI::ArvButton* discordButton = nullptr;
  Client::UI::ArvButton* ccpButton = nullptr;
  // The volumes (0 to 1) and their shown values.
  Client::UI::ArvSliderWidget* soundSlider = nullptr;
  Client::UI::ArvSliderWidget* musicSlider = nullptr;
  Client::UI::UIElement* soundValueLabel = nullptr;
  Client::UI::UIElement* musicValueLabel = nullptr;
  // Low, medium and high.
  std::array<Client::UI::ArvButton*, 3> qualityButtons{};
  Client::UI::ArvButton* closeButton = nullptr;
  Client::UI::UIElement* pausedLabel = nullptr;

  static constexpr Client::UI::Color QUALITY_CHOSEN{47, 111, 168, 255};
  static constexpr Client::UI::Color QUALITY_OTHER{42, 59, 85, 255};

  void Awake() override;
  // Null in the lobby.
  void Init(IHUDWindowHost* hudModule);
  void OnShow() override;
  void RefreshSocials(const Client::Auth::PlayerInfo& playerInfo);
  void OnRelease() override;
  void OnLanguageChanged() override;
  IHUDWindowHost* HudModule() const { return _hudModule; }

  // The version text: hash, resource version, player id, session and build.
  static std::string VersionText();
  // The back key (Escape) in a battle: the topmost open window that the
  // back key closes (the settings, the languages...) is closed; when none
  // is open, the battle HUD opens this window. False when there is neither.
  static bool OnBattleBackKey(Client::UI::ArvWindowManager& manager);

 private:
  bool FreezesBattle() const;
  void OnFacebookClick();
  void OnDiscordClick();
  void OnCcpaClick();
  void RefreshValues();
  void RefreshVolumes();
  void RefreshQuality();
  void RefreshLanguage();
  void OnVolume(Client::UI::ArvSliderWidget& slider, bool music);

  IHUDWindowHost* _hudModule = nullptr;
};

}  // namespace Client::Battle::View
