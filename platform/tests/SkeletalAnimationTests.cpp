#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/scene/SkeletalAnimation.h"

using namespace Platform::Scene;

namespace {
SkeletonData MakeSkeleton() {
  return SkeletonData({
      {"idle", 1.0f, {}},
      {"shot", 0.5f, {{"hit", 0.25f, 7, 1.5f}, {"start", 0.0f, 1, 0.0f}}},
      {"loop", 0.25f, {{"step", 0.125f, 2, 0.5f}}},
      {"pose", 0.0f, {}},
  });
}
}  // namespace

TEST(SkeletalAnimation, QueuedEntryFollowsWhenTheCurrentCompletes) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  TrackEntry* shot = state.SetAnimation(4, "shot", false);
  ASSERT_NE(shot, nullptr);
  TrackEntry* idle = state.AddAnimation(4, data.FindAnimation("idle"), true, 0.0f);
  EXPECT_FLOAT_EQ(idle->delay, 0.5f) << "starts at the end of the half-second shot";
  state.Update(0.4f);
  EXPECT_EQ(state.GetCurrent(4), shot);
  EXPECT_FALSE(shot->IsComplete());
  state.Update(0.2f);
  ASSERT_EQ(state.GetCurrent(4), idle);
  EXPECT_NEAR(idle->trackTime, 0.1f, 1e-5f) << "the time past the shot's end carries over";
  EXPECT_TRUE(shot->Disposed()) << "the finished entry went back to the pool";
  EXPECT_EQ(state.GetCurrent(3), nullptr);
  EXPECT_EQ(state.TrackCount(), 5u);
}

TEST(SkeletalAnimation, EmptyAnimationLeavesTheTrackIdle) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  state.SetAnimation(2, "idle", true);
  TrackEntry* empty = state.SetEmptyAnimation(2, 0.0f);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(state.GetCurrent(2)->IsEmptyAnimation());
  state.Apply();
  EXPECT_TRUE(state.AppliedPoses().empty()) << "the empty animation poses nothing";
  state.Update(0.0f);
  EXPECT_EQ(state.GetCurrent(2), nullptr);

  // Queued after a shot, the empty entry ends the track once the shot ends.
  state.SetAnimation(4, "shot", false);
  state.AddEmptyAnimation(4, 0.0f, 0.0f);
  state.Update(0.3f);
  EXPECT_EQ(state.GetCurrent(4)->animation->name, "shot");
  state.Update(0.3f);
  EXPECT_EQ(state.GetCurrent(4), nullptr);
}

TEST(SkeletalAnimation, EventsOncePerPassInTrackOrder) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  std::vector<std::pair<int32_t, int32_t>> seen;  // (track, int value)
  state.onEvent = [&](const TrackEntry& e, const SkeletonEvent& ev) { seen.emplace_back(e.trackIndex, ev.intValue); };
  state.SetAnimation(1, "loop", true);
  state.SetAnimation(0, "shot", false);
  state.Update(0.3f);
  // Track 0: "start" at 0 and "hit" at 0.25 (sorted by time); track 1: the
  // loop's step at 0.125 (the next pass's comes at 0.375).
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 7}, {1, 2}}));
  seen.clear();
  state.Update(0.5f);  // loop from 0.3 to 0.8: steps at 0.375 and 0.625
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {1, 2}}));
}

TEST(SkeletalAnimation, TimeScalesAndMixing) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  state.SetAnimation(0, "idle", true)->alpha = 0.5f;
  state.timeScale = 0.0f;
  state.Update(1.0f);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime, 0.0f) << "frozen";
  state.timeScale = 2.0f;
  state.Update(0.25f);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime, 0.5f);

  state.timeScale = 1.0f;
  state.defaultMix = 0.2f;
  TrackEntry* shot = state.SetAnimation(0, "shot", false);
  state.Update(0.1f);
  state.Apply();
  ASSERT_EQ(state.AppliedPoses().size(), 2u);
  EXPECT_EQ(state.AppliedPoses()[0].animation->name, "idle");
  EXPECT_NEAR(state.AppliedPoses()[0].alpha, 0.25f, 1e-5f) << "half mixed out, of alpha 0.5";
  EXPECT_NEAR(state.AppliedPoses()[1].alpha, 0.5f, 1e-5f);
  state.Update(0.1f);
  state.Apply();
  ASSERT_EQ(state.AppliedPoses().size(), 1u);
  EXPECT_EQ(state.AppliedPoses()[0], (AppliedPose{0, shot->animation, 0.2f, 1.0f}));
}

TEST(SkeletalAnimation, PooledEntriesChangeSerialAndStopBeingMade) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  TrackEntry* first = state.SetAnimation(0, "idle", true);
  const uint64_t serial = first->Serial();
  TrackEntry* second = state.SetAnimation(0, "shot", false);
  EXPECT_TRUE(first->Disposed());
  TrackEntry* third = state.SetAnimation(1, "idle", true);
  EXPECT_EQ(third, first) << "the replaced entry is handed out again";
  EXPECT_NE(third->Serial(), serial);
  EXPECT_FALSE(third->Disposed());
  EXPECT_NE(second, third);
  const size_t made = state.EntriesMade();
  for (int i = 0; i < 100; ++i) {
    state.SetAnimation(0, i % 2 == 0 ? "idle" : "shot", false);
    state.AddEmptyAnimation(0, 0.0f, 0.0f);
    state.Update(0.6f);
  }
  EXPECT_LE(state.EntriesMade(), made + 2) << "a warm state reuses its entries";
  EXPECT_EQ(state.SetAnimation(0, "missing", true), nullptr);
  EXPECT_EQ(state.AddAnimation(-1, data.FindAnimation("idle"), true, 0.0f), nullptr);
}

TEST(SkeletalAnimation, AnimationTimeOfLoopsAndPoses) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  TrackEntry* loop = state.SetAnimation(0, "loop", true);
  TrackEntry* pose = state.SetAnimation(1, "pose", false);
  state.Update(0.6f);
  EXPECT_NEAR(loop->AnimationTime(), 0.1f, 1e-5f);
  EXPECT_TRUE(loop->IsComplete());
  EXPECT_FLOAT_EQ(pose->AnimationTime(), 0.0f);
  EXPECT_TRUE(pose->IsComplete());
}
