#pragma once

// Two small windows other parts use as services: the seconds countdown
// (before a battle resumes) and the info panel, a toast that keeps itself
// above ordinary windows and popups and closes when its show state runs out.

#include <cstdint>
#include <functional>
#include <string>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"

namespace Client::UI {

class CountdownWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  CountdownWindow();
  ~CountdownWindow() override;
  UIElement* secondsLabel = nullptr;
  UIElement* backCanvasGroup = nullptr;
  float defaultRemainingSeconds = 9.0f;

  static CountdownWindow* Show(float remainingSeconds, std::function<void()> completeCallback);
  static CountdownWindow* ShowAfterPause(float remainingSeconds, std::function<void()> completeCallback);
  static void Hide();
  float remainingSeconds() const { return mRemainingSeconds; }

  void OnShow() override;
  void OnHide() override;
  void UIUpdate() override;

 private:
  void Switch();
  float mRemainingSeconds = 0.0f;
  std::function<void()> mCompleteCallback;
  bool mShowGameOver = true;
};

class InfoPanelWindow final : public ArvBaseWindow, public ArvWindowManager::IEventReciever {
 public:
  static constexpr float SHOW_SECONDS = 2.0f;
  InfoPanelWindow();
  UIElement* hintLabel = nullptr;
  static InfoPanelWindow* GetWindow();
  static void ShowMessage(const std::string& text);
  static void ShowMessage(const std::string& pattern, float a, float b, float c);
  void Awake() override;
  void OnShow() override;
  void Hide(bool close, bool force) override;
  int32_t priority() const override { return 2000; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}
};

}  // namespace Client::UI
