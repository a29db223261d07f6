// Dispels that cancel statuses whole or stack by stack, restricted to one
// caster or not, with their failures; terminates that end their target and
// credit the affector once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/DispelImpacts.h"
#include "battle/trusted/tests/ImpactNodeRig.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TestStatusControl.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace ImpactNodeTest;
using namespace TrustedTestNames;
using TrustedTest::Logged;

// The values are positions in FORMULAS, so the two lists must keep the same order: kMinusOne is 2
// and selects "-1", kFails is 3 and selects "target", the one entry expected to fail when
// evaluated.
enum Fn : int32_t { kTwo = 0, kZero, kMinusOne, kFails };
const std::vector<std::string> FORMULAS = {"2", "0", "-1", "target"};
// Each mask holds a single bit, placed at the number of its flag, so the shift is only defined
// while that number stays below 32.
constexpr uint32_t ROOT_TAG = 1u << uint32_t(StatusFlags::RootAndSlow);
constexpr uint32_t STUN_TAG = 1u << uint32_t(StatusFlags::StunAndKnock);

// Each row builds a fresh rig with three statuses on one target, applies the node once and
// compares what every status recorded. The stunned status lacks the requested tag, so its expected
// counts are zero in all rows.
TEST(DispelImpacts, ADispelCancelsOrThinsTheQualifyingStatusesOfTheChosenCaster) {
  struct Case {
    const char* name;
    int32_t fromCaster;  // a provider index, or negative for any caster
    bool decrease;
    int32_t formula;  // an Fn, or negative for none
    // What Apply must return. A count of zero still succeeds although nothing changes, while a
    // negative count, a failing formula or an unknown provider returns false and leaves all three
    // statuses alone.
    bool result;
    // Per status (caster 5 rooted, caster 9 rooted, caster 5 stunned):
    // cancelled, and stacks taken off.
    std::vector<int32_t> cancels, decreased;
    const char* logged;
  };
  // Row four, traced: formula "2" with the caster's provider takes two stacks off the first status
  // only, giving {2, 0, 0}. Row three names neither, so both rooted statuses lose one stack each.
  const std::vector<Case> cases = {
      {"every caster's", -1, false, -1, true, {1, 1, 0}, {0, 0, 0}, nullptr},
      {"the caster's own", NodeRig::CASTER_PROVIDER, false, -1, true, {1, 0, 0}, {0, 0, 0}, nullptr},
      {"one stack each", -1, true, -1, true, {0, 0, 0}, {1, 1, 0}, nullptr},
      {"the formula's stacks of the caster's", NodeRig::CASTER_PROVIDER, true, kTwo, true, {0, 0, 0}, {2, 0, 0},
       nullptr},
      {"no stacks", -1, true, kZero, true, {0, 0, 0}, {0, 0, 0}, nullptr},
      {"a negative count", -1, true, kMinusOne, false, {0, 0, 0}, {0, 0, 0}, "Decrease stack count is negative"},
      {"a failing formula", -1, true, kFails, false, {0, 0, 0}, {0, 0, 0}, "Formula failed"},
      {"a missing caster", 99, false, -1, false, {0, 0, 0}, {0, 0, 0}, "Wrong usage target provider 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeRig rig(FORMULAS);
    DispellSData record;
    record.StatusParams = std::make_unique<StatusCheckParamsData>();
    record.StatusParams->Tags = ROOT_TAG;
    record.FromCasterId = c.fromCaster;
    record.DecreaseStacks = c.decrease;
    // Left at its default when the row names no formula; the "one stack each" row relies on that
    // default meaning a single stack.
    if (c.formula >= 0) record.DecreaseStacksFunctionId = CompiledFunctionId(c.formula);
    record.Signal = "dispelled";
    const AlgorithmID row = rig.Add(89, record);
    RegisterImpactKinds();
    rig.Begin();
    std::vector<std::unique_ptr<TestStatusControl>> statuses;
    // The first two share a tag but not a caster, the first and third a caster but not a tag, so a
    // filter that ignored either would show up in the counts.
    statuses.push_back(std::make_unique<TestStatusControl>(rig.Caster->Id(), rig.Caster->Role(), 1, ROOT_TAG));
    statuses.push_back(std::make_unique<TestStatusControl>(EntityId(9), rig.Caster->Role(), 2, ROOT_TAG));
    statuses.push_back(std::make_unique<TestStatusControl>(rig.Caster->Id(), rig.Caster->Role(), 3, STUN_TAG));
    for (auto& status : statuses) status->Attach(rig.TargetSet);
    // Unaffectable units are dispelled too.
    rig.SetUnaffectable(rig.Target, true);

    // Opened after the setup, so the expected text has to come from building or applying the node.
    Testing::LogCapture log;
    auto* node = rig.Build<Dispell>(row);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Apply(rig.Now()), c.result);
    for (size_t i = 0; i < statuses.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(statuses[i]->Cancels, c.cancels[i]);
      EXPECT_EQ(statuses[i]->Decreased, c.decreased[i]);
      // Thinned statuses must hear nothing: in the "one stack each" row the signal list stays
      // empty although Decreased is 1.
      const std::vector<std::string> signals =
          c.cancels[i] != 0 ? std::vector<std::string>{"dispelled"} : std::vector<std::string>{};
      EXPECT_EQ(statuses[i]->Signals, signals) << "a cancelled status hears the signal first";
    }
    if (c.logged != nullptr) {
      EXPECT_TRUE(Logged(log, c.logged));
    }
    // The statuses vector is declared after the rig and so destroyed before it. Those not
    // cancelled are taken out of the set here, so that the set does not outlive statuses it still
    // holds.
    for (auto& status : statuses) {
      if (status->Cancels == 0) rig.TargetSet->RemoveStatus(status->GetStatusId(), status->AffectorRole());
    }
  }
}

TEST(DispelImpacts, ATerminateEndsItsTargetAndCreditsTheAffectorOnce) {
  NodeRig rig;
  TerminateSData record;
  record.DeathAnimationId = 0;
  record.Signal = "ended";
  const AlgorithmID row = rig.Add(95, record);
  RegisterImpactKinds();
  rig.Begin();
  // Counts the events still readable for this target and affector. Nothing clears the manager
  // during the test, so a second kill would raise the count to 2.
  auto killsOf = [&](EntityId target) {
    int32_t count = 0;
    for (auto* evt : rig.Rig.World->EventManager().Events<Shared::Battle::Trusted::Events::KillingEvent>()) {
      if (evt->TargetId() == target && evt->AffectorId() == rig.Caster->Id()) ++count;
    }
    return count;
  };
  rig.SetUnaffectable(rig.Target, true);
  auto* node = rig.Build<Terminate>(row);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->Apply(rig.Now()));
  EXPECT_FALSE(rig.Target->IsAlive()) << "unaffectable units are ended too";
  EXPECT_EQ(rig.Target->Terminations, 1);
  EXPECT_EQ(rig.Target->LastDeathAnim, 3) << "death animation 0 plays the default";
  EXPECT_EQ(killsOf(rig.Target->Id()), 1);
  // As its holder does after each application.
  node->ClearLogic();

  // A unit already dead is not killed again.
  EXPECT_TRUE(node->Apply(rig.Now()));
  node->ClearLogic();
  // The second Apply also returned true, so success alone does not mean a kill; the count is still
  // the one event from the first application.
  EXPECT_EQ(killsOf(rig.Target->Id()), 1);
}

}  // namespace
