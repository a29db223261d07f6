/*
 * Runs the client's per-frame work by tying an engine component to a singleton. The constructor
 * makes the schedulers, the timer and the driver, then sets itself as the driver's owner; from
 * then on the driver's update and focus callbacks come back through the IDirectorHelperOwner
 * methods. When the driver dies it reports that too, which empties both schedulers and clears the
 * pointer that the routine calls check.
 */
#include "client/app/director/Director.h"

namespace Client::Core {

namespace {
// The cell itself is never deleted, so a director still held at program exit is not destroyed by
// static cleanup.
std::unique_ptr<Director>& InstanceCell() {
  static std::unique_ptr<Director>* cell = new std::unique_ptr<Director>();
  return *cell;
}
}  // namespace

DirectorHelperBehaviour::~DirectorHelperBehaviour() {
  if (Owner != nullptr) Owner->OnHelperDestroy();
}

void DirectorHelperBehaviour::Update() {
  if (Owner != nullptr) Owner->OnHelperUpdate();
}

void DirectorHelperBehaviour::OnApplicationFocus(bool focused) {
  if (Owner != nullptr) Owner->OnHelperApplicationFocus(focused);
}

Director::Director()
    : mGlobalScheduler(std::make_unique<Scheduler>()),
      mStateScheduler(std::make_unique<Scheduler>()),
      mSimpleTimer(std::make_unique<TickTimer>()),
      mDriver(std::make_unique<DirectorHelperBehaviour>()) {
  mDriver->DontDestroyOnLoad();
  mDriver->Owner = this;
  behaviour = mDriver.get();
}

// The driver's destructor calls OnHelperDestroy, which still needs both schedulers, so it goes
// first.
Director::~Director() { mDriver.reset(); }

Director& Director::Instance() {
  std::unique_ptr<Director>& cell = InstanceCell();
  if (!cell) cell.reset(new Director());
  return *cell;
}

bool Director::Exists() { return InstanceCell() != nullptr; }

void Director::DestroyInstance() { InstanceCell().reset(); }

std::optional<Platform::Loop::RoutineHandle> Director::StartRoutine(Platform::Loop::Routine routine) {
  if (behaviour == nullptr) return std::nullopt;
  return behaviour->StartRoutine(std::move(routine));
}

void Director::StopRoutine(Platform::Loop::RoutineHandle handle) {
  if (behaviour != nullptr) behaviour->StopRoutine(handle);
}

void Director::OnHelperUpdate() {
  mGlobalScheduler->Update();
  mStateScheduler->Update();
}

void Director::OnHelperDestroy() {
  mGlobalScheduler->UnscheduleAll(false);
  mStateScheduler->UnscheduleAll(false);
  behaviour = nullptr;
}

void Director::OnHelperApplicationFocus(bool focused) {
  if (!mOnApplicationFocusChanged.Empty()) mOnApplicationFocusChanged.Invoke(focused);
}

}  // namespace Client::Core
