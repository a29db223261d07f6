/*
 * Assembles composite controls from the named children of a layout element. The control is added
 * to the window as a widget, while its parts are found by name below the element and kept as
 * pointers into the tree. Optional parts are looked up with Find and left out when absent; going
 * through LayoutBinder::Element would log them as errors and make them.
 */
#include "client/ui/framework/LayoutWidgets.h"

#include <charconv>
#include <string>

#include "client/ui/framework/PointerProxies.h"

namespace Client::UI {

namespace {
// An empty first part adds no slash, so a control at the layout's root gets "back" and not
// "/back".
std::string Join(std::string_view a, std::string_view b) {
  std::string out(a);
  if (!out.empty()) out += '/';
  out += b;
  return out;
}
}  // namespace

ArvButtonWithPrices& LayoutWidgets::PriceButton(ArvBaseWindow& window, LayoutBinder& layout, std::string_view path) {
  UIElement& e = layout.Element(path);
  ArvButtonWithPrices& b = window.AddWidget<ArvButtonWithPrices>(e);
  LayoutBinder::Dress(b, e, layout.Machine(path));
  // Slots are read up to the first gap: with "price0" and "price2" present, only "price0" is used.
  for (int32_t i = 0;; ++i) {
    UIElement* slot = e.Find("price" + std::to_string(i));
    if (slot == nullptr) break;
    ArvButtonWithPrices::PriceWidget w;
    w.currencyImage = slot->Find("icon");
    w.priceLabel = slot->Find("value");
    b.priceWidgets.push_back(w);
  }
  // Keeps at least one entry in priceWidgets, with both of its pointers set.
  if (b.priceWidgets.empty()) {
    // The layout shows no price: one widget on parts made for it.
    ArvButtonWithPrices::PriceWidget w;
    w.currencyImage = &layout.Element(Join(path, "price0/icon"));
    w.priceLabel = &layout.Element(Join(path, "price0/value"));
    b.priceWidgets.push_back(w);
  }
  return b;
}

TopPanelWindow& LayoutWidgets::TopPanel(ArvBaseWindow& window, LayoutBinder& layout, std::string_view path) {
  UIElement& bar = layout.Element(path);
  TopPanelWindow& top = window.AddWidget<TopPanelWindow>(bar);
  // The test comes before OwnButton because OwnButton would make a missing button.
  if (bar.Find("back") != nullptr) top.backButton = layout.OwnButton(Join(path, "back"));
  if (bar.Find("settings") != nullptr) top.settingsButton = layout.OwnButton(Join(path, "settings"));
  top.headerLabel = bar.Find("header");
  if (UIElement* level = bar.Find("level")) {
    top.levelRootObject = level;
    top.levelLabel = level->Find("label");
    top.currentLevelLabel = level->Find("value");
    top.playerNickLabel = level->Find("name");
    top.levelProgress = level->Find("bar/fill");
    top.clickProxy = std::make_unique<UIClickProxy>(*level);
    level->raycastTarget = true;
  }
  // Only paths that were just seen to exist are bound in this loop, so the bar gains no child
  // while its children are being walked.
  for (const auto& child : bar.children()) {
    const std::string& name = child->name();
    if (name.rfind("currency", 0) != 0) continue;
    int32_t id = 0;
    const char* first = name.data() + 8;
    const auto [end, fault] = std::from_chars(first, name.data() + name.size(), id);
    // All that follows the eight letters of "currency" must be a number from 1 to INT16_MAX, which
    // keeps the cast below exact. "currency12" gives 12; "currency", "currency12b", "currency0"
    // and "currency40000" are passed over.
    if (fault != std::errc() || end != name.data() + name.size() || id <= 0 || id > INT16_MAX) continue;
    TopPanelCurrencyWidget& w = window.AddWidget<TopPanelCurrencyWidget>(*child);
    w.currencyItemDescriptionId = static_cast<int16_t>(id);
    w.canvasGroup = child.get();
    w.iconImage = child->Find("icon");
    w.valueLabel = child->Find("value");
    w.maxCountLabel = child->Find("max");
    const std::string at = Join(path, name);
    w.infoButton = &layout.Button(at);
    if (child->Find("buy") != nullptr) w.buyButton = &layout.Button(Join(at, "buy"));
    top.currencyWidgets.push_back(&w);
  }
  window.topPanel = &top;
  // Called last, once the parts are bound and the window points to its panel.
  top.Awake();
  return top;
}

}  // namespace Client::UI
