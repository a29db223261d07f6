#pragma once

// Asking the player to pay: the button that shows a price (a currency icon
// and an amount per widget), the two-button dialog whose confirm button
// carries the price, and the text prompt with a priced confirm button.
// Results arrive at release, as with the other dialogs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/Popups.h"
#include "meta/database/Prices.h"

namespace Client::UI {

class ArvButtonWithPrices final : public ArvButton {
 public:
  struct PriceWidget {
    UIElement* currencyImage = nullptr;
    UIElement* priceLabel = nullptr;
    int16_t _previousCurrencyItemDescriptionId = -1;
    int32_t _previousCount = -1;
    void SetItemWithCount(int16_t currencyItemDescriptionId, int32_t count, bool showApproximation, bool showFreeText);
    void SetPrice(const Shared::CommonData::Yal::ItemWithCount& itemWithCount, bool showApproximation);
    void SetValuePrice(const Shared::CommonData::Yal::ValueItemWithCount& valueItemWithCount, bool showApproximation);
    void OnRetain() { _previousCount = -1; }
    void OnRelease();
    void SetPriceVisible(bool value);
  };

  using ArvButton::ArvButton;
  std::vector<PriceWidget> priceWidgets;

  void OnWindowRetain() override;
  void OnWindowRelease() override;
  // Sorts the price's items for display in place; item i goes to widget i.
  void SetPrice(Shared::CommonData::Yal::Price& price, bool showApproximation);
  // Element i to widget i when the counts agree; otherwise every widget is
  // released and shows nothing new.
  void SetValuePrice(const Shared::CommonData::Yal::ValuePrice& price, bool showApproximation);
  // A button that shows no amount (a free price, one hidden or none) has
  // its caption in its middle, not over an empty price line; one that
  // shows an amount has the caption where its layout puts it. The setters
  // above call it; a caller that hides or shows widgets calls it after.
  void FitCaption();

 private:
  std::optional<Vec2> mCaptionPlace;
};

class DialogWithPriceWindow : public ArvBaseWindow {
 public:
  explicit DialogWithPriceWindow(std::string rootName = "DialogWithPriceWindow");
  UIElement* title = nullptr;
  UIElement* label = nullptr;
  ArvButtonWithPrices* submit = nullptr;
  ArvButton* cancel = nullptr;
  void Initialize(const std::string& titleText, const Arv::StringBuilder& labelText, const std::string& submitLabel,
                  const Shared::CommonData::Yal::ValuePrice& price, const std::string& cancelLabel,
                  std::function<void()> onSubmit, std::function<void()> onCancel);
  void Awake() override;
  void OnRetain() override;
  void OnRelease() override;

 private:
  std::function<void()> mOnSubmit;
  std::function<void()> mOnCancel;
  bool mIsSubmit = false;
};

class InputWithPriceWindow final : public InputWindow {
 public:
  InputWithPriceWindow();
  ArvButtonWithPrices* submitButtonWithPrice = nullptr;
  ArvButton* cancelButton = nullptr;
  void Initialize(const std::string& title, const std::string& text, const std::string& submitLabel,
                  const std::string& cancelLabel, const Shared::CommonData::Yal::ValuePrice& submitPrice,
                  std::function<void(const std::string&)> onSubmit, std::function<void()> onCancel);
};

struct PriceDialogs {
  // A button with `widgets` price widgets ("price0", ... each with an
  // "icon" and a "value") under its caption.
  static ArvButtonWithPrices& Button(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor,
                                     Color color, int32_t widgets = 1);
};

}  // namespace Client::UI
