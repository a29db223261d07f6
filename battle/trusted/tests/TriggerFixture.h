#pragma once

// What the trigger tests start from: a hero of team 2 and a minion of team 3
// in a trusted world, an owner algorithm, and triggers whose actions log
// "trigger fired" behind an always-true predicate.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/Triggers.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"

namespace TrustedTest {

class TriggerFixture : public ::testing::Test {
 protected:
  using AlgorithmID = Shared::Battle::Common::AlgorithmID;
  using EntityId = Shared::Battle::Common::EntityId;

  static constexpr int32_t HERO_ID = 1;
  static constexpr int32_t MINION_ID = 2;

  void SetUp() override {
    using namespace Shared::Battle::Common;
    Testing::Trusted::TestFat::Register();
    Testing::Trusted::TestFat::OnUpdate() = {};
    FatAlgorithmContextSData context;
    mContextId = Data.Add(43, context);
    FatAlgorithmSData owner;
    mOwnerId = Data.Add(Testing::Trusted::TestFat::TypeId, owner);
    LogMessageSData message;
    message.MessageString = "trigger fired";
    message.Level = LogMessageLevel::Warning;
    ActionSetSData actions;
    actions.Actions.emplace(std::vector<AlgorithmID>{Data.Add(10, message)});
    mActions = Data.Add(14, actions);
    PredicateSData truth;
    mTrue = Data.Add(118, truth);
    Rig.Spawn(EntityId(HERO_ID), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
    Rig.Spawn(EntityId(MINION_ID), PlayerRole(3, 0), UnitClassType::Minion, Geom2d::Vector(1, 0));
    Rig.Tick();
  }
  void TearDown() override {
    if (Owner != nullptr) Owner->Release();
    Testing::Trusted::AlgorithmData::Uninstall();
    Shared::Battle::Trusted::AlgoFactory::ResetTestRows();
  }

  Shared::Battle::Trusted::AlgoFactory& Factory() { return Rig.World->Factory().GetAlgoFactory(); }

  // The fixture's logging actions and true predicate on a trigger record.
  void Prepare(Shared::Battle::Common::TriggerSData& record) const {
    record.Actions = mActions;
    record.Predicate = mTrue;
  }

  // A live owner and a trigger of `kind` from `record`, handed to the world;
  // the test holds a reference to the trigger until End.
  template <class TTrigger, class TRecord>
  TTrigger* BuildTrigger(int32_t kind, TRecord& record) {
    using namespace Shared::Battle::Trusted;
    const AlgorithmID id = Data.Add(kind, record);
    Data.Install();
    StaticDataFactory::Instance();
    FatAlgorithmContext* root = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    Owner = Factory().BuildFat<Testing::Trusted::TestFat>(*root, mOwnerId, *root);
    EXPECT_TRUE(Owner->Start());
    Owner->Tick();
    EXPECT_TRUE(Owner->IsAlive());
    FatAlgorithmContext* own = Factory().Build<FatAlgorithmContext>(mContextId, *Owner);
    auto* trigger = Factory().BuildFat<TTrigger>(*root, id, *own);
    EXPECT_NE(trigger, nullptr);
    if (trigger != nullptr) {
      trigger->AddRef();
      Rig.World->AddTrigger(trigger);
    }
    return trigger;
  }

  // Cancels the trigger, lets the world drop it, then gives up the test's
  // references, the owner's last.
  void End(Shared::Battle::Trusted::TriggerAlgorithm* trigger) {
    trigger->Cancel();
    Rig.Tick();
    EXPECT_TRUE(trigger->IsDead());
    trigger->Release();
    Owner->Release();
    Owner = nullptr;
  }

  Testing::Trusted::TrustedWorldRig Rig;
  Testing::Trusted::AlgorithmData Data;
  AlgorithmID mContextId, mOwnerId, mActions, mTrue;
  Testing::Trusted::TestFat* Owner = nullptr;
};

}  // namespace TrustedTest
