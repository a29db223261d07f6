/*
 * Keeps triggers by id, ticks them and drops the dead ones, with one flag, mEnumeration, that
 * makes Add and Remove refuse to change the map during a walk. Tick and Release raise and lower it
 * themselves; an Enumeration raises it in begin and lowers it once its iterator passes the last
 * trigger. The debug set applies a call to its triggers and stops at one without the debug
 * interface.
 */
#include "battle/trusted/world/TriggerSet.h"

#include <limits>

#include "log/Log.h"

namespace Shared::Battle::Trusted {

namespace {
constexpr int32_t InvalidTriggerId = std::numeric_limits<int32_t>::min();
}

// --- Enumeration -------------------------------------------------------------

TriggerSet::Enumeration::Enumeration(TriggerSet& set) : mSet(&set) {
  mTriggers.reserve(size_t(set.mTriggers.Count()));
  for (auto& [id, trigger] : set.mTriggers) mTriggers.push_back(trigger);
}

TriggerSet::Enumeration::Enumeration(Enumeration&& other) noexcept
    : mSet(other.mSet), mTriggers(std::move(other.mTriggers)), mStarted(other.mStarted) {
  // The source gives up the set, so its own End can no longer lower a flag that now belongs to the
  // new object.
  other.mSet = nullptr;
  other.mStarted = false;
}

TriggerSet::Enumeration::Iterator TriggerSet::Enumeration::begin() {
  // An empty list never reaches the increment that calls End, so the flag is not raised for it.
  if (mSet != nullptr && !mTriggers.empty()) {
    mStarted = true;
    mSet->mEnumeration = true;
  }
  return Iterator(this, 0);
}

void TriggerSet::Enumeration::End() {
  if (mStarted && mSet != nullptr) mSet->mEnumeration = false;
  mStarted = false;
  mSet = nullptr;
}

ITrigger* TriggerSet::Enumeration::Iterator::operator*() const { return mOwner->mTriggers[mIndex]; }

TriggerSet::Enumeration::Iterator& TriggerSet::Enumeration::Iterator::operator++() {
  ++mIndex;
  if (mIndex >= mOwner->mTriggers.size()) mOwner->End();
  return *this;
}

// --- TriggerSet --------------------------------------------------------------

bool TriggerSet::Add(ITrigger* trigger) {
  if (trigger == nullptr) return false;
  if (mEnumeration) {
    trigger->TriggerInfo("Try to add trigger while enumeration", true);
    return false;
  }
  return mTriggers.TryAdd(trigger->Id(), trigger);
}

bool TriggerSet::Remove(int32_t id) {
  if (id == InvalidTriggerId) return false;
  if (mEnumeration) {
    Log::e("Try to remove trigger while enumeration {0}", id);
    return false;
  }
  return mTriggers.Remove(id);
}

void TriggerSet::Tick() {
  mEnumeration = true;
  // A snapshot of the walk: nothing can join while the flag is up.
  for (auto& [id, trigger] : mTriggers) {
    trigger->Tick();
    if (trigger->IsDead()) {
      trigger->Release();
      // Dead triggers are released at once but leave the map after the walk: if 5 of 3, 5, 8 dies,
      // 8 is still ticked before 5 is removed.
      mListOfTriggersToRemove.push_back(id);
    }
  }
  mEnumeration = false;
  for (const int32_t id : mListOfTriggersToRemove) mTriggers.Remove(id);
  mListOfTriggersToRemove.clear();
}

void TriggerSet::Release() {
  // With the flag up, a trigger that calls Remove from its own Release is refused, and Clear then
  // empties the map in one go.
  mEnumeration = true;
  for (auto& [id, trigger] : mTriggers) trigger->Release();
  mTriggers.Clear();
  mEnumeration = false;
}

}  // namespace Shared::Battle::Trusted

namespace Shared::Battle::Trusted {

// --- TriggerDebugSet ---------------------------------------------------------

template <class Call>
bool TriggerDebugSet::ForEachDebugTrigger(Call call) {
  Walk walk(*this);
  for (auto& [id, trigger] : mTriggers) {
    auto* debug = dynamic_cast<IDebugTrigger*>(trigger);
    // Triggers visited before this one keep the effect of the call, so false can mean a partly
    // applied change. An empty set returns true.
    if (debug == nullptr) return false;
    call(*debug);
  }
  return true;
}

bool TriggerDebugSet::Subscribe(Common::PlayerRole role) {
  return ForEachDebugTrigger([role](IDebugTrigger& trigger) { trigger.SubscribePlayerRole(role); });
}

bool TriggerDebugSet::Unsubscribe(Common::PlayerRole role) {
  return ForEachDebugTrigger([role](IDebugTrigger& trigger) { trigger.UnsubscribePlayerRole(role); });
}

}  // namespace Shared::Battle::Trusted
