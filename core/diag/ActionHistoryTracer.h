#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/concurrent/TinyConcurrentQueue.h"
#include "core/diag/StackTrace.h"

namespace Shared {

// Records named events together with the call stack that raised them, for
// post-mortem inspection of concurrent code. Any number of threads may record
// at once; Export and Clear belong to one consumer thread.
class ActionHistoryTracer {
 public:
  struct Record {
    std::string Action;
    std::vector<StackFrame> Stack;

    // Action + ": " and, for each of the first two frames, the frame's text
    // followed by "  ||  ".
    std::string ToString() const;
  };

  ActionHistoryTracer() = default;
  ActionHistoryTracer(const ActionHistoryTracer&) = delete;
  ActionHistoryTracer& operator=(const ActionHistoryTracer&) = delete;

  // Captures the caller's stack, leaving out `skipFrames` frames above the
  // caller, and keeps it under `name`.
  void RecordEvent(std::string_view name, int skipFrames = 0);

  // Drops every record. A record put meanwhile may survive the call.
  void Clear();

  // Takes every record out, oldest first.
  std::vector<Record> Export();

  // "Class.Method (File:Line)", parts left out when unknown.
  static std::string FrameText(const StackFrame& frame);

 private:
  TinyConcurrentQueue<Record> mHistory;
};

}  // namespace Shared
