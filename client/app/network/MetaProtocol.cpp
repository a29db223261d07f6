/*
 * Holds the one meta connection in function-local statics and drives it from the engine's fixed
 * step. Connect builds transport, protocol and driver in that order; the driver starts the
 * protocol and installs itself in the host, whose FixedUpdate then leads through OnTick to the
 * protocol's tick. Shutdown unwinds this in reverse: the host lets go, the logic stops, then the
 * driver and the protocol are destroyed.
 */
#include "client/app/network/MetaProtocol.h"

#include "log/Log.h"
#include "net/transport/TransportFactory.h"

namespace Client::Network {

namespace {

// The one host. It is never destroyed here while its loop lives; one bound
// to a loop that is gone is dropped when a new one is made.
std::unique_ptr<PeriodicLogicFrameDriverHost>& TheHost() {
  static std::unique_ptr<PeriodicLogicFrameDriverHost> host;
  return host;
}

bool IsLive(const PeriodicLogicFrameDriverHost* host) {
  return host != nullptr && host->OwnerLoop() == &Platform::Loop::Loop();
}

}  // namespace

// ---------------------------------------------------------------- host

PeriodicLogicFrameDriverHost::PeriodicLogicFrameDriverHost(std::string objectName)
    : Platform::Loop::Behaviour(std::move(objectName)) {
  DontDestroyOnLoad();
}

void PeriodicLogicFrameDriverHost::TryToConstruct(const std::string& objectName, PeriodicLogicFrameDriver* handler) {
  std::unique_ptr<PeriodicLogicFrameDriverHost>& host = TheHost();
  // The new host is fully built before the assignment destroys the one left from the old loop.
  if (!IsLive(host.get())) host = std::make_unique<PeriodicLogicFrameDriverHost>(objectName);
  // A borrowed pointer: a later driver simply overwrites it, and a driver must take itself out
  // before it dies.
  host->_handler = handler;
  host->mEnabled = true;
}

void PeriodicLogicFrameDriverHost::Clear() {
  PeriodicLogicFrameDriverHost* host = Instance();
  if (host == nullptr) return;
  host->_handler = nullptr;
  host->mEnabled = false;
}

PeriodicLogicFrameDriverHost* PeriodicLogicFrameDriverHost::Instance() {
  PeriodicLogicFrameDriverHost* host = TheHost().get();
  return IsLive(host) ? host : nullptr;
}

void PeriodicLogicFrameDriverHost::FixedUpdate() {
  if (mEnabled && _handler != nullptr) _handler->OnTick();
}

// ---------------------------------------------------------------- driver

PeriodicLogicFrameDriver::PeriodicLogicFrameDriver(Shared::IPeriodicLogic* logic, const std::string& objectName)
    : mLogicWrapper(Shared::DeltaTime::Zero()) {
  // Start comes before the installation: if it throws, the destructor does not run, and an already
  // informed host would keep a pointer to a driver that never came to be.
  mLogicWrapper.Start(logic, &Shared::Log::StaticLogger());
  PeriodicLogicFrameDriverHost::TryToConstruct(objectName, this);
}

PeriodicLogicFrameDriver::~PeriodicLogicFrameDriver() {
  PeriodicLogicFrameDriverHost* host = PeriodicLogicFrameDriverHost::Instance();
  // When a newer driver has taken over the host, clearing here would silence that one, hence the
  // identity test.
  if (host != nullptr && host->Handler() == this) PeriodicLogicFrameDriverHost::Clear();
}

void PeriodicLogicFrameDriver::OnTick() {
  try {
    mLogicWrapper.Tick();
  } catch (const std::exception& e) {
    // The driver has stopped and reported it; the frame goes on.
    Shared::Log::e("The meta protocol's tick failed: {0}", e.what());
  }
}

void PeriodicLogicFrameDriver::Stop() {
  PeriodicLogicFrameDriverHost* host = PeriodicLogicFrameDriverHost::Instance();
  // Once detached, the host's fixed step can no longer tick the logic during or after its stop.
  if (host != nullptr && host->Handler() == this) PeriodicLogicFrameDriverHost::Clear();
  mLogicWrapper.StopAndTick();
}

// ---------------------------------------------------------------- holder

std::unique_ptr<PeriodicLogicFrameDriver>& MetaProtocol::mDriver() {
  static std::unique_ptr<PeriodicLogicFrameDriver> driver;
  return driver;
}

std::unique_ptr<Meta2ClientProtocol::ClientToMetaServerProtocol>& MetaProtocol::mProtocol() {
  static std::unique_ptr<Meta2ClientProtocol::ClientToMetaServerProtocol> protocol;
  return protocol;
}

bool MetaProtocol::Connect(const std::string& address, const std::string& secretKey, StateCallback onStateChanged) {
  // Tests existence, not IsConnected: a protocol that has already stopped must also be torn down
  // before its holder is refilled.
  if (mProtocol()) {
    Shared::Log::i("Disconnect by user logic");
    Shutdown();
  }
  std::unique_ptr<Transport::Abstractions::IAckRawClient> transport =
      Transport::ClientTransportFactory::Instance().ConstructAckRawClient(address, nullptr);
  if (!transport) return false;
  // Stored before the driver starts it, so code run by that start already finds the protocol
  // through Instance.
  mProtocol() = std::make_unique<Meta2ClientProtocol::ClientToMetaServerProtocol>(secretKey, std::move(transport),
                                                                                  std::move(onStateChanged));
  mDriver() = std::make_unique<PeriodicLogicFrameDriver>(mProtocol().get(), DRIVER_OBJECT_NAME);
  return true;
}

void MetaProtocol::Shutdown() {
  if (mDriver()) mDriver()->Stop();
  // The driver goes first: it holds the protocol as its logic.
  mDriver().reset();
  mProtocol().reset();
}

bool MetaProtocol::IsConnected() { return mProtocol() && mProtocol()->IsConnected(); }

// Null also while a protocol exists whose declaration set has not been made yet.
MetaYalProtocol* MetaProtocol::Protocol() { return mProtocol() ? mProtocol()->Protocol() : nullptr; }

Meta2ClientProtocol::ClientToMetaServerProtocol* MetaProtocol::Instance() { return mProtocol().get(); }

// ---------------------------------------------------------------- battle key

BattleAckHandler::~BattleAckHandler() {
  // Volatile keeps the compiler from dropping these writes to a buffer that is about to be freed.
  volatile char* p = SecretKey.data();
  for (size_t i = 0; i < SecretKey.size(); ++i) p[i] = 0;
}

Transport::AckBytes BattleAckHandler::GetAckData() { return Transport::ByteArray(SecretKey.begin(), SecretKey.end()); }

}  // namespace Client::Network
