/*
 * Exercises three kinds of object pool with small counting objects, so that hooks, reuse order and
 * totals can be read off directly. MacroPool builds its objects from templates that a replaceable
 * loader fetches by path; Fixture supplies loaders that record each path asked for and keep an
 * asynchronous load pending until the test sets its done flag. MicroPool takes a factory instead
 * of a path. The NanoPoolObjectExtensions test works on a shared pool and static counters, so it
 * zeroes the counters first and then compares differences.
 */
#include <gtest/gtest.h>

#include <vector>

#include "client/ui/framework/MacroPool.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/PoolExtensions.h"

using namespace Client::UI;

namespace {
struct Unit final : MacroPoolObject {
  int retained = 0, released = 0, loaded = 0;
  void OnRetain() override { ++retained; }
  void OnRelease() override { ++released; }
  void OnLoad(bool) override { ++loaded; }
};
struct Template final : IMacroTemplate {
  Unit component;
  bool hasComponent = true;
  MacroPoolObject* Component() override { return hasComponent ? &component : nullptr; }
  std::unique_ptr<MacroPoolObject> Clone() override { return std::make_unique<Unit>(); }
};
struct Load final : IMacroLoad {
  bool done = false;
  std::shared_ptr<IMacroTemplate> result = std::make_shared<Template>();
  bool isDone() override { return done; }
  std::shared_ptr<IMacroTemplate> Result() override { return result; }
};
// The pool owns the asynchronous loads it is given; the loads list holds bare pointers to them so
// that a test can finish them. The loader lambdas capture this, so a Fixture must stay where it
// was built.
struct Fixture {
  MacroPool pool;
  std::vector<std::string> syncLoads, asyncLoads;
  std::vector<Load*> loads;
  Fixture() {
    pool.loader.load = [this](const std::string& p) -> std::shared_ptr<IMacroTemplate> {
      syncLoads.push_back(p);
      return p == "missing" ? nullptr : std::make_shared<Template>();
    };
    pool.loader.loadAsync = [this](const std::string& p) {
      asyncLoads.push_back(p);
      auto l = std::make_unique<Load>();
      loads.push_back(l.get());
      return l;
    };
  }
};
}  // namespace

// Of p0 to p14, the first pass starts p14 down to p4, eleven loads, and returns the last path it
// started; p0 to p3 stay queued. Asking for p3 again neither queues it twice nor moves it to the
// front.
TEST(MacroPool, ElevenLoadsPendingNewestFirst) {
  Fixture f;
  for (int i = 0; i < 15; ++i) f.pool.CacheTemplateAsync("p" + std::to_string(i));
  f.pool.CacheTemplateAsync("p3");
  EXPECT_EQ(f.pool.ProcessAsyncCache(), "p4");
  EXPECT_EQ(f.pool.PendingLoads(), 11u);
  EXPECT_EQ(f.pool.QueuedPaths(), 4u);
  EXPECT_EQ(f.asyncLoads.front(), "p14");
  for (Load* l : f.loads) l->done = true;
  // The next pass finishes loads the pool owns, so the bare pointers are dropped first; the later
  // loop then marks only the four new loads.
  f.loads.clear();
  // Eleven were still pending when the pass began: none starts, all finish.
  EXPECT_EQ(f.pool.ProcessAsyncCache(), "");
  EXPECT_EQ(f.pool.PoolCount(), 11);
  EXPECT_EQ(f.pool.ProcessAsyncCache(), "p0");
  for (Load* l : f.loads) l->done = true;
  f.pool.ProcessAsyncCache();
  EXPECT_EQ(f.pool.PoolCount(), 15);
  EXPECT_FALSE(f.pool.IsProcessingAsyncTemplates());
  // A path with a pool starts no load.
  f.pool.CacheTemplateAsync("p2");
  EXPECT_EQ(f.pool.QueuedPaths(), 0u);
}

TEST(MacroPool, IdsRetainGetAndRelease) {
  Fixture f;
  EXPECT_EQ(f.pool.GetPoolId(""), -1);
  EXPECT_TRUE(f.syncLoads.empty());
  EXPECT_EQ(f.pool.GetPoolId("missing"), -1);
  EXPECT_EQ(f.pool.GetPoolId("missing"), -1);
  EXPECT_EQ(f.syncLoads.size(), 2u) << "a failed path is tried again";
  const int32_t id = f.pool.GetPoolId("unit");
  // The failed paths took no id, so the first real pool gets 0.
  EXPECT_EQ(id, 0);
  EXPECT_EQ(f.pool.GetPoolId("unit"), 0);
  // Get hands out an object without calling OnRetain; Retain calls it.
  Unit* got = f.pool.Get<Unit>(id);
  EXPECT_EQ(got->retained, 0);
  Unit* retained = f.pool.Retain<Unit>(id);
  EXPECT_EQ(retained->retained, 1);
  f.pool.Release(retained);
  EXPECT_EQ(retained->position, MacroPool::DESPAWNED_POSITION);
  // This unit did not come from the pool, so releasing it must not move it to the despawned
  // position.
  Unit loose;
  loose.position = Platform::Render::Vec2{3.0f, 4.0f};
  f.pool.Release(&loose);
  EXPECT_EQ(loose.position, (Platform::Render::Vec2{3.0f, 4.0f}));
  EXPECT_EQ(f.pool.Retain<Unit>(7), nullptr);
  EXPECT_EQ(f.pool.Retain<Unit>(id), retained) << "last released, first handed out";
  f.pool.Release(got);
  f.pool.Release(retained);
}

// Awake runs once per created object, not once per use: a is still at 1 after its release. Idle
// objects come back last in, first out, so b is handed out before a and no third object is
// created.
TEST(MicroPool, ReuseAndHooks) {
  struct Item final : MicroPoolObject {
    int awake = 0, retained = 0, released = 0;
    void Awake() override { ++awake; }
    void OnRetain() override { ++retained; }
    void OnRelease() override { ++released; }
  };
  MicroPool<Item> pool([] { return std::make_unique<Item>(); });
  Item* a = pool.Retain();
  Item* b = pool.GetObject();
  EXPECT_EQ(b->retained, 0);
  pool.Release(a);
  pool.Release(b);
  EXPECT_EQ(pool.Retain(), b);
  EXPECT_EQ(pool.CreatedCount(), 2u);
  EXPECT_EQ(a->awake, 1);
}

namespace {
// The counters are static and so shared by all instances; a class local to a test could not
// declare them.
struct Counted final : Client::Collections::NanoPoolObject {
  static inline int released = 0;
  static inline int retained = 0;
  int id = 0;
  void OnRetain() override { ++retained; }
  void OnRelease() override { ++released; }
};
}  // namespace

// References are released once and nulled; lists give their elements back
// in order and shrink by what went; ranges past the end stop at it.
TEST(NanoPoolObjectExtensions, ReferencesAndListsGoBackOnce) {
  using X = NanoPoolObjectExtensions;
  auto& pool = X::SharedPool<Counted>();
  Counted::released = Counted::retained = 0;
  Counted* ref = nullptr;
  X::TryRelease(ref);
  EXPECT_EQ(Counted::released, 0);
  X::TryReleaseAndRetain(ref);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(Counted::retained, 1);
  X::TryReleaseAndRetain(ref);
  EXPECT_EQ(Counted::released, 1);
  EXPECT_EQ(Counted::retained, 2);
  X::TryRelease(ref);
  EXPECT_EQ(ref, nullptr);
  X::TryRelease(ref);
  EXPECT_EQ(Counted::released, 2);

  struct Case {
    const char* what;
    bool range;  // else one element at the index
    // The count is read only when range is true.
    size_t index, count;
    std::vector<int> left;
  };
  for (const Case& c : {Case{"at 1", false, 1, 1, {0, 2, 3, 4}}, Case{"range 1..3", true, 1, 3, {0, 4}},
                        Case{"range past the end", true, 3, 9, {0, 1, 2}},
                        Case{"outside", false, 7, 1, {0, 1, 2, 3, 4}}, Case{"none", true, 2, 0, {0, 1, 2, 3, 4}}}) {
    std::vector<Counted*> list;
    for (int i = 0; i < 5; ++i) {
      list.push_back(pool.Retain());
      // Pooled objects come back with the id of an earlier case, so each is numbered anew.
      list.back()->id = i;
    }
    const int before = Counted::released;
    if (c.range) {
      X::ReleaseAndRemoveRange(list, c.index, c.count);
    } else {
      X::ReleaseAndRemoveAt(list, c.index);
    }
    std::vector<int> ids;
    for (Counted* p : list) ids.push_back(p->id);
    EXPECT_EQ(ids, c.left) << c.what;
    EXPECT_EQ(Counted::released - before, static_cast<int>(5 - c.left.size())) << c.what;
    X::ReleaseAndClear(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Counted::released - before, 5) << c.what;
  }
}
