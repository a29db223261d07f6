#pragma once

// The player-data notification and the client's device information: the
// connection's order number becomes the session id that every later log
// record carries as the tag "sessionId", and the device information goes
// to the server as a one-way message.

#include <cstdint>

#include "meta/models/PlayerModels.h"

class MetaYalProtocol;

namespace ArvMeta::PlayerData {

class PlayerDataService {
 public:
  static constexpr const char* SESSION_ID_TAG = "sessionId";

  PlayerDataService() = default;
  PlayerDataService(const PlayerDataService&) = delete;
  PlayerDataService& operator=(const PlayerDataService&) = delete;

  // Both idempotent.
  void Activate(MetaYalProtocol& protocol);
  void Deactivate();
  bool IsActive() const { return _isActivated; }

  // Sent as the message UpdatePlayerClientInfo; refused (logged) while
  // inactive.
  void UpdatePlayerClientInfo(Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest& clientInfoRequest);
  // The notification's handler.
  void UpdatePlayerData(const Shared::ArvMeta::PlayerData::PlayerDataClient& playerDataClient);

  // The last notification's ConnectedOrderId; kept across reconnects.
  int32_t sessionId = 0;

 private:
  MetaYalProtocol* _protocol = nullptr;
  bool _isActivated = false;
};

}  // namespace ArvMeta::PlayerData
