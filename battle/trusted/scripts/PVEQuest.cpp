/*
 * Ties a quest's conditions to scenario triggers and turns trigger firings into quest state.
 * Deserialize hangs a QuestCounterNotifier on the trigger each condition names; when that trigger
 * runs its actions, the notifier calls TriggerActivated, which counts, lets the quest update its
 * state and then report. Triggers must already stand in the list, because conditions bind to them
 * by index. The notifiers hold plain pointers to conditions the quest owns, so the quest must live
 * as long as those triggers tick.
 */
#include "battle/trusted/scripts/PVEQuest.h"

#include <exception>
#include <string>

#include "battle/trusted/scripts/ScenarioTrigger.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Shared::Storage::StorageFolder;

// --- Conditions ----------------------------------------------------------------------

void PVEQuestTriggerCondition::Deserialize(StorageFolder& from) {
  mName = from.GetItemAsString("Name", "Untitled Quest");
  mID = from.GetItemAsInt("Id", -1);
  mCheckCounter = from.GetItemAsInt("Count", 1);
}

// The order matters: the count rises first so that UpdateState sees it, and the state changes
// before the report carries it. With a Count of 3, the third firing makes mCurrent 3, may finish
// the quest, and returns true.
bool PVEQuestTriggerCondition::TriggerActivated() {
  if (IsComplete()) return true;
  ++mCurrent;
  mQuest->UpdateState(*this);
  mQuest->ReportProgress();
  return IsComplete();
}

// Turning the condition into a done condition makes a later UpdateState take the done branch, even
// for one read from the "Fail" folder.
void PVEQuestTriggerCondition::ForceComplete() {
  mIsDoneCondition = true;
  mCurrent = mCheckCounter;
}

// --- Quest ---------------------------------------------------------------------------

void PVEQuest::Deserialize(StorageFolder& from, const std::vector<std::unique_ptr<ScenarioTrigger>>& triggers) {
  mName = from.GetItemAsString("Name");
  mID = from.GetItemAsInt("ID");
  mStars = from.GetItemAsInt("Stars");
  mProgressMessage = from.GetItemAsString("ProgressMessage");
  const int32_t mainConditionId = from.GetItemAsInt("MainCondID", -1);
  mDoneConditions = ReadConditions(from, "Done", true, triggers, mainConditionId);
  mFailConditions = ReadConditions(from, "Fail", false, triggers, mainConditionId);
}

std::optional<PVEQuest::ConditionArray> PVEQuest::ReadConditions(
    StorageFolder& from, const char* folder, bool isDone, const std::vector<std::unique_ptr<ScenarioTrigger>>& triggers,
    int32_t mainConditionId) {
  std::shared_ptr<StorageFolder> items = from.GetFolder(folder);
  // An absent or empty folder gives nullopt, which AllDoneConditionsComplete takes as nothing left
  // to reach.
  if (items == nullptr || items->Count() == 0) return std::nullopt;
  // The slots are sized up front so that they match the folder's indices; skipped items stay null,
  // and loops over the array must test for that.
  ConditionArray conditions(size_t(items->Count()));
  for (int32_t i = 0; i < items->Count(); ++i) {
    auto* item = dynamic_cast<StorageFolder*>(items->GetItem(i).get());
    if (item == nullptr) {
      Log::e("Quest {0}: condition {1} of {2} is no folder: left empty", mName, i, folder);
      continue;
    }
    auto condition = std::make_unique<PVEQuestTriggerCondition>(this);
    int32_t triggerIndex = -1;
    // Read whole before it is bound to a trigger: a value of the wrong form
    // leaves the slot empty and binds nothing.
    try {
      condition->Deserialize(*item);
      triggerIndex = item->GetItemAsInt("TriggerId", -1);
    } catch (const std::exception& e) {
      Log::e("Quest {0}: condition {1} of {2} is unreadable: {3}", mName, i, folder, std::string(e.what()));
      continue;
    }
    if (triggerIndex >= 0 && triggerIndex < int32_t(triggers.size()) && triggers[size_t(triggerIndex)] != nullptr) {
      // The notifier keeps this raw pointer and copies the name, so the condition must be read by
      // now. Moving the unique_ptr into its slot later does not change the address.
      triggers[size_t(triggerIndex)]->addQuestCounterNotifier(condition.get());
      condition->SetIsDoneCondition(isDone);
    } else {
      Log::e("Invalid trigger Id: {0}", triggerIndex);
    }
    // With duplicate IDs the last match wins, and fail conditions are read after done ones.
    if (condition->ID() == mainConditionId) mMainCondition = condition.get();
    conditions[size_t(i)] = std::move(condition);
  }
  return conditions;
}

bool PVEQuest::AllDoneConditionsComplete() const {
  if (!mDoneConditions) return true;
  for (const auto& condition : *mDoneConditions) {
    if (condition != nullptr && !condition->IsComplete()) return false;
  }
  return true;
}

void PVEQuest::UpdateState(const PVEQuestTriggerCondition& condition) {
  if (!condition.IsComplete()) return;
  if (condition.IsDoneCondition()) {
    // Done is reached only from InProgress, so a failed quest stays failed, while a fail condition
    // can still overturn Done.
    if (mState == PVEQuestState::InProgress && AllDoneConditionsComplete()) mState = PVEQuestState::Done;
  } else {
    mState = PVEQuestState::Fail;
  }
}

void PVEQuest::ReportProgress() {
  if (mMainCondition == nullptr || mManager == nullptr) return;
  auto info = std::make_unique<QuestInfo>();
  info->ID = mID;
  info->State = mState;
  info->Stars = mStars;
  info->ProgressInfo = mProgressMessage;
  info->CurrValue = mMainCondition->Current();
  info->MaxValue = mMainCondition->CheckCounter();
  mManager->SendPVEEvent(std::move(info));
}

void PVEQuest::ForceDone() {
  if (mDoneConditions) {
    for (auto& condition : *mDoneConditions) {
      if (condition != nullptr) condition->ForceComplete();
    }
  }
  if (mMainCondition == nullptr) return;
  mMainCondition->ForceComplete();
  // One call is enough, as the counts of the done conditions are already full.
  UpdateState(*mMainCondition);
  ReportProgress();
  Log::d("QUEST {0} FORCE DONE {1}", mName, mMainCondition->IsDoneCondition());
}

// --- Quest counter -----------------------------------------------------------------------

QuestCounterNotifier::QuestCounterNotifier(PVEQuestTriggerCondition* condition) : mCondition(condition) {
  mTypeID = PVEActionType::QuestCounterNotificator;
  mName = condition->Name();
}

void QuestCounterNotifier::OnTick(IServerWorld&) {
  // Once true, the flag keeps later firings from reaching the condition.
  if (!mNeedComplete) mNeedComplete = mCondition->TriggerActivated();
  Complete();
}

// The trigger side of a quest counter: kept here beside the counter it builds.
void ScenarioTrigger::addQuestCounterNotifier(PVEQuestTriggerCondition* condition) {
  auto notifier = std::make_unique<QuestCounterNotifier>(condition);
  notifier->SetOwner(this);
  notifier->SetDebug(mDebug);
  // Without this handler the notifier's Complete would not reach the trigger's OnActionComplete.
  notifier->AddCompleteHandler(this);
  if (!_actions) _actions.emplace();
  _actions->push_back(std::move(notifier));
  ++_actionsToCompleteCount;
  if (mCurrentState == State::Inactive) {
    mCurrentState = State::InProgress;
    AddDebugChange("{0}{1}: activated", mHierarchyPath, mName);
  }
}

}  // namespace Shared::Battle::Trusted
