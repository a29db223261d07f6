#pragma once

// The framework's composite controls bound from a layout: the button that
// shows prices ("price0", "price1"... each with an "icon" and a "value"
// under it) and the top bar (its "back" and "settings" buttons, "header",
// the account's "level" block with "label", "value", "name" and
// "bar/fill", and a counter for each child named "currency<id>" with its
// "icon", "value", "max" and "buy").

#include <string_view>

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/TopPanelWindow.h"

namespace Client::UI {

struct LayoutWidgets {
  static ArvButtonWithPrices& PriceButton(ArvBaseWindow& window, LayoutBinder& layout, std::string_view path);
  // Made the window's top panel.
  static TopPanelWindow& TopPanel(ArvBaseWindow& window, LayoutBinder& layout, std::string_view path);
};

}  // namespace Client::UI
