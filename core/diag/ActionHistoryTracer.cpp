#include "core/diag/ActionHistoryTracer.h"

#include <utility>

namespace Shared {

std::string ActionHistoryTracer::FrameText(const StackFrame& frame) {
  std::string out;
  if (!frame.Class.empty()) {
    out += frame.Class;
    out += '.';
  }
  out += frame.Method;
  if (!frame.File.empty()) {
    out += " (";
    out += frame.File;
    out += ':';
    out += std::to_string(frame.Line);
    out += ')';
  }
  return out;
}

std::string ActionHistoryTracer::Record::ToString() const {
  std::string out = Action;
  out += ": ";
  for (size_t i = 0; i < Stack.size() && i < 2; ++i) {
    out += FrameText(Stack[i]);
    out += "  ||  ";
  }
  return out;
}

// Kept out of line so that its own frame is the one left out.
__attribute__((noinline)) void ActionHistoryTracer::RecordEvent(std::string_view name, int skipFrames) {
  Record record;
  record.Action = std::string(name);
  record.Stack = CaptureStackTrace(1 + (skipFrames > 0 ? skipFrames : 0));
  mHistory.Put(std::move(record));
}

// Emptied in place rather than swapped for a new queue: a producer may still
// be inside Put on the old one.
void ActionHistoryTracer::Clear() {
  Record dropped;
  while (mHistory.TryPop(dropped)) {
  }
}

std::vector<ActionHistoryTracer::Record> ActionHistoryTracer::Export() {
  std::vector<Record> list;
  Record record;
  while (mHistory.TryPop(record)) list.push_back(std::move(record));
  return list;
}

}  // namespace Shared
