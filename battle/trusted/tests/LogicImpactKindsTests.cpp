// The logic impact kinds on a unit of the trusted world: the entries each
// pushes, in order; their wire forms against bytes written by hand, read
// back and re-linked in another world; polymorphs, termination and spawn
// protection; the damage and heal modifiers and shields on real combat
// components.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/tests/ImpactNodeRig.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using TrustedTest::Logged;


using ImpactNodeTest::RecordingParams;

// One unit with a real logic set and recorded restrictions. The default id 34 is the one that
// appears in the expected texts and bytes below.
struct KindsFixture {
  TrustedWorldRig Rig;
  TrustedTestUnit* Unit = nullptr;
  LogicSet* Set = nullptr;
  RecordingParams Params;

  explicit KindsFixture(EntityId id = EntityId(34)) {
    Unit = Rig.Spawn(id, PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(1, 1));
    Set = LogicSet::Construct(Unit, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    Unit->LogicSetStandIn = Set;
    Unit->ParamsStandIn = &Params;
  }
  ~KindsFixture() {
    Set->RemoveAllImpacts();
    Unit->LogicSetStandIn = nullptr;
    Unit->ParamsStandIn = nullptr;
    Set->Release();
  }
};

// Differs from the unit's id 34, so an entry shows which of the two an impact passes on. Death and
// revive take no caster and pass 34.
const EntityId kCaster(9);
// Not zero, so that an end time (1000 + 1500 = 2500) can't be mistaken for a duration.
const Time kAt(1000);
// The largest 32-bit signed value, which is how an endless end time prints.
const std::string INF = "2147483647";

TEST(LogicImpactKinds, EachKindPushesItsEntriesInOrder) {
  KindsFixture f;
  struct Case {
    const char* name;
    // A factory rather than an impact, so that nothing is constructed until its own turn in the
    // loop.
    std::function<LogicImpact*(ITrustedUnit*)> make;
    std::vector<std::string> entries;
  };
  // Declared outside the table because its entry passes a raw pointer, which has to stay valid
  // until the loop is done.
  auto restrictions = std::make_shared<InitRestrictions>();
  restrictions->SetNoSelfMove(true);
  // This flag stands for two entries in the expected row, "attack" as well as "cast", so three
  // flags give four calls.
  restrictions->SetNoCast(true);
  restrictions->SetUnaffectable(true);
  // Timed kinds expect 1000 plus their duration. Hide, stasis and spawn protection expect 0
  // instead, although hide and stasis are given 1500. Death is given no duration and expects the
  // endless time. A custom animation of 0 pushes nothing at all. The order within a row matters,
  // as whole lists are compared.
  const std::vector<Case> cases = {
      {"stun", [](ITrustedUnit* u) { return TotalRestrictionImpact::Construct(ImpactType::Stun, kCaster, u, kAt, DeltaTime(1500), 4, false, nullptr); },
       {"anim 9 4 0", "selfmove 2500", "selfrotate", "cast 9 2500", "attack 9 2500"}},
      {"root", [](ITrustedUnit* u) { return RootImpact::Construct(kCaster, u, kAt, DeltaTime(1500), nullptr); },
       {"selfmove 2500", "selfrotate", "forcemove"}},
      {"silence", [](ITrustedUnit* u) { return SilenceImpact::Construct(kCaster, u, kAt, DeltaTime(1500), nullptr); },
       {"cast 9 2500", "silence"}},
      {"disarm", [](ITrustedUnit* u) { return DisarmImpact::Construct(kCaster, u, kAt, DeltaTime(1500), nullptr); },
       {"attack 9 2500", "disarm"}},
      {"hide", [](ITrustedUnit* u) { return HideImpact::Construct(kCaster, u, kAt, DeltaTime(1500), nullptr); },
       {"selfmove 0", "selfrotate", "cast 9 0", "attack 9 0", "hide", "affects", "targeting"}},
      {"stasis", [](ITrustedUnit* u) { return StasisImpact::Construct(kCaster, u, kAt, DeltaTime(1500), nullptr); },
       {"selfmove 0", "selfrotate", "cast 9 0", "attack 9 0", "freeze", "affects", "targeting"}},
      {"spawn protection",
       [](ITrustedUnit* u) { return SpawnProtectionImpact::Construct(kCaster, u, kAt, DeltaTime::Infinity(), nullptr); },
       {"selfmove 0", "selfrotate", "cast 9 0", "attack 9 0", "hide", "affects", "targeting", "takedamage"}},
      {"death", [](ITrustedUnit* u) { return DeathImpact::Construct(dynamic_cast<IUnitImpl*>(u), 7, false, nullptr); },
       {"anim 34 7 0", "selfmove " + INF, "selfrotate", "forcemove", "cast 34 " + INF, "attack 34 " + INF,
        "affects"}},
      {"revive",
       [](ITrustedUnit* u) { return ReviveImpact::Construct(dynamic_cast<IUnitImpl*>(u), kAt, DeltaTime(3000), nullptr); },
       {"anim 34 6 0", "selfmove 4000", "selfrotate", "forcemove", "cast 34 4000", "attack 34 4000", "takedamage",
        "targeting", "control", "affects"}},
      {"knock-up",
       [](ITrustedUnit* u) { return KnockImpact::Construct(ImpactType::Knockup, kCaster, u, kAt, DeltaTime(500), nullptr); },
       {"selfmove 1500", "selfrotate", "forcemove", "cast 9 1500", "attack 9 1500", "sky 1500 1"}},
      {"jump", [](ITrustedUnit* u) { return JumpImpact::Construct(kCaster, u, kAt, DeltaTime(500), 2, nullptr); },
       {"anim 9 2 0", "selfmove 1500", "selfrotate", "forcemove", "cast 9 1500", "attack 9 1500", "sky 1500 0"}},
      {"dash",
       [](ITrustedUnit* u) {
         // The dash passes 0 where the jump above passes 2, and its row has no "anim" entry.
         return ForceMovementImpact::Construct(ImpactType::DashPushPull, kCaster, u, kAt, DeltaTime(500), 0, nullptr);
       },
       {"selfmove 1500", "selfrotate", "forcemove", "cast 9 1500", "attack 9 1500"}},
      {"invisibility", [](ITrustedUnit* u) { return InvisibilityImpact::Construct(kCaster, u, nullptr); }, {"hide"}},
      {"invulnerability", [](ITrustedUnit* u) { return InvulnerabilityImpact::Construct(kCaster, u, nullptr); },
       {"takedamage"}},
      {"unaffectable", [](ITrustedUnit* u) { return UnaffectableImpact::Construct(kCaster, u, nullptr); }, {"affects"}},
      {"uncontrollable", [](ITrustedUnit* u) { return UncontrollableImpact::Construct(kCaster, u, nullptr); },
       {"control"}},
      {"untargetable", [](ITrustedUnit* u) { return UntargetableImpact::Construct(kCaster, u, nullptr); },
       {"targeting"}},
      {"custom anim", [](ITrustedUnit* u) { return CustomAnimImpact::Construct(kCaster, u, 5, true, nullptr); },
       {"anim 9 5 1"}},
      {"no anim", [](ITrustedUnit* u) { return CustomAnimImpact::Construct(kCaster, u, 0, true, nullptr); }, {}},
      {"simple cast",
       [](ITrustedUnit* u) { return AbilityCast::Construct(kCaster, u, kAt, DeltaTime(800), false, true, true, nullptr); },
       {"casting 1 1800", "selfmove 1800", "selfrotate", "casting 0 0"}},
      {"free channel",
       [](ITrustedUnit* u) { return AbilityCast::Construct(kCaster, u, kAt, DeltaTime(800), true, true, true, nullptr); },
       {"casting 2 1800", "casting 0 0"}},
      {"catch lethal damage", [](ITrustedUnit* u) { return CatchLethalDamageImpact::Construct(kCaster, u, nullptr); },
       {"catch"}},
      {"initial restrictions",
       [&](ITrustedUnit* u) {
         // With these restrictions four entries are expected; the next case passes null instead
         // and expects an impact that is admitted but pushes nothing.
         return InitRestrictionsImpact::Construct(kCaster, u, restrictions.get(), kAt, DeltaTime(500), nullptr);
       },
       {"selfmove 1500", "attack 9 1500", "cast 9 1500", "affects"}},
      {"no restrictions",
       [](ITrustedUnit* u) { return InitRestrictionsImpact::Construct(kCaster, u, nullptr, kAt, DeltaTime(500), nullptr); },
       {}},
  };
  // All cases share one unit. Each impact is removed before the next is applied, so none can be
  // refused because of an earlier one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Params.Calls.clear();
    // The set takes the impact over, so the test has nothing to release. A refusal would come back
    // as an invalid id.
    const ID<LogicImpact> id = f.Set->TryApplyImpact(c.make(f.Unit));
    ASSERT_TRUE(id.IsValid());
    EXPECT_TRUE(f.Set->RemoveImpact(id));
    // Compared after the removal, so the list covers calls made on leaving as well as on applying.
    EXPECT_EQ(f.Params.Calls, c.entries);
  }
}

// --- wire forms --------------------------------------------------------------------------------

std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words, std::initializer_list<uint8_t> tail = {}) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) {
    // Lowest byte first: 2500 is 0x09C4 and becomes C4 09 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
  }
  // Single bytes can come just after the words; a form with words after them is put together with
  // Cat.
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Takes the first part by value and extends that copy, so calls can be nested.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each form is compared with bytes written by hand and not merely with its own reading, because a
// mistake made alike in writing and reading would survive a round trip.
TEST(LogicImpactKinds, ReplicatedFormsMatchTheirBytesAndReadBack) {
  KindsFixture f;
  // Knows the nested models by index. In the bytes below an index takes two bytes, and FF FF
  // stands for null.
  auto factory = P2PSyncModels::ConstructModelFactory();
  auto polymorph = std::make_shared<PolymorphSData>();
  // Two different bytes, so a swapped order would show: it must be written as 02 01.
  polymorph->UnitDescriptionID = 0x0102;
  polymorph->StartAnimationID = 3;
  polymorph->DeathAnimationID = 4;
  polymorph->LockUseAbilities = true;
  auto restrictions = std::make_shared<InitRestrictions>();
  // Gives the words 0x81 and 500. The end time of that case, 100 + 400, is 500 as well, which is
  // why 500 appears twice in its row.
  restrictions->Init(0x81, DeltaTime(500));
  const EntityId caster(12);
  struct Case {
    const char* name;
    std::function<LogicImpact*()> make;
    // Gives an object straight from the pool, with neither caster nor target set, as a receiver
    // has before reading.
    std::function<LogicImpact*()> blank;
    std::vector<uint8_t> bytes;
  };
  auto* u = f.Unit;
  // A form starts with caster, target and type as words; root is spelled out byte by byte, so it
  // doesn't lean on the Bytes helper. Times travel as end times: 1000 + 800 gives 1800 for the
  // channel, while spawn protection writes 0 despite its duration of 9. Floats appear as their bit
  // patterns, 0x43160000 being 150. The modifiers built with -40 and -25 write 0x42200000 and
  // 0x41C80000, which are plus 40 and plus 25.
  const std::vector<Case> cases = {
      {"root", [&] { return RootImpact::Construct(caster, u, Time(1000), DeltaTime(1500), nullptr); },
       [] { return Shared::ObjectPool<RootImpact>::Allocate(); },
       {0x0C, 0, 0, 0, 0x22, 0, 0, 0, 0x07, 0, 0, 0, 0xC4, 0x09, 0, 0}},
      {"stun",
       [&] { return TotalRestrictionImpact::Construct(ImpactType::Stun, caster, u, Time(1000), DeltaTime(1500), 4, false, nullptr); },
       [] { return Shared::ObjectPool<TotalRestrictionImpact>::Allocate(); },
       Cat(Bytes({12, 34, 8}, {4, 0}), Bytes({2500}, {0}))},
      {"silence", [&] { return SilenceImpact::Construct(caster, u, Time(0), DeltaTime(250), nullptr); },
       [] { return Shared::ObjectPool<SilenceImpact>::Allocate(); }, Bytes({12, 34, 9, 250})},
      {"spawn protection", [&] { return SpawnProtectionImpact::Construct(caster, u, Time(0), DeltaTime(9), nullptr); },
       [] { return Shared::ObjectPool<SpawnProtectionImpact>::Allocate(); },
       Cat(Bytes({12, 34, 40}, {0, 0}), Bytes({0}, {0, 0}))},
      {"channel", [&] { return AbilityCast::Construct(caster, u, Time(1000), DeltaTime(800), true, true, false, nullptr); },
       [] { return Shared::ObjectPool<AbilityCast>::Allocate(); }, Bytes({12, 34, 33, 1800}, {2, 1, 0})},
      {"invisibility", [&] { return InvisibilityImpact::Construct(caster, u, nullptr); },
       [] { return Shared::ObjectPool<InvisibilityImpact>::Allocate(); }, Bytes({12, 34, 24})},
      {"initial restrictions",
       [&] { return InitRestrictionsImpact::Construct(caster, u, restrictions.get(), Time(100), DeltaTime(400), nullptr); },
       [] { return Shared::ObjectPool<InitRestrictionsImpact>::Allocate(); },
       // The restrictions behind their model index (31), then the till time.
       Cat(Bytes({12, 34, 39}, {31, 0}), Bytes({0x81, 500, 500}))},
      {"polymorph",
       [&] { return PolymorphImpact::Construct(f.Rig.World.get(), caster, u, polymorph, Time(0), DeltaTime(700), nullptr); },
       [] { return Shared::ObjectPool<PolymorphImpact>::Allocate(); },
       // No restrictions in the data: an empty one; then the data (index 32)
       // whose own restrictions are absent (the null index).
       Cat(Cat(Bytes({12, 34, 15}, {31, 0}), Bytes({0, 0, 700}, {32, 0, 0x02, 0x01, 3, 4, 1})), {0xFF, 0xFF})},
      {"shield", [&] { return ShieldImpact::Construct(caster, u, 150.0f, nullptr); },
       [] { return Shared::ObjectPool<ShieldImpact>::Allocate(); }, Bytes({12, 34, 28, 0x43160000})},
      {"heal reduce", [&] { return HealReduceImpact::Construct(caster, u, -40.0f, false, nullptr); },
       [] { return Shared::ObjectPool<HealReduceImpact>::Allocate(); },
       Cat(Bytes({12, 34, 20}, {0}), Bytes({0x42200000}))},
      {"rpg", [&] { return RpgParameterModifierImpact::Construct(caster, u, RpgParameter::Armor, 0.5f, true, nullptr); },
       [] { return Shared::ObjectPool<RpgParameterModifierImpact>::Allocate(); },
       Cat(Bytes({12, 34, 21, 0x3F000000}, {1}), Bytes({1}))},
      {"damage amplify",
       [&] {
         // Built without conditions. The algorithm id closes the form as the words 49 and 3.
         return DamageAmplifyImpact::Construct(caster, u, AlgorithmID(49, 3), InfluenceType::Outgoing, nullptr, -25.0f,
                                               true, nullptr);
       },
       [] { return Shared::ObjectPool<DamageAmplifyImpact>::Allocate(); },
       Cat(Bytes({12, 34, 17, 1}, {1}), Bytes({0x41C80000, 49, 3}))},
      {"catch lethal damage", [&] { return CatchLethalDamageImpact::Construct(caster, u, nullptr); },
       [] { return Shared::ObjectPool<CatchLethalDamageImpact>::Allocate(); }, Bytes({12, 34, 16})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogicImpact* sent = c.make();
    // A new writer for each case, so its array holds this impact alone.
    Serializer::DataWriter writer(*factory);
    ASSERT_TRUE(sent->Serialize(writer));
    EXPECT_EQ(writer.ToArray(), c.bytes);
    LogicImpact* got = c.blank();
    Serializer::DataReader reader(*factory, nullptr);
    // Reads the handwritten bytes, not the writer's output, so reading is checked even where
    // writing has failed its comparison.
    reader.Reader.Reset(c.bytes, 0, int32_t(c.bytes.size()));
    ASSERT_TRUE(got->Serialize(reader));
    // A field that the reader forgot would leave bytes behind here.
    EXPECT_TRUE(reader.IsEndOfBuffer());
    EXPECT_EQ(got->CasterId(), caster);
    // The id is known from the bytes alone; no world has been asked for the unit yet.
    EXPECT_EQ(got->TargetId(), EntityId(34));
    EXPECT_EQ(got->Type(), sent->Type());
    // Writing the received object again covers the fields that have no check of their own here,
    // such as end times and flags.
    Serializer::DataWriter again(*factory);
    ASSERT_TRUE(got->Serialize(again));
    EXPECT_EQ(again.ToArray(), c.bytes) << "what reads whole writes back the same";
    // The built impact is needed up to here for the type comparison.
    sent->Terminate();
    // Read but never admitted: it only goes back to its pool.
    got->Release();
  }
}

// Follows one impact from the sender's world over its bytes into the receiver's, then tries
// another whose target doesn't exist there.
TEST(LogicImpactKinds, AReceivedLogicImpactIsReLinkedInTheOtherWorldAndAdmitted) {
  KindsFixture sender;
  // Both worlds have a unit with id 34, so the same target id leads to a different object in each.
  KindsFixture receiver;
  LogicImpact* built = RootImpact::Construct(EntityId(12), sender.Unit, Time(1000), DeltaTime(1500), nullptr);
  EXPECT_FALSE(built->ConstructPostDeserialize(*receiver.Rig.World)) << "one built here is not re-linked";
  auto factory = P2PSyncModels::ConstructModelFactory();
  Serializer::DataWriter writer(*factory);
  ASSERT_TRUE(built->Serialize(writer));
  // The bytes are already in the writer, so the sender's impact can end before the receiver's
  // exists.
  built->Terminate();
  const std::vector<uint8_t> bytes = writer.ToArray();

  auto* got = Shared::ObjectPool<RootImpact>::Allocate();
  Serializer::DataReader reader(*factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  ASSERT_TRUE(got->Serialize(reader));
  // The id comes from the caller here, whereas TryApplyImpact returns one of the set's choosing.
  ASSERT_TRUE(receiver.Set->TryAddImpact(ID<LogicImpact>(7), got)) << "the set re-links it on admission";
  // Compares pointers, since the id alone would be equal for the sender's unit.
  EXPECT_EQ(got->Target(), static_cast<ITrustedUnit*>(receiver.Unit));
  // The received end time is used as it came: 2500, not counted anew from the receiver's clock.
  EXPECT_EQ(receiver.Params.Calls, (std::vector<std::string>{"selfmove 2500", "selfrotate", "forcemove"}));

  // Its unit gone, a received one is refused.
  auto* orphan = Shared::ObjectPool<SilenceImpact>::Allocate();
  // Caster 12, target 99, the silence type 9 and the end time 5. The receiver's world has just
  // unit 34, so 99 finds nothing.
  std::vector<uint8_t> other = Bytes({12, 99, 9, 5});
  Serializer::DataReader otherReader(*factory, nullptr);
  otherReader.Reader.Reset(other, 0, int32_t(other.size()));
  ASSERT_TRUE(orphan->Serialize(otherReader));
  // Starts capturing before the call whose message is checked.
  Testing::LogCapture log;
  EXPECT_FALSE(receiver.Set->TryAddImpact(ID<LogicImpact>(9), orphan));
  EXPECT_TRUE(Logged(log, "impact.Target is null! (probable ConstructPostDeserialize fail, unit destroyed)"));
}

// Shows where a received modifier gets its conditions by making the sender's own disagree with the
// record: physical on one side, magical on the other.
TEST(LogicImpactKinds, AReceivedDamageModifierTakesItsConditionsFromTheStaticData) {
  // Record 49 of the data: an amplify of magical damage only.
  Testing::Trusted::AlgorithmData data;
  Shared::Battle::Common::DamageModifySData record;
  record.ModifyParams = std::make_unique<DamageModifyParams>();
  record.ModifyParams->DamageMode = ChangeHPMode::Magical;
  record.ModifyParams->Chance = 1.0f;
  const AlgorithmID magicalOnly = data.Add(49, record);
  // Installed before the worlds are created and before any modifier is received, because the
  // record is looked up through the id on the receiving side.
  data.Install();
  StaticDataFactory::Instance();
  KindsFixture sender;
  KindsFixture receiver;
  auto factory = P2PSyncModels::ConstructModelFactory();
  struct Case {
    const char* name;
    AlgorithmID id;
    bool hasConditions;
  };
  // The second id keeps type 49 but points 40 past the one record added. Such a modifier is still
  // admitted, just without conditions.
  const Case cases[] = {{"a record of the data", magicalOnly, true},
                        {"no record under the id", AlgorithmID(49, magicalOnly.DataId() + 40), false}};
  // Both modifiers stay in the receiver's set, so they need different ids: 20, then 21.
  int32_t next = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sender's own conditions never travel: only the value and the id.
    DamageModifyParams local;
    local.DamageMode = ChangeHPMode::Physical;
    // Takes the address of a variable of this round, so the impact is terminated before the round
    // ends.
    LogicImpact* sent = DamageAmplifyImpact::Construct(kCaster, sender.Unit, c.id, InfluenceType::Incoming, &local,
                                                       25.0f, true, nullptr);
    Serializer::DataWriter writer(*factory);
    ASSERT_TRUE(sent->Serialize(writer));
    sent->Terminate();
    const std::vector<uint8_t> bytes = writer.ToArray();
    auto* got = Shared::ObjectPool<DamageAmplifyImpact>::Allocate();
    Serializer::DataReader reader(*factory, nullptr);
    reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
    ASSERT_TRUE(got->Serialize(reader));
    ASSERT_TRUE(receiver.Set->TryAddImpact(ID<LogicImpact>(next++), got));
    EXPECT_EQ(got->ModValue(), 25.0f);
    EXPECT_EQ(got->Value()->CasterId(), kCaster);
    const DamageModifyParams* params = got->Value()->ModifyParams();
    // Null conditions are a valid outcome here, hence the comparison with the flag instead of a
    // plain null check.
    EXPECT_EQ(params != nullptr, c.hasConditions);
    if (params != nullptr) {
      // Physical here would mean that the sender's local conditions had come through.
      EXPECT_EQ(params->DamageMode, ChangeHPMode::Magical);
    }
  }
  // The modifiers go before the data is uninstalled, since one of them has its conditions from the
  // installed record.
  receiver.Set->RemoveAllImpacts();
  Testing::Trusted::AlgorithmData::Uninstall();
}

// --- polymorph, termination, spawn protection --------------------------------------------------

TEST(LogicImpactKinds, WhenOneOfTwoPolymorphsEndsTheUnitKeepsTheOthersShape) {
  KindsFixture f;
  auto first = std::make_shared<PolymorphSData>();
  // Two different shapes, so every step shows which polymorph is in effect.
  first->UnitDescriptionID = 101;
  auto second = std::make_shared<PolymorphSData>();
  second->UnitDescriptionID = 102;
  const ID<LogicImpact> a =
      f.Set->TryApplyImpact(PolymorphImpact::Construct(f.Rig.World.get(), kCaster, f.Unit, first, kAt, DeltaTime(900), nullptr));
  ASSERT_TRUE(a.IsValid());
  EXPECT_EQ(f.Unit->Shape, 101);
  const ID<LogicImpact> b =
      f.Set->TryApplyImpact(PolymorphImpact::Construct(f.Rig.World.get(), kCaster, f.Unit, second, kAt, DeltaTime(900), nullptr));
  ASSERT_TRUE(b.IsValid()) << "a polymorph joins a polymorph";
  EXPECT_EQ(f.Unit->Shape, 102);
  // The older one goes while the newer is in force, so the shape must stay at 102.
  EXPECT_TRUE(f.Set->RemoveImpact(a));
  EXPECT_EQ(f.Unit->Shape, 102) << "the second polymorph is still on the unit";
  EXPECT_TRUE(f.Set->RemoveImpact(b));
  // With no polymorph left the shape returns to 0, the value for none.
  EXPECT_EQ(f.Unit->Shape, 0);

  // A refused polymorph never touched the shape and gives nothing back.
  const ID<LogicImpact> stasis = f.Set->TryApplyImpact(StasisImpact::Construct(kCaster, f.Unit, kAt, DeltaTime(1), nullptr));
  // A marker set by hand. Had the refused polymorph undone itself while being discarded, the shape
  // would have gone back to 0 and not stayed 55.
  f.Unit->Shape = 55;
  // The stasis on the unit is what makes the set refuse it.
  EXPECT_FALSE(f.Set->TryApplyImpact(
                        PolymorphImpact::Construct(f.Rig.World.get(), kCaster, f.Unit, first, kAt, DeltaTime(9), nullptr))
                   .IsValid());
  EXPECT_EQ(f.Unit->Shape, 55);
  f.Set->RemoveImpact(stasis);
}

// Checks the count of terminations and the animation used, with and without spawn protection on
// the unit.
TEST(LogicImpactKinds, TerminationDiesWithItsAnimationUnlessSpawnProtectionRejectsIt) {
  struct Case {
    uint8_t anim;
    bool protectedUnit;
    int32_t terminations;
    uint8_t diedWith;
  };
  // Animation 0 falls back to 3, and 5 is kept as given. Under protection the unit isn't
  // terminated, so both the count and the last animation remain 0.
  for (const Case& c : std::vector<Case>{{0, false, 1, 3}, {5, false, 1, 5}, {5, true, 0, 0}}) {
    // A new unit each time, so the counter and the last animation start from zero.
    KindsFixture f;
    if (c.protectedUnit) {
      ASSERT_TRUE(f.Set->TryApplyImpact(SpawnProtectionImpact::Construct(kCaster, f.Unit, kAt, DeltaTime::Infinity(), nullptr))
                      .IsValid());
    }
    const ID<LogicImpact> id = f.Set->TryApplyImpact(TerminateImpact::Construct(kCaster, f.Unit, c.anim, "", nullptr));
    // The refusal is visible to the caller as an invalid id, besides having no effect on the unit.
    EXPECT_EQ(id.IsValid(), !c.protectedUnit);
    EXPECT_EQ(f.Unit->Terminations, c.terminations);
    EXPECT_EQ(f.Unit->LastDeathAnim, c.diedWith);
  }
  Testing::LogCapture log;
  KindsFixture f;
  // The flag is true here, unlike in the table of entries above, and the message with the
  // animation number is expected.
  f.Set->TryApplyImpact(DeathImpact::Construct(f.Unit, 8, true, nullptr));
  EXPECT_TRUE(Logged(log, "Dead anim = 8"));
}

// --- modifiers on combat components --------------------------------------------------------------

struct NoProgress final : ITrustedUnitProgress {
  // Maximum health is the one parameter with a value. Armour and the rest get 0 from progress,
  // which keeps the expected damage in round numbers.
  float GetRPGProgressParam(RpgParameter p) const override { return p == RpgParameter::MaxHealth ? 1000.0f : 0.0f; }
  float GetBaseValue(RpgParameter p) const override { return GetRPGProgressParam(p); }
  float GetBuffValue(RpgParameter) const override { return 0.0f; }
};

// Adds a real defense component to the fixture, so modifiers and shields act on actual hits and
// not on recorded calls.
struct CombatKinds {
  // Declared first and therefore destroyed last: the unit and its set outlive the defense.
  KindsFixture F;
  NoProgress Progress;
  TrustedUnitDefenseComponent* Defense = nullptr;

  CombatKinds() {
    Defense = TrustedUnitDefenseComponent::Construct(F.Unit, F.Unit->Data()->HealthComponent(), F.Set,
                                                     F.Unit->Data()->UnitParams(), F.Rig.World.get(),
                                                     PassThroughWrappersFactoryTrusted::Instance());
    // Makes the defense's parameter lists known to the set, so that removing an impact also takes
    // its entries out of them.
    F.Set->AddUnitParamsFromProvider(*Defense);
    // Has to come before SetMaxHealth, which fills health up to the maximum of 1000 that the
    // progress supplies.
    Defense->UpdateProgress(Progress);
    Defense->SetMaxHealth();
    // Impacts reach the defense through their target, so it has to be attached before the first
    // one is applied.
    F.Unit->DefenseStandIn = Defense;
  }
  // Impacts go while the defense still exists, because their entries sit in its lists. The
  // fixture's own destructor runs afterwards and finds the set empty.
  ~CombatKinds() {
    F.Set->RemoveAllImpacts();
    F.Unit->DefenseStandIn = nullptr;
    Defense->Release();
  }
  // Returns the change as a negative number, with the part that shields took included: a hit of
  // 120 fully absorbed still gives -120. Compare Health() to see what the unit really lost.
  int32_t Hit(float damage, bool& absorbed) {
    bool caught = false;
    float lost = 0.0f;
    // A direct physical hit without a source, so just the target's own modifiers count.
    return Defense->ApplyDamage(nullptr, nullptr, true, false, ChangeHPType::Direct, ChangeHPMode::Physical, damage,
                                caught, absorbed, lost);
  }
};

TEST(LogicImpactKinds, IncomingDamageModifiersAddUpInTheirOrder) {
  CombatKinds c;
  DamageModifyParams params;
  // Matches the mode that Hit uses; conditions for another mode would leave the hits unchanged.
  params.DamageMode = ChangeHPMode::Physical;
  params.Affection = Shared::Battle::Common::AbilityAffection(3);
  // A chance of 1 leaves nothing to luck, so the exact results below hold on each run.
  params.Chance = 1.0f;
  auto amplify = [&](float v, bool relative) {
    return c.F.Set->TryApplyImpact(DamageAmplifyImpact::Construct(kCaster, c.F.Unit, AlgorithmID::Invalid,
                                                                  InfluenceType::Incoming, &params, v, relative, nullptr));
  };
  // Takes a positive value for a reduction; the kind of impact decides the direction, not the
  // sign.
  auto reduce = [&](float v, bool relative) {
    return c.F.Set->TryApplyImpact(DamageReduceImpact::Construct(kCaster, c.F.Unit, AlgorithmID::Invalid,
                                                                 InfluenceType::Incoming, &params, v, relative, nullptr));
  };
  bool absorbed = false;
  amplify(25.0f, true);
  // 100 raised by 25 percent.
  EXPECT_EQ(c.Hit(100.0f, absorbed), -125);
  reduce(40.0f, true);
  // The percentages apply one after the other: 125 less 40 percent is 75. Adding them up first, 25
  // - 40 = -15, would give 85.
  EXPECT_EQ(c.Hit(100.0f, absorbed), -75);
  const ID<LogicImpact> ten = reduce(10.0f, false);
  // The flat 10 comes off the result of the percentages: 75 - 10 = 65.
  EXPECT_EQ(c.Hit(100.0f, absorbed), -65);
  // Taken off so that the next hit starts from 75 again.
  c.F.Set->RemoveImpact(ten);
  reduce(200.0f, false);
  // 75 - 200 would be -125 and turn the hit into healing; it stops at 0 instead.
  EXPECT_EQ(c.Hit(100.0f, absorbed), 0) << "never below nothing";
}

// The older shield of 100 is used up first, and the remaining 20 come out of the second, 50 - 20 =
// 30.
TEST(LogicImpactKinds, ShieldsAbsorbInOrderAndASpentOneLeavesTheUnit) {
  CombatKinds c;
  const ID<LogicImpact> first = c.F.Set->TryApplyImpact(ShieldImpact::Construct(kCaster, c.F.Unit, 100.0f, nullptr));
  const ID<LogicImpact> second = c.F.Set->TryApplyImpact(ShieldImpact::Construct(kCaster, c.F.Unit, 50.0f, nullptr));
  // Read before the hit, so the check doesn't depend on the maximum.
  const int32_t health = c.Defense->Health();
  bool absorbed = false;
  // Reports the full damage even though the health stays the same.
  EXPECT_EQ(c.Hit(120.0f, absorbed), -120);
  EXPECT_TRUE(absorbed);
  EXPECT_EQ(c.Defense->Health(), health) << "the shields took it all";
  EXPECT_FALSE(c.F.Set->HasImpact(first)) << "the spent shield left the unit";
  EXPECT_TRUE(c.F.Set->HasImpact(second));
  EXPECT_EQ(c.Defense->Shield(), 30);
}

// A shield impact that may push more than one shield entry and an entry
// into a parameter of its own beside them.
class ShieldAndMoreImpact final : public LogicImpact {
 public:
  // Follows the pool's pattern: allocate, fill the common part, then the fields of its own. The
  // extra parameter is borrowed and must outlive the impact.
  static ShieldAndMoreImpact* Make(ITrustedUnit* target, std::vector<float> shields, UnitParameter<float>* extra) {
    ShieldAndMoreImpact* impact = Shared::ObjectPool<ShieldAndMoreImpact>::Allocate();
    impact->ConstructInternal(ImpactType::Shield, kCaster, target, nullptr);
    impact->mShields = std::move(shields);
    impact->mExtra = extra;
    return impact;
  }
  void Apply() override {
    // All entries go in under the impact's one id, which is what ties them together when it is
    // removed.
    for (float amount : mShields) Target()->TrustedUnitDefense()->AddShield(Id(), amount);
    // The value plays no part; the test just counts the entry.
    if (mExtra != nullptr) mExtra->Push(Id(), 1.0f);
  }

 protected:
  // Runs when the object goes back to its pool. Without the clearing, the next user of the object
  // would start with old shields and a stale pointer.
  void Collect() override {
    LogicImpact::Collect();
    mShields.clear();
    mExtra = nullptr;
  }

 private:
  std::vector<float> mShields;
  UnitParameter<float>* mExtra = nullptr;
};

// However the spent shield's impact pushed (into the shields alone, twice
// under its one id, or into another parameter as well), the hit takes it
// off the unit with every entry it made, and the shield left shows the
// rest: 100 + 50 against 120 leaves 30 of the second.
TEST(LogicImpactKinds, ASpentShieldLeavesWithEveryEntryItsImpactMade) {
  struct Case {
    const char* name;
    std::vector<float> first;
    bool extra;
  };
  // The first impact always adds up to 100, so the same numbers hold for all three: 150 before the
  // hit and 30 after it.
  const Case cases[] = {
      {"the shields alone", {100.0f}, false},
      {"twice under one id", {60.0f, 40.0f}, false},
      {"and another parameter", {100.0f}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CombatKinds c;
    // A provider with a single parameter, standing outside the defense, to see whether removal
    // reaches there too.
    struct Extra final : ITrustedUnitParamsProvider {
      void FillParameters(UnitParameterList& list) override { list.push_back(&Param); }
      UnitParameter<float> Param;
    } extra;
    // Registered with the set before anything is pushed; the set has to know the parameter to take
    // entries out of it.
    c.F.Set->AddUnitParamsFromProvider(extra);
    const ID<LogicImpact> first =
        c.F.Set->TryApplyImpact(ShieldAndMoreImpact::Make(c.F.Unit, k.first, k.extra ? &extra.Param : nullptr));
    const ID<LogicImpact> second = c.F.Set->TryApplyImpact(ShieldImpact::Construct(kCaster, c.F.Unit, 50.0f, nullptr));
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    // The defense's own shield list, to count its entries.
    UnitParameterList lists;
    // The list receives pointers to the defense's own parameters, so the counts read later through
    // `shields` are current.
    c.Defense->FillParameters(lists);
    const ShieldList* shields = nullptr;
    for (IUnitParameter* list : lists) {
      if (shields == nullptr) shields = dynamic_cast<const ShieldList*>(list);
    }
    ASSERT_NE(shields, nullptr);
    // The entries of the first impact and one of the second: 2, or 3 where the first pushed twice.
    EXPECT_EQ(shields->Count(), int32_t(k.first.size()) + 1);
    EXPECT_EQ(c.Defense->Shield(), 150);
    EXPECT_EQ(extra.Param.Count(), k.extra ? 1 : 0);
    const int32_t health = c.Defense->Health();
    bool absorbed = false;
    // In the case of two entries under one id, the hit empties both, 60 and 40, before it takes 20
    // from the second impact.
    EXPECT_EQ(c.Hit(120.0f, absorbed), -120);
    EXPECT_TRUE(absorbed);
    EXPECT_EQ(c.Defense->Health(), health);
    EXPECT_FALSE(c.F.Set->HasImpact(first));
    // Partly used, with 30 left, so it must stay.
    EXPECT_TRUE(c.F.Set->HasImpact(second));
    EXPECT_EQ(extra.Param.Count(), 0) << "its other entry left with it";
    EXPECT_EQ(shields->Count(), 1) << "its shield entries left with it";
    EXPECT_EQ(c.Defense->Shield(), 30);
    EXPECT_EQ(c.Hit(40.0f, absorbed), -40) << "30 absorbed, 10 taken";
    EXPECT_EQ(c.Defense->Health(), health - 10);
    EXPECT_FALSE(c.F.Set->HasImpact(second));
    EXPECT_EQ(c.Defense->Shield(), 0);
    EXPECT_EQ(shields->Count(), 0);
    // Both shields were spent by the hits alone; the test never removed an impact itself.
    EXPECT_EQ(c.F.Set->ImpactsCount(), 0);
  }
}

// Armour stands for the parameters that have a home, and MAX for a value that has none.
TEST(LogicImpactKinds, RpgModifiersRouteByParameterAndRefuseUnknownOnes) {
  CombatKinds c;
  // Taken before the modifier, as the reference for both the rise and the return.
  const float armor = c.Defense->Armor();
  const ID<LogicImpact> id = c.F.Set->TryApplyImpact(
      RpgParameterModifierImpact::Construct(kCaster, c.F.Unit, RpgParameter::Armor, 0.25f, false, nullptr));
  EXPECT_GT(c.Defense->Armor(), armor) << "armour goes to the defense";
  c.F.Set->RemoveImpact(id);
  // Compared with a float tolerance, because the value is computed anew after the removal.
  EXPECT_FLOAT_EQ(c.Defense->Armor(), armor);
  Testing::LogCapture log;
  // MAX prints as 16 in the message. The returned id is ignored, as the message is what this
  // checks.
  c.F.Set->TryApplyImpact(RpgParameterModifierImpact::Construct(kCaster, c.F.Unit, RpgParameter::MAX, 1.0f, false, nullptr));
  EXPECT_TRUE(Logged(log, "RPG parameter 16 is not supported"));
}

}  // namespace
