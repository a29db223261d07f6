#pragma once

// The frame figures battle telemetry samples every visual tick: the frame
// rate, the time the last frame took, and the engine's memory totals.

#include <cstdint>

namespace Client::Battle {

class IFrameStatsProvider {
 public:
  virtual ~IFrameStatsProvider() = default;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual float TimeToCalculateFrame() const = 0;
  virtual float FPS() const = 0;
  virtual int64_t TotalReservedMemory() const = 0;
  virtual int64_t TotalUsedMemory() const = 0;
};

}  // namespace Client::Battle
