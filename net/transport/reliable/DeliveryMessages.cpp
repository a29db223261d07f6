/*
 * Turns messages of the reliable layer into element buffers and back. Serialize puts the model
 * index first and lets the message append its body, so Deserialize can read the index, get a
 * message of that kind from the factory and let it pop the rest. Elements go in at the back and
 * come out at the front, so each body must be read in the order it was written.
 */
#include "net/transport/reliable/DeliveryMessages.h"

#include <exception>

#include "core/buffer/MemoryBufferPools.h"

namespace Transport::Protocols::Reliable::Delivery {

void DeliveryInfoMessage::WriteTo(IMemoryBuffer& dst) {
  const uint16_t count = static_cast<uint16_t>(mConfirmedDeliveries.size());
  dst.PushUInt16(count, false);
  for (uint16_t i = 0; i < count; ++i) {
    const Delivery::DeliveryInfo& info = mConfirmedDeliveries[i];
    dst.PushUInt16(info.mId.mId, false);
    dst.PushByte(info.mChunkId, false);
  }
}

bool DeliveryInfoMessage::ReadFrom(IMemoryBuffer& dst) {
  uint16_t count = 0;
  if (!dst.PopFirst().AsUInt16(count)) return false;
  // Drops the entries of an earlier read, which would otherwise mix with the new ones.
  mConfirmedDeliveries.clear();
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t id = 0;
    uint8_t chunk = 0;
    if (!dst.PopFirst().AsUInt16(id)) return false;
    if (!dst.PopFirst().AsByte(chunk)) return false;
    mConfirmedDeliveries.emplace_back(DeliveryId(id), chunk);
  }
  return true;
}

IMemoryBufferHolder* MessageSerializer::Serialize(IMessage& message) {
  // typeid of a polymorphic reference gives the concrete class, so a chunk is looked up as
  // UserMultiMessage and not as IMessage.
  const int16_t index = mFactory->GetIndexForModel(std::type_index(typeid(message)));
  if (index < 0) return nullptr;
  Shared::Buffer::MemoryBufferAsHolder* buffer =
      Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushUInt16(static_cast<uint16_t>(index), false);
  message.WriteTo(*buffer);
  return buffer;
}

IMessage* MessageSerializer::Deserialize(IMemoryBuffer& buffer) {
  IMessage* message = nullptr;
  try {
    uint16_t index = 0;
    if (!buffer.PopFirst().AsUInt16(index)) return nullptr;
    message = mFactory->CreateDataStruct(index);
    if (message == nullptr) return nullptr;
    if (!message->ReadFrom(buffer)) {
      mLog->e("Failed to deserialize buffer");
      message->Release();
      return nullptr;
    }
    // The body must use up the buffer: a count of 1 followed by two entries leaves two elements
    // here, and the message is refused.
    if (buffer.Count() > 0) {
      mLog->e("Deserialized buffer is not empty");
      message->Release();
      return nullptr;
    }
    return message;
  } catch (const std::exception&) {
    // The pointer is declared outside the try so that a message half read when the exception came
    // still gives its reference back.
    if (message != nullptr) message->Release();
    return nullptr;
  }
}

}  // namespace Transport::Protocols::Reliable::Delivery
