// The slot impact nodes: which slots and numbers each hands the target's
// ability set (its data's slots or the slot of the running ability), the
// truncated counts, the replacement ends, the passive slot the set chose,
// and the failures that leave the set untouched.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/SlotOperationRecords.h"
#include "battle/trusted/impacts/AbilitySlotImpacts.h"
#include "battle/trusted/tests/ImpactNodeRig.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace ImpactNodeTest;
using namespace TrustedTestNames;
using TrustedTest::Logged;

// The values index FORMULAS, so the two lists must keep the same order: k27 is 0 and picks "2.7",
// while kFails is 4 and picks "target", the entry behind each "Formula failed" case.
enum Fn : int32_t { k27 = 0, kMinus27, k15, kMinusOne, kFails };
const std::vector<std::string> FORMULAS = {"2.7", "-2.7", "1.5", "-1", "target"};
constexpr int32_t NO_VALUE = -1;

// A negative number such as NO_VALUE becomes the Invalid id, which is how a case says that its
// record names no formula.
CompiledFunctionId F(int32_t fn) { return fn < 0 ? CompiledFunctionId::Invalid : CompiledFunctionId(fn); }

// Active slots 1 and 3 unless the node works on its own ability's slot.
template <class R>
void Slots(R& record, AbilitySlotType type = AbilitySlotType::Active, bool current = false) {
  // The type and the ids 1 and 3 are filled in even when current is true. A node on its own
  // ability's slot must pass them over, which is why those cases expect slot 2 and not 1 or 3.
  record.CurrentAbilitySlot = current;
  record.SlotType = type;
  record.SlotTypeIds = std::vector<AbilitySlotId>{AbilitySlotId(1), AbilitySlotId(3)};
}

// One row of the table. The closure adds a record to the rig it is given and returns the row to
// build the node from, so nothing is built until the test has a rig for that case.
struct Case {
  const char* name;
  std::function<AlgorithmID(NodeRig&)> add;
  bool result;
  // What the set heard, with "{now}" for the tick start in ms.
  std::vector<std::string> calls;
  // Null means that the log isn't checked for this case, not that the log has to stay silent.
  const char* logged;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // The closures capture by value because they run long after this factory's parameters are gone.
  // ToZeroCombo and ReduceReloadTimers get different values, so the letters of "zero 1:1,3 yn"
  // would change if the node swapped them.
  auto cooldown = [](int32_t fn, bool toZero, bool current = false) {
    return [=](NodeRig& rig) {
      AbilityCooldownModifierSData r;
      Slots(r, AbilitySlotType::Active, current);
      r.FunctionId = F(fn);
      r.IsPercent = true;
      r.ToZero = toZero;
      r.ToZeroCombo = true;
      r.ReduceReloadTimers = false;
      return rig.Add(78, r);
    };
  };
  // Zeroing needs no formula, so the Invalid id is fine here. The same id without ToZero has no
  // number to work with and fails with "Formula is null".
  cases.push_back({"cooldown to zero", cooldown(NO_VALUE, true), true, {"zero 1:1,3 yn"}, nullptr});
  cases.push_back({"cooldown to zero of the own slot", cooldown(NO_VALUE, true, true), true, {"zero 1:2 yn"}, nullptr});
  // The cooldown nodes hand over both ids of the record and keep the fraction: 1.5 arrives as 1.5,
  // whereas the cast counts below are cut to whole numbers.
  cases.push_back({"cooldown reduced", cooldown(k15, false), true, {"reduce 1:1,3 1.5 yn"}, nullptr});
  cases.push_back({"cooldown without formula", cooldown(NO_VALUE, false), false, {}, "Formula is null"});
  cases.push_back({"cooldown formula fails", cooldown(kFails, false), false, {}, "Formula failed"});

  auto casts = [](int32_t fn) {
    return [=](NodeRig& rig) {
      AbilitySlotAvailableCastCountSData r;
      Slots(r);
      r.FunctionId = F(fn);
      r.IsChange = true;
      r.CanIncreaseCastLimit = false;
      return rig.Add(81, r);
    };
  };
  cases.push_back({"cast count 2.7", casts(k27), true, {"casts 1:1 2 yn"}, nullptr});
  // The cut goes toward zero: -2.7 gives -2, where rounding down would give -3. Only the first id
  // of the record, 1, reaches the set.
  cases.push_back({"cast count -2.7", casts(kMinus27), true, {"casts 1:1 -2 yn"}, nullptr});
  cases.push_back({"cast count without formula", casts(NO_VALUE), false, {}, nullptr});
  cases.push_back({"cast count formula fails", casts(kFails), false, {}, "Formula failed"});
  // Charge progress keeps its fraction. The 3 before the colon is how the transcript writes the
  // passive type, as 1 stands for the active one.
  cases.push_back({"charge progress", [](NodeRig& rig) {
                     AbilitySlotChangeChargeProgressSData r;
                     Slots(r, AbilitySlotType::Passive);
                     r.FunctionId = F(k15);
                     return rig.Add(82, r);
                   },
                   true, {"charge 3:1 1.5"}, nullptr});
  cases.push_back({"consume casts", [](NodeRig& rig) {
                     AbilitySlotConsumeCastCountSData r;
                     Slots(r);
                     r.FunctionId = F(kMinus27);
                     return rig.Add(157, r);
                   },
                   true, {"consume 1:1 -2"}, nullptr});

  // The numbers all differ, so two swapped arguments would show in the transcript. The name is
  // looked up in the resources file, and "nodes" leads to the ability id 41 that opens the
  // expected call.
  auto insert = [](const char* name, AbilitySlotType type, bool zeroCharges) {
    return [=](NodeRig& rig) {
      AbilitySlotInsertSData r;
      Slots(r, type);
      r.AbilityName = name;
      r.RemoveOnDeath = true;
      r.CastCountLimit = 300;
      r.CastsInRound = 2;
      r.ClipReloadCooldown = DeltaTime(1500);
      r.StartBackgroundReloadOffset = DeltaTime(250);
      r.IsAutoClipReload = true;
      r.IsAutoConsumeCast = false;
      r.RemoveOnCastLimit = true;
      r.RechargePoints = 4;
      r.RechargePointsPerSec = 5;
      r.ZeroChargesAtStart = zeroCharges;
      r.ModifyClipCount = false;
      return rig.Add(83, r);
    };
  };
  cases.push_back({"insert into an active slot", insert("nodes", AbilitySlotType::Active, false), true,
                   {"insert 41 1:1 y 300 2 1500 250 yyn 4 5 n"}, nullptr});
  // The record asks for slot 1, but the set answers with slot 7. The second call, which sets the
  // charges to zero, must go to that answer, 3:7, and not to the slot of the record.
  cases.push_back({"insert into the passive slot the set chose", insert("nodes", AbilitySlotType::Passive, true), true,
                   {"insert 41 3:7 y 300 2 1500 250 yyn 4 5 n", "casts 3:7 0 nn"}, nullptr});
  // The lookup fails before the set is asked. ZeroChargesAtStart is on here to show that the
  // follow-up call isn't made either.
  cases.push_back({"insert an unknown ability", insert("nope", AbilitySlotType::Active, true), false, {},
                   "Ability \"nope\" not found"});

  auto remove = [](AbilitySlotType type) {
    return [=](NodeRig& rig) {
      AbilitySlotBaseSData r;
      Slots(r, type);
      return rig.Add(84, r);
    };
  };
  cases.push_back({"remove an active slot", remove(AbilitySlotType::Active), true, {"remove 1:1 n"}, nullptr});
  cases.push_back({"remove a passive slot", remove(AbilitySlotType::Passive), true, {"remove 3:1 y"}, nullptr});

  // A finite time is turned into an end point counted from the tick start, so 500 ms reads as now
  // + 500. An infinite time has no end point and is passed on as infinite.
  auto replace = [](DeltaTime time) {
    return [=](NodeRig& rig) {
      AbilitySlotReplaceSData r;
      Slots(r);
      r.ToSlotTypeId = AbilitySlotId(4);
      r.ReplaceTime = Rune<DeltaTimeRuneStaticData>({time});
      return rig.Add(85, r);
    };
  };
  cases.push_back({"replace for a while", replace(DeltaTime(500)), true, {"replace 1:1 by 4 till {now+500}"}, nullptr});
  cases.push_back({"replace until reset", replace(DeltaTime::Infinity()), true, {"replace 1:1 by 4 till inf"}, nullptr});
  // Slot 6 of the record is the one replaced, and the target's selected slot is what replaces it.
  // The test reads that id from the target instead of fixing it here.
  cases.push_back({"replace the selected slot", [](NodeRig& rig) {
                     AbilitySelectedSlotReplaceSData r;
                     r.SlotTypeId = AbilitySlotId(6);
                     r.ReplaceTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(800)});
                     return rig.Add(79, r);
                   },
                   true, {"replace 1:6 by {selected} till {now+800}"}, nullptr});
  cases.push_back({"reset replacements", [](NodeRig& rig) {
                     ImpactSData r;
                     return rig.Add(91, r);
                   },
                   true, {"reset replacements"}, nullptr});

  // The formula counts in seconds: 1.5 becomes 1500 ms and -1 becomes -1000 ms, which is refused.
  // Without a formula the cooldown is zero and the node still succeeds, unlike the cooldown
  // modifier above.
  auto toCooldown = [](int32_t fn) {
    return [=](NodeRig& rig) {
      ResetAbilityToCooldownSData r;
      Slots(r);
      r.FunctionId = F(fn);
      return rig.Add(92, r);
    };
  };
  cases.push_back({"reset to a zero cooldown", toCooldown(NO_VALUE), true, {"cooldown 1:1,3 0"}, nullptr});
  cases.push_back({"reset to the formula's cooldown", toCooldown(k15), true, {"cooldown 1:1,3 1500"}, nullptr});
  cases.push_back({"reset to a negative cooldown", toCooldown(kMinusOne), false, {},
                   "Colldown can't be less than Zero: -1000"});
  cases.push_back({"reset to the global cooldown", [](NodeRig& rig) {
                     AbilitySlotBaseSData r;
                     Slots(r, AbilitySlotType::Active, true);
                     return rig.Add(93, r);
                   },
                   true, {"global 1:2"}, nullptr});
  return cases;
}

std::string Expand(std::string text, const std::string& key, int32_t value) {
  // The search starts over from the beginning after each replacement. It ends because the digits
  // put in hold no braces and so can't form the key again.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
    text.replace(at, key.size(), std::to_string(value));
  }
  return text;
}

// The resources file names the rig's ability "nodes" while a test runs.
struct NamedAbility {
  NamedAbility() {
    Testing::AbilityData::ResourcesFile file;
    file.AddAbility(NodeRig::ABILITY, 0, std::string("nodes"), ResourceID::Invalid);
    ResourceFactory::SetBlobData(file.Bytes());
  }
  // The resource data is set through static calls and would outlive the test, so a default-built
  // blob takes its place and the name "nodes" doesn't leak into the tests that follow.
  ~NamedAbility() { ResourceFactory::SetBlobData(ResourceFactory::Bytes()); }
};

TEST(AbilitySlotImpacts, EachNodeHandsTheSetItsSlotsAndNumbers) {
  NamedAbility names;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Each case gets a rig of its own, so the transcript starts empty. The order is the same in
    // both tests: add the rows, register the kinds, begin, then build the nodes.
    NodeRig rig(FORMULAS);
    const AlgorithmID row = c.add(rig);
    RegisterImpactKinds();
    rig.Begin();
    // The capture starts after the set-up, so a message from there can't stand in for the one the
    // node has to log.
    Testing::LogCapture log;
    auto* node = rig.Build<InstantaneousImpact>(row);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Apply(rig.Now()), c.result);
    const int32_t now = rig.Now().MilliSeconds();
    const int32_t selected = rig.Target->Data()->SelectedActiveSlot()->SlotTypeId().SerializeTo();
    std::vector<std::string> want;
    for (std::string call : c.calls) {
      call = Expand(call, "{now+500}", now + 500);
      call = Expand(call, "{now+800}", now + 800);
      want.push_back(Expand(call, "{selected}", selected));
    }
    // This runs for the failing cases too. Their list of calls is empty, so a node that reports
    // failure after it already touched the set is caught.
    EXPECT_EQ(rig.Target->AbilitySetStandIn.SlotCalls, want);
    if (c.logged != nullptr) {
      EXPECT_TRUE(Logged(log, c.logged));
    }
  }
}

TEST(AbilitySlotImpacts, AnUnaffectableTargetKeepsItsSlotsButHearsSignals) {
  NodeRig rig(FORMULAS);
  AbilitySlotBaseSData remove;
  Slots(remove);
  const AlgorithmID removeRow = rig.Add(84, remove);
  AbilitySlotBaseSData reload;
  Slots(reload);
  const AlgorithmID reloadRow = rig.Add(90, reload);
  AbilitySignalAndCompleteSData cancel;
  Slots(cancel, AbilitySlotType::Active, true);
  cancel.Signal = "stop";
  cancel.CompleteState = AbilityCompleteState::Cancel;
  const AlgorithmID cancelRow = rig.Add(80, cancel);
  RegisterImpactKinds();
  rig.Begin();

  auto* reloadNode = rig.Build<InstantaneousImpact>(reloadRow);
  ASSERT_NE(reloadNode, nullptr);
  EXPECT_TRUE(reloadNode->Apply(rig.Now()));
  // The record lists slots 1 and 3, but the reload goes to the first one only. It lands in a list
  // of its own, so SlotCalls is still empty for the check on the refused removal.
  EXPECT_EQ(rig.Target->AbilitySetStandIn.Reloads, std::vector<int32_t>{1});
  EXPECT_FALSE(rig.Target->AbilitySetStandIn.ReloadBackground) << "the reload runs in the foreground";

  rig.SetUnaffectable(rig.Target, true);
  auto* removeNode = rig.Build<InstantaneousImpact>(removeRow);
  ASSERT_NE(removeNode, nullptr);
  EXPECT_FALSE(removeNode->Apply(rig.Now()));
  EXPECT_TRUE(rig.Target->AbilitySetStandIn.SlotCalls.empty());

  // The caster's own cast runs in active slot 2; the signal and the
  // cancel reach it even on an unaffectable unit.
  rig.SetUnaffectable(rig.Caster, true);
  auto* cancelNode = rig.Build<InstantaneousImpact>(cancelRow, rig.Caster, rig.Caster);
  ASSERT_NE(cancelNode, nullptr);
  rig.Rig.Tick();  // the cast starts
  // Without a live cast beforehand, the last expectation would also hold for a node that cancels
  // nothing.
  ASSERT_TRUE(rig.Cast->IsAlive());
  EXPECT_TRUE(cancelNode->Apply(rig.Now()));
  EXPECT_FALSE(rig.Cast->IsActive()) << "the ability of the slot was cancelled";
}

}  // namespace
