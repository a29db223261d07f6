/*
 * Connects declarations to the engine: Prepare stores the id and sender that both Send forms use,
 * and OnReceived passes incoming data to the typed or raw handler. The Detail helpers convert
 * reply times.
 */
#include "net/protocol/Declarations.h"

#include "core/Exceptions.h"

namespace NewProtocol {

void ModelTypeSet::Add(const TypeHandle& type) {
  if (!Contains(type.Index())) mTypes.push_back(type);
}

bool ModelTypeSet::Contains(std::type_index type) const {
  for (const TypeHandle& t : mTypes) {
    if (t.Index() == type) return true;
  }
  return false;
}

void Declaration::Prepare(uint16_t declarationId, IDataModelSender* sender) {
  // The id is written before the release store of the sender, so a thread that loads a non-null
  // sender also sees the id.
  mDeclarationId = declarationId;
  mSender.store(sender, std::memory_order_release);
  Prepare(sender->IsServerMode());
}

bool Declaration::OnReceived(const ReceivedMessage& message) {
  if (message.Reader != nullptr) return OnReceivedTyped(*message.Reader);
  if (message.Buffer != nullptr) return OnReceivedRaw(message.Buffer);
  return false;
}

SendResult Declaration::Send(Serializer::IDataStruct& model) {
  IDataModelSender* sender = Sender();
  if (sender == nullptr) return SendResult::NotConnected;
  return sender->SendModel(mDeclarationId, model);
}

SendResult Declaration::Send(IMemoryBufferHolder* buffer) {
  IDataModelSender* sender = Sender();
  if (sender == nullptr) {
    // The caller has given the buffer away whatever the result, so it is released here when no
    // engine can take it.
    if (buffer != nullptr) buffer->Release();
    return SendResult::NotConnected;
  }
  return sender->Send(mDeclarationId, buffer);
}

bool RawMessageDecl::OnReceivedRaw(IMemoryBufferHolder* buffer) {
  if (IsStopped() || !mProcessor) {
    buffer->Release();
    return false;
  }
  mProcessor(buffer);
  return true;
}

namespace Detail {

DeltaTime ProcessTimeOf(float milliseconds) {
  // Widened because float cannot hold INT32_MAX: it would round to 2147483648 and let that value
  // pass the range check. 2.5 gives 3 and -2.5 gives -3.
  const double ms = double(milliseconds);
  if (!std::isfinite(ms)) throw Shared::InvalidDataException("Reply processing time is not a number");
  // Halves away from zero.
  const double whole = std::round(ms);
  if (whole > double(INT32_MAX) || whole < double(INT32_MIN))
    throw Shared::InvalidDataException("Reply processing time is out of range");
  return DeltaTime(int32_t(whole));
}

// Exact up to 16777216 ms, about 4.7 hours; beyond that float drops low bits, so 16777217 becomes
// 16777216.
float MillisecondsOf(DeltaTime time) { return float(time.MilliSeconds()); }

DeltaTime WholeMilliseconds(Shared::SystemTimeSpan span) { return DeltaTime::FromSeconds(span.TotalSeconds()); }

}  // namespace Detail

}  // namespace NewProtocol
