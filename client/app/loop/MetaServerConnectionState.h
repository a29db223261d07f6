#pragma once

// The state that opens the meta-server connection after a login and waits
// for it to become active; the machine then moves to the lobby, or its
// disconnect handling takes over when the connection stops.

#include "client/app/loop/CoreLoopStateMachine.h"

namespace Client::CoreLoop {

class MetaServerConnectionState final : public BaseStateWithTimer<CoreLoopState>, public IPlayerInfoListener {
 public:
  explicit MetaServerConnectionState(CoreLoopStateMachine* context)
      : BaseStateWithTimer<CoreLoopState>(context, "Client.CoreLoop.MetaServerConnectionState", true) {}

  void Enter() override;
  void OnBindFailed() override;
  void PlayerInfoChanged() override;
  void OnRestoreFailed(int32_t, const HttpClient::IResponse*) override {}
};

}  // namespace Client::CoreLoop
