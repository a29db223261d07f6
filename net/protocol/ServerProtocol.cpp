/*
 * Runs the server side of client connections: a factory turns an acknowledgement request into a
 * protocol object and puts it on a logic driver. TryAck asks ConstructSSP for the object, hands it
 * the model hashes, makes it hold itself alive and appends it to the driver that Start set up.
 * LogicStopped later drops that hold. The factory's lock covers the driver pointers, the period
 * and the disposed flag, and Dispose takes the driver away, after which new requests are rejected.
 */
#include "net/protocol/ServerProtocol.h"

#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "log/Log.h"
#include "log/json/JsonObject.h"

namespace NewProtocol {

using Transport::StopReason;
using Transport::StopReasons::UserIntention;

namespace {
constexpr int32_t DRIVER_STACK_KB = 128;
}  // namespace

AckRawServerProtocol::AckRawServerProtocol(const Shared::IDateTimeProvider& timeProvider)
    : AnySideProtocol<IAckRawClientEndpoint>(timeProvider) {}

AckBytes AckRawServerProtocol::GetAckResponse() {
  return Transport::AckUtils::AppendPrefix(GetServerAckResponse(), ProtocolHash());
}

// The endpoint is attached first, so that OnClientConnected runs with the connection in place.
void AckRawServerProtocol::OnConnected(IAckRawClientEndpoint* endpoint) {
  ConnectEndpoint(endpoint);
  OnClientConnected();
}

void AckRawServerProtocol::BindToProtocol(Protocol& protocol) {
  // A client's Disconnect message becomes a Stop carrying the client's own text. The callback
  // captures a plain `this`, so it must not run after this object is gone.
  protocol.Disconnect.SetProcessor([this](std::unique_ptr<DisconnectMessage> message) {
    Stop(std::make_shared<const StopReason>("protocol-remote-intention", message->Reason()));
  });
  AnySideProtocol<IAckRawClientEndpoint>::BindToProtocol(protocol);
}

void AckRawServerProtocol::HandleDisconnected(const StopReasonPtr& reason) {
  // A missing reason is logged as a null pointer. The local keeps the printed JSON alive during
  // the log call.
  const auto json = reason ? reason->Print() : nullptr;
  Log()->i("ServerProtocol.Disconnected: {@reason}", static_cast<JsonFactory::IExternalJson*>(json.get()));
}

void AckRawServerProtocol::KeepAliveUntilStopped() {
  std::lock_guard<std::mutex> guard(mSelfLock);
  // Makes the object own itself, a cycle that only LogicStopped or ReleaseKeepAlive breaks. It
  // must already belong to a shared_ptr, or shared_from_this throws.
  mSelf = shared_from_this();
}

void AckRawServerProtocol::ReleaseKeepAlive() {
  // Declared before the guard, so it is destroyed after the unlock: if this is the last owner, the
  // mutex is not destroyed while locked.
  std::shared_ptr<AckRawServerProtocol> self;
  std::lock_guard<std::mutex> guard(mSelfLock);
  self = std::move(mSelf);
}

void AckRawServerProtocol::LogicStopped() {
  // Taken out under the lock but held to the end of the method, so the base class's LogicStopped
  // still runs on a living object.
  std::shared_ptr<AckRawServerProtocol> self;
  {
    std::lock_guard<std::mutex> guard(mSelfLock);
    self = std::move(mSelf);
  }
  AnySideProtocolBase::LogicStopped();
  // `self` may be the last owner: nothing of this object is touched after.
}

// ---------------------------------------------------------------- factories

AckRawServerProtocolFactoryBase::AckRawServerProtocolFactoryBase(const IModelsHashDB* protocolModelHashes,
                                                                 std::unique_ptr<IAckRawServer> transport,
                                                                 OnTickDelay onTickDelay)
    : mTransport(std::move(transport)), mOnTickDelay(std::move(onTickDelay)), mHashModels(protocolModelHashes) {
  // Comes after the members are initialised, since the transport receives a pointer to this
  // factory. Without a transport, Start returns false.
  if (mTransport) mTransport->Init(this);
}

// Inside a destructor the virtual call binds to this class's Dispose, not to an override further
// down.
AckRawServerProtocolFactoryBase::~AckRawServerProtocolFactoryBase() { Dispose(true); }

void AckRawServerProtocolFactoryBase::UseLogicDriver(std::unique_ptr<Shared::IPeriodicMultiLogicDriver> driver) {
  std::lock_guard<std::mutex> guard(mLock);
  mChosenDriver = std::move(driver);
}

bool AckRawServerProtocolFactoryBase::Start(Shared::ILogger* logger, DeltaTime tickPeriod, int32_t threadPoolSize) {
  if (!mTransport) return false;
  std::unique_ptr<Shared::IPeriodicMultiLogicDriver> multi;
  {
    std::lock_guard<std::mutex> guard(mLock);
    // Moves the chosen driver out, so it serves one Start only. The pool size is checked only when
    // none was chosen; a size of 4 then creates four threaded drivers.
    multi = std::move(mChosenDriver);
  }
  if (!multi) {
    if (threadPoolSize < 1) return false;
    std::vector<std::unique_ptr<Shared::IPeriodicLogicDriver>> drivers;
    for (int32_t i = 0; i < threadPoolSize; ++i) {
      drivers.push_back(std::make_unique<Shared::PeriodicLogicThreadedDriver>(tickPeriod, DRIVER_STACK_KB, mOnTickDelay));
    }
    multi = std::make_unique<Shared::PeriodicMultiLogicMultiDriver>(std::move(drivers));
  }
  if (!multi->Start(logger)) return false;
  {
    // Driver and period are published together because TryAck reads both under this lock. This
    // happens before the transport starts, so the first client already finds a driver.
    std::lock_guard<std::mutex> guard(mLock);
    mMultiLogic = std::move(multi);
    mPeriod = tickPeriod;
  }
  return mTransport->Start([](const StopReasonPtr&) {}, logger);
}

int32_t AckRawServerProtocolFactoryBase::Count() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mMultiLogic ? mMultiLogic->Count() : 0;
}

std::shared_ptr<IAckRawServerHandler> AckRawServerProtocolFactoryBase::TryAck(const Shared::ByteArraySegment& ackData,
                                                                             Shared::ILogger* logger) {
  std::shared_ptr<AckRawServerProtocol> ssp = ConstructSSP(ackData, logger);
  if (!ssp) return nullptr;
  ssp->SetProtocolHashes(mHashModels);
  // Must precede Append, because the driver stores a plain pointer and the caller does not own the
  // protocol yet.
  ssp->KeepAliveUntilStopped();
  std::shared_ptr<Shared::ILogicDriverCtl> control;
  {
    std::lock_guard<std::mutex> guard(mLock);
    if (mMultiLogic) control = mMultiLogic->Append(ssp.get(), mPeriod);
  }
  // Null when there is no driver, before Start or after Dispose, or when Append gave none. The
  // handle itself is only tested, not kept.
  if (!control) {
    // A start that raised never reaches LogicStopped.
    ssp->ReleaseKeepAlive();
    Shared::ILevelLogger* log = logger != nullptr ? static_cast<Shared::ILevelLogger*>(logger) : &Shared::FrontLogger();
    log->e("AckRawServerProtocolFactory is not ready for ACK");
    return nullptr;
  }
  return ssp;
}

void AckRawServerProtocolFactoryBase::Dispose() { Dispose(true); }

void AckRawServerProtocolFactoryBase::Dispose(bool) {
  std::unique_ptr<Shared::IPeriodicMultiLogicDriver> multi;
  {
    std::lock_guard<std::mutex> guard(mLock);
    if (disposedValue) return;
    disposedValue = true;
    // Moved out under the lock but stopped outside it, so Count and TryAck do not block or
    // deadlock while the protocols shut down; they find no driver.
    multi = std::move(mMultiLogic);
  }
  if (multi) {
    multi->Stop();
    multi.reset();
  }
  if (mTransport) mTransport->Stop(std::make_shared<const UserIntention>(mTransport->Type(), ""));
}

bool AckRawServerProtocolMultiFactory::Register(std::unique_ptr<IAckRawServerProtocolSubFactory> subProtocolFactory) {
  if (!subProtocolFactory) return false;
  std::lock_guard<std::mutex> guard(mListLock);
  if (mStarted) return false;
  const std::string name = subProtocolFactory->ProtocolName();
  for (const SubFactory& sub : mSubFactories) {
    if (sub.Name == name) return false;
  }
  SubFactory entry;
  // Dereferences the hash table, so the factory must have been given one before anything is
  // registered.
  entry.Hash = subProtocolFactory->CalculateHash(*HashModels());
  entry.Name = name;
  entry.NameBytes.assign(name.begin(), name.end());
  entry.Instance = std::move(subProtocolFactory);
  mSubFactories.push_back(std::move(entry));
  return true;
}

bool AckRawServerProtocolMultiFactory::Start(Shared::ILogger* logger, DeltaTime tickPeriod, int32_t threadPoolSize) {
  {
    std::lock_guard<std::mutex> guard(mListLock);
    // Set before the base start, so the list is frozen before the transport can deliver a request.
    // That is why the loop below and ConstructSSP read it without the lock. The flag stays set
    // even if the start fails.
    mStarted = true;
  }
  if (!AckRawServerProtocolFactoryBase::Start(logger, tickPeriod, threadPoolSize)) return false;
  for (const SubFactory& sub : mSubFactories) {
    logger->i("Started ServerProtocolSubFactory[{0}]. Hash = '{1}'", sub.Name, sub.Hash);
  }
  return true;
}

std::shared_ptr<AckRawServerProtocol> AckRawServerProtocolMultiFactory::ConstructSSP(
    const Shared::ByteArraySegment& ackData, Shared::ILogger* logger) {
  for (SubFactory& sub : mSubFactories) {
    const Shared::ByteArraySegment rest = Transport::AckUtils::CheckPrefix(ackData, sub.NameBytes);
    // The sub-factory gets only the data behind its name. Its answer is final: a null is returned
    // as it is, without trying the remaining entries, and TryAck then rejects the client.
    if (rest.IsValid()) return sub.Instance->ConstructSSP(rest, logger);
  }
  Shared::ILevelLogger* log = logger != nullptr ? static_cast<Shared::ILevelLogger*>(logger) : &Shared::FrontLogger();
  log->w("Unknown sub protocol request");
  return nullptr;
}

}  // namespace NewProtocol
