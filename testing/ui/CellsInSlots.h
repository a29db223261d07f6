#pragma once

// The reward cells of a tree that leave their slot. A reward cell (the
// "RewardCell" look with the item's icon, marks and count) under a parent
// that lays out no rows sits in a slot the screen gave it: the cell must
// lie inside that slot, and its icon, marks and count inside the cell.

#include <string>
#include <vector>

#include "client/ui/framework/UIElement.h"

namespace Testing::Ui {

// One line per fault: the cell's path, what leaves and both rectangles.
std::vector<std::string> CellsOutsideTheirSlots(const Client::UI::UIElement& root);

}  // namespace Testing::Ui
