#include "battle/trusted/scripts/PVEBattleScript.h"

#include <algorithm>

namespace Shared::Battle::Trusted {

// --- World pause ---------------------------------------------------------------------

namespace {

void RemoveOne(std::vector<const void*>& holders, const void* holder) {
  auto it = std::find(holders.begin(), holders.end(), holder);
  if (it != holders.end()) holders.erase(it);
}

}  // namespace

void PVEWorldPauseController::PauseWorld(const void* target, bool strategies, bool timer) {
  const void* holder = target != nullptr ? target : this;
  if (strategies) {
    if (_targetsStrategy.empty()) world->PauseStrategies(true);
    _targetsStrategy.push_back(holder);
  }
  if (timer) {
    if (_targetsTimer.empty()) world->PauseGameTime(true);
    _targetsTimer.push_back(holder);
  }
}

void PVEWorldPauseController::ResumeWorld(const void* target, bool strategies, bool timer) {
  const void* holder = target != nullptr ? target : this;
  if (strategies) {
    RemoveOne(_targetsStrategy, holder);
    if (_targetsStrategy.empty()) world->PauseStrategies(false);
  }
  if (timer) {
    RemoveOne(_targetsTimer, holder);
    if (_targetsTimer.empty()) world->PauseGameTime(false);
  }
}

}  // namespace Shared::Battle::Trusted
