#pragma once

// A PvE mission's quests: goals worth stars that count the firings of the
// mission's scenario triggers. A quest is done when every done condition
// reached its count and has failed once any fail condition did; each
// counted firing reports the quest's progress to the client.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/scripts/ScenarioAction.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "core/storage/StorageFolder.h"

namespace Shared::Battle::Trusted {

class PVEQuest;
class ScenarioTrigger;

class PVEQuestTriggerCondition {
 public:
  explicit PVEQuestTriggerCondition(PVEQuest* quest) : mQuest(quest) {}

  const std::string& Name() const { return mName; }
  int32_t ID() const { return mID; }
  int32_t CheckCounter() const { return mCheckCounter; }
  int32_t Current() const { return mCurrent; }
  PVEQuest* Quest() const { return mQuest; }
  bool IsDoneCondition() const { return mIsDoneCondition; }
  bool IsComplete() const { return mCurrent >= mCheckCounter; }

  // Counts one firing, updates and reports the quest; whether the
  // condition is complete. A complete condition counts nothing more.
  bool TriggerActivated();
  // Counts as a reached done condition from now on.
  void ForceComplete();
  // "Name", "Id", "Count"; the trigger index is the quest's to read.
  void Deserialize(Shared::Storage::StorageFolder& from);
  void SetIsDoneCondition(bool value) { mIsDoneCondition = value; }

 private:
  std::string mName;
  int32_t mID = -1;
  int32_t mCheckCounter = 1;
  int32_t mCurrent = 0;
  PVEQuest* mQuest;
  bool mIsDoneCondition = false;
};

class PVEQuest {
 public:
  // Conditions by slot; a slot whose data was no folder stays empty.
  using ConditionArray = std::vector<std::unique_ptr<PVEQuestTriggerCondition>>;

  explicit PVEQuest(IPVEScenarioManager* manager) : mManager(manager) {}
  PVEQuest(const PVEQuest&) = delete;
  PVEQuest& operator=(const PVEQuest&) = delete;

  // The quest's keys and its conditions; each bound condition adds its
  // counter to the trigger at its index of `triggers`.
  void Deserialize(Shared::Storage::StorageFolder& from, const std::vector<std::unique_ptr<ScenarioTrigger>>& triggers);
  // Reports the initial progress.
  void StartInit() { ReportProgress(); }
  // The done and main conditions count as reached; the quest is done
  // unless it failed.
  void ForceDone();
  // A condition of this quest counted a firing.
  void UpdateState(const PVEQuestTriggerCondition& condition);
  // One QuestInfo through the manager, when there is a main condition and a manager.
  void ReportProgress();

  IPVEScenarioManager* Manager() const { return mManager; }
  const std::string& Name() const { return mName; }
  int32_t ID() const { return mID; }
  int32_t Stars() const { return mStars; }
  const std::string& ProgressMessage() const { return mProgressMessage; }
  PVEQuestTriggerCondition* MainCondition() const { return mMainCondition; }
  const std::optional<ConditionArray>& DoneConditions() const { return mDoneConditions; }
  const std::optional<ConditionArray>& FailConditions() const { return mFailConditions; }
  PVEQuestState State() const { return mState; }

 private:
  std::optional<ConditionArray> ReadConditions(Shared::Storage::StorageFolder& from, const char* folder, bool isDone,
                                               const std::vector<std::unique_ptr<ScenarioTrigger>>& triggers,
                                               int32_t mainConditionId);
  bool AllDoneConditionsComplete() const;

  IPVEScenarioManager* mManager;
  std::string mName;
  int32_t mID = 0;
  int32_t mStars = 0;
  std::string mProgressMessage;
  PVEQuestTriggerCondition* mMainCondition = nullptr;
  std::optional<ConditionArray> mDoneConditions;
  std::optional<ConditionArray> mFailConditions;
  PVEQuestState mState = PVEQuestState::InProgress;
};

// The action a quest adds to a trigger: each time the trigger fires, it
// counts one firing for its condition until that is complete, and
// completes in its first step.
class QuestCounterNotifier final : public ScenarioAction {
 public:
  explicit QuestCounterNotifier(PVEQuestTriggerCondition* condition);
  PVEQuestTriggerCondition* Condition() const { return mCondition; }

 protected:
  void OnTick(IServerWorld& world) override;

 private:
  bool mNeedComplete = false;
  PVEQuestTriggerCondition* mCondition;
};

}  // namespace Shared::Battle::Trusted
