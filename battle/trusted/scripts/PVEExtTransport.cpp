/*
 * Carries lists of owned events and commands between script and client in two ways. The memory
 * transport puts each send into a queue as one time-stamped batch and releases it when the
 * receiver's time reaches the stamp; the void transport just appends to a plain list and empties
 * it at the next extraction. In both, ownership moves from the sender's list to the enumerable
 * handed out.
 */
#include "battle/trusted/scripts/PVEExtTransport.h"

#include <utility>

namespace Shared::Battle::Trusted {

// --- Memory transport --------------------------------------------------------------

template <class T>
void PVEExtMemoryTransport::Send(TinyConcurrentQueue<TickData<T>>& queue, std::vector<std::unique_ptr<T>>& list,
                                 Time time) {
  // A fresh array each send: the consumer owns it from here on, and an
  // empty tick still goes through.
  TickData<T> tick;
  tick.Data.reserve(list.size());
  for (std::unique_ptr<T>& item : list) tick.Data.push_back(std::move(item));
  // Moving out leaves null pointers behind in the list, so it must be cleared before the sender
  // fills it again.
  list.clear();
  tick.TickTime = time;
  queue.Put(std::move(tick));
}

// Drains the queue into the consumer's own deque, then takes batches from its front while they are
// due. With batches stamped 10, 20 and 30, extracting at 20 returns the first two joined in one
// enumerable and keeps the third for a later call. A batch not yet due also holds back those
// behind it, so stamps should not decrease. With nothing due the result is an empty enumerable,
// not null, and the script's tick relies on that.
template <class T>
PVEOwningEnumerable<T>* PVEExtMemoryTransport::Extract(TinyConcurrentQueue<TickData<T>>& queue,
                                                       std::deque<TickData<T>>& extracted, Time time) {
  TickData<T> tick;
  while (queue.TryPop(tick)) extracted.push_back(std::move(tick));
  PVEOwningEnumerable<T>* result = PVEOwningEnumerable<T>::Construct();
  while (!extracted.empty() && extracted.front().TickTime <= time) {
    result->Take(extracted.front().Data);
    extracted.pop_front();
  }
  return result;
}

void PVEExtMemoryTransport::SendEvents(PVEEventList& scriptEvents, Time time) { Send(mScriptEvents, scriptEvents, time); }

PVECommandEnumerable* PVEExtMemoryTransport::ExtractCommands(Time time) {
  return Extract(mScriptCommands, mScriptCommandsExtraced, time);
}

void PVEExtMemoryTransport::SendCommands(PVECommandList& scriptCommands, Time time) {
  Send(mScriptCommands, scriptCommands, time);
}

PVEEventEnumerable* PVEExtMemoryTransport::ExtractEvents(Time time) {
  return Extract(mScriptEvents, mScriptEventsExtraced, time);
}

// --- Void transport ----------------------------------------------------------------

namespace {

// Adds behind what is already waiting, so several sends before an extraction come out together in
// the order sent.
template <class T>
void Append(std::vector<std::unique_ptr<T>>& to, std::vector<std::unique_ptr<T>>& from) {
  for (std::unique_ptr<T>& item : from) to.push_back(std::move(item));
  from.clear();
}

}  // namespace

void PVEExtTransportVoid::SendEvents(PVEEventList& scriptEvents, Time) { Append(mScriptEvents, scriptEvents); }

PVECommandEnumerable* PVEExtTransportVoid::ExtractCommands(Time) {
  PVECommandEnumerable* result = PVECommandEnumerable::Construct();
  // Take empties the stored list, so each command is delivered once and then belongs to the
  // enumerable.
  result->Take(mScriptCommands);
  return result;
}

void PVEExtTransportVoid::SendCommands(PVECommandList& scriptCommands, Time) { Append(mScriptCommands, scriptCommands); }

PVEEventEnumerable* PVEExtTransportVoid::ExtractEvents(Time) {
  PVEEventEnumerable* result = PVEEventEnumerable::Construct();
  result->Take(mScriptEvents);
  return result;
}

}  // namespace Shared::Battle::Trusted
