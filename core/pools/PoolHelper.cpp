#include "core/pools/PoolHelper.h"

#include <map>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/TypeName.h"
#include "core/pools/Collectable.h"
#include "core/threading/ThreadSingleton.h"
#include "core/diag/LogFront.h"

namespace Shared {

namespace {

// Registration only records the type: a start registers over a thousand
// pools, and naming each (a demangling) and filing it by name would take a
// good part of the start. The tables are made on the first look-up.
struct WarmUpRegistry {
  std::mutex mLock;
  std::vector<std::pair<const std::type_info*, PoolHelper::PrecacheFn>> mRegistered;
  size_t mFiled = 0;  // mRegistered[0, mFiled) are in the tables
  std::map<std::type_index, PoolHelper::PrecacheFn> mByType;
  std::map<std::string, PoolHelper::PrecacheFn, std::less<>> mByName;

  // Files what was registered since the last look-up (the lock held).
  void File() {
    for (; mFiled < mRegistered.size(); ++mFiled) {
      const auto& [type, precache] = mRegistered[mFiled];
      mByType[std::type_index(*type)] = precache;
      mByName[TypeFullNameOf(*type)] = precache;
    }
  }
};

// Filled at static initialisation from many translation units: made on
// first use.
WarmUpRegistry& Registry() {
  static WarmUpRegistry* registry = new WarmUpRegistry();  // lives for the process
  return *registry;
}

}  // namespace

bool PoolHelper::RegisterPoolType(const std::type_info& poolType, PrecacheFn precache) {
  WarmUpRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mLock);
  registry.mRegistered.emplace_back(&poolType, precache);
  return true;
}

std::vector<PoolHelper::PoolStatData> PoolHelper::GetPoolsUsageStatistics(bool logStat) {
  std::vector<PoolStatData> result;
  ThreadSingletonContext* context = ThreadSingletonContext::ActiveInstance();
  for (const auto& entry : *context) {
    if (!entry) continue;
    const IThreadSingleton& singleton = *entry;
    auto* stat = dynamic_cast<const IPoolStatistics*>(&singleton);
    if (stat == nullptr) continue;
    const std::string poolType = TypeFullNameOf(typeid(singleton));
    if (logStat) {
      LogFront::d("Peak: {0}, Using: {1}, Free: {2}, Total: {3}\n{4}", stat->PeakUsedCount(), stat->UsingCount(),
             stat->FreeObjectsCount(), stat->TotalAllocatedCount(), poolType);
    }
    PoolStatData data;
    data.PoolType = poolType;
    data.PeakUsedCount = stat->PeakUsedCount();
    data.UsingCount = stat->UsingCount();
    data.TotalAllocatedCount = stat->TotalAllocatedCount();
    data.FreeObjectsCount = stat->FreeObjectsCount();
    result.push_back(std::move(data));
  }
  return result;
}

void PoolHelper::ClearPoolsUsageStatistics() {
  ThreadSingletonContext* context = ThreadSingletonContext::ActiveInstance();
  for (const auto& entry : *context) {
    if (!entry) continue;
    if (auto* stat = dynamic_cast<IPoolStatistics*>(entry.get())) stat->ClearStatistics();
  }
}

void PoolHelper::TryWarmUpPool(std::string_view poolTypeName, int32_t count) {
  if (poolTypeName.empty()) return;
  PrecacheFn precache = nullptr;
  {
    WarmUpRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mLock);
    registry.File();
    auto it = registry.mByName.find(poolTypeName);
    if (it != registry.mByName.end()) precache = it->second;
  }
  if (precache == nullptr) {
    LogFront::e("Type {0} not found", poolTypeName);
    return;
  }
  precache(count);
}

void PoolHelper::TryWarmUpPool(const std::type_info& poolType, int32_t count) {
  PrecacheFn precache = nullptr;
  {
    WarmUpRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mLock);
    registry.File();
    auto it = registry.mByType.find(std::type_index(poolType));
    if (it != registry.mByType.end()) precache = it->second;
  }
  if (precache != nullptr) precache(count);
}

}  // namespace Shared
