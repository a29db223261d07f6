// A unit of a trusted world replicated to a client world through its
// creation message and the per-tick update messages, as bytes read back
// through the battle model factory; after every step of a scripted battle
// the two units' full states are byte-equal.

#include <gtest/gtest.h>

#include "battle/common/tests/EntitySupport.h"
#include "serializer/binary/ModelRef.h"
#include "testing/LogCapture.h"

using namespace EntityTest;

namespace {

// The fixture is also the target that EntitiesUpdateApply works on: it finds the client unit's
// components by id and is told when a run of records is done.
class Replication : public ::testing::Test, public IEntityUpdateTarget {
 protected:
  Replication() {
    EnsureBattleModels();
    std::vector<std::unique_ptr<UnitDescriptionData>> units;
    // Description 7 is the hero with ability slots and 8 the minion without any; Spawn refers to
    // them by these numbers.
    units.push_back(Description(7, UnitClassType::Hero));
    units.back()->Abilities = HeroAbilities();
    units.push_back(Description(8, UnitClassType::Minion));
    mDescriptions = MakeDescriptions(std::move(units));
    mConstants.mHeroProgress.mMaximumExperience = 1000;
    // Level n starts at (n - 1) * 100 experience, so the levels 1 to 4 start at 0, 100, 200 and
    // 300.
    for (int32_t level = 1; level <= 4; ++level) {
      HeroProgress::LevelTransition t;
      t.Level = level;
      t.Experience = (level - 1) * 100;
      t.Progress = float(level);
      t.EquipProgress = float(level) / 2.0f;
      mConstants.mHeroProgress.LevelTransitions.emplace_back(t);
    }
    mConstants.mHeroProgress.mMaxLevel = 4;
    // Both worlds use the same descriptions, constants and topology, so a difference between the
    // sides can only come from replication. The worlds keep plain pointers to them.
    for (WorldSide* side : {&mTrusted, &mClient}) {
      side->World.mDescriptions = mDescriptions.get();
      side->World.mMissionConstants = &mConstants;
      side->World.mTopology = &mTopology;
    }
  }

  // The trusted units' last events (their removal) are dropped with the
  // message they went to.
  ~Replication() override {
    // The units go before the data they are built on. Clearing the source marks its units as
    // destroyed, and their subscriptions put those events into a pending message, so the message
    // is freed last.
    mTrusted.Units.ClearAll();
    mTrusted.Source.ClearAll();
    Shared::Collectable::Free(mPending);
  }

  // IEntityUpdateTarget of the client world.
  IChangeableComponentManagerEx* FindEntityComponents(EntityId id) override {
    // An id without a client unit gives null, and so leaves it to Apply to deal with the record.
    TestUnit* unit = mClient.Units.Find(id);
    return unit != nullptr ? &unit->Data()->ChangeableComponents() : nullptr;
  }
  // Keeps the ids in the order they are told, repeats included, which is what the test of the runs
  // compares.
  void OnEntityDataUpdated(EntityId id) override { mUpdated.push_back(id); }

  // The message is made at the first event of a tick. SendTick takes it away and leaves null, so
  // the next event starts a new one.
  EntitiesUpdateMessage& Pending() {
    if (mPending == nullptr) mPending = EntitiesUpdateMessage::Construct();
    return *mPending;
  }

  static std::vector<uint8_t> Write(LogicMessage* message) {
    Serializer::ModelFactory factory;
    Serializer::DataWriter writer(factory);
    // Written as a reference to the base LogicMessage, the same type the readers ask for. The
    // concrete type travels in the bytes, and the reading side gets it back with a dynamic_cast.
    auto ref = Serializer::ModelRef<LogicMessage>::FromPool(message);
    EXPECT_TRUE(writer.Add(ref));
    return writer.ToArray();
  }

  // The hero's slots: a two-step combo, a clip with auto reload, charges
  // that start empty, a passive, a summoner's power with a background
  // reload, a slot of empty items and a duplicate.
  static std::unique_ptr<AbilitySetData> HeroAbilities() {
    auto set = std::make_unique<AbilitySetData>();
    // Names the arguments the tests vary and fixes the rest. Each item is a pair of ability id and
    // timeout, and more than one item makes the slot a combo.
    const auto slot = [&set](AbilitySlotType type, int32_t id, int32_t globalCooldown,
                             std::vector<std::pair<int32_t, int32_t>> items, uint16_t limit, uint8_t round,
                             int32_t reload, int32_t offset, bool autoReload, bool autoConsume, uint8_t points,
                             uint8_t perSec, bool zeroCharges) {
      std::vector<std::unique_ptr<AbilitySlotItemData>> slotItems;
      for (auto [ability, timeout] : items) {
        slotItems.push_back(std::make_unique<AbilitySlotItemData>(ability, "", DeltaTime(timeout), "icon"));
      }
      set->Slots.push_back(std::make_unique<AbilitySlotData>(
          type, id, DeltaTime(globalCooldown), std::move(slotItems), "", "", limit, round, DeltaTime(reload),
          DeltaTime(offset), autoReload, autoConsume, points, perSec, zeroCharges, false, -1));
    };
    // Global cooldown 500 and two items with a timeout of 400 each: a cast moves on to the second
    // item, and a missed window goes back to the first.
    slot(AbilitySlotType::Active, 0, 500, {{1, 400}, {2, 400}}, 0, 0, 0, 0, false, false, 0, 0, false);
    // A limit of 4 with a round of 2: two casts empty the clip, and it then reloads by itself in
    // 600.
    slot(AbilitySlotType::Active, 1, 0, {{3, 0}}, 4, 2, 600, 0, true, true, 0, 0, false);
    // Up to 2 charges, with 10 points and 20 per second. The last flag makes the slot start
    // without a charge.
    slot(AbilitySlotType::Active, 2, 0, {{4, 0}}, 2, 0, 0, 0, false, true, 10, 20, true);
    slot(AbilitySlotType::Passive, 0, 0, {{5, 0}}, 0, 0, 0, 0, false, false, 0, 0, false);
    slot(AbilitySlotType::SummonersPower, 0, 0, {{6, 0}}, 0, 3, 500, 300, false, true, 0, 0, false);
    // The ability id -1 marks an empty item. FillUnitData leaves such a slot out without spending
    // a serial id on it.
    slot(AbilitySlotType::Active, 3, 0, {{-1, 0}}, 0, 0, 0, 0, false, false, 0, 0, false);
    // Active 0 is taken by the combo above, so this one is refused with a log line, though it does
    // use up a serial id.
    slot(AbilitySlotType::Active, 0, 0, {{9, 0}}, 0, 0, 0, 0, false, false, 0, 0, false);
    return set;
  }

  // A trusted unit, announced to the client by its creation message;
  // `beforeCreation` runs on the trusted unit before it is announced.
  TestUnit* Spawn(EntityId id, int16_t descriptionId, UnitClassValue classType, Vector at,
                  const std::function<void(UnitData&)>& beforeCreation = {}) {
    // The static data is needed for building the source's entry and is released right after it.
    UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(1, 0), classType, descriptionId, 3);
    data->ExtraInit(std::vector<uint8_t>{0, 2}, std::nullopt, std::make_shared<PlayerItems>());
    mTrusted.Source.Construct(id, *data, mTrusted.World);
    data->Release();
    TestUnit* unit = mTrusted.Units.Construct(id);
    UnitData& d = *unit->Data();
    // Subscribed before the set-up, so changes made from here on land in the pending message, and
    // the unit's later changes reach SendTick without further work.
    d.ChangeableComponents().SubscribeComponentChanged(
        [this, id](ComponentId component, EventUnion* evt) { Pending().AddChangeEvent(id, component, evt); });
    UnitDataDynamic* dynamic = UnitDataDynamic::Construct(mDescriptions->GetUnitDescription(descriptionId), nullptr, at,
                                                          Rotation(3.0f), "spawner", "group", "tag", 0, false);
    d.OnConstructInit(dynamic);
    dynamic->Release();
    d.HealthComponent()->SetMaxHealth(500);
    d.HealthComponent()->ChangeHp(499, 0);
    d.HealthComponent()->SetChanged();
    d.UnitParametersComponent()->SetHidden(false);
    // Runs before the full state is written, so what it changes reaches the client in the creation
    // message and not as events.
    if (beforeCreation) beforeCreation(d);

    // What happened before the client knew the unit travels in its full state.
    EntityCreateMessage* created = d.SerializeStaticData();
    Serializer::Extensions::Pool::DataWriterWithPool state;
    // Taken after the set-up and before the pending events are dropped: it has to hold what those
    // events would have told.
    d.ChangeableComponents().SerializeFull(state);
    created->SetData(state.GetByteData());
    // The events of the set-up are already in the full state and would be applied twice. The whole
    // pending message goes, including changes of units spawned earlier, so spawn the units before
    // changing one of them in the same tick.
    Shared::Collectable::Free(mPending);
    d.ChangeableComponents().ClearChangedComponents();

    // The message goes through bytes and is built anew by the reader, so the client unit shares no
    // object with the trusted one.
    Reader reader(Write(created));
    Serializer::ModelRef<LogicMessage> read;
    EXPECT_TRUE(reader->Add(read));
    auto* message = dynamic_cast<UnitCreateMessage*>(read.get());
    EXPECT_NE(message, nullptr);
    // The source comes first: the repository builds a unit on data the source holds and returns
    // null for an id without any.
    mClient.Source.Construct(message->Id(), *message, mClient.World);
    TestUnit* client = mClient.Units.Construct(message->Id());
    // The data above came from the message's static part; this fills the components from the state
    // written into it.
    EXPECT_TRUE(EntitiesUpdateApply::ReadFullState(client->Data()->ChangeableComponents(), message->ShowData()));
    client->Data()->ChangeableComponents().ClearChangedComponents();
    EXPECT_EQ(Hex(FullState(d)), Hex(FullState(*client->Data()))) << "after creation";
    return unit;
  }

  // Ends the tick: its events go to the client as one update message. Both
  // worlds begin their next tick by closing every unit's movement chunk (the
  // client does it as it prepares its interpolation).
  void SendTick(const char* step) {
    // A tick without changes sends an empty message, so that case is read and applied as well.
    EntitiesUpdateMessage* message = mPending != nullptr ? mPending : EntitiesUpdateMessage::Construct();
    // Let go before it is written, so an event raised from now on belongs to the next tick.
    mPending = nullptr;
    for (TestUnit* unit : mTrusted.Units.All()) unit->Data()->ChangeableComponents().ClearChangedComponents();
    const std::vector<uint8_t> bytes = Write(message);
    Reader reader(bytes);
    Serializer::ModelRef<LogicMessage> read;
    ASSERT_TRUE(reader->Add(read)) << step;
    // Nothing may be left over: a record that is read shorter than it was written would show here.
    ASSERT_TRUE(reader->IsEndOfBuffer()) << step;
    auto* update = dynamic_cast<EntitiesUpdateMessage*>(read.get());
    ASSERT_NE(update, nullptr) << step;
    // Applies the records through the fixture's own FindEntityComponents and OnEntityDataUpdated.
    EXPECT_TRUE(EntitiesUpdateApply::Apply(*update, *this)) << step;
    for (TestUnit* unit : mTrusted.Units.All()) {
      TestUnit* client = mClient.Units.Find(unit->Id());
      // A failed ASSERT leaves this function but not the test that called it; the step's name in
      // the messages tells where it began.
      ASSERT_NE(client, nullptr);
      EXPECT_EQ(Hex(FullState(*unit->Data())), Hex(FullState(*client->Data()))) << step;
    }
    // Done after the comparison and on both sides alike, so the clocks agree when the next step
    // compares times or movement.
    mTrusted.World.NextTick();
    mClient.World.NextTick();
    for (WorldSide* side : {&mTrusted, &mClient}) {
      for (TestUnit* unit : side->Units.All()) unit->Data()->PositionComponent()->FinalizeChunk();
    }
  }

  std::unique_ptr<Descriptions> mDescriptions;
  MissionConstants mConstants;
  BattleTopology mTopology;
  // Declared after the descriptions, constants and topology, so that both sides are destroyed
  // before the things they point to.
  WorldSide mTrusted{WorldType::Trusted};
  WorldSide mClient{WorldType::Untrusted};
  EntitiesUpdateMessage* mPending = nullptr;
  std::vector<EntityId> mUpdated;
};

// Takes a hero and a minion through the kinds of change a battle brings. SendTick compares the
// full states after each step; the extra checks look at what the client derives from them.
TEST_F(Replication, ScriptedBattleKeepsBothSidesByteEqual) {
  Testing::LogCapture log;
  TestUnit* hero = Spawn(EntityId(11), 7, UnitClassType::Hero, Vector(1, 2));
  TestUnit* minion = Spawn(EntityId(12), 8, UnitClassType::Minion, Vector(-4, 0));
  UnitData& h = *hero->Data();
  UnitData& m = *minion->Data();
  // Looked up once and used to the end: the updates change this unit in place.
  TestUnit* clientHero = mClient.Units.Find(EntityId(11));
  ASSERT_NE(clientHero, nullptr);

  // Moves, then a teleport, then a turn.
  h.PositionComponent()->SetPosition(Vector(1.5f, 2), Rotation(0.0f), 0.0f, MoveCollisionType::WithCollisions);
  m.PositionComponent()->SetPosition(Vector(-3.5f, 0), Rotation(3.0f), 0.5f, MoveCollisionType::IgnoreCollisions);
  SendTick("moves");
  // A jump in its own tick, so the teleport is not mixed with the ordinary move before it.
  h.PositionComponent()->SetPosition(Vector(9, 9), Rotation(1.0f), 0.0f, MoveCollisionType::Teleport);
  SendTick("teleport");
  h.PositionComponent()->RotateToDirection(Rotation(-1.0f));
  h.SpeedComponent()->SetSpeed(6.5f);
  h.SpeedComponent()->SetAttackSpeed(1.25f);
  h.ShapeComponentCore()->SetShapeState(ShapeStateType::Crouch);
  SendTick("turn, speeds and crouch");

  // Damage and heal in either order, with the lethal-damage correction.
  h.HealthComponent()->ChangeHp(-120, 0);
  h.HealthComponent()->ChangeHp(40, 0);
  h.HealthComponent()->SetShield(30);
  // Called once after the whole batch of changes, so the damage, the heal and the shield are
  // reported together.
  h.HealthComponent()->SetChanged();
  m.HealthComponent()->ChangeHp(30, 0);
  m.HealthComponent()->ChangeHp(-600, 0);
  m.HealthComponent()->ClumpDmg(71, 0);
  m.HealthComponent()->SetChanged();
  SendTick("damage and heal");
  // The hero started at 500: 500 - 120 + 40 = 420.
  EXPECT_EQ(clientHero->Health(), 420);
  EXPECT_EQ(clientHero->Shield(), 30);
  // The hit of 600 is more than the minion has, and the correction by ClumpDmg leaves it alive
  // with 1.
  EXPECT_EQ(mClient.Units.Find(EntityId(12))->Health(), 1);

  // Parameters, animations, inertial state, the selected slot.
  h.UnitParametersComponent()->SetNoCast(true);
  h.UnitParametersComponent()->SetNoCastTillTime(Time(900));
  h.UnitParametersComponent()->SetToTheSky(Time(1500));
  h.UnitParametersComponent()->SetCastingType(AbilityCastType::Channeling);
  h.UnitParametersComponent()->SetCastingTillTime(Time(700));
  h.AnimationStateComponent()->SetTmpIdleAnimation(std::string("Wave"));
  h.AnimationStateComponent()->SetMoveFlags(Battle::AnimationTolvaneHelper::RUN_FLAG, 1.5f);
  m.AnimationStateComponent()->SetStrongAnimation(4, 2.0f, Time(66));
  m.AnimationStateComponent()->TurnOnCustomAnimation(std::string("Dance"), true);
  UnitInertialState inertial;
  inertial.InertialMovementState.MoveCurrentSpeed = 3.5f;
  inertial.InertialMovementState.JumpCount = 1;
  inertial.InertialMovementState.CurrentFrameState.JumpState = JumpStatement::FlyUp;
  h.InertialState()->CopyStateFrom(inertial);
  h.InertialState()->SetIsInertial(true);
  h.SelectedActiveSlot()->SetSlotTypeId(AbilitySlotId(3));
  h.SelectedActiveSlot()->SetSelectedWeaponId(200);
  h.ControlComponent()->SetControlledBy(WorldType::Untrusted);
  SendTick("parameters, animations, inertia");
  // The state is not sent by that name: the trusted side set a move flag, and the client arrives
  // at Run from it.
  EXPECT_EQ(clientHero->Data()->AnimationStateComponent()->CurrAnimState(), AnimState::Run);

  // Aggro of 13 ids, then a smaller set and a target.
  std::vector<EntityId> visible;
  // The ids 100 to 112 need no units behind them. The target 12 is not among them, while 101, used
  // as the target later, is.
  for (int32_t i = 0; i < 13; ++i) visible.push_back(EntityId(100 + i));
  std::vector<EntityId> targets = {EntityId(12), EntityId(101)};
  h.Aggro()->UpdateData(8.0f, &visible, &targets, EntityId(12));
  SendTick("aggro");
  EXPECT_EQ(clientHero->Data()->Aggro()->VisibleUnits().Count(), 13);
  // Down to the ids 100 to 103, so the client has to drop the other nine and not just overwrite
  // the first four.
  visible.resize(4);
  h.Aggro()->UpdateData(8.0f, &visible, &targets, EntityId(101));
  SendTick("aggro shrinks");

  // Visual objects added, updated and removed.
  auto* status = VisualObjectData::Construct<StatusObjectData>(VisualObjectId(1), EntityId(11), EntityId(12),
                                                               ResourceID(3, 14));
  status->LateConstruct(Time(5000), 1, 5);
  EXPECT_TRUE(h.VisualObjectsComponent()->Add(nullptr, status));
  auto* fx = VisualObjectData::Construct<FxObjectData>(VisualObjectId(2), EntityId(11), EntityId(12), ResourceID(4, 1));
  fx->LateConstruct(Rotation(0.75f));
  EXPECT_TRUE(h.VisualObjectsComponent()->Add(nullptr, fx));
  auto* material = VisualObjectData::Construct<MaterialObjectData>(VisualObjectId(3), EntityId(11), EntityId(11),
                                                                   ResourceID(5, 2));
  EXPECT_TRUE(h.VisualObjectsComponent()->Add(nullptr, material));
  SendTick("visual objects added");
  StatusUpdateData* update = StatusUpdateData::Construct(VisualObjectId(1), Time(8000), 3);
  h.VisualObjectsComponent()->Update(*update);
  // The update data remains the test's own and is released here, unlike the three objects handed
  // over with Add above.
  update->Release();
  EXPECT_TRUE(h.VisualObjectsComponent()->Remove(VisualObjectId(2)));
  SendTick("visual objects updated and removed");
  // Three were added and the effect with id 2 removed, which leaves the status and the material.
  EXPECT_EQ(clientHero->Data()->VisualObjectsComponent()->ActiveCount(), 2);

  // Level-ups through experience, gold, an explicit level and generation.
  h.ResourcesData()->SetResourceValue(UnitResourcesType::Experience, 150, true);
  h.ResourcesData()->SetResourceValue(UnitResourcesType::Gold, 75, true);
  SendTick("experience");
  // 150 lies between the 100 of level 2 and the 200 of level 3.
  EXPECT_EQ(clientHero->Progress()->Level(), 2);
  // Counted on top of the earlier 150 this makes 400, past the 300 where level 4 starts; 250 alone
  // would reach level 3. Two levels are gained in one tick.
  h.ResourcesData()->SetResourceValue(UnitResourcesType::Experience, 250, true);
  m.ProgressData()->SetLevel(5);
  m.ProgressData()->SetGeneration(2);
  SendTick("level-ups");
  EXPECT_EQ(clientHero->Progress()->Level(), 4);

  // Death and revival.
  h.HealthComponent()->Kill(0);
  h.HealthComponent()->SetChanged();
  h.ClassTypeComponent()->UnitDied();
  h.AnimationStateComponent()->SetDeathAnimation(3);
  h.AnimationStateComponent()->SetStrongAnimation(3, 1.0f, Time(99));
  SendTick("death");
  EXPECT_FALSE(clientHero->IsAlive());
  EXPECT_EQ(clientHero->AnimationId(), 3);
  h.HealthComponent()->Revive(250, 0);
  h.HealthComponent()->SetChanged();
  h.ClassTypeComponent()->UnitRevived();
  h.AnimationStateComponent()->Idle();
  SendTick("revival");
  EXPECT_TRUE(clientHero->IsAlive());
  // The death had changed the class type through UnitDied, and UnitRevived has to bring back the
  // one the hero was created with.
  EXPECT_EQ(clientHero->ClassType().Value(), UnitClassType::Hero);

  // The minion leaves the battle.
  m.CoreComponent().MarkAsDestroyed();
  SendTick("destroyed");
  // The flag has arrived as an event, but the client unit stays in its repository until that side
  // clears its destroyed units itself.
  EXPECT_TRUE(mClient.Units.Find(EntityId(12))->IsReadyToDestroy());
  mTrusted.Units.ClearDestroyed(true);
  mClient.Units.ClearDestroyed(true);
  EXPECT_EQ(mClient.Units.Find(EntityId(12)), nullptr);
  EXPECT_EQ(mClient.Source.FindData(EntityId(12)), nullptr);
  EXPECT_EQ(mTrusted.Units.Count(), 1);
}

// Each run of consecutive records of one entity is one change processing.
TEST_F(Replication, ListenersAreToldOncePerRunOfRecords) {
  Spawn(EntityId(11), 7, UnitClassType::Hero, Vector(0, 0));
  Spawn(EntityId(12), 8, UnitClassType::Minion, Vector(5, 0));
  UnitData& h = *mTrusted.Units.Find(EntityId(11))->Data();
  UnitData& m = *mTrusted.Units.Find(EntityId(12))->Data();
  // Only the ids told by the coming tick are to be compared.
  mUpdated.clear();
  // Four changes in the order hero, hero, minion, hero. The first two are neighbours and count as
  // one run, so the hero is told twice and the minion once. Sorting or merging the records by
  // entity would give two calls.
  h.SpeedComponent()->SetSpeed(2.0f);
  h.SpeedComponent()->SetAttackSpeed(2.0f);
  m.SpeedComponent()->SetSpeed(3.0f);
  h.SpeedComponent()->SetSpeed(4.0f);
  SendTick("A, A, B, A");
  EXPECT_EQ(mUpdated, (std::vector<EntityId>{EntityId(11), EntityId(12), EntityId(11)}));
}

namespace AbilitySetReplication {

using S = AbilitySlotChangeState;

AbilitySetComponent& Set(TestUnit* unit) { return *unit->Data()->AbilitiesComponent(); }

// One byte string per slot state, so a comparison also covers the number of slots and their order,
// and a failure shows which slot differs. SerializableStates leaves out the slot that is not
// public, which is why five slots on the trusted side can equal four on the client.
std::vector<std::vector<uint8_t>> StateBytes(const AbilitySetComponent& set) {
  std::vector<std::vector<uint8_t>> out;
  for (const SlotState& state : set.SerializableStates()) {
    out.push_back(PlainWritten([&](Serializer::IBinarySerializer& w) { state.Serialize(w); }));
  }
  return out;
}

}  // namespace AbilitySetReplication

// A hero's ability set replicates through its full state (at creation) and
// through its slot events; after every step the slot states of both sides
// are byte-equal (the units' full states hold them too). A minion sends and
// writes nothing.
TEST_F(Replication, AbilitySetOfAHeroFollowsEveryStep) {
  using namespace AbilitySetReplication;
  Testing::LogCapture log;
  const IAbilitySet::SlotIds zeroAndOne{AbilitySlotId(0), AbilitySlotId(1)};
  // This hero's set is filled before the creation message, so its slots arrive with the full
  // state. The other hero below is filled after it, so its slots arrive as events; both ways must
  // end in the same states.
  TestUnit* early = Spawn(EntityId(11), 7, UnitClassType::Hero, Vector(1, 2), [](UnitData& d) {
    d.AbilitiesComponent()->SetCooldownReductionParams(2.0f, 0.25f);
    d.AbilitiesComponent()->FillUnitData();
  });
  TestUnit* hero = Spawn(EntityId(13), 7, UnitClassType::Hero, Vector(3, 2));
  TestUnit* minion = Spawn(EntityId(12), 8, UnitClassType::Minion, Vector(-4, 0));
  TestUnit* clientEarly = mClient.Units.Find(EntityId(11));
  TestUnit* clientHero = mClient.Units.Find(EntityId(13));
  ASSERT_NE(clientEarly, nullptr);
  ASSERT_NE(clientHero, nullptr);
  EXPECT_EQ(Set(clientEarly).SlotsCount(), 4) << "the public slots came with the full state";
  EXPECT_EQ(Set(early).SlotsCount(), 5);
  EXPECT_EQ(Set(clientHero).SlotsCount(), 0);

  AbilitySetComponent& h = Set(hero);
  // Set before the slots are filled, so that they are built with it: the reduction of 0.25 gives
  // the modificator 1 - 0.25 = 0.75 checked below.
  h.SetCooldownReductionParams(2.0f, 0.25f);
  h.FillUnitData();
  // Seven slots are described; without the empty one and the second Active 0, five remain.
  EXPECT_EQ(h.SlotsCount(), 5) << "the empty slot and the duplicate are left out";
  // Six serial ids were taken: the empty slot took none.
  EXPECT_EQ(h.GetNextUniqSlotId(), 7);
  int32_t duplicates = 0;
  for (const auto& line : log.Lines()) duplicates += line.Text == "Duplicate slot id 0, slot type 1";
  EXPECT_EQ(duplicates, 2) << "once per hero";

  // Advances the three ability sets first, so that their events go out in the same tick's message,
  // then compares slot by slot for both heroes. `ticks` repeats the whole sequence, with a
  // comparison after each tick.
  const auto step = [&](const char* name, int32_t ticks = 1) {
    for (int32_t i = 0; i < ticks; ++i) {
      for (TestUnit* unit : {early, hero, minion}) Set(unit).Tick();
      SendTick(name);
      for (auto [trusted, client] : {std::pair{early, clientEarly}, std::pair{hero, clientHero}}) {
        EXPECT_EQ(StateBytes(Set(trusted)), StateBytes(Set(client))) << name << " tick " << i;
      }
    }
  };
  step("fill");
  // One of the five slots is not public, so the client holds four, as many as the other hero got
  // with its full state.
  EXPECT_EQ(Set(clientHero).SlotsCount(), 4) << "the public slots came as events";
  EXPECT_FLOAT_EQ(h.GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(0), false)->CooldownModificator(), 0.75f);
  EXPECT_EQ(h.GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(2), false)->AvailableCastCount(), 0)
      << "charges start empty";

  // The combo: step one, then its window is missed.
  const Time now = mTrusted.World.TickStart();
  h.StartSlotCast(AbilitySlotType::Active, AbilitySlotId(0), now, DeltaTime(300));
  // Enough ticks for the cast to move the combo on, but not so many that the window of the second
  // item closes.
  step("combo step", 8);
  EXPECT_EQ(Set(clientHero).GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(0), false)->ActiveItemId(),
            AbilitySlotId(1));
  step("combo window missed", 14);
  EXPECT_EQ(Set(clientHero).GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(0), false)->ActiveItemId(),
            AbilitySlotId(0));

  // The clip: two casts empty it, the reload refills it.
  for (int32_t i = 0; i < 2; ++i) {
    // The start is read from the world again for each cast, because the step in between has moved
    // the clock.
    h.StartSlotCast(AbilitySlotType::Active, AbilitySlotId(1), mTrusted.World.TickStart(), DeltaTime(0));
    step("clip cast");
  }
  // The round is 2, so the second cast has emptied the clip, and auto reload starts without a
  // further call.
  EXPECT_TRUE(Set(clientHero).GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->IsClipReloading());
  step("reload", 15);
  EXPECT_EQ(Set(clientHero).GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->AvailableCastInClipCount(),
            2);

  // Charges gather, one is used.
  step("charges", 20);
  h.StartSlotCast(AbilitySlotType::Active, AbilitySlotId(2), mTrusted.World.TickStart(), DeltaTime(100));
  step("charge used", 3);

  // The summoner's power: a cast, then the background reload.
  h.StartSlotCast(AbilitySlotType::SummonersPower, AbilitySlotId(0), mTrusted.World.TickStart(), DeltaTime(100));
  step("background reload", 30);

  // Reductions, levels and upgrades.
  h.StartSlotCast(AbilitySlotType::Active, AbilitySlotId(0), mTrusted.World.TickStart(), DeltaTime(3000));
  h.ReduceCooldown(AbilitySlotType::Active, zeroAndOne, 50.0f, true, true);
  // The level -1 locks a slot. Active 0 ignores it and stays at 0, while Active 1 is locked.
  h.SetSlotLevel(AbilitySlotType::Active, AbilitySlotId(0), -1);
  h.SetSlotLevel(AbilitySlotType::Active, AbilitySlotId(1), -1);
  h.SetHasSlotUpgrade(AbilitySlotType::Active, AbilitySlotId(1), true);
  step("reduced and levelled");
  EXPECT_EQ(h.GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(0), false)->SlotLevel(), 0)
      << "the first active slot is never locked";
  EXPECT_TRUE(Set(clientHero).GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->IsLocked());
  // Brings the locked slot back, as it is needed again for the replacement.
  h.SetSlotLevel(AbilitySlotType::Active, AbilitySlotId(1), SlotState::MAX_LEVEL);
  h.ReduceCooldownToZero(AbilitySlotType::Active, zeroAndOne, true, true);
  step("to zero");

  // A one-cast slot goes at its cast; a replacement points 5 at 1.
  EXPECT_TRUE(h.SetSlotAbility(40, AbilitySlotType::Active, AbilitySlotId(5), false, 1, 0, DeltaTime(), DeltaTime(),
                               false, true, true, 0, 0, false));
  step("inserted");
  ASSERT_NE(Set(clientHero).GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(5), false), nullptr);
  h.StartSlotCast(AbilitySlotType::Active, AbilitySlotId(5), mTrusted.World.TickStart(), DeltaTime(100));
  // Gone on the trusted side within the cast itself, before a tick has passed; the client loses it
  // with the next message.
  EXPECT_EQ(h.GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(5), false), nullptr);
  const Time till = mTrusted.World.TickStart() + DeltaTime(200);
  EXPECT_TRUE(h.ReplaceSlot(AbilitySlotType::Active, AbilitySlotId(1), AbilitySlotId(2), till));
  step("removed and replaced");
  EXPECT_EQ(Set(clientHero).GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(5), false), nullptr);
  // GetSlotInfo follows a replacement that is still running, while GetAbilitySlot returns the slot
  // asked for. Asking for 2 therefore gives the object of slot 1.
  EXPECT_EQ(Set(clientHero).GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(2)),
            Set(clientHero).GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false));
  step("replacement over", 7);
  // The end of the replacement has passed during these ticks, and 2 stands for itself again.
  EXPECT_EQ(Set(clientHero).GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(2)),
            Set(clientHero).GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(2), false));
  Time clientTill;
  // The entry itself is still there with its end time, so a caller has to compare that time and
  // not take the returned id as proof of a running replacement.
  EXPECT_EQ(Set(clientHero).GetSynonimSlot(AbilitySlotType::Active, AbilitySlotId(2), clientTill), AbilitySlotId(1));
  EXPECT_EQ(clientTill, till);

  // Death takes the remove-on-death slots.
  EXPECT_TRUE(h.SetSlotAbility(41, AbilitySlotType::SummonersPower, AbilitySlotId(1), true, 0, 0, DeltaTime(),
                               DeltaTime(), false, false, false, 0, 0, false));
  EXPECT_TRUE(h.SetSlotAbility(42, AbilitySlotType::Passive, AbilitySlotId(0), true, 0, 0, DeltaTime(), DeltaTime(),
                               false, false, false, 0, 0, false));
  // Asked for with id 0, which the hero's own passive holds, so the new one got 1.
  EXPECT_NE(h.GetAbilitySlot(AbilitySlotType::Passive, AbilitySlotId(1), false), nullptr) << "passive ids count up";
  EXPECT_FALSE(h.SetSlotAbility(42, AbilitySlotType::Passive, AbilitySlotId(0), true, 0, 0, DeltaTime(), DeltaTime(),
                                false, false, false, 0, 0, false))
      << "a passive ability only once";
  step("before death");
  // Two slots were added, of which one is public, so the client goes from four to five. The death
  // takes both and leaves it with four again.
  EXPECT_EQ(Set(clientHero).SlotsCount(), 5);
  h.ClearSlotsOnDeath();
  EXPECT_EQ(h.GetAbilitySlot(AbilitySlotType::Passive, AbilitySlotId(1), false), nullptr);
  step("death");
  EXPECT_EQ(Set(clientHero).SlotsCount(), 4);

  // The minion's set neither sends nor writes.
  AbilitySetComponent& m = Set(minion);
  // The set works on the trusted side as usual: the slot is added and cast. What differs is that
  // LockSerialization is true, so the full state skips it, and no slot reaches the client.
  EXPECT_TRUE(m.SetSlotAbility(43, AbilitySlotType::Active, AbilitySlotId(0), false, 0, 0, DeltaTime(), DeltaTime(),
                               false, false, false, 0, 0, false));
  m.StartSlotCast(AbilitySlotType::Active, AbilitySlotId(0), mTrusted.World.TickStart(), DeltaTime(100));
  EXPECT_TRUE(m.LockSerialization());
  step("minion");
  EXPECT_EQ(Set(mClient.Units.Find(EntityId(12))).SlotsCount(), 0);
}

}  // namespace
