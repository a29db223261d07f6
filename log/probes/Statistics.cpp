/*
 * Keeps named integer counters in one table per clear flag, all behind a single lock. Inc and Dec
 * go through Change, and each access picks its table with TableOf, which rejects a bad flag. The
 * lock is not recursive, so the public methods share work through unlocked helpers.
 */
#include "log/probes/Statistics.h"

#include <mutex>

#include "core/Exceptions.h"

namespace DBG {

namespace {
std::mutex& TablesLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

std::array<Statistics::Table, size_t(Statistics::ClearFlag::COUNT)> Statistics::vTable;

// The caller holds the lock. COUNT is itself rejected, as it is the number of tables and not a
// table.
Statistics::Table& Statistics::TableOf(ClearFlag cFlag) {
  const auto index = static_cast<int32_t>(cFlag);
  if (index < 0 || index >= static_cast<int32_t>(ClearFlag::COUNT))
    throw Shared::IndexOutOfRangeException();
  return vTable[size_t(index)];
}

void Statistics::Inc(std::string_view sValueName, ClearFlag cFlag) { Change(sValueName, 1, cFlag); }

void Statistics::Dec(std::string_view sValueName, ClearFlag cFlag) { Change(sValueName, -1, cFlag); }

void Statistics::Change(std::string_view sValueName, int32_t nChange, ClearFlag cFlag) {
  std::lock_guard<std::mutex> guard(TablesLock());
  Table& table = TableOf(cFlag);
  const std::string name(sValueName);
  // Adding as unsigned makes overflow wrap: 2147483647 plus 1 becomes -2147483648. A new name
  // starts from 0, so a first Dec stores -1.
  if (int32_t* value = table.TryGet(name)) {
    *value = int32_t(uint32_t(*value) + uint32_t(nChange));
  } else {
    table.Add(name, nChange);
  }
}

void Statistics::Set(std::string_view sValueName, int32_t nValue, ClearFlag cFlag) {
  std::lock_guard<std::mutex> guard(TablesLock());
  TableOf(cFlag).Set(std::string(sValueName), nValue);
}

void Statistics::Clear(ClearFlag cFlag) {
  std::lock_guard<std::mutex> guard(TablesLock());
  // Zeroed names still have a value, so Value returns 0 for them and not nullopt.
  for (auto& entry : TableOf(cFlag)) entry.second = 0;
}

std::optional<int32_t> Statistics::Value(std::string_view sValueName, ClearFlag cFlag) {
  std::lock_guard<std::mutex> guard(TablesLock());
  if (const int32_t* value = TableOf(cFlag).TryGet(std::string(sValueName))) return *value;
  return std::nullopt;
}

std::string Statistics::DumpLocked(ClearFlag cFlag) {
  // Called for its range check alone: a bad flag throws here too.
  TableOf(cFlag);
  return std::string();
}

std::string Statistics::DumpStatistics(ClearFlag cFlag) {
  std::lock_guard<std::mutex> guard(TablesLock());
  return DumpLocked(cFlag);
}

// Takes the lock once for all three sections, so it calls DumpLocked and not the locking overload.
std::string Statistics::DumpStatistics() {
  std::lock_guard<std::mutex> guard(TablesLock());
  std::string text = "Global:\n";
  text += DumpLocked(ClearFlag::NEVER);
  text += "\nPer second:\n";
  text += DumpLocked(ClearFlag::PER_SECOND);
  text += "\nPer frame:\n";
  text += DumpLocked(ClearFlag::PER_FRAME);
  return text;
}

}  // namespace DBG
