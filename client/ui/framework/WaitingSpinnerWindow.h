#pragma once

// The one modal spinner over the UI while the player waits for the meta
// server. Any close request closes it, but never before it has been on
// screen `ttl` seconds of real time since it was last opened.

#include <cstdint>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"

namespace Client::UI {

class WaitingSpinnerWindow final : public ArvBaseWindow, public ArvWindowManager::IEventReciever, public IUIUpdate {
 public:
  WaitingSpinnerWindow();
  ~WaitingSpinnerWindow() override;

  float ttl = 1.0f;

  static WaitingSpinnerWindow* OpenSpinner();
  static void OpenSpinnerAndClose();
  static void CloseSpinner();
  void Close() { mMarkAsClosed = true; }
  void Clear();

  void OnShow() override;
  void Hide(bool close, bool force) override;
  void OnHide() override;
  void UIUpdate() override;
  int32_t priority() const override { return 10000; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}

  float currentTtl() const { return mCurrentTtl; }
  bool markedAsClosed() const { return mMarkAsClosed; }

 private:
  float mCurrentTtl = 0.0f;
  bool mMarkAsClosed = false;
};

}  // namespace Client::UI
