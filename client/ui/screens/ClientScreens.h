#pragma once

#include "client/ui/framework/ArvWindowSettings.h"

namespace Client::UI {

// Every screen of the client in one place, for the application and the test
// rigs alike: a screen added here is in both.
class ClientScreens {
 public:
  // Registers the screens' templates and adds the built-in catalogue's
  // windows to `settings` (entries already there keep their place).
  static void AddTo(ArvWindowSettings& settings);
  // Puts the screens behind the meta hooks once the application core's
  // data exists; Uninstall restores the silent ones.
  static void Install();
  static void Uninstall();
};

}  // namespace Client::UI
