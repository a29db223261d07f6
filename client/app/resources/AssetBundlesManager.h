#pragma once

// Decides, for every packed file the client needs, where it comes from and
// when it loads. Asset bundles always come from the application's packaged
// folder; archives from that folder when it ships the wanted version, from
// the archive cache when a download of that version was kept, and otherwise
// from the bundles server. Files are grouped into bundle balls (a ball lists
// its bundles, archives and the balls it depends on). All work runs as
// operations on the manager's own queue, updated every frame by the global
// scheduler while any is pending.
//
// Failed attempts (an index file, a bundle, an archive download) are
// reported to the provider and retried; nothing a server sends leaves a
// ball unavailable for good or the manager ready with empty indexes.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/operations/Operation.h"
#include "client/app/resources/BundleIndexes.h"
#include "client/app/resources/ObjectLoadOperation.h"
#include "platform/bundles/AssetBundle.h"
#include "platform/web/WebRequest.h"

namespace Client::Resources {

using Brook::Operations::Operation;
using Brook::Operations::OperationQueue;
using Brook::Operations::OperationState;

enum class SourceType : int32_t { Remote = 100, Cached = 101, Startup = 102, Local = 103 };
std::string ToString(SourceType source);

struct BundlesLoadingProgress {
  int32_t LoadedBundlesCount = 0;
  int32_t TotalBundlesCount = 0;
  uint64_t TotalLoadedBytes = 0;
  uint64_t LoadedBytes = 0;
  uint64_t DownloadedBytes = 0;
  uint64_t TotalDownloadedBytes = 0;
  std::string CurrentBundleName;
  float CurrentBundleProgress = 0;
  SourceType CurrentBundleSource = SourceType::Local;
};

class AssetBundlesManager;

// The localized texts the manager's messages carry. The localization
// controller installs its translation at start-up; until then a term reads
// as itself.
class ManagerTexts {
 public:
  static std::string Localize(std::string_view term);
  // An empty function restores the untranslated form.
  static void SetLocalizer(std::function<std::string(std::string_view)> localizer);
};

// Receives the manager's reports of failed attempts.
class IDownloadErrorSink {
 public:
  virtual ~IDownloadErrorSink() = default;
  virtual void OnDownloadError() = 0;
};

class LoadedBundleBall {
 public:
  explicit LoadedBundleBall(BundleBall b) : ball(std::move(b)) { checkReady(); }
  bool Ready() const { return ready; }
  void SetResourceFileLoaded(const std::string& name, ResourceFileType type);
  void Retain() { ++refCount; }
  bool Release() { return refCount-- == 1; }
  const BundleBall& Ball() const { return ball; }

 private:
  void checkReady();
  BundleBall ball;
  std::set<std::pair<std::string, ResourceFileType>> loadedResources;
  int32_t refCount = 1;
  bool ready = false;
};

class AssetBundlesManagerOperation : public Operation {
 public:
  static constexpr double DOWNLOAD_TRY_DELAY = 3.0;
  explicit AssetBundlesManagerOperation(AssetBundlesManager& owner) : Owner(&owner) {}
  virtual const char* TypeName() const = 0;
  // "{0}({1})": the type and the name.
  std::string ToString() const override;

 protected:
  AssetBundlesManager* Owner;
  std::unique_ptr<Platform::Web::WebRequest> remoteDownload;
  // Never tried: the first download starts at once, whatever the game time.
  double lastDownloadTryTime = -std::numeric_limits<double>::infinity();
};

class AssetBundleManifestLoadOperation final : public AssetBundlesManagerOperation {
 public:
  AssetBundleManifestLoadOperation(AssetBundlesManager& owner, const std::string& platform);
  const char* TypeName() const override { return "AssetBundleManifestLoadOperation"; }
  void Update() override;
};

// The hash-checked load of one index file with its persistent copy.
class AssetFromJSONLoadOperationBase : public AssetBundlesManagerOperation {
 public:
  enum class StageT : int32_t { DownloadHash = 0, DownloadDisk = 1, DownloadRemote = 2 };
  AssetFromJSONLoadOperationBase(AssetBundlesManager& owner, std::string fileName, std::string url);
  void Update() override;
  StageT Stage() const { return stage; }
  const std::string& Url() const { return m_URL; }
  // "{0}\n{1}": the localized "build_in/no_internet_error" when the internet
  // is not reachable, else "build_in/load_unknown_bundles_error", then the
  // transfer's own error text.
  static std::string DownloadErrorDescription(const std::string& error);

 protected:
  // Parses the text into the result; throws for a text that does not read.
  virtual void ParseResult(const std::string& text) = 0;
  // The index text itself: a remote index comes as a signed document of the
  // built-in configuration's key, and its payload is the text; throws for
  // one that is not signed by that key (a packaged index is ours).
  std::string Verified(const std::string& text) const;
  virtual void OnResultLoaded() { SetState(OperationState::Finished); }

 private:
  void UpdateHash();
  void UpdateDisk();
  void UpdateRemote();
  std::optional<std::string> LocalHash() const;
  void SaveToLocal(const std::string& text);
  std::string PersistentPath() const;
  std::string m_URL;
  std::string m_HashURL;
  bool mSigned = false;
  StageT stage = StageT::DownloadHash;
  std::string remoteHash;
};

template <class T, T (*Parse)(std::string_view)>
class AssetFromJSONLoadOperation : public AssetFromJSONLoadOperationBase {
 public:
  using AssetFromJSONLoadOperationBase::AssetFromJSONLoadOperationBase;
  const char* TypeName() const override { return "AssetFromJSONLoadOperation"; }
  const std::optional<T>& Result() const { return mResult; }
  std::optional<T>& MutableResult() { return mResult; }

 protected:
  void ParseResult(const std::string& text) override { mResult = Parse(text); }

 private:
  std::optional<T> mResult;
};

using BundleInfoIndexLoadOperation = AssetFromJSONLoadOperation<BundleInfoIndex, &ParseBundleInfoIndex>;
using ArchivesInfoLoadOperation = AssetFromJSONLoadOperation<ArchivesInfo, &ParseArchivesInfo>;

class AssetBundlesRuntimeInfoLoadOperation final
    : public AssetFromJSONLoadOperation<RuntimeAssetBundlesInfo, &ParseRuntimeAssetBundlesInfo> {
 public:
  AssetBundlesRuntimeInfoLoadOperation(AssetBundlesManager& owner, std::string url,
                                       std::shared_ptr<BundleInfoIndexLoadOperation> bundles,
                                       std::shared_ptr<ArchivesInfoLoadOperation> archives);
  const char* TypeName() const override { return "AssetBundlesRuntimeInfoLoadOperation"; }

 protected:
  void OnResultLoaded() override;

 private:
  std::shared_ptr<BundleInfoIndexLoadOperation> mBundles;
  std::shared_ptr<ArchivesInfoLoadOperation> mArchives;
};

class StartupResourceFilesInfoLoadOperation final : public AssetBundlesManagerOperation {
 public:
  explicit StartupResourceFilesInfoLoadOperation(AssetBundlesManager& owner);
  const char* TypeName() const override { return "StartupResourceFilesInfoLoadOperation"; }
  void Update() override;
};

class BundleBallLoadOperation final : public AssetBundlesManagerOperation {
 public:
  BundleBallLoadOperation(AssetBundlesManager& owner, const BundleBall& ball);
  const char* TypeName() const override { return "BundleBallLoadOperation"; }
  int32_t Priority() const override { return 50; }
  void Update() override;
  const std::vector<std::shared_ptr<Operation>>& Files() const { return mFiles; }

 private:
  std::vector<std::shared_ptr<Operation>> mFiles;
};

// One archive brought into place.
class ResourceFileLoadOperation : public AssetBundlesManagerOperation {
 public:
  ResourceFileLoadOperation(AssetBundlesManager& owner, std::string fileName, std::string ballName, ResourceFileType type);
  // A bundle or archive operation for the type; none for another type.
  static std::shared_ptr<ResourceFileLoadOperation> Create(AssetBundlesManager& owner, const std::string& fileName,
                                                           const std::string& ballName, ResourceFileType type);
  const char* TypeName() const override { return "ResourceFileLoadOperation"; }
  int32_t Priority() const override { return static_cast<int32_t>(source); }
  // "{0}({1} - {2})": type, file name, source.
  std::string ToString() const override;
  void Update() override;
  virtual SourceType CalculateSource(bool forceRemote) const;
  virtual void UpdateLocal();
  virtual void UpdateRemote();
  SourceType Source() const { return source; }
  void SetSource(SourceType value);
  ResourceFileType Type() const { return type; }

 protected:
  ResourceFileType type;
  SourceType source = SourceType::Local;
  std::string bundleBallName;
  bool shouldStartDownload = true;
  double m_lastDownloadTryTime = -3.0;
};

class BundleLoadOperation final : public ResourceFileLoadOperation {
 public:
  BundleLoadOperation(AssetBundlesManager& owner, std::string fileName, std::string ballName);
  const char* TypeName() const override { return "BundleLoadOperation"; }
  SourceType CalculateSource(bool) const override { return SourceType::Local; }
  void UpdateLocal() override;
  void UpdateRemote() override { UpdateLocal(); }

 private:
  std::unique_ptr<Platform::Bundles::AssetBundleCreateRequest> localDownload;
};

class AssetBundlesManager {
 public:
  // What one answer of each kind may hold: an index file (JSON), its
  // version text, a bundle of the packaged folder. An archive may hold what
  // its index entry says.
  static constexpr uint64_t MAX_INDEX_BYTES = uint64_t(4) << 20;
  static constexpr uint64_t MAX_HASH_BYTES = 256;
  static constexpr uint64_t MAX_LOCAL_BUNDLE_BYTES = uint64_t(256) << 20;

  // The persistent data folder of the index copies (null: the current one).
  AssetBundlesManager();
  ~AssetBundlesManager();
  AssetBundlesManager(const AssetBundlesManager&) = delete;
  AssetBundlesManager& operator=(const AssetBundlesManager&) = delete;

  void SetURL(const std::string& url);
  void Initialize(IDownloadErrorSink* provider);
  bool IsReady() const;
  bool IsLocal() const { return mIsLocal; }
  // Null when not ready ("AssetBundleManager is not ready yet"), when the
  // ball is loaded, or for an unknown ball.
  std::shared_ptr<BundleBallLoadOperation> LoadBundleBall(const std::string& name);
  bool IsBundleBallAvailable(const std::string& name) const;
  // Whether the ball index of a ready manager names the ball and, through
  // it, every ball it depends on (a loop of dependencies names none).
  bool HasBundleBall(const std::string& name) const;
  bool AssetExists(const std::string& assetPath) const;
  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& assetPath) {
    return std::static_pointer_cast<T>(LoadAsset(assetPath, Platform::Bundles::AssetType::Of<T>()));
  }
  // The asset as `type` from the bundle the asset index names; null with an
  // ERROR line when no bundle holds it or that bundle is not loaded.
  std::shared_ptr<void> LoadAsset(const std::string& assetPath, const Platform::Bundles::AssetType& type);
  // The same tests, then an asynchronous load from that bundle.
  std::shared_ptr<LoadAssetFromBundleOperation> LoadAssetAsync(const std::string& assetPath,
                                                               const Platform::Bundles::AssetType& type);
  void UnloadBundle(const std::string& name, bool unloadAllLoadedObjects);
  void Destroy();

  const Platform::Bundles::AssetBundleManifest* Manifest() const { return m_AssetBundleManifest ? &*m_AssetBundleManifest : nullptr; }
  void SetManifest(std::optional<Platform::Bundles::AssetBundleManifest> manifest);
  bool SetManifestBundle(std::unique_ptr<Platform::Bundles::AssetBundle> bundle);

  // Progress hooks of the operations.
  void SetProgress(const std::string& name, SourceType source, float progress, uint64_t loadedBytes);
  void SetItemLoadedInternal(const std::string& ball, const std::string& name, ResourceFileType type, bool isDownload);
  void AddItemSizeToLoad(const std::string& name, ResourceFileType type);
  void AddItemSizeToDownload(const std::string& name, ResourceFileType type);
  void ItemLoadFailed(const std::string& name, ResourceFileType type);
  void ReportFailedAttempt();
  BundlesLoadingProgress LoadingProgress() const { return mLoadingProgress; }

  std::string LocalURL(const std::string& path) const { return m_BaseLocalURL + path; }
  std::string LocalPath(const std::string& path) const { return m_BaseLocalPath + path; }
  std::string RemoteURL(const std::string& path) const { return m_BaseRemoteURL + Paths::SEPARATOR + path; }
  std::string RemoteItemURL(const std::string& name, ResourceFileType type) const;
  std::string RelativeURL(const std::string& path, bool isArchives) const {
    return isArchives && !mIsLocal ? RemoteURL(path) : LocalURL(path);
  }

  void ScheduleOperation(std::shared_ptr<Operation> op);
  std::shared_ptr<Operation> InProgress(const std::string& name) const;
  void Update();

  const RuntimeAssetBundlesInfo* AssetBundlesInfo() const { return mAssetBundlesInfo ? &*mAssetBundlesInfo : nullptr; }
  void SetAssetBundlesInfo(RuntimeAssetBundlesInfo info) { mAssetBundlesInfo = std::move(info); }
  const StartupResourceFilesInfo* StartupInfo() const { return mStartupResourceFilesInfo ? &*mStartupResourceFilesInfo : nullptr; }
  void SetStartupInfo(StartupResourceFilesInfo info) { mStartupResourceFilesInfo = std::move(info); }
  void AddLoadedBundle(std::unique_ptr<Platform::Bundles::AssetBundle> bundle);
  const std::map<std::string, std::unique_ptr<Platform::Bundles::AssetBundle>>& LoadedBundles() const { return assetBundles; }
  size_t OperationCount() const { return m_InProgressOperations.size(); }
  // Seconds a download may take (a setting; tests shorten it).
  static int32_t DownloadTimeoutSeconds();
  static void SetDownloadTimeoutSeconds(int32_t seconds);
  // Time of the game clock and the real clock, seconds.
  static double GameTime();
  static double RealTime();

 private:
  void UpdateWrapper();
  std::shared_ptr<BundleBallLoadOperation> loadBundleBallInternal(const std::string& name, int32_t depth);
  bool IsBallAvailable(const std::string& name, int32_t depth) const;
  bool HasBall(const std::string& name, int32_t depth) const;
  void RebuildProgress();

  IDownloadErrorSink* resourceProvider = nullptr;
  bool mIsLocal = true;
  std::string m_BaseRemoteURL;
  std::string m_BaseLocalURL;
  std::string m_BaseLocalPath;
  std::optional<Platform::Bundles::AssetBundleManifest> m_AssetBundleManifest;
  std::map<std::string, std::shared_ptr<Operation>> m_InProgressOperations;
  OperationQueue<Operation> m_OperationQueue;
  std::map<std::string, std::unique_ptr<LoadedBundleBall>> bundleBalls;
  std::map<std::string, std::unique_ptr<Platform::Bundles::AssetBundle>> assetBundles;
  BundlesLoadingProgress mLoadingProgress;
  std::string currentProgressBundleName;
  SourceType currentProgressSource = SourceType::Local;
  float currentProgress = 0;
  uint64_t currentProgressLoadedBytes = 0;
  uint64_t currentProgressDownloadedBytes = 0;
  int32_t totalLoadedItemsCount = 0;
  uint64_t totalLoadedItemsSize = 0;
  uint64_t loadedItemsSize = 0;
  int32_t loadedItemsCount = 0;
  uint64_t totalDownloadedItemsSize = 0;
  uint64_t downloadedItemsSize = 0;
  std::unique_ptr<Platform::Bundles::AssetBundle> m_ManifestBundle;
  std::optional<StartupResourceFilesInfo> mStartupResourceFilesInfo;
  std::optional<RuntimeAssetBundlesInfo> mAssetBundlesInfo;
  bool mScheduled = false;
  bool mDestroyed = false;
};

void LogAssetError(const std::string& text);

}  // namespace Client::Resources
