/*
 * Turns a command and its sub-command byte into a name for printing, carries the meta session key
 * as acknowledgement bytes and back, and gives the team and group sizes of a battle type. For
 * names, TableFor picks the table of the command and GetSubCommandName uses the sub-command's
 * number as an index into it. The three parts share no state.
 */
#include "meta/models/MetaCommands.h"

#include <array>

#include "log/Log.h"

namespace MetaGame {

namespace {

// A view of one static name array with its length, so that arrays of different sizes fit one type.
// It owns nothing.
struct NameTable {
  const char* const* Names;
  size_t Count;
};

// In this table and those below, the position of a name is the number of its enumerator, so 9
// gives "SelectHero". A name put in or left out in the middle would shift the later ones against
// the enumeration.
constexpr const char* BATTLE_SUB_COMMAND[] = {"Undefined", "JoinBattle", "JoinGroupBattle", "SetAnyGeoNode", "LeaveBattle", "MatchTeams", "AcceptMatch", "AcceptStateFail", "GetBattleState", "SelectHero", "AcceptHero", "RejectHero", "SelectRunes", "SelectBattleItemsBuild", "SelectSkin", "SelectSpark", "GetBattleNode", "CheckBattleResult", "SaveBattleResult", "CompletePveMission", "CompleteTutorialMission", "NotifyAsyncBattleStarted", "NotifyAsyncBattleBreak", "MatcheMakerKeepAlive", "max"};
// The null entry holds the place of 25, which has no member, and so keeps "CollectAcquisitions" at
// 26.
constexpr const char* PLAYER_SUB_COMMAND[] = {"Undefined", "FinishRegistration", "Rename", "OfferFriendship", "ConfirmFriendship", "RejectFriendship", "BreakFriendships", "GetFriendListPart", "GetFriendStatistic", "FindPlayerByName", "FriendGroupCreate", "FriendGroupDissolve", "FriendGroupInvite", "FriendGroupDrop", "FriendGroupLeave", "FriendGroupInfo", "FriendGroupConfirmInvite", "FriendGroupRejectInvite", "GetRecentPlayed", "GetPlayerInfo", "GetOnlineStatus", "SetFacebookAccount", "ChangeHeroSkin", "SetExtraData", "GetPlayerDataForMerge", nullptr, "CollectAcquisitions", "CollectPveActReward", "UpdateSubscriptions", "SetPreferableGeoNode", "CollectAchievementReward", "SetAvatarActive", "max"};
constexpr const char* RUNES_SUB_COMMAND[] = {"Undefined", "UpdateRuneSet", "GetHeroRunes", "max"};
// The null entry stands at 33, between "YalUpdatePlayerData" at 32 and "AutoLevelUp" at 34.
constexpr const char* PLAYER_CONTEXT_SUB_COMMAND[] = {"Undefined", "UpdateCommonData", "UpdateHeroes", "UpdateRuneSets", "StartupData", "HeroRunesData", "UpdateQuests", "UpdatePveMissions", "UpdateInventory", "UpdateInventoryItem", "UpdateAchievements", "UpdateSparks", "UpdateTutorialMissions", "UpdateRewardQueues", "UpdatePveActs", "UpdateSubscriptions", "UpdateRewards", "UpdateRates", "UpdatePlayerAvatars", "UpdatePlayerAvatarFrames", "UpdateSelectedRuneset", "UpdateConsumables", "UpdateSparkResearches", "UpdateTemporaryHeroes", "UpdateSkins", "UpdateTemporarySkins", "UpdateSharedData", "UpdateLeagueStats", "UpdateBattleItems", "UpdateOffer", "YalUpdateItem", "YalDeleteItem", "YalUpdatePlayerData", nullptr, "AutoLevelUp", "StoreItemAutoPurchase", "max"};
constexpr const char* QUESTS_SUB_COMMAND[] = {"Undefined", "GetSlotsInfo", "CheckSlots", "CheckDailyChest", "max"};
constexpr const char* INVENTORY_SUB_COMMAND[] = {"Undefined", "InventoryItemUtilize", "InventoryItemOpen", "InventoryItemUseForHero", "max"};
constexpr const char* COMMON_SUB_COMMAND[] = {"Undefined", "MatcheMakerStatistics", "ServerTime", "GetGeoNodes", "PlayerBaned", "PushInfo", "NewInboxMessage", "StatisticId", "ClientInfo", "HeroRotation", "OperatorMessage", "max"};
constexpr const char* CHEAT_SUB_COMMAND[] = {"Undefined", "StrCommand", "max"};
constexpr const char* PROMO_CODES_SUB_COMMAND[] = {"Undefined", "Activate", "max"};
// 1 and 2 have no member, so the names start again with "PurchaseHero" at 3.
constexpr const char* PURCHASES_SUB_COMMAND[] = {"Undefined", nullptr, nullptr, "PurchaseHero", "PurchaseSkin", "PurchaseEquipmentLevelUp", "PurchaseQuestSkip", "PurchaseSlotCooldownReset", "PurchasePlayerAvatar", "PurchasePlayerRename", "PurchaseSparkResearchInstantComplete", "PurchaseSparkUpgrade", "PurchaseSparkUnlock", "max"};
constexpr const char* REWARD_QUEUE_SUB_COMMAND[] = {"Undefined", "CurrentItem", "UtilizeReward", "max"};
constexpr const char* OFFER_SUB_COMMAND[] = {"Undefined", "AcceptSpecialOffer", "BuyLimitedOffer", "max"};
constexpr const char* REWARDS_SUB_COMMAND[] = {"Undefined", "Collect", "max"};
constexpr const char* PROFILE_SUB_COMMAND[] = {"Undefined", "GetRates", "GetHeroes", "GetBattles", "GetFullBattle", "GetAchievements", "GetAccount", "GetKarma", "max"};
constexpr const char* SPARKS_SUB_COMMAND[] = {"Undefined", "StartResearch", "CancelResearch", "CollectResearch", "UpdateResearches", "max"};
constexpr const char* ENTER_SUB_COMMAND[] = {"Undefined", "Successfully", "max"};
constexpr const char* AVATAR_FRAMES_SUB_COMMAND[] = {"Undefined", "SetActive", "Max"};
constexpr const char* LEAGUES_SUB_COMMAND[] = {"Undefined", "TakeDailyReward", "Update", "GetTop100", "Max"};
constexpr const char* MAIL_SUB_COMMAND[] = {"Undefined", "MessageReceived", "MessageModified", "MessageDeleted", "GiftToFriendSent", "SendGiftToFriend", "MarkAsRead", "Delete", "CollectReward", "FriendGiftRemainReceiveCount", "Max"};
constexpr const char* BATTLE_ITEMS_SUB_COMMAND[] = {"Undefined", "SetItem", "SaveBuild", "SelectBuild", "RenameBuild", "GetTopBuilds", "Max"};
constexpr const char* KARMA_SUB_COMMAND[] = {"Undefined", "SendReport", "Max"};
// This table has one entry and no end marker: 0 gives "Other", and 1 is already printed as a
// number.
constexpr const char* YAL_SUB_COMMAND[] = {"Other"};

// The compiler deduces N from the array, so the length follows the table when a name is added.
template <size_t N>
constexpr NameTable TableOf(const char* const (&names)[N]) {
  return NameTable{names, N};
}

// Fills `table` and returns true when the command has sub-command names, and leaves `table` as it
// was otherwise. A new MetaCommand value needs a case here before its sub-commands print by name.
// ChatSubCommand and BlackListSubCommand have no table, since no MetaCommand value would select
// one.
bool TableFor(MetaCommand command, NameTable& table) {
  switch (command) {
    case MetaCommand::Battle:
      table = TableOf(BATTLE_SUB_COMMAND);
      return true;
    case MetaCommand::Player:
      table = TableOf(PLAYER_SUB_COMMAND);
      return true;
    case MetaCommand::Runes:
      table = TableOf(RUNES_SUB_COMMAND);
      return true;
    case MetaCommand::PlayerContext:
      table = TableOf(PLAYER_CONTEXT_SUB_COMMAND);
      return true;
    case MetaCommand::Quests:
      table = TableOf(QUESTS_SUB_COMMAND);
      return true;
    case MetaCommand::Inventory:
      table = TableOf(INVENTORY_SUB_COMMAND);
      return true;
    case MetaCommand::Common:
      table = TableOf(COMMON_SUB_COMMAND);
      return true;
    case MetaCommand::Cheat:
      table = TableOf(CHEAT_SUB_COMMAND);
      return true;
    case MetaCommand::PromoCodes:
      table = TableOf(PROMO_CODES_SUB_COMMAND);
      return true;
    case MetaCommand::Purchases:
      table = TableOf(PURCHASES_SUB_COMMAND);
      return true;
    case MetaCommand::RewardQueue:
      table = TableOf(REWARD_QUEUE_SUB_COMMAND);
      return true;
    case MetaCommand::Offer:
      table = TableOf(OFFER_SUB_COMMAND);
      return true;
    case MetaCommand::Rewards:
      table = TableOf(REWARDS_SUB_COMMAND);
      return true;
    case MetaCommand::Profile:
      table = TableOf(PROFILE_SUB_COMMAND);
      return true;
    case MetaCommand::Sparks:
      table = TableOf(SPARKS_SUB_COMMAND);
      return true;
    case MetaCommand::EnterPlayer:
      table = TableOf(ENTER_SUB_COMMAND);
      return true;
    case MetaCommand::AvatarFrames:
      table = TableOf(AVATAR_FRAMES_SUB_COMMAND);
      return true;
    case MetaCommand::League:
      table = TableOf(LEAGUES_SUB_COMMAND);
      return true;
    case MetaCommand::Mail:
      table = TableOf(MAIL_SUB_COMMAND);
      return true;
    case MetaCommand::BattleItems:
      table = TableOf(BATTLE_ITEMS_SUB_COMMAND);
      return true;
    case MetaCommand::Karma:
      table = TableOf(KARMA_SUB_COMMAND);
      return true;
    case MetaCommand::Yal:
      table = TableOf(YAL_SUB_COMMAND);
      return true;
    // Undefined, max and byte values outside the enumeration end up here.
    default:
      return false;
  }
}

}  // namespace

std::string MetaCommandHelper::GetSubCommandName(MetaCommand command, uint8_t subCommand) {
  NameTable table{};
  if (!TableFor(command, table)) {
    // A scoped enumeration does not turn into a number by itself, hence the cast for the log.
    Shared::Log::e("Unknown command type {0}", int32_t(command));
    return std::to_string(subCommand);
  }
  // The range test has to come first, because the null test reads the entry. For Purchases, with
  // 14 entries, 12 gives "PurchaseSparkUnlock", 13 gives "max", 1 hits a null entry and prints
  // "1", and 14 is out of range and prints "14".
  if (subCommand < table.Count && table.Names[subCommand] != nullptr) return table.Names[subCommand];
  return std::to_string(subCommand);
}

MetaAcknowledger::~MetaAcknowledger() {
  // The key does not outlive the acknowledger in freed memory.
  volatile char* p = secretKey.data();
  // The writes go through a volatile pointer because the compiler could otherwise drop them as
  // useless: nothing reads the string again before it is destroyed.
  for (size_t i = 0; i < secretKey.size(); ++i) p[i] = 0;
}

// The bytes are a copy of the key with no length in front and no terminator, which is why
// fromBytes has to be told the expected length.
Transport::AckBytes MetaAcknowledger::GetAckData() {
  return Transport::ByteArray(secretKey.begin(), secretKey.end());
}

std::unique_ptr<MetaAcknowledger> MetaAcknowledger::fromBytes(const Shared::ByteArraySegment& data,
                                                             int32_t secretKeyLength) {
  // The length must match exactly: with 32 expected, 31 or 33 bytes give null. The validity test
  // comes first, so that an invalid segment is not asked for its count.
  if (!data.IsValid() || data.Count() != secretKeyLength) return nullptr;
  // A segment is a window into an array, so its data begins at the offset and not at the start of
  // the array.
  const uint8_t* begin = data.Array()->data() + data.Offset();
  // Passing the count keeps zero bytes inside the key, where a plain C string would end. The
  // string is a copy, so the key does not depend on the segment's array afterwards.
  return std::make_unique<MetaAcknowledger>(std::string(reinterpret_cast<const char*>(begin), size_t(data.Count())));
}

std::string MetaAcknowledger::ToString() const { return "MetaAcknowledger(key: " + std::to_string(secretKey.size()) + " bytes)"; }

// Every type other than Basic_5x5 gets 3, and so does a battle type added later unless it gets a
// case of its own.
int32_t Consts::GetMaxTeamSize(Shared::Battle::Common::BattleScriptType battleType) {
  return battleType == Shared::Battle::Common::BattleScriptType::Basic_5x5 ? 5 : 3;
}

// The numbers equal those of GetMaxTeamSize, so one group can fill a whole team; a change to one
// of the two needs a look at the other.
int32_t Consts::GetMaxGroupSize(Shared::Battle::Common::BattleScriptType battleType) {
  return battleType == Shared::Battle::Common::BattleScriptType::Basic_5x5 ? 5 : 3;
}

}  // namespace MetaGame
