/*
 * Carries a protocol through one run of a periodic logic. Outgoing data passes from Send or
 * SendModel through DoSend to the endpoint; incoming buffers pass from OnReceived to Dispatch,
 * which picks the declaration by id. Failures on both paths end in Stop, which records a reason
 * and asks the driver to stop; LogicStopped then does the teardown. The driver pointer and running
 * flag sit under mDriverLock, the reason under mReasonLock, and the endpoint and logger are
 * atomics. SetProtocolHashes must be called before the start.
 */
#include "net/protocol/AnySideProtocol.h"

#include <map>
#include <mutex>
#include <typeindex>

#include "core/buffer/MemoryBufferPools.h"
#include "core/diag/PositionalFormat.h"
#include "core/threading/ThreadSingleton.h"
#include "log/ILogger.h"
#include "log/Log.h"
#include "net/protocol/ModelBytes.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelTinyFactory.h"

namespace NewProtocol {

using Serializer::Extensions::Pool::DataReaderWithPool;
using Serializer::Extensions::Pool::DataWriterWithPool;
using Shared::Buffer::BufferElement;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Transport::StopReason;
using Transport::StopReasons::ExceptionFail;
using Transport::StopReasons::TextFail;
using Transport::StopReasons::Unknown;
using Transport::StopReasons::UserIntention;

namespace {

// A linear factory is quickest up to this many types.
constexpr size_t TINY_FACTORY_TYPES = 10;
// Model bytes up to this many are read from a copy (see Dispatch).
constexpr int32_t COPIED_MODEL_BYTES = 512;

// A protocol's view of a model table that every protocol over the same model
// list shares: the table never changes once built, and building it again
// for each new connection costs as much as the connection's other set-up.
class SharedModelFactory final : public Serializer::IConcurrentDataStructFactory {
 public:
  explicit SharedModelFactory(std::shared_ptr<const Serializer::RegularModelFactory> table)
      : mTable(std::move(table)) {}
  bool SerializeModelIndex() const override { return mTable->SerializeModelIndex(); }
  int16_t GetIndexForModel(std::type_index modelType) const override { return mTable->GetIndexForModel(modelType); }
  std::unique_ptr<Serializer::IDataStruct> CreateDataStruct(int16_t modelIndex) const override {
    return mTable->CreateDataStruct(modelIndex);
  }
  Serializer::ModelRef<Serializer::IDataStruct> CreateModel(int16_t modelIndex) const override {
    return mTable->CreateModel(modelIndex);
  }

 private:
  std::shared_ptr<const Serializer::RegularModelFactory> mTable;
};

// The table of a model list, built on its first use; a list the table
// refuses raises each time, as building it would.
std::shared_ptr<const Serializer::RegularModelFactory> SharedModelTable(const std::vector<TypeHandle>& models) {
  static std::mutex lock;
  static std::map<std::vector<std::type_index>, std::shared_ptr<const Serializer::RegularModelFactory>> tables;
  // The key keeps the order of the list, because a model's index is its position: the lists A, B
  // and B, A get two tables.
  std::vector<std::type_index> key(models.begin(), models.end());
  {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = tables.find(key);
    if (found != tables.end()) return found->second;
  }
  // Built outside the lock, so two threads may build the same list at once. emplace then keeps the
  // entry that came first and both callers get that one. A list that throws here leaves no entry
  // behind.
  auto table = std::make_shared<const Serializer::RegularModelFactory>(models);
  std::lock_guard<std::mutex> guard(lock);
  return tables.emplace(std::move(key), std::move(table)).first->second;
}

// The calling thread's writer and reader of model bytes, rebound to each
// protocol's factory per message. A nested use on the same thread (a
// processor that sends while its message is read) gets objects of its own.
class EngineCodecs final : public Shared::ThreadSingleton<EngineCodecs> {
 public:
  EngineCodecs() : mReader(Serializer::TrivialFactory::Instance(), nullptr) {}

  // Own is null when the thread's shared writer is lent, and then the destructor frees the busy
  // flag. The unique_ptr and the declared destructor rule out copy and move, so the lease is built
  // straight in the caller's variable and the flag is cleared once.
  struct WriterLease {
    EngineCodecs* Owner;
    std::unique_ptr<DataWriterWithPool> Own;
    DataWriterWithPool* Writer;
    ~WriterLease() {
      if (Own == nullptr) Owner->mWriterBusy = false;
    }
  };
  struct ReaderLease {
    EngineCodecs* Owner;
    std::unique_ptr<DataReaderWithPool> Own;
    DataReaderWithPool* Reader;
    std::vector<uint8_t> OwnScratch;
    ~ReaderLease() {
      Reader->Reader.Reset();
      if (Own == nullptr) Owner->mReaderBusy = false;
    }
  };

  WriterLease Writer(Serializer::IDataStructFactory& factory) {
    if (mWriterBusy) {
      auto own = std::make_unique<DataWriterWithPool>(factory);
      DataWriterWithPool* raw = own.get();
      return WriterLease{this, std::move(own), raw};
    }
    mWriterBusy = true;
    mWriter.SetFactory(factory);
    mWriter.Reset();
    return WriterLease{this, nullptr, &mWriter};
  }
  ReaderLease Reader(Serializer::IDataStructFactory& factory) {
    if (mReaderBusy) {
      auto own = std::make_unique<DataReaderWithPool>(factory, nullptr);
      DataReaderWithPool* raw = own.get();
      return ReaderLease{this, std::move(own), raw, {}};
    }
    mReaderBusy = true;
    mReader.Init(factory, nullptr);
    return ReaderLease{this, nullptr, &mReader, {}};
  }
  // Room for the bytes of a counted array that has no plain backing array.
  std::vector<uint8_t>& Scratch() { return mScratch; }

 private:
  DataWriterWithPool mWriter;
  bool mWriterBusy = false;
  DataReaderWithPool mReader;
  bool mReaderBusy = false;
  std::vector<uint8_t> mScratch;
};

// Releases one reference whatever happens.
template <class T>
struct Released {
  T* Object;
  ~Released() {
    if (Object != nullptr) Object->Release();
  }
};

}  // namespace

// Void stands for no reason recorded yet. Later checks compare shared pointers, thus identity and
// not content, so the mark has to be the very object StopReason::Void() gives.
AnySideProtocolBase::AnySideProtocolBase(const Shared::IDateTimeProvider& timeProvider)
    : mLog(&Shared::FrontLogger()), mCurrentReasonToStop(StopReason::Void()), mTimeProvider(&timeProvider) {}

AnySideProtocolBase::~AnySideProtocolBase() = default;

void AnySideProtocolBase::SetProtocolHashes(const IModelsHashDB* protocolModelHashes) {
  mProtocolModelHashes = protocolModelHashes;
}

// The order matters: BindToProtocol sees the protocol before its info is read, and the factory
// exists before TryStart can bring up a connection that needs it. A missing hash table or a null
// protocol object raises.
bool AnySideProtocolBase::LogicStarted(ILogicDriverCtl* driver) {
  {
    std::lock_guard<std::mutex> guard(mDriverLock);
    mLogicDriver = driver;
    mRunning = true;
  }
  mLog.store(driver != nullptr && driver->Log() != nullptr ? driver->Log() : &Shared::FrontLogger(),
             std::memory_order_release);
  if (mProtocolModelHashes == nullptr) throw Shared::InvalidOperationException("The protocol has no model-hash table");
  mProtocol = ConstructProtocol();
  if (!mProtocol) throw Shared::InvalidOperationException("The protocol class gave no protocol object");
  BindToProtocol(*mProtocol);
  const ProtocolInfoPtr info = mProtocol->GetInfo(*mProtocolModelHashes);
  mFactory = ConstructFactory(info->FactoryModels);
  mProtocolHash = info->Hash;
  mProtocolDeclarations = mProtocol->Declarations();
  // The id is the position in this vector, and Dispatch indexes the same vector with the id it
  // receives: the third declaration is number 2. Both ends must therefore list their declarations
  // in the same order.
  for (size_t i = 0; i < mProtocolDeclarations.size(); ++i) mProtocolDeclarations[i]->Prepare(uint16_t(i), this);
  return TryStart();
}

std::unique_ptr<Serializer::IDataStructFactory> AnySideProtocolBase::ConstructFactory(
    const std::vector<TypeHandle>& models) {
  if (models.size() <= TINY_FACTORY_TYPES) return std::make_unique<Serializer::ModelTinyFactory>(models);
  return std::make_unique<SharedModelFactory>(SharedModelTable(models));
}

void AnySideProtocolBase::StopDeclarations() {
  for (IDeclaration* declaration : mProtocolDeclarations) declaration->Stop();
}

void AnySideProtocolBase::LogicTick() {
  if (mIntentionToInvalidateProtocol.TryToRealize()) StopDeclarations();
  OnTick(mTimeProvider->Now());
}

// Drops the driver first, so a Stop called from the callbacks below no longer reaches it. When no
// reason was recorded, Unknown is handed to the callbacks but not stored, so CurrentReasonToStop
// still gives Void. Stopped comes last, once the endpoint, the transport and the declarations have
// been dealt with.
void AnySideProtocolBase::LogicStopped() {
  {
    std::lock_guard<std::mutex> guard(mDriverLock);
    mLogicDriver = nullptr;
    mRunning = false;
  }
  StopReasonPtr reason = CurrentReasonToStop();
  if (reason == StopReason::Void()) reason = std::make_shared<const Unknown>("protocol");
  if (IAckRawBaseEndpoint* endpoint = mEndPoint.exchange(nullptr, std::memory_order_acq_rel)) endpoint->Disconnect(reason);
  StopTransport(reason);
  OnProtocolStopped(reason);
  if (mIntentionToInvalidateProtocol.SetAndRealize()) StopDeclarations();
  Stopped.Invoke();
}

// The reason is recorded before the driver is told, so that LogicStopped finds it. Clearing
// mLogicDriver means a second call keeps the first reason and reaches no driver. The driver's Stop
// runs under mDriverLock, which is not recursive, so it must not call LogicStopped, IsRunning or
// Stop on the same thread.
void AnySideProtocolBase::Stop(StopReasonPtr reason) {
  if (!reason) reason = StopReason::UserIntention();
  {
    std::lock_guard<std::mutex> guard(mReasonLock);
    if (mCurrentReasonToStop == StopReason::Void()) mCurrentReasonToStop = std::move(reason);
  }
  std::lock_guard<std::mutex> guard(mDriverLock);
  if (mLogicDriver != nullptr) {
    mLogicDriver->Stop();
    mLogicDriver = nullptr;
  }
}

bool AnySideProtocolBase::IsRunning() const {
  std::lock_guard<std::mutex> guard(mDriverLock);
  return mRunning;
}

void AnySideProtocolBase::InvalidateProtocol() { mIntentionToInvalidateProtocol.Set(); }

StopReasonPtr AnySideProtocolBase::CurrentReasonToStop() const {
  std::lock_guard<std::mutex> guard(mReasonLock);
  return mCurrentReasonToStop;
}

Transport::Abstractions::EndPointPtr AnySideProtocolBase::RemoteEndPoint() const {
  IAckRawBaseEndpoint* endpoint = BaseEndPoint();
  return endpoint != nullptr ? endpoint->RemoteEndPoint() : Transport::Abstractions::VoidEndPoint::Instance();
}

Shared::ILogger* AnySideProtocolBase::TransportLogger() const {
  if (auto* full = dynamic_cast<Shared::ILogger*>(Log())) return full;
  return &Shared::Log::StaticLogger();
}

void AnySideProtocolBase::ConnectEndpoint(IAckRawBaseEndpoint* endpoint) {
  // Stored before the event, so handlers of Connected can already send.
  mEndPoint.store(endpoint, std::memory_order_release);
  Connected.Invoke();
}

void AnySideProtocolBase::OnDisconnected(const StopReasonPtr& reason) {
  {
    std::lock_guard<std::mutex> guard(mReasonLock);
    if (mCurrentReasonToStop == StopReason::Void() && reason) mCurrentReasonToStop = reason;
  }
  mEndPoint.store(nullptr, std::memory_order_release);
  HandleDisconnected(reason);
  // Null turns into UserIntention, but that is recorded just when the transport gave no reason and
  // none was set before.
  Stop(nullptr);
}

void AnySideProtocolBase::FailOnException(const std::exception& e) {
  Log()->wtf(e);
  Stop(std::make_shared<const ExceptionFail>("protocol", e, ""));
}

void AnySideProtocolBase::OnReceived(IMemoryBufferHolder* buffer) {
  Released<IMemoryBufferHolder> release{buffer};
  if (buffer == nullptr) return;
  try {
    Dispatch(buffer);
  } catch (const std::exception& e) {
    FailOnException(e);
  }
}

void AnySideProtocolBase::Dispatch(IMemoryBufferHolder* holder) {
  Shared::Buffer::IMemoryBuffer* buffer = holder->ShowBufferUnsafe();
  uint16_t id = 0;
  bool typed = false;
  BufferElement first = buffer->PopFirst();
  const bool idOk = first.AsUInt16(id);
  BufferElement second = idOk ? buffer->PopFirst() : BufferElement();
  if (!idOk || !second.AsBoolean(typed)) {
    Log()->e("Failed to parse protocol message");
    Stop(TextFail::Make("protocol", "Failed to parse message"));
    return;
  }
  if (size_t(id) >= mProtocolDeclarations.size()) {
    Log()->e("Failed to parse protocol message. Invalid id.");
    Stop(TextFail::Make("protocol", "Failed to parse ID"));
    return;
  }
  IDeclaration* declaration = mProtocolDeclarations[id];
  if (!typed) {
    ReceivedMessage message;
    // The message takes a reference of its own, since OnReceived drops the engine's when Dispatch
    // returns. The id and the flag are already popped, so what remains in the buffer is the raw
    // message's elements.
    message.Buffer = holder->Acquire();
    declaration->OnReceived(message);
    return;
  }
  BufferElement third = buffer->PopFirst();
  Shared::IMultiRefByteArray* array = nullptr;
  if (!third.AsAbstractArray(array)) {
    Log()->e("Failed to deserialize protocol message");
    Stop(TextFail::Make("protocol", "Failed to deserialize message"));
    return;
  }
  // Declared before the lease, so it is destroyed after it: the reader lets go of the bytes before
  // the array's reference is released.
  Released<Shared::IMultiRefByteArray> releaseArray{array};
  EngineCodecs& codecs = EngineCodecs::Instance();
  EngineCodecs::ReaderLease lease = codecs.Reader(*mFactory);
  const int32_t count = array->IsValid() ? array->Count() : 0;
  // A short model is copied out through the array's interface, which costs
  // less than finding its backing array; a long one is read in place.
  const auto* lowLevel =
      count > COPIED_MODEL_BYTES ? dynamic_cast<const Shared::ILowLevelByteArray*>(array) : nullptr;
  // A count of 512 is still copied, 513 is read in place if the array shows its backing vector.
  // With offset 16 and count 600 the reader runs from byte 16 up to, not including, byte 616.
  if (lowLevel != nullptr && lowLevel->Array() != nullptr) {
    const std::vector<uint8_t>& backing = *lowLevel->Array();
    // The window ends at offset + count (the reader's end position).
    lease.Reader->Reader.Reset(backing.data(), int32_t(backing.size()), lowLevel->Offset(), lowLevel->Offset() + count);
  } else {
    // A nested dispatch needs room of its own: the outer reader may still point into the thread's
    // scratch, and a resize could move or overwrite those bytes.
    std::vector<uint8_t>& scratch = lease.Own ? lease.OwnScratch : codecs.Scratch();
    scratch.resize(size_t(count));
    if (count > 0 && !array->CopyTo(scratch, 0, 0, count)) throw Shared::InvalidDataException("Unreadable model bytes");
    lease.Reader->Reader.Reset(scratch.data(), count, 0, count);
  }
  ReceivedMessage message;
  // The reader is lent for the length of the call. The lease takes it back when Dispatch returns,
  // so a declaration must finish reading inside OnReceived.
  message.Reader = lease.Reader;
  declaration->OnReceived(message);
}

// The buffer belongs to this method until DoSend takes it over. A call before the factory exists
// returns NotConnected and leaves the protocol alone; a failed Serialize or another exception
// stops it and returns InvalidMessage.
SendResult AnySideProtocolBase::SendModel(uint16_t declId, Serializer::IDataStruct& data) {
  Shared::Buffer::MemoryBufferAsHolder* buffer = nullptr;
  try {
    if (!mFactory) return SendResult::NotConnected;
    EngineCodecs::WriterLease lease = EngineCodecs::Instance().Writer(*mFactory);
    if (!data.Serialize(*lease.Writer)) {
      throw Shared::InvalidDataException(Shared::FormatWith("Failed to serialize the model of declaration #{0}", declId));
    }
    int32_t size = 0;
    const std::vector<uint8_t>& written = lease.Writer->Writer.ShowByteDataUnsafe(size);
    buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    // The envelope written once into the buffer's byte form: the id, the
    // typed flag, then the model's bytes as the counted array a receiver
    // takes. A model too large for that form goes as an element, which
    // fails when the transport writes it.
    const bool direct = buffer->AppendDirect([&](Shared::Buffer::CountingByteFormWriter& w) {
      w.PushUInt16(declId);
      w.PushBoolean(true);
      w.PushAbstractArray(written.data(), static_cast<uint32_t>(size));
    });
    // These pushes go to the front, hence the reverse order: array, flag, id, so that the receiver
    // pops id, flag, array.
    if (!direct) {
      buffer->PushAbstractArray(Detail::ModelBytes::CopyOf(written.data(), size), true);
      buffer->PushBoolean(true, true);
      buffer->PushUInt16(declId, true);
    }
  } catch (const std::exception& e) {
    if (buffer != nullptr) buffer->Release();
    FailOnException(e);
    return SendResult::InvalidMessage;
  }
  const SendResult result = DoSend(buffer);
  // NotConnected counts as a failure too: sending a model with no endpoint stops the protocol.
  if (result != SendResult::Ok) {
    Stop(TextFail::Make("protocol", "Failed to send request#{0} with result: {1}", declId,
                        std::string(Transport::ToString(result))));
  }
  return result;
}

// Takes over the caller's reference through DoSend, and writes the envelope into the caller's own
// buffer by pushing to the front: elements a, b for declaration 3 become 3, false, a, b. A null
// buffer returns InvalidMessage without stopping the protocol.
SendResult AnySideProtocolBase::Send(uint16_t declId, IMemoryBufferHolder* data) {
  if (data == nullptr) return SendResult::InvalidMessage;
  Shared::Buffer::IMemoryBuffer* buffer = data->ShowBufferUnsafe();
  buffer->PushBoolean(false, true);
  buffer->PushUInt16(declId, true);
  const SendResult result = DoSend(data);
  if (result != SendResult::Ok) {
    Stop(TextFail::Make("protocol", "Failed to send request#{0} with result: {1}", declId,
                        std::string(Transport::ToString(result))));
  }
  return result;
}

// Consumes the reference on both ways out: released here without an endpoint, otherwise left to
// the endpoint's Send. The pointer is loaded once, so a disconnection between the check and the
// call cannot turn it into null.
SendResult AnySideProtocolBase::DoSend(IMemoryBufferHolder* buffer) {
  IAckRawBaseEndpoint* endpoint = BaseEndPoint();
  if (endpoint == nullptr) {
    buffer->Release();
    return SendResult::NotConnected;
  }
  return endpoint->Send(buffer);
}

}  // namespace NewProtocol
