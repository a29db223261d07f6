#pragma once

// A unit's visual objects on the trusted side: each object's data goes into
// the unit data's replicated set (through the recording wrapper in a peer
// battle when the addition is to be synchronised), and every unit tick
// advances the objects, removes the ended ones and sends the changed ones.

#include <utility>
#include <vector>

#include "battle/common/entities/Components.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/VisualObjects.h"
#include "battle/trusted/algorithms/VisualObject.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"

namespace Shared::Battle::Trusted {

class TrustedVisualObjectSetComponent final
    : public Common::ComponentWrapper<Common::VisualObjectSetComponent, Common::IUnitData> {
 public:
  struct Entry {
    bool NeedSync = false;
    VisualObject* Object = nullptr;
  };

  TrustedVisualObjectSetComponent() = default;
  static TrustedVisualObjectSetComponent* Construct(Common::UnitData* owner, Common::VisualObjectSetComponent* core,
                                                    IWrappersFactoryTrusted& wrappersFactory);
  void Init(Common::UnitData* owner, Common::VisualObjectSetComponent* core, IWrappersFactoryTrusted& wrappersFactory);

  // Takes the caller's reference on the object when the set accepts it.
  bool AddEffect(const CausePtr& cause, VisualObject* visualObject, bool needSync);
  void Tick();
  // At death and destruction: every object ends now, the set is emptied.
  void DestroyAllControlledFx();
  const std::vector<Entry>& Objects() const { return mVisualObjects; }
  void DeInit() override;

 private:
  Common::IVisualObjectSet* SetOf(const Entry& entry) const;

  std::vector<Entry> mVisualObjects;
  Common::IVisualObjectSet* mCoreSet = nullptr;
};

}  // namespace Shared::Battle::Trusted
