/*
 * Carries out the trusted side's messages on the client: state messages act on the world and its
 * logic handler, blueprints on the viewer's modules. Much depends on IsSharedTransport(). With a
 * shared transport, the time, statistics and time scale messages are skipped, and a creation only
 * wraps data that is already in the source; otherwise the message's content is read in first. An
 * entity has to be created before an update names it, because an update that cannot be applied
 * throws. The two functions at the end register the wrappers and must run before messages are
 * read, or reading yields the plain models without this behaviour.
 */
#include "client/battle/world/ClientMessages.h"

#include <exception>
#include <vector>

#include "battle/common/events/EventUnion.h"
#include "battle/common/messages/EntitiesUpdateApply.h"
#include "battle/common/movement/IMovement.h"
#include "core/Exceptions.h"
#include "log/Log.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/IDataStructFactory.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/ModelWrapperWithPool.h"

namespace Client::Battle::Untrusted {

namespace {

// Built on first use, so it exists even if another file's static initialisation installs a
// factory. It is empty until then, and calling an empty std::function throws, so users test it
// first.
GuiDebugExecutorFactory& GuiDebugSlot() {
  static GuiDebugExecutorFactory factory;
  return factory;
}

// The world's entities as the update application looks them up:
// dispatches first, then units.
class WorldUpdateTarget final : public Common::IEntityUpdateTarget {
 public:
  explicit WorldUpdateTarget(IUntrustedWorld& world) : mWorld(world) {}

  // Null means that the world knows no entity with this id.
  Common::IChangeableComponentManagerEx* FindEntityComponents(EntityId id) override {
    if (IDispatchImpl* dispatch = mWorld.FindDispatchImpl(id)) return dispatch->ChangeableComponents();
    if (IUnitImpl* unit = mWorld.FindUnitImpl(id)) return unit->ChangeableComponents();
    return nullptr;
  }
  // Runs the lookup again by id rather than keeping a pointer from the earlier call; an id that is
  // no longer found is passed over.
  void OnEntityDataUpdated(EntityId id) override {
    if (IDispatchImpl* dispatch = mWorld.FindDispatchImpl(id)) {
      dispatch->DataUpdated();
    } else if (IUnitImpl* unit = mWorld.FindUnitImpl(id)) {
      unit->DataUpdated();
    }
  }

 private:
  IUntrustedWorld& mWorld;
};

// Reads a creation message's state into the new entity's data; the data
// leaves the source again when the state does not fit, so that a bad
// creation leaves no half-built entity.
template <class TSource>
bool ReadCreationState(TSource& source, Common::EntityData* data, const Shared::ByteArray* block, EntityId id,
                       const char* kind) {
  // Null when the source has no data for the id, or when the caller's dynamic_cast found data of
  // another class.
  if (data == nullptr) return false;
  if (!Common::EntitiesUpdateApply::ReadFullState(data->ChangeableComponents(), block)) {
    Shared::Log::e("{0} {1} refused: its creation state does not fit", kind, id);
    // Also frees the id: if unit 7 is refused here, a later creation of unit 7 is not taken for a
    // duplicate.
    source.Remove(id);
    return false;
  }
  // The state just read is the entity's starting point, so what reading it marked as changed must
  // not pass for a later change.
  data->ChangeableComponents().ClearChangedComponents();
  return true;
}

}  // namespace

// Replaces any earlier factory. Passing an empty one turns GUI debug blueprints into no-ops, since
// the slot is tested before use.
void SetGuiDebugExecutorFactory(GuiDebugExecutorFactory factory) { GuiDebugSlot() = std::move(factory); }

// --- State messages -----------------------------------------------------------------

void UntrustedSyncTimeMessage::Process(IUntrustedLogicHandler& logic) {
  if (!logic.UntrustedWorld().IsSharedTransport()) logic.AdjustTime(Message());
}

void UntrustedStatisticsMessage::Process(IUntrustedLogicHandler& logic) {
  IUntrustedWorld& world = logic.UntrustedWorld();
  if (world.IsSharedTransport()) return;
  // A world may have no summary, and the message is then dropped.
  if (Common::IStatisticsSummary* summary = world.StatSummary()) {
    summary->Deserialize(world.MissionConstants(), Message().Statistics());
  }
}

void UntrustedTimeScaleMessage::Process(IUntrustedLogicHandler& logic) {
  if (!logic.UntrustedWorld().IsSharedTransport()) logic.SetTimeScale(Message());
}

void UntrustedUnitCreateMessage::Process(IUntrustedLogicHandler& logic) {
  IUntrustedWorld& world = logic.UntrustedWorld();
  Common::UnitCreateMessage& message = Message();
  const EntityId id = message.Id();
  // Only a separate world has to build the data from the message. With a shared transport this
  // block, including the duplicate check, is skipped.
  if (!world.IsSharedTransport()) {
    Common::IUnitRepositorySource& source = logic.UnitSharedSource();
    // Checked before Construct, so that a repeated creation leaves the existing unit's data alone
    // and does not announce the unit a second time.
    if (source.FindData(id) != nullptr) {
      DBG::Diagnostics::Assert(false, "Unit {0} created twice", id);
      return;
    }
    source.Construct(id, message, world);
    // Fetched again by id and cast to the concrete class, whose components the creation state is
    // read into.
    auto* data = dynamic_cast<Common::UnitData*>(source.FindData(id));
    // The state is read before the client unit is built below, so the wrapper starts on filled
    // data; a refused state ends the creation with no wrapper and no event.
    if (!ReadCreationState(source, data, message.ShowData(), id, "Unit")) return;
  }
  // Both paths meet here. Null means there was nothing to wrap, for example when a shared source
  // does not hold this id.
  IUnitImpl* unit = world.UnitRepository().Construct(id);
  if (unit == nullptr) {
    DBG::Diagnostics::Assert(false, "Unit {0} not found", id);
    return;
  }
  // Comes last, so the listener sees a unit that is complete and already in the repository.
  logic.ClientEventListener().AddUnit(*unit);
}

void UntrustedDispatchCreateMessage::Process(IUntrustedLogicHandler& logic) {
  IUntrustedWorld& world = logic.UntrustedWorld();
  Common::DispatchCreateMessage& message = Message();
  const EntityId id = message.Id();
  // Follows the same order as for units: duplicate check, data, creation state, wrapper,
  // announcement. Changes to one of the two handlers usually belong in the other as well.
  if (!world.IsSharedTransport()) {
    Common::IDispatchRepositorySource& source = logic.DispatchSharedSource();
    if (source.FindData(id) != nullptr) {
      DBG::Diagnostics::Assert(false, "Dispatch {0} created twice", id);
      return;
    }
    source.Construct(id, message, world);
    auto* data = dynamic_cast<Common::DispatchData*>(source.FindData(id));
    if (!ReadCreationState(source, data, message.ShowData(), id, "Dispatch")) return;
  }
  // The wrapper is made only after the state was accepted, so its setup can rely on the dispatch's
  // data.
  IDispatchImpl* dispatch = world.DispatchRepository().Construct(id);
  if (dispatch == nullptr) {
    DBG::Diagnostics::Assert(false, "Dispatch {0} not found", id);
    return;
  }
  logic.ClientEventListener().AddDispatch(*dispatch);
}

void UntrustedSpawnTimesMessage::Process(IUntrustedLogicHandler& logic) {
  Common::SpawnTimes* times = logic.UntrustedWorld().SpawnTimes();
  // Needs both the world's object and the message's; if either is null, the times known so far
  // stay as they are.
  if (times != nullptr && Message().GetSpawnTimes() != nullptr) times->UpdateFrom(*Message().GetSpawnTimes());
}

namespace {

// A copy from the calling thread's pools, through one writer and reader
// per thread that keep their buffers.
Common::EventUnion* LocalCopyOf(Common::EventUnion& evt) {
  // Thread-local objects are built once per thread at the first call, so threads never share a
  // buffer and no lock is needed.
  thread_local Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  thread_local Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  writer.Reset();
  evt.WriteTo(writer);
  int32_t size = 0;
  // This is the writer's own buffer, not a copy, and only its first size bytes belong to this
  // event. If 40 bytes were written, the reader gets the range from 0 to 40, whatever the buffer
  // holds beyond it.
  const std::vector<uint8_t>& bytes = writer.Writer.ShowByteDataUnsafe(size);
  reader.Reader.Reset(bytes, 0, size);
  Common::EventUnion* copy = Common::EventUnion::ReadFrom(reader);
  // Detaches the reader from the writer's buffer, which the next call overwrites.
  reader.Reader.Reset(nullptr, 0, 0, 0);
  return copy;
}

// Releases the local message on scope exit.
struct LocalUpdate {
  Common::EntitiesUpdateMessage* Message = Common::EntitiesUpdateMessage::Construct();
  // A destructor rather than a call at the end, so the message is also released when copying or
  // applying throws.
  ~LocalUpdate() { Message->Release(); }
};

}  // namespace

void UntrustedEntitiesUpdateMessage::Process(IUntrustedLogicHandler& logic) {
  WorldUpdateTarget target(logic.UntrustedWorld());
  Common::EntitiesUpdateMessage& message = Message();
  bool applied = false;
  // Without events there is nothing that must come from this thread's pools, so even a separate
  // world applies the received message directly.
  if (logic.UntrustedWorld().IsSharedTransport() || message.EventsCount() == 0) {
    applied = Common::EntitiesUpdateApply::Apply(message, target);
  } else {
    // A separate world's message may come from the trusted world's thread,
    // and the components keep and release the events they apply: they get
    // copies from this thread's pools, and the received events go back with the
    // message to the pools that made them.
    LocalUpdate local;
    for (int32_t i = 0; i < message.EventsCount(); ++i) {
      const Common::EntitiesUpdateMessage::ChangeEvent& record = message.GetEvent(i);
      // A record without event data is still added, with null, so the local message keeps the same
      // records in the same order.
      local.Message->AddChangeEvent(record.EntityId, record.ComponentId,
                                    record.EventData != nullptr ? LocalCopyOf(*record.EventData) : nullptr);
    }
    // The block is shared, not copied. The extra reference belongs to the local message, so
    // releasing that one leaves the received message's block intact.
    if (Shared::ByteArray* block = message.ShowData()) local.Message->SetData(block->AddRef());
    applied = Common::EntitiesUpdateApply::Apply(*local.Message, target);
  }
  // The trusted side updates only what it created here: anything else is a
  // protocol error and ends the tick.
  if (!applied) throw Shared::InvalidDataException("the entities update does not fit the client's entities");
}

void UntrustedRefreshAIPolicyMessage::Process(IUntrustedLogicHandler& logic) {
  logic.PauseAllStrategies(Message().PauseAllStrategies());
}

void UntrustedChangeControllableUnitSetMessage::Process(IUntrustedLogicHandler& logic) {
  const auto& units = Message().ControllableUnits();
  // A missing set counts as an empty one: control is taken from all units instead of leaving the
  // previous set in force.
  if (units) {
    logic.UpdateControlledUnitStates(*units);
  } else {
    logic.UpdateControlledUnitStates({});
  }
  // Comes after the states are updated, so the unit is selected against the new set. The same id
  // serves as both the active and the controlled unit.
  logic.SetActiveUnit(Message().ControlledUnitId());
  logic.SetControlledUnit(Message().ControlledUnitId());
}

void UntrustedSetAreaPassabilityMessage::Process(IUntrustedLogicHandler& logic) {
  // A world without movement ignores the message.
  if (Common::IMovement* movement = logic.UntrustedWorld().Movement()) {
    movement->SetCollisionMaskForArea(Message().AreaID, Common::CollisionMask(Message().Mask));
  }
}

void UntrustedDisconnectMessage::Process(IUntrustedLogicHandler& logic) {
  logic.ProcessBattleFinished(Message().TeamResults(), Message().State());
}

void UntrustedTrustedUnitInfoMessage::Process(IUntrustedLogicHandler& logic) { logic.UpdateUnitInformerData(Message()); }

void UntrustedInitialPassabilityMessage::Process(IUntrustedLogicHandler& logic) {
  const std::vector<int32_t>& areas = Message().AreaIDs;
  const std::vector<int32_t>& values = Message().Values;
  // An empty list on either side means there is nothing to set and is not logged. So 0 areas with
  // 3 values return quietly here, while 2 areas with 3 values are refused below as a whole.
  if (areas.empty() || values.empty()) return;
  if (areas.size() != values.size()) {
    Shared::Log::e("Initial passability refused: {0} areas and {1} values", int32_t(areas.size()),
                   int32_t(values.size()));
    return;
  }
  Common::IMovement* movement = logic.UntrustedWorld().Movement();
  if (movement == nullptr) return;
  // Pairs the lists by index; the size check above keeps values[i] in range. Areas {4, 9} with
  // values {1, 3} give area 4 the mask 1 and area 9 the mask 3.
  for (size_t i = 0; i < areas.size(); ++i) movement->SetCollisionMaskForArea(areas[i], Common::CollisionMask(values[i]));
}

// --- Blueprints ----------------------------------------------------------------------

void UntrustedHPChange::Process(IBlueprintViewer& viewer) {
  // One change is shown in two places: as a flying number at the unit and in the HUD.
  viewer.Units().ShowFlyingChangeHp(Message());
  viewer.HUD().OnChangeHp(Message());
}

void UntrustedTryCastResult::Process(IBlueprintViewer& viewer) { viewer.HUD().ProcessTryCastResult(Message()); }

// Nothing to show in the viewer, but the override is needed for the class to be concrete, and the
// listener still receives the blueprint.
void UntrustedKillUnit::Process(IBlueprintViewer&) {}

void UntrustedMoveCameraToPoint::Process(IBlueprintViewer& viewer) {
  const Common::MoveCameraToPoint& m = Message();
  // Mind the order: the flag stands between the move and stay durations, and swapping two of the
  // float durations would still compile.
  viewer.Camera().MoveToCinematicPositionWaitAndReturnToPlayer(m.Position, m.Distance, m.MoveToTargetDuration,
                                                              m.ReturnToPlayer, m.StayAtTargetDuration,
                                                              m.ReturnDuration);
}

void UntrustedPlayAnimationOnCamera::Process(IBlueprintViewer& viewer) {
  const Common::PlayAnimationOnCamera& m = Message();
  viewer.Camera().PlayAnimationClip(m.ClipPath, m.ReturnToPlayer, m.StayAtTargetDuration, m.ReturnDuration,
                                    m.CurtainsOpenDelay);
}

void UntrustedReturnCameraToPlayer::Process(IBlueprintViewer& viewer) { viewer.Camera().ReturnToPlayer(Message().Time); }

void UntrustedEndBattle::Process(IBlueprintViewer& viewer) { viewer.HUD().EndBattleMessage(); }

// These blueprints likewise reach the listener and leave the viewer's modules untouched.
void UntrustedPlayerPing::Process(IBlueprintViewer&) {}
void UntrustedSurrenderState::Process(IBlueprintViewer&) {}
void UntrustedPlayerChatMessage::Process(IBlueprintViewer&) {}
void UntrustedChangeResource::Process(IBlueprintViewer&) {}
void UntrustedCheatResponseBluePrint::Process(IBlueprintViewer&) {}

void UntrustedDebugUniversalBlueprint::Process(IBlueprintViewer& viewer) {
  std::unique_ptr<AbstractDebugBlueprintTypeExecutor> executor;
  switch (Message().Type()) {
    // Known types without a display here. They are listed so that they do not fall into the
    // default branch and log an error.
    case Common::DebugBlueprintType::UnitSpawned:
    case Common::DebugBlueprintType::UnitKilled:
    case Common::DebugBlueprintType::HeroDps:
      break;
    case Common::DebugBlueprintType::GUI:
      if (GuiDebugSlot()) {
        // The cast gives null for a handler of another class, so the factory must accept null; it
        // may also return no executor.
        executor = GuiDebugSlot()(dynamic_cast<Common::GUIDebugDataHandler*>(Message().SafeHandler()));
      }
      break;
    default:
      Shared::Log::e("I don't know how to interpret debug blueprint with type {0}", int32_t(Message().Type()));
      break;
  }
  // Null is the normal result for the types that show nothing. The executor lives only for this
  // one call.
  if (executor != nullptr) executor->Execute(viewer);
}

// --- Extensions -----------------------------------------------------------------------

namespace {

template <class TFrom, class TTo>
void ExtendWith() {
  // The model factory takes ownership of the new wrapper entry, which maps TFrom to the pooled
  // TTo.
  Serializer::ModelFactory::Extend(std::make_unique<Serializer::Factory::ModelWrapperWithPool<TFrom, TTo>>());
}

}  // namespace

// A new state message needs its own entry here; declaring its wrapper class alone does not make
// reading produce it.
void ExtendProtoModelsHelper::ExtendProtoModels() {
  ExtendWith<Common::SyncTimeMessage, UntrustedSyncTimeMessage>();
  ExtendWith<Common::StatisticsMessage, UntrustedStatisticsMessage>();
  ExtendWith<Common::TimeScaleMessage, UntrustedTimeScaleMessage>();
  ExtendWith<Common::UnitCreateMessage, UntrustedUnitCreateMessage>();
  ExtendWith<Common::DispatchCreateMessage, UntrustedDispatchCreateMessage>();
  ExtendWith<Common::SpawnTimesMessage, UntrustedSpawnTimesMessage>();
  ExtendWith<Common::EntitiesUpdateMessage, UntrustedEntitiesUpdateMessage>();
  ExtendWith<Common::RefreshAIPolicyMessage, UntrustedRefreshAIPolicyMessage>();
  ExtendWith<Common::ChangeControllableUnitSetMessage, UntrustedChangeControllableUnitSetMessage>();
  ExtendWith<Common::SetAreaPassabilityMessage, UntrustedSetAreaPassabilityMessage>();
  ExtendWith<Common::DisconnectMessage, UntrustedDisconnectMessage>();
  ExtendWith<Common::TrustedUnitInfoMessage, UntrustedTrustedUnitInfoMessage>();
  ExtendWith<Common::InitialPassabilityMessage, UntrustedInitialPassabilityMessage>();
}

// Kept apart from the state messages, so a caller can register either group without the other. The
// same rule holds: a blueprint with no entry here is read as its plain model.
void ExtendProtoModelsHelperBP::ExtendProtoModelsBP() {
  ExtendWith<Common::HPChange, UntrustedHPChange>();
  ExtendWith<Common::TryCastResult, UntrustedTryCastResult>();
  ExtendWith<Common::KillUnit, UntrustedKillUnit>();
  ExtendWith<Common::MoveCameraToPoint, UntrustedMoveCameraToPoint>();
  ExtendWith<Common::PlayAnimationOnCamera, UntrustedPlayAnimationOnCamera>();
  ExtendWith<Common::ReturnCameraToPlayer, UntrustedReturnCameraToPlayer>();
  ExtendWith<Common::EndBattle, UntrustedEndBattle>();
  ExtendWith<Common::PlayerPing, UntrustedPlayerPing>();
  ExtendWith<Common::SurrenderState, UntrustedSurrenderState>();
  ExtendWith<Common::PlayerChatMessage, UntrustedPlayerChatMessage>();
  ExtendWith<Common::ChangeResource, UntrustedChangeResource>();
  ExtendWith<Common::DebugUniversalBlueprint, UntrustedDebugUniversalBlueprint>();
  ExtendWith<Common::CheatResponse, UntrustedCheatResponseBluePrint>();
}

}  // namespace Client::Battle::Untrusted
