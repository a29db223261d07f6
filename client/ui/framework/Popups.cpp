/*
 * Runs the popup windows, from a plain alert to the rename window, and the back key's walk through
 * the open windows. The static Show functions fetch a window from the manager, fill it with
 * Initialize and then open it. Alert, dialog and input buttons do not call the caller's action:
 * they note the choice and close the window, and the action runs in OnRelease once the base class
 * has finished. The rename window differs, as it sends a request itself and stays open until the
 * answer accepts the name.
 */
#include "client/ui/framework/Popups.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"

#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/app/core/CoreLoopData.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "core/text/Utf16.h"
#include "meta/database/ItemsConstants.h"
#include "meta/models/PlayerModels.h"

namespace Client::UI {

// Pairs with Hide, which takes the registration back before the base class hides the window. An
// override that leaves out the base call breaks the pair.
void BasePopupWindow::OnShow() {
  ArvBaseWindow::OnShow();
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
}

void BasePopupWindow::Hide(bool close, bool force) {
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  ArvBaseWindow::Hide(close, force);
}

void BasePopupWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

// Returns null when there is no manager or it has no such window; onSubmit is then dropped and
// never runs, so a caller that depends on it has to check the result.
AlertWindow* BasePopupWindow::ShowAlert(const std::string& title, const std::string& label,
                                        const std::string& buttonLabel, std::function<void()> onSubmit) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  AlertWindow* w = m->Get<AlertWindow>(WindowList::AlertWindow);
  if (w == nullptr) return nullptr;
  w->Initialize(title, label, buttonLabel, std::move(onSubmit));
  m->ProcessOpen(w);
  return w;
}

AlertWindow* BasePopupWindow::ShowAlert(const std::string& title, const Arv::StringBuilder& label,
                                        const std::string& buttonLabel, std::function<void()> onSubmit) {
  return ShowAlert(title, label.ToString(), buttonLabel, std::move(onSubmit));
}

// Uses the AlertWindow class under a different window id. The empty title makes PopupTexts hide
// the title element.
void BasePopupWindow::ShowMaintenancePopup(const std::string& text, const std::string& submitLabel,
                                           std::function<void()> onSubmit) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  AlertWindow* w = m->Get<AlertWindow>(WindowList::MaintenanceWindow);
  if (w == nullptr) return;
  w->Initialize(std::string(), text, submitLabel, std::move(onSubmit));
  m->ProcessOpen(w);
}

// windowId selects which window serves the question, and it is fetched as a DialogWindow. Without
// a manager or window neither action runs and the result is null.
DialogWindow* BasePopupWindow::ShowDialog(const Arv::StringBuilder& title, const Arv::StringBuilder& label,
                                          const std::string& submitLabel, const std::string& cancelLabel,
                                          std::function<void()> onSubmit, std::function<void()> onCancel,
                                          int32_t windowId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  DialogWindow* w = m->Get<DialogWindow>(windowId);
  if (w == nullptr) return nullptr;
  w->Initialize(title.ToString(), label.ToString(), submitLabel, cancelLabel, std::move(onSubmit), std::move(onCancel));
  m->ProcessOpen(w);
  return w;
}

void BasePopupWindow::ShowDialog(const std::string& title, const std::string& label, const std::string& submitLabel,
                                 const std::string& cancelLabel, std::function<void()> onSubmit,
                                 std::function<void()> onCancel, int32_t windowId) {
  // The builders hold UTF-16, hence the conversions. They can go back to the pool right after the
  // call, because the other overload turns both into strings and does not keep the builders.
  Arv::StringBuilder* t = Arv::StringBuildersPool::Retain();
  Arv::StringBuilder* l = Arv::StringBuildersPool::Retain();
  t->Append(Shared::Utf16::FromUtf8(title));
  l->Append(Shared::Utf16::FromUtf8(label));
  ShowDialog(*t, *l, submitLabel, cancelLabel, std::move(onSubmit), std::move(onCancel), windowId);
  Arv::StringBuildersPool::Release(t);
  Arv::StringBuildersPool::Release(l);
}

void BasePopupWindow::ShowInputDialog(const std::string& title, const std::string& text,
                                      const std::string& submitLabel, const std::string& cancelLabel,
                                      const std::string& inputtedText, std::function<void(const std::string&)> onSubmit,
                                      std::function<void()> onCancel, int32_t characterLimit) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  InputDialogWindow* w = m->Get<InputDialogWindow>(WindowList::InputDialogWindow);
  if (w == nullptr) return;
  w->Initialize(title, text, submitLabel, cancelLabel, std::move(onSubmit), std::move(onCancel));
  // Limit and text are set for each opening, so nothing typed or set in an earlier use of the
  // window can show up in this one.
  w->arvInput->characterLimit = characterLimit;
  w->arvInput->SetValue(inputtedText);
  w->arvInput->ActivateInputField();
  m->ProcessOpen(w);
}

// The variant with one button takes no cancel action, so closing it without submitting calls
// nothing.
void BasePopupWindow::ShowInputDialog(const std::string& title, const std::string& text,
                                      const std::string& submitLabel, const std::string& inputtedText,
                                      std::function<void(const std::string&)> onSubmit, int32_t characterLimit) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  InputAlertWindow* w = m->Get<InputAlertWindow>(WindowList::InputAlertWindow);
  if (w == nullptr) return;
  w->Initialize(title, text, submitLabel, std::move(onSubmit));
  w->arvInput->characterLimit = characterLimit;
  w->arvInput->SetValue(inputtedText);
  w->arvInput->ActivateInputField();
  m->ProcessOpen(w);
}

// Needs no Initialize, because the rename window fills in its own texts, price and name in OnShow.
void BasePopupWindow::ShowRenameDialog() {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open(WindowList::InputRename);
}

namespace {
// Every "{index}" of `text` replaced by `value`.
std::string Replaced(std::string text, int32_t index, const std::string& value) {
  const std::string mark = "{" + std::to_string(index) + "}";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
  return text;
}
}  // namespace

// In these terms {0} is the item's name and {1} its type. An item without a localized type name
// gets an empty string there, so the mark itself does not reach the player.
AlertWindow* BasePopupWindow::ShowNewItem(const Shared::CommonData::ItemBaseDescription& itemDescription) {
  const std::string name = ArvMeta::ItemsExtensions::GetLocalizedName(itemDescription);
  const std::string type = ArvMeta::ItemsExtensions::GetLocalizedTypeName(itemDescription).value_or(std::string());
  auto format = [&](const char* term) { return Replaced(Replaced(HelperExtension::Localize(term), 0, name), 1, type); };
  return ShowAlert(format("window/new_item_header"), format("window/new_item_text"), HelperExtension::Localize("button/ok"),
                   {});
}

// The marks are numbered differently from those of ShowNewItem: {1} is the grade and {2} the type.
// A term written for one does not fit the other.
AlertWindow* BasePopupWindow::ShowCompleteGradeUp(const Shared::CommonData::ItemBaseDescription& description,
                                                  int32_t grade) {
  const std::string name = ArvMeta::ItemsExtensions::GetLocalizedName(description);
  const std::string type = ArvMeta::ItemsExtensions::GetLocalizedTypeName(description).value_or(std::string());
  auto format = [&](const char* term) {
    return Replaced(Replaced(Replaced(HelperExtension::Localize(term), 0, name), 1, std::to_string(grade)), 2, type);
  };
  return ShowAlert(format("window/new_grade_header"), format("window/new_grade_text"),
                   HelperExtension::Localize("button/ok"), {});
}

void EmptyAnimatedPopup::Awake() {
  BasePopupWindow::Awake();
  if (!animationMachine) return;
  animationMachine->OnStateFinished.Add([this](int32_t tag) {
    // The popup closes itself once its show animation has ended and no further state is running.
    // The mIsClosing test keeps it from asking for a second close when one is already under way.
    if (tag == AnimationMachineStateTag::OnShow && animationMachine->CurrentState() == nullptr && !mIsClosing &&
        windowManager != nullptr) {
      windowManager->Close(this, false);
    }
  });
}

// Records the label's place as the layout gives it, so it has to run before the first Show moves
// the label. The title's height is kept only if both elements are anchored and pivoted at y 0 and
// the title lies before the label; only then is the difference of their y values the room that a
// missing title frees.
void PopupTexts::Bind(UIElement* title, UIElement* label) {
  mTitle = title;
  mLabel = label;
  if (label == nullptr) return;
  mLabelPosition = label->anchoredPosition;
  mLabelSize = label->sizeDelta;
  const bool fromTop = title != nullptr && title->anchorMin.y == 0.0f && title->anchorMax.y == 0.0f &&
                       title->pivot.y == 0.0f && label->anchorMin.y == 0.0f && label->anchorMax.y == 0.0f &&
                       label->pivot.y == 0.0f && title->anchoredPosition.y < label->anchoredPosition.y;
  if (fromTop) mUntitledTop = title->anchoredPosition.y;
}

// Without a title the label takes over the title's room and its lower edge stays where it was.
// With the title at y 10 and the label at y 50 with height 100, the label moves to y 10 and its
// height becomes 100 + (50 - 10) = 140.
void PopupTexts::Show(const std::string& titleText, const std::string& labelText) {
  const bool titled = !titleText.empty();
  if (mTitle != nullptr) {
    HelperExtension::SetText(mTitle, titleText);
    mTitle->activeSelf = titled;
  }
  if (mLabel == nullptr) return;
  HelperExtension::SetText(mLabel, labelText);
  if (titled || !mUntitledTop) {
    // The recorded values are written back each time, because an earlier showing without a title
    // may have moved and stretched the label.
    mLabel->anchoredPosition = mLabelPosition;
    mLabel->sizeDelta = mLabelSize;
  } else {
    mLabel->anchoredPosition = Vec2{mLabelPosition.x, *mUntitledTop};
    mLabel->sizeDelta = Vec2{mLabelSize.x, mLabelSize.y + (mLabelPosition.y - *mUntitledTop)};
  }
}

AlertWindow::AlertWindow(std::string rootName) : BasePopupWindow(std::move(rootName)) {
  LayoutBinder layout(*this, LayoutBinder::LayoutFor(root().name(), "AlertWindow"));
  title = &layout.Element("panel/title");
  label = &layout.Element("panel/label");
  submit = &layout.Button("panel/submit");
  mTexts.Bind(title, label);
}

void AlertWindow::Awake() {
  BasePopupWindow::Awake();
  submit->onClick = [this] { OnCloseClick(); };
}

void AlertWindow::Initialize(const std::string& titleText, const std::string& labelText,
                             const std::string& buttonLabel, std::function<void()> onSubmit) {
  mOnSubmit = std::move(onSubmit);
  mTexts.Show(titleText, labelText);
  submit->SetCaption(buttonLabel);
}

// The action runs however the window was closed, since an alert has no other choice to tell apart.
// It is taken out first and called last, so it can open this same window again: the new action set
// by Initialize is not wiped by the rest of this release.
void AlertWindow::OnRelease() {
  std::function<void()> action = std::move(mOnSubmit);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly.
  mOnSubmit = nullptr;
  BasePopupWindow::OnRelease();
  if (action) action();
}

DialogWindow::DialogWindow(std::string rootName) : BasePopupWindow(std::move(rootName)) {
  LayoutBinder layout(*this, LayoutBinder::LayoutFor(root().name(), "DialogWindow"));
  title = &layout.Element("panel/title");
  label = &layout.Element("panel/label");
  submit = &layout.Button("panel/submit");
  cancel = &layout.Button("panel/cancel");
  mTexts.Bind(title, label);
}

void DialogWindow::Awake() {
  BasePopupWindow::Awake();
  submit->onClick = [this] {
    // The flag has to be set before OnCloseClick, as OnRelease reads it to choose the action.
    mIsSubmit = true;
    OnCloseClick();
  };
  cancel->onClick = [this] {
    mIsSubmit = false;
    OnCloseClick();
  };
}

void DialogWindow::Initialize(const std::string& titleText, const std::string& labelText,
                              const std::string& submitLabel, const std::string& cancelLabel,
                              std::function<void()> onSubmit, std::function<void()> onCancel) {
  mOnSubmit = std::move(onSubmit);
  mOnCancel = std::move(onCancel);
  // Starts as false, so a dialog closed without either button, for example by the back key, is
  // released as not submitted.
  mIsSubmit = false;
  mTexts.Show(titleText, labelText);
  submit->SetCaption(submitLabel);
  cancel->SetCaption(cancelLabel);
}

void DialogWindow::OnRelease() {
  // The choice is made before the base class releases the window, and the action is called after
  // it, when the dialog may be opened again.
  std::function<void()> action = TakeDialogAction(mIsSubmit, mOnSubmit, mOnCancel);
  BasePopupWindow::OnRelease();
  if (action) action();
}

InputWindow::InputWindow(std::string rootName) : ArvBaseWindow(std::move(rootName)) {
  // The binder is kept as a member, unlike in the alert and the dialog, because derived
  // constructors still fetch their buttons from it through MakeButton and MakePriceButton.
  mLayout = std::make_unique<LayoutBinder>(*this, LayoutBinder::LayoutFor(root().name(), "InputDialogWindow"));
  titleLabel = &mLayout->Element("panel/title");
  textLabel = &mLayout->Element("panel/label");
  UIElement& input = mLayout->Element("panel/input");
  arvInput = &AddWidget<ArvInputFieldWidget>(input, &mLayout->Element("panel/input/text"));
}

// Defined here, where LayoutBinder is a complete type, which the unique_ptr needs in order to
// delete it.
InputWindow::~InputWindow() = default;

UIElement& InputWindow::Panel() { return mLayout->Element("panel"); }

// The name is relative to the panel: "submit" looks up "panel/submit".
ArvButton& InputWindow::MakeButton(const std::string& name) { return mLayout->Button("panel/" + name); }

ArvButtonWithPrices& InputWindow::MakePriceButton(const std::string& name) {
  return LayoutWidgets::PriceButton(*this, *mLayout, "panel/" + name);
}

// Leaves the input field alone; the Show functions set its limit and text afterwards.
void InputWindow::Initialize(const std::string& title, const std::string& text,
                             std::function<void(const std::string&)> onSubmit, std::function<void()> onCancel) {
  mOnSubmit = std::move(onSubmit);
  mOnCancel = std::move(onCancel);
  mIsSubmit = false;
  HelperExtension::SetText(titleLabel, title);
  HelperExtension::SetText(textLabel, text);
}

// Like Cancel, only records the outcome and closes; the text itself is read later, in OnRelease.
void InputWindow::Submit() {
  mIsSubmit = true;
  OnCloseClick();
}

void InputWindow::Cancel() {
  mIsSubmit = false;
  OnCloseClick();
}

void InputWindow::OnRelease() {
  // The text is read before the input widget hears of the release.
  const std::string value = arvInput->Value();
  // Flag and actions are moved to locals and the members reset before anything else runs. A
  // callback may then call Initialize on this window again without its new actions being lost, and
  // a second release finds nothing left to call.
  const bool submitted = mIsSubmit;
  std::function<void(const std::string&)> submit = std::move(mOnSubmit);
  std::function<void()> cancel = std::move(mOnCancel);
  mOnSubmit = nullptr;
  mOnCancel = nullptr;
  mIsSubmit = false;
  ArvBaseWindow::OnRelease();
  if (submitted) {
    // The text is passed on as typed, so an empty one reaches the callback too.
    if (submit) submit(value);
  } else if (cancel) {
    cancel();
  }
}

InputAlertWindow::InputAlertWindow() : InputWindow("InputAlertWindow") {
  onlySubmitButton = &MakeButton("submit");
  onlySubmitButton->onClick = [this] { Submit(); };
}

void InputAlertWindow::Initialize(const std::string& title, const std::string& text, const std::string& submitLabel,
                                  std::function<void(const std::string&)> onSubmit) {
  InputWindow::Initialize(title, text, std::move(onSubmit), nullptr);
  onlySubmitButton->SetCaption(submitLabel);
  onlySubmitButton->SetVisible(true);
}

InputDialogWindow::InputDialogWindow() : InputWindow("InputDialogWindow") {
  submitButton = &MakeButton("submit");
  cancelButton = &MakeButton("cancel");
  submitButton->onClick = [this] { Submit(); };
  cancelButton->onClick = [this] { Cancel(); };
}

void InputDialogWindow::Initialize(const std::string& title, const std::string& text, const std::string& submitLabel,
                                   const std::string& cancelLabel, std::function<void(const std::string&)> onSubmit,
                                   std::function<void()> onCancel) {
  InputWindow::Initialize(title, text, std::move(onSubmit), std::move(onCancel));
  submitButton->SetCaption(submitLabel);
  cancelButton->SetCaption(cancelLabel);
}

// A hook shared by all rename windows. It is handed the rename as an action to run, and while it
// is unset OnRenameClick sends the request directly.
std::function<void(std::function<void()>)>& InputRenameWindow::PriceCheck() {
  static std::function<void(std::function<void()>)> check;
  return check;
}

InputRenameWindow::InputRenameWindow() : InputWindow("InputRename") {
  submitButtonWithPrice = &MakePriceButton("submit");
  cancelButton = &MakeButton("cancel");
  submitButtonWithPrice->onClick = [this] { OnRenameClick(); };
  // The disabled button still reacts, so that the player is told why the name is not accepted.
  submitButtonWithPrice->onClickDisabled = [this] { OnRenameClickDisabled(); };
  cancelButton->onClick = [this] { Cancel(); };
}

// OnHide normally does this already. Doing it again here keeps the updater from holding a pointer
// to a window destroyed while it was still shown.
InputRenameWindow::~InputRenameWindow() { UIUpdater::Remove(this); }

// Empty when no account source is set or it has no account; any name that is not empty then counts
// as new.
std::string InputRenameWindow::CurrentName() const {
  AccountView account;
  if (TopPanelWindow::AccountSource() && TopPanelWindow::AccountSource()(account)) return account.name;
  return std::string();
}

void InputRenameWindow::OnShow() {
  InputWindow::OnShow();
  AccountView account;
  const bool known = TopPanelWindow::AccountSource() && TopPanelWindow::AccountSource()(account);
  // The first rename is free (price description 2), later ones cost (1);
  // a price the database lacks shows none.
  using Prices = Shared::CommonData::Yal::ItemsConstants::Prices;
  // The count decides the price: 0 gives FreeHard, 1 or more gives PlayerRename. An account that
  // is not known is treated like a first rename.
  const int16_t priceId = known && account.renameCount >= 1 ? Prices::PlayerRename : Prices::FreeHard;
  Shared::CommonData::Yal::ValuePrice price;
  const auto* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* prices = data != nullptr ? data->PriceDescriptions() : nullptr;
  const Shared::CommonData::Yal::PriceDescription* description = nullptr;
  if (prices != nullptr && prices->Prices().TryGetValue(priceId, description) && description != nullptr &&
      description->Price) {
    price = Shared::CommonData::Yal::ValuePrice(*description->Price);
  }
  submitButtonWithPrice->SetValuePrice(price, false);
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/change_nick_header"));
  HelperExtension::SetText(textLabel, HelperExtension::Localize("window/change_nick_text"));
  // Set anew on each showing, since an error leaves the label in errorLabelColor.
  textLabel->textColor = UIColors::labelLightBlue;
  submitButtonWithPrice->SetCaption(HelperExtension::Localize("button/change"));
  cancelButton->SetCaption(HelperExtension::Localize("button/close"));
  arvInput->characterLimit = charactersLimit;
  // Text already in the field is kept; only an empty field is filled with the current name, which
  // is itself empty if the account is not known.
  if (arvInput->Value().empty()) arvInput->SetValue(account.name);
  arvInput->ActivateInputField();
  UIUpdater::Add(this);
}

void InputRenameWindow::OnHide() {
  UIUpdater::Remove(this);
  InputWindow::OnHide();
}

// Runs while the window is shown. If the current name is "Fox", then "Fox" and an empty field
// disable the button and "Foxy" enables it. SetEnable is called only when the state changes, not
// on each update.
void InputRenameWindow::UIUpdate() {
  const std::string& value = arvInput->Value();
  const bool enable = !value.empty() && value != CurrentName();
  if (submitButtonWithPrice->Enable() != enable) submitButtonWithPrice->SetEnable(enable);
}

void InputRenameWindow::ShowError(const char* term) {
  HelperExtension::SetText(textLabel, HelperExtension::Localize(term));
  textLabel->textColor = errorLabelColor;
}

// Tests the name again although the button should be disabled for a bad one, because the button's
// state dates from the last UIUpdate and the text may have changed since.
void InputRenameWindow::OnRenameClick() {
  const std::string& value = arvInput->Value();
  if (value.empty()) {
    ShowError("window/change_nick_incorrect_text");
    return;
  }
  if (value == CurrentName()) {
    ShowError("window/change_nick_busy_text");
    return;
  }
  AccountView account;
  const bool known = TopPanelWindow::AccountSource() && TopPanelWindow::AccountSource()(account);
  // Only a repeated rename goes through the price check: with renameCount 0, an unknown account or
  // no hook, the request is sent at once.
  if (!known || account.renameCount < 1 || !PriceCheck()) {
    RequestRename();
    return;
  }
  PriceCheck()([this] { RequestRename(); });
}

// Uses the same two tests as UIUpdate, in the same order as OnRenameClick. If the text has become
// valid since the last update, neither applies and the label stays as it is.
void InputRenameWindow::OnRenameClickDisabled() {
  const std::string& value = arvInput->Value();
  if (value.empty()) {
    ShowError("window/change_nick_incorrect_text");
  } else if (value == CurrentName()) {
    ShowError("window/change_nick_busy_text");
  }
}

// The name is read from the field when the request is built, so after a price check it is the text
// present at that moment. Without a protocol the common error handler is called and the window
// stays open.
void InputRenameWindow::RequestRename() {
  auto* protocol = Client::Network::MetaProtocol::Protocol();
  if (protocol == nullptr) {
    Client::Hooks::RequestsExtensions::OnErrorResponse(nullptr);
    return;
  }
  Shared::ArvMeta::RenamePlayerRequest request(arvInput->Value());
  Client::Hooks::RequestsExtensions::RequestWithSpinner<Shared::ArvMeta::RenamePlayerRequest,
                                                        Shared::ArvMeta::RenamePlayerRequest::Response>(
      protocol->RenamePlayer, request,
      [this](NewProtocol::IRequestSuccess<Shared::ArvMeta::RenamePlayerRequest::Response>& success) {
        const auto* response = success.Response();
        // A missing response is passed on as status 0, which ends in the "incorrect" message.
        OnRenameResponse(response != nullptr ? static_cast<int32_t>(response->Status()) : 0);
      });
}

// The spinner is closed first, for each status. Status 2 closes the window; 1 shows that the name
// is taken, and any other value shows the "incorrect" text. In those cases the window stays open
// for another try.
void InputRenameWindow::OnRenameResponse(int32_t status) {
  WaitingSpinnerWindow::CloseSpinner();
  if (status == 1) {
    HelperExtension::SetText(textLabel, HelperExtension::Localize("window/change_nick_busy_text"));
  } else if (status == 2) {
    if (windowManager != nullptr) windowManager->Close(this, false);
    return;
  } else {
    HelperExtension::SetText(textLabel, HelperExtension::Localize("window/change_nick_incorrect_text"));
  }
  textLabel->textColor = errorLabelColor;
}

}  // namespace Client::UI

namespace Client::UI {

// Goes from the last entry of the open windows to the first and stops at the first one that
// handles the key. Windows without settings or set to Skip are passed over: with an Exit window
// below a Skip window, the key brings up the exit question. If no window handles it, nothing
// happens.
void ArvWindowManager::OnBackKey() {
  for (size_t i = mOpenedWindows.size(); i-- > 0;) {
    ArvBaseWindow* w = mOpenedWindows[i];
    if (w->settings == nullptr) continue;
    switch (w->settings->backAction) {
      case ArvWindowSettings::BackAction::Close:
        Close(w, false);
        // Leaves at once, because closing may change the list this loop walks through.
        return;
      case ArvWindowSettings::BackAction::Exit:
        BasePopupWindow::ShowDialog(std::string(), HelperExtension::Localize("window/exit"),
                                    HelperExtension::Localize("button/ok"), HelperExtension::Localize("button/cancel"),
                                    [] {
                                      // The quit action is looked up when the player confirms, not
                                      // when the question is shown, so one set in between is still
                                      // used.
                                      if (QuitAction()) QuitAction()();
                                    },
                                    {}, WindowList::DialogWindow);
        return;
      case ArvWindowSettings::BackAction::Skip:
        break;
    }
  }
}

}  // namespace Client::UI
