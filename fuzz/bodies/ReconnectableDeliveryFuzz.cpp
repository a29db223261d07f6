/*
 * Schedules a few buffers on a delivery system with small limits, then cuts the rest of the input
 * into length-prefixed buffers and hands over those that decode. Around each handover the pending
 * and report counts are compared, since each result allows only certain changes to them. At the
 * end the system is destroyed and must hold nothing. The seeds are written in the same framing.
 */
#include "fuzz/bodies/ReconnectableDeliveryFuzz.h"

#include <optional>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "net/transport/reconnectable/DeliverySystem.h"

namespace Transport::Fuzz {

namespace {

using Reconnectable::DeliverySystem;
using namespace Shared::Buffer;

// The length goes low byte first and keeps 16 bits, so a form must stay under 65536 bytes: 300
// becomes 44, 1.
void AppendBuffer(std::vector<uint8_t>& out, const std::vector<uint8_t>& form) {
  out.push_back(static_cast<uint8_t>(form.size()));
  out.push_back(static_cast<uint8_t>(form.size() >> 8));
  out.insert(out.end(), form.begin(), form.end());
}

}  // namespace

bool ReceiveDeliveries(const uint8_t* data, size_t size) {
  Reconnectable::DeliverySystemLimits limits;
  limits.MaxPendingBuffers = 64;
  limits.MaxPendingBytes = 4096;
  DeliverySystem system(limits);
  if (size == 0) return true;
  // Only the low four bits count: 0x13 sends 3 buffers. At most 15 stay below the limit of 64
  // pending, so a refusal here is a failure.
  const int32_t sent = data[0] & 15;
  for (int32_t i = 0; i < sent; ++i) {
    auto* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    buffer->PushInt32(i, false);
    if (system.ScheduleToSend(buffer) != DeliverySystem::OpResult::Ok) return false;
  }
  bool ok = true;
  size_t pos = 1;
  int32_t buffers = 0;
  while (pos < size && buffers < 1024) {
    // Each pass takes at least one byte, so the loop ends. A length cut to one byte is used as it
    // is, and a length past the end shrinks to what is left.
    size_t count = data[pos++];
    if (pos < size) count |= size_t(data[pos++]) << 8;
    if (count > size - pos) count = size - pos;
    auto* bytes = Shared::CollectableByteArraySegmentWrapper::CopyOf(
        Shared::ByteArraySegment::OfConst(std::vector<uint8_t>(data + pos, data + pos + count)));
    pos += count;
    ++buffers;
    IMemoryBufferHolder* buffer = nullptr;
    const bool decoded = MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(),
                                                                     static_cast<Shared::IByteArray*>(bytes), buffer);
    // Drops this function's own reference, whether or not the bytes decoded.
    bytes->Release();
    if (!decoded) continue;
    const int32_t pendingBefore = system.PendingCount();
    const int32_t reportsBefore = system.ReportCount();
    const DeliverySystem::OpResult result = system.Received(buffer);
    switch (result) {
      case DeliverySystem::OpResult::Ok:
        // An accepted buffer adds exactly one report, while its confirmations may lower the
        // pending count; a duplicate must change neither.
        ok = ok && system.ReportCount() == reportsBefore + 1;
        break;
      case DeliverySystem::OpResult::DuplicateMessage:
        ok = ok && system.ReportCount() == reportsBefore && system.PendingCount() == pendingBefore;
        break;
      case DeliverySystem::OpResult::WrongMessageFormat:
      case DeliverySystem::OpResult::InternalError:
        ok = ok && system.ReportCount() == reportsBefore;
        break;
      default:
        ok = false;
    }
    // Confirmations only ever release what was sent.
    ok = ok && system.PendingCount() <= pendingBefore && system.PendingCount() >= 0;
  }
  system.Destroy();
  // Destroy has to run first: it must clear both the unconfirmed buffers and the reports.
  return ok && system.PendingCount() == 0 && !system.HasDeliveryReports();
}

std::vector<std::vector<uint8_t>> DeliverySeedInputs() {
  std::vector<std::vector<uint8_t>> seeds;
  // Lays out id, confirmation count, confirmations and service flag; only a non-service buffer
  // carries a payload after them.
  auto form = [](uint16_t id, std::vector<uint16_t> confirmations, bool service) {
    Shared::Buffer::MemoryBuffer b;
    b.PushUInt16(id, false);
    b.PushUInt16(static_cast<uint16_t>(confirmations.size()), false);
    for (uint16_t c : confirmations) b.PushUInt16(c, false);
    b.PushBoolean(service, false);
    if (!service) b.PushInt32(77, false);
    return *Shared::Buffer::Ext_IMemoryBuffer::ToArray(b);
  };
  {
    // The leading 3 makes this side send three buffers before the confirmations of 1, 2 and 3
    // arrive.
    std::vector<uint8_t> seed{3};
    AppendBuffer(seed, form(1, {}, false));
    AppendBuffer(seed, form(2, {1, 2}, true));
    AppendBuffer(seed, form(2, {}, false));  // a duplicate
    AppendBuffer(seed, form(3, {3}, false));
    seeds.push_back(seed);
  }
  {
    std::vector<uint8_t> seed{1};
    AppendBuffer(seed, form(1, {1}, false));
    AppendBuffer(seed, form(3, {}, false));  // a gap
    seeds.push_back(seed);
  }
  {
    std::vector<uint8_t> seed{0};
    AppendBuffer(seed, form(1, {5}, false));  // a confirmation of nothing
    seeds.push_back(seed);
  }
  return seeds;
}

}  // namespace Transport::Fuzz
