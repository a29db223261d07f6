// A unit's visual object set on the trusted side: objects added to the
// replicated set, ended ones removed in the tick they end (the last entry
// taking the gap and still being looked at), changed ones sent, and every
// object ended at death.

#include <gtest/gtest.h>

#include <vector>

#include "battle/trusted/algorithms/TrustedVisualObjectSetComponent.h"
#include "battle/trusted/algorithms/VisualObject.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

struct SetRig {
  SetRig() {
    rig.Tick();
    unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
    core = unit->Data()->VisualObjectsComponent();
    set = TrustedVisualObjectSetComponent::Construct(unit->Data(), core, PassThroughWrappersFactoryTrusted::Instance());
  }
  ~SetRig() { set->Release(); }
  FxObject* Make(int32_t id, int32_t lifeMs, bool external) {
    FxObject* object = Shared::ObjectPool<FxObject>::Allocate();
    object->InitConstruct(*rig.World, VisualObjectId(id), EntityId(5), EntityId(5), ResourceID(3, 9),
                          DeltaTime(lifeMs), external);
    return object;
  }
  std::vector<int32_t> Held() const {
    std::vector<int32_t> ids;
    for (const auto& e : set->Objects()) ids.push_back(e.Object->Id().mId);
    return ids;
  }
  std::vector<int32_t> Active() const {
    std::vector<int32_t> ids;
    for (const auto* data : core->ActiveObjects()) ids.push_back(data->Id().mId);
    return ids;
  }

  TrustedWorldRig rig;
  Testing::Trusted::TrustedTestUnit* unit = nullptr;
  Shared::Battle::Common::VisualObjectSetComponent* core = nullptr;
  TrustedVisualObjectSetComponent* set = nullptr;
};

TEST(VisualObjectSetComponentTests, EndedObjectsLeaveAndTheLastTakesTheGap) {
  SetRig r;
  ASSERT_TRUE(r.set->AddEffect(nullptr, r.Make(1, 0, false), true));     // ends at its first tick
  ASSERT_TRUE(r.set->AddEffect(nullptr, r.Make(2, 10000, false), false));
  FxObject* changed = r.Make(3, 10000, true);
  ASSERT_TRUE(r.set->AddEffect(nullptr, changed, true));
  EXPECT_EQ(r.Active(), (std::vector<int32_t>{1, 2, 3}));

  // The same object is refused a second time and is not held twice.
  FxObject* again = r.Make(3, 10000, true);
  EXPECT_FALSE(r.set->AddEffect(nullptr, again, true));
  again->Release();
  EXPECT_EQ(r.Held(), (std::vector<int32_t>{1, 2, 3}));

  // 1 ends while 3 changed: 3 moves into 1's place and is still updated.
  changed->SetChanged();
  r.set->Tick();
  EXPECT_EQ(r.Held(), (std::vector<int32_t>{3, 2}));
  EXPECT_FALSE(changed->IsChanged());
  // The replicated set fills its own gap the same way.
  EXPECT_EQ(r.Active(), (std::vector<int32_t>{3, 2}));

  // Death ends them all, external ones too, and empties the set.
  r.set->DestroyAllControlledFx();
  EXPECT_TRUE(r.Held().empty());
  EXPECT_TRUE(r.Active().empty());
}

TEST(VisualObjectSetComponentTests, ObjectsStillHeldGoBackWithTheComponent) {
  SetRig r;
  ASSERT_TRUE(r.set->AddEffect(nullptr, r.Make(1, 10000, true), true));
  ASSERT_TRUE(r.set->AddEffect(nullptr, r.Make(2, 10000, false), false));
  // Released with objects inside: LeakSanitizer sees no object left over.
  r.set->Release();
  r.set = TrustedVisualObjectSetComponent::Construct(r.unit->Data(), r.core,
                                                     PassThroughWrappersFactoryTrusted::Instance());
  EXPECT_TRUE(r.Held().empty());
  EXPECT_FALSE(r.set->AddEffect(nullptr, nullptr, true));
}

}  // namespace
