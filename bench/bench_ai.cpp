// The AI's share of a tick: the world snapshot of 60 units with 200 active
// slots and 40 events, then 60 template bots re-indexing, evaluating their
// trees (target upkeep, the attack trigger, the chase) and writing their
// move commands, against a hand-written baseline that copies the same unit
// fields into reserved std::vectors and does the same target search and
// movement arithmetic; µs per bot and heap allocations per tick. And the
// AI's ArrayPool against std::pmr::unsynchronized_pool_resource.
//
// The world stands still while it is timed (its tick is not run), so each
// tick sees the same snapshot time: targets are kept, nobody is in reach
// and every bot chases.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "bench/BenchSupport.h"
#include "testing/trusted/AiBattle.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
namespace AiBattle = Testing::Trusted::AiBattle;

constexpr int32_t UNITS = 60;
constexpr int32_t EVENTS = 40;
constexpr int32_t TEMPLATE = 7;
constexpr float AGRO_RANGE = 12.0f;
constexpr float MOVE_RANGE = 20.0f;
constexpr float SOS_RANGE = 6.0f;
constexpr int32_t LOGIC_TICK_MS = 50;

// Unit i: the left team at x < 0, the right one at x > 0, four apart at the
// nearest; every third unit has four active slots, the others three (200).
Vector Place(int32_t i) {
  const int32_t side = i % 2;
  const int32_t k = i / 2;
  const float x = 2.0f + float(k % 6) * 1.5f;
  return Vector(side == 0 ? -x : x, float(k / 6) * 1.5f);
}
int32_t Slots(int32_t i) { return i % 3 == 0 ? 4 : 3; }

// Pooled commands back to their pools, the moves kept for the check.
class Sink final : public CommandWriter {
 public:
  void Push(Commands::CommandData* cmd) override {
    if (Keep) {
      if (auto* move = dynamic_cast<Commands::MoveToCommandData*>(cmd)) Moves.push_back({move->Target(), move->Delta()});
    }
    ++Count;
    cmd->Release();
  }
  struct Move {
    EntityId unit;
    Vector delta;
  };
  bool Keep = false;
  std::vector<Move> Moves;
  int64_t Count = 0;
};

// The world of the rig with its own units and the template bots the world
// installs; the AI's share of a tick is Run.
struct OursAi {
  OursAi() {
    files = AiBattle::WriteFiles();
    UnitType::EnsureRegistered();
    TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    ResourceFactory::SetBlobData(files.resources);
    ResourceFactory::Instance();
    StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(files.algorithms));
    StaticDataFactory::Instance();
    aiTemplate = AiBattle::Template(TEMPLATE, "bench", AiTemplateDescData::MovementType::MoveByWaypoints, 200);
    aiTemplate->agroRange = AGRO_RANGE;
    aiTemplate->agroRangeBase = AGRO_RANGE;
    aiTemplate->moveRange = MOVE_RANGE;
    aiTemplate->receiveSOSRange = SOS_RANGE;
    Testing::Trusted::RigOptions options;
    options.realUnits = true;
    options.aiTemplates = {aiTemplate.get()};
    options.describe = [](std::vector<std::unique_ptr<UnitDescriptionData>>& descriptions) {
      for (auto& unit : descriptions) {
        unit->SpeedBase = std::make_unique<FloatGrowParameter>(3.0f, 0.0f, 0.0f);
        unit->Abilities = std::make_unique<AbilitySetData>();
        const int32_t count = unit->DescriptionId == 9 ? 4 : 3;
        for (int32_t s = 0; s < count; ++s) {
          auto slot = std::make_unique<AbilitySlotData>();
          slot->SlotType = AbilitySlotType::Active;
          slot->SlotTypeId = s;
          slot->SlotItems.push_back(
              std::make_unique<AbilitySlotItemData>(s == 1 ? AiBattle::SHOT : AiBattle::MELEE, "", Shared::DeltaTime(), ""));
          unit->Abilities->Slots.push_back(std::move(slot));
        }
      }
    };
    rig = std::make_unique<Testing::Trusted::TrustedWorldRig>(std::move(options));
    rig->Tick();
    for (int32_t i = 0; i < UNITS; ++i) {
      const PlayerRole role = i % 2 == 0 ? AiBattle::kLeft : AiBattle::kRight;
      IUnitImpl* unit = rig->SpawnUnit(EntityId(1000 + i), role, Slots(i) == 4 ? 9 : 8, Place(i));
      units.push_back(unit);
    }
    ai = dynamic_cast<Ai::Resources*>(rig->World->AiTrustedResources());
    // Past the spawn show of the units that have one (they are untargetable
    // while it lasts).
    for (int32_t tick = 0; tick < 5; ++tick) rig->Tick();
    for (IUnitImpl* unit : units) {
      std::unique_ptr<Shared::Battle::Trusted::Strategy> strategy =
          ai->BuildStrategy(StrategyType::TemplateStrategy, unit, *rig->World, nullptr, TEMPLATE);
      bots.push_back(dynamic_cast<Ai::StrategyTemplateBot*>(strategy.get()));
      rig->World->SetStrategy(unit, std::move(strategy));
    }
    // Health changes inside each team: they are copied and read, and start
    // no fight.
    EventManager& bus = rig->World->EventManager();
    for (int32_t e = 0; e < EVENTS; ++e) {
      const EntityId target(1000 + (2 * e) % UNITS);
      const EntityId affector(1000 + (2 * e + 2) % UNITS);
      bus.Rise(Events::ChangeHPEvent::Construct(target, affector, AbilitySlotType::Active, AbilitySlotId(0), 1, nullptr,
                                                -1, ChangeHPType::Direct, ChangeHPMode::Physical, true, false, false));
    }
  }
  ~OursAi() {
    rig.reset();
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
    ResourceFactory::SetBlobData(ResourceFactory::Bytes());
    ResourceFactory::Instance();
  }

  void Run(Sink& sink) {
    ai->Tick(*rig->World);
    for (Ai::StrategyTemplateBot* bot : bots) bot->OnNewTick(*rig->World);
    for (Ai::StrategyTemplateBot* bot : bots) bot->ProcessStep(*rig->World, sink);
  }

  // The entity id of each bot's attack target (invalid for none).
  std::vector<EntityId> Targets() const {
    std::vector<EntityId> targets;
    const Ai::AiStateData& data = ai->GetData();
    for (Ai::StrategyTemplateBot* bot : bots) {
      const auto* tree = dynamic_cast<const Ai::StrategyBase*>(bot->Tree());
      const int32_t index = tree != nullptr ? tree->blackboard->attackTargetIndex : -1;
      targets.push_back(index >= 0 ? data.world->GetUnit(index).id : EntityId::Invalid);
    }
    return targets;
  }

  AiBattle::Files files;
  std::unique_ptr<AiTemplateDescData> aiTemplate;
  std::unique_ptr<Testing::Trusted::TrustedWorldRig> rig;
  std::vector<IUnitImpl*> units;
  std::vector<Ai::StrategyTemplateBot*> bots;
  Ai::Resources* ai = nullptr;
};

// The baseline: the same fields of the same world's units copied into
// reserved vectors every tick (position and facing, health and maximum,
// shape radius, speed, readiness times, casting, visibility per team,
// targetability, the movement ray's hit; per active slot its synonym and
// hold time, stage and readiness; the tick's health and status events by
// unit index, and those that can start a fight sorted out once), then per
// bot those read for a fight, the held
// target kept while it is fit (else the best by the same priority and
// score), the attack trigger's readiness and range checked, and the chase
// step towards the target written as the same move command.
struct PlainAi {
  struct Unit {
    EntityId id;
    int32_t team;
    Vector position;
    Geom2d::Rotation direction;
    int32_t health;
    int32_t maxHealth;
    float radius;
    float speed;
    int32_t noMoveTill;
    int32_t noAttackTill;
    int32_t noCastTill;
    bool casting;
    int32_t visibility;
    bool untargetable;
    bool raycastHit;
    Vector raycastNormal;
    int32_t firstSlot;
    int32_t slotCount;
  };
  struct Slot {
    AbilitySlotId synonym;
    int32_t tillTime;
    int32_t stage;
    bool ready;
  };
  struct Event {
    int32_t affector;
    int32_t target;
    int32_t change;
  };
  struct Bot {
    int32_t self;
    Vector returnPoint;
    int32_t target = -1;
  };

  explicit PlainAi(OursAi& world) : mWorld(world) {
    units.reserve(UNITS);
    slots.reserve(256);
    events.reserve(64);
    hostile.reserve(64);
    Copy();
    for (int32_t i = 0; i < UNITS; ++i) bots.push_back(Bot{i, units[size_t(i)].position});
  }

  void Copy() {
    units.clear();
    slots.clear();
    events.clear();
    IServerWorld& world = *mWorld.rig->World;
    const Shared::Time serverTime = world.ServerTime();
    time = world.TickStart().MilliSeconds();
    const int32_t teams = mWorld.rig->Topology.TeamCount();
    for (IUnitImpl* unit : mWorld.units) {
      const Shared::Battle::IAbilitySet* set = unit->AbilitySet();
      const int32_t first = int32_t(slots.size());
      if (const auto* ids = set != nullptr ? set->GetSlotTypeIds(AbilitySlotType::Active) : nullptr) {
        for (const AbilitySlotId id : *ids) {
          Shared::Time till;
          const AbilitySlotId synonym = set->GetSynonimSlot(AbilitySlotType::Active, id, till);
          const IAbilitySlotInfo* info = set->GetSlotInfo(AbilitySlotType::Active, id);
          slots.push_back(Slot{synonym, till.MilliSeconds(), info != nullptr ? int32_t(info->ActiveItemId().SerializeTo()) : 0,
                               info != nullptr && info->CanCast(serverTime)});
        }
      }
      Unit copy{};
      copy.id = unit->Id();
      copy.team = unit->Role().TeamId();
      unit->GetPositionDirection(copy.position, copy.direction);
      copy.health = unit->Health();
      copy.maxHealth = unit->MaxHealth();
      copy.radius = unit->Shape().CircumcircleRadius();
      copy.speed = unit->Speed() * 0.001f;
      copy.raycastHit = unit->IsRaycastHit();
      copy.raycastNormal = unit->RaycastNormal();
      if (const Shared::Battle::IUnitParams* params = unit->UnitParams()) {
        copy.noMoveTill = params->SelfMoveReadiness().MilliSeconds();
        copy.noAttackTill = params->NoAttackTillTime().MilliSeconds();
        copy.noCastTill = params->NoCastTillTime().MilliSeconds();
        copy.casting = params->Casting();
        for (int32_t t = 0; t < teams; ++t) {
          if (params->IsVisible(PlayerRole(t, 0))) copy.visibility |= 1 << t;
        }
        copy.untargetable = params->Untargetable();
      }
      copy.firstSlot = first;
      copy.slotCount = int32_t(slots.size()) - first;
      units.push_back(copy);
    }
    EventManager& bus = world.EventManager();
    for (auto* evt : bus.Events<Events::ChangeHPEvent>()) {
      events.push_back(Event{IndexOf(evt->AffectorId()), IndexOf(evt->TargetId()), evt->ChangeHP()});
    }
    for (auto* evt : bus.Events<Events::ApplyStatusEvent>()) {
      events.push_back(Event{IndexOf(evt->AffectorId()), IndexOf(evt->TargetId()), 0});
    }
    // Only a live unit acting on another team can start a fight: sorted
    // out once per tick, as the snapshot does.
    hostile.clear();
    for (const Event& e : events) {
      if (e.affector < 0 || e.target < 0) continue;
      const Unit& affector = units[size_t(e.affector)];
      if (affector.health >= 1 && affector.team != units[size_t(e.target)].team) hostile.push_back(e);
    }
  }

  int32_t IndexOf(EntityId id) const {
    for (size_t i = 0; i < units.size(); ++i) {
      if (units[i].id == id) return int32_t(i);
    }
    return -1;
  }

  bool InMoveRange(const Bot& bot, const Unit& target) const {
    const float reach = MOVE_RANGE + AiBattle::MELEE_RANGE + target.radius;
    return Vector::Distance2(target.position, bot.returnPoint) <= reach * reach;
  }
  bool Fit(const Bot& bot, int32_t index) const {
    const Unit& self = units[size_t(bot.self)];
    const Unit& target = units[size_t(index)];
    return target.team != self.team && target.health > 0 && !target.untargetable &&
           (target.visibility & (1 << self.team)) != 0 && InMoveRange(bot, target);
  }

  void Run(Sink& sink) {
    Copy();
    const float agro2 = AGRO_RANGE * AGRO_RANGE;
    const float sos2 = SOS_RANGE * SOS_RANGE;
    const float melee2 = AiBattle::MELEE_RANGE * AiBattle::MELEE_RANGE;
    IServerWorld& world = *mWorld.rig->World;
    for (Bot& bot : bots) {
      const Unit& self = units[size_t(bot.self)];
      // The tick's events: an enemy acting on this bot or on an ally near it.
      bool fight = false;
      for (const Event& e : hostile) {
        const Unit& target = units[size_t(e.target)];
        if (target.team != self.team) continue;
        if (e.target == bot.self || Vector::Distance2(target.position, self.position) <= sos2) fight = true;
      }
      if (bot.target >= 0 && !Fit(bot, bot.target)) bot.target = -1;
      if (bot.target < 0 || fight) {
        int32_t best = -1;
        float bestScore = -3.4028235e38f;
        for (size_t i = 0; i < units.size(); ++i) {
          const Unit& unit = units[i];
          if (!Fit(bot, int32_t(i))) continue;
          const float d2 = Vector::Distance2(unit.position, self.position);
          if (!(d2 <= agro2 || Vector::Distance2(unit.position, bot.returnPoint) <= agro2)) continue;
          const float reach = AiBattle::MELEE_RANGE + unit.radius;
          const float score = 50.0f / (d2 / (reach * reach) + 1.0f);
          if (score > bestScore) {
            best = int32_t(i);
            bestScore = score;
          }
        }
        bot.target = best;
      }
      if (bot.target < 0) continue;
      const Unit& target = units[size_t(bot.target)];
      const float d2 = Vector::Distance2(self.position, target.position);
      // The attack trigger: its slot (or the one replacing it), ready, in reach.
      const Slot& attack = slots[size_t(self.firstSlot)];
      const bool replaced = attack.tillTime > time && attack.synonym != AbilitySlotId(0);
      const bool ready = !self.casting && attack.ready && !replaced && attack.stage == 0 && time >= self.noAttackTill;
      if (ready && target.health <= target.maxHealth && d2 <= melee2) continue;
      // The chase: towards the target, as far as one tick's speed goes.
      if (self.noMoveTill > time) continue;
      Vector delta = target.position - self.position;
      if (std::fabs(delta.x) <= 0.01f && std::fabs(delta.y) <= 0.01f) continue;
      const float length = delta.Magnitude();
      int32_t duration = LOGIC_TICK_MS;
      if (self.speed * float(LOGIC_TICK_MS) < length) {
        delta = delta / length * self.speed * float(LOGIC_TICK_MS);
      } else {
        duration = int32_t(std::ceil(length / self.speed));
      }
      const Geom2d::Rotation rotation = delta.x < 0.0f ? Geom2d::Rotation::NegativeIdentity : Geom2d::Rotation::Identity;
      sink.Push(Commands::MoveToCommandData::Construct(self.id, Shared::TimeSpan(world.TickStart(), Shared::DeltaTime(duration)),
                                                       delta, rotation, false, false));
    }
  }

  std::vector<EntityId> Targets() const {
    std::vector<EntityId> targets;
    for (const Bot& bot : bots) targets.push_back(bot.target >= 0 ? units[size_t(bot.target)].id : EntityId::Invalid);
    return targets;
  }

  std::vector<Unit> units;
  std::vector<Slot> slots;
  std::vector<Event> events;
  std::vector<Event> hostile;
  std::vector<Bot> bots;
  int32_t time = 0;

 private:
  OursAi& mWorld;
};

// Both sides pick the same targets, and every bot moves towards its target
// on both (the bot's route may bend the step; its direction stays close).
bool SameDecisions(OursAi& ours) {
  Sink sink;
  sink.Keep = true;
  ours.Run(sink);
  PlainAi plain(ours);
  Sink plainSink;
  plainSink.Keep = true;
  plain.Run(plainSink);
  const std::vector<EntityId> a = ours.Targets();
  const std::vector<EntityId> b = plain.Targets();
  bool same = a.size() == b.size();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      std::fprintf(stderr, "bot %zu: target %d, the baseline's %d\n", i, a[i].SerializeTo(), b[i].SerializeTo());
      same = false;
    }
  }
  if (!same) return false;
  if (sink.Moves.size() != plainSink.Moves.size() || plainSink.Moves.size() != size_t(UNITS)) {
    std::fprintf(stderr, "%zu moves, the baseline's %zu\n", sink.Moves.size(), plainSink.Moves.size());
    return false;
  }
  for (size_t i = 0; i < plainSink.Moves.size(); ++i) {
    const Vector da = sink.Moves[i].delta;
    const Vector db = plainSink.Moves[i].delta;
    const float la = std::sqrt(da.x * da.x + da.y * da.y);
    const float lb = std::sqrt(db.x * db.x + db.y * db.y);
    if (sink.Moves[i].unit != plainSink.Moves[i].unit || la <= 0.0f || lb <= 0.0f ||
        (da.x * db.x + da.y * db.y) / (la * lb) < 0.99f) {
      std::fprintf(stderr, "move %zu: (%g, %g), the baseline's (%g, %g)\n", i, double(da.x), double(da.y),
                   double(db.x), double(db.y));
      return false;
    }
  }
  return true;
}

void AiTickOurs(benchmark::State& state) {
  OursAi ours;
  if (!BenchSupport::Check(state, SameDecisions(ours), "the bots and the baseline decided differently")) return;
  Sink sink;
  for (int32_t warm = 0; warm < 20; ++warm) ours.Run(sink);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    ours.Run(sink);
    benchmark::ClobberMemory();
  }
  state.counters["s/bot"] =
      benchmark::Counter(UNITS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void AiTickPlain(benchmark::State& state) {
  OursAi world;
  PlainAi plain(world);
  Sink sink;
  for (int32_t warm = 0; warm < 20; ++warm) plain.Run(sink);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    plain.Run(sink);
    benchmark::ClobberMemory();
  }
  state.counters["s/bot"] =
      benchmark::Counter(UNITS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One tick's arrays: the snapshot's units, slots and events and a bot's
// scratch list, taken and given back.
struct Cell {
  int32_t a = 0;
  float b = 0;
  Vector c;
};
constexpr size_t SIZE_COUNT = 6;
constexpr int32_t SIZES[SIZE_COUNT] = {60, 200, 40, 60, 8, 3};

void PoolOurs(benchmark::State& state) {
  Shared::Battle::Trusted::Ai::ArrayPool<Cell> pool(4, 256);
  std::vector<Cell>* taken[SIZE_COUNT] = {};
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    for (size_t i = 0; i < SIZE_COUNT; ++i) {
      taken[i] = pool.AllocateArray(SIZES[i]);
      (*taken[i])[0].a = int32_t(i);
    }
    benchmark::DoNotOptimize(taken);
    for (size_t i = 0; i < SIZE_COUNT; ++i) pool.Free(taken[i]);
  }
}

void PoolPmr(benchmark::State& state) {
  std::pmr::unsynchronized_pool_resource resource;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    std::pmr::vector<Cell> a(static_cast<size_t>(SIZES[0]), &resource);
    std::pmr::vector<Cell> b(static_cast<size_t>(SIZES[1]), &resource);
    std::pmr::vector<Cell> c(static_cast<size_t>(SIZES[2]), &resource);
    std::pmr::vector<Cell> d(static_cast<size_t>(SIZES[3]), &resource);
    std::pmr::vector<Cell> e(static_cast<size_t>(SIZES[4]), &resource);
    std::pmr::vector<Cell> f(static_cast<size_t>(SIZES[5]), &resource);
    a[0].a = 0;
    b[0].a = 1;
    c[0].a = 2;
    d[0].a = 3;
    e[0].a = 4;
    f[0].a = 5;
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(f.data());
  }
}

// The pool hands out arrays of the asked sizes, cleared, and takes them back.
bool PoolsAgree() {
  Shared::Battle::Trusted::Ai::ArrayPool<Cell> pool(4, 256);
  std::pmr::unsynchronized_pool_resource resource;
  for (int32_t round = 0; round < 3; ++round) {
    for (const int32_t size : SIZES) {
      std::vector<Cell>* ours = pool.AllocateArray(size);
      std::pmr::vector<Cell> peer(size_t(size), &resource);
      if (int32_t(ours->size()) < size) return false;
      for (int32_t k = 0; k < size; ++k) {
        if ((*ours)[size_t(k)].a != peer[size_t(k)].a || (*ours)[size_t(k)].b != peer[size_t(k)].b) return false;
      }
      (*ours)[0].a = 7;
      pool.Free(ours);
    }
  }
  return true;
}

void PoolOursChecked(benchmark::State& state) {
  if (!BenchSupport::Check(state, PoolsAgree(), "the pool handed out other arrays than the peer")) return;
  PoolOurs(state);
}

BENCHMARK(AiTickOurs)->Name("AiTick/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(AiTickPlain)->Name("AiTick/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(PoolOursChecked)->Name("ArrayPool/ours")->Unit(benchmark::kNanosecond);
BENCHMARK(PoolPmr)->Name("ArrayPool/pmr")->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  Testing::Battle::EnsureBattleModels();
  return BenchSupport::RunWithRatios(argc, argv,
                                     "The AI's snapshot and 60 bots against plain vectors; ArrayPool against pmr",
                                     {{"AiTick/ours", "AiTick/plain", 1.3}, {"ArrayPool/ours", "ArrayPool/pmr", 1.0}});
}
