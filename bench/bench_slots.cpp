// Ability slots in one run:
// - "SetTick200": one logic tick of 200 heroes' ability sets with six busy
//   slots each (an endless cooldown slot, a clip with its reload, charges,
//   a background reload, a long cooldown and a summoner's power), casts
//   started whenever a slot is ready; the master sets' change events go to
//   their pools. No peer: time per tick and allocations per tick.
// - "StateEvents": the slot state events of those ticks written to bytes,
//   read back and applied to client sets, beside cereal's binary archive
//   writing and reading the same payloads as one std::variant and applying
//   them to a table of slot states.
// - "Aim/<n>": single-target aiming of 16 casters over 50, 200 and 1000
//   units, beside boost's geometry::index::rtree nearest query with the same
//   side and class filter over a tree built once.
// Both sides of a pair are checked equal before timing; the ratios are
// printed at the end (below 1 is faster).

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cereal/archives/binary.hpp>
#include <cereal/types/variant.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <utility>
#include <variant>
#include <vector>

#include "bench/BenchSupport.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/events/EventUnion.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/units/UnitData.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/battle/AimWorld.h"
#include "testing/battle/TestWorld.h"
#include "bench/CerealRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace Shared;
using namespace Shared::Battle;
using namespace TrustedTestNames;
using namespace Shared::Battle::Common::ComponentEvents;

constexpr int32_t HERO_COUNT = 200;
constexpr int32_t SLOTS = 6;

// ---- 200 heroes with six busy slots ---------------------------------------------

struct SlotPlan {
  AbilitySlotType type;
  int8_t id;
  uint16_t castCountLimit;
  uint8_t castsInRound;
  int32_t clipReloadMs;
  int32_t backgroundOffsetMs;
  uint8_t rechargePoints;
  uint8_t rechargePerSec;
  int32_t cooldownMs;
};

constexpr SlotPlan PLAN[SLOTS] = {
    {AbilitySlotType::Active, 0, 0, 0, 0, 0, 0, 0, 300},       // endless, a short cooldown
    {AbilitySlotType::Active, 1, 0, 3, 400, 0, 0, 0, 100},     // a clip of three and its reload
    {AbilitySlotType::Active, 2, 3, 0, 0, 0, 10, 5, 200},      // three charges
    {AbilitySlotType::Active, 3, 0, 2, 600, 150, 0, 0, 150},   // a clip reloaded in the background
    {AbilitySlotType::Active, 4, 0, 0, 0, 0, 0, 0, 1000},      // a long cooldown
    {AbilitySlotType::SummonersPower, 0, 0, 0, 0, 0, 0, 0, 2000},
};

// A trusted world of heroes; every change event of their sets is handed to
// `Sink` (null: released at once).
class Heroes final {
 public:
  using Sink = void (*)(void* context, int32_t hero, EventUnion* evt);

  Heroes() {
    Testing::Battle::EnsureBattleModels();
    mConstants.mHeroProgress.mMaximumExperience = 1000;
    for (int32_t level = 1; level <= 3; ++level) {
      HeroProgress::LevelTransition t;
      t.Level = level;
      t.Experience = (level - 1) * 100;
      mConstants.mHeroProgress.LevelTransitions.emplace_back(t);
    }
    mSide.World.mTopology = &mTopology;
    mSide.World.mMissionConstants = &mConstants;
    for (int32_t i = 0; i < HERO_COUNT; ++i) {
      UnitDataStatic* record = UnitDataStatic::Construct(PlayerRole(1 + i % 2, i % 5), UnitClassType::Hero,
                                                         int16_t(10 + i % 7), 0);
      record->ExtraInit(std::vector<uint8_t>{0}, std::nullopt, std::make_shared<PlayerItems>());
      UnitData& unit = *mSide.Spawn(EntityId(i + 1), *record)->Data();
      record->Release();
      unit.ChangeableComponents().SubscribeComponentChanged([this, i](ComponentId, EventUnion* evt) {
        if (mSink != nullptr) {
          mSink(mContext, i, evt);
        } else {
          evt->Release();
        }
      });
      AbilitySetComponent& set = *unit.AbilitiesComponent();
      set.SetCooldownReductionParams(1.25f, 0.1f);
      for (const SlotPlan& p : PLAN) {
        set.SetSlotAbility(20 + p.id, p.type, AbilitySlotId(p.id), false, p.castCountLimit, p.castsInRound,
                           DeltaTime(p.clipReloadMs), DeltaTime(p.backgroundOffsetMs), p.castsInRound != 0, false,
                           true, p.rechargePoints, p.rechargePerSec, false);
      }
      mSets.push_back(&set);
      mUnits.push_back(&unit);
    }
    ClearChanged();
  }

  void SetSink(Sink sink, void* context) {
    mSink = sink;
    mContext = context;
  }

  // One tick: the clock moves on, every ready slot is cast, every set ticks.
  void Tick() {
    mSide.World.NextTick(33);
    const Time now = mSide.World.TickStart();
    for (AbilitySetComponent* set : mSets) {
      for (const SlotPlan& p : PLAN) {
        AbilitySlot* slot = set->GetAbilitySlot(p.type, AbilitySlotId(p.id), false);
        if (slot != nullptr && slot->CanCast(now)) set->StartSlotCast(p.type, AbilitySlotId(p.id), now, DeltaTime(p.cooldownMs));
      }
      set->Tick();
    }
    ClearChanged();
  }

  const std::vector<AbilitySetComponent*>& Sets() const { return mSets; }

 private:
  void ClearChanged() {
    for (UnitData* unit : mUnits) unit->ChangeableComponents().ClearChangedComponents();
  }

  BattleTopology mTopology;
  Common::MissionConstants mConstants;
  Testing::Battle::WorldSide mSide{WorldType::Trusted};
  std::vector<AbilitySetComponent*> mSets;
  std::vector<UnitData*> mUnits;
  Sink mSink = nullptr;
  void* mContext = nullptr;
};

void SetTick200(benchmark::State& state) {
  Heroes heroes;
  int64_t events = 0;
  heroes.SetSink(
      [](void* context, int32_t, EventUnion* evt) {
        ++*static_cast<int64_t*>(context);
        evt->Release();
      },
      &events);
  for (int32_t warm = 0; warm < 200; ++warm) heroes.Tick();
  events = 0;
  {
    BenchSupport::AllocationCount allocations(state);
    for (auto _ : state) heroes.Tick();
  }
  state.counters["events/tick"] = double(events) / double(state.iterations());
  // Seconds per tick, printed with its prefix (us).
  state.counters["time/tick"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  BenchSupport::Floor(state);
}

// ---- state events against cereal ----------------------------------------------------

// The five slot payloads for cereal, field for field.
struct CConstruct {
  int64_t globalCooldown = 0, clipReloadCooldown = 0, startBackgroundReloadOffset = 0;
  int16_t id = 0;
  uint16_t castCountLimit = 0;
  uint8_t slotType = 0;
  int8_t slotTypeId = 0, upgradeSynonymId = 0;
  uint8_t itemsCount = 0, castsInRound = 0, rechargePoints = 0, rechargePerSec = 0;
  int16_t flags = 0;
  template <class A>
  void serialize(A& ar) {
    ar(globalCooldown, clipReloadCooldown, startBackgroundReloadOffset, id, castCountLimit, slotType, slotTypeId,
       upgradeSynonymId, itemsCount, castsInRound, rechargePoints, rechargePerSec, flags);
  }
};
struct CItem {
  int32_t abilityId = 0;
  int64_t activeTimeout = 0;
  template <class A>
  void serialize(A& ar) {
    ar(abilityId, activeTimeout);
  }
};
struct CState {
  int64_t lastCastLockTime = 0, castReadiness = 0, clipReloadComplete = 0;
  uint16_t flags = 0, castCount = 0;
  uint8_t slotType = 0;
  int8_t slotTypeId = 0, activeItemId = 0;
  uint8_t castClipCount = 0, slotLevel = 0, rechargeRaw = 0;
  template <class A>
  void serialize(A& ar) {
    ar(lastCastLockTime, castReadiness, clipReloadComplete, flags, castCount, slotType, slotTypeId, activeItemId,
       castClipCount, slotLevel, rechargeRaw);
  }
  bool operator==(const CState&) const = default;
};
struct CRemove {
  int16_t id = 0;
  template <class A>
  void serialize(A& ar) {
    ar(id);
  }
};
struct CSynonim {
  uint8_t slotType = 0;
  int8_t slotTypeId = 0, synonimSlotTypeId = 0;
  int64_t replaceTillTime = 0;
  template <class A>
  void serialize(A& ar) {
    ar(slotType, slotTypeId, synonimSlotTypeId, replaceTillTime);
  }
};
using CEvent = std::variant<CConstruct, CItem, CState, CRemove, CSynonim>;

CState ToCereal(const AbilitySlotStateEvent& e) {
  CState c;
  c.lastCastLockTime = e.LastCastLockTime.MilliSeconds();
  c.castReadiness = e.CastReadiness.MilliSeconds();
  c.clipReloadComplete = e.ClipReloadComplete.MilliSeconds();
  c.flags = e.mFlagsData;
  c.castCount = e.CastCount;
  c.slotType = uint8_t(e.SlotType);
  c.slotTypeId = e.SlotTypeId.mId;
  c.activeItemId = e.ActiveItemId.mId;
  c.castClipCount = e.CastClipCount;
  c.slotLevel = e.mSlotLevel;
  c.rechargeRaw = e.mRechargeProgressRaw;
  return c;
}

using BenchSupport::MemoryInBuf;
using BenchSupport::VectorOutBuf;

constexpr int32_t RECORDED_TICKS = 16;

// The slot state events of 16 ticks of the heroes, with the hero of each,
// and the client sets that took the heroes' full states before them.
struct RecordedTicks {
  struct Entry {
    int32_t hero;
    EventUnion* evt;
  };
  RecordedTicks() : client(WorldType::Untrusted) {
    for (int32_t warm = 0; warm < 100; ++warm) heroes.Tick();
    for (AbilitySetComponent* master : heroes.Sets()) {
      Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
      master->ReadWriteFull(writer);
      const std::vector<uint8_t> bytes = writer.ToArray();
      Serializer::DataReader reader;
      reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
      AbilitySetComponent* set = AbilitySetComponent::Construct(nullptr, nullptr, client);
      set->ReadWriteFull(reader);
      clients.push_back(set);
    }
    heroes.SetSink(
        [](void* context, int32_t hero, EventUnion* evt) {
          auto& self = *static_cast<RecordedTicks*>(context);
          if (evt->Type() == EventUnion::EventUnionType::AbilitySlotState) {
            self.ticks.back().push_back({hero, evt});
          } else {
            evt->Release();
          }
        },
        this);
    for (int32_t t = 0; t < RECORDED_TICKS; ++t) {
      ticks.emplace_back();
      heroes.Tick();
    }
    heroes.SetSink(nullptr, nullptr);
  }
  ~RecordedTicks() {
    for (auto& tick : ticks) {
      for (Entry& e : tick) e.evt->Release();
    }
    for (AbilitySetComponent* set : clients) set->Release();
  }
  size_t Events() const {
    size_t n = 0;
    for (const auto& tick : ticks) n += tick.size();
    return n;
  }

  Heroes heroes;
  Testing::Battle::TestWorld client;
  std::vector<AbilitySetComponent*> clients;
  std::vector<std::vector<Entry>> ticks;
};

// Built on first use and kept to the end of the process.
RecordedTicks& Recorded() {
  static RecordedTicks* recorded = new RecordedTicks();
  return *recorded;
}

// Writes one tick's events with their heroes, reads them back and applies
// them to the client sets.
struct OursEvents {
  Serializer::DataWriter writer{Serializer::TrivialFactory::Instance()};
  Serializer::DataReader reader;
  int32_t Run(RecordedTicks& r, const std::vector<RecordedTicks::Entry>& tick) {
    writer.Reset();
    for (const RecordedTicks::Entry& e : tick) {
      int32_t hero = e.hero;
      writer.Add(hero);
      e.evt->WriteTo(writer);
    }
    const int32_t size = writer.ByteSize();
    reader.Reader.Reset(writer.Writer.BufferUnsafe().data(), size, 0, size);
    for (size_t i = 0; i < tick.size(); ++i) {
      int32_t hero = 0;
      reader.Add(hero);
      EventUnion* evt = EventUnion::ReadFrom(reader);
      r.clients[size_t(hero)]->ApplyEvent(*evt);
      evt->Release();
    }
    return size;
  }
};

struct CerealEvents {
  struct Record {
    int32_t hero = 0;
    CEvent event;
    template <class A>
    void serialize(A& ar) {
      ar(hero, event);
    }
  };
  // The client's table: a state per hero and slot.
  std::vector<CState> table = std::vector<CState>(size_t(HERO_COUNT) * 8);
  VectorOutBuf out;
  std::ostream outStream{&out};
  MemoryInBuf in;
  std::istream inStream{&in};
  Record received;

  int32_t Run(const std::vector<Record>& tick) {
    out.Reset();
    {
      cereal::BinaryOutputArchive archive(outStream);
      for (const Record& record : tick) archive(record);
    }
    in.Reset(out.data);
    inStream.clear();
    cereal::BinaryInputArchive archive(inStream);
    for (size_t i = 0; i < tick.size(); ++i) {
      archive(received);
      if (const CState* s = std::get_if<CState>(&received.event)) {
        const size_t column = s->slotType == uint8_t(AbilitySlotType::SummonersPower) ? 7 : size_t(s->slotTypeId);
        table[size_t(received.hero) * 8 + column] = *s;
      }
    }
    return int32_t(out.data.size());
  }
};

std::vector<std::vector<CerealEvents::Record>> CerealTicks(const RecordedTicks& r) {
  std::vector<std::vector<CerealEvents::Record>> ticks;
  for (const auto& tick : r.ticks) {
    ticks.emplace_back();
    for (const RecordedTicks::Entry& e : tick) ticks.back().push_back({e.hero, ToCereal(e.evt->AbilitySlotState())});
  }
  return ticks;
}

std::vector<uint8_t> StatesOf(const AbilitySetComponent& set) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  std::vector<SlotState> states = set.SerializableStates();
  SlotState::Serialize(writer, states, uint8_t(states.size()));
  return writer.ToArray();
}

void StateEventsOurs(benchmark::State& state) {
  RecordedTicks& r = Recorded();
  OursEvents ours;
  // One pass over the ticks leaves the client sets as the heroes are.
  for (const auto& tick : r.ticks) ours.Run(r, tick);
  bool same = true;
  for (size_t i = 0; i < r.clients.size(); ++i) same = same && StatesOf(*r.clients[i]) == StatesOf(*r.heroes.Sets()[i]);
  if (!BenchSupport::Check(state, same, "the client sets differ from the heroes'")) return;
  int64_t events = 0;
  int64_t bytes = 0;
  size_t t = 0;
  {
    BenchSupport::AllocationCount allocations(state, double(r.Events()) / RECORDED_TICKS);
    for (auto _ : state) {
      const auto& tick = r.ticks[t];
      bytes += ours.Run(r, tick);
      events += int64_t(tick.size());
      t = (t + 1) % r.ticks.size();
    }
  }
  state.SetItemsProcessed(events);
  state.counters["bytes/event"] = double(bytes) / double(events);
}

void StateEventsCereal(benchmark::State& state) {
  RecordedTicks& r = Recorded();
  const auto ticks = CerealTicks(r);
  CerealEvents cereal;
  for (const auto& tick : ticks) cereal.Run(tick);
  // The table holds the last state sent of every slot, as sent.
  std::vector<CState> expected(cereal.table.size());
  for (const auto& tick : ticks) {
    for (const auto& record : tick) {
      const CState& s = std::get<CState>(record.event);
      const size_t column = s.slotType == uint8_t(AbilitySlotType::SummonersPower) ? 7 : size_t(s.slotTypeId);
      expected[size_t(record.hero) * 8 + column] = s;
    }
  }
  if (!BenchSupport::Check(state, expected == cereal.table, "cereal's table differs from what was sent")) return;
  int64_t events = 0;
  int64_t bytes = 0;
  size_t t = 0;
  {
    BenchSupport::AllocationCount allocations(state, double(r.Events()) / RECORDED_TICKS);
    for (auto _ : state) {
      const auto& tick = ticks[t];
      bytes += cereal.Run(tick);
      events += int64_t(tick.size());
      t = (t + 1) % ticks.size();
    }
  }
  benchmark::DoNotOptimize(cereal.table.data());
  state.SetItemsProcessed(events);
  state.counters["bytes/event"] = double(bytes) / double(events);
}

// ---- single-target aiming against an rtree ----------------------------------------------------

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using BValue = std::pair<BPoint, int32_t>;

constexpr int32_t CASTERS = 16;
constexpr float RANGE = 8.0f;
constexpr float RADIUS = 0.5f;

const PlayerRole kBlue(1, 0);
const PlayerRole kRed(2, 0);

// Units on a square of side 4 * sqrt(n): half red minions, a quarter blue
// minions, a quarter red towers; 16 blue heroes among them cast. Positions
// from a fixed generator; no unit nearer than 1 to a caster, so that no two
// bodies touch a caster and the nearest is unique.
struct AimField {
  explicit AimField(int32_t n) {
    TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    record = std::make_unique<TargetSelectorResData>();
    record->GeomData = std::make_unique<TargetSelectorGeomResData>();
    record->GeomData->AreaOfEffectType = AreaOfEffectType::SingleTarget;
    record->GeomData->AttackRange = std::make_unique<FloatRuneResourceData>();
    record->GeomData->AttackRange->SetBaseValue(std::vector<float>{RANGE});
    record->UnitData = std::make_unique<TargetSelectorUnitResData>();
    record->UnitData->Side = UnitSide::Enemy;
    record->UnitData->ClassMask = UnitClassType::Minion;
    record->UIData = std::make_unique<TargetSelectorUIResData>();
    data = std::make_unique<TargetSelectorData>(record.get(), nullptr, 0, false);
    const float side = 4.0f * std::sqrt(float(n));
    uint32_t seed = 12345;
    const auto next = [&seed, side] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1u << 24) * side;
    };
    for (int32_t i = 0; i < CASTERS; ++i) {
      casters.push_back(world.Add(i + 1, kBlue, UnitClassType::Hero, Vector(next(), next()), RADIUS));
    }
    for (int32_t i = 0; i < n; ++i) {
      Vector at;
      do {
        at = Vector(next(), next());
      } while ([&] {
        for (const Testing::Aiming::AimUnit* c : casters) {
          if ((c->Position() - at).Magnitude() < 1.0f) return true;
        }
        return false;
      }());
      const bool red = i % 4 != 1;
      const UnitClassType type = i % 4 == 3 ? UnitClassType::Tower : UnitClassType::Minion;
      const int32_t id = CASTERS + 1 + i;
      world.Add(id, red ? kRed : kBlue, type, at, RADIUS);
      Index(at, id, red && type == UnitClassType::Minion);
    }
    for (const Testing::Aiming::AimUnit* c : casters) Index(c->Position(), c->Id().mId, false);
    tree = std::make_unique<bgi::rtree<BValue, bgi::rstar<16>>>(values.begin(), values.end());
  }

  void Index(Vector at, int32_t id, bool target) {
    values.emplace_back(BPoint(at.x, at.y), int32_t(values.size()));
    ids.push_back(id);
    enemyMinion.push_back(target);
  }

  // The id of the nearest enemy minion within range of the caster, or 0.
  int32_t Peer(const Testing::Aiming::AimUnit* caster) const {
    const BPoint at(caster->Position().x, caster->Position().y);
    BValue found[1];
    const auto filter = [this](const BValue& v) { return enemyMinion[size_t(v.second)]; };
    const size_t count = tree->query(bgi::nearest(at, 1) && bgi::satisfies(filter), found);
    if (count == 0) return 0;
    const float body = float(bg::distance(at, found[0].first)) - RADIUS;
    return body <= RANGE ? ids[size_t(found[0].second)] : 0;
  }
  int32_t Ours(const Testing::Aiming::AimUnit* caster) const {
    const IUnit* best = SingleTargetSelectorLogic::FindBestTarget(world, caster, *data, RANGE);
    return best != nullptr ? best->Id().mId : 0;
  }

  Testing::Aiming::AimWorld world;
  std::unique_ptr<TargetSelectorResData> record;
  std::unique_ptr<TargetSelectorData> data;
  std::vector<Testing::Aiming::AimUnit*> casters;
  // Every unit with its index; by index, its id and whether the casters aim at it.
  std::vector<BValue> values;
  std::vector<int32_t> ids;
  std::vector<bool> enemyMinion;
  std::unique_ptr<bgi::rtree<BValue, bgi::rstar<16>>> tree;
};

bool AimsAgree(benchmark::State& state, const AimField& field) {
  bool same = true;
  int32_t found = 0;
  for (const Testing::Aiming::AimUnit* caster : field.casters) {
    const int32_t ours = field.Ours(caster);
    same = same && ours == field.Peer(caster);
    found += ours != 0;
  }
  if (!BenchSupport::Check(state, same, "aiming and the rtree chose other targets")) return false;
  state.counters["found/aim"] = double(found) / CASTERS;
  return true;
}

void AimOurs(benchmark::State& state) {
  AimField field(int32_t(state.range(0)));
  if (!AimsAgree(state, field)) return;
  const TargetSelectorProcessor processor = TargetSelectorLogic::Construct(field.data.get());
  TargetSelectorParams params;
  {
    BenchSupport::AllocationCount allocations(state, CASTERS);
    for (auto _ : state) {
      for (const Testing::Aiming::AimUnit* caster : field.casters) {
        UniversalTarget target = processor.AimTo(field.world, caster, Vector(1, 0), params, true);
        benchmark::DoNotOptimize(target);
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * CASTERS);
}

void AimRtree(benchmark::State& state) {
  AimField field(int32_t(state.range(0)));
  if (!AimsAgree(state, field)) return;
  {
    BenchSupport::AllocationCount allocations(state, CASTERS);
    for (auto _ : state) {
      for (const Testing::Aiming::AimUnit* caster : field.casters) {
        int32_t target = field.Peer(caster);
        benchmark::DoNotOptimize(target);
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * CASTERS);
}

BENCHMARK(SetTick200)->Name("SetTick200/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(StateEventsOurs)->Name("StateEvents/ours");
BENCHMARK(StateEventsCereal)->Name("StateEvents/cereal");
BENCHMARK(AimOurs)->Name("Aim/ours")->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(AimRtree)->Name("Aim/rtree")->Arg(50)->Arg(200)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Ability slots against cereal and boost's rtree",
                                     {{"StateEvents/ours", "StateEvents/cereal", 1.0}, {"Aim/ours", "Aim/rtree", 1.0}});
}
