#pragma once

// The tutorial runner: one entry per tutorial configuration description of
// the item database, in ascending order; after every inventory update (and
// at creation and each step's end) it marks the entries the server lists or
// whose finish requirements hold as completed and starts the first whose
// start requirements hold. A running step blocks input and is reported to
// the statistics; a completed one is sent to the meta server once
// (TutorialCompleted) unless the account lists it. Nothing is kept in the
// preferences: completion lives in memory and on the server.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/tutorial/BaseTutorialStep.h"
#include "client/app/inventory/PlayerInventory.h"
#include "core/Event.h"
#include "meta/items/ConfigDescriptions.h"

namespace Client::UI {

class UILoopWindows;

struct TutorialConfigEntry {
  const Shared::CommonData::Yal::TutorialConfigDescription* desc = nullptr;
  std::unique_ptr<BaseTutorialStep> tutorialStep;
  bool isCompleted = false;
  // A step that failed for want of a control, window or item: left alone
  // for the rest of the run.
  bool isSetAside = false;
};

class ConfigurableTutorial final : public IUIUpdate {
 public:
  static constexpr const char* TUTORIAL_CONFIG_BUNDLE = "Assets/_DATA/Common/GeneralTutorialConfig.asset";

  // Where step assets and the shared settings are read from: the asset's
  // text by its name, or none.
  using AssetSource = std::function<std::optional<std::string>(const std::string& assetName)>;
  static void SetAssetSource(AssetSource source);
  // The folder of content/tutorial/: an asset "A/B/Name.asset" is
  // "<folder>/Name.xml".
  static AssetSource FolderSource(const std::string& folder);

  // Fills the loop's and the screens' tutorial hooks (running, create and
  // sync, destroy) with this runner's static operations.
  static void InstallHooks(UILoopWindows& loopWindows);

  static bool IsRunning();
  static Shared::Event<bool>& TutorStateWasChanged();
  static ConfigurableTutorial* Instance();
  static void TryCreate();
  static void TryToDestroyTutorial();

  ~ConfigurableTutorial() override;

  void TrySyncWithServer();
  void EndStep(TutorialConfigEntry* entry);
  void ForceEndCurrentStep();
  void OnBlockingWindow();
  // A step that cannot go on: one error line, the entry set aside, the next
  // step chosen.
  void FailStep(TutorialConfigEntry* entry, const std::string& reason);
  void IndexAdd();
  void IndexUp();
  void IndexRemove();
  std::string IndexInline() const;

  const std::vector<std::unique_ptr<TutorialConfigEntry>>& Steps() const { return _steps; }
  const TutorialConfigEntry* CurrentEntry() const { return _currentEntry; }
  const GeneralTutorialConfig& Config() const { return _config; }
  void UIUpdate() override;

 private:
  ConfigurableTutorial();
  void ProcessTutorialConfig();
  void StartStep(TutorialConfigEntry* entry);
  void ResetExecution();
  bool IsServerFinished(int16_t id) const;
  void TrySendToServer(int16_t id);
  void InventoryWasUpdated();
  void OnWindowStackChange(ArvBaseWindow* window, bool opened);
  void Send(const std::string& text);
  std::string IdText(const TutorialConfigEntry& entry) const;

  GeneralTutorialConfig _config;
  std::vector<std::unique_ptr<TutorialConfigEntry>> _steps;
  bool _isExecutingStep = false;
  TutorialConfigEntry* _currentEntry = nullptr;
  std::vector<int32_t> _tutorialIndexes;
  std::unique_ptr<TutorialRoutine> mRoutine;
  // Routines stopped while they ran: freed after the frame's run.
  std::vector<std::unique_ptr<TutorialRoutine>> mStopped;
  int32_t mRunning = 0;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mInventorySubscription = 0;
  void* mInventory = nullptr;
  Shared::Event<ArvBaseWindow*, bool>::Subscription mWindowsSubscription = 0;
  void* mManager = nullptr;
};

}  // namespace Client::UI
