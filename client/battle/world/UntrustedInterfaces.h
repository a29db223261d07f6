#pragma once

// The contracts of the client battle world: the client entities the view
// and the strategies talk to, the world as they see it, the view's handle
// on the world, the world as the client message wrappers see it, the link
// to the trusted side, and the client form of a trusted message.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/entities/EntityRepository.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/tick/TickRecords.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/UnitRepositorySource.h"
#include "core/ids/ID.h"
#include "core/pools/Enumerables.h"
#include "core/time/Time.h"
#include "serializer/binary/IDataStruct.h"
#include "serializer/binary/ModelRef.h"

class BattleInput;

namespace Shared::Protocol {
class TrustedLogicTickData;
}

namespace Client::Battle {
class IBattleEventListener;
class IUserInputHandler;
}  // namespace Client::Battle

namespace Client::Battle::Untrusted {

namespace Common = Shared::Battle::Common;
using Common::EntityId;
using Common::PlayerRole;
using Shared::DeltaTime;
using Shared::Time;
using Shared::TimeSpan;

class IInterpolatedPosition;
class IInterpolatorProvider;
class IUntrustedWorld;

using CommandCtl = Common::Commands::ICommandDataCtl*;
using ICommandWriter = Common::ICommandQueueWriter<CommandCtl>;
using ICommandReader = Common::ICommandQueueReader<CommandCtl>;
using CommandQueueCtl = Common::CommandQueue<CommandCtl>;
// The messages of one trusted tick; each gives itself back through its
// holder (pooled or plain).
using MessageArray = std::vector<Serializer::ModelRef<Serializer::IDataStruct>>;

// --- Client entities ---------------------------------------------------------------

class IUntrustedEntity {
 public:
  virtual ~IUntrustedEntity() = default;
  // Trusted data for the entity was applied.
  virtual void DataUpdated() = 0;
  virtual IInterpolatedPosition* Interpolation() const = 0;
  virtual Common::IChangeableComponentManagerEx* ChangeableComponents() const = 0;
};

class IUntrustedUnit : public virtual Shared::Battle::IUnit, public virtual IUntrustedEntity {};
class IUntrustedDispatch : public virtual Shared::Battle::IDispatch, public virtual IUntrustedEntity {};

class IUnitImpl : public virtual Shared::IReleasable,
                  public virtual Common::IEntityImpl,
                  public virtual IUntrustedUnit {
 public:
  virtual Common::UnitData* BaseUnit() const = 0;
  virtual void PrepareInterpolation() = 0;
  virtual void BurnTime(DeltaTime deltaTime) = 0;
  virtual void ProcessStrategy(bool paused, ICommandWriter& cmdAccumulator) = 0;
};

class IUserStrategyComponentYal;

class IUnitImplYal : public virtual IUnitImpl {
 public:
  virtual IUserStrategyComponentYal* Strategies() const = 0;
};

class IDispatchImpl : public virtual Shared::IReleasable,
                      public virtual Common::IEntityImpl,
                      public virtual IUntrustedDispatch {
 public:
  virtual Common::DispatchData* BaseDispatch() const = 0;
  virtual void PrepareInterpolation() = 0;
};

class IUnitRepository {
 public:
  virtual ~IUnitRepository() = default;
  virtual void ClearAll() = 0;
  virtual void ClearDestroyed(bool removeSource) = 0;
  virtual int32_t Count() const = 0;
  virtual std::span<IUnitImpl* const> All() const = 0;
  virtual IUnitImpl* Find(EntityId id) const = 0;
  // The repository's entities as plain units.
  virtual const Common::IEntityEnumerator<Shared::Battle::IUnit>& Interfaces() const = 0;
  // The client unit over the shared source's data for the id; null when the
  // source has none.
  virtual IUnitImpl* Construct(EntityId id) = 0;
};

class IDispatchRepository {
 public:
  virtual ~IDispatchRepository() = default;
  virtual void ClearAll() = 0;
  virtual void ClearDestroyed(bool removeSource) = 0;
  virtual int32_t Count() const = 0;
  virtual std::span<IDispatchImpl* const> All() const = 0;
  virtual IDispatchImpl* Find(EntityId id) const = 0;
  virtual const Common::IEntityEnumerator<Shared::Battle::IDispatch>& Interfaces() const = 0;
  virtual IDispatchImpl* Construct(EntityId id) = 0;
};

// --- The trusted side --------------------------------------------------------------

// The client world's link to the trusted side.
class IUntrustedSideTransport {
 public:
  using TickEnumerable = Shared::CollectableEnumerable<Shared::Protocol::TrustedLogicTickData*>;

  virtual ~IUntrustedSideTransport() = default;
  // Once per logic tick with the tick's whole block, also an empty one;
  // `provider` is the client world (tick id and tick span). The transport
  // owns the commands from now on.
  virtual void SendCommands(const Shared::Battle::IWorld& provider, const ICommandReader& commands) = 0;
  // The trusted ticks the client may apply now, oldest first; the caller
  // owns each tick and releases its messages through ReleaseMessages, and
  // disposes the enumerable.
  virtual TickEnumerable* EnumerateTrustedLogicTicks(TimeSpan tickSpan) = 0;
  // Gives the messages of an applied or discarded tick back; the array is
  // left empty.
  virtual void ReleaseMessages(MessageArray& messages) = 0;
  // Releases whatever is still queued.
  virtual void Close() = 0;
  // Takes back a tick that was applied or dropped (its messages already
  // given back), for a transport that reuses its tick objects; the default
  // drops it.
  virtual void RecycleTick(std::unique_ptr<Shared::Protocol::TrustedLogicTickData> tick);
};

// --- Client messages ---------------------------------------------------------------

class IUntrustedLogicHandler;

enum class LogicMessageGroup : uint8_t { Common = 0, Late = 1, COUNT = 2 };

// A trusted message as the client reads it.
class ILogicMessage {
 public:
  virtual ~ILogicMessage() = default;
  virtual void Process(IUntrustedLogicHandler& logic) = 0;
  virtual LogicMessageGroup MessageGroup() const = 0;
  // The trusted message's type name, for errors.
  virtual std::string MessageTypeName() const = 0;
};

// --- The world ---------------------------------------------------------------------

// Where trusted unit information goes (the unit informers); none by default.
class IUnitInformerUpdates {
 public:
  virtual ~IUnitInformerUpdates() = default;
  virtual void UpdateInformer(const Common::TrustedUnitInfoMessage& message, IUntrustedWorld& world) = 0;
  virtual void Clear() = 0;
};

class IUntrustedWorld : public virtual Shared::Battle::IWorld {
 public:
  virtual bool IsSharedTransport() const = 0;
  virtual IUnitImpl* ActiveUnit() const = 0;
  virtual IUnitImpl* ControlledUnit() const = 0;
  virtual PlayerRole Role() const = 0;
  virtual IUnitRepository& UnitRepository() const = 0;
  virtual IDispatchRepository& DispatchRepository() const = 0;
  virtual Common::IObjectSelector<IUnitImpl>* Selector() const = 0;
  virtual Common::IGeometryManager* GeometrySelectorCore() const = 0;
  virtual IUnitImpl* FindUnitImpl(EntityId unitId) const = 0;
  virtual IDispatchImpl* FindDispatchImpl(EntityId dispatchId) const = 0;
  virtual Shared::ID<Common::LogicTick> LastConfirmedTickId() const = 0;
  virtual DeltaTime UnconfirmedClientTime() const = 0;
  virtual DeltaTime MaxPredictionLength() const = 0;
  virtual float MaxPredictionError() const = 0;
  virtual IInterpolatorProvider& InterpolatorProvider() const = 0;
  virtual Time VisualTime() const = 0;
  // The store its session's controls write for the player's human input;
  // none: no hero of this world is steered by hand.
  virtual BattleInput* PlayerInput() const { return nullptr; }
};

// The view's handle on the world.
class IUntrustedWorldCtl {
 public:
  virtual ~IUntrustedWorldCtl() = default;
  virtual const Shared::Battle::IWorldView& WorldView() const = 0;
  virtual void SelectActiveHero(int32_t heroId) = 0;
  virtual void TryUpgradeActiveAbility(Common::AbilitySlotId slotTypeId) = 0;
  virtual void PushCheat(const std::string& text) = 0;
  virtual void PushPing(Common::PingNotification ping, Geom2d::Vector position) = 0;
  virtual void PushChatMessage(Common::ChatMessageGroup group, int16_t id) = 0;
  virtual void PushSurrender(Common::SurrenderMessageGroup group) = 0;
  virtual void Respawn() = 0;
};

class IUntrustedWorldBattleItemsControl {
 public:
  virtual ~IUntrustedWorldBattleItemsControl() = default;
  virtual void TryActivateBattleItem(EntityId unit, int16_t id) = 0;
  virtual void TrySaleBattleItem(EntityId unit, int16_t id) = 0;
  virtual void PreorderBattleItem(EntityId unit, int16_t id) = 0;
};

// The world as the client message wrappers see it.
class IUntrustedLogicHandler {
 public:
  virtual ~IUntrustedLogicHandler() = default;
  virtual Common::IUnitRepositorySource& UnitSharedSource() const = 0;
  virtual Common::IDispatchRepositorySource& DispatchSharedSource() const = 0;
  virtual IUntrustedSideTransport* Transport() const = 0;
  virtual void AdjustTime(const Common::SyncTimeMessage& sync) = 0;
  virtual void SetTimeScale(const Common::TimeScaleMessage& scaleData) = 0;
  virtual IBattleEventListener& ClientEventListener() const = 0;
  virtual void PauseAllStrategies(bool isPause) = 0;
  virtual void UpdateControlledUnitStates(std::span<const EntityId> controlledUnits) = 0;
  virtual void SetActiveUnit(int32_t id) = 0;
  virtual void SetControlledUnit(int32_t id) = 0;
  virtual void ProcessBattleFinished(const std::optional<std::vector<Common::TeamResult>>& teamResults,
                                     Common::BattleFinishState state) = 0;
  virtual void UpdateUnitInformerData(const Common::TrustedUnitInfoMessage& message) = 0;
  // The world itself, for what the wrappers build and read.
  virtual IUntrustedWorld& UntrustedWorld() = 0;
};

// Frame figures of the client application, for battle telemetry.
class IFrameStatsProvider {
 public:
  virtual ~IFrameStatsProvider() = default;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual float TimeToCalculateFrame() const = 0;
  virtual float FPS() const = 0;
  virtual int64_t TotalReservedMemory() const = 0;
  virtual int64_t TotalUsedMemory() const = 0;
};

}  // namespace Client::Battle::Untrusted
