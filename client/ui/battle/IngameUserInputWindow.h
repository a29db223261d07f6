#pragma once

// The base of the windows a PvE script opens by window id: the HUD module
// hands it the script's request once it is open, and whatever closes it,
// the window answers the script exactly once when it goes back to its
// pool. Also what the battle's windows ask of the HUD module.

#include <cstdint>
#include <functional>
#include <string>

#include "battle/common/entities/EntityTypes.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "client/ui/framework/ArvBaseWindow.h"

namespace Mixed {
class IPVEUserInputHandler;
}

namespace Client::Battle::View {

struct LevelDataStorage;

// The HUD module as the battle's windows see it; the HUD module implements it.
class IHUDWindowHost {
 public:
  virtual ~IHUDWindowHost() = default;
  // The PvE script's answer channel; null outside PvE.
  virtual Mixed::IPVEUserInputHandler* PVEUserInputHandler() = 0;
  // The mission scene's level settings; null when the scene has none.
  virtual const LevelDataStorage* LevelData() = 0;
  // The level's scene animation machines by index; null outside the list.
  virtual Client::UI::AnimationMachine* LevelAnimationMachine(int32_t index) = 0;
  virtual Shared::Battle::Common::BattleMode BattleMode() = 0;
  // Asks the client battle world to respawn the player's hero.
  virtual void OnRespawn() = 0;
  // The co-operative loss and the surrender callbacks; empty when none.
  virtual std::function<void()> OnPlayerSyncCoopLose() = 0;
  virtual std::function<void()> OnPlayerSurrender() = 0;
};

class IngameUserInputWindow : public Client::UI::ArvBaseWindow {
 public:
  using ArvBaseWindow::ArvBaseWindow;

  virtual void Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent& eventData);
  void OnRelease() override;

  bool Result() const { return _result; }
  IHUDWindowHost* HudModule() const { return _hudModule; }
  // The window id of the window's own settings (0 without settings).
  int32_t WindowId() const;

 protected:
  bool _result = false;
  IHUDWindowHost* _hudModule = nullptr;
};

}  // namespace Client::Battle::View
