/*
 * Builds the table that pairs each loop state key with a factory for its state class. The host
 * hands a factory the machine and receives a new state that points back to it.
 */
#include "client/app/loop/ApplicationQuitState.h"
#include "client/app/loop/ArvLobbyState.h"
#include "client/app/loop/AuthorizationState.h"
#include "client/app/loop/BattleStates.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/app/loop/LoadingState.h"
#include "client/app/loop/MetaServerConnectionState.h"
#include "client/app/loop/StartUpStates.h"

namespace Client::CoreLoop {

namespace {
// T must be constructible from a machine pointer alone and derive from the state interface, or the
// row does not compile.
template <class T>
StateRegistration Row(CoreLoopState key) {
  return {key, [](CoreLoopStateMachine& machine) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
            return std::make_unique<T>(&machine);
          }};
}
}  // namespace

const std::vector<StateRegistration>& CoreLoopStates() {
  // Built on the first call and kept for the whole run, so callers may hold the returned
  // reference.
  static const std::vector<StateRegistration> states = {
      Row<StartState>(CoreLoopState::Start),
      Row<LoadExtraDataState>(CoreLoopState::LoadExtraData),
      Row<InitState>(CoreLoopState::Init),
      Row<LoadingState>(CoreLoopState::Loading),
      Row<ArvLobbyState>(CoreLoopState::ArvLobby),
      Row<BattleLoadingState>(CoreLoopState::BattleLoading),
      Row<BattleState>(CoreLoopState::Battle),
      Row<AfterBattleState>(CoreLoopState::AfterBattle),
      Row<AuthorizationState>(CoreLoopState::Authorization),
      Row<MetaServerConnectionState>(CoreLoopState::MetaServerConnect),
      Row<ApplicationQuitState>(CoreLoopState::ApplicationQuit),
  };
  return states;
}

}  // namespace Client::CoreLoop
