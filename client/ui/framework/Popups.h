#pragma once

// The windows every part of the client asks or tells the player through:
// the one-button alert, the two-button dialog, the text prompts and the
// rename window. Popups keep themselves above ordinary windows; a result
// is delivered when the window goes back to its pool, after its hide,
// whatever closed it (any close but the confirm button is a cancel).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"

namespace Shared::CommonData {
class ItemBaseDescription;
}
namespace Shared::CommonData::Yal {
struct ValuePrice;
}

namespace Client::UI {

class AlertWindow;
class DialogWindow;
class DialogWithPriceWindow;
class ArvButtonWithPrices;

class BasePopupWindow : public ArvBaseWindow, public ArvWindowManager::IEventReciever {
 public:
  using ArvBaseWindow::ArvBaseWindow;
  void OnShow() override;
  void Hide(bool close, bool force) override;
  int32_t priority() const override { return 1010; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}

  static AlertWindow* ShowAlert(const std::string& title, const std::string& label, const std::string& buttonLabel,
                                std::function<void()> onSubmit = {});
  static AlertWindow* ShowAlert(const std::string& title, const Arv::StringBuilder& label,
                                const std::string& buttonLabel, std::function<void()> onSubmit = {});
  static void ShowMaintenancePopup(const std::string& text, const std::string& submitLabel,
                                   std::function<void()> onSubmit);
  static DialogWindow* ShowDialog(const Arv::StringBuilder& title, const Arv::StringBuilder& label,
                                  const std::string& submitLabel, const std::string& cancelLabel,
                                  std::function<void()> onSubmit, std::function<void()> onCancel, int32_t windowId);
  static void ShowDialog(const std::string& title, const std::string& label, const std::string& submitLabel,
                         const std::string& cancelLabel, std::function<void()> onSubmit,
                         std::function<void()> onCancel, int32_t windowId);
  static void ShowInputDialog(const std::string& title, const std::string& text, const std::string& submitLabel,
                              const std::string& cancelLabel, const std::string& inputtedText,
                              std::function<void(const std::string&)> onSubmit, std::function<void()> onCancel,
                              int32_t characterLimit);
  static void ShowInputDialog(const std::string& title, const std::string& text, const std::string& submitLabel,
                              const std::string& inputtedText, std::function<void(const std::string&)> onSubmit,
                              int32_t characterLimit);
  static void ShowRenameDialog();
  // "window/new_item_header" and "window/new_item_text" with {0} the item's
  // name and {1} its kind, one "button/ok".
  static AlertWindow* ShowNewItem(const Shared::CommonData::ItemBaseDescription& itemDescription);
  // "window/new_grade_header" and "window/new_grade_text" with {0} the
  // name, {1} the new grade and {2} the kind; null for an item without its
  // description.
  template <class T>
  static AlertWindow* ShowCompleteGradeUp(const T& itemWithGrade) {
    if (itemWithGrade.itemDescription == nullptr) return nullptr;
    return ShowCompleteGradeUp(*itemWithGrade.itemDescription, itemWithGrade.Grade());
  }
  static AlertWindow* ShowCompleteGradeUp(const Shared::CommonData::ItemBaseDescription& description, int32_t grade);
  // The priced forms (PriceDialogs.cpp).
  static DialogWithPriceWindow* ShowDialogWithPrice(const std::string& title, const Arv::StringBuilder& label,
                                                    const std::string& submitLabel,
                                                    const Shared::CommonData::Yal::ValuePrice& price,
                                                    const std::string& cancelLabel, std::function<void()> onSubmit,
                                                    std::function<void()> onCancel);
  static void ShowInputDialog(const std::string& title, const std::string& text, const std::string& submitLabel,
                              const std::string& cancelLabel, const Shared::CommonData::Yal::ValuePrice& submitPrice,
                              const std::string& inputtedText, std::function<void(const std::string&)> onSubmit,
                              std::function<void()> onCancel, int32_t characterLimit);
};

// Holds itself on screen for its show state, then closes.
class EmptyAnimatedPopup : public BasePopupWindow {
 public:
  using BasePopupWindow::BasePopupWindow;
  void Awake() override;
};

// A popup's title and text as its layout places them. A message without a
// title shows no empty title bar: its text takes the title's room too.
class PopupTexts {
 public:
  void Bind(UIElement* title, UIElement* label);
  void Show(const std::string& titleText, const std::string& labelText);

 private:
  UIElement* mTitle = nullptr;
  UIElement* mLabel = nullptr;
  Vec2 mLabelPosition;
  Vec2 mLabelSize;
  // Where the text's top goes without a title (the title's top), when the
  // two stand from the panel's top as the layouts place them.
  std::optional<float> mUntitledTop;
};

class AlertWindow : public BasePopupWindow {
 public:
  // The template: a panel with "title", "label" and a "submit" button
  // with its "caption".
  explicit AlertWindow(std::string rootName = "AlertWindow");
  UIElement* title = nullptr;
  UIElement* label = nullptr;
  ArvButton* submit = nullptr;
  void Initialize(const std::string& titleText, const std::string& labelText, const std::string& buttonLabel,
                  std::function<void()> onSubmit);
  void Awake() override;
  void OnRelease() override;

 private:
  std::function<void()> mOnSubmit;
  PopupTexts mTexts;
};

// What a two-button dialog runs as it goes: the submit's action when it was
// submitted, else the cancel's; both are forgotten and the flag reset.
inline std::function<void()> TakeDialogAction(bool& isSubmit, std::function<void()>& onSubmit,
                                              std::function<void()>& onCancel) {
  std::function<void()> action = isSubmit ? std::move(onSubmit) : std::move(onCancel);
  onSubmit = nullptr;
  onCancel = nullptr;
  isSubmit = false;
  return action;
}

class DialogWindow : public BasePopupWindow {
 public:
  explicit DialogWindow(std::string rootName = "DialogWindow");
  UIElement* title = nullptr;
  UIElement* label = nullptr;
  ArvButton* submit = nullptr;
  ArvButton* cancel = nullptr;
  void Initialize(const std::string& titleText, const std::string& labelText, const std::string& submitLabel,
                  const std::string& cancelLabel, std::function<void()> onSubmit, std::function<void()> onCancel);
  void Awake() override;
  void OnRelease() override;

 private:
  std::function<void()> mOnSubmit;
  std::function<void()> mOnCancel;
  bool mIsSubmit = false;
  PopupTexts mTexts;
};

class LayoutBinder;
class ArvButtonWithPrices;

class InputWindow : public ArvBaseWindow {
 public:
  explicit InputWindow(std::string rootName);
  ~InputWindow() override;
  UIElement* titleLabel = nullptr;
  UIElement* textLabel = nullptr;
  ArvInputFieldWidget* arvInput = nullptr;
  void Initialize(const std::string& title, const std::string& text, std::function<void(const std::string&)> onSubmit,
                  std::function<void()> onCancel);
  void OnRelease() override;

 protected:
  void Submit();
  void Cancel();
  // The panel's button of that name, as the layout has it.
  ArvButton& MakeButton(const std::string& name);
  ArvButtonWithPrices& MakePriceButton(const std::string& name);
  UIElement& Panel();

 private:
  std::unique_ptr<LayoutBinder> mLayout;
  std::function<void(const std::string&)> mOnSubmit;
  std::function<void()> mOnCancel;
  bool mIsSubmit = false;
};

class InputAlertWindow final : public InputWindow {
 public:
  InputAlertWindow();
  ArvButton* onlySubmitButton = nullptr;
  void Initialize(const std::string& title, const std::string& text, const std::string& submitLabel,
                  std::function<void(const std::string&)> onSubmit);
};

class InputDialogWindow final : public InputWindow {
 public:
  InputDialogWindow();
  ArvButton* submitButton = nullptr;
  ArvButton* cancelButton = nullptr;
  void Initialize(const std::string& title, const std::string& text, const std::string& submitLabel,
                  const std::string& cancelLabel, std::function<void(const std::string&)> onSubmit,
                  std::function<void()> onCancel);
};

class InputRenameWindow final : public InputWindow, public IUIUpdate {
 public:
  static constexpr int32_t charactersLimit = 12;
  static constexpr Platform::Render::Color errorLabelColor{247, 102, 110, 255};
  InputRenameWindow();
  ~InputRenameWindow() override;
  // Shows the rename's price: the first rename's (free) until the account
  // has renamed once, then the paid one.
  ArvButtonWithPrices* submitButtonWithPrice = nullptr;
  ArvButton* cancelButton = nullptr;
  // Whether the player can pay the rename price (the price rules install
  // it); none: every rename may go.
  static std::function<void(std::function<void()> pay)>& PriceCheck();
  void OnShow() override;
  void OnHide() override;
  void UIUpdate() override;
  void OnRenameClick();
  void OnRenameClickDisabled();
  void RequestRename();
  // The rename reply: 0 Incorrect, 1 Busy, 2 Success.
  void OnRenameResponse(int32_t status);

 private:
  void ShowError(const char* term);
  std::string CurrentName() const;
};

}  // namespace Client::UI
