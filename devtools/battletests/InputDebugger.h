#pragma once

// The input debugger of the "Debug Input" row: an object "InputDebugger"
// drawn above every window that shows, each UI frame, the battle's raw
// control input as the HUD or a playing recording left it in the store of
// the open battle HUD's session (both sticks and the held buttons; the
// sticks centred and nothing held while no battle HUD is open). It takes no pointer hits, so the input it shows goes
// on to the windows below. Main thread only.

#include <array>
#include <memory>
#include <string>

#include "battle/common/geometry/Vector.h"
#include "client/battle/world/BattleInput.h"
#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/UITime.h"

namespace Devtools::BattleTests {

class InputDebugger final : public Client::UI::IUIUpdate {
 public:
  static constexpr const char* OBJECT_NAME = "InputDebugger";

  // Hangs its object last on `parent` and shows the input at once.
  explicit InputDebugger(Client::UI::UIElement& parent);
  // Takes its object away (unless the UI went first).
  ~InputDebugger() override;
  InputDebugger(const InputDebugger&) = delete;
  InputDebugger& operator=(const InputDebugger&) = delete;

  void UIUpdate() override;
  // Null once the UI holding it went away.
  Client::UI::UIElement* Object() const;

  // "Move (x, y) Aim (x, y) Buttons: i j ..." (two decimals; "none" when no
  // button is held).
  static std::string Describe(const std::array<Geom2d::Vector, 2>& axis,
                              const std::array<bool, BattleInput::BUTTONS_COUNT>& buttons);

  // The application's one debugger, made on the window manager's root.
  static InputDebugger* Current();
  // The row's action: destroys the debugger there is, else makes one; false
  // (with an error line) when there is no UI to hang one on.
  static bool Toggle();
  static void Destroy();

 private:
  Client::UI::UIElement* mObject = nullptr;
  std::weak_ptr<const void> mObjectLife;
  Client::UI::UIElement* mLabel = nullptr;
};

}  // namespace Devtools::BattleTests
