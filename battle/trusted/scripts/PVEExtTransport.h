#pragma once

// The PvE script's own channel to the client, beside the battle's message
// stream: events from the script to the client (dialogs, tooltips, HUD
// highlights, quest progress, the trigger report) and commands back (a
// dialog closed, a highlight stopped, a window changed, debug switches).
// Events and commands are plain objects handed over in memory.
//
// Each extract gives a pooled enumerable that owns what it holds: the
// objects live until the enumeration ends (or the holder releases it),
// then they are deleted and the enumerable goes back to its pool.
//
//   for (const PVEBattleScriptEvent* evt : *transport.ExtractEvents(now)) ...

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "core/pools/Enumerables.h"
#include "core/pools/ObjectPool.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

enum class PVEImageAlign : int32_t { Left = 0, Right = 1 };

struct PVEDialogItem {
  bool ControlledUnit = false;
  std::string CharacterName;
  std::string Text;
  std::string ImagePath;
  PVEImageAlign ImageAlign = PVEImageAlign::Left;

  bool operator==(const PVEDialogItem&) const = default;
};

struct PVEDialog {
  std::string ID;
  std::vector<PVEDialogItem> Items;

  bool operator==(const PVEDialog&) const = default;
};

enum class PVEQuestState : int32_t { InProgress = 0, Done = 1, Fail = 2 };

// --- Events (script to client) ----------------------------------------------------

class ShowDialog final : public PVEBattleScriptEvent {
 public:
  PVEDialog Dialog;
  bool StopTheWorld = false;
};

class TooltipShow final : public PVEBattleScriptEvent {
 public:
  std::string ActionId;
  std::string Text;
};

class TooltipHide final : public PVEBattleScriptEvent {
 public:
  std::string ActionId;
};

class HighlightHudElement final : public PVEBattleScriptEvent {
 public:
  std::string ActionId;
  int32_t Element = 0;
};

class HighlightOffHudElement final : public PVEBattleScriptEvent {
 public:
  std::string ActionId;
  int32_t Element = 0;
};

// A quest's progress: its state and stars, and its main condition's counter.
class QuestInfo final : public PVEBattleScriptEvent {
 public:
  int32_t ID = 0;
  PVEQuestState State = PVEQuestState::InProgress;
  int32_t Stars = 0;
  std::string ProgressInfo;
  int32_t CurrValue = 0;
  int32_t MaxValue = 0;
};

// --- Commands (client to script) --------------------------------------------------

class PVEBattleScriptCommand {
 public:
  virtual ~PVEBattleScriptCommand() = default;
};

struct PVEBattleScriptCommands {
  class CloseDialog final : public PVEBattleScriptCommand {
   public:
    explicit CloseDialog(std::string dialogId = {}) : DialogID(std::move(dialogId)) {}
    std::string DialogID;
  };
  class StopHighlight final : public PVEBattleScriptCommand {
   public:
    explicit StopHighlight(std::string highlightId = {}) : HighlightId(std::move(highlightId)) {}
    std::string HighlightId;
  };
  class CloseBattleHelpWindow final : public PVEBattleScriptCommand {
   public:
    explicit CloseBattleHelpWindow(std::string windowId = {}) : WindowId(std::move(windowId)) {}
    std::string WindowId;
  };
  class WindowState final : public PVEBattleScriptCommand {
   public:
    WindowState() = default;
    WindowState(int32_t windowId, bool isOpen, int32_t param) : WindowID(windowId), IsOpen(isOpen), Param(param) {}
    int32_t WindowID = 0;
    bool IsOpen = false;
    int32_t Param = 0;
  };
  class SetSendDebugData final : public PVEBattleScriptCommand {
   public:
    explicit SetSendDebugData(bool enabled = false) : Enabled(enabled) {}
    bool Enabled = false;
  };
  class ForceCompleteTrigger final : public PVEBattleScriptCommand {
   public:
    explicit ForceCompleteTrigger(Shared::ID<ScenarioTrigger> id = {}) : ID(id) {}
    Shared::ID<ScenarioTrigger> ID;
  };
};

// --- The two ends -----------------------------------------------------------------

using PVEEventList = std::vector<std::unique_ptr<PVEBattleScriptEvent>>;
using PVECommandList = std::vector<std::unique_ptr<PVEBattleScriptCommand>>;

// A pooled one-shot enumerable that owns the objects it holds and deletes
// them when it goes back to its pool.
template <class T>
class PVEOwningEnumerable final : public CollectableEnumerable<const T*> {
 public:
  // Takes the objects over, in order.
  void Take(std::vector<std::unique_ptr<T>>& from) {
    for (std::unique_ptr<T>& item : from) this->Add(item.release());
    from.clear();
  }
  static PVEOwningEnumerable* Construct() { return ObjectPool<PVEOwningEnumerable>::Allocate(); }

 protected:
  void OnCollect(std::vector<const T*>& data) override {
    for (const T* item : data) delete item;
  }
};

using PVEEventEnumerable = PVEOwningEnumerable<PVEBattleScriptEvent>;
using PVECommandEnumerable = PVEOwningEnumerable<PVEBattleScriptCommand>;

// The script's end.
class IPVEExtTransportTrusted {
 public:
  virtual ~IPVEExtTransportTrusted() = default;
  // Takes the events over; the list is left empty for the next tick.
  virtual void SendEvents(PVEEventList& scriptEvents, Time time) = 0;
  // The commands due at `time`, in the order they were sent.
  virtual PVECommandEnumerable* ExtractCommands(Time time) = 0;
};

// The client's end.
class IPVEExtTransportUntrusted {
 public:
  virtual ~IPVEExtTransportUntrusted() = default;
  // Takes the commands over; the list is left empty.
  virtual void SendCommands(PVECommandList& scriptCommands, Time time) = 0;
  // The events due at `time`, in the order they were sent.
  virtual PVEEventEnumerable* ExtractEvents(Time time) = 0;
};

// For a script whose world runs on a thread of its own: each direction is
// one lock-free queue with one producer and one consumer, and a send is due
// once the consumer's time reaches the sender's.
class PVEExtMemoryTransport final : public IPVEExtTransportTrusted, public IPVEExtTransportUntrusted {
 public:
  template <class T>
  struct TickData {
    std::vector<std::unique_ptr<T>> Data;
    Time TickTime;
  };

  PVEExtMemoryTransport() = default;
  PVEExtMemoryTransport(const PVEExtMemoryTransport&) = delete;
  PVEExtMemoryTransport& operator=(const PVEExtMemoryTransport&) = delete;

  void SendEvents(PVEEventList& scriptEvents, Time time) override;
  PVECommandEnumerable* ExtractCommands(Time time) override;
  void SendCommands(PVECommandList& scriptCommands, Time time) override;
  PVEEventEnumerable* ExtractEvents(Time time) override;

 private:
  template <class T>
  static void Send(TinyConcurrentQueue<TickData<T>>& queue, std::vector<std::unique_ptr<T>>& list, Time time);
  template <class T>
  static PVEOwningEnumerable<T>* Extract(TinyConcurrentQueue<TickData<T>>& queue, std::deque<TickData<T>>& extracted,
                                         Time time);

  TinyConcurrentQueue<TickData<PVEBattleScriptEvent>> mScriptEvents;
  TinyConcurrentQueue<TickData<PVEBattleScriptCommand>> mScriptCommands;
  // Each belongs to its direction's consumer.
  std::deque<TickData<PVEBattleScriptEvent>> mScriptEventsExtraced;
  std::deque<TickData<PVEBattleScriptCommand>> mScriptCommandsExtraced;
};

// For a script and a client on one thread: what was sent comes out at the
// next extraction, whatever the times. No locks.
class PVEExtTransportVoid final : public IPVEExtTransportTrusted, public IPVEExtTransportUntrusted {
 public:
  void SendEvents(PVEEventList& scriptEvents, Time time) override;
  PVECommandEnumerable* ExtractCommands(Time time) override;
  void SendCommands(PVECommandList& scriptCommands, Time time) override;
  PVEEventEnumerable* ExtractEvents(Time time) override;

 private:
  PVECommandList mScriptCommands;
  PVEEventList mScriptEvents;
};

}  // namespace Shared::Battle::Trusted
