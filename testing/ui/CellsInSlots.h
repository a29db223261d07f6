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

// Where `close` differs from the layouts' one close button ("CloseButton"
// of Common.xml: the red 96-unit square with its darker outline and the
// white cross) standing `inset` units in from its parent's top right; one
// line per difference.
std::vector<std::string> NotTheSharedClose(const Client::UI::UIElement& close, Client::UI::Vec2 inset);

}  // namespace Testing::Ui
