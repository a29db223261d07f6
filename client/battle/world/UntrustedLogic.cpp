/*
 * Runs the client's copy of a battle: it turns player requests and unit strategies into commands
 * for the trusted side, and applies the trusted ticks that come back. Requests are parked in
 * fields or collectors, ProcessStrategies turns them into commands, and SendCommands, which must
 * follow it, hands over the tick's block and empties the queues. PrepareInterpolation runs on
 * visual time, fetches trusted ticks and moves the interpolation cursor; ProcessTrustedLogicTick
 * applies one tick's messages, which call back into this world. A shared world works on the
 * trusted side's own data, so it does no prediction, keeps no unconfirmed history and leaves
 * source data alone. Construction takes two steps, the constructor and then PostConstruct, which
 * attaches the repositories.
 */
#include "client/battle/world/UntrustedLogic.h"

#include <cctype>
#include <charconv>
#include <exception>
#include <stdexcept>

#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/units/VisualObjects.h"
#include "core/Exceptions.h"
#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"
#include "net/models/TickData.h"

namespace Client::Battle::Untrusted {

namespace Commands = Common::Commands;

// The tick is taken by value and freed on return. The body stands here rather than in the
// interface's header because destroying the unique_ptr needs the complete tick type, which the
// header only forward declares.
void IUntrustedSideTransport::RecycleTick(std::unique_ptr<Shared::Protocol::TrustedLogicTickData>) {}

// --- Construction data ----------------------------------------------------------------

void UntrustedLogicConstructionData::Setup(
    PlayerRole role, Common::SharedData* sharedData, IUntrustedSideTransport* transport, bool isSharedWorld,
    DeltaTime predictionLimit, float predictionErrorLimit, ServerPerfAnalyzer* serverAnalyzer,
    Common::BattleScriptType scriptType, Common::BattleMode battleMode, void* battleTelemetry,
    const Common::Descriptions* descriptions, const Shared::CommonData::ItemsDescriptions* itemsDescriptions,
    const Common::IMissionConstants* missionConstants, const Common::IAbilitySlotUpgradeSettings* slotUpgradeSettings,
    const Shared::IDateTimeProvider* dateTimeProvider, std::unique_ptr<Interpolators::IInterpolator> interpolator) {
  // Everything but the interpolator is a plain value or a borrowed pointer, so the objects behind
  // them must outlive the world built from this data. UnitInformers, PlayerInput and
  // UnitDataConstructor are also read by the world's constructor but are not set here; they have
  // to be filled in separately before Construct.
  Role = role;
  SharedData = sharedData;
  Transport = transport;
  IsSharedWorld = isSharedWorld;
  PredictionLimit = predictionLimit;
  PredictionErrorLimit = predictionErrorLimit;
  ServerAnalyzer = serverAnalyzer;
  ScriptType = scriptType;
  BattleMode = battleMode;
  BattleTelemetry = battleTelemetry;
  Descriptions = descriptions;
  ItemsDescriptions = itemsDescriptions;
  MissionConstants = missionConstants;
  SlotUpgradeSettings = slotUpgradeSettings;
  DateTimeProvider = dateTimeProvider;
  Interpolator = std::move(interpolator);
}

// Passes itself as a mutable reference, because the world's constructor moves the interpolator out
// of the data.
std::unique_ptr<UntrustedLogic> UntrustedLogicConstructionDataYal::Construct() {
  return std::make_unique<UntrustedLogicYal>(*this);
}

// --- Enumerators the selectors walk ---------------------------------------------------

class UntrustedLogic::UnitsEnumerator final : public Common::IEntityEnumerator<IUnitImpl> {
 public:
  explicit UnitsEnumerator(IUnitRepository& repository) : mRepository(repository) {}
  // Both calls go straight to the repository, so a selector sees the current units and no copy has
  // to be kept in step.
  std::span<IUnitImpl* const> All() const override { return mRepository.All(); }
  IUnitImpl* Find(EntityId id) const override { return mRepository.Find(id); }

 private:
  // Borrowed: the repository must outlive this adapter and the selectors built on it.
  IUnitRepository& mRepository;
};

// The same adapter for dispatches; the geometry manager needs both, as it walks the client types
// and not the plain interfaces.
class UntrustedLogic::DispatchesEnumerator final : public Common::IEntityEnumerator<IDispatchImpl> {
 public:
  explicit DispatchesEnumerator(IDispatchRepository& repository) : mRepository(repository) {}
  std::span<IDispatchImpl* const> All() const override { return mRepository.All(); }
  IDispatchImpl* Find(EntityId id) const override { return mRepository.Find(id); }

 private:
  IDispatchRepository& mRepository;
};

// --- The world ---------------------------------------------------------------------------

// The world's unit informers as the UI asks for them: the world's own
// manager with the world and its common command queue.
class UntrustedLogic::WorldUnitInformers final : public Client::Battle::IUnitInformerManager {
 public:
  // Keeps only a reference to the world that owns it, and so may be created while that world is
  // still under construction.
  explicit WorldUnitInformers(UntrustedLogic& world) : mWorld(world) {}
  bool RegistrateInformer(EntityId unitId, Client::Battle::InformerEvent::Handler callback,
                          Client::Battle::InformerEvent::Subscription* subscription) override {
    return Manager().RegistrateInformer(mWorld, unitId, std::move(callback), subscription);
  }
  bool RegisterAbility(EntityId unitId, int32_t abilityId, const Client::Battle::ILocalizer& localizer,
                       bool needCooldown) override {
    return Manager().RegisterAbility(unitId, abilityId, localizer, needCooldown);
  }
  std::string GetAbilityDescription(EntityId unitId, int32_t abilityId) override {
    return Manager().GetAbilityDescription(mWorld, unitId, abilityId);
  }
  float GetAbilityCooldown(EntityId unitId, int32_t abilityId) const override {
    // Goes to the world's member directly, since Manager() is not const and can't be called from
    // this const method.
    return mWorld.mOwnUnitInformers.GetAbilityCooldown(unitId, abilityId);
  }
  void ClearInformer(EntityId unitId, Client::Battle::InformerEvent::Subscription callback) override {
    Manager().ClearInformer(unitId, callback, false);
  }
  void ClearInformer(EntityId unitId) override { Manager().ClearInformer(unitId, false); }
  void ClearAllInformers() override { Manager().Clear(); }
  void CallUpdateUnitData(EntityId unitId) override {
    // Commands the update produces land in the world's common queue and leave with the next
    // SendCommands.
    Manager().CallUpdateUnitData(unitId, mWorld, mWorld.mCommonCommands);
  }
  void CallUpdateAllUnitData() override { Manager().CallUpdateAllUnitData(mWorld, mWorld.mCommonCommands); }

 private:
  UnitInformerManager& Manager() { return mWorld.mOwnUnitInformers; }
  UntrustedLogic& mWorld;
};

// First construction step: copies the settings, subscribes to the shared data and builds the
// collectors and the interpolation chain. The repositories don't exist yet, so nothing here may
// touch mUnits or mDispatches; a derived constructor has to finish the work through PostConstruct.
UntrustedLogic::UntrustedLogic(UntrustedLogicConstructionData& data)
    : mSharedData(data.SharedData),
      mUserRole(data.Role),
      mTransport(data.Transport),
      mIsSharedWorld(data.IsSharedWorld),
      mScriptType(data.ScriptType),
      mBattleMode(data.BattleMode) {
  if (mSharedData == nullptr) throw Shared::ArgumentNullException("SharedData");
  // Trusted unit information goes to the supplied informers if there are any, otherwise to the
  // world's own manager. The UI wrapper created below uses the own manager in both cases.
  mUnitsInfoManager = data.UnitInformers != nullptr ? data.UnitInformers : &mOwnUnitInformers;
  mPlayerInput = data.PlayerInput;
  mUnitInformerManager = std::make_unique<WorldUnitInformers>(*this);
  // No prediction on the trusted world's own state.
  if (!mIsSharedWorld) {
    mMaxPredictionLength = data.PredictionLimit;
    mMaxPredictionError = data.PredictionErrorLimit;
  }
  mUnitDataConstructor = data.UnitDataConstructor;
  mDateTimeProvider = data.DateTimeProvider;
  mDescriptions = data.Descriptions;
  mItemsDescriptions = data.ItemsDescriptions;
  mMissionConstants = data.MissionConstants;
  mAbilitySlotUpgradeSettings = data.SlotUpgradeSettings;
  mServerAnalyzer = data.ServerAnalyzer;
  if (mServerAnalyzer != nullptr) {
    // The subscription is kept so that Destroy can remove it; the handler captures this and must
    // not outlive the world. It reads the monitors when it fires, which is why they may be created
    // after it is added.
    mAnalyzerSubscription = mServerAnalyzer->TickProcessed.Add(
        [this](Shared::DateTime, const ServerPerfAnalyzer::UnconfirmedTickInfo& tick, Shared::SystemTimeSpan network,
               Shared::SystemTimeSpan prepare, Shared::SystemTimeSpan process, Shared::SystemTimeSpan client) {
          // The lag is the sum of the four stages: 40 ms network, 5 prepare, 10 process and 3
          // client give 58.
          const double total = network.TotalMilliseconds() + prepare.TotalMilliseconds() +
                               process.TotalMilliseconds() + client.TotalMilliseconds();
          mMonitor1->Event("Logic.LAG", tick.SendTime, total);
          mMonitor2->Event("ping", tick.SendTime, network.TotalMilliseconds());
          mMonitor2->Event("server-prepare", tick.SendTime, prepare.TotalMilliseconds());
          mMonitor2->Event("server-tick", tick.SendTime, process.TotalMilliseconds());
          mMonitor2->Event("client-prepare", tick.SendTime, client.TotalMilliseconds());
        });
  }
  mMonitor1 = RemoteProfiler::Manager::NewMonitor("client-lag");
  mMonitor2 = RemoteProfiler::Manager::NewMonitor("client-times");
  mSharedData->SetWorld(this);
  // These subscriptions start before the entity listener is known. OnSharedEntityAdded does
  // nothing without a listener, and PostConstruct goes over the entities already present.
  mUnitAdded = mSharedData->Units().SubscribeOnAdded([this](Common::IUnitData* unit) { OnSharedEntityAdded(unit); });
  mUnitRemoved =
      mSharedData->Units().SubscribeOnBeforeRemove([this](Common::IUnitData* unit) { OnSharedEntityBeforeRemove(unit); });
  mDispatchAdded = mSharedData->Dispatches().SubscribeOnAdded(
      [this](Common::IDispatchData* dispatch) { OnSharedEntityAdded(dispatch); });
  mDispatchRemoved = mSharedData->Dispatches().SubscribeOnBeforeRemove(
      [this](Common::IDispatchData* dispatch) { OnSharedEntityBeforeRemove(dispatch); });
  // Client cast ids are odd: 2 x role index + 1 + 2 x players, then by 2 x players.
  const Common::BattleTopology* topology = mSharedData->Topology();
  // Each role gets its own remainder, so ids made by different clients can't collide: with 6
  // players, role index 1 gives base 3 and step 12, index 2 gives base 5 and step 12. Without a
  // topology the base is 1 and the step 2, which still keeps the ids odd.
  const int32_t index = topology != nullptr ? topology->GetRoleIndex(mUserRole) : 0;
  const int32_t players = topology != nullptr ? topology->GetPlayersCount() : 1;
  mCastIdSource = std::make_unique<Shared::IDSourceImpl<Common::ICastAttempt>>(2 * index + 1, 2 * players);
  mClientEventListener = data.BattleEvetnListener();
  if (mClientEventListener == nullptr) throw Shared::ArgumentNullException("BattleEvetnListener");
  // The listener receives a world whose repositories are not attached yet, so unit and dispatch
  // lookups it makes during this call find nothing.
  mClientEventListener->ConnectToBattle(*this);
  mCheatsColllector = std::make_unique<CheatsCollector>(*this);
  mPingCollectors = std::make_unique<PingCollectors>(*this);
  mBattleChatCollector = std::make_unique<BattleChatCollector>(*this);
  mSurrenderCollector = std::make_unique<SurrenderCollector>(*this);
  mControllableUnitSet = std::make_unique<ControllableUnitSet>(*this, *mClientEventListener);
  std::unique_ptr<Interpolators::IInterpolator> interpolator;
  // The shared world ignores a supplied interpolator and leaves it in the data. Otherwise the
  // supplied one is moved out, so a second world built from the same data would fall through to
  // the buffered default.
  if (mIsSharedWorld) {
    interpolator = Interpolators::ConstructTrivialInterpolator();
  } else if (data.Interpolator != nullptr) {
    interpolator = std::move(data.Interpolator);
  } else {
    interpolator = std::make_unique<Interpolators::BufferedInterpolator>(Time::Zero(), DeltaTime(50));
  }
  // The lambda reads mVisualTime at each call, so the interpolator follows later frames and time
  // corrections instead of the value at construction.
  mChunkInterpolator =
      std::make_unique<ChunkInterpolator>(std::move(interpolator), Time::Zero(), [this] { return mVisualTime; });
  // Built last, as it holds on to the chunk interpolator created just above.
  mServerMessageApplier = std::make_unique<ServerMessageApplier>(*mChunkInterpolator, *this);
}

// Fallback for a world that was not destroyed explicitly. The call is qualified because the
// derived part is already gone here, and exceptions are caught since one leaving a destructor
// would end the program.
UntrustedLogic::~UntrustedLogic() {
  if (!mDestroyed) {
    try {
      UntrustedLogic::Destroy();
    } catch (const std::exception& e) {
      Shared::Log::e("The client world's end failed: {0}", e);
    }
  }
}

// Second construction step, called once the derived class has built its repositories. The
// enumerators come before the selectors and the geometry manager, which are constructed over them.
// The repositories and the listener stay owned by the caller.
void UntrustedLogic::PostConstruct(Common::IEntityEventListener* entityEventListener, IUnitRepository* unitRepository,
                                   IDispatchRepository* dispatchRepository) {
  mUnits = unitRepository;
  mDispatches = dispatchRepository;
  mUnitsEnumerator = std::make_unique<UnitsEnumerator>(*mUnits);
  mDispatchesEnumerator = std::make_unique<DispatchesEnumerator>(*mDispatches);
  mBaseSelector = std::make_unique<Common::ObjectSelector<Shared::Battle::IUnit>>(mUnits->Interfaces());
  mSelector = std::make_unique<Common::ObjectSelector<IUnitImpl>>(*mUnitsEnumerator);
  mGeometryManager =
      std::make_unique<Common::GeometryManager<IUnitImpl, IDispatchImpl>>(*mUnitsEnumerator, *mDispatchesEnumerator);
  // Set before the loops below, because OnSharedEntityAdded skips every entity while there is no
  // listener.
  mEntityEventListener = entityEventListener;
  // What is in the sources already reports from now on too.
  for (Common::UnitData* unit : mSharedData->UnitsSource().All()) OnSharedEntityAdded(unit);
  for (Common::DispatchData* dispatch : mSharedData->DispatchesSource().All()) OnSharedEntityAdded(dispatch);
}

void UntrustedLogic::OnSharedEntityAdded(Common::IEntityData* data) {
  if (data != nullptr && mEntityEventListener != nullptr) data->SetComponentEventListener(mEntityEventListener);
}

// Swaps the world's listener for a quiet one, so component events raised while the data is being
// taken down no longer reach this world. The void listener is the last resort, which keeps the
// data from ever being given a null listener here.
void UntrustedLogic::OnSharedEntityBeforeRemove(Common::IEntityData* data) {
  if (data == nullptr) return;
  Common::IEntityEventListener* quiet =
      mUnitDataConstructor != nullptr ? mUnitDataConstructor->GetEntityEventListener() : nullptr;
  data->SetComponentEventListener(quiet != nullptr ? quiet : &Common::VoidEntityEventListener::Instance());
}

void UntrustedLogic::OnDispatchBeforeRemove(IDispatchImpl* dispatch, bool) {
  if (dispatch != nullptr) mClientEventListener->RemoveDispatch(dispatch->Id());
}

// Reports the active visual objects first and the unit last, so the view drops them while it still
// knows the unit they belong to. A unit without data or without visuals is reported alone.
void UntrustedLogic::RaiseUnitRemoval(IUnitImpl& unit) {
  if (Common::UnitData* data = unit.BaseUnit()) {
    if (Common::VisualObjectSetComponent* visuals = data->VisualObjectsComponent()) {
      for (Common::VisualObjectData* visual : visuals->ActiveObjects()) {
        if (visual != nullptr) mClientEventListener->RemoveVisualObject(unit, visual->Id());
      }
    }
  }
  mClientEventListener->RemoveUnit(unit.Id());
}

// The repository pointer is set only in PostConstruct, hence the null check: earlier lookups
// answer null instead of failing.
IUnitImpl* UntrustedLogic::FindUnitImpl(EntityId unitId) const { return mUnits != nullptr ? mUnits->Find(unitId) : nullptr; }

IDispatchImpl* UntrustedLogic::FindDispatchImpl(EntityId dispatchId) const {
  return mDispatches != nullptr ? mDispatches->Find(dispatchId) : nullptr;
}

// Adds up the lengths of the ticks sent but not yet confirmed: three ticks of 50 ms give 150 ms,
// an empty history gives zero. AdjustTime uses the sum to work out where the client clock should
// stand.
DeltaTime UntrustedLogic::UnconfirmedClientTime() const {
  DeltaTime sum = DeltaTime::Zero();
  for (const auto& entry : mUnconfirmedTicks.Enumerate()) sum += entry.Data->Data;
  return sum;
}

Shared::DateTime UntrustedLogic::Now() const {
  return mDateTimeProvider != nullptr ? mDateTimeProvider->Now() : Shared::UtcNowDateTimeProvider::Instance().Now();
}

// --- The logic tick ---------------------------------------------------------------------

void UntrustedLogic::SyncFromServer() {
  // Only a shared world feeds itself an empty chunk; any other world gets its chunks from the
  // ticks fetched in PrepareInterpolation.
  if (mIsSharedWorld) mServerMessageApplier->AddVoidChunk();
}

// Turns what the view asked for since the last logic tick into commands stamped with the tick's
// start. Each intention is a single slot, so of two requests of one kind between ticks only the
// later is sent, and each slot is reset once handled so that it isn't sent again.
void UntrustedLogic::ProcessStrategies() {
  const Time time = TickStart();
  if (mIntentionToChangeActiveHeroId != -1) {
    mCommonCommands.Push(
        Commands::SetActiveHeroCommandData::Construct(EntityId::Invalid, time, mIntentionToChangeActiveHeroId, mUserRole));
    mIntentionToChangeActiveHeroId = -1;
  }
  if (mIntentionToUpgradeActiveSlotId.IsValid()) {
    // Without an active unit the upgrade request is dropped, not held for a later tick: the slot
    // is reset either way.
    if (IUnitImpl* active = ActiveUnit()) {
      mCommonCommands.Push(Commands::TryUpgradeAbilityCommandData::Construct(
          active->Id(), time, Common::AbilitySlotType::Active, mIntentionToUpgradeActiveSlotId));
    }
    mIntentionToUpgradeActiveSlotId = Common::AbilitySlotId::Invalid;
  }
  if (mIntentionToBuyBattleItem != -1) {
    mCommonCommands.Push(
        Commands::TryBuyBattleItemCommandData::Construct(mIntentionToBuyBattleItemUnitID, time, mIntentionToBuyBattleItem));
    mIntentionToBuyBattleItem = -1;
    mIntentionToBuyBattleItemUnitID = EntityId::Invalid;
  }
  if (mIntentionToSellBattleItem != -1) {
    mCommonCommands.Push(Commands::TrySellBattleItemCommandData::Construct(mIntentionToSellBattleItemUnitID, time,
                                                                          mIntentionToSellBattleItem));
    mIntentionToSellBattleItem = -1;
    mIntentionToSellBattleItemUnitID = EntityId::Invalid;
  }
  if (mIntentionToPreorderBattleItem != -1) {
    mCommonCommands.Push(Commands::PreorderBattleItemCommandData::Construct(mIntentionToPreorderBattleItemUnitID, time,
                                                                           mIntentionToPreorderBattleItem));
    mIntentionToPreorderBattleItem = -1;
    mIntentionToPreorderBattleItemUnitID = EntityId::Invalid;
  }
  // The collectors write into the common queue, so they have to run before SendCommands empties
  // it.
  mCheatsColllector->Tick(mCommonCommands);
  mPingCollectors->Tick(mCommonCommands);
  mBattleChatCollector->Tick(mCommonCommands);
  mSurrenderCollector->Tick(mCommonCommands);
  // The pause is handed to the units instead of skipping them, so each unit still gets its call
  // and decides what to do while paused. Their commands go straight into the global queue, not the
  // common one.
  const bool paused = mSharedData->mPauseAllStrategies;
  const std::span<IUnitImpl* const> units = mUnits->All();
  for (size_t i = 0; i < units.size(); ++i) units[i]->ProcessStrategy(paused, mGlobalCommandQueue);
}

// Merges the common commands with those the strategies already pushed and sends them as one block,
// even if it is empty. Both queues are cleared whether or not there is a transport, so nothing is
// carried into the next tick.
void UntrustedLogic::SendCommands() {
  mCommonCommands.CopyTo(mGlobalCommandQueue);
  mCommonCommands.Clear();
  if (mTransport != nullptr) mTransport->SendCommands(*this, mGlobalCommandQueue);
  mGlobalCommandQueue.Clear();
  // A shared world's trusted side runs the tick it is handed at once and
  // never confirms it: kept, the history would grow by a holder a tick.
  if (!mIsSharedWorld) mUnconfirmedTicks.Append(TickId()).Data = TickSpan().Length();
}

void UntrustedLogic::DestroyEntities() {
  // The trusted world owns the shared entities' data.
  if (mIsSharedWorld) ClearDestroyedEntities(false);
}

void UntrustedLogic::ClearDestroyedEntities(bool removeSource) {
  mUnits->ClearDestroyed(removeSource);
  mDispatches->ClearDestroyed(removeSource);
}

void UntrustedLogic::NotifyEnvironment() {
  if (mIsSharedWorld) Notifications();
}

// Reports changed statistics, respawn times and time scale to the view. Each change flag is
// cleared after its report, so a shared world, which gets here both from NotifyEnvironment and
// from a trusted tick, doesn't report the same change twice.
void UntrustedLogic::Notifications() {
  Common::StatisticsSummary& statistics = mSharedData->StatSummary();
  if (statistics.HasChanged()) {
    mClientEventListener->OnUpdateStatistics(statistics);
    statistics.ClearChanged();
  }
  Common::SpawnTimes& spawnTimes = mSharedData->SpawnTimes();
  if (spawnTimes.IsChanged()) {
    mClientEventListener->RefreshRespawnTimes(spawnTimes);
    spawnTimes.ClearChanged();
  }
  if (mSharedData->LogicTimeScaleChanged()) {
    mClientEventListener->OnTimeScaleChanged(mSharedData->LogicTimeScale());
    mSharedData->SetLogicTimeScaleChanged(false);
  }
}

// --- The visual tick ------------------------------------------------------------------------

void UntrustedLogic::PrepareInterpolation(DeltaTime dTime) {
  mVisualTime += dTime;
  Common::IDashboard& dashboard = mSharedData->Dashboard();
  dashboard.IncParam("Time", dTime.MilliSeconds());
  if (mTransport != nullptr) {
    // Keeps the span from running backwards when visual time is behind the logic tick. With a tick
    // start of 1000 ms and visual time 1016 it is 1000 to 1016; with visual time 990 it is the
    // empty span at 990.
    const Time start = Time::Min(TickStart(), mVisualTime);
    IUntrustedSideTransport::TickEnumerable* ticks = mTransport->EnumerateTrustedLogicTicks(TimeSpan(start, mVisualTime));
    if (ticks != nullptr) {
      // Handed back however the ticks end; each tick's chunk owns it.
      struct Dispose {
        IUntrustedSideTransport::TickEnumerable* Ticks;
        ~Dispose() { Ticks->Release(); }
      } dispose{ticks};
      const int32_t count = ticks->Count();
      for (int32_t i = 0; i < count; ++i) {
        // Ownership passes from the enumerable's raw pointer to the applier here, so each entry
        // may be taken only once.
        mServerMessageApplier->ReceiveData(std::unique_ptr<Shared::Protocol::TrustedLogicTickData>((*ticks)[i]));
      }
      if (count > 0) dashboard.Event("BattleNetworkEvent").AddEventNow(count);
    }
  }
  // Moves only after the new ticks were handed over, so data fetched in this frame can already be
  // used by it. The units and dispatches prepare afterwards, against the moved cursor.
  mChunkInterpolator->AdvanceCursor(dTime);
  dashboard.AvgParam("InputLag", double((TickEnd() - mVisualTime).MilliSeconds()));
  dashboard.AvgParam("PredictionOutRunning", double((mVisualTime - mChunkInterpolator->Cursor()).MilliSeconds()));
  dashboard.AvgParam("InterpolationLag",
                     double((mChunkInterpolator->InterpolationTimeSpan().End() - mChunkInterpolator->Cursor()).MilliSeconds()));
  const std::span<IUnitImpl* const> units = mUnits->All();
  for (size_t i = 0; i < units.size(); ++i) units[i]->PrepareInterpolation();
  const std::span<IDispatchImpl* const> dispatches = mDispatches->All();
  for (size_t i = 0; i < dispatches.size(); ++i) dispatches[i]->PrepareInterpolation();
}

// Applies one trusted tick: the clocks first, then the messages in order, then the removal of
// destroyed entities and the reports to the view. A message that throws ends the tick, so the
// removal and the reports are skipped and the caller gets an InvalidDataException.
void UntrustedLogic::ProcessTrustedLogicTick(Shared::Protocol::TrustedLogicTickData& tickData) {
  // Set before the messages run, because AdjustTime reads mServerTime for its timeline while they
  // are processed.
  mServerTime = tickData.ServerTime();
  mGameTime = tickData.GameTime();
  MessageArray& messages = tickData.GetMessages();
  if (!messages.empty()) {
    // Declared outside the try so that the handler can tell which message failed.
    size_t index = 0;
    try {
      for (; index < messages.size(); ++index) {
        if (messages[index]) OnReceiveEvent(messages[index].get());
      }
    } catch (const std::exception& e) {
      // The tick ends here; its messages still go back, once.
      std::string name = "an unknown message";
      // The name has to be read before ReleaseMessages, which leaves the array empty.
      if (index < messages.size() && messages[index]) {
        auto* client = dynamic_cast<ILogicMessage*>(messages[index].get());
        const Serializer::IDataStruct& raw = *messages[index];
        name = client != nullptr ? client->MessageTypeName() : Shared::TypeNameOf(typeid(raw));
      }
      if (mTransport != nullptr) mTransport->ReleaseMessages(messages);
      throw Shared::InvalidDataException("Trusted tick " + tickData.TickId().ToString() + ": " + name +
                                         " can't be applied: " + e.what());
    }
    if (mTransport != nullptr) mTransport->ReleaseMessages(messages);
  }
  // A world with its own data removes the source entries too; a shared world must leave them to
  // the trusted side.
  ClearDestroyedEntities(!mIsSharedWorld);
  Notifications();
}

// Lets the message pick its own handler method by calling back into this world. A type that is not
// a client message is logged and skipped, and the rest of the tick goes on.
void UntrustedLogic::OnReceiveEvent(Serializer::IDataStruct* msg) {
  if (msg == nullptr) {
    DBG::Diagnostics::Assert(false, "An empty trusted message");
    return;
  }
  if (auto* message = dynamic_cast<ILogicMessage*>(msg)) {
    message->Process(*this);
    return;
  }
  Shared::Log::e("Unprocessed message detected: {0}", Shared::TypeNameOf(typeid(*msg)));
}

// --- The clock --------------------------------------------------------------------------------

void UntrustedLogic::AdjustTime(const Common::SyncTimeMessage& sync) {
  if (IUnitImpl* active = ActiveUnit()) {
    if (IInterpolatedPosition* interpolation = active->Interpolation()) {
      mMonitor1->Event("Interp.TARGET", Shared::UtcNowDateTimeProvider::Instance().Now(),
                       double(interpolation->TargetLag().MilliSeconds()));
    }
  }
  mLastConfirmedTick = sync.ClientTickId();
  // Must come before the sum: ticks that are confirmed are already part of the server's time and
  // would otherwise be counted twice.
  mUnconfirmedTicks.ForgetTill(sync.ClientTickId());
  const DeltaTime sum = UnconfirmedClientTime();
  Common::IDashboard& dashboard = mSharedData->Dashboard();
  dashboard.SetParam("Unconf.TICKS", mUnconfirmedTicks.Count());
  // The client's tick should end at the server time plus all that is still unconfirmed. With
  // server time 1000 ms, 100 ms unconfirmed and a tick end of 1150, the difference is -50 and the
  // clock goes back by 50 ms.
  const DeltaTime diff = (sync.ServerLogicTime() + sum) - TickEnd();
  if (!diff.IsZero()) BurnTime(diff);
  if (mServerAnalyzer != nullptr) mServerAnalyzer->OnReceiveFromServer(sync);
  Common::EventHistoryCollector& timeline = dashboard.Event("BattleLogicTimelineEvent");
  timeline.SetTimeSliceEnd(float(mServerTime.Seconds()));
  timeline.AddEvent(float(sync.ServerLogicTime().Seconds()));
}

// Shifts tick time, visual time and every unit by the same amount, so that they keep their
// distance to each other. The amount may be negative; leaving one of them out would show up as a
// jump in lag or interpolation.
void UntrustedLogic::BurnTime(DeltaTime dTime) {
  Shared::Log::w("Burned time: {0}", dTime.MilliSeconds());
  mSharedData->ShiftTickTime(dTime);
  mVisualTime += dTime;
  const std::span<IUnitImpl* const> units = mUnits->All();
  for (size_t i = 0; i < units.size(); ++i) units[i]->BurnTime(dTime);
}

// Only stores the scale; the view hears of it from Notifications, once the shared data marks it as
// changed.
void UntrustedLogic::SetTimeScale(const Common::TimeScaleMessage& scaleData) { mSharedData->SetLogicTimeScale(scaleData.Scale); }

// --- Controllable units and the end ------------------------------------------------------------

void UntrustedLogic::UpdateControlledUnitStates(std::span<const EntityId> controlledUnits) {
  mControllableUnitSet->UpdateUnitStates(controlledUnits);
}

// The index points into the controllable units, and -1 stands for none. With three units -1 to 2
// are accepted; 3 is logged and treated as -1, so a bad index clears the choice and does not keep
// the old one.
void UntrustedLogic::SetActiveUnit(int32_t id) {
  if (id < -1 || id >= int32_t(mControllableUnitSet->Units().size())) {
    Shared::Log::e("Active unit index {0} outside the {1} controllable units", id,
                   int32_t(mControllableUnitSet->Units().size()));
    id = -1;
  }
  mControllableUnitSet->UpdateActiveUnit(id);
}

// Same range rule as SetActiveUnit, applied to the controlled unit, which is tracked separately.
void UntrustedLogic::SetControlledUnit(int32_t id) {
  if (id < -1 || id >= int32_t(mControllableUnitSet->Units().size())) {
    Shared::Log::e("Controlled unit index {0} outside the {1} controllable units", id,
                   int32_t(mControllableUnitSet->Units().size()));
    id = -1;
  }
  mControllableUnitSet->UpdateControlledUnit(id);
}

// Records the result in the shared data and does not call the event listener itself; changed
// statistics reach the view through Notifications.
void UntrustedLogic::ProcessBattleFinished(const std::optional<std::vector<Common::TeamResult>>& teamResults,
                                           Common::BattleFinishState state) {
  mSharedData->mBattleFinished = true;
  mSharedData->StatSummary().FinishBattle(teamResults, state);
  mSharedData->StatSummary().SetActiveAtFinishBattle(mUserRole);
}

void UntrustedLogic::UpdateUnitInformerData(const Common::TrustedUnitInfoMessage& message) {
  if (mUnitsInfoManager != nullptr) mUnitsInfoManager->UpdateInformer(message, *this);
}

// --- The view's requests -------------------------------------------------------------------------

void UntrustedLogic::PushCheat(const std::string& text) {
  static constexpr std::string_view CMD = "/cmd ";
  static constexpr std::string_view PREDICT = "/cmd predict ";
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  // Text without the prefix is dropped silently.
  if (text.empty() || text.rfind(CMD, 0) != 0) return;
  if (text.rfind(PREDICT, 0) == 0) {
    // The prediction command is handled on the client and never reaches the collector, so it isn't
    // sent on. "/cmd predict 120" sets the limit to 120 ms.
    std::string_view rest = std::string_view(text).substr(PREDICT.size());
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
    int32_t ms = 0;
    const char* end = rest.data() + rest.size();
    const auto [at, error] = std::from_chars(rest.data(), end, ms);
    // The whole remainder must be the number: "12x" stops before the end and an empty remainder
    // has no digits. Both are logged and the old limit stays.
    if (rest.empty() || error != std::errc() || at != end) {
      Shared::Log::wtf(text, std::invalid_argument("'" + std::string(rest) + "' is not a whole number of milliseconds"));
      return;
    }
    mMaxPredictionLength = DeltaTime(ms);
    Shared::Log::i("Prediction set to {0}", ms);
    return;
  }
  mCheatsColllector->PushCheat(text);
}

void UntrustedLogic::Respawn() {
  // Goes straight into the common queue without an intention slot, so repeated calls before the
  // next SendCommands add a command each. Without an active unit nothing happens.
  if (IUnitImpl* active = ActiveUnit()) mCommonCommands.Push(Commands::RespawnCommandData::Construct(active->Id()));
}

// Despite its name, the request becomes a buy command in the next ProcessStrategies. An id of -1
// means no request there, so it can't be used as an item id; the same holds for the sale and the
// preorder below.
void UntrustedLogic::TryActivateBattleItem(EntityId unit, int16_t id) {
  mIntentionToBuyBattleItemUnitID = unit;
  mIntentionToBuyBattleItem = id;
}

void UntrustedLogic::TrySaleBattleItem(EntityId unit, int16_t id) {
  mIntentionToSellBattleItemUnitID = unit;
  mIntentionToSellBattleItem = id;
}

void UntrustedLogic::PreorderBattleItem(EntityId unit, int16_t id) {
  mIntentionToPreorderBattleItemUnitID = unit;
  mIntentionToPreorderBattleItem = id;
}

// --- The end ---------------------------------------------------------------------------------------

void UntrustedLogic::Destroy() {
  // The flag is set before any work, so a repeated or nested call returns at once, and a teardown
  // that threw is not started again by a destructor.
  if (mDestroyed) return;
  mDestroyed = true;
  mChunkInterpolator->Destroy();
  if (mUnitsInfoManager != nullptr) mUnitsInfoManager->Clear();
  // The repositories are cleared while the shared data subscriptions still stand, so data removed
  // by the clearing still passes through OnSharedEntityBeforeRemove.
  if (mDispatches != nullptr) mDispatches->ClearAll();
  if (mUnits != nullptr) mUnits->ClearAll();
  if (mTransport != nullptr) mTransport->Close();
  if (mServerAnalyzer != nullptr) mServerAnalyzer->TickProcessed.Remove(mAnalyzerSubscription);
  // These handlers capture this, and the shared data is not owned by the world, so they must be
  // gone before the world is.
  mSharedData->Units().UnsubscribeOnAdded(mUnitAdded);
  mSharedData->Units().UnsubscribeOnBeforeRemove(mUnitRemoved);
  mSharedData->Dispatches().UnsubscribeOnAdded(mDispatchAdded);
  mSharedData->Dispatches().UnsubscribeOnBeforeRemove(mDispatchRemoved);
  if (mMonitor1 != nullptr) mMonitor1->Dispose();
  if (mMonitor2 != nullptr) mMonitor2->Dispose();
}

// --- The game's world --------------------------------------------------------------------------------

UntrustedLogicYal::UntrustedLogicYal(UntrustedLogicConstructionDataYal& data)
    : UntrustedLogic(data), mBattleEventListener(data.BattleEvetnListenerYal) {
  mUntrustedEntityEventListener = std::make_unique<UntrustedEntityEventListener>(*mBattleEventListener);
  mUnitRepository = std::make_unique<UnitRepositoryYal>(*this, mSharedData->UnitsSource());
  mDispatchRepository = std::make_unique<EntityDomainImpl::DispatchRepository>(*this, mSharedData->DispatchesSource());
  // Connected before PostConstruct hands the repositories to the base, so units and dispatches
  // added from then on are not missed.
  mUnitRepository->OnAdded.Add([this](IUnitImplYal* unit) { OnUnitAdded(unit); });
  mUnitRepository->OnBeforeRemove.Add([this](IUnitImplYal* unit, bool notify) { OnUnitBeforeRemove(unit, notify); });
  mDispatchRepository->OnAdded.Add([this](IDispatchImpl* dispatch) { OnDispatchAdded(dispatch); });
  mDispatchRepository->OnBeforeRemove.Add(
      [this](IDispatchImpl* dispatch, bool notify) { OnDispatchBeforeRemove(dispatch, notify); });
  // Last, because the base keeps raw pointers to the listener and the repositories created above.
  PostConstruct(mUntrustedEntityEventListener.get(), mUnitRepository.get(), mDispatchRepository.get());
}

// The end has to run here, not in the base destructor: the repositories belong to this class and
// would already be gone by then, while the base still points to them.
UntrustedLogicYal::~UntrustedLogicYal() {
  if (!Destroyed()) {
    try {
      Destroy();
    } catch (const std::exception& e) {
      Shared::Log::e("The client world's end failed: {0}", e);
    }
  }
  // What is still listed goes without callbacks.
  mUnitRepository.reset();
  mDispatchRepository.reset();
}

// Follows the unit's strategy changes and keeps the subscription under the unit, so
// OnUnitBeforeRemove can take it back. Units without strategies are not followed.
void UntrustedLogicYal::OnUnitAdded(IUnitImplYal* unit) {
  if (unit == nullptr || unit->Strategies() == nullptr) return;
  mStrategySubscriptions[unit] =
      unit->Strategies()->SubscribeActiveStrategyChangedFor([this](IUnitImplYal* changed) { OnActiveStrategyChanged(changed); });
}

void UntrustedLogicYal::OnUnitBeforeRemove(IUnitImplYal* unit, bool) {
  if (unit == nullptr) return;
  const auto it = mStrategySubscriptions.find(unit);
  if (it != mStrategySubscriptions.end()) {
    if (unit->Strategies() != nullptr) unit->Strategies()->UnsubscribeActiveStrategyChangedFor(it->second);
    mStrategySubscriptions.erase(it);
  }
  // Forgets the unit before it is gone, so a later strategy change isn't compared with a dangling
  // pointer.
  if (unit == mCurrentlyControlledUnit) mCurrentlyControlledUnit = nullptr;
  RaiseUnitRemoval(*unit);
}

// Routes user input to the unit whose active strategy takes it. A unit gaining user control
// replaces the handler, and the handler is cleared only when the last such unit loses control; a
// change on any other unit leaves the input alone.
void UntrustedLogicYal::OnActiveStrategyChanged(IUnitImplYal* unit) {
  if (unit == nullptr || unit->Strategies() == nullptr) return;
  if (unit->Strategies()->HasUserControl()) {
    mCurrentlyControlledUnit = unit;
    mBattleEventListener->UpdateUserInputHandler(unit->Strategies()->InputHandler());
  } else if (unit == mCurrentlyControlledUnit) {
    mBattleEventListener->UpdateUserInputHandler(nullptr);
  }
}

}  // namespace Client::Battle::Untrusted
