#pragma once

// A small signal-and-slot graph that wires the parts of an ability
// together: each participant owns a unit of named slot signals; a slot
// signal is at once a receiving slot and an emitting signal. Firing runs
// the signal's action, then fires every slot connected to it, depth first,
// in connection order, on the battle's logic thread.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ids/ID.h"
#include "core/pools/Collectable.h"
#include "core/pools/Lists.h"

namespace Shared::Battle::Common {

class Signal;
class SlotSignalUnit;
class SlotSignalData;
class IFatAlgorithmSData;

// The well-known signal names.
struct SlotSignalName {
  static constexpr const char* Start = "Start";
  static constexpr const char* Done = "Done";
  static constexpr const char* Fail = "Fail";
  static constexpr const char* Cancel = "Cancel";
  static constexpr const char* Finish = "Finish";
  static constexpr const char* NoTargets = "NoTargets";
  static constexpr const char* CasterDeactivate = "CasterDeactivate";
};

class ISSUnitOwner {
 public:
  virtual ~ISSUnitOwner() = default;
  virtual std::string Name() const = 0;
};

class Slot {
 public:
  virtual ~Slot() = default;
  virtual bool IsValid() const = 0;
  virtual bool IsDefault() const = 0;
  virtual int32_t Id() const = 0;
  virtual const std::string& Name() const = 0;
  // Owner() of the pool protocol is taken on the signals: the unit is OwnerUnit().
  virtual SlotSignalUnit* OwnerUnit() const = 0;
  virtual void Invoke() = 0;
  virtual void InvokeActions(Common::Signal* signal) = 0;
  virtual bool Connect(Common::Signal* signal) = 0;
  virtual bool Disconnect(Common::Signal* signal) = 0;
  virtual bool HasIncomingConnections() const = 0;
};

class Signal {
 public:
  virtual ~Signal() = default;
  virtual bool IsValid() const = 0;
  virtual bool IsDefault() const = 0;
  virtual const std::string& Name() const = 0;
  virtual SlotSignalUnit* OwnerUnit() const = 0;
  virtual bool HasOutgoingConnections() const = 0;
};

class ISlotSignal {
 public:
  virtual ~ISlotSignal() = default;
  virtual bool IsDefault() const = 0;
  virtual Common::Slot* Slot() = 0;
  virtual Common::Signal* Signal() = 0;
};

class ISlotSignalAction {
 public:
  virtual ~ISlotSignalAction() = default;
  virtual void Invoke(int32_t actionId, Common::Slot* receiver, Common::Signal* sender) = 0;
};

class SlotAction {
 public:
  SlotAction() = default;
  SlotAction(ISlotSignalAction* action, int32_t actionId) : mAction(action), mActionId(actionId) {}
  static SlotAction Void() { return SlotAction(); }

  void Invoke(Common::Slot* receiver, Common::Signal* sender) const {
    if (mAction != nullptr) mAction->Invoke(mActionId, receiver, sender);
  }

  ISlotSignalAction* mAction = nullptr;
  int32_t mActionId = 0;
};

// One slot signal. The engine's subclass supplies its own connections and
// actions.
class SlotSignalData : public Shared::Collectable,
                       public Common::Slot,
                       public Common::Signal,
                       public ISlotSignal {
 public:
  using Connections = Shared::CollectableList<SlotSignalData*>;
  // A firing deeper than this is a cycle in the graph: it is refused.
  static constexpr int32_t MAX_FIRING_DEPTH = 64;

  void InitConstruct(SlotSignalUnit* owner, std::string name, SlotAction action, bool oneTimeMode, bool isDefault);
  void Activate() { mIsValid = true; }

  Common::Slot* Slot() override { return this; }
  Common::Signal* Signal() override { return this; }
  int32_t Id() const override { return mId; }
  void Invoke() override;
  bool Connect(Common::Signal* signal) override;
  bool Disconnect(Common::Signal* signal) override;
  bool HasIncomingConnections() const override {
    return mIsValid && mIncomingConnections != nullptr && mIncomingConnections->Count() > 0;
  }
  bool IsValid() const override { return mIsValid; }
  bool IsDefault() const override { return mIsDefault; }
  const std::string& Name() const override { return mName; }
  SlotSignalUnit* OwnerUnit() const override { return mOwner; }
  bool HasOutgoingConnections() const override {
    return mIsValid && mOutgoingConnections != nullptr && mOutgoingConnections->Count() > 0;
  }
  virtual void ConnectOwnSignals() {}
  virtual bool ConnectIfRequired(ID<IFatAlgorithmSData> fatId, SlotSignalUnit* ssu);
  void InvokeActions(Common::Signal*) override {}
  virtual Connections* CreateConnectionsContainer();
  virtual bool Destroy();

  void DisconnectIncommings();
  void DisconnectOutgoings();
  bool IsOneTime() const { return mOneTimeMode; }

 protected:
  SlotSignalData() = default;
  void Collect() override;

 private:
  static void DoConnect(SlotSignalData* slot, SlotSignalData* signal);
  static bool DoDisconnect(SlotSignalData* slot, SlotSignalData* signal);
  void EntryPoint(SlotSignalData* sender);

  SlotSignalUnit* mOwner = nullptr;
  int32_t mId = -1;
  std::string mName;
  SlotAction mAction;
  Connections* mOutgoingConnections = nullptr;
  Connections* mIncomingConnections = nullptr;
  bool mOneTimeMode = false;
  bool mIsValid = false;
  bool mIsDefault = false;
};

class SlotSignalUnit {
 public:
  explicit SlotSignalUnit(ISSUnitOwner* owner) : mOwner(owner) {}
  SlotSignalUnit(const SlotSignalUnit&) = delete;
  SlotSignalUnit& operator=(const SlotSignalUnit&) = delete;

  int32_t Register(SlotSignalData* data);
  void SlotSignalDestroyed();
  // Destroys every signal; those that are not default go back to their
  // pools and leave the list.
  void Cleanup();
  void Activate();
  void DestroySlotSignalPair(SlotSignalData* ssData) { ssData->Destroy(); }
  SlotSignalData* FindSlotSignal(const std::string& slotSignalName, int32_t& id) const;
  int32_t FindSlotSignalID(const std::string& slotSignalName) const;
  void DisconnectOutgoings();
  bool HasIncomingConnections() const;
  bool HasOutgoingConnections() const;
  void ConnectOwnSignals();
  void ConnectIfRequired(ID<IFatAlgorithmSData> fatId, SlotSignalUnit* ssu);
  void TryInvokeCustomSlot(const std::string& signal);
  ISSUnitOwner* Owner() const { return mOwner; }
  int32_t AliveCount() const { return mAcitveSlotSingals; }
  const std::vector<SlotSignalData*>& Signals() const { return mSlotSignals; }

 private:
  int32_t mAcitveSlotSingals = 0;
  std::vector<SlotSignalData*> mSlotSignals;
  std::vector<SlotSignalData*> mKeptSignals;
  ISSUnitOwner* mOwner = nullptr;
};

}  // namespace Shared::Battle::Common
