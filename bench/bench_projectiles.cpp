// 1,000 material projectiles per tick: our material target dispatches (the
// engine's nodes, each ticked once per world tick, testing its move against
// the level with a ray) against Box2D 2.4 doing the same with one
// b2World::RayCast per projectile and tick over the same static level. A
// volley is launched, then ticked until every projectile has hit a wall or
// ended its flight; before timing, both sides must agree on which
// projectiles hit, in which tick (within one) and where (within 0.1 m), but
// for rays that graze a wall's corner (at most 1 %). Time per volley (the
// launch included); ticks and allocations per tick.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "battle/trusted/algorithms/Dispatches.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "bench/BenchSupport.h"
#include "testing/battle/Level.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

constexpr int32_t SHOTS = 1000;
constexpr float SPEED = 20.0f;
constexpr int32_t LIFE_MS = 1500;
constexpr float TICK_SECONDS = 0.05f;
constexpr int32_t LIFE_TICKS = LIFE_MS / 50;
// How far beside a shot the graze check casts its rays.
constexpr float GRAZE_OFFSET = 0.01f;

struct Wall {
  Vector center, size;
  float degrees;
};
struct Shot {
  Vector from, direction;
};

// A 100 m square of walls at any angle, closed by four sides, and shots
// from open ground in every direction.
struct Scene {
  std::vector<Wall> walls;
  std::vector<Shot> shots;
  Scene() {
    std::mt19937 rng(2024u);
    std::uniform_real_distribution<float> pos(2.0f, 98.0f), size(0.5f, 6.0f), angle(-90.0f, 90.0f),
        turn(-3.14159f, 3.14159f);
    walls.push_back({Vector(50, -0.5f), Vector(102, 1), 0});
    walls.push_back({Vector(50, 100.5f), Vector(102, 1), 0});
    walls.push_back({Vector(-0.5f, 50), Vector(1, 102), 0});
    walls.push_back({Vector(100.5f, 50), Vector(1, 102), 0});
    for (int32_t i = 0; i < 120; ++i) walls.push_back({Vector(pos(rng), pos(rng)), Vector(size(rng), size(rng)), angle(rng)});
    Testing::Battle::Level level = Level();
    auto movement = level.Build();
    while (shots.size() < size_t(SHOTS)) {
      const Vector from(pos(rng), pos(rng));
      // Well clear of every wall, so that both sides start free.
      bool clear = true;
      for (int32_t dx = -1; dx <= 1 && clear; ++dx) {
        for (int32_t dy = -1; dy <= 1 && clear; ++dy) {
          clear = movement->IsPointPassable(CollisionMask::Projectiles, from + Vector(0.1f * float(dx), 0.1f * float(dy)));
        }
      }
      if (!clear) continue;
      const float a = turn(rng);
      shots.push_back({from, Vector(std::cos(a), std::sin(a))});
    }
  }
  Testing::Battle::Level Level() const {
    Testing::Battle::Level level;
    int32_t id = 1;
    for (const Wall& w : walls) level.Box(id++, w.center, w.size, Testing::Battle::SOLID, w.degrees);
    return level;
  }
};

// Where a projectile ended: the tick it hit in, or -1 when it flew its
// whole life.
struct Outcome {
  int32_t tick = -1;
  Vector at;
};

// --- ours --------------------------------------------------------------------

struct Ours {
  // The level outlives the world that reads it.
  Testing::Battle::Level level;
  std::unique_ptr<PhysicsQueryMovement> movement;
  Testing::Trusted::AlgorithmWorld world;
  AlgorithmID contextId, dispatchId;
  std::vector<VisualTDispatch*> flying;
  std::vector<Outcome> outcomes;
  int32_t live = 0;

  explicit Ours(const Scene& scene) : level(scene.Level()), movement(level.Build()) {
    world.Rig.Shared->Movement = movement.get();
    FatAlgorithmContextSData context;
    contextId = world.Data.Add(43, context);
    TDispatchSData record;
    record.TrajectoryProviderId = 0;
    record.IsMaterial = true;
    dispatchId = world.Data.Add(149, record);
    world.Install();
    world.Rig.Tick();
    flying.reserve(size_t(SHOTS));
    outcomes.resize(size_t(SHOTS));
  }
  ~Ours() { Land(); }
  void Launch(const Scene& scene) {
    IServerWorld& w = *world.Rig.World;
    AlgoFactory& factory = w.Factory().GetAlgoFactory();
    for (const Shot& shot : scene.shots) {
      LineTrajectory* line = LineTrajectory::Construct();
      const float length = SPEED * float(LIFE_MS) / 1000.0f;
      line->InitConstruct(w, UniversalTarget::CreatePosition(shot.from),
                          UniversalTarget::CreatePosition(shot.from + shot.direction * length), Shared::DeltaTime(LIFE_MS),
                          Shared::DeltaTime(0), EaseCurve::Linear);
      FatAlgorithmContext* context = FatAlgorithmContext::CreateRootContext(nullptr, false, contextId, w);
      auto* provider = TrajectoryProviderWrapper::Create(line);
      context->AppendDData(static_cast<ITrajectoryProvider*>(provider));
      provider->Release();
      auto* dispatch = factory.BuildFat<VisualTDispatch>(*context, dispatchId, *context);
      (void)dispatch->Start();
      flying.push_back(dispatch);
    }
    for (Outcome& o : outcomes) o = Outcome();
    live = int32_t(flying.size());
  }
  // The world's clock moves on a tick (not timed: a test world's own tick).
  void Advance() { world.Rig.Tick(); }
  // Every projectile's tick; true while any still flies.
  bool Step(int32_t tick) {
    IServerWorld& w = *world.Rig.World;
    for (size_t i = 0; i < flying.size(); ++i) {
      VisualTDispatch* dispatch = flying[i];
      if (dispatch->IsDead()) continue;
      dispatch->Tick();
      if (!dispatch->IsDead()) continue;
      --live;
      if (dispatch->IsFailed()) outcomes[i] = {tick, dispatch->CurrentPosition()->Target().Position(w)};
    }
    return live > 0;
  }
  void Land() {
    for (VisualTDispatch* dispatch : flying) dispatch->Release();
    flying.clear();
  }
};

// --- Box2D -------------------------------------------------------------------

// The same work in Box2D's terms: each projectile, a point, casts one ray
// per tick from where it is to where its flight takes it (b2World::RayCast
// over the static level's tree, the closest hit kept); a hit ends it there.
struct Peer {
  // Keeps the closest fixture along the ray.
  struct Closest final : b2RayCastCallback {
    bool hit = false;
    b2Vec2 point{0, 0};
    float ReportFixture(b2Fixture*, const b2Vec2& p, const b2Vec2&, float fraction) override {
      hit = true;
      point = p;
      return fraction;
    }
  };
  struct Flight {
    b2Vec2 at{0, 0};
    b2Vec2 step{0, 0};
    bool live = false;
  };

  b2World world{b2Vec2(0, 0)};
  std::vector<Flight> flights;
  std::vector<Outcome> outcomes;
  int32_t live = 0;

  explicit Peer(const Scene& scene) {
    for (const Wall& w : scene.walls) {
      b2BodyDef bd;
      bd.type = b2_staticBody;
      bd.position.Set(w.center.x, w.center.y);
      bd.angle = w.degrees * 3.14159265f / 180.0f;
      b2PolygonShape box;
      box.SetAsBox(w.size.x / 2.0f, w.size.y / 2.0f);
      world.CreateBody(&bd)->CreateFixture(&box, 0.0f);
    }
    outcomes.resize(size_t(SHOTS));
    flights.reserve(size_t(SHOTS));
  }
  void Launch(const Scene& scene) {
    for (const Shot& shot : scene.shots) {
      Flight f;
      f.at.Set(shot.from.x, shot.from.y);
      f.step.Set(shot.direction.x * SPEED * TICK_SECONDS, shot.direction.y * SPEED * TICK_SECONDS);
      f.live = true;
      flights.push_back(f);
    }
    for (Outcome& o : outcomes) o = Outcome();
    live = int32_t(flights.size());
  }
  void Advance() {}
  bool Step(int32_t now) {
    for (size_t i = 0; i < flights.size(); ++i) {
      Flight& f = flights[i];
      if (!f.live) continue;
      const b2Vec2 to = f.at + f.step;
      Closest closest;
      world.RayCast(&closest, f.at, to);
      if (closest.hit) {
        outcomes[i] = {now, Vector(closest.point.x, closest.point.y)};
        f.live = false;
        --live;
        continue;
      }
      f.at = to;
      if (now + 1 >= LIFE_TICKS) {
        f.live = false;
        --live;
      }
    }
    return live > 0;
  }
  void Land() { flights.clear(); }
};

template <class Side>
int32_t Fly(Side& side, const Scene& scene, benchmark::State* state, uint64_t* allocations) {
  side.Launch(scene);
  int32_t tick = 0;
  bool flying = true;
  while (flying && tick <= LIFE_TICKS + 2) {
    if (state != nullptr) state->PauseTiming();
    side.Advance();
    if (state != nullptr) state->ResumeTiming();
    const uint64_t before = BenchSupport::Allocations();
    flying = side.Step(tick);
    if (allocations != nullptr) *allocations += BenchSupport::Allocations() - before;
    ++tick;
  }
  return tick;
}

// Both sides agree on every projectile before anything is timed.
bool Agree() {
  const Scene scene;
  Ours ours(scene);
  Peer peer(scene);
  Fly(ours, scene, nullptr, nullptr);
  Fly(peer, scene, nullptr, nullptr);
  int32_t hits = 0, differ = 0, grazing = 0;
  for (size_t i = 0; i < size_t(SHOTS); ++i) {
    const Outcome& a = ours.outcomes[i];
    const Outcome& b = peer.outcomes[i];
    hits += a.tick >= 0 ? 1 : 0;
    const bool same = (a.tick < 0) == (b.tick < 0) &&
                      (a.tick < 0 || (std::abs(a.tick - b.tick) <= 1 && (a.at - b.at).Magnitude() <= 0.1f));
    if (same) continue;
    // Two rays along the same line can part at a wall's very corner (the
    // engines round differently). Where Box2D's ray met a wall that ours
    // passed, a ray a hair to either side meets a wall in the tick Box2D's
    // did: a graze, not a disagreement.
    const Shot& shot = scene.shots[i];
    const Vector side(-shot.direction.y * (GRAZE_OFFSET + 0.005f), shot.direction.x * (GRAZE_OFFSET + 0.005f));
    const Vector end = shot.from + shot.direction * (SPEED * float(LIFE_MS) / 1000.0f);
    bool grazes = false;
    for (const float sign : {1.0f, -1.0f}) {
      Vector at, normal;
      if (b.tick >= 0 &&
          ours.movement->RaycastNoSlide(CollisionMask::Projectiles, shot.from + side * sign, end + side * sign, at, normal)) {
        const int32_t tick = int32_t((at - (shot.from + side * sign)).Magnitude() / (SPEED * TICK_SECONDS));
        grazes = grazes || std::abs(tick - b.tick) <= 1;
      }
    }
    if (grazes) {
      ++grazing;
      continue;
    }
    ++differ;
    std::printf("shot %zu from (%g, %g): ours tick %d at (%g, %g), Box2D tick %d at (%g, %g)\n", i,
                double(shot.from.x), double(shot.from.y), a.tick, double(a.at.x), double(a.at.y), b.tick,
                double(b.at.x), double(b.at.y));
  }
  ours.Land();
  peer.Land();
  std::printf("%d of %d projectiles hit a wall; %d grazes; %d disagreements with Box2D\n", hits, SHOTS, grazing,
              differ);
  return differ == 0 && grazing <= SHOTS / 100 && hits > 0;
}

template <class Side>
void Volley(benchmark::State& state) {
  static const bool agree = Agree();
  if (!BenchSupport::Check(state, agree, "projectiles hit differently")) return;
  const Scene scene;
  Side side(scene);
  // Warm: the pools reach their size.
  Fly(side, scene, nullptr, nullptr);
  side.Land();
  uint64_t allocations = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    ticks += Fly(side, scene, &state, &allocations);
    state.PauseTiming();
    side.Land();
    state.ResumeTiming();
  }
  state.counters["ticks/volley"] = double(ticks) / double(state.iterations());
  state.counters["allocs/tick"] = double(allocations) / double(std::max<int64_t>(1, ticks));
}

BENCHMARK(Volley<Ours>)->Name("MaterialProjectiles/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Volley<Peer>)->Name("MaterialProjectiles/box2d")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "1,000 material projectiles against Box2D ray casts",
                                     {{"/ours", "/box2d"}});
}
