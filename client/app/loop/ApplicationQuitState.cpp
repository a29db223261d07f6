/*
 * Runs the end of the application on entering the state: the metrics service is told of the pause,
 * the installed gate callback runs, then the meta protocol shuts down.
 */
#include "client/app/loop/ApplicationQuitState.h"

#include "client/app/hooks/PlatformServices.h"
#include "client/app/network/MetaProtocol.h"

namespace Client::CoreLoop {

namespace {
// Empty until the setter below fills it, and Enter skips it while empty.
std::function<void()>& GateClear() {
  static std::function<void()> clear;
  return clear;
}
}  // namespace

void ApplicationQuitState::SetStatisticsGateClear(std::function<void()> clear) { GateClear() = std::move(clear); }
bool ApplicationQuitState::HasStatisticsGateClear() { return static_cast<bool>(GateClear()); }

void ApplicationQuitState::Enter() {
  Client::Hooks::MetricsService().OnApplicationPause();
  if (GateClear()) GateClear()();
  Client::Network::MetaProtocol::Shutdown();
}

}  // namespace Client::CoreLoop
