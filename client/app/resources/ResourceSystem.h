#pragma once

// The one entry point to everything that ships outside the code: scenes,
// assets packed in asset bundles, and resource files (data blobs, maps,
// texts) packed in archives. A process-wide singleton made by Initialize
// with the bundles URL; its provider is a thin layer over the asset bundles
// manager. It also loads the game's data files for the battle and the meta
// game (it is the battle's resources provider), hands the logic blobs over
// and digests the important data files for the login.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/ResourceChecker.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/resources/AssetBundlesManager.h"
#include "client/app/resources/FileCaches.h"
#include "client/app/resources/ObjectLoadOperation.h"
#include "core/Event.h"
#include "core/TypeName.h"
#include "platform/loop/EngineLoop.h"

namespace Shared::Battle::Common {
class AiTemplateDescContainer;
class MissionsData;
}  // namespace Shared::Battle::Common
namespace Shared::CommonData::Yal {
class ItemsDescriptions;
class PriceDescriptions;
class StoreDescriptions;
namespace MailMessages {
class MailMessagesDescriptions;
}
}  // namespace Shared::CommonData::Yal

namespace Client::Resources {

class IBundlesProvider {
 public:
  virtual ~IBundlesProvider() = default;
  virtual std::optional<std::string> Version() const = 0;
  virtual bool IsReady() const = 0;
  virtual BundlesLoadingProgress LoadingProgress() const = 0;
  virtual bool NeedToDownloadBundles(uint64_t& size) const = 0;
  virtual std::shared_ptr<Operation> LoadBundleBall(const std::string& name) = 0;
  virtual bool IsBundleBallAvailable(const std::string& name) const = 0;
  // Whether the ball (and every ball it depends on) is known at all.
  virtual bool HasBundleBall(const std::string& name) const = 0;
  virtual bool LoadLevel(const std::string& sceneName, bool additive) = 0;
  virtual std::shared_ptr<Platform::Loop::AsyncOperation> LoadLevelAsync(const std::string& sceneName, bool additive) = 0;
  virtual std::shared_ptr<Platform::Loop::AsyncOperation> UnloadLevelAsync(const std::string& sceneName) = 0;
  virtual void UnloadBundle(const std::string& bundle, bool unloadAllLoadedObjects) = 0;
  virtual bool AssetExists(const std::string& assetPath) const = 0;
  // The asset as `type`, or null (LoadAsset<T> of the resource system).
  virtual std::shared_ptr<void> LoadAsset(const std::string& assetPath, const Platform::Bundles::AssetType& type) = 0;
  virtual std::shared_ptr<ObjectLoadOperation> LoadAssetAsync(const std::string& assetPath,
                                                              const Platform::Bundles::AssetType& type) = 0;
  virtual std::unique_ptr<IResourceFile> LoadResourceFile(const std::string& fileName) = 0;
  virtual std::vector<std::unique_ptr<IResourceFile>> LoadAllResourceFiles(const std::string& folder) = 0;
  virtual void Destroy() = 0;
};

class AssetBundlesResourceProvider final : public IBundlesProvider, public IDownloadErrorSink {
 public:
  AssetBundlesResourceProvider(const std::string& url, std::function<void()> onDownloadError);
  std::optional<std::string> Version() const override;
  bool IsReady() const override { return mManager->IsReady(); }
  BundlesLoadingProgress LoadingProgress() const override { return mManager->LoadingProgress(); }
  bool NeedToDownloadBundles(uint64_t& size) const override;
  std::shared_ptr<Operation> LoadBundleBall(const std::string& name) override { return mManager->LoadBundleBall(name); }
  bool IsBundleBallAvailable(const std::string& name) const override { return mManager->IsBundleBallAvailable(name); }
  bool HasBundleBall(const std::string& name) const override { return mManager->HasBundleBall(name); }
  bool LoadLevel(const std::string& sceneName, bool additive) override;
  std::shared_ptr<Platform::Loop::AsyncOperation> LoadLevelAsync(const std::string& sceneName, bool additive) override;
  std::shared_ptr<Platform::Loop::AsyncOperation> UnloadLevelAsync(const std::string& sceneName) override;
  void UnloadBundle(const std::string& bundle, bool unloadAllLoadedObjects) override {
    mManager->UnloadBundle(bundle, unloadAllLoadedObjects);
  }
  bool AssetExists(const std::string& assetPath) const override { return mManager->AssetExists(assetPath); }
  std::shared_ptr<void> LoadAsset(const std::string& assetPath, const Platform::Bundles::AssetType& type) override {
    return mManager->LoadAsset(assetPath, type);
  }
  std::shared_ptr<ObjectLoadOperation> LoadAssetAsync(const std::string& assetPath,
                                                      const Platform::Bundles::AssetType& type) override {
    return mManager->LoadAssetAsync(assetPath, type);
  }
  template <class T>
  std::vector<std::shared_ptr<T>> LoadAllAssets(const std::string& folder);
  std::unique_ptr<IResourceFile> LoadResourceFile(const std::string& fileName) override;
  std::vector<std::unique_ptr<IResourceFile>> LoadAllResourceFiles(const std::string& folder) override;
  void Destroy() override;
  std::vector<std::string> AllBundleNames() const;
  AssetBundlesManager& Manager() { return *mManager; }

  void OnDownloadError() override;

 private:
  std::unique_ptr<AssetBundlesManager> mManager;
  std::function<void()> mOnDownloadError;
};

// The important-resource checker's content: a named resource is what the
// resource system's file of that name reads, none when it is missing.
class ResourceFileContentProvider final : public Shared::Battle::Common::IResourceContentProvider {
 public:
  std::optional<std::vector<uint8_t>> GetResourceBytes(const std::string& name) override;
};

class ResourceSystem final : public Shared::Battle::Common::IBattleResourcesProvider {
 public:
  // Makes the singleton for a bundles URL (none or empty: no server, only the
  // application's own files); keeps it when one exists for the same URL and
  // `reinit` is false.
  static void Initialize(const std::optional<std::string>& url, bool reinit);
  // The singleton; null with an ERROR line before Initialize.
  static ResourceSystem* Instance();
  static bool Exists();
  // Destroys the singleton (tests and the end of a run).
  static void Shutdown();

  bool IsReady() const;
  std::optional<std::string> Version() const;
  BundlesLoadingProgress LoadingProgress() const;
  const std::optional<std::string>& ImportantResourceHash() const { return importantResourceHash->ResourceHash(); }
  bool NeedToDownloadBundles(uint64_t& size) const;
  // Null when not ready (and `action` never runs). Otherwise `action` runs
  // once: with true when every ball is available, with false when a ball
  // (or one it depends on) is not in the ball index, which no retry mends.
  std::shared_ptr<Operation> LoadBundleBalls(const std::vector<std::string>& names,
                                             std::function<void(bool loaded)> action);
  bool IsBundleBallAvailable(const std::string& name) const;
  bool LoadLevel(const std::string& levelName, bool additive);
  std::shared_ptr<Platform::Loop::AsyncOperation> LoadLevelAsync(const std::string& levelName, bool additive);
  std::shared_ptr<Platform::Loop::AsyncOperation> UnloadLevelAsync(const std::string& levelName);
  void UnloadBundle(const std::string& bundle, bool unloadAllLoadedObjects);
  // Null for an empty name or when not ready; otherwise the provider's asset.
  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& assetName) {
    return std::static_pointer_cast<T>(LoadAsset(assetName, Platform::Bundles::AssetType::Of<T>()));
  }
  std::shared_ptr<void> LoadAsset(const std::string& assetName, const Platform::Bundles::AssetType& type);
  template <class T>
  std::shared_ptr<ObjectLoadOperation> LoadAssetAsync(const std::string& assetName) {
    return LoadAssetAsync(assetName, Platform::Bundles::AssetType::Of<T>());
  }
  std::shared_ptr<ObjectLoadOperation> LoadAssetAsync(const std::string& assetName, const Platform::Bundles::AssetType& type);
  std::shared_ptr<Platform::Bundles::TextAsset> LoadTextAsset(const std::string& assetName) {
    return LoadAsset<Platform::Bundles::TextAsset>(assetName);
  }
  // Null for an empty name or when not ready.
  std::unique_ptr<IResourceFile> LoadResourceFile(const std::string& fileName);
  // The whole file, or none when it is missing or can't be read.
  std::optional<std::vector<uint8_t>> ReadResourceBytes(const std::string& fileName);

  // A game-data database of type T read from its blob path.
  template <class T>
  std::unique_ptr<T> LoadResourceFile();

  std::unique_ptr<Shared::Battle::Common::IMissionsData> LoadMissionData() override;
  std::unique_ptr<Shared::Battle::Common::IMapData> LoadMapData(const std::string& path) override;
  std::unique_ptr<Shared::Battle::Common::Descriptions> LoadUnitsDescriptions(const std::string& path) override;
  std::unique_ptr<Shared::Battle::Common::AiTemplateDescContainer> LoadAiTemplatesData();
  // The meta game's design databases ("ItemsDb", "PricesDb", "StoreDb",
  // "MailMessagesDb"); a missing file gives the empty database and an ERROR.
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions();
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> LoadInventoryData();
  std::unique_ptr<Shared::CommonData::Yal::PriceDescriptions> LoadPricesData();
  std::unique_ptr<Shared::CommonData::Yal::StoreDescriptions> LoadStoreData();
  std::unique_ptr<Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions> LoadMailMessagesDescriptions();

  void RefreshImportantResourceHash();
  // Hands "algorithms.bytes" and "resources.bytes" to the battle logic.
  bool ReloadBlobs();
  void Update();
  void Destroy();

  // Invoked once per failed attempt to fetch an index file, a bundle or an archive.
  Shared::Event<>& onDownloadError() { return mOnDownloadError; }
  IBundlesProvider* Provider() const { return resourceProvider.get(); }
  const std::optional<std::string>& LastURL() const { return _lastURL; }
  ~ResourceSystem() override;

 private:
  class BundleBallsLoadOperation;
  ResourceSystem();
  bool CheckReady(bool log) const;
  std::unique_ptr<Shared::Battle::Trusted::Content::FolderResourcesProvider> mContent;
  std::unique_ptr<ResourceFileContentProvider> mContentProvider;
  std::unique_ptr<Shared::Battle::Common::ResourceChecker> importantResourceHash;
  Shared::Event<> mOnDownloadError;
  std::unique_ptr<IBundlesProvider> resourceProvider;
  std::unique_ptr<OperationQueue<Operation>> operationQueue;
  std::optional<std::string> _lastURL;
};

template <class T>
std::vector<std::shared_ptr<T>> AssetBundlesResourceProvider::LoadAllAssets(const std::string& folder) {
  std::vector<std::shared_ptr<T>> out;
  const RuntimeAssetBundlesInfo* info = mManager->AssetBundlesInfo();
  if (info == nullptr) return out;
  for (const AssetBundleMapping& m : info->Index.AllAssets()) {
    if (m.AssetPath.compare(0, folder.size(), folder) != 0) continue;
    if (auto asset = mManager->LoadAsset<T>(m.AssetPath)) out.push_back(std::move(asset));
  }
  return out;
}

void LogResourceError(const std::string& text);

template <class T>
std::unique_ptr<T> ResourceSystem::LoadResourceFile() {
  auto db = std::make_unique<T>();
  const std::string path = db->BlobPath();
  std::optional<std::vector<uint8_t>> bytes = ReadResourceBytes(path);
  if (!bytes) {
    LogResourceError("'" + Shared::TypeName<T>() + "' from '" + path + "' is null!");
    return db;
  }
  db->Load(std::move(*bytes));
  return db;
}

}  // namespace Client::Resources
