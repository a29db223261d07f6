#pragma once

// The engine-hosted object of the application loop, made once when the
// application's first scene has loaded: it owns the application state
// machine and hands it the engine's frames, fixed steps, pause, quit and
// scene-loaded notifications. Its data root CoreData lives for the run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/loop/CoreLoopStateMachine.h"
#include "platform/loop/EngineLoop.h"

namespace Client::CoreLoop {

class CoreLoopHost final : public Platform::Loop::Behaviour {
 public:
  // The data root of the run, made (and installed as the current one) on
  // first use; a reconnect clears it, DestroyCoreData ends it.
  static CoreLoopData& CoreData();

  // Makes the host when the active scene's path starts with "Assets/Scenes":
  // the app-loading timer starts, "Main Core Loop was created", Init with
  // every state of the client. Null (and nothing made) otherwise.
  static CoreLoopHost* CreateCoreLoop(const std::string& activeScenePath);
  // The live host, or null.
  static CoreLoopHost* Instance();
  // Destroys the host and its machine (the run's end, tests).
  static void Destroy();
  // Destroys the data root CoreData made, once the host and whatever holds
  // its services (the battle starter) have gone: a next run in the process
  // starts from a fresh one.
  static void DestroyCoreData();

  CoreLoopHost();
  ~CoreLoopHost() override;

  // Subscribes to scene loads, makes the machine, registers the states in
  // order and sets the start state Start.
  void Init(const std::vector<StateRegistration>& states);

  CoreLoopStateMachine& Machine() { return *_coreLoopSM; }

  void Update() override;
  void FixedUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // The machine's state changed / will change.
  void OnStateChanged(CoreLoopState state);
  void stateWillChange(CoreLoopState previous, CoreLoopState next);

 private:
  void OnLevelFinishedLoading(const std::string& name);
  void Unsubscribe();

  std::unique_ptr<CoreLoopStateMachine> _coreLoopSM;
  uint64_t mSceneLoaded = 0;
};

}  // namespace Client::CoreLoop
