/*
 * Runs the client's one ResourceSystem, through which bundles, levels, assets and resource files
 * are loaded. Initialize builds it, and has the Director's scheduler call Update, which moves the
 * queue of running operations on. Most loads first ask CheckReady and then go to
 * AssetBundlesResourceProvider, which uses the bundles manager, the scene loop or the archive
 * cache. Game descriptions come from mContent, whose reads return to ReadResourceBytes and so take
 * the same path as any other file. Initialize must come before Instance() gives anything but null.
 */
#include "client/app/resources/ResourceSystem.h"

#include <filesystem>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "client/app/director/Director.h"
#include "core/MD5Helper.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "platform/files/PathGuard.h"

namespace Client::Resources {

namespace fs = std::filesystem;
using Shared::Log;
using Shared::Battle::Trusted::Content::FolderResourcesProvider;
using Shared::Battle::Trusted::Content::LoadFault;
namespace Yal = Shared::CommonData::Yal;

// The text goes in as an argument, not as the format, so braces inside it are not taken for
// placeholders.
void LogResourceError(const std::string& text) { Log::e("{0}", text); }

namespace {

// The lock Initialize holds for its whole body.
std::mutex& syncRoot() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
std::unique_ptr<ResourceSystem>& ResourceSystemCell() {
  // Never freed, so no destructor of the system runs by itself at process exit; Shutdown is the
  // way to take it down.
  static std::unique_ptr<ResourceSystem>* cell = new std::unique_ptr<ResourceSystem>();
  return *cell;
}

// The scene name of a level path: its file name without folder and extension.
std::string SceneNameOf(const std::string& levelName) {
  std::string name = levelName;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // The dot is looked for after the folders are cut off, so "v1.2/town" stays "town". Only the
  // last extension goes ("a.b.c" gives "a.b"), and a name that merely starts with a dot is kept
  // whole.
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

// Scheduling and unscheduling both build their action here, so target, name and method are the
// same in both. Change them in one place only.
Core::ScheduleAction ResourceSystemUpdateAction(ResourceSystem* system) {
  return Core::ScheduleAction::Bind(system, "Update", &ResourceSystem::Update);
}

}  // namespace

// --- Provider ------------------------------------------------------------------------------

AssetBundlesResourceProvider::AssetBundlesResourceProvider(const std::string& url, std::function<void()> onDownloadError)
    : mManager(std::make_unique<AssetBundlesManager>()), mOnDownloadError(std::move(onDownloadError)) {
  // The URL must be set before Initialize. The error callback is already stored by the initializer
  // list when the manager receives this object.
  mManager->SetURL(url);
  mManager->Initialize(this);
}

void AssetBundlesResourceProvider::OnDownloadError() {
  // Calling an empty std::function would throw, and a provider may be built without a callback.
  if (mOnDownloadError) mOnDownloadError();
}

std::optional<std::string> AssetBundlesResourceProvider::Version() const {
  const RuntimeAssetBundlesInfo* info = mManager->AssetBundlesInfo();
  if (info == nullptr) return std::nullopt;
  return info->Version;
}

// Adds up the archives whose current hash is not in the cache. The answer is false with a size of
// zero while no index is loaded, when the manager is local, or when the index lists no archives.
bool AssetBundlesResourceProvider::NeedToDownloadBundles(uint64_t& size) const {
  size = 0;
  const RuntimeAssetBundlesInfo* info = mManager->AssetBundlesInfo();
  if (info == nullptr || mManager->IsLocal()) return false;
  const ResourceFileInfoIndex* archives = info->FilesInfo.Index(ResourceFileType::Archive);
  if (archives == nullptr) return false;
  bool any = false;
  for (const ResourceFileInfo& f : *archives) {
    if (!ResourceFilesCache::Instance().IsResourceItemCached(f.Name, ResourceFileType::Archive, f.Hash)) {
      size += f.Size;
      // Kept apart from the sum: a missing archive with a stated size of 0 adds nothing to size
      // but still has to be downloaded.
      any = true;
    }
  }
  return any;
}

bool AssetBundlesResourceProvider::LoadLevel(const std::string& sceneName, bool additive) {
  return Platform::Loop::Loop().LoadScene(sceneName, additive ? Platform::Loop::LoadSceneMode::Additive
                                                              : Platform::Loop::LoadSceneMode::Single);
}

std::shared_ptr<Platform::Loop::AsyncOperation> AssetBundlesResourceProvider::LoadLevelAsync(const std::string& sceneName,
                                                                                            bool additive) {
  return Platform::Loop::Loop().LoadSceneAsync(sceneName, additive ? Platform::Loop::LoadSceneMode::Additive
                                                                   : Platform::Loop::LoadSceneMode::Single);
}

std::shared_ptr<Platform::Loop::AsyncOperation> AssetBundlesResourceProvider::UnloadLevelAsync(const std::string& sceneName) {
  return Platform::Loop::Loop().UnloadSceneAsync(sceneName);
}

// Looks in the archive cache first and in the packaged folder second. Null means the name was
// refused, while a file found in neither place still gives a reader, whose Found() is false after
// the read.
std::unique_ptr<IResourceFile> AssetBundlesResourceProvider::LoadResourceFile(const std::string& name) {
  // A name that would leave the cache or the packaged folder reads nothing.
  std::string refused;
  Platform::Files::PathGuardOptions options;
  options.BackslashIsSeparator = false;
  options.FolderName = "the archive cache";
  const std::string cacheRoot = ResourceFilesCache::Instance().archivesCache().RootPath();
  std::error_code error;
  // Without a cache folder there is nothing to look up, and the packaged folder is asked directly.
  if (fs::is_directory(cacheRoot, error)) {
    // In the cache each archive has a folder of its own, so the name is split into archive and
    // entry. The packaged folder below takes the name undivided.
    const ArchivePlace place = ArchivePlaceOf(name);
    const std::optional<fs::path> cached =
        Platform::Files::ResolveInside(cacheRoot, place.Archive + "/" + place.Entry, refused, options);
    // A refused name ends the search here; it is not tried against the packaged folder. A
    // permitted name that is just not in the cache goes on to it.
    if (!cached) {
      Log::e("ResourceSystem.LoadResourceFile: {0}", refused);
      return nullptr;
    }
    if (fs::is_regular_file(*cached, error)) return std::make_unique<ResourceFile>(cached->string());
  }
  const std::string archives = mManager->LocalPath(Paths::ARCHIVES_FOLDER_NAME);
  options.FolderName = "the packaged folder";
  const std::optional<fs::path> local = Platform::Files::ResolveInside(archives, name, refused, options);
  if (!local) {
    Log::e("ResourceSystem.LoadResourceFile: {0}", refused);
    return nullptr;
  }
  // Missing here too: the file reads empty with its ERROR line.
  return std::make_unique<ResourceFile>(local->string());
}

std::vector<std::unique_ptr<IResourceFile>> AssetBundlesResourceProvider::LoadAllResourceFiles(const std::string& folder) {
  std::vector<std::unique_ptr<IResourceFile>> out;
  const RuntimeAssetBundlesInfo* info = mManager->AssetBundlesInfo();
  if (info == nullptr) return out;
  for (const std::string& name : info->AllResourceFiles) {
    // The folder is compared as a text prefix: "maps" also takes "maps2/a.bin", "maps/" does not,
    // and an empty one takes every file of the index.
    if (name.compare(0, folder.size(), folder) != 0) continue;
    // Refused names are left out of the result, but files that turn out to be missing are in it
    // and read as empty.
    if (auto file = LoadResourceFile(name)) out.push_back(std::move(file));
  }
  return out;
}

std::vector<std::string> AssetBundlesResourceProvider::AllBundleNames() const {
  const auto* manifest = mManager->Manifest();
  return manifest ? manifest->GetAllAssetBundles() : std::vector<std::string>{};
}

void AssetBundlesResourceProvider::Destroy() { mManager->Destroy(); }

// --- Resource system -----------------------------------------------------------------------

std::optional<std::vector<uint8_t>> ResourceFileContentProvider::GetResourceBytes(const std::string& name) {
  ResourceSystem* system = ResourceSystem::Instance();
  // No system and an unreadable file look the same to the caller; Instance() has already logged
  // the first case.
  if (system == nullptr) return std::nullopt;
  return system->ReadResourceBytes(name);
}

// Waits until all the named balls are available. The first Update that finds one lacking checks
// the names and asks for the loads, once; later ones only look again. It ends as Finished in
// success and failure alike, so Failed() has to be asked to tell them apart.
class ResourceSystem::BundleBallsLoadOperation final : public Operation {
 public:
  BundleBallsLoadOperation(ResourceSystem& system, std::vector<std::string> balls)
      : mSystem(&system), m_BundleBalls(std::move(balls)) {}
  void Update() override {
    if (State() != OperationState::Executing) return;
    // Stays true for an empty list, so such a load finishes successfully on its first Update.
    // Balls that are all available already finish there too, without any load request.
    bool all = true;
    for (const std::string& ball : m_BundleBalls) {
      if (!mSystem->IsBundleBallAvailable(ball)) {
        all = false;
        break;
      }
    }
    if (all) {
      SetState(OperationState::Finished);
      return;
    }
    if (!m_init) {
      // A ball the index does not name never becomes available: the load
      // ends as failed instead of waiting for ever.
      for (const std::string& ball : m_BundleBalls) {
        if (mSystem->resourceProvider->HasBundleBall(ball)) continue;
        Log::e("ResourceSystem: there is no bundle ball named {0}; the load fails", ball);
        // The loop goes on after a miss so that each unknown name gets its log line. None of the
        // balls is loaded then, not even the known ones.
        mFailed = true;
      }
      if (mFailed) {
        SetState(OperationState::Finished);
        return;
      }
      for (const std::string& ball : m_BundleBalls) mSystem->resourceProvider->LoadBundleBall(ball);
      // Keeps later updates from asking for the same balls again while their loads are running.
      m_init = true;
    }
  }
  bool Failed() const { return mFailed; }

 private:
  // Not owned. The system owns the queue that updates this operation, so the pointer holds for as
  // long as updates come from there.
  ResourceSystem* mSystem;
  std::vector<std::string> m_BundleBalls;
  bool m_init = false;
  bool mFailed = false;
};

ResourceSystem::ResourceSystem() : operationQueue(std::make_unique<OperationQueue<Operation>>()) {}

ResourceSystem::~ResourceSystem() {
  // Unscheduled before the members go, or the scheduler would call Update on a destroyed object.
  // The Director may already be gone at shutdown, hence the question whether it exists.
  if (Core::Director::Exists()) Core::Director::Instance().GlobalScheduler().Unschedule(ResourceSystemUpdateAction(this), false);
  Destroy();
}

// Replaces the system unless one with the same URL is there and reinit is false. Pointers from an
// earlier Instance() are dead after a replacement.
void ResourceSystem::Initialize(const std::optional<std::string>& url, bool reinit) {
  std::lock_guard<std::mutex> lock(syncRoot());
  std::unique_ptr<ResourceSystem>& cell = ResourceSystemCell();
  // No URL and an empty URL count as different here, although both reach the provider as an empty
  // string.
  if (cell && !reinit && cell->_lastURL == url) return;
  if (cell) {
    Core::Director::Instance().GlobalScheduler().Unschedule(ResourceSystemUpdateAction(cell.get()), false);
    // The destructor run by reset unschedules and destroys once more; that does no harm, since
    // Destroy skips a provider that is already released.
    cell->Destroy();
    cell.reset();
  }
  cell.reset(new ResourceSystem());
  // The callbacks below capture this plain pointer. It stays valid for them because the system
  // itself owns the provider and the content object that hold them.
  ResourceSystem* system = cell.get();
  system->operationQueue->SetMaxConcurrentOperations(4);
  Core::Director::Instance().GlobalScheduler().ScheduleUpdate(ResourceSystemUpdateAction(system), 0.1);
  Log::d("ResourceSystem.Initialize: url: {0}", url.value_or(""));
  // The callback looks up mOnDownloadError when an error comes, so handlers added after Initialize
  // are reached as well.
  system->resourceProvider =
      std::make_unique<AssetBundlesResourceProvider>(url.value_or(""), [system] { system->mOnDownloadError.Invoke(); });
  // Must exist before the checker in the next statement, which is built on a reference to it.
  system->mContentProvider = std::make_unique<ResourceFileContentProvider>();
  system->importantResourceHash = std::make_unique<Shared::Battle::Common::ResourceChecker>(*system->mContentProvider);
  // ReadResourceBytes has one answer for a missing file, a refused name and a system that is not
  // ready, so all three are reported to the content loader as a missing file.
  system->mContent = std::make_unique<FolderResourcesProvider>([system](std::string_view path, LoadFault& fault) {
    std::optional<std::vector<uint8_t>> bytes = system->ReadResourceBytes(std::string(path));
    if (!bytes) {
      fault.Missing = true;
      fault.Reason = "the file is missing";
    }
    return bytes;
  });
  system->_lastURL = url;
}

// Logs an error when there is no system, so use Exists() where its absence is normal. The result
// may be null and must be checked.
ResourceSystem* ResourceSystem::Instance() {
  ResourceSystem* system = ResourceSystemCell().get();
  if (system == nullptr) Log::e("Call ResourceSystem.Initialize(...) before using it");
  return system;
}

bool ResourceSystem::Exists() { return ResourceSystemCell() != nullptr; }

void ResourceSystem::Shutdown() {
  std::lock_guard<std::mutex> lock(syncRoot());
  // The destructor does the rest: it unschedules Update and destroys the provider.
  ResourceSystemCell().reset();
}

bool ResourceSystem::CheckReady(bool log) const {
  if (resourceProvider && resourceProvider->IsReady()) return true;
  if (log) Log::e("ResourceSystem is not ready yet");
  return false;
}

bool ResourceSystem::IsReady() const { return resourceProvider && resourceProvider->IsReady(); }
std::optional<std::string> ResourceSystem::Version() const {
  return resourceProvider ? resourceProvider->Version() : std::nullopt;
}
BundlesLoadingProgress ResourceSystem::LoadingProgress() const {
  return resourceProvider ? resourceProvider->LoadingProgress() : BundlesLoadingProgress{};
}
bool ResourceSystem::NeedToDownloadBundles(uint64_t& size) const {
  // Cleared here as well, because without a provider the call that would clear it is never made.
  size = 0;
  return resourceProvider && resourceProvider->NeedToDownloadBundles(size);
}

// When the system is not ready this returns null and the action is never called, so a caller must
// not count on the action alone.
std::shared_ptr<Operation> ResourceSystem::LoadBundleBalls(const std::vector<std::string>& names,
                                                           std::function<void(bool loaded)> action) {
  if (!CheckReady(true)) return nullptr;
  auto op = std::make_shared<BundleBallsLoadOperation>(*this, names);
  // Attached before the operation is queued, so its end can't be missed. The action gets true only
  // when the load neither failed nor was cancelled. The cast holds because the callback is added
  // to this one operation.
  op->AddOnComplete([action](Operation& done) {
    if (action) action(!static_cast<const BundleBallsLoadOperation&>(done).Failed() && !done.IsCancelled());
  });
  operationQueue->AddOperation(op);
  return op;
}

bool ResourceSystem::IsBundleBallAvailable(const std::string& name) const {
  // Asks without logging: a waiting BundleBallsLoadOperation calls this on each update and would
  // otherwise fill the log.
  return CheckReady(false) && resourceProvider->IsBundleBallAvailable(name);
}

bool ResourceSystem::LoadLevel(const std::string& levelName, bool additive) {
  return CheckReady(true) && resourceProvider->LoadLevel(SceneNameOf(levelName), additive);
}

std::shared_ptr<Platform::Loop::AsyncOperation> ResourceSystem::LoadLevelAsync(const std::string& levelName, bool additive) {
  if (!CheckReady(true)) return nullptr;
  auto op = resourceProvider->LoadLevelAsync(SceneNameOf(levelName), additive);
  // The queue gets a wrapper around the very operation the caller receives, so a level load counts
  // among the queue's running operations, of which Initialize allows four. Unloading a level is
  // not queued.
  if (op) operationQueue->AddOperation(std::make_shared<Brook::Operations::AsyncOperationWrapper<Platform::Loop::AsyncOperation>>(op));
  return op;
}

std::shared_ptr<Platform::Loop::AsyncOperation> ResourceSystem::UnloadLevelAsync(const std::string& levelName) {
  if (!CheckReady(true)) return nullptr;
  return resourceProvider->UnloadLevelAsync(SceneNameOf(levelName));
}

void ResourceSystem::UnloadBundle(const std::string& bundle, bool unloadAllLoadedObjects) {
  if (CheckReady(true)) resourceProvider->UnloadBundle(bundle, unloadAllLoadedObjects);
}

std::shared_ptr<void> ResourceSystem::LoadAsset(const std::string& assetName, const Platform::Bundles::AssetType& type) {
  // An empty name gives null without a log line; a system that is not ready logs an error.
  if (!CheckReady(true) || assetName.empty()) return nullptr;
  return resourceProvider->LoadAsset(assetName, type);
}

std::shared_ptr<ObjectLoadOperation> ResourceSystem::LoadAssetAsync(const std::string& assetName,
                                                                    const Platform::Bundles::AssetType& type) {
  if (!CheckReady(true)) return nullptr;
  return resourceProvider->LoadAssetAsync(assetName, type);
}

std::unique_ptr<IResourceFile> ResourceSystem::LoadResourceFile(const std::string& fileName) {
  if (!CheckReady(true) || fileName.empty()) return nullptr;
  return resourceProvider->LoadResourceFile(fileName);
}

// Tells a missing file from an empty one: a file found with no content gives an empty vector, a
// file that can't be read gives none.
std::optional<std::vector<uint8_t>> ResourceSystem::ReadResourceBytes(const std::string& fileName) {
  std::unique_ptr<IResourceFile> file = LoadResourceFile(fileName);
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes = file->ReadAllBytes();
  // Has to come after the read, because Found() is false until one has succeeded.
  if (!file->Found()) return std::nullopt;
  return bytes;
}

// This and the three loads below have no ready check of their own; it happens in ReadResourceBytes
// when mContent asks for a file. mContent exists only once Initialize has set it.
std::unique_ptr<Shared::Battle::Common::IMissionsData> ResourceSystem::LoadMissionData() { return mContent->LoadMissionData(); }

std::unique_ptr<Shared::Battle::Common::IMapData> ResourceSystem::LoadMapData(const std::string& path) {
  return mContent->LoadMapData(path);
}

std::unique_ptr<Shared::Battle::Common::Descriptions> ResourceSystem::LoadUnitsDescriptions(const std::string& path) {
  return mContent->LoadUnitsDescriptions(path);
}

std::unique_ptr<Shared::Battle::Common::AiTemplateDescContainer> ResourceSystem::LoadAiTemplatesData() {
  return mContent->LoadAiTemplatesData();
}

std::unique_ptr<Yal::ItemsDescriptions> ResourceSystem::LoadItemsDescriptions() { return LoadResourceFile<Yal::ItemsDescriptions>(); }
// Uses the same template with the same type as LoadItemsDescriptions, so both give the same kind
// of data; each call hands out an object of its own.
std::unique_ptr<Yal::ItemsDescriptions> ResourceSystem::LoadInventoryData() { return LoadResourceFile<Yal::ItemsDescriptions>(); }
std::unique_ptr<Yal::PriceDescriptions> ResourceSystem::LoadPricesData() { return LoadResourceFile<Yal::PriceDescriptions>(); }
std::unique_ptr<Yal::StoreDescriptions> ResourceSystem::LoadStoreData() { return LoadResourceFile<Yal::StoreDescriptions>(); }
std::unique_ptr<Yal::MailMessages::MailMessagesDescriptions> ResourceSystem::LoadMailMessagesDescriptions() {
  return LoadResourceFile<Yal::MailMessages::MailMessagesDescriptions>();
}

void ResourceSystem::RefreshImportantResourceHash() {
  // Refreshed first so that the line below logs the new hash; it logs an empty text when there is
  // none. The checker was built on mContentProvider, which reads through the current Instance().
  importantResourceHash->RefreshHash();
  Log::i("RefreshImportantResourceHash: {0}", importantResourceHash->ResourceHash().value_or(""));
}

bool ResourceSystem::ReloadBlobs() { return mContent->ReloadBlobs(); }

void ResourceSystem::Update() { operationQueue->Update(); }

// May be called more than once. Afterwards CheckReady is false, so loads return null or false
// until a new system is made by Initialize.
void ResourceSystem::Destroy() {
  if (resourceProvider) resourceProvider->Destroy();
  resourceProvider.reset();
}

}  // namespace Client::Resources
