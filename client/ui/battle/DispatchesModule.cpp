/*
 * Shows a pooled behaviour for each dispatch and takes it back when the dispatch goes. AddDispatch
 * turns the dispatch record's template id into a resource name and then a scene-object pool id,
 * cached per template, and sets up a behaviour with it. The list of shown behaviours is sorted by
 * dispatch id, which all lookups rely on. The behaviours' own pool is built only in the
 * constructor, so after DisconnectFromBattle the module shows nothing more.
 */
#include "client/ui/battle/DispatchesModule.h"

#include <algorithm>
#include <string>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "log/Log.h"

namespace Client::Battle::View {

using Shared::Battle::Common::EntityId;

DispatchesModule::DispatchesModule(const CameraModule2*, Client::UI::MacroPool& pool)
    : mDispatchesRootTransform(std::make_unique<Platform::Scene::SceneNode>("Dispatches")), mPool(&pool) {
  mDispatchBehaviours.reserve(64);
  std::shared_ptr<Client::UI::IMacroTemplate> t =
      pool.loader.load ? pool.loader.load(std::string(bundlePath)) : nullptr;
  // Leaves `_microPool` null, which AddDispatch takes as the sign to do nothing.
  if (t == nullptr || dynamic_cast<ArvDispatchBehaviour*>(t->Component()) == nullptr) return;
  mTemplate = std::move(t);
  Client::UI::IMacroTemplate* raw = mTemplate.get();
  // The lambda holds a bare pointer to the template, so `mTemplate` must live as long as the pool
  // does.
  _microPool = std::make_unique<Client::UI::MicroPool<ArvDispatchBehaviour>>([raw]() -> std::unique_ptr<ArvDispatchBehaviour> {
    std::unique_ptr<Client::UI::MacroPoolObject> made = raw->Clone();
    auto* behaviour = dynamic_cast<ArvDispatchBehaviour*>(made.get());
    if (behaviour == nullptr) return nullptr;
    // Ownership is given up only after the cast succeeded; a clone of another type is still freed
    // by `made`.
    made.release();
    return std::unique_ptr<ArvDispatchBehaviour>(behaviour);
  });
}

DispatchesModule::~DispatchesModule() { RemoveAllDispatches(); }

DispatchesModule::Shown::iterator DispatchesModule::Lower(EntityId id) {
  return std::lower_bound(mDispatchBehaviours.begin(), mDispatchBehaviours.end(), id,
                          [](const auto& p, EntityId v) { return p.first < v; });
}

ArvDispatchBehaviour* DispatchesModule::Find(EntityId id) const {
  auto at = std::lower_bound(mDispatchBehaviours.begin(), mDispatchBehaviours.end(), id,
                             [](const auto& p, EntityId v) { return p.first < v; });
  return at != mDispatchBehaviours.end() && at->first == id ? at->second : nullptr;
}

// -2 stands for no entry. A negative id from a failed lookup is cached like any other.
int32_t DispatchesModule::CachedPoolId(uint16_t prefabId) const {
  auto it = _poolMap.find(prefabId);
  return it != _poolMap.end() ? it->second : -2;
}

void DispatchesModule::AddDispatch(IUntrustedDispatch& dispatch, const Shared::Battle::IWorldView* world,
                                   const AnchorUnitTransformLike& from, const AnchorUnitTransformLike& to) {
  const EntityId id = dispatch.Id();
  auto at = Lower(id);
  if (at != mDispatchBehaviours.end() && at->first == id) {
    Shared::Log::e("Dispatch behaviour for dispatch {0} already exists", id.mId);
    return;
  }
  if (_microPool == nullptr) return;
  const Shared::Battle::Common::IDispatchResData* data = dispatch.EffectData();
  if (data == nullptr) return;
  const uint16_t prefabId = data->GetTemplateId();
  int32_t poolId = -1;
  // Looked up even when the pool id is cached, since the error below prints the name.
  const std::string* name = Shared::Battle::Common::ResourcesHelper::Instance().GetResource(prefabId);
  auto cached = _poolMap.find(prefabId);
  if (cached != _poolMap.end()) {
    poolId = cached->second;
  } else {
    poolId = mPool->GetPoolId(name != nullptr ? *name : std::string());
    // Failures are stored too: a broken template asks the pool once, yet logs an error for each
    // dispatch that uses it.
    _poolMap.emplace(prefabId, poolId);
  }
  if (poolId < 0) {
    Shared::Log::e("Dispatch is broken! Check dispatch with prefab id {0}, path {1}", prefabId,
                   name != nullptr ? *name : std::string());
    return;
  }
  ArvDispatchBehaviour* behaviour = _microPool->GetObject();
  if (behaviour == nullptr) return;
  behaviour->PlaceUnder(*mDispatchesRootTransform, false);
  // Set before Init, which receives an id that belongs to this pool.
  behaviour->SetEffectPool(mPool);
  behaviour->Init(poolId, &dispatch, world, from, to);
  behaviour->OnRetain();
  // The place is searched again, because `at` would be stale if the calls above had changed the
  // list.
  mDispatchBehaviours.insert(Lower(id), {id, behaviour});
}

void DispatchesModule::Release(ArvDispatchBehaviour* behaviour) {
  if (_microPool != nullptr) _microPool->Release(behaviour);
}

void DispatchesModule::RemoveDispatch(EntityId id, bool) {
  auto at = Lower(id);
  if (at == mDispatchBehaviours.end() || at->first != id) return;
  ArvDispatchBehaviour* behaviour = at->second;
  // Taken off the list before the release, so a hook that runs during it no longer finds this
  // dispatch.
  mDispatchBehaviours.erase(at);
  Release(behaviour);
}

void DispatchesModule::RemoveAllDispatches() {
  // Emptied first: a release hook that reaches back finds nothing shown.
  Shown shown;
  shown.swap(mDispatchBehaviours);
  for (const auto& [id, behaviour] : shown) Release(behaviour);
  shown.clear();
  // The cleared vector keeps its capacity; swapping it back saves the next battle dispatches from
  // allocating again.
  mDispatchBehaviours.swap(shown);
}

void DispatchesModule::RefreshDispatchOrigin(IUntrustedDispatch& dispatch, const AnchorUnitTransformLike& from,
                                             const AnchorUnitTransformLike& to) {
  // Only the two anchors are handed over anew; a dispatch that is not shown is ignored.
  if (ArvDispatchBehaviour* behaviour = Find(dispatch.Id())) behaviour->Init(from, to);
}

void DispatchesModule::RefreshDispatchProgress(IUntrustedDispatch&, const Shared::Battle::Common::IChangeableComponent*) {}

void DispatchesModule::RefreshPosition(EntityId) {}

void DispatchesModule::DisconnectFromBattle() {
  // The order matters: releasing needs the behaviour pool, and the pool's factory points into the
  // template, so the template goes last.
  RemoveAllDispatches();
  _poolMap.clear();
  _microPool.reset();
  mTemplate.reset();
}

}  // namespace Client::Battle::View
