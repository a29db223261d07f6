#pragma once

// A unit value that several logic impacts set at once: every impact pushes
// its value under its own id into one ordered list, the parameter derives
// one active value from the list and hands it to its owner through a setter
// whenever it changes. The logic set removes or suppresses an impact's
// entries in every parameter of the unit when the impact ends or is
// suppressed. Entries live in the parameter's own array, index-addressed in
// list order, so a push or a removal touches no pool and allocates nothing
// once the array has grown to the unit's needs.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/LocalEvent.h"
#include "core/ids/ID.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

class LogicImpact;
using ImpactId = ID<LogicImpact>;

enum class ParamUseMode : int32_t { FirstUse = 0, LastUse = 1, SingleValue = 2, Custom = 3 };

namespace ParamDetail {
// "Params container not empty", out of line so the header needs no log.
void LogNotEmpty();

// The value's own equality: NaN equals NaN, so a NaN that stays NaN does
// not call the setter again on every update.
template <class T>
bool Equal(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    return a == b || (std::isnan(a) && std::isnan(b));
  } else {
    return a == b;
  }
}
}  // namespace ParamDetail

// Told of each push into a parameter it watches, with the index it gave
// the parameter.
class IParameterWatcher {
 public:
  virtual void Pushed(ImpactId impactId, uint32_t index) = 0;

 protected:
  ~IParameterWatcher() = default;
};

// What the logic set sees of every parameter of a unit.
class IUnitParameter {
 public:
  virtual ~IUnitParameter() = default;
  virtual void Remove(ImpactId impactId) = 0;
  virtual void Suppress(ImpactId impactId, bool suppressed) = 0;
  // Reports every later push to `watcher` (null: to nobody) under
  // `index`; false when this kind cannot, and is then to be told of every
  // removal and suppression.
  virtual bool Watch(IParameterWatcher* watcher, uint32_t index) {
    (void)watcher;
    (void)index;
    return false;
  }
};

// One entry, held by value in its parameter's array: a plain record, so
// that walks and moves of the array make no virtual calls.
template <class T>
class ImpactValue final {
 public:
  ImpactValue() = default;
  ImpactValue(ImpactId id, const T& value) : mId(id), mValue(value) {}
  ImpactId Id() const { return mId; }
  const T& Value() const { return mValue; }
  // Replaces the value in place; the caller updates the parameter after.
  void Modify(const T& value) { mValue = value; }

  ImpactId mId = ImpactId::Invalid;
  T mValue{};
  bool Suppressed = false;
};

// One entry as owners see it when they walk a list.
template <class T>
using IImpactValue = ImpactValue<T>;

// A lazy walk over the unsuppressed entries in list order (held back to
// front by kinds that keep their newest entry last). The entry count is read
// when the walk is made; the list must not shrink while it runs.
template <class T, bool Raw>
class ImpactValuesRange {
  using List = std::vector<ImpactValue<T>>;

 public:
  class Iterator {
   public:
    // Walks the array from `at` by `step` (1 or -1) up to `stop`.
    Iterator(const List* list, std::ptrdiff_t at, std::ptrdiff_t stop, std::ptrdiff_t step)
        : mList(list), mAt(at), mStop(stop), mStep(step) {
      Skip();
    }
    decltype(auto) operator*() const {
      const ImpactValue<T>& entry = (*mList)[static_cast<size_t>(mAt)];
      if constexpr (Raw) {
        // The final entry type, so that the walk's calls are direct.
        return const_cast<ImpactValue<T>&>(entry);
      } else {
        return static_cast<const T&>(entry.mValue);
      }
    }
    Iterator& operator++() {
      mAt += mStep;
      Skip();
      return *this;
    }
    bool operator!=(const Iterator& other) const { return mAt != other.mAt; }
    bool operator==(const Iterator& other) const { return mAt == other.mAt; }

   private:
    void Skip() {
      while (mAt != mStop && (*mList)[static_cast<size_t>(mAt)].Suppressed) mAt += mStep;
    }
    const List* mList;
    std::ptrdiff_t mAt;
    std::ptrdiff_t mStop;
    std::ptrdiff_t mStep;
  };

  explicit ImpactValuesRange(const List& list, bool backwards = false)
      : mList(&list), mCount(static_cast<std::ptrdiff_t>(list.size())), mBackwards(backwards) {}
  Iterator begin() const {
    return mBackwards ? Iterator(mList, mCount - 1, -1, -1) : Iterator(mList, 0, mCount, 1);
  }
  Iterator end() const { return mBackwards ? Iterator(mList, -1, -1, -1) : Iterator(mList, mCount, mCount, 1); }

 private:
  const List* mList;
  std::ptrdiff_t mCount;
  bool mBackwards;
};

template <class T>
class IUnitParameterCmttv : public IUnitParameter {
 public:
  virtual void Push(ImpactId impactId, const T& value) = 0;
  virtual bool HasValues() const = 0;
  virtual const T& ActiveValue() const = 0;
  virtual ImpactValuesRange<T, false> ActiveValues() const = 0;
};

template <class T>
class IUnitParameterT : public IUnitParameterCmttv<T> {
 public:
  using RemovingHandler = std::function<void(ImpactId)>;
  virtual void UpdateValue(bool force) = 0;
  virtual ImpactValuesRange<T, true> ActiveValuesRaw() const = 0;
  virtual uint64_t SubscribeOnRemoving(RemovingHandler handler) = 0;
  virtual void UnsubscribeOnRemoving(uint64_t subscription) = 0;
  virtual void Clear() = 0;
};

// The plain kind: the first unsuppressed entry wins. (The typed interface
// is IUnitParameterT, since C++ cannot overload a class name by arity.)
template <class T>
class UnitParameter : public IUnitParameterT<T> {
 public:
  using SetValueDelegate = std::function<void(const T&)>;

  UnitParameter(SetValueDelegate setter, T defaultValue, ParamUseMode mode, bool needUpdate)
      : mSetVal(std::move(setter)), mDefaultValue(std::move(defaultValue)), mMode(mode) {
    if (needUpdate) UpdateValue(true);
  }
  explicit UnitParameter(SetValueDelegate setter = {}, ParamUseMode mode = ParamUseMode::FirstUse,
                         bool needUpdate = false)
      : UnitParameter(std::move(setter), T{}, mode, needUpdate) {}
  UnitParameter(const UnitParameter&) = delete;
  UnitParameter& operator=(const UnitParameter&) = delete;
  ~UnitParameter() override { FreeAll(); }

  void UpdateValue(bool force) override {
    if (!mSetVal) return;
    if (mMode == ParamUseMode::Custom) {
      mSetVal(mDefaultValue);
      return;
    }
    const ImpactId before = ActiveImpactId;
    T value = Evaluate();
    if (!force && before == ActiveImpactId && ParamDetail::Equal(value, mValue)) return;
    mValue = std::move(value);
    mSetVal(mValue);
  }
  ImpactValuesRange<T, true> ActiveValuesRaw() const override { return ValuesRaw(); }
  uint64_t SubscribeOnRemoving(typename IUnitParameterT<T>::RemovingHandler handler) override {
    return mOnRemoving.Add(std::move(handler));
  }
  void UnsubscribeOnRemoving(uint64_t subscription) override { mOnRemoving.Remove(subscription); }
  void Clear() override {
    mOnRemoving.Clear();
    if (mValues.empty()) return;
    ParamDetail::LogNotEmpty();
    FreeAll();
  }

  bool Watch(IParameterWatcher* watcher, uint32_t index) override {
    mWatcher = watcher;
    mWatchIndex = index;
    return true;
  }

  void Push(ImpactId impactId, const T& value) override {
    // Before the value moves, so that whatever its setter sets off finds
    // the entry's impact here.
    if (mWatcher != nullptr) mWatcher->Pushed(impactId, mWatchIndex);
    NoteId(impactId);
    switch (mMode) {
      case ParamUseMode::LastUse:
        mValues.emplace_back(impactId, value);
        break;
      case ParamUseMode::SingleValue:
        if (!mValues.empty()) {
          mOnRemoving.Invoke(mValues[0].mId);
          mValues[0] = ImpactValue<T>(impactId, value);
        } else {
          mValues.emplace_back(impactId, value);
        }
        break;
      case ParamUseMode::FirstUse:
      case ParamUseMode::Custom:
      default:
        mValues.emplace(mValues.begin(), impactId, value);
        break;
    }
    UpdateValue(false);
  }
  bool HasValues() const override { return !mValues.empty(); }
  const T& ActiveValue() const override { return mValue; }
  ImpactValuesRange<T, false> ActiveValues() const override { return Values(); }
  // The same walks without a virtual call, for holders that own the list.
  ImpactValuesRange<T, false> Values() const { return ImpactValuesRange<T, false>(mValues, mNewestLast); }
  ImpactValuesRange<T, true> ValuesRaw() const { return ImpactValuesRange<T, true>(mValues, mNewestLast); }

  void Remove(ImpactId impactId) override {
    if (mNewestLast && mOnRemoving.Empty()) {
      // Newest first, as the list reads.
      bool found = false;
      for (size_t i = mValues.size(); i > 0; --i) {
        if (mValues[i - 1].mId != impactId) continue;
        mValues.erase(mValues.begin() + static_cast<std::ptrdiff_t>(i - 1));
        found = true;
        if (mDistinctIds) break;
      }
      if (found) UpdateValue(false);
      return;
    }
    bool removed = false;
    for (size_t i = 0; i < mValues.size();) {
      if (mValues[i].mId != impactId) {
        ++i;
        continue;
      }
      // The empty test inline: most parameters have no removal handler.
      if (!mOnRemoving.Empty()) {
        mOnRemoving.Invoke(impactId);
        // What the handler set off may have moved the entry.
        if (i >= mValues.size() || mValues[i].mId != impactId) continue;
      }
      mValues.erase(mValues.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
      if (mDistinctIds) break;
    }
    if (removed) UpdateValue(false);
  }
  void Suppress(ImpactId impactId, bool suppressed) override {
    bool matched = false;
    for (ImpactValue<T>& entry : mValues) {
      if (entry.mId != impactId) continue;
      entry.Suppressed = suppressed;
      matched = true;
    }
    if (matched) UpdateValue(false);
  }

  // Calls f(value) for every unsuppressed entry in list order: the walk of
  // Values() as a plain loop over the array, for folds on hot paths.
  template <class F>
  void ForEachActive(F&& f) const {
    // The count as the walk starts, as Values() reads it.
    if (mNewestLast) {
      for (size_t i = mValues.size(); i > 0; --i) {
        if (!mValues[i - 1].Suppressed) f(mValues[i - 1].mValue);
      }
    } else {
      for (size_t i = 0, n = mValues.size(); i < n; ++i) {
        if (!mValues[i].Suppressed) f(mValues[i].mValue);
      }
    }
  }

  ImpactId ActiveImpactId = ImpactId::Invalid;
  ParamUseMode Mode() const { return mMode; }
  int32_t Count() const { return static_cast<int32_t>(mValues.size()); }
  // The index its watcher knows it by.
  uint32_t WatchIndex() const { return mWatchIndex; }

 protected:
  virtual T Evaluate() {
    for (const ImpactValue<T>& entry : ValuesRaw()) {
      ActiveImpactId = entry.mId;
      return entry.mValue;
    }
    ActiveImpactId = ImpactId::Invalid;
    return mDefaultValue;
  }

  const std::vector<ImpactValue<T>>& Entries() const { return mValues; }
  void FreeAll() { mValues.clear(); }
  // Before an entry of the id goes in: while every push into a non-empty
  // list brings a higher id than any before (as a logic set's ids come),
  // no id is held twice and a removal stops at its first match.
  void NoteId(ImpactId impactId) {
    if (mValues.empty()) {
      mDistinctIds = true;
    } else if (mDistinctIds && !(mHighestId < impactId)) {
      mDistinctIds = false;
    }
    if (mValues.empty() || mHighestId < impactId) mHighestId = impactId;
  }

  T mValue{};
  std::vector<ImpactValue<T>> mValues;
  SetValueDelegate mSetVal;
  T mDefaultValue;
  ParamUseMode mMode;
  LocalEvent<ImpactId> mOnRemoving;
  IParameterWatcher* mWatcher = nullptr;
  uint32_t mWatchIndex = 0;
  ImpactId mHighestId = ImpactId::Invalid;
  bool mDistinctIds = true;
  // Set by first-use kinds that append pushes and read the list from its
  // back, so that a push or the removal of the newest entry moves nothing.
  bool mNewestLast = false;
};

// The evaluator kind: the unsuppressed entries folded in list order.
template <class T>
class UnitParamEvaluator : public UnitParameter<T> {
 public:
  using SetValueDelegate = typename UnitParameter<T>::SetValueDelegate;
  // A plain function: every fold is a static helper, and the call stays
  // cheap on the per-hit paths.
  using Evaluator = T (*)(const T&, const T&);

  UnitParamEvaluator(SetValueDelegate setter, Evaluator evaluator, T defaultValue, ParamUseMode mode,
                     bool needUpdate)
      : UnitParameter<T>(std::move(setter), std::move(defaultValue), mode, false), mEvaluator(std::move(evaluator)) {
    if (needUpdate) this->UpdateValue(true);
  }
  UnitParamEvaluator(SetValueDelegate setter, Evaluator evaluator, ParamUseMode mode = ParamUseMode::FirstUse,
                     bool needUpdate = false)
      : UnitParamEvaluator(std::move(setter), std::move(evaluator), T{}, mode, needUpdate) {}

 protected:
  T Evaluate() override {
    if (mEvaluator == nullptr) return T{};
    bool first = true;
    T acc{};
    for (const ImpactValue<T>& entry : this->Entries()) {
      if (entry.Suppressed) continue;
      if (first) {
        acc = entry.mValue;
        first = false;
      } else {
        acc = mEvaluator(acc, entry.mValue);
      }
    }
    return acc;
  }

 private:
  Evaluator mEvaluator;
};

// A setter held as a std::function, for owners the kind does not know.
template <class T>
class FunctionSink {
 public:
  FunctionSink(std::function<void(const T&)> setter) : mSetter(std::move(setter)) {}
  explicit operator bool() const { return static_cast<bool>(mSetter); }
  void operator()(const T& value) const { mSetter(value); }

 private:
  std::function<void(const T&)> mSetter;
};

// A restriction or state flag: the plain kind in first-use mode, whose
// push knows its winner (the new entry) without a walk. Entries are kept
// newest last, so a push or the removal of the newest entry moves
// nothing, and the winner is found from the back. `Sink` takes the value:
// a known owner's setter is called directly, without a std::function.
template <class Sink>
class UnitParamFlagOf final : public UnitParameter<bool> {
 public:
  explicit UnitParamFlagOf(Sink sink) : mSink(std::move(sink)) { mNewestLast = true; }

  void UpdateValue(bool force) override {
    if (!mSink) return;
    const ImpactId before = ActiveImpactId;
    const bool value = Winner();
    if (!force && before == ActiveImpactId && value == mValue) return;
    mValue = value;
    mSink(mValue);
  }
  void Push(ImpactId impactId, const bool& value) override {
    if (mWatcher != nullptr) mWatcher->Pushed(impactId, mWatchIndex);
    NoteId(impactId);
    mValues.emplace_back(impactId, value);
    if (!mSink) return;
    const ImpactId before = ActiveImpactId;
    ActiveImpactId = impactId;
    if (before == impactId && value == mValue) return;
    mValue = value;
    mSink(mValue);
  }
  // Newest first; only the removal of the winner can change the value, so
  // older or suppressed entries go without a walk or a setter call.
  void Remove(ImpactId impactId) override {
    if (!mOnRemoving.Empty()) {
      UnitParameter<bool>::Remove(impactId);
      return;
    }
    bool found = false;
    for (size_t i = mValues.size(); i > 0; --i) {
      if (mValues[i - 1].mId != impactId) continue;
      mValues.erase(mValues.begin() + static_cast<std::ptrdiff_t>(i - 1));
      found = true;
      if (mDistinctIds) break;
    }
    if (found && impactId == ActiveImpactId) UpdateValue(false);
  }
  void Suppress(ImpactId impactId, bool suppressed) override {
    bool matched = false;
    for (ImpactValue<bool>& entry : mValues) {
      if (entry.mId != impactId) continue;
      entry.Suppressed = suppressed;
      matched = true;
    }
    if (matched) UpdateValue(false);
  }

 protected:
  bool Evaluate() override { return Winner(); }

 private:
  // The newest unsuppressed entry's value, or the default without one.
  bool Winner() {
    for (size_t i = mValues.size(); i > 0; --i) {
      const ImpactValue<bool>& entry = mValues[i - 1];
      if (entry.Suppressed) continue;
      ActiveImpactId = entry.mId;
      return entry.mValue;
    }
    ActiveImpactId = ImpactId::Invalid;
    return mDefaultValue;
  }

  Sink mSink;
};

using UnitParamFlag = UnitParamFlagOf<FunctionSink<bool>>;

// A till-time: the latest of the unsuppressed times (zero without any),
// the fold of the evaluator kind under "later of two" kept as entries come
// and go, so a push compares once and a removal refolds only when it takes
// the latest time away. Entries read newest first. The value goes to
// `Sink` when forced or changed.
template <class Sink>
class UnitParamLatestTimeOf final : public UnitParameter<Time> {
 public:
  explicit UnitParamLatestTimeOf(Sink sink)
      : UnitParameter<Time>({}, Time{}, ParamUseMode::FirstUse, false), mSink(std::move(sink)) {
    mNewestLast = true;
  }

  void UpdateValue(bool force) override {
    // Entries may have been modified in place by a raw walk.
    Refold();
    Hand(force);
  }
  void Push(ImpactId impactId, const Time& value) override {
    if (mWatcher != nullptr) mWatcher->Pushed(impactId, mWatchIndex);
    NoteId(impactId);
    mValues.emplace_back(impactId, value);
    mLatest = mLive == 0 ? value : Later(mLatest, value);
    ++mLive;
    Hand(false);
  }
  void Remove(ImpactId impactId) override {
    if (!mOnRemoving.Empty()) {
      // Handlers may change the list under the walk: the general way.
      UnitParameter<Time>::Remove(impactId);
      return;
    }
    bool removed = false;
    bool refold = false;
    for (size_t i = mValues.size(); i > 0; --i) {
      const ImpactValue<Time>& entry = mValues[i - 1];
      if (entry.mId != impactId) continue;
      if (!entry.Suppressed) {
        --mLive;
        refold = refold || entry.mValue == mLatest;
      }
      mValues.erase(mValues.begin() + static_cast<std::ptrdiff_t>(i - 1));
      removed = true;
      if (mDistinctIds) break;
    }
    if (!removed) return;
    if (refold || mLive == 0) Refold();
    Hand(false);
  }
  void Suppress(ImpactId impactId, bool suppressed) override {
    bool matched = false;
    for (ImpactValue<Time>& entry : mValues) {
      if (entry.mId != impactId) continue;
      entry.Suppressed = suppressed;
      matched = true;
    }
    if (!matched) return;
    Refold();
    Hand(false);
  }
  void Clear() override {
    UnitParameter<Time>::Clear();
    Refold();
  }

 protected:
  Time Evaluate() override {
    Refold();
    return mLatest;
  }

 private:
  static Time Later(const Time& a, const Time& b) { return b < a ? a : b; }
  void Refold() {
    mLive = 0;
    mLatest = Time{};
    for (const ImpactValue<Time>& entry : mValues) {
      if (entry.Suppressed) continue;
      mLatest = mLive == 0 ? entry.mValue : Later(mLatest, entry.mValue);
      ++mLive;
    }
  }
  void Hand(bool force) {
    if (!mSink) return;
    if (!force && mLatest == mValue) return;
    mValue = mLatest;
    mSink(mValue);
  }

  Sink mSink;
  Time mLatest{};
  int32_t mLive = 0;
};

using UnitParamLatestTime = UnitParamLatestTimeOf<FunctionSink<Time>>;

// The evaluator kind under "sum" in last-use mode, entries appended: the
// sum of the unsuppressed values in list order, kept as entries are pushed
// (a push adds its value last, as the fold would), refolded on any other
// change, and handed straight to its owner's ParameterChanged(float). A
// unit's shields are one.
template <class Owner>
class UnitParamRunningSum final : public UnitParameter<float> {
 public:
  explicit UnitParamRunningSum(Owner* owner) : UnitParameter<float>({}, 0.0f, ParamUseMode::LastUse, false), mOwner(owner) {}

  // Removals and suppressions of the plain kind end here.
  void UpdateValue(bool force) override {
    Refold();
    Hand(force);
  }
  void Push(ImpactId impactId, const float& value) override {
    if (mWatcher != nullptr) mWatcher->Pushed(impactId, mWatchIndex);
    NoteId(impactId);
    mValues.emplace_back(impactId, value);
    mSum = mLive == 0 ? value : mSum + value;
    ++mLive;
    Hand(false);
  }
  // Oldest first; without removal handlers no one sees the list between
  // the erase and the refold, so the walk needs no re-checks.
  void Remove(ImpactId impactId) override {
    if (!mOnRemoving.Empty()) {
      UnitParameter<float>::Remove(impactId);
      return;
    }
    bool removed = false;
    for (size_t i = 0; i < mValues.size();) {
      if (mValues[i].mId != impactId) {
        ++i;
        continue;
      }
      mValues.erase(mValues.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
      if (mDistinctIds) break;
    }
    if (!removed) return;
    Refold();
    Hand(false);
  }
  void Clear() override {
    UnitParameter<float>::Clear();
    Refold();
  }
  // The entries, oldest first, suppressed ones included.
  std::vector<ImpactValue<float>>& Items() { return mValues; }

 protected:
  float Evaluate() override {
    Refold();
    return mSum;
  }

 private:
  void Refold() {
    mLive = 0;
    mSum = 0.0f;
    for (const ImpactValue<float>& entry : mValues) {
      if (entry.Suppressed) continue;
      mSum = mLive == 0 ? entry.mValue : mSum + entry.mValue;
      ++mLive;
    }
  }
  void Hand(bool force) {
    if (mOwner == nullptr) return;
    if (!force && ParamDetail::Equal(mSum, mValue)) return;
    mValue = mSum;
    mOwner->ParameterChanged(mValue);
  }

  Owner* mOwner;
  float mSum = 0.0f;
  int32_t mLive = 0;
};

// A modifier list its holder folds itself: entries read newest first (the
// order of the first-use kind) but are kept newest last, so a push appends,
// and every change is handed straight to the owner's ListChanged(list)
// without a setter in between.
template <class Owner>
class UnitParamOwnedList final : public UnitParameter<float> {
 public:
  explicit UnitParamOwnedList(Owner* owner)
      : UnitParameter<float>({}, 0.0f, ParamUseMode::Custom, false), mOwner(owner) {
    mNewestLast = true;
  }

  // In-place changes of the plain kind end here.
  void UpdateValue(bool) override { mOwner->ListChanged(*this); }
  void Push(ImpactId impactId, const float& value) override {
    if (mWatcher != nullptr) mWatcher->Pushed(impactId, mWatchIndex);
    NoteId(impactId);
    mValues.emplace_back(impactId, value);
    mOwner->ListChanged(*this);
  }
  // The plain kind's removal and suppression, telling the owner directly
  // rather than through the virtual update.
  void Remove(ImpactId impactId) override {
    if (!mOnRemoving.Empty()) {
      UnitParameter<float>::Remove(impactId);
      return;
    }
    // Newest first, as the list reads.
    bool found = false;
    for (size_t i = mValues.size(); i > 0; --i) {
      if (mValues[i - 1].mId != impactId) continue;
      mValues.erase(mValues.begin() + static_cast<std::ptrdiff_t>(i - 1));
      found = true;
      if (mDistinctIds) break;
    }
    if (found) mOwner->ListChanged(*this);
  }
  void Suppress(ImpactId impactId, bool suppressed) override {
    bool matched = false;
    for (ImpactValue<float>& entry : mValues) {
      if (entry.mId != impactId) continue;
      entry.Suppressed = suppressed;
      matched = true;
      // No other entry holds the id.
      if (mDistinctIds) break;
    }
    if (matched) mOwner->ListChanged(*this);
  }

 private:
  Owner* mOwner;
};

struct UnitParameterUtils {
  template <class T>
  static T SafeActiveValue(const IUnitParameterCmttv<T>* parameter) {
    return parameter != nullptr ? parameter->ActiveValue() : T{};
  }
};

}  // namespace Shared::Battle::Trusted
