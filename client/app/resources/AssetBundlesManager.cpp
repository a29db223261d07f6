/*
 * Loads the game's resources as operations on one queue, which the global scheduler drives while
 * it holds work. Initialize() loads the manifest bundle, which leads to the index files; when
 * their results are stored, IsReady() turns true. LoadBundleBall() then plans a ball: one
 * operation per file, each choosing a packaged, cached or remote copy, and one for the ball that
 * waits for its files. Operations report to the manager through Owner. SetURL() has to come before
 * Initialize(), as it sets the base paths and the local mode.
 */
#include "client/app/resources/AssetBundlesManager.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "client/app/director/Director.h"
#include "client/app/resources/FileCaches.h"
#include "core/crypto/Signatures.h"
#include "log/Log.h"
#include "log/setup/PersistentDataPath.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/engine/EngineConsole.h"
#include "platform/files/Files.h"
#include "platform/loop/EngineLoop.h"

namespace Client::Resources {

using Platform::Bundles::AssetBundle;
using Platform::Bundles::AssetBundleManifest;
using Platform::Web::WebRequest;
using Shared::Log;

namespace {
// Balls may depend on balls; an index that loops is cut here.
constexpr int32_t MAX_BALL_DEPTH = 32;

// Shared by all managers and read when a web request starts, so a change reaches later requests
// only.
std::atomic<int32_t> gManagerDownloadTimeout{60};

// A GET of a web address through the web layer, or a read of a file of the
// packaged folder (a path, never a URL) done at once; either refused past
// `maxBytes`. The request is the answer's holder in both cases.
std::unique_ptr<WebRequest> StartDownload(const std::string& url, uint64_t maxBytes) {
  auto r = std::make_unique<WebRequest>(url, "GET");
  r->maxDownloadBytes = maxBytes;
  // A packaged file is read whole before the request is returned, with `done` already set. Callers
  // can therefore poll both kinds alike and test `error` for both; the timeout below concerns web
  // requests alone.
  if (!Platform::Web::IsWebUrl(url)) {
    std::string error;
    r->started = true;
    r->done = true;
    if (Platform::Files::ReadFileBounded(url, maxBytes, r->data, error)) {
      r->responseCode = 200;
      r->downloadedBytes = r->expectedBytes = r->data.size();
      r->downloadProgress = 1;
    } else {
      r->error = error;
      r->isNetworkError = true;
    }
    return r;
  }
  r->timeout = gManagerDownloadTimeout.load(std::memory_order_relaxed);
  r->SendWebRequest();
  return r;
}
}  // namespace

std::string ToString(SourceType source) {
  switch (source) {
    case SourceType::Remote:
      return "Remote";
    case SourceType::Cached:
      return "Cached";
    case SourceType::Startup:
      return "Startup";
    case SourceType::Local:
      return "Local";
  }
  return std::to_string(static_cast<int32_t>(source));
}

void LogAssetError(const std::string& text) { Log::e("{0}", text); }

namespace {
struct ManagerLocalizer {
  std::mutex Lock;
  std::function<std::string(std::string_view)> Translate;
};
ManagerLocalizer& TheManagerLocalizer() {
  // Allocated once and not freed, so a text asked for during static destruction still finds a live
  // lock.
  static ManagerLocalizer* localizer = new ManagerLocalizer();
  return *localizer;
}
}  // namespace

std::string ManagerTexts::Localize(std::string_view term) {
  std::function<std::string(std::string_view)> translate;
  {
    // The function is copied under the lock and called after its release: a translator that itself
    // calls Localize() or SetLocalizer() would otherwise deadlock on the non-recursive mutex.
    std::lock_guard<std::mutex> lock(TheManagerLocalizer().Lock);
    translate = TheManagerLocalizer().Translate;
  }
  return translate ? translate(term) : std::string(term);
}

void ManagerTexts::SetLocalizer(std::function<std::string(std::string_view)> localizer) {
  std::lock_guard<std::mutex> lock(TheManagerLocalizer().Lock);
  TheManagerLocalizer().Translate = std::move(localizer);
}

namespace {
// The loaded bundle that holds the asset; null with the ERROR line when the
// index names none or it is not loaded.
AssetBundle* BundleHoldingAsset(const std::optional<RuntimeAssetBundlesInfo>& info,
                                const std::map<std::string, std::unique_ptr<AssetBundle>>& bundles, const std::string& assetPath) {
  std::optional<std::string> bundle = info ? info->Index.AssetBundleContainingAsset(assetPath) : std::nullopt;
  if (!bundle) {
    Log::e("ResourceManager.LoadAsset: asset at {0} is not in any bundle", assetPath);
    return nullptr;
  }
  auto it = bundles.find(*bundle);
  if (it == bundles.end()) {
    Log::e("Can't load asset {0} because asset bundle {1} is not in memory ", assetPath, *bundle);
    return nullptr;
  }
  // The map keeps ownership: UnloadBundle(), Destroy() or a new bundle of the same name ends the
  // pointer's life.
  return it->second.get();
}
}  // namespace

std::shared_ptr<void> AssetBundlesManager::LoadAsset(const std::string& assetPath, const Platform::Bundles::AssetType& type) {
  AssetBundle* bundle = BundleHoldingAsset(mAssetBundlesInfo, assetBundles, assetPath);
  return bundle != nullptr ? bundle->LoadAsset(assetPath, type) : nullptr;
}

std::shared_ptr<LoadAssetFromBundleOperation> AssetBundlesManager::LoadAssetAsync(const std::string& assetPath,
                                                                                  const Platform::Bundles::AssetType& type) {
  // The operation is built but not queued here; null means that the asset is not indexed or its
  // bundle not loaded.
  AssetBundle* bundle = BundleHoldingAsset(mAssetBundlesInfo, assetBundles, assetPath);
  return bundle != nullptr ? std::make_shared<LoadAssetFromBundleOperation>(*bundle, assetPath, type) : nullptr;
}

int32_t AssetBundlesManager::DownloadTimeoutSeconds() { return gManagerDownloadTimeout.load(std::memory_order_relaxed); }
void AssetBundlesManager::SetDownloadTimeoutSeconds(int32_t seconds) {
  // Zero or a negative number restores the default: 30 stays 30, while 0 and -5 become 60.
  gManagerDownloadTimeout.store(seconds > 0 ? seconds : 60, std::memory_order_relaxed);
}

// Clock for the retry delays of the manifest and index files; resource files use RealTime(). A
// stored try time must be compared with the clock it came from.
double AssetBundlesManager::GameTime() { return Platform::Loop::Loop().Time(); }
double AssetBundlesManager::RealTime() { return Platform::Loop::Loop().RealtimeSinceStartup(); }

// --- LoadedBundleBall ----------------------------------------------------------------------

void LoadedBundleBall::SetResourceFileLoaded(const std::string& name, ResourceFileType type) {
  loadedResources.emplace(name, type);
  checkReady();
}

void LoadedBundleBall::checkReady() {
  // The count is the cheap test: with 2 of 3 files loaded the walk is skipped. Enough entries
  // alone do not prove the ball ready, so each listed file is then looked up by name and type.
  if (static_cast<int32_t>(loadedResources.size()) < ball.ResourceFilesCount()) {
    ready = false;
    return;
  }
  for (const auto& file : ball.ResourceFiles()) {
    if (loadedResources.find(file) == loadedResources.end()) {
      ready = false;
      return;
    }
  }
  ready = true;
}

// --- Operations ----------------------------------------------------------------------------

std::string AssetBundlesManagerOperation::ToString() const { return std::string(TypeName()) + "(" + Name() + ")"; }

AssetBundleManifestLoadOperation::AssetBundleManifestLoadOperation(AssetBundlesManager& owner, const std::string& platform)
    : AssetBundlesManagerOperation(owner) {
  SetName(platform);
}

// Reads the manifest bundle, opens it from memory and hands it to the manager. A failure in one of
// these steps leaves the state at Executing, so the load is repeated after DOWNLOAD_TRY_DELAY.
void AssetBundleManifestLoadOperation::Update() {
  if (State() != OperationState::Executing) return;
  if (!remoteDownload && AssetBundlesManager::GameTime() - lastDownloadTryTime > DOWNLOAD_TRY_DELAY) {
    const std::string url = Owner->LocalURL(Paths::GetPartialPathToResource(Name(), ResourceFileType::AssetBundle).value_or(""));
    remoteDownload = StartDownload(url, AssetBundlesManager::MAX_LOCAL_BUNDLE_BYTES);
    lastDownloadTryTime = AssetBundlesManager::GameTime();
  }
  if (!remoteDownload) return;
  if (!remoteDownload->isDone()) {
    Owner->SetProgress(Name(), SourceType::Remote, remoteDownload->downloadProgress, 0);
    return;
  }
  // Moving the request out empties the member whichever branch returns below, so a new try can
  // start after the delay. A failed request left in place would be found done on each update.
  std::unique_ptr<WebRequest> done = std::move(remoteDownload);
  if (!done->error.empty()) {
    Log::e("Download bundle failed '{0}' from url '{1}'", done->error, done->url);
    return;
  }
  std::string error;
  std::unique_ptr<AssetBundle> bundle = AssetBundle::LoadFromMemory(Name(), done->data, &error);
  if (!bundle) Log::e("Download bundle failed '{0}' from url '{1}'", error, done->url);
  if (Owner->SetManifestBundle(std::move(bundle))) SetState(OperationState::Finished);
}

// --- Index files ---------------------------------------------------------------------------

AssetFromJSONLoadOperationBase::AssetFromJSONLoadOperationBase(AssetBundlesManager& owner, std::string fileName, std::string url)
    : AssetBundlesManagerOperation(owner),
      m_URL(std::move(url)),
      m_HashURL(m_URL + ".hash"),
      mSigned(Platform::Web::IsWebUrl(m_URL)) {
  SetName(std::move(fileName));
}

// Text from a web address must be a document signed for the built-in configuration's key, and its
// payload alone is returned; packaged files pass unchanged. A refusal is thrown, and both callers
// catch it as an unusable file.
std::string AssetFromJSONLoadOperationBase::Verified(const std::string& text) const {
  if (!mSigned) return text;
  std::string reason;
  std::optional<std::string> payload =
      Shared::Crypto::SignedDocument::Open(text, Client::YALGameConfig::Data().configPublicKey, reason);
  if (!payload) throw std::runtime_error("refused: " + reason);
  return std::move(*payload);
}

std::string AssetFromJSONLoadOperationBase::PersistentPath() const {
  return PersistentDataPath::persistentDataPath().value_or("") + "/" + Name();
}

// The version text saved beside the persistent copy. No value and a differing text have the same
// effect: UpdateHash() goes on to the remote file.
std::optional<std::string> AssetFromJSONLoadOperationBase::LocalHash() const {
  try {
    std::ifstream in(PersistentPath() + ".hash", std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::exception& e) {
    Log::e("getLocalHash {0}", std::string(e.what()));
    return std::nullopt;
  }
}

// Takes the text as downloaded, signature included, because UpdateDisk() runs Verified() on it
// again. A failed write is only logged: the parsed result in memory is used all the same.
void AssetFromJSONLoadOperationBase::SaveToLocal(const std::string& text) {
  // The copy first, its version text last: a cut save costs a download.
  if (!PersistentDataPath::SaveData(Name(), text, 0) || !PersistentDataPath::SaveData(Name() + ".hash", remoteHash, 0)) {
    Log::e("SaveToLocal {0}", Name() + ": the persistent copy can't be written");
  }
}

// One step per update. The hash stage leads to the disk copy or the remote file, and an unusable
// disk copy leads to the remote file; none of the steps goes back to an earlier stage.
void AssetFromJSONLoadOperationBase::Update() {
  if (State() != OperationState::Executing) return;
  switch (stage) {
    case StageT::DownloadHash:
      UpdateHash();
      break;
    case StageT::DownloadDisk:
      UpdateDisk();
      break;
    case StageT::DownloadRemote:
      UpdateRemote();
      break;
  }
}

std::string AssetFromJSONLoadOperationBase::DownloadErrorDescription(const std::string& error) {
  const bool reachable = Platform::Web::WebService().InternetReachable();
  return ManagerTexts::Localize(reachable ? "build_in/load_unknown_bundles_error" : "build_in/no_internet_error") + "\n" + error;
}

void AssetFromJSONLoadOperationBase::UpdateHash() {
  if (!remoteDownload && AssetBundlesManager::GameTime() - lastDownloadTryTime > DOWNLOAD_TRY_DELAY) {
    remoteDownload = StartDownload(m_HashURL, AssetBundlesManager::MAX_HASH_BYTES);
    lastDownloadTryTime = AssetBundlesManager::GameTime();
  }
  if (!remoteDownload) return;
  if (!remoteDownload->isDone()) {
    Owner->SetProgress(Name(), SourceType::Remote, 0, 0);
    return;
  }
  std::unique_ptr<WebRequest> done = std::move(remoteDownload);
  if (!done->error.empty()) {
    Log::e("{0}: {1} from url {2}", ToString(), done->error, m_HashURL);
    Owner->ReportFailedAttempt();
    return;
  }
  remoteHash = done->text();
  const std::optional<std::string> local = LocalHash();
  // Compared byte for byte, so even a differing line end causes a download. Equal texts give
  // DownloadDisk, which needs no further request if the copy reads.
  stage = (!local || *local != remoteHash) ? StageT::DownloadRemote : StageT::DownloadDisk;
  // The file itself may be fetched at once.
  lastDownloadTryTime = -DOWNLOAD_TRY_DELAY;
}

void AssetFromJSONLoadOperationBase::UpdateDisk() {
  const std::string path = PersistentPath();
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the persistent copy is missing");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The kept copy is checked again: it may have been changed on disk.
    ParseResult(Verified(text));
    OnResultLoaded();
    Owner->SetProgress(Name(), SourceType::Cached, 1, 0);
  } catch (const std::exception& e) {
    Log::e("{0}: {1} from path {2}", ToString(), std::string(e.what()), path);
    stage = StageT::DownloadRemote;
  }
}

// Downloads the file until a copy passes both the signature check and the parse. A failed try is
// reported and leaves stage and state alone, so the next starts after the delay.
void AssetFromJSONLoadOperationBase::UpdateRemote() {
  Owner->SetProgress(Name(), SourceType::Remote, 0, 0);
  if (!remoteDownload && AssetBundlesManager::GameTime() - lastDownloadTryTime > DOWNLOAD_TRY_DELAY) {
    remoteDownload = StartDownload(m_URL, AssetBundlesManager::MAX_INDEX_BYTES);
    lastDownloadTryTime = AssetBundlesManager::GameTime();
  }
  if (!remoteDownload || !remoteDownload->isDone()) return;
  std::unique_ptr<WebRequest> done = std::move(remoteDownload);
  if (!done->error.empty()) {
    Log::e("{0}", DownloadErrorDescription(done->error));
    Owner->ReportFailedAttempt();
    return;
  }
  const std::string text = done->text();
  try {
    ParseResult(Verified(text));
  } catch (const std::exception& e) {
    // A damaged download is a failed attempt: the persistent copy stays and
    // the file is fetched again after the delay.
    Log::e("{0}: the downloaded file does not read: {1}", ToString(), std::string(e.what()));
    Owner->ReportFailedAttempt();
    return;
  }
  // Reached only with a verified and parsed text, so an unusable download does not overwrite the
  // persistent copy.
  SaveToLocal(text);
  OnResultLoaded();
}

AssetBundlesRuntimeInfoLoadOperation::AssetBundlesRuntimeInfoLoadOperation(
    AssetBundlesManager& owner, std::string url, std::shared_ptr<BundleInfoIndexLoadOperation> bundles,
    std::shared_ptr<ArchivesInfoLoadOperation> archives)
    : AssetFromJSONLoadOperation(owner, "RuntimeAssetBundlesInfo.json", std::move(url)),
      mBundles(std::move(bundles)),
      mArchives(std::move(archives)) {
  // Dependencies are bare pointers and the queue lets go of completed operations; the shared
  // pointers mBundles and mArchives keep both alive until OnResultLoaded() reads their results.
  AddDependency(mBundles.get());
  AddDependency(mArchives.get());
}

// Merges the three index files into the structure the manager works with. A cancelled dependency
// also counts as complete, so either result may be missing; an empty index then takes its place.
void AssetBundlesRuntimeInfoLoadOperation::OnResultLoaded() {
  RuntimeAssetBundlesInfo info = *MutableResult();
  info.FilesInfo.SetBundles(mBundles->Result() ? *mBundles->Result() : BundleInfoIndex());
  if (mArchives->Result()) {
    info.FilesInfo.SetResourceFileInfoIndex(mArchives->Result()->ArchivesIndex, ResourceFileType::Archive);
    info.AllResourceFiles = mArchives->Result()->AllFiles;
  } else {
    info.FilesInfo.SetResourceFileInfoIndex(ResourceFileInfoIndex(), ResourceFileType::Archive);
  }
  Owner->SetAssetBundlesInfo(std::move(info));
  SetState(OperationState::Finished);
}

StartupResourceFilesInfoLoadOperation::StartupResourceFilesInfoLoadOperation(AssetBundlesManager& owner)
    : AssetBundlesManagerOperation(owner) {
  SetName("StartupResourceFilesInfo.json");
  remoteDownload = StartDownload(owner.LocalURL("StartupResourceFilesInfo.json"), AssetBundlesManager::MAX_INDEX_BYTES);
}

// The file is optional and gets one try. A missing or unreadable one yields an empty info, which
// is stored all the same: IsReady() waits for a value to be present, not for it to list anything.
void StartupResourceFilesInfoLoadOperation::Update() {
  if (State() != OperationState::Executing || !remoteDownload || !remoteDownload->isDone()) return;
  StartupResourceFilesInfo info;
  if (!remoteDownload->error.empty()) {
    Platform::Engine::EngineConsole().Log("No startup bundles in build");
  } else {
    try {
      info = ParseStartupResourceFilesInfo(remoteDownload->text());
    } catch (const std::exception& e) {
      Platform::Engine::EngineConsole().LogError(std::string("StartupBundlesInfoLoadOperation: ") + e.what());
      info = StartupResourceFilesInfo();
    }
  }
  remoteDownload.reset();
  Owner->SetStartupInfo(std::move(info));
  SetState(OperationState::Finished);
}

// --- Balls and files -----------------------------------------------------------------------

BundleBallLoadOperation::BundleBallLoadOperation(AssetBundlesManager& owner, const BundleBall& ball)
    : AssetBundlesManagerOperation(owner) {
  SetName(ball.Name);
  // Each file gets its own operation, and the ball can start when they are all complete. mFiles
  // keeps them alive, since the dependency pointers do not own them and the queue drops finished
  // ones. Files for which Create() gives null are skipped.
  for (const auto& [file, type] : ball.ResourceFiles()) {
    std::shared_ptr<ResourceFileLoadOperation> op = ResourceFileLoadOperation::Create(owner, file, ball.Name, type);
    if (!op) continue;
    AddDependency(op.get());
    mFiles.push_back(op);
    owner.ScheduleOperation(op);
  }
}

void BundleBallLoadOperation::Update() {
  if (State() == OperationState::Executing) SetState(OperationState::Finished);
}

ResourceFileLoadOperation::ResourceFileLoadOperation(AssetBundlesManager& owner, std::string fileName, std::string ballName,
                                                     ResourceFileType t)
    : AssetBundlesManagerOperation(owner), type(t), bundleBallName(std::move(ballName)) {
  SetName(std::move(fileName));
}

// Builds the operation, adds the file to the totals to load and then picks its source. Any type
// other than bundle or archive gives null, and nothing is counted.
std::shared_ptr<ResourceFileLoadOperation> ResourceFileLoadOperation::Create(AssetBundlesManager& owner, const std::string& fileName,
                                                                             const std::string& ballName, ResourceFileType type) {
  std::shared_ptr<ResourceFileLoadOperation> op;
  if (type == ResourceFileType::AssetBundle) {
    op = std::make_shared<BundleLoadOperation>(owner, fileName, ballName);
  } else if (type == ResourceFileType::Archive) {
    op = std::make_shared<ResourceFileLoadOperation>(owner, fileName, ballName, type);
  } else {
    return nullptr;
  }
  owner.AddItemSizeToLoad(fileName, type);
  op->SetSource(op->CalculateSource(false));
  return op;
}

std::string ResourceFileLoadOperation::ToString() const {
  return std::string(TypeName()) + "(" + Name() + " - " + Resources::ToString(source) + ")";
}

// Only a change counts: setting Remote twice in a row adds the size to the download total once.
void ResourceFileLoadOperation::SetSource(SourceType value) {
  if (value == source) return;
  source = value;
  if (value == SourceType::Remote) Owner->AddItemSizeToDownload(Name(), type);
}

// The first match wins: Local without a bundles server, Startup if the packaged list has the file
// with the index's hash, Cached if the cache has it, else Remote. `forceRemote` rules out the
// packaged copy alone, so a cached one can still come before a download.
SourceType ResourceFileLoadOperation::CalculateSource(bool forceRemote) const {
  if (Owner->IsLocal()) return SourceType::Local;
  const RuntimeAssetBundlesInfo* info = Owner->AssetBundlesInfo();
  const std::string hash = info ? info->FilesInfo.GetFileHash(Name(), type) : std::string();
  const StartupResourceFilesInfo* startup = Owner->StartupInfo();
  if (!forceRemote && startup != nullptr && startup->IsResourceFileAvailable(Name(), type, hash)) return SourceType::Startup;
  if (ResourceFilesCache::Instance().IsResourceItemCached(Name(), type, hash)) return SourceType::Cached;
  return SourceType::Remote;
}

void ResourceFileLoadOperation::Update() {
  if (State() != OperationState::Executing) return;
  try {
    if (source == SourceType::Remote) {
      UpdateRemote();
    } else {
      UpdateLocal();
    }
  } catch (const std::exception& e) {
    // A failure inside one attempt is a failed attempt, never the end of the
    // file: it is reported and tried again.
    Log::e("{0}: {1}", ToString(), std::string(e.what()));
    remoteDownload.reset();
    m_lastDownloadTryTime = AssetBundlesManager::RealTime();
    Owner->ItemLoadFailed(Name(), type);
  }
}

// A file at hand is just marked as loaded. A packaged copy replaces the cached one, which is
// deleted; for a Cached source it must stay, being the copy in use.
void ResourceFileLoadOperation::UpdateLocal() {
  const RuntimeAssetBundlesInfo* info = Owner->AssetBundlesInfo();
  const uint64_t size = info ? info->FilesInfo.GetFileSize(Name(), type) : 0;
  if (source == SourceType::Startup || source == SourceType::Local) ResourceFilesCache::Instance().DeleteItem(Name(), type);
  Owner->SetItemLoadedInternal(bundleBallName, Name(), type, false);
  Owner->SetProgress(Name(), source, 1, size);
  SetState(OperationState::Finished);
}

void ResourceFileLoadOperation::UpdateRemote() {
  const RuntimeAssetBundlesInfo* info = Owner->AssetBundlesInfo();
  const uint64_t size = info ? info->FilesInfo.GetFileSize(Name(), type) : 0;
  if (!remoteDownload && shouldStartDownload &&
      AssetBundlesManager::RealTime() - m_lastDownloadTryTime > DOWNLOAD_TRY_DELAY) {
    // An archive may be as large as the signed index says, not a byte more.
    remoteDownload = StartDownload(Owner->RemoteItemURL(Name(), type), size);
    m_lastDownloadTryTime = AssetBundlesManager::RealTime();
  }
  if (!remoteDownload) return;
  if (!remoteDownload->isDone()) {
    const float p = remoteDownload->downloadProgress;
    // The product is taken in double and cut to whole bytes: a size of 1001 at progress 0.25
    // reports 250.
    Owner->SetProgress(Name(), SourceType::Remote, p, static_cast<uint64_t>(static_cast<double>(size) * p));
    return;
  }
  std::unique_ptr<WebRequest> done = std::move(remoteDownload);
  if (!done->error.empty()) {
    Log::e("{0}: download of {1} failed from url {2}. Error: {3}", ToString(), Name(), done->url, done->error);
    Owner->SetProgress(Name(), SourceType::Remote, 0, 0);
    Owner->ItemLoadFailed(Name(), type);
    return;
  }
  const std::string hash = info ? info->FilesInfo.GetFileHash(Name(), type) : std::string();
  // The file counts as loaded only once the cache has accepted it; a refusal is reported like a
  // failed download, and the file is fetched again after the delay.
  if (ResourceFilesCache::Instance().AddItem(Name(), type, hash, done->data)) {
    Owner->SetProgress(Name(), SourceType::Remote, 1, size);
    Owner->SetItemLoadedInternal(bundleBallName, Name(), type, true);
    SetState(OperationState::Finished);
  } else {
    Owner->SetProgress(Name(), SourceType::Remote, 0, 0);
    Owner->ItemLoadFailed(Name(), type);
  }
}

BundleLoadOperation::BundleLoadOperation(AssetBundlesManager& owner, std::string fileName, std::string ballName)
    : ResourceFileLoadOperation(owner, std::move(fileName), std::move(ballName), ResourceFileType::AssetBundle) {}

void BundleLoadOperation::UpdateLocal() {
  const RuntimeAssetBundlesInfo* info = Owner->AssetBundlesInfo();
  const uint64_t size = info ? info->FilesInfo.GetFileSize(Name(), type) : 0;
  // The member stays set while the file loads, so later updates only poll it; taking the bundle
  // resets it, and a retry opens the file anew.
  if (!localDownload) {
    const auto* manifest = Owner->Manifest();
    Platform::Bundles::Caching::ClearCachedVersion(Name(), manifest ? manifest->GetAssetBundleHash(Name()) : "");
    localDownload = std::make_unique<Platform::Bundles::AssetBundleCreateRequest>(
        Owner->LocalPath(Paths::GetPartialPathToResource(Name(), type).value_or("")));
  }
  if (!localDownload->isDone()) {
    const float p = localDownload->progress();
    Owner->SetProgress(Name(), source, p, static_cast<uint64_t>(static_cast<double>(size) * p));
    return;
  }
  std::unique_ptr<AssetBundle> bundle = localDownload->TakeBundle();
  localDownload.reset();
  if (bundle) {
    Owner->SetProgress(Name(), source, 1, size);
    Owner->SetItemLoadedInternal(bundleBallName, Name(), type, false);
    // The bundle is in the manager's map before the state changes, so a completion handler can
    // already load assets from it.
    Owner->AddLoadedBundle(std::move(bundle));
    SetState(OperationState::Finished);
    return;
  }
  Owner->ItemLoadFailed(Name(), type);
  Owner->SetProgress(Name(), source, 0, 0);
  // With a bundles server the source is chosen again without Startup, and a change to Remote sends
  // the next update to UpdateRemote(). Local mode has no other copy, so the same file is opened
  // again.
  if (!Owner->IsLocal()) SetSource(CalculateSource(true));
}

// --- Manager -------------------------------------------------------------------------------

AssetBundlesManager::AssetBundlesManager() = default;

AssetBundlesManager::~AssetBundlesManager() {
  if (!mDestroyed) Destroy();
}

// The end is trimmed because RemoteItemURL() adds its own separator: "base//" and "base" give the
// same addresses. An empty address, or one of slashes alone such as "/", selects local mode.
void AssetBundlesManager::SetURL(const std::string& url) {
  std::string trimmed = url;
  while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
  m_BaseRemoteURL = trimmed;
  // The packaged folder is read as files: only the bundles server is a URL.
  m_BaseLocalURL = Paths::StreamingAssetsPath();
  m_BaseLocalPath = Paths::StreamingAssetsPath();
  mIsLocal = trimmed.empty();
}

void AssetBundlesManager::Initialize(IDownloadErrorSink* provider) {
  // Not owned: it must stay valid while operations can report failures. Null is allowed and means
  // no reports.
  resourceProvider = provider;
  m_OperationQueue.SetMaxConcurrentOperations(100);
  const std::string platform = Paths::GetPlatformName().value_or("");
  if (!InProgress(platform)) ScheduleOperation(std::make_shared<AssetBundleManifestLoadOperation>(*this, platform));
}

// Needs the manifest, the merged index and the startup list. The last is not awaited in local
// mode, where SetManifest() does not schedule it.
bool AssetBundlesManager::IsReady() const {
  return m_AssetBundleManifest.has_value() && (mIsLocal || mStartupResourceFilesInfo.has_value()) && mAssetBundlesInfo.has_value();
}

std::shared_ptr<Operation> AssetBundlesManager::InProgress(const std::string& name) const {
  auto it = m_InProgressOperations.find(name);
  return it == m_InProgressOperations.end() ? nullptr : it->second;
}

void AssetBundlesManager::ScheduleOperation(std::shared_ptr<Operation> op) {
  std::weak_ptr<Operation> weak = op;
  // The entry goes only if it still belongs to the completed operation, as a later one of the same
  // name may have taken it over. The handler uses the manager, so Destroy() cancels what is still
  // running.
  op->AddOnComplete([this, weak](Operation& completed) {
    auto it = m_InProgressOperations.find(completed.Name());
    if (it != m_InProgressOperations.end() && it->second.get() == &completed) m_InProgressOperations.erase(it);
  });
  m_InProgressOperations[op->Name()] = op;
  m_OperationQueue.AddOperation(op);
  // The manager is scheduled only while there is work: the first operation subscribes it, and
  // Update() unsubscribes it when the queue has run empty.
  if (!mScheduled) {
    mScheduled = true;
    Core::Director::Instance().GlobalScheduler().ScheduleUpdate(
        Core::ScheduleAction::Bind(this, "Update", &AssetBundlesManager::UpdateWrapper), 0);
  }
}

void AssetBundlesManager::UpdateWrapper() { Update(); }

void AssetBundlesManager::Update() {
  static thread_local int32_t depth = 0;
  // A step that leads back into this method returns at once, as the queue is in the middle of its
  // pass. The counter belongs to the thread, not to one manager.
  if (depth > 0) return;
  ++depth;
  try {
    m_OperationQueue.Update();
  } catch (const std::exception& e) {
    Log::e("AssetBundlesManager.Update Exception {0}", std::string(e.what()));
  }
  // Count() gives priority groups, and the queue erases empty ones, so 0 means nothing is queued.
  // The totals then restart: a batch of 3 files followed by one of 2 shows a total of 2, not 5.
  if (m_OperationQueue.Count() == 0 && mScheduled) {
    mScheduled = false;
    Core::Director::Instance().GlobalScheduler().Unschedule(
        Core::ScheduleAction::Bind(this, "Update", &AssetBundlesManager::UpdateWrapper), false);
    totalLoadedItemsCount = 0;
    totalLoadedItemsSize = 0;
    loadedItemsSize = 0;
    loadedItemsCount = 0;
    totalDownloadedItemsSize = 0;
    downloadedItemsSize = 0;
    RebuildProgress();
  }
  --depth;
}

// Stores the manifest and schedules the index files. The runtime info waits for the other two
// through its dependencies, so all three can be queued together; no second set is queued while it
// is still running.
void AssetBundlesManager::SetManifest(std::optional<AssetBundleManifest> manifest) {
  m_AssetBundleManifest = std::move(manifest);
  if (!m_AssetBundleManifest) return;
  const std::string platform = Paths::GetPlatformName().value_or("");
  const std::string sep(1, Paths::SEPARATOR);
  if (!InProgress("RuntimeAssetBundlesInfo.json")) {
    auto bundles = std::make_shared<BundleInfoIndexLoadOperation>(
        *this, "BundleInfoIndex.json",
        m_BaseLocalURL + Paths::ASSET_BUNDLES_FOLDER_NAME + sep + platform + sep + "BundleInfoIndex.json");
    auto archives = std::make_shared<ArchivesInfoLoadOperation>(
        *this, "ArchivesFileInfoIndex.json",
        RelativeURL(std::string(Paths::ARCHIVES_FOLDER_NAME) + sep + "ArchivesFileInfoIndex.json", true));
    ScheduleOperation(bundles);
    ScheduleOperation(archives);
    ScheduleOperation(std::make_shared<AssetBundlesRuntimeInfoLoadOperation>(
        *this, m_BaseLocalURL + Paths::ASSET_BUNDLES_FOLDER_NAME + sep + platform + sep + "RuntimeAssetBundlesInfo.json",
        bundles, archives));
  }
  if (!mIsLocal && !InProgress("StartupResourceFilesInfo.json") && !mStartupResourceFilesInfo) {
    ScheduleOperation(std::make_shared<StartupResourceFilesInfoLoadOperation>(*this));
  }
}

// Takes the bundle and answers whether its manifest reads. A bundle that fails is unloaded on the
// spot; a good one is kept until Destroy() unloads it.
bool AssetBundlesManager::SetManifestBundle(std::unique_ptr<AssetBundle> bundle) {
  if (!bundle) return false;
  std::string error;
  std::optional<AssetBundleManifest> manifest = bundle->LoadManifest(&error);
  if (!manifest) {
    Log::e("AssetBundleManager: the manifest bundle does not read: {0}", error);
    bundle->Unload(true);
    return false;
  }
  m_ManifestBundle = std::move(bundle);
  SetManifest(std::move(manifest));
  return true;
}

std::string AssetBundlesManager::RemoteItemURL(const std::string& name, ResourceFileType type) const {
  return m_BaseRemoteURL + Paths::SEPARATOR + Paths::GetPartialPathToResource(name, type).value_or("");
}

// Null is also the answer for a ball that is already loaded, so it does not always mean failure. A
// ball still loading gives its running operation instead of a second one.
std::shared_ptr<BundleBallLoadOperation> AssetBundlesManager::LoadBundleBall(const std::string& name) {
  if (!IsReady()) {
    Log::e("AssetBundleManager is not ready yet");
    return nullptr;
  }
  return loadBundleBallInternal(name, 0);
}

// IsReady() must hold, as the index is read without a test. Dependencies are scheduled as balls of
// their own, and the returned operation does not wait for them: it covers this ball's files alone.
// IsBundleBallAvailable() tells whether the whole tree is loaded.
std::shared_ptr<BundleBallLoadOperation> AssetBundlesManager::loadBundleBallInternal(const std::string& name, int32_t depth) {
  // If A needs B and B needs A, the calls from A go down to depth 33, where this test stops them.
  // Depth 32 then schedules A and depth 31 schedules B; the levels above find both in progress.
  if (depth > MAX_BALL_DEPTH) {
    Log::e("There is no ball named {0} Critical error", name + " (its dependencies loop)");
    return nullptr;
  }
  if (auto it = bundleBalls.find(name); it != bundleBalls.end() && it->second->Ready()) return nullptr;
  if (std::shared_ptr<Operation> running = InProgress(name)) return std::dynamic_pointer_cast<BundleBallLoadOperation>(running);
  const BundleBall ball = mAssetBundlesInfo->BallsIndex.BallByName(name);
  for (const std::string& dependency : ball.Dependencies) loadBundleBallInternal(dependency, depth + 1);
  if (ball.Name.empty()) {
    Log::e("There is no ball named {0} Critical error", name);
    return nullptr;
  }
  // A dependency may have named this ball again while it was being planned.
  if (std::shared_ptr<Operation> running = InProgress(name)) return std::dynamic_pointer_cast<BundleBallLoadOperation>(running);
  // The entry must exist before files load, because SetItemLoadedInternal() records them in it. An
  // earlier entry that did not become ready is replaced by a fresh one.
  bundleBalls[name] = std::make_unique<LoadedBundleBall>(ball);
  auto op = std::make_shared<BundleBallLoadOperation>(*this, ball);
  ScheduleOperation(op);
  return op;
}

bool AssetBundlesManager::IsBundleBallAvailable(const std::string& name) const {
  if (!IsReady()) return false;
  return IsBallAvailable(name, 0);
}

// The ball and its whole dependency tree must be loaded. A loop ends in false at depth 33, so such
// a ball is unavailable even with its files loaded.
bool AssetBundlesManager::IsBallAvailable(const std::string& name, int32_t depth) const {
  if (depth > MAX_BALL_DEPTH) return false;
  auto it = bundleBalls.find(name);
  if (it == bundleBalls.end() || !it->second->Ready()) return false;
  for (const std::string& dependency : mAssetBundlesInfo->BallsIndex.BallByName(name).Dependencies) {
    if (!IsBallAvailable(dependency, depth + 1)) return false;
  }
  return true;
}

bool AssetBundlesManager::HasBundleBall(const std::string& name) const {
  return IsReady() && HasBall(name, 0);
}

// Consults the index alone, whatever is loaded. An empty name in the result marks a ball that the
// index does not list.
bool AssetBundlesManager::HasBall(const std::string& name, int32_t depth) const {
  if (depth > MAX_BALL_DEPTH) return false;
  const BundleBall ball = mAssetBundlesInfo->BallsIndex.BallByName(name);
  if (ball.Name.empty()) return false;
  for (const std::string& dependency : ball.Dependencies) {
    if (!HasBall(dependency, depth + 1)) return false;
  }
  return true;
}

// True from the index alone; LoadAsset() needs the bundle in memory as well.
bool AssetBundlesManager::AssetExists(const std::string& assetPath) const {
  return mAssetBundlesInfo && mAssetBundlesInfo->Index.AssetBundleContainingAsset(assetPath).has_value();
}

// Unloads the bundle but keeps its name usable: the file is opened again from the local path and
// takes the old one's place. If that fails the entry goes, and LoadAsset() reports the bundle as
// not in memory.
void AssetBundlesManager::UnloadBundle(const std::string& name, bool unloadAllLoadedObjects) {
  auto it = assetBundles.find(name);
  if (it == assetBundles.end()) return;
  it->second->Unload(unloadAllLoadedObjects);
  std::unique_ptr<AssetBundle> fresh =
      AssetBundle::LoadFromFile(LocalPath(Paths::GetPartialPathToResource(name, ResourceFileType::AssetBundle).value_or("")));
  if (fresh) {
    it->second = std::move(fresh);
  } else {
    assetBundles.erase(it);
  }
}

void AssetBundlesManager::AddLoadedBundle(std::unique_ptr<AssetBundle> bundle) {
  const std::string name = bundle->name();
  assetBundles[name] = std::move(bundle);
}

// Operations are cancelled before the bundles are unloaded, so that none still works on them. With
// the manifest gone at the end, IsReady() is false.
void AssetBundlesManager::Destroy() {
  mDestroyed = true;
  if (!m_InProgressOperations.empty()) {
    // A copy, because Cancel() runs the completion handler, which erases the entry from the map
    // being walked.
    const auto running = m_InProgressOperations;
    for (const auto& [name, op] : running) op->Cancel();
  }
  // Without a director there is no scheduler to leave, and Instance() is not called.
  if (mScheduled && Core::Director::Exists()) {
    Core::Director::Instance().GlobalScheduler().Unschedule(
        Core::ScheduleAction::Bind(this, "Update", &AssetBundlesManager::UpdateWrapper), false);
  }
  mScheduled = false;
  // Lets the queue drop cancelled operations: Start() returns at once for them, they count as
  // complete and leave in the same pass.
  m_OperationQueue.Update();
  m_InProgressOperations.clear();
  for (auto& [name, bundle] : assetBundles) bundle->Unload(true);
  assetBundles.clear();
  if (m_ManifestBundle) m_ManifestBundle->Unload(true);
  m_ManifestBundle.reset();
  m_AssetBundleManifest.reset();
}

// --- Progress ------------------------------------------------------------------------------

void AssetBundlesManager::SetItemLoadedInternal(const std::string& ball, const std::string& name, ResourceFileType type, bool isDownload) {
  // Recording the file may turn its ball ready. Without an entry for the ball the file still
  // counts as loaded, while sizes are added only when the index is there.
  if (auto it = bundleBalls.find(ball); it != bundleBalls.end()) it->second->SetResourceFileLoaded(name, type);
  ++loadedItemsCount;
  if (mAssetBundlesInfo) {
    const uint64_t size = mAssetBundlesInfo->FilesInfo.GetFileSize(name, type);
    loadedItemsSize += size;
    if (isDownload) downloadedItemsSize += size;
  }
}

void AssetBundlesManager::AddItemSizeToLoad(const std::string& name, ResourceFileType type) {
  ++totalLoadedItemsCount;
  if (mAssetBundlesInfo) totalLoadedItemsSize += mAssetBundlesInfo->FilesInfo.GetFileSize(name, type);
}

void AssetBundlesManager::AddItemSizeToDownload(const std::string& name, ResourceFileType type) {
  if (mAssetBundlesInfo) totalDownloadedItemsSize += mAssetBundlesInfo->FilesInfo.GetFileSize(name, type);
}

void AssetBundlesManager::ItemLoadFailed(const std::string&, ResourceFileType) { ReportFailedAttempt(); }

void AssetBundlesManager::ReportFailedAttempt() {
  if (resourceProvider != nullptr) resourceProvider->OnDownloadError();
}

// There is one current item although many operations run at a time: the last to report replaces
// the one before. Its bytes count as downloaded only for Remote.
void AssetBundlesManager::SetProgress(const std::string& name, SourceType source, float progress, uint64_t loadedBytes) {
  currentProgressBundleName = name;
  currentProgressSource = source;
  currentProgress = progress;
  currentProgressLoadedBytes = loadedBytes;
  currentProgressDownloadedBytes = source == SourceType::Remote ? loadedBytes : 0;
  RebuildProgress();
}

// The current item's bytes come on top of the finished ones: 300 finished and 50 reported give
// LoadedBytes 350.
void AssetBundlesManager::RebuildProgress() {
  mLoadingProgress.LoadedBundlesCount = loadedItemsCount;
  mLoadingProgress.TotalBundlesCount = totalLoadedItemsCount;
  mLoadingProgress.TotalLoadedBytes = totalLoadedItemsSize;
  mLoadingProgress.LoadedBytes = loadedItemsSize + currentProgressLoadedBytes;
  mLoadingProgress.DownloadedBytes = downloadedItemsSize + currentProgressDownloadedBytes;
  mLoadingProgress.TotalDownloadedBytes = totalDownloadedItemsSize;
  mLoadingProgress.CurrentBundleName = currentProgressBundleName;
  mLoadingProgress.CurrentBundleProgress = currentProgress;
  mLoadingProgress.CurrentBundleSource = currentProgressSource;
}

}  // namespace Client::Resources
