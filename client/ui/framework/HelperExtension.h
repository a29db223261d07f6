#pragma once

// Small helpers every window uses: a canvas group shown or hidden, a term
// localized (placeholders replaced afterwards), a price written.

#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "client/ui/framework/UIElement.h"
#include "core/storage/Xml.h"
#include "core/time/DateTime.h"

namespace Client::UI {

class HelperExtension {
 public:
  // Fully visible and interactive, or invisible and click-through.
  static void SetVisible(UIElement& element, bool isVisible);
  static bool IsVisible(const UIElement& element);
  static std::string Localize(std::string_view term);
  // A label's text (no-op for null).
  static void SetText(UIElement* label, std::string_view text);
  // The term's text, shown again in the new language when the language
  // changes (while nothing else has set the label's text).
  static void SetTerm(UIElement* label, std::string_view term);
  // Every label of the tree that shows a term, or a text a term gave,
  // shows it in the current language.
  static void RefreshTerms(UIElement& root);
  // Below 1: "button/free" localized when `showFreeText`, else "0"; the
  // number otherwise, shortened (thousands, millions) when `showApproximation`.
  static void SetPrice(UIElement* label, int64_t count, bool showApproximation, bool showFreeText);
  static std::string Approximate(int64_t count);
  static void SetIntApproximately(UIElement* label, int32_t value) { SetText(label, Approximate(value)); }
  static void Clear(UIElement* label) { SetText(label, ""); }
  static void SetVisibleAndInteractable(UIElement& element, bool isVisible, bool isInteractable);
  // Only when it differs; the image shows exactly when a sprite is given.
  static void SetSpriteWithTest(UIElement& image, const std::string& sprite);
  static void SetColorWithTest(UIElement& graphic, Color color);

  static constexpr double ColorIntToFloat = 0.003921568859368563;
  struct FloatColor {
    float r = 0, g = 0, b = 0, a = 0;
  };
  // From RRGGBBAA.
  static FloatColor ToEngineColor(uint32_t packed);
  static uint32_t ToUint(Color color) { return color.Packed(); }
  // Whole seconds from 1970-01-01 00:00:00 to the date-time, truncated.
  static int64_t TotalSeconds(Shared::DateTime dateTime);
};

struct UIHelpers {
  static constexpr int32_t StarsMaxCount = 5;
  // The first fillCount filled, the next up to allCount empty, the rest
  // transparent.
  static void SetStars(const std::vector<UIElement*>& starsImages, int32_t fillCount, int32_t allCount);
  static void HideStars(const std::vector<UIElement*>& starsImages);
};

struct MathfUtils {
  static float Max(float a, float b, float c, float d);
  static float Min(float a, float b, float c, float d);
};

struct XMLExtensions {
  // Parses the bytes as an XML document; a parse error raises to the caller.
  static std::unique_ptr<Shared::Storage::XmlDocument> XDocumentFromBytes(const std::vector<uint8_t>& content);
  static std::unique_ptr<Shared::Storage::XmlDocument> XDocumentFromBytes(const void* data, size_t size);
};

}  // namespace Client::UI
