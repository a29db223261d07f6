/*
 * Links the meta protocol with the start of relay battles. Activate stores the protocol and
 * registers the battle-found handler, EnqueueToMatchMaker sends the search request through the
 * stored protocol, and OnBattleFound turns the server's answer into a call of the battle-start
 * hook.
 */
#include "client/app/inventory/BattleService.h"

#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaYalProtocol.h"
#include "log/Log.h"

namespace ArvMeta {

void BattleService::Activate(MetaYalProtocol& protocol) {
  _protocol = &protocol;
  protocol.BattleFoundRequest.SetProcessor(
      [this](std::unique_ptr<Shared::Meta::Common::Pvp::BattleFoundRequest> message) {
        if (message) OnBattleFound(*message);
      });
}

void BattleService::Deactivate() { _protocol = nullptr; }

void BattleService::EnqueueToMatchMaker(int16_t heroItemDescId, const std::string& mapId, int32_t botsCount,
                                        bool startBattle, bool coop, int32_t power, std::function<void()> onSuccess,
                                        std::function<void()> onError) {
  // Between Deactivate and the next Activate there is no protocol to send through, so the request
  // is refused and not queued.
  if (_protocol == nullptr) {
    if (onError) onError();
    return;
  }
  Shared::Meta::Common::Pvp::FindBattleRequest request;
  request.HeroItemDescId = heroItemDescId;
  request.MissionId = mapId;
  request.BotsCount = botsCount;
  request.StartBattle = startBattle;
  request.Coop = coop;
  request.Power = power;
  _protocol->BattleRequest.Send(request);
  // Success means only that the request was sent. A found battle arrives separately through
  // OnBattleFound.
  if (onSuccess) onSuccess();
}

void BattleService::OnBattleFound(Shared::Meta::Common::Pvp::BattleFoundRequest& message) {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  Items::MissionsSubService* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
  // The co-op mission is started before the hook runs, so the missions service already knows it
  // when battle loading begins.
  if (missions != nullptr) missions->StartCoopMission(message.GameEventItemId);
  RelayBattleStart start;
  start.PlayerId = data != nullptr && data->PlayerData ? data->PlayerData->PlayerID() : 0;
  start.Address = message.Address;
  start.BattleSecretKey = std::move(message.BattleSecretKey);
  start.GameEventItemId = message.GameEventItemId;
  if (!mBattleStart) {
    Shared::Log::e("A relay battle was found at {0} but nothing starts battles", start.Address);
    return;
  }
  mBattleStart(start);
}

}  // namespace ArvMeta
