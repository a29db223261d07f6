/*
 * Advances a battle by one logic tick and fixes the order of the steps inside it.
 * SharedLogic::Tick moves the clock held in SharedData and then hands over to OnTick, while the
 * mixed and trusted-only forms call the steps of their worlds in a set sequence. The profiling
 * forms forward each call between a begin and an end notice and leave the order to their caller.
 * Worlds, profiler and movement are held by reference or raw pointer, so they must outlive their
 * use here.
 */
#include "battle/common/tick/BattleTick.h"

#include "battle/common/movement/IMovement.h"

namespace Shared::Battle::Common {

SharedData::SharedData(const BattleTopology* battleTopology, IRandomShared* random, IMovement* movement,
                       IUnitDataConstructor& unitDataConstructor)
    : Movement(movement), mBattleTopology(battleTopology), mRandom(random) {
  mDashboard = std::make_unique<DummyDashboard>();
  mUnits = std::make_unique<UnitRepositorySource>(unitDataConstructor);
  mDispatches = std::make_unique<DispatchRepositorySource>();
}

SharedData::~SharedData() = default;

void* SharedData::QueryImplementator(std::type_index type) {
  if (type == typeid(SharedData)) return this;
  // The cast must come before the conversion to void*, because a base may sit at another address
  // than the whole object and the template form casts the pointer straight back to the requested
  // type.
  if (type == typeid(ISharedDataHandler)) return static_cast<ISharedDataHandler*>(this);
  if (type == typeid(IBaseUnknown)) return static_cast<IBaseUnknown*>(this);
  return nullptr;
}

void SharedData::SetDashboard(std::unique_ptr<IDashboard> dashboard) {
  mDashboard = dashboard != nullptr ? std::move(dashboard) : std::make_unique<DummyDashboard>();
}

void SharedData::SetLogicTimeScale(float scale) {
  // Setting the current scale again does not raise the flag. Once raised, it stays until
  // SetLogicTimeScaleChanged lowers it.
  if (scale == mLogicTimeScale) return;
  mLogicTimeScale = scale;
  mLogicTimeScaleChanged = true;
}

void SharedData::TickGameTime(DeltaTime delta) {
  // A pause stops game time only; the tick id and tick span still advance.
  if (!mGameTimePaused) mGameTime = mGameTime + delta;
}

void SharedData::Destroy() {
  // Empties the repositories but keeps the objects, so the accessors that dereference them still
  // work afterwards.
  mDispatches->ClearAll();
  mUnits->ClearAll();
}

void SharedLogic::Tick(DeltaTime deltaTime) {
  SharedData& data = *mSharedData;
  if (data.mBattleFinished) return;
  // The id starts at -1, so the first tick has id 0.
  data.mTickId = data.mTickId + 1;
  // The new span starts where the last one ended: two ticks of 50 from zero cover 0 to 50, then 50
  // to 100.
  data.mTickTime = TimeSpan(data.mTickTime.End(), deltaTime);
  data.TickGameTime(deltaTime);
  if (data.Movement != nullptr) data.Movement->ClearDiagnostics();
  OnTick(deltaTime);
}

void BattleMixed::Tick(DeltaTime) {
  mBattleTrusted.ProcessBattleScript();
  mBattleUntrusted.SyncFromServer();
  mBattleTrusted.ProcessAbilities();
  mBattleUntrusted.ProcessStrategies();
  // Runs before CollectCommands, so commands sent here can be collected in the same tick.
  mBattleUntrusted.SendCommands();
  mBattleTrusted.CollectCommands();
  mBattleTrusted.ProcessStrategies();
  mBattleTrusted.ProcessCommands();
  mBattleTrusted.ProcessCheats();
  mBattleTrusted.RefreshEntities();
  mBattleTrusted.DestroyEntities();
  mBattleUntrusted.DestroyEntities();
  mBattleTrusted.PostProcessBattleScript();
  // The client's SyncFromServer has already run, so it can meet this state in the next tick at the
  // earliest. ResetEvents follows only after the sync.
  mBattleTrusted.SendSyncWorld();
  mBattleTrusted.ResetEvents();
  mBattleUntrusted.NotifyEnvironment();
}

void BattleTrustedOnly::Tick(DeltaTime) {
  mBattleTrusted.ProcessBattleScript();
  mBattleTrusted.ProcessAbilities();
  mBattleTrusted.ProcessStrategies();
  // Calling an empty std::function would throw, hence the test.
  if (mWait) mWait();
  mBattleTrusted.CollectCommands();
  mBattleTrusted.ProcessCommands();
  mBattleTrusted.ProcessCheats();
  mBattleTrusted.RefreshEntities();
  mBattleTrusted.DestroyEntities();
  mBattleTrusted.PostProcessBattleScript();
  mBattleTrusted.SendSyncWorld();
  mBattleTrusted.ResetEvents();
}

namespace {
// Begin and end around one step, also when it throws.
class StepScope {
 public:
  StepScope(IBattleStepProfiler* profiler, const char* step) : mProfiler(profiler), mStep(step) {
    if (mProfiler != nullptr) mProfiler->BeginStep(mStep);
  }
  ~StepScope() {
    // EndStep must not throw, because an exception leaving a destructor ends the program.
    if (mProfiler != nullptr) mProfiler->EndStep(mStep);
  }
  // A copy would report the end of the step twice.
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  IBattleStepProfiler* mProfiler;
  const char* mStep;
};
}  // namespace

// The step's name serves as both method and reported text. The literal lives for the whole
// program, so StepScope can keep the bare pointer.
#define SHARED_PROFILED_STEP(Class, member, Step) \
  void Class::Step() {                            \
    StepScope scope(mProfiler, #Step);            \
    member.Step();                                \
  }

SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, ProcessBattleScript)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, ProcessAbilities)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, CollectCommands)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, ProcessStrategies)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, ProcessCommands)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, RefreshEntities)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, DestroyEntities)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, PostProcessBattleScript)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, SendSyncWorld)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, ResetEvents)
SHARED_PROFILED_STEP(BattleTrustedProfileable, mBattleTrusted, ProcessCheats)
SHARED_PROFILED_STEP(BattleUntrustedProfileable, mBattleUntrusted, SyncFromServer)
SHARED_PROFILED_STEP(BattleUntrustedProfileable, mBattleUntrusted, ProcessStrategies)
SHARED_PROFILED_STEP(BattleUntrustedProfileable, mBattleUntrusted, SendCommands)
SHARED_PROFILED_STEP(BattleUntrustedProfileable, mBattleUntrusted, DestroyEntities)
SHARED_PROFILED_STEP(BattleUntrustedProfileable, mBattleUntrusted, NotifyEnvironment)

#undef SHARED_PROFILED_STEP

void BattleLogicProfileable::Tick(DeltaTime deltaTime) {
  // Encloses the whole tick, so steps reported by profiled worlds inside it nest within this one.
  StepScope scope(mProfiler, "Tick");
  mBattleLogic.Tick(deltaTime);
}

void Strategy::AttachTo(IUnit* unit) {
  // Stored before the hooks run, so ControlledUnit() is already null during Detaching. Going
  // straight from one unit to another calls Attaching alone.
  mControlledUnit = unit;
  if (unit != nullptr) {
    Attaching(unit);
  } else {
    Detaching();
  }
}

}  // namespace Shared::Battle::Common
