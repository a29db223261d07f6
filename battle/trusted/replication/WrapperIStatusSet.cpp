#include "battle/trusted/replication/WrapperIStatusSet.h"

#include <utility>

#include "battle/trusted/entities/StatusInfo.h"
#include "log/Log.h"
#include "serializer/binary/ModelRef.h"

namespace Shared::Battle::Trusted {

using LogicSynchronizer::BufferDataReader;
using LogicSynchronizer::IDKey;
using LogicSynchronizer::SerializerHelpers;
using LogicSynchronizer::Session;
using LogicSynchronizer::StreamId;

namespace {

// Closes a recording session however its writing ends.
struct SessionCloser {
  Session& session;
  ~SessionCloser() { session.Dispose(); }
};

}  // namespace

WrapperIStatusSet::WrapperIStatusSet(StatusesSyncContext* context, IStatusSet* core, std::function<bool()> isReadOnly,
                                     PeerReplayJudge judge)
    : Wrapper(context, {}), mCore(core), mContext(context), mIsReadOnly(std::move(isReadOnly)), mJudge(judge) {
  mAddStatus_is_Stream = Context->NewDataStream(this);
  mRemoveStatus_i_Stream = Context->NewDataStream(this);
}

WrapperIStatusSet::~WrapperIStatusSet() = default;

IStatusControl* WrapperIStatusSet::StatusWrapper(StatusId id) const {
  const auto found = mStatusWrappers.find(id);
  return found != mStatusWrappers.end() ? found->second.get() : nullptr;
}

bool WrapperIStatusSet::Add(StatusId id, IStatusControl* status) {
  // A second status under one id would leave the inner set holding a
  // wrapper that is gone and bind two contexts to one key.
  if (mStatusWrappers.count(id) != 0) {
    Log::e("Status {0} is in the set already", id.ToString());
    return false;
  }
  auto* context = mContext->NewSubContext(IDKey<IStatusControl>(id), "Status");
  auto wrapper = std::make_unique<OwnerGated::WrapperIStatusControl>(context, status, OwnerRule(mIsReadOnly, mJudge));
  OwnerGated::WrapperIStatusControl* held = wrapper.get();
  mStatusWrappers.emplace(id, std::move(wrapper));
  mCore->AddStatus(id, held);
  return true;
}

void WrapperIStatusSet::Remove(StatusId id) {
  mCore->RemoveStatus(id);
  mContext->RemoveSubContext(IDKey<IStatusControl>(id));
  mStatusWrappers.erase(id);
  const auto decoy = mDecoys.find(id);
  if (decoy != mDecoys.end()) {
    decoy->second->Destroy();
    mDecoys.erase(decoy);
  }
}

void WrapperIStatusSet::AddStatus(StatusId id, IStatusControl* status) {
  {
    Session session = Context->Send(mAddStatus_is_Stream);
    SessionCloser closer{session};
    session.Writer().AddInt32(id.SerializeTo());
    session.Writer().AddInt32(status->AffectorId().SerializeTo());
    PlayerRole role = status->AffectorRole();
    SerializerHelpers::Write(session.Writer(), role);
    SerializerHelpers::WriteModel(session.Writer(), status->Info());
  }
  Add(id, status);
}

void WrapperIStatusSet::RemoveStatus(StatusId id) {
  {
    Session session = Context->Send(mRemoveStatus_i_Stream);
    SessionCloser closer{session};
    session.Writer().AddInt32(id.SerializeTo());
  }
  Remove(id);
}

void WrapperIStatusSet::Destroy() {
  for (auto& [id, decoy] : mDecoys) decoy->Destroy();
  mDecoys.clear();
  mStatusWrappers.clear();
  mCore->Destroy();
}

bool WrapperIStatusSet::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId == mAddStatus_is_Stream) {
    const StatusId id = StatusId::DeserializeFrom(reader.ReadInt32());
    const EntityId affectorId = EntityId::DeserializeFrom(reader.ReadInt32());
    const PlayerRole affectorRole = SerializerHelpers::Read<PlayerRole>(reader);
    Serializer::ModelRef<StatusInfo> info = SerializerHelpers::ReadModel<StatusInfo>(reader);
    // A status for a role the sender may not act for is dropped; the read
    // description goes back with `info`.
    if (!mJudge.Admits(affectorRole)) {
      Log::w("Status {0} for role {1} refused from a peer", id.ToString(), affectorRole.ToString());
      return true;
    }
    // The decoy takes a reference of its own; the reader's goes with `info`.
    auto decoy = std::make_unique<StatusDecoy>(affectorId, affectorRole, info.get());
    if (Add(id, decoy.get())) mDecoys.emplace(id, std::move(decoy));
    return true;
  }
  if (streamId == mRemoveStatus_i_Stream) {
    const StatusId id = StatusId::DeserializeFrom(reader.ReadInt32());
    // Judged by the status's affector, as the owner's own removal is; an id
    // this set does not hold has nothing to judge and only its context goes.
    const IStatusControl* held = StatusWrapper(id);
    if (held != nullptr && !mJudge.Admits(held->AffectorRole())) {
      Log::w("Removal of status {0} refused from a peer", id.ToString());
      return true;
    }
    Remove(id);
    return true;
  }
  Log::e("Wrong streamId!");
  return false;
}

}  // namespace Shared::Battle::Trusted
