#pragma once

// The state the application ends in: the publisher SDK hears of the pause,
// the statistics gate stops its timer and the meta connection stops. A lost
// meta connection is not handled any more.

#include <functional>

#include "client/app/loop/CoreLoopStateMachine.h"

namespace Client::CoreLoop {

class ApplicationQuitState final : public CoreLoopBaseState, public IMetaNetworkDisconnectHandler {
 public:
  explicit ApplicationQuitState(CoreLoopStateMachine* context) : CoreLoopBaseState(context) {}
  void Enter() override;
  bool OnMetaDisconnect() override { return false; }

  // StatisticsGate.Clear, as the services layer installs it.
  static void SetStatisticsGateClear(std::function<void()> clear);
  static bool HasStatisticsGateClear();
};

}  // namespace Client::CoreLoop
