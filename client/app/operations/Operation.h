#pragma once

// Multi-frame work as operations: an object with a state, a priority,
// optional dependencies on other operations and a completion event, updated
// by a queue that starts the ready ones in priority order up to a
// concurrency limit. Nothing here touches threads or the engine: an
// operation does its work in small steps, one per update. Main thread only,
// apart from adding and removing completion handlers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Brook::Operations {

enum class OperationState : int32_t { New = 0, Executing = 1, Finished = 2, Cancelled = 3 };
const char* ToString(OperationState state);

class Operation;
using OnOperationCompleteEventHandler = std::function<void(Operation&)>;

class Operation {
 public:
  static constexpr int32_t DEFAULT_PRIORITY = std::numeric_limits<int32_t>::max();

  Operation();
  virtual ~Operation() = default;
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // A smaller number runs first.
  virtual int32_t Priority() const { return DEFAULT_PRIORITY; }
  virtual bool SelfReady() const { return true; }
  // Executing (unless cancelled), then OnStart.
  virtual void Start();
  virtual void OnStart() {}
  // By default an executing operation finishes.
  virtual void Update();

  OperationState State() const { return state; }
  // A change to Finished or Cancelled runs and clears the handlers.
  void SetState(OperationState value);
  const std::string& Name() const { return mName; }
  void SetName(std::string name) { mName = std::move(name); }
  bool IsComplete() const { return state == OperationState::Finished || state == OperationState::Cancelled; }
  bool IsCancelled() const { return state == OperationState::Cancelled; }
  bool AreDependenciesComplete() const;
  bool IsReady() const { return SelfReady() && AreDependenciesComplete(); }
  void Cancel();
  // Throws std::logic_error "Can't add dependency {0} to {1} in {2} state"
  // while executing. Not owned: a dependency must outlive this operation.
  void AddDependency(Operation* dependency);
  void RemoveDependency(Operation* dependency);
  const std::vector<Operation*>& Dependencies() const { return dependencies; }

  // Handlers by id; they run once, in the order added, when it completes.
  uint64_t AddOnComplete(OnOperationCompleteEventHandler handler);
  void RemoveOnComplete(uint64_t id);

  virtual std::string ToString() const { return mName; }

 private:
  void RaiseComplete();
  struct Handlers;
  std::shared_ptr<Handlers> OnComplete;
  std::string mName;
  std::vector<Operation*> dependencies;
  OperationState state = OperationState::New;
};

// Invokes its action while executing; finishes after it.
class ActionOperation : public Operation {
 public:
  explicit ActionOperation(std::function<void()> step) : action(std::move(step)) {}
  void Update() override;

 private:
  std::function<void()> action;
};

// Finishes once the engine operation says it is done.
template <class AsyncOp>
class AsyncOperationWrapper : public Operation {
 public:
  explicit AsyncOperationWrapper(std::shared_ptr<AsyncOp> op) : asyncOperation(std::move(op)) {}
  void Update() override {
    if (State() == OperationState::Executing && (!asyncOperation || asyncOperation->isDone())) {
      SetState(OperationState::Finished);
    }
  }

 private:
  std::shared_ptr<AsyncOp> asyncOperation;
};

// Runs queued operations: starts the ready ones in ascending priority up to
// MaxConcurrentOperations, updates those started, and drops those that
// completed. An exception from an operation is logged and cancels it.
// The queue owns what is added to it until it drops it.
template <class O = Operation>
class OperationQueue {
 public:
  OperationQueue() = default;
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  void AddOperation(std::shared_ptr<O> op);
  void AddOperation(const std::vector<std::shared_ptr<O>>& ops) {
    for (const auto& op : ops) AddOperation(op);
  }
  void Update();
  // The number of priority groups that hold operations.
  int32_t Count() const { return static_cast<int32_t>(operations.size()); }
  int32_t MaxConcurrentOperations() const { return mMaxConcurrentOperations; }
  void SetMaxConcurrentOperations(int32_t value) { mMaxConcurrentOperations = value; }
  const std::vector<std::shared_ptr<O>>& OperationsInProgress() const { return operationsInProgress; }
  // Every queued operation, by priority group then insertion.
  std::vector<std::shared_ptr<O>> All() const;

 private:
  void Stop(const std::shared_ptr<O>& op);
  std::map<int32_t, std::vector<std::shared_ptr<O>>> operations;
  std::vector<std::shared_ptr<O>> operationsInProgress;
  std::vector<std::shared_ptr<O>> operationsToStop;
  int32_t mMaxConcurrentOperations = 1;
};

namespace Detail {
void LogStartFailure(const std::string& op, const char* what);
void LogUpdateFailure(const std::string& op, const char* what);
}  // namespace Detail

template <class O>
void OperationQueue<O>::AddOperation(std::shared_ptr<O> op) {
  if (!op) return;
  operations[op->Priority()].push_back(std::move(op));
}

template <class O>
std::vector<std::shared_ptr<O>> OperationQueue<O>::All() const {
  std::vector<std::shared_ptr<O>> all;
  for (const auto& [priority, group] : operations) all.insert(all.end(), group.begin(), group.end());
  return all;
}

template <class O>
void OperationQueue<O>::Update() {
  if (Count() > 0) {
    bool full = false;
    // A copy: starting an operation may add others to the queue.
    const auto groups = operations;
    for (const auto& [priority, group] : groups) {
      for (const auto& op : group) {
        if (static_cast<int32_t>(operationsInProgress.size()) >= mMaxConcurrentOperations) {
          full = true;
          break;
        }
        const bool started =
            std::find(operationsInProgress.begin(), operationsInProgress.end(), op) != operationsInProgress.end();
        if (started || !op->IsReady()) continue;
        try {
          op->Start();
          operationsInProgress.push_back(op);
        } catch (const std::exception& e) {
          Detail::LogStartFailure(op->ToString(), e.what());
          op->Cancel();
        } catch (...) {
          Detail::LogStartFailure(op->ToString(), "unknown exception");
          op->Cancel();
        }
      }
      if (full) break;
    }
  }
  const auto inProgress = operationsInProgress;
  for (const auto& op : inProgress) {
    try {
      op->Update();
    } catch (const std::exception& e) {
      Detail::LogUpdateFailure(op->ToString(), e.what());
      op->Cancel();
    } catch (...) {
      Detail::LogUpdateFailure(op->ToString(), "unknown exception");
      op->Cancel();
    }
    if (op->IsComplete()) operationsToStop.push_back(op);
  }
  const auto toStop = std::move(operationsToStop);
  operationsToStop.clear();
  for (const auto& op : toStop) Stop(op);
}

template <class O>
void OperationQueue<O>::Stop(const std::shared_ptr<O>& op) {
  operationsInProgress.erase(std::remove(operationsInProgress.begin(), operationsInProgress.end(), op),
                             operationsInProgress.end());
  auto removeFrom = [&](typename decltype(operations)::iterator it) {
    auto& group = it->second;
    auto found = std::find(group.begin(), group.end(), op);
    if (found == group.end()) return false;
    group.erase(found);
    if (group.empty()) operations.erase(it);
    return true;
  };
  auto it = operations.find(op->Priority());
  if (it != operations.end() && removeFrom(it)) return;
  // Its priority changed after it was queued: the first group that holds it.
  for (auto g = operations.begin(); g != operations.end(); ++g) {
    if (removeFrom(g)) return;
  }
}

}  // namespace Brook::Operations
