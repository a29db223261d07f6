/*
 * Starts the meta-server connection as soon as the state is entered, after the base class's own
 * entry step. The outcome of that call, a failed bind and changed player info are only logged
 * here; these methods request no state change themselves.
 */
#include "client/app/loop/MetaServerConnectionState.h"

#include "log/Log.h"

namespace Client::CoreLoop {

void MetaServerConnectionState::Enter() {
  BaseStateWithTimer<CoreLoopState>::Enter();
  if (_context->ConnectToMetaNetwork()) {
    Shared::Log::d("MetaServerConnectionState: Connect to meta success");
  } else {
    Shared::Log::e("Metaserver connection failed");
  }
}

void MetaServerConnectionState::OnBindFailed() {
  Shared::Log::d("MetaServerConnectionState: bind failed");
  Shared::Log::d("MetaServerConnectionState: check tutorial and enter game");
}

void MetaServerConnectionState::PlayerInfoChanged() {
  Shared::Log::d("MetaServerConnectionState: player info changed");
  Shared::Log::d("MetaServerConnectionState: check tutorial and enter game");
}

}  // namespace Client::CoreLoop
