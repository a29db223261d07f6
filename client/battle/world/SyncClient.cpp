/*
 * Assembles and runs a battle in which the client world steps beside a remote trusted side.
 * Construction data flows from the builder into SyncClient::Construct, which creates the shared
 * state, then the world, then the combined logic over both sides; Destroy() takes the logic and
 * the world down in the opposite order. Logic steps come in through OnTick and frames through
 * VisualTick. The hand-fed transport queues pushed ticks until they are enumerated, and passes the
 * client's commands out as one block per send.
 */
#include "client/battle/world/SyncClient.h"

#include "battle/common/movement/PhysicsQueryMovement.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/units/UnitData.h"
#include "core/Exceptions.h"
#include "core/pools/ObjectPool.h"
#include "net/models/TickData.h"

namespace Client::Battle::Untrusted {

// --- Units of the client's source --------------------------------------------------------

UntrustedUnitDataConstructor::UntrustedUnitDataConstructor() {
  // The side-view direction selector, on the thread that builds the client.
  Common::TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
}

Common::UnitData* UntrustedUnitDataConstructor::Construct(EntityId id, const Common::IUnitDataProviderStatic& unitData,
                                                          const Shared::Battle::IWorld& world) {
  return new Common::UnitData(id, unitData, world, Common::EmptyWrappersFactory::Instance());
}

// --- Construction data ---------------------------------------------------------------------

void SyncClientConstructionData::Setup(Common::BattleScriptType scriptType, const Common::BattleTopology* battleTopology,
                                       PlayerRole role, const Common::IMapData* mapData,
                                       const Common::Descriptions* descriptions,
                                       const Shared::CommonData::ItemsDescriptions* itemsDescriptions,
                                       IUntrustedSideTransport* transport, DeltaTime predictionLimit,
                                       float predictionErrorLimit, ServerPerfAnalyzer* serverAnalyzer,
                                       Telemetry::Telemetries::TelemetryBattle* battleTelemetry,
                                       Common::SubtractiveRandom* rnd, const Shared::IDateTimeProvider* dateTimeProvider,
                                       IFrameStatsProvider* frameStatsProvider,
                                       std::unique_ptr<Interpolators::IInterpolator> interpolator) {
  ScriptType = scriptType;
  BattleTopology = battleTopology;
  Role = role;
  MapData = mapData;
  Descriptions = descriptions;
  ItemsDescriptions = itemsDescriptions;
  Transport = transport;
  PredictionLimit = predictionLimit;
  PredictionErrorLimit = predictionErrorLimit;
  ServerAnalyzer = serverAnalyzer;
  BattleTelemetry = battleTelemetry;
  Rnd = rnd;
  DateTimeProvider = dateTimeProvider;
  FrameStatsProvider = frameStatsProvider;
  // The one argument taken over rather than borrowed. SyncClient::Construct moves it on to the
  // world's data, so one Setup serves one battle.
  Interpolator = std::move(interpolator);
}

std::unique_ptr<SyncClient> SyncClientConstructionDataYal::Construct() { return std::make_unique<SyncClientYal>(*this); }

// Fills in only the listener, the unit data constructor and the input store; role, shared data,
// transport and limits need the longer Setup call that SyncClient::Construct makes. The unit data
// constructor goes in as a bare pointer, so this object has to outlive its use.
std::unique_ptr<UntrustedLogicConstructionData> SyncClientConstructionDataYal::BuildUntrustedLogicConstructionData() {
  auto data = std::make_unique<UntrustedLogicConstructionDataYal>();
  data->Setup(BattleEvetnListenerYal, UnitDataConstructorYal.get());
  data->PlayerInput = PlayerInput;
  return data;
}

std::unique_ptr<SyncClientConstructionData> SyncClientConstructionDataBuilder::Build() {
  auto data = std::make_unique<SyncClientConstructionDataYal>();
  // Only the listener is set here. The caller still has to run the long Setup, because without a
  // map and a topology SyncClient::Construct throws.
  data->Setup(mBattleEventListener);
  return data;
}

// --- The client battle ---------------------------------------------------------------------

SyncClient::~SyncClient() {
  if (!mDestroyed) {
    // An exception leaving a destructor would end the program, so it is logged instead. If
    // Destroy() stops halfway, reverse member order still frees the combined logic first, then the
    // world, then the shared data.
    try {
      SyncClient::Destroy();
    } catch (const std::exception& e) {
      Shared::Log::e("The client battle's end failed: {0}", e);
    }
  }
}

void SyncClient::Construct(SyncClientConstructionData& data, UntrustedLogicConstructionData& untrustedLogicData) {
  // Checked before anything is built, so a refused battle leaves nothing half made. The other
  // pointers are passed on unchecked.
  if (data.MapData == nullptr || data.BattleTopology == nullptr || data.UnitDataConstructor() == nullptr) {
    throw Shared::ArgumentNullException("the client battle needs its map, topology and unit data constructor");
  }
  // Created first because the shared data takes a bare pointer to it; mMovement is also declared
  // earlier, so it is freed later.
  mMovement = GetMovement(*data.MapData);
  mOwnedSharedData = std::make_unique<Common::SharedData>(data.BattleTopology, data.Rnd, mMovement.get(),
                                                          *data.UnitDataConstructor());
  SharedLogic::Construct(mOwnedSharedData.get());
  mTopology = data.BattleTopology;
  mUserRole = data.Role;
  // The world reports itself as a relay battle's, whatever the battle is.
  untrustedLogicData.Setup(data.Role, mOwnedSharedData.get(), data.Transport, false, data.PredictionLimit,
                           data.PredictionErrorLimit, data.ServerAnalyzer, data.ScriptType, Common::BattleMode::SyncPVP,
                           data.BattleTelemetry, data.Descriptions, data.ItemsDescriptions,
                           &data.MapData->MissionConstants(), &data.MapData->AbilitySlotUpgradeSettings(),
                           data.DateTimeProvider, std::move(data.Interpolator));
  // Not among Setup's arguments, so it is copied separately, and it has to be in place before
  // Construct() builds the world from this data.
  untrustedLogicData.PlayerInput = data.PlayerInput;
  mTrustedLogic = std::make_unique<Common::TrustedLogicRemote>();
  mUntrustedLogic = untrustedLogicData.Construct();
  // Both pointers are borrowed views of the world that mUntrustedLogic owns, and are valid only
  // until Destroy() resets it.
  mUntrustedWorld = mUntrustedLogic.get();
  mWorldCtl = mUntrustedLogic.get();
  mTelemetryBattle = data.BattleTelemetry;
  // Refers to both sides, so it is built after them and dropped before the world.
  mBattleLogic = std::make_unique<Common::BattleMixed>(*mTrustedLogic, *mUntrustedLogic);
  mFrameStatsProvider = data.FrameStatsProvider;
}

void SyncClient::OnTick(DeltaTime deltaTime) {
  mSharedData->Dashboard().Event("BattleLogicEvent").AddEventNow();
  // Tick() goes to SharedLogic rather than here; this hook is what steps the trusted side and the
  // world together.
  mBattleLogic->Tick(deltaTime);
}

void SyncClient::VisualTick(DeltaTime dTime) {
  // After the battle has finished, frames neither prepare interpolation nor add to the telemetry.
  if (mSharedData->mBattleFinished) return;
  mSharedData->Dashboard().Event("BattleInterpolationEvent").AddEventNow();
  mUntrustedLogic->PrepareInterpolation(dTime);
  // Both pointers are optional, and frame figures are recorded only when both are there.
  if (mTelemetryBattle != nullptr && mFrameStatsProvider != nullptr) {
    mTelemetryBattle->AppendVisualTick(dTime, mFrameStatsProvider->FPS(), mFrameStatsProvider->TimeToCalculateFrame());
    if (mTelemetryBattle->ShouldCollectMemoryStats) {
      mTelemetryBattle->AppendMemoryStats(mFrameStatsProvider->TotalUsedMemory(),
                                          mFrameStatsProvider->TotalReservedMemory());
    }
  }
}

void SyncClient::SetDashboard(std::unique_ptr<Common::IDashboard> dashboard) {
  mSharedData->SetDashboard(std::move(dashboard));
}

void SyncClient::Destroy() {
  if (mDestroyed) return;
  // Set before the work starts, so a second call, or the destructor after a failed one, does not
  // run the teardown again.
  mDestroyed = true;
  // Both sides end while the combined logic and the shared data still exist; objects are freed
  // only after that.
  if (mTrustedLogic != nullptr) mTrustedLogic->Destroy();
  if (mUntrustedLogic != nullptr) mUntrustedLogic->Destroy();
  // The world goes before the state it lives on.
  mBattleLogic.reset();
  mUntrustedLogic.reset();
  // Only its Destroy() runs here. The object stays until the client's own members go, so the
  // pointer given to SharedLogic does not dangle in between.
  if (mOwnedSharedData != nullptr) mOwnedSharedData->Destroy();
}

SyncClientYal::SyncClientYal(SyncClientConstructionDataYal& data) {
  // The shared data gets this constructor by plain reference, so the client takes a share before
  // the construction data can go away.
  mUnitDataConstructor = data.UnitDataConstructorYal;
  auto untrusted = std::make_unique<UntrustedLogicConstructionDataYal>();
  untrusted->Setup(data.BattleEvetnListenerYal, data.UnitDataConstructorYal.get());
  // Called from this constructor's body because Construct() uses the virtual GetMovement(), which
  // is pure in SyncClient and would not reach this class's override from the base constructor.
  Construct(data, *untrusted);
}

std::unique_ptr<Common::IMovement> SyncClientYal::GetMovement(const Common::IMapData& mapData) {
  return Common::MovementUtilsYAL::CreateMovement(mapData);
}

// --- The transport fed by hand ---------------------------------------------------------------

std::vector<Shared::Battle::UntrustedLogicTickData::CommandRef> CommandRefsOf(const ICommandReader& commands) {
  std::vector<Shared::Battle::UntrustedLogicTickData::CommandRef> refs;
  refs.reserve(size_t(commands.Count()));
  for (int32_t i = 0; i < commands.Count(); ++i) {
    auto* command = dynamic_cast<Common::Commands::CommandData*>(commands[i]);
    if (command == nullptr) {
      // An entry that is not CommandData, or is null, leaves an empty reference, so positions
      // still match the queue: three entries with a foreign second one give first, empty, third.
      refs.emplace_back();
      continue;
    }
    refs.push_back(Shared::Battle::UntrustedLogicTickData::CommandRef::FromPool(command));
  }
  return refs;
}

void UntrustedSideTransport::SendCommands(const Shared::Battle::IWorld& provider, const ICommandReader& commands) {
  Shared::Battle::UntrustedLogicTickData block;
  // An empty queue still makes a block, with the tick id and span length but no commands.
  block.Init(provider.TickId(), provider.TickSpan().Length(), CommandRefsOf(commands));
  if (mServerPerfAnalyzer != nullptr) mServerPerfAnalyzer->OnSendToServer(block);
  // Listeners get a reference to this local block, so it is valid only during the call.
  if (!OnNewClientCommandProduced.Empty()) OnNewClientCommandProduced.Invoke(block);
}

// The span is ignored: every queued tick is handed over, in the order it was pushed.
IUntrustedSideTransport::TickEnumerable* UntrustedSideTransport::EnumerateTrustedLogicTicks(TimeSpan) {
  TickEnumerable* ticks = Shared::ObjectPool<TickEnumerable>::Allocate();
  for (std::unique_ptr<Shared::Protocol::TrustedLogicTickData>& tick : mSyncTasks) {
    // Receipt is reported when the tick is enumerated, not when it was pushed.
    if (mServerPerfAnalyzer != nullptr) mServerPerfAnalyzer->OnReceiveFromServer(*tick);
    // Ownership passes to the list here, leaving null entries that the clear() below drops.
    ticks->Add(tick.release());
  }
  mSyncTasks.clear();
  return ticks;
}

// Only the array is emptied; it stays part of its tick, and a repeated call finds nothing left to
// do.
void UntrustedSideTransport::ReleaseMessages(MessageArray& messages) { messages.clear(); }

// Drops the ticks that were never enumerated. The destructor calls this too, so it has to work on
// an already empty queue.
void UntrustedSideTransport::Close() {
  for (std::unique_ptr<Shared::Protocol::TrustedLogicTickData>& tick : mSyncTasks) tick->GetMessages().clear();
  mSyncTasks.clear();
}

void UntrustedSideTransport::PushIncommingData(std::unique_ptr<Shared::Protocol::TrustedLogicTickData> data) {
  // Null is dropped here because enumeration and Close() dereference each queued tick without a
  // check.
  if (data != nullptr) mSyncTasks.push_back(std::move(data));
}

}  // namespace Client::Battle::Untrusted
