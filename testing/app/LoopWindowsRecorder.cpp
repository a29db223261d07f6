/*
 * Answers the loop's window calls from plain public fields and appends a line for each call that
 * acts, so Lines keeps them in call order. Queries such as the back key or the input gate leave no
 * line, so polling them does not fill the journal. Button actions are stored and run only when a
 * test asks for it. Each recorder reinstalls the windows it replaced, so nested recorders must end
 * in the reverse order of their creation.
 */
#include "testing/app/LoopWindowsRecorder.h"

namespace Testing::App {

LoopWindowsRecorder::LoopWindowsRecorder() { mPrevious = Client::CoreLoop::SetLoopWindows(this); }

LoopWindowsRecorder::~LoopWindowsRecorder() { Client::CoreLoop::SetLoopWindows(mPrevious); }

void LoopWindowsRecorder::ShowAlert(const Client::CoreLoop::AlertRequest& alert) {
  Lines.push_back("alert " + alert.TitleTerm + " | " + alert.Text + " | " + alert.Button +
                  (alert.BootScreen ? " @" + std::to_string(alert.AnimationState) : std::string()));
  // Replaces the action of an earlier alert even if it was not pressed. An alert without an action
  // empties it, and PressAlert then returns false.
  LastSubmit = alert.OnSubmit;
  // Called last, so the handler already finds the line and the action in place and may call
  // PressAlert itself.
  if (OnAlert) OnAlert(alert);
}

void LoopWindowsRecorder::ShowMaintenancePopup(const std::string& text, const std::string& button,
                                               std::function<void()> onSubmit) {
  Lines.push_back("maintenance " + text + " | " + button);
  LastSubmit = std::move(onSubmit);
  // The same hook hears of the popup as an alert titled "maintenance". That alert carries no
  // action; a handler reaches it through PressAlert.
  if (OnAlert) {
    Client::CoreLoop::AlertRequest alert;
    alert.TitleTerm = "maintenance";
    alert.Text = text;
    alert.Button = button;
    OnAlert(alert);
  }
}

void LoopWindowsRecorder::OpenExclusive(int32_t windowId) {
  Lines.push_back("open " + std::to_string(windowId));
  // With 3 and 5 open, opening 6 leaves just 6.
  Open.clear();
  Open.insert(windowId);
}

void LoopWindowsRecorder::Close(int32_t windowId) {
  // The line is written even when the window was not open.
  Lines.push_back("close " + std::to_string(windowId));
  Open.erase(windowId);
}

void LoopWindowsRecorder::ClearAll() {
  Lines.push_back("clear");
  Open.clear();
}

void LoopWindowsRecorder::OpenSpinnerAndClose() { Lines.push_back("spinner-close"); }
void LoopWindowsRecorder::ResetJoysticks() { Lines.push_back("joysticks"); }

bool LoopWindowsRecorder::BackKeyDown() {
  // Reading consumes the key press: the first poll gives true, the next false until the test sets
  // it again.
  const bool down = BackKeyPending;
  BackKeyPending = false;
  return down;
}

void LoopWindowsRecorder::DestroyTutorial() { Lines.push_back("tutorial-destroy"); }
void LoopWindowsRecorder::OpenStorePage() { Lines.push_back("store"); }
void LoopWindowsRecorder::ClearSound() { Lines.push_back("sound-clear"); }

void LoopWindowsRecorder::ClearSoundSources() { Lines.push_back("sources-clear"); }
void LoopWindowsRecorder::ShowFakeWindow() { Lines.push_back("fake-window"); }
void LoopWindowsRecorder::CreateManagers() {
  Lines.push_back("managers");
  Managers = true;
}
void LoopWindowsRecorder::CloseAll(bool force) {
  Lines.push_back(force ? "close-all force" : "close-all");
  Open.clear();
}
void LoopWindowsRecorder::MoveToPosition(int32_t windowId, int32_t position) {
  Lines.push_back("move " + std::to_string(windowId) + " " + std::to_string(position));
}
void LoopWindowsRecorder::ShowDialog(const Client::CoreLoop::DialogRequest& dialog) {
  Lines.push_back("dialog " + dialog.TitleTerm + " | " + dialog.Text + " | " + dialog.OkButton + " | " +
                  dialog.CancelButton);
  // PressAlert does not run this one; a test calls LastDialogOk itself.
  LastDialogOk = dialog.OnOk;
}
void LoopWindowsRecorder::ShowLobbyCheats() { Lines.push_back("cheats"); }
void LoopWindowsRecorder::CreateAndSyncTutorial() { Lines.push_back("tutorial-sync"); }
void LoopWindowsRecorder::InitCustomInput() { Lines.push_back("custom-input"); }
void LoopWindowsRecorder::PlayMenuTrack() { Lines.push_back("menu-track"); }

bool LoopWindowsRecorder::PressAlert() {
  if (!LastSubmit) return false;
  // Taken out and cleared before it runs, because the action may show another alert. Clearing
  // afterwards would wipe the new alert's action.
  auto submit = std::move(LastSubmit);
  LastSubmit = nullptr;
  submit();
  return true;
}

std::vector<std::string> LoopWindowsRecorder::Alerts() const {
  std::vector<std::string> out;
  for (const std::string& line : Lines) {
    // With position 0, rfind matches at the start only, so a dialog line that mentions an alert is
    // left out.
    if (line.rfind("alert ", 0) == 0 || line.rfind("maintenance ", 0) == 0) out.push_back(line);
  }
  return out;
}

}  // namespace Testing::App
