/*
 * Keeps one pool for each loaded template and maps asset paths to pool ids. GetPoolId loads at
 * once, while CacheTemplateAsync only queues a path, and nothing moves until ProcessAsyncCache is
 * called, which starts loads and collects finished ones. Both routes end in ProcessPoolCreation,
 * and Take and Release then work by id alone.
 */
#include "client/ui/framework/MacroPool.h"

#include <algorithm>

namespace Client::UI {

MacroPool& MacroPool::instance() {
  static MacroPool pool;
  return pool;
}

// A failed load returns -1 and is not remembered, so the next call for the same path tries the
// loader again.
int32_t MacroPool::GetPoolId(const std::string& path) {
  if (path.empty()) return -1;
  auto it = mPoolMap.find(path);
  if (it != mPoolMap.end()) return it->second;
  std::shared_ptr<IMacroTemplate> t = loader.load ? loader.load(path) : nullptr;
  return ProcessPoolCreation(std::move(t), path, false);
}

int32_t MacroPool::ProcessPoolCreation(std::shared_ptr<IMacroTemplate> t, const std::string& path, bool async) {
  if (!t || t->Component() == nullptr) return -1;
  const int32_t id = static_cast<int32_t>(mPools.size());
  IMacroTemplate* raw = t.get();
  Pool p;
  p.templ = t;
  // The raw pointer stays valid because the same Pool entry holds the template in templ.
  p.pool = std::make_unique<MicroPool<MacroPoolObject>>([raw] { return raw->Clone(); });
  mPools.push_back(std::move(p));
  mPoolMap[path] = id;
  // The hook runs after the path is registered, so a GetPoolId for this path from inside it finds
  // the id.
  raw->Component()->OnLoad(async);
  return id;
}

bool MacroPool::LoadOperationContains(const std::string& path) const {
  return std::any_of(mLoads.begin(), mLoads.end(), [&](const PayLoad& p) { return p.assetPath == path; });
}

void MacroPool::CacheTemplateAsync(const std::string& path) {
  if (std::find(mAssetsToLoad.begin(), mAssetsToLoad.end(), path) != mAssetsToLoad.end()) return;
  if (mPoolMap.count(path) != 0 || LoadOperationContains(path)) return;
  mAssetsToLoad.push_back(path);
}

std::string MacroPool::ProcessAsyncCache() {
  std::string started;
  // A start is allowed while at most MAX_OPERATIONS loads are pending, so
  // up to eleven can be.
  while (!mAssetsToLoad.empty() && static_cast<int32_t>(mLoads.size()) <= MAX_OPERATIONS) {
    // Paths are taken from the back, so the one queued last starts first. A path whose load gives
    // no operation is dropped.
    std::string path = std::move(mAssetsToLoad.back());
    mAssetsToLoad.pop_back();
    if (path.empty()) continue;
    std::unique_ptr<IMacroLoad> op = loader.loadAsync ? loader.loadAsync(path) : nullptr;
    if (op) {
      mLoads.push_back(PayLoad{std::move(op), path});
      started = path;
    }
  }
  for (size_t i = 0; i < mLoads.size();) {
    if (!mLoads[i].loadOperation->isDone()) {
      ++i;
      continue;
    }
    // The entry leaves mLoads before its pool is made, because OnLoad may call back into this
    // class. The index stays put, as the next entry has moved into its place.
    PayLoad done = std::move(mLoads[i]);
    mLoads.erase(mLoads.begin() + static_cast<std::ptrdiff_t>(i));
    ProcessPoolCreation(done.loadOperation->Result(), done.assetPath, true);
  }
  return started;
}

MacroPoolObject* MacroPool::Take(int32_t poolId, bool retain) {
  if (poolId < 0 || poolId >= static_cast<int32_t>(mPools.size())) return nullptr;
  MicroPool<MacroPoolObject>& p = *mPools[static_cast<size_t>(poolId)].pool;
  MacroPoolObject* o = retain ? p.Retain() : p.GetObject();
  // Release finds the way back through this stamp; an object still at -1 is ignored there.
  if (o != nullptr) o->poolId = poolId;
  return o;
}

void MacroPool::Release(MacroPoolObject* object) {
  if (object == nullptr || object->poolId < 0 || object->poolId >= static_cast<int32_t>(mPools.size())) return;
  mPools[static_cast<size_t>(object->poolId)].pool->Release(object);
  object->position = DESPAWNED_POSITION;
}

void MacroPool::Clear() {
  mAssetsToLoad.clear();
  mLoads.clear();
  mPools.clear();
  mPoolMap.clear();
}

}  // namespace Client::UI
