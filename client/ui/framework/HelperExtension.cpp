/*
 * Writes the display state of UIElement objects (canvas group, label, sprite, colour) and converts
 * values into the form they are shown in. A label carries three strings that work together: text
 * is what it shows, term is the key, and termText is what that key last gave. SetTerm fills all
 * three, SetText changes text alone, and RefreshTerms compares them to tell whether the label
 * still shows its term.
 */
#include "client/ui/framework/HelperExtension.h"

#include <climits>

#include "client/app/hooks/Texts.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/UIColors.h"

#include <algorithm>

namespace Client::UI {

void HelperExtension::SetVisible(UIElement& element, bool isVisible) {
  element.hasCanvasGroup = true;
  element.canvasGroup.alpha = isVisible ? 1.0f : 0.0f;
  element.canvasGroup.interactable = isVisible;
  element.canvasGroup.blocksRaycasts = isVisible;
}

// An element without a canvas group counts as visible. Only the element's own alpha is tested;
// activeSelf and the parents are not looked at.
bool HelperExtension::IsVisible(const UIElement& element) {
  return !element.hasCanvasGroup || element.canvasGroup.alpha > 0.0f;
}

std::string HelperExtension::Localize(std::string_view term) { return Client::Hooks::Localize(term); }

void HelperExtension::SetText(UIElement* label, std::string_view text) {
  if (label == nullptr) return;
  label->hasLabel = true;
  label->text.assign(text);
}

void HelperExtension::SetTerm(UIElement* label, std::string_view term) {
  if (label == nullptr) return;
  label->hasLabel = true;
  label->term.assign(term);
  label->text = Localize(term);
  label->termText = label->text;
}

void HelperExtension::RefreshTerms(UIElement& root) {
  if (root.hasLabel && !root.text.empty()) {
    // A label written by SetText after SetTerm normally differs from termText, and its old term
    // must not overwrite the newer text. Such a text is looked up as the result of some term
    // instead, and stays as it is when no term is found.
    if (!root.term.empty() && root.text == root.termText) {
      root.text = Localize(root.term);
      root.termText = root.text;
    } else if (std::optional<std::string> term = Client::Hooks::TermOfText(root.text)) {
      // A text set from a term by a window's code.
      root.text = Localize(*term);
    }
  }
  for (const auto& child : root.children()) RefreshTerms(*child);
}

std::string HelperExtension::Approximate(int64_t count) {
  // The builder is given an int32_t, so a count outside that range is clamped instead of wrapping:
  // 3000000000 is written as 2147483647 would be.
  const int32_t value = count > INT32_MAX ? INT32_MAX : (count < INT32_MIN ? INT32_MIN : static_cast<int32_t>(count));
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  Arv::StringBuilderExtensions::AppendIntApproximately(*b, value);
  // The text is taken before Release, since the pool may hand the builder to another caller
  // afterwards.
  std::string out = b->ToString();
  Arv::StringBuildersPool::Release(b);
  return out;
}

void HelperExtension::SetPrice(UIElement* label, int64_t count, bool showApproximation, bool showFreeText) {
  if (label == nullptr) return;
  if (count < 1) {
    SetText(label, showFreeText ? Localize("button/free") : std::string("0"));
    return;
  }
  SetText(label, showApproximation ? Approximate(count) : std::to_string(count));
}

void HelperExtension::SetVisibleAndInteractable(UIElement& element, bool isVisible, bool isInteractable) {
  element.hasCanvasGroup = true;
  element.canvasGroup.alpha = isVisible ? 1.0f : 0.0f;
  element.canvasGroup.interactable = isInteractable;
  element.canvasGroup.blocksRaycasts = isInteractable;
}

void HelperExtension::SetSpriteWithTest(UIElement& image, const std::string& sprite) {
  // An equal sprite leaves enabledGraphic untouched too, so a value set elsewhere survives
  // repeated calls.
  if (image.sprite == sprite) return;
  image.sprite = sprite;
  image.hasImage = true;
  image.enabledGraphic = !sprite.empty();
}

void HelperExtension::SetColorWithTest(UIElement& graphic, Color color) {
  if (!(graphic.color == color)) graphic.color = color;
}

HelperExtension::FloatColor HelperExtension::ToEngineColor(uint32_t packed) {
  // The mask keeps the lowest byte after each shift: 0xFF8000FF gives r 1, g about 0.502 (128 /
  // 255), b 0 and a 1.
  auto c = [](uint32_t v) { return static_cast<float>(static_cast<double>(v & 0xFFu) * ColorIntToFloat); };
  return FloatColor{c(packed >> 24), c(packed >> 16), c(packed >> 8), c(packed)};
}

int64_t HelperExtension::TotalSeconds(Shared::DateTime dateTime) {
  // 1970-01-01 in 100 ns ticks from 0001-01-01.
  constexpr int64_t UNIX_EPOCH_TICKS = 621355968000000000LL;
  // A second is 10000000 ticks. The division truncates toward zero, so half a second before 1970
  // gives 0, not -1.
  return (dateTime.Ticks() - UNIX_EPOCH_TICKS) / 10000000LL;
}

void UIHelpers::SetStars(const std::vector<UIElement*>& starsImages, int32_t fillCount, int32_t allCount) {
  const int32_t n = static_cast<int32_t>(starsImages.size());
  const int32_t filled = std::min(n, fillCount);
  const int32_t all = std::min(n, allCount);
  for (int32_t i = 0; i < n; ++i) {
    UIElement* star = starsImages[static_cast<size_t>(i)];
    if (star == nullptr) continue;
    // With five images, fillCount 3 and allCount 4, indexes 0 to 2 are filled, 3 is empty and 4 is
    // transparent. The filled test comes first, so it wins when fillCount is above allCount. A
    // null entry is skipped but keeps its place in the count.
    if (i < filled) {
      star->color = UIColors::starFillColor;
    } else if (i < all) {
      star->color = UIColors::starEmptyColor;
    } else {
      star->color = star->color.WithAlpha(0);
    }
  }
}

void UIHelpers::HideStars(const std::vector<UIElement*>& starsImages) { SetStars(starsImages, 0, 0); }

float MathfUtils::Max(float a, float b, float c, float d) { return std::max(std::max(a, b), std::max(c, d)); }
float MathfUtils::Min(float a, float b, float c, float d) { return std::min(std::min(a, b), std::min(c, d)); }

std::unique_ptr<Shared::Storage::XmlDocument> XMLExtensions::XDocumentFromBytes(const std::vector<uint8_t>& content) {
  return XDocumentFromBytes(content.data(), content.size());
}

std::unique_ptr<Shared::Storage::XmlDocument> XMLExtensions::XDocumentFromBytes(const void* data, size_t size) {
  auto doc = std::make_unique<Shared::Storage::XmlDocument>();
  // If Parse throws, the unique_ptr frees the half-read document on the way out.
  Shared::Storage::Xml::Parse(*doc, data, size);
  return doc;
}

}  // namespace Client::UI
