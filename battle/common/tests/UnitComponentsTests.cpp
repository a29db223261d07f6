// The components of a unit on the trusted side (what each change sends)
// and on the client side (what each event and full state does).

#include <gtest/gtest.h>

#include "battle/common/abilitydata/FormulaEvaluators.h"
#include "battle/common/tests/EntitySupport.h"
#include "testing/LogCapture.h"

using namespace EntityTest;

namespace {

using namespace Shared::Battle::Common::ComponentEvents;
using Type = EventUnion::EventUnionType;

// One unit in a world of each type; the trusted unit's events are kept.
struct UnitFixture : ::testing::Test {
  // Description 7 is the hero and 8 the minion, the one Make uses by default. Both worlds get
  // plain pointers to the fixture's descriptions, constants and topology.
  UnitFixture() {
    EnsureBattleModels();
    std::vector<std::unique_ptr<UnitDescriptionData>> units;
    auto hero = Description(7, UnitClassType::Hero);
    hero->UnitRunes = std::make_unique<UnitRunesData>();
    units.push_back(std::move(hero));
    units.push_back(Description(8, UnitClassType::Minion));
    Descs = MakeDescriptions(std::move(units));
    Constants.mHeroProgress.mMaximumExperience = 500;
    // Levels 1, 2 and 3 start at 0, 100 and 200 experience, while experience itself may go on to
    // the maximum of 500.
    for (int32_t level = 1; level <= 3; ++level) {
      HeroProgress::LevelTransition t;
      t.Level = level;
      t.Experience = (level - 1) * 100;
      Constants.mHeroProgress.LevelTransitions.emplace_back(t);
    }
    for (WorldSide* side : {&Trusted, &Client}) {
      side->World.mDescriptions = Descs.get();
      side->World.mMissionConstants = &Constants;
      side->World.mTopology = &Topology;
    }
  }
  // Units go before the source entries they were made from, the reverse of the order in Make. Sent
  // is released last, so events raised while the units are cleared would be released as well.
  ~UnitFixture() override {
    Trusted.Units.ClearAll();
    Trusted.Source.ClearAll();
    for (EventUnion* evt : Sent) evt->Release();
  }

  // The source entry has to exist first, because the unit is then constructed from its id alone.
  // Subscribing comes after construction, so Sent holds nothing from the building of the unit.
  UnitData& Make(WorldSide& side, UnitClassValue classType, int16_t description = 8) {
    // Ids run 1, 2, 3 on each side. They stay unique only while nothing is taken out of the source
    // during a test.
    const EntityId id(int32_t(side.Source.Count()) + 1);
    UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(1, 0), classType, description, 0);
    side.Source.Construct(id, *data, side.World);
    // This drops the reference Construct gave; the source entry has been made from the data by
    // now.
    data->Release();
    UnitData& unit = *side.Units.Construct(id)->Data();
    if (&side == &Trusted) {
      unit.ChangeableComponents().SubscribeComponentChanged(
          [this](ComponentId, EventUnion* evt) { Sent.push_back(evt); });
    }
    // Construction may leave components marked as changed. With the marks cleared, IsChanged
    // speaks only of what the test did.
    unit.ChangeableComponents().ClearChangedComponents();
    return unit;
  }
  // The tags sent since the last call.
  std::vector<Type> Take() {
    std::vector<Type> tags;
    for (EventUnion* evt : Sent) {
      // The tag is read before the release, as the event must not be touched afterwards.
      tags.push_back(evt->Type());
      evt->Release();
    }
    Sent.clear();
    return tags;
  }
  // The last event sent, handed over.
  EventUnion* Last() {
    // Sent must not be empty here. The caller takes over the event's reference, and neither Take
    // nor the destructor will release it any more.
    EventUnion* evt = Sent.back();
    Sent.pop_back();
    return evt;
  }

  Testing::LogCapture Log;
  // Descriptions, constants and topology are declared before the two sides, so they are destroyed
  // after the worlds that point to them.
  std::unique_ptr<Descriptions> Descs;
  MissionConstants Constants;
  BattleTopology Topology;
  WorldSide Trusted{WorldType::Trusted};
  WorldSide Client{WorldType::Untrusted};
  // Every event in here carries a reference owned by the fixture until Take, Last or the
  // destructor removes it.
  std::vector<EventUnion*> Sent;
};

using ParamSet = UnitFixture;

TEST_F(ParamSet, HiddenUntilShownAndChangesOnlyWhenTheyDiffer) {
  UnitData& minion = Make(Trusted, UnitClassType::Minion);
  UnitParamSetComponent& params = *minion.UnitParametersComponent();
  EXPECT_TRUE(params.Hidden());
  // The unit belongs to role (1, 0), so hiding holds even against its own role. The next check
  // lets the god role see it, and also passes in a topology whose god role is not valid.
  EXPECT_FALSE(params.IsVisible(PlayerRole(1, 0)));
  EXPECT_TRUE(params.IsVisible(Topology.God().FirstRole()) || !Topology.God().FirstRole().IsValid());
  // This repeats the value the component already has, so no event goes out; the two calls after it
  // each change something and send one each.
  params.SetNoCast(false);
  EXPECT_TRUE(Take().empty());
  params.SetHidden(false);
  params.SetNoCast(true);
  EXPECT_EQ(Take(), (std::vector<Type>{Type::UnitParamSet, Type::UnitParamSet}));
  // A non-hero's timers change locally only, yet a later full state carries
  // the one its flag announces.
  params.SetNoCastTillTime(Time(900));
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(params.IsChanged());
  const auto state = PlainWritten([&](Serializer::IBinarySerializer& w) { params.ReadWriteFull(w); });
  // 900 is 0x384, so the last four bytes are the time with its low byte first: 84 03 00 00.
  EXPECT_EQ(Hex(state), "0401" "84030000");
  UnitData& client = Make(Client, UnitClassType::Minion);
  Reader reader(state, false);
  client.UnitParametersComponent()->DeserializeFull(*reader);
  EXPECT_EQ(client.UnitParametersComponent()->NoCastTillTime(), Time(900));
  EXPECT_FALSE(client.UnitParametersComponent()->Hidden());

  UnitData& hero = Make(Trusted, UnitClassType::Hero, 7);
  hero.UnitParametersComponent()->SetNoCastTillTime(Time(900));
  hero.UnitParametersComponent()->SetCastingType(AbilityCastType::Channeling);
  EXPECT_EQ(Take().size(), 2u) << "a hero's timers travel";
  EXPECT_FALSE(hero.UnitParametersComponent()->CanCast());
}

using Health = UnitFixture;

TEST_F(Health, DamageAndHealInEitherOrderAndTheGenerations) {
  UnitData& a = Make(Trusted, UnitClassType::Minion);
  UnitData& b = Make(Trusted, UnitClassType::Minion);
  for (UnitData* u : {&a, &b}) {
    // The 199 lands on a starting health of 1 and gives 200. Then 200 - 50 + 30 and 200 + 30 - 50
    // both make 180, as neither path touches 0 or the maximum of 300, where clamping would make
    // the order matter.
    u->HealthComponent()->SetMaxHealth(300);
    u->HealthComponent()->ChangeHp(199, 0);
  }
  a.HealthComponent()->ChangeHp(-50, 0);
  a.HealthComponent()->ChangeHp(30, 0);
  b.HealthComponent()->ChangeHp(30, 0);
  b.HealthComponent()->ChangeHp(-50, 0);
  EXPECT_EQ(a.Health(), 180);
  EXPECT_EQ(b.Health(), 180);

  // 180 becomes 185, not 188: clumped amounts are not summed, and the 3 after the larger 5 adds
  // nothing.
  a.HealthComponent()->ClumpDmg(5, 0);
  a.HealthComponent()->ClumpDmg(3, 0);
  EXPECT_EQ(a.Health(), 185);
  // The unit is still in generation 0, so a change meant for generation 1 is logged and dropped,
  // and the health stays at 185.
  a.HealthComponent()->ChangeHp(-10, 1);
  EXPECT_EQ(a.Health(), 185);
  EXPECT_EQ(Log.Texts().back(), "Wrong generation!");

  std::vector<bool> dieRevive;
  a.HealthComponent()->OnDieRevive.Add([&](bool alive) { dieRevive.push_back(alive); });
  // The second kill finds the unit dead and raises nothing. The first revival moves the generation
  // from 0 to 1; the second still names generation 0, the life that ended, and so raises neither
  // the event nor the generation again.
  a.HealthComponent()->Kill(0);
  a.HealthComponent()->Kill(0);
  a.HealthComponent()->Revive(100, 0);
  a.HealthComponent()->Revive(150, 0);
  EXPECT_EQ(dieRevive, (std::vector<bool>{false, true}));
  EXPECT_EQ(a.HealthComponent()->GetGeneration(), 1);
  EXPECT_EQ(a.Health(), 150) << "a second revival of the same death raises the start";
}

TEST_F(Health, ASlaveFollowsItsEventsAndLogsWhatDoesNotFitItsFullState) {
  UnitData& client = Make(Client, UnitClassType::Minion);
  std::vector<bool> dieRevive;
  client.HealthComponent()->OnDieRevive.Add([&](bool alive) { dieRevive.push_back(alive); });
  // The client derives death and revival from the health in the events: 0 reports a death, and the
  // 70000 after it a revival.
  client.HealthComponent()->ApplyChangeEvent(EventUnion::ConstructUnitHealth({0, 100, 0}));
  client.HealthComponent()->ApplyChangeEvent(EventUnion::ConstructUnitHealth({70000, 70000, 5}));
  EXPECT_EQ(dieRevive, (std::vector<bool>{false, true}));
  EXPECT_EQ(client.Health(), 70000);
  const auto state = PlainWritten([&](Serializer::IBinarySerializer& w) { client.HealthComponent()->ReadWriteFull(w); });
  // Health and maximum get 16 bits each in the full state. 70000 - 65536 = 4464, which is 0x1170,
  // written low byte first as 70 11. The last two bytes are generation 5.
  EXPECT_EQ(Hex(state), "7011" "7011" "01" "0500");
  EXPECT_NE(Log.Texts().back().find("does not fit its full state"), std::string::npos) << Log.Texts().back();
}

using Movement = UnitFixture;

TEST_F(Movement, ChunksTeleportsAndTheClientsShift) {
  UnitData& unit = Make(Trusted, UnitClassType::Minion);
  IUnitPositionComponent& pos = *unit.PositionComponent();
  // Reset and FinalizeChunk put the unit at rest at the origin with a fresh chunk, and Take drops
  // the events of that, so the counts below cover the three SetPosition calls alone.
  pos.Reset(Vector(0, 0), Rotation::Identity);
  pos.FinalizeChunk();
  Take();
  pos.SetPosition(Vector(1, 0), Rotation::Identity, 0.5f, MoveCollisionType::WithCollisions);
  EXPECT_FLOAT_EQ(pos.ExternalMovePercentage(), 0.5f) << "from a standing start: the given share";
  pos.SetPosition(Vector(4, 0), Rotation::Identity, 0.0f, MoveCollisionType::Teleport);
  pos.SetPosition(Vector(5, 0), Rotation::Identity, 0.0f, MoveCollisionType::WithCollisions);
  // The ordinary move after the teleport does not take the mark back: once a chunk has teleported,
  // it stays a teleport until it is finalized.
  EXPECT_EQ(pos.CollisionType(), MoveCollisionType::Teleport);
  Vector at;
  Rotation dir;
  // Fraction 0 asks for the start of the chunk. It is (5, 0), the last position written, and not
  // the (0, 0) the chunk began with.
  pos.GetPosition(0.0f, at, dir);
  // A teleport anywhere in the chunk makes every later write of the chunk
  // jump its start too, as the client (told to drop the old position) does.
  EXPECT_EQ(at, Vector(5, 0));
  EXPECT_EQ(Take().size(), 3u);
  pos.FinalizeChunk();
  EXPECT_FALSE(pos.HasMovements());

  UnitData& client = Make(Client, UnitClassType::Minion);
  auto* clientPos = dynamic_cast<UnitPositionComponent*>(client.PositionComponent());
  ASSERT_NE(clientPos, nullptr);
  // The flag set to true tells the client to drop its old position, so start and end are both (2,
  // 0). The next event has it false: the end (2, 0) becomes the start and (3, 0) the new end, and
  // halfway between lies 2.5.
  clientPos->ApplyChangeEvent(
      EventUnion::ConstructUnitPosition({Vector(2, 0), Rotation::Identity, 0.0f, true, MoveCollisionType::Teleport}));
  clientPos->ApplyChangeEvent(
      EventUnion::ConstructUnitPosition({Vector(3, 0), Rotation::Identity, 0.0f, false, MoveCollisionType::WithCollisions}));
  client.PositionComponent()->GetPosition(0.0f, at, dir);
  EXPECT_EQ(at, Vector(2, 0)) << "the previous end became the start";
  client.PositionComponent()->GetPosition(0.5f, at, dir);
  EXPECT_EQ(at, Vector(2.5f, 0));
}

TEST_F(Movement, TowersStandStill) {
  UnitData& tower = Make(Trusted, UnitClassType::Tower);
  EXPECT_EQ(dynamic_cast<IChangeableComponent*>(tower.PositionComponent())->Id(), ComponentId(1));
  EXPECT_EQ(tower.HealthComponent()->Id(), ComponentId(6));
  Take();
  // Even a teleport leaves a tower without an event and without a path for the chunk.
  tower.PositionComponent()->SetPosition(Vector(3, 3), Rotation::Identity, 0, MoveCollisionType::Teleport);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(tower.PositionComponent()->ChunkPath(), Vector::Zero);
}

TEST_F(Movement, ShapesSpeedsAndTheInertialBlock) {
  UnitData& unit = Make(Trusted, UnitClassType::Minion);
  unit.InitParams(*Descs->GetUnitDescription(8), true);
  EXPECT_EQ(unit.Shape().Circle().Radius(), 0.5f);
  Take();
  // The state itself is sent even where the description has no shape for it. Crouch does have one,
  // so the radius then goes from 0.5 to 0.25.
  unit.ShapeComponent()->SetShapeState(ShapeStateType::Jump);
  EXPECT_EQ(Take(), (std::vector<Type>{Type::UnitShape}));
  EXPECT_EQ(unit.Shape().Circle().Radius(), 0.5f) << "no jump shape: the base one stays";
  unit.ShapeComponent()->SetShapeState(ShapeStateType::Crouch);
  EXPECT_EQ(unit.Shape().Circle().Radius(), 0.25f);

  // Setting 8 twice still gives a speed-up of 2, so the value follows from the speed that was set
  // and does not build up with each call.
  unit.SpeedComponent()->SetSpeed(8.0f);
  unit.SpeedComponent()->SetSpeed(8.0f);
  EXPECT_FLOAT_EQ(unit.SpeedComponent()->SpeedUp(), 2.0f);
  // The assertion is logged and the test runs on, so a negative speed is reported here without
  // stopping the process.
  unit.SpeedComponent()->SetSpeed(-1.0f);
  EXPECT_EQ(Log.Texts().back(), "Assertion failed: Negative speed -1");
  Take();

  UnitInertialState state;
  state.InertialMovementState.JumpCount = 2;
  unit.InertialState()->CopyStateFrom(state);
  // The check after Last accepts one event left or none, so the test does not settle whether an
  // equal state is sent again.
  unit.InertialState()->CopyStateFrom(state);
  EventUnion* block = Last();
  EXPECT_TRUE(Sent.size() == 1 || Sent.empty());
  EXPECT_EQ(block->UnitInternalStateTmp().Length(), 72) << "the inertial state is 72 bytes";
  UnitData& client = Make(Client, UnitClassType::Minion);
  // The client's flag is set locally first, to show that the block replaces the whole state:
  // afterwards the flag must match the sender's, whatever the client had.
  client.InertialState()->SetIsFlipLocked(true);
  // The event taken with Last is handed on here, and the test does not release it afterwards.
  dynamic_cast<UnitInertialStateComponent*>(client.InertialState())->ApplyChangeEvent(block);
  EXPECT_EQ(client.InertialState()->GetUnitInertialState().InertialMovementState.JumpCount, 2);
  EXPECT_EQ(client.InertialState()->IsFlipLocked(), unit.InertialState()->IsFlipLocked());
}

using Animation = UnitFixture;

TEST_F(Animation, TheStateMachine) {
  UnitData& unit = Make(Trusted, UnitClassType::Minion);
  unit.HealthComponent()->ChangeHp(10, 0);
  IUnitAnimationStateComponent& anim = *unit.AnimationStateComponent();
  Take();
  anim.SetMoveFlags(Battle::AnimationTolvaneHelper::BACK_FLAG, 1.0f);
  EXPECT_EQ(anim.CurrAnimState(), AnimState::Idle) << "only walking back is standing";
  anim.SetStrongAnimation(4, 1.0f, Time(5));
  Take();
  // Only the time differs from the call before, 9 instead of 5, and that alone does not count as a
  // change.
  anim.SetStrongAnimation(4, 1.0f, Time(9));
  EXPECT_TRUE(Take().empty()) << "the same strong animation";
  // Running does not interrupt a strong animation. The flags are still stored and sent, as the
  // checks of MoveFlags and of the single core event further down show.
  anim.SetMoveFlags(Battle::AnimationTolvaneHelper::RUN_FLAG, 1.0f);
  EXPECT_EQ(anim.CurrAnimState(), AnimState::StrongAnim);
  // A strong animation is named by the thread's animation table, the one the
  // resource factory fills; an id the table lacks has no name.
  AnimationNameTable names;
  names.Add(4, std::string("Stun"));
  AnimationHelper::Instance().InitAnimations(names);
  EXPECT_EQ(anim.AnimationName(), "Stun");
#if defined(__GNUC__) && !defined(__clang__)
  // g++ -Og takes the moved-from empty text for an uninitialised one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  // An entry without a text and, after the next reset, a missing table both give an empty name.
  // The last reset also matters beyond this test, since the table belongs to the thread and would
  // otherwise stay filled for later tests.
  names.Set(4, std::nullopt);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  names.Add(5, std::string("Other"));
  AnimationHelper::Instance().InitAnimations(names);
  EXPECT_EQ(anim.AnimationName(), "");
  AnimationHelper::Instance().InitAnimations(std::nullopt);
  EXPECT_EQ(anim.AnimationName(), "");
  EXPECT_EQ(anim.MoveFlags(), Battle::AnimationTolvaneHelper::RUN_FLAG);
  EXPECT_EQ(Take(), (std::vector<Type>{Type::UnitAnimationStateCore}));
  // The custom animation takes over from the strong one and sends two events, the core state and
  // the name. Turning off "Sit" does nothing, because "Dance" is the one playing.
  anim.TurnOnCustomAnimation(std::string("Dance"), true);
  anim.TurnOffCustomAnimation(std::string("Sit"));
  EXPECT_EQ(anim.CurrAnimState(), AnimState::CustomAnim);
  EXPECT_EQ(anim.AnimationName(), "Dance");
  EXPECT_EQ(Take(), (std::vector<Type>{Type::UnitAnimationStateCore, Type::UnitAnimationStateCustomAnimation}));

  // The death animation is only chosen here; the kill starts it, as a strong animation with id 3.
  anim.SetDeathAnimation(3);
  unit.HealthComponent()->Kill(0);
  EXPECT_EQ(anim.CurrAnimState(), AnimState::StrongAnim);
  EXPECT_EQ(anim.AnimationId(), 3);
  anim.Idle();
  anim.SetMoveFlags(0, 1.0f);
  EXPECT_TRUE(Take().empty()) << "a dead unit ignores these";

  // Speeds are packed in hundredths: 100 stands for 1.0. 3.0 would be 300 and is capped at 254,
  // and a negative speed becomes 0.
  EXPECT_EQ(UnitAnimationStateComponent::PackSpeed(3.0f), 254);
  EXPECT_EQ(UnitAnimationStateComponent::PackSpeed(-1.0f), 0);
  EXPECT_EQ(UnitAnimationStateComponent::UnpackSpeed(100), 1.0f);
}

using Progress = UnitFixture;

TEST_F(Progress, HeroesCountExperienceAndGold) {
  UnitData& minion = Make(Trusted, UnitClassType::Minion);
  // A minion has no gold to hold: reading gives 0, and adding 5 returns 0 without creating the
  // resource.
  EXPECT_EQ(minion.ResourcesData()->GetResourceValue(UnitResourcesType::Gold), 0);
  EXPECT_EQ(minion.ResourcesData()->SetResourceValue(UnitResourcesType::Gold, 5, true), 0);
  EXPECT_EQ(minion.ProgressData()->Level(), 1);

  UnitData& hero = Make(Trusted, UnitClassType::Hero, 7);
  Take();
  std::vector<int32_t> levels;
  hero.ProgressData()->ProgressChanged.Add([&](int32_t level) { levels.push_back(level); });
  // With false the value is set, with true it is added. 900 is cut to the maximum of 500, which is
  // past the 200 of level 3; the level jumps from 1 to 3 with a single notification and none for
  // level 2. Adding 0 later returns 500 and sends nothing.
  EXPECT_EQ(hero.ResourcesData()->SetResourceValue(UnitResourcesType::Experience, 900, false), 500) << "capped";
  EXPECT_EQ(Take(), (std::vector<Type>{Type::UnitResource}));
  EXPECT_EQ(hero.ProgressData()->Level(), 3);
  EXPECT_EQ(levels, (std::vector<int32_t>{3}));
  EXPECT_EQ(hero.ResourcesData()->SetResourceValue(UnitResourcesType::Experience, 0, true), 500);
  EXPECT_TRUE(Take().empty());
  hero.ResourcesData()->SetResourceValue(UnitResourcesType::Experience, 50, false);
  EXPECT_EQ(hero.ProgressData()->Level(), 3) << "experience that falls keeps the level";

  // A state listing a resource the unit lacks is read and skipped.
  const std::vector<uint8_t> state = {2, 0, 0, 0, 2, 9, 0, 0, 0, 1, 40, 0, 0, 0};
  Reader reader(state, false);
  minion.ResourcesData()->ReadWriteFull(*reader);
  // Skipped entries must still be consumed to the last byte, or whatever follows in the same state
  // would be read from the wrong place.
  EXPECT_TRUE(reader->IsEndOfBuffer());
  EXPECT_EQ(minion.ResourcesData()->GetResourceValue(UnitResourcesType::Gold), 0);
}

using Attributes = UnitFixture;

TEST_F(Attributes, AggroSendsOnlyWhatChanged) {
  UnitData& unit = Make(Trusted, UnitClassType::Minion);
  EXPECT_EQ(Hex(PlainWritten([&](Serializer::IBinarySerializer& w) { unit.Aggro()->ReadWriteFull(w); })), "00");
  std::vector<EntityId> ids;
  for (int32_t i = 0; i < 13; ++i) ids.push_back(EntityId(i + 50));
  unit.Aggro()->UpdateData(5.0f, &ids, nullptr, EntityId::Invalid);
  // The 13 ids do not fit one event and are spread over three, after the event with the aggro
  // value itself.
  EXPECT_EQ(Take(), (std::vector<Type>{Type::AggroUpdate, Type::AggroNewVisibleUnits, Type::AggroNewVisibleUnits,
                                       Type::AggroNewVisibleUnits}));
  // This is a different float from 5.0 but within the tolerance, and the ids are the same, so
  // nothing is sent.
  unit.Aggro()->UpdateData(5.000001f, &ids, nullptr, EntityId::Invalid);
  EXPECT_TRUE(Take().empty());

  std::vector<EntityId> many;
  for (int32_t i = 0; i < 300; ++i) many.push_back(EntityId(i));
  unit.Aggro()->UpdateData(5.0f, &many, nullptr, EntityId::Invalid);
  Take();
  const auto state = PlainWritten([&](Serializer::IBinarySerializer& w) { unit.Aggro()->ReadWriteFull(w); });
  // The count of visible ids is a single byte, so at most 255 of the 300 are written, four bytes
  // each, and the other 45 are left out with a log entry. In all that is 1 + 4 + 1 + 1020 = 1026
  // bytes.
  EXPECT_EQ(state.size(), size_t(1 + 4 + 1 + 255 * 4));
  EXPECT_NE(Log.Texts().back().find("300 visible ids, the full state holds 255"), std::string::npos);
}

TEST_F(Attributes, ClassTypeRunesAndControl) {
  UnitData& hero = Make(Trusted, UnitClassType::Hero, 7);
  Take();
  UnitClassTypeComponent& classType = *hero.ClassTypeComponent();
  classType.SetClassType(classType.ClassType());
  EXPECT_EQ(Take(), (std::vector<Type>{Type::UnitType})) << "sent even when unchanged";
  classType.UnitRevived();
  EXPECT_TRUE(classType.ClassType().IsAlive()) << "reviving a living unit keeps it alive";
  // Dying changes only the living part of the type. The class is kept beneath it, so the revival
  // gives back Hero.
  classType.UnitDied();
  EXPECT_FALSE(classType.ClassType().IsAlive());
  classType.UnitRevived();
  EXPECT_EQ(classType.ClassType().Value(), UnitClassType::Hero);
  Take();

  EXPECT_EQ(hero.RunesComponent()->GetRuneDesc(0), nullptr) << "a description without runes";
  EXPECT_FALSE(hero.RunesComponent()->IsRuneEnabled(0));
  EXPECT_EQ(hero.RunesComponent()->Bits().Covered, Shared::Battle::RuneBits::MAX_IDS) << "no runes: every id answered, none on";
  EXPECT_FALSE(hero.RunesComponent()->IsEnabled(0));
  EXPECT_FALSE(hero.RunesComponent()->IsEnabled(255));
  // The unit is under the trusted side already, so only the second call changes anything and
  // sends.
  hero.ControlComponent()->SetControlledBy(WorldType::Trusted);
  hero.ControlComponent()->SetControlledBy(WorldType::Untrusted);
  EXPECT_EQ(Take(), (std::vector<Type>{Type::UnitControl}));

  hero.SelectedActiveSlot()->SetSlotTypeId(AbilitySlotId(0));
  hero.SelectedActiveSlot()->SetSlotTypeId(AbilitySlotId(0));
  EXPECT_EQ(Take().size(), 2u) << "every call sends";
}

// A unit's runes in a formula context: one evaluator per rune item under its
// tag, on when the item is enabled and the unit has it active; a tag met
// again (in the runes or already in the context) is logged and left out.
TEST_F(Attributes, RunesFillAFormulaContext) {
  std::vector<std::unique_ptr<UnitDescriptionData>> units;
  auto hero = Description(9, UnitClassType::Hero);
  std::vector<std::unique_ptr<UnitRuneItem>> runes;
  for (const auto& [tag, enabled] : std::vector<std::pair<std::string, bool>>{
           {"fire", true}, {"ice", false}, {"fire", true}, {"wind", true}, {"stone", true}}) {
    runes.push_back(std::make_unique<UnitRuneItem>(tag, enabled));
    // Ids follow the position, 0 to 4, and the active lists below name runes by these ids. The
    // second "fire" is therefore id 2, and "stone" is 4.
    runes.back()->SetId(uint8_t(runes.size() - 1));
  }
  hero->UnitRunes = std::make_unique<UnitRunesData>(std::move(runes));
  units.push_back(std::move(hero));
  units.push_back(Description(8, UnitClassType::Minion));
  // This assignment destroys the old descriptions, so it has to come before any unit is made here,
  // and the trusted world must be pointed at the new ones straight after.
  Descs = MakeDescriptions(std::move(units));
  Trusted.World.mDescriptions = Descs.get();

  // Make is not used because the active runes must be in the static data before the unit is
  // constructed from it. No event handler is attached to these units.
  auto runesOf = [&](std::optional<std::vector<uint8_t>> active) -> RuneSetComponent& {
    const EntityId id(int32_t(Trusted.Source.Count()) + 1);
    UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(1, 0), UnitClassType::Hero, 9, 0);
    data->ExtraInit(std::move(active), std::nullopt, nullptr);
    Trusted.Source.Construct(id, *data, Trusted.World);
    data->Release();
    return *Trusted.Units.Construct(id)->Data()->RunesComponent();
  };
  struct Filled {
    bool Result = false;
    std::vector<std::pair<std::string, bool>> Entries;
  };
  // Entries keeps only what the component added, leaving out the names put in beforehand. Each
  // evaluator in the context is released here, after its flag has been read, whoever added it.
  auto fill = [](const RuneSetComponent& component, std::vector<std::string> present) {
    FunctionsContextElements ctx;
    for (const std::string& name : present) ctx.Add(name, RuneEvaluator::Construct(false));
    Filled out;
    out.Result = component.FillFunctionsContext(ctx);
    for (auto& [name, evaluator] : ctx) {
      if (std::find(present.begin(), present.end(), name) == present.end()) {
        out.Entries.emplace_back(name, static_cast<RuneEvaluator*>(evaluator)->Enabled());
      }
      evaluator->Release();
    }
    return out;
  };

  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> active;
    std::vector<std::string> present;
    bool result;
    std::vector<std::pair<std::string, bool>> entries;
    std::vector<std::string> duplicates;
  };
  // In the first case "fire" is on through id 0, "ice" is active but its item is disabled, the
  // second "fire" is logged, "wind" is on and "stone" is not active. In the second case id 4 turns
  // on "stone" alone. The doubled "fire" makes the result false in every case.
  const Case cases[] = {
      {"runes 0, 1, 2 and 3 active", std::vector<uint8_t>{0, 1, 2, 3}, {}, false,
       {{"fire", true}, {"ice", false}, {"wind", true}, {"stone", false}}, {"fire"}},
      {"only the last rune active", std::vector<uint8_t>{4}, {}, false,
       {{"fire", false}, {"ice", false}, {"wind", false}, {"stone", true}}, {"fire"}},
      {"no active runes", std::nullopt, {}, false,
       {{"fire", false}, {"ice", false}, {"wind", false}, {"stone", false}}, {"fire"}},
      {"a tag the context holds already", std::vector<uint8_t>{3}, {"wind"}, false,
       {{"fire", false}, {"ice", false}, {"stone", false}}, {"fire", "wind"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is shared by the whole fixture, so without this the duplicates of earlier cases
    // would be counted again.
    Log.Clear();
    const RuneSetComponent& component = runesOf(c.active);
    const Filled filled = fill(component, c.present);
    // The kept bits cover the five runes and answer as the call does.
    EXPECT_EQ(component.Bits().Covered, 5);
    for (int32_t id = 0; id < 5; ++id) {
      EXPECT_EQ(component.Bits().Test(uint8_t(id)), component.IsRuneEnabled(id)) << id;
    }
    EXPECT_EQ(filled.Result, c.result);
    EXPECT_EQ(filled.Entries, c.entries);
    std::vector<std::string> logged;
    for (const std::string& text : Log.Texts()) {
      if (text.find("Duplicate encountered rune") != std::string::npos) logged.push_back(text);
    }
    // The sizes must match before the loop, which uses the same index into both lists.
    ASSERT_EQ(logged.size(), c.duplicates.size());
    for (size_t i = 0; i < logged.size(); ++i) {
      EXPECT_NE(logged[i].find("Duplicate encountered rune \"" + c.duplicates[i] + "\" in abilityId func context"),
                std::string::npos)
          << logged[i];
    }
  }

  // Without rune data (a description without runes, or none found) nothing
  // is added and the answer is true.
  const Filled none = fill(*Make(Trusted, UnitClassType::Minion, 8).RunesComponent(), {});
  EXPECT_TRUE(none.Result);
  EXPECT_TRUE(none.Entries.empty());
  // No description has the number 77, so the component finds no rune data and answers as for a
  // minion without runes.
  const Filled unknown = fill(*Make(Trusted, UnitClassType::Minion, 77).RunesComponent(), {});
  EXPECT_TRUE(unknown.Result);
  EXPECT_TRUE(unknown.Entries.empty());
}

TEST_F(Attributes, OnlyHeroesReplicateTheirAbilitySet) {
  UnitData& hero = Make(Trusted, UnitClassType::Hero, 7);
  UnitData& minion = Make(Trusted, UnitClassType::Minion);
  EXPECT_FALSE(hero.AbilitiesComponent()->LockSerialization());
  EXPECT_TRUE(minion.AbilitiesComponent()->LockSerialization());
  // An empty set is just its two counts, slots and states, both zero.
  EXPECT_EQ(Hex(PlainWritten([&](Serializer::IBinarySerializer& w) { hero.AbilitiesComponent()->ReadWriteFull(w); })), "0000");
  // Counts of one slot and one state without the entries: the read raises
  // and the set stays empty.
  Reader withSlots(std::vector<uint8_t>{1, 1}, false);
  EXPECT_THROW(hero.AbilitiesComponent()->ReadWriteFull(*withSlots), Shared::IndexOutOfRangeException);
  EXPECT_EQ(hero.AbilitiesComponent()->SlotsCount(), 0);
  // The hero's state is the minion's and two bytes more, plus its counters.
  EXPECT_GT(FullState(hero).size(), FullState(minion).size() + 2);
}

}  // namespace
