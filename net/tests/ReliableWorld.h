#pragma once

// A reliable server and its clients over the in-memory datagram network, all
// ticked by the test on one manual clock: every run is the same.

#include <memory>
#include <string>
#include <vector>

#include "net/tests/DatagramTestNetwork.h"
#include "net/tests/TransportTestSupport.h"
#include "net/transport/reliable/ReliableTransports.h"

namespace NetTesting {

using Transport::Transports::Reliable::AckRawReliableClientNew;
using Transport::Transports::Reliable::AckRawReliableClientProducerNew;
using Transport::Transports::Reliable::AckRawReliableServerNew;
using Transport::Transports::Reliable::AckRawReliableServerProducerNew;

struct ReliableWorld {
  struct ClientEnd {
    explicit ClientEnd(AckBytes ackData) : handler(std::move(ackData)) {}
    std::unique_ptr<AckRawReliableClientNew> transport;
    ClientRecorder handler;
    StopLog stops;
  };

  explicit ReliableWorld(const DatagramNetwork::Settings& settings, std::string serverAddress = "reliable|5:memudp|srv",
                         std::string clientAddress = "")
      : net(settings),
        mServerAddress(std::move(serverAddress)),
        mClientAddress(clientAddress.empty() ? mServerAddress : std::move(clientAddress)) {
    serverFactory.Register(std::make_unique<DatagramNetwork::ServerProducer>(&net));
    serverFactory.Register(std::make_unique<AckRawReliableServerProducerNew>());
    clientFactory.Register(std::make_unique<DatagramNetwork::ClientProducer>(&net));
    clientFactory.Register(std::make_unique<AckRawReliableClientProducerNew>());
  }
  ~ReliableWorld() {
    for (auto& c : clients) {
      if (c->transport) c->transport->Stop(nullptr);
    }
    for (int i = 0; i < 3; ++i) runner.Tick();
    clients.clear();
    if (server) {
      server->Stop(nullptr);
      runner.Tick();
      server.reset();
    }
    runner.StopAll();
  }

  // Call before the start.
  bool PrepareServer() {
    server = serverFactory.ConstructAs<AckRawReliableServerNew>(mServerAddress, nullptr);
    if (!server) return false;
    server->SetLogicRunner(&runner);
    server->SetClock(&clock);
    return true;
  }
  bool StartPrepared() { return server->Init(&ack) && server->Start(serverStops.Callback(), &Shared::Log::StaticLogger()); }
  bool StartServer() { return PrepareServer() && StartPrepared(); }

  ClientEnd& AddClient(AckBytes ackData = Bytes("client-key")) {
    clients.push_back(std::make_unique<ClientEnd>(std::move(ackData)));
    ClientEnd& end = *clients.back();
    end.transport = clientFactory.ConstructAs<AckRawReliableClientNew>(mClientAddress, &runner);
    if (end.transport) {
      end.transport->SetTimeProvider(&clock);
      if (end.transport->Init(&end.handler)) end.transport->Start(end.stops.Callback(), &Shared::Log::StaticLogger());
    }
    return end;
  }

  DatagramNetwork::Client* Inner(size_t client) {
    auto all = net.Clients();
    return client < all.size() ? all[client] : nullptr;
  }

  // The time moves on, the network delivers, every logic ticks.
  void Step(int32_t ms = 10) {
    clock.AdvanceMilliseconds(ms);
    net.Pump();
    runner.Tick();
  }
  template <class F>
  bool StepUntil(F&& done, int32_t maxSteps = 2000, int32_t ms = 10) {
    for (int32_t i = 0; i < maxSteps; ++i) {
      if (done()) return true;
      Step(ms);
    }
    return done();
  }

  Shared::ManualTickSource clock;
  ManualRunner runner{clock};
  DatagramNetwork net;
  TransportFactory serverFactory;
  TransportFactory clientFactory;
  std::unique_ptr<AckRawReliableServerNew> server;
  Acknowledger ack;
  StopLog serverStops;
  std::vector<std::unique_ptr<ClientEnd>> clients;

 private:
  std::string mServerAddress;
  std::string mClientAddress;
};

}  // namespace NetTesting
