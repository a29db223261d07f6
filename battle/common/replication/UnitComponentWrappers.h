#pragma once

// Replication wrappers of the parts of a unit that several peers touch:
// position, shape state, animation state, the visual object set and the
// slot replacements of the ability set. Each
// records its synced members into the unit's context and then calls its
// core; replays from other peers reach the core through Receive. A wrapper
// does not own its core; the unit owns the wrapper and its Release ends the
// wrapper alone.

#include <optional>
#include <string>

#include "battle/common/sync/Wrapper.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitAnimationStateComponent.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "battle/common/units/VisualObjects.h"

namespace Shared::Battle::Common {

using LogicSynchronizer::BufferDataReader;
using LogicSynchronizer::IDEntityKey;
using LogicSynchronizer::ILogicStream;
using LogicSynchronizer::ISyncContextViewForWrapper;
using LogicSynchronizer::StreamId;

class WrapperIUnitPositionComponent final : public LogicSynchronizer::Wrapper<IDEntityKey>,
                                            public virtual IUnitPositionComponent,
                                            public ILogicStream {
 public:
  WrapperIUnitPositionComponent(ISyncContextViewForWrapper<IDEntityKey>* context, IUnitPositionComponent* core,
                                ReadOnlyPredicate readOnly = {});

  // IPositionProvider
  void GetPosition(float t, Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    mCore->GetPosition(t, position, direction);
  }
  Geom2d::Rotation Direction() const override { return mCore->Direction(); }
  Geom2d::Vector ChunkPath() const override { return mCore->ChunkPath(); }
  // IPositionComponent
  PositionEvent::Subscription SubscribePositionChanged(PositionEvent::Handler handler) override {
    return mCore->SubscribePositionChanged(std::move(handler));
  }
  bool UnsubscribePositionChanged(PositionEvent::Subscription subscription) override {
    return mCore->UnsubscribePositionChanged(subscription);
  }
  void FinalizeChunk() override { mCore->FinalizeChunk(); }
  Geom2d::Vector Position() const override { return mCore->Position(); }
  void Serialize(Serializer::IBinarySerializer& serializer) override { mCore->Serialize(serializer); }
  void Reset(Geom2d::Vector position, Geom2d::Rotation direction) override { mCore->Reset(position, direction); }
  void Reset() override { mCore->Reset(); }
  // IReleasable: ends the wrapper, not the core.
  void Release() override { delete this; }
  // IUnitPositionComponent
  void SetOnChangeCallback(IEventListener<IUnitPositionComponent>* listener) override {
    mCore->SetOnChangeCallback(listener);
  }
  bool HasMovements() const override { return mCore->HasMovements(); }
  float ExternalMovePercentage() const override { return mCore->ExternalMovePercentage(); }
  MoveCollisionType CollisionType() const override { return mCore->CollisionType(); }
  void RotateToDirection(Geom2d::Rotation rotation) override;
  void SetPosition(Geom2d::Vector position, Geom2d::Rotation rotation, float externalPercentage,
                   MoveCollisionType moveCollisionType) override;

  bool Receive(StreamId streamId, BufferDataReader& reader) override;

 private:
  IUnitPositionComponent* const mCore;
  StreamId mRotateToDirection_r_Stream;
  StreamId mSetPosition_prem_Stream;
};

// Written by hand: its interface carries no marking.
class WrapperIUnitShapeComponent final : public LogicSynchronizer::Wrapper<IDEntityKey>,
                                         public IUnitShapeComponent,
                                         public virtual Shared::IReleasable,
                                         public ILogicStream {
 public:
  WrapperIUnitShapeComponent(ISyncContextViewForWrapper<IDEntityKey>* context, IUnitShapeComponent* core,
                             ReadOnlyPredicate readOnly = {});

  ShapeStateType ShapeState() const override { return mCore->ShapeState(); }
  Geom2d::Shape Shape() const override { return mCore->Shape(); }
  void SetShapeState(ShapeStateType state) override;
  SizeEvent::Subscription SubscribeSizeChanged(SizeEvent::Handler handler) override {
    return mCore->SubscribeSizeChanged(std::move(handler));
  }
  bool UnsubscribeSizeChanged(SizeEvent::Subscription subscription) override {
    return mCore->UnsubscribeSizeChanged(subscription);
  }
  void Release() override { delete this; }

  bool Receive(StreamId streamId, BufferDataReader& reader) override;

 private:
  IUnitShapeComponent* const mCore;
  StreamId mSetShapeState_s_Stream;
};

class WrapperIUnitAnimationStateComponent final : public LogicSynchronizer::Wrapper<IDEntityKey>,
                                                  public IUnitAnimationStateComponent,
                                                  public virtual Shared::IReleasable,
                                                  public ILogicStream {
 public:
  WrapperIUnitAnimationStateComponent(ISyncContextViewForWrapper<IDEntityKey>* context,
                                      IUnitAnimationStateComponent* core, ReadOnlyPredicate readOnly = {});

  AnimState CurrAnimState() const override { return mCore->CurrAnimState(); }
  uint8_t MoveFlags() const override { return mCore->MoveFlags(); }
  uint8_t AnimationId() const override { return mCore->AnimationId(); }
  std::string AnimationName() const override { return mCore->AnimationName(); }
  float Speed() const override { return mCore->Speed(); }
  Time StrongAnimationStartTime() const override { return mCore->StrongAnimationStartTime(); }
  bool IsLoop() const override { return mCore->IsLoop(); }
  void Idle() override;
  void SetMoveFlags(uint8_t moveFlags, float spead) override;
  void SetStrongAnimation(uint8_t animId, float spead, Time startTime) override;
  // Each peer's own simulation sets it: never recorded.
  void SetDeathAnimation(uint8_t animation) override { mCore->SetDeathAnimation(animation); }
  void TrySetIdle() override;
  void SetTmpIdleAnimation(const std::optional<std::string>& animationName) override;
  void TurnOnCustomAnimation(const std::optional<std::string>& animationName, bool isLoop) override;
  void TurnOffCustomAnimation(const std::optional<std::string>& animationName) override;
  void SetOnBeforeProcessChangeFlag(std::function<void()> action) override {
    mCore->SetOnBeforeProcessChangeFlag(std::move(action));
  }
  void Release() override { delete this; }

  bool Receive(StreamId streamId, BufferDataReader& reader) override;

 private:
  IUnitAnimationStateComponent* const mCore;
  StreamId mIdle_Stream;
  StreamId mSetMoveFlags_ms_Stream;
  StreamId mSetStrongAnimation_ass_Stream;
  StreamId mSetTmpIdleAnimation_a_Stream;
  StreamId mTrySetIdle_Stream;
  StreamId mTurnOffCustomAnimation_a_Stream;
  StreamId mTurnOnCustomAnimation_ai_Stream;
};

// Never read-only: effects are added and removed on whichever peer makes
// them.
class WrapperIVisualObjectSet final : public LogicSynchronizer::Wrapper<IDEntityKey>,
                                      public IVisualObjectSet,
                                      public virtual Shared::IReleasable,
                                      public ILogicStream {
 public:
  WrapperIVisualObjectSet(ISyncContextViewForWrapper<IDEntityKey>* context, IVisualObjectSet* core);

  bool Add(const CausePtr& cause, VisualObjectData* visualObject) override;
  void Update(const IVisualObjectUpdate& update) override;
  bool Remove(VisualObjectId visualObjectId) override;
  void Release() override { delete this; }

  bool Receive(StreamId streamId, BufferDataReader& reader) override;

 private:
  IVisualObjectSet* const mCore;
  StreamId mAdd_cv_Stream;
  StreamId mRemove_v_Stream;
  StreamId mUpdate_u_Stream;
};

// Never read-only: a replacement is recorded on whichever peer makes it.
class WrapperIAbilitySetComponentP2p final : public LogicSynchronizer::Wrapper<IDEntityKey>,
                                             public IAbilitySetComponentP2p,
                                             public virtual Shared::IReleasable,
                                             public ILogicStream {
 public:
  WrapperIAbilitySetComponentP2p(ISyncContextViewForWrapper<IDEntityKey>* context, IAbilitySetComponentP2p* core);

  bool ReplaceSlot(AbilitySlotType slotType, AbilitySlotId fromSlotTypeId, AbilitySlotId toSlotTypeId,
                   Time tillTime) override;
  void ResetSlotsReplacement() override;
  void Release() override { delete this; }

  bool Receive(StreamId streamId, BufferDataReader& reader) override;

 private:
  IAbilitySetComponentP2p* const mCore;
  StreamId mReplaceSlot_sftt_Stream;
  StreamId mResetSlotsReplacement_Stream;
};

}  // namespace Shared::Battle::Common
