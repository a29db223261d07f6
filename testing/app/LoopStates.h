#pragma once

// States that stand in for the loop's own in a test's state machine: one
// that does nothing, one that notes its name in a journal when entered; and
// the machine of the authorization state with such idle states around it.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/app/loop/AuthorizationState.h"
#include "client/app/loop/CoreLoopStateMachine.h"

namespace Testing::App {

class IdleLoopState final : public Client::CoreLoop::CoreLoopBaseState {
 public:
  using Client::CoreLoop::CoreLoopBaseState::CoreLoopBaseState;
};

class LandingLoopState final : public Client::CoreLoop::CoreLoopBaseState {
 public:
  LandingLoopState(Client::CoreLoop::CoreLoopStateMachine* machine, std::vector<std::string>* journal, std::string name)
      : Client::CoreLoop::CoreLoopBaseState(machine), mJournal(journal), mName(std::move(name)) {}
  void Enter() override { mJournal->push_back(mName); }

 private:
  std::vector<std::string>* mJournal;
  std::string mName;
};

// Adds the authorization state, idle states for those it leads to and
// starts from Start; the authorization state.
inline Client::CoreLoop::AuthorizationState* AddAuthorization(Client::CoreLoop::CoreLoopStateMachine& machine) {
  using Client::CoreLoop::CoreLoopState;
  auto state = std::make_unique<Client::CoreLoop::AuthorizationState>(&machine);
  Client::CoreLoop::AuthorizationState* auth = state.get();
  machine.AddState(CoreLoopState::Authorization, std::move(state));
  for (CoreLoopState key : {CoreLoopState::Start, CoreLoopState::Loading, CoreLoopState::MetaServerConnect,
                            CoreLoopState::ArvLobby}) {
    machine.AddState(key, std::make_unique<IdleLoopState>(&machine));
  }
  machine.SetStartState(CoreLoopState::Start);
  return auth;
}

}  // namespace Testing::App
