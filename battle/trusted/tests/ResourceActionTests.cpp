// Resource actions under their unit-resource macro-action: offsets from
// the start (scaled by speed-up), effects by count, status icons, restarts
// and actions that are off for their whole life.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/trusted/algorithms/ResourceActions.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::Battle::Trusted::Actions;
using Vector = Geom2d::Vector;

// Builds a one-action macro-action from test data, steps the world tick by tick and checks which
// effects reach the owner. Each test fills a record with Resource, adds it to Data, and hands its
// id to Macro, which installs the data and builds the context and macro-action. Effects appear
// only once RunTo or FirstEffectAt has ticked the world and invoked the actions, so counts, speed
// and clears are set first and read back after such a run. The fixture holds one context and one
// macro-action at a time, so tests that loop over rows release both before the next row.
template <class T>
void Resource(T& r, int32_t offsetMs, bool enabled = true) {
  r.IsEnabled = Rune<BoolRuneStaticData>({enabled});
  r.Offset = Rune<DeltaTimeRuneStaticData>({DeltaTime(offsetMs)});
  // Resources is an optional list, so it has to be engaged before anything is pushed into it.
  r.Resources.emplace();
  r.Resources->push_back(std::make_unique<SkinnedResource>(std::nullopt, ResourceID(3, 9)));
}

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    FatAlgorithmContextSData context;
    mContextId = Data.Add(43, context);
    Owner = Rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(0, 0));
    Owner->AcceptEffects = true;
    Rig.Tick();
  }
  void TearDown() override {
    // Either pointer may be null here: the looping tests release and null both themselves. The
    // macro-action goes before the context it was built on.
    if (mMacro != nullptr) mMacro->Release();
    if (mContext != nullptr) mContext->Release();
    Owner->ClearEffects();
    AlgorithmData::Uninstall();
  }
  // The macro-action over the given actions, started now.
  UnitResourceMacroaction* Macro(std::vector<AlgorithmID> actions, int32_t limit = 1) {
    ActionSetSData set;
    set.Actions.emplace(std::move(actions));
    const AlgorithmID id = Data.Add(26, set);
    // Installed on every call, because each row adds new records after the previous install.
    Data.Install();
    StaticDataFactory::Instance();
    // This overwrites the stored pointers, so a caller must release and null both before calling
    // Macro again; TearDown releases only the last pair.
    mContext = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    mMacro = Rig.World->Factory().GetAlgoFactory().Build<UnitResourceMacroaction>(id, *mContext);
    // EXPECT rather than ASSERT, since a fatal assertion needs a void function. Callers assert on
    // the returned pointer instead.
    EXPECT_NE(mMacro, nullptr);
    if (mMacro != nullptr) mMacro->LateConstruct(Owner, limit, Time(5000));
    return mMacro;
  }
  // Ticks until the tick starting at `ms`, running the macro-action each tick.
  void RunTo(int32_t ms) {
    while (Rig.World->TickStart().MilliSeconds() < ms) {
      Rig.Tick();
      mMacro->InvokeActions();
    }
  }
  // The tick start at which the first effect reached the owner, or -1.
  int32_t FirstEffectAt(int32_t untilMs) {
    while (Rig.World->TickStart().MilliSeconds() < untilMs) {
      Rig.Tick();
      // The effect is looked for right after the actions run, so the result is the start of the
      // very tick that created it.
      mMacro->InvokeActions();
      if (!Owner->Effects.empty()) return Rig.World->TickStart().MilliSeconds();
    }
    return -1;
  }

  TrustedWorldRig Rig;
  AlgorithmData Data;
  AlgorithmID mContextId;
  TrustedTestUnit* Owner = nullptr;
  FatAlgorithmContext* mContext = nullptr;
  UnitResourceMacroaction* mMacro = nullptr;
};

TEST_F(Resources, AnOffsetCountsFromTheStartDividedBySpeedUp) {
  struct Row {
    float speedUp;
    bool enabled;
    int32_t created;
  };
  // 500 ms after the start, or 250 ms with a speed-up of 2; never with a
  // speed of 0 (an endless offset) or when disabled.
  const Row rows[] = {{1.0f, true, 500}, {2.0f, true, 250}, {0.0f, true, -1}, {1.0f, false, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.speedUp);
    LifetimeControlledResourceActionSData material;
    Resource(material, 500, row.enabled);
    material.LifeTime = DeltaTime(10000);
    UnitResourceMacroaction* macro = Macro({Data.Add(23, material)});
    ASSERT_NE(macro, nullptr);
    const int32_t start = macro->StartTime().MilliSeconds();
    // Set before the first tick, so the whole offset runs at this speed: 500 / 2 gives 250 in the
    // second row.
    macro->SetSpeedUp(row.speedUp);
    const int32_t at = FirstEffectAt(start + 1000);
    // A miss stays -1 instead of becoming -1 - start, which would match no row.
    EXPECT_EQ(at < 0 ? -1 : at - start, row.created);
    if (!Owner->Effects.empty()) {
      EXPECT_EQ(Owner->Effects[0].Object->ResourceId(), ResourceID(3, 9));
    }
    macro->Clear(false);
    // The owner is shared by all rows; an effect left on it would make the next search succeed on
    // its first tick.
    Owner->ClearEffects();
    mMacro->Release();
    mMacro = nullptr;
    mContext->Release();
    mContext = nullptr;
  }
}

TEST_F(Resources, CountsAreBoundedAndStatusIconsFollowThem) {
  LifetimeControlledResourceActionSData icon;
  Resource(icon, 0);
  icon.LifeByParent = true;
  UnitResourceMacroaction* macro = Macro({Data.Add(24, icon)}, 3);
  ASSERT_NE(macro, nullptr);
  // With a limit of 3, a count of 0 reads back as 1 and 7 as 3.
  macro->SetResourceCount(0);
  EXPECT_EQ(macro->ResourceCount(), 1);
  macro->SetResourceCount(7);
  EXPECT_EQ(macro->ResourceCount(), 3);
  macro->SetResourceCount(2);
  RunTo(Rig.World->TickStart().MilliSeconds() + 50);
  ASSERT_EQ(Owner->Effects.size(), 1u);
  auto* status = dynamic_cast<StatusObject*>(Owner->Effects[0].Object);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->Count(), 2);
  EXPECT_EQ(status->MaxCount(), 3);
  // Both changes reach the existing icon on the next run, which is why the world is ticked before
  // reading them.
  macro->SetResourceCount(3);
  macro->SetTimeToLive(Time(9000));
  RunTo(Rig.World->TickStart().MilliSeconds() + 50);
  EXPECT_EQ(status->Count(), 3);
  EXPECT_EQ(status->TimeToLive(), Time(9000));
  EXPECT_EQ(Owner->Effects.size(), 1u) << "one icon, updated";
  macro->Clear(false);
  EXPECT_TRUE(status->IsForceDestroy()) << "an icon living by its status ends with it";
}

TEST_F(Resources, EffectsFollowTheCountAndRestartsMakeThemAgain) {
  struct Row {
    const char* name;
    bool byCount;
    bool lifeByParent;
    size_t afterThree;
    size_t afterOne;
  };
  // The count goes 1, 3, 1. Effects living by the status follow it down, those on their own stay
  // at 3, and the single effect ignores it.
  const Row rows[] = {
      {"by count, living by the status", true, true, 3, 1},
      {"by count, living on their own", true, false, 3, 3},
      {"one effect", false, true, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FxActionSData fx;
    Resource(fx, 0);
    // Far longer than the few short runs below, so no effect ends by its own time and blurs the
    // counts.
    fx.LifeTime = DeltaTime(100000);
    fx.CreateByParentCount = row.byCount;
    fx.LifeByParent = row.lifeByParent;
    UnitResourceMacroaction* macro = Macro({Data.Add(22, fx)}, 5);
    ASSERT_NE(macro, nullptr);
    RunTo(Rig.World->TickStart().MilliSeconds() + 50);
    ASSERT_EQ(macro->ActionsCount(), 1);
    auto* action = dynamic_cast<FxResourceAction*>(macro->ActionAt(0));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->EffectsCount(), 1);
    FxObject* first = action->EffectAt(0);
    macro->SetResourceCount(3);
    RunTo(Rig.World->TickStart().MilliSeconds() + 50);
    EXPECT_EQ(size_t(action->EffectsCount()), row.afterThree);
    macro->SetResourceCount(1);
    RunTo(Rig.World->TickStart().MilliSeconds() + 50);
    EXPECT_EQ(size_t(action->EffectsCount()), row.afterOne);
    if (row.byCount && row.lifeByParent) {
      EXPECT_TRUE(first->IsForceDestroy()) << "the oldest went first";
      EXPECT_FALSE(action->EffectAt(0)->IsForceDestroy());
    }
    // A restart ends even self-controlled effects and makes them again.
    FxObject* before = action->EffectAt(0);
    // Clear empties the action's list, so this extra reference keeps the object alive until its
    // flag has been read.
    before->AddRef();
    macro->Clear(true);
    EXPECT_EQ(action->EffectsCount(), 0);
    EXPECT_TRUE(before->IsForceDestroy());
    before->Release();
    // Clear(true) leaves no effects; the next run makes them. The count was last set to 1, so one
    // comes back even in the row where three were living.
    RunTo(Rig.World->TickStart().MilliSeconds() + 50);
    EXPECT_EQ(action->EffectsCount(), 1);
    macro->Clear(false);
    Owner->ClearEffects();
    mMacro->Release();
    mMacro = nullptr;
    mContext->Release();
    mContext = nullptr;
  }
}

}  // namespace
