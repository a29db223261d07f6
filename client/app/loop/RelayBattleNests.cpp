/*
 * Builds the battle nest for a relay battle and wraps it so that everything it points into lives
 * exactly as long as it does. A request first passes the address check, then a data builder, a
 * battle factory and the peer protocol are made in that order, each using the one before. The
 * wrapper forwards the whole nest interface to the protocol object and adds only ownership. Battle
 * files come from the provider in the services or, without one, from a shared provider that asks
 * the resource system on each load.
 */
#include "client/app/loop/RelayBattleNests.h"

#include <exception>
#include <utility>

#include "client/app/resources/ResourceSystem.h"
#include "client/battle/relay/NestBattle.h"
#include "client/battle/relay/P2PBattlePeerOnClientProtocol.h"
#include "client/battle/relay/P2PClientBattles.h"
#include "client/battle/world/SyncClient.h"
#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "client/app/network/TransportTrust.h"

namespace Client::CoreLoop {

namespace {

namespace Peer = Shared::Battle::Peer;
using Shared::Battle::BattleFailedEvent;
using Shared::Battle::BattleFinishedEvent;
using Shared::Battle::BattleStartedEvent;
using Shared::Battle::DisconnectedEvent;
using Shared::Battle::LogicHungEvent;
using Shared::Battle::PreparedForBattleEvent;
using Shared::Battle::TelemetryRecords;

// The relay nest with what it was made with, which goes with it.
class OwningRelayNest final : public Shared::Battle::IBattleNest, public Peer::IRelayNestHolder {
 public:
  // Moving the smart pointers does not move the objects behind them, so the nest's reference to
  // the factory and the factory's pointer to the builder stay valid after the hand-over.
  OwningRelayNest(std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionDataBuilder> builder,
                  std::unique_ptr<Peer::P2PClientBattleFactory> factory,
                  std::unique_ptr<Peer::P2PBattlePeerOnClientProtocol> nest)
      : mBuilder(std::move(builder)), mFactory(std::move(factory)), mNest(std::move(nest)) {}

  // Dereferences without a check, so the wrapper must be built with a non-null nest. The reference
  // is good only while this wrapper lives.
  Peer::P2PBattlePeerOnClientProtocol& RelayNest() const override { return *mNest; }

  // Handlers are stored in the inner nest, not here. A subscription is therefore the inner nest's
  // own value and has to be given back through the matching unsubscribe call of the same event;
  // the pairs below work the same way.
  PreparedForBattleEvent::Subscription SubscribePreparedForBattle(PreparedForBattleEvent::Handler handler) override {
    return mNest->SubscribePreparedForBattle(std::move(handler));
  }
  bool UnsubscribePreparedForBattle(PreparedForBattleEvent::Subscription subscription) override {
    return mNest->UnsubscribePreparedForBattle(subscription);
  }
  BattleStartedEvent::Subscription SubscribeBattleStarted(BattleStartedEvent::Handler handler) override {
    return mNest->SubscribeBattleStarted(std::move(handler));
  }
  bool UnsubscribeBattleStarted(BattleStartedEvent::Subscription subscription) override {
    return mNest->UnsubscribeBattleStarted(subscription);
  }
  BattleFinishedEvent::Subscription SubscribeBattleFinished(BattleFinishedEvent::Handler handler) override {
    return mNest->SubscribeBattleFinished(std::move(handler));
  }
  bool UnsubscribeBattleFinished(BattleFinishedEvent::Subscription subscription) override {
    return mNest->UnsubscribeBattleFinished(subscription);
  }
  BattleFailedEvent::Subscription SubscribeBattleFailed(BattleFailedEvent::Handler handler) override {
    return mNest->SubscribeBattleFailed(std::move(handler));
  }
  bool UnsubscribeBattleFailed(BattleFailedEvent::Subscription subscription) override {
    return mNest->UnsubscribeBattleFailed(subscription);
  }
  DisconnectedEvent::Subscription SubscribeDisconnected(DisconnectedEvent::Handler handler) override {
    return mNest->SubscribeDisconnected(std::move(handler));
  }
  bool UnsubscribeDisconnected(DisconnectedEvent::Subscription subscription) override {
    return mNest->UnsubscribeDisconnected(subscription);
  }
  LogicHungEvent::Subscription SubscribeLogicHung(LogicHungEvent::Handler handler) override {
    return mNest->SubscribeLogicHung(std::move(handler));
  }
  bool UnsubscribeLogicHung(LogicHungEvent::Subscription subscription) override {
    return mNest->UnsubscribeLogicHung(subscription);
  }

  // The pointer comes straight from the inner nest, so it must not be used after this wrapper is
  // gone.
  const Shared::Protocol::BattleDescription* Description() const override { return mNest->Description(); }
  bool Start(std::string& error) override { return mNest->Start(error); }
  void SetDashboard(Common::IDashboard* dashboard) override { mNest->SetDashboard(dashboard); }
  void WarmUpLogic() override { mNest->WarmUpLogic(); }
  void ReadyForBattle() override { mNest->ReadyForBattle(); }
  void Tick(Shared::DeltaTime deltaTime) override { mNest->Tick(deltaTime); }
  TelemetryRecords CollectTelemetry() override { return mNest->CollectTelemetry(); }
  // Ends the inner nest's work but frees none of the three members; they are released when the
  // wrapper itself is destroyed.
  void Destroy() override { mNest->Destroy(); }

 private:
  // Members are destroyed in reverse order of declaration: the nest, then the factory it refers
  // to, then the builder the factory was given by raw pointer. Reordering these lines would leave
  // a dangling pointer during destruction.
  std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionDataBuilder> mBuilder;
  std::unique_ptr<Peer::P2PClientBattleFactory> mFactory;
  // Last: it goes before what it was made with.
  std::unique_ptr<Peer::P2PBattlePeerOnClientProtocol> mNest;
};

// A function-local static is built on first use and lasts until the program exits, so a nest can
// hold a reference to it for any length of time. It has no state of its own, which lets all nests
// share it.
ResourceSystemPeerResources& DefaultPeerResources() {
  static ResourceSystemPeerResources resources;
  return resources;
}

// Looked up again on every load instead of being kept, so a nest made before the resource system
// exists can still load once it does.
Client::Resources::ResourceSystem* PeerResourceSystem() {
  return Client::Resources::ResourceSystem::Exists() ? Client::Resources::ResourceSystem::Instance() : nullptr;
}

}  // namespace

// Returns null both for a refused address and for a protocol constructor that throws, so callers
// must test the result. The listener and the logic proxy are passed on by pointer or reference and
// not owned, so they have to outlive the nest.
std::unique_ptr<Shared::Battle::IBattleNest> RelayBattleNests::CreateSyncBattleNest(
    const std::string& address, const std::string& secretKey, Client::Battle::IBattleEventListener& listener,
    Shared::Battle::ILogicInfoPresenterProxy& logicProxy) {
  std::string refused;
  // Runs before anything is built, so a refused address costs no allocation and leaves the count
  // of made nests unchanged. The reason written to the last argument goes into the log line.
  if (!Client::Network::RelayAddressAllowed(address, Client::YALGameConfig::Data(), refused)) {
    Shared::Log::e("No relay battle at '{0}': {1}", address, refused);
    return nullptr;
  }
  auto builder = std::make_unique<Client::Battle::Untrusted::SyncClientConstructionDataBuilder>(&listener);
  Peer::P2PClientBattleServices services;
  services.BattleEventListener = &listener;
  // Null when the listener does not also implement the PvE interface; the services then carry no
  // PvE listener.
  services.PveListener = dynamic_cast<Mixed::IPVEBattleEventListener*>(&listener);
  // Only a raw pointer is lent here; ownership stays with the local until the wrapper takes it
  // over at the end.
  services.SyncClientDataBuilder = builder.get();
  services.InfoVisualizerProxy = &logicProxy;
  services.FrameStatsProvider = mServices.FrameStats;
  services.Pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  services.Seed = mServices.Seed;
  services.PlayerInput = mServices.PlayerInput;
  // The setting is read for each nest, so a changed configuration affects the next battle and not
  // those already made.
  auto factory = std::make_unique<Peer::P2PClientBattleFactory>(services,
                                                                Client::YALGameConfig::Data().multiThreadAsync);
  std::unique_ptr<Peer::P2PBattlePeerOnClientProtocol> nest;
  // Only the protocol's construction is guarded. On a throw the builder and factory are freed by
  // their smart pointers as the function returns, and the log names the address but not the key.
  try {
    nest = std::make_unique<Peer::P2PBattlePeerOnClientProtocol>(
        Peer::TransportLogic(address),
        mServices.Clock != nullptr ? *mServices.Clock : Shared::UtcNowDateTimeProvider::Instance(), secretKey,
        mServices.Resources != nullptr ? *mServices.Resources : DefaultPeerResources(), *factory, listener,
        Shared::Log::StaticLogger(), *Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance());
  } catch (const std::exception& e) {
    Shared::Log::e("RelayBattleNests: no relay nest for '{0}': {1}", address, e.what());
    return nullptr;
  }
  // Counted only once construction has succeeded, so neither refusal path above adds to it.
  ++mMade;
  return std::make_unique<OwningRelayNest>(std::move(builder), std::move(factory), std::move(nest));
}

// Gives null when there is no resource system, the same as the other loaders below, so a caller
// has to handle a missing result.
std::unique_ptr<Common::IMissionsData> ResourceSystemPeerResources::LoadMissionData() {
  auto* resources = PeerResourceSystem();
  return resources != nullptr ? resources->LoadMissionData() : nullptr;
}

std::unique_ptr<Common::IMapData> ResourceSystemPeerResources::LoadMapData(const std::string& path) {
  auto* resources = PeerResourceSystem();
  return resources != nullptr ? resources->LoadMapData(path) : nullptr;
}

std::unique_ptr<Common::Descriptions> ResourceSystemPeerResources::LoadUnitsDescriptions(const std::string& path) {
  auto* resources = PeerResourceSystem();
  return resources != nullptr ? resources->LoadUnitsDescriptions(path) : nullptr;
}

std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> ResourceSystemPeerResources::LoadItemsDescriptions() {
  auto* resources = PeerResourceSystem();
  return resources != nullptr ? resources->LoadItemsDescriptions() : nullptr;
}

std::unique_ptr<Common::AiTemplateDescContainer> ResourceSystemPeerResources::LoadAiTemplatesData() {
  auto* resources = PeerResourceSystem();
  return resources != nullptr ? resources->LoadAiTemplatesData() : nullptr;
}

}  // namespace Client::CoreLoop
