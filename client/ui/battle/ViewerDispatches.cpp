/*
 * Passes the viewer's dispatch calls on to the one DispatchesModule it holds. Adds, removals and
 * the disconnect go straight through, while the two refreshes first narrow the dispatch to the
 * untrusted interface the module takes.
 */
#include "client/ui/battle/ViewerDispatches.h"

#include "battle/common/dispatches/DispatchData.h"
#include "client/battle/world/UntrustedInterfaces.h"

namespace Client::Battle::View {

void ViewerDispatches::AddDispatch(Untrusted::IUntrustedDispatch& dispatch, const Shared::Battle::IWorldView* world,
                                   const AnchorUnitTransformLike& from, const AnchorUnitTransformLike& to) {
  mModule.AddDispatch(dispatch, world, from, to);
}

void ViewerDispatches::RemoveDispatch(Shared::Battle::Common::EntityId id, bool immediate) {
  mModule.RemoveDispatch(id, immediate);
}

void ViewerDispatches::RefreshDispatchProgress(Shared::Battle::IDispatch& dispatch,
                                               Shared::Battle::Common::IDispatchProgressComponent& component) {
  // The client world's dispatches are untrusted ones; any other is not shown.
  if (auto* shown = dynamic_cast<Untrusted::IUntrustedDispatch*>(&dispatch)) {
    // Only a failed cast of the dispatch drops the call. A component without the changeable
    // interface still goes through, as null.
    mModule.RefreshDispatchProgress(*shown, dynamic_cast<const Shared::Battle::Common::IChangeableComponent*>(&component));
  }
}

void ViewerDispatches::RefreshDispatchOrigin(Shared::Battle::IDispatch& dispatch, const AnchorUnitTransformLike& from,
                                             const AnchorUnitTransformLike& to) {
  if (auto* shown = dynamic_cast<Untrusted::IUntrustedDispatch*>(&dispatch)) mModule.RefreshDispatchOrigin(*shown, from, to);
}

void ViewerDispatches::DisconnectFromBattle() { mModule.DisconnectFromBattle(); }

std::function<std::unique_ptr<IViewerDispatchesModule>(UnitsModule&)> ViewerDispatches::Factory(
    Client::UI::MacroPool& pool) {
  // The closure holds the pool by reference, so it must not run once the pool is gone. The units
  // module is ignored and the dispatches module gets a null camera.
  return [&pool](UnitsModule&) -> std::unique_ptr<IViewerDispatchesModule> {
    return std::make_unique<ViewerDispatches>(nullptr, pool);
  };
}

}  // namespace Client::Battle::View
