#pragma once

// One program-wide registry of pools of scene-object templates keyed by
// asset path (the battle view's units, effects, decals). Templates load at
// once or in the background, a few at a time; a pool's id is its index and
// stays valid until Clear. The scene layer supplies the templates through
// IMacroTemplate (a template clones the pooled component).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/MicroPool.h"
#include "platform/render/RenderTypes.h"

namespace Client::UI {

class MacroPoolObject : public MicroPoolObject {
 public:
  int32_t poolId = -1;
  // Where released objects are parked.
  Platform::Render::Vec2 position;
  // Once, on the template's component, when its pool is made.
  virtual void OnLoad(bool /*async*/) {}
};

class IMacroTemplate {
 public:
  virtual ~IMacroTemplate() = default;
  // The template's own component (null when it carries none).
  virtual MacroPoolObject* Component() = 0;
  // A new instance of the template.
  virtual std::unique_ptr<MacroPoolObject> Clone() = 0;
};

// A background load; `Result` is null when the asset is no scene object.
class IMacroLoad {
 public:
  virtual ~IMacroLoad() = default;
  virtual bool isDone() = 0;
  virtual std::shared_ptr<IMacroTemplate> Result() = 0;
};

class MacroPool {
 public:
  static constexpr int32_t MAX_OPERATIONS = 10;
  static constexpr Platform::Render::Vec2 DESPAWNED_POSITION{-5000.0f, -5000.0f};

  struct Loader {
    std::function<std::shared_ptr<IMacroTemplate>(const std::string&)> load;
    std::function<std::unique_ptr<IMacroLoad>(const std::string&)> loadAsync;
  };
  static MacroPool& instance();
  Loader loader;

  int32_t GetPoolId(const std::string& path);
  int32_t ProcessPoolCreation(std::shared_ptr<IMacroTemplate> t, const std::string& path, bool async);
  void CacheTemplateAsync(const std::string& path);
  bool IsProcessingAsyncTemplates() const { return !mAssetsToLoad.empty() || !mLoads.empty(); }
  // The path of the last load started, or empty.
  std::string ProcessAsyncCache();
  template <class T>
  T* Retain(int32_t poolId) {
    MacroPoolObject* o = Take(poolId, true);
    return o != nullptr ? dynamic_cast<T*>(o) : nullptr;
  }
  template <class T>
  T* Get(int32_t poolId) {
    MacroPoolObject* o = Take(poolId, false);
    return o != nullptr ? dynamic_cast<T*>(o) : nullptr;
  }
  void Release(MacroPoolObject* object);
  void Clear();
  size_t PendingLoads() const { return mLoads.size(); }
  size_t QueuedPaths() const { return mAssetsToLoad.size(); }
  int32_t PoolCount() const { return static_cast<int32_t>(mPools.size()); }
  // Each pooled template's path and pool id.
  const std::map<std::string, int32_t>& PoolIds() const { return mPoolMap; }

 private:
  struct PayLoad {
    std::unique_ptr<IMacroLoad> loadOperation;
    std::string assetPath;
  };
  struct Pool {
    std::shared_ptr<IMacroTemplate> templ;
    std::unique_ptr<MicroPool<MacroPoolObject>> pool;
  };
  MacroPoolObject* Take(int32_t poolId, bool retain);
  bool LoadOperationContains(const std::string& path) const;

  std::vector<Pool> mPools;
  std::map<std::string, int32_t> mPoolMap;
  std::vector<std::string> mAssetsToLoad;
  std::vector<PayLoad> mLoads;
};

}  // namespace Client::UI
