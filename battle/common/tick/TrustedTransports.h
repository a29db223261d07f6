#pragma once

// Trusted-side transports of battles whose players sit behind no network
// connection as seen from the trusted world: virtual connections that the
// owner makes by hand, injected command queues per role, connects and
// disconnects requested from other threads, and a transport without
// clients.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/tick/TrustedSideTransport.h"
#include "core/collections/TinyDictionary.h"
#include "core/concurrent/TinyConcurrentQueue.h"

namespace Shared::Battle::Common {

class TransportVirtual : public TrustedSideTransportWrapped {
 public:
  explicit TransportVirtual(ITrustedSideTransport& trustedSideTransport);

  // "Try connect connected player!" for a listed role.
  void Connect(PlayerRole role);
  // "Player not connected!" for an unlisted role.
  void Disconnect(PlayerRole role);
  void FireConnect(PlayerRole role) override;
  void FireDisconnect(PlayerRole role) override;
  // The list itself: later changes show through.
  std::span<const PlayerRole> EnumerateClients() const override { return ClientsRoles; }
  void Close() override;
  void* QueryImplementator(std::type_index type) override;

  std::vector<PlayerRole> ClientsRoles;
};

class TransportInjector : public TransportVirtual {
 public:
  using Command = Commands::CommandData*;

  explicit TransportInjector(ITrustedSideTransport& trustedSideTransport);
  ~TransportInjector() override;

  void FireConnect(PlayerRole role) override;
  void FireDisconnect(PlayerRole role) override;
  // The role's queue, null when it is not connected; a pushed command's
  // reference passes to the queue. Fetch it each tick: a disconnect drops
  // the queue.
  ICommandQueueWriter<Command>* GetCommandsInjector(PlayerRole role);
  List<ClientInfo>* ExtractClientsCommands(TimeSpan tickSpan) override;
  void Close() override;
  void* QueryImplementator(std::type_index type) override;

 private:
  static void Drop(CommandQueue<Command>* queue);

  TinyDictionary<PlayerRole, CommandQueue<Command>*> mInjectedCommands;
};

// Connects and disconnects requested from any thread, carried out on the
// world's thread at the next PrepareForTick.
class TransportInjectorConcurrent : public TrustedSideTransportWrapped {
 public:
  enum class RequestType : int32_t { Connect = 0, Disconnect = 1 };

  explicit TransportInjectorConcurrent(TransportVirtual& transportInjector);

  void Connect(PlayerRole role) { mRequests.Put({role, RequestType::Connect}); }
  void Disconnect(PlayerRole role) { mRequests.Put({role, RequestType::Disconnect}); }
  void PrepareForTick(IWorld& world) override;
  void* QueryImplementator(std::type_index type) override;

 private:
  TinyConcurrentQueue<std::pair<PlayerRole, RequestType>> mRequests;
  TransportVirtual& mTransportInjector;
};

// No clients; whatever is sent to it goes back to its pool.
class TrustedTransportVoid final : public ITrustedSideTransport {
 public:
  void* QueryImplementator(std::type_index type) override;
  void PrepareForTick(IWorld&) override {}
  bool IsSharedTransport() const override { return true; }
  List<ClientInfo>* ExtractClientsCommands(TimeSpan) override { return Lists<ClientInfo>::Allocate(); }
  std::span<const PlayerRole> EnumerateClients() const override { return {}; }
  void SendTickData(ID<LogicTick>, TimeSpan, Time) override {}
  void SendEvent(PlayerRole, LogicMessage* msg) override;
  void BroadcastEvent(const BattleTeam&, LogicMessage* msg) override;
  void BroadcastEvent(LogicMessage* msg) override;
  ConnectEvent::Subscription SubscribeOnConnect(ConnectEvent::Handler handler) override {
    return OnConnect.Add(std::move(handler));
  }
  bool UnsubscribeOnConnect(ConnectEvent::Subscription subscription) override { return OnConnect.Remove(subscription); }
  ConnectEvent::Subscription SubscribeOnDisconnect(ConnectEvent::Handler handler) override {
    return OnDisconnect.Add(std::move(handler));
  }
  bool UnsubscribeOnDisconnect(ConnectEvent::Subscription subscription) override {
    return OnDisconnect.Remove(subscription);
  }
  void Close() override {}

  ConnectEvent OnConnect;
  ConnectEvent OnDisconnect;
};

}  // namespace Shared::Battle::Common
