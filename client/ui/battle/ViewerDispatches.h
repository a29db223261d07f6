#pragma once

// The dispatches module as the viewer drives it, and the factory that
// makes one over the view's pool for the viewer.

#include <functional>
#include <memory>

#include "client/ui/battle/DispatchesModule.h"
#include "client/ui/battle/ViewerModules.h"

namespace Client::Battle::View {

class ViewerDispatches final : public IViewerDispatchesModule {
 public:
  ViewerDispatches(const CameraModule2* camera, Client::UI::MacroPool& pool) : mModule(camera, pool) {}
  void AddDispatch(Untrusted::IUntrustedDispatch& dispatch, const Shared::Battle::IWorldView* world,
                   const AnchorUnitTransformLike& from, const AnchorUnitTransformLike& to) override;
  void RemoveDispatch(Shared::Battle::Common::EntityId id, bool immediate) override;
  void RefreshDispatchProgress(Shared::Battle::IDispatch& dispatch,
                               Shared::Battle::Common::IDispatchProgressComponent& component) override;
  void RefreshDispatchOrigin(Shared::Battle::IDispatch& dispatch, const AnchorUnitTransformLike& from,
                             const AnchorUnitTransformLike& to) override;
  void DisconnectFromBattle() override;
  DispatchesModule& Module() { return mModule; }

  // ViewerModuleFactories::CreateDispatches over `pool` (which outlives
  // every module it makes).
  static std::function<std::unique_ptr<IViewerDispatchesModule>(UnitsModule&)> Factory(Client::UI::MacroPool& pool);

 private:
  DispatchesModule mModule;
};

}  // namespace Client::Battle::View
