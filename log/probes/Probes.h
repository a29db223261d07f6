#pragma once

// Probes measure an amount (memory in use, elapsed time) between named points
// that a developer inserts while hunting a problem. Single-threaded.

#include <string>
#include <string_view>

#include "core/collections/HashDictionary.h"

namespace DBG {

class BasicProbe {
 public:
  virtual ~BasicProbe() = default;

  // "<TOTAL>: " and the amount since Begin, then one line per point in the
  // order the points were first probed: the name, ": " and the amount.
  virtual std::string ToString() const;
  // Starts over from the current reading.
  virtual void Begin();
  // The current reading.
  virtual double GetValue() = 0;

  void Clear();
  // The amount since the previous point (or Begin) under `name`; a repeated
  // name overwrites its earlier amount.
  void Probe(std::string_view name);

 protected:
  Shared::HashDictionary<std::string, double> data;
  double curValue = 0;
  double startValue = 0;
};

// The heap in use, in megabytes, after a full collection.
class MemoryProbe final : public BasicProbe {
 public:
  void Begin() override;
  double GetValue() override;
};

// The engine's real time since start-up, in seconds.
class TimeProbe final : public BasicProbe {
 public:
  double GetValue() override;
};

}  // namespace DBG
