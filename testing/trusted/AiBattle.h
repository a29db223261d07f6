/*
 * Builds the data files in memory, installs them in factories shared by the whole process, and
 * plays one battle on them in a TrustedWorldRig. WriteFiles makes the bytes, Battle's constructor
 * loads them and then creates the rig, and Play spawns the units of Plans and ticks. Inside each
 * tick a hook collects events and ends the battle; after it Play stores the line and the messages.
 * Battles should not overlap in time, because the destructor of one resets the factories under the
 * other.
 */
#pragma once

// A battle of bots only, from the data files the project's writers make
// ("resources.bytes", "algorithms.bytes", "AiTemplates.bytes"), on a level
// with a floor, a platform the leader walks over and a hanging wall:
//   left team:  the leader (a hero walking custom waypoints, a melee hit),
//               the second hero (following the leader by its tag, a shot),
//               two melee creeps walking waypoints to the right;
//   right team: two melee creeps and a ranged creep walking waypoints to
//               the left, and a tower (standing, a shot).
// Every unit is the world's own, every bot the template bot the world
// installs as its base strategy, every command goes through the world's
// strategy and command steps; the script ends the battle when a side has no
// living unit. Each tick is one line: the bots' queued commands and every
// unit's health and position as float bits. Shared by the end-to-end test
// and the determinism test.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/DispatchRecords.h"
#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/tick/ILogWriter.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/units/TrustedUnitSmallComponents.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "testing/battle/Level.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/EndToEndBattle.h"
#include "testing/trusted/TrustedTestNames.h"

namespace Testing::Trusted::AiBattle {

using namespace TrustedTestNames;
using Vector = Geom2d::Vector;

// These ids tie three places together: the resource rows, the algorithm records and the ability
// slots filled in Battle's constructor. An ability needs the same id in all of them.
inline constexpr int32_t MELEE = 91;
inline constexpr int32_t SHOT = 92;
inline constexpr int32_t TOWER_SHOT = 93;

// Descriptions: 7 the leader, 8 a melee creep, 9 the ranged creep (the
// rig's three), 10 the tower, 11 the second hero.
inline constexpr int16_t LEADER_DESC = 7;
inline constexpr int16_t MELEE_DESC = 8;
inline constexpr int16_t RANGED_DESC = 9;
inline constexpr int16_t TOWER_DESC = 10;
inline constexpr int16_t SECOND_DESC = 11;

// Templates.
inline constexpr int32_t LEADER_TEMPLATE = 1;
inline constexpr int32_t SECOND_TEMPLATE = 2;
inline constexpr int32_t CREEP_TEMPLATE = 3;
inline constexpr int32_t RANGED_TEMPLATE = 4;
inline constexpr int32_t TOWER_TEMPLATE = 5;

inline const PlayerRole kLeft(2, 0);
inline const PlayerRole kRight(3, 0);
// Bounds Play's loop. A battle still undecided by then leaves EndTick and Winner at -1.
inline constexpr int32_t MAX_TICKS = 1200;

// The unit's health and damage per hit.
inline constexpr int32_t HERO_HEALTH = 120;
inline constexpr int32_t CREEP_HEALTH = 60;
inline constexpr int32_t TOWER_HEALTH = 150;
// By these numbers alone a creep's 60 health lasts five melee hits (60 / 12) or eight shots (60 /
// 8 = 7.5), and a hero's 120 lasts eight tower shots (120 / 15). Changing one shifts the whole
// course of the battle.
inline constexpr int32_t MELEE_DAMAGE = 12;
inline constexpr int32_t SHOT_DAMAGE = 8;
inline constexpr int32_t TOWER_DAMAGE = 15;
inline constexpr float MELEE_RANGE = 1.5f;
inline constexpr float SHOT_RANGE = 5.0f;

struct Files {
  std::vector<uint8_t> resources;
  std::vector<uint8_t> algorithms;
  std::vector<uint8_t> templates;
};

// Compiles an ability's formula and stores the text together with the serialized expression. The
// names registered here, caster and target, are the constants a formula may refer to. A text that
// doesn't build yields an empty CompiledFunctionData and no error, so a typing mistake shows up
// only as a hit that doesn't work as written.
inline std::unique_ptr<CompiledFunctionData> Formula(const std::string& text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  for (const char* name : {"caster", "target"}) compiler->RegisterConstant(name);
  auto built = compiler->Build(text);
  if (!built) return std::make_unique<CompiledFunctionData>();
  return std::make_unique<CompiledFunctionData>(text, Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

// "resources.bytes": each ability an attack on one enemy within its range.
inline std::vector<uint8_t> WriteResources() {
  Testing::AbilityData::ResourcesFile file;
  struct Row {
    int32_t id;
    const char* name;
    float range;
    int32_t cooldownMs;
  };
  const Row rows[] = {{MELEE, "melee", MELEE_RANGE, 800}, {SHOT, "shot", SHOT_RANGE, 1200},
                      {TOWER_SHOT, "tower shot", SHOT_RANGE, 1500}};
  uint16_t nameId = 1;
  for (const Row& row : rows) {
    AbilityResData ability;
    // The algorithm record of the same ability is written with a zero cooldown, so the 800, 1200
    // and 1500 milliseconds stand only here.
    ability.Cooldown = Rune<DeltaTimeRuneResourceData>({DeltaTime(row.cooldownMs)});
    ability.CISMR = Rune<BoolRuneResourceData>({false});
    ability.TargetSelector = std::make_unique<TargetSelectorResData>();
    ability.TargetSelector->GeomData = std::make_unique<TargetSelectorGeomResData>();
    ability.TargetSelector->GeomData->AreaOfEffectType = AreaOfEffectType::SingleTarget;
    ability.TargetSelector->GeomData->AttackRange = Rune<FloatRuneResourceData>({row.range});
    ability.TargetSelector->UnitData = std::make_unique<TargetSelectorUnitResData>();
    ability.TargetSelector->UnitData->Side = UnitSide::Enemy;
    ability.TargetSelector->UnitData->ClassMask =
        UnitClassValue(UnitClassType::Hero) | UnitClassValue(UnitClassType::Minion) | UnitClassValue(UnitClassType::Tower);
    ability.TargetSelector->UnitData->HealthWeight = Rune<IntRuneResourceData>({0});
    ability.TargetSelector->UIData = std::make_unique<TargetSelectorUIResData>();
    // The enum value is used as a bit position, not as a mask, hence the shift.
    ability.Flags = 1u << uint32_t(AbilityFlags::Attack);
    file.AddAbility(row.id, nameId++, std::string(row.name), file.Add(1, ability));
  }
  return file.Bytes();
}

// "algorithms.bytes": each hit flies to its target and takes health where it
// arrives (the melee hit over its short reach; the creep's and the second
// hero's shots are material, the tower's not).
inline std::vector<uint8_t> WriteAlgorithms() {
  // Add returns the id by which later records refer to the one just added, so each ability is put
  // together from the inside out: the impact, its status, the dispatch, the macroaction, then the
  // ability itself.
  Testing::Trusted::AlgorithmData data;
  PredicateSData truth;
  const AlgorithmID yes = data.Add(118, truth);
  // The ability's context: [0] target, [1] caster, [2] cast anchor.
  FatAlgorithmContextSData plain;
  const AlgorithmID abilityContext = data.Add(43, plain);
  // Pairs a node with the context it is created in. The kind is the number the record is added
  // under: 6 for the hit's status, 7 for the chase's dispatch.
  auto create = [&](int32_t kind, AlgorithmID node, AlgorithmID context) {
    CreateFatAlgorithmSData record;
    record.FatAlgorithm = node;
    record.FatAlgorithmContext = context;
    return data.Add(kind, record);
  };
  // A status on the unit at `target` of the creating context whose one
  // instant impact changes health by the ability's function 0.
  auto hit = [&](int32_t target) {
    // Function 0 is the single entry the ability helper pushes into Functions. Putting another
    // function before it would make every hit use the wrong formula.
    const AlgorithmID holder = AddInstantHealthChange(data, CompiledFunctionId(0), yes);
    BaseStatusSData status;
    status.TargetDData = target;
    status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(100)});
    status.ImpactsHolders.emplace(std::vector<AlgorithmID>{holder});
    return create(6, data.Add(141, status), abilityContext);
  };
  // Wraps an action so that it runs one time, with no offset and no repeat period.
  auto once = [&](AlgorithmID action) {
    AbilityMacroactionSData macro;
    macro.Actions.emplace(std::vector<AlgorithmID>{action});
    macro.RunCount = Rune<IntRuneStaticData>({1});
    macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    return data.Add(12, macro);
  };
  auto ability = [&](int32_t id, const char* name, AlgorithmID action, int32_t lifeMs, int32_t damage) {
    BasicRangeAbilitySData record;
    record.ActionList.emplace(std::vector<AlgorithmID>{once(action)});
    record.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(lifeMs)});
    record.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    record.CoolDownFuncId = CompiledFunctionId::Invalid;
    record.Functions.emplace();
    // For a damage of 12 the text is "0 - 12", which gives -12: the change is negative, so the hit
    // lowers health.
    record.Functions->push_back(Formula("0 - " + std::to_string(damage)));
    data.File().AddAbility(id, 0, name, data.Add(1, record), abilityContext);
  };
  // A flight from the cast anchor to the target: the chase's context holds
  // the copies of the target and the anchor, its position, target, shape
  // centre and lifetime, then the flight at 6; its target is at 3.
  auto flightContext = [&] {
    MoveToTargetTrajectoryDDataSourceSData flight;
    // These are places in the chase's own context, not in the ability's: 1 is the copied cast
    // anchor and 0 the copied target, so the flight runs from the anchor to the target.
    flight.StartProviderId = 1;
    flight.EndProviderId = 0;
    flight.StartOffset = Duration(0);
    flight.Velocity = Number(12.0f);
    flight.Acceleration = Number(0.0f);
    flight.LifeTime = Duration(2000);
    // Four times the longest range, 5.0, which leaves room for a target that moves away during the
    // flight.
    flight.MaxDistance = Number(20.0f);
    FatAlgorithmContextSData context;
    context.ContextDDataProvidersParentContext.emplace();
    // Copies entries 0 and 2 of the parent context, which become 0 and 1 in the new one. Position,
    // target, shape centre and lifetime then take 2 to 5, which puts the flight at 6. Copying one
    // more entry would move all of these, and the 3 and 6 used by chase would have to move with
    // them.
    for (int32_t index : {0, 2}) {
      DDataCopySData copy;
      copy.DataStreamId = index;
      context.ContextDDataProvidersParentContext->push_back(data.Add(38, copy));
    }
    context.ContextDDataProvidersCurrentContext.emplace(std::vector<AlgorithmID>{data.Add(29, flight)});
    return data.Add(43, context);
  };
  auto chase = [&](bool material) {
    TDispatchMacroactionSData onTarget;
    // The hit is created inside the chase, so 3 is the chase's target entry; the ability's own
    // target is entry 0 of the outer context.
    onTarget.Actions.emplace(std::vector<AlgorithmID>{hit(3)});
    TargetChaseTDispatchSData record;
    record.TrajectoryProviderId = 6;
    record.TargetDDataId = 0;
    record.IsMaterial = material;
    record.ActionList.emplace(std::vector<AlgorithmID>{data.Add(16, onTarget)});
    const AlgorithmID dispatched = data.Add(148, record);
    return create(7, dispatched, flightContext());
  };
  ability(MELEE, "melee", chase(false), 300, MELEE_DAMAGE);
  ability(SHOT, "shot", chase(true), 1000, SHOT_DAMAGE);
  ability(TOWER_SHOT, "tower shot", chase(false), 1000, TOWER_DAMAGE);
  return data.File().Bytes();
}

// Builds the trigger that casts the given slot at the bot's current target. No range number is set
// here; maxRangeFromAbility is switched on instead.
inline std::unique_ptr<AiTriggerAbilityData> Attack(AbilitySlotId slot, int32_t tryCastCooldown) {
  auto trigger = std::make_unique<AiTriggerAbilityData>();
  trigger->targetType = AiTriggerAbilityData::TargetType::CurrentTarget;
  trigger->slotId = slot;
  trigger->classTypeMask = UnitClassType::Hero | UnitClassType::Minion | UnitClassType::Tower;
  trigger->tryCastCooldown = tryCastCooldown;
  trigger->maxHpPercent = 1.0f;
  trigger->maxRangeFromAbility = true;
  trigger->isBaseAbility = true;
  return trigger;
}

// Fills in what all five templates share; WriteTemplates then overrides single fields. Every
// template attacks with slot 0, so whether a bot strikes or shoots is decided by the unit's
// description and not by its template.
inline std::unique_ptr<AiTemplateDescData> Template(int32_t id, const char* name, AiTemplateDescData::MovementType move,
                                                     int32_t tryCastCooldown) {
  auto t = std::make_unique<AiTemplateDescData>();
  t->templateId = id;
  t->name = name;
  t->canAttack = true;
  t->targetClassTypeMask = UnitClassType::Hero | UnitClassType::Minion | UnitClassType::Tower;
  t->agroRange = 5.0f;
  t->agroRangeBase = 4.0f;
  t->moveRange = 6.0f;
  t->receiveSOSRange = 6.0f;
  t->agroTime = 3000;
  t->agroDpsDelay = 2000;
  t->movementType = move;
  t->wpSize = 0.3f;
  t->followTarget = true;
  t->abilityTriggers.push_back(Attack(AbilitySlotId(0), tryCastCooldown));
  return t;
}

// "AiTemplates.bytes".
inline std::vector<uint8_t> WriteTemplates() {
  using Move = AiTemplateDescData::MovementType;
  auto container = std::make_unique<AiTemplateDescContainer>();
  container->data.push_back(Template(LEADER_TEMPLATE, "leader", Move::MoveByWaypoints, 200));
  auto second = Template(SECOND_TEMPLATE, "second", Move::FolowPatron, 300);
  // Must equal the leader's tag in Plans, as the second hero finds whom to follow by it.
  second->patronTag = "leader";
  second->folowRange = 1.5f;
  second->patronOffsetX = -1.0f;
  container->data.push_back(std::move(second));
  container->data.push_back(Template(CREEP_TEMPLATE, "creep", Move::MoveByWaypoints, 200));
  container->data.push_back(Template(RANGED_TEMPLATE, "ranged creep", Move::MoveByWaypoints, 300));
  auto tower = Template(TOWER_TEMPLATE, "tower", Move::Stand, 300);
  // Both ranges are tied to the reach of the tower's shot. With the shared base range of 4.0 left
  // in place, the two would differ for a unit that can't walk closer.
  tower->agroRange = SHOT_RANGE;
  tower->agroRangeBase = SHOT_RANGE;
  tower->moveRange = 0.0f;
  container->data.push_back(std::move(tower));
  CommonResoucesFactory factory;
  Serializer::BlobData<AiTemplateDescContainer> blob;
  blob.Container = std::move(container);
  blob.DataDesc = std::vector<Serializer::DataTypeDesc>{};
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  return writer.ToArray();
}

inline Files WriteFiles() { return Files{WriteResources(), WriteAlgorithms(), WriteTemplates()}; }

// A replay log in memory.
class MemoryLog final : public Testing::Battle::MemoryLogWriter {
 public:
  MemoryLog() : MemoryLogWriter(true, "ai battle") {}
};

// Gives the exact bits as eight hex digits, so 1.0f becomes 3F800000. Two runs that differ in the
// last bit, or only in the sign of a zero, give different text, which a rounded decimal could
// hide.
inline std::string Bits(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", std::bit_cast<uint32_t>(value));
  return text;
}

// An empty waypoint list means the unit gets no custom path, only its template.
struct UnitPlan {
  const char* tag;
  PlayerRole role;
  int16_t description;
  int32_t templateId;
  Vector at;
  std::vector<Vector> waypoints;
};

// The units in spawn order.
inline std::vector<UnitPlan> Plans() {
  return {
      {"leader", kLeft, LEADER_DESC, LEADER_TEMPLATE, Vector(-14, 0),
       {Vector(-14, 0), Vector(-4, 0), Vector(-3, 2.5f), Vector(3, 2.5f), Vector(14, 0)}},
      {"second", kLeft, SECOND_DESC, SECOND_TEMPLATE, Vector(-15, 0), {}},
      {"left creep", kLeft, MELEE_DESC, CREEP_TEMPLATE, Vector(-12, 0), {Vector(-12, 0), Vector(14, 0)}},
      {"left creep", kLeft, MELEE_DESC, CREEP_TEMPLATE, Vector(-11, 0), {Vector(-11, 0), Vector(14, 0)}},
      {"right creep", kRight, MELEE_DESC, CREEP_TEMPLATE, Vector(10, 0), {Vector(10, 0), Vector(-14, 0)}},
      {"right creep", kRight, MELEE_DESC, CREEP_TEMPLATE, Vector(11, 0), {Vector(11, 0), Vector(-14, 0)}},
      {"ranged creep", kRight, RANGED_DESC, RANGED_TEMPLATE, Vector(12, 0), {Vector(12, 0), Vector(-14, 0)}},
      {"tower", kRight, TOWER_DESC, TOWER_TEMPLATE, Vector(13, 0), {}},
  };
}

class Battle {
 public:
  // `files` as read back from where the test wrote them.
  Battle(const Files& files, int32_t seed, ILogWriter* record = nullptr) {
    // Types and selectors are registered and both factories loaded before the rig exists, because
    // the world it builds works from them. The results of the Instance calls are dropped; they are
    // made for their effect right after the new bytes are set.
    UnitType::EnsureRegistered();
    TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    ResourceFactory::SetBlobData(files.resources);
    ResourceFactory::Instance();
    StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(files.algorithms));
    StaticDataFactory::Instance();
    mTemplates = AiTemplateDescData::CreateFromBlob(files.templates);
    Testing::Trusted::RigOptions options;
    options.seed = seed;
    options.realUnits = true;
    // The options take plain pointers into mTemplates, which therefore has to outlive the rig.
    // Templates that failed to load leave the list empty, and Loaded tells the test so.
    if (mTemplates != nullptr) {
      for (const auto& t : mTemplates->data) options.aiTemplates.push_back(t.get());
    }
    options.describe = [](std::vector<std::unique_ptr<UnitDescriptionData>>& units) {
      units.push_back(Testing::Battle::Description(TOWER_DESC, UnitClassType::Tower));
      units.push_back(Testing::Battle::Description(SECOND_DESC, UnitClassType::Hero));
      for (auto& unit : units) {
        // Defaults for a melee creep, which the switch changes by description. The leader keeps
        // the melee ability but gets 120 health and speed 4; the ranged creep changes only its
        // ability, keeping 60 health and speed 3.
        int32_t ability = MELEE;
        int32_t health = CREEP_HEALTH;
        float speed = 3.0f;
        switch (unit->DescriptionId) {
          case LEADER_DESC: health = HERO_HEALTH, speed = 4.0f; break;
          case SECOND_DESC: health = HERO_HEALTH, speed = 4.0f, ability = SHOT; break;
          case RANGED_DESC: ability = SHOT; break;
          case TOWER_DESC: health = TOWER_HEALTH, speed = 0.0f, ability = TOWER_SHOT; break;
          default: break;
        }
        unit->Health = std::make_unique<IntGrowParameter>(health, 0, 0);
        unit->SpeedBase = std::make_unique<FloatGrowParameter>(speed, 0.0f, 0.0f);
        auto slot = std::make_unique<AbilitySlotData>();
        slot->SlotType = AbilitySlotType::Active;
        // The one slot of each unit is number 0, the slot the templates' triggers cast from.
        slot->SlotTypeId = 0;
        slot->SlotItems.push_back(std::make_unique<AbilitySlotItemData>(ability, "", DeltaTime(), ""));
        unit->Abilities = std::make_unique<AbilitySetData>();
        unit->Abilities->Slots.push_back(std::move(slot));
      }
    };
    options.level = [] {
      // Box takes a centre and a full size: the floor's top is -1.1 + 1 / 2 = -0.6, and the
      // platform covers x from -2 to 2 and y from 1.25 to 1.75.
      Testing::Battle::Level level;
      level.Box(1, Vector(0, -1.1f), Vector(100, 1));    // the floor, its top at -0.6
      level.Box(2, Vector(0, 1.5f), Vector(4, 0.5f));    // the platform the leader walks over
      level.Box(3, Vector(6, 2.5f), Vector(0.5f, 3));    // a wall hanging from 1 to 4
      return std::unique_ptr<IMovement>(level.Build());
    };
    if (record != nullptr) {
      options.layer = [this, record](ITrustedSideTransport& pipe) {
        auto layer = std::make_unique<ReplayWriterTransport>(*record, pipe);
        // The rig owns the layer; this plain pointer is good only as long as the rig lives.
        mWriter = layer.get();
        return layer;
      };
    }
    mRig = std::make_unique<Testing::Trusted::TrustedWorldRig>(std::move(options));
    // Init needs the world, which exists only once the rig has been built, so it can't be done
    // where the layer is created.
    if (mWriter != nullptr) mWriter->Init(*mRig->World);
    mRig->Pipe.Serve(kLeft);
    mRig->Pipe.Serve(kRight);
    // The events are read first, since the second call advances mTick and hits would otherwise
    // carry the number of the next tick. The hook captures this, so the Battle has to stay where
    // it was built.
    mRig->Script->OnPostTick = [this] {
      ReadEvents();
      EndWhenASideIsGone();
    };
  }
  // The rig goes first, while the data its world uses is still installed. The factories are then
  // given empty data, so that later tests in the process don't run on this battle's files.
  ~Battle() {
    mRig.reset();
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
    ResourceFactory::SetBlobData(ResourceFactory::Bytes());
    ResourceFactory::Instance();
  }

  Testing::Trusted::TrustedWorldRig& Rig() { return *mRig; }
  // Five is the number of templates WriteTemplates puts in; adding one there means changing it
  // here.
  bool Loaded() const { return mTemplates != nullptr && mTemplates->data.size() == 5; }

  // Spawns every unit, has the world give each its template bot, and runs
  // until the script ends the battle (or MAX_TICKS).
  void Play() {
    auto& rig = *mRig;
    rig.Tick();
    for (const UnitPlan& plan : Plans()) {
      IServerWorld& world = *rig.World;
      const EntityId id(world.EntityIdSource().GenNewId());
      const auto* description = rig.Descriptions->GetUnitDescription(plan.description);
      UnitDataStatic* record = UnitDataStatic::Construct(plan.role, description->ClassType(), plan.description, 0);
      UnitDataDynamic* dynamic = UnitDataDynamic::Construct(description, nullptr, plan.at, Geom2d::Rotation::Identity,
                                                            "spawner", "group", plan.tag, 0, false);
      IUnitImpl* unit = world.UnitRepository().Construct(UnitP2pSyncInfo(), id, record, dynamic, nullptr, nullptr,
                                                         DeltaTime::Infinity(), 0);
      // A unit that can't be constructed is left out of mUnits too, so it has no place in the
      // lines and doesn't count as living or dead.
      if (unit == nullptr) continue;
      std::vector<MapObjectData> points;
      for (const Vector& p : plan.waypoints) points.emplace_back(p);
      // Pointers are taken only after all points are in place: a growing vector moves its elements
      // and would leave earlier pointers dangling.
      std::vector<const IMapObjectData*> refs;
      for (const MapObjectData& p : points) refs.push_back(&p);
      std::unique_ptr<Ai::AiConfiguration> config;
      // Stays null for the second hero and the tower, which have no waypoints.
      if (!refs.empty()) config = Ai::AiConfiguration::TeplateWithCustomWP(&refs);
      world.SetStrategy(StrategyType::TemplateStrategy, plan.templateId, config.get(), nullptr, unit);
      mUnits.push_back(Seen{id, plan.role, plan.tag, false, -1, {}});
    }
    // The tick before spawning ran the hook as well, with no units to judge, and moved the count
    // on. Starting again from 0 keeps the ticks in Hits and Seen equal to the numbers in Lines.
    mTick = 0;
    for (int32_t tick = 0; tick < MAX_TICKS && !rig.World->IsFinished(); ++tick) {
      rig.Tick();
      Lines.push_back(Line(tick));
      const auto& delivered = rig.Pipe.Delivered;
      // A tick without any delivery so far still adds an empty entry, so Lines and Messages keep
      // the same length and one index serves both.
      Messages.push_back(delivered.empty() ? std::vector<std::vector<uint8_t>>{} : delivered.back().Messages);
    }
  }

  struct Seen {
    EntityId id;
    PlayerRole role;
    std::string tag;
    bool died = false;
    int32_t diedTick = -1;
    std::vector<int32_t> waypoints;
  };
  struct Hit {
    int32_t tick;
    int32_t ability;
    EntityId affector;
    EntityId target;
    int32_t change;
  };

  std::vector<std::string> Lines;
  std::vector<std::vector<std::vector<uint8_t>>> Messages;
  std::vector<Seen> Units() const { return mUnits; }
  std::vector<Hit> Hits;
  // Set to the tick in which a side lost its last unit.
  int32_t EndTick = -1;
  // The team left standing.
  int32_t Winner = -1;
  // Commands the bots queued: moves, casts, waypoint reports; the most of
  // one kind a bot queued in one tick.
  int32_t Moves = 0;
  int32_t Casts = 0;
  int32_t Reports = 0;
  int32_t MostOfAKind = 0;

  // Returns null for an id that isn't one of the spawned units. The pointer leads into mUnits, so
  // it shouldn't be kept across Play, which adds to that vector.
  const Seen* Find(EntityId id) const {
    for (const Seen& s : mUnits) {
      if (s.id == id) return &s;
    }
    return nullptr;
  }

 private:
  // The readable events of the tick: those raised before this tick's event
  // freeze and those the last tick raised after its freeze (the commands'
  // waypoint reports); each is readable in exactly one tick.
  void ReadEvents() {
    EventManager& bus = mRig->World->EventManager();
    for (auto* evt : bus.Events<Events::WpReachedEvent>()) {
      for (Seen& s : mUnits) {
        if (s.id == evt->TargetId()) s.waypoints.push_back(evt->WpIndex);
      }
    }
    for (auto* evt : bus.Events<Events::ChangeHPEvent>()) {
      Hits.push_back(Hit{mTick, evt->AbilityId(), evt->AffectorId(), evt->TargetId(), evt->ChangeHP()});
    }
  }

  // Notes the deaths of the tick, then finishes the battle if a team has no living unit. A unit
  // the world no longer finds counts as dead.
  void EndWhenASideIsGone() {
    IServerWorld& world = *mRig->World;
    std::map<int32_t, int32_t> alive;
    for (Seen& s : mUnits) {
      IUnitImpl* unit = world.FindUnitImpl(s.id);
      const bool living = unit != nullptr && unit->IsAlive();
      // Only the first tick without life is recorded; later ticks leave diedTick alone.
      if (!living && !s.died) {
        s.died = true;
        s.diedTick = mTick;
      }
      // Adding 0 still creates the team's entry. Without it a side that is wholly dead would be
      // missing from the map, and the loop below would never see its empty count.
      alive[s.role.TeamId()] += living ? 1 : 0;
    }
    ++mTick;
    for (const auto& [team, count] : alive) {
      if (count > 0) continue;
      // If both sides fall in the same tick no team has a count above 0, so Winner stays -1 while
      // EndTick is set.
      for (const auto& [other, left] : alive) {
        if (left > 0) Winner = other;
      }
      // mTick has already moved on: for a side lost in tick 400 it now holds 401.
      EndTick = mTick - 1;
      mRig->World->FinishBattle(std::nullopt, BattleFinishState::Normal);
      return;
    }
  }

  // Returns null when the unit's strategy component is missing or of another type, or when its
  // current strategy isn't a template bot. The unit itself must not be null.
  static Ai::StrategyTemplateBot* BotOf(IUnitImpl* unit) {
    auto* component = dynamic_cast<TrustedStrategyComponent*>(unit->TrustedStrategy());
    return component != nullptr ? dynamic_cast<Ai::StrategyTemplateBot*>(component->Current()) : nullptr;
  }

  // The tick's line: per unit, health and position bits, and what its bot
  // queued.
  std::string Line(int32_t tick) {
    IServerWorld& world = *mRig->World;
    std::string text = std::to_string(tick) + ":";
    for (Seen& s : mUnits) {
      IUnitImpl* unit = world.FindUnitImpl(s.id);
      text += " [" + std::to_string(s.id.SerializeTo());
      // The entry is kept for a removed unit, so each unit holds the same place in every line.
      if (unit == nullptr) {
        text += " gone]";
        continue;
      }
      const Vector at = unit->Position();
      text += " hp " + std::to_string(unit->Health()) + " " + Bits(at.x) + "," + Bits(at.y);
      // A dead unit that is still in the world shows health and position but no commands.
      Ai::StrategyTemplateBot* bot = unit->IsAlive() ? BotOf(unit) : nullptr;
      if (bot != nullptr) {
        const Ai::CommandQueue& q = bot->Queue();
        // A maximum over the kinds, not a sum: one waypoint report, three moves and two casts in a
        // tick count as 3.
        MostOfAKind = std::max({MostOfAKind, q.wpCommandsCount, q.mCommandsCount, q.aCommandsCount});
        for (int32_t i = 0; i < q.wpCommandsCount; ++i) {
          text += " wp" + std::to_string(q.wpReachedCommands[i].wpIndex);
          ++Reports;
        }
        for (int32_t i = 0; i < q.mCommandsCount; ++i) {
          const Ai::CommandMove& m = q.moveCommands[i];
          text += " mv " + std::to_string(m.duration) + " " + Bits(m.delta.x) + "," + Bits(m.delta.y);
          ++Moves;
        }
        for (int32_t i = 0; i < q.aCommandsCount; ++i) {
          const Ai::CommandAbility& a = q.abilityCommands[i];
          text += " cast " + std::to_string(a.slotIndex.SerializeTo()) + "@" + std::to_string(a.target.targetIndex);
          ++Casts;
        }
      }
      text += "]";
    }
    return text;
  }

  // Declared before mRig and so destroyed after it, since the rig's options point into these
  // templates.
  std::unique_ptr<AiTemplateDescContainer> mTemplates;
  ReplayWriterTransport* mWriter = nullptr;
  std::unique_ptr<Testing::Trusted::TrustedWorldRig> mRig;
  std::vector<Seen> mUnits;
  // The number of the tick in progress, as the hook sees it; the hook advances it at its end.
  int32_t mTick = 0;
};

}  // namespace Testing::Trusted::AiBattle
