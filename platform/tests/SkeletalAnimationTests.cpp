/*
 * Plays skeletal clips on numbered tracks and checks what comes out at each step. The first half
 * drives an AnimationState by itself: SetAnimation and AddAnimation put entries on a track, Update
 * moves time on and fires events, and Apply fills AppliedPoses with what is to be drawn and how
 * strongly. The second half wraps such a state in a SkeletonAnimation, whose Tick also turns the
 * clips' timelines into local and world bone transforms. Times are in seconds, and expected values
 * follow from the clip lengths and keys in MakeSkeleton and MakeArm.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/scene/SkeletalAnimation.h"

using namespace Platform::Scene;

namespace {
// Four clips without bones, each for one kind of timing. The events of "shot" are listed out of
// time order on purpose, so the event test also shows that they get sorted. "loop" is short enough
// to wrap within one Update, and "pose" has no length at all.
SkeletonData MakeSkeleton() {
  return SkeletonData({
      {"idle", 1.0f, {}, {}},
      {"shot", 0.5f, {{"hit", 0.25f, 7, 1.5f}, {"start", 0.0f, 1, 0.0f}}, {}},
      {"loop", 0.25f, {{"step", 0.125f, 2, 0.5f}}, {}},
      {"pose", 0.0f, {}, {}},
  });
}
}  // namespace

TEST(SkeletalAnimation, QueuedEntryFollowsWhenTheCurrentCompletes) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  TrackEntry* shot = state.SetAnimation(4, "shot", false);
  ASSERT_NE(shot, nullptr);
  // A delay of 0 asks to start when the entry before it ends, so it is resolved here to the 0.5
  // length of "shot" and not left at 0.
  TrackEntry* idle = state.AddAnimation(4, data.FindAnimation("idle"), true, 0.0f);
  EXPECT_FLOAT_EQ(idle->delay, 0.5f) << "starts at the end of the half-second shot";
  state.Update(0.4f);
  EXPECT_EQ(state.GetCurrent(4), shot);
  EXPECT_FALSE(shot->IsComplete());
  // 0.4 + 0.2 = 0.6, which is 0.1 past the end of "shot"; the idle entry must start with that 0.1
  // and not at 0.
  state.Update(0.2f);
  ASSERT_EQ(state.GetCurrent(4), idle);
  EXPECT_NEAR(idle->trackTime, 0.1f, 1e-5f) << "the time past the shot's end carries over";
  // The pointer may still be read after the entry has left its track, because the state keeps its
  // entries for reuse.
  EXPECT_TRUE(shot->Disposed()) << "the finished entry went back to the pool";
  EXPECT_EQ(state.GetCurrent(3), nullptr);
  // Tracks are counted up to the highest index used: track 4 alone makes five, with 0 to 3 empty.
  EXPECT_EQ(state.TrackCount(), 5u);
}

TEST(SkeletalAnimation, EmptyAnimationLeavesTheTrackIdle) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  state.SetAnimation(2, "idle", true);
  TrackEntry* empty = state.SetEmptyAnimation(2, 0.0f);
  ASSERT_NE(empty, nullptr);
  // With a mix of 0 the empty entry replaces "idle" at once, so it is current before any Update.
  EXPECT_TRUE(state.GetCurrent(2)->IsEmptyAnimation());
  state.Apply();
  EXPECT_TRUE(state.AppliedPoses().empty()) << "the empty animation poses nothing";
  // Even an Update of no time clears the track, as an empty entry without a mix is already over.
  state.Update(0.0f);
  EXPECT_EQ(state.GetCurrent(2), nullptr);

  // Queued after a shot, the empty entry ends the track once the shot ends.
  state.SetAnimation(4, "shot", false);
  state.AddEmptyAnimation(4, 0.0f, 0.0f);
  state.Update(0.3f);
  EXPECT_EQ(state.GetCurrent(4)->animation->name, "shot");
  // 0.3 + 0.3 = 0.6 passes the 0.5 end of "shot", and the empty entry that follows ends within the
  // same Update, so no further call is needed to free the track.
  state.Update(0.3f);
  EXPECT_EQ(state.GetCurrent(4), nullptr);
}

TEST(SkeletalAnimation, EventsOncePerPassInTrackOrder) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  std::vector<std::pair<int32_t, int32_t>> seen;  // (track, int value)
  state.onEvent = [&](const TrackEntry& e, const SkeletonEvent& ev) { seen.emplace_back(e.trackIndex, ev.intValue); };
  // Track 1 is set before track 0, so the expected order can only come from the track index, not
  // from the order of the calls.
  state.SetAnimation(1, "loop", true);
  state.SetAnimation(0, "shot", false);
  state.Update(0.3f);
  // Track 0: "start" at 0 and "hit" at 0.25 (sorted by time); track 1: the
  // loop's step at 0.125 (the next pass's comes at 0.375).
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 7}, {1, 2}}));
  seen.clear();
  // Track 0 adds nothing here: "shot" does not loop and both its events have fired, so they must
  // not come again while the entry stays on the track.
  state.Update(0.5f);  // loop from 0.3 to 0.8: steps at 0.375 and 0.625
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {1, 2}}));
}

TEST(SkeletalAnimation, TimeScalesAndMixing) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  state.SetAnimation(0, "idle", true)->alpha = 0.5f;
  state.timeScale = 0.0f;
  // With a time scale of 0 a full second leaves the track time at 0; with 2 below, 0.25 seconds
  // count as 0.5.
  state.Update(1.0f);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime, 0.0f) << "frozen";
  state.timeScale = 2.0f;
  state.Update(0.25f);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime, 0.5f);

  state.timeScale = 1.0f;
  // Set only now, so it governs the change from "idle" to "shot" and not the first entry.
  state.defaultMix = 0.2f;
  TrackEntry* shot = state.SetAnimation(0, "shot", false);
  // 0.1 of the 0.2 mix is half: "idle" goes from its own alpha 0.5 to 0.5 * (1 - 0.5) = 0.25, and
  // "shot" rises to 0.5.
  state.Update(0.1f);
  state.Apply();
  ASSERT_EQ(state.AppliedPoses().size(), 2u);
  // The outgoing clip comes first in the list, so the incoming one is laid over it.
  EXPECT_EQ(state.AppliedPoses()[0].animation->name, "idle");
  EXPECT_NEAR(state.AppliedPoses()[0].alpha, 0.25f, 1e-5f) << "half mixed out, of alpha 0.5";
  EXPECT_NEAR(state.AppliedPoses()[1].alpha, 0.5f, 1e-5f);
  // The mix reaches its full 0.2 here, so "idle" drops out and "shot" remains alone at time 0.2
  // with alpha 1.
  state.Update(0.1f);
  state.Apply();
  ASSERT_EQ(state.AppliedPoses().size(), 1u);
  EXPECT_EQ(state.AppliedPoses()[0], (AppliedPose{0, shot->animation, 0.2f, 1.0f}));
}

TEST(SkeletalAnimation, PooledEntriesChangeSerialAndStopBeingMade) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  TrackEntry* first = state.SetAnimation(0, "idle", true);
  // Copied now, since the same object gets a new serial when it is reused. A holder of an old
  // pointer can tell by the serial that the entry is no longer the one it was given.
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
    // Each round replaces what the last one left. After 0.6 seconds a "shot" round has run out,
    // while an "idle" round, one second long, is cut off with its empty entry still queued; both
    // ways must give the entries back.
    state.SetAnimation(0, i % 2 == 0 ? "idle" : "shot", false);
    state.AddEmptyAnimation(0, 0.0f, 0.0f);
    state.Update(0.6f);
  }
  EXPECT_LE(state.EntriesMade(), made + 2) << "a warm state reuses its entries";
  // An unknown name and a negative track are answered with null, so callers have to check before
  // using the entry.
  EXPECT_EQ(state.SetAnimation(0, "missing", true), nullptr);
  EXPECT_EQ(state.AddAnimation(-1, data.FindAnimation("idle"), true, 0.0f), nullptr);
}

TEST(SkeletalAnimation, AnimationTimeOfLoopsAndPoses) {
  SkeletonData data = MakeSkeleton();
  AnimationState state(data);
  TrackEntry* loop = state.SetAnimation(0, "loop", true);
  TrackEntry* pose = state.SetAnimation(1, "pose", false);
  // "loop" is 0.25 long, so 0.6 is two whole passes and 0.1 of the third. It counts as complete
  // once the first pass is over, though it goes on playing; "pose" has no length and stays at time
  // 0, complete.
  state.Update(0.6f);
  EXPECT_NEAR(loop->AnimationTime(), 0.1f, 1e-5f);
  EXPECT_TRUE(loop->IsComplete());
  EXPECT_FLOAT_EQ(pose->AnimationTime(), 0.0f);
  EXPECT_TRUE(pose->IsComplete());
}

// --- Rigged skeletons: bones posed by the clips' timelines ---

namespace {

// Rotations are kept in degrees, while std::cos and std::sin take radians.
constexpr float DEG = 3.14159265f / 180.0f;

// A root, an upper arm one unit above it and a hand one unit along the
// arm; "wave" turns the arm from 0 to 90 degrees over a second (linear),
// "up" holds it at 90, "down" at 0, "grow" scales and moves the hand and
// fades the skeleton, stepped.
SkeletonData MakeArm() {
  // Each bone gives name, parent index, x, y, rotation and the two scales, relative to its parent;
  // -1 marks the root. In the setup pose the hand lies at (0, 1) + (1, 0) = (1, 1).
  std::vector<RigBone> bones = {{"root", -1, 0, 0, 0, 1, 1}, {"arm", 0, 0, 1, 0, 1, 1}, {"hand", 1, 1, 0, 0, 1, 1}};
  // A slot names the bone it hangs on by index and the part it shows without a skin. The skin
  // below refers to slots by name, and its empty part for "hand" is a value of its own, not an
  // omission.
  std::vector<RigSlot> slots = {{"arm", 1, "sleeve"}, {"hand", 2, "glove"}, {"hat", 0, "cap"}};
  std::vector<RigSkin> skins = {{"festive", {{"hat", "crown"}, {"hand", ""}}}};
  SkeletonClip wave{"wave", 1.0f, {}, {{RigTimeline::Kind::Rotate, 1, RigCurve::Linear, {{0, 0, 0}, {1, 90, 0}}}}};
  SkeletonClip up{"up", 0.0f, {}, {{RigTimeline::Kind::Rotate, 1, RigCurve::Linear, {{0, 90, 0}}}}};
  SkeletonClip down{"down", 0.0f, {}, {{RigTimeline::Kind::Rotate, 1, RigCurve::Linear, {{0, 0, 0}}}}};
  // A key is a time and two values. Scale and move use both, for x and y; the fade takes its alpha
  // from the first and has bone -1, as it concerns the whole skeleton.
  SkeletonClip grow{"grow", 1.0f, {},
                    {{RigTimeline::Kind::Scale, 2, RigCurve::Stepped, {{0, 1, 1}, {0.5f, 2, 3}}},
                     {RigTimeline::Kind::Move, 2, RigCurve::Stepped, {{0, 0, 0}, {0.5f, 0.5f, -0.25f}}},
                     {RigTimeline::Kind::Fade, -1, RigCurve::Stepped, {{0, 1, 0}, {0.5f, 0.25f, 0}}}}};
  SkeletonData data("arm", std::move(bones), std::move(slots), std::move(skins), {wave, up, down, grow});
  return data;
}

// Where a bone's origin lies in the skeleton.
void Origin(const SkeletonAnimation& a, size_t bone, float& x, float& y) { a.Pose().world[bone].Map(0, 0, x, y); }

}  // namespace

TEST(SkeletalRig, AClipTurnsABoneAndItsChildrenFollow) {
  SkeletonData data = MakeArm();
  SkeletonAnimation a(data);
  a.UpdatePose();
  float x = 0, y = 0;
  Origin(a, 2, x, y);
  EXPECT_NEAR(x, 1.0f, 1e-5f);
  EXPECT_NEAR(y, 1.0f, 1e-5f) << "the setup pose: the hand one along, one up";
  for (float t : {0.25f, 0.5f, 1.0f}) {
    SCOPED_TRACE(t);
    // Setting the clip again starts it from 0, so each Tick(t) lands on time t and the steps do
    // not add up. At 0.5 the arm stands at 45 degrees and the hand at about (0.707, 1.707).
    // Without looping, 1.0 holds the last key instead of wrapping to the first.
    a.state.SetAnimation(0, "wave", false);
    a.Tick(t);
    // The arm turned 90 t degrees about its own origin (0, 1).
    const float turn = 90.0f * t * DEG;
    Origin(a, 2, x, y);
    EXPECT_NEAR(x, std::cos(turn), 1e-4f);
    EXPECT_NEAR(y, 1.0f + std::sin(turn), 1e-4f);
    Origin(a, 1, x, y);
    EXPECT_NEAR(x, 0.0f, 1e-5f);
    EXPECT_NEAR(y, 1.0f, 1e-5f) << "a bone turns about its own origin";
  }
}

TEST(SkeletalRig, TheNextClipBlendsInOverTheMix) {
  SkeletonData data = MakeArm();
  // The mix comes from the data here, not from the state's defaultMix as in the mixing test above.
  data.mix = 0.2f;
  SkeletonAnimation a(data);
  a.state.SetAnimation(0, "up", true);
  a.Tick(0.5f);
  EXPECT_NEAR(a.Pose().local[1].rotation, 90.0f, 1e-4f);
  a.state.SetAnimation(0, "down", true);
  // A quarter, a half, all of the mix: the turn goes from 90 to 0 by it.
  for (auto [step, want] : {std::pair{0.05f, 67.5f}, {0.05f, 45.0f}, {0.1f, 0.0f}, {0.3f, 0.0f}}) {
    // "up" and "down" each hold a single key, so the mix alone moves the arm: 0.05 of 0.2 leaves
    // 90 * 0.75 = 67.5. The last step goes past the mix and must stay at 0.
    a.Tick(step);
    EXPECT_NEAR(a.Pose().local[1].rotation, want, 1e-3f);
  }
}

TEST(SkeletalRig, SteppedKeysScaleMoveAndFade) {
  SkeletonData data = MakeArm();
  SkeletonAnimation a(data);
  a.state.SetAnimation(0, "grow", true);
  a.Tick(0.4f);
  EXPECT_FLOAT_EQ(a.Pose().local[2].scaleX, 1.0f) << "a stepped key holds until the next";
  EXPECT_FLOAT_EQ(a.Pose().alpha, 1.0f);
  // 0.4 + 0.2 = 0.6 is past the second keys at 0.5, so all three timelines jump together.
  a.Tick(0.2f);
  EXPECT_FLOAT_EQ(a.Pose().local[2].scaleX, 2.0f);
  EXPECT_FLOAT_EQ(a.Pose().local[2].scaleY, 3.0f);
  EXPECT_FLOAT_EQ(a.Pose().local[2].x, 1.5f) << "a move adds to the setup place";
  EXPECT_FLOAT_EQ(a.Pose().local[2].y, -0.25f);
  EXPECT_FLOAT_EQ(a.Pose().alpha, 0.25f);
  // The hand's unit x runs 2 along the arm now.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Subtracting the mapped origin removes the hand's place and leaves only the scaled x axis; the
  // arm is neither turned nor scaled here.
  a.Pose().world[2].Map(0, 0, x0, y0);
  a.Pose().world[2].Map(1, 0, x1, y1);
  EXPECT_NEAR(x1 - x0, 2.0f, 1e-5f);
}

TEST(SkeletalRig, ASkinChangesAndHidesPartsAndAnUnknownOneShowsTheDefaults) {
  SkeletonData data = MakeArm();
  SkeletonAnimation a(data);
  EXPECT_EQ(a.SlotPart(0), "sleeve");
  EXPECT_EQ(a.SlotPart(2), "cap");
  a.SetSkin("festive");
  EXPECT_EQ(a.SkinName(), "festive");
  EXPECT_EQ(a.SlotPart(0), "sleeve") << "a slot the skin leaves keeps its part";
  EXPECT_EQ(a.SlotPart(1), "") << "an empty part hides the slot";
  EXPECT_EQ(a.SlotPart(2), "crown");
  // An unknown skin replaces "festive" rather than leaving it on, so the hidden glove shows again.
  a.SetSkin("nothing-like-it");
  EXPECT_EQ(a.SlotPart(1), "glove");
  EXPECT_EQ(a.SlotPart(2), "cap");
  EXPECT_EQ(a.SlotPart(99), "") << "a slot it lacks shows nothing";
}
