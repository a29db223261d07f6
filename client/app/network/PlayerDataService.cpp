/*
 * Ties one protocol's player-data notification to the log's session tag while active. Activate()
 * keeps a bare pointer to the protocol and installs the handler; Deactivate() removes it, so the
 * protocol must live until then.
 */
#include "client/app/network/PlayerDataService.h"

#include <string>

#include "client/app/network/MetaYalProtocol.h"
#include "log/Log.h"

namespace ArvMeta::PlayerData {

void PlayerDataService::Activate(MetaYalProtocol& protocol) {
  if (_isActivated) return;
  _protocol = &protocol;
  protocol.Notifications.UpdatePlayerData.SetProcessor(
      [this](std::unique_ptr<Shared::ArvMeta::PlayerData::PlayerDataClient> data) {
        if (data) UpdatePlayerData(*data);
      });
  _isActivated = true;
}

void PlayerDataService::Deactivate() {
  if (!_isActivated) return;
  // The handler captures this service, so it is removed before the pointer is dropped.
  if (_protocol != nullptr) _protocol->Notifications.UpdatePlayerData.SetProcessor(nullptr);
  _protocol = nullptr;
  _isActivated = false;
}

void PlayerDataService::UpdatePlayerClientInfo(
    Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest& clientInfoRequest) {
  if (!_isActivated || _protocol == nullptr) {
    Shared::Log::w("PlayerDataService.UpdatePlayerClientInfo() without an active connection");
    return;
  }
  _protocol->UpdatePlayerClientInfo.Send(clientInfoRequest);
}

void PlayerDataService::UpdatePlayerData(const Shared::ArvMeta::PlayerData::PlayerDataClient& playerDataClient) {
  sessionId = playerDataClient.ConnectedOrderId;
  auto& tags = Shared::Log::Tags();
  // When a reconnect takes the order number from 7 to 8, the old value is taken out before the new
  // one goes in.
  tags.Remove(SESSION_ID_TAG);
  const std::string value = std::to_string(sessionId);
  tags.Add(SESSION_ID_TAG, std::string_view(value));
}

}  // namespace ArvMeta::PlayerData
