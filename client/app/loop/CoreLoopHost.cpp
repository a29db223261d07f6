#include "client/app/loop/CoreLoopHost.h"

#include "client/app/director/Director.h"
#include "log/Log.h"

namespace Client::CoreLoop {

namespace {

std::unique_ptr<CoreLoopHost>& HostSlot() {
  static std::unique_ptr<CoreLoopHost> host;
  return host;
}

// The data root the host made: it lives as long as the run, so a second
// run in one process starts from a fresh one (its inventory, databases and
// meta services are not the first run's).
std::unique_ptr<CoreLoopData>& DataSlot() {
  static std::unique_ptr<CoreLoopData> data;
  return data;
}

}  // namespace

CoreLoopData& CoreLoopHost::CoreData() {
  // A data root installed already (a test's, a tool's) is the one in use.
  if (CoreLoopData* current = CoreLoopData::Current()) return *current;
  std::unique_ptr<CoreLoopData>& own = DataSlot();
  if (!own) own = std::make_unique<CoreLoopData>();
  CoreLoopData::SetCurrent(own.get());
  return *own;
}

CoreLoopHost* CoreLoopHost::CreateCoreLoop(const std::string& activeScenePath) {
  if (activeScenePath.rfind("Assets/Scenes", 0) != 0) return nullptr;
  Client::Core::Director::Instance().SimpleTimer().StartTimer(
      Client::Core::TickTimer::GetIdentifierForType(Client::Core::TickTimer::TimerType::AppLoading), false);
  HostSlot() = std::make_unique<CoreLoopHost>();
  Shared::Log::d("Main Core Loop was created");
  HostSlot()->Init(CoreLoopStates());
  return HostSlot().get();
}

CoreLoopHost* CoreLoopHost::Instance() { return HostSlot().get(); }

void CoreLoopHost::Destroy() { HostSlot().reset(); }

// Its destructor uninstalls it as the current one.
void CoreLoopHost::DestroyCoreData() { DataSlot().reset(); }

CoreLoopHost::CoreLoopHost() : Behaviour("CoreLoopHost") {}

CoreLoopHost::~CoreLoopHost() {
  Unsubscribe();
  _coreLoopSM.reset();
}

void CoreLoopHost::Unsubscribe() {
  if (mSceneLoaded != 0 && OwnerLoop() != nullptr) OwnerLoop()->RemoveSceneLoaded(mSceneLoaded);
  mSceneLoaded = 0;
}

void CoreLoopHost::Init(const std::vector<StateRegistration>& states) {
  DontDestroyOnLoad();
  if (OwnerLoop() != nullptr) {
    mSceneLoaded = OwnerLoop()->AddSceneLoaded(
        [this](const std::string& name, Platform::Loop::LoadSceneMode) { OnLevelFinishedLoading(name); });
  }
  CoreData();
  _coreLoopSM = std::make_unique<CoreLoopStateMachine>();
  _coreLoopSM->SetLogEnabled(true);
  _coreLoopSM->StateChanged.Add([this](CoreLoopState state) { OnStateChanged(state); });
  _coreLoopSM->StateWillChange.Add([this](CoreLoopState prev, CoreLoopState next) { stateWillChange(prev, next); });
  bool hasStart = false;
  for (const StateRegistration& state : states) {
    _coreLoopSM->AddState(state.Key, state.Make(*_coreLoopSM));
    hasStart |= state.Key == CoreLoopState::Start;
  }
  if (!hasStart) {
    Shared::Log::e("CoreLoopHost.Init: no Start state is registered, the loop does not start");
    return;
  }
  _coreLoopSM->SetStartState(CoreLoopState::Start);
}

void CoreLoopHost::OnStateChanged(CoreLoopState state) { CoreData().CurrentState = state; }

void CoreLoopHost::stateWillChange(CoreLoopState previous, CoreLoopState next) {
  if (previous == CoreLoopState::BattleLoading && next == CoreLoopState::Battle) return;
  // Quitting leaves what a state still runs (a battle's view, quit in the
  // middle or at its result) to go with the application: no leftover.
  Client::Core::Director::Instance().StateScheduler().UnscheduleAll(next != CoreLoopState::ApplicationQuit);
}

void CoreLoopHost::Update() {
  if (!_coreLoopSM) return;
  const float time = static_cast<float>(OwnerLoop() != nullptr ? OwnerLoop()->DeltaTime() : 0.0);
  const float battleTime = CoreData().FreezeBattle() ? 0.0f : time;
  _coreLoopSM->Update(time, battleTime);
}

void CoreLoopHost::FixedUpdate() {
  if (!_coreLoopSM) return;
  const float step = static_cast<float>(OwnerLoop() != nullptr ? OwnerLoop()->FixedDeltaTime() : 0.0);
  _coreLoopSM->FixedUpdate(step, step);
}

void CoreLoopHost::OnApplicationPause(bool paused) {
  if (_coreLoopSM) _coreLoopSM->OnApplicationPause(paused);
}

void CoreLoopHost::OnApplicationQuit() {
  Unsubscribe();
  if (_coreLoopSM) _coreLoopSM->OnApplicationQuit();
}

void CoreLoopHost::OnLevelFinishedLoading(const std::string& name) {
  if (_coreLoopSM) _coreLoopSM->OnLevelWasLoaded(name);
}

}  // namespace Client::CoreLoop
