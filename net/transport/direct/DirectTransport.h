#pragma once

// The in-process transport ("direct"): an acknowledged raw client and server
// in one process, without sockets. A server registers under a name in the
// process-wide manager; a client connects to that name; each buffer one side
// sends is handed to the other side's handler through a bounded per-side
// queue, delivered one at a time, in order, normally on the sender's thread.
// The full acknowledged life cycle is kept, handshake included, so that the
// layers and protocols above run unchanged.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/collections/TrivialCollections.h"
#include "core/concurrent/ActionQueue.h"
#include "core/fsm/ConcurrentFSM.h"
#include "net/transport/TransportBase.h"

namespace Transport::Transports::Direct {

using Abstractions::EndPointPtr;
using Abstractions::EndPointEqual;
using Abstractions::EndPointHash;
using Abstractions::IAckRawClientEndpoint;
using Abstractions::IAckRawServerEndpoint;
using Abstractions::IAckRawServerHandler;

struct DirectInfo {
  static constexpr std::string_view TransportName = "direct";
  // Reported by every direct endpoint and transport; not enforced on send.
  static constexpr int32_t MessageMaxByteSize = 1232896;
  static constexpr int32_t BufferCapacity = 500;
  // "Direct-Ack-OK".
  static constexpr std::string_view AckOKResponse = "Direct-Ack-OK";
};

class DirectTransport;

class IAnyDirectCtl {
 public:
  virtual ~IAnyDirectCtl() = default;
  // Owns the reference it is given.
  virtual void OnReceived(IMemoryBufferHolder* buffer) = 0;
  virtual void OnDisconnected(const StopReasonPtr& reason) = 0;
};
class IClientDirectCtl : public virtual IAnyDirectCtl {
 public:
  // Good until the next call.
  virtual ByteArraySegment GetAckData() = 0;
};
class IServerDirectCtl : public virtual IAnyDirectCtl {
 public:
  virtual void Init(DirectTransport* transport) = 0;
  virtual void OnClientPrepared() = 0;
};

// One side of a connection: the endpoint its handler talks to.
class TransportEndPoint final : public IAckRawServerEndpoint, public IAckRawClientEndpoint {
 public:
  struct SendReceiveAction final : Shared::ActionQueue<SendReceiveAction>::IAction {
    IAnyDirectCtl* mCtl = nullptr;
    IMemoryBufferHolder* mBuffer = nullptr;

    SendReceiveAction() = default;
    SendReceiveAction(IAnyDirectCtl* ctl, IMemoryBufferHolder* buffer) : mCtl(ctl), mBuffer(buffer) {}
    void Invoke() override { mCtl->OnReceived(std::exchange(mBuffer, nullptr)); }
    void Fail() override {
      if (IMemoryBufferHolder* buffer = std::exchange(mBuffer, nullptr)) buffer->Release();
    }
  };

  TransportEndPoint(DirectTransport* owner, IAnyDirectCtl* ctl, EndPointPtr localEndPoint);
  TransportEndPoint(const TransportEndPoint&) = delete;
  TransportEndPoint& operator=(const TransportEndPoint&) = delete;

  EndPointPtr RemoteEndPoint() const override;
  bool IsConnected() const override { return mOther.load(std::memory_order_acquire) != nullptr; }
  int32_t MessageMaxByteSize() const override { return DirectInfo::MessageMaxByteSize; }
  SendResult Send(IMemoryBufferHolder* bufferToSend) override;
  // Closes this side's queue, then disconnects the whole connection.
  bool Disconnect(StopReasonPtr reason) override;

  // Queues the buffer for this side's control.
  SendResult Receive(IMemoryBufferHolder* buffer);

  const EndPointPtr& LocalEndPoint() const { return mLocalEndPoint; }
  // Refuses further buffers; those still queued are released.
  void CloseQueue() { mActionSerializer.Release(); }

 private:
  friend class DirectTransport;
  void Link(TransportEndPoint* other) { mOther.store(other, std::memory_order_release); }
  // Unlinks this side and tells its control.
  void Detach(const StopReasonPtr& reason);

  DirectTransport* mOwner;
  IAnyDirectCtl* mCtl;
  Shared::ActionQueue<SendReceiveAction> mActionSerializer;
  std::atomic<TransportEndPoint*> mOther{nullptr};
  EndPointPtr mLocalEndPoint;
};

// One connection. Shared by the client that made it and the server's table
// of connected clients; the server side's control is owned here.
class DirectTransport {
 public:
  using OnDisconnected = std::function<void(DirectTransport*)>;

  DirectTransport(std::shared_ptr<IServerDirectCtl> serverCtl, IClientDirectCtl* clientCtl, EndPointPtr serverEp,
                  EndPointPtr clientEp, OnDisconnected onDisconnected);
  DirectTransport(const DirectTransport&) = delete;
  DirectTransport& operator=(const DirectTransport&) = delete;

  void FinishConnection() { mServerCtl->OnClientPrepared(); }
  // Once, whichever side or thread asks first: the server side, then the
  // client side, then the disconnect callback. False when already done.
  bool Disconnect(const StopReasonPtr& reason);

  const EndPointPtr& ClientEp() const { return ClientSide.LocalEndPoint(); }

  TransportEndPoint ClientSide;
  TransportEndPoint ServerSide;

 private:
  std::shared_ptr<IServerDirectCtl> mServerCtl;
  std::mutex mOnDisconnectedLock;
  OnDisconnected mOnDisconnected;
  bool mDisconnected = false;
};

// A registered server: the table of its connected clients.
class DirectServer : public std::enable_shared_from_this<DirectServer> {
 public:
  using OnConnecting = std::function<std::shared_ptr<IServerDirectCtl>(const ByteArraySegment& ackData)>;

  DirectServer(EndPointPtr serverEp, OnConnecting onConnecting)
      : mServerEp(std::move(serverEp)), mOnConnecting(std::move(onConnecting)) {}

  // Null when the client is connected already, when the server refuses it or
  // after Stop.
  std::shared_ptr<DirectTransport> NewTransport(EndPointPtr clientAddress, IClientDirectCtl* clientCtl);
  // Refuses new clients and disconnects every connected one with the reason.
  void Stop(const StopReasonPtr& reason);

  const EndPointPtr& ServerEp() const { return mServerEp; }
  int32_t ConnectedCount() const { return mConnectedClients.Count(); }

 private:
  EndPointPtr mServerEp;
  OnConnecting mOnConnecting;
  Shared::TrivialConcurrentDictionary<EndPointPtr, std::shared_ptr<DirectTransport>, EndPointHash, EndPointEqual>
      mConnectedClients;
  std::atomic<bool> mStopped{false};
};

class DirectTransportManager {
 public:
  static DirectTransportManager& Instance();

  // A new server, or null when the endpoint is taken.
  std::shared_ptr<DirectServer> StartServer(EndPointPtr serverEp, DirectServer::OnConnecting onConnecting);
  // Unregisters the server when it is the one registered under its endpoint.
  void StopServer(const std::shared_ptr<DirectServer>& server);
  std::shared_ptr<DirectTransport> NewTransport(const EndPointPtr& serverEp, EndPointPtr clientEp,
                                                IClientDirectCtl* clientCtl);
  bool IsRegistered(const EndPointPtr& serverEp);

 private:
  Shared::TrivialConcurrentDictionary<EndPointPtr, std::shared_ptr<DirectServer>, EndPointHash, EndPointEqual>
      mServers;
};

// The server side's control of one connection.
class Session final : public IServerDirectCtl {
 public:
  explicit Session(std::shared_ptr<IAckRawServerHandler> handler) : mHandler(std::move(handler)) {}

  void Init(DirectTransport* transport) override { mTransport = transport; }
  void OnClientPrepared() override;
  void OnReceived(IMemoryBufferHolder* buffer) override { mHandler->OnReceived(buffer); }
  void OnDisconnected(const StopReasonPtr& reason) override { mHandler->OnDisconnected(reason); }

 private:
  std::shared_ptr<IAckRawServerHandler> mHandler;
  DirectTransport* mTransport = nullptr;
};

class AckRawDirectClient final : public Core::AckRawClient,
                                 public virtual Abstractions::IAckReliableRawClient,
                                 public IClientDirectCtl {
 public:
  enum class State : int32_t { Constructed = 0, Connecting = 1, Connected = 2, Disconnected = 3 };

  explicit AckRawDirectClient(std::string serverName);
  // Detaches from a connection still open (the server side is told).
  ~AckRawDirectClient() override;

  int32_t MessageMaxByteSize() const override { return DirectInfo::MessageMaxByteSize; }
  State DirectState() const { return mStateMirror.load(std::memory_order_acquire); }

  ByteArraySegment GetAckData() override;
  void OnReceived(IMemoryBufferHolder* buffer) override;
  void OnDisconnected(const StopReasonPtr& reason) override;

 protected:
  bool BeginConnect() override;
  void OnReadyToConnect() override;
  void DestroyTransport(const StopReasonPtr& reason) override;

 private:
  // The ratchet applies the move; the mirror lets every received buffer read
  // the state without the machine's lock.
  void MoveTo(State state) {
    mState.SetState(state, nullptr);
    // Only forward, as the machine itself: a late store never undoes a later state.
    const State now = mState.State();
    State seen = mStateMirror.load(std::memory_order_acquire);
    while (seen < now && !mStateMirror.compare_exchange_weak(seen, now, std::memory_order_acq_rel)) {
    }
  }

  EndPointPtr mServerEp;
  Shared::FSM::ConcurrentFSM<State> mState;
  std::atomic<State> mStateMirror{State::Constructed};
  // Kept after the disconnect, so that an endpoint handed out stays good
  // while this client lives.
  std::shared_ptr<DirectTransport> mTransport;
  std::vector<uint8_t> mAckData;
  std::atomic<bool> mDestroying{false};
};
std::string_view ToString(AckRawDirectClient::State state);

class AckRawDirectServer final : public Core::AckRawServer, public virtual Abstractions::IAckReliableRawServer {
 public:
  explicit AckRawDirectServer(std::string name);
  // Unregisters and disconnects its clients when still running.
  ~AckRawDirectServer() override;

  int32_t MessageMaxByteSize() const override { return DirectInfo::MessageMaxByteSize; }

 protected:
  bool TryStart() override;
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  std::shared_ptr<IServerDirectCtl> OnConnecting(const ByteArraySegment& ackData);
  void ReleaseServer(const StopReasonPtr& reason);

  EndPointPtr mLocalEp;
  std::shared_ptr<DirectServer> mServer;
};

class AckRawDirectClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(DirectInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

class AckRawDirectServerProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(DirectInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::Direct
