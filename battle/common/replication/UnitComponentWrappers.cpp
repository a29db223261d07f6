#include "battle/common/replication/UnitComponentWrappers.h"

#include "log/Log.h"

namespace Shared::Battle::Common {

using LogicSynchronizer::SerializerHelpers;
using LogicSynchronizer::Session;

namespace {

bool WrongStream() {
  Log::e("Wrong streamId!");
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------

WrapperIUnitPositionComponent::WrapperIUnitPositionComponent(ISyncContextViewForWrapper<IDEntityKey>* context,
                                                             IUnitPositionComponent* core, ReadOnlyPredicate readOnly)
    : Wrapper(context, std::move(readOnly)), mCore(core) {
  mRotateToDirection_r_Stream = Context->NewDataStream(this);
  mSetPosition_prem_Stream = Context->NewDataStream(this);
}

void WrapperIUnitPositionComponent::RotateToDirection(Geom2d::Rotation rotation) {
  if (IsReadOnly()) return;
  {
    Session session = Context->Send(mRotateToDirection_r_Stream);
    SerializerHelpers::Write(session.Writer(), rotation);
    session.Dispose();
  }
  mCore->RotateToDirection(rotation);
}

void WrapperIUnitPositionComponent::SetPosition(Geom2d::Vector position, Geom2d::Rotation rotation,
                                                float externalPercentage, MoveCollisionType moveCollisionType) {
  if (IsReadOnly()) return;
  {
    Session session = Context->Send(mSetPosition_prem_Stream);
    SerializerHelpers::Write(session.Writer(), position);
    SerializerHelpers::Write(session.Writer(), rotation);
    session.Writer().AddSingle(externalPercentage);
    session.Writer().AddByte(static_cast<uint8_t>(moveCollisionType));
    session.Dispose();
  }
  mCore->SetPosition(position, rotation, externalPercentage, moveCollisionType);
}

bool WrapperIUnitPositionComponent::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId == mRotateToDirection_r_Stream) {
    const auto rotation = SerializerHelpers::Read<Geom2d::Rotation>(reader);
    mCore->RotateToDirection(rotation);
    return true;
  }
  if (streamId == mSetPosition_prem_Stream) {
    const auto position = SerializerHelpers::Read<Geom2d::Vector>(reader);
    const auto rotation = SerializerHelpers::Read<Geom2d::Rotation>(reader);
    const float externalPercentage = reader.ReadSingle();
    const auto moveCollisionType = static_cast<MoveCollisionType>(reader.ReadByte());
    mCore->SetPosition(position, rotation, externalPercentage, moveCollisionType);
    return true;
  }
  return WrongStream();
}

// ---------------------------------------------------------------------------

WrapperIUnitShapeComponent::WrapperIUnitShapeComponent(ISyncContextViewForWrapper<IDEntityKey>* context,
                                                       IUnitShapeComponent* core, ReadOnlyPredicate readOnly)
    : Wrapper(context, std::move(readOnly)), mCore(core) {
  mSetShapeState_s_Stream = Context->NewDataStream(this);
}

void WrapperIUnitShapeComponent::SetShapeState(ShapeStateType state) {
  if (IsReadOnly()) return;
  {
    Session session = Context->Send(mSetShapeState_s_Stream);
    session.Writer().AddByte(static_cast<uint8_t>(state));
    session.Dispose();
  }
  mCore->SetShapeState(state);
}

bool WrapperIUnitShapeComponent::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId == mSetShapeState_s_Stream) {
    mCore->SetShapeState(static_cast<ShapeStateType>(reader.ReadByte()));
    return true;
  }
  return WrongStream();
}

// ---------------------------------------------------------------------------

WrapperIUnitAnimationStateComponent::WrapperIUnitAnimationStateComponent(
    ISyncContextViewForWrapper<IDEntityKey>* context, IUnitAnimationStateComponent* core, ReadOnlyPredicate readOnly)
    : Wrapper(context, std::move(readOnly)), mCore(core) {
  mIdle_Stream = Context->NewDataStream(this);
  mSetMoveFlags_ms_Stream = Context->NewDataStream(this);
  mSetStrongAnimation_ass_Stream = Context->NewDataStream(this);
  mSetTmpIdleAnimation_a_Stream = Context->NewDataStream(this);
  mTrySetIdle_Stream = Context->NewDataStream(this);
  mTurnOffCustomAnimation_a_Stream = Context->NewDataStream(this);
  mTurnOnCustomAnimation_ai_Stream = Context->NewDataStream(this);
}

void WrapperIUnitAnimationStateComponent::Idle() {
  if (IsReadOnly()) return;
  Context->Send(mIdle_Stream).Dispose();
  mCore->Idle();
}

void WrapperIUnitAnimationStateComponent::SetMoveFlags(uint8_t moveFlags, float spead) {
  if (IsReadOnly()) return;
  {
    Session session = Context->Send(mSetMoveFlags_ms_Stream);
    session.Writer().AddByte(moveFlags);
    session.Writer().AddSingle(spead);
    session.Dispose();
  }
  mCore->SetMoveFlags(moveFlags, spead);
}

void WrapperIUnitAnimationStateComponent::SetStrongAnimation(uint8_t animId, float spead, Time startTime) {
  if (IsReadOnly()) return;
  {
    Session session = Context->Send(mSetStrongAnimation_ass_Stream);
    session.Writer().AddByte(animId);
    session.Writer().AddSingle(spead);
    SerializerHelpers::WriteTime(session.Writer(), startTime);
    session.Dispose();
  }
  mCore->SetStrongAnimation(animId, spead, startTime);
}

void WrapperIUnitAnimationStateComponent::SetTmpIdleAnimation(const std::optional<std::string>& animationName) {
  if (IsReadOnly()) return;
  {
    Session session = Context->Send(mSetTmpIdleAnimation_a_Stream);
    SerializerHelpers::WriteString(session.Writer(), animationName);
    session.Dispose();
  }
  mCore->SetTmpIdleAnimation(animationName);
}

void WrapperIUnitAnimationStateComponent::TrySetIdle() {
  if (IsReadOnly()) return;
  Context->Send(mTrySetIdle_Stream).Dispose();
  mCore->TrySetIdle();
}

void WrapperIUnitAnimationStateComponent::TurnOffCustomAnimation(const std::optional<std::string>& animationName) {
  if (IsReadOnly()) return;
  {
    Session session = Context->Send(mTurnOffCustomAnimation_a_Stream);
    SerializerHelpers::WriteString(session.Writer(), animationName);
    session.Dispose();
  }
  mCore->TurnOffCustomAnimation(animationName);
}

void WrapperIUnitAnimationStateComponent::TurnOnCustomAnimation(const std::optional<std::string>& animationName,
                                                                bool isLoop) {
  if (IsReadOnly()) return;
  {
    Session session = Context->Send(mTurnOnCustomAnimation_ai_Stream);
    SerializerHelpers::WriteString(session.Writer(), animationName);
    session.Writer().AddBoolean(isLoop);
    session.Dispose();
  }
  mCore->TurnOnCustomAnimation(animationName, isLoop);
}

bool WrapperIUnitAnimationStateComponent::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId == mIdle_Stream) {
    mCore->Idle();
    return true;
  }
  if (streamId == mSetMoveFlags_ms_Stream) {
    const uint8_t moveFlags = reader.ReadByte();
    const float spead = reader.ReadSingle();
    mCore->SetMoveFlags(moveFlags, spead);
    return true;
  }
  if (streamId == mSetStrongAnimation_ass_Stream) {
    const uint8_t animId = reader.ReadByte();
    const float spead = reader.ReadSingle();
    const Time startTime = SerializerHelpers::ReadTime(reader);
    mCore->SetStrongAnimation(animId, spead, startTime);
    return true;
  }
  if (streamId == mSetTmpIdleAnimation_a_Stream) {
    mCore->SetTmpIdleAnimation(SerializerHelpers::ReadString(reader));
    return true;
  }
  if (streamId == mTrySetIdle_Stream) {
    mCore->TrySetIdle();
    return true;
  }
  if (streamId == mTurnOffCustomAnimation_a_Stream) {
    mCore->TurnOffCustomAnimation(SerializerHelpers::ReadString(reader));
    return true;
  }
  if (streamId == mTurnOnCustomAnimation_ai_Stream) {
    const std::optional<std::string> animationName = SerializerHelpers::ReadString(reader);
    const bool isLoop = reader.ReadBoolean();
    mCore->TurnOnCustomAnimation(animationName, isLoop);
    return true;
  }
  return WrongStream();
}

// ---------------------------------------------------------------------------

WrapperIVisualObjectSet::WrapperIVisualObjectSet(ISyncContextViewForWrapper<IDEntityKey>* context,
                                                 IVisualObjectSet* core)
    : Wrapper(context, {}), mCore(core) {
  mAdd_cv_Stream = Context->NewDataStream(this);
  mRemove_v_Stream = Context->NewDataStream(this);
  mUpdate_u_Stream = Context->NewDataStream(this);
}

bool WrapperIVisualObjectSet::Add(const CausePtr& cause, VisualObjectData* visualObject) {
  {
    Session session = Context->Send(mAdd_cv_Stream);
    SerializerHelpers::Write(session.Writer(), cause);
    Serializer::IDataStruct* model = visualObject;
    SerializerHelpers::Write(session.Writer(), model);
    session.Dispose();
  }
  return mCore->Add(cause, visualObject);
}

void WrapperIVisualObjectSet::Update(const IVisualObjectUpdate& update) {
  {
    Session session = Context->Send(mUpdate_u_Stream);
    // Written only: the writer reads the model.
    Serializer::IDataStruct* model = const_cast<IVisualObjectUpdate*>(&update);
    SerializerHelpers::Write(session.Writer(), model);
    session.Dispose();
  }
  mCore->Update(update);
}

bool WrapperIVisualObjectSet::Remove(VisualObjectId visualObjectId) {
  {
    Session session = Context->Send(mRemove_v_Stream);
    session.Writer().AddInt32(visualObjectId.SerializeTo());
    session.Dispose();
  }
  return mCore->Remove(visualObjectId);
}

bool WrapperIVisualObjectSet::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId == mAdd_cv_Stream) {
    const CausePtr cause = LogicSynchronizer::ReadCause(reader);
    Serializer::ModelRef<VisualObjectData> visualObject;
    if (!reader.Add(visualObject)) SerializerHelpers::FailRead();
    if (!visualObject) SerializerHelpers::FailRead();
    Shared::IReleasable* pooled = nullptr;
    // The set takes the reference over.
    mCore->Add(cause, visualObject.Detach(pooled));
    return true;
  }
  if (streamId == mRemove_v_Stream) {
    mCore->Remove(VisualObjectId::DeserializeFrom(reader.ReadInt32()));
    return true;
  }
  if (streamId == mUpdate_u_Stream) {
    Serializer::ModelRef<IVisualObjectUpdate> update;
    if (!reader.Add(update)) SerializerHelpers::FailRead();
    if (!update) SerializerHelpers::FailRead();
    mCore->Update(*update);
    return true;
  }
  return WrongStream();
}

// ---------------------------------------------------------------------------

WrapperIAbilitySetComponentP2p::WrapperIAbilitySetComponentP2p(ISyncContextViewForWrapper<IDEntityKey>* context,
                                                               IAbilitySetComponentP2p* core)
    : Wrapper(context, {}), mCore(core) {
  mReplaceSlot_sftt_Stream = Context->NewDataStream(this);
  mResetSlotsReplacement_Stream = Context->NewDataStream(this);
}

bool WrapperIAbilitySetComponentP2p::ReplaceSlot(AbilitySlotType slotType, AbilitySlotId fromSlotTypeId,
                                                 AbilitySlotId toSlotTypeId, Time tillTime) {
  {
    Session session = Context->Send(mReplaceSlot_sftt_Stream);
    session.Writer().AddByte(static_cast<uint8_t>(slotType));
    session.Writer().AddSByte(fromSlotTypeId.mId);
    session.Writer().AddSByte(toSlotTypeId.mId);
    SerializerHelpers::WriteTime(session.Writer(), tillTime);
    session.Dispose();
  }
  return mCore->ReplaceSlot(slotType, fromSlotTypeId, toSlotTypeId, tillTime);
}

void WrapperIAbilitySetComponentP2p::ResetSlotsReplacement() {
  Context->Send(mResetSlotsReplacement_Stream).Dispose();
  mCore->ResetSlotsReplacement();
}

bool WrapperIAbilitySetComponentP2p::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId == mReplaceSlot_sftt_Stream) {
    const auto slotType = static_cast<AbilitySlotType>(reader.ReadByte());
    const AbilitySlotId fromSlotTypeId(reader.ReadSByte());
    const AbilitySlotId toSlotTypeId(reader.ReadSByte());
    const Time tillTime = SerializerHelpers::ReadTime(reader);
    mCore->ReplaceSlot(slotType, fromSlotTypeId, toSlotTypeId, tillTime);
    return true;
  }
  if (streamId == mResetSlotsReplacement_Stream) {
    mCore->ResetSlotsReplacement();
    return true;
  }
  return WrongStream();
}

}  // namespace Shared::Battle::Common
