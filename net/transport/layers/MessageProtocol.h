#pragma once

// The older message protocol over an acknowledged raw client transport:
// every transport payload is one element buffer holding one byte-array
// element, the bytes of one Message model (model id 6300) written by the
// protocol serializer. A Message carries a request id, a kind (event,
// request or response), a 16-bit command and a nested data model. A request
// waits for its response under a timer of its own; an incoming request or
// event goes to the handler of its data's run-time type, whose completion
// sends the response.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "net/models/ProtocolSerializer.h"
#include "net/transport/Abstractions.h"
#include "platform/threading/AutoResetEvent.h"
#include "platform/threading/ThreadPool.h"
#include "serializer/binary/IDataStruct.h"

namespace Transport::Serializers {

template <class T>
class ITransportSerializer {
 public:
  virtual ~ITransportSerializer() = default;
  virtual std::vector<uint8_t> Serialize(T* data) = 0;
  virtual std::unique_ptr<T> Deserialize(const std::vector<uint8_t>& bytes) = 0;
  virtual std::unique_ptr<T> Deserialize(const Shared::ByteArraySegment& bytes) = 0;
};

// Models through the protocol serializer (the model's id in front).
class DataStructTransportSerializer final : public ITransportSerializer<::Serializer::IDataStruct> {
 public:
  std::vector<uint8_t> Serialize(::Serializer::IDataStruct* data) override {
    return Shared::Protocol::ProtocolSerializer::toArray(data);
  }
  std::unique_ptr<::Serializer::IDataStruct> Deserialize(const std::vector<uint8_t>& bytes) override {
    return Shared::Protocol::ProtocolSerializer::fromArray<::Serializer::IDataStruct>(bytes);
  }
  std::unique_ptr<::Serializer::IDataStruct> Deserialize(const Shared::ByteArraySegment& bytes) override {
    return Shared::Protocol::ProtocolSerializer::fromArray<::Serializer::IDataStruct>(bytes);
  }
};

}  // namespace Transport::Serializers

namespace Transport::Protocols::MessageProtocol {

class IMessage {
 public:
  virtual ~IMessage() = default;
  virtual int64_t RequestId() const = 0;
  virtual uint8_t ComandType() const = 0;
  virtual int16_t Command() const = 0;
  virtual ::Serializer::IDataStruct* Data() const = 0;
};

class Message final : public ::Serializer::IDataStruct, public IMessage {
 public:
  enum class Type : uint8_t { Event = 0, Request = 1, Response = 2 };
  static constexpr uint16_t MODEL_ID = 6300;

  Message() = default;
  Message(int64_t id, Type type, int16_t commandNumber, std::unique_ptr<::Serializer::IDataStruct> payload)
      : requestId(id), comandType(type), command(commandNumber), data(std::move(payload)) {}

  int64_t RequestId() const override { return requestId; }
  uint8_t ComandType() const override { return uint8_t(comandType); }
  Type Kind() const { return comandType; }
  int16_t Command() const override { return command; }
  ::Serializer::IDataStruct* Data() const override { return data.get(); }
  std::unique_ptr<::Serializer::IDataStruct> TakeData() { return std::move(data); }

  // Request id, kind byte, command, data as a polymorphic model.
  bool Serialize(::Serializer::IBinarySerializer& dst) override;

  int64_t requestId = 0;
  Type comandType = Type::Event;
  int16_t command = 0;
  std::unique_ptr<::Serializer::IDataStruct> data;
};

class BinaryModels {
 public:
  // Message under model id 6300 in the global model factory.
  static void Registrate();
};

class IRequest {
 public:
  virtual ~IRequest() = default;
  virtual int16_t Command() const = 0;
  virtual ::Serializer::IDataStruct* Data() const = 0;
  // The data is written at once; the caller keeps it.
  virtual bool SendResponse(::Serializer::IDataStruct* responseData) = 0;
};

class IConnectorUser {
 public:
  virtual ~IConnectorUser() = default;
  virtual bool IsConnected() const = 0;
  virtual bool SendData(::Serializer::IDataStruct* data) = 0;
  virtual void ReceiveRequest(IRequest& request) = 0;
};

class IResponseSender {
 public:
  virtual ~IResponseSender() = default;
  virtual bool SendResponse(int16_t command, ::Serializer::IDataStruct* data, int64_t requestId) = 0;
};

// A response, or that none came in time.
class Response {
 public:
  explicit Response(std::shared_ptr<Message> message) : _timeout(false), mMessage(std::move(message)) {}
  static Response Timeout(int16_t command) {
    (void)command;
    return Response();
  }
  bool IsTimeout() const { return _timeout; }
  // Null for a time-out.
  Message* GetMessage() const { return mMessage.get(); }

 private:
  Response() : _timeout(true) {}
  bool _timeout;
  std::shared_ptr<Message> mMessage;
};

// One request waiting for its response: the answer and the one-shot timer
// race, and exactly one of them wins.
class WaitResponse final : public std::enable_shared_from_this<WaitResponse> {
 public:
  using ResponseCallback = std::function<void(const Response&)>;

  // The timer runs on the platform's default pool.
  static std::shared_ptr<WaitResponse> Create(int64_t requestId, int16_t command, int64_t timeoutMs,
                                              ResponseCallback responseAction, std::function<void(int64_t)> onTimeout,
                                              Platform::Threading::ThreadPool& pool =
                                                  Platform::Threading::ThreadPool::Default());
  ~WaitResponse();

  int64_t RequestId() const { return mRequestId; }
  int16_t Command;
  ResponseCallback ResponseAction;

  // False once the timer has fired; otherwise marks the wait complete.
  bool CanComplete();
  // Completes the wait and cancels its timer.
  void Clear();
  // Clear, and then waits for a time-out callback already running on
  // another thread: once it returns, the wait calls nothing of its owners.
  void ClearAndWait();

 private:
  WaitResponse(int64_t requestId, int16_t command, ResponseCallback responseAction,
               std::function<void(int64_t)> onTimeout);
  void OnTime();

  std::mutex mMutex;
  std::condition_variable mTimeOutEnded;
  // The thread running the time-out callback, none when it is not running.
  std::thread::id mTimingOutOn;
  int64_t mRequestId;
  std::function<void(int64_t)> mOnTimeout;
  Platform::Threading::AutoResetEvent mTimerEvent;
  Platform::Threading::RegisteredWait mTimer;
  bool mExpiry = false;
  bool mComplete = false;
};

class IWaitResponseStorage {
 public:
  virtual ~IWaitResponseStorage() = default;
  virtual void ExecuteResponseAction(std::shared_ptr<Message> message) = 0;
  virtual void ExecuteTimeoutAction(int64_t requestId) = 0;
  virtual bool TryAdd(int64_t requestId, std::shared_ptr<WaitResponse> wait) = 0;
  virtual bool TryRemove(int64_t responseId) = 0;
  virtual void Clear() = 0;
};

// The waits by request id, for the receive thread, the timers and the
// senders at once. Each wait's callback runs at most once, outside the lock.
class WaitResponseStorage final : public IWaitResponseStorage {
 public:
  WaitResponseStorage() = default;
  // The waits left go without their callbacks; a time-out already running
  // is waited for, as it reaches back into the storage.
  ~WaitResponseStorage() override;
  WaitResponseStorage(const WaitResponseStorage&) = delete;
  WaitResponseStorage& operator=(const WaitResponseStorage&) = delete;
  void ExecuteResponseAction(std::shared_ptr<Message> message) override;
  void ExecuteTimeoutAction(int64_t requestId) override;
  bool TryAdd(int64_t requestId, std::shared_ptr<WaitResponse> wait) override;
  bool TryRemove(int64_t responseId) override;
  void Clear() override;
  int32_t Count() const;

 private:
  std::shared_ptr<WaitResponse> Take(int64_t requestId);

  mutable std::mutex mLock;
  std::unordered_map<int64_t, std::shared_ptr<WaitResponse>> mWaits;
};

class MessageConnector final : public IResponseSender {
 public:
  // Neither is owned.
  MessageConnector(IWaitResponseStorage* waitResponseStorage, IConnectorUser* user, int64_t responseTimeoutMillis);

  // An event without a callback, a request with one (ids from 2 on). False
  // when not connected, the id is waiting already or the send failed.
  bool SendData(int16_t command, ::Serializer::IDataStruct* data, WaitResponse::ResponseCallback responseAction);
  bool SendResponse(int16_t command, ::Serializer::IDataStruct* data, int64_t requestId) override;
  void OnReceiveData(std::unique_ptr<::Serializer::IDataStruct> model);
  void OnTimeout(int64_t requestId);
  // Keeps the larger of the current and the given time-out.
  void SetConfig(int64_t responseTimeoutMillis);
  void Clear();
  int64_t NextRequestId();
  int64_t ResponseTimeoutMillis() const { return mResponseTimeoutMillis.load(std::memory_order_acquire); }

 private:
  IWaitResponseStorage* mWaitResponseStorage;
  IConnectorUser* mConnectorUser;
  std::atomic<int64_t> mResponseTimeoutMillis;
  std::atomic<int64_t> mNextRequestId{1};
};

// A received event or request, answered through its connector.
class Request final : public IRequest {
 public:
  Request(std::unique_ptr<Message> message, IResponseSender* connector)
      : mMessage(std::move(message)), mConnector(connector) {}
  int16_t Command() const override { return mMessage->Command(); }
  ::Serializer::IDataStruct* Data() const override { return mMessage->Data(); }
  // Only a request is answered: another kind raises
  // Shared::InvalidOperationException.
  bool SendResponse(::Serializer::IDataStruct* responseData) override;
  const Message& GetMessage() const { return *mMessage; }

 private:
  std::unique_ptr<Message> mMessage;
  IResponseSender* mConnector;
};

}  // namespace Transport::Protocols::MessageProtocol

namespace Transport::Protocols::Handlers {

using MessageProtocol::IRequest;

class IHandler {
 public:
  virtual ~IHandler() = default;
  // The data type the handler serves.
  virtual std::type_index HandleType() const = 0;
};
class IClientHandler : public virtual IHandler {
 public:
  virtual void Handle(::Serializer::IDataStruct* requestData, std::function<void()> onCompleted) = 0;
};
class IHandlerWithResult {
 public:
  virtual ~IHandlerWithResult() = default;
  virtual void Handle(::Serializer::IDataStruct* requestData,
                      std::function<void(std::unique_ptr<::Serializer::IDataStruct>)> onCompleted) = 0;
};
class IClientHandlerWithResult : public virtual IHandler, public IHandlerWithResult {};
class IFireAndForgetClientHandler : public virtual IHandler {
 public:
  virtual void Handle(::Serializer::IDataStruct* requestData) = 0;
};

template <class TData>
class TypedClientHandler : public IClientHandler {
 public:
  std::type_index HandleType() const override { return typeid(TData); }
  // Data of another type is not handled (and so never answered).
  void Handle(::Serializer::IDataStruct* requestData, std::function<void()> onCompleted) override {
    if (auto* data = dynamic_cast<TData*>(requestData)) HandleInternal(*data, std::move(onCompleted));
  }

 protected:
  virtual void HandleInternal(TData& data, std::function<void()> onCompleted) = 0;
};

template <class TData>
class TypedClientHandlerWithResult : public IClientHandlerWithResult {
 public:
  std::type_index HandleType() const override { return typeid(TData); }
  void Handle(::Serializer::IDataStruct* requestData,
              std::function<void(std::unique_ptr<::Serializer::IDataStruct>)> onCompleted) override {
    if (auto* data = dynamic_cast<TData*>(requestData)) HandleInternal(*data, std::move(onCompleted));
  }

 protected:
  virtual void HandleInternal(TData& data,
                              std::function<void(std::unique_ptr<::Serializer::IDataStruct>)> onCompleted) = 0;
};

}  // namespace Transport::Protocols::Handlers

namespace Transport::Protocols {

enum class CSPState : int32_t { Constructed = 0, Connecting = 1, Acknowledged = 2, Active = 3, Destroyed = 4 };

// The client handler over one model type: connecting, the forward-only
// state, the endpoint while connected, and one byte-array element per
// payload.
template <class TSerializer>
class BaseAckCSP : public virtual Abstractions::IAckRawClientHandler {
 public:
  // Owns the transport (stopped and destroyed with it).
  BaseAckCSP(std::unique_ptr<Abstractions::IAckRawClient> client, AckBytes ackData,
             std::unique_ptr<Serializers::ITransportSerializer<TSerializer>> serializer)
      : mClient(std::move(client)), mAckData(std::move(ackData)), mSerializer(std::move(serializer)) {}
  // A derived class stops the transport in its own destructor, while its
  // hooks still exist; what the transport reports from here on reaches the
  // hooks no more.
  ~BaseAckCSP() override {
    mDestroying.store(true);
    if (mClient) mClient->Stop(nullptr);
    mClient.reset();
  }
  BaseAckCSP(const BaseAckCSP&) = delete;
  BaseAckCSP& operator=(const BaseAckCSP&) = delete;

  // Binds and starts the transport: Connecting, or Destroyed when either fails.
  bool Connect(OnStoppedCallback onStopped);
  CSPState ProtocolState() const { return mState.load(std::memory_order_acquire); }
  // True only when the transport took the payload.
  bool SendData(TSerializer* data);
  bool IsConnected() const {
    Abstractions::IAckRawServerEndpoint* endpoint = mEndpoint.load(std::memory_order_seq_cst);
    return endpoint != nullptr && endpoint->IsConnected();
  }
  virtual void Destroy();
  virtual bool InitClient(Abstractions::IAckRawClient* client) { return client->Init(this); }

  void OnConnected(Abstractions::IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override;
  void OnStopped(const StopReasonPtr& reason) override;
  void OnDisconnected(const StopReasonPtr& reason) override;
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override;
  AckBytes GetAckData() override { return mAckData; }

  Abstractions::IAckRawClient* Client() const { return mClient.get(); }

 protected:
  // Forward only: a lower state logs "Wrong state usage" and changes nothing.
  void SetProtocolState(CSPState state);
  virtual void OnAcknowledged() = 0;
  virtual void OnConnectionLost(DisconnectReason reason) = 0;
  virtual void OnReceivedData(std::unique_ptr<TSerializer> data) = 0;

 private:
  std::unique_ptr<Abstractions::IAckRawClient> mClient;
  AckBytes mAckData;
  std::unique_ptr<Serializers::ITransportSerializer<TSerializer>> mSerializer;
  std::mutex mStateLock;
  std::atomic<CSPState> mState{CSPState::Constructed};
  std::atomic<Abstractions::IAckRawServerEndpoint*> mEndpoint{nullptr};
  std::atomic<bool> mDestroying{false};

 protected:
  bool Destroying() const { return mDestroying.load(); }
};

class MessageProtocolAckCSP : public BaseAckCSP<::Serializer::IDataStruct>, public MessageProtocol::IConnectorUser {
 public:
  // The storage is not owned.
  MessageProtocolAckCSP(std::unique_ptr<Abstractions::IAckRawClient> client, AckBytes ackData,
                        MessageProtocol::IWaitResponseStorage* waitResponseStorage, int64_t responseTimeoutMs);
  ~MessageProtocolAckCSP() override { Destroy(); }

  bool IsConnected() const override { return BaseAckCSP::IsConnected(); }
  bool SendData(::Serializer::IDataStruct* data) override { return BaseAckCSP::SendData(data); }
  void ReceiveRequest(MessageProtocol::IRequest& request) override { RequestHandler(request); }
  bool SendData(int16_t command, ::Serializer::IDataStruct* data,
                MessageProtocol::WaitResponse::ResponseCallback responseAction) {
    return mMessageConnector.SendData(command, data, std::move(responseAction));
  }
  void Clear() { mMessageConnector.Clear(); }
  MessageProtocol::MessageConnector& Connector() { return mMessageConnector; }

 protected:
  void OnAcknowledged() override { SetProtocolState(CSPState::Active); }
  void OnConnectionLost(DisconnectReason) override { mMessageConnector.Clear(); }
  void OnReceivedData(std::unique_ptr<::Serializer::IDataStruct> data) override {
    mMessageConnector.OnReceiveData(std::move(data));
  }
  virtual void RequestHandler(MessageProtocol::IRequest& request) = 0;

 private:
  MessageProtocol::MessageConnector mMessageConnector;
};

class ClientMessageAckProtocol final : public MessageProtocolAckCSP {
 public:
  static constexpr int64_t RESPONSE_TIMEOUT_MS = 15000;

  // Two handlers of one kind for the same type raise
  // Shared::ArgumentException. The handlers and the storage are not owned.
  ClientMessageAckProtocol(std::unique_ptr<Abstractions::IAckRawClient> client, AckBytes ackData,
                           const std::vector<Handlers::IClientHandler*>& clientHandlers,
                           const std::vector<Handlers::IClientHandlerWithResult*>& clientHandlerWithResults,
                           const std::vector<Handlers::IFireAndForgetClientHandler*>& fireAndForgetClientHandlers,
                           MessageProtocol::IWaitResponseStorage* waitResponseStorage);

 protected:
  void RequestHandler(MessageProtocol::IRequest& request) override;

 private:
  std::unordered_map<std::type_index, Handlers::IFireAndForgetClientHandler*> mFireAndForgetClientHandlers;
  std::unordered_map<std::type_index, Handlers::IClientHandler*> mHandlers;
  std::unordered_map<std::type_index, Handlers::IClientHandlerWithResult*> mHandlersWithResult;
};

}  // namespace Transport::Protocols
