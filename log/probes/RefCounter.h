#pragma once

// A reference count that keeps the history of every change with the stack
// it happened on, for hunting a missing or extra release. All counters share
// one lock.

#include <cstdint>
#include <string>
#include <vector>

namespace DBG {

class RefCounter {
 public:
  // History "Construct []" and the current stack; count 1. The type is the
  // class of the function that constructs the counter.
  RefCounter();
  RefCounter(const RefCounter&) = delete;
  RefCounter& operator=(const RefCounter&) = delete;
  // A count other than 0 is reported at error level with the first 20
  // history entries.
  ~RefCounter();

  void IncRefCount(int32_t afterIncRefCount);
  void DecRefCount(int32_t afterDecRefCount);
  // Back to 1 after a release that should not have been the last.
  void Revive();

  // The first `maxCount` history entries, each its own warning.
  void DumpLogs(int32_t maxCount) const;
  // The same entries, each after a line break, as one text.
  std::string DumpStrLogs(int32_t maxCount) const;

  int32_t RefCount() const;
  const std::string& FirstAllocType() const { return firstAllocType; }
  std::string ToString() const;

 private:
  void DumpLogsLocked(int32_t maxCount) const;
  void AddPoint(std::string head);

  std::string mFirstAllocStack;
  std::string firstAllocType;
  std::vector<std::string> mPoints;
  int32_t mRefCount = 1;
};

}  // namespace DBG
