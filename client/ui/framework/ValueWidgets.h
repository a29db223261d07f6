#pragma once

// Widgets that show a value: the progress bar (the right anchor of its
// fill), the slider over it, the text input, the timer label that rewrites
// only when the shown time changes, the timer widget, the text label that
// takes characters from a pooled builder, and a row laid out left to right.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/UIElement.h"
#include "core/time/DateTime.h"

namespace Client::UI {

// A label element as the string builder writes into it.
class CustomTextLabel final : public Arv::ILabel {
 public:
  explicit CustomTextLabel(UIElement* label) : mLabel(label) {}
  void SetCharacters(const char16_t* characters, int32_t start, int32_t length) override;
  UIElement* element() const { return mLabel; }

 private:
  UIElement* mLabel;
};

class ArvProgressBarWidget : public IPointerHandler {
 public:
  explicit ArvProgressBarWidget(UIElement* fill) : target(fill) {}
  UIElement* target;
  float minValue = 0.0f;
  float threshold = 0.01f;
  float Progress() const { return mProgress; }
  void SetProgressValue(float value);
  void UpdateProgress();
  static void SetProgress(UIElement& rect, float value);

 protected:
  float mProgress = 1.0f;
};

class ArvSliderWidget final : public ArvProgressBarWidget {
 public:
  // `element` is the slider's own area (pivot at its left edge).
  ArvSliderWidget(UIElement& element, UIElement* fill);
  ~ArvSliderWidget() override;
  std::function<void()> onValueChanged;
  bool HandlesDrag() const override { return true; }
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void ManageDrag(Vec2 position);

 private:
  UIElement* mElement;
  float mWidth;
};

// A text input: a tap gives it the focus; typed text and backspace go to
// the focused input, up to its character limit (in code points).
class ArvInputFieldWidget final : public ArvWindowNestedWidget, public IPointerHandler {
 public:
  ArvInputFieldWidget(UIElement& input, UIElement* text);
  ~ArvInputFieldWidget() override;
  static ArvInputFieldWidget* Focused();
  const std::string& Value() const { return mValue; }
  void SetValue(std::string value);
  int32_t characterLimit = 0;
  void ActivateInputField();
  void Type(std::string_view utf8);
  void Backspace();
  void OnWindowRetain() override;
  void OnWindowRelease() override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  void Refresh();
  UIElement* mInput;
  UIElement* mText;
  std::string mValue;
};

class TimerLabel {
 public:
  explicit TimerLabel(UIElement* text) : label(text) {}
  UIElement* label;
  Shared::SystemTimeSpan previousTimeSpan = Shared::SystemTimeSpan::MinValue();
  bool IsNeedToUpdate(Shared::SystemTimeSpan duration, bool isDynamic) const;
  bool SetTextWithTest(Shared::SystemTimeSpan duration, bool isDynamic);
  void SetTextWithoutTest(const std::string& text);
  void SetTextWithoutTest(const std::string& text, Shared::SystemTimeSpan duration);
  void Clear();
};

class TimerWidget {
 public:
  TimerWidget(TimerLabel timerLabel, ArvProgressBarWidget bar) : label(timerLabel), progressBar(bar) {}
  TimerLabel label;
  ArvProgressBarWidget progressBar;
  void Update(Shared::SystemTimeSpan remainingTime, float process, bool isDynamic);
  void Update(Shared::SystemTimeSpan remainingTime, Shared::SystemTimeSpan processDuration, bool isDynamic);
  void SetInProgressLayoutState();
  void SetCompleteLayoutState();
};

struct UISimpleLayout {
  static void DoHorizontalLayout(const std::vector<UIElement*>& children, float space);
};

}  // namespace Client::UI
