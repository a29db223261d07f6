/*
 * Loads sprites and meshes into UI elements by path, shares them between elements and unloads an
 * asset once no live element holds it. A request is met from the cache, the atlas or a built-in
 * shape if possible; otherwise it joins a queue that the per-frame update works through. A
 * finished load goes to Show, which releases what the element showed, records the element as a
 * holder and registers the asset in the path cache. That cache owns the asset, while elements keep
 * raw pointers. Unloading drops the holder, checks for others, tells the source and last forgets
 * the cache entry.
 */
#include "client/ui/framework/ArvWindowResourceHelper.h"

#include <algorithm>
#include <cstring>

#include "client/app/resources/ResourceSystem.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/WindowLayouts.h"
#include "log/Log.h"

namespace Client::UI {

namespace {

// Returns a reference to the slot, so the constructor and destructor below assign through it. It
// starts null and is set up on first use.
ArvWindowResourceHelper*& TheInstance() {
  static ArvWindowResourceHelper* instance = nullptr;
  return instance;
}

// The resource system as the helper's source; it unloads by dropping the
// last reference, so there is nothing more to tell it.
class ResourceSystemAssetSource final : public IUIAssetSource {
 public:
  // A null operation means the load could not start; ManageLoadOperations then drops the request
  // and empties the target.
  std::shared_ptr<Resources::ObjectLoadOperation> LoadSpriteAsync(const std::string& path) override {
    Resources::ResourceSystem* rs = Resources::ResourceSystem::Instance();
    return rs == nullptr ? nullptr : rs->LoadAssetAsync<UISprite>(path);
  }
  std::shared_ptr<Resources::ObjectLoadOperation> LoadObjectAsync(const std::string& path) override {
    Resources::ResourceSystem* rs = Resources::ResourceSystem::Instance();
    return rs == nullptr ? nullptr : rs->LoadAssetAsync<UIMeshAsset>(path);
  }
  void Unload(const void*) override {}
  void UnloadBundle(const std::string& bundle) override {
    if (Resources::ResourceSystem* rs = Resources::ResourceSystem::Instance()) rs->UnloadBundle(bundle, true);
  }
};

// The token stands in for the lifetime of the object behind a raw pointer: once it has expired,
// the pointer must not be followed.
bool Alive(const std::weak_ptr<const void>& life) { return !life.expired(); }

}  // namespace

// The bytes are not read here. Each sprite gets a texture of its own, named by the path, and that
// texture is what the reference helper counts.
std::shared_ptr<UISprite> UISprite::FromAsset(const std::string& path, const std::vector<uint8_t>&) {
  return std::make_shared<UISprite>(path, std::make_shared<UITexture>(path));
}

std::shared_ptr<UIMeshAsset> UIMeshAsset::FromAsset(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Little-endian float pairs; a trailing partial pair is ignored. The
  // vertices make a fan from the first one.
  auto mesh = std::make_shared<UIMeshAsset>(path);
  // Eight bytes make one vertex, so 20 bytes give two vertices and the last four bytes are left
  // out.
  const size_t pairs = bytes.size() / 8;
  for (size_t i = 0; i < pairs; ++i) {
    float xy[2];
    for (int k = 0; k < 2; ++k) {
      uint32_t bits = 0;
      // Put together byte by byte, so the result does not depend on the machine's byte order: 00
      // 00 80 3F becomes 0x3F800000, which is 1.0f. The memcpy below then reinterprets the bits
      // without an aliasing violation.
      for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(bytes[i * 8 + static_cast<size_t>(k) * 4 + static_cast<size_t>(b)]) << (8 * b);
      std::memcpy(&xy[k], &bits, sizeof(float));
    }
    mesh->vertices.push_back(Vec2{xy[0], xy[1]});
  }
  // Four vertices give 0,1,2 and 0,2,3. Fewer than three give no indices, and writing the test as
  // i + 1 keeps an empty mesh from wrapping size() - 1 around.
  for (uint32_t i = 1; i + 1 < mesh->vertices.size(); ++i) {
    mesh->indices.push_back(0);
    mesh->indices.push_back(i);
    mesh->indices.push_back(i + 1);
  }
  return mesh;
}

// ---- Payload

UIElement* ArvWindowResourceHelper::Payload::GetTarget() const {
  // The life token is tested before the pointer is handed out, so a destroyed element reads as no
  // target at all.
  if (image != nullptr && Alive(imageLife)) return image;
  if (mesh != nullptr && Alive(meshLife)) return mesh;
  return nullptr;
}

// The path and the load operation stay in the payload; without a target its result can no longer
// reach an element.
void ArvWindowResourceHelper::Payload::ClearTarget() {
  image = nullptr;
  mesh = nullptr;
  imageLife.reset();
  meshLife.reset();
}

// Compares with what the target shows now, by address. A null load never matches, not even an
// element that shows nothing.
bool ArvWindowResourceHelper::Payload::TargetAssetCompare(const void* loaded) const {
  const UIElement* t = GetTarget();
  if (t == nullptr || loaded == nullptr) return false;
  if (t == image) return t->spriteAsset == loaded;
  return t->mesh == loaded;
}

// ---- AssetReferenceHelper

ArvWindowResourceHelper::AssetReferenceHelper::~AssetReferenceHelper() = default;

std::vector<ArvWindowResourceHelper::AssetReferenceHelper::Holder>*
ArvWindowResourceHelper::AssetReferenceHelper::RetainList() {
  // Lists are reused through a free list of borrowed pointers, while mLists owns them. Each list
  // is allocated on its own, so its address holds when mLists grows.
  if (!mListPool.empty()) {
    std::vector<Holder>* list = mListPool.back();
    mListPool.pop_back();
    return list;
  }
  mLists.push_back(std::make_unique<std::vector<Holder>>());
  return mLists.back().get();
}

// The list must leave its entry right after this, as in ClearReferences; otherwise two assets
// could end up sharing one list.
void ArvWindowResourceHelper::AssetReferenceHelper::ReleaseList(std::vector<Holder>* list) {
  list->clear();
  mListPool.push_back(list);
}

void ArvWindowResourceHelper::AssetReferenceHelper::AddReference(const void* asset, const std::string& assetName,
                                                                 const UIElement& holder) {
  // Only the life token, the name and the id are kept, not the element's address, so a holder may
  // be destroyed without telling the helper.
  AddReference(asset, assetName, holder.Life(), holder.name(), holder.InstanceId());
}

void ArvWindowResourceHelper::AssetReferenceHelper::AddReference(const void* asset, const std::string& assetName,
                                                                 std::weak_ptr<const void> life,
                                                                 const std::string& holderName, int32_t instanceId) {
  // Null assets are not tracked. A holder added twice is recorded twice, and RemoveReference takes
  // out both records, so this is not a balanced counter.
  if (asset == nullptr) return;
  auto it = std::find_if(mAssetReferences.begin(), mAssetReferences.end(),
                         [asset](const auto& e) { return e.first == asset; });
  if (it == mAssetReferences.end()) {
    mAssetReferences.emplace_back(asset, Entry{assetName, RetainList()});
    // The append may have moved the storage, so the iterator is taken again.
    it = mAssetReferences.end() - 1;
  }
  it->second.holders->push_back(Holder{std::move(life), holderName, instanceId});
}

// Holders are matched by instance id. An entry whose list becomes empty stays until
// ClearReferences, and Check reports it as free.
void ArvWindowResourceHelper::AssetReferenceHelper::RemoveReference(const void* asset, const UIElement& holder) {
  auto it = std::find_if(mAssetReferences.begin(), mAssetReferences.end(),
                         [asset](const auto& e) { return e.first == asset; });
  if (it == mAssetReferences.end()) return;
  const int32_t id = holder.InstanceId();
  auto& list = *it->second.holders;
  list.erase(std::remove_if(list.begin(), list.end(), [id](const Holder& h) { return h.instanceId == id; }),
             list.end());
}

// True means nobody holds the asset and it may be unloaded. An asset without an entry counts as
// free, null does not. The call also prunes: with three holders of which two are destroyed, it
// removes those two and returns false for the one left.
bool ArvWindowResourceHelper::AssetReferenceHelper::Check(const void* asset) {
  if (asset == nullptr) return false;
  auto it = std::find_if(mAssetReferences.begin(), mAssetReferences.end(),
                         [asset](const auto& e) { return e.first == asset; });
  if (it == mAssetReferences.end()) return true;
  auto& list = *it->second.holders;
  list.erase(std::remove_if(list.begin(), list.end(), [](const Holder& h) { return !Alive(h.life); }), list.end());
  return list.empty();
}

// Gives the list back for reuse before the entry that points to it is erased.
void ArvWindowResourceHelper::AssetReferenceHelper::ClearReferences(const void* asset) {
  auto it = std::find_if(mAssetReferences.begin(), mAssetReferences.end(),
                         [asset](const auto& e) { return e.first == asset; });
  if (it == mAssetReferences.end()) return;
  ReleaseList(it->second.holders);
  mAssetReferences.erase(it);
}

// Destroyed holders are still counted until the next Check on the asset prunes them.
size_t ArvWindowResourceHelper::AssetReferenceHelper::HoldersOf(const void* asset) const {
  for (const auto& e : mAssetReferences) {
    if (e.first == asset) return e.second.holders->size();
  }
  return 0;
}

std::string ArvWindowResourceHelper::AssetReferenceHelper::ToString() const {
  const std::string rule = "--------------------------------------\n";
  std::string out = "============Reference Helper==========\n";
  out += "refs: " + std::to_string(mAssetReferences.size()) + "\n";
  out += rule;
  for (const auto& [asset, entry] : mAssetReferences) {
    out += "Asset: " + entry.name + "\n";
    for (const Holder& h : *entry.holders) out += "    " + h.name + " " + std::to_string(h.instanceId) + "\n";
    out += rule;
  }
  return out;
}

// ---- AssetPathHelper

void ArvWindowResourceHelper::AssetPathHelper::Register(std::shared_ptr<void> asset, const std::string& path,
                                                        const std::string& name, const std::string& typeName) {
  // Taken before the shared pointer is moved into the cache below, since the raw address is the
  // key of one map and the value of the other.
  const void* key = asset.get();
  if (key == nullptr) return;
  auto it = std::find_if(mAssetToPath.begin(), mAssetToPath.end(), [key](const auto& e) { return e.first == key; });
  if (it != mAssetToPath.end()) {
    // The same path again (a cached load) keeps its map entry.
    if (it->second.path != path) {
      auto old = mPathToAsset.find(it->second.path);
      // The old path is removed only while it still leads to this asset; another asset may have
      // taken it over. Registering an asset cached under "a" again as "b" erases "a" and leaves
      // "b" pointing at it.
      if (old != mPathToAsset.end() && old->second == key) mPathToAsset.erase(old);
      it->second.path = path;
    }
  } else {
    mAssetToPath.emplace_back(key, Cached{std::move(asset), path, name, typeName, mNextId++});
  }
  // A path cached for another asset points at this one from now on. The
  // other stays cached: images still show it (two loads of one path in
  // flight at once), and it goes when its last holder unloads it.
  mPathToAsset[path] = key;
}

void ArvWindowResourceHelper::AssetPathHelper::Unregister(const void* asset) {
  auto it = std::find_if(mAssetToPath.begin(), mAssetToPath.end(), [asset](const auto& e) { return e.first == asset; });
  if (it == mAssetToPath.end()) return;
  // The path goes first because it is read from the entry erased last. If the path now leads to a
  // newer asset, that mapping is kept.
  auto p = mPathToAsset.find(it->second.path);
  if (p != mPathToAsset.end() && p->second == asset) mPathToAsset.erase(p);
  mAssetToPath.erase(it);
}

const ArvWindowResourceHelper::AssetPathHelper::Cached* ArvWindowResourceHelper::AssetPathHelper::FindCached(
    const std::string& path) const {
  // The result points into the cache itself, so it holds only until the next Register or
  // Unregister. Callers that go on to change the cache must copy what they need.
  auto p = mPathToAsset.find(path);
  if (p == mPathToAsset.end()) return nullptr;
  for (const auto& e : mAssetToPath) {
    if (e.first == p->second) return &e.second;
  }
  return nullptr;
}

std::shared_ptr<void> ArvWindowResourceHelper::AssetPathHelper::Find(const std::string& path) const {
  // Returns a shared owner, so the asset outlives a later Unregister for as long as the caller
  // keeps it.
  const Cached* c = FindCached(path);
  return c == nullptr ? nullptr : c->asset;
}

std::string ArvWindowResourceHelper::AssetPathHelper::ToString() const {
  const std::string rule = "--------------------------------------\n";
  std::string out = "==============Path Helper=============\n";
  out += "loaded objects: " + std::to_string(mAssetToPath.size()) + "\n";
  out += rule;
  for (const auto& [asset, c] : mAssetToPath) {
    out += c.name + "(" + std::to_string(c.instanceId) + ") " + c.typeName + "\n";
    out += c.path + "\n";
  }
  out += rule;
  return out;
}

// ---- ArvWindowResourceHelper

ArvWindowResourceHelper::ArvWindowResourceHelper(IUIAssetSource* source) : mSource(source) {
  // A source passed in is borrowed and must outlive its use here; without one, the helper owns a
  // source over the resource system.
  if (mSource == nullptr) {
    mOwnSource = std::make_unique<ResourceSystemAssetSource>();
    mSource = mOwnSource.get();
  }
  // Show, TryToUnload and SafeUnload all compare with this texture, so placeholders drawn on it
  // are neither counted per element nor unloaded.
  _defaultUiTexture = std::make_shared<UITexture>("UISprite");
  mEmptySprite = std::make_unique<UISprite>("Empty", _defaultUiTexture);
  // Both authored on the default texture, so neither is ever counted.
  mTransparentSprite = std::make_unique<UISprite>("Transparent", _defaultUiTexture);
  // The helper's own life token, which expires when the helper is destroyed.
  mLife = std::make_shared<const int32_t>(0);
  mSparePaths.reserve(SPARE_PATHS);
  // The default texture always has a live holder: the helper itself.
  _referenceHelper.AddReference(_defaultUiTexture.get(), _defaultUiTexture->name(), mLife, "ArvWindowResourceHelper", 0);
  // The newest helper becomes the instance. An older one destroyed later leaves it alone, because
  // the destructor clears the slot only if it still names itself.
  TheInstance() = this;
}

ArvWindowResourceHelper::~ArvWindowResourceHelper() {
  // Leaves the updater before the members go, so that no frame update reaches a destroyed helper.
  UIUpdater::Remove(this);
  _loadOperations.clear();
  if (TheInstance() == this) TheInstance() = nullptr;
}

ArvWindowResourceHelper* ArvWindowResourceHelper::Instance() { return TheInstance(); }

IUIAssetSource& ArvWindowResourceHelper::Source() { return *mSource; }

void ArvWindowResourceHelper::LoadSprite(UIElement& image, const std::string& path) { Load(image, path, false); }

void ArvWindowResourceHelper::LoadMesh(UIElement& mesh, const std::string& path) { Load(mesh, path, true); }

void ArvWindowResourceHelper::Load(UIElement& target, const std::string& path, bool isMesh) {
  if (path.empty()) {
    TryToUnload(target, isMesh);
    // A mesh icon drawn by its name goes too.
    if (isMesh && UIAtlas::Installed() != nullptr && UIAtlas::Installed()->Find(target.sprite) != nullptr) {
      target.sprite.clear();
    }
    return;
  }
  // The same path already queued for this element makes the call a no-op. A different one is
  // abandoned there, so the older load cannot overwrite the newer request.
  if (PreprocessLoadOperations(target, path)) return;
  // A path cached as the other kind is loaded again as this one. A cached
  // one is shown straight from the caller's path: no payload, no copy.
  const AssetPathHelper::Cached* cached = _assetPathHelper.FindCached(path);
  if (cached != nullptr && cached->typeName == (isMesh ? "UIMeshAsset" : "UISprite")) {
    // Held by a copy of the shared pointer: Show may unload the old asset, and erasing that from
    // the cache would leave the cached pointer dangling.
    const std::shared_ptr<void> asset = cached->asset;
    Show(target, path, asset, !isMesh);
    return;
  }
  // An icon asked for as a mesh that the atlas holds as a picture (the
  // stat, class and perk icons are our art there) is drawn by its name.
  if (isMesh) {
    const UIAtlas* atlas = UIAtlas::Installed();
    if (atlas != nullptr && atlas->Find(path) != nullptr) {
      TryToUnload(target, true);
      target.hasImage = true;
      target.sprite.assign(path);
      target.enabledGraphic = true;
      return;
    }
  }
  // A shape the layouts rasterise themselves ("UI/dot") and nobody cached
  // is in no bundle: the image draws it by its name.
  if (!isMesh && WindowLayouts::Sprite(path) != nullptr) {
    // The unload has to come first, because it clears the sprite name that the next line sets.
    TryToUnload(target, false);
    target.sprite.assign(path);
    target.enabledGraphic = true;
    return;
  }
  Payload payload;
  // A path buffer of an earlier payload: a warm load allocates nothing.
  if (!mSparePaths.empty()) {
    payload.asset = std::move(mSparePaths.back());
    mSparePaths.pop_back();
  }
  payload.asset.assign(path);
  if (isMesh) {
    payload.mesh = &target;
    payload.meshLife = target.Life();
  } else {
    payload.image = &target;
    payload.imageLife = target.Life();
  }
  _loadOperations.push_back(std::move(payload));
  // The load starts in a later update, not here. UIUpdate takes the helper off the updater again
  // once the queue is empty.
  UIUpdater::Add(this);
}

bool ArvWindowResourceHelper::PreprocessLoadOperations(const UIElement& target, const std::string& path) {
  for (size_t i = 0; i < _loadOperations.size(); ++i) {
    Payload& p = _loadOperations[i];
    // With "a" queued for an element, asking for "a" returns true and nothing new is queued;
    // asking for "b" abandons "a" and returns false, so the caller queues "b".
    if (!p.TargetCompare(&target)) continue;
    if (p.asset == path) return true;
    Abandon(i);
    return false;
  }
  return false;
}

void ArvWindowResourceHelper::Abandon(size_t index) {
  Payload& p = _loadOperations[index];
  // Not started: nothing will come of it, so it leaves the queue now (the
  // next pass would drop it anyway). Started: it stays until its load ends.
  if (p.loadOperation) {
    p.ClearTarget();
    return;
  }
  Drop(index);
}

void ArvWindowResourceHelper::Drop(size_t index) {
  // The path buffer is saved before the erase destroys the payload. Later payloads move down one
  // place, so a loop must look at the same index again.
  Recycle(_loadOperations[index].asset);
  _loadOperations.erase(_loadOperations.begin() + static_cast<std::ptrdiff_t>(index));
}

void ArvWindowResourceHelper::Recycle(std::string& path) {
  // Beyond the limit the buffer is simply freed with its payload. Up to it, the constructor's
  // reserve spares the push a reallocation.
  if (mSparePaths.size() < SPARE_PATHS) mSparePaths.push_back(std::move(path));
}

std::shared_ptr<Resources::ObjectLoadOperation> ArvWindowResourceHelper::GetLoadOperation(const Payload& payload) {
  // Needs a live target. For a mesh request image is null and the target is not, so the comparison
  // fails and the mesh load is chosen.
  if (payload.GetTarget() == payload.image) return Source().LoadSpriteAsync(payload.asset);
  return Source().LoadObjectAsync(payload.asset);
}

void ArvWindowResourceHelper::UIUpdate() {
  if (_loadOperations.empty()) {
    UIUpdater::Remove(this);
    return;
  }
  ManageLoadOperations(LOAD_OPERATIONS_PER_FRAME);
}

// One pass over the queue in request order. The limit bounds loads in flight, not loads started:
// with a limit of 2 and three slow requests, the first two start and the third waits, but if the
// first is done at once it is not counted and the third starts in the same pass.
void ArvWindowResourceHelper::ManageLoadOperations(int32_t limit) {
  int32_t pending = 0;
  size_t i = 0;
  while (i < _loadOperations.size()) {
    UIElement* target = _loadOperations[i].GetTarget();
    if (pending < limit && !_loadOperations[i].loadOperation && target != nullptr) {
      std::shared_ptr<Resources::ObjectLoadOperation> op = GetLoadOperation(_loadOperations[i]);
      if (!op) {
        // The load could not start. The request goes before the element is emptied, and the index
        // stays, since the next payload has moved into its place.
        Drop(i);
        TryToUnload(*target);
        continue;
      }
      _loadOperations[i].loadOperation = std::move(op);
    }
    // Taken only now, after the steps that may erase; it is invalid again after any erase below.
    Payload& p = _loadOperations[i];
    const bool isSprite = target != nullptr && target == p.image;
    if (target == nullptr) {
      // Operation and kind are both taken out of the payload before Drop destroys it.
      std::shared_ptr<Resources::ObjectLoadOperation> op = std::move(p.loadOperation);
      const bool wasSprite = p.image != nullptr;
      Drop(i);
      if (op) {
        if (op->isDone()) {
          // The element went away before its load finished. The object is unloaded unless other
          // elements hold it.
          SafeUnloadLoaded(op, wasSprite);
        } else {
          ++pending;
        }
      }
      continue;
    }
    if (p.loadOperation) {
      if (p.loadOperation->isDone()) {
        // Moved out before the erase, so the operation and path stay valid while the result is
        // shown, whatever happens to the queue.
        Payload done = std::move(p);
        _loadOperations.erase(_loadOperations.begin() + static_cast<std::ptrdiff_t>(i));
        std::shared_ptr<void> loaded = isSprite ? std::static_pointer_cast<void>(done.loadOperation->ObjectAs<UISprite>())
                                                : std::static_pointer_cast<void>(done.loadOperation->ObjectAs<UIMeshAsset>());
        // The typed cast failed but there is an object. When there is no object at all, the load
        // itself failed and ProcessFinish returns, leaving the element with what it already shows.
        if (!loaded && done.loadOperation->Object()) {
          // Another kind than the target shows: the target stays empty and
          // the object goes back unless something holds it.
          TryToUnload(*target);
          Source().Unload(done.loadOperation->Object().get());
          Recycle(done.asset);
          continue;
        }
        ProcessFinish(done, loaded, isSprite);
        Recycle(done.asset);
        continue;
      }
      ++pending;
    }
    ++i;
  }
}

void ArvWindowResourceHelper::SafeUnloadLoaded(const std::shared_ptr<Resources::ObjectLoadOperation>& op,
                                               bool isSprite) {
  // The kind is read from the object itself, since it decides how holders are looked up: a sprite
  // through its texture, anything else by its own address.
  if (std::shared_ptr<UISprite> s = op->ObjectAs<UISprite>()) {
    SafeUnload(s.get(), true);
  } else if (std::shared_ptr<void> o = op->Object()) {
    SafeUnload(o.get(), false);
  }
  (void)isSprite;
}

void ArvWindowResourceHelper::ProcessFinish(Payload& payload, const std::shared_ptr<void>& loaded, bool isSprite) {
  // A failed load changes nothing, and neither does a result the element already shows.
  if (!loaded || payload.TargetAssetCompare(loaded.get())) return;
  UIElement* target = payload.GetTarget();
  if (target == nullptr) return;
  Show(*target, payload.asset, loaded, isSprite);
}

void ArvWindowResourceHelper::Show(UIElement& target, const std::string& path, const std::shared_ptr<void>& loaded,
                                   bool isSprite) {
  if (!loaded) return;
  const void* shown = isSprite ? static_cast<const void*>(target.spriteAsset) : static_cast<const void*>(target.mesh);
  // Showing the same asset again must not add a second holder record or unload and reload it.
  if (shown == loaded.get()) return;
  // Before the new holder is recorded: RemoveReference drops every record with this element's id,
  // so a reference added earlier to a shared texture would be lost with the old one.
  TryToUnload(target, !isSprite);
  if (isSprite) {
    const auto* sprite = static_cast<const UISprite*>(loaded.get());
    target.hasImage = true;
    target.spriteAsset = sprite;
    // Assigned into the buffer kept by the unload above.
    target.sprite.assign(path);
    target.enabledGraphic = true;
    // Sprites are counted by texture, so sprites that share one keep it loaded for each other.
    if (sprite->texture() != _defaultUiTexture.get()) {
      _referenceHelper.AddReference(sprite->texture(), sprite->texture()->name(), target);
    }
    // The element holds only a raw pointer; this entry is the owner that keeps the sprite alive
    // after the load operation is gone.
    _assetPathHelper.Register(loaded, path, sprite->name(), "UISprite");
  } else {
    const auto* mesh = static_cast<const UIMeshAsset*>(loaded.get());
    target.hasMesh = true;
    target.mesh = mesh;
    _referenceHelper.AddReference(mesh, mesh->name(), target);
    _assetPathHelper.Register(loaded, path, mesh->name(), "UIMeshAsset");
  }
}

void ArvWindowResourceHelper::TryToUnload(UIElement& target) {
  // An element with both flags set is treated as a mesh, and its sprite is left alone.
  if (target.hasMesh) {
    TryToUnload(target, true);
  } else if (target.hasImage) {
    TryToUnload(target, false);
  }
}

void ArvWindowResourceHelper::TryToUnload(UIElement& target, bool isMesh) {
  if (isMesh) {
    const UIMeshAsset* old = target.mesh;
    if (old == nullptr) return;
    // Cleared before SafeUnload, which may destroy the mesh, so the element is never left pointing
    // at freed memory.
    target.mesh = nullptr;
    _referenceHelper.RemoveReference(old, target);
    SafeUnload(old, false);
    return;
  }
  const UISprite* old = target.spriteAsset;
  target.hasImage = true;
  // An emptied image is given the transparent placeholder rather than null, even if it showed
  // nothing before.
  target.spriteAsset = mTransparentSprite.get();
  // Cleared, not replaced: the next sprite's path reuses the buffer.
  target.sprite.clear();
  // There was nothing, or a placeholder on the default texture, so no holder was ever recorded and
  // nothing needs unloading.
  if (old == nullptr || old->texture() == _defaultUiTexture.get()) return;
  _referenceHelper.RemoveReference(old->texture(), target);
  SafeUnload(old, true);
}

void ArvWindowResourceHelper::SafeUnload(const void* asset, bool isSprite) {
  if (asset == nullptr) return;
  if (isSprite) {
    const auto* sprite = static_cast<const UISprite*>(asset);
    UITexture* texture = sprite->texture();
    // Any live holder of the texture stops the unload here, and sprite, texture and cache entry
    // all stay. If two images show the sprite, the first to let go ends here and the second goes
    // on to unload it.
    if (texture == _defaultUiTexture.get() || !_referenceHelper.Check(texture)) return;
    _referenceHelper.ClearReferences(texture);
    Source().Unload(texture);
    Source().Unload(sprite);
    // Last: the cache may hold the only reference to the sprite.
    _assetPathHelper.Unregister(sprite);
    return;
  }
  // Same order as for sprites: the source and the cache are told only after the last live holder
  // is gone.
  if (!_referenceHelper.Check(asset)) return;
  _referenceHelper.ClearReferences(asset);
  Source().Unload(asset);
  _assetPathHelper.Unregister(asset);
}

void ArvWindowResourceHelper::CancelLoading(UIElement& target) {
  // Cancelling also empties what the element shows now, not just what was still to come.
  TryToUnload(target);
  size_t i = 0;
  while (i < _loadOperations.size()) {
    const size_t before = _loadOperations.size();
    if (_loadOperations[i].TargetCompare(&target)) Abandon(i);
    // Abandon erases a payload whose load has not started and keeps a started one. Only when the
    // size is unchanged may the index move on, or the payload that moved up would be skipped.
    if (_loadOperations.size() == before) ++i;
  }
}

std::string ArvWindowResourceHelper::ToString() const {
  return ">>>>> operations: " + std::to_string(_loadOperations.size()) + "\n" + _referenceHelper.ToString() +
         _assetPathHelper.ToString();
}

UIElement& WindowResourceHelperExtensions::LoadSprite(UIElement& image, const std::string& spritePath) {
  // Without a helper nothing is loaded and the element stays as it is; it is returned either way,
  // so calls can be chained.
  if (ArvWindowResourceHelper* h = ArvWindowResourceHelper::Instance()) h->LoadSprite(image, spritePath);
  return image;
}

UIElement& WindowResourceHelperExtensions::LoadMesh(UIElement& mesh, const std::string& meshPath) {
  if (ArvWindowResourceHelper* h = ArvWindowResourceHelper::Instance()) h->LoadMesh(mesh, meshPath);
  return mesh;
}

UIElement& WindowResourceHelperExtensions::CancelLoading(UIElement& target) {
  if (ArvWindowResourceHelper* h = ArvWindowResourceHelper::Instance()) h->CancelLoading(target);
  return target;
}

void BundleHelper::Unload() {
  // An empty name means there is no bundle to unload. Otherwise the helper is asked first, and the
  // resource system directly only when there is no helper; with neither, nothing happens.
  if (bundle.empty()) return;
  if (ArvWindowResourceHelper* h = ArvWindowResourceHelper::Instance()) {
    h->UnloadBundle(bundle);
  } else if (Resources::ResourceSystem* rs = Resources::ResourceSystem::Instance()) {
    rs->UnloadBundle(bundle, true);
  }
}

}  // namespace Client::UI
