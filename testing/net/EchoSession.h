#pragma once

// The far end of an acknowledged raw transport that sends every buffer back
// to where it came from: benchmarks measure round trips against it. The
// acceptor takes every client and gives each a session of its own.

#include <atomic>
#include <memory>

#include "net/transport/Abstractions.h"

namespace Testing::Net {

class EchoSession final : public Transport::Abstractions::IAckRawServerHandler {
 public:
  Transport::AckBytes GetAckResponse() override { return Transport::ByteArray(); }
  void OnConnected(Transport::Abstractions::IAckRawClientEndpoint* endPoint) override { mEndPoint.store(endPoint); }
  void OnReceived(Transport::IMemoryBufferHolder* buffer) override {
    if (Transport::Abstractions::IAckRawClientEndpoint* endPoint = mEndPoint.load()) {
      endPoint->Send(buffer);
    } else {
      buffer->Release();
    }
  }
  void OnDisconnected(const Transport::StopReasonPtr&) override {}

 private:
  std::atomic<Transport::Abstractions::IAckRawClientEndpoint*> mEndPoint{nullptr};
};

class EchoAcceptor final
    : public Transport::Abstractions::IRawServerAcknowledger<Transport::Abstractions::IAckRawServerHandler> {
 public:
  std::shared_ptr<Transport::Abstractions::IAckRawServerHandler> TryAck(const Transport::ByteArraySegment&,
                                                                        Transport::ILogger*) override {
    return std::make_shared<EchoSession>();
  }
};

}  // namespace Testing::Net
