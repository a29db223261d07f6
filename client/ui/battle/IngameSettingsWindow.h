#pragma once

// The one settings window, in the lobby (language, social links, privacy)
// and in a battle (exit; the battle time stays frozen while it is open and
// restarts after a countdown). Every change goes straight into the
// preferences.

#include <cstdint>
#include <functional>
#include <string>

#include "client/app/account/PlayerInfo.h"
#include "client/ui/battle/IngameUserInputWindow.h"
#include "client/ui/framework/ArvButton.h"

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

  void Awake() override;
  // Null in the lobby.
  void Init(IHUDWindowHost* hudModule);
  void OnShow() override;
  void RefreshSocials(const Client::Auth::PlayerInfo& playerInfo);
  void OnRelease() override;
  IHUDWindowHost* HudModule() const { return _hudModule; }

  // The version text: hash, resource version, player id, session and build.
  static std::string VersionText();

 private:
  bool FreezesBattle() const;
  void OnFacebookClick();
  void OnDiscordClick();
  void OnCcpaClick();
  void RefreshValues();

  IHUDWindowHost* _hudModule = nullptr;
};

}  // namespace Client::Battle::View
