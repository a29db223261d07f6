#include "net/sockets/tcp/TcpClient.h"

#include "core/Numeric.h"
#include "core/ScopeExit.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/time/DateTime.h"
#include "log/Log.h"
#include "net/transport/AckUtils.h"
#include "platform/net/Sockets.h"

namespace Transport::Transports::Tcp {

using Platform::Net::SocketException;
using Platform::Net::SocketResult;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;

namespace {
const std::string kTcp(TcpInfo::TransportName);
constexpr int32_t KeepAlivePeriodMs = 800;
constexpr int32_t KeepAliveStackKb = 128;
// A client has one connection: once busy, reads large enough for a burst
// of answers take it in one go.
constexpr int32_t ReceiveBufferBytes = 65536;
}  // namespace

std::string_view ToString(AckRawTcpClient::State state) {
  switch (state) {
    case AckRawTcpClient::State::Constructed: return "Constructed";
    case AckRawTcpClient::State::Connecting: return "Connecting";
    case AckRawTcpClient::State::Connected: return "Connected";
    case AckRawTcpClient::State::Disconnected: return "Disconnected";
  }
  return "Unknown";
}

// ---------------------------------------------------------------- KeepAliver

class AckRawTcpClient::KeepAliver final : public Shared::IPeriodicLogic,
                                          public std::enable_shared_from_this<KeepAliver> {
 public:
  KeepAliver(AckRawTcpClient* owner, std::shared_ptr<Sockets::CallGate> gate) : mOwner(owner), mGate(std::move(gate)) {}

  bool LogicStarted(Shared::ILogicDriverCtl*) override {
    // Alive until its driver is done with it, whatever becomes of the owner.
    mSelf = shared_from_this();
    return true;
  }
  void LogicTick() override {
    mGate->Run([this] { mOwner->KeepAliveTick(); });
  }
  void LogicStopped() override {
    std::shared_ptr<KeepAliver> self = std::move(mSelf);
    mSelf = nullptr;
  }

 private:
  AckRawTcpClient* mOwner;
  std::shared_ptr<Sockets::CallGate> mGate;
  std::shared_ptr<KeepAliver> mSelf;
};

// ---------------------------------------------------------------- AckRawTcpClient

AckRawTcpClient::AckRawTcpClient(Platform::Net::IpAddress ipAddress, int32_t port, Shared::DeltaTime disconnectTimeout,
                                 Shared::IPeriodicLogicRunner* keepAliverSharedLogicRunner)
    : AckRawClient(kTcp),
      mRemoteEP(ipAddress, port),
      mManagedRemoteEP(Endpoints::IpEndPoint::Make(mRemoteEP)),
      mDisconnectTimeout(disconnectTimeout),
      mKeepAliverSharedLogicRunner(keepAliverSharedLogicRunner),
      mGate(Sockets::CallGate::Make()),
      mTrafficCollector(kTcp, Shared::UtcNowDateTimeProvider::Instance()),
      mLastMessageReceiveTime(Shared::DateTime::UtcNow()) {
  AppendControl(&mPingCollector);
  AppendControl(&mTrafficCollector);
}

AckRawTcpClient::~AckRawTcpClient() {
  try {
    Stop(nullptr);
  } catch (...) {
  }
  std::shared_ptr<AsyncTcpSocket> socket;
  {
    std::lock_guard<std::mutex> lock(mPartsLock);
    socket = mSocket;
  }
  if (socket) socket->Close();
  mGate->Close();
  if (mKeepAliverCtl) mKeepAliverCtl->Stop();
  mKeepAliverDriver.reset();
}

std::string AckRawTcpClient::ToString() const { return ToStringSafe(); }

std::string AckRawTcpClient::ToStringSafe() const {
  try {
    return "tcp-client[" + mRemoteEP.ToString() + "]";
  } catch (...) {
    return "tcp-client[unknown]";
  }
}

void AckRawTcpClient::SetTcpState(State state) {
  State old;
  {
    std::lock_guard<std::mutex> lock(mStateLock);
    old = mState.load(std::memory_order_acquire);
    if (static_cast<int32_t>(state) <= static_cast<int32_t>(old)) return;
    mState.store(state, std::memory_order_release);
  }
  try {
    Log()->i("State.Change: {0}->{1}", old, state);
    if (state == State::Disconnected) Disconnected();
  } catch (...) {
  }
}

void AckRawTcpClient::StopWith(StopReasonPtr reason) { Stop(std::move(reason)); }

bool AckRawTcpClient::BeginConnect() {
  if (TcpState() != State::Constructed) return false;
  SetTcpState(State::Connecting);
  std::vector<uint8_t> ackData;
  try {
    std::shared_ptr<AsyncTcpSocket> socket =
        AsyncTcpSocket::Create(Platform::Net::IoService::Shared(), mRemoteEP.Family());
    const int32_t timeoutMs = mDisconnectTimeout.MilliSeconds();
    socket->SetReceiveTimeout(timeoutMs);
    socket->SetSendTimeout(timeoutMs);
    socket->SetNoDelay(true);
    Abstractions::IAckRawClientHandler* handler = Handler();
    const AckBytes userAck = handler != nullptr ? handler->GetAckData() : AckBytes();
    ackData = AckUtils::AppendPrefix(userAck ? *userAck : ByteArray(), TcpInfo::AckRequest);
    {
      std::lock_guard<std::mutex> lock(mPartsLock);
      mSocket = socket;
    }
    socket->AsyncConnect(mRemoteEP, [gate = mGate, this, ackData](const SocketResult& result) {
      gate->Run([&] { OnConnected(result, ackData); });
    });
    mLastMessageReceiveTime.SetTime(Shared::DateTime::UtcNow());
  } catch (const std::exception& e) {
    Log()->wtf(e);
    std::lock_guard<std::mutex> lock(mStateLock);
    mState.store(State::Disconnected, std::memory_order_release);
    return false;
  }
  try {
    mKeepAliver = std::make_shared<KeepAliver>(this, mGate);
    bool started = false;
    if (mKeepAliverSharedLogicRunner != nullptr) {
      mKeepAliverCtl = mKeepAliverSharedLogicRunner->Run(mKeepAliver.get(), Shared::DeltaTime(KeepAlivePeriodMs));
      started = mKeepAliverCtl != nullptr;
    } else {
      mKeepAliverDriver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(Shared::DeltaTime(KeepAlivePeriodMs),
                                                                                KeepAliveStackKb);
      started = mKeepAliverDriver->Start(mKeepAliver.get(), Log());
    }
    if (!started) throw Shared::InvalidOperationException("Couldnt start mKeepAliverSharedLogicRunner");
    mKeepAliverRunning.store(true, std::memory_order_release);
  } catch (const std::exception& e) {
    Log()->wtf(e);
    return false;
  }
  return true;
}

void AckRawTcpClient::OnConnected(const SocketResult& result, const std::vector<uint8_t>& ackData) {
  std::shared_ptr<TcpSender> sender;
  std::shared_ptr<TcpReceiver> receiver;
  try {
    if (!result.Ok()) throw SocketException(result.Message(), result.SystemError, result.Error);
    std::lock_guard<std::mutex> lock(mPartsLock);
    if (TcpState() == State::Disconnected || !mSocket) {
      if (mSocket) mSocket->Close();
      return;
    }
    std::shared_ptr<Sockets::CallGate> gate = mGate;
    receiver = std::make_shared<TcpReceiver>(
        mSocket,
        [gate, this](Packet packet) {
          if (!gate->Run([&] { OnReceived(packet); })) packet.Release();
        },
        [gate, this](const std::exception& error) { gate->Run([&] { OnFailed(error); }); }, nullptr,
        TcpInfo::ReceiveMaxMessageSize, ReceiveBufferBytes);
    sender = std::make_shared<TcpSender>(
        mSocket, [gate, this](const std::exception& error) { gate->Run([&] { OnFailed(error); }); },
        mMaxQueuedSendBytes.load(std::memory_order_relaxed));
    mReceiverKeep = receiver;
    mSenderKeep = sender;
    mSocketReceiver.store(receiver.get(), std::memory_order_release);
    mSocketSender.store(sender.get(), std::memory_order_release);
  } catch (const std::exception&) {
    SetTcpState(State::Disconnected);
    return;
  }
  receiver->Start();
  auto* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushArrayCopy(ackData.data(), static_cast<int32_t>(ackData.size()), false);
  sender->Send(Packet(PacketType::AckRequest, buffer));
}

void AckRawTcpClient::OnReceived(Packet packet) {
  mLastMessageReceiveTime.SetTime(Shared::DateTime::UtcNow());
  Shared::ScopeExit release([&packet] { packet.Release(); });
  switch (TcpState()) {
    case State::Connecting:
      try {
        if (packet.Type == PacketType::AckResponse) {
          Shared::Buffer::BufferElement element = packet.Buffer->ShowBufferUnsafe()->PopFirst();
          ByteArraySegment bytes;
          ByteArraySegment rest;
          if (element.AsArray(bytes)) rest = AckUtils::CheckPrefix(bytes, TcpInfo::AckOKResponse);
          if (rest.IsValid()) {
            SetTcpState(State::Connected);
            ConnectionFinished(this, rest);
          } else {
            Log()->w("Failed to parse ack response. Disconnecting...");
            StopWith(MakeReason<StopReasons::AckRejected>(kTcp));
          }
        } else if (packet.Type == PacketType::Disconnect) {
          Log()->w("Failed to Ack on server. Disconnecting...");
          StopWith(MakeReason<StopReasons::AckRejected>(kTcp));
        } else {
          StopWith(StopReasons::TextFail::Make(kTcp, "Wrong first message type. Expected '{0}', received '{1}'",
                                               PacketTypeName(PacketType::AckResponse), PacketTypeName(packet.Type)));
        }
      } catch (const std::exception& e) {
        StopWith(MakeReason<StopReasons::ExceptionFail>(kTcp, e, ""));
      }
      return;
    case State::Connected:
      switch (packet.Type) {
        case PacketType::Ping:
          try {
            Shared::Buffer::BufferElement element = packet.Buffer->ShowBufferUnsafe()->PopFirst();
            int64_t sentBinary = 0;
            if (!element.AsInt64(sentBinary)) throw Shared::InvalidDataException("Bad ping message");
            const Shared::DateTime sent = Shared::DateTime::FromBinary(sentBinary);
            const double ms = double(Shared::DateTime::UtcNow().Ticks() - sent.Ticks()) /
                              double(Shared::SystemTimeSpan::TicksPerMillisecond);
            mPingCollector.Set(Shared::Numeric::TruncToInt32(ms + 0.5));
          } catch (const std::exception& e) {
            Log()->e("Failed to process ping response.\n{0}", e);
          }
          return;
        case PacketType::Disconnect:
          StopWith(MakeReason<StopReasons::UnknownRemoteIntention>(kTcp));
          return;
        case PacketType::Regular: {
          const int32_t size = packet.Buffer->ShowBufferUnsafe()->Size();
          mTrafficCollector.IncInTraffic(size, 1);
          if (Abstractions::IAckRawClientHandler* handler = Handler()) {
            try {
              handler->OnReceived(packet.Buffer->Acquire());
            } catch (const std::exception& e) {
              Log()->e("User logic exception, continue working...\n{0}", e);
            }
          }
          return;
        }
        default:
          StopWith(StopReasons::TextFail::Make(kTcp, "Wrong incoming packet type. Received '{0}'",
                                               PacketTypeName(packet.Type)));
          return;
      }
    case State::Constructed:
    case State::Disconnected:
      return;
  }
}

void AckRawTcpClient::OnFailed(const std::exception& error) {
  if (TcpState() != State::Disconnected) LogSocketFailure(Log(), error);
  StopWith(SocketFailureReason(kTcp, error));
}

SendResult AckRawTcpClient::Send(IMemoryBufferHolder* buffer) {
  if (buffer == nullptr) return SendResult::InvalidMessage;
  TcpSender* sender = mSocketSender.load(std::memory_order_acquire);
  if (sender == nullptr) {
    buffer->Release();
    return SendResult::Error;
  }
  const int32_t size = buffer->ShowBufferUnsafe()->Size();
  const SendResult result = sender->Send(Packet(PacketType::Regular, buffer));
  if (result == SendResult::Ok) mTrafficCollector.IncOutTraffic(size, 1);
  return result;
}

bool AckRawTcpClient::Disconnect(StopReasonPtr reason) { return Stop(std::move(reason)); }

void AckRawTcpClient::HoldSends() {
  if (mBatchDepth++ > 0) return;
  mBatchSender = mSocketSender.load(std::memory_order_acquire);
  if (mBatchSender != nullptr) mBatchSender->Hold();
}

void AckRawTcpClient::FlushSends() {
  if (mBatchDepth == 0 || --mBatchDepth > 0) return;
  if (TcpSender* sender = std::exchange(mBatchSender, nullptr)) sender->ReleaseHold();
}

void AckRawTcpClient::KeepAliveTick() {
  try {
    const State state = TcpState();
    // Before the connection exists there is nothing to ping and after it
    // ended there is nothing to keep: a refused connection stops with the
    // refusal's own reason, not with a failed keep-alive.
    if (state == State::Constructed || state == State::Disconnected) return;
    if (state == State::Connected) {
      TcpSender* sender = mSocketSender.load(std::memory_order_acquire);
      SendResult result = SendResult::Error;
      if (sender != nullptr) {
        auto* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
        buffer->PushInt64(Shared::DateTime::UtcNow().ToBinary(), false);
        result = sender->Send(Packet(PacketType::Ping, buffer));
      }
      // A sender that failed reports its own reason (a passed queue bound,
      // a broken socket); the ping only came after it stopped.
      if (result == SendResult::Error && sender != nullptr && sender->IsStopped()) return;
      if (result != SendResult::Ok) {
        StopWith(StopReasons::TextFail::Make(kTcp, "{0}: Keep alive send failed with result '{1}'", ToStringSafe(),
                                             result));
        return;
      }
    }
    const int64_t silentTicks = Shared::DateTime::UtcNow().Ticks() - mLastMessageReceiveTime.Time().Ticks();
    if (silentTicks / Shared::SystemTimeSpan::TicksPerMillisecond >= mDisconnectTimeout.MilliSeconds()) {
      StopWith(MakeReason<StopReasons::TimeOut>(kTcp));
    }
  } catch (const std::exception& e) {
    StopWith(MakeReason<StopReasons::ExceptionFail>(kTcp, e, ToStringSafe() + ": Keep alive failed."));
  }
}

void AckRawTcpClient::DestroyTransport(const StopReasonPtr&) {
  try {
    SetTcpState(State::Disconnected);
    if (mKeepAliverRunning.exchange(false, std::memory_order_acq_rel)) {
      if (mKeepAliverCtl) mKeepAliverCtl->Stop();
      if (mKeepAliverDriver) mKeepAliverDriver->Stop();
    }
    std::shared_ptr<AsyncTcpSocket> socket;
    {
      std::lock_guard<std::mutex> lock(mPartsLock);
      socket = mSocket;
    }
    if (TcpReceiver* receiver = mSocketReceiver.exchange(nullptr, std::memory_order_acq_rel)) {
      receiver->Stop();
      if (socket) socket->Shutdown(AsyncTcpSocket::ShutdownHow::Receive);
    }
    if (TcpSender* sender = mSocketSender.exchange(nullptr, std::memory_order_acq_rel)) {
      std::shared_ptr<Sockets::CallGate> gate = mGate;
      sender->Stop([socket, gate, this] {
        if (socket) {
          socket->Shutdown(AsyncTcpSocket::ShutdownHow::Both);
          socket->Close();
        }
        gate->Run([this] { Log()->i("Stopped."); });
      });
    } else if (socket) {
      socket->Close();
    }
  } catch (...) {
  }
}

// ---------------------------------------------------------------- producers

bool BaseAckRawTcpProducer::Parse(std::string_view params, Shared::DeltaTime& disconnectionTimeout,
                                  std::optional<Platform::Net::IpAddress>& ip, int32_t& port) {
  const size_t slash = params.find('/');
  std::string_view address = params.substr(0, slash);
  disconnectionTimeout = TcpInfo::DefaultDisconnectTimeout();
  if (slash != std::string_view::npos) {
    std::string_view rest = params.substr(slash + 1);
    rest = rest.substr(0, rest.find('/'));
    const std::optional<int32_t> seconds = Sockets::ParseInt32(rest);
    if (!seconds) {
      disconnectionTimeout = Shared::DeltaTime(0);
      ip.reset();
      port = -1;
      return false;
    }
    disconnectionTimeout = Shared::DeltaTime(Shared::Numeric::WrapMul(*seconds, 1000));
  }
  if (!Sockets::UrlStringParser::TryParseAddress(address, ip, port)) {
    disconnectionTimeout = Shared::DeltaTime(0);
    return false;
  }
  return true;
}

std::unique_ptr<Abstractions::ITransport> AckRawTcpClientProducer::Produce(std::string_view params,
                                                                            Abstractions::ITransportFactory&,
                                                                            Shared::IPeriodicLogicRunner* logicRunner) {
  Shared::DeltaTime timeout;
  std::optional<Platform::Net::IpAddress> ip;
  int32_t port = -1;
  if (!BaseAckRawTcpProducer::Parse(params, timeout, ip, port) || !ip) return nullptr;
  return std::make_unique<AckRawTcpClient>(*ip, port, timeout, logicRunner);
}

}  // namespace Transport::Transports::Tcp
