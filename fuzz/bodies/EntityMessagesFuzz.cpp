/*
 * Reads raw bytes as a run of logic messages into a client world, and builds the seed inputs for
 * doing so. The public entry counts this thread's pooled objects before and after ReadAndApplyAll,
 * which owns the reader, the world and the messages, so all of them are gone by the second count.
 * Each update first has its full-state block tried alone by BlockRefusedWholeOrTaken, then is
 * applied whole. EntityMessagesSeeds works from the other side: it changes units in a source world
 * and writes the messages that a client would read.
 */
#include "fuzz/bodies/EntityMessagesFuzz.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/events/EventUnion.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/units/UnitData.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/ModelRef.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/battle/TestWorld.h"

namespace Shared::Battle::Common::Fuzz {

namespace {

using Geom2d::Rotation;
using Geom2d::Vector;

using namespace Testing::Battle;

// What the worlds' units need of their battle: a topology and mission
// constants with three hero levels.
struct BattleData {
  // Levels 1, 2 and 3 start at 0, 100 and 200 experience, all below the maximum of 1000.
  BattleData() {
    Constants.mHeroProgress.mMaximumExperience = 1000;
    for (int32_t level = 1; level <= 3; ++level) {
      HeroProgress::LevelTransition t;
      t.Level = level;
      t.Experience = (level - 1) * 100;
      Constants.mHeroProgress.LevelTransitions.emplace_back(t);
    }
  }
  // The world is given addresses inside this object, so a BattleData must outlive the world it
  // furnishes. Both users declare it before the world, which makes it the later one to be
  // destroyed.
  void Furnish(TestWorld& world) {
    world.mTopology = &Topology;
    world.mMissionConstants = &Constants;
  }
  BattleTopology Topology;
  Common::MissionConstants Constants;
};

// The events and messages of this thread that are out of their pools: an
// input leaves it as it found it, or an event was lost or released twice.
int64_t PooledInUse() {
  int64_t count = 0;
// Expanded once for each tag of the event union, so an event type added to that list is counted
// here without a change. The message and slot pools below are not in the list and are added by
// hand.
#define ENTITY_FUZZ_POOL(tag, name, payload) count += Shared::ObjectPool<EventUnion::C_##name>::Current().UsingCount();
  BATTLE_EVENT_UNION_TAGS(ENTITY_FUZZ_POOL)
#undef ENTITY_FUZZ_POOL
  count += Shared::ObjectPool<EntitiesUpdateMessage>::Current().UsingCount();
  count += Shared::ObjectPool<AbilitySlot>::Current().UsingCount();
  count += Shared::ObjectPool<AbilitySlotItem>::Current().UsingCount();
  count += Shared::ObjectPool<SlotStaticData>::Current().UsingCount();
  count += Shared::ObjectPool<SlotItemStaticData>::Current().UsingCount();
  count += Shared::ObjectPool<UnitCreateMessage>::Current().UsingCount();
  return count;
}

bool ReadAndApplyAll(const uint8_t* data, size_t size);

}  // namespace

bool ReadAndApplyEntityMessages(const uint8_t* data, size_t size) {
  EnsureBattleModels();
  // Compared with the count afterwards and not with zero, since the calling thread may already
  // hold pooled objects of its own.
  const int64_t before = PooledInUse();
  const bool ok = ReadAndApplyAll(data, size);
  // A refusal is an ordinary result and returns false; a changed count aborts, whether the input
  // was taken or refused.
  if (PooledInUse() != before) std::abort();
  return ok;
}

namespace {

// The full-state block of an update on its own: a block that is refused
// leaves every entity byte for byte as it was. False when it was refused
// (the whole message would be refused the same way).
bool BlockRefusedWholeOrTaken(ClientSide& world, EntitiesUpdateMessage& update) {
  Shared::ByteArray* block = update.ShowData();
  // Without a block there is nothing to try, and true lets the caller go on to apply the update's
  // events.
  if (block == nullptr) return true;
  std::vector<std::pair<EntityId, std::vector<uint8_t>>> before;
  for (Testing::Battle::TestUnit* unit : world.Units.All()) {
    before.emplace_back(unit->Id(), Testing::Battle::FullState(*unit->Data()));
  }
  EntitiesUpdateMessage* blockOnly = EntitiesUpdateMessage::Construct();
  // The added reference is for blockOnly. The update keeps its own, so the block is still there
  // when the caller applies the whole message.
  blockOnly->SetData(block->AddRef());
  const bool taken = world.Apply(*blockOnly);
  blockOnly->Release();
  // A block that was taken has already changed the world; the caller then applies the same block a
  // second time as part of the update.
  if (taken) return true;
  for (const auto& [id, state] : before) {
    // Looked up again by id, so a unit that the refused block made vanish is caught as well as one
    // whose state differs.
    Testing::Battle::TestUnit* unit = world.Units.Find(id);
    if (unit == nullptr || Testing::Battle::FullState(*unit->Data()) != state) std::abort();
  }
  return false;
}

// A message that cannot be read ends the run at once, while one that the world refuses only clears
// the result and the next is still read. Empty input gives true, as the loop never runs.
bool ReadAndApplyAll(const uint8_t* data, size_t size) {
  bool ok = true;
  try {
    const std::vector<uint8_t> bytes(data, data + size);
    Serializer::ModelFactory factory;
    Serializer::DataReader reader(factory, nullptr);
    reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
    BattleData battle;
    ClientSide world;
    battle.Furnish(world.World);
    // A bounded number of messages: every one takes at least two bytes.
    for (size_t i = 0; i < size && !reader.IsEndOfBuffer(); ++i) {
      Serializer::ModelRef<LogicMessage> message;
      try {
        // Messages follow each other with no length in front, so after a failed read the start of
        // the next one is unknown.
        if (!reader.Add(message) || message == nullptr) return false;
      } catch (const std::exception&) {
        return false;
      }
      if (auto* created = dynamic_cast<UnitCreateMessage*>(message.get())) {
        // The call stands to the left of ok so that it is made even after an earlier refusal; the
        // other way round, the first false would skip every later message.
        ok = world.Create(*created) && ok;
      } else if (auto* update = dynamic_cast<EntitiesUpdateMessage*>(message.get())) {
        // The events of an update whose block was refused are not applied, but the tick is still
        // finished, as it is after an applied update.
        if (!BlockRefusedWholeOrTaken(world, *update)) {
          ok = false;
          world.FinishTick();
          continue;
        }
        ok = world.Apply(*update) && ok;
        world.FinishTick();
      } else {
        // Any other kind of logic message is read past and counted as refused.
        ok = false;
      }
    }
  } catch (const std::exception&) {
    // Catches what building or applying a message throws. The world and the reader are unwound by
    // then, so the caller's pool count is still made.
    return false;
  }
  return ok;
}

}  // namespace

// Returns five inputs: the creation of each of the three units alone, all three followed by one
// large update, and the hero's creation followed by an update that must be refused.
std::vector<std::vector<uint8_t>> EntityMessagesSeeds() {
  EnsureBattleModels();
  BattleData battle;
  TestWorld trusted(WorldType::Trusted);
  battle.Furnish(trusted);
  DefaultUnitDataConstructor constructor;
  UnitRepositorySource source(constructor);
  // Filled by the change handlers subscribed below, which hold this variable by reference and so
  // notice when it becomes null.
  EntitiesUpdateMessage* pending = EntitiesUpdateMessage::Construct();
  std::vector<std::vector<uint8_t>> seeds;
  Serializer::ModelFactory factory;
  // Takes over the caller's reference to the message, which must not be used after the call.
  const auto write = [](LogicMessage* message, Serializer::DataWriter& writer) {
    auto ref = Serializer::ModelRef<LogicMessage>::FromPool(message);
    writer.Add(ref);
  };
  const UnitClassValue classes[] = {UnitClassType::Hero, UnitClassType::Minion, UnitClassType::Tower};
  Serializer::DataWriter all(factory);
  for (int32_t i = 0; i < 3; ++i) {
    // Entity 1 is the hero, 2 the minion and 3 the tower; the changes below find their units by
    // these ids.
    const EntityId id(i + 1);
    UnitDataStatic* record = UnitDataStatic::Construct(PlayerRole(1, i), classes[i], int16_t(10 + i), 0);
    record->ExtraInit(std::vector<uint8_t>{1}, std::nullopt, std::make_shared<PlayerItems>());
    source.Construct(id, *record, trusted);
    record->Release();
    UnitData& unit = *source.FindDataObject(id);
    if (i == 0) {
      // The hero's full state carries two public slots, a passive one and a
      // replacement.
      AbilitySetComponent& set = *unit.AbilitiesComponent();
      set.SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId(0), false, 5, 2, DeltaTime(400), DeltaTime(100),
                         true, false, true, 10, 5, true);
      set.SetSlotAbility(4, AbilitySlotType::SummonersPower, AbilitySlotId(1), true, 0, 0, DeltaTime(), DeltaTime(),
                         false, false, false, 0, 0, false);
      set.SetSlotAbility(5, AbilitySlotType::Passive, AbilitySlotId(0), false, 0, 0, DeltaTime(), DeltaTime(), false,
                         false, false, 0, 0, false);
      set.StartSlotCast(AbilitySlotType::Active, AbilitySlotId(0), Time(10), DeltaTime(700));
      set.ReplaceSlot(AbilitySlotType::Active, AbilitySlotId(0), AbilitySlotId(2), Time(5000));
    }
    // The setup's changes travel in the full state of the creation message. Their marks are
    // cleared, and the handler is subscribed only afterwards, so they do not appear again in the
    // update.
    unit.ChangeableComponents().ClearChangedComponents();
    EntityCreateMessage* created = unit.SerializeStaticData();
    Serializer::Extensions::Pool::DataWriterWithPool state;
    unit.ChangeableComponents().SerializeFull(state);
    created->SetData(state.GetByteData());
    Serializer::DataWriter one(factory);
    // A second creation message with the same state is needed because write gives its message
    // away: one goes into the unit's own seed, the other into the joint one.
    EntityCreateMessage* copy = unit.SerializeStaticData();
    copy->SetData(state.GetByteData());
    write(copy, one);
    seeds.push_back(one.ToArray());
    write(created, all);
    unit.ChangeableComponents().SubscribeComponentChanged(
        [&pending, id](ComponentId component, EventUnion* evt) {
          if (pending != nullptr) {
            pending->AddChangeEvent(id, component, evt);
          } else {
            // Once the update is written nobody collects events, yet the slot edits for the last
            // seed still raise them. Without this release they would stay out of their pools.
            evt->Release();
          }
        });
  }
  // One tick of changes of every kind.
  UnitData& hero = *source.FindDataObject(EntityId(1));
  UnitData& minion = *source.FindDataObject(EntityId(2));
  hero.PositionComponent()->SetPosition(Vector(1, 1), Rotation(0.5f), 0.25f, MoveCollisionType::WithCollisions);
  hero.HealthComponent()->SetMaxHealth(300);
  hero.HealthComponent()->ChangeHp(120, 0);
  hero.HealthComponent()->SetChanged();
  hero.UnitParametersComponent()->SetToTheSky(Time(900));
  hero.AnimationStateComponent()->SetStrongAnimation(4, 1.5f, Time(3));
  hero.AnimationStateComponent()->SetTmpIdleAnimation(std::string("Yawn"));
  hero.ResourcesData()->SetResourceValue(UnitResourcesType::Experience, 150, false);
  hero.SelectedActiveSlot()->SetSlotTypeId(AbilitySlotId(2));
  // Every slot event: a new slot and its items, states, a removal and a
  // replacement.
  AbilitySetComponent& set = *hero.AbilitiesComponent();
  // Slot 3 has to exist before the cast, the level and the replacement below can name it.
  set.SetSlotAbility(6, AbilitySlotType::Active, AbilitySlotId(3), false, 0, 3, DeltaTime(200), DeltaTime(), false,
                     false, true, 0, 0, false);
  set.StartSlotCast(AbilitySlotType::Active, AbilitySlotId(3), trusted.TickStart(), DeltaTime(300));
  set.SetSlotLevel(AbilitySlotType::Active, AbilitySlotId(3), 2);
  set.Tick();
  // Takes away the slot that the hero's creation message carried, so the client removes one it
  // really has.
  set.RemoveSlot(AbilitySlotType::SummonersPower, AbilitySlotId(1), false);
  set.ReplaceSlot(AbilitySlotType::Active, AbilitySlotId(3), AbilitySlotId(0), Time(900));
  UnitInertialState inertial;
  inertial.InertialMovementState.JumpCount = 1;
  hero.InertialState()->CopyStateFrom(inertial);
  // Only entities 2 and 3 exist in this world; 4 to 8 are ids without a unit.
  std::vector<EntityId> visible = {EntityId(2), EntityId(3), EntityId(4), EntityId(5), EntityId(6), EntityId(7), EntityId(8)};
  minion.Aggro()->UpdateData(4.0f, &visible, nullptr, EntityId(1));
  auto* status = VisualObjectData::Construct<StatusObjectData>(VisualObjectId(1), EntityId(2), EntityId(1), ResourceID(2, 3));
  status->LateConstruct(Time(800), 2, 3);
  minion.VisualObjectsComponent()->Add(nullptr, status);
  minion.ClassTypeComponent()->UnitDied();
  minion.CoreComponent().MarkAsDestroyed();
  // The full state of the hero travels in the same message.
  Serializer::Extensions::Pool::DataWriterWithPool block;
  EntityId heroId(1);
  // In a block an entity's id comes first and its full state follows.
  Serializer::Extensions::IdTypesExtensions::AddId(block, heroId);
  hero.ChangeableComponents().SerializeFull(block);
  pending->SetData(block.GetByteData());
  // Written behind the three creations, so the units it names exist by the time a client reads it.
  write(pending, all);
  // The message now belongs to write; from here on the handlers release their events.
  pending = nullptr;
  seeds.push_back(all.ToArray());
  // The hero as created, then an update whose block holds a full state of
  // the hero with a slot gone, a new one and another replacement, and then
  // names an entity that is not there: the block is refused and the hero
  // put back as it was.
  set.RemoveSlot(AbilitySlotType::Active, AbilitySlotId(0), false);
  set.SetSlotAbility(7, AbilitySlotType::Active, AbilitySlotId(4), false, 2, 0, DeltaTime(), DeltaTime(), false, false,
                     true, 0, 0, false);
  set.ReplaceSlot(AbilitySlotType::Active, AbilitySlotId(4), AbilitySlotId(1), Time(3000));
  Serializer::Extensions::Pool::DataWriterWithPool refusedBlock;
  Serializer::Extensions::IdTypesExtensions::AddId(refusedBlock, heroId);
  hero.ChangeableComponents().SerializeFull(refusedBlock);
  // The replay holds entity 1 alone. This id comes after the hero's complete state, so the refusal
  // falls when that state has already been read and has to be undone.
  EntityId stranger(99);
  Serializer::Extensions::IdTypesExtensions::AddId(refusedBlock, stranger);
  EntitiesUpdateMessage* refused = EntitiesUpdateMessage::Construct();
  refused->SetData(refusedBlock.GetByteData());
  Serializer::DataWriter tail(factory);
  write(refused, tail);
  // A copy, as the hero's creation stays a seed by itself. Joining the bytes is enough to make a
  // valid run of two messages.
  std::vector<uint8_t> refusedSeed = seeds[0];
  const std::vector<uint8_t> update = tail.ToArray();
  refusedSeed.insert(refusedSeed.end(), update.begin(), update.end());
  seeds.push_back(std::move(refusedSeed));
  // The handlers refer to the local pending, so the source is cleared while that is still in
  // scope.
  source.ClearAll();
  return seeds;
}

}  // namespace Shared::Battle::Common::Fuzz
