#include "servers/protocol/ProtocolServerHost.h"

#include <exception>

#include "core/logic/WokenMultiLogicDriver.h"
#include "log/Log.h"
#include "net/transport/TransportFactory.h"
#include "platform/net/Sockets.h"
#include "servers/protocol/ServerChains.h"

namespace Servers::Protocol {

using Transport::Abstractions::IAckRawServer;

namespace {

// The host of "tls|tcp|127.0.0.1:{port}" or "rudp3|10.0.0.1:{port}/30".
std::string ListenHost(const std::string& addressTemplate) {
  const size_t bar = addressTemplate.rfind('|');
  const std::string last = bar == std::string::npos ? addressTemplate : addressTemplate.substr(bar + 1);
  const size_t colon = last.find(':');
  return colon == std::string::npos || colon == 0 ? std::string("127.0.0.1") : last.substr(0, colon);
}

// Whether a listener of another program holds the port (a bound socket
// with SO_REUSEADDR is refused only by one that listens).
bool PortHeld(const std::string& host, int32_t port) {
  Platform::Net::TcpListener probe(host, port);
  try {
    probe.Bind();
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

}  // namespace

ProtocolServerHost::ProtocolServerHost(std::string clientAddressTemplate, FactoryMaker makeFactory,
                                       std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity)
    : mTemplate(std::move(clientAddressTemplate)), mMakeFactory(std::move(makeFactory)), mIdentity(std::move(identity)) {}

ProtocolServerHost::~ProtocolServerHost() { Stop(); }

bool ProtocolServerHost::Start(int32_t port, int32_t threads, Shared::DeltaTime period) {
  if (mFactory) return true;
  mAskedPortTaken = false;
  if (port > 0 && PortHeld(ListenHost(mTemplate), port)) {
    mAskedPortTaken = true;
    port = 0;
  }
  if (StartAt(port, threads, period)) return true;
  // Taken between the look and the bind: any free port then.
  if (port == 0) return false;
  mAskedPortTaken = true;
  return StartAt(0, threads, period);
}

bool ProtocolServerHost::StartAt(int32_t port, int32_t threads, Shared::DeltaTime period) {
  Stop();
  mFactory.reset();
  mPortOf = nullptr;
  Transport::TransportFactory factory;
  RegisterServerChains(factory, mPortOf, mIdentity);
  std::unique_ptr<IAckRawServer> transport = factory.ConstructAs<IAckRawServer>(AddressWithPort(mTemplate, port), nullptr);
  if (!transport || !mPortOf) return false;
  mFactory = mMakeFactory(std::move(transport));
  if (!mFactory) return false;
  if (mWokenPeriod) {
    mFactory->UseLogicDriver(std::make_unique<Shared::WokenMultiLogicDriver>());
    period = *mWokenPeriod;
  }
  if (mFactory->Start(&Shared::Log::StaticLogger(), period, threads)) return true;
  mFactory->Dispose();
  mFactory.reset();
  mPortOf = nullptr;
  return false;
}

// A stopped host starts again on the next Start (its factory gone, not
// only disposed), and tells no port of a closed socket.
void ProtocolServerHost::Stop() {
  if (mFactory) mFactory->Dispose();
  mFactory.reset();
  mPortOf = nullptr;
}

int32_t ProtocolServerHost::Port() const { return mPortOf ? mPortOf() : 0; }

std::string ProtocolServerHost::ClientAddress() const { return AddressWithPort(mTemplate, Port()); }

}  // namespace Servers::Protocol
