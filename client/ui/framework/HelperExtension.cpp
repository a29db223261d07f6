#include "client/ui/framework/HelperExtension.h"

#include <climits>

#include "client/app/hooks/Texts.h"
#include "client/app/text/StringBuilder.h"

namespace Client::UI {

void HelperExtension::SetVisible(UIElement& element, bool isVisible) {
  element.hasCanvasGroup = true;
  element.canvasGroup.alpha = isVisible ? 1.0f : 0.0f;
  element.canvasGroup.interactable = isVisible;
  element.canvasGroup.blocksRaycasts = isVisible;
}

bool HelperExtension::IsVisible(const UIElement& element) {
  return !element.hasCanvasGroup || element.canvasGroup.alpha > 0.0f;
}

std::string HelperExtension::Localize(std::string_view term) { return Client::Hooks::Localize(term); }

void HelperExtension::SetText(UIElement* label, std::string_view text) {
  if (label == nullptr) return;
  label->hasLabel = true;
  label->text.assign(text);
}

std::string HelperExtension::Approximate(int64_t count) {
  const int32_t value = count > INT32_MAX ? INT32_MAX : (count < INT32_MIN ? INT32_MIN : static_cast<int32_t>(count));
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  Arv::StringBuilderExtensions::AppendIntApproximately(*b, value);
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

}  // namespace Client::UI
