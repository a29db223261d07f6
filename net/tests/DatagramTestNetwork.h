/*
 * What a client and a server exchange sits in the client's two links: Send on either side queues
 * there, and Pump later hands the datagrams to the handlers. Transports enter the network's lists
 * in TryStart and leave through Forget; the network holds plain pointers to them and must outlive
 * them. One non-recursive mutex guards the lists, addresses, ids and running flags. Handlers are
 * called with it released, because they may call back into Send or SetClientId. What a handler
 * sends during a Pump waits in the links for the next one.
 */
#pragma once

// Test double of a datagram network: unacknowledged unreliable raw clients
// and servers ("memudp|<server name>") whose datagrams travel over lossy
// in-memory links (seeded loss, duplication, reordering) until the test
// pumps them. Clients send from an address the test may change, and carry
// the client id the server gave them, as the UDP transports do. The tests
// tick their logics on testing/net/ManualRunner.h over an injected clock.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/Stopwatch.h"
#include "net/transport/TransportBase.h"
#include "net/transport/TransportFactory.h"
#include "testing/LossyDatagramLink.h"
#include "testing/net/ManualRunner.h"

namespace NetTesting {

using namespace Transport;
using namespace Transport::Abstractions;

using Testing::Net::ManualRunner;

class DatagramNetwork {
 public:
  struct Settings {
    Testing::LossyDatagramLink::Settings Link;
    int32_t MessageMaxByteSize = 486;
  };

  class Server;

  class Client final : public Transports::Core::AbstractTransport,
                       public virtual INoAckUnreliableRawClient,
                       public virtual INoAckUnreliableRawServerEndpoint {
   public:
    Client(DatagramNetwork* network, std::string serverName, EndPointPtr address)
        : mNetwork(network), mServerName(std::move(serverName)), mAddress(std::move(address)) {}
    // Stop is called here and not left to a base destructor, where virtual calls no longer reach
    // this class. Forget follows because OnStopped leaves the client listed.
    ~Client() override {
      Stop(nullptr);
      mNetwork->Forget(this);
    }

    std::string Type() const override { return "memudp"; }
    bool Init(INoAckUnreliableRawClientHandler* handler) override {
      mHandler = handler;
      return handler != nullptr;
    }
    EndPointPtr ServerEndPoint() const override { return StringEndPoint::Make(mServerName); }
    void SetClientId(int32_t clientId) override {
      std::lock_guard<std::mutex> lock(mNetwork->mLock);
      mClientId = clientId;
    }
    int32_t MessageMaxByteSize() const override { return mNetwork->mSettings.MessageMaxByteSize; }
    // Releases the batch and refuses it unless the client is running. Messages over the limit are
    // counted but still travel: with a limit of 486, one of 487 bytes adds one to Oversized.
    SendResult Send(IMessages* messages) override {
      std::lock_guard<std::mutex> lock(mNetwork->mLock);
      if (!mRunning) {
        messages->Release();
        return SendResult::NotConnected;
      }
      for (int32_t i = 0; i < messages->Count(); ++i) {
        const Message& m = messages->Item(i);
        if (m.Data != nullptr && m.Data->Count() > MessageMaxByteSize()) ++mNetwork->mOversized;
      }
      mUp.Send(messages);
      return SendResult::Ok;
    }

    // Where the next datagrams come from.
    void SetAddress(EndPointPtr address) {
      std::lock_guard<std::mutex> lock(mNetwork->mLock);
      // Pump reads the address when it drains the link, so datagrams already in flight take on the
      // new address too.
      mAddress = std::move(address);
    }
    int32_t ClientId() {
      std::lock_guard<std::mutex> lock(mNetwork->mLock);
      return mClientId;
    }
    Testing::LossyDatagramLink& Up() { return mUp; }
    Testing::LossyDatagramLink& Down() { return mDown; }

   protected:
    // Registers before looking at the handler, so a refused start leaves an entry that ~Client
    // removes. Add skips a client already listed, which lets a stopped one start again.
    bool TryStart() override {
      mNetwork->Add(this);
      return mHandler != nullptr;
    }
    // The flag gets a scope of its own so that the mutex is free when the handler runs; a handler
    // that sends at once would otherwise lock it twice.
    void OnStarted() override {
      {
        std::lock_guard<std::mutex> lock(mNetwork->mLock);
        mRunning = true;
      }
      mHandler->OnStarted(this);
    }
    // A stopped client stays in the list: what it sent before can still reach the server, and Pump
    // drops what was meant for it.
    void OnStopped(const StopReasonPtr&) override {
      {
        std::lock_guard<std::mutex> lock(mNetwork->mLock);
        mRunning = false;
      }
      if (mHandler != nullptr) mHandler->OnStopped();
    }

   private:
    friend class DatagramNetwork;
    // Declared ahead of mUp and mDown, whose initializers call NextLink through it; members are
    // initialized in declaration order.
    DatagramNetwork* mNetwork;
    std::string mServerName;
    EndPointPtr mAddress;
    INoAckUnreliableRawClientHandler* mHandler = nullptr;
    int32_t mClientId = 0;
    bool mRunning = false;
    Testing::LossyDatagramLink mUp{mNetwork->NextLink()};
    Testing::LossyDatagramLink mDown{mNetwork->NextLink()};
  };

  class Server final : public Transports::Core::AbstractTransport,
                       public virtual INoAckUnreliableRawServer,
                       public virtual INoAckUnreliableRawClientEndpoint {
   public:
    Server(DatagramNetwork* network, std::string name) : mNetwork(network), mName(std::move(name)) {}
    ~Server() override {
      Stop(nullptr);
      mNetwork->Forget(this);
    }

    std::string Type() const override { return "memudp"; }
    bool Init(INoAckUnreliableRawServerHandler* handler) override {
      mHandler = handler;
      return handler != nullptr;
    }
    int32_t MessageMaxByteSize() const override { return mNetwork->mSettings.MessageMaxByteSize; }
    // Finds the client by its current address and queues on that client's down link. Whether the
    // client is running is judged later, in Pump.
    SendResult Send(const EndPointPtr& destination, IMessages* messages) override {
      std::lock_guard<std::mutex> lock(mNetwork->mLock);
      Client* client = mNetwork->ClientAt(destination);
      if (client == nullptr || !mRunning) {
        messages->Release();
        return SendResult::Ok;  // a datagram to nowhere is simply lost
      }
      client->mDown.Send(messages);
      return SendResult::Ok;
    }

   protected:
    // The handler is checked first, so a server without one does not take the name. Starting fails
    // while the name is held.
    bool TryStart() override { return mHandler != nullptr && mNetwork->Add(this); }
    void OnStarted() override {
      {
        std::lock_guard<std::mutex> lock(mNetwork->mLock);
        mRunning = true;
      }
      mHandler->OnStarted(this);
    }
    void OnStopped(const StopReasonPtr&) override {
      {
        std::lock_guard<std::mutex> lock(mNetwork->mLock);
        mRunning = false;
      }
      if (mHandler != nullptr) mHandler->OnStopped();
      // Frees the name for another server once the handler has been told. The destructor's second
      // Forget then finds nothing, or a successor that it leaves alone.
      mNetwork->Forget(this);
    }

   private:
    friend class DatagramNetwork;
    DatagramNetwork* mNetwork;
    std::string mName;
    INoAckUnreliableRawServerHandler* mHandler = nullptr;
    bool mRunning = false;
  };

  class ClientProducer final : public ITransportProducer {
   public:
    explicit ClientProducer(DatagramNetwork* network) : mNetwork(network) {}
    std::string Name() const override { return "memudp"; }
    std::unique_ptr<ITransport> Produce(std::string_view params, ITransportFactory&,
                                        Shared::IPeriodicLogicRunner*) override {
      return std::make_unique<Client>(mNetwork, std::string(params), mNetwork->NextAddress());
    }

   private:
    DatagramNetwork* mNetwork;
  };
  class ServerProducer final : public ITransportProducer {
   public:
    explicit ServerProducer(DatagramNetwork* network) : mNetwork(network) {}
    std::string Name() const override { return "memudp"; }
    std::unique_ptr<ITransport> Produce(std::string_view params, ITransportFactory&,
                                        Shared::IPeriodicLogicRunner*) override {
      return std::make_unique<Server>(mNetwork, std::string(params));
    }

   private:
    DatagramNetwork* mNetwork;
  };

  explicit DatagramNetwork(const Settings& settings) : mSettings(settings) {}

  // Delivers what is in flight, server-bound first; how many datagrams.
  int32_t Pump() {
    // Drains the links under the lock, then calls the handlers without it. Flags, address and id
    // are those of the drain, so a client stopped by a server's handler still gets what was
    // collected for it. The collected pointers must stay valid until both loops end, so a handler
    // must not destroy a transport that has datagrams waiting here.
    int32_t delivered = 0;
    struct Up {
      Server* server;
      EndPointPtr from;
      int32_t clientId;
      Message message;
    };
    struct Down {
      Client* client;
      Message message;
    };
    std::vector<Up> ups;
    std::vector<Down> downs;
    {
      std::lock_guard<std::mutex> lock(mLock);
      for (Client* client : mClients) {
        Server* server = ServerNamed(client->mServerName);
        Message m;
        while (client->mUp.TryReceive(m)) {
          if (server != nullptr && server->mRunning && !mSilent) {
            ups.push_back(Up{server, client->mAddress, client->mClientId, m});
          } else {
            // No handler will take this datagram, so it is released here and left out of the
            // result.
            m.Release();
          }
        }
        while (client->mDown.TryReceive(m)) {
          if (client->mRunning && !mSilent) {
            downs.push_back(Down{client, m});
          } else {
            m.Release();
          }
        }
      }
    }
    for (Up& up : ups) {
      up.server->mHandler->OnReceived(up.from, up.clientId, up.message);
      ++delivered;
    }
    for (Down& down : downs) {
      down.client->mHandler->OnReceived(down.message);
      ++delivered;
    }
    return delivered;
  }

  // A datagram as an attacker would send it to a server: from any address
  // with any client id.
  void Inject(const std::string& serverName, EndPointPtr from, int32_t clientId, Message message) {
    // Goes straight to the handler, past the links, the silent switch and the running flag; being
    // registered is enough.
    Server* server = nullptr;
    {
      std::lock_guard<std::mutex> lock(mLock);
      server = ServerNamed(serverName);
    }
    if (server == nullptr) {
      message.Release();
      return;
    }
    server->mHandler->OnReceived(from, clientId, message);
  }

  // Takes no lock, because Server::Send calls it with mLock held. If two clients share an address,
  // the one registered first is found.
  Client* ClientAt(const EndPointPtr& address) {
    for (Client* client : mClients) {
      if (EndPointEqual()(client->mAddress, address)) return client;
    }
    return nullptr;
  }
  std::vector<Client*> Clients() {
    std::lock_guard<std::mutex> lock(mLock);
    return mClients;
  }
  // While set, every datagram in flight is lost.
  void SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mLock);
    // Works in Pump, not in Send: datagrams queued during the silence still arrive if it ends
    // before the next Pump.
    mSilent = silent;
  }
  int32_t Oversized() {
    std::lock_guard<std::mutex> lock(mLock);
    return mOversized;
  }

 private:
  // Gives each link its own seed, repeatable as long as clients are made in the same order. A base
  // seed of 7 gives the first client 7000021 for its up link and 7000022 for its down link.
  Testing::LossyDatagramLink::Settings NextLink() {
    Testing::LossyDatagramLink::Settings link = mSettings.Link;
    link.Seed = mSettings.Link.Seed * 1000003u + mLinks++;
    return link;
  }
  EndPointPtr NextAddress() { return StringEndPoint::Make("client-" + std::to_string(mAddresses++)); }
  // The caller must hold mLock.
  Server* ServerNamed(const std::string& name) {
    auto it = mServers.find(name);
    return it != mServers.end() ? it->second : nullptr;
  }
  void Add(Client* client) {
    std::lock_guard<std::mutex> lock(mLock);
    for (Client* c : mClients) {
      if (c == client) return;
    }
    mClients.push_back(client);
  }
  bool Add(Server* server) {
    std::lock_guard<std::mutex> lock(mLock);
    return mServers.emplace(server->mName, server).second;
  }
  void Forget(Client* client) {
    std::lock_guard<std::mutex> lock(mLock);
    for (size_t i = 0; i < mClients.size(); ++i) {
      if (mClients[i] == client) {
        mClients.erase(mClients.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }
  // Compares the pointer as well as the name: a server refused at start because the name was taken
  // must not remove the holder's entry when it is destroyed.
  void Forget(Server* server) {
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mServers.find(server->mName);
    if (it != mServers.end() && it->second == server) mServers.erase(it);
  }

  Settings mSettings;
  std::mutex mLock;
  std::vector<Client*> mClients;
  std::map<std::string, Server*> mServers;
  uint64_t mLinks = 0;
  int32_t mAddresses = 0;
  int32_t mOversized = 0;
  bool mSilent = false;
};

}  // namespace NetTesting
