// Area selection over moving units (the sort included) against boost's
// R-tree answering the same circle queries, and a headless battle tick of
// two test worlds with 200 moving units replicated through update messages
// (ticks per second, bytes and heap allocations per tick).

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/messages/EntitiesUpdateApply.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/selection/AreaSelection.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/UnitRepositorySource.h"
#include "bench/BenchSupport.h"
#include "serializer/binary/DataReader.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/battle/TestWorld.h"

namespace {

using namespace Shared;
using namespace Shared::Battle;
using namespace Shared::Battle::Common;
using Geom2d::Circle;
using Geom2d::Vector;

// --- Selection ------------------------------------------------------------------

struct Body {
  EntityId mId;
  Vector mPosition;
  Geom2d::Shape mShape{Geom2d::CircleShape(0.5f)};
  UnitClassValue mClass{UnitClassType::Minion};
  EntityId Id() const { return mId; }
  Vector Position() const { return mPosition; }
  Geom2d::Shape Shape() const { return mShape; }
  UnitClassValue ClassType() const { return mClass; }
};

struct Field {
  explicit Field(int32_t count) : bodies(size_t(count)), velocity(size_t(count)) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 400), y(0, 40), v(-0.3f, 0.3f);
    for (int32_t i = 0; i < count; ++i) {
      bodies[size_t(i)].mId = EntityId(i + 1);
      bodies[size_t(i)].mPosition = Vector(x(rng), y(rng));
      velocity[size_t(i)] = Vector(v(rng), v(rng));
    }
    std::uniform_real_distribution<float> qx(0, 400), qy(0, 40);
    for (int32_t q = 0; q < kQueries; ++q) queries.emplace_back(qx(rng), qy(rng), 6.0f);
  }
  void Move() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      Vector& p = bodies[i].mPosition;
      p = p + velocity[i];
      if (p.x < 0 || p.x > 400) velocity[i].x = -velocity[i].x;
      if (p.y < 0 || p.y > 40) velocity[i].y = -velocity[i].y;
    }
  }
  static constexpr int32_t kQueries = 32;
  std::vector<Body> bodies;
  std::vector<Vector> velocity;
  std::vector<Circle> queries;
};

void SelectionOurs(benchmark::State& state) {
  Field field(int32_t(state.range(0)));
  CircleObjectSortedSet<Body*> set;
  std::vector<ICircleObject<Body*>*> entries;
  for (Body& b : field.bodies) {
    entries.push_back(set.CreateObject(0.5f, &b));
    entries.back()->SetPosition(b.mPosition);
  }
  int64_t found = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    field.Move();
    for (size_t i = 0; i < entries.size(); ++i) entries[i]->SetPosition(field.bodies[i].mPosition);
    for (const Circle& q : field.queries) {
      SelectionResult<Body*>* result = set.Select(q, q, false);
      found += result->Count();
      result->Release();
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["allocs/iter"] =
      double(BenchSupport::Allocations() - before) / double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["found/iter"] = double(found) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BoostPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using BoostBox = bg::model::box<BoostPoint>;
using BoostValue = std::pair<BoostBox, uint32_t>;

void SelectionRtree(benchmark::State& state) {
  Field field(int32_t(state.range(0)));
  std::vector<BoostValue> values(field.bodies.size());
  std::vector<BoostValue> hits;
  hits.reserve(field.bodies.size());
  int64_t found = 0;
  for (auto _ : state) {
    field.Move();
    for (size_t i = 0; i < field.bodies.size(); ++i) {
      const Vector p = field.bodies[i].mPosition;
      values[i] = BoostValue(BoostBox(BoostPoint(p.x - 0.5f, p.y - 0.5f), BoostPoint(p.x + 0.5f, p.y + 0.5f)),
                             uint32_t(i));
    }
    // Moving units: the tree is rebuilt by packing, its fastest form.
    bgi::rtree<BoostValue, bgi::quadratic<16>> tree(values.begin(), values.end());
    for (const Circle& q : field.queries) {
      hits.clear();
      tree.query(bgi::intersects(BoostBox(BoostPoint(q.x - q.r, q.y - q.r), BoostPoint(q.x + q.r, q.y + q.r))),
                 std::back_inserter(hits));
      for (const BoostValue& v : hits) {
        const Body& b = field.bodies[v.second];
        if (b.mShape.Intersect(b.mPosition, q)) ++found;
      }
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["found/iter"] = double(found) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}

// --- A headless tick --------------------------------------------------------------

// A world over the battle's shared state, its units straight from the source.
struct Side {
  Side(WorldType type, SharedData& data) : World(type), Source(Constructor) { World.mShared = &data; }
  ~Side() { Clear(); }
  void Clear() {
    for (UnitData* u : Units) u->Release();
    Units.clear();
    Source.ClearAll();
  }
  UnitData* Make(EntityId id) {
    UnitDataStatic* record = UnitDataStatic::Construct(PlayerRole(1, 0), UnitClassType::Minion, 8, 0);
    Source.Construct(id, *record, World);
    record->Release();
    UnitData* unit = Source.FindDataObject(id);
    unit->AddRef();
    Units.push_back(unit);
    return unit;
  }
  Testing::Battle::TestWorld World;
  DefaultUnitDataConstructor Constructor;
  UnitRepositorySource Source;
  std::vector<UnitData*> Units;
};

// The trusted world moves every unit and sends one update message per tick;
// the client world reads it from bytes and applies it.
class TickWorlds final : public IBattleTrusted, public IBattleUntrusted, public IEntityUpdateTarget {
 public:
  explicit TickWorlds(SharedData& data, int32_t count)
      : mData(data), mTrusted(WorldType::Trusted, data), mClient(WorldType::Untrusted, data), mReader(mFactory, nullptr),
        mWriter(mFactory) {
    for (int32_t i = 0; i < count; ++i) {
      const EntityId id(i + 1);
      UnitData* unit = mTrusted.Make(id);
      unit->ChangeableComponents().SubscribeComponentChanged([this, id](ComponentId component, EventUnion* evt) {
        Pending()->AddChangeEvent(id, component, evt);
      });
      mClient.Make(id);
      unit->ChangeableComponents().ClearChangedComponents();
    }
    Collectable::Free(mPending);
  }
  // The units' removal events go to the last pending message, released here.
  ~TickWorlds() override {
    mTrusted.Clear();
    mClient.Clear();
    Collectable::Free(mPending);
  }

  // Trusted steps.
  void ProcessBattleScript() override {
    for (UnitData* u : mTrusted.Units) u->PositionComponent()->FinalizeChunk();
  }
  void ProcessAbilities() override {}
  void CollectCommands() override {}
  void ProcessStrategies() override {}
  void ProcessCommands() override {}
  void RefreshEntities() override {
    const float t = float(mData.TickId().mId) * 0.05f;
    for (size_t i = 0; i < mTrusted.Units.size(); ++i) {
      const float phase = float(i) * 0.1f;
      mTrusted.Units[i]->PositionComponent()->SetPosition(Vector(std::sin(t + phase) * 50.0f, std::cos(t + phase)),
                                                           Geom2d::Rotation(t), 0.0f,
                                                           MoveCollisionType::WithCollisions);
    }
  }
  void DestroyEntities() override {}
  void PostProcessBattleScript() override {}
  void SendSyncWorld() override {
    EntitiesUpdateMessage* message = mPending != nullptr ? mPending : EntitiesUpdateMessage::Construct();
    mPending = nullptr;
    for (UnitData* u : mTrusted.Units) u->ChangeableComponents().ClearChangedComponents();
    mWriter.Reset();
    Serializer::ModelRef<LogicMessage> out = Serializer::ModelRef<LogicMessage>::FromPool(message);
    mWriter.Add(out);
    int32_t size = 0;
    const std::vector<uint8_t>& bytes = mWriter.Writer.ShowByteDataUnsafe(size);
    Bytes += size;
    mReader.Reader.Reset(bytes, 0, size);
    Serializer::ModelRef<LogicMessage> read;
    mReader.Add(read);
    if (auto* update = dynamic_cast<EntitiesUpdateMessage*>(read.get())) EntitiesUpdateApply::Apply(*update, *this);
  }
  void ResetEvents() override {}
  void ProcessCheats() override {}
  // Client steps.
  void SyncFromServer() override {}
  void SendCommands() override {}
  void NotifyEnvironment() override {
    for (UnitData* u : mClient.Units) u->PositionComponent()->FinalizeChunk();
  }

  IChangeableComponentManagerEx* FindEntityComponents(EntityId id) override {
    UnitData* unit = mClient.Source.FindDataObject(id);
    return unit != nullptr ? &unit->ChangeableComponents() : nullptr;
  }
  void OnEntityDataUpdated(EntityId) override {}

  int64_t Bytes = 0;

 private:
  EntitiesUpdateMessage* Pending() {
    if (mPending == nullptr) mPending = EntitiesUpdateMessage::Construct();
    return mPending;
  }
  // IBattleUntrusted::ProcessStrategies and DestroyEntities share the
  // trusted names; both do nothing here.

  SharedData& mData;
  Side mTrusted;
  Side mClient;
  Serializer::ModelFactory mFactory;
  Serializer::DataReader mReader;
  Serializer::Extensions::Pool::DataWriterWithPool mWriter;
  EntitiesUpdateMessage* mPending = nullptr;
};

class BenchBattle final : public SharedLogic {
 public:
  BenchBattle(SharedData& data, IBattleLogic& logic) : mLogic(logic) { Construct(&data); }
  void OnTick(DeltaTime deltaTime) override { mLogic.Tick(deltaTime); }

 private:
  IBattleLogic& mLogic;
};

void HeadlessTick(benchmark::State& state) {
  BattleTopology topology;
  DefaultUnitDataConstructor constructor;
  SharedData data(&topology, nullptr, nullptr, constructor);
  TickWorlds worlds(data, int32_t(state.range(0)));
  BattleMixed mixed(worlds, worlds);
  BenchBattle battle(data, mixed);
  for (int32_t i = 0; i < 50; ++i) battle.Tick(DeltaTime(50));  // warm the pools
  worlds.Bytes = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) battle.Tick(DeltaTime(50));
  const double iterations = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes/tick"] = double(worlds.Bytes) / iterations;
  state.counters["allocs/tick"] = double(BenchSupport::Allocations() - before) / iterations;
  data.Destroy();
}

BENCHMARK(SelectionOurs)->Name("AreaSelection/ours")->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(SelectionRtree)->Name("AreaSelection/rtree")->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(HeadlessTick)->Name("HeadlessTick/ours")->Arg(200);

}  // namespace

int main(int argc, char** argv) {
  Testing::Battle::EnsureBattleModels();
  return BenchSupport::RunWithRatios(argc, argv, "Area selection against boost's R-tree; a headless battle tick",
                                     {{"/ours", "/rtree"}});
}
