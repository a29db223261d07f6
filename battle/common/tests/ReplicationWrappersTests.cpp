// The replication wrappers of a unit's shared parts between two peers of
// one process: what they record, what a non-owner does, how replays land.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/replication/SyncWrappersFactory.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/common/tests/EntitySupport.h"
#include "battle/common/tests/WrapperChainSupport.h"
#include "generated/wrappers/WrapperITroll.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"
#include "testing/LogCapture.h"
#include "testing/battle/SyncPeerWorld.h"

using namespace EntityTest;

namespace {

using namespace Shared::LogicSynchronizer;
using namespace Shared::Battle::Common;
using Shared::Battle::Trusted::P2PSyncModels;
using Testing::ElementsText;
using Testing::Battle::SyncPeerWorld;

// Causes at index 0, material effects at index 1.
std::unique_ptr<Serializer::ModelWrapperFactory> MakeFactory() {
  // The append order is part of the wire format these tests check: a recorded model starts with
  // its factory index, so swapping the two rows would change the expected "U16:0 I32:3 U16:1".
  // Each peer is given a factory of its own from a separate call.
  auto factory = Testing::MakeSyncTestFactory();
  factory->Append(std::make_unique<Serializer::TypedModelConstructorWithPool<MaterialObjectData>>());
  return factory;
}

// The first peer, A, plays this role and every fixture unit belongs to it; the second peer, B,
// plays OTHER and so starts as a non-owner.
const PlayerRole kOwner(1, 0);
const PlayerRole OTHER(2, 0);

// The ids 8 and 9 are what the fixture's Unit() passes on for a minion and a tower, so both places
// have to change together. The models are ensured before any description is built.
std::unique_ptr<Descriptions> TwoKinds() {
  EnsureBattleModels();
  std::vector<std::unique_ptr<UnitDescriptionData>> units;
  units.push_back(Description(8, UnitClassType::Minion));
  units.push_back(Description(9, UnitClassType::Tower));
  return MakeDescriptions(std::move(units));
}

struct TwoPeerUnits : ::testing::Test, Testing::Battle::SyncPeerPair {
  TwoPeerUnits() : SyncPeerPair(kOwner, OTHER, MakeFactory(), MakeFactory(), TwoKinds()) {}
  // The same unit on both peers, owned by A's role.
  std::pair<UnitData*, UnitData*> Unit(int32_t id, UnitClassType type = UnitClassType::Minion) {
    // Only a tower gets description 9. Any other type falls back to the minion's 8, so a further
    // unit type needs its own description in TwoKinds and a branch here.
    return UnitOnBoth(EntityId(id), kOwner, type, type == UnitClassType::Tower ? 9 : 8);
  }
};

// The unit data makes position, shape and animation (no position wrapper
// for a tower); the trusted unit then wraps its visual object set and its
// ability set through the same factory, whose streams follow in that order.
TEST_F(TwoPeerUnits, StreamLayoutOfAUnitContext) {
  struct Case {
    UnitClassType Type;
    std::vector<std::string> Streams;  // from id 2 on
    // Id of the first of the two ability set streams. It is 2 plus the names listed before them:
    // 13 names for a minion give 15, 11 for a tower give 13.
    uint16_t FirstAbilityStream;
  };
  const std::string pos = "WrapperIUnitPositionComponent", shape = "WrapperIUnitShapeComponent",
                    anim = "WrapperIUnitAnimationStateComponent", visual = "WrapperIVisualObjectSet",
                    slots = "WrapperIAbilitySetComponentP2p";
  // One name stands for one stream, so a wrapper with several recorded members repeats its name. A
  // minion has position on 2 and 3, shape on 4, animation on 5 to 11, visual objects on 12 to 14
  // and ability slots on 15 and 16. A tower lacks the two position streams, which moves everything
  // down by two.
  const Case cases[] = {
      {UnitClassType::Minion,
       {pos, pos, shape, anim, anim, anim, anim, anim, anim, anim, visual, visual, visual, slots, slots},
       15},
      {UnitClassType::Tower, {shape, anim, anim, anim, anim, anim, anim, anim, visual, visual, visual, slots, slots}, 13},
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    auto [a, b] = Unit(id++, c.Type);
    UnitSyncContext* context = a->SyncContext();
    ASSERT_NE(context, nullptr);
    // Every peer builds the same; a factory whose predicate says every call
    // is read-only: the visual object set and the ability set never take it.
    std::vector<Shared::IReleasable*> made;
    Shared::Battle::Common::IAbilitySetComponentP2p* abilitySet = nullptr;
    // Both peers wrap the same parts in the same order. Stream ids are handed out as wrappers are
    // made, so another order on one side would send a replay to the wrong member.
    for (UnitData* unit : {a, b}) {
      Shared::Battle::SyncWrappersFactory factory(unit->SyncContext(), [] { return true; });
      // The wrappers are kept as IReleasable because they outlive the factory of this loop pass
      // and have to be released at the end of the case.
      made.push_back(dynamic_cast<Shared::IReleasable*>(factory.TryWrap(unit->VisualObjectsComponent())));
      auto* wrapped = factory.TryWrap(static_cast<Shared::Battle::Common::IAbilitySetComponentP2p*>(unit->AbilitiesComponent()));
      made.push_back(dynamic_cast<Shared::IReleasable*>(wrapped));
      if (unit == a) abilitySet = wrapped;
    }
    std::vector<std::string> names;
    // StreamCount() counts from id 2, so index 0 is stream 2 and a minion's 15 names cover ids 2
    // to 16.
    for (int32_t s = 0; s < context->StreamCount(); ++s) names.push_back(context->GetStreamName(StreamId(uint16_t(s + 2))));
    EXPECT_EQ(names, c.Streams);
    // The id was already advanced when the unit was made, hence the minus one.
    EXPECT_EQ(context->Key(), IDEntityKey(EntityId(id - 1), kOwner));
    // The inertial state is never wrapped.
    EXPECT_EQ(a->InertialState(), static_cast<Shared::Battle::Common::IUnitInertialStateComponent*>(
                                      dynamic_cast<UnitInertialStateComponent*>(a->InertialState())));
    // Resetting goes out on the second ability stream, 16 for a minion and 14 for a tower. That it
    // is recorded at all shows that the always-true read-only predicate was not handed to this
    // wrapper.
    abilitySet->ResetSlotsReplacement();
    const std::string ctx = "I32:" + std::to_string(context->ID().SerializeTo());
    // A record reads as the number of argument elements in brackets, then the context id, the
    // stream id and the arguments. A call without arguments therefore starts with "[U16:0]".
    EXPECT_EQ(FlushA(), "[U16:0] " + ctx + " U16:" + std::to_string(c.FirstAbilityStream + 1));
    for (Shared::IReleasable* wrapper : made) wrapper->Release();
    (void)b;
  }
}

TEST_F(TwoPeerUnits, RecordedElementsOfEachSyncedMember) {
  auto [a, b] = Unit(5);
  // The context id is assigned at run time, so the expected texts are built from it instead of
  // holding a constant.
  const std::string ctx = "I32:" + std::to_string(a->SyncContext()->ID().SerializeTo());
  struct Case {
    const char* Name;
    std::function<void(UnitData&)> Call;
    std::string Expected;
  };
  // The cases follow the minion's streams 2 to 11. A vector becomes two floats, a time its
  // milliseconds and an enum one byte. A string is its length followed by its UTF-16 units, so
  // "Hi" gives I32:2 U16:72 U16:105 and counts as three elements; an absent string is the length
  // -1 alone.
  const Case cases[] = {
      {"RotateToDirection", [](UnitData& u) { u.PositionComponent()->RotateToDirection(Geom2d::Rotation(0.5f)); },
       "[U16:1] " + ctx + " U16:2 F:0.5"},
      {"SetPosition",
       [](UnitData& u) {
         u.PositionComponent()->SetPosition(Geom2d::Vector(1.5f, -2.0f), Geom2d::Rotation(0.25f), 0.75f,
                                            MoveCollisionType::Teleport);
       },
       "[U16:5] " + ctx + " U16:3 F:1.5 F:-2 F:0.25 F:0.75 B:2"},
      {"SetShapeState", [](UnitData& u) { u.ShapeComponent()->SetShapeState(ShapeStateType::Crouch); },
       "[U16:1] " + ctx + " U16:4 B:2"},
      {"Idle", [](UnitData& u) { u.AnimationStateComponent()->Idle(); }, "[U16:0] " + ctx + " U16:5"},
      {"SetMoveFlags", [](UnitData& u) { u.AnimationStateComponent()->SetMoveFlags(3, 1.25f); },
       "[U16:2] " + ctx + " U16:6 B:3 F:1.25"},
      {"SetStrongAnimation", [](UnitData& u) { u.AnimationStateComponent()->SetStrongAnimation(4, 2.0f, Shared::Time(300)); },
       "[U16:3] " + ctx + " U16:7 B:4 F:2 I32:300"},
      {"SetTmpIdleAnimation", [](UnitData& u) { u.AnimationStateComponent()->SetTmpIdleAnimation(std::string("Hi")); },
       "[U16:3] " + ctx + " U16:8 I32:2 U16:72 U16:105"},
      {"TrySetIdle", [](UnitData& u) { u.AnimationStateComponent()->TrySetIdle(); }, "[U16:0] " + ctx + " U16:9"},
      {"TurnOffCustomAnimation", [](UnitData& u) { u.AnimationStateComponent()->TurnOffCustomAnimation(std::nullopt); },
       "[U16:1] " + ctx + " U16:10 I32:-1"},
      {"TurnOnCustomAnimation",
       [](UnitData& u) { u.AnimationStateComponent()->TurnOnCustomAnimation(std::string("A"), true); },
       "[U16:3] " + ctx + " U16:11 I32:1 U16:65 Bool:1"},
      // Local members record nothing.
      {"SetDeathAnimation", [](UnitData& u) { u.AnimationStateComponent()->SetDeathAnimation(6); }, "[]"},
      {"Reset", [](UnitData& u) { u.PositionComponent()->Reset(); }, "[]"},
  };
  for (const Case& c : cases) {
    c.Call(*a);
    // Flushing returns the recorded text and also delivers it to B. Doing so after each call keeps
    // one case's record out of the next one's expected text.
    EXPECT_EQ(FlushA(), c.Expected) << c.Name;
    // Replays are not recorded again on the receiving peer.
    EXPECT_EQ(FlushB(), "[]") << c.Name;
  }
  // These values come from the SetPosition and SetShapeState cases. The later Reset on the owner
  // recorded nothing, so it cannot have disturbed B's copy.
  EXPECT_EQ(b->Position(), Geom2d::Vector(1.5f, -2.0f));
  EXPECT_EQ(b->ShapeComponent()->ShapeState(), ShapeStateType::Crouch);
}

TEST_F(TwoPeerUnits, ANonOwnerChangesItsUnitOnlyThroughReplays) {
  auto [a, b] = Unit(5);
  // The snapshot covers the whole unit, so a side effect of a refused call on some other part
  // would show up as well.
  const auto before = Testing::Battle::FullState(*b);
  b->PositionComponent()->SetPosition(Geom2d::Vector(9, 9), Geom2d::Rotation(1.0f), 0.0f,
                                      MoveCollisionType::WithCollisions);
  b->PositionComponent()->RotateToDirection(Geom2d::Rotation(2.0f));
  b->ShapeComponent()->SetShapeState(ShapeStateType::Jump);
  b->AnimationStateComponent()->SetMoveFlags(7, 1.0f);
  b->AnimationStateComponent()->SetStrongAnimation(2, 1.0f, Shared::Time(10));
  b->AnimationStateComponent()->TurnOnCustomAnimation(std::string("X"), false);
  // The non-owner's wrappers drop the call before the component sees it; recording nothing but
  // changing the local copy would let the peers drift apart.
  EXPECT_EQ(Testing::Battle::FullState(*b), before);
  EXPECT_EQ(FlushB(), "[]");

  a->PositionComponent()->SetPosition(Geom2d::Vector(3, 4), Geom2d::Rotation(1.0f), 0.0f,
                                      MoveCollisionType::WithCollisions);
  a->AnimationStateComponent()->SetMoveFlags(7, 1.0f);
  // The text does not matter here; the flush is needed to bring the owner's calls to B before its
  // state is read.
  FlushA();
  EXPECT_EQ(b->Position(), Geom2d::Vector(3, 4));
  EXPECT_EQ(b->AnimationStateComponent()->MoveFlags(), 7);
  EXPECT_EQ(Testing::Battle::FullState(*a), Testing::Battle::FullState(*b));

  // Ownership is asked per call: once B owns the role, its calls record.
  B->SetOwner(kOwner);
  // The same call on the same wrapper was dropped above, so only the change of role can explain
  // the record.
  b->ShapeComponent()->SetShapeState(ShapeStateType::Jump);
  EXPECT_NE(FlushB(), "[]");
  EXPECT_EQ(a->ShapeComponent()->ShapeState(), ShapeStateType::Jump);
}

TEST_F(TwoPeerUnits, VisualObjectSetIsRecordedOnEveryPeer) {
  auto [a, b] = Unit(5);
  Shared::Battle::SyncWrappersFactory factoryB(b->SyncContext(), [] { return true; });
  Shared::Battle::SyncWrappersFactory factoryA(a->SyncContext(), [] { return true; });
  // The cast down to the wrapper class gives access to Receive and Release, which the test calls
  // directly.
  auto* wrapperA = static_cast<WrapperIVisualObjectSet*>(factoryA.TryWrap(a->VisualObjectsComponent()));
  auto* wrapperB = static_cast<WrapperIVisualObjectSet*>(factoryB.TryWrap(b->VisualObjectsComponent()));
  // A minion's own 10 streams plus three for the visual object set make 13, with ids 2 to 14. Add
  // uses 12 and Remove 13 below.
  EXPECT_EQ(a->SyncContext()->StreamCount(), 13);

  auto* effect = Shared::Battle::Common::VisualObjectData::Construct<MaterialObjectData>(
      VisualObjectId(4), EntityId(5), EntityId(6), ResourceID(7, 8));
  // Recorded on the non-owner too (no predicate), the inner answer returned.
  EXPECT_TRUE(wrapperB->Add(std::make_shared<Testing::TestSyncCause>(3), effect));
  // A record names the context of the peer that made it, so the id is read from b for B's records
  // and from a for A's.
  const std::string ctxB = "I32:" + std::to_string(b->SyncContext()->ID().SerializeTo());
  // The cause (index 0, its number), then the effect (index 1, its fields).
  const std::string text = FlushB();
  // Only the start is compared, from the context id up to the effect's index. The element count
  // before it and the effect's own fields after it are left open.
  EXPECT_NE(text.find("] " + ctxB + " U16:12 U16:0 I32:3 U16:1 "), std::string::npos) << text;
  ASSERT_EQ(a->VisualObjectsComponent()->ActiveCount(), 1);
  EXPECT_EQ(a->VisualObjectsComponent()->ActiveObjects()[0]->Id(), VisualObjectId(4));
  EXPECT_EQ(FlushA(), "[]");

  // A removes the object that B added, by its id alone, so the two sets have to agree on ids
  // whichever peer did the adding.
  EXPECT_TRUE(wrapperA->Remove(VisualObjectId(4)));
  const std::string ctxA = "I32:" + std::to_string(a->SyncContext()->ID().SerializeTo());
  EXPECT_EQ(FlushA(), "[U16:1] " + ctxA + " U16:13 I32:4");
  EXPECT_EQ(b->VisualObjectsComponent()->ActiveCount(), 0);

  Testing::LogCapture log;
  BufferDataReader reader(*FactoryA, nullptr);
  // Id 15 is the first past this context's streams 2 to 14. The reader has no data behind it, so
  // the refusal has to come from the id.
  EXPECT_FALSE(wrapperA->Receive(StreamId(15), reader));
  EXPECT_EQ(log.Texts().back(), "Wrong streamId!");
  wrapperA->Release();
  wrapperB->Release();
}

// Through the peers' own model table: each kind of visual object crosses
// with its fields, and comes out of the receiver's pool as its own kind.
TEST(VisualObjectRows, EveryKindCrossesThroughThePeersModelTable) {
  // Capturing begins before the models are registered, so the check for errors at the end covers
  // registration as well as the transfer.
  Testing::LogCapture log;
  Shared::Battle::Common::RegisterCommonSyncModels();
  // The causes' rows are filled above this layer; a test cause stands in.
  if (!P2PSyncModels::IsRegistered(20)) {
    P2PSyncModels::Register(20, "UnknownCause",
                            std::make_unique<Serializer::TypedModelConstructor<Testing::TestSyncCause>>());
  }
  Testing::Battle::SyncPeerPair peers(kOwner, OTHER, P2PSyncModels::ConstructModelFactory(),
                                      P2PSyncModels::ConstructModelFactory(), TwoKinds());
  auto [a, b] = peers.UnitOnBoth(EntityId(5), kOwner, UnitClassType::Minion, 8);
  Shared::Battle::SyncWrappersFactory factoryA(a->SyncContext(), [] { return true; });
  Shared::Battle::SyncWrappersFactory factoryB(b->SyncContext(), [] { return true; });
  auto* wrapperA = static_cast<WrapperIVisualObjectSet*>(factoryA.TryWrap(a->VisualObjectsComponent()));
  auto* wrapperB = static_cast<WrapperIVisualObjectSet*>(factoryB.TryWrap(b->VisualObjectsComponent()));

  using Shared::Battle::Common::VisualObjectData;
  const EntityId owner(5), caster(6);
  // The fields are numbered so that a mix-up shows: the object at index i has id i + 1 and
  // resource (i + 1, i + 11). Index 2, for example, is id 3 with resource (3, 13).
  VisualObjectData* objects[] = {
      VisualObjectData::Construct<Shared::Battle::Common::StatusObjectData>(VisualObjectId(1), owner, caster,
                                                                            ResourceID(1, 11)),
      VisualObjectData::Construct<MaterialObjectData>(VisualObjectId(2), owner, caster, ResourceID(2, 12)),
      VisualObjectData::Construct<Shared::Battle::Common::ButtonsLockObjectData>(VisualObjectId(3), owner, caster,
                                                                                 ResourceID(3, 13)),
      VisualObjectData::Construct<Shared::Battle::Common::CameraObjectData>(VisualObjectId(4), owner, caster,
                                                                            ResourceID(4, 14)),
      VisualObjectData::Construct<Shared::Battle::Common::FxObjectData>(VisualObjectId(5), owner, caster,
                                                                        ResourceID(5, 15)),
  };
  int32_t cause = 1;
  for (VisualObjectData* object : objects) {
    EXPECT_TRUE(wrapperA->Add(std::make_shared<Testing::TestSyncCause>(cause++), object));
  }
  // One flush carries all five additions, so each model has to consume exactly its own elements
  // for the next to be read correctly.
  peers.FlushA();
  const auto& sent = a->VisualObjectsComponent()->ActiveObjects();
  const auto& received = b->VisualObjectsComponent()->ActiveObjects();
  // A hard stop, since the loop below uses the same index into both lists.
  ASSERT_EQ(received.size(), 5u);
  for (size_t i = 0; i < received.size(); ++i) {
    const VisualObjectData& got = *received[i];
    const VisualObjectData& put = *sent[i];
    // Through a reference to a polymorphic class typeid gives the dynamic type, so an object that
    // arrived as another kind fails here even if its common fields match.
    EXPECT_EQ(typeid(got), typeid(put)) << i;
    // Both peers live in one process, so equal pointers would mean that the object was shared and
    // never went through the serializer.
    EXPECT_NE(received[i], sent[i]) << i;
    EXPECT_EQ(received[i]->Id(), VisualObjectId(int32_t(i) + 1)) << i;
    EXPECT_EQ(received[i]->OwnerId(), owner) << i;
    EXPECT_EQ(received[i]->CasterId(), caster) << i;
    EXPECT_EQ(received[i]->ResourceId(), ResourceID(int32_t(i) + 1, int32_t(i) + 11)) << i;
  }
  for (const auto& line : log.Lines()) {
    EXPECT_NE(line.Severity, "ERROR") << line.Text;
  }
  wrapperA->Release();
  wrapperB->Release();
}

// Slot replacements are recorded on whichever peer makes them, owner or
// not, and land on the other peer's set; the inner answer is returned.
TEST_F(TwoPeerUnits, AbilitySetReplacementsAreRecordedOnEveryPeer) {
  auto [a, b] = Unit(5);
  for (UnitData* unit : {a, b}) {
    // The slots are set on the component itself and on each peer separately, so both sets start
    // out equal without relying on replays.
    AbilitySetComponent& set = *unit->AbilitiesComponent();
    for (const int8_t id : {int8_t(0), int8_t(2)}) {
      ASSERT_TRUE(set.SetSlotAbility(3 + id, AbilitySlotType::Active, AbilitySlotId(id), false, 0, 0, DeltaTime(),
                                     DeltaTime(), false, false, false, 0, 0, false));
    }
  }
  Deliver();
  // The wrapper is made directly and no visual object set is wrapped first. Its two streams
  // therefore follow the minion's own ten as 12 and 13, not 15 and 16 as in the full layout.
  auto* wrapperA = new WrapperIAbilitySetComponentP2p(a->SyncContext(), a->AbilitiesComponent());
  auto* wrapperB = new WrapperIAbilitySetComponentP2p(b->SyncContext(), b->AbilitiesComponent());
  EXPECT_EQ(a->SyncContext()->GetStreamName(StreamId(12)), "WrapperIAbilitySetComponentP2p");
  EXPECT_EQ(a->SyncContext()->StreamCount(), 12);
  const std::string ctxA = "I32:" + std::to_string(a->SyncContext()->ID().SerializeTo());
  const std::string ctxB = "I32:" + std::to_string(b->SyncContext()->ID().SerializeTo());
  // Filled by GetSynonimSlot with the end time of the replacement it found; zero means that none
  // is active.
  Shared::Time till;

  // The non-owner replaces active slot 2 by slot 0: type byte, the two ids
  // as signed bytes, the end time in milliseconds.
  EXPECT_TRUE(wrapperB->ReplaceSlot(AbilitySlotType::Active, AbilitySlotId(0), AbilitySlotId(2), Shared::Time(5000)));
  EXPECT_EQ(FlushB(), "[U16:4] " + ctxB + " U16:12 B:1 B:0 B:2 I32:5000");
  EXPECT_EQ(a->AbilitiesComponent()->GetSynonimSlot(AbilitySlotType::Active, AbilitySlotId(2), till), AbilitySlotId(0));
  EXPECT_EQ(till, Shared::Time(5000));
  EXPECT_EQ(FlushA(), "[]") << "a replay is not recorded again";

  // A negative id travels as its byte.
  EXPECT_TRUE(wrapperA->ReplaceSlot(AbilitySlotType::Passive, AbilitySlotId(-127), AbilitySlotId(-126),
                                    Shared::Time(700)));
  // As unsigned bytes -127 is 256 - 127 = 129 and -126 is 130. The receiver has to read them back
  // as signed, or the lookup of slot -126 on B would miss.
  EXPECT_EQ(FlushA(), "[U16:4] " + ctxA + " U16:12 B:3 B:129 B:130 I32:700");
  EXPECT_EQ(b->AbilitiesComponent()->GetSynonimSlot(AbilitySlotType::Passive, AbilitySlotId(-126), till),
            AbilitySlotId(-127));

  // One reset by A also ends the active slot replacement that B made, since both sets hold the
  // replacements of both peers.
  wrapperA->ResetSlotsReplacement();
  EXPECT_EQ(FlushA(), "[U16:0] " + ctxA + " U16:13");
  for (UnitData* unit : {a, b}) {
    // The returned slot is ignored; the call is made for the end time it writes. As till still
    // holds an earlier value, the zero has to come from this call.
    unit->AbilitiesComponent()->GetSynonimSlot(AbilitySlotType::Active, AbilitySlotId(2), till);
    EXPECT_TRUE(till.IsZero()) << "the replacement ended on both peers";
  }
  EXPECT_EQ(a->AbilitiesComponent()->SerializableStates(), b->AbilitiesComponent()->SerializableStates());

  Testing::LogCapture log;
  BufferDataReader reader(*FactoryA, nullptr);
  // With streams 2 to 13 in the context, 14 is the first id that belongs to no one.
  EXPECT_FALSE(wrapperA->Receive(StreamId(14), reader));
  EXPECT_EQ(log.Texts().back(), "Wrong streamId!");
  wrapperA->Release();
  wrapperB->Release();
}

TEST_F(TwoPeerUnits, AUnitsEndRemovesItsContextOnEveryPeer) {
  auto [a, b] = Unit(5);
  // The count and the context id are both read before the unit is dropped, because its context
  // ends with it.
  const int32_t mapped = B->Sync.MappedContextCount();
  const SyncContextId id = a->SyncContext()->ID();
  A->DropUnit(a);
  // The end of a context is no recorded call: the brackets stay empty and the context id is
  // followed by stream id 1, below the first id that wrappers use.
  EXPECT_EQ(FlushA(), "[] I32:" + std::to_string(id.SerializeTo()) + " U16:1");
  EXPECT_EQ(B->Sync.MappedContextCount(), mapped - 1);
  (void)b;
}

// A generated chain: the troll's wrapper owns two streams after the five
// of the creature's; a call recorded through a base member is replayed by
// the troll's Receive handing it on to the base's.
TEST_F(TwoPeerUnits, AGeneratedChainRecordsAndReplaysThroughItsBase) {
  auto [a, b] = Unit(5);
  // The trolls are the cores behind the wrappers. Each logs the calls that reach it, which tells a
  // call that ran from one that was only recorded.
  ChainTest::Troll trollA, trollB;
  bool bReadOnly = true;
  auto* wrapperA = new ChainTest::WrapperITroll(a->SyncContext(), &trollA);
  // The predicate captures the flag by reference, so flipping it later changes how this same
  // wrapper behaves. The other wrapper has no predicate and is never read-only.
  auto* wrapperB = new ChainTest::WrapperITroll(b->SyncContext(), &trollB, [&] { return bReadOnly; });
  const std::string ctx = "I32:" + std::to_string(a->SyncContext()->ID().SerializeTo());
  struct Case {
    const char* Name;
    std::function<void(ChainTest::ITroll&)> Call;
    std::string Elements;
    std::string Replayed;
  };
  // Streams 12 to 16 are the creature's and 17 and 18 the troll's own. Hit is called on the
  // troll's wrapper but goes out on 12, and its arguments 5 and Angry become I32:5 B:7.
  const Case cases[] = {
      {"Hit", [](ChainTest::ITroll& t) { t.Hit(5, ChainTest::Mood::Angry); }, "[U16:2] " + ctx + " U16:12 I32:5 B:7", "Hit 5 7"},
      {"Kill", [](ChainTest::ITroll& t) { t.Kill(); }, "[U16:0] " + ctx + " U16:13", "Kill"},
      {"Rename", [](ChainTest::ITroll& t) { t.Rename(std::string("Ugh")); },
       "[U16:4] " + ctx + " U16:14 I32:3 U16:85 U16:103 U16:104", "Rename Ugh"},
      {"Teleport", [](ChainTest::ITroll& t) { t.Teleport(Geom2d::Vector(3, -4), DeltaTime(250)); },
       "[U16:3] " + ctx + " U16:15 F:3 F:-4 I32:250", "Teleport 3,-4 250"},
      {"Wait", [](ChainTest::ITroll& t) { t.Wait(Shared::Time(900)); }, "[U16:1] " + ctx + " U16:16 I32:900", "Wait 900"},
      {"Taunt", [](ChainTest::ITroll& t) { t.Taunt(); }, "[U16:0] " + ctx + " U16:17", "Taunt"},
      {"TryRegrow", [](ChainTest::ITroll& t) { t.TryRegrow(7); }, "[U16:1] " + ctx + " U16:18 I32:7", "TryRegrow 7"},
  };
  for (const Case& c : cases) {
    c.Call(*wrapperA);
    EXPECT_EQ(trollA.Calls.back(), c.Replayed) << c.Name;
    EXPECT_EQ(FlushA(), c.Elements) << c.Name;
    ASSERT_FALSE(trollB.Calls.empty()) << c.Name;
    // The receiving wrapper is read-only during this whole loop, yet the replays reach its core:
    // the predicate holds back local calls, not replayed ones.
    EXPECT_EQ(trollB.Calls.back(), c.Replayed) << c.Name << ": replayed, not recorded again";
    EXPECT_EQ(FlushB(), "[]") << c.Name;
  }
  // A call the core refuses is recorded and replayed all the same.
  EXPECT_EQ(wrapperA->Health(), 102);
  // The false is the core's own answer. The call is recorded whatever the answer, so the other
  // core gets the same sequence of calls.
  EXPECT_FALSE(wrapperA->TryRegrow(1));
  EXPECT_EQ(FlushA(), "[U16:1] " + ctx + " U16:18 I32:1");
  EXPECT_EQ(trollB.Calls.back(), "TryRegrow 1");

  // Read-only: guarded calls neither record nor run; Taunt is not guarded.
  const size_t before = trollB.Calls.size();
  wrapperB->Hit(1, ChainTest::Mood::Calm);
  // Here the false comes from the guard and not from the core, whose log stays the same length.
  EXPECT_FALSE(wrapperB->TryRegrow(1));
  EXPECT_EQ(trollB.Calls.size(), before);
  EXPECT_EQ(FlushB(), "[]");
  wrapperB->Taunt();
  const std::string ctxB = "I32:" + std::to_string(b->SyncContext()->ID().SerializeTo());
  EXPECT_EQ(FlushB(), "[U16:0] " + ctxB + " U16:17");
  EXPECT_EQ(trollA.Calls.back(), "Taunt");
  bReadOnly = false;
  // The predicate is asked on each call, so the cleared flag takes effect without making a new
  // wrapper.
  wrapperB->Kill();
  EXPECT_EQ(FlushB(), "[U16:0] " + ctxB + " U16:13");

  // A member not to be used through wrappers fails and touches nothing.
  try {
    wrapperA->Forbidden();
    // Reached only if nothing was thrown; without it a call that quietly succeeded would pass.
    ADD_FAILURE() << "no error";
  } catch (const Shared::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "Operation is not supported by this wrapper");
  }
  // The error has to come before both the core and the recording, so the core's log and the next
  // flush are checked.
  EXPECT_NE(trollA.Calls.back(), "Forbidden");
  EXPECT_EQ(FlushA(), "[]");

  Testing::LogCapture log;
  BufferDataReader reader(*FactoryA, nullptr);
  // Stream 19 is one past the troll's last, so neither the troll's Receive nor the creature's it
  // hands on to may accept it.
  EXPECT_FALSE(wrapperA->Receive(StreamId(19), reader));
  EXPECT_EQ(log.Texts().back(), "Wrong streamId!");
  wrapperA->Release();
  wrapperB->Release();
}

// The chain root's extension: anything but its wrapper may be modified;
// for a wrapper the checker decides on the wrapper's key.
TEST_F(TwoPeerUnits, TheRootExtensionAsksTheCheckerAboutItsWrappersOnly) {
  auto [a, b] = Unit(6);
  (void)b;
  // Notes each key it is asked about and gives a fixed answer, so the test can tell a refusal by
  // the checker from a decision made without it. Asked is mutable because CanModify is const.
  struct Checker : ICauserChecker<IDEntityKey> {
    bool CanModify(const IDEntityKey& key) const override {
      Asked.push_back(key.Key().SerializeTo());
      return Answer;
    }
    mutable std::vector<int32_t> Asked;
    bool Answer = false;
  } checker;
  ChainTest::Troll troll;
  auto* wrapper = new ChainTest::WrapperITroll(a->SyncContext(), &troll);
  // Both objects are passed as the plain interface, so the extension has to find out for itself
  // which one is a wrapper.
  const ChainTest::ITroll* asInterface = wrapper;
  const ChainTest::ITroll* bare = &troll;
  // The checker's answer is still false at this point, so a true result shows that it was not
  // consulted for the bare troll.
  EXPECT_TRUE(ChainTest::WrapperITrollExtension::CanModify(bare, checker));
  EXPECT_TRUE(checker.Asked.empty());
  EXPECT_FALSE(ChainTest::WrapperITrollExtension::CanModify(asInterface, checker));
  checker.Answer = true;
  EXPECT_TRUE(ChainTest::WrapperITrollExtension::CanModify(asInterface, checker));
  // One entry for each of the two wrapper calls. The key is that of the unit's context, whose
  // entity id is 6; the troll itself has no part in it.
  EXPECT_EQ(checker.Asked, (std::vector<int32_t>{6, 6}));
  wrapper->Release();
}

}  // namespace
