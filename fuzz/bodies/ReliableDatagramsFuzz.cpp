/*
 * Cuts the input into datagrams and passes each through the sorter to the delivery manager,
 * checking after each one that held data stays within small limits. Outgoing traffic is drained
 * after each processed datagram, on a clock that the loop itself advances. The seeds come from two
 * managers talking to each other, written in the framing that the loop reads.
 */
#include "fuzz/bodies/ReliableDatagramsFuzz.h"

#include <string>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "log/Log.h"
#include "net/transport/reliable/DeliveryManager.h"
#include "net/transport/reliable/SortedDeliveryManager.h"
#include "testing/net/ResendPolicy.h"

namespace Transport::Fuzz {

namespace {

using Abstractions::IMessages;
using namespace Protocols::Reliable::Delivery;


// Kept low so that short inputs can reach them: nine unfinished deliveries are already one too
// many.
DeliveryLimits SmallLimits() {
  DeliveryLimits limits;
  limits.MaxUnfinishedDeliveries = 8;
  limits.MaxUnfinishedBytes = 4096;
  limits.MaxOutOfOrderPayloads = 8;
  limits.MaxOutOfOrderBytes = 4096;
  return limits;
}

// Copies the bytes in from the array's own offset, since the wrapper is a segment and need not
// start at index 0. The message carries the new array, so whoever ends up with the message must
// release it.
Message Datagram(uint32_t id, const uint8_t* bytes, size_t count) {
  auto* array = Shared::CollectableByteArraySegmentWrapper::Construct(static_cast<int32_t>(count));
  for (size_t i = 0; i < count; ++i) (*array->Array())[static_cast<size_t>(array->Offset()) + i] = bytes[i];
  return Message{MessageId{id}, array};
}

// Writes the id and the 16-bit length low byte first: id 0x01020304 becomes 4, 3, 2, 1. A message
// without data gets length 0.
void Append(std::vector<uint8_t>& out, const Message& m) {
  const uint32_t id = m.Id.Id;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(id >> shift));
  const int32_t count = m.Data != nullptr ? m.Data->Count() : 0;
  out.push_back(static_cast<uint8_t>(count));
  out.push_back(static_cast<uint8_t>(count >> 8));
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  if (count > 0) m.Data->CopyTo(bytes, 0, 0, count);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

bool ProcessDatagrams(const uint8_t* data, size_t size) {
  const DeliveryLimits limits = SmallLimits();
  DeliveryManager manager(486, &Shared::Log::VoidLogger(), nullptr, limits);
  // The sorter works through a pointer to the manager, so the manager is declared first and
  // destroyed last.
  SortedDeliveryManager sorted(&manager, limits);
  int64_t received = 0;
  sorted.Received().Add([&](DeliveryId, Shared::IMultiRefByteArray* payload, int16_t) {
    received += payload->Count();
    // The handler receives a reference of its own; without this release each delivered payload
    // would leak.
    payload->Release();
  });
  Testing::Net::ResendPolicy policy = Testing::Net::ResendPolicy::Attempts(3);
  Shared::DateTime now(2020, 1, 1, 0, 0, 0, 0, Shared::DateTimeKind::Utc);
  bool ok = true;
  bool broken = false;
  size_t pos = 0;
  int32_t datagrams = 0;
  while (pos < size && datagrams < 4096) {
    // Missing bytes count as zero, and each pass takes at least one byte, so the loop ends. A tail
    // of 5 bytes gives a full id, one length byte and, after the clamp, an empty datagram.
    uint32_t id = 0;
    for (int i = 0; i < 4 && pos < size; ++i) id |= uint32_t(data[pos++]) << (8 * i);
    size_t count = 0;
    for (int i = 0; i < 2 && pos < size; ++i) count |= size_t(data[pos++]) << (8 * i);
    if (count > size - pos) count = size - pos;
    Message message = Datagram(id, data + pos, count);
    pos += count;
    ++datagrams;
    // After a failure the connection gets nothing more; later datagrams are still cut out, but
    // only released.
    if (broken) {
      message.Release();
      continue;
    }
    // The look-ahead of a moved client changes nothing, and what it accepts
    // the deduplicator takes: once processed, that id is a repeat.
    const int32_t confirmations = manager.PendingConfirmations();
    // Has to run before processing, which takes the message over. For the same reason the later
    // duplicate check uses the local id and not the message.
    const bool acceptable = sorted.IsAcceptable(message);
    ok = ok && manager.PendingConfirmations() == confirmations;
    if (!sorted.ProcessIncoming(message)) broken = true;
    ok = ok && (!acceptable || manager.Dedup().Check(id) == Deduplicator::Result::Duplicate);
    // What a peer can make this side hold stays within the limits (one
    // chunk of slack: the one that was refused is not kept).
    ok = ok && manager.Recipient().UnfinishedDeliveries() <= limits.MaxUnfinishedDeliveries;
    ok = ok && manager.Recipient().HeldBytes() <= limits.MaxUnfinishedBytes;
    ok = ok && sorted.HeldPayloads() <= limits.MaxOutOfOrderPayloads;
    ok = ok && sorted.HeldBytes() <= limits.MaxOutOfOrderBytes;
    // Moves time on by 10 ms per datagram, so 100 datagrams span one second for the resend policy.
    now = now.AddTicks(10 * Shared::SystemTimeSpan::TicksPerMillisecond);
    IMessages* batch = sorted.ProcessOutgoing(policy, now);
    batch->Release();
  }
  sorted.Clear();
  // Clearing the sorter must also empty the recipient of the manager behind it.
  ok = ok && manager.Recipient().HeldBytes() == 0 && sorted.HeldPayloads() == 0;
  return ok && received >= 0;
}

std::vector<std::vector<uint8_t>> ReliableSeedInputs() {
  std::vector<std::vector<uint8_t>> seeds;
  Testing::Net::ResendPolicy policy = Testing::Net::ResendPolicy::Attempts(3);
  Shared::DateTime now(2020, 1, 1, 0, 0, 0, 0, Shared::DateTimeKind::Utc);
  // Fills the payload with rising bytes that wrap at 256: count 5 with seed 9 gives 9 to 13.
  auto payload = [](int32_t count, uint8_t seed) {
    auto* bytes = Shared::CollectableByteArraySegmentWrapper::Construct(count);
    for (int32_t i = 0; i < count; ++i) (*bytes->Array())[static_cast<size_t>(bytes->Offset() + i)] = uint8_t(seed + i);
    return bytes;
  };
  // Whole payloads, a chunked one, then acknowledgements of the peer's.
  for (const int32_t size : {12, 600, 1500}) {
    DeliveryManager sender(486, &Shared::Log::VoidLogger(), nullptr);
    sender.ScheduleDelivery(DeliveryId(1), payload(size, 1), 0);
    sender.ScheduleDelivery(DeliveryId(2), payload(5, 9), 0);
    DeliveryManager peer(486, &Shared::Log::VoidLogger(), nullptr);
    std::vector<uint8_t> seed;
    IMessages* batch = sender.ProcessOutgoing(policy, now);
    for (int32_t i = 0; i < batch->Count(); ++i) {
      Append(seed, batch->Item(i));
      // The batch keeps its own references until it is released below, so the peer is given an
      // extra one.
      peer.ProcessIncoming(batch->Item(i).Acquire());
    }
    batch->Release();
    IMessages* acks = peer.ProcessOutgoing(policy, now);
    // The peer's answers go into the same seed, behind the datagrams they answer, so one input
    // holds both directions.
    for (int32_t i = 0; i < acks->Count(); ++i) Append(seed, acks->Item(i));
    acks->Release();
    seeds.push_back(std::move(seed));
  }
  return seeds;
}

}  // namespace Transport::Fuzz
