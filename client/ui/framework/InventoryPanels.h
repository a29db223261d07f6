#pragma once

// The top panel over the player's inventory: the level block reads the
// account item, the counters the currencies, and every inventory update
// refreshes the shown panels.

namespace Client::UI {

class InventoryPanels {
 public:
  // Over the current data root's inventory, followed as it comes and
  // goes (none: the panels show nothing owned).
  static void Install();
  static void Uninstall();
};

}  // namespace Client::UI
