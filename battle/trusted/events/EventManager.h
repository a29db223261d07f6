#pragma once

// The battle's event bus: one holder per event class with two lists, so
// that events raised before the tick's freeze point are read in that tick
// and the later ones in the next. The bus owns every raised event and gives
// it back to its pool when the tick's events are cleared.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "battle/trusted/events/BattleEvents.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

class IEventManager {
 public:
  virtual ~IEventManager() = default;
  virtual void RiseEvent(Events::LogicEvent* evt) = 0;
};

class EventHolderBase {
 public:
  virtual ~EventHolderBase() = default;
  virtual void Freeze() = 0;
  virtual void Clear(bool clearFull) = 0;
};

// The readable events of one class, walked by index so that an event
// appended to the readable list during the walk is visited too.
template <class EventData>
class IEventList {
 public:
  class Iterator {
   public:
    Iterator(const std::vector<EventData*>* list, size_t index) : mList(list), mIndex(index) {}
    EventData* operator*() const { return (*mList)[mIndex]; }
    Iterator& operator++() {
      ++mIndex;
      return *this;
    }
    // The end is read anew at every step.
    bool operator!=(const Iterator&) const { return mIndex < mList->size(); }

   private:
    const std::vector<EventData*>* mList;
    size_t mIndex;
  };

  virtual ~IEventList() = default;
  virtual Iterator begin() const = 0;
  Iterator end() const { return begin(); }
  virtual int32_t Count() const = 0;
};

class EventManager final : public IEventManager {
 public:
  template <class EventData>
  class EventHolder final : public EventHolderBase, public IEventList<EventData> {
   public:
    using Iterator = typename IEventList<EventData>::Iterator;

    EventHolder() : mReadWriteEvts(&mEvts1), mWriteOnlyEvts(&mEvts2) {}
    ~EventHolder() override { Clear(true); }

    // The class's type code, read once from one pooled event.
    static Events::TEventType Type() {
      static const Events::TEventType type = [] {
        EventData* probe = Shared::ObjectPool<EventData>::Allocate();
        const Events::TEventType t = probe->EventType();
        probe->Release();
        return t;
      }();
      return type;
    }

    // The bus takes the raiser's reference over.
    void Rise(EventData* evt) { (mIsFeezed ? mWriteOnlyEvts : mReadWriteEvts)->push_back(evt); }
    void Freeze() override { mIsFeezed = true; }
    void Clear(bool clearFull) override {
      mIsFeezed = false;
      ReleaseAll(*mReadWriteEvts);
      if (clearFull) ReleaseAll(*mWriteOnlyEvts);
      std::swap(mReadWriteEvts, mWriteOnlyEvts);
    }
    Iterator begin() const override { return Iterator(mReadWriteEvts, 0); }
    int32_t Count() const override { return int32_t(mReadWriteEvts->size()); }
    int32_t StagedCount() const { return int32_t(mWriteOnlyEvts->size()); }

   private:
    static void ReleaseAll(std::vector<EventData*>& list) {
      for (EventData* evt : list) evt->Release();
      list.clear();
    }

    std::vector<EventData*> mEvts1;
    std::vector<EventData*> mEvts2;
    std::vector<EventData*>* mReadWriteEvts;
    std::vector<EventData*>* mWriteOnlyEvts;
    bool mIsFeezed = false;
  };

  EventManager() = default;
  EventManager(const EventManager&) = delete;
  EventManager& operator=(const EventManager&) = delete;
  ~EventManager() override { Clear(true); }

  template <class EventData>
  void Rise(EventData* evt) {
    if (evt != nullptr) GetEvents<EventData>().Rise(evt);
  }
  void RiseEvent(Events::LogicEvent* evt) override {
    if (evt != nullptr) evt->Rise(*this);
  }
  template <class EventData>
  const IEventList<EventData>& Events() {
    return GetEvents<EventData>();
  }
  // The holder of the class, made on first use.
  template <class EventData>
  EventHolder<EventData>& GetEvents() {
    const int32_t type = int32_t(EventHolder<EventData>::Type());
    auto it = mEvtHolders.find(type);
    if (it == mEvtHolders.end()) {
      auto holder = std::make_unique<EventHolder<EventData>>();
      // A type first raised after the freeze is staged like the others.
      if (mIsFrozen) holder->Freeze();
      it = mEvtHolders.emplace(type, std::move(holder)).first;
    }
    return static_cast<EventHolder<EventData>&>(*it->second);
  }
  void Freeze() {
    mIsFrozen = true;
    for (auto& [type, holder] : mEvtHolders) holder->Freeze();
  }
  void Clear(bool clearFull) {
    mIsFrozen = false;
    for (auto& [type, holder] : mEvtHolders) holder->Clear(clearFull);
  }
  int32_t HolderCount() const { return int32_t(mEvtHolders.size()); }

 private:
  // Ordered by type code, so that freezing and clearing walk the holders in
  // one fixed order.
  std::map<int32_t, std::unique_ptr<EventHolderBase>> mEvtHolders;
  bool mIsFrozen = false;
};

}  // namespace Shared::Battle::Trusted
