/*
 * Measures round trips between a ping client and an echoing server, with the client's work split
 * over two threads. The transport enters through Started, Received and Stopped, each run inside
 * mGate; an answer is decoded there and put in mReceiveList. The driver's thread runs LogicTick,
 * which matches those answers to mSentList, reports overdue pings and sends the next one, so
 * mSentList needs no lock. Stopping spreads both ways: Stopped ends the driver, and LogicStopped
 * stops the transport. The server stores nothing per ping: OnRequest replaces the front of the
 * received buffer and sends it back.
 */
#include "net/protocol/PingProtocol.h"

#include "core/bytes/PooledByteSegments.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "net/sockets/udp/ChunkCodec.h"

namespace NewProtocol::Ping {

using Shared::Buffer::BufferElement;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::Buffer::MemoryBufferPoolExt;

namespace {

constexpr int32_t DRIVER_STACK_KB = 128;

// The zeros of the filler, shared (never written).
const std::vector<uint8_t>& Zeros(int32_t count) {
  static thread_local std::vector<uint8_t> zeros;
  if (zeros.size() < size_t(count)) zeros.resize(size_t(count), 0);
  return zeros;
}

DateTime AsUtc(DateTime time) { return DateTime::SpecifyKind(time, Shared::DateTimeKind::Utc); }

}  // namespace

PingClient::PingClient(Transport::Abstractions::INoAckUnreliableRRClient* transport, DeltaTime pingPeriod,
                       DeltaTime timeOut)
    : mTimeOut(timeOut), mLog(&Shared::Log::StaticLogger()), mPingPeriodMs(pingPeriod.MilliSeconds()) {
  if (transport != nullptr && transport->Init(this)) mTransport = transport;
}

PingClient::~PingClient() {
  // The transport may still be calling in from its thread: wait those calls
  // out before anything of this client goes.
  mGate.Close();
  Stop();
  // With the gate closed, Stopped can no longer reach StopLogic, so it is called here directly
  // before the driver is freed.
  StopLogic();
  mDriverOwner.reset();
}

bool PingClient::Start(Shared::ILogger* logger) {
  if (mTransport == nullptr) return false;
  if (logger != nullptr) mLog.store(logger);
  mBufferPool = std::make_unique<Shared::Buffer::SingleUsageMemoryBufferPool>(
      &Shared::Buffer::MemoryBufferConstructor::Instance(), mLog.load());
  return mTransport->Start(nullptr, logger);
}

void PingClient::Stop() {
  if (mTransport != nullptr) {
    mTransport->Stop(nullptr);
  } else {
    StopLogic();
  }
}

void PingClient::StopLogic() {
  if (Shared::ILogicDriverCtl* driver = mDriver.load(std::memory_order_seq_cst)) driver->Stop();
}

void PingClient::Started(Transport::Abstractions::INoAckUnreliableRRServerEndpoint* endpoint) {
  mGate.Run([&] { StartedGated(endpoint); });
}

void PingClient::StartedGated(Transport::Abstractions::INoAckUnreliableRRServerEndpoint* endpoint) {
  // Stored before the driver starts, so the first tick already finds it.
  mEndpoint.store(endpoint, std::memory_order_seq_cst);
  mDriverOwner = std::make_unique<Shared::PeriodicLogicThreadedDriver>(DeltaTime(1), DRIVER_STACK_KB);
  mDriverOwner->Start(this, mLog.load());
}

void PingClient::Stopped() {
  mGate.Run([&] {
    mEndpoint.store(nullptr, std::memory_order_seq_cst);
    StopLogic();
  });
}

void PingClient::Received(const Transport::Message& message) {
  Transport::Message owned = message;
  // A closed gate runs nothing, so the reference that ReceivedGated would have released is
  // released here.
  if (!mGate.Run([&] { ReceivedGated(owned); })) owned.Release();
}

void PingClient::ReceivedGated(Transport::Message owned) {
  IMemoryBufferHolder* holder = nullptr;
  const bool decoded = owned.Data != nullptr && mBufferPool &&
                       MemoryBufferPoolExt::AllocateAndDeserialize(mBufferPool.get(), owned.Data, holder);
  owned.Release();
  if (!decoded) {
    mLog.load()->e("Failed to deserialize ping message");
    StopLogic();
    return;
  }
  Shared::Buffer::IMemoryBuffer* buffer = holder->ShowBufferUnsafe();
  const int32_t size = buffer->Size();
  int32_t id = 0;
  int64_t remote = 0;
  BufferElement first = buffer->PopFirst();
  const bool idOk = first.AsInt32(id);
  BufferElement second = buffer->PopFirst();
  const bool timeOk = second.AsInt64(remote);
  holder->Release();
  if (!idOk || !timeOk) {
    mLog.load()->e("Ping protocol fail");
    StopLogic();
    return;
  }
  // The receive time is taken here, so the wait for the next tick does not count in the round
  // trip.
  mReceiveList.Put(ReceivedPacketInfo{id, AsUtc(Shared::HighResDateTime::UtcNow()), DateTime::FromBinary(remote)});
  OnMessageReceived.Invoke(size);
}

bool PingClient::LogicStarted(Shared::ILogicDriverCtl* driver) {
  mDriver.store(driver, std::memory_order_seq_cst);
  return true;
}

void PingClient::LogicTick() {
  const DateTime now = AsUtc(Shared::HighResDateTime::UtcNow());
  ReceivedPacketInfo received;
  // Answers come before timeouts, so one already queued is reported as answered even if its ping
  // is overdue by now. An answer whose number is not in mSentList, such as a duplicate or one for
  // a ping already reported lost, matches nothing and is dropped.
  while (mReceiveList.TryPop(received)) {
    for (size_t i = 0; i < mSentList.size(); ++i) {
      if (mSentList[i].Id != received.Id) continue;
      // Both times come from this client's clock: sent at 1000 ms and received at 1040 ms gives 40
      // ms, whatever the server's clock says.
      OnPing.Invoke(PingInfo{false, received.ReceivedTime - mSentList[i].SentTime, received.RemoteTime});
      mSentList[i] = mSentList.back();
      mSentList.pop_back();
      break;
    }
  }
  for (size_t i = 0; i < mSentList.size();) {
    if ((now - mSentList[i].SentTime).TotalMilliseconds() > double(mTimeOut.MilliSeconds())) {
      OnPing.Invoke(PingInfo{true, Shared::SystemTimeSpan::Zero(), DateTime()});
      // The last entry fills the gap and i stays put, since that entry has not been checked yet.
      mSentList[i] = mSentList.back();
      mSentList.pop_back();
    } else {
      ++i;
    }
  }
  if (!((now - mLastSentTime).TotalMilliseconds() > double(PingPeriod().MilliSeconds()))) return;
  mLastSentTime = now;
  Transport::Abstractions::INoAckUnreliableRRServerEndpoint* endpoint = mEndpoint.load(std::memory_order_seq_cst);
  if (endpoint == nullptr) return;
  auto* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  const int32_t pingId = mPingId++;
  // Both go to the front, so the number, pushed last, is what the server pops first; the filler
  // goes behind them.
  buffer->PushInt64(now.ToBinary(), true);
  buffer->PushInt32(pingId, true);
  const int32_t filler = MessageSize() - buffer->Size();
  if (filler > 0) buffer->PushArrayCopy(Zeros(filler).data(), filler, false);
  Transport::Abstractions::IMessages* batch = Transport::Transports::Udp::NewMessages();
  Transport::Transports::Udp::PutMessage(batch, Transport::Message{mMessageIdSource.GenNext(), buffer});
  if (endpoint->Send(batch) != Transport::SendResult::Ok) {
    StopLogic();
    return;
  }
  // A quick answer is not missed by recording the ping after the send: answers wait in
  // mReceiveList until the next tick, on this same thread.
  mSentList.push_back(SentPacketInfo{pingId, now});
}

void PingClient::LogicStopped() {
  // Cleared first, so that a Stopped raised by the transport's stop finds no driver to stop again.
  mDriver.store(nullptr, std::memory_order_seq_cst);
  if (mTransport != nullptr) mTransport->Stop(nullptr);
}

PingServer::PingServer(Transport::Abstractions::INoAckUnreliableRRServer* transport) {
  if (transport != nullptr && transport->Init(this)) mTransport = transport;
}

bool PingServer::Start(Shared::ILogger* logger) {
  if (mTransport == nullptr) return false;
  const bool started = mTransport->Start(
      [this](const Transport::StopReasonPtr& reason) {
        Shared::Log::w("Stop ping server with reason " + (reason ? reason->ToString() : std::string("null")));
        mIsStarted.store(false);
      },
      logger);
  mIsStarted.store(started);
  return started;
}

void PingServer::Stop() {
  if (mTransport != nullptr) mTransport->Stop(nullptr);
}

void PingServer::OnRequest(const Transport::Abstractions::EndPointPtr& client, const Transport::Message& message) {
  Transport::Message owned = message;
  IMemoryBufferHolder* holder = nullptr;
  const bool decoded = owned.Data != nullptr && MemoryBufferPoolExt::AllocateAndDeserialize(
                                                    ConcurrentUsageMemoryBufferPool::Instance(), owned.Data, holder);
  const Transport::MessageId requestId = owned.Id;
  owned.Release();
  if (!decoded) return;
  Shared::Buffer::IMemoryBuffer* buffer = holder->ShowBufferUnsafe();
  int32_t id = 0;
  int64_t sent = 0;
  BufferElement first = buffer->PopFirst();
  const bool idOk = first.AsInt32(id);
  BufferElement second = buffer->PopFirst();
  if (!idOk || !second.AsInt64(sent)) {
    Shared::Log::e("Invalid incoming message");
    // No answer will take the holder along, so its reference is dropped here.
    holder->Release();
    return;
  }
  OnMessageReceived.Invoke(client, DateTime::FromBinary(sent));
  // The number and the client's time were popped and the filler is still there. The server's clock
  // and the same number go in front of it, so the answer keeps the layout of the ping.
  buffer->PushInt64(AsUtc(DateTime::UtcNow()).ToBinary(), true);
  buffer->PushInt32(id, true);
  mTransport->Send(client, Transport::Message{requestId, holder});
}

}  // namespace NewProtocol::Ping
