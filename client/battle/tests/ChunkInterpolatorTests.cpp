/*
 * Checks the timing of chunk playback: how a view time moves inside an allowed span, how chunks
 * are applied and released as the cursor advances, and how a queue of sized pieces is consumed or
 * only looked at. Times are compared to the millisecond, so the expected values also fix rounding
 * and clamping. ChunkRig ties a chunk interpolator to a clock the test moves and to chunks that
 * write into one shared list, which shows the order of applies and releases. The last test runs
 * queue, history and interpolator together and counts allocations after a warm-up.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/battle/world/ChunkInterpolator.h"
#include "client/battle/world/ChunkQueue.h"
#include "client/battle/world/DataTickHistory.h"
#include "client/battle/world/Interpolators.h"
#include "core/pools/ObjectPool.h"
#include "core/tests/AllocationProbe.h"
#include "testing/LogCapture.h"

using namespace Client::Battle::Untrusted;
using Shared::DeltaTime;
using Shared::Time;
using Shared::TimeSpan;

namespace {

TimeSpan Span(int32_t start, int32_t end) { return TimeSpan(Time(start), Time(end)); }

// Counts matching lines, not matches: a line that holds the text twice adds one.
size_t CountText(const Testing::LogCapture& log, const std::string& text) {
  size_t n = 0;
  for (const std::string& line : log.Texts()) {
    if (line.find(text) != std::string::npos) ++n;
  }
  return n;
}

// A chunk that notes what happens to it.
class NoteChunk final : public IChunk {
 public:
  // The list is kept by reference, so it has to outlive the chunk.
  NoteChunk(int32_t length, bool hasData, std::vector<std::string>& notes, std::string name, bool noInterpolation = false)
      : mLength(length), mHasData(hasData), mNoInterpolation(noInterpolation), mNotes(notes), mName(std::move(name)) {}
  DeltaTime Length() const override { return DeltaTime(mLength); }
  bool HasData() const override { return mHasData; }
  bool NoInterpolation() const override { return mNoInterpolation; }
  void Apply() override { mNotes.push_back("apply " + mName); }
  std::string ToString() const override { return mName; }
  // Only writes a note and frees nothing, because the rig owns the chunk; the pointer a test got
  // from Make stays usable after the release.
  void Release() override { mNotes.push_back("release " + mName); }

 private:
  int32_t mLength;
  bool mHasData;
  bool mNoInterpolation;
  std::vector<std::string>& mNotes;
  std::string mName;
};

// The order of the members matters: Chunks is destroyed first, while the chunks in Owned and the
// list in Notes still exist, so a release at that point has somewhere to write. The clock lambda
// holds this, so a rig must stay where it was built.
struct ChunkRig {
  Time Visual = Time(0);
  std::vector<std::string> Notes;
  std::vector<std::unique_ptr<NoteChunk>> Owned;
  ChunkInterpolator Chunks{Interpolators::ConstructTrivialInterpolator(), Time(0), [this] { return Visual; }};

  // Returns a borrowed pointer that stays valid while Owned grows, since each chunk has an
  // allocation of its own.
  NoteChunk* Make(int32_t length, bool hasData, const std::string& name, bool noInterpolation = false) {
    Owned.push_back(std::make_unique<NoteChunk>(length, hasData, Notes, name, noInterpolation));
    return Owned.back().get();
  }
  // The visual clock moves before the cursor, so the interpolator already sees the new time. A
  // step of 0 is still useful: it takes in the chunks appended since the last advance.
  void Advance(int32_t ms) {
    Visual += DeltaTime(ms);
    Chunks.AdvanceCursor(DeltaTime(ms));
  }
};

struct Sized {
  int32_t Ms = 0;
  int32_t Tag = 0;
  DeltaTime Length() const { return DeltaTime(Ms); }
};

}  // namespace

// --- View-time interpolators --------------------------------------------------------------

TEST(ViewTimeInterpolators, BufferedJumpsSnapsAndStaysInside) {
  struct Case {
    const char* Name;
    int32_t ViewStart;
    int32_t Step;
    TimeSpan Allowed;
    int32_t Expected;
    bool Warned;
  };
  // Each row makes one step from ViewStart with a new interpolator. In "jump" 684 + 16 = 700 lies
  // 300 before the end and becomes 1000 - 200 = 800; in "head" 960 + 16 = 976 is only 24 before
  // the end and stays.
  const Case cases[] = {
      // 1000 - 700 = 300 > 200: 200 behind the end.
      {"jump", 684, 16, Span(0, 1000), 800, false},
      // Past the end: on it.
      {"snap", 990, 16, Span(0, 1000), 1000, false},
      // Inside the target buffer: real speed.
      {"head", 960, 16, Span(0, 1000), 976, false},
      // A zero step after an applied chunk still jumps.
      {"zero step", 100, 0, Span(0, 1000), 800, false},
      // Jumped to 800, outside [900, 1000]: clamped with the warning.
      {"clamp", 0, 16, Span(900, 1000), 900, true},
  };
  for (const Case& c : cases) {
    Testing::LogCapture log;
    Interpolators::BufferedInterpolator interpolator(Time(c.ViewStart), DeltaTime(50));
    interpolator.PrepareInterpolation(DeltaTime(c.Step), c.Allowed);
    EXPECT_EQ(interpolator.ViewTime(), Time(c.Expected)) << c.Name;
    EXPECT_EQ(interpolator.AllowedTimeSpan(), c.Allowed) << c.Name;
    EXPECT_EQ(CountText(log, "must be in") > 0, c.Warned) << c.Name;
  }
  Testing::LogCapture log;
  Interpolators::BufferedInterpolator clamped(Time(0), DeltaTime(50));
  clamped.PrepareInterpolation(DeltaTime(16), Span(900, 1000));
  // The warning quotes the time before the clamp, 800, and both ends of the span.
  EXPECT_EQ(CountText(log, "[T:800] must be in [900; 1000]"), 1u);
}

TEST(ViewTimeInterpolators, BufferedTouchingTheHeadIsRecorded) {
  Interpolators::BufferedInterpolator interpolator(Time(990), DeltaTime(50));
  interpolator.PrepareInterpolation(DeltaTime(16), Span(0, 1000));
  EXPECT_EQ(interpolator.ViewTime(), Time(1000));
  // 990 + 16 = 1006 passes the end at 1000. The view time stops at 1000, while the recorded touch
  // keeps the time it would have reached.
  EXPECT_EQ(interpolator.LastTouchtHeadTime(), Time(1006));
}

TEST(ViewTimeInterpolators, BufferedCatchesUpOneMillisecondPerFiftyAfterAvgDuration) {
  Interpolators::BufferedInterpolator interpolator(Time(0), DeltaTime(50));
  std::vector<int32_t> gains;
  // 230 steps of 10 ms run to about 2300 ms, which leaves room for three gains after the first
  // 2000 ms.
  for (int32_t i = 0; i < 230; ++i) {
    const Time before = interpolator.ViewTime();
    // The data always ends 120 ms past the stepped view time.
    interpolator.PrepareInterpolation(DeltaTime(10), TimeSpan(Time(0), before + DeltaTime(130)));
    // A gain is a step of 11 ms for a request of 10; what gets noted is the stepped time without
    // the extra millisecond.
    if (interpolator.ViewTime() - before == DeltaTime(11)) gains.push_back((before + DeltaTime(10)).MilliSeconds());
  }
  ASSERT_GE(gains.size(), 3u);
  // Not before 2000 ms past the last touch; then at least 50 ms apart.
  EXPECT_EQ(gains[0], 2010);
  // The first gain turns 2010 into 2011. Later steps land on 2021, 2031, 2041, 2051 and 2061, the
  // first one at least 50 ms on; from 2062 the same walk leads to 2112.
  EXPECT_EQ(gains[1], 2061);
  EXPECT_EQ(gains[2], 2112);
}

TEST(ViewTimeInterpolators, ConstantBufferScalesTheStepBetweenSeventyAndHundredThirtyPercent) {
  struct Case {
    int32_t End;
    int32_t Expected;
  };
  // Target 100: 200 behind (+0.3: 20 x 0.3 + 0.5 = 6.5, 6), on target (0),
  // at the end (-0.3: -6 + 0.5 = -5.5, -5).
  const Case cases[] = {{220, 26}, {120, 20}, {20, 15}};
  for (const Case& c : cases) {
    // The view time starts at 0, so the plain step leads to 20 and the correction is added to
    // that: 20 + 6 = 26 and 20 - 5 = 15. The fraction is cut towards zero; rounding -5.5 down to
    // -6 would give 14.
    Interpolators::ConstantBufferInterpolator interpolator(DeltaTime(100));
    interpolator.PrepareInterpolation(DeltaTime(20), Span(0, c.End));
    EXPECT_EQ(interpolator.ViewTime(), Time(c.Expected)) << c.End;
    EXPECT_EQ(interpolator.TargetBuffer(), 100);
  }
}

TEST(ViewTimeInterpolators, TrivialAdvancesAndClampsWarningOnlyWhenAsked) {
  Testing::LogCapture log;
  Interpolators::TrivialInterpolator quiet;
  // 30 lies past the end at 20 and is clamped without a word, because ShowLogs is off unless it is
  // set.
  quiet.PrepareInterpolation(DeltaTime(30), Span(0, 20));
  EXPECT_EQ(quiet.ViewTime(), Time(20));
  EXPECT_EQ(quiet.TargetBuffer(), 0);
  EXPECT_EQ(CountText(log, "must be in"), 0u);
  Interpolators::TrivialInterpolator loud;
  loud.ShowLogs = true;
  loud.PrepareInterpolation(DeltaTime(30), Span(0, 20));
  // An empty span warns on every call, so the clamp above and these two calls make the three
  // lines.
  loud.PrepareInterpolation(DeltaTime(5), TimeSpan::Empty());
  loud.PrepareInterpolation(DeltaTime(5), TimeSpan::Empty());
  EXPECT_EQ(CountText(log, "must be in"), 3u);
}

// --- The chunk interpolator -----------------------------------------------------------------

TEST(ChunkInterpolatorTest, FirstAdvanceAppliesTheFirstChunkWithData) {
  ChunkRig rig;
  rig.Chunks.Append(rig.Make(50, false, "void"));
  rig.Chunks.Append(rig.Make(50, true, "a"));
  rig.Chunks.Append(rig.Make(50, true, "b"));
  EXPECT_TRUE(rig.Notes.empty());  // pending until the advance
  rig.Advance(0);
  // The chunk without data is released but not applied. Its 50 ms still count, so "a" covers 50 to
  // 100 although the view time is 0, and "b" waits in the chain.
  EXPECT_EQ(rig.Notes, (std::vector<std::string>{"release void", "apply a", "release a"}));
  EXPECT_EQ(rig.Chunks.CurrentChunkTimeSpan(), Span(50, 100));
  EXPECT_EQ(rig.Chunks.PersistentChain().Count(), 1);
}

TEST(ChunkInterpolatorTest, AStaleVoidChunkGivesWayToTheNextEvenAfterTheViewTime) {
  ChunkRig rig;
  rig.Chunks.Append(rig.Make(50, true, "a"));
  rig.Advance(10);
  rig.Notes.clear();
  // Three shared-world ticks: only the newest void chunk has data.
  rig.Chunks.Append(rig.Make(50, false, "v1"));
  rig.Chunks.Append(rig.Make(50, false, "v2"));
  rig.Chunks.Append(rig.Make(50, true, "v3"));
  rig.Advance(45);  // view 55: v1 starts at 50
  // "a" covers 0 to 50, and v1 and v2 fill 50 to 150 with nothing to apply. The cursor therefore
  // goes on to v3 at 150, ahead of the view time of 55.
  EXPECT_EQ(rig.Notes, (std::vector<std::string>{"release v1", "release v2", "apply v3", "release v3"}));
  EXPECT_EQ(rig.Chunks.CurrentChunkTimeSpan(), Span(150, 200));
}

TEST(ChunkInterpolatorTest, NormalizedTimeInsideTheLastAppliedChunk) {
  ChunkRig rig;
  rig.Chunks.Append(rig.Make(0, true, "zero"));
  rig.Advance(0);
  EXPECT_FLOAT_EQ(rig.Chunks.NormalizedTime(), 1.0f);  // a chunk shorter than 1 ms
  rig.Chunks.Append(rig.Make(50, true, "fifty"));
  rig.Advance(0);
  // The chunk before it had no length, so this one starts at 0 as well; 25 ms into its 50 gives
  // 0.5 below.
  EXPECT_EQ(rig.Chunks.CurrentChunkTimeSpan(), Span(0, 50));
  rig.Advance(25);
  EXPECT_FLOAT_EQ(rig.Chunks.NormalizedTime(), 0.5f);
  EXPECT_EQ(rig.Chunks.ChunkLength(), DeltaTime(50));
  // A chunk before the last one marked not to interpolate: 1.
  ChunkRig marked;
  marked.Chunks.Append(marked.Make(50, true, "hold", true));
  marked.Chunks.Append(marked.Make(50, true, "next"));
  marked.Advance(0);
  marked.Advance(60);
  EXPECT_EQ(marked.Chunks.CurrentChunkTimeSpan(), Span(50, 100));
  // By time alone, view 60 in a chunk from 50 to 100 would be 10 / 50 = 0.2. The flag on "hold",
  // the chunk before it, makes it 1.
  EXPECT_FLOAT_EQ(marked.Chunks.NormalizedTime(), 1.0f);
}

TEST(ChunkInterpolatorTest, ChunkAppliedRaisedOnlyForChunksWithData) {
  ChunkRig rig;
  int32_t applied = 0;
  const auto subscription = rig.Chunks.SubscribeChunkApplied([&applied] { ++applied; });
  rig.Chunks.Append(rig.Make(20, false, "v"));
  rig.Chunks.Append(rig.Make(20, true, "a"));
  // The step of 40 covers both chunks of 20, but only the one with data raises the event.
  rig.Advance(40);
  EXPECT_EQ(applied, 1);
  EXPECT_TRUE(rig.Chunks.UnsubscribeChunkApplied(subscription));
}

TEST(ChunkInterpolatorTest, DestroyReleasesChainAndPendingChunks) {
  ChunkRig rig;
  rig.Chunks.Append(rig.Make(50, true, "a"));
  rig.Chunks.Append(rig.Make(50, true, "b"));
  rig.Advance(0);
  rig.Chunks.Append(rig.Make(50, true, "pending"));
  rig.Notes.clear();
  rig.Chunks.Destroy();
  // "a" was already released when the advance applied it, so it must not appear again. "b" comes
  // from the chain and "pending" from the chunks that no advance has taken in yet.
  EXPECT_EQ(rig.Notes, (std::vector<std::string>{"release b", "release pending"}));
  rig.Notes.clear();
  // A repeated Destroy finds nothing left; a second release would give the same chunk back twice.
  rig.Chunks.Destroy();
  EXPECT_TRUE(rig.Notes.empty());
}

TEST(ChunkInterpolatorTest, InterpolationSpanNeverPassesTheVisualTime) {
  ChunkRig rig;
  rig.Chunks.Append(rig.Make(100, true, "a"));
  rig.Advance(10);
  // The chunk runs to 100, but the span is cut at the visual time of 10. With the clock at 500 the
  // chunk's own end is the limit.
  EXPECT_EQ(rig.Chunks.InterpolationTimeSpan(), Span(0, 10));
  rig.Visual = Time(500);
  EXPECT_EQ(rig.Chunks.InterpolationTimeSpan(), Span(0, 100));
}

// --- Chunk queue ---------------------------------------------------------------------------------

TEST(ChunkQueueTest, PullingConsumesOneChunkPerStep) {
  ChunkQueue<Sized> queue;
  queue.AddChunk({20, 1});
  queue.AddChunk({20, 2});
  // PullChunk lowers the request by what it took. Of 30 the first chunk gives 20 and leaves 10;
  // the second gives 10 of its 20 and stays in the queue with the other 10.
  DeltaTime request(30);
  EXPECT_EQ(queue.PullChunk(request).Tag, 1);
  EXPECT_EQ(request, DeltaTime(10));
  EXPECT_EQ(queue.PullChunk(request).Tag, 2);
  EXPECT_EQ(request, DeltaTime(0));
  EXPECT_EQ(queue.ChunkTime(), DeltaTime(10));
  EXPECT_EQ(queue.SumLength(), DeltaTime(10));
  EXPECT_EQ(queue.Count(), 1);
}

TEST(ChunkQueueTest, LimitedIteratorOverAnEmptyQueueGivesTheWholeLimitInAnEmptyChunk) {
  {
    Testing::LogCapture log;
    ChunkQueue<Sized> queue;
    LimitedIterator<Sized> limited(queue, DeltaTime(40));
    // Starts with 7 so that the check for 0 proves that Next wrote an empty chunk instead of
    // leaving the caller's value alone.
    Sized chunk{7, 7};
    EXPECT_EQ(limited.Next(chunk), DeltaTime(40));
    EXPECT_EQ(chunk.Ms, 0);
    EXPECT_EQ(limited.Next(chunk), std::nullopt);
    EXPECT_EQ(CountText(log, "Interpolation time in future 1!"), 1u);
    EXPECT_EQ(CountText(log, "Interpolation time in future 2!"), 1u);
    EXPECT_EQ(queue.SumLength(), DeltaTime(0));
  }
  Testing::LogCapture log;
  ChunkQueue<Sized> queue;
  auto ahead = queue.GetIterator();
  LimitedIterator<Sized> limited(ahead, DeltaTime(40));
  Sized chunk;
  EXPECT_EQ(limited.Next(chunk), DeltaTime(40));
  EXPECT_EQ(CountText(log, "Interpolation time in future 1!"), 1u);
  // Looking ahead over an empty queue logs only the first message; taking from the queue itself
  // logged both.
  EXPECT_EQ(CountText(log, "Interpolation time in future 2!"), 0u);
}

TEST(ChunkQueueTest, LookAheadWalksTheSamePiecesAndLeavesTheQueue) {
  auto fill = [](ChunkQueue<Sized>& queue) {
    queue.AddChunk({20, 1});
    queue.AddChunk({15, 2});
    queue.AddChunk({30, 3});
  };
  ChunkQueue<Sized> consumed;
  ChunkQueue<Sized> peeked;
  fill(consumed);
  fill(peeked);
  // Both stand 5 ms into the first chunk.
  DeltaTime five(5);
  consumed.PullChunk(five);
  // The first pull used the request up to 0, so it is set again before the other queue is moved by
  // the same 5 ms.
  five = DeltaTime(5);
  peeked.PullChunk(five);
  auto ahead = peeked.GetIterator();
  LimitedIterator<Sized> a(consumed, DeltaTime(45));
  LimitedIterator<Sized> b(ahead, DeltaTime(45));
  std::vector<std::pair<int32_t, int32_t>> fromConsumed, fromPeek;
  Sized chunk;
  while (std::optional<DeltaTime> piece = a.Next(chunk)) fromConsumed.emplace_back(chunk.Tag, piece->MilliSeconds());
  while (std::optional<DeltaTime> piece = b.Next(chunk)) fromPeek.emplace_back(chunk.Tag, piece->MilliSeconds());
  // 5 ms into the first chunk leaves 15 of its 20, the second gives all 15, and the limit of 45
  // leaves 15 of the third one's 30.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 15}, {2, 15}, {3, 15}};
  EXPECT_EQ(fromConsumed, expected);
  EXPECT_EQ(fromPeek, expected);
  EXPECT_EQ(peeked.Count(), 3);
  // Looking ahead took nothing: 65 - 5 = 60 is still there. The consumed queue is down to 60 - 45
  // = 15, the rest of its third chunk.
  EXPECT_EQ(peeked.SumLength(), DeltaTime(60));
  EXPECT_EQ(consumed.Count(), 1);
  EXPECT_EQ(consumed.SumLength(), DeltaTime(15));
}

// --- Tick history ---------------------------------------------------------------------------------

TEST(DataTickHistoryTest, ForgetTillRemovesEveryEntryAtOrBelowAndPoolsTheHolders) {
  ValueDataTickHistory<DeltaTime> history;
  // The ticks are appended out of order on purpose: 4 stands last, behind 5 and 8, so dropping
  // entries from the front until one is too new would miss it.
  for (const int32_t tick : {5, 3, 8, 4}) history.Append(LogicTickId(tick)).Data = DeltaTime(tick * 10);
  history.ForgetTill(LogicTickId(4));
  ASSERT_EQ(history.Count(), 2);
  EXPECT_EQ(history.Enumerate()[0].TickId, LogicTickId(5));
  EXPECT_EQ(history.Enumerate()[1].TickId, LogicTickId(8));
  EXPECT_EQ(history.PoolCount(), 2);
  // Reused holders come back reset.
  DataHolder<DeltaTime>& reused = history.Append(LogicTickId(9));
  // The holder carried 30 or 40 ms before it was pooled, so 0 shows that the old value did not
  // come back with it.
  EXPECT_EQ(reused.Data, DeltaTime(0));
  EXPECT_EQ(history.PoolCount(), 1);
  // The invalid id removes nothing, so 5, 8 and 9 remain.
  history.ForgetTill(LogicTickId::Invalid);
  EXPECT_EQ(history.Count(), 3);
}

// --- Allocation-free once warm -------------------------------------------------------------------

namespace {

// A pooled chunk without content.
class EmptyChunk final : public Shared::Collectable, public IChunk {
 public:
  DeltaTime Length() const override { return DeltaTime(50); }
  bool HasData() const override { return true; }
  bool NoInterpolation() const override { return false; }
  void Apply() override {}
  std::string ToString() const override { return "empty"; }
  // Forwards to the pooled base, so a release through IChunk lets the next Allocate use the object
  // again.
  void Release() override { Shared::Collectable::Release(); }

 protected:
  void Collect() override {}
};

}  // namespace

TEST(ChunkAllocations, QueueIteratorsHistoryAndInterpolatorAllocateNothingOnceWarm) {
  ChunkQueue<Sized> queue;
  ValueDataTickHistory<DeltaTime> history;
  Time visual(0);
  ChunkInterpolator chunks(std::make_unique<Interpolators::BufferedInterpolator>(Time(0), DeltaTime(50)), Time(0),
                           [&visual] { return visual; });
  int32_t tick = 0;
  // A round leaves the queue as it found it: 3 x 20 = 60 ms go in, 50 are only looked at, and then
  // all 60 are taken.
  auto round = [&] {
    for (int32_t i = 0; i < 3; ++i) queue.AddChunk({20, i});
    auto ahead = queue.GetIterator();
    LimitedIterator<Sized> peek(ahead, DeltaTime(50));
    Sized chunk;
    while (peek.Next(chunk)) {
    }
    LimitedIterator<Sized> take(queue, DeltaTime(60));
    while (take.Next(chunk)) {
    }
    history.Append(LogicTickId(tick)).Data = DeltaTime(50);
    history.Append(LogicTickId(tick + 1)).Data = DeltaTime(50);
    // Removes both entries just added, so the history does not grow from round to round; tick
    // rises by 2 to keep the ids new.
    history.ForgetTill(LogicTickId(tick + 1));
    DeltaTime sum;
    for (const auto& entry : history.Enumerate()) sum += entry.Data->Data;
    chunks.Append(Shared::ObjectPool<EmptyChunk>::Allocate());
    visual += DeltaTime(50);
    chunks.AdvanceCursor(DeltaTime(50));
    tick += 2;
  };
  // These rounds let containers and pools reach their working size. The probe opens after them, so
  // it counts only what a steady round allocates.
  for (int32_t i = 0; i < 64; ++i) round();
  AllocationProbe::Scope probe;
  for (int32_t i = 0; i < 256; ++i) round();
  EXPECT_EQ(probe.Count(), 0u);
}
