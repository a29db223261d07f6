/*
 * Passes the requests of the battle states on to whichever windows are open. The constructor
 * registers the object as the receiver and keeps the one before it, which the destructor puts
 * back, so nested bridges must end in the reverse order of their making. Windows are looked up at
 * each call and no request is stored: one made while its window is missing is simply lost.
 */
#include "client/ui/battle/BattleStateWindowsBridge.h"

#include "client/app/loop/LoopWindows.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/IngameTowerWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WindowList.h"

namespace Client::Battle::View {

namespace {

using Client::UI::ArvWindowManager;
using Client::CoreLoop::IBattleStateWindows;

// The id picks the window and T is the type asked for, so the two must belong together; null also
// covers a missing manager.
template <class T>
T* OpenWindowOf(int32_t id) {
  ArvWindowManager* manager = ArvWindowManager::Instance();
  return manager != nullptr ? manager->SearchWindow<T>(id) : nullptr;
}

}  // namespace

BattleStateWindowsBridge::BattleStateWindowsBridge() { mPrevious = Client::CoreLoop::SetBattleStateWindows(this); }

BattleStateWindowsBridge::~BattleStateWindowsBridge() { Client::CoreLoop::SetBattleStateWindows(mPrevious); }

void BattleStateWindowsBridge::CloseAll(bool force) {
  if (ArvWindowManager* manager = ArvWindowManager::Instance()) manager->CloseAll(force);
}

void BattleStateWindowsBridge::SetLoadingProgress(float progress) {
  if (auto* loading = OpenWindowOf<Client::UI::LoadingWindow>(Client::UI::WindowList::LoadingWindow)) {
    loading->SetProgress(progress);
  }
}

void BattleStateWindowsBridge::SetLoadingCustomMessageProgress(const std::string& term, float progress) {
  if (auto* loading = OpenWindowOf<Client::UI::LoadingWindow>(Client::UI::WindowList::LoadingWindow)) {
    loading->SetCustomMessageProgress(term, progress);
  }
}

void BattleStateWindowsBridge::HideCountdown() { Client::UI::CountdownWindow::Hide(); }

void BattleStateWindowsBridge::ClearIngameTowerWindow() {
  if (auto* tower = OpenWindowOf<Client::Battle::View::IngameTowerWindow>(IBattleStateWindows::IngameTowerWindow)) tower->Clear();
}

void BattleStateWindowsBridge::OpenSettingsWindow() {
  if (auto* hud = OpenWindowOf<Client::Battle::View::BattleHud>(IBattleStateWindows::BattleHud)) hud->OpenSettingsWindow();
}

// The result tells the caller whether a window was there to close. A non-null top implies a
// manager, so the call on it needs no check of its own.
bool BattleStateWindowsBridge::CloseTopFullScreenWindow() {
  ArvWindowManager* manager = ArvWindowManager::Instance();
  Client::UI::ArvBaseWindow* top = manager != nullptr ? manager->FindTopWindow(true) : nullptr;
  if (top == nullptr) return false;
  manager->Close(top, false);
  return true;
}

void BattleStateWindowsBridge::ClearCustomInput() { Client::UI::CustomEventSystem::ClearCustomInput(); }

// Passing false selects the system's setting, not the value that stood before the battle.
void BattleStateWindowsBridge::SetNeverSleep(bool neverSleep) {
  Client::CoreLoop::ScreenSettings::Current().SleepTimeout =
      neverSleep ? Client::CoreLoop::ScreenSettings::NeverSleep : Client::CoreLoop::ScreenSettings::SystemSetting;
}

}  // namespace Client::Battle::View
