#pragma once

// The one connection to the meta server: MetaProtocol builds the transport,
// the client protocol and the driver that ticks it, and tells every service
// and screen whether the server is reachable now. The driver ticks the
// protocol exactly once in each fixed engine step, through one long-lived
// engine-hosted object. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "client/app/network/ClientToMetaServerProtocol.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "platform/loop/EngineLoop.h"

namespace Client::Network {

class PeriodicLogicFrameDriver;

// The engine object that ticks one frame driver per fixed step; kept across
// scene loads and reused by every later connection.
class PeriodicLogicFrameDriverHost final : public Platform::Loop::Behaviour {
 public:
  // Makes the host when no live one exists (one bound to a loop that is gone
  // counts as none), then hands it the driver and enables it.
  static void TryToConstruct(const std::string& objectName, PeriodicLogicFrameDriver* handler);
  // Forgets the driver and disables the host, when one exists.
  static void Clear();
  // The live host, or null.
  static PeriodicLogicFrameDriverHost* Instance();

  explicit PeriodicLogicFrameDriverHost(std::string objectName);
  void FixedUpdate() override;

  bool Enabled() const { return mEnabled; }
  PeriodicLogicFrameDriver* Handler() const { return _handler; }

 private:
  PeriodicLogicFrameDriver* _handler = nullptr;
  bool mEnabled = false;
};

// Owns a manual driver of period zero and the logic it runs: every call of
// OnTick is one logic tick, whatever the clock says.
class PeriodicLogicFrameDriver {
 public:
  // Starts the logic at once with the logging facade's logger, then installs
  // itself in the host.
  PeriodicLogicFrameDriver(Shared::IPeriodicLogic* logic, const std::string& objectName);
  ~PeriodicLogicFrameDriver();
  PeriodicLogicFrameDriver(const PeriodicLogicFrameDriver&) = delete;
  PeriodicLogicFrameDriver& operator=(const PeriodicLogicFrameDriver&) = delete;

  void OnTick();
  // Leaves the host first, then stops the logic synchronously.
  void Stop();
  Shared::PeriodicLogicManualDriver::State DriverState() const { return mLogicWrapper.CurrentState(); }

 private:
  Shared::PeriodicLogicManualDriver mLogicWrapper;
};

class MetaProtocol {
 public:
  using State = Meta2ClientProtocol::ClientToMetaServerProtocol::State;
  using StateCallback = Meta2ClientProtocol::ClientToMetaServerProtocol::StateCallback;

  static constexpr const char* DRIVER_OBJECT_NAME = "ProtocolNest";

  // Replaces any current connection ("Disconnect by user logic"): the old
  // protocol stops first, so its callback sees Stopped before the new one
  // exists. False, with no connection left, when no transport can be built
  // for the address.
  static bool Connect(const std::string& address, const std::string& secretKey, StateCallback onStateChanged);
  // A protocol exists and it is Connected or Active.
  static bool IsConnected();
  // The current declaration set, or null.
  static MetaYalProtocol* Protocol();
  // The current protocol object, or null.
  static Meta2ClientProtocol::ClientToMetaServerProtocol* Instance();
  // Stops and drops the connection (the application's quit, the tests' end).
  static void Shutdown();

 private:
  static std::unique_ptr<PeriodicLogicFrameDriver>& mDriver();
  static std::unique_ptr<Meta2ClientProtocol::ClientToMetaServerProtocol>& mProtocol();
};

// The acknowledgement data of a relay battle's connection: the battle key's
// UTF-8 bytes, as the meta handshake sends its key. No connection of the
// client uses it now.
class BattleAckHandler final : public Transport::Abstractions::IAckHandler {
 public:
  explicit BattleAckHandler(std::string secretKey) : SecretKey(std::move(secretKey)) {}
  ~BattleAckHandler() override;
  Transport::AckBytes GetAckData() override;
  std::string SecretKey;
};

}  // namespace Client::Network
