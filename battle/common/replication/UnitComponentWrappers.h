#pragma once

// Replication wrappers of the parts of a unit that several peers touch:
// position, shape state, animation state, the visual object set and the
// slot replacements of the ability set. The build writes all but the shape
// wrapper from their declaration table; the shape wrapper, whose interface
// carries no marking, is written here in the same shape. Each records its
// synced members into the unit's context and then calls its core; replays
// from other peers reach the core through Receive. A wrapper does not own
// its core; the unit owns the wrapper and its Release ends the wrapper
// alone.

#include <optional>
#include <string>

#include "battle/common/sync/Wrapper.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitAnimationStateComponent.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "battle/common/units/VisualObjects.h"
// Written by the build from replication/UnitComponents.wrappers.
#include "generated/wrappers/WrapperIAbilitySetComponentP2p.h"
#include "generated/wrappers/WrapperIUnitAnimationStateComponent.h"
#include "generated/wrappers/WrapperIUnitPositionComponent.h"
#include "generated/wrappers/WrapperIVisualObjectSet.h"

namespace Shared::Battle::Common {

using LogicSynchronizer::BufferDataReader;
using LogicSynchronizer::IDEntityKey;
using LogicSynchronizer::ILogicStream;
using LogicSynchronizer::ISyncContextViewForWrapper;
using LogicSynchronizer::StreamId;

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

}  // namespace Shared::Battle::Common
