/*
 * Keeps one tutorial runner alive and drives its steps from inventory updates, window events and
 * the frame update. Creation loads and sorts the entries; ProcessTutorialConfig then picks one to
 * run, StartStep launches its routine, and EndStep or FailStep clears the run through
 * ResetExecution and picks again. Because a routine can end its own step while it is being run,
 * mRunning counts the nested runs and mStopped keeps stopped routines alive until that count is
 * back to zero. _isExecutingStep and _currentEntry are set and cleared together and gate nearly
 * every entry point.
 */
#include "client/ui/tutorial/ConfigurableTutorial.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/inventory/SubServices.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/UILoopWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "log/Log.h"

namespace Client::UI {

namespace {

std::unique_ptr<ConfigurableTutorial>& Holder() {
  static std::unique_ptr<ConfigurableTutorial> instance;
  return instance;
}

ConfigurableTutorial::AssetSource& Source() {
  static ConfigurableTutorial::AssetSource source;
  return source;
}

ArvMeta::PlayerInventory* RunnerInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// A null or empty list holds; so does one whose every requirement holds.
bool Holds(const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement>& list) {
  return ArvMeta::RequirementsExtensions::Check(&list, nullptr, false);
}

// Windows left out of the window-opening statistics. The blocking window has its own line, sent by
// OnBlockingWindow.
bool IsQuietWindow(int32_t id) {
  return id == WindowList::WaitingSpinnerWindow || id == WindowList::PlayerBaseWindow ||
         id == WindowList::InfoPanelWindow || id == WindowList::BlockingTutorialWindow || id == WindowList::Tooltip;
}

}  // namespace

// The constructor alone reads the source, so a change takes effect when the next runner is
// created.
void ConfigurableTutorial::SetAssetSource(AssetSource source) { Source() = std::move(source); }

// Only the last path part without its final extension counts: "A/B/Name.v2.asset" reads
// "<folder>/Name.v2.xml". Two assets with the same file name in different directories therefore
// share one file.
ConfigurableTutorial::AssetSource ConfigurableTutorial::FolderSource(const std::string& folder) {
  return [folder](const std::string& assetName) -> std::optional<std::string> {
    std::string stem = assetName;
    const size_t slash = stem.find_last_of('/');
    if (slash != std::string::npos) stem = stem.substr(slash + 1);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem = stem.substr(0, dot);
    // Names stay inside the folder.
    if (stem.empty() || stem.find("..") != std::string::npos || stem.find('\\') != std::string::npos) {
      return std::nullopt;
    }
    std::ifstream in(folder + "/" + stem + ".xml", std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
}

void ConfigurableTutorial::InstallHooks(UILoopWindows& loopWindows) {
  loopWindows.hooks.isTutorialRunning = [] { return IsRunning(); };
  loopWindows.hooks.destroyTutorial = [] { TryToDestroyTutorial(); };
  loopWindows.hooks.createAndSyncTutorial = [] {
    TryCreate();
    if (ConfigurableTutorial* t = Instance()) t->TrySyncWithServer();
  };
  UIWindowStack::Instance().tutorialRunning = [] { return IsRunning(); };
}

// False between steps as well as when no runner exists.
bool ConfigurableTutorial::IsRunning() { return Holder() != nullptr && Holder()->_isExecutingStep; }

Shared::Event<bool>& ConfigurableTutorial::TutorStateWasChanged() {
  static Shared::Event<bool> event;
  return event;
}

ConfigurableTutorial* ConfigurableTutorial::Instance() { return Holder().get(); }

// The scan runs here and not in the constructor, so that a step started by it already finds the
// runner through Instance() and IsRunning(). With a runner in place the call is just another scan.
void ConfigurableTutorial::TryCreate() {
  if (Holder() == nullptr) Holder().reset(new ConfigurableTutorial());
  Holder()->ProcessTutorialConfig();
}

// Execution is reset while the holder still owns the runner: input is given back and listeners get
// their "false" before the object goes.
void ConfigurableTutorial::TryToDestroyTutorial() {
  if (Holder() == nullptr) return;
  Holder()->ResetExecution();
  Holder().reset();
}

ConfigurableTutorial::ConfigurableTutorial() {
  TutorialAssets::RegisterSteps();
  const AssetSource& source = Source();
  // Without a source of assets (a run with no tutorial) the runner has no
  // steps and says nothing.
  if (!source) return;
  std::optional<std::string> config = source(TUTORIAL_CONFIG_BUNDLE);
  // A missing settings asset leaves the misclick texts empty but does not stop the steps from
  // loading.
  if (!config) {
    Shared::Log::e("ConfigurableTutorial: no asset '{0}'", TUTORIAL_CONFIG_BUNDLE);
  } else {
    TutorialAssets::LoadConfig(*config, TUTORIAL_CONFIG_BUNDLE, _config);
  }
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (db != nullptr) {
    for (const auto& [id, desc] : db->TutorialConfig) {
      if (desc == nullptr) continue;
      std::optional<std::string> text = source(desc->configAsset);
      if (!text) {
        Shared::Log::e("ConfigurableTutorial: step {0}: no asset '{1}'", id, desc->configAsset);
        continue;
      }
      std::unique_ptr<BaseTutorialStep> step = TutorialAssets::LoadStep(*text, desc->configAsset);
      if (step == nullptr) continue;
      auto entry = std::make_unique<TutorialConfigEntry>();
      entry->desc = desc;
      entry->tutorialStep = std::move(step);
      // The step keeps raw pointers to its entry and to _config. Entries live on the heap, so
      // growing or sorting _steps moves only the owning pointers and these stay valid.
      entry->tutorialStep->Initialize(this, entry.get(), &_config);
      _steps.push_back(std::move(entry));
    }
  }
  // Entries of equal order keep the sequence in which the database listed them.
  std::stable_sort(_steps.begin(), _steps.end(),
                   [](const auto& a, const auto& b) { return a->desc->order < b->desc->order; });
  if (ArvMeta::PlayerInventory* inventory = RunnerInventory()) {
    mInventory = inventory;
    mInventorySubscription =
        inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>&) { InventoryWasUpdated(); });
  }
  if (ArvWindowManager* m = ArvWindowManager::Instance()) {
    mManager = m;
    mWindowsSubscription = m->OnWindowStackChange.Add([this](ArvBaseWindow* w, bool opened) { OnWindowStackChange(w, opened); });
  }
  UIUpdater::Add(this);
}

// The current inventory and window manager may no longer be the ones subscribed to. The stored
// pointers are only compared, never dereferenced, so an id is removed only from the object that
// issued it.
ConfigurableTutorial::~ConfigurableTutorial() {
  UIUpdater::Remove(this);
  if (mInventory != nullptr && mInventory == RunnerInventory()) RunnerInventory()->InventoryWasUpdated.Remove(mInventorySubscription);
  if (mManager != nullptr && mManager == ArvWindowManager::Instance()) {
    ArvWindowManager::Instance()->OnWindowStackChange.Remove(mWindowsSubscription);
  }
}

void ConfigurableTutorial::UIUpdate() {
  if (mRoutine != nullptr && mRunning == 0) {
    ++mRunning;
    // Run may end the step and put another routine in mRoutine. The one being run then sits in
    // mStopped, which is cleared only after the count drops to zero.
    mRoutine->Run();
    --mRunning;
  }
  if (mRunning == 0) mStopped.clear();
}

std::string ConfigurableTutorial::IdText(const TutorialConfigEntry& entry) const { return std::to_string(entry.desc->Id); }

void ConfigurableTutorial::Send(const std::string& text) { Client::Hooks::CommonStatistic().AddTolvaneTutorialStep(text); }

// Does nothing while a step runs, so at most one is active. Set-aside and completed entries are
// passed over; with entry 1 completed, 2 not yet startable and 3 startable, 3 starts.
void ConfigurableTutorial::ProcessTutorialConfig() {
  if (_isExecutingStep) return;
  for (const auto& e : _steps) {
    TutorialConfigEntry* entry = e.get();
    if (entry->isCompleted || entry->isSetAside) continue;
    if (IsServerFinished(entry->desc->Id)) {
      entry->isCompleted = true;
      continue;
    }
    // An empty list counts as holding, so without this check such an entry would start at once.
    // For the same reason an empty finish list is not taken below as proof of completion.
    if (entry->desc->startRequirements.empty()) continue;
    if (!entry->desc->finishRequirements.empty() && Holds(entry->desc->finishRequirements)) {
      entry->isCompleted = true;
      continue;
    }
    if (Holds(entry->desc->startRequirements)) {
      StartStep(entry);
      return;
    }
  }
}

// The state is set before the event fires, so listeners already see a running tutorial. The
// routine gets its first run here instead of waiting for the next frame; if that run ends the
// step, the next StartStep nests inside this one and mRunning reaches 2.
void ConfigurableTutorial::StartStep(TutorialConfigEntry* entry) {
  _currentEntry = entry;
  _isExecutingStep = true;
  CustomEventSystem::SetInputTutorial(false);
  TutorStateWasChanged().Invoke(true);
  IndexAdd();
  Send("STEP_" + IdText(*entry) + "_STARTED");
  mRoutine = std::make_unique<TutorialRoutine>(entry->tutorialStep->Execute());
  TutorialRoutine* routine = mRoutine.get();
  ++mRunning;
  routine->Run();
  --mRunning;
  if (mRunning == 0) mStopped.clear();
}

void ConfigurableTutorial::EndStep(TutorialConfigEntry* entry) {
  if (entry == nullptr || !_isExecutingStep) return;
  // An empty finish list completes the step here. When the requirements do not hold, the entry
  // stays open and the scan below may start it again.
  if (entry->isCompleted || Holds(entry->desc->finishRequirements)) {
    entry->isCompleted = true;
    Send("STEP_" + IdText(*entry) + "_FINISHED");
    TrySendToServer(entry->desc->Id);
  }
  ResetExecution();
  ProcessTutorialConfig();
}

void ConfigurableTutorial::FailStep(TutorialConfigEntry* entry, const std::string& reason) {
  if (entry == nullptr) return;
  Shared::Log::e("Tutorial step {0} ({1}) set aside: {2}", entry->desc->Id, entry->desc->configAsset, reason);
  // Marked before the rescan, which would otherwise choose the same entry again. A failure
  // reported for a step that is no longer current only sets this mark.
  entry->isSetAside = true;
  if (!_isExecutingStep || entry != _currentEntry) return;
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::BlockingTutorialWindow, false);
  ResetExecution();
  ProcessTutorialConfig();
}

void ConfigurableTutorial::ForceEndCurrentStep() {
  TutorialConfigEntry* entry = _currentEntry;
  if (entry == nullptr) return;
  if (ArvWindowManager* m = ArvWindowManager::Instance()) {
    m->Close(WindowList::BlockingTutorialWindow, false);
    m->Close(WindowList::IngameDialog, false);
  }
  // Set first so that EndStep completes the entry whatever its finish requirements say. Step 7
  // thus reports STEP_7_FINISHED_FORCE and then STEP_7_FINISHED.
  entry->isCompleted = true;
  Send("STEP_" + IdText(*entry) + "_FINISHED_FORCE");
  EndStep(entry);
}

void ConfigurableTutorial::ResetExecution() {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::BlockingTutorialSkipWindow, false);
  CustomEventSystem::SetInputTutorial(true);
  // This may be called from inside the routine itself, so it is stopped and parked, not destroyed;
  // it is freed just below only when nothing is running.
  if (mRoutine != nullptr) {
    mRoutine->Stop();
    mStopped.push_back(std::move(mRoutine));
  }
  if (mRunning == 0) mStopped.clear();
  _isExecutingStep = false;
  _currentEntry = nullptr;
  _tutorialIndexes.clear();
  // Fired last, when IsRunning() is already false for the listeners.
  TutorStateWasChanged().Invoke(false);
}

// Without an inventory or account item the answer is "not finished".
bool ConfigurableTutorial::IsServerFinished(int16_t id) const {
  ArvMeta::PlayerInventory* inventory = RunnerInventory();
  if (inventory == nullptr || inventory->AccountClientItem == nullptr) return false;
  const std::vector<int16_t>& done = inventory->AccountClientItem->CompletedTutorialStages;
  return std::find(done.begin(), done.end(), id) != done.end();
}

// With no inventory or account service the completion is not sent, but isCompleted remains and
// TrySyncWithServer can send it later.
void ConfigurableTutorial::TrySendToServer(int16_t id) {
  if (IsServerFinished(id)) return;
  ArvMeta::PlayerInventory* inventory = RunnerInventory();
  if (inventory == nullptr || inventory->ItemsService().Accounts() == nullptr) return;
  inventory->ItemsService().Accounts()->CompleteTutorialStage(id);
}

void ConfigurableTutorial::TrySyncWithServer() {
  for (const auto& e : _steps) {
    if (e->isCompleted) TrySendToServer(e->desc->Id);
  }
}

void ConfigurableTutorial::InventoryWasUpdated() { ProcessTutorialConfig(); }

// Shares its counter with OnWindowStackChange: in step 7 a first blocking window gives
// STEP_7_1_SetBlockingWindow, and a window opened next is numbered 2. For a skippable step, a skip
// window already open only has its timer restarted.
void ConfigurableTutorial::OnBlockingWindow() {
  if (_currentEntry == nullptr) return;
  IndexUp();
  Send("STEP_" + IdText(*_currentEntry) + IndexInline() + "_SetBlockingWindow");
  if (!_currentEntry->tutorialStep->skippable) return;
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  if (auto* skip = m->SearchWindow<BlockingTutorialSkipWindow>(WindowList::BlockingTutorialSkipWindow)) {
    skip->ResetTimer();
  } else {
    m->Open(WindowList::BlockingTutorialSkipWindow);
  }
}

void ConfigurableTutorial::OnWindowStackChange(ArvBaseWindow* window, bool opened) {
  if (!_isExecutingStep || !opened || _currentEntry == nullptr || window == nullptr) return;
  if (!_currentEntry->tutorialStep->sendStatistics) return;
  if (window->settings == nullptr || IsQuietWindow(window->settings->id)) return;
  IndexUp();
  Send("STEP_" + IdText(*_currentEntry) + IndexInline() + "_" + std::string(WindowList::NameOf(window->settings->id)) + "_OPEN");
}

// Opens a nested numbering level. A parent still at 0 becomes 1 first: [0] turns into [1, 0], and
// the next IndexUp gives "_1_1".
void ConfigurableTutorial::IndexAdd() {
  if (!_tutorialIndexes.empty() && _tutorialIndexes.back() == 0) _tutorialIndexes.back() = 1;
  _tutorialIndexes.push_back(0);
}

void ConfigurableTutorial::IndexUp() {
  if (!_tutorialIndexes.empty()) ++_tutorialIndexes.back();
}

void ConfigurableTutorial::IndexRemove() {
  if (!_tutorialIndexes.empty()) _tutorialIndexes.pop_back();
}

// [2, 1] gives "_2_1"; no levels give an empty text.
std::string ConfigurableTutorial::IndexInline() const {
  std::string s;
  for (int32_t v : _tutorialIndexes) s += "_" + std::to_string(v);
  return s;
}

}  // namespace Client::UI
