// The PvE script's channel: what each transport gives out and when, in
// which order, across two threads for the memory transport, and that the
// objects handed over die with the enumerable that gave them out.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "battle/trusted/scripts/PVEExtTransport.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Names = std::vector<std::string>;

// ActionId is the label that Drain reads back, so a test can compare what went in with what came
// out as plain string lists.
std::unique_ptr<PVEBattleScriptEvent> Tip(const std::string& id) {
  auto tip = std::make_unique<TooltipShow>();
  tip->ActionId = id;
  return tip;
}

// Empty ids give an empty list, which is how a test sends a tick without events.
PVEEventList Tips(const Names& ids) {
  PVEEventList list;
  for (const std::string& id : ids) list.push_back(Tip(id));
  return list;
}

PVECommandList Closes(const Names& ids) {
  PVECommandList list;
  for (const std::string& id : ids) list.push_back(std::make_unique<PVEBattleScriptCommands::CloseDialog>(id));
  return list;
}

// Enumerates once, which releases the enumerable and what it holds.
Names Drain(PVEEventEnumerable* events) {
  Names ids;
  // The reference form of dynamic_cast throws std::bad_cast for any other type, so a foreign event
  // fails the test instead of being skipped. Each id is copied out here because the events die
  // when the enumeration ends.
  for (const PVEBattleScriptEvent* evt : *events) ids.push_back(dynamic_cast<const TooltipShow&>(*evt).ActionId);
  return ids;
}

// The pointer is spent after this call: the loop releases the enumerable, so a caller passes each
// extraction in once and keeps no copy.
Names Drain(PVECommandEnumerable* commands) {
  Names ids;
  for (const PVEBattleScriptCommand* cmd : *commands) {
    ids.push_back(dynamic_cast<const PVEBattleScriptCommands::CloseDialog&>(*cmd).DialogID);
  }
  return ids;
}

// An event that counts its deletions.
class Counted final : public PVEBattleScriptEvent {
 public:
  // The counter is borrowed and must outlive every Counted, including those a transport deletes in
  // its own destructor.
  explicit Counted(int* deaths) : mDeaths(deaths) {}
  ~Counted() override { ++*mDeaths; }

 private:
  int* mDeaths;
};

TEST(PVEExtMemoryTransport, GivesOutOnlyWhatIsDueInSendOrder) {
  struct Send {
    int32_t time;
    Names ids;
  };
  // Each extract pairs a read time with the ids expected at that read alone. Ids given out earlier
  // must not return, so in the first case the read at 2000 comes back empty after the one at 1050.
  struct Case {
    const char* name;
    std::vector<Send> sends;
    std::vector<std::pair<int32_t, Names>> extracts;
  };
  // Due times are compared at the head of the queue only. With "late" sent for 100 and then
  // "early" for 50, a read at 50 finds the head not yet due and yields nothing; a read at 100
  // yields both, in send order and not in time order.
  const std::vector<Case> cases = {
      {"later time stays", {{1050, {"a", "b"}}}, {{1000, {}}, {1049, {}}, {1050, {"a", "b"}}, {2000, {}}}},
      {"two ticks in one call, earlier first", {{50, {"a"}}, {100, {"b", "c"}}}, {{100, {"a", "b", "c"}}}},
      {"an empty tick yields nothing", {{50, {}}, {100, {"x"}}}, {{50, {}}, {100, {"x"}}}},
      {"a due head after a later one waits behind it", {{100, {"late"}}, {50, {"early"}}},
       {{50, {}}, {100, {"late", "early"}}}},
      {"earlier ticks out, later kept", {{50, {"a"}}, {100, {"b"}}, {150, {"c"}}}, {{100, {"a", "b"}}, {150, {"c"}}}},
  };
  for (const Case& c : cases) {
    PVEExtMemoryTransport transport;
    for (const Send& send : c.sends) {
      PVEEventList list = Tips(send.ids);
      transport.SendEvents(list, Time(send.time));
      EXPECT_TRUE(list.empty()) << c.name << ": the list is left for the next tick";
    }
    for (const auto& [time, expected] : c.extracts) {
      EXPECT_EQ(Drain(transport.ExtractEvents(Time(time))), expected) << c.name << " at " << time;
    }
  }
}

TEST(PVEExtMemoryTransport, CommandsTravelTheOtherWayOnTheirOwnClock) {
  PVEExtMemoryTransport transport;
  PVECommandList commands = Closes({"d1", "d2"});
  // The commands go first and with the later time. If both directions shared one queue, the events
  // due at 100 would be stuck behind them at the read at 150.
  transport.SendCommands(commands, Time(200));
  PVEEventList events = Tips({"e"});
  transport.SendEvents(events, Time(100));
  EXPECT_EQ(Drain(transport.ExtractCommands(Time(150))), Names{}) << "commands are due at the client's time";
  EXPECT_EQ(Drain(transport.ExtractEvents(Time(150))), Names{"e"}) << "the directions do not mix";
  EXPECT_EQ(Drain(transport.ExtractCommands(Time(200))), (Names{"d1", "d2"}));
}

TEST(PVEExtTransportVoid, GivesOutEverythingAtTheNextExtractionWhateverTheTimes) {
  PVEExtTransportVoid transport;
  PVEEventList first = Tips({"a", "b"});
  // Both send times lie far beyond the first read time of 0, so a transport that looked at times
  // would give out nothing there.
  transport.SendEvents(first, Time(5000));
  PVEEventList second = Tips({"c"});
  transport.SendEvents(second, Time(9000));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(Drain(transport.ExtractEvents(Time(0))), (Names{"a", "b", "c"}));
  EXPECT_EQ(Drain(transport.ExtractEvents(Time(10000))), Names{}) << "nothing twice";

  PVECommandList commands = Closes({"x", "y"});
  transport.SendCommands(commands, Time(100));
  EXPECT_EQ(Drain(transport.ExtractCommands(Time(-1))), (Names{"x", "y"}));
  EXPECT_EQ(Drain(transport.ExtractCommands(Time(100))), Names{});
}

TEST(PVEExtTransport, WhatIsHandedOverDiesWithItsEnumerableOrItsTransport) {
  int deaths = 0;
  // SendEvents empties the list, so its destruction on return adds nothing to deaths. Taking the
  // interface lets one helper serve both transports.
  auto send = [&](IPVEExtTransportTrusted& transport, int count, int32_t time) {
    PVEEventList list;
    for (int i = 0; i < count; ++i) list.push_back(std::make_unique<Counted>(&deaths));
    transport.SendEvents(list, Time(time));
  };
  {
    // The inner scope ends the transport before the last count: 2 events are due at 50 and die
    // with their enumerable, and the 3 sent for 500 die with the transport, which makes 5.
    PVEExtMemoryTransport memory;
    send(memory, 2, 50);
    send(memory, 3, 500);
    PVEEventEnumerable* due = memory.ExtractEvents(Time(50));
    EXPECT_EQ(due->Count(), 2);
    EXPECT_EQ(deaths, 0) << "alive while the enumerable holds them";
    int seen = 0;
    // Only the first of the two events is visited, yet both must be dead after the loop. The
    // pointer due must not be used again from there on.
    for (const PVEBattleScriptEvent* evt : *due) {
      EXPECT_NE(evt, nullptr);
      if (++seen == 1) break;  // leaving early ends the enumeration too
    }
    EXPECT_EQ(deaths, 2);
  }
  EXPECT_EQ(deaths, 5) << "the transport deletes what was never due";

  deaths = 0;
  {
    PVEExtTransportVoid lone;
    send(lone, 2, 0);
    PVEEventEnumerable* unread = lone.ExtractEvents(Time(0));
    unread->Release();  // a holder that does not enumerate releases it itself
    EXPECT_EQ(deaths, 2);
    // This event is not extracted, so the transport's end takes deaths from 2 to 3.
    send(lone, 1, 0);
  }
  EXPECT_EQ(deaths, 3);
}

// The script's thread sends a tick of events every step and reads commands
// at its own time; the client's thread does the same the other way. Every
// object arrives once, in order, and never before the reader's time has
// reached its sender's.
TEST(PVEExtMemoryTransport, TwoThreadsSeeEachOthersTicksInOrderAndOnlyWhenDue) {
  constexpr int32_t TICKS = 2000;
  constexpr int32_t PER_TICK = 3;
  constexpr int32_t LOGIC_TICK_MS = 50;
  PVEExtMemoryTransport transport;
  std::atomic<int32_t> scriptTime{0};
  std::atomic<int32_t> clientTime{0};
  // Every waiting loop also checks this deadline, so a lost object ends in a failed Done() check
  // and not in a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);

  // Reads the other side's ticks at `own` times and checks them.
  struct Reader {
    int32_t nextTick = 1;
    int32_t nextIndex = 0;
    // Only the first fault is kept, since one lost object puts those after it out of order too.
    // Each Reader is used by a single thread until the join, so it needs no lock.
    std::string fault;
    // An id such as "7:2" means tick 7, index 2, due at 350. Reading it at 300 is a fault, and
    // after it the reader expects "8:0".
    void Check(const std::string& id, int32_t readAt) {
      const size_t colon = id.find(':');
      const int32_t tick = std::stoi(id.substr(0, colon));
      const int32_t index = std::stoi(id.substr(colon + 1));
      if (tick * LOGIC_TICK_MS > readAt && fault.empty()) fault = id + " before it was due at " + std::to_string(readAt);
      if ((tick != nextTick || index != nextIndex) && fault.empty()) {
        fault = id + " out of order, wanted " + std::to_string(nextTick) + ":" + std::to_string(nextIndex);
      }
      // The expected position moves on with each arrival, right or wrong. Done() therefore means
      // that 2000 * 3 objects came in, and fault has to be checked beside it.
      if (++nextIndex == PER_TICK) {
        nextIndex = 0;
        ++nextTick;
      }
    }
    bool Done() const { return nextTick > TICKS; }
  };
  auto ids = [](int32_t tick) {
    Names list;
    for (int32_t i = 0; i < PER_TICK; ++i) list.push_back(std::to_string(tick) + ":" + std::to_string(i));
    return list;
  };

  Reader scriptReads;
  std::thread script([&] {
    for (int32_t tick = 1; tick <= TICKS; ++tick) {
      // The script reads at the start of its tick and sends for the end of it. Tick 1 reads at 0
      // and gets nothing; tick 3 reads at 100 and may get the commands of ticks 1 and 2.
      const int32_t start = (tick - 1) * LOGIC_TICK_MS;
      for (const std::string& id : Drain(transport.ExtractCommands(Time(start)))) scriptReads.Check(id, start);
      PVEEventList events = Tips(ids(tick));
      transport.SendEvents(events, Time(tick * LOGIC_TICK_MS));
      scriptTime.store(tick * LOGIC_TICK_MS, std::memory_order_release);
      // Never run more than a few ticks ahead of the client, as a real host paces it.
      while (clientTime.load(std::memory_order_acquire) + 5 * LOGIC_TICK_MS < tick * LOGIC_TICK_MS &&
             std::chrono::steady_clock::now() < deadline) {
        // At tick 10, time 500, the script waits until the client has reached 250. The client does
        // not wait for the script while it sends, so the two cannot block each other.
        std::this_thread::yield();
      }
    }
    // This time, 100050, is past the last send time of 100000, so whatever is still queued is due.
    const int32_t end = (TICKS + 1) * LOGIC_TICK_MS;
    while (!scriptReads.Done() && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& id : Drain(transport.ExtractCommands(Time(end)))) scriptReads.Check(id, end);
    }
  });

  Reader clientReads;
  for (int32_t tick = 1; tick <= TICKS; ++tick) {
    PVECommandList commands = Closes(ids(tick));
    transport.SendCommands(commands, Time(tick * LOGIC_TICK_MS));
    clientTime.store(tick * LOGIC_TICK_MS, std::memory_order_release);
    // The client reads at a time that trails the script's by up to two ticks.
    const int32_t readAt = std::max(0, scriptTime.load(std::memory_order_acquire) - (tick % 3) * LOGIC_TICK_MS);
    // With the script at 500, client ticks 5, 6 and 7 read at 400, 500 and 450, so the read time
    // may also step back. The lower bound of 0 covers reads before the script has sent anything.
    for (const std::string& id : Drain(transport.ExtractEvents(Time(readAt)))) clientReads.Check(id, readAt);
  }
  const int32_t end = (TICKS + 1) * LOGIC_TICK_MS;
  while (!clientReads.Done() && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& id : Drain(transport.ExtractEvents(Time(end)))) clientReads.Check(id, end);
  }
  // The join must come before scriptReads is looked at and before the locals captured by reference
  // go away.
  script.join();

  EXPECT_EQ(clientReads.fault, "");
  EXPECT_EQ(scriptReads.fault, "");
  EXPECT_TRUE(clientReads.Done()) << "events stopped at tick " << clientReads.nextTick;
  EXPECT_TRUE(scriptReads.Done()) << "commands stopped at tick " << scriptReads.nextTick;
}

}  // namespace
