#pragma once

// Keeps one dispatch behaviour for every dispatch of the client world the
// view shows. The behaviours are instances of one generic dispatch template
// in a small pool of their own; each carries the visual of its dispatch,
// named by the scene-object pool id of the visual's template.

#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <string_view>
#include <vector>

#include "client/ui/battle/ArvDispatchBehaviour.h"
#include "client/ui/framework/MacroPool.h"
#include "client/ui/framework/MicroPool.h"
#include "core/ids/ID.h"
#include "platform/scene/SceneNode.h"

namespace Client::Battle::View {

class CameraModule2;

class DispatchesModule {
 public:
  static constexpr std::string_view bundlePath = "Assets/_DATA/Prefabs/Battle/ArvDispatch.prefab";

  // The generic template comes through `pool`'s loader (the view's assets);
  // without it no dispatch is shown. The dispatches' visuals come from
  // `pool` too, which must outlive the module. The camera is not needed.
  DispatchesModule(const CameraModule2* camera, Client::UI::MacroPool& pool);
  ~DispatchesModule();
  DispatchesModule(const DispatchesModule&) = delete;
  DispatchesModule& operator=(const DispatchesModule&) = delete;

  void AddDispatch(IUntrustedDispatch& dispatch, const Shared::Battle::IWorldView* world,
                   const AnchorUnitTransformLike& from, const AnchorUnitTransformLike& to);
  void RemoveDispatch(Shared::Battle::Common::EntityId id, bool immediate);
  void RemoveAllDispatches();
  void RefreshDispatchOrigin(IUntrustedDispatch& dispatch, const AnchorUnitTransformLike& from,
                             const AnchorUnitTransformLike& to);
  void RefreshDispatchProgress(IUntrustedDispatch& dispatch, const Shared::Battle::Common::IChangeableComponent* component);
  void RefreshPosition(Shared::Battle::Common::EntityId dispatchId);
  void DisconnectFromBattle();

  // The "Dispatches" node the behaviours hang under while shown.
  Platform::Scene::SceneNode& Root() { return *mDispatchesRootTransform; }
  // The shown behaviour of a dispatch, or null.
  ArvDispatchBehaviour* Find(Shared::Battle::Common::EntityId id) const;
  size_t ShownCount() const { return mDispatchBehaviours.size(); }
  bool HasPool() const { return _microPool != nullptr; }
  const Client::UI::MicroPool<ArvDispatchBehaviour>* Pool() const { return _microPool.get(); }
  // The cached pool id of a visual template id; -2 when none is cached.
  int32_t CachedPoolId(uint16_t prefabId) const;

 private:
  void Release(ArvDispatchBehaviour* behaviour);
  using Shown = std::vector<std::pair<Shared::Battle::Common::EntityId, ArvDispatchBehaviour*>>;
  Shown::iterator Lower(Shared::Battle::Common::EntityId id);

  // Declared first so that it outlives the behaviours hanging below it.
  std::unique_ptr<Platform::Scene::SceneNode> mDispatchesRootTransform;
  Client::UI::MacroPool* mPool;
  std::shared_ptr<Client::UI::IMacroTemplate> mTemplate;
  std::unique_ptr<Client::UI::MicroPool<ArvDispatchBehaviour>> _microPool;
  // Sorted by dispatch id; its room is kept, so a warm module allocates nothing.
  std::vector<std::pair<Shared::Battle::Common::EntityId, ArvDispatchBehaviour*>> mDispatchBehaviours;
  std::map<uint16_t, int32_t> _poolMap;
};

}  // namespace Client::Battle::View
