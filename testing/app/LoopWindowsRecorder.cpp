#include "testing/app/LoopWindowsRecorder.h"

namespace Testing::App {

LoopWindowsRecorder::LoopWindowsRecorder() { mPrevious = Client::CoreLoop::SetLoopWindows(this); }

LoopWindowsRecorder::~LoopWindowsRecorder() { Client::CoreLoop::SetLoopWindows(mPrevious); }

void LoopWindowsRecorder::ShowAlert(const Client::CoreLoop::AlertRequest& alert) {
  Lines.push_back("alert " + alert.TitleTerm + " | " + alert.Text + " | " + alert.Button);
  LastSubmit = alert.OnSubmit;
  if (OnAlert) OnAlert(alert);
}

void LoopWindowsRecorder::ShowMaintenancePopup(const std::string& text, const std::string& button,
                                               std::function<void()> onSubmit) {
  Lines.push_back("maintenance " + text + " | " + button);
  LastSubmit = std::move(onSubmit);
  if (OnAlert) OnAlert(Client::CoreLoop::AlertRequest{"maintenance", "", text, button, {}});
}

void LoopWindowsRecorder::OpenExclusive(int32_t windowId) {
  Lines.push_back("open " + std::to_string(windowId));
  Open.clear();
  Open.insert(windowId);
}

void LoopWindowsRecorder::Close(int32_t windowId) {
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
  const bool down = BackKeyPending;
  BackKeyPending = false;
  return down;
}

void LoopWindowsRecorder::DestroyTutorial() { Lines.push_back("tutorial-destroy"); }
void LoopWindowsRecorder::OpenStorePage() { Lines.push_back("store"); }
void LoopWindowsRecorder::ClearSound() { Lines.push_back("sound-clear"); }

bool LoopWindowsRecorder::PressAlert() {
  if (!LastSubmit) return false;
  auto submit = std::move(LastSubmit);
  LastSubmit = nullptr;
  submit();
  return true;
}

std::vector<std::string> LoopWindowsRecorder::Alerts() const {
  std::vector<std::string> out;
  for (const std::string& line : Lines) {
    if (line.rfind("alert ", 0) == 0 || line.rfind("maintenance ", 0) == 0) out.push_back(line);
  }
  return out;
}

}  // namespace Testing::App
