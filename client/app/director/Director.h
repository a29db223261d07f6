#pragma once

// The client's clockwork outside the battle logic: a lazily made singleton
// owning the two schedulers (GlobalScheduler for the whole run,
// StateScheduler emptied by the core loop on state changes) and the load
// timers. An engine-hosted driver object named "Director", kept across scene
// loads, calls it every frame (global scheduler first, then the state one),
// hosts its resumable routines and relays the focus notification.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "client/app/director/Scheduler.h"
#include "client/app/director/TickTimer.h"
#include "core/Event.h"
#include "platform/loop/EngineLoop.h"

namespace Client::Core {

class IDirectorHelperOwner {
 public:
  virtual ~IDirectorHelperOwner() = default;
  virtual void OnHelperUpdate() = 0;
  virtual void OnHelperDestroy() = 0;
  virtual void OnHelperApplicationFocus(bool focused) = 0;
};

// The engine component that drives its owner.
class DirectorHelperBehaviour final : public Platform::Loop::Behaviour {
 public:
  DirectorHelperBehaviour() : Behaviour("Director") {}
  ~DirectorHelperBehaviour() override;
  IDirectorHelperOwner* Owner = nullptr;
  void Update() override;
  void OnApplicationFocus(bool focused) override;
};

class Director final : public IDirectorHelperOwner {
 public:
  using OnApplicationFocusEvent = Shared::Event<bool>;

  // The existing director, or a new one (its driver on the current loop).
  static Director& Instance();
  static bool Exists();
  // Destroys the director (its driver first); the next Instance() makes a
  // new one. For tests and the end of a run.
  static void DestroyInstance();

  Scheduler& GlobalScheduler() { return *mGlobalScheduler; }
  Scheduler& StateScheduler() { return *mStateScheduler; }
  TickTimer& SimpleTimer() { return *mSimpleTimer; }
  void SetSimpleTimer(std::unique_ptr<TickTimer> timer) { mSimpleTimer = std::move(timer); }

  OnApplicationFocusEvent& OnApplicationFocusChanged() { return mOnApplicationFocusChanged; }

  // Starts a routine on the driver; none when the driver is gone.
  std::optional<Platform::Loop::RoutineHandle> StartRoutine(Platform::Loop::Routine routine);
  void StopRoutine(Platform::Loop::RoutineHandle handle);
  bool HasDriver() const { return behaviour != nullptr; }

  void OnHelperUpdate() override;
  void OnHelperDestroy() override;
  void OnHelperApplicationFocus(bool focused) override;

  ~Director() override;

 private:
  Director();
  std::unique_ptr<Scheduler> mGlobalScheduler;
  std::unique_ptr<Scheduler> mStateScheduler;
  std::unique_ptr<TickTimer> mSimpleTimer;
  OnApplicationFocusEvent mOnApplicationFocusChanged;
  std::unique_ptr<DirectorHelperBehaviour> mDriver;
  DirectorHelperBehaviour* behaviour = nullptr;
};

}  // namespace Client::Core
