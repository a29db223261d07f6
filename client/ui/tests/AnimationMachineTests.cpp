/*
 * Feeds the animation machine hand-picked time steps and compares the calls its tracks make,
 * recorded as strings, with expected lists; the later tests check the UI presets, the curves, the
 * gradient and the seeded random source directly. A Machine bundles the animation machine, one
 * recording preset shared by the tracks it adds, a bare target element and a list of the tags
 * reported as finished. A test adds its states, plays one, then steps time. The call list keeps
 * growing, so a test clears it before the step it wants to measure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/AnimationPresets.h"
#include "platform/engine/Curves.h"

using namespace Client::UI;
using Platform::Engine::AnimationCurve;
using Platform::Engine::Gradient;

namespace {

// Records every call a preset gets: "start i", "n i v", "stop i".
struct Recorder final : AnimationMachinePreset {
  // One list for all tracks that share the recorder; the track index inside each string tells them
  // apart, and the order across tracks is kept.
  std::vector<std::string> calls;
  void Process(AnimationMachine::Binding&, float n, int32_t, int32_t i) override {
    char buf[48];
    // Three decimals hide float rounding, so whole strings can be compared. A NaN would print as
    // text with "nan" in it, which the zero-length test looks for.
    std::snprintf(buf, sizeof buf, "n%d %.3f", i, static_cast<double>(n));
    calls.push_back(buf);
  }
  void OnTrackStart(AnimationMachine::Binding&, int32_t, int32_t i) override {
    calls.push_back("start" + std::to_string(i));
  }
  void OnTrackStop(AnimationMachine::Binding&, int32_t, int32_t i) override {
    calls.push_back("stop" + std::to_string(i));
  }
};

// Tracks point at rec, bindings at target, and the finish listener captures this, so a Machine has
// to stay where it was built and must not be copied or moved.
struct Machine {
  AnimationMachine m;
  Recorder rec;
  UIElement target{"t"};
  std::vector<int32_t> finished;
  Machine() {
    m.OnStateFinished.Add([this](int32_t tag) { finished.push_back(tag); });
  }
  // Adds one track and one binding per window, at matching indices. Use the returned reference
  // before the next Add, which may move the stored states.
  AnimationMachine::State& Add(int32_t tag, float duration, std::vector<Vec2> windows) {
    AnimationMachine::State s;
    s.stateTag = tag;
    s.duration = duration;
    for (Vec2 w : windows) {
      AnimationMachine::Track t;
      t.preset = &rec;
      t.duration = w;
      s.tracks.push_back(t);
      AnimationMachine::Binding b;
      b.Set(&target, AnimationMachine::Binding::Type::RectTransform);
      s.bindings.push_back(b);
    }
    m.states.push_back(std::move(s));
    return m.states.back();
  }
  // Passes the same step for both arguments, so the results don't depend on which of the two the
  // machine reads.
  void Step(float dt) { m.Advance(dt, dt); }
};

}  // namespace

TEST(AnimationMachine, TrackWindowsAndTrackTimes) {
  struct Case {
    Vec2 window;
    float speed;
    bool inverse;
    float t;
    const char* expected;  // the last call at time t, "" for none
  };
  // A window whose end lies past 1 wraps into the state's beginning: 0.8..1.3 is 0.5 long, so time
  // 0.9 gives 0.1 / 0.5 = 0.2, and time 0.1 counts as 1.1, giving 0.3 / 0.5 = 0.6. The inverse
  // state at 0.25 samples 1 - 0.25 = 0.75. A window of no length samples 1 when time reaches it.
  const Case cases[] = {
      {{0.8f, 1.3f}, 1.0f, false, 0.9f, "n0 0.200"}, {{0.8f, 1.3f}, 1.0f, false, 0.1f, "n0 0.600"},
      {{0.8f, 1.3f}, 1.0f, false, 0.5f, "n0 1.000"},  // the closing frame         {{0.0f, 1.0f}, 2.0f, false, 0.75f, "n0 0.500"},
      {{0.0f, 1.0f}, 1.0f, true, 0.25f, "n0 0.750"}, {{0.5f, 0.5f}, 1.0f, false, 0.5f, "n0 1.000"},
      {{0.2f, 0.6f}, 1.0f, false, 0.4f, "n0 0.500"},
  };
  for (const Case& c : cases) {
    Machine mc;
    AnimationMachine::State& s = mc.Add(10, 1.0f, {c.window});
    s.bindings[0].speed = c.speed;
    s.inverse = c.inverse;
    mc.m.PlayByTag(10);
    // PlayByTag already samples the state at 0; without this clear, a step that makes no sample
    // would be judged by that earlier one.
    mc.rec.calls.clear();
    mc.Step(c.t);
    std::string last;
    for (const auto& call : mc.rec.calls) {
      // A closing track gets its stop after its last sample, so the plain last entry would not do.
      if (call[0] == 'n') last = call;
    }
    EXPECT_EQ(last, c.expected) << c.window.x << ".." << c.window.y << " at " << c.t;
  }
}

TEST(AnimationMachine, ReplacingAStateEndsItAtOneFirst) {
  Machine mc;
  mc.Add(11, 1.0f, {{0.0f, 1.0f}});
  mc.Add(10, 1.0f, {{0.5f, 1.0f}});
  mc.m.PlayByTag(11);
  mc.Step(0.3f);
  mc.rec.calls.clear();
  mc.m.PlayByTag(10);
  // 11 sampled at 1 and stopped, then 10 sampled at 0 (its track not open).
  EXPECT_EQ(mc.rec.calls, (std::vector<std::string>{"n0 1.000", "stop0", "n0 0.000"}));
  // The replaced state is reported as finished although its time had only reached 0.3.
  EXPECT_EQ(mc.finished, (std::vector<int32_t>{11}));
  EXPECT_EQ(mc.m.CurrentState()->stateTag, 10);
}

TEST(AnimationMachine, StopPutsTracksBackAtTheirStart) {
  Machine mc;
  mc.Add(10, 1.0f, {{0.0f, 1.0f}, {0.5f, 1.0f}});
  mc.m.PlayByTag(10);
  mc.Step(0.2f);
  mc.rec.calls.clear();
  mc.m.Stop();
  // Track 0 is running at 0.2 and so gets a stop. Track 1 opens at 0.5 and was never started: it
  // is sampled at 0 without a start or a stop.
  EXPECT_EQ(mc.rec.calls, (std::vector<std::string>{"n0 0.000", "n1 0.000", "stop0"}));
  EXPECT_EQ(mc.finished, (std::vector<int32_t>{10}));
  EXPECT_FALSE(mc.m.enabled());
  EXPECT_EQ(mc.m.CurrentState(), nullptr);
  // A track at 0 that was not running opens and closes in the same stop.
  Machine other;
  other.Add(10, 1.0f, {{0.0f, 0.1f}});
  other.m.PlayByTag(10);
  other.Step(0.5f);
  other.rec.calls.clear();
  other.m.Stop();
  EXPECT_EQ(other.rec.calls, (std::vector<std::string>{"start0", "n0 0.000", "stop0"}));
}

TEST(AnimationMachine, LoopKeepsTheOvershootAndReportsEachTurn) {
  Machine mc;
  mc.Add(10, 1.0f, {{0.0f, 1.0f}}).loop = true;
  mc.m.PlayByTag(10);
  mc.Step(1.25f);
  // 1.25 on a length of 1 is one full turn with 0.25 left over, hence one report and a time of
  // 0.25 instead of a restart at 0.
  EXPECT_NEAR(mc.m.CurrentTime(), 0.25f, 1e-5f);
  EXPECT_EQ(mc.finished, (std::vector<int32_t>{10}));
  EXPECT_TRUE(mc.m.enabled());
}

TEST(AnimationMachine, ZeroLengthStatesAndTracksEndAtOnce) {
  Machine mc;
  mc.Add(10, 0.0f, {{0.0f, 1.0f}, {0.3f, 0.3f}});
  mc.Add(20, 0.0f, {{0.0f, 1.0f}}).loop = true;
  mc.m.PlayByTag(10);
  mc.Step(0.016f);
  EXPECT_EQ(mc.finished, (std::vector<int32_t>{10}));
  EXPECT_EQ(mc.m.CurrentState(), nullptr);
  // A division by the zero length of the state or of the 0.3..0.3 window would show up here as
  // NaN.
  for (const auto& call : mc.rec.calls) EXPECT_EQ(call.find("nan"), std::string::npos) << call;
  // A looping state of no length ends instead of spinning forever.
  mc.m.PlayByTag(20);
  mc.Step(0.016f);
  EXPECT_EQ(mc.finished, (std::vector<int32_t>{10, 20}));
}

TEST(AnimationMachine, DelayHoldsTimeButSamplesTheStartAtOnce) {
  Machine mc;
  mc.Add(10, 1.0f, {{0.0f, 1.0f}});
  mc.m.PlayByTag(10, 0.5f);
  EXPECT_EQ(mc.rec.calls, (std::vector<std::string>{"start0", "n0 0.000"}));
  mc.Step(0.4f);
  EXPECT_EQ(mc.m.CurrentTime(), 0.0f);
  mc.Step(0.2f);
  // The steps add up to 0.6, past the delay of 0.5, yet time is still 0: the step that uses up the
  // delay does not hand its remaining 0.1 to the state.
  EXPECT_EQ(mc.m.CurrentTime(), 0.0f);
  mc.Step(0.5f);
  EXPECT_NEAR(mc.m.CurrentTime(), 0.5f, 1e-6f);
}

TEST(AnimationMachine, TransitionsChecksAndUnknownTags) {
  Machine mc;
  // The transition is an index into the states, not a tag: 1 is the second state added, tag 45.
  mc.Add(10, 1.0f, {{0.0f, 1.0f}}).onFinishTransition = 1;
  mc.Add(45, 1.0f, {{0.0f, 1.0f}});
  mc.Add(0, 1.0f, {});
  // Tag 0 is not found even though a state carrying it has just been added.
  EXPECT_FALSE(mc.m.HasState(0));
  EXPECT_TRUE(mc.m.HasState(45));
  mc.m.PlayByTag(99);
  EXPECT_EQ(mc.m.CurrentState(), nullptr);
  mc.m.PlayByTag(10);
  mc.Step(1.0f);
  EXPECT_EQ(mc.m.CurrentState()->stateTag, 45);
  // The checked play leaves the running state 45 alone, so nothing new is reported; the plain play
  // below ends and restarts it, which adds 45 to the list.
  mc.m.PlayByTagWithCheck(45);
  EXPECT_EQ(mc.finished, (std::vector<int32_t>{10}));
  mc.m.PlayByTag(45);
  EXPECT_EQ(mc.finished, (std::vector<int32_t>{10, 45}));
  // Only three states exist, so index 7 is ignored and the current state goes on.
  mc.m.PlayByIndex(7);
  EXPECT_EQ(mc.m.CurrentState()->stateTag, 45);
  mc.m.Pause();
  mc.Step(0.5f);
  EXPECT_EQ(mc.m.CurrentTime(), 0.0f);
  mc.m.Resume();
  mc.Step(0.5f);
  EXPECT_NEAR(mc.m.CurrentTime(), 0.5f, 1e-6f);
}

TEST(AnimationMachine, TrackDurationSetters) {
  AnimationMachine::Track t;
  t.SetDurationY(1.5f);
  EXPECT_FLOAT_EQ(t.duration.y, 1.0f);  // at most start + 1
  t.SetDurationX(0.3f);
  EXPECT_FLOAT_EQ(t.DurationX(), 0.3f);
  t.SetDurationX(1.4f);
  EXPECT_FLOAT_EQ(t.DurationX(), 1.0f);
  t.duration = Vec2{0.4f, 0.8f};
  t.SetDurationY(0.2f);
  EXPECT_FLOAT_EQ(t.duration.y, 0.4f);
  t.SetDurationY(-1.0f);
  EXPECT_FLOAT_EQ(t.duration.y, 0.4f);
  t.duration = Vec2{0.8f, 1.3f};
  EXPECT_FLOAT_EQ(t.DurationY(), 0.3f);
}

TEST(AnimationPresets, UIPresetMovesScalesAndFades) {
  UIElement e("e");
  AnimationMachine::Binding b;
  b.Set(&e, AnimationMachine::Binding::Type::Graphic);
  e.color = Color{10, 20, 30, 255};
  AnimationPresetUI p;
  p.animatePosition = true;
  p.positionCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  p.delta = Vec2{100.0f, -50.0f};
  p.animateScale = true;
  p.scaleCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 2.0f);
  p.scale = Vec2{1.0f, 0.5f};
  p.animateColor = true;
  p.colorType = AnimationPresetUI::Type::alpha;
  p.gradient = Gradient({}, {{255, 0.0f}, {0, 1.0f}});
  // At 0.5 the position curve gives 0.5 and the delta halves to 50, -25. The scale curve runs from
  // 0 to 2 and gives 1, leaving the scale at 1, 0.5. Alpha is 127.5, rounded to 128, while red,
  // green and blue stay as they were because the colour type is alpha.
  p.Process(b, 0.5f, 1, 0);
  EXPECT_FLOAT_EQ(e.anchoredPosition.x, 50.0f);
  EXPECT_FLOAT_EQ(e.anchoredPosition.y, -25.0f);
  EXPECT_FLOAT_EQ(e.localScale.x, 1.0f);
  EXPECT_FLOAT_EQ(e.localScale.y, 0.5f);
  EXPECT_EQ(e.color, (Color{10, 20, 30, 128}));
  // A canvas-group binding takes the alpha as the group's.
  AnimationMachine::Binding g;
  g.Set(&e, AnimationMachine::Binding::Type::CanvasGroup);
  p.Process(g, 1.0f, 1, 0);
  EXPECT_EQ(e.canvasGroup.alpha, 0.0f);
}

TEST(AnimationPresets, SetActiveShowsForItsWindow) {
  Machine mc;
  AnimationPresetSetActive active;
  mc.Add(10, 1.0f, {{0.5f, 1.0f}}).tracks[0].preset = &active;
  mc.m.PlayByTag(10);
  EXPECT_FALSE(mc.target.activeSelf);
  mc.Step(0.6f);
  EXPECT_TRUE(mc.target.activeSelf);
  // The total of 1.2 passes the state's end, so the track closes and hides its target again.
  mc.Step(0.6f);
  EXPECT_FALSE(mc.target.activeSelf);
}

TEST(Curves, HermiteLinearAndClampedEnds) {
  const AnimationCurve line = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
  EXPECT_FLOAT_EQ(line.Evaluate(1.0f), 2.0f);
  EXPECT_FLOAT_EQ(line.Evaluate(-3.0f), 0.0f);
  EXPECT_FLOAT_EQ(line.Evaluate(9.0f), 4.0f);
  // Flat tangents give the smoothstep shape.
  const AnimationCurve ease({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
  // Smoothstep is 3t^2 - 2t^3: at 0.25 that is 0.1875 - 0.03125 = 0.15625, where a straight line
  // would give 0.25.
  EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
  EXPECT_EQ(AnimationCurve().Evaluate(0.3f), 0.0f);
  const Gradient g({{Color{0, 0, 0, 255}, 0.0f}, {Color{200, 100, 50, 255}, 1.0f}}, {});
  EXPECT_EQ(g.Evaluate(0.5f), (Color{100, 50, 25, 255}));
  // A NaN time falls back to the first key's colour.
  EXPECT_EQ(g.Evaluate(std::nanf("")), (Color{0, 0, 0, 255}));
}

TEST(Curves, SeededRandomRepeatsAndRestores) {
  using Platform::Engine::Random;
  Random::InitState(42);
  const float a = Random::value();
  // Saved between the two draws, so restoring it must repeat b and not a.
  const auto saved = Random::GetState();
  const float b = Random::Range(0.0f, 10.0f);
  Random::InitState(42);
  EXPECT_EQ(Random::value(), a);
  Random::SetState(saved);
  EXPECT_EQ(Random::Range(0.0f, 10.0f), b);
  for (int i = 0; i < 100; ++i) {
    const int32_t r = Random::Range(3, 7);
    EXPECT_GE(r, 3);
    EXPECT_LT(r, 7);
  }
  // An empty integer range returns its lower bound; otherwise the upper bound is excluded, as the
  // loop above checks.
  EXPECT_EQ(Random::Range(5, 5), 5);
}
