/*
 * Runs whole battles in one process and checks that the client's world agrees with the trusted
 * one. In the shared set-up one battle object advances both sides, and a visual tick after each
 * tick brings the client up to date before the states are compared. In the separate set-up a
 * client and a trusted logic are joined by a memory transport, and trusted states are stored by
 * server time so that the client's delayed view can be matched to the tick it came from. The long
 * runs also replay the listener's recorded lines to check the order in which units and their
 * visual objects come and go.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "battle/common/messages/EntitiesUpdateApply.h"
#include "core/TypeName.h"
#include "serializer/binary/DataWriter.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "client/battle/world/SyncClient.h"
#include "testing/LogCapture.h"
#include "testing/battle/RecordingBattleListener.h"
#include "testing/battle/TestWorld.h"

using namespace ClientBattleTests;
using Client::Battle::Untrusted::IUnitImpl;
using Shared::DeltaTime;

namespace {

// Splits on any run of white space, so no word is empty and a blank line gives an empty list,
// which the caller skips before it reads words[0].
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Every unit added once, removed at most once, and each removal preceded by
// the removal of the unit's visual objects still shown.
std::vector<std::string> CheckUnitLifecycles(const std::vector<std::string>& lines) {
  std::vector<std::string> faults;
  // Reading a missing key creates it with 0, so a unit not seen before counts as never added and
  // never removed.
  std::map<std::string, int32_t> added, removed;
  std::map<std::string, std::set<std::string>> shown;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = Split(line);
    if (words.empty()) continue;
    // The unit must be the second word of a line and the visual object the third. A unit that is
    // added, removed and added again gives two faults here, one for the count and one for the
    // order.
    if (words[0] == "AddUnit") {
      if (++added[words[1]] > 1) faults.push_back("unit " + words[1] + " added twice");
      if (removed[words[1]] > 0) faults.push_back("unit " + words[1] + " added after its removal");
    } else if (words[0] == "AddVisualObject") {
      shown[words[1]].insert(words[2]);
    } else if (words[0] == "RemoveVisualObject") {
      shown[words[1]].erase(words[2]);
    } else if (words[0] == "RemoveUnit") {
      if (added[words[1]] == 0) faults.push_back("unit " + words[1] + " removed, never added");
      if (++removed[words[1]] > 1) faults.push_back("unit " + words[1] + " removed twice");
      if (!shown[words[1]].empty()) faults.push_back("unit " + words[1] + " removed with its visual objects shown");
    }
  }
  // Units still present at the end are no fault here. The shared-world test catches those by
  // comparing the numbers of added and removed units after Destroy.
  return faults;
}

// Each component's full state, in slot order.
std::vector<std::vector<uint8_t>> ComponentStates(Common::UnitData& unit) {
  std::vector<std::vector<uint8_t>> states;
  Common::ChangeableComponentManager& components = unit.ChangeableComponents();
  for (int32_t c = 0; c < components.ComponentsCount(); ++c) {
    Common::IChangeableComponent* component = components.GetComponentById(Common::ComponentId(c));
    if (component == nullptr || component->LockSerialization()) {
      // A missing or locked component leaves an empty entry instead of being skipped, so an index
      // in the result is still the component id. The comparison in the separate-world test relies
      // on this.
      states.emplace_back();
      continue;
    }
    // A new writer for each component keeps the bytes apart, so a difference can be traced to one
    // component.
    Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
    component->ReadWriteFull(writer);
    states.push_back(writer.ToArray());
  }
  return states;
}

// The trusted state as a client reads it: through a client unit's
// components (a rotation's wire form is normalized, a trusted one need not
// be), component by component.
std::vector<std::vector<uint8_t>> AsClientReads(const std::vector<uint8_t>& trusted, IUnitImpl& like,
                                                const Shared::Battle::IWorld& clientWorld) {
  // The scratch unit copies role, class, description and skin from the client's unit, so that it
  // is built with the same kind of components as the one it will be compared with.
  Common::UnitDataStatic* record =
      Common::UnitDataStatic::Construct(like.Role(), like.ClassType(), like.DescriptionId(), like.SkinId());
  auto* scratch = new Common::UnitData(like.Id(), *record, clientWorld, Common::EmptyWrappersFactory::Instance());
  record->Release();
  std::vector<std::vector<uint8_t>> read;
  Shared::ByteArray* block = Shared::ByteArray::Allocate(trusted, 0, int32_t(trusted.size()));
  // If the block cannot be read, the result stays empty. The caller then sees a different number
  // of components and reports that, so a failed read does not pass as a match.
  if (Common::EntitiesUpdateApply::ReadFullState(scratch->ChangeableComponents(), block)) read = ComponentStates(*scratch);
  block->Release();
  scratch->Release();
  return read;
}

}  // namespace

TEST(InProcessBattle, TheSampleMissionSharedWorldMirrorsEveryTrustedUnit) {
  Testing::LogCapture log;
  SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded()) << (rig.Content.Errors.empty() ? "no content" : rig.Content.Errors[0]);
  Testing::Battle::RecordingBattleListener listener;
  std::unique_ptr<Mixed::AsyncBattle> battle = rig.BuildShared(listener);
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(listener.Count("ConnectToBattle"), 1);
  Client::Battle::Untrusted::UntrustedLogic& world = battle->ClientWorld();
  EXPECT_TRUE(world.IsSharedTransport());
  EXPECT_EQ(world.MaxPredictionLength(), DeltaTime(0));
  int32_t applied = 0;
  world.InterpolatorProvider().SubscribeChunkApplied([&applied] { ++applied; });

  int32_t ticks = 0;
  int32_t mismatches = 0;
  int64_t compared = 0;
  // The limit of 6000 ticks stops a battle that never ends from hanging the test. The check on
  // IsFinished after the loop then fails and prints the tick count.
  for (; ticks < 6000 && !battle->IsFinished(); ++ticks) {
    battle->Tick(DeltaTime(SampleBattleRig::TICK_MS));
    // One void chunk per tick: only the newest has data.
    ASSERT_EQ(world.Applier().ActiveChunkId(), ticks + 1);
    battle->VisualTick(DeltaTime(SampleBattleRig::TICK_MS));
    const auto trusted = battle->TrustedWorld().UnitRepository().All();
    // The loop below walks the trusted units, so a unit that exists on the client alone would
    // escape it. Comparing the counts catches that case.
    if (world.UnitRepository().Count() != int32_t(trusted.size())) ++mismatches;
    for (Shared::Battle::Trusted::IUnitImpl* unit : trusted) {
      IUnitImpl* client = world.FindUnitImpl(unit->Id());
      if (client == nullptr) {
        ++mismatches;
        continue;
      }
      auto* data = dynamic_cast<Common::UnitData*>(unit->Data());
      ASSERT_NE(data, nullptr);
      if (Testing::Battle::FullState(*data) != Testing::Battle::FullState(*client->BaseUnit())) ++mismatches;
      ++compared;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Guards against an empty success: with few or no units compared, zero mismatches would prove
  // nothing.
  EXPECT_GT(compared, 1000);
  // The tick that ends the battle is counted in ticks, but its visual tick applies nothing. That
  // is why one chunk fewer is expected below: a battle of 100 ticks applies 99.
  EXPECT_TRUE(battle->IsFinished()) << "after " << ticks << " ticks";
  // Each visual tick applied the newest void chunk once.
  EXPECT_EQ(applied, battle->IsFinished() ? ticks - 1 : ticks);
  EXPECT_GT(listener.Count("AddUnit"), 3);
  EXPECT_GT(listener.Count("RemoveUnit"), 0);
  EXPECT_GT(listener.Count("RefreshHealth"), 0);
  EXPECT_GT(listener.Count("RefreshPosition"), 0);
  EXPECT_EQ(listener.Count("UpdateUserInputHandler"), 0);  // heroes stay bots
  EXPECT_EQ(CheckUnitLifecycles(listener.Lines), std::vector<std::string>{});
  // A finished battle's clock and visual tick stand still.
  const Shared::Time end = battle->Time();
  const auto endTick = world.TickId();
  battle->Tick(DeltaTime(SampleBattleRig::TICK_MS));
  battle->VisualTick(DeltaTime(SampleBattleRig::TICK_MS));
  EXPECT_EQ(battle->Time(), end);
  EXPECT_EQ(world.TickId(), endTick);
  // Destroy removes the units still in the world, so the lines are checked again afterwards, and
  // by then every added unit must have been removed.
  battle->Destroy();
  EXPECT_EQ(CheckUnitLifecycles(listener.Lines), std::vector<std::string>{});
  EXPECT_EQ(listener.Count("AddUnit"), listener.Count("RemoveUnit"));
}

TEST(InProcessBattle, ThreeTicksWithoutAVisualTickApplyOneChunk) {
  Testing::LogCapture log;
  SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded());
  Testing::Battle::RecordingBattleListener listener;
  std::unique_ptr<Mixed::AsyncBattle> battle = rig.BuildShared(listener);
  Client::Battle::Untrusted::UntrustedLogic& world = battle->ClientWorld();
  int32_t applied = 0;
  world.InterpolatorProvider().SubscribeChunkApplied([&applied] { ++applied; });
  for (int32_t i = 0; i < 3; ++i) battle->Tick(DeltaTime(50));
  EXPECT_EQ(world.Chunks().PendingCount(), 3);
  // A single visual tick covers all three pending chunks. Just the newest is applied, the one from
  // 100 to 150 ms, and none is left in the chain behind it.
  battle->VisualTick(DeltaTime(150));
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(world.Chunks().CurrentChunkTimeSpan(), Shared::TimeSpan(Shared::Time(100), Shared::Time(150)));
  EXPECT_EQ(world.Chunks().PersistentChain().Count(), 0);
}

TEST(InProcessBattle, SeparateWorldAppliesEachTrustedTickAsItsChunk) {
  Testing::LogCapture log;
  SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded());
  Mixed::MemoryTransport transport(rig.Role);
  std::unique_ptr<SampleBattleRig::TrustedSide> trusted = rig.BuildTrusted(transport);
  ASSERT_NE(trusted, nullptr);
  Testing::Battle::RecordingBattleListener listener;
  std::unique_ptr<Client::Battle::Untrusted::SyncClient> client = rig.BuildClient(listener, transport);
  Client::Battle::Untrusted::UntrustedLogic& world = client->World();
  EXPECT_FALSE(world.IsSharedTransport());
  EXPECT_EQ(world.BattleMode(), Common::BattleMode::SyncPVP);

  // The trusted units' states by the server time of the tick that made them.
  std::map<int32_t, std::map<int32_t, std::vector<uint8_t>>> trustedStates;
  int32_t applied = 0;
  int32_t compared = 0;
  std::vector<std::string> faults;
  // Called for each applied chunk. An unknown server time is stored as a fault and not asserted
  // here, so the run goes on and all faults are printed together at the end.
  world.InterpolatorProvider().SubscribeChunkApplied([&] {
    ++applied;
    if (trustedStates.count(world.ServerTime().MilliSeconds()) == 0) {
      faults.push_back("a chunk at " + std::to_string(world.ServerTime().MilliSeconds()) + " that no tick made");
    }
  });
  // After a visual tick the client holds the state of the newest trusted
  // tick it applied (units without an update in it have closed their chunk).
  auto compare = [&] {
    const int32_t at = world.ServerTime().MilliSeconds();
    const auto found = trustedStates.find(at);
    // Without a trusted state for this time there is nothing to compare. A chunk that was applied
    // with an unknown time has already been reported by the callback above.
    if (found == trustedStates.end()) return;
    std::set<int32_t> seen;
    for (IUnitImpl* unit : world.UnitRepository().All()) {
      const int32_t id = unit->Id().SerializeTo();
      seen.insert(id);
      const auto state = found->second.find(id);
      if (state == found->second.end()) {
        faults.push_back("unit " + std::to_string(id) + " kept after it left, at " + std::to_string(at));
        continue;
      }
      ++compared;
      // The client's own state is written out in the same way as the trusted one after its passage
      // through client components, so equal states give equal bytes.
      const std::vector<std::vector<uint8_t>> mine = ComponentStates(*unit->BaseUnit());
      const std::vector<std::vector<uint8_t>> theirs = AsClientReads(state->second, *unit, world);
      if (mine.size() != theirs.size()) {
        faults.push_back("unit " + std::to_string(id) + " has another component set at " + std::to_string(at));
        continue;
      }
      // The timers of a unit that is no hero never travel as events: only
      // the state at creation carries them.
      const bool timersTravel = unit->ClassType().Matches(Common::UnitClassType::Hero, false);
      for (size_t c = 0; c < mine.size(); ++c) {
        Common::IChangeableComponent* component =
            unit->BaseUnit()->ChangeableComponents().GetComponentById(Common::ComponentId(int32_t(c)));
        if (!timersTravel && dynamic_cast<Common::UnitParamSetComponent*>(component) != nullptr) continue;
        if (mine[c] != theirs[c]) {
          faults.push_back("unit " + std::to_string(id) + " component " + std::to_string(c) + " differs at " +
                           std::to_string(at));
        }
      }
    }
    // The loop above starts from the client's units, so this second pass is needed to find trusted
    // units that the client lacks.
    for (const auto& [id, state] : found->second) {
      if (seen.count(id) == 0) faults.push_back("unit " + std::to_string(id) + " missing at " + std::to_string(at));
    }
  };

  for (int32_t tick = 0; tick < 400 && !client->IsFinished(); ++tick) {
    client->Tick(DeltaTime(50));
    trusted->Logic->Tick(DeltaTime(50));
    // The states have to be stored before the visual tick below, because that tick applies chunks
    // and the callback looks up their time in this map. The key is the trusted time after the
    // tick.
    auto& states = trustedStates[trusted->Logic->Time().MilliSeconds()];
    for (Shared::Battle::Trusted::IUnitImpl* unit : trusted->World->UnitRepository().All()) {
      if (auto* data = dynamic_cast<Common::UnitData*>(unit->Data())) {
        states[unit->Id().SerializeTo()] = Testing::Battle::FullState(*data);
      }
    }
    client->VisualTick(DeltaTime(50));
    compare();
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
  // The client's view trails the trusted side, so not every one of up to 400 ticks needs to have
  // been applied when the loop ends.
  EXPECT_GT(applied, 300);
  EXPECT_GT(compared, 1000);
  EXPECT_GT(listener.Count("AddUnit"), 3);
  // The buffered view time trails the trusted data by its target.
  EXPECT_LE(world.Chunks().Cursor(), world.VisualTime());
  // The client goes first and the trusted side after it. The transport that joins them was
  // declared before both and so outlives them.
  client->Destroy();
  trusted.reset();
  EXPECT_EQ(CheckUnitLifecycles(listener.Lines), std::vector<std::string>{});
}
