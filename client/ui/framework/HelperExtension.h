#pragma once

// Small helpers every window uses: a canvas group shown or hidden, a term
// localized (placeholders replaced afterwards), a price written.

#include <cstdint>
#include <string>
#include <string_view>

#include "client/ui/framework/UIElement.h"

namespace Client::UI {

class HelperExtension {
 public:
  // Fully visible and interactive, or invisible and click-through.
  static void SetVisible(UIElement& element, bool isVisible);
  static bool IsVisible(const UIElement& element);
  static std::string Localize(std::string_view term);
  // A label's text (no-op for null).
  static void SetText(UIElement* label, std::string_view text);
  // Below 1: "button/free" localized when `showFreeText`, else "0"; the
  // number otherwise, shortened (thousands, millions) when `showApproximation`.
  static void SetPrice(UIElement* label, int64_t count, bool showApproximation, bool showFreeText);
  static std::string Approximate(int64_t count);
};

}  // namespace Client::UI
