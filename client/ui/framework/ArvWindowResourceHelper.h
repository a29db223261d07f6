#pragma once

// Puts assets named by path into images (sprites) and mesh graphics
// (meshes): from the cache at once, or through asynchronous loads queued
// in arrival order with at most four in flight. It counts which elements
// show each asset and unloads an asset as soon as no live element shows it
// (a sprite is counted on its texture). Callers cancel what an element
// waits for when they reuse or hide it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/app/resources/ObjectLoadOperation.h"
#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/UITime.h"

namespace Client::UI {

// A texture of loaded sprites; the assets below are what the resource
// system makes from a bundle's bytes.
class UITexture {
 public:
  explicit UITexture(std::string name) : mName(std::move(name)) {}
  const std::string& name() const { return mName; }

 private:
  std::string mName;
};

class UISprite {
 public:
  UISprite(std::string name, std::shared_ptr<UITexture> texture) : mName(std::move(name)), mTexture(std::move(texture)) {}
  // A sprite on a texture of its own, both named by the path.
  static std::shared_ptr<UISprite> FromAsset(const std::string& path, const std::vector<uint8_t>& bytes);
  const std::string& name() const { return mName; }
  UITexture* texture() const { return mTexture.get(); }

 private:
  std::string mName;
  std::shared_ptr<UITexture> mTexture;
};

// A mesh asset: vertex positions (x right, y up) and triangles by index.
class UIMeshAsset {
 public:
  explicit UIMeshAsset(std::string name) : mName(std::move(name)) {}
  static std::shared_ptr<UIMeshAsset> FromAsset(const std::string& path, const std::vector<uint8_t>& bytes);
  const std::string& name() const { return mName; }
  std::vector<Vec2> vertices;
  std::vector<uint32_t> indices;

 private:
  std::string mName;
};

// Where the helper loads from and unloads to (the resource system; tests
// put their own in).
class IUIAssetSource {
 public:
  virtual ~IUIAssetSource() = default;
  // Null when nothing can be loaded now.
  virtual std::shared_ptr<Resources::ObjectLoadOperation> LoadSpriteAsync(const std::string& path) = 0;
  virtual std::shared_ptr<Resources::ObjectLoadOperation> LoadObjectAsync(const std::string& path) = 0;
  // The asset is no longer shown by anything.
  virtual void Unload(const void* asset) = 0;
  virtual void UnloadBundle(const std::string& bundle) = 0;
};

class ArvWindowResourceHelper final : public IUIUpdate {
 public:
  static constexpr int32_t LOAD_OPERATIONS_PER_FRAME = 4;

  struct Payload {
    std::shared_ptr<Resources::ObjectLoadOperation> loadOperation;
    std::string asset;
    UIElement* image = nullptr;
    UIElement* mesh = nullptr;
    std::weak_ptr<const void> imageLife;
    std::weak_ptr<const void> meshLife;
    UIElement* GetTarget() const;
    bool TargetCompare(const UIElement* target) const { return target != nullptr && GetTarget() == target; }
    void ClearTarget();
    bool TargetAssetCompare(const void* asset) const;
  };

  // The holders of each loaded asset (elements, weakly: a destroyed one is
  // pruned when the asset is checked).
  class AssetReferenceHelper {
   public:
    struct Holder {
      std::weak_ptr<const void> life;
      std::string name;
      int32_t instanceId = 0;
    };
    struct Entry {
      std::string name;
      std::vector<Holder>* holders = nullptr;
    };
    ~AssetReferenceHelper();
    void AddReference(const void* asset, const std::string& assetName, const UIElement& holder);
    void AddReference(const void* asset, const std::string& assetName, std::weak_ptr<const void> life,
                      const std::string& holderName, int32_t instanceId);
    void RemoveReference(const void* asset, const UIElement& holder);
    bool Check(const void* asset);
    void ClearReferences(const void* asset);
    size_t Count() const { return mAssetReferences.size(); }
    size_t HoldersOf(const void* asset) const;
    std::string ToString() const;

   private:
    std::vector<Holder>* RetainList();
    void ReleaseList(std::vector<Holder>* list);
    std::vector<std::unique_ptr<std::vector<Holder>>> mLists;
    std::vector<std::vector<Holder>*> mListPool;
    // Keyed by address, ordered by first reference (the report's order).
    std::vector<std::pair<const void*, Entry>> mAssetReferences;
  };

  class AssetPathHelper {
   public:
    struct Cached {
      std::shared_ptr<void> asset;
      std::string path;
      std::string name;
      std::string typeName;
      int32_t instanceId = 0;
    };
    void Register(std::shared_ptr<void> asset, const std::string& path, const std::string& name,
                  const std::string& typeName);
    void Unregister(const void* asset);
    // The cached asset, or null.
    std::shared_ptr<void> Find(const std::string& path) const;
    const Cached* FindCached(const std::string& path) const;
    size_t Count() const { return mAssetToPath.size(); }
    std::string ToString() const;

   private:
    std::vector<std::pair<const void*, Cached>> mAssetToPath;
    std::map<std::string, const void*, std::less<>> mPathToAsset;
    int32_t mNextId = 1;
  };

  // `source` is not owned; null: the resource system.
  explicit ArvWindowResourceHelper(IUIAssetSource* source = nullptr);
  ~ArvWindowResourceHelper() override;
  ArvWindowResourceHelper(const ArvWindowResourceHelper&) = delete;
  ArvWindowResourceHelper& operator=(const ArvWindowResourceHelper&) = delete;

  static ArvWindowResourceHelper* Instance();

  void LoadSprite(UIElement& image, const std::string& path);
  void LoadMesh(UIElement& mesh, const std::string& path);
  void CancelLoading(UIElement& target);
  std::string ToString() const;
  void UnloadBundle(const std::string& bundle) { Source().UnloadBundle(bundle); }

  void UIUpdate() override;
  void ManageLoadOperations(int32_t limit);

  const UISprite& emptySprite() const { return *mEmptySprite; }
  const UISprite& transparentSprite() const { return *mTransparentSprite; }
  size_t QueueSize() const { return _loadOperations.size(); }
  const AssetReferenceHelper& References() const { return _referenceHelper; }
  const AssetPathHelper& Paths() const { return _assetPathHelper; }
  bool Updating() const { return UIUpdater::Contains(this); }

 private:
  void Load(UIElement& target, const std::string& path, bool isMesh);
  bool PreprocessLoadOperations(const UIElement& target, const std::string& path);
  std::shared_ptr<Resources::ObjectLoadOperation> GetLoadOperation(const Payload& payload);
  void ProcessFinish(Payload& payload, const std::shared_ptr<void>& loaded, bool isSprite);
  // The payload at `index` no longer serves its target.
  void Abandon(size_t index);
  void Drop(size_t index);
  // Keeps a finished payload's path buffer for the next load.
  void Recycle(std::string& path);
  void Show(UIElement& target, const std::string& path, const std::shared_ptr<void>& loaded, bool isSprite);
  void TryToUnload(UIElement& target, bool isMesh);
  void TryToUnload(UIElement& target);
  void SafeUnload(const void* asset, bool isSprite);
  void SafeUnloadLoaded(const std::shared_ptr<Resources::ObjectLoadOperation>& op, bool isSprite);
  IUIAssetSource& Source();

  IUIAssetSource* mSource;
  std::unique_ptr<IUIAssetSource> mOwnSource;
  std::shared_ptr<UITexture> _defaultUiTexture;
  std::unique_ptr<UISprite> mEmptySprite;
  std::unique_ptr<UISprite> mTransparentSprite;
  std::shared_ptr<const void> mLife;
  std::vector<Payload> _loadOperations;
  static constexpr size_t SPARE_PATHS = 32;
  std::vector<std::string> mSparePaths;
  AssetReferenceHelper _referenceHelper;
  AssetPathHelper _assetPathHelper;
};

// The helper's operations as calls on the element.
struct WindowResourceHelperExtensions {
  static UIElement& LoadSprite(UIElement& image, const std::string& spritePath);
  static UIElement& LoadMesh(UIElement& mesh, const std::string& meshPath);
  static UIElement& CancelLoading(UIElement& target);
};

// Unloads a whole bundle (preview windows clearing their preview).
class BundleHelper {
 public:
  std::string bundle;
  void Unload();
};

}  // namespace Client::UI
