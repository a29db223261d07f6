#pragma once

// The client end the meta-request benchmarks drive over the protocol test
// server: the chat test protocol's declarations, its models' hash table,
// ticked by its owner's loop as the meta connection's end is.

#include <memory>
#include <string>
#include <vector>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/TestProtocols.h"

namespace BenchChat {

inline const NewProtocol::ModelsHashDB& Table() {
  static const auto table = ProtocolTesting::HashTableOf<ProtocolTesting::ChatTestProtocol>();
  return *table;
}

class BenchClient final : public NewProtocol::AckRawClientProtocol {
 public:
  explicit BenchClient(const std::string& address)
      : AckRawClientProtocol(ProtocolTesting::ClientTransport(address), &Table(),
                             Shared::UtcNowDateTimeProvider::Instance(), true),
        mDriver(Shared::DeltaTime(0)) {}
  ~BenchClient() override {
    if (mDriver.IsStarted()) mDriver.StopAndTick();
  }
  bool Begin() { return mDriver.Start(this, nullptr); }
  void Tick() { mDriver.Tick(Shared::DateTime::UtcNow()); }
  ProtocolTesting::ChatTestProtocol* Declarations() const {
    return static_cast<ProtocolTesting::ChatTestProtocol*>(GetProtocol());
  }
  Transport::AckBytes GetAckData() override { return std::vector<uint8_t>{'b'}; }

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    return std::make_unique<ProtocolTesting::ChatTestProtocol>();
  }
  bool OnConnecting(bool valid, const Shared::ByteArraySegment&) override { return valid; }
  void OnProtocolStopped(const Transport::StopReasonPtr&) override {}

 private:
  Shared::PeriodicLogicManualDriver mDriver;
};

}  // namespace BenchChat
