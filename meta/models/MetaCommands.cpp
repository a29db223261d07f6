#include "meta/models/MetaCommands.h"

#include <array>

#include "log/Log.h"

namespace MetaGame {

namespace {

struct NameTable {
  const char* const* Names;
  size_t Count;
};

constexpr const char* kBattleSubCommand[] = {"Undefined", "JoinBattle", "JoinGroupBattle", "SetAnyGeoNode", "LeaveBattle", "MatchTeams", "AcceptMatch", "AcceptStateFail", "GetBattleState", "SelectHero", "AcceptHero", "RejectHero", "SelectRunes", "SelectBattleItemsBuild", "SelectSkin", "SelectSpark", "GetBattleNode", "CheckBattleResult", "SaveBattleResult", "CompletePveMission", "CompleteTutorialMission", "NotifyAsyncBattleStarted", "NotifyAsyncBattleBreak", "MatcheMakerKeepAlive", "max"};
constexpr const char* kPlayerSubCommand[] = {"Undefined", "FinishRegistration", "Rename", "OfferFriendship", "ConfirmFriendship", "RejectFriendship", "BreakFriendships", "GetFriendListPart", "GetFriendStatistic", "FindPlayerByName", "FriendGroupCreate", "FriendGroupDissolve", "FriendGroupInvite", "FriendGroupDrop", "FriendGroupLeave", "FriendGroupInfo", "FriendGroupConfirmInvite", "FriendGroupRejectInvite", "GetRecentPlayed", "GetPlayerInfo", "GetOnlineStatus", "SetFacebookAccount", "ChangeHeroSkin", "SetExtraData", "GetPlayerDataForMerge", nullptr, "CollectAcquisitions", "CollectPveActReward", "UpdateSubscriptions", "SetPreferableGeoNode", "CollectAchievementReward", "SetAvatarActive", "max"};
constexpr const char* kRunesSubCommand[] = {"Undefined", "UpdateRuneSet", "GetHeroRunes", "max"};
constexpr const char* kPlayerContextSubCommand[] = {"Undefined", "UpdateCommonData", "UpdateHeroes", "UpdateRuneSets", "StartupData", "HeroRunesData", "UpdateQuests", "UpdatePveMissions", "UpdateInventory", "UpdateInventoryItem", "UpdateAchievements", "UpdateSparks", "UpdateTutorialMissions", "UpdateRewardQueues", "UpdatePveActs", "UpdateSubscriptions", "UpdateRewards", "UpdateRates", "UpdatePlayerAvatars", "UpdatePlayerAvatarFrames", "UpdateSelectedRuneset", "UpdateConsumables", "UpdateSparkResearches", "UpdateTemporaryHeroes", "UpdateSkins", "UpdateTemporarySkins", "UpdateSharedData", "UpdateLeagueStats", "UpdateBattleItems", "UpdateOffer", "YalUpdateItem", "YalDeleteItem", "YalUpdatePlayerData", nullptr, "AutoLevelUp", "StoreItemAutoPurchase", "max"};
constexpr const char* kQuestsSubCommand[] = {"Undefined", "GetSlotsInfo", "CheckSlots", "CheckDailyChest", "max"};
constexpr const char* kInventorySubCommand[] = {"Undefined", "InventoryItemUtilize", "InventoryItemOpen", "InventoryItemUseForHero", "max"};
constexpr const char* kCommonSubCommand[] = {"Undefined", "MatcheMakerStatistics", "ServerTime", "GetGeoNodes", "PlayerBaned", "PushInfo", "NewInboxMessage", "StatisticId", "ClientInfo", "HeroRotation", "OperatorMessage", "max"};
constexpr const char* kCheatSubCommand[] = {"Undefined", "StrCommand", "max"};
constexpr const char* kPromoCodesSubCommand[] = {"Undefined", "Activate", "max"};
constexpr const char* kPurchasesSubCommand[] = {"Undefined", nullptr, nullptr, "PurchaseHero", "PurchaseSkin", "PurchaseEquipmentLevelUp", "PurchaseQuestSkip", "PurchaseSlotCooldownReset", "PurchasePlayerAvatar", "PurchasePlayerRename", "PurchaseSparkResearchInstantComplete", "PurchaseSparkUpgrade", "PurchaseSparkUnlock", "max"};
constexpr const char* kRewardQueueSubCommand[] = {"Undefined", "CurrentItem", "UtilizeReward", "max"};
constexpr const char* kOfferSubCommand[] = {"Undefined", "AcceptSpecialOffer", "BuyLimitedOffer", "max"};
constexpr const char* kRewardsSubCommand[] = {"Undefined", "Collect", "max"};
constexpr const char* kProfileSubCommand[] = {"Undefined", "GetRates", "GetHeroes", "GetBattles", "GetFullBattle", "GetAchievements", "GetAccount", "GetKarma", "max"};
constexpr const char* kSparksSubCommand[] = {"Undefined", "StartResearch", "CancelResearch", "CollectResearch", "UpdateResearches", "max"};
constexpr const char* kEnterSubCommand[] = {"Undefined", "Successfully", "max"};
constexpr const char* kAvatarFramesSubCommand[] = {"Undefined", "SetActive", "Max"};
constexpr const char* kLeaguesSubCommand[] = {"Undefined", "TakeDailyReward", "Update", "GetTop100", "Max"};
constexpr const char* kMailSubCommand[] = {"Undefined", "MessageReceived", "MessageModified", "MessageDeleted", "GiftToFriendSent", "SendGiftToFriend", "MarkAsRead", "Delete", "CollectReward", "FriendGiftRemainReceiveCount", "Max"};
constexpr const char* kBattleItemsSubCommand[] = {"Undefined", "SetItem", "SaveBuild", "SelectBuild", "RenameBuild", "GetTopBuilds", "Max"};
constexpr const char* kKarmaSubCommand[] = {"Undefined", "SendReport", "Max"};
constexpr const char* kYalSubCommand[] = {"Other"};

template <size_t N>
constexpr NameTable TableOf(const char* const (&names)[N]) {
  return NameTable{names, N};
}

bool TableFor(MetaCommand command, NameTable& table) {
  switch (command) {
    case MetaCommand::Battle:
      table = TableOf(kBattleSubCommand);
      return true;
    case MetaCommand::Player:
      table = TableOf(kPlayerSubCommand);
      return true;
    case MetaCommand::Runes:
      table = TableOf(kRunesSubCommand);
      return true;
    case MetaCommand::PlayerContext:
      table = TableOf(kPlayerContextSubCommand);
      return true;
    case MetaCommand::Quests:
      table = TableOf(kQuestsSubCommand);
      return true;
    case MetaCommand::Inventory:
      table = TableOf(kInventorySubCommand);
      return true;
    case MetaCommand::Common:
      table = TableOf(kCommonSubCommand);
      return true;
    case MetaCommand::Cheat:
      table = TableOf(kCheatSubCommand);
      return true;
    case MetaCommand::PromoCodes:
      table = TableOf(kPromoCodesSubCommand);
      return true;
    case MetaCommand::Purchases:
      table = TableOf(kPurchasesSubCommand);
      return true;
    case MetaCommand::RewardQueue:
      table = TableOf(kRewardQueueSubCommand);
      return true;
    case MetaCommand::Offer:
      table = TableOf(kOfferSubCommand);
      return true;
    case MetaCommand::Rewards:
      table = TableOf(kRewardsSubCommand);
      return true;
    case MetaCommand::Profile:
      table = TableOf(kProfileSubCommand);
      return true;
    case MetaCommand::Sparks:
      table = TableOf(kSparksSubCommand);
      return true;
    case MetaCommand::EnterPlayer:
      table = TableOf(kEnterSubCommand);
      return true;
    case MetaCommand::AvatarFrames:
      table = TableOf(kAvatarFramesSubCommand);
      return true;
    case MetaCommand::League:
      table = TableOf(kLeaguesSubCommand);
      return true;
    case MetaCommand::Mail:
      table = TableOf(kMailSubCommand);
      return true;
    case MetaCommand::BattleItems:
      table = TableOf(kBattleItemsSubCommand);
      return true;
    case MetaCommand::Karma:
      table = TableOf(kKarmaSubCommand);
      return true;
    case MetaCommand::Yal:
      table = TableOf(kYalSubCommand);
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string MetaCommandHelper::GetSubCommandName(MetaCommand command, uint8_t subCommand) {
  NameTable table{};
  if (!TableFor(command, table)) {
    Shared::Log::e("Unknown command type {0}", int32_t(command));
    return std::to_string(subCommand);
  }
  if (subCommand < table.Count && table.Names[subCommand] != nullptr) return table.Names[subCommand];
  return std::to_string(subCommand);
}

MetaAcknowledger::~MetaAcknowledger() {
  // The key does not outlive the acknowledger in freed memory.
  volatile char* p = secretKey.data();
  for (size_t i = 0; i < secretKey.size(); ++i) p[i] = 0;
}

Transport::AckBytes MetaAcknowledger::GetAckData() {
  return Transport::ByteArray(secretKey.begin(), secretKey.end());
}

std::unique_ptr<MetaAcknowledger> MetaAcknowledger::fromBytes(const Shared::ByteArraySegment& data,
                                                             int32_t secretKeyLength) {
  if (!data.IsValid() || data.Count() != secretKeyLength) return nullptr;
  const uint8_t* begin = data.Array()->data() + data.Offset();
  return std::make_unique<MetaAcknowledger>(std::string(reinterpret_cast<const char*>(begin), size_t(data.Count())));
}

std::string MetaAcknowledger::ToString() const { return "MetaAcknowledger(key: " + std::to_string(secretKey.size()) + " bytes)"; }

int32_t Consts::GetMaxTeamSize(Shared::Battle::Common::BattleScriptType battleType) {
  return battleType == Shared::Battle::Common::BattleScriptType::Basic_5x5 ? 5 : 3;
}

int32_t Consts::GetMaxGroupSize(Shared::Battle::Common::BattleScriptType battleType) {
  return battleType == Shared::Battle::Common::BattleScriptType::Basic_5x5 ? 5 : 3;
}

}  // namespace MetaGame
