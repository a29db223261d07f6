// Unit parameters with stacked modifiers, the RPG parameter holders and the
// damage modifier data.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/units/DamageModifyData.h"
#include "battle/trusted/units/RpgParamHolders.h"
#include "battle/trusted/units/UnitParameter.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

ImpactId Id(int32_t v) { return ImpactId(v); }

// Records every value the setter receives.
template <class T>
struct Recorder {
  // Repeats are kept, so comparing this list checks how often the setter was called as well as
  // what it was given.
  std::vector<T> Calls;
  // The delegate captures this recorder by address, so the recorder must outlive the parameter and
  // stay where it is. The tests declare it before the parameter, which makes it the later one to
  // be destroyed.
  typename UnitParameter<T>::SetValueDelegate Setter() {
    return [this](const T& v) { Calls.push_back(v); };
  }
};

// Compares the whole text of each captured message, so other log lines do not disturb the count.
int32_t CountNotEmpty(const Testing::LogCapture& log) {
  int32_t n = 0;
  for (const std::string& t : log.Texts()) n += t == "Params container not empty" ? 1 : 0;
  return n;
}

// The winner is the front entry. FirstUse puts a new entry in front, so the winners run 1, 2, 3;
// LastUse puts it at the back, so 1 stays the winner; SingleValue throws out the held entry before
// taking the new one.
TEST(UnitParameterTests, PushOrderByMode) {
  // Each row pushes 1, 2, 3 under ids 1, 2, 3, then removes id 2 and then
  // id `removeThen`, reading the winner after each step.
  struct Case {
    ParamUseMode Mode;
    std::vector<int32_t> AfterPushes;  // winner after each push
    int32_t Count;                     // entries after the pushes
    int32_t AfterRemove3;              // winner once id 3 is removed
  };
  // Once id 3 goes, FirstUse falls back to 2 and LastUse still has 1. SingleValue has nothing
  // left, because pushing 3 had already dropped 2, so it shows the default of -1.
  const Case cases[] = {
      {ParamUseMode::FirstUse, {1, 2, 3}, 3, 2},
      {ParamUseMode::LastUse, {1, 1, 1}, 3, 1},
      {ParamUseMode::SingleValue, {1, 2, 3}, 1, -1},
  };
  for (const Case& c : cases) {
    Recorder<int32_t> rec;
    // The default of -1 is none of the pushed values, so falling back to it cannot be mistaken for
    // an entry. The closing false means no setter call at construction; the NaN test below passes
    // true and gets one.
    UnitParameter<int32_t> p(rec.Setter(), -1, c.Mode, false);
    std::vector<int32_t> removed;
    p.SubscribeOnRemoving([&](ImpactId id) { removed.push_back(id.SerializeTo()); });
    std::vector<int32_t> winners;
    for (int32_t i = 1; i <= 3; ++i) {
      p.Push(Id(i), i);
      winners.push_back(p.ActiveValue());
    }
    EXPECT_EQ(winners, c.AfterPushes) << int(c.Mode);
    EXPECT_EQ(p.Count(), c.Count) << int(c.Mode);
    p.Remove(Id(3));
    EXPECT_EQ(p.ActiveValue(), c.AfterRemove3) << int(c.Mode);
    if (c.Mode == ParamUseMode::SingleValue) {
      // The replaced entries and the removed one are reported in order.
      EXPECT_EQ(removed, (std::vector<int32_t>{1, 2, 3}));
      EXPECT_EQ(p.ActiveImpactId, ImpactId::Invalid);
    } else {
      EXPECT_EQ(removed, (std::vector<int32_t>{3}));
    }
    // Clear logs a message when entries are still held, so they are taken out first. In
    // SingleValue mode both ids are long gone, and removing an unknown id does nothing.
    p.Remove(Id(1));
    p.Remove(Id(2));
    p.Clear();
  }
}

// The setter runs when the winning entry changes, even if the value stays the same, and when an
// update is forced. Steps that touch no held entry, or an unforced update without a change, leave
// it alone; the six recorded calls below prove both sides.
TEST(UnitParameterTests, SetterCallsFollowWinnerAndValue) {
  Recorder<bool> rec;
  UnitParameter<bool> flag(rec.Setter());
  flag.Push(Id(1), true);  // false -> true
  flag.Push(Id(2), true);  // same value, new winner: called again
  flag.Suppress(Id(7), true);  // no entry: nothing
  flag.Remove(Id(7));
  flag.Suppress(Id(2), true);  // winner back to 1
  flag.Suppress(Id(1), true);  // every entry suppressed: default
  // Suppressed entries still count as held: the active value is the default here, yet the list is
  // not empty.
  EXPECT_TRUE(flag.HasValues());
  flag.Suppress(Id(1), false);
  flag.UpdateValue(false);  // unchanged: nothing
  flag.UpdateValue(true);   // forced: called
  EXPECT_EQ(rec.Calls, (std::vector<bool>{true, true, true, false, true, true}));
  // Id 2 is still suppressed, so taking out id 1 leaves no active entry and the setter gets the
  // default false. Id 2 keeps the list non-empty until it is removed as well.
  flag.Remove(Id(1));
  flag.Remove(Id(2));
  EXPECT_EQ(rec.Calls.back(), false);
  EXPECT_FALSE(flag.HasValues());
}

// By the float rules NaN differs from itself, so a plain comparison would report a change on each
// update while the sum is NaN. The parameter has to treat two NaNs as equal to stay quiet.
TEST(UnitParameterTests, NaNEqualsNaNAndEvaluatorGivesZeroWithoutEntries) {
  Recorder<float> rec;
  // The closing true asks for a setter call at construction, which is the first recorded value.
  // The default of 5 is passed to show that it is not used for it.
  UnitParamEvaluator<float> sum(rec.Setter(), &RpgParamHelper::SumValue, 5.0f, ParamUseMode::FirstUse, true);
  // The evaluator's value without entries is zero, not the default.
  ASSERT_EQ(rec.Calls.size(), 1u);
  EXPECT_EQ(rec.Calls[0], 0.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  sum.Push(Id(1), nan);
  sum.Push(Id(2), 1.0f);  // NaN + 1 is NaN again: no call
  ASSERT_EQ(rec.Calls.size(), 2u);
  EXPECT_TRUE(std::isnan(rec.Calls[1]));
  // The sum is folded again from what is left, so it recovers from NaN to 1. Subtracting the
  // removed entry would have left it at NaN.
  sum.Remove(Id(1));
  ASSERT_EQ(rec.Calls.size(), 3u);
  EXPECT_EQ(rec.Calls[2], 1.0f);
  // The evaluator kind never names a winner.
  EXPECT_EQ(sum.ActiveImpactId, ImpactId::Invalid);
  sum.Remove(Id(2));

  Recorder<Time> times;
  // The fold keeps the later of two times. Adding 3000 and 5000 and removing them again gives the
  // calls 3000, 5000, 3000 and, with no entries left, 0.
  UnitParamEvaluator<Time> latest(
      times.Setter(), [](const Time& a, const Time& b) { return b < a ? a : b; }, ParamUseMode::FirstUse);
  latest.Push(Id(1), Time::FromMiliseconds(3000));
  latest.Push(Id(2), Time::FromMiliseconds(5000));
  latest.Remove(Id(2));
  latest.Remove(Id(1));
  ASSERT_EQ(times.Calls.size(), 4u);
  EXPECT_EQ(times.Calls[1].MilliSeconds(), 5000);
  EXPECT_EQ(times.Calls[2].MilliSeconds(), 3000);
  EXPECT_EQ(times.Calls[3].MilliSeconds(), 0);
}

// In Custom mode the setter gets the default as a bare signal that the list changed, and the owner
// has to work out the value itself. Two pushes, one suppression and one removal make four calls of
// 42.
TEST(UnitParameterTests, CustomModeSignalsDefaultAndSameIdTwice) {
  Recorder<int32_t> rec;
  UnitParameter<int32_t> p(rec.Setter(), 42, ParamUseMode::Custom, false);
  int32_t removals = 0;
  p.SubscribeOnRemoving([&](ImpactId) { ++removals; });
  p.Push(Id(1), 5);
  // Pushing an id again adds a second entry instead of replacing the first. The single Remove
  // below takes out both: the removal handler runs twice, the setter once.
  p.Push(Id(1), 6);
  p.Suppress(Id(1), true);
  p.Remove(Id(1));
  EXPECT_EQ(rec.Calls, (std::vector<int32_t>{42, 42, 42, 42}));
  EXPECT_EQ(removals, 2);
  EXPECT_EQ(p.ActiveValue(), 0);  // Custom never stores a value
}

TEST(UnitParameterTests, RawWalkModifiesInPlaceAndClearLogsOnce) {
  Testing::LogCapture log;
  UnitParameter<float> list;  // no setter: a plain list
  list.Push(Id(1), 1.0f);
  list.Push(Id(2), 2.0f);
  list.Push(Id(3), 3.0f);
  list.Suppress(Id(2), true);
  std::vector<int32_t> ids;
  // The walk skips suppressed entries and hands out references into the list, so Modify changes
  // the held values. Newest first, 3 becomes 30 and 1 becomes 10, while the suppressed 2 is passed
  // over.
  for (IImpactValue<float>& e : list.ActiveValuesRaw()) {
    ids.push_back(e.Id().SerializeTo());
    e.Modify(e.Value() * 10.0f);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 1}));
  std::vector<float> values;
  for (float v : list.ActiveValues()) values.push_back(v);
  EXPECT_EQ(values, (std::vector<float>{30.0f, 10.0f}));
  EXPECT_EQ(list.ActiveValue(), 0.0f);  // without a setter nothing evaluates
  list.Clear();
  EXPECT_FALSE(list.HasValues());
  // The list is already empty here, so this second Clear logs nothing and the count below stays at
  // one.
  list.Clear();
  EXPECT_EQ(CountNotEmpty(log), 1);
}

TEST(UnitParameterTests, EntriesLiveInTheParameterAndKeepTheirOrder) {
  // Pushes, removals and suppressions move the held entries in place: each
  // mode's order survives removals from the middle, and a replaced single
  // value tells its removal handler once.
  struct Case {
    ParamUseMode mode;
    std::vector<int32_t> pushes;
    int32_t removed;
    std::vector<int32_t> order;
  };
  // In the first two rows an entry goes from the middle, which would show a removal that fills the
  // gap with the last entry. The third row removes an id that was not pushed, so the held entry
  // must stay.
  const Case cases[] = {
      {ParamUseMode::FirstUse, {1, 2, 3, 4}, 2, {4, 3, 1}},
      {ParamUseMode::LastUse, {1, 2, 3, 4}, 3, {1, 2, 4}},
      {ParamUseMode::SingleValue, {1, 2, 3}, 9, {3}},
  };
  for (const Case& c : cases) {
    UnitParameter<int32_t> p({}, c.mode);
    std::vector<int32_t> removals;
    p.SubscribeOnRemoving([&removals](ImpactId id) { removals.push_back(id.SerializeTo()); });
    // Tying the value to the id lets the walk below notice an entry whose id and value were moved
    // apart.
    for (int32_t v : c.pushes) p.Push(Id(v), v * 10);
    p.Remove(Id(c.removed));
    std::vector<int32_t> order;
    for (const ImpactValue<int32_t>& e : p.ValuesRaw()) {
      order.push_back(e.Id().SerializeTo());
      EXPECT_EQ(e.Value(), e.Id().SerializeTo() * 10);
    }
    EXPECT_EQ(order, c.order) << int32_t(c.mode);
    // Pushing 2 reports 1 and pushing 3 reports 2; removing the unknown id 9 reports nothing. The
    // other modes report just the id that was removed.
    if (c.mode == ParamUseMode::SingleValue) {
      EXPECT_EQ(removals, (std::vector<int32_t>{1, 2}));
    } else {
      EXPECT_EQ(removals, (std::vector<int32_t>{c.removed}));
    }
    p.Clear();
  }
}

// The flat kinds (a flag, a till-time, a running sum) against the general
// kinds they stand for: the same scripted pushes, removals, suppressions,
// in-place changes and updates must give the same setter calls, winner and
// walk, whatever the order of ids.
struct SumOwner {
  std::vector<float> Calls;
  // The running sum calls this on its owner directly, so an owner type needs a method of this name
  // taking the new sum.
  void ParameterChanged(float v) { Calls.push_back(v); }
};

// One step of a script: what it does and with which id and value index.
struct Step {
  // Lift undoes a suppression. Update and Force both call UpdateValue, without and with the forced
  // setter call. Modify rewrites the held entries in place and then updates.
  enum Kind { Push, Remove, Suppress, Lift, Update, Force, Modify } kind;
  int32_t id;
  // An index that the test turns into a flag, a time or a float, so one script can drive
  // parameters of different types. For Modify it is the index of the first entry, and later
  // entries count up from it.
  int32_t value;
};

// A fixed pseudo-random script: ids mostly rising, some pushed again or
// lower, removals of held and unknown ids.
std::vector<Step> Script(uint32_t seed, int32_t length) {
  std::vector<Step> steps;
  uint32_t x = seed;
  int32_t next = 1;
  // A linear congruential generator on unsigned arithmetic, which wraps without undefined
  // behaviour. The low eight bits are shifted out because they repeat after short periods. The
  // result lies in 0 to n - 1, so n must not be zero.
  auto draw = [&x](uint32_t n) {
    x = x * 1664525u + 1013904223u;
    return int32_t((x >> 8) % n);
  };
  for (int32_t i = 0; i < length; ++i) {
    const int32_t r = draw(100);
    // Some id handed out earlier, from 1 to next - 1, whether or not it is still held. Before the
    // first new id there is none to pick, and the test on next keeps draw from dividing by zero.
    const int32_t old = next > 1 ? 1 + draw(uint32_t(next - 1)) : 1;
    // Out of a hundred steps about 40 push, 30 remove, 8 suppress, 8 lift, 5 update, 4 force and 5
    // modify. Pushes outnumber removals, and some removals miss, so the lists tend to grow.
    if (r < 40) {
      // About one push in eight reuses an earlier id. The draws stand inside braces, where C++
      // evaluates from left to right, so a seed gives the same script with any compiler; as
      // function arguments their order would be open.
      steps.push_back({Step::Push, draw(8) == 0 ? old : next++, draw(6)});
    } else if (r < 70) {
      // About one removal in ten names next + 5, an id not handed out yet, to check that a miss
      // changes nothing.
      steps.push_back({Step::Remove, draw(10) == 0 ? next + 5 : old, 0});
    } else if (r < 78) {
      steps.push_back({Step::Suppress, old, 0});
    } else if (r < 86) {
      steps.push_back({Step::Lift, old, 0});
    } else if (r < 91) {
      steps.push_back({Step::Update, 0, 0});
    } else if (r < 95) {
      steps.push_back({Step::Force, 0, 0});
    } else {
      steps.push_back({Step::Modify, 0, draw(6)});
    }
  }
  return steps;
}

// The ids come in the order in which the list holds them, so comparing two results checks both the
// content and the order.
template <class T>
std::vector<int32_t> WalkIds(const UnitParameter<T>& p) {
  std::vector<int32_t> ids;
  for (const ImpactValue<T>& e : p.ValuesRaw()) ids.push_back(e.Id().SerializeTo());
  return ids;
}

// Comparing bits tells -0 from +0, which compare equal as floats. Copying the bytes is the defined
// way to read them; a pointer cast would break the aliasing rules.
uint32_t Bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The three folds of a list read through the general interface.
std::array<uint32_t, 3> FoldBits(const FloatParameter& list) {
  return {Bits(RpgParamHelper::CalculateAdditive(list)), Bits(RpgParamHelper::CalculateMultiplicator(list)),
          Bits(RpgParamHelper::CalculateMinMaxSumm(list))};
}

// Records the folds of its list, through the holders' direct walk, at
// every change the list tells.
struct FoldOwner {
  std::vector<std::array<uint32_t, 3>> Calls;
  // The list passes itself and not a value, so the owner folds it at the moment of the change. The
  // folds stand in the same order as in FoldBits, which lets the two records be compared directly.
  void ListChanged(const UnitParameter<float>& list) {
    Calls.push_back({Bits(RpgParamHelper::CalculateAdditive(list)), Bits(RpgParamHelper::CalculateMultiplicator(list)),
                     Bits(RpgParamHelper::CalculateMinMaxSumm(list))});
  }
};

// Records the bits of every value its list hands over.
struct ValueOwner {
  std::vector<uint32_t> Calls;
  void ValueChanged(float value) { Calls.push_back(Bits(value)); }
};

// T cannot be deduced from the arguments and has to be named by the caller. A failed ASSERT leaves
// just this function, so the caller still goes on to compare the setter calls.
template <class T, class Fast, class Ref, class Value>
void RunScript(Fast& fast, Ref& ref, const std::vector<Step>& steps, Value value, const std::string& what) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& st = steps[i];
    // Both lists are driven through the common base, and both finish a step before they are
    // compared, so a failure names the first step at which they part.
    for (UnitParameter<T>* p : {static_cast<UnitParameter<T>*>(&fast), static_cast<UnitParameter<T>*>(&ref)}) {
      switch (st.kind) {
        case Step::Push:
          p->Push(Id(st.id), value(st.value));
          break;
        case Step::Remove:
          p->Remove(Id(st.id));
          break;
        case Step::Suppress:
        case Step::Lift:
          p->Suppress(Id(st.id), st.kind == Step::Suppress);
          break;
        case Step::Update:
        case Step::Force:
          p->UpdateValue(st.kind == Step::Force);
          break;
        case Step::Modify: {
          // The index starts afresh for each list, so entries at the same position get the same
          // value. It can run past the end of a caller's table on a long list, which is why the
          // callers reduce it with a remainder.
          int32_t k = st.value;
          for (ImpactValue<T>& e : p->ValuesRaw()) e.Modify(value(k++));
          p->UpdateValue(false);
          break;
        }
      }
    }
    ASSERT_EQ(WalkIds(fast), WalkIds(ref)) << what << " step " << i;
    ASSERT_EQ(fast.HasValues(), ref.HasValues()) << what << " step " << i;
    ASSERT_EQ(fast.Count(), ref.Count()) << what << " step " << i;
  }
}

TEST(UnitParameterTests, FlatKindsMatchTheGeneralKinds) {
  for (uint32_t seed : {1u, 7u, 42u, 1234u}) {
    const std::vector<Step> steps = Script(seed, 400);
    const std::string what = "seed " + std::to_string(seed);
    {
      Recorder<bool> a, b;
      UnitParamFlag fast(a.Setter());
      UnitParameter<bool> ref(b.Setter());
      // Just index 5 gives false, so about one push in six does. Winners with equal and with
      // different values both come up.
      RunScript<bool>(fast, ref, steps, [](int32_t v) { return v != 5; }, what + " flag");
      EXPECT_EQ(a.Calls, b.Calls) << what;
      EXPECT_EQ(fast.ActiveImpactId, ref.ActiveImpactId) << what;
      EXPECT_EQ(fast.ActiveValue(), ref.ActiveValue()) << what;
    }
    {
      Recorder<Time> a, b;
      UnitParamLatestTime fast(a.Setter());
      UnitParamEvaluator<Time> ref(b.Setter(), [](const Time& x, const Time& y) { return y < x ? x : y; });
      // Few distinct times, so the latest is often held twice.
      RunScript<Time>(fast, ref, steps, [](int32_t v) { return Time::FromMiliseconds(1000 * (v % 4)); },
                      what + " time");
      ASSERT_EQ(a.Calls.size(), b.Calls.size()) << what;
      for (size_t i = 0; i < a.Calls.size(); ++i) EXPECT_EQ(a.Calls[i], b.Calls[i]) << what << " call " << i;
    }
    {
      SumOwner owner;
      Recorder<float> b;
      // The sum keeps a pointer to its owner, so the owner is declared first and outlives it.
      UnitParamRunningSum<SumOwner> fast(&owner);
      // LastUse makes the reference add from the oldest entry to the newest. The order counts in
      // floats: 1e8 + 1.5 - 1e8 gives 0, because neighbouring floats near 1e8 are 8 apart, while
      // 1e8 - 1e8 + 1.5 gives 1.5.
      UnitParamEvaluator<float> ref(b.Setter(), &RpgParamHelper::SumValue, 0.0f, ParamUseMode::LastUse, false);
      // Values whose sum depends on the order of the additions.
      const float values[] = {1.0e8f, 1.5f, -0.0f, 0.1f, -1.0e8f, 3.25f};
      RunScript<float>(fast, ref, steps, [&values](int32_t v) { return values[v % 6]; }, what + " sum");
      ASSERT_EQ(owner.Calls.size(), b.Calls.size()) << what;
      for (size_t i = 0; i < owner.Calls.size(); ++i) {
        // The equality check on its own would let a sum of -0 pass for +0, so the sign is compared
        // too.
        EXPECT_EQ(std::signbit(owner.Calls[i]), std::signbit(b.Calls[i])) << what << " call " << i;
        EXPECT_EQ(owner.Calls[i], b.Calls[i]) << what << " call " << i;
      }
    }
    {
      // The holder's own list against the custom kind: the same walk, one
      // call per change, and the three folds bit for bit (the reference
      // folds through the interface's range walk).
      FoldOwner owner;
      UnitParamOwnedList<FoldOwner> fast(&owner);
      std::vector<std::array<uint32_t, 3>> refCalls;
      // The setter needs the list it belongs to, which does not exist yet when the lambda is
      // written, so it goes through this pointer. The pointer is still null during construction;
      // the closing false, which holds back the first setter call, is what keeps it from being
      // followed too early.
      const UnitParameter<float>* refList = nullptr;
      UnitParameter<float> ref([&](const float&) { refCalls.push_back(FoldBits(*refList)); }, 0.0f,
                               ParamUseMode::Custom, false);
      refList = &ref;
      const float values[] = {1.0e8f, 0.5f, -0.0f, -0.25f, -1.0e8f, 3.25f};
      RunScript<float>(fast, ref, steps, [&values](int32_t v) { return values[v % 6]; }, what + " owned");
      EXPECT_EQ(owner.Calls, refCalls) << what;
    }
    for (ParamUseMode mode : {ParamUseMode::FirstUse, ParamUseMode::LastUse, ParamUseMode::SingleValue}) {
      // The evaluator that tells its owner directly against the one with a
      // setter: the same walk and the same values handed over, bit for bit.
      ValueOwner owner;
      Recorder<float> b;
      UnitParamOwnedEvaluator<ValueOwner> fast(&owner, &RpgParamHelper::SumValue, mode);
      UnitParamEvaluator<float> ref(b.Setter(), &RpgParamHelper::SumValue, 0.0f, mode, false);
      const float values[] = {1.0e8f, 1.5f, -0.0f, 0.1f, -1.0e8f, 3.25f};
      const std::string label = what + " evaluator " + std::to_string(int32_t(mode));
      RunScript<float>(fast, ref, steps, [&values](int32_t v) { return values[v % 6]; }, label);
      std::vector<uint32_t> refBits;
      for (float v : b.Calls) refBits.push_back(Bits(v));
      EXPECT_EQ(owner.Calls, refBits) << label;
    }
  }
}

// --- holders -------------------------------------------------------------------------------

TEST(RpgParamHolderTests, Folds) {
  struct Case {
    std::vector<float> Values;
    std::vector<bool> Suppressed;
    float Additive, Multiplicator, MinMax;
  };
  // In the second row the gains add up to 1.3 and the loss multiplies by 0.5, giving 0.65, and the
  // strongest loss plus the strongest gain is -0.3. In the third row the two losses multiply to
  // 0.35, so the factor is 0.455. A suppressed entry folds like an empty list.
  const Case cases[] = {
      {{}, {}, 0.0f, 1.0f, 0.0f},
      {{0.2f, 0.1f, -0.5f}, {false, false, false}, 0.2f + 0.1f - 0.5f, (1.0f + 0.2f + 0.1f) * 0.5f, -0.5f + 0.2f},
      {{-0.3f, -0.5f, 0.1f, 0.2f}, {false, false, false, false}, -0.3f - 0.5f + 0.1f + 0.2f,
       (1.0f + 0.1f + 0.2f) * (0.7f * 0.5f), -0.5f + 0.2f},
      {{0.4f}, {true}, 0.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    UnitParameter<float> list;
    for (size_t i = 0; i < c.Values.size(); ++i) {
      list.Push(Id(int32_t(i) + 1), c.Values[i]);
      if (c.Suppressed[i]) list.Suppress(Id(int32_t(i) + 1), true);
    }
    EXPECT_FLOAT_EQ(RpgParamHelper::CalculateAdditive(list), c.Additive);
    EXPECT_FLOAT_EQ(RpgParamHelper::CalculateMultiplicator(list), c.Multiplicator);
    EXPECT_FLOAT_EQ(RpgParamHelper::CalculateMinMaxSumm(list), c.MinMax);
    for (size_t i = 0; i < c.Values.size(); ++i) list.Remove(Id(int32_t(i) + 1));
  }
}

TEST(RpgParamHolderTests, SingleAdditiveAndMultiplicative) {
  std::vector<float> out;
  // The closing true adds the sum to the base; the false further down scales the base by one plus
  // the sum.
  RpgParamHolderSingle additive([&](float v) { out.push_back(v); }, ParamUseMode::FirstUse, true);
  additive.InitBaseValue(10.0f, false);
  additive.SetValue(Id(1), 5.0f, false);
  additive.SetValue(Id(2), 7.0f, false);
  additive.Parameter().Suppress(Id(2), true);
  additive.InitBaseValue(10.0f, false);  // same base: no call
  // Id 2 is still suppressed, so this brings the value back to the base of 10. Removing id 2
  // afterwards changes nothing and makes no call, which leaves five.
  additive.Parameter().Remove(Id(1));
  additive.Parameter().Remove(Id(2));
  EXPECT_EQ(out, (std::vector<float>{10.0f, 15.0f, 22.0f, 15.0f, 10.0f}));

  out.clear();
  RpgParamHolderSingle scaled([&](float v) { out.push_back(v); }, ParamUseMode::FirstUse, false);
  scaled.InitBaseValue(200.0f, false);
  scaled.SetValue(Id(1), 50.0f, true);  // +50 % kept as 0.5
  EXPECT_EQ(out, (std::vector<float>{200.0f, 300.0f}));
  scaled.Parameter().Remove(Id(1));
  scaled.Clear();
  EXPECT_EQ(scaled.Base(), 0.0f);
  EXPECT_EQ(scaled.Value(), 0.0f);
}

TEST(RpgParamHolderTests, ComplexAndMinMaxCallOnlyOnChange) {
  std::vector<float> out;
  RpgParamHolderComplex complex([&](float v) { out.push_back(v); });
  complex.InitBaseValue(100.0f, false);
  EXPECT_EQ(out, (std::vector<float>{100.0f}));  // exactly the base
  complex.SetValue(Id(1), 20.0f, true);
  complex.SetValue(Id(2), 10.0f, true);
  complex.SetValue(Id(3), -50.0f, true);
  complex.SetValue(Id(4), 15.0f, false);
  // Gains of 20 % and 10 % add up to 1.3, the loss halves that to 0.65, and 100 x 0.65 + 15 is 80.
  // The absolute part is added after the scaling and is not scaled itself.
  EXPECT_FLOAT_EQ(out.back(), 80.0f);
  complex.Clear();  // logs, no callback
  EXPECT_EQ(complex.Value(), 0.0f);

  out.clear();
  RpgParamHolderComplex blocked([&](float v) { out.push_back(v); });
  blocked.SetValue(Id(1), -100.0f, true);  // factor 0: 0 stays 0, no call
  blocked.InitBaseValue(50.0f, false);     // 50 x 0 = 0 again: no call
  EXPECT_TRUE(out.empty());
  // The factor becomes 0 x -0.5, a negative zero. It equals the old value, so again no call is
  // made.
  blocked.SetValue(Id(2), -150.0f, true);  // still a zero factor
  blocked.InitBaseValue(60.0f, false);
  EXPECT_TRUE(out.empty());
  UnitParameterList lists;
  blocked.FillParameters(lists);
  // The holder spreads its entries over several lists, and an id is in just one of them; the
  // others ignore it. With the full reduction gone the factor is 1 - 1.5 = -0.5, and 60 x -0.5 is
  // -30.
  for (IUnitParameter* p : lists) p->Remove(Id(1));
  // Unclamped: a reduction past 100 % gives a negative factor.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0], -30.0f);
  for (IUnitParameter* p : lists) p->Remove(Id(2));

  out.clear();
  RpgParamHolderSingleMinMax speed([&](float v) { out.push_back(v); });
  speed.InitBaseValue(10.0f, false);
  speed.SetValue(Id(1), -30.0f, true);
  // Slows do not add up: the factor takes the lowest and the highest entry, here 1 - 0.5, and the
  // 30 % slow has no effect beside it. The 20 % gain below makes it 1 - 0.5 + 0.2, so 10 becomes
  // 7.
  speed.SetValue(Id(2), -50.0f, true);
  EXPECT_FLOAT_EQ(out.back(), 5.0f);  // the strongest slow alone
  speed.SetValue(Id(3), 20.0f, true);
  EXPECT_FLOAT_EQ(out.back(), 7.0f);
  for (int32_t i = 1; i <= 3; ++i) speed.Parameter().Remove(Id(i));
  EXPECT_FLOAT_EQ(out.back(), 10.0f);
}

// The complex holder keeps each list's fold between changes; its value must
// be bit for bit the fold of both lists in list order (newest first) after
// every step, whichever list or base changed. The values make the order of
// the sums matter: newest first, 1 - 1e8 + 1e8 is 0 in floats, while oldest
// first 1e8 - 1e8 + 1 is 1.
TEST(RpgParamHolderTests, ComplexValueIsTheOrderedFoldAfterEveryStep) {
  // The test's own copy of a held entry. A relative value is stored as a fraction, as the holder
  // does: 250 becomes 2.5.
  struct Entry {
    int32_t Id;
    float Value;
    bool Relative;
    bool Suppressed;
  };
  enum class Op { Push, Suppress, Lift, Remove, Base };
  struct FoldStep {
    Op What;
    int32_t Id;
    float Value;
    bool Relative;
  };
  const std::vector<FoldStep> steps = {
      {Op::Base, 0, 3.0f, false},      {Op::Push, 1, 1.0e8f, false},   {Op::Push, 2, -1.0e8f, false},
      {Op::Push, 3, 1.0f, false},   {Op::Push, 4, 250.0f, true},    {Op::Push, 5, -40.0f, true},
      {Op::Push, 6, 0.1f, true},       {Op::Suppress, 2, 0, false},    {Op::Base, 0, 7.0f, false},
      {Op::Lift, 2, 0, false},         {Op::Push, 7, -0.0f, false},    {Op::Suppress, 5, 0, false},
      {Op::Remove, 3, 0, false},       {Op::Push, 8, 1.0e-7f, true},   {Op::Remove, 1, 0, false},
      {Op::Base, 0, 1.0e6f, false},    {Op::Lift, 5, 0, false},        {Op::Remove, 4, 0, false},
      {Op::Push, 9, 1.0e8f, false},    {Op::Remove, 2, 0, false},      {Op::Remove, 5, 0, false},
      {Op::Remove, 6, 0, false},       {Op::Remove, 7, 0, false},      {Op::Remove, 8, 0, false},
      {Op::Remove, 9, 0, false},
  };
  std::vector<Entry> model;  // newest first
  float base = 0.0f;
  // Works the value out from scratch, without any kept fold, so a fold the holder failed to
  // refresh shows up as a difference. Walking the model from the front repeats the holder's order
  // of additions and multiplications.
  auto expected = [&] {
    float add = 0.0f;
    float positive = 1.0f;
    float negative = 1.0f;
    bool anyRelative = false;
    for (const Entry& e : model) {
      if (e.Relative) anyRelative = true;
      if (e.Suppressed) continue;
      if (!e.Relative) {
        add += e.Value;
      } else if (e.Value >= 0.0f) {
        positive += e.Value;
      } else {
        negative *= 1.0f + e.Value;
      }
    }
    const float mult = anyRelative ? positive * negative : 1.0f;
    return add + mult * base;
  };
  auto bits = [](float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };

  std::vector<float> out;
  RpgParamHolderComplex holder([&](float v) { out.push_back(v); });
  // Suppressing and removing go through the lists themselves. They are fetched once and used to
  // the end, so the holder must keep handing out the same lists.
  UnitParameterList lists;
  holder.FillParameters(lists);
  float shown = 0.0f;
  size_t calls = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const FoldStep& s = steps[i];
    switch (s.What) {
      case Op::Push:
        holder.SetValue(Id(s.Id), s.Value, s.Relative);
        // New entries go in front to match the newest-first order. The percent is divided by 100
        // in float, so the fraction has the same bits as the holder's.
        model.insert(model.begin(), Entry{s.Id, s.Relative ? s.Value / 100.0f : s.Value, s.Relative, false});
        break;
      case Op::Suppress:
      case Op::Lift:
        for (IUnitParameter* p : lists) p->Suppress(Id(s.Id), s.What == Op::Suppress);
        for (Entry& e : model) {
          if (e.Id == s.Id) e.Suppressed = s.What == Op::Suppress;
        }
        break;
      case Op::Remove:
        for (IUnitParameter* p : lists) p->Remove(Id(s.Id));
        std::erase_if(model, [&](const Entry& e) { return e.Id == s.Id; });
        break;
      case Op::Base:
        holder.InitBaseValue(s.Value, false);
        base = s.Value;
        break;
    }
    const float want = expected();
    // The third push: (0 + 1 - 1e8 + 1e8) + 1 x 3, where oldest first would give 4.
    if (i == 3) {
      EXPECT_EQ(holder.Value(), 3.0f);
    }
    EXPECT_EQ(bits(holder.Value()), bits(want)) << "step " << i << ": " << holder.Value() << " vs " << want;
    // Zero is what the holder starts from, so the first change is counted against it. This
    // compares as floats, so a change from +0 to -0 does not count as a call.
    if (want != shown) {
      ++calls;
      shown = want;
    }
    ASSERT_EQ(out.size(), calls) << "step " << i << ": one call per change of the value";
  }
  // With every entry removed the value must be exactly the last base, with no rounding left over
  // from the large values that passed through.
  EXPECT_EQ(bits(holder.Value()), bits(1.0e6f));
}

TEST(RpgParamHolderTests, PairKeepsFoldsForTheOwner) {
  int32_t calls = 0;
  // The callback carries no value. The owner reads Absolute and Relative when told of a change,
  // and the pair knows no base value.
  RpgParamHolderPair pair([&] { ++calls; });
  pair.SetValue(Id(1), 4.0f, false);
  pair.SetValue(Id(2), 30.0f, true);
  pair.SetValue(Id(3), 20.0f, true);
  EXPECT_EQ(pair.Absolute(), 4.0f);
  // Relative is the plain sum of the fractions, 0.3 + 0.2, without the added one. An empty list
  // therefore gives 0 and not 1.
  EXPECT_FLOAT_EQ(pair.Relative(), 0.5f);
  EXPECT_EQ(calls, 3);
  UnitParameterList list;
  pair.FillParameters(list);
  ASSERT_EQ(list.size(), 2u);
  for (IUnitParameter* p : list) {
    for (int32_t i = 1; i <= 3; ++i) p->Remove(Id(i));
  }
  EXPECT_EQ(pair.Relative(), 0.0f);
}

TEST(RpgParamHolderTests, HealAmplifierReducer) {
  struct Push {
    int32_t Id;
    float Value;
    bool Relative, Amplifier;
  };
  struct Case {
    std::vector<Push> Pushes;
    std::vector<int32_t> Suppress;
    float Heal, Expected;
  };
  // Two 50 % reducers multiply, so the second row is 100 x 1.2 x 0.25 = 30. A reducer of 150 %
  // gives 0 and does not turn the heal negative. The last row is (40 + 10) x 2 - 25 = 75: absolute
  // amplifiers come before the scaling, absolute reducers after it.
  const Case cases[] = {
      {{}, {}, 100.0f, 100.0f},
      {{{1, 20.0f, true, true}, {2, 50.0f, true, false}, {3, 50.0f, true, false}}, {}, 100.0f, 30.0f},
      {{{1, 50.0f, true, false}}, {1}, 100.0f, 100.0f},
      {{{1, 150.0f, true, false}}, {}, 100.0f, 0.0f},
      {{{1, 10.0f, false, true}, {2, 100.0f, true, true}, {3, 25.0f, false, false}}, {}, 40.0f, 75.0f},
  };
  for (const Case& c : cases) {
    RpgParamHolderAmplifierReducer heal;
    for (const Push& p : c.Pushes) heal.SetValue(Id(p.Id), p.Value, p.Relative, p.Amplifier);
    UnitParameterList list;
    heal.FillParameters(list);
    for (int32_t id : c.Suppress) {
      for (IUnitParameter* p : list) p->Suppress(Id(id), true);
    }
    EXPECT_FLOAT_EQ(heal.Calculate(c.Heal), c.Expected);
    for (const Push& p : c.Pushes) {
      for (IUnitParameter* l : list) l->Remove(Id(p.Id));
    }
  }
}

// --- damage modifiers ----------------------------------------------------------------------

DamageModifyParams AnyHit() {
  // Pure damage is left out of the mode mask, which the "mode" case below relies on. A chance of 1
  // needs no random number, so these entries can be asked with a null generator.
  DamageModifyParams p;
  p.DamageMode = ChangeHPMode(uint8_t(ChangeHPMode::Physical) | uint8_t(ChangeHPMode::Magical));
  p.Affection = AbilityAffection(uint8_t(AbilityAffection::Attack) | uint8_t(AbilityAffection::Spell));
  p.Chance = 1.0f;
  return p;
}

TEST(DamageModifyDataTests, Conditions) {
  const EntityId caster(7);
  const EntityId other(9);
  struct Case {
    const char* Name;
    void (*Edit)(DamageModifyParams&);
    EntityId Actor;
    bool IsAttack, IsCritical;
    ChangeHPType Type;
    ChangeHPMode Mode;
    bool Expected;
  };
  // Each row changes at most one condition of the entry that accepts most hits, so a failing name
  // points at the condition that broke.
  const Case cases[] = {
      {"any", [](DamageModifyParams&) {}, other, true, false, ChangeHPType::Direct, ChangeHPMode::Physical, true},
      {"mode", [](DamageModifyParams&) {}, other, true, false, ChangeHPType::Direct, ChangeHPMode::Pure, false},
      {"crit only", [](DamageModifyParams& p) { p.IsCritical = TriggerCheckFlag::True; }, other, true, false,
       ChangeHPType::Direct, ChangeHPMode::Physical, false},
      {"non-crit only", [](DamageModifyParams& p) { p.IsCritical = TriggerCheckFlag::False; }, other, true, true,
       ChangeHPType::Direct, ChangeHPMode::Physical, false},
      {"attacks only", [](DamageModifyParams& p) { p.Affection = AbilityAffection::Attack; }, other, false, false,
       ChangeHPType::Direct, ChangeHPMode::Magical, false},
      {"dot type", [](DamageModifyParams& p) { p.DamageType = ChangeHPType::Dot; }, other, true, false,
       ChangeHPType::Direct, ChangeHPMode::Physical, false},
      {"caster only, other", [](DamageModifyParams& p) { p.CasterOnly = true; }, other, true, false,
       ChangeHPType::Direct, ChangeHPMode::Physical, false},
      {"caster only, caster", [](DamageModifyParams& p) { p.CasterOnly = true; }, caster, true, false,
       ChangeHPType::Direct, ChangeHPMode::Physical, true},
      {"class mask miss", [](DamageModifyParams& p) { p.ClassMask = UnitClassValue(UnitClassType::Tower); }, other,
       true, false, ChangeHPType::Direct, ChangeHPMode::Physical, false},
  };
  for (const Case& c : cases) {
    DamageModifyParams params = AnyHit();
    c.Edit(params);
    DamageModifyData data;
    data.InitConstruct(caster, 3.0f, &params);
    // Starts at a value no case expects, which shows that the call writes its output even when it
    // refuses: 3 when the hit qualifies, 0 otherwise.
    float value = -1.0f;
    EXPECT_EQ(data.GetDamageModifyValue(nullptr, c.Actor, c.IsAttack, c.IsCritical, c.Type, true, c.Mode,
                                        UnitClassValue(UnitClassType::Hero), value),
              c.Expected)
        << c.Name;
    EXPECT_EQ(value, c.Expected ? 3.0f : 0.0f) << c.Name;
  }
}

TEST(DamageModifyDataTests, InvalidEntryLogsAndChanceDrawsInOrder) {
  Testing::LogCapture log;
  DamageModifyData invalid;
  float v = 0.0f;
  EXPECT_FALSE(invalid.GetDamageModifyValue(nullptr, EntityId(1), true, false, ChangeHPType::Direct, true,
                                            ChangeHPMode::Physical, UnitClassValue::Unknown, v));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"DamageModifyData: Try use invalid object"}));

  // Two entries of chance 0.5 draw one number each, in list order, from
  // the seeded generator; a sure entry draws nothing.
  DamageModifyParams half = AnyHit();
  half.Chance = 0.5f;
  DamageModifyParams sure = AnyHit();
  DamageModifyData a, b, c;
  a.InitConstruct(EntityId(1), 1.0f, &half);
  b.InitConstruct(EntityId(1), 10.0f, &sure);
  c.InitConstruct(EntityId(1), 100.0f, &half);
  UnitParameter<DamageModifyData*> list;
  list.Push(Id(1), &a);
  list.Push(Id(2), &b);
  list.Push(Id(3), &c);  // front: c, b, a
  Shared::Battle::Common::SubtractiveRandom random(1234);
  // A second generator with the same seed foretells the draws. The first belongs to c, the newest
  // entry, and the second to a; b is sure and takes none, so the total is 10, 11, 110 or 111.
  Shared::Battle::Common::SubtractiveRandom peer(1234);
  const double d1 = peer.NextDouble();
  const double d2 = peer.NextDouble();
  const float expected = (d1 < 0.5 ? 100.0f : 0.0f) + 10.0f + (d2 < 0.5 ? 1.0f : 0.0f);
  EXPECT_EQ(DamageModifyData::GetAbsoluteDamageModification(&random, EntityId(2), true, false, ChangeHPType::Direct,
                                                             UnitClassValue::Unknown, true, ChangeHPMode::Physical,
                                                             list),
            expected);
  // Equal next numbers prove that the fold took exactly two draws. An extra or a left-out draw
  // would shift the later random results of anything sharing the generator.
  EXPECT_EQ(random.NextDouble(), peer.NextDouble());
  for (int32_t i = 1; i <= 3; ++i) list.Remove(Id(i));
}

TEST(DamageModifyDataTests, HolderFoldsFourListsInOrder) {
  DamageModifyParams params = AnyHit();
  DamageModifyParams towersOnly = AnyHit();
  towersOnly.ClassMask = UnitClassValue(UnitClassType::Tower);
  DamageModifyData absAmp, relAmp1, relAmp2, relRed1, relRed2, absRed, missing;
  absAmp.InitConstruct(EntityId(1), 10.0f, &params);
  relAmp1.InitConstruct(EntityId(1), 20.0f, &params);
  relAmp2.InitConstruct(EntityId(1), 30.0f, &params);
  relRed1.InitConstruct(EntityId(1), 20.0f, &params);
  relRed2.InitConstruct(EntityId(1), 130.0f, &towersOnly);  // fails its class: factor stays 1
  absRed.InitConstruct(EntityId(1), 5.0f, &params);
  missing.InitConstruct(EntityId(1), 1000.0f, &towersOnly);
  RpgParamHolderDamageModify holder(true);
  holder.SetValue(Id(1), &absAmp, false, true);
  holder.SetValue(Id(2), &relAmp1, true, true);
  holder.SetValue(Id(3), &relAmp2, true, true);
  holder.SetValue(Id(4), &relRed1, true, false);
  holder.SetValue(Id(5), &relRed2, true, false);
  holder.SetValue(Id(6), &absRed, false, false);
  holder.SetValue(Id(7), &missing, false, true);
  // SetValue rewrites the entry it is given: an amplifier of 20 % becomes 0.2 to be added, a
  // reduction of 20 % becomes the 0.8 that remains. A reduction of 130 % stops at 0 and does not
  // go negative.
  EXPECT_FLOAT_EQ(relAmp1.Value(), 0.2f);
  EXPECT_FLOAT_EQ(relRed1.Value(), 0.8f);
  EXPECT_FLOAT_EQ(relRed2.Value(), 0.0f);
  const float got = holder.Calculate(nullptr, 100.0f, EntityId(2), UnitClassValue(UnitClassType::Hero), true, false,
                                     ChangeHPType::Direct, ChangeHPMode::Physical);
  // (100 + 10) x (1 + 0.2 + 0.3) x 0.8 - 5 = 127. The tower entries do not apply to a hero: the
  // 130 % reduction would have made the product 0, and the 1000 would have been added at the
  // start.
  EXPECT_FLOAT_EQ(got, (100.0f + 10.0f) * 1.5f * 0.8f - 5.0f);
  UnitParameterList list;
  holder.FillParameters(list);
  EXPECT_EQ(list.size(), 4u);
  for (IUnitParameter* p : list) {
    for (int32_t i = 1; i <= 7; ++i) p->Remove(Id(i));
  }
  // With all four lists empty the damage passes through unchanged.
  EXPECT_EQ(holder.Calculate(nullptr, 100.0f, EntityId(2), UnitClassValue::Unknown, true, false, ChangeHPType::Direct,
                             ChangeHPMode::Physical),
            100.0f);
}

// One hit through the four lists draws for each passing uncertain entry in
// the lists' order (absolute amplifiers, relative amplifiers, relative
// reductions, absolute reductions), each list newest first; an entry whose
// condition fails draws nothing. With no other unit given, the fold reads
// as the one given the invalid id and no class.
TEST(DamageModifyDataTests, HolderDrawsInListOrderAcrossTheFourLists) {
  DamageModifyParams half = AnyHit();
  half.Chance = 0.5f;
  DamageModifyParams sure = AnyHit();
  DamageModifyParams magicOnly = half;
  magicOnly.DamageMode = ChangeHPMode::Magical;
  for (const int32_t seed : {1, 7, 99, 1234, 4242}) {
    DamageModifyData a1, a2, r1, q1, q2, b1;
    a1.InitConstruct(EntityId(1), 1.0f, &half);
    a2.InitConstruct(EntityId(1), 1000.0f, &magicOnly);
    r1.InitConstruct(EntityId(1), 50.0f, &half);
    q1.InitConstruct(EntityId(1), 20.0f, &sure);
    q2.InitConstruct(EntityId(1), 50.0f, &half);
    b1.InitConstruct(EntityId(1), 3.0f, &half);
    RpgParamHolderDamageModify holder(true);
    holder.SetValue(Id(1), &a1, false, true);
    holder.SetValue(Id(2), &a2, false, true);
    holder.SetValue(Id(3), &r1, true, true);
    holder.SetValue(Id(4), &q1, true, false);
    holder.SetValue(Id(5), &q2, true, false);
    holder.SetValue(Id(6), &b1, false, false);
    Shared::Battle::Common::SubtractiveRandom mirror(seed);
    const bool takeA1 = mirror.NextDouble() < 0.5;  // a2 fails its mode first
    const bool takeR1 = mirror.NextDouble() < 0.5;
    const bool takeQ2 = mirror.NextDouble() < 0.5;  // q2 is the newer reduction
    const bool takeB1 = mirror.NextDouble() < 0.5;
    float expected = 100.0f;
    expected += takeA1 ? 1.0f : 0.0f;
    expected *= 1.0f + (takeR1 ? 0.5f : 0.0f);
    // The reductions are multiplied together first, newest first, and then applied in one step.
    // The result is compared exactly, so the rounding has to follow the same path as in the
    // holder.
    float product = 1.0f;
    if (takeQ2) product *= 0.5f;
    product *= 0.8f;
    expected *= product;
    expected -= takeB1 ? 3.0f : 0.0f;
    // The cast on the null pointer picks the overload that takes a unit. Each pass starts a fresh
    // generator from the seed, so both overloads face the same draws.
    for (const bool byUnit : {true, false}) {
      Shared::Battle::Common::SubtractiveRandom random(seed);
      const float got =
          byUnit ? holder.Calculate(&random, 100.0f, static_cast<const IUnitImpl*>(nullptr), true, false,
                                    ChangeHPType::Direct, ChangeHPMode::Physical)
                 : holder.Calculate(&random, 100.0f, EntityId::Invalid, UnitClassValue::Unknown, true, false,
                                    ChangeHPType::Direct, ChangeHPMode::Physical);
      EXPECT_EQ(got, expected) << "seed " << seed << (byUnit ? " by unit" : " by id");
      // Four draws, no more.
      Shared::Battle::Common::SubtractiveRandom after(seed);
      for (int32_t i = 0; i < 4; ++i) after.NextDouble();
      EXPECT_EQ(random.NextDouble(), after.NextDouble()) << "seed " << seed;
    }
    UnitParameterList list;
    holder.FillParameters(list);
    for (IUnitParameter* p : list) {
      for (int32_t i = 1; i <= 6; ++i) p->Remove(Id(i));
    }
  }
}

// An entry for the Unknown class counts for any victim. A hero gets 1 + 10 = 11; a tower would get
// 101, but with the general entry suppressed it gets 100. An empty list adds nothing.
TEST(DamageModifyDataTests, KillModifiersByClass) {
  ModifyValueByUnitClassData any, heroes, towers;
  any.InitConstruct(1.0f, UnitClassValue::Unknown);
  heroes.InitConstruct(10.0f, UnitClassValue(UnitClassType::Hero));
  towers.InitConstruct(100.0f, UnitClassValue(UnitClassType::Tower));
  UnitParameter<ModifyValueByUnitClassData*> list;
  EXPECT_EQ(ModifyValueByUnitClassData::GetValue(UnitClassValue(UnitClassType::Hero), list), 0.0f);
  list.Push(Id(1), &any);
  list.Push(Id(2), &heroes);
  list.Push(Id(3), &towers);
  EXPECT_EQ(ModifyValueByUnitClassData::GetValue(UnitClassValue(UnitClassType::Hero), list), 11.0f);
  list.Suppress(Id(1), true);
  EXPECT_EQ(ModifyValueByUnitClassData::GetValue(UnitClassValue(UnitClassType::Tower), list), 100.0f);
  for (int32_t i = 1; i <= 3; ++i) list.Remove(Id(i));
  any.Clear();
  EXPECT_EQ(any.Value(), 0.0f);
}

}  // namespace
