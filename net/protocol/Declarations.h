#pragma once

// The declarations a protocol class is made of: one-way typed messages and
// raw messages for each direction, and request/response pairs. Both ends
// build the same declarations from the same protocol class, so ids, model
// types and the protocol hash follow from the class alone.
//
// A declaration gets its id and its sender (the protocol engine) when the
// protocol starts; from then on it sends through the engine and receives what
// the engine dispatches to it. Processors are registered before the start.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/TypeName.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"
#include "core/time/Time.h"
#include "log/Log.h"
#include "net/transport/Abstractions.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/StaticTypeInfo.h"

namespace NewProtocol {

using Serializer::TypeHandle;
using Shared::DeltaTime;
using Shared::Buffer::IMemoryBufferHolder;
using Transport::SendResult;

// Model types, each once, in the order first added.
class ModelTypeSet {
 public:
  void Add(const TypeHandle& type);
  template <class T>
  void Add() {
    Add(TypeHandle::Of<T>());
  }
  void AddAll(const std::vector<TypeHandle>& types) {
    for (const TypeHandle& t : types) Add(t);
  }
  bool Contains(std::type_index type) const;
  const std::vector<TypeHandle>& Types() const { return mTypes; }

 private:
  std::vector<TypeHandle> mTypes;
};

// What the engine hands a declaration: a reader over a typed message's model
// bytes, or the rest of a raw message's buffer (the declaration's to own).
struct ReceivedMessage {
  IMemoryBufferHolder* Buffer = nullptr;
  Serializer::IBinarySerializer* Reader = nullptr;
};

// The engine, as the declarations see it.
class IDataModelSender {
 public:
  virtual ~IDataModelSender() = default;
  virtual bool IsServerMode() const = 0;
  // Takes the buffer over whatever the result.
  virtual SendResult Send(uint16_t declId, IMemoryBufferHolder* data) = 0;
  // The model is written at once; the caller keeps it.
  virtual SendResult SendModel(uint16_t declId, Serializer::IDataStruct& data) = 0;
  template <class TDataStruct>
  SendResult Send(uint16_t declId, TDataStruct& data) {
    return SendModel(declId, data);
  }
};

class IDeclaration {
 public:
  virtual ~IDeclaration() = default;
  virtual void FillFactoryModels(ModelTypeSet& types) = 0;
  virtual void FillNonFactoryModels(ModelTypeSet& types) = 0;
  virtual void Prepare(uint16_t declarationId, IDataModelSender* sender) = 0;
  // True when a processor took the message.
  virtual bool OnReceived(const ReceivedMessage& message) = 0;
  virtual void SetName(std::string name) = 0;
  virtual const std::string& Name() const = 0;
  virtual void Stop() = 0;
};

class Declaration : public IDeclaration {
 public:
  const std::string& Name() const override { return mName; }
  void SetName(std::string name) final { mName = std::move(name); }
  void FillFactoryModels(ModelTypeSet& types) override { types.AddAll(mTypesToRegister); }
  void FillNonFactoryModels(ModelTypeSet&) override {}
  void Prepare(uint16_t declarationId, IDataModelSender* sender) final;
  bool OnReceived(const ReceivedMessage& message) final;
  void Stop() override {}

  uint16_t DeclarationId() const { return mDeclarationId; }
  // The declaration's class, as errors name it.
  std::string ClassName() const { return Shared::TypeNameOf(typeid(*this)); }

 protected:
  explicit Declaration(std::vector<TypeHandle> typesToRegister) : mTypesToRegister(std::move(typesToRegister)) {}

  virtual bool OnReceivedTyped(Serializer::IBinarySerializer& reader) = 0;
  // The declaration owns `buffer`.
  virtual bool OnReceivedRaw(IMemoryBufferHolder* buffer) = 0;
  virtual void Prepare(bool isServerMode) { (void)isServerMode; }

  // Through the engine with this declaration's id. Before the protocol has
  // started there is no engine: NotConnected (the buffer is released).
  SendResult Send(Serializer::IDataStruct& model);
  SendResult Send(IMemoryBufferHolder* buffer);
  IDataModelSender* Sender() const { return mSender.load(std::memory_order_acquire); }

 private:
  uint16_t mDeclarationId = 0;
  std::atomic<IDataModelSender*> mSender{nullptr};
  std::string mName;
  std::vector<TypeHandle> mTypesToRegister;
};

// ---------------------------------------------------------------- messages

template <class TMessage>
class ISender {
 public:
  virtual ~ISender() = default;
  virtual void Send(TMessage& message) = 0;
};
template <class TMessage>
class IReceiver {
 public:
  using Processor = std::function<void(std::unique_ptr<TMessage>)>;
  virtual ~IReceiver() = default;
  virtual void SetProcessor(Processor processor) = 0;
};

template <class TMessage>
class MessageDecl : public Declaration, public ISender<TMessage>, public IReceiver<TMessage> {
  static_assert(Serializer::ReferenceModel<TMessage> && std::is_default_constructible_v<TMessage>,
                "TMessage is a model with a parameterless constructor");

 public:
  using Processor = typename IReceiver<TMessage>::Processor;

  explicit MessageDecl(std::vector<TypeHandle> typesToRegister = {}) : Declaration(std::move(typesToRegister)) {}

  void FillNonFactoryModels(ModelTypeSet& types) override { types.Add<TMessage>(); }
  // The result is dropped.
  void Send(TMessage& message) override { (void)Declaration::Send(message); }
  using ViewProcessor = std::function<void(TMessage&)>;

  // Replaces an earlier processor; registered before the protocol starts.
  // The processor owns each message it is given.
  void SetProcessor(Processor processor) override { mProcessor = std::move(processor); }
  // The same for a processor that keeps nothing of a message once it
  // returns: messages are read into one object of the declaration, so that
  // receiving allocates nothing once warm. It replaces the other form.
  void SetViewProcessor(ViewProcessor processor) {
    mViewProcessor = std::move(processor);
    mProcessor = nullptr;
  }
  void Stop() override { mStopped.store(true, std::memory_order_release); }
  bool IsStopped() const { return mStopped.load(std::memory_order_acquire); }

 protected:
  bool OnReceivedTyped(Serializer::IBinarySerializer& reader) override {
    if (IsStopped()) return false;
    if (mViewProcessor) {
      // Messages of one declaration may come on several threads at once:
      // only one of them reads into the kept object.
      if (mViewBusy.exchange(true, std::memory_order_acquire)) {
        TMessage message;
        if (!message.Serialize(reader)) throw Shared::InvalidDataException("Failed to read the message of " + Name());
        mViewProcessor(message);
        return true;
      }
      struct Free {
        std::atomic<bool>& Busy;
        ~Free() { Busy.store(false, std::memory_order_release); }
      } free{mViewBusy};
      if (!mView) mView = std::make_unique<TMessage>();
      if (!mView->Serialize(reader)) throw Shared::InvalidDataException("Failed to read the message of " + Name());
      mViewProcessor(*mView);
      return true;
    }
    if (!mProcessor) return false;
    auto message = std::make_unique<TMessage>();
    if (!message->Serialize(reader)) throw Shared::InvalidDataException("Failed to read the message of " + Name());
    mProcessor(std::move(message));
    return true;
  }
  bool OnReceivedRaw(IMemoryBufferHolder* buffer) override {
    buffer->Release();
    throw Shared::InvalidOperationException("MessageDecl type doesn't support raw data");
  }

 private:
  Processor mProcessor;
  ViewProcessor mViewProcessor;
  std::unique_ptr<TMessage> mView;
  std::atomic<bool> mViewBusy{false};
  std::atomic<bool> mStopped{false};
};

// Client to server.
template <class TMessage>
class C2SMessageDecl final : public MessageDecl<TMessage> {
 public:
  using MessageDecl<TMessage>::MessageDecl;
};
// Server to client.
template <class TMessage>
class S2CMessageDecl final : public MessageDecl<TMessage> {
 public:
  using MessageDecl<TMessage>::MessageDecl;
};

class IRawSender {
 public:
  virtual ~IRawSender() = default;
  // Takes the buffer over whatever the result.
  virtual SendResult Send(IMemoryBufferHolder* buffer) = 0;
};
class IRawReceiver {
 public:
  // The processor owns the buffer it is given.
  using Processor = std::function<void(IMemoryBufferHolder*)>;
  virtual ~IRawReceiver() = default;
  virtual void SetProcessor(Processor processor) = 0;
};

class RawMessageDecl : public Declaration, public IRawSender, public IRawReceiver {
 public:
  explicit RawMessageDecl(std::vector<TypeHandle> typesToRegister = {}) : Declaration(std::move(typesToRegister)) {}

  SendResult Send(IMemoryBufferHolder* buffer) override { return Declaration::Send(buffer); }
  void SetProcessor(Processor processor) override { mProcessor = std::move(processor); }
  void Stop() override { mStopped.store(true, std::memory_order_release); }
  bool IsStopped() const { return mStopped.load(std::memory_order_acquire); }

 protected:
  bool OnReceivedTyped(Serializer::IBinarySerializer&) override {
    throw Shared::InvalidOperationException("RawMessageDecl type doesn't support typed data");
  }
  bool OnReceivedRaw(IMemoryBufferHolder* buffer) override;

 private:
  Processor mProcessor;
  std::atomic<bool> mStopped{false};
};

class C2SRawMessageDecl final : public RawMessageDecl {
 public:
  using RawMessageDecl::RawMessageDecl;
};
class S2CRawMessageDecl final : public RawMessageDecl {
 public:
  using RawMessageDecl::RawMessageDecl;
};

// ---------------------------------------------------------------- request outcomes

class IRequestInfo {
 public:
  virtual ~IRequestInfo() = default;
  virtual const std::string& Name() const = 0;
  virtual DeltaTime NetworkTime() const = 0;
  virtual DeltaTime ProcessTime() const = 0;
};
template <class TResponse>
class IRequestSuccess : public virtual IRequestInfo {
 public:
  // Good for the callback; TakeResponse keeps it.
  virtual TResponse* Response() const = 0;
  virtual std::unique_ptr<TResponse> TakeResponse() = 0;
};
class IRequestFail : public virtual IRequestInfo {
 public:
  virtual const std::string& Error() const = 0;
};

// A failure found before anything was sent.
class RequestFail final : public IRequestFail {
 public:
  RequestFail() = default;
  explicit RequestFail(std::string error) : mError(std::move(error)) {}
  const std::string& Name() const override { return mName; }
  DeltaTime NetworkTime() const override { return DeltaTime::Zero(); }
  DeltaTime ProcessTime() const override { return DeltaTime::Zero(); }
  const std::string& Error() const override { return mError; }
  void SetError(std::string error) { mError = std::move(error); }

 private:
  std::string mName;
  std::string mError;
};

struct CommonResponseInfo {
  CommonResponseInfo(std::string name, DeltaTime networkTime, DeltaTime processTime)
      : Name(std::move(name)), NetworkTime(networkTime), ProcessTime(processTime) {}
  std::string Name;
  DeltaTime NetworkTime;
  DeltaTime ProcessTime;
};
template <class TResponse>
struct SuccessResponseInfo {
  SuccessResponseInfo(CommonResponseInfo common, std::shared_ptr<TResponse> response)
      : Common(std::move(common)), Response(std::move(response)) {}
  CommonResponseInfo Common;
  std::shared_ptr<TResponse> Response;
};
struct ErrorResponseInfo {
  ErrorResponseInfo(CommonResponseInfo common, std::string error) : Common(std::move(common)), Error(std::move(error)) {}
  CommonResponseInfo Common;
  std::string Error;
};

// The answering side's view of one request.
template <class TRequest, class TResponse>
class IRequest {
 public:
  virtual ~IRequest() = default;
  virtual TRequest& Data() = 0;
  // Sends the answer (null: a failure "null response (server fault)");
  // the caller keeps the response.
  virtual void Response(TResponse* response) = 0;
  virtual void Fail(std::string errorMessage) = 0;
};

template <class TRequest, class TResponse>
class IRequester {
 public:
  using OnResponse = std::function<void(IRequestSuccess<TResponse>&)>;
  using OnFail = std::function<void(IRequestFail&)>;
  virtual ~IRequester() = default;
  // The request is written at once; the caller keeps it.
  virtual void Request(TRequest& request, OnResponse onResponse, OnFail onFail) = 0;
};
template <class TRequest, class TResponse>
class IResponder {
 public:
  using Processor = std::function<void(std::unique_ptr<IRequest<TRequest, TResponse>>)>;
  virtual ~IResponder() = default;
  virtual void SetProcessor(Processor processor) = 0;
};

namespace Detail {

// A reply's processing time in milliseconds as a duration, halves away from
// zero; NaN and values outside the 32-bit range raise
// Shared::InvalidDataException.
DeltaTime ProcessTimeOf(float milliseconds);
// A duration's milliseconds as a float.
float MillisecondsOf(DeltaTime time);
// Whole milliseconds of a span (nearest, ties to even).
DeltaTime WholeMilliseconds(Shared::SystemTimeSpan span);

// Pending requests by id: ids grow by one per request, so a ring indexed by
// the id's distance from the oldest pending one finds, adds and removes in
// constant time, and allocates nothing once it is large enough.
template <class TEntry>
class PendingTable {
 public:
  bool Empty() const { return mCount == 0; }
  int32_t Count() const { return mCount; }

  // `id` is above every id added before.
  void Add(int64_t id, TEntry entry) {
    if (mCount == 0) {
      mBase = id;
      mHead = 0;
      mSpan = 0;
    }
    const int64_t offset = id - mBase;
    while (offset >= int64_t(mSlots.size())) Grow();
    while (mSpan <= offset) {
      Slot& s = At(mSpan++);
      s.Used = false;
    }
    Slot& slot = At(offset);
    slot.Used = true;
    slot.Entry = std::move(entry);
    ++mCount;
  }

  // Takes the entry of `id` out; false when it is not pending.
  bool TryRemove(int64_t id, TEntry& out) {
    if (mCount == 0) return false;
    const int64_t offset = id - mBase;
    if (offset < 0 || offset >= mSpan) return false;
    Slot& slot = At(offset);
    if (!slot.Used) return false;
    out = std::move(slot.Entry);
    slot.Entry = TEntry();
    slot.Used = false;
    --mCount;
    // Drop the removed entries at the front.
    while (mSpan > 0 && !At(0).Used) {
      mHead = (mHead + 1) % int64_t(mSlots.size());
      ++mBase;
      --mSpan;
    }
    return true;
  }

  // Every entry in id order, the table emptied first.
  template <class F>
  void DrainInOrder(F&& each) {
    std::vector<std::pair<int64_t, TEntry>> taken;
    taken.reserve(size_t(mCount));
    for (int64_t i = 0; i < mSpan; ++i) {
      Slot& slot = At(i);
      if (!slot.Used) continue;
      taken.emplace_back(mBase + i, std::move(slot.Entry));
      slot.Entry = TEntry();
      slot.Used = false;
    }
    mCount = 0;
    mSpan = 0;
    for (auto& [id, entry] : taken) each(id, entry);
  }

 private:
  struct Slot {
    bool Used = false;
    TEntry Entry;
  };
  Slot& At(int64_t offset) { return mSlots[size_t((mHead + offset) % int64_t(mSlots.size()))]; }
  void Grow() {
    const size_t size = mSlots.empty() ? 16 : mSlots.size() * 2;
    std::vector<Slot> next(size);
    for (int64_t i = 0; i < mSpan; ++i) next[size_t(i)] = std::move(At(i));
    mSlots = std::move(next);
    mHead = 0;
  }

  std::vector<Slot> mSlots;
  int64_t mBase = 0;
  int64_t mHead = 0;
  int64_t mSpan = 0;
  int32_t mCount = 0;
};

}  // namespace Detail

// ---------------------------------------------------------------- request/response

// The body of a request: its id, then the request's own fields.
template <class TRequest>
class RequestMessage final : public Serializer::IDataStruct {
 public:
  RequestMessage() = default;
  RequestMessage(int64_t id, TRequest* request) : mMessageId(id), mRequest(request) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(mMessageId);
    if (dst.isReader()) {
      mOwned = std::make_unique<TRequest>();
      mRequest = mOwned.get();
    }
    return mRequest->Serialize(dst);
  }
  int64_t mMessageId = 0;
  TRequest* mRequest = nullptr;
  std::unique_ptr<TRequest> mOwned;
};

// The body of an answer: id, OK, processing time in milliseconds, then the
// response's fields or the error text.
template <class TResponse>
class ResponseMessage final : public Serializer::IDataStruct {
 public:
  ResponseMessage() = default;
  // A null response is a failure "null response (server fault)".
  ResponseMessage(int64_t id, TResponse* response, DeltaTime processTime)
      : mMessageId(id), mIsOK(response != nullptr), mResponse(response), mProcessTime(Detail::MillisecondsOf(processTime)) {
    if (response == nullptr) mErrorMessage = "null response (server fault)";
  }
  ResponseMessage(int64_t id, std::string error, DeltaTime processTime)
      : mMessageId(id), mIsOK(false), mErrorMessage(std::move(error)), mProcessTime(Detail::MillisecondsOf(processTime)) {}

  // Reading: the response's fields go into `target`.
  void ReadInto(TResponse* target) { mResponse = target; }

  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(mMessageId);
    dst.Add(mIsOK);
    dst.Add(mProcessTime);
    if (mIsOK) {
      if (mResponse == nullptr) throw Shared::InvalidOperationException("A reply without a response object");
      return mResponse->Serialize(dst);
    }
    bool present = mErrorPresent;
    dst.AddString(mErrorMessage, &present);
    mErrorPresent = present;
    return true;
  }
  DeltaTime ProcessTime() const { return Detail::ProcessTimeOf(mProcessTime); }

  int64_t mMessageId = 0;
  bool mIsOK = false;
  std::string mErrorMessage;
  bool mErrorPresent = true;
  TResponse* mResponse = nullptr;
  float mProcessTime = 0.0f;
};

template <class TRequest, class TResponse>
class RRDecl : public Declaration, public IRequester<TRequest, TResponse>, public IResponder<TRequest, TResponse> {
  static_assert(Serializer::ReferenceModel<TRequest> && std::is_default_constructible_v<TRequest>,
                "TRequest is a model with a parameterless constructor");
  static_assert(Serializer::ReferenceModel<TResponse> && std::is_default_constructible_v<TResponse>,
                "TResponse is a model with a parameterless constructor");

 public:
  using OnResponse = typename IRequester<TRequest, TResponse>::OnResponse;
  using OnFail = typename IRequester<TRequest, TResponse>::OnFail;
  using Processor = typename IResponder<TRequest, TResponse>::Processor;

  // The outcome of one reply or stop; one object per declaration, set up
  // anew for every outcome.
  class RequestInfo final : public IRequestSuccess<TResponse>, public IRequestFail {
   public:
    explicit RequestInfo(const RRDecl* owner) : mOwner(owner) {}
    const std::string& Name() const override { return mOwner->Name(); }
    DeltaTime NetworkTime() const override { return mNetworkTime; }
    DeltaTime ProcessTime() const override { return mProcessTime; }
    TResponse* Response() const override { return mResponse; }
    std::unique_ptr<TResponse> TakeResponse() override { return mOwner->TakeScratch(mResponse); }
    const std::string& Error() const override { return mError; }

    void SetupSuccess(DeltaTime network, DeltaTime process, TResponse* response) {
      mNetworkTime = network;
      mProcessTime = process;
      mResponse = response;
      mError.clear();
    }
    void SetupFail(DeltaTime network, DeltaTime process, std::string_view error) {
      mNetworkTime = network;
      mProcessTime = process;
      mResponse = nullptr;
      mError.assign(error);
    }

   private:
    const RRDecl* mOwner;
    DeltaTime mNetworkTime;
    DeltaTime mProcessTime;
    TResponse* mResponse = nullptr;
    std::string mError;
  };

  // A failure outcome made for one call.
  class FailInfo final : public IRequestFail {
   public:
    FailInfo(const std::string& name, std::string error) : mName(name), mError(std::move(error)) {}
    const std::string& Name() const override { return mName; }
    DeltaTime NetworkTime() const override { return DeltaTime::Zero(); }
    DeltaTime ProcessTime() const override { return DeltaTime::Zero(); }
    const std::string& Error() const override { return mError; }

   private:
    const std::string& mName;
    std::string mError;
  };

  // The answering side's request (answered from any thread, at most once
  // by the caller's contract).
  class ReceivedRequest final : public IRequest<TRequest, TResponse> {
   public:
    ReceivedRequest(RRDecl* owner, std::unique_ptr<TRequest> data, int64_t requestId, Shared::DateTime requestTime)
        : mOwner(owner), mData(std::move(data)), mRequestTime(requestTime), mRequestId(requestId) {}
    TRequest& Data() override { return *mData; }
    void Response(TResponse* response) override {
      ResponseMessage<TResponse> message(mRequestId, response, Elapsed());
      mOwner->Declaration::Send(message);
    }
    void Fail(std::string errorMessage) override {
      ResponseMessage<TResponse> message(mRequestId, std::move(errorMessage), Elapsed());
      mOwner->Declaration::Send(message);
    }
    int64_t RequestId() const { return mRequestId; }

   private:
    DeltaTime Elapsed() const { return Detail::WholeMilliseconds(Shared::HighResDateTime::UtcNow() - mRequestTime); }

    RRDecl* mOwner;
    std::unique_ptr<TRequest> mData;
    Shared::DateTime mRequestTime;
    int64_t mRequestId;
  };

  explicit RRDecl(std::vector<TypeHandle> typesToRegister = {})
      : Declaration(std::move(typesToRegister)), mCurrentRequestInfo(this) {}

  void FillNonFactoryModels(ModelTypeSet& types) override {
    types.Add<TRequest>();
    types.Add<TResponse>();
  }

  // Exactly one of the two callbacks runs for every request: onFail at once
  // when the declaration is stopped or the send fails, else the reply's or
  // the stop's.
  void Request(TRequest& request, OnResponse onResponse, OnFail onFail) override {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mStopped) {
      FailInfo fail(Name(), "Declaration " + Name() + " is not ready or stopped");
      if (onFail) onFail(fail);
      return;
    }
    const int64_t id = mLastSentRequestId.fetch_add(1, std::memory_order_acq_rel) + 1;
    RequestMessage<TRequest> message(id, &request);
    const SendResult result = Declaration::Send(message);
    if (result != SendResult::Ok) {
      FailInfo fail(Name(), "Send result at status " + std::string(Transport::ToString(result)));
      if (onFail) onFail(fail);
      return;
    }
    mPendingActions.Add(id, ActionPair{std::move(onResponse), std::move(onFail), Shared::HighResDateTime::UtcNow()});
  }

  void SetProcessor(Processor processor) override { mProcessor = std::move(processor); }

  // Fails every pending request with "Declaration {name} was stopped".
  void Stop() override {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mStopped = true;
    const Shared::DateTime now = Shared::HighResDateTime::UtcNow();
    mPendingActions.DrainInOrder([&](int64_t, ActionPair& pending) {
      mCurrentRequestInfo.SetupFail(Detail::WholeMilliseconds(now - pending.RequestTime), DeltaTime::Zero(),
                                    "Declaration " + Name() + " was stopped");
      if (pending.OnFailure) pending.OnFailure(mCurrentRequestInfo);
    });
  }

  bool IsStopped() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mStopped;
  }
  int32_t PendingCount() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mPendingActions.Count();
  }
  int64_t LastSentRequestId() const { return mLastSentRequestId.load(std::memory_order_acquire); }

 protected:
  void Prepare(bool isServerMode) override {
    if (isServerMode == static_cast<bool>(mProcessor)) return;
    throw Shared::InvalidOperationException("Wrong " + ClassName() + " work mode on " +
                                            (isServerMode ? "server" : "client"));
  }

  bool OnReceivedTyped(Serializer::IBinarySerializer& reader) override {
    if (mProcessor) {
      RequestMessage<TRequest> message;
      if (!message.Serialize(reader)) throw Shared::InvalidDataException("Failed to read the request of " + Name());
      mProcessor(std::make_unique<ReceivedRequest>(this, std::move(message.mOwned), message.mMessageId,
                                                   Shared::HighResDateTime::UtcNow()));
      return true;
    }
    if (IsStopped()) return false;
    if (!mScratch) mScratch = std::make_unique<TResponse>();
    ResponseMessage<TResponse> message;
    message.ReadInto(mScratch.get());
    if (!message.Serialize(reader)) throw Shared::InvalidDataException("Failed to read the reply of " + Name());
    // A processing time that is no duration raises here, while the request
    // is still pending: the stop that follows fails it.
    const DeltaTime process = message.ProcessTime();
    ActionPair pending;
    {
      std::lock_guard<std::recursive_mutex> guard(mLock);
      if (!mPendingActions.TryRemove(message.mMessageId, pending)) {
        Shared::Log::w("Failed to find messageId={0} for RRDecl={1}", message.mMessageId, ClassName());
        return false;
      }
    }
    const DeltaTime total = Detail::WholeMilliseconds(Shared::HighResDateTime::UtcNow() - pending.RequestTime);
    const DeltaTime network = total - process;
    if (message.mIsOK) {
      mCurrentRequestInfo.SetupSuccess(network, process, mScratch.get());
      if (pending.OnReply) pending.OnReply(mCurrentRequestInfo);
    } else {
      mCurrentRequestInfo.SetupFail(network, process, message.mErrorPresent ? message.mErrorMessage : std::string());
      if (pending.OnFailure) pending.OnFailure(mCurrentRequestInfo);
    }
    return true;
  }
  bool OnReceivedRaw(IMemoryBufferHolder* buffer) override {
    buffer->Release();
    throw Shared::InvalidOperationException("RRDecl doesn't support raw data");
  }

 private:
  struct ActionPair {
    OnResponse OnReply;
    OnFail OnFailure;
    Shared::DateTime RequestTime;
  };

  // The response object replies are read into; a callback that keeps its
  // response takes it, and the next reply reads into a new one.
  std::unique_ptr<TResponse> TakeScratch(TResponse* current) const {
    if (current == nullptr || current != mScratch.get()) return nullptr;
    return std::move(mScratch);
  }

  mutable std::recursive_mutex mLock;
  Detail::PendingTable<ActionPair> mPendingActions;
  RequestInfo mCurrentRequestInfo;
  Processor mProcessor;
  bool mStopped = false;
  std::atomic<int64_t> mLastSentRequestId{0};
  mutable std::unique_ptr<TResponse> mScratch;
};

}  // namespace NewProtocol
