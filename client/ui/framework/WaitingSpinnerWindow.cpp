/*
 * Opens, reuses and closes the waiting spinner while holding it on screen for a minimum time. A
 * close request only sets a mark; the per-frame update closes the window once the mark is set and
 * the time has passed. Showing the window registers it for that update, and hiding it unregisters
 * it and resets both values.
 */
#include "client/ui/framework/WaitingSpinnerWindow.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"

namespace Client::UI {

WaitingSpinnerWindow::WaitingSpinnerWindow() : ArvBaseWindow("WaitingSpinnerWindow") {
  // The layout's show state turns the wheel for as long as it is up.
  LayoutBinder layout(*this, "WaitingSpinnerWindow");
  layout.Element("spinner");
}

// The updater holds a plain pointer, so this covers a window destroyed without OnHide having run.
WaitingSpinnerWindow::~WaitingSpinnerWindow() { UIUpdater::Remove(this); }

WaitingSpinnerWindow* WaitingSpinnerWindow::OpenSpinner() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  if (auto* open = m->SearchWindow<WaitingSpinnerWindow>(WindowList::WaitingSpinnerWindow)) {
    // Reopening restarts the minimum time and cancels a close already asked for, so a new wait is
    // not cut short by the previous one.
    open->Clear();
    return open;
  }
  return m->Open<WaitingSpinnerWindow>(WindowList::WaitingSpinnerWindow);
}

void WaitingSpinnerWindow::OpenSpinnerAndClose() {
  if (WaitingSpinnerWindow* s = OpenSpinner()) s->Close();
}

void WaitingSpinnerWindow::CloseSpinner() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  if (auto* open = m->SearchWindow<WaitingSpinnerWindow>(WindowList::WaitingSpinnerWindow)) open->Close();
}

void WaitingSpinnerWindow::Clear() {
  if (animationMachine) animationMachine->PlayByTag(AnimationMachineStateTag::OnShow, 0.0f);
  mMarkAsClosed = false;
  mCurrentTtl = 0.0f;
}

void WaitingSpinnerWindow::OnShow() {
  ArvBaseWindow::OnShow();
  UIUpdater::Add(this);
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
}

void WaitingSpinnerWindow::Hide(bool close, bool force) {
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  ArvBaseWindow::Hide(close, force);
}

void WaitingSpinnerWindow::OnHide() {
  ArvBaseWindow::OnHide();
  UIUpdater::Remove(this);
  mCurrentTtl = 0.0f;
  mMarkAsClosed = false;
}

void WaitingSpinnerWindow::UIUpdate() {
  // Unscaled time keeps counting at time scale 0. With `ttl` 1, a close asked for at 0.3 s waits
  // until the count reaches 1, while one asked for at 5 s takes effect at the next update.
  mCurrentTtl += UITime::unscaledDeltaTime();
  if (mCurrentTtl >= ttl && mMarkAsClosed) {
    // Allowed in the middle of the updater's pass, which empties the slot and compacts the list
    // afterwards. Leaving the list first also keeps a second Close from being sent next frame.
    UIUpdater::Remove(this);
    if (windowManager != nullptr) windowManager->Close(this, false);
  }
}

void WaitingSpinnerWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

}  // namespace Client::UI
