/*
 * Runs a graph of named slot signals in which firing one calls its action and then fires each
 * connected slot in turn, depth first. A connection is stored twice, in the sender's outgoing list
 * and the receiver's incoming list, and connecting or disconnecting updates both. The unit holds
 * the signals and counts the live ones. Destroy only cuts a signal's connections and marks it
 * invalid; Cleanup later releases it or, for a default signal, keeps it for the next Activate.
 */
#include "battle/common/slots/SlotSignals.h"

#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

namespace {
// Depth of the firing running on this thread.
thread_local int32_t tFiringDepth = 0;
}  // namespace

void SlotSignalData::InitConstruct(SlotSignalUnit* owner, std::string name, SlotAction action, bool oneTimeMode,
                                   bool isDefault) {
  mOwner = owner;
  mName = std::move(name);
  mAction = action;
  mOneTimeMode = oneTimeMode;
  mIsDefault = isDefault;
  // The id is the signal's position in the owner's list at this moment: 0 for the first one
  // registered, -1 without an owner.
  mId = owner != nullptr ? owner->Register(this) : -1;
  mIsValid = true;
}

void SlotSignalData::Invoke() {
  if (mIsValid) EntryPoint(this);
}

// The object called is the receiver and the argument is the sender: after a.Connect(b), firing b
// fires a. The cast yields null for a null pointer or another kind of signal, and both end in
// false.
bool SlotSignalData::Connect(Common::Signal* signal) {
  auto* data = dynamic_cast<SlotSignalData*>(signal);
  if (!mIsValid || data == nullptr || !data->mIsValid) return false;
  DoConnect(this, data);
  return true;
}

bool SlotSignalData::Disconnect(Common::Signal* signal) {
  auto* data = dynamic_cast<SlotSignalData*>(signal);
  if (!mIsValid || data == nullptr || !data->mIsValid) return false;
  DoDisconnect(this, data);
  return true;
}

bool SlotSignalData::ConnectIfRequired(ID<IFatAlgorithmSData>, SlotSignalUnit*) { return false; }

SlotSignalData::Connections* SlotSignalData::CreateConnectionsContainer() {
  return Shared::ObjectPool<Connections>::Allocate();
}

// Lists are created on first use, so a null list simply means no connections. Both sides must be
// written, because either end may be the one that is destroyed first.
void SlotSignalData::DoConnect(SlotSignalData* slot, SlotSignalData* signal) {
  if (slot->mIncomingConnections == nullptr) slot->mIncomingConnections = slot->CreateConnectionsContainer();
  if (signal->mOutgoingConnections == nullptr) signal->mOutgoingConnections = signal->CreateConnectionsContainer();
  slot->mIncomingConnections->Add(signal);
  signal->mOutgoingConnections->Add(slot);
}

bool SlotSignalData::DoDisconnect(SlotSignalData* slot, SlotSignalData* signal) {
  // Both removals are stored before they are combined. Calling them inside the final "or" would
  // skip the second one whenever the first succeeded and leave half a connection behind.
  const bool incoming = slot->mIncomingConnections != nullptr && slot->mIncomingConnections->Remove(signal);
  const bool outgoing = signal->mOutgoingConnections != nullptr && signal->mOutgoingConnections->Remove(slot);
  DBG::Diagnostics::Assert(incoming == outgoing, "Slot signal connection lists disagree");
  return incoming || outgoing;
}

void SlotSignalData::DisconnectIncommings() {
  if (!mIsValid || mIncomingConnections == nullptr) return;
  while (mIncomingConnections->Count() > 0) {
    // Taken from the end because DoDisconnect shrinks this same list, which would upset a forward
    // walk.
    SlotSignalData* signal = mIncomingConnections->Item(mIncomingConnections->Count() - 1);
    const bool removed = DoDisconnect(this, signal);
    DBG::Diagnostics::Assert(removed, "Slot signal incoming connection not removed");
    // A disagreeing pair must not keep the loop going.
    if (!removed) mIncomingConnections->RemoveAt(mIncomingConnections->Count() - 1);
  }
  mIncomingConnections->Release();
  mIncomingConnections = nullptr;
}

void SlotSignalData::DisconnectOutgoings() {
  if (!mIsValid || mOutgoingConnections == nullptr) return;
  while (mOutgoingConnections->Count() > 0) {
    SlotSignalData* slot = mOutgoingConnections->Item(mOutgoingConnections->Count() - 1);
    const bool removed = DoDisconnect(slot, this);
    DBG::Diagnostics::Assert(removed, "Slot signal outgoing connection not removed");
    if (!removed) mOutgoingConnections->RemoveAt(mOutgoingConnections->Count() - 1);
  }
  mOutgoingConnections->Release();
  mOutgoingConnections = nullptr;
}

// Connections go first, since both disconnect methods do nothing once mIsValid is false. A second
// call returns false before reaching the owner, so one signal is not counted out twice.
bool SlotSignalData::Destroy() {
  if (!mIsValid) return false;
  DisconnectIncommings();
  DisconnectOutgoings();
  if (mOwner != nullptr) mOwner->SlotSignalDestroyed();
  mIsValid = false;
  return true;
}

void SlotSignalData::EntryPoint(SlotSignalData* sender) {
  if (!mIsValid) return;
  // Tested before the counter is raised, so this early return needs no matching decrement. The
  // depth covers nested firings of all signals on the thread, not of this one alone.
  if (tFiringDepth >= MAX_FIRING_DEPTH) {
    Log::e("Slot signal {0} fired {1} levels deep: the signal graph has a cycle, the firing stops", mName,
           tFiringDepth);
    return;
  }
  ++tFiringDepth;
  // Cut before the action runs: if the action makes the sender fire again, that new firing no
  // longer finds this slot in the sender's list.
  if (mOneTimeMode) DisconnectIncommings();
  mAction.Invoke(this, sender);
  if (HasOutgoingConnections()) {
    // Connections made or removed while firing do not change this firing.
    Shared::List<SlotSignalData*>* copy = Shared::Lists<SlotSignalData*>::Allocate();
    // Copied after the action, so connections that the action itself adds or removes on this
    // signal do count. A slot destroyed by an earlier one in the loop stays in the copy, and its
    // own validity test ends the call.
    copy->assign(mOutgoingConnections->begin(), mOutgoingConnections->end());
    for (SlotSignalData* slot : *copy) slot->EntryPoint(this);
    Shared::Lists<SlotSignalData*>::Free(copy);
  }
  // Has to wait until the slots have fired, because Destroy also cuts the outgoing connections.
  if (mOneTimeMode) Destroy();
  --tFiringDepth;
}

// Releases the lists without telling the other ends, so Destroy must have run first; otherwise
// connected signals would keep pointers to this object. Cleanup calls them in that order.
void SlotSignalData::Collect() {
  mOwner = nullptr;
  mName.clear();
  mAction = SlotAction::Void();
  if (mOutgoingConnections != nullptr) mOutgoingConnections->Release();
  if (mIncomingConnections != nullptr) mIncomingConnections->Release();
  mOutgoingConnections = nullptr;
  mIncomingConnections = nullptr;
  mId = -1;
  mOneTimeMode = false;
  mIsValid = false;
  mIsDefault = false;
}

// --- SlotSignalUnit -------------------------------------------------------------------

int32_t SlotSignalUnit::Register(SlotSignalData* data) {
  mSlotSignals.push_back(data);
  ++mAcitveSlotSingals;
  return int32_t(mSlotSignals.size()) - 1;
}

void SlotSignalUnit::SlotSignalDestroyed() {
  --mAcitveSlotSingals;
  if (mAcitveSlotSingals < 0) {
    DBG::Diagnostics::Assert(false, "Too many destroy calls");
  }
}

void SlotSignalUnit::Cleanup() {
  // The two lists trade places and neither gives up its capacity, so a unit
  // cleaned up at every algorithm's end allocates nothing once warm.
  mKeptSignals.clear();
  for (SlotSignalData* signal : mSlotSignals) {
    signal->Destroy();
    // Default signals stay in the list but are invalid until Activate. From default A, plain B and
    // default C, the unit keeps A and C in that order and releases B.
    if (signal->IsDefault()) {
      mKeptSignals.push_back(signal);
    } else {
      signal->Release();
    }
  }
  mSlotSignals.swap(mKeptSignals);
  mKeptSignals.clear();
}

void SlotSignalUnit::Activate() {
  for (SlotSignalData* signal : mSlotSignals) signal->Activate();
  // Set from the list size, not added up, so that later Destroy calls count down from the number
  // of signals just activated.
  mAcitveSlotSingals = int32_t(mSlotSignals.size());
}

SlotSignalData* SlotSignalUnit::FindSlotSignal(const std::string& slotSignalName, int32_t& id) const {
  for (size_t i = 0; i < mSlotSignals.size(); ++i) {
    SlotSignalData* signal = mSlotSignals[i];
    // Skips destroyed signals that are still in the list, so of several with one name the first
    // valid one is found.
    if (signal->IsValid() && signal->Name() == slotSignalName) {
      id = int32_t(i);
      return signal;
    }
  }
  id = -1;
  return nullptr;
}

int32_t SlotSignalUnit::FindSlotSignalID(const std::string& slotSignalName) const {
  int32_t id = -1;
  FindSlotSignal(slotSignalName, id);
  return id;
}

void SlotSignalUnit::DisconnectOutgoings() {
  for (SlotSignalData* signal : mSlotSignals) signal->DisconnectOutgoings();
}

bool SlotSignalUnit::HasIncomingConnections() const {
  for (const SlotSignalData* signal : mSlotSignals) {
    if (signal->IsValid() && signal->HasIncomingConnections()) return true;
  }
  return false;
}

bool SlotSignalUnit::HasOutgoingConnections() const {
  for (const SlotSignalData* signal : mSlotSignals) {
    if (signal->IsValid() && signal->HasOutgoingConnections()) return true;
  }
  return false;
}

void SlotSignalUnit::ConnectOwnSignals() {
  for (SlotSignalData* signal : mSlotSignals) signal->ConnectOwnSignals();
}

void SlotSignalUnit::ConnectIfRequired(ID<IFatAlgorithmSData> fatId, SlotSignalUnit* ssu) {
  for (SlotSignalData* signal : mSlotSignals) signal->ConnectIfRequired(fatId, ssu);
}

void SlotSignalUnit::TryInvokeCustomSlot(const std::string& signal) {
  const size_t count = mSlotSignals.size();
  // The count is fixed beforehand, so signals that an action registers are not invoked in this
  // pass: with 3 at the start, a fourth is left out. The second bound covers an action that
  // shortens the list, and an index stays usable when the vector reallocates.
  for (size_t i = 0; i < count && i < mSlotSignals.size(); ++i) {
    SlotSignalData* data = mSlotSignals[i];
    // Unlike FindSlotSignal this does not stop at the first match; each valid signal with the name
    // is invoked.
    if (data->Name() == signal && data->IsValid()) data->Invoke();
  }
}

}  // namespace Shared::Battle::Common
