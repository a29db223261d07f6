// Area selection over moving units (the sort included) against boost's
// R-tree packed again after the moves and a uniform grid refilled after them,
// answering the same circle queries (every side must select the same units
// first); an area's whole update (selection, priorities, nearest sort, cap)
// against the same R-tree; and a headless battle tick of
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
#include "battle/trusted/algorithms/MultiTargetDispatches.h"
#include "bench/BenchSupport.h"
#include "serializer/binary/DataReader.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace Shared;
using namespace Shared::Battle;
using namespace TrustedTestNames;
using Geom2d::Circle;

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
    for (int32_t q = 0; q < QUERIES; ++q) queries.emplace_back(qx(rng), qy(rng), 6.0f);
  }
  void Move() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      Vector& p = bodies[i].mPosition;
      p = p + velocity[i];
      if (p.x < 0 || p.x > 400) velocity[i].x = -velocity[i].x;
      if (p.y < 0 || p.y > 40) velocity[i].y = -velocity[i].y;
    }
  }
  static constexpr int32_t QUERIES = 32;
  std::vector<Body> bodies;
  std::vector<Vector> velocity;
  std::vector<Circle> queries;
};

// Our sorted set over the field's bodies.
struct OursSelector {
  CircleObjectSortedSet<Body*> set;
  std::vector<ICircleObject<Body*>*> entries;
  explicit OursSelector(Field& field) {
    for (Body& b : field.bodies) {
      entries.push_back(set.CreateObject(0.5f, &b));
      entries.back()->SetPosition(b.mPosition);
    }
  }
  void Update(const Field& field) {
    for (size_t i = 0; i < entries.size(); ++i) entries[i]->SetPosition(field.bodies[i].mPosition);
  }
  void Query(const Circle& q, std::vector<uint32_t>& ids) {
    SelectionResult<Body*>* result = set.Select(q, q, false);
    for (int32_t k = 0; k < result->Count(); ++k) ids.push_back(uint32_t((*result)[k]->Id().mId));
    result->Release();
  }
};

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BoostPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using BoostBox = bg::model::box<BoostPoint>;
using BoostValue = std::pair<BoostBox, uint32_t>;

BoostValue BoxOf(const Body& b, uint32_t index) {
  const Vector p = b.mPosition;
  return BoostValue(BoostBox(BoostPoint(p.x - 0.5f, p.y - 0.5f), BoostPoint(p.x + 0.5f, p.y + 0.5f)), index);
}

// boost's R-tree in its best form for units that all move: packed again
// from every box after each step (bulk loading beats removing and inserting
// every box, and gives a better tree).
struct RtreeSelector {
  using Tree = bgi::rtree<BoostValue, bgi::rstar<16>>;
  const Field& field;
  std::vector<BoostValue> values;
  Tree tree;
  std::vector<BoostValue> hits;
  static std::vector<BoostValue> Boxes(const Field& field) {
    std::vector<BoostValue> boxes;
    for (size_t i = 0; i < field.bodies.size(); ++i) boxes.push_back(BoxOf(field.bodies[i], uint32_t(i)));
    return boxes;
  }
  explicit RtreeSelector(const Field& f) : field(f), values(Boxes(f)), tree(values.begin(), values.end()) {
    hits.reserve(values.size());
  }
  void Update(const Field&) {
    for (size_t i = 0; i < values.size(); ++i) values[i] = BoxOf(field.bodies[i], uint32_t(i));
    Tree packed(values.begin(), values.end());
    tree.swap(packed);
  }
  void Query(const Circle& q, std::vector<uint32_t>& ids) {
    hits.clear();
    tree.query(bgi::intersects(BoostBox(BoostPoint(q.x - q.r, q.y - q.r), BoostPoint(q.x + q.r, q.y + q.r))),
               std::back_inserter(hits));
    for (const BoostValue& v : hits) {
      const Body& b = field.bodies[v.second];
      if (b.mShape.Intersect(b.mPosition, q)) ids.push_back(uint32_t(b.mId.mId));
    }
  }
};

// A uniform grid of 8 m cells over the field, filled again after every move
// by a counting sort (the usual form for units that all move).
struct GridSelector {
  static constexpr float CELL = 8.0f;
  static constexpr int32_t COLUMNS = 52, ROWS = 7;  // the field and a margin
  const Field& field;
  std::vector<uint32_t> cellStart;
  std::vector<uint32_t> cellOf;
  std::vector<uint32_t> items;
  static int32_t Column(float x) { return std::clamp(int32_t(std::floor(x / CELL)) + 1, 0, COLUMNS - 1); }
  static int32_t Row(float y) { return std::clamp(int32_t(std::floor(y / CELL)) + 1, 0, ROWS - 1); }
  explicit GridSelector(const Field& f)
      : field(f), cellStart(size_t(COLUMNS * ROWS + 1)), cellOf(f.bodies.size()), items(f.bodies.size()) {
    Update(f);
  }
  void Update(const Field&) {
    std::fill(cellStart.begin(), cellStart.end(), 0u);
    for (size_t i = 0; i < field.bodies.size(); ++i) {
      const Vector p = field.bodies[i].mPosition;
      cellOf[i] = uint32_t(Row(p.y) * COLUMNS + Column(p.x));
      ++cellStart[cellOf[i] + 1];
    }
    for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
    std::vector<uint32_t>& next = scratch;
    next.assign(cellStart.begin(), cellStart.end() - 1);
    for (size_t i = 0; i < field.bodies.size(); ++i) items[next[cellOf[i]]++] = uint32_t(i);
  }
  void Query(const Circle& q, std::vector<uint32_t>& ids) {
    const float reach = q.r + 0.5f;
    const int32_t c0 = Column(q.x - reach), c1 = Column(q.x + reach);
    const int32_t r0 = Row(q.y - reach), r1 = Row(q.y + reach);
    for (int32_t r = r0; r <= r1; ++r) {
      for (int32_t c = c0; c <= c1; ++c) {
        const size_t cell = size_t(r * COLUMNS + c);
        for (uint32_t k = cellStart[cell]; k < cellStart[cell + 1]; ++k) {
          const Body& b = field.bodies[items[k]];
          if (b.mShape.Intersect(b.mPosition, q)) ids.push_back(uint32_t(b.mId.mId));
        }
      }
    }
  }
  std::vector<uint32_t> scratch;
};

// Every query of a few steps must select the same units on both sides.
template <class Peer>
bool SelectionsAgree(int32_t count) {
  Field field(count);
  OursSelector ours(field);
  Peer peer(field);
  std::vector<uint32_t> a, b;
  for (int step = 0; step < 4; ++step) {
    field.Move();
    ours.Update(field);
    peer.Update(field);
    for (const Circle& q : field.queries) {
      a.clear();
      b.clear();
      ours.Query(q, a);
      peer.Query(q, b);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      if (a != b) return false;
    }
  }
  return true;
}

// One iteration: every unit moves, the index follows, 32 circle queries.
template <class Selector, class Peer>
void Selection(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  if (!BenchSupport::Check(state, SelectionsAgree<Peer>(count), "selected sets differ")) return;
  Field field(count);
  Selector selector(field);
  std::vector<uint32_t> ids;
  ids.reserve(field.bodies.size());
  int64_t found = 0;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    field.Move();
    selector.Update(field);
    for (const Circle& q : field.queries) {
      ids.clear();
      selector.Query(q, ids);
      found += int64_t(ids.size());
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["found/iter"] = double(found) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}

// --- An area's update -------------------------------------------------------------

// What a multi-target area does with the units inside each update: the
// selection above, the priority predicates (the first that holds ranks the
// unit: enemies, here the odd ids, before the rest), the nearest-first sort
// and the cap. Ours ranks with the engine's own NewTargetInfo and its stable
// sort (NaN last); the R-tree side in its plainest fast form, a partial
// sort of (priority, distance, id). Both must hand out the same units in
// the same order.
constexpr int32_t AREA_CAP = 8;

using Trusted::TDispatches::MultiTargetTDispatch;

int32_t Priority(const Body& b) { return (b.mId.mId & 1) != 0 ? 0 : 1; }

struct OursArea {
  OursSelector selector;
  std::vector<MultiTargetTDispatch::NewTargetInfo> candidates;
  std::vector<MultiTargetTDispatch::NewTargetInfo> scratch;
  explicit OursArea(Field& field) : selector(field) { candidates.reserve(field.bodies.size()); }
  void Update(const Field& field) { selector.Update(field); }
  void Query(const Circle& q, std::vector<uint32_t>& ids) {
    SelectionResult<Body*>* result = selector.set.Select(q, q, false);
    const Vector origin(q.x, q.y);
    for (int32_t k = 0; k < result->Count(); ++k) {
      Body* b = (*result)[k];
      // The unit slot only carries the body through the sort.
      candidates.emplace_back(reinterpret_cast<Trusted::IUnitImpl*>(b), Priority(*b), 0.0f, FunctionSortType::Minimum,
                              (b->mPosition - origin).Magnitude(), DistanceSortType::Nearest);
    }
    result->Release();
    MultiTargetTDispatch::NewTargetInfo::StableSort(candidates, scratch);
    const size_t n = std::min(candidates.size(), size_t(AREA_CAP));
    for (size_t i = 0; i < n; ++i) {
      ids.push_back(uint32_t(reinterpret_cast<Body*>(candidates[i].Unit())->mId.mId));
    }
    candidates.clear();
  }
};

struct RtreeArea {
  RtreeSelector selector;
  struct Candidate {
    int32_t priority;
    float distance;
    uint32_t id;
    bool operator<(const Candidate& o) const {
      if (priority != o.priority) return priority < o.priority;
      if (distance != o.distance) return distance < o.distance;
      return id < o.id;
    }
  };
  std::vector<Candidate> candidates;
  explicit RtreeArea(const Field& field) : selector(field) { candidates.reserve(field.bodies.size()); }
  void Update(const Field& field) { selector.Update(field); }
  void Query(const Circle& q, std::vector<uint32_t>& ids) {
    selector.hits.clear();
    selector.tree.query(
        bgi::intersects(BoostBox(BoostPoint(q.x - q.r, q.y - q.r), BoostPoint(q.x + q.r, q.y + q.r))),
        std::back_inserter(selector.hits));
    const Vector origin(q.x, q.y);
    for (const BoostValue& v : selector.hits) {
      const Body& b = selector.field.bodies[v.second];
      if (!b.mShape.Intersect(b.mPosition, q)) continue;
      // The same distance rank as the engine's (its scale included).
      candidates.push_back({Priority(b), (b.mPosition - origin).Magnitude() * 0.00001f, uint32_t(b.mId.mId)});
    }
    const size_t n = std::min(candidates.size(), size_t(AREA_CAP));
    std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(n), candidates.end());
    for (size_t i = 0; i < n; ++i) ids.push_back(candidates[i].id);
    candidates.clear();
  }
};

// Every area of a few steps hands out the same units in the same order.
bool AreasAgree(int32_t count) {
  Field field(count);
  OursArea ours(field);
  RtreeArea peer(field);
  std::vector<uint32_t> a, b;
  int64_t handed = 0;
  for (int step = 0; step < 8; ++step) {
    field.Move();
    ours.Update(field);
    peer.Update(field);
    for (const Circle& q : field.queries) {
      a.clear();
      b.clear();
      ours.Query(q, a);
      peer.Query(q, b);
      if (a != b) return false;
      handed += int64_t(a.size());
    }
  }
  return handed > 0;
}

// One iteration: every unit moves, the index follows, 32 areas update.
template <class Area>
void AreaUpdate(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  if (!BenchSupport::Check(state, AreasAgree(count), "areas hand out different units")) return;
  Field field(count);
  Area area(field);
  std::vector<uint32_t> ids;
  ids.reserve(size_t(AREA_CAP));
  int64_t handed = 0;
  // Warm: the pools and scratch lists reach their size.
  for (int warm = 0; warm < 4; ++warm) {
    field.Move();
    area.Update(field);
    for (const Circle& q : field.queries) {
      ids.clear();
      area.Query(q, ids);
    }
  }
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    field.Move();
    area.Update(field);
    for (const Circle& q : field.queries) {
      ids.clear();
      area.Query(q, ids);
      handed += int64_t(ids.size());
    }
  }
  benchmark::DoNotOptimize(handed);
  state.counters["handed/iter"] = double(handed) / double(std::max<int64_t>(1, int64_t(state.iterations())));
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
  BenchSupport::Floor(state);  // no peer does this work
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

BENCHMARK(Selection<OursSelector, RtreeSelector>)->Name("AreaSelection/ours")->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(Selection<RtreeSelector, RtreeSelector>)->Name("AreaSelection/rtree")->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(Selection<GridSelector, GridSelector>)->Name("AreaSelection/grid")->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(AreaUpdate<OursArea>)->Name("AreaUpdate/ours")->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(AreaUpdate<RtreeArea>)->Name("AreaUpdate/rtree")->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(HeadlessTick)->Name("HeadlessTick/ours")->Arg(200);

}  // namespace

int main(int argc, char** argv) {
  Testing::Battle::EnsureBattleModels();
  return BenchSupport::RunWithRatios(argc, argv, "Area selection and an area's update against boost's R-tree; a headless battle tick",
                                     {{"/ours", "/rtree"}, {"/ours", "/grid"}});
}
