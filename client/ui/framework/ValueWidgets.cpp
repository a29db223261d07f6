/*
 * Carries values to and from UI elements: progress bars, a slider, a text input, timer texts and a
 * centred row. Setters compare or clamp first and then write to the element, which keeps needless
 * rewrites down. The slider feeds pointer positions into the same stored progress the bar draws,
 * and the timer widget drives a label and a bar together. Elements are held by plain pointer and
 * not owned, so they must outlive the widgets.
 */
#include "client/ui/framework/ValueWidgets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "core/text/Utf16.h"

namespace Client::UI {

void CustomTextLabel::SetCharacters(const char16_t* characters, int32_t start, int32_t length) {
  if (mLabel == nullptr) return;
  mLabel->hasLabel = true;
  mLabel->text = Shared::Utf16::ToUtf8(std::u16string_view(characters + start, static_cast<size_t>(length)));
}

void ArvProgressBarWidget::SetProgressValue(float value) {
  // Infinity and NaN become 0 here, since clamping would let a NaN through.
  const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  // Compared with the last accepted value, not the last one offered, so small steps add up until
  // they show. At the default threshold, 0.5 to 0.505 is skipped, while a later 0.52 is taken.
  if (std::fabs(v - mProgress) > threshold) {
    mProgress = v;
    UpdateProgress();
  }
}

void ArvProgressBarWidget::UpdateProgress() {
  if (target == nullptr) return;
  // `minValue` lifts only the drawn fill: at progress 0.02 and a minimum of 0.1 the bar shows 0.1
  // and Progress() still gives 0.02. It must not exceed 1, the upper bound of the clamp.
  SetProgress(*target, std::clamp(mProgress, minValue, 1.0f));
  // At zero progress the fill is hidden, even when `minValue` gives it a width.
  target->enabledGraphic = mProgress > FLT_MIN;
}

void ArvProgressBarWidget::SetProgress(UIElement& rect, float value) { rect.anchorMax.x = value; }

ArvSliderWidget::ArvSliderWidget(UIElement& element, UIElement* fill)
    : ArvProgressBarWidget(fill), mElement(&element), mWidth(element.WorldRect().w) {
  element.raycastTarget = true;
  element.AddHandler(this);
}

// The element keeps a pointer to this handler, so it has to be taken back before the slider goes.
ArvSliderWidget::~ArvSliderWidget() { mElement->RemoveHandler(this); }

void ArvSliderWidget::OnPointerDown(PointerEventData& e) { ManageDrag(e.position); }

void ArvSliderWidget::OnDrag(PointerEventData& e) {
  if (e.dragging) ManageDrag(e.position);
}

void ArvSliderWidget::ManageDrag(Vec2 position) {
  // The area as it is laid out now (the window may have been built before
  // it was placed on the screen).
  const Rect r = mElement->WorldRect();
  // The width noted at construction stands in, scaled, while the element has no laid-out width.
  const float w = r.w > 0.0f ? r.w : mWidth * mElement->localScale.x;
  if (!(w > 0.0f) || !std::isfinite(position.x)) return;
  // With the area starting at 100 and 200 wide, a pointer at 150 gives 0.25, and one at 400 stops
  // at 1.
  const float x = std::clamp(position.x - r.x, 0.0f, w);
  const float value = std::clamp(x / w, 0.0f, 1.0f);
  if (value == mProgress) return;
  // Written directly, past the threshold in SetProgressValue, so the fill follows fine drags. The
  // callback runs after the redraw and only for pointer changes, not for values set by code.
  mProgress = value;
  UpdateProgress();
  if (onValueChanged) onValueChanged();
}

namespace {
// One focus shared by all inputs: giving it to one takes it from the other.
ArvInputFieldWidget*& FocusedInput() {
  static ArvInputFieldWidget* focused = nullptr;
  return focused;
}
}  // namespace

ArvInputFieldWidget::ArvInputFieldWidget(UIElement& input, UIElement* text) : mInput(&input), mText(text) {
  input.raycastTarget = true;
  input.AddHandler(this);
}

ArvInputFieldWidget::~ArvInputFieldWidget() {
  mInput->RemoveHandler(this);
  // Without this, Focused() would go on returning a destroyed input.
  if (FocusedInput() == this) FocusedInput() = nullptr;
}

ArvInputFieldWidget* ArvInputFieldWidget::Focused() { return FocusedInput(); }

void ArvInputFieldWidget::Refresh() { HelperExtension::SetText(mText, mValue); }

void ArvInputFieldWidget::SetValue(std::string value) {
  mValue = std::move(value);
  // A limit of 0 or less means no limit. The cut copies whole UTF-8 sequences, so it cannot split
  // a character: a limit of 3 turns "héllo" into "hél", which is 4 bytes.
  if (characterLimit > 0 && Shared::Utf16::Length(mValue) > static_cast<size_t>(characterLimit)) {
    std::string cut;
    size_t pos = 0;
    for (int32_t i = 0; i < characterLimit && pos < mValue.size(); ++i) {
      const size_t len = Shared::Utf16::SequenceLength(mValue, pos);
      cut.append(mValue, pos, len);
      pos += len;
    }
    mValue = std::move(cut);
  }
  Refresh();
}

void ArvInputFieldWidget::ActivateInputField() { FocusedInput() = this; }

void ArvInputFieldWidget::Type(std::string_view utf8) {
  std::string next = mValue;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t len = Shared::Utf16::SequenceLength(utf8, pos);
    // Checked before each character, so a long paste fills the room left and the rest is dropped.
    if (characterLimit > 0 && Shared::Utf16::Length(next) >= static_cast<size_t>(characterLimit)) break;
    next.append(utf8.substr(pos, len));
    pos += len;
  }
  mValue = std::move(next);
  Refresh();
}

void ArvInputFieldWidget::Backspace() {
  if (mValue.empty()) return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a whole code point
  // goes at once: for "é", C3 A9, both bytes are erased.
  size_t last = mValue.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(mValue[last]) & 0xC0) == 0x80) --last;
  mValue.erase(last);
  Refresh();
}

void ArvInputFieldWidget::OnWindowRetain() {
  mInput->enabledGraphic = true;
  if (mText != nullptr) mText->enabledGraphic = true;
}

void ArvInputFieldWidget::OnWindowRelease() {
  mInput->enabledGraphic = false;
  if (mText != nullptr) mText->enabledGraphic = false;
  // The text does not survive a release, so a window used again starts with an empty input.
  mValue.clear();
  Refresh();
  if (FocusedInput() == this) FocusedInput() = nullptr;
}

void ArvInputFieldWidget::OnPointerClick(PointerEventData&) { ActivateInputField(); }

bool TimerLabel::IsNeedToUpdate(Shared::SystemTimeSpan duration, bool isDynamic) const {
  // MinValue marks that no time is on record, which forces the next timed write.
  if (previousTimeSpan == Shared::SystemTimeSpan::MinValue()) return true;
  return !Arv::StringBuilderExtensions::IsEqualText(duration, previousTimeSpan, isDynamic);
}

bool TimerLabel::SetTextWithTest(Shared::SystemTimeSpan duration, bool isDynamic) {
  if (!IsNeedToUpdate(duration, isDynamic)) return false;
  CustomTextLabel l(label);
  Arv::LabelArvStringBuilderExtensions::SetText(l, duration, isDynamic);
  previousTimeSpan = duration;
  return true;
}

void TimerLabel::SetTextWithoutTest(const std::string& text) {
  HelperExtension::SetText(label, text);
  // Forgets the shown time, so the next SetTextWithTest replaces this text even if the duration is
  // the same as before.
  previousTimeSpan = Shared::SystemTimeSpan::MinValue();
}

void TimerLabel::SetTextWithoutTest(const std::string& text, Shared::SystemTimeSpan duration) {
  HelperExtension::SetText(label, text);
  // Records the duration as if it were shown, so SetTextWithTest leaves this text alone until the
  // displayed time would differ.
  previousTimeSpan = duration;
}

void TimerLabel::Clear() { SetTextWithoutTest(std::string()); }

void TimerWidget::Update(Shared::SystemTimeSpan remainingTime, float process, bool isDynamic) {
  label.SetTextWithTest(remainingTime, isDynamic);
  progressBar.SetProgressValue(process);
}

void TimerWidget::Update(Shared::SystemTimeSpan remainingTime, Shared::SystemTimeSpan processDuration,
                         bool isDynamic) {
  const double total = static_cast<double>(processDuration.Ticks());
  // The share already elapsed: 15 s left of 60 s gives 0.75. A total of 0 or less counts as done,
  // and a remainder above the total goes negative and is clamped to 0 by the bar.
  const float process = total > 0.0 ? static_cast<float>(1.0 - static_cast<double>(remainingTime.Ticks()) / total) : 1.0f;
  Update(remainingTime, process, isDynamic);
}

void TimerWidget::SetInProgressLayoutState() {
  if (progressBar.target != nullptr) progressBar.target->color = UIColors::progressBarBlue;
}

void TimerWidget::SetCompleteLayoutState() {
  label.SetTextWithoutTest(HelperExtension::Localize("button/complete"));
  progressBar.SetProgressValue(1.0f);
  if (progressBar.target != nullptr) progressBar.target->color = UIColors::progressBarGreen;
}

void UISimpleLayout::DoHorizontalLayout(const std::vector<UIElement*>& children, float space) {
  // Starting at minus one gap cancels the one added after the last child. Widths 100 and 50 with
  // space 10 total 160, so the children get x -80 and 30. That centres the row on 0 when their
  // pivots are at the left edge.
  float total = -space;
  for (const UIElement* c : children) {
    if (c != nullptr && c->enabledGraphic) total += c->sizeDelta.x + space;
  }
  float x = -total / 2.0f;
  for (UIElement* c : children) {
    // Must skip the same children as the sum above, or the row would be off centre.
    if (c == nullptr || !c->enabledGraphic) continue;
    c->anchoredPosition.x = x;
    x += c->sizeDelta.x + space;
  }
}

}  // namespace Client::UI
