// Dependency vectors, the peer synchronizer's pipes and release passes, the
// jitter buffers and the sync model table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "testing/LogCapture.h"
#include "testing/battle/SyncRig.h"

namespace {

using Shared::DeltaTime;
using Shared::Battle::Common::PlayerRole;
using namespace Shared::Battle::Trusted;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::LogicSynchronizer::DependencyVector;
using Shared::LogicSynchronizer::DependencyVectorException;
using Testing::ElementsText;

const PlayerRole A(1, 0), B(2, 0), C(3, 0);
const DeltaTime TICK(50);

IMemoryBufferHolder* NewFrame(int32_t marker) {
  IMemoryBufferHolder* frame = Shared::Buffer::MemoryBufferPoolExt::Allocate(Testing::SyncTestPool());
  frame->ShowBufferUnsafe()->PushInt32(marker, false);
  return frame;
}

// The frame's first Int32 (the marker) and the frame released.
int32_t Marker(IMemoryBufferHolder* frame) {
  const std::string text = ElementsText(frame->ShowBufferUnsafe());
  frame->Release();
  return std::stoi(text.substr(4));
}

TEST(DependencyVector, WireFormAndReadErrors) {
  DependencyVector<PlayerRole> v(A);
  v.IncDependency();
  v.IncDependency();
  v.IncDependency();
  DependencyVector<PlayerRole> other(B);
  for (int i = 0; i < 5; ++i) other.IncDependency();
  v.CombineWith(other);
  IMemoryBufferHolder* frame = NewFrame(77);
  v.WriteTo(*frame->ShowBufferUnsafe());
  // Owner 0x10, two entries in reverse order: (0x20, 5) then (0x10, 3).
  EXPECT_EQ(ElementsText(frame->ShowBufferUnsafe()), "B:16 B:2 B:32 I32:5 B:16 I32:3 I32:77");
  DependencyVector<PlayerRole> read;
  read.ReadFrom(*frame->ShowBufferUnsafe());
  EXPECT_EQ(read.Role(), A);
  EXPECT_EQ(read.GetGeneration(A), 3);
  EXPECT_EQ(read.GetGeneration(B), 5);
  EXPECT_EQ(read.GetGeneration(C), 0);
  EXPECT_EQ(ElementsText(frame->ShowBufferUnsafe()), "I32:77");
  frame->Release();

  struct Case {
    std::vector<std::pair<char, int32_t>> Elements;
    const char* Field;
  };
  const Case cases[] = {
      {{}, "mRole"},
      {{{'i', 16}}, "mRole"},
      {{{'b', 16}, {'i', 1}}, "count"},
      {{{'b', 16}, {'b', 1}, {'i', 16}}, "role"},
      {{{'b', 16}, {'b', 1}, {'b', 16}, {'b', 1}}, "gen"},
      {{{'b', 16}, {'b', 2}, {'b', 16}, {'i', 1}}, "role"},
  };
  for (const Case& c : cases) {
    IMemoryBufferHolder* bad = Shared::Buffer::MemoryBufferPoolExt::Allocate(Testing::SyncTestPool());
    for (auto [kind, value] : c.Elements) {
      if (kind == 'b') {
        bad->ShowBufferUnsafe()->PushByte(uint8_t(value), false);
      } else {
        bad->ShowBufferUnsafe()->PushInt32(value, false);
      }
    }
    try {
      DependencyVector<PlayerRole> target;
      target.ReadFrom(*bad->ShowBufferUnsafe());
      ADD_FAILURE() << "read " << c.Field;
    } catch (const DependencyVectorException& e) {
      EXPECT_STREQ(e.what(), c.Field);
    }
    bad->Release();
  }
}

TEST(DependencyVector, CombineLogsInconsistentGenerations) {
  Testing::LogCapture log;
  auto vector = [](PlayerRole owner, std::vector<std::pair<PlayerRole, int32_t>> entries) {
    DependencyVector<PlayerRole> v(owner);
    IMemoryBufferHolder* frame = Shared::Buffer::MemoryBufferPoolExt::Allocate(Testing::SyncTestPool());
    auto* b = frame->ShowBufferUnsafe();
    b->PushByte(owner.ConvertTo(), false);
    b->PushByte(uint8_t(entries.size()), false);
    for (auto [role, gen] : entries) {
      b->PushByte(role.ConvertTo(), false);
      b->PushInt32(gen, false);
    }
    v.ReadFrom(*b);
    frame->Release();
    return v;
  };
  struct Case {
    std::vector<std::pair<PlayerRole, int32_t>> Self;  // this peer is A
    std::vector<std::pair<PlayerRole, int32_t>> FromB;
    std::string Error;  // empty: none
    int32_t GenB, GenC;
  };
  const Case cases[] = {
      {{{A, 2}}, {{B, 1}, {A, 2}}, "", 1, 0},
      {{{A, 2}, {B, 1}}, {{B, 2}}, "", 2, 0},
      {{{A, 2}}, {{B, 2}}, "Wrong first message. It must be sent by owner with zero generation. Received from "
                           "'[role(2;0)]' about '[role(2;0)]' with generation '2'", 2, 0},
      {{{A, 2}, {B, 1}}, {{B, 3}}, "Wrong message generation. '[role(2;0)]' sent about self. Received '3', expected '2'",
       3, 0},
      {{{A, 2}, {B, 1}}, {{B, 2}, {A, 3}}, "Wrong message generation. Received from '[role(2;0)]' about me '[role(1;0)]'.",
       2, 0},
      {{{A, 2}, {B, 1}, {C, 1}}, {{B, 2}, {C, 4}},
       "Wrong message generation. Received from '[role(2;0)]'. About '[role(3;0)]'. Received '4', expected no more than '1'",
       2, 4},
  };
  for (const Case& c : cases) {
    DependencyVector<PlayerRole> self = vector(A, c.Self);
    const size_t before = log.Texts().size();
    self.CombineWith(vector(B, c.FromB));
    const auto texts = log.Texts();
    if (c.Error.empty()) {
      EXPECT_EQ(texts.size(), before) << texts.back();
    } else {
      ASSERT_EQ(texts.size(), before + 1);
      EXPECT_EQ(texts.back(), c.Error);
    }
    EXPECT_EQ(self.GetGeneration(A), 2);
    EXPECT_EQ(self.GetGeneration(B), c.GenB);
    EXPECT_EQ(self.GetGeneration(C), c.GenC);
  }
  DependencyVector<PlayerRole> self = vector(A, {{A, 2}, {B, 1}});
  EXPECT_TRUE(self.ContainsDependencies(vector(B, {{B, 9}, {A, 2}})));
  EXPECT_FALSE(self.ContainsDependencies(vector(B, {{B, 2}, {A, 3}})));
  EXPECT_FALSE(self.ContainsDependencies(vector(B, {{C, 1}})));
}

// Peers whose outgoing frames are kept for the test to deliver.
struct Peer {
  explicit Peer(PlayerRole role) : Sync(role, Testing::SyncTestPool()) {
    Sync.Broadcasted.Add([this](IMemoryBufferHolder* frame) { Sent.push_back(frame); });
  }
  ~Peer() {
    for (IMemoryBufferHolder* frame : Sent) frame->Release();
  }
  IMemoryBufferHolder* SendFrame(int32_t marker) {
    Sync.Send(NewFrame(marker));
    IMemoryBufferHolder* frame = Sent.back();
    Sent.pop_back();
    return frame;
  }
  std::vector<int32_t> Apply() {
    Sync.PrepareMessagesForApply(TICK);
    std::vector<int32_t> markers;
    while (IMemoryBufferHolder* frame = Sync.ExtractNextMessage()) markers.push_back(Marker(frame));
    return markers;
  }
  P2PSynchronizer Sync;
  std::vector<IMemoryBufferHolder*> Sent;
};

TEST(P2PSynchronizer, FramesWaitForTheirSendersDependencies) {
  Peer a(A), b(B), c(C);
  IMemoryBufferHolder* a1 = a.SendFrame(1);
  EXPECT_EQ(ElementsText(a1->ShowBufferUnsafe()), "B:16 B:1 B:16 I32:1 I32:1");
  b.Sync.OnReceived(A, Shared::Buffer::MemoryBufferPoolExt::SnapshotOf(Testing::SyncTestPool(), a1), TICK);
  EXPECT_EQ(b.Apply(), (std::vector<int32_t>{1}));
  IMemoryBufferHolder* b1 = b.SendFrame(2);
  EXPECT_EQ(ElementsText(b1->ShowBufferUnsafe()), "B:32 B:2 B:16 I32:1 B:32 I32:1 I32:2");

  // C hears B first: B's frame waits for A's, then both go, A's first.
  c.Sync.OnReceived(B, b1, TICK);
  EXPECT_EQ(c.Apply(), (std::vector<int32_t>{}));
  c.Sync.OnReceived(A, a1, TICK);
  EXPECT_EQ(c.Apply(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(c.Sync.SelfVector().GetGeneration(A), 1);
  EXPECT_EQ(c.Sync.SelfVector().GetGeneration(B), 1);
}

TEST(P2PSynchronizer, InterpolationBufferAndGenerationGaps) {
  Testing::LogCapture log;
  Peer a(A), b(B);
  std::vector<IMemoryBufferHolder*> frames;
  for (int i = 1; i <= 4; ++i) frames.push_back(a.SendFrame(i));
  b.Sync.OnReceived(A, frames[0], TICK);
  b.Sync.OnReceived(A, frames[1], TICK);
  b.Sync.OnReceived(A, frames[3], TICK);  // the third never arrives
  frames[2]->Release();
  b.Sync.PrepareMessagesForApply(TICK);
  EXPECT_EQ(b.Sync.GetInterpolationBuffer(A), DeltaTime(150));
  EXPECT_EQ(b.Sync.GetInterpolationBuffer(C), DeltaTime(0));
  // The sender's logic time: the length of its frames taken out so far.
  EXPECT_EQ(b.Sync.GetAppliedTime(A), Shared::Time(0));
  EXPECT_EQ(Marker(b.Sync.ExtractNextMessage()), 1);
  EXPECT_EQ(b.Sync.GetInterpolationBuffer(A), DeltaTime(100));
  EXPECT_EQ(b.Sync.GetAppliedTime(A), Shared::Time(50));
  EXPECT_EQ(Marker(b.Sync.ExtractNextMessage()), 2);
  EXPECT_EQ(b.Sync.GetAppliedTime(A), Shared::Time(100));
  EXPECT_EQ(Marker(b.Sync.ExtractNextMessage()), 4);
  EXPECT_EQ(b.Sync.GetAppliedTime(A), Shared::Time(150));
  EXPECT_EQ(b.Sync.GetAppliedTime(C), Shared::Time(0)) << "never heard from";
  EXPECT_EQ(log.Texts().back(), "Wrong message generation. '[role(1;0)]' sent about self. Received '4', expected '3'");
  EXPECT_EQ(b.Sync.ExtractNextMessage(), nullptr);

  // Without a listener a sent frame is released at once.
  P2PSynchronizer quiet(C, Testing::SyncTestPool());
  quiet.Send(NewFrame(5));
  // After Destroy frames are released as they come.
  quiet.Destroy();
  quiet.OnReceived(A, NewFrame(6), TICK);
}

TEST(P2PSynchronizer, ABadSenderLosesItsPipeNotTheTick) {
  Testing::LogCapture log;
  Peer b(B);
  // An unreadable vector: the pipe of that sender closes with an error.
  IMemoryBufferHolder* bad = NewFrame(1);
  b.Sync.OnReceived(A, bad, TICK);
  EXPECT_NO_THROW(b.Apply());
  EXPECT_EQ(log.Texts().back(), "Sync frames of [role(1;0)] are dropped from now on: unreadable peer vector (mRole)");
  Peer a(A);
  b.Sync.OnReceived(A, a.SendFrame(2), TICK);
  EXPECT_EQ(b.Apply(), (std::vector<int32_t>{}));

  // A sender whose frames wait for a dependency that never comes: past the
  // bound its pipe closes and its frames are released.
  P2PSynchronizer limited(B, Testing::SyncTestPool());
  limited.SetMaxQueuedFrames(3);
  Peer c(C);
  DependencyVector<PlayerRole> fakeA(A);
  fakeA.IncDependency();
  for (int i = 0; i < 5; ++i) {
    IMemoryBufferHolder* frame = NewFrame(i);
    // C claims a frame of A that B never gets.
    DependencyVector<PlayerRole> claim(C);
    for (int g = 0; g <= i; ++g) claim.IncDependency();
    claim.CombineWith(fakeA);
    claim.WriteTo(*frame->ShowBufferUnsafe());
    limited.OnReceived(C, frame, TICK);
  }
  limited.PrepareMessagesForApply(TICK);
  EXPECT_EQ(limited.ExtractNextMessage(), nullptr);
  EXPECT_EQ(log.Texts().back(),
            "Sync frames of [role(3;0)] are dropped from now on: more than 3 frames wait for their dependencies");
}

// The jitter buffer of one pipe, driven as the synchronizer drives it: the
// tick's arrivals, the budget step, then releases while the budget covers
// the next 50 ms frame.
struct Jitter {
  explicit Jitter(int32_t maxBuffer) : I(A, maxBuffer) {}
  int32_t Tick(int32_t arriving) {
    for (int i = 0; i < arriving; ++i) I.AddBuffer(TICK);
    I.MoveInterpolation(TICK);
    int32_t released = 0;
    while (I.Buffer() >= TICK && I.CanMove(TICK)) {
      I.MoveTime(TICK);
      ++released;
    }
    return released;
  }
  int32_t Reserve() const { return (I.Buffer() - I.GetInterpolationBuffer()).MilliSeconds(); }
  Interpolator I;
};

TEST(Interpolator, BudgetSteps) {
  struct Case {
    int32_t Dt, Allowed, Expected;
  };
  const Case cases[] = {
      {50, 0, 0},       // nothing buffered: no growth
      {50, 30, 30},     // less than a tick: all of it
      {50, 50, 50},     // exactly a tick
      {50, 2000, 900},  // above the maximum: down to 1100 at once
      {50, 1150, 50},   // exactly at the maximum
  };
  for (const Case& c : cases) {
    Interpolator i(A, 1100);
    EXPECT_EQ(i.PrepareInterpolation(DeltaTime(c.Dt), DeltaTime(c.Allowed)), DeltaTime(c.Expected))
        << c.Dt << " " << c.Allowed;
  }
  EXPECT_EQ(Interpolator::LevelLimit(0), 10000);
  EXPECT_EQ(Interpolator::LevelLimit(1), 9220);
  EXPECT_EQ(Interpolator::LevelLimit(19), 2020);
}

TEST(Interpolator, AReserveHeldLongIsDrained) {
  // One frame per tick with none in reserve: one released per tick.
  Jitter steady(1100);
  for (int t = 0; t < 300; ++t) ASSERT_EQ(steady.Tick(1), 1);
  EXPECT_EQ(steady.Reserve(), 0);

  // Three frames at once, then one per tick: a reserve of 100 ms until the
  // level-1 counter passes 9220 ms (tick 185, 53 ms), then 97 ms until the
  // level-0 counter passes 10000 ms (tick 201), then 3 ms less per tick
  // until below 50 ms, where it stays.
  Jitter j(1100);
  std::vector<std::pair<int32_t, int32_t>> reserveAt;
  const std::vector<int32_t> ticks = {1, 184, 185, 200, 201, 202, 215, 216, 217, 400};
  for (int32_t t = 1; t <= 400; ++t) {
    // At tick 216 the budget has saved up a second frame.
    ASSERT_EQ(j.Tick(t == 1 ? 3 : 1), t == 216 ? 2 : 1) << t;
    if (std::find(ticks.begin(), ticks.end(), t) != ticks.end()) reserveAt.emplace_back(t, j.Reserve());
  }
  EXPECT_EQ(reserveAt, (std::vector<std::pair<int32_t, int32_t>>{
                           {1, 100}, {184, 100}, {185, 97}, {200, 97}, {201, 94}, {202, 91}, {215, 52}, {216, 49},
                           {217, 49}, {400, 49}}));

  // Forty frames after a silence: 18 go at once, a reserve of 1100 stays.
  Jitter burst(1100);
  EXPECT_EQ(burst.Tick(40), 18);
  EXPECT_EQ(burst.Reserve(), 1100);
}

TEST(P2PSynchronizerInterpolated, BlockedFramesClumpAndLag) {
  Testing::LogCapture log;
  P2PSynchronizerInterpolated c(C, Testing::SyncTestPool(), DeltaTime(1100));
  Peer a(A), b(B);
  int32_t lag = -1;
  EXPECT_FALSE(c.TryGetInterpolationLag(B, lag));
  EXPECT_EQ(lag, 0);
  // B's frame depends on A's first, which C does not have.
  IMemoryBufferHolder* a1 = a.SendFrame(1);
  b.Sync.OnReceived(A, a1, TICK);
  b.Apply();
  c.OnReceived(B, b.SendFrame(2), TICK);
  for (int t = 0; t < 3; ++t) {
    const size_t before = log.Texts().size();
    c.PrepareMessagesForApply(TICK);
    EXPECT_EQ(c.ExtractNextMessage(), nullptr);
    EXPECT_EQ(log.Texts().size(), before + 1);
    EXPECT_EQ(log.Texts().back(), "[role(2;0)]: clumpInterpolation: 50");
    EXPECT_EQ(c.InterpolatedPipe(B)->GetInterpolationBuffer(), DeltaTime(0));
  }

  // Lag: this peer sent 40 frames; the sender's released frame saw 30.
  P2PSynchronizerInterpolated d(A, Testing::SyncTestPool(), DeltaTime(700));
  std::vector<IMemoryBufferHolder*> own;
  d.Broadcasted.Add([&own](IMemoryBufferHolder* f) { own.push_back(f); });
  for (int i = 0; i < 40; ++i) d.Send(NewFrame(i));
  Peer sender(B);
  for (int i = 0; i < 30; ++i) sender.Sync.OnReceived(A, own[size_t(i)], TICK);
  for (size_t i = 30; i < own.size(); ++i) own[i]->Release();
  sender.Apply();
  d.OnReceived(B, sender.SendFrame(9), TICK);
  d.PrepareMessagesForApply(TICK);
  EXPECT_EQ(Marker(d.ExtractNextMessage()), 9);
  EXPECT_TRUE(d.TryGetInterpolationLag(B, lag));
  EXPECT_EQ(lag, 10);
}

TEST(InterpolatorSmart, DistributionArithmetic) {
  InterpolatorSmart::Distribution d(1.0, 20);
  EXPECT_DOUBLE_EQ(d.SpanSlice(), 0.05);
  EXPECT_EQ(d.MiddleIndex(), 20);
  d.Add(0.12, 1.0);   // slot 20 + 2
  d.Add(-0.07, 0.5);  // slot 20 - 1 (truncated toward zero: -1)
  d.Add(5.0, 2.0);    // outside the ring: only the sum
  EXPECT_DOUBLE_EQ(d.Slot(22), 1.0);
  EXPECT_DOUBLE_EQ(d.Slot(19), 0.5);
  EXPECT_DOUBLE_EQ(d.UpperSum(), 3.0);
  EXPECT_DOUBLE_EQ(d.LowerSum(), 0.5);
  EXPECT_DOUBLE_EQ(d.LowerWeight(), 0.5 / 3.5);
  d.Add(0.0, 1.0);  // slot 20
  const auto up = d.GetWeightsAfterShiftUp();
  d.Shift(true);
  EXPECT_EQ(d.MiddleIndex(), 21);
  EXPECT_DOUBLE_EQ(d.LowerSum(), 1.5);
  EXPECT_DOUBLE_EQ(d.UpperSum(), 3.0);
  EXPECT_DOUBLE_EQ(up.first, 1.5 / 4.5);
  const auto down = d.GetWeightsAfterShiftDown();
  d.Shift(false);
  EXPECT_EQ(d.MiddleIndex(), 20);
  EXPECT_DOUBLE_EQ(d.LowerSum(), 0.5);
  EXPECT_DOUBLE_EQ(d.UpperSum(), 4.0);
  EXPECT_DOUBLE_EQ(down.first, 0.5 / 4.5);
  d.Relax(0.5);
  EXPECT_DOUBLE_EQ(d.Slot(22), 0.5);
  EXPECT_DOUBLE_EQ(d.UpperSum(), 2.0);
  EXPECT_NEAR(std::pow(InterpolatorSmart::KRelax, 3000.0), 0.5, 1e-12);

  Testing::LogCapture log;
  InterpolatorSmart smart(A);
  smart.AddBuffer(TICK);
  smart.MoveInterpolation(TICK);
  EXPECT_EQ(log.Texts().back(), "mBuffer = 50");
  EXPECT_FALSE(smart.CanMove(DeltaTime(60)));
  smart.ClumpInterpolation();
  EXPECT_EQ(log.Texts().back(), "ClumpInterpolation: 50");
  EXPECT_EQ(smart.GetInterpolationBuffer(), DeltaTime(0));
}

TEST(P2PSyncModels, RowsAreFilledByName) {
  Testing::LogCapture log;
  P2PSyncModels::ResetForTests();
  EXPECT_STREQ(P2PSyncModels::Names[0], "PlayerItem");
  EXPECT_STREQ(P2PSyncModels::Names[20], "UnknownCause");
  EXPECT_STREQ(P2PSyncModels::Names[61], "CheatToggleInvulnerability.GodModeInvulnerabilityImpact");
  EXPECT_STREQ(P2PSyncModels::Names[77], "MoveToTargetTrajectory");
  EXPECT_STREQ(P2PSyncModels::Names[81], "StatusImmunityImpact");
  EXPECT_STREQ(P2PSyncModels::Names[82], "ForceImpact");
  EXPECT_FALSE(P2PSyncModels::Register(21, "UnknownCause",
                                       std::make_unique<Serializer::TypedModelConstructor<Testing::TestSyncCause>>()));
  EXPECT_TRUE(P2PSyncModels::Register(20, "UnknownCause",
                                      std::make_unique<Serializer::TypedModelConstructor<Testing::TestSyncCause>>()));
  EXPECT_FALSE(P2PSyncModels::Register(20, "UnknownCause",
                                       std::make_unique<Serializer::TypedModelConstructor<Testing::TestSyncCause>>()));
  auto factory = P2PSyncModels::ConstructModelFactory();
  EXPECT_EQ(factory->Count(), 83);
  EXPECT_EQ(factory->GetIndexForModel(typeid(Testing::TestSyncCause)), 20);
  EXPECT_NE(factory->CreateDataStruct(20), nullptr);
  EXPECT_EQ(factory->CreateDataStruct(21), nullptr);
  EXPECT_EQ(log.Texts().back(), "Sync model 'AbilityCastCause' (index 21) is not registered");
  P2PSyncModels::ResetForTests();
}

}  // namespace
