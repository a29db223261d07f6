/*
 * Carries commands, requests and responses as serialized messages over an acknowledged raw
 * transport. On the way out, a request gets an id and a timed wait in the shared storage, then its
 * message is serialized into one buffer for the connected endpoint. On the way in, the first
 * element of a buffer is decoded: a response is matched to its wait by id, while a request or
 * event is dispatched by the run-time type of its data. Taking a wait out of the storage decides
 * who may run its callback, so a response and a time-out cannot both report. Protocol state only
 * moves forward, and the endpoint pointer is cleared on disconnect or destroy to stop further
 * sends.
 */
#include "net/transport/layers/MessageProtocol.h"

#include "core/Exceptions.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "log/Log.h"
#include "battle/common/protocol/BattleResults.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/factory/ModelFactory.h"

namespace Transport::Protocols::MessageProtocol {

// The order of these writes is the wire layout, so a reader has to take the fields in the same
// order. The result reflects only the final write, that of the nested data.
bool Message::Serialize(::Serializer::IBinarySerializer& dst) {
  dst.Add(requestId);
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, comandType);
  dst.Add(command);
  return dst.Add(data);
}

void BinaryModels::Registrate() {
  ::Serializer::ModelFactory::Append(Message::MODEL_ID, std::make_unique<::Serializer::TypedModelConstructor<Message>>());
}

// ---------------------------------------------------------------- waits

std::shared_ptr<WaitResponse> WaitResponse::Create(int64_t requestId, int16_t command, int64_t timeoutMs,
                                                   ResponseCallback responseAction,
                                                   std::function<void(int64_t)> onTimeout,
                                                   Platform::Threading::ThreadPool& pool) {
  std::shared_ptr<WaitResponse> wait(
      new WaitResponse(requestId, command, std::move(responseAction), std::move(onTimeout)));
  // Clamps to what the timer accepts: -5 becomes 0, 15000 stays as it is, and 3000000000 becomes
  // 2147483647.
  const int32_t ms = timeoutMs < 0 ? 0 : (timeoutMs > INT32_MAX ? INT32_MAX : int32_t(timeoutMs));
  // Held across the registration, so a timer that fires at once blocks in OnTime until mTimer has
  // been assigned.
  std::lock_guard<std::mutex> guard(wait->mMutex);
  // The timer's callback holds the wait until it has run or is cancelled.
  wait->mTimer = pool.RegisterWaitForSingleObject(
      wait->mTimerEvent, [wait](bool) { wait->OnTime(); }, ms);
  return wait;
}

WaitResponse::WaitResponse(int64_t requestId, int16_t command, ResponseCallback responseAction,
                           std::function<void(int64_t)> onTimeout)
    : Command(command), ResponseAction(std::move(responseAction)), mRequestId(requestId), mOnTimeout(std::move(onTimeout)) {}

WaitResponse::~WaitResponse() = default;

// Runs on the pool when the timer fires. Expiry and completion are decided under one mutex, so
// whichever of OnTime, CanComplete and Clear locks first settles the outcome.
void WaitResponse::OnTime() {
  {
    std::lock_guard<std::mutex> guard(mMutex);
    if (mComplete) return;
    mExpiry = true;
    // Set in the same locked section as the expiry, so ClearAndWait can never see an expired wait
    // whose callback is still to come but not yet marked as running.
    mTimingOutOn = std::this_thread::get_id();
  }
  // Called without the lock, because the callback leads through ExecuteTimeoutAction back to
  // Clear, which locks the same non-recursive mutex.
  if (mOnTimeout) mOnTimeout(mRequestId);
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mTimingOutOn = std::thread::id();
  }
  // The timer's callback still holds the wait here.
  mTimeOutEnded.notify_all();
}

// Does not touch the timer. Callers follow it with Clear to cancel that.
bool WaitResponse::CanComplete() {
  std::lock_guard<std::mutex> guard(mMutex);
  if (mExpiry) return false;
  mComplete = true;
  return true;
}

void WaitResponse::Clear() {
  Platform::Threading::RegisteredWait timer;
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mComplete = true;
    // The handle is taken out under the lock, so a second Clear finds an invalid timer and does
    // nothing more.
    timer = mTimer;
    mTimer = Platform::Threading::RegisteredWait();
  }
  // Outside the lock: a cancelled callback is dropped here, and it may hold
  // this wait's last owner but for the caller's.
  if (timer.IsValid()) timer.Unregister();
}

void WaitResponse::ClearAndWait() {
  Clear();
  std::unique_lock<std::mutex> guard(mMutex);
  // On the callback's own thread (its time-out clears its owner) there is
  // nothing to wait for.
  const std::thread::id self = std::this_thread::get_id();
  // Both conditions are rechecked under the mutex after each wake-up. OnTime resets the id under
  // that mutex before it notifies, so the end of the callback cannot be missed.
  mTimeOutEnded.wait(guard, [&] { return mTimingOutOn == std::thread::id() || mTimingOutOn == self; });
}

// The map is emptied under the lock but the waits are finished outside it: a running time-out
// calls ExecuteTimeoutAction, which needs mLock, and waiting for it with the lock held would
// deadlock.
WaitResponseStorage::~WaitResponseStorage() {
  std::unordered_map<int64_t, std::shared_ptr<WaitResponse>> taken;
  {
    std::lock_guard<std::mutex> guard(mLock);
    taken.swap(mWaits);
  }
  for (auto& [id, wait] : taken) wait->ClearAndWait();
}

// Lookup and removal are one step under the lock. When a response and a time-out arrive for the
// same id, one gets the wait and the other gets null, which is what keeps a callback from running
// twice.
std::shared_ptr<WaitResponse> WaitResponseStorage::Take(int64_t requestId) {
  std::lock_guard<std::mutex> guard(mLock);
  const auto it = mWaits.find(requestId);
  if (it == mWaits.end()) return nullptr;
  std::shared_ptr<WaitResponse> wait = std::move(it->second);
  mWaits.erase(it);
  return wait;
}

// A response with an unknown id, for example one whose request has already timed out or been
// cleared, is dropped silently.
void WaitResponseStorage::ExecuteResponseAction(std::shared_ptr<Message> message) {
  if (!message) return;
  std::shared_ptr<WaitResponse> wait = Take(message->RequestId());
  if (!wait) return;
  const bool answered = wait->CanComplete();
  wait->Clear();
  if (!wait->ResponseAction) return;
  // An expired wait whose time-out has not reached the storage yet: that
  // time-out finds nothing left, so this is where the request learns it.
  if (answered) {
    wait->ResponseAction(Response(std::move(message)));
  } else {
    wait->ResponseAction(Response::Timeout(wait->Command));
  }
}

// Reached from the wait's own timer or from MessageConnector::OnTimeout. In the second case the
// timer may still be pending, and Clear cancels it.
void WaitResponseStorage::ExecuteTimeoutAction(int64_t requestId) {
  std::shared_ptr<WaitResponse> wait = Take(requestId);
  if (!wait) return;
  wait->Clear();
  if (wait->ResponseAction) wait->ResponseAction(Response::Timeout(wait->Command));
}

bool WaitResponseStorage::TryAdd(int64_t requestId, std::shared_ptr<WaitResponse> wait) {
  std::lock_guard<std::mutex> guard(mLock);
  // A duplicate id leaves the existing wait in place and returns false. The rejected wait already
  // has a running timer, which the caller has to clear.
  return mWaits.emplace(requestId, std::move(wait)).second;
}

// Drops the wait without running its callback, so the caller has to report the outcome in another
// way.
bool WaitResponseStorage::TryRemove(int64_t responseId) {
  std::shared_ptr<WaitResponse> wait = Take(responseId);
  if (!wait) return false;
  wait->Clear();
  return true;
}

// The callbacks of the removed waits are not run, neither as a response nor as a time-out.
void WaitResponseStorage::Clear() {
  std::unordered_map<int64_t, std::shared_ptr<WaitResponse>> taken;
  {
    std::lock_guard<std::mutex> guard(mLock);
    taken.swap(mWaits);
  }
  for (auto& [id, wait] : taken) wait->Clear();
}

int32_t WaitResponseStorage::Count() const {
  std::lock_guard<std::mutex> guard(mLock);
  return int32_t(mWaits.size());
}

// ---------------------------------------------------------------- connector

MessageConnector::MessageConnector(IWaitResponseStorage* waitResponseStorage, IConnectorUser* user,
                                   int64_t responseTimeoutMillis)
    : mWaitResponseStorage(waitResponseStorage), mConnectorUser(user), mResponseTimeoutMillis(responseTimeoutMillis) {}

// fetch_add returns the value before the addition, so with the counter starting at 1 the first id
// is 2 and the next is 3. Id 0 therefore stays free for events.
int64_t MessageConnector::NextRequestId() { return mNextRequestId.fetch_add(1, std::memory_order_acq_rel) + 1; }

namespace {

// Sends a Message whose data stays the caller's.
bool SendMessage(IConnectorUser* user, int64_t id, Message::Type kind, int16_t command,
                 ::Serializer::IDataStruct* data) {
  Message message(id, kind, command, nullptr);
  // The message only borrows the data for the duration of the send. It must be released again
  // before the message is destroyed, or the caller's object would be deleted with it.
  message.data.reset(data);
  const bool sent = user->SendData(&message);
  (void)message.data.release();
  return sent;
}

}  // namespace

bool MessageConnector::SendData(int16_t command, ::Serializer::IDataStruct* data,
                                WaitResponse::ResponseCallback responseAction) {
  if (!mConnectorUser->IsConnected()) return false;
  // Read before the callback is moved into the wait, since a moved-from function can no longer
  // tell whether this is a request.
  const bool request = static_cast<bool>(responseAction);
  const int64_t id = request ? NextRequestId() : 0;
  if (request) {
    // The wait is stored before the message is sent. In the other order a fast response could
    // arrive first, find no wait and be dropped.
    auto wait = WaitResponse::Create(id, command, ResponseTimeoutMillis(), std::move(responseAction),
                                     // The storage, not the connector: the timer may
                                     // fire after the connector has gone.
                                     [storage = mWaitResponseStorage](int64_t requestId) {
                                       storage->ExecuteTimeoutAction(requestId);
                                     });
    if (!mWaitResponseStorage->TryAdd(id, wait)) {
      wait->Clear();
      Shared::Log::e("Unexpected error, request with id: {0} already exists, command: {1}", id, command);
      return false;
    }
  }
  if (SendMessage(mConnectorUser, id, request ? Message::Type::Request : Message::Type::Event, command, data)) {
    return true;
  }
  // The send failed, so the wait is removed here without its callback and the caller learns of the
  // failure from the false result.
  if (request) mWaitResponseStorage->TryRemove(id);
  return false;
}

bool MessageConnector::SendResponse(int16_t command, ::Serializer::IDataStruct* data, int64_t requestId) {
  if (!mConnectorUser->IsConnected()) return false;
  return SendMessage(mConnectorUser, requestId, Message::Type::Response, command, data);
}

void MessageConnector::OnReceiveData(std::unique_ptr<::Serializer::IDataStruct> model) {
  // The type is checked before ownership moves. A null model or one that is not a Message returns
  // here, and the unique_ptr destroys it.
  auto* raw = dynamic_cast<Message*>(model.get());
  if (raw == nullptr) return;
  std::unique_ptr<Message> message(static_cast<Message*>(model.release()));
  if (message->Kind() == Message::Type::Response) {
    mWaitResponseStorage->ExecuteResponseAction(std::shared_ptr<Message>(std::move(message)));
    return;
  }
  // Events take this path too. The request lives on this stack frame, so handlers may use it and
  // its data only until ReceiveRequest returns.
  Request request(std::move(message), this);
  mConnectorUser->ReceiveRequest(request);
}

void MessageConnector::OnTimeout(int64_t requestId) { mWaitResponseStorage->ExecuteTimeoutAction(requestId); }

void MessageConnector::SetConfig(int64_t responseTimeoutMillis) {
  int64_t current = mResponseTimeoutMillis.load(std::memory_order_acquire);
  // A failed exchange reloads current, so the comparison is repeated against the newest value and
  // a concurrent larger setting is never lowered. With 15000 set, 10000 changes nothing and 20000
  // is stored. Waits already created keep their old time-out.
  while (responseTimeoutMillis > current &&
         !mResponseTimeoutMillis.compare_exchange_weak(current, responseTimeoutMillis, std::memory_order_acq_rel)) {
  }
}

void MessageConnector::Clear() { mWaitResponseStorage->Clear(); }

bool Request::SendResponse(::Serializer::IDataStruct* responseData) {
  if (mMessage->Kind() != Message::Type::Request) {
    throw Shared::InvalidOperationException("Only a request is answered");
  }
  // Reuses the request's command and id. The id is what lets the requesting side find its wait.
  return mConnector->SendResponse(mMessage->Command(), responseData, mMessage->RequestId());
}

}  // namespace Transport::Protocols::MessageProtocol

namespace Transport::Protocols {

template <class TSerializer>
void BaseAckCSP<TSerializer>::SetProtocolState(CSPState state) {
  // The comparison and the store must be one step: transport callbacks and Connect may set states
  // concurrently, and an unlocked check could let a lower state overwrite a higher one.
  std::lock_guard<std::mutex> guard(mStateLock);
  const CSPState current = mState.load(std::memory_order_acquire);
  if (state == current) return;
  if (state < current) {
    Shared::Log::e("Wrong state usage");
    return;
  }
  mState.store(state, std::memory_order_release);
}

template <class TSerializer>
bool BaseAckCSP<TSerializer>::Connect(OnStoppedCallback onStopped) {
  // Evaluated left to right: the handler is bound before the transport starts, so no callback can
  // come before there is somebody to receive it. A missing client counts as a failure.
  if (mClient && InitClient(mClient.get()) && mClient->Start(std::move(onStopped), &Shared::Log::StaticLogger())) {
    SetProtocolState(CSPState::Connecting);
    return true;
  }
  SetProtocolState(CSPState::Destroyed);
  return false;
}

template <class TSerializer>
bool BaseAckCSP<TSerializer>::SendData(TSerializer* data) {
  const std::vector<uint8_t> bytes = mSerializer->Serialize(data);
  // Loaded once, so the null check, the connection check and the send use the same pointer even if
  // a disconnect clears mEndpoint meanwhile. Returning before the allocation leaves no buffer
  // behind.
  Abstractions::IAckRawServerEndpoint* endpoint = mEndpoint.load(std::memory_order_seq_cst);
  if (endpoint == nullptr || !endpoint->IsConnected()) return false;
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  // The bytes written once into the buffer's byte form, as the counted
  // array a receiver takes; too many for that form, they go as an element.
  if (!buffer->AppendDirect([&](Shared::Buffer::CountingByteFormWriter& w) {
        w.PushAbstractArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
      })) {
    // Copied because bytes is a local vector, while the buffer element may be read after this
    // function returns.
    buffer->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(bytes)),
                              false);
  }
  return endpoint->Send(buffer) == SendResult::Ok;
}

template <class TSerializer>
void BaseAckCSP<TSerializer>::Destroy() {
  // Cleared before the stop, so new sends fail at once instead of reaching a transport that is
  // shutting down.
  mEndpoint.store(nullptr, std::memory_order_seq_cst);
  if (mClient) mClient->Stop(nullptr);
}

template <class TSerializer>
void BaseAckCSP<TSerializer>::OnConnected(Abstractions::IAckRawServerEndpoint* endPoint, const ByteArraySegment&) {
  // Stored before the hook runs, so OnAcknowledged can already send. MessageProtocolAckCSP uses
  // that hook to move from Acknowledged to Active.
  mEndpoint.store(endPoint, std::memory_order_seq_cst);
  SetProtocolState(CSPState::Acknowledged);
  if (!Destroying()) OnAcknowledged();
}

template <class TSerializer>
void BaseAckCSP<TSerializer>::OnStopped(const StopReasonPtr&) {
  SetProtocolState(CSPState::Destroyed);
}

template <class TSerializer>
void BaseAckCSP<TSerializer>::OnDisconnected(const StopReasonPtr&) {
  mEndpoint.store(nullptr, std::memory_order_seq_cst);
  SetProtocolState(CSPState::Destroyed);
  // The hook is pure virtual here, so it must not be called once the derived part is gone, which
  // is what Destroying tells. In MessageProtocolAckCSP it clears the pending waits.
  if (!Destroying()) OnConnectionLost(DisconnectReason::Disconnected);
}

template <class TSerializer>
void BaseAckCSP<TSerializer>::OnReceived(IMemoryBufferHolder* receivedBuffer) {
  // Returns the received buffer on each way out, including an exception from the deserializer.
  struct Release {
    IMemoryBufferHolder* holder;
    ~Release() {
      if (holder != nullptr) holder->Release();
    }
  } release{receivedBuffer};
  Shared::Buffer::BufferElement first = receivedBuffer->ShowBufferUnsafe()->PopFirst();
  std::unique_ptr<TSerializer> model;
  if (first.Type() == Shared::Buffer::BufferElementType::Array) {
    ByteArraySegment segment;
    first.AsArray(segment);
    // Decoded while the buffer is still held, since the holder is released only when this function
    // ends.
    model = mSerializer->Deserialize(segment);
  } else if (first.Type() == Shared::Buffer::BufferElementType::AbstractArray) {
    Shared::IMultiRefByteArray* array = nullptr;
    first.AsAbstractArray(array);
    std::vector<uint8_t> bytes;
    // An invalid or unconvertible array leaves bytes empty, and the deserializer is still called
    // with that empty input.
    const bool copied = array->IsValid() && Shared::Ext_IByteArray::ToRawArray(*array).has_value();
    if (copied) bytes = *Shared::Ext_IByteArray::ToRawArray(*array);
    // The bytes have been copied out by now, so the array's reference can be given back before
    // decoding.
    array->Release();
    model = mSerializer->Deserialize(bytes);
  } else {
    // Any other element type means the stream cannot be understood, so the connection is stopped
    // rather than the payload skipped.
    first.Clear();
    if (Destroying()) return;
    Shared::Log::e("Failed to parse incoming message");
    if (mClient) mClient->Stop(nullptr);
    return;
  }
  if (!Destroying()) OnReceivedData(std::move(model));
}

// The member templates are defined in this source file, so other translation units can link only
// against the instantiation made here.
template class BaseAckCSP<::Serializer::IDataStruct>;

MessageProtocolAckCSP::MessageProtocolAckCSP(std::unique_ptr<Abstractions::IAckRawClient> client, AckBytes ackData,
                                             MessageProtocol::IWaitResponseStorage* waitResponseStorage,
                                             int64_t responseTimeoutMs)
    : BaseAckCSP(std::move(client), std::move(ackData), std::make_unique<Serializers::DataStructTransportSerializer>()),
      mMessageConnector(waitResponseStorage, this, responseTimeoutMs) {}

namespace {

// Null handlers are skipped. Uniqueness holds within one table only, so one data type may appear
// in several tables, and the lookup order in RequestHandler then decides.
template <class THandler>
void BuildTable(std::unordered_map<std::type_index, THandler*>& table, const std::vector<THandler*>& handlers) {
  for (THandler* handler : handlers) {
    if (handler == nullptr) continue;
    if (!table.emplace(handler->HandleType(), handler).second) {
      throw Shared::ArgumentException("An item with the same key has already been added. Key: " +
                                      Shared::TypeFullNameOf(typeid(*handler)));
    }
  }
}

}  // namespace

ClientMessageAckProtocol::ClientMessageAckProtocol(
    std::unique_ptr<Abstractions::IAckRawClient> client, AckBytes ackData,
    const std::vector<Handlers::IClientHandler*>& clientHandlers,
    const std::vector<Handlers::IClientHandlerWithResult*>& clientHandlerWithResults,
    const std::vector<Handlers::IFireAndForgetClientHandler*>& fireAndForgetClientHandlers,
    MessageProtocol::IWaitResponseStorage* waitResponseStorage)
    : MessageProtocolAckCSP(std::move(client), std::move(ackData), waitResponseStorage, RESPONSE_TIMEOUT_MS) {
  BuildTable(mHandlers, clientHandlers);
  BuildTable(mHandlersWithResult, clientHandlerWithResults);
  BuildTable(mFireAndForgetClientHandlers, fireAndForgetClientHandlers);
}

// Picks one handler, trying the plain table first, then those with a result, then fire-and-forget.
// Anything thrown as a std::exception, by the lookup or by the handler, is logged and answered
// with an error response.
void ClientMessageAckProtocol::RequestHandler(MessageProtocol::IRequest& request) {
  using Shared::Meta::HandlerResponse;
  try {
    ::Serializer::IDataStruct* data = request.Data();
    if (data == nullptr) {
      throw Shared::InvalidOperationException("Request data is null - Handler cannot be determined: RequestCommand = " +
                                              std::to_string(request.Command()));
    }
    // Dereferencing gives the dynamic type, and the match is exact: a handler registered for a
    // base class does not receive a derived model.
    const std::type_index type = typeid(*data);
    if (const auto it = mHandlers.find(type); it != mHandlers.end()) {
      // The completion holds the request by reference, so it is valid only until this call
      // returns. For an event, SendResponse throws, and the catch below logs that.
      it->second->Handle(data, [&request] {
        auto response = HandlerResponse::Success(nullptr);
        request.SendResponse(response.get());
      });
      return;
    }
    if (const auto it = mHandlersWithResult.find(type); it != mHandlersWithResult.end()) {
      it->second->Handle(data, [&request](std::unique_ptr<::Serializer::IDataStruct> result) {
        // The response owns the result and must outlive SendResponse, which serializes it before
        // returning.
        auto response = HandlerResponse::Success(std::move(result));
        request.SendResponse(response.get());
      });
      return;
    }
    if (const auto it = mFireAndForgetClientHandlers.find(type); it != mFireAndForgetClientHandlers.end()) {
      // No response is sent here, even if the message came as a request.
      it->second->Handle(data);
      return;
    }
    // An unmatched type is only logged, and no error response goes back.
    Shared::Log::e("Command {0} wasnt handled", request.Command());
  } catch (const std::exception& e) {
    Shared::Log::e("Exception : {exception}", std::string(e.what()));
    try {
      auto response = HandlerResponse::Error();
      request.SendResponse(response.get());
    } catch (const std::exception&) {
      // An event has nobody to answer to.
    }
  }
}

}  // namespace Transport::Protocols
