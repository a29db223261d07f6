/*
 * Passes the application loop's requests on to the window manager, the popups, the sound manager
 * and the hooks. The manager is looked up afresh on each call, so requests may come before
 * CreateManagers or after ClearAll; most then do nothing, but alerts and the maintenance popup
 * fall back to the boot screen. That screen is made on first need, owned here, and dropped by
 * CreateManagers or ClearAll.
 */
#include "client/ui/framework/UILoopWindows.h"

#include "client/app/hooks/Texts.h"
#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "platform/input/InputQueue.h"

namespace Client::UI {

namespace CL = Client::CoreLoop;

UILoopWindows::UILoopWindows(Platform::Audio::Mixer* mixer, const Platform::Input::InputQueue* input)
    : mMixer(mixer), mInput(input) {}

// Defined here because the header only forward-declares FakeLoadingWindow, and destroying the
// unique_ptr needs the complete type.
UILoopWindows::~UILoopWindows() = default;

void UILoopWindows::ShowAlert(const CL::AlertRequest& alert) {
  // Before the manager exists only the boot screen can show an alert.
  if (alert.BootScreen || ArvWindowManager::Instance() == nullptr) {
    // ShowFakeWindow makes the screen, so the pointer below is never null. A boot-screen alert
    // raised while the manager exists also makes one, and it then stays until ClearAll or the next
    // CreateManagers.
    if (mBootScreen == nullptr) ShowFakeWindow();
    mBootScreen->ShowAlert(alert.Title, alert.Text, alert.Button, alert.OnSubmit, alert.AnimationState);
    return;
  }
  BasePopupWindow::ShowAlert(alert.Title, alert.Text, alert.Button, alert.OnSubmit);
}

void UILoopWindows::ShowMaintenancePopup(const std::string& text, const std::string& button,
                                         std::function<void()> onSubmit) {
  if (ArvWindowManager::Instance() == nullptr) {
    if (mBootScreen == nullptr) ShowFakeWindow();
    mBootScreen->ShowAlert("", text, button, std::move(onSubmit), -1);
    return;
  }
  BasePopupWindow::ShowMaintenancePopup(text, button, std::move(onSubmit));
}

void UILoopWindows::OpenExclusive(int32_t windowId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // A window the manager already finds is left as it is, so repeated requests do not open it
  // twice.
  if (m->SearchWindow(windowId) == nullptr) m->Open(windowId);
}

void UILoopWindows::Close(int32_t windowId) {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(windowId, false);
}

bool UILoopWindows::IsOpen(int32_t windowId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  return m != nullptr && m->IsOpened(windowId);
}

void UILoopWindows::ClearAll() {
  ArvWindowManager::Clear();
  mBootScreen.reset();
}

void UILoopWindows::OpenSpinnerAndClose() { WaitingSpinnerWindow::OpenSpinnerAndClose(); }

void UILoopWindows::ResetJoysticks() {
  // Calling an empty std::function throws, so each hook is tested before it is called.
  if (hooks.resetJoysticks) hooks.resetJoysticks();
}

bool UILoopWindows::BackKeyDown() {
  if (mInput == nullptr) return false;
  for (const Platform::Input::InputEvent& e : mInput->Events()) {
    // Repeats are skipped, so holding the key down counts as one press. The events are only read,
    // not consumed: asking again over the same events gives the same answer.
    if (e.Type == Platform::Input::InputEventType::KeyDown && e.KeyCode == Platform::Input::Key::Escape && !e.Repeat)
      return true;
  }
  return false;
}

bool UILoopWindows::IsInputBlocked() { return CustomEventSystem::IsInputBlocked(); }

bool UILoopWindows::IsTutorialRunning() { return hooks.isTutorialRunning && hooks.isTutorialRunning(); }

void UILoopWindows::DestroyTutorial() {
  if (hooks.destroyTutorial) hooks.destroyTutorial();
}

void UILoopWindows::OpenStorePage() {
  if (hooks.openStorePage) hooks.openStorePage();
}

void UILoopWindows::ClearSound() { ArvSound::Clear(); }

void UILoopWindows::ClearSoundSources() { ArvSound::ClearSources(); }

void UILoopWindows::ShowFakeWindow() {
  // The hook runs once per screen made, before its first Show, so whoever feeds the progress is
  // attached by then. Later calls show the same screen again.
  if (mBootScreen == nullptr) {
    mBootScreen = std::make_unique<FakeLoadingWindow>();
    if (hooks.bootScreenShown) hooks.bootScreenShown(*mBootScreen);
  }
  mBootScreen->Show();
}

bool UILoopWindows::HasWindowManager() { return ArvWindowManager::Instance() != nullptr; }

void UILoopWindows::CreateManagers() {
  if (mMixer != nullptr) ArvSound::Create(*mMixer);
  // The boot screen goes only once a manager really exists; until then it remains the place for
  // alerts.
  ArvWindowManager::Create();
  // The windows take over from the boot screen.
  if (ArvWindowManager::Instance() != nullptr) mBootScreen.reset();
}

void UILoopWindows::CloseAll(bool force) {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->CloseAll(force);
}

void UILoopWindows::MoveToPosition(int32_t windowId, int32_t position) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  ArvBaseWindow* w = m->SearchWindow(windowId);
  if (w == nullptr) return;
  m->SwapIndex(m->GetWindowIndex(w), position);
}

std::vector<CL::OpenWindow> UILoopWindows::OpenWindowsFromTop() {
  std::vector<CL::OpenWindow> out;
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return out;
  const std::vector<ArvBaseWindow*>& stack = m->OpenedWindows();
  out.reserve(stack.size());
  // The opened windows are walked from last to first: a stack of A, B, C comes out as C, B, A.
  // Windows without settings are left out, so the result can be shorter than the stack.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const ArvWindowSettings::Entry* entry = (*it)->settings;
    if (entry == nullptr) continue;
    // The back action is carried over by its number, so the two enums must keep equal values for
    // equal actions.
    out.push_back(CL::OpenWindow{entry->id, static_cast<CL::BackAction>(static_cast<int32_t>(entry->backAction))});
  }
  return out;
}

void UILoopWindows::ShowDialog(const CL::DialogRequest& dialog) {
  // Unlike an alert, a dialog has no boot screen fallback: without a manager it is dropped and
  // OnOk is not passed on.
  if (ArvWindowManager::Instance() == nullptr) return;
  // The title arrives as a term to localize and an empty one skips the lookup; the text and
  // buttons are passed on as they are.
  const std::string title = dialog.TitleTerm.empty() ? std::string() : Client::Hooks::Localize(dialog.TitleTerm);
  BasePopupWindow::ShowDialog(title, dialog.Text, dialog.OkButton, dialog.CancelButton, dialog.OnOk, {},
                              CL::LoopWindowIds::DialogWindow);
}

void UILoopWindows::ShowLobbyCheats() {
  if (hooks.showLobbyCheats) hooks.showLobbyCheats();
}

void UILoopWindows::CreateAndSyncTutorial() {
  if (hooks.createAndSyncTutorial) hooks.createAndSyncTutorial();
}

void UILoopWindows::InitCustomInput() { CustomEventSystem::InitCustomInput(); }

void UILoopWindows::PlayMenuTrack() {
  ArvSound* sound = ArvSound::Instance();
  if (sound != nullptr && sound->menuTrack != nullptr) sound->PlayTrack(*sound->menuTrack);
}

}  // namespace Client::UI
