/*
 * Holds the HUD module from Initialize until the window is released, then sends the script its
 * answer through it.
 */
#include "client/ui/battle/IngameUserInputWindow.h"

#include "client/battle/session/PVEExtension.h"

namespace Client::Battle::View {

void IngameUserInputWindow::Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent&) {
  _hudModule = hudModule;
}

int32_t IngameUserInputWindow::WindowId() const { return settings != nullptr ? settings->id : 0; }

void IngameUserInputWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  IHUDWindowHost* hud = _hudModule;
  // Both fields are copied and cleared before the call, so a reused window starts with no old
  // answer.
  const bool answer = _result;
  _result = false;
  _hudModule = nullptr;
  if (hud != nullptr) {
    if (Mixed::IPVEUserInputHandler* handler = hud->PVEUserInputHandler()) {
      handler->WindowState(WindowId(), false, answer ? 1 : 0);
    }
  }
}

}  // namespace Client::Battle::View
