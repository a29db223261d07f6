// Visual objects of the trusted world: lives by time or by their parent,
// forced ends, status stacks, the data the clients get, the wire form and
// their creation on an owner unit.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/trusted/algorithms/VisualObject.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

// Gives a test its own trusted world, ticked once on construction so that a current tick exists,
// and makes visual objects without an owner unit. Objects are built on a reference to rig.World,
// so tests release what they made before this goes out of scope.
struct World {
  World() { rig.Tick(); }
  // Ticks until the tick start is at or after the given time. The clock only moves forward, so a
  // time already reached leaves it where it is.
  void To(int32_t tickStartMs) {
    while (rig.World->TickStart().MilliSeconds() < tickStartMs) rig.Tick();
  }
  // Takes an object from its pool and hands the caller one reference, which the test must release.
  // The ids are fixed, and DataForTheClients and WireForm expect exactly these values. No units
  // 101 and 102 need to exist for this.
  template <class T>
  T* Make(int32_t lifeMs, bool external) {
    T* object = Shared::ObjectPool<T>::Allocate();
    object->InitConstruct(*rig.World, VisualObjectId(5), EntityId(101), EntityId(102), ResourceID(3, 9),
                          DeltaTime(lifeMs), external);
    return object;
  }
  TrustedWorldRig rig;
};

// An object that controls itself ends at the first tick starting at or after creation plus life.
// Made at 1000 with 500 ms, it survives the tick at 1450 and ends in the one at 1500. An external
// one ignores its life: 100 ms from 0 is still alive at 5000.
TEST(VisualObject, LivesByTimeOrByParent) {
  struct Case {
    const char* name;
    bool external;
    int32_t lifeMs;
    int32_t createdAt;
    // -1 skips the alive check: with zero life the object ends in its very first tick, so there is
    // no earlier moment to look at.
    int32_t aliveAt;
    int32_t endedAt;  // -1: never by time
  };
  const Case cases[] = {
      {"self-controlled, 500 ms from 1000", false, 500, 1000, 1450, 1500},
      {"self-controlled, zero life", false, 0, 100, -1, 100},
      {"self-controlled, endless", false, DeltaTime::INFINITY_MS, 0, 5000, -1},
      {"external, any life", true, 100, 0, 5000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, because the clock cannot go back to the next createdAt.
    World world;
    world.To(c.createdAt);
    FxObject* fx = world.Make<FxObject>(c.lifeMs, c.external);
    if (c.aliveAt >= 0) {
      world.To(c.aliveAt);
      fx->Tick();
      EXPECT_FALSE(fx->IsDestroyed());
      EXPECT_TRUE(fx->isActive());
    }
    if (c.endedAt >= 0) {
      world.To(c.endedAt);
      fx->Tick();
      EXPECT_TRUE(fx->IsDestroyed());
      EXPECT_FALSE(fx->isActive());
    }
    fx->Release();
  }
}

// Forcing an end takes two steps: marking makes the object inactive at once, but it counts as
// destroyed only after its next tick. Self-controlled objects resist a mark unless the flag
// includes them.
TEST(VisualObject, ForcedEnds) {
  struct Case {
    const char* name;
    bool external;
    std::function<void(FxObject*&)> act;
    bool forced;
  };
  const Case cases[] = {
      {"release with marking forces an external one", true,
       [](FxObject*& fx) {
         // The extra reference is the one Release gives back. Without it the last reference would
         // go, and the checks below would read an object already returned to its pool.
         fx->AddRef();
         VisualObject::Release(fx, true, false);
       },
       true},
      {"release without marking does not", true,
       [](FxObject*& fx) {
         // The last flag has no effect by itself: with marking off, the object stays active even
         // though that flag is true.
         fx->AddRef();
         VisualObject::Release(fx, false, true);
       },
       false},
      {"marking without self-controlled leaves a timed one", false, [](FxObject*& fx) { fx->MarkForceDestroy(false); },
       false},
      {"marking with self-controlled forces it", false, [](FxObject*& fx) { fx->MarkForceDestroy(true); }, true},
      {"marking an external one", true, [](FxObject*& fx) { fx->MarkForceDestroy(false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    // Endless life keeps time out of the test, so an end seen here can come only from the mark.
    FxObject* fx = world.Make<FxObject>(DeltaTime::INFINITY_MS, c.external);
    c.act(fx);
    EXPECT_EQ(fx->RefCount(), 1);
    EXPECT_EQ(fx->IsForceDestroy(), c.forced);
    EXPECT_EQ(fx->isActive(), !c.forced);
    EXPECT_FALSE(fx->IsDestroyed()) << "ends at its next tick";
    fx->Tick();
    EXPECT_EQ(fx->IsDestroyed(), c.forced);
    fx->Release();
  }
  // A null object is accepted and ignored, even with both flags set.
  VisualObject::Release(nullptr, true, true);
}

TEST(VisualObject, TickAfterTheEndIsReported) {
  World world;
  FxObject* fx = world.Make<FxObject>(0, false);
  fx->Tick();
  ASSERT_TRUE(fx->IsDestroyed());
  // Capturing starts after the tick that ended the object, so the log holds what the second tick
  // reports.
  Testing::LogCapture log;
  fx->Tick();
  ASSERT_FALSE(log.Texts().empty());
  EXPECT_NE(log.Texts().back().find("ticked after its end"), std::string::npos);
  EXPECT_TRUE(fx->IsDestroyed());
  fx->Release();
}

// The steps build on each other: each update is compared with the values the previous one left.
// 800/2 repeats LateConstruct and changes nothing, 3 changes the count, 900 changes the time, and
// repeating 900/3 is no change again.
TEST(StatusObject, ChangesOnlyWhenSomethingDiffers) {
  World world;
  StatusObject* status = world.Make<StatusObject>(1000, false);
  status->LateConstruct(Time(800), 2, 5);
  struct Step {
    int32_t ttl;
    uint8_t count;
    bool changed;
  };
  const Step steps[] = {{800, 2, false}, {800, 3, true}, {900, 3, true}, {900, 3, false}};
  for (const Step& step : steps) {
    // Clearing first makes the flag speak for this update alone, since an earlier change would
    // otherwise still show.
    status->ClearChanged();
    status->Update(Time(step.ttl), step.count);
    // The count is a uint8_t and would print as a character without the cast.
    EXPECT_EQ(status->IsChanged(), step.changed) << step.ttl << " " << int(step.count);
    EXPECT_EQ(status->TimeToLive(), Time(step.ttl));
    EXPECT_EQ(status->Count(), step.count);
  }
  EXPECT_EQ(status->MaxCount(), 5);
  status->Release();
}

TEST(VisualObject, DataForTheClients) {
  World world;
  FxObject* fx = world.Make<FxObject>(500, false);
  fx->LateConstruct(Geom2d::Rotation(1.5f));
  // GetData returns the base type and a reference of its own, which is released separately from
  // the object's.
  auto* fxData = dynamic_cast<Shared::Battle::Common::FxObjectData*>(fx->GetData());
  ASSERT_NE(fxData, nullptr);
  EXPECT_TRUE(fx->Equals(fxData));
  EXPECT_EQ(fxData->Id(), VisualObjectId(5));
  EXPECT_EQ(fxData->OwnerId(), EntityId(101));
  EXPECT_EQ(fxData->CasterId(), EntityId(102));
  EXPECT_EQ(fxData->ResourceId(), ResourceID(3, 9));
  EXPECT_EQ(fxData->DirectionToCaster(), Geom2d::Rotation(1.5f));
  fxData->Release();

  StatusObject* status = world.Make<StatusObject>(500, true);
  // The shown time to live of 2500 is independent of the 500 ms life given to Make; the clients'
  // data carries the former.
  status->LateConstruct(Time(2500), 3, 4);
  auto* statusData = dynamic_cast<Shared::Battle::Common::StatusObjectData*>(status->GetData());
  ASSERT_NE(statusData, nullptr);
  EXPECT_EQ(statusData->TimeToLive(), Time(2500));
  EXPECT_EQ(statusData->Count(), 3);
  EXPECT_EQ(statusData->MaxCount(), 4);
  statusData->Release();

  MaterialObject* material = world.Make<MaterialObject>(500, false);
  auto* materialData = material->GetData();
  EXPECT_EQ(materialData->ObjectType(), Shared::Battle::Common::VisualType::Material);
  EXPECT_FALSE(fx->Equals(nullptr));
  materialData->Release();
  fx->Release();
  status->Release();
  material->Release();
}

// The id goes out as four little-endian bytes. A status adds its time to live, 2500 = 0x09C4, as
// C4 09 00 00, and then its count in one byte. Its maximum of 4 is not written, nor are owner,
// caster and resource.
TEST(VisualObject, WireForm) {
  World world;
  FxObject* fx = world.Make<FxObject>(500, false);
  StatusObject* status = world.Make<StatusObject>(500, false);
  status->LateConstruct(Time(2500), 3, 4);
  auto write = [](VisualObject* object) {
    // A fresh writer for each call keeps the bytes of one object out of the next result.
    Serializer::ModelFactory factory;
    Serializer::DataWriter writer(factory);
    EXPECT_TRUE(object->Serialize(writer));
    return writer.ToArray();
  };
  EXPECT_EQ(write(fx), (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(write(status), (std::vector<uint8_t>{5, 0, 0, 0, 0xC4, 0x09, 0, 0, 3}));
  EXPECT_EQ(fx->ToString(), "[VisualObject Id = 5, Type = Fx, Owner = " +
                                std::to_string(EntityId::Invalid.SerializeTo()) + ", Resource = " +
                                ResourceID(3, 9).ToString() + "]");
  fx->Release();
  status->Release();
}

TEST(CreateVisualObject, OnAnOwnerUnit) {
  World world;
  TrustedTestUnit* owner = world.rig.Spawn(EntityId(101), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
  TrustedTestUnit* caster = world.rig.Spawn(EntityId(102), PlayerRole(3, 0), UnitClassType::Hero, Geom2d::Vector(1, 0));
  const CausePtr cause;
  // The owner refuses: nothing, and the object went back to its pool.
  EXPECT_EQ(CreateVisualObject<FxObject>(*world.rig.World, cause, true, 1, ResourceID(3, 9), owner, caster,
                                         DeltaTime(500), false),
            nullptr);
  // A missing owner unit gives the same null result as an owner that refuses.
  EXPECT_EQ(CreateVisualObject<FxObject>(*world.rig.World, cause, true, 1, ResourceID(3, 9), nullptr, caster,
                                         DeltaTime(500), false),
            nullptr);
  // The test unit refuses effects until this is set, which is why the calls above got nothing.
  owner->AcceptEffects = true;
  int32_t lateCalls = 0;
  StatusObject* status = CreateVisualObject<StatusObject>(
      *world.rig.World, cause, true, 1, ResourceID(3, 9), owner, caster, DeltaTime(500), true,
      [&lateCalls](StatusObject* s) {
        ++lateCalls;
        s->LateConstruct(Time(700), 2, 3);
      });
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(lateCalls, 1);
  EXPECT_EQ(status->Count(), 2);
  EXPECT_EQ(status->OwnerId(), EntityId(101));
  EXPECT_EQ(status->CasterId(), EntityId(102));
  EXPECT_TRUE(status->ExternalControlled());
  // External control overrides the 500 ms passed in, so no end by time is set.
  EXPECT_EQ(status->LifeEnd(), Time::Infinity());
  EXPECT_TRUE(status->Id().IsValid());
  ASSERT_EQ(owner->Effects.size(), 1u);
  EXPECT_EQ(owner->Effects[0].Object, status);
  EXPECT_TRUE(owner->Effects[0].NeedSync);
  EXPECT_EQ(status->RefCount(), 2) << "the caller's and the owner's";
  // Built without the late callback, which is optional. Being self-controlled, it ends at 0 + 500
  // ms.
  FxObject* second = CreateVisualObject<FxObject>(*world.rig.World, cause, true, 1, ResourceID(3, 9), owner, caster,
                                                  DeltaTime(500), false);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->Id(), status->Id());
  EXPECT_EQ(second->LifeEnd(), Time(500));
  // Gives back the caller's reference and marks the object; the owner still holds its own until
  // ClearEffects.
  VisualObject::Release(status, true, false);
  second->Release();
  owner->ClearEffects();
}

TEST(CreateVisualObject, PickUpAbilitiesComeFromThePeerThatStartedThem) {
  World world;
  TrustedTestUnit* owner = world.rig.Spawn(EntityId(101), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
  owner->AcceptEffects = true;
  auto& names = Shared::Battle::Common::ResourcesHelper::Instance();
  // The names are shared by the whole process, so the old value must be put back or later tests
  // would see 77 as a special ability.
  const int32_t saved = names.SPECIAL_ABIL_ID_1;
  names.SPECIAL_ABIL_ID_1 = 77;
  // The owner accepts effects here, so the refusal comes from the false flag together with the
  // special ability id. The same call with true succeeds.
  EXPECT_EQ(CreateVisualObject<FxObject>(*world.rig.World, nullptr, false, 77, ResourceID(3, 9), owner, owner,
                                         DeltaTime(500), false),
            nullptr);
  FxObject* fx = CreateVisualObject<FxObject>(*world.rig.World, nullptr, true, 77, ResourceID(3, 9), owner, owner,
                                              DeltaTime(500), false);
  // EXPECT rather than ASSERT: a failure must not leave the test before the saved id is restored.
  // That is also why the release below checks for null.
  EXPECT_NE(fx, nullptr);
  names.SPECIAL_ABIL_ID_1 = saved;
  if (fx != nullptr) fx->Release();
  owner->ClearEffects();
}

}  // namespace
