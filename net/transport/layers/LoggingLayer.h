/*
 * Declares one wrapper for clients and one for servers, each with two roles: to the user it is the
 * transport, to the core inside it the handler or acknowledger. Calls going down and callbacks
 * coming up thus both cross the wrapper, which owns the core and the logger but only borrows the
 * user's object. That object and the client's current endpoint are held in atomics, as they are
 * set in one call and read in others that may run on other threads. The producers, registered by
 * one shared name, return a wrapper around the transport they build.
 */
#pragma once

// The logging layer "log": an info line for every call that passes through
// an acknowledged reliable raw client or server, in either direction, and
// otherwise no change. Buffers and acknowledgement data (which carry the
// client's key) appear as their sizes only.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport/Abstractions.h"

namespace Transport::Transports::Logging {

using Abstractions::ControlType;
using Abstractions::EndPointPtr;
using Abstractions::IAckRawClientEndpoint;
using Abstractions::IAckRawClientHandler;
using Abstractions::IAckRawServerEndpoint;
using Abstractions::IAckRawServerHandler;
using Abstractions::IAckReliableRawClient;
using Abstractions::IAckReliableRawServer;
using Abstractions::IControl;
using Abstractions::IRawServerAcknowledger;

struct LoggingInfo {
  // Shared by the client and the server producer, which differ in the kind of transport they wrap.
  static constexpr std::string_view TransportName = "log";
};

// The size-only text forms the layer prints.
struct LogForms {
  static std::string Of(IMemoryBufferHolder* buffer);
  static std::string Of(const ByteArraySegment& bytes);
  static std::string Of(const AckBytes& bytes);
  static std::string Of(const StopReasonPtr& reason);
  static std::string Of(const EndPointPtr& endPoint);
};

// The core is given a plain pointer to this object as its handler, so the object must stay at its
// address and outlive the core, which it owns.
class AckReliableRawClientWrapper final : public IAckReliableRawClient, public IAckRawClientHandler {
 public:
  // `logger` is owned by the wrapper.
  AckReliableRawClientWrapper(std::unique_ptr<IAckReliableRawClient> core, std::unique_ptr<ILogger> logger);
  ~AckReliableRawClientWrapper() override;

  // ---- transport
  std::string Type() const override { return mCore->Type(); }
  // Queries about state, type and limits go to the core without a log line, so polling them adds
  // nothing to the log.
  bool IsValid() const override { return mCore->IsValid(); }
  bool IsStarted() const override { return mCore->IsStarted(); }
  bool Start(OnStoppedCallback onStopped, ILogger* logger) override;
  bool Stop(StopReasonPtr reason) override;
  // The wrapper's own logger, not the core's; the pointer is good while the wrapper lives.
  ILogger* Log() const override { return mLog.get(); }
  std::string ToString() const override { return mCore->ToString(); }
  // The handler is borrowed: it must outlive the core's callbacks.
  bool Init(IAckRawClientHandler* handler) override;
  int32_t MessageMaxByteSize() const override { return mCore->MessageMaxByteSize(); }
  IControl* TryGetControl(const ControlType& type, std::optional<std::string_view> name) override;
  void GetControls(const ControlType& type, std::optional<std::string_view> name, std::vector<IControl*>& out) override;
  using Abstractions::IControlProvider::GetControls;
  using Abstractions::IControlProvider::TryGetControl;

  // ---- the inner transport's handler
  AckBytes GetAckData() override;
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override;
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override;
  void OnDisconnected(const StopReasonPtr& reason) override;
  void OnStopped(const StopReasonPtr& reason) override;

  // Still owned by the wrapper. Calls made through this pointer skip the wrapper's logging.
  IAckReliableRawClient* Core() const { return mCore.get(); }

 private:
  // The endpoint the user's handler talks to.
  class EndPoint final : public IAckRawServerEndpoint {
   public:
    // Only stores the pointer, which matters because the owner is still under construction at that
    // moment.
    explicit EndPoint(AckReliableRawClientWrapper* owner) : mOwner(owner) {}
    EndPointPtr RemoteEndPoint() const override;
    bool IsConnected() const override;
    int32_t MessageMaxByteSize() const override;
    SendResult Send(IMemoryBufferHolder* bufferToSend) override;
    bool Disconnect(StopReasonPtr reason) override;

   private:
    // Cannot dangle while this endpoint exists, since the endpoint is itself a member of its
    // owner.
    AckReliableRawClientWrapper* mOwner;
  };

  // The text goes in as an argument, not as the format, so braces inside a stop reason are not
  // taken for placeholders.
  void Info(const std::string& text) { mLog->i("{0}", text); }

  // Declared before the core and so destroyed after it; callbacks raised while the core is
  // destroyed can still be logged.
  std::unique_ptr<ILogger> mLog;
  // Written by Init with release and read by the callbacks with acquire, so a callback on another
  // thread sees the handler as it was set up before Init.
  std::atomic<IAckRawClientHandler*> mUserHandler{nullptr};
  // Null until the first OnConnected and replaced by the next one; a disconnect leaves it in
  // place.
  std::atomic<IAckRawServerEndpoint*> mEndPoint{nullptr};
  // One object for the wrapper's whole life: after a later OnConnected, the same pointer held by
  // the user leads to the new inner endpoint.
  EndPoint mUserEndPoint{this};
  // Last: destroyed first, while this wrapper can still hear it.
  std::unique_ptr<IAckReliableRawClient> mCore;
};

// Unlike the client wrapper it keeps no endpoint: one server has many connections, so that state
// lives in a ClientLogger for each.
class AckRawReliableServerLogger final : public IAckReliableRawServer,
                                         public IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  // Takes ownership of both. Neither may be null, as the methods use them unchecked.
  AckRawReliableServerLogger(std::unique_ptr<IAckReliableRawServer> core, std::unique_ptr<ILogger> logger);
  ~AckRawReliableServerLogger() override;

  std::string Type() const override { return mCore->Type(); }
  bool IsValid() const override { return mCore->IsValid(); }
  bool IsStarted() const override { return mCore->IsStarted(); }
  bool Start(OnStoppedCallback onStopped, ILogger* logger) override;
  bool Stop(StopReasonPtr reason) override;
  ILogger* Log() const override { return mLog.get(); }
  std::string ToString() const override { return mCore->ToString(); }
  bool Init(IRawServerAcknowledger<IAckRawServerHandler>* acknowledger) override;
  int32_t MessageMaxByteSize() const override { return mCore->MessageMaxByteSize(); }
  IControl* TryGetControl(const ControlType& type, std::optional<std::string_view> name) override;
  void GetControls(const ControlType& type, std::optional<std::string_view> name, std::vector<IControl*>& out) override;
  using Abstractions::IControlProvider::GetControls;
  using Abstractions::IControlProvider::TryGetControl;

  // Logs, asks the user's acknowledger and gives the accepted client a
  // logging handler of its own.
  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment& ackData, ILogger* logger) override;

 private:
  // Defined in the source file; here it is only named, which is enough because the header does not
  // use it.
  class ClientLogger;

  // Each ClientLogger holds a plain pointer to this logger, so it must outlive them too.
  std::unique_ptr<ILogger> mLog;
  // Borrowed from the user. TryAck reads it for each client and refuses while it is null.
  std::atomic<IRawServerAcknowledger<IAckRawServerHandler>*> mUserAcknowledger{nullptr};
  // Kept after the logger, so that even plain member destruction would take the core down first.
  std::unique_ptr<IAckReliableRawServer> mCore;
};

// Both arguments are given up to the wrapper; the caller gets back the same interface and can use
// it as it would the bare client.
struct AckReliableRawClientWrapper_Ext {
  static std::unique_ptr<IAckReliableRawClient> WrapWithLogger(std::unique_ptr<IAckReliableRawClient> client,
                                                               std::unique_ptr<ILogger> logger) {
    return std::make_unique<AckReliableRawClientWrapper>(std::move(client), std::move(logger));
  }
};
struct AckReliableRawServerWrapper_Ext {
  static std::unique_ptr<IAckReliableRawServer> WrapWithLogger(std::unique_ptr<IAckReliableRawServer> server,
                                                               std::unique_ptr<ILogger> logger) {
    return std::make_unique<AckRawReliableServerLogger>(std::move(server), std::move(logger));
  }
};

// Produce returns null when the inner client cannot be built, and does not use the logic runner it
// is given.
class AckRawLoggerClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(LoggingInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

// The server counterpart: the same steps, with a server as the inner transport.
class AckRawLoggerServerProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(LoggingInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::Logging
