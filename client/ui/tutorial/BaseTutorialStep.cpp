#include "client/ui/tutorial/BaseTutorialStep.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "client/ui/battle/IngameDialogWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "log/Log.h"

namespace Client::UI {

using Status = TutorialRoutine::Status;

namespace {

ArvWindowManager* StepManager() { return ArvWindowManager::Instance(); }

bool StepWindowOpen(int32_t id) {
  ArvWindowManager* m = StepManager();
  return m != nullptr && m->IsOpened(id);
}

}  // namespace

void BaseTutorialStep::Initialize(ConfigurableTutorial* runner, TutorialConfigEntry* entry,
                                  const GeneralTutorialConfig* config) {
  _configurableTutorial = runner;
  _data = entry;
  _config = config;
}

Shared::Battle::Trusted::PVEDialog BaseTutorialStep::GetDialog(const std::vector<DialogItem>& lines) {
  Shared::Battle::Trusted::PVEDialog dialog;
  for (const DialogItem& l : lines) {
    Shared::Battle::Trusted::PVEDialogItem item;
    item.ControlledUnit = false;
    item.CharacterName = l.name;
    item.Text = l.text;
    item.ImagePath = l.imagePath;
    item.ImageAlign = l.align;
    dialog.Items.push_back(std::move(item));
  }
  return dialog;
}

TutorialRoutine BaseTutorialStep::EndStep() {
  TutorialRoutine r;
  r.Then([this] {
    if (_configurableTutorial != nullptr) _configurableTutorial->EndStep(_data);
    CustomEventSystem::SetInputTutorial(true);
    return Status::Stop;
  });
  return r;
}

TutorialRoutine::Status BaseTutorialStep::Fail(const std::string& reason) {
  if (_configurableTutorial != nullptr) _configurableTutorial->FailStep(_data, reason);
  return Status::Stop;
}

TutorialRoutine BaseTutorialStep::WaitForWindow(int32_t id, bool opened) {
  TutorialRoutine r;
  r.WaitUntil([id, opened] { return StepWindowOpen(id) == opened; });
  return r;
}

bool BaseTutorialStep::CheckLobby() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr && data->CurrentSceneName == "startup";
}

TutorialRoutine BaseTutorialStep::WaitForLobby() {
  TutorialRoutine r;
  r.WaitUntil([] { return CheckLobby(); });
  return r;
}

TutorialRoutine BaseTutorialStep::WaitForWindowsOpen(const std::vector<WindowIdWrapper>& list) {
  TutorialRoutine r;
  if (list.empty()) return r;
  r.WaitUntil([list] {
    ArvWindowManager* m = StepManager();
    if (m == nullptr) return false;
    for (const WindowIdWrapper& w : list) {
      if (m->SearchWindow(w.windowId) == nullptr) return false;
    }
    return true;
  });
  return r;
}

TutorialRoutine BaseTutorialStep::WaitForWindowsClose(const std::vector<WindowIdWrapper>& list) {
  TutorialRoutine r;
  if (list.empty()) return r;
  r.WaitUntil([list] {
    ArvWindowManager* m = StepManager();
    if (m == nullptr) return true;
    for (const WindowIdWrapper& w : list) {
      if (m->SearchWindow(w.windowId) != nullptr) return false;
    }
    return true;
  });
  return r;
}

TutorialRoutine BaseTutorialStep::WaitForDialog(const std::vector<DialogItem>& lines) {
  TutorialRoutine r;
  if (lines.empty()) return r;
  r.Then([this, lines] {
    ArvWindowManager* m = StepManager();
    auto* w = m != nullptr ? m->OpenExclusive<Client::Battle::View::IngameDialogWindow>(WindowList::IngameDialog)
                           : nullptr;
    if (w == nullptr) return Fail("no dialog window");
    w->ShowDialog(GetDialog(lines));
    return Status::Next;
  });
  r.Append(WaitForWindow(WindowList::IngameDialog, false));
  return r;
}

void BaseTutorialStep::CloseAllFullscreenWindows() {
  ArvWindowManager* m = StepManager();
  if (m == nullptr) return;
  // Each pass closes one; a window that does not leave the stack stops it.
  for (int32_t guard = m->TotalWindows(); m->FullscreenWindows() > 0 && guard >= 0; --guard) {
    ArvBaseWindow* top = m->FindTopWindow(true);
    if (top == nullptr) break;
    m->Close(top, true);
  }
  m->Close(WindowList::IngameDialog, false);
}

Shared::ArvMeta::Items::ItemID BaseTutorialStep::GetFirstHeroItemId() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  if (inventory != nullptr) {
    for (const auto& [id, hero] : inventory->Heroes) {
      if (hero != nullptr) return id;
    }
  }
  return Shared::ArvMeta::Items::ItemID(Shared::ArvMeta::Items::ItemID::InvalidRaw);
}

void BaseTutorialStep::EndStepNow() {
  ConfigurableTutorial* runner = ConfigurableTutorial::Instance();
  if (runner == nullptr || runner != _configurableTutorial || runner->CurrentEntry() != _data) return;
  runner->EndStep(_data);
  CustomEventSystem::SetInputTutorial(true);
}

TutorialRoutine::Status BaseTutorialStep::StartMission(const std::string& missionUid,
                                                       Shared::ArvMeta::Items::ItemID heroItemId) {
  if (!heroItemId.IsValid()) return Status::Next;
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* missions = data != nullptr ? data->MissionsData() : nullptr;
  const auto* mission = missions != nullptr ? missions->GetMission(missionUid) : nullptr;
  if (mission == nullptr || mission->ParentChapter == nullptr) return Fail("no mission '" + missionUid + "'");
  ArvMeta::PlayerInventory* inventory = data->PlayerInventory();
  const auto* building = inventory != nullptr ? inventory->StoryMissions : nullptr;
  if (building == nullptr) return Fail("no story building for mission '" + missionUid + "'");
  WaitingSpinnerWindow::OpenSpinner();
  const auto* design = building->storyMissionsBuildingItemDescription;
  const auto* entry =
      design != nullptr ? ArvMeta::StoryMissionsBuildingExtensions::GetStoryMissionDescription(*design, missionUid) : nullptr;
  const int32_t power = entry != nullptr ? entry->RequiredPower() : 0;
  auto* service = inventory->ItemsService().Missions();
  if (!Client::Network::MetaProtocol::IsConnected() || service == nullptr) {
    // Nothing is sent: the spinner must not stay over the screen.
    WaitingSpinnerWindow::CloseSpinner();
    EndStepNow();
    return Status::Stop;
  }
  const std::vector<Shared::ArvMeta::Items::ItemID> heroes{heroItemId};
  std::weak_ptr<BaseTutorialStep*> self = _self;
  service->StartStoryMission(
      mission->ParentChapter->Uid, missionUid, heroes, building->ItemId,
      [self, heroes, missionUid, power] {
        Client::CoreLoop::CoreLoopData* now = Client::CoreLoop::CoreLoopData::Current();
        if (now != nullptr && now->TryStartMissionPvE) {
          now->TryStartMissionPvE(&heroes, nullptr, {}, std::string(), missionUid, power, nullptr);
          now->EnqueueLobbyStart([] {
            Client::Hooks::MetaWindows().OpenExclusive(WindowList::GlobalMapWindow);
            Client::Hooks::MetaWindows().OpenExclusive(WindowList::CampaignMissionWindow);
          });
        } else {
          Shared::Log::e("Tutorial: no battle start for mission '{0}'", missionUid);
        }
        WaitingSpinnerWindow::OpenSpinnerAndClose();
      },
      [self](NewProtocol::IRequestFail&) {
        WaitingSpinnerWindow::CloseSpinner();
        if (auto step = self.lock(); step && *step != nullptr) (*step)->EndStepNow();
      });
  return Status::Next;
}

TutorialRoutine BaseTutorialStep::BlockInput(bool blocked) {
  TutorialRoutine r;
  r.Do([blocked] { CustomEventSystem::SetInputTutorial(!blocked); });
  return r;
}

TutorialRoutine BaseTutorialStep::Statistics(bool on) {
  TutorialRoutine r;
  r.Do([this, on] { sendStatistics = on; });
  return r;
}

TutorialRoutine BaseTutorialStep::CloseBlockingWindow() {
  TutorialRoutine r;
  r.Do([] {
    if (ArvWindowManager* m = StepManager()) m->Close(WindowList::BlockingTutorialWindow, false);
  });
  return r;
}

void BaseTutorialStep::BlockingWindow(const UIElement* target, const std::string& misclickKey) {
  ArvWindowManager* m = StepManager();
  if (m == nullptr) return;
  auto* w = m->OpenExclusive<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
  if (w == nullptr) return;
  w->Init(target, misclickKey.empty() ? std::string() : HelperExtension::Localize(misclickKey));
  if (_configurableTutorial != nullptr) _configurableTutorial->OnBlockingWindow();
}

void BaseTutorialStep::BlockingWindow(float x, float y, float z, TutorialCamera camera, Vec2 size,
                                      const std::string& misclickKey) {
  ArvWindowManager* m = StepManager();
  if (m == nullptr) return;
  auto* w = m->OpenExclusive<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
  if (w == nullptr) return;
  w->Init(x, y, z, std::move(camera), size, misclickKey.empty() ? std::string() : HelperExtension::Localize(misclickKey));
  if (_configurableTutorial != nullptr) _configurableTutorial->OnBlockingWindow();
}

TutorialRoutine BaseTutorialStep::PointAt(int32_t windowId, std::string path, std::string misclickKey) {
  TutorialRoutine r;
  r.Then([this, windowId, path = std::move(path), misclickKey = std::move(misclickKey)] {
    ArvWindowManager* m = StepManager();
    ArvBaseWindow* w = m != nullptr ? m->SearchWindow(windowId) : nullptr;
    if (w == nullptr) return Fail("window " + std::to_string(windowId) + " is not open");
    UIElement* control = w->root().Find(path);
    if (control == nullptr) return Fail("window " + std::to_string(windowId) + " has no control '" + path + "'");
    BlockingWindow(control, misclickKey);
    return Status::Next;
  });
  return r;
}

TutorialRoutine BaseTutorialStep::GracefulReturnToMainManu() {
  TutorialRoutine r;
  r.Append(BlockInput(true)).WaitRealtime(_wait).Append(BlockInput(false));
  r.Then([this] {
    ArvWindowManager* m = StepManager();
    if (m == nullptr || m->FullscreenWindows() < 1) return Status::Break;
    if (m->OpenExclusive<ArvBaseWindow>(WindowList::MainMenuWindow) == nullptr) return Fail("no main menu window");
    return Status::Next;
  });
  r.Append(PointAt(WindowList::MainMenuWindow, "top/backButton", _config != nullptr ? _config->missclickOnBackToLobby : ""));
  r.WaitUntil([] {
    ArvWindowManager* m = StepManager();
    return m == nullptr || m->FullscreenWindows() < 1;
  });
  r.Append(CloseBlockingWindow());
  return r;
}

TutorialRoutine BaseTutorialStep::LobbyOpening(const std::vector<WindowIdWrapper>& waitWindows, bool guarded) {
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(BlockInput(false)).Append(WaitForLobby());
  r.Append(WaitForWindow(WindowList::LoadingWindow, false));
  if (guarded) r.Append(BlockInput(true));
  r.WaitRealtime(_waitLong);
  if (guarded) r.Append(BlockInput(false));
  r.Append(WaitForWindowsClose(waitWindows));
  return r;
}

}  // namespace Client::UI
