#pragma once

// The world's sets of battle-wide triggers: keyed by trigger id, walked in
// the order they were added. A set refuses changes while it is being ticked,
// released or enumerated, so a trigger (or a cheat) that adds or removes
// triggers from inside a walk leaves the set as it was.

#include <cstdint>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/trusted/entities/FatAlgorithms.h"
#include "core/collections/HashDictionary.h"

namespace Shared::Battle::Trusted {

class TriggerSet {
 public:
  // The triggers in set order. The set counts as enumerated from the first
  // element taken until the enumeration ends (its end reached or the range
  // dropped), whichever comes first.
  class Enumeration {
   public:
    class Iterator {
     public:
      Iterator(Enumeration* owner, size_t index) : mOwner(owner), mIndex(index) {}
      ITrigger* operator*() const;
      Iterator& operator++();
      bool operator!=(const Iterator& other) const { return mIndex != other.mIndex; }
      bool operator==(const Iterator& other) const { return mIndex == other.mIndex; }

     private:
      Enumeration* mOwner;
      size_t mIndex;
    };

    explicit Enumeration(TriggerSet& set);
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;
    Enumeration(Enumeration&& other) noexcept;
    Enumeration& operator=(Enumeration&&) = delete;
    ~Enumeration() { End(); }

    Iterator begin();
    Iterator end() { return Iterator(this, mTriggers.size()); }
    size_t size() const { return mTriggers.size(); }
    // The first trigger of class T, or none; the enumeration ends with it.
    template <class T>
    T* FirstOf() {
      for (ITrigger* trigger : *this) {
        if (auto* found = dynamic_cast<T*>(trigger)) {
          End();
          return found;
        }
      }
      return nullptr;
    }
    void End();

   private:
    friend class Iterator;
    TriggerSet* mSet;
    std::vector<ITrigger*> mTriggers;
    bool mStarted = false;
  };

  TriggerSet() = default;
  TriggerSet(const TriggerSet&) = delete;
  TriggerSet& operator=(const TriggerSet&) = delete;
  virtual ~TriggerSet() { Release(); }

  // False for null, during a walk (with an error naming the trigger) and for
  // an id already present.
  bool Add(ITrigger* trigger);
  // False for the invalid id, during a walk (with an error) and for an absent id.
  bool Remove(int32_t id);
  // Ticks every trigger in set order; the dead ones are released at once and
  // removed after the walk.
  void Tick();
  void Release();
  Enumeration Enumerate() { return Enumeration(*this); }
  int32_t Count() const { return mTriggers.Count(); }
  bool IsEnumerating() const { return mEnumeration; }

 protected:
  bool mEnumeration = false;
  Shared::HashDictionary<int32_t, ITrigger*> mTriggers;
  std::vector<int32_t> mListOfTriggersToRemove;
};

// A trigger of the debug set: it sends its panel texts to the roles that
// subscribed through the developer cheats.
class IDebugTrigger {
 public:
  virtual ~IDebugTrigger() = default;
  virtual bool SubscribePlayerRole(Common::PlayerRole role) = 0;
  virtual bool UnsubscribePlayerRole(Common::PlayerRole role) = 0;
  virtual bool ResetSubscription(Common::PlayerRole role) = 0;
};

// Marks the debug triggers that count damage per second, whose counters
// the reset cheat restarts.
class IDebugDpsCounter {
 public:
  virtual ~IDebugDpsCounter() = default;
};

// The world's second trigger set, ticked right after the global one.
class TriggerDebugSet final : public TriggerSet {
 public:
  // Every trigger in set order; false at the first one that is no debug
  // trigger (the earlier ones stay subscribed).
  bool Subscribe(Common::PlayerRole role);
  bool Unsubscribe(Common::PlayerRole role);
  // ResetSubscription on every trigger of class T in set order; false at
  // the first that refuses, true otherwise (also for none).
  template <class T>
  bool RefreshSubscription(Common::PlayerRole role) {
    Walk walk(*this);
    for (auto& [id, trigger] : mTriggers) {
      if (dynamic_cast<T*>(trigger) == nullptr) continue;
      auto* debug = dynamic_cast<IDebugTrigger*>(trigger);
      if (debug == nullptr || !debug->ResetSubscription(role)) return false;
    }
    return true;
  }

 private:
  // The set refuses changes while a subscription walks it.
  class Walk {
   public:
    explicit Walk(TriggerDebugSet& set) : mSet(set), mWas(set.mEnumeration) { mSet.mEnumeration = true; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk() { mSet.mEnumeration = mWas; }

   private:
    TriggerDebugSet& mSet;
    bool mWas;
  };
  template <class Call>
  bool ForEachDebugTrigger(Call call);
};

}  // namespace Shared::Battle::Trusted
