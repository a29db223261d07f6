/*
 * Moves a player's identity between three forms: stored entries, an account answer and a log text.
 * Load and Save mirror each other over the same keys, the ids going through Preferences and the
 * account key through CredentialStore. Load has to finish moving an old key before it reads the
 * store, or the key would be missed. FromData only fills an object; nothing is stored until Save
 * is called on it.
 */
#include "client/app/account/PlayerInfo.h"

#include <charconv>

#include "client/app/account/AccountModels.h"
#include "log/Log.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"

namespace Client::Auth {

using Platform::Prefs::CredentialStore;
using Platform::Prefs::Preferences;

PlayerInfo PlayerInfo::Load() {
  PlayerInfo info;
  const std::string idText = Preferences().GetString(PLAYER_ID_KEY, "");
  int64_t id = 0;
  const auto parsed = std::from_chars(idText.data(), idText.data() + idText.size(), id);
  // The whole text has to be a number: "12x" sets id to 12 but leaves the parse pointer at the x,
  // so the result is 0, as it is for an empty or overflowing text.
  info.PlayerID = (parsed.ec == std::errc() && parsed.ptr == idText.data() + idText.size() && !idText.empty()) ? id : 0;
  info.GameCenterID = Preferences().GetString(GAMECENTER_ID_KEY, "");
  info.GooglePlayID = Preferences().GetString(GOOGLEPLAY_ID_KEY, "");
  info.FacebookID = Preferences().GetString(FACEBOOK_ID_KEY, "");
  if (Preferences().HasKey(ACCOUNT_ID_KEY)) {
    const std::string legacy = Preferences().GetString(ACCOUNT_ID_KEY, "");
    // Only delete the old entry once the key is safe in the store.
    if (legacy.empty() || CredentialStore().Write(ACCOUNT_ID_KEY, legacy)) {
      Preferences().DeleteKey(ACCOUNT_ID_KEY);
    } else {
      Shared::Log::e("PlayerInfo.Load: the credential store refused the account key; it stays where it was");
      // The returned identity still carries the key although it could not be moved, and the
      // remaining preferences entry makes the next Load try again.
      info.AccountKey = legacy;
      return info;
    }
  }
  info.AccountKey = CredentialStore().Read(ACCOUNT_ID_KEY).value_or("");
  return info;
}

void PlayerInfo::Save() const {
  Preferences().SetString(PLAYER_ID_KEY, std::to_string(PlayerID));
  Preferences().SetString(GAMECENTER_ID_KEY, GameCenterID);
  Preferences().SetString(GOOGLEPLAY_ID_KEY, GooglePlayID);
  Preferences().SetString(FACEBOOK_ID_KEY, FacebookID);
  if (AccountKey.empty()) {
    CredentialStore().Delete(ACCOUNT_ID_KEY);
  } else if (!CredentialStore().Write(ACCOUNT_ID_KEY, AccountKey)) {
    Shared::Log::e("PlayerInfo.Save: the credential store refused the account key");
  }
}

PlayerInfo PlayerInfo::FromData(const NetworkModels::PlayerResponseData* data) {
  if (data == nullptr) {
    Shared::Log::e("PlayerInfo.FromData() data is null!");
    return PlayerInfo{};
  }
  PlayerInfo info;
  info.PlayerID = data->playerId;
  info.AccountKey = data->accountKey;
  info.GameCenterID = data->gcId;
  info.GooglePlayID = data->gpId;
  info.FacebookID = data->fbId;
  return info;
}

std::string PlayerInfo::ToString() const {
  return "PlayerInfo(PlayerID=" + std::to_string(PlayerID) + " AccountKey=" + (AccountKey.empty() ? "" : "***") +
         " GameCenterID=" + GameCenterID + " GooglePlayID=" + GooglePlayID + " FaceBookID=" + FacebookID + ")";
}

}  // namespace Client::Auth
