#pragma once

// The relay nest factory of the application: a relay battle's nest is the
// player's peer protocol to the relay at the battle's address with the
// battle's key, over a client battle factory (the battle in process, or on
// the local battle server when the configuration asks for
// multiThreadAsync) with frame statistics for its telemetry. The nest it
// hands out owns the builder and the battle factory it was made with, so
// that they go with it.

#include <memory>
#include <string>

#include "client/app/loop/BattleContexts.h"
#include "client/battle/peer/P2PBattlePeerProtocol.h"
#include "client/battle/session/FrameStatsProvider.h"
#include "core/time/DateTimeProviders.h"

class BattleInput;

namespace Client::CoreLoop {

class RelayBattleNests final : public ISyncBattleNestFactory {
 public:
  struct Services {
    // The battle's files; the resource system's when none.
    Shared::Battle::Peer::IP2PBattleResourcesProvider* Resources = nullptr;
    // The battles' frame statistics; none: no visual figures in their telemetry.
    Client::Battle::Untrusted::IFrameStatsProvider* FrameStats = nullptr;
    // The protocol's clock; the system's UTC clock when none.
    const Shared::IDateTimeProvider* Clock = nullptr;
    // The battles' generators; the system's millisecond tick count without one.
    std::optional<int32_t> Seed;
    // The client's input store for the player's human input; not owned.
    BattleInput* PlayerInput = nullptr;
  };

  explicit RelayBattleNests(Services services) : mServices(services) {}

  // Null, with an error line, for an address no transport can be built for.
  std::unique_ptr<Shared::Battle::IBattleNest> CreateSyncBattleNest(
      const std::string& address, const std::string& secretKey, Client::Battle::IBattleEventListener& listener,
      Shared::Battle::ILogicInfoPresenterProxy& logicProxy) override;

  // Nests made so far.
  int32_t Made() const { return mMade; }

 private:
  Services mServices;
  int32_t mMade = 0;
};

// The battle's files through the resource system, for a relay peer.
class ResourceSystemPeerResources final : public Shared::Battle::Peer::IP2PBattleResourcesProvider {
 public:
  std::unique_ptr<Common::IMissionsData> LoadMissionData() override;
  std::unique_ptr<Common::IMapData> LoadMapData(const std::string& path) override;
  std::unique_ptr<Common::Descriptions> LoadUnitsDescriptions(const std::string& path) override;
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions() override;
  std::unique_ptr<Common::AiTemplateDescContainer> LoadAiTemplatesData() override;
};

}  // namespace Client::CoreLoop
