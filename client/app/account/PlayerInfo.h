#pragma once

// The player's identity towards the account server: player id, account key
// and the ids of the social networks bound to the account. The ids live in
// the platform's preferences; the account key only in the platform's
// protected credential store (entry "PlayerInfo.AccountID"), never in the
// preferences and never in a text form.

#include <cstdint>
#include <string>

#include "log/setup/PrefsValue.h"

namespace Client::NetworkModels {
struct PlayerResponseData;
}

namespace Client::Auth {

struct PlayerInfo {
  static constexpr const char* PLAYER_ID_KEY = "PlayerInfo.PlayerID";
  static constexpr const char* ACCOUNT_ID_KEY = PlayerPrefsKeys::ACCOUNT_ID_KEY;
  static constexpr const char* GAMECENTER_ID_KEY = "PlayerInfo.GameCenterID";
  static constexpr const char* GOOGLEPLAY_ID_KEY = "PlayerInfo.GooglePlayID";
  static constexpr const char* FACEBOOK_ID_KEY = "PlayerInfo.FacebookID";

  int64_t PlayerID = 0;
  std::string AccountKey;
  std::string GameCenterID;
  std::string GooglePlayID;
  std::string FacebookID;

  bool IsValid() const { return !AccountKey.empty(); }
  bool IsGameCenterConnected() const { return !GameCenterID.empty(); }
  bool IsGooglePlayConnected() const { return !GooglePlayID.empty(); }
  bool IsFacebookConnected() const { return !FacebookID.empty(); }
  // This platform's main network is Google Play.
  bool IsMainSocialNetworkConnected() const { return IsGooglePlayConnected(); }

  // The stored identity. A key that an older build left in the preferences
  // under "PlayerInfo.AccountID" moves into the credential store first
  // (once: the preferences entry is deleted).
  static PlayerInfo Load();
  // Writes the ids to the preferences and the key to the credential store;
  // an empty key deletes the credential entry.
  void Save() const;
  // From an account answer; none gives the empty identity and an ERROR line.
  static PlayerInfo FromData(const NetworkModels::PlayerResponseData* data);

  // "PlayerInfo(PlayerID={0} AccountKey={1} GameCenterID={2}
  // GooglePlayID={3} FaceBookID={4})", the key written as "***" (or empty).
  std::string ToString() const;

  bool operator==(const PlayerInfo&) const = default;
};

}  // namespace Client::Auth
