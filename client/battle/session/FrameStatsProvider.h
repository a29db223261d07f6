#pragma once

// The frame figures battle telemetry samples every visual tick (the frame
// rate, the time the last frame took, the engine's memory totals): the
// client world's interface, under the session's name for the layers above.

#include "client/battle/world/UntrustedInterfaces.h"

namespace Client::Battle {

using IFrameStatsProvider = Untrusted::IFrameStatsProvider;

}  // namespace Client::Battle
