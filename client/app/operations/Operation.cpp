/*
 * Keeps an operation's state and tells its listeners when it ends. Start() sets Executing,
 * Update() moves the work on, and SetState() or Cancel() ends it; both ends meet in
 * RaiseComplete(). Dependencies are bare pointers that hold back readiness, and a cancelled one
 * counts as complete. The lock covers the handler list alone, not the state or the dependencies.
 */
#include "client/app/operations/Operation.h"

#include <algorithm>
#include <cstdio>

#include "log/Log.h"

namespace Brook::Operations {

const char* ToString(OperationState state) {
  switch (state) {
    case OperationState::New:
      return "New";
    case OperationState::Executing:
      return "Executing";
    case OperationState::Finished:
      return "Finished";
    case OperationState::Cancelled:
      return "Cancelled";
  }
  return "Unknown";
}

// Ids count up from 1, so 0 is not the id of a handler.
struct Operation::Handlers {
  std::mutex Lock;
  std::vector<std::pair<uint64_t, OnOperationCompleteEventHandler>> List;
  uint64_t Next = 1;
};

Operation::Operation() : OnComplete(std::make_shared<Handlers>()) {
  char id[32];
  std::snprintf(id, sizeof(id), "%p", static_cast<const void*>(this));
  mName = std::string("Brook::Operations::Operation(") + id + ")";
}

void Operation::Start() {
  if (state != OperationState::Executing) {
    // A cancelled operation stays cancelled and skips OnStart(); a finished one goes back to
    // Executing.
    if (state == OperationState::Cancelled) return;
    state = OperationState::Executing;
  }
  OnStart();
}

void Operation::Update() {
  if (state == OperationState::Executing) SetState(OperationState::Finished);
}

void Operation::SetState(OperationState value) {
  // Setting the same state again raises no second completion.
  if (value == state) return;
  state = value;
  if (IsComplete()) RaiseComplete();
}

void Operation::Cancel() {
  if (state == OperationState::Cancelled) return;
  state = OperationState::Cancelled;
  RaiseComplete();
}

void Operation::RaiseComplete() {
  std::vector<std::pair<uint64_t, OnOperationCompleteEventHandler>> handlers;
  {
    // The list is swapped out under the lock and run outside it: a handler may add or remove
    // handlers without a deadlock, and one added during the run waits for a later completion.
    std::lock_guard<std::mutex> lock(OnComplete->Lock);
    handlers.swap(OnComplete->List);
  }
  for (auto& [id, handler] : handlers) {
    if (handler) handler(*this);
  }
}

bool Operation::AreDependenciesComplete() const {
  // An empty list gives true, and a null entry blocks nothing.
  return std::all_of(dependencies.begin(), dependencies.end(), [](const Operation* d) { return d == nullptr || d->IsComplete(); });
}

void Operation::AddDependency(Operation* dependency) {
  if (state == OperationState::Executing) {
    throw std::logic_error("Can't add dependency " + (dependency ? dependency->ToString() : std::string("null")) + " to " +
                           ToString() + " in " + Brook::Operations::ToString(state) + " state");
  }
  dependencies.push_back(dependency);
}

void Operation::RemoveDependency(Operation* dependency) {
  // Takes out one entry: a dependency added twice still counts after one removal.
  auto it = std::find(dependencies.begin(), dependencies.end(), dependency);
  if (it != dependencies.end()) dependencies.erase(it);
}

uint64_t Operation::AddOnComplete(OnOperationCompleteEventHandler handler) {
  std::lock_guard<std::mutex> lock(OnComplete->Lock);
  const uint64_t id = OnComplete->Next++;
  OnComplete->List.emplace_back(id, std::move(handler));
  return id;
}

void Operation::RemoveOnComplete(uint64_t id) {
  std::lock_guard<std::mutex> lock(OnComplete->Lock);
  auto& list = OnComplete->List;
  list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; }), list.end());
}

void ActionOperation::Update() {
  if (State() != OperationState::Executing) return;
  if (action) action();
  if (State() != OperationState::Finished) SetState(OperationState::Finished);
}

namespace Detail {
void LogStartFailure(const std::string& op, const char* what) {
  Shared::Log::e("Exception during start of operation {0}: {1}", op, std::string(what));
}
void LogUpdateFailure(const std::string& op, const char* what) {
  Shared::Log::e("Exception during update of operation {0}: {1}", op, std::string(what));
}
}  // namespace Detail

}  // namespace Brook::Operations
