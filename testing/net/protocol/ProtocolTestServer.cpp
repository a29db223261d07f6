#include "testing/net/protocol/ProtocolTestServer.h"

#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"
#include "net/sockets/tcp/PacketCompositor.h"
#include "net/sockets/tcp/TcpServer.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/layers/TlsLayer.h"
#include "servers/protocol/ServerChains.h"

namespace ProtocolTesting {

using Transport::Abstractions::IAckRawServer;

ProtocolTestServer::ProtocolTestServer(std::string clientAddressTemplate, bool ownIoThread,
                                       std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity)
    : mTemplate(std::move(clientAddressTemplate)) {
  if (ownIoThread) mIo = std::make_unique<Platform::Net::IoService>(1);
  Transport::TransportFactory factory;
  Servers::Protocol::RegisterServerChains(
      factory, mPortOf, identity ? identity : Transport::Transports::Tls::TlsServerIdentity::Loopback(), mIo.get());
  mTransport = factory.ConstructAs<IAckRawServer>(Servers::Protocol::AddressWithPort(mTemplate, 0), nullptr);
  // The loopback identity is the tests' own authority: its clients trust it.
  if (!identity && Transport::Transports::Tls::IsEncryptedChain(mTemplate)) TrustLoopbackIdentity();
}

void TrustLoopbackIdentity() {
  using namespace Transport::Transports::Tls;
  ClientTrust trust = CurrentClientTrust();
  const PublicKeyPin pin = TlsServerIdentity::Loopback()->Pin();
  if (std::find(trust.PinnedKeys.begin(), trust.PinnedKeys.end(), pin) == trust.PinnedKeys.end()) {
    trust.PinnedKeys.push_back(pin);
    SetClientTrust(std::move(trust));
  }
}

ProtocolTestServer::~ProtocolTestServer() { Stop(); }

std::unique_ptr<IAckRawServer> ProtocolTestServer::TakeTransport() { return std::move(mTransport); }

NewProtocol::AckRawServerProtocolMultiFactory& ProtocolTestServer::ServeMany(const IModelsHashDB* table) {
  auto factory = std::make_unique<NewProtocol::AckRawServerProtocolMultiFactory>(table, TakeTransport());
  NewProtocol::AckRawServerProtocolMultiFactory& ref = *factory;
  mFactory = std::move(factory);
  return ref;
}

bool ProtocolTestServer::Start(int32_t threads, Shared::DeltaTime period) {
  if (!mFactory || !mPortOf) return false;
  return mFactory->Start(&Shared::Log::StaticLogger(), period, threads);
}

int32_t ProtocolTestServer::Port() const { return mPortOf ? mPortOf() : 0; }

std::string ProtocolTestServer::ClientAddress() const { return Servers::Protocol::AddressWithPort(mTemplate, Port()); }

void ProtocolTestServer::Stop() {
  if (mFactory) mFactory->Dispose();
}

std::unique_ptr<Transport::Abstractions::IAckRawClient> ClientTransport(const std::string& address) {
  return Transport::ClientTransportFactory::Instance().ConstructAckRawClient(address, nullptr);
}

// ---------------------------------------------------------------- raw server

RawTestServer::RawTestServer(
    const std::string& chainTemplate,
    Transport::Abstractions::IRawServerAcknowledger<Transport::Abstractions::IAckRawServerHandler>* acknowledger)
    : mIo(std::make_unique<Platform::Net::IoService>(1)) {
  Transport::TransportFactory factory;
  Servers::Protocol::RegisterServerChains(factory, mPortOf, Transport::Transports::Tls::TlsServerIdentity::Loopback(),
                                          mIo.get());
  mServer = factory.ConstructAs<IAckRawServer>(Servers::Protocol::AddressWithPort(chainTemplate, 0), nullptr);
  if (Transport::Transports::Tls::IsEncryptedChain(chainTemplate)) TrustLoopbackIdentity();
  mStarted = mServer && mServer->Init(acknowledger) &&
             mServer->Start([](const StopReasonPtr&) {}, &Shared::Log::StaticLogger());
}

RawTestServer::~RawTestServer() { Stop(); }

int32_t RawTestServer::Port() const { return mServer && mPortOf ? mPortOf() : 0; }

void RawTestServer::Stop() {
  if (mServer) mServer->Stop(nullptr);
  mServer.reset();
}

std::string WithPort(const std::string& chainTemplate, int32_t port) {
  return Servers::Protocol::AddressWithPort(chainTemplate, port);
}

// ---------------------------------------------------------------- silent peer

SilentTcpServer::SilentTcpServer(Bytes answer) : mAnswer(std::move(answer)), mListener("127.0.0.1", 0) {
  mListener.Start(4);
  mThread = std::thread([this] { Serve(); });
}

SilentTcpServer::~SilentTcpServer() {
  mStop.store(true);
  mThread.join();
  mListener.Stop();
}

bool SilentTcpServer::WaitAnswered() {
  return mChanges.WaitFor([this] { return mAnswered.load(); });
}

void SilentTcpServer::Serve() {
  using Transport::Transports::Tcp::Packet;
  using Transport::Transports::Tcp::PacketCompositor;
  using Transport::Transports::Tcp::PacketType;
  using Transport::Transports::Tcp::TcpInfo;
  std::unique_ptr<Platform::Net::TcpStream> stream;
  while (!mStop.load() && !stream) stream = mListener.AcceptTcpClient(50);
  if (!stream) return;
  PacketCompositor compositor(TcpInfo::ReceiveMaxMessageSize);
  std::vector<uint8_t> buffer(4096);
  bool asked = false;
  while (!mStop.load() && !asked) {
    std::optional<size_t> n;
    try {
      n = stream->Receive(buffer.data(), buffer.size(), 50);
    } catch (const std::exception&) {
      return;
    }
    if (!n) continue;
    if (*n == 0) return;
    compositor.DecodePackets(buffer, 0, int32_t(*n), [&](Packet p) {
      asked = asked || p.Type == PacketType::AckRequest;
      p.Release();
    });
  }
  if (!asked) return;
  Bytes data(TcpInfo::AckOKResponse.begin(), TcpInfo::AckOKResponse.end());
  data.insert(data.end(), mAnswer.begin(), mAnswer.end());
  auto* reply = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  reply->PushArrayCopy(data.data(), int32_t(data.size()), false);
  std::vector<uint8_t> frame(64);
  const int32_t size = PacketCompositor::EncodePacketTo(Packet(PacketType::AckResponse, reply), frame);
  frame.resize(size_t(size));
  try {
    stream->Send(frame.data(), frame.size());
  } catch (const std::exception&) {
    return;
  }
  mAnswered.store(true);
  mChanges.Notify();
  // Silent from here on: only read until the peer goes or the test ends.
  while (!mStop.load()) {
    try {
      const std::optional<size_t> n = stream->Receive(buffer.data(), buffer.size(), 50);
      if (n && *n == 0) break;
    } catch (const std::exception&) {
      break;
    }
  }
}

}  // namespace ProtocolTesting
