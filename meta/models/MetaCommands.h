#pragma once

// The vocabulary of meta commands and their sub-commands with the names of
// sub-commands, the acknowledger that turns the session key into the meta
// connection's acknowledgement data, and the battle team and group sizes.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/entities/EntityTypes.h"
#include "core/bytes/ByteArraySegment.h"
#include "net/transport/Abstractions.h"

namespace MetaGame {

enum class MetaCommand : uint8_t {
  Undefined = 0,
  Battle = 1,
  Player = 2,
  Runes = 3,
  PlayerContext = 4,
  Quests = 5,
  Inventory = 6,
  Common = 7,
  Cheat = 8,
  PromoCodes = 9,
  Purchases = 10,
  RewardQueue = 11,
  Offer = 12,
  Rewards = 13,
  Profile = 14,
  Sparks = 15,
  EnterPlayer = 16,
  AvatarFrames = 17,
  League = 18,
  Mail = 19,
  BattleItems = 20,
  Karma = 21,
  Yal = 22,
  max = 23,
};

// Sub-command enumerations; a reserved value has no member.
enum class BattleSubCommand : uint8_t { Undefined = 0, JoinBattle = 1, JoinGroupBattle = 2, SetAnyGeoNode = 3, LeaveBattle = 4, MatchTeams = 5, AcceptMatch = 6, AcceptStateFail = 7, GetBattleState = 8, SelectHero = 9, AcceptHero = 10, RejectHero = 11, SelectRunes = 12, SelectBattleItemsBuild = 13, SelectSkin = 14, SelectSpark = 15, GetBattleNode = 16, CheckBattleResult = 17, SaveBattleResult = 18, CompletePveMission = 19, CompleteTutorialMission = 20, NotifyAsyncBattleStarted = 21, NotifyAsyncBattleBreak = 22, MatcheMakerKeepAlive = 23, max = 24 };
enum class PlayerSubCommand : uint8_t { Undefined = 0, FinishRegistration = 1, Rename = 2, OfferFriendship = 3, ConfirmFriendship = 4, RejectFriendship = 5, BreakFriendships = 6, GetFriendListPart = 7, GetFriendStatistic = 8, FindPlayerByName = 9, FriendGroupCreate = 10, FriendGroupDissolve = 11, FriendGroupInvite = 12, FriendGroupDrop = 13, FriendGroupLeave = 14, FriendGroupInfo = 15, FriendGroupConfirmInvite = 16, FriendGroupRejectInvite = 17, GetRecentPlayed = 18, GetPlayerInfo = 19, GetOnlineStatus = 20, SetFacebookAccount = 21, ChangeHeroSkin = 22, SetExtraData = 23, GetPlayerDataForMerge = 24, CollectAcquisitions = 26, CollectPveActReward = 27, UpdateSubscriptions = 28, SetPreferableGeoNode = 29, CollectAchievementReward = 30, SetAvatarActive = 31, max = 32 };
enum class RunesSubCommand : uint8_t { Undefined = 0, UpdateRuneSet = 1, GetHeroRunes = 2, max = 3 };
enum class PlayerContextSubCommand : uint8_t { Undefined = 0, UpdateCommonData = 1, UpdateHeroes = 2, UpdateRuneSets = 3, StartupData = 4, HeroRunesData = 5, UpdateQuests = 6, UpdatePveMissions = 7, UpdateInventory = 8, UpdateInventoryItem = 9, UpdateAchievements = 10, UpdateSparks = 11, UpdateTutorialMissions = 12, UpdateRewardQueues = 13, UpdatePveActs = 14, UpdateSubscriptions = 15, UpdateRewards = 16, UpdateRates = 17, UpdatePlayerAvatars = 18, UpdatePlayerAvatarFrames = 19, UpdateSelectedRuneset = 20, UpdateConsumables = 21, UpdateSparkResearches = 22, UpdateTemporaryHeroes = 23, UpdateSkins = 24, UpdateTemporarySkins = 25, UpdateSharedData = 26, UpdateLeagueStats = 27, UpdateBattleItems = 28, UpdateOffer = 29, YalUpdateItem = 30, YalDeleteItem = 31, YalUpdatePlayerData = 32, AutoLevelUp = 34, StoreItemAutoPurchase = 35, max = 36 };
enum class QuestsSubCommand : uint8_t { Undefined = 0, GetSlotsInfo = 1, CheckSlots = 2, CheckDailyChest = 3, max = 4 };
enum class InventorySubCommand : uint8_t { Undefined = 0, InventoryItemUtilize = 1, InventoryItemOpen = 2, InventoryItemUseForHero = 3, max = 4 };
enum class CommonSubCommand : uint8_t { Undefined = 0, MatcheMakerStatistics = 1, ServerTime = 2, GetGeoNodes = 3, PlayerBaned = 4, PushInfo = 5, NewInboxMessage = 6, StatisticId = 7, ClientInfo = 8, HeroRotation = 9, OperatorMessage = 10, max = 11 };
enum class CheatSubCommand : uint8_t { Undefined = 0, StrCommand = 1, max = 2 };
enum class PromoCodesSubCommand : uint8_t { Undefined = 0, Activate = 1, max = 2 };
enum class PurchasesSubCommand : uint8_t { Undefined = 0, PurchaseHero = 3, PurchaseSkin = 4, PurchaseEquipmentLevelUp = 5, PurchaseQuestSkip = 6, PurchaseSlotCooldownReset = 7, PurchasePlayerAvatar = 8, PurchasePlayerRename = 9, PurchaseSparkResearchInstantComplete = 10, PurchaseSparkUpgrade = 11, PurchaseSparkUnlock = 12, max = 13 };
enum class RewardQueueSubCommand : uint8_t { Undefined = 0, CurrentItem = 1, UtilizeReward = 2, max = 3 };
enum class OfferSubCommand : uint8_t { Undefined = 0, AcceptSpecialOffer = 1, BuyLimitedOffer = 2, max = 3 };
enum class RewardsSubCommand : uint8_t { Undefined = 0, Collect = 1, max = 2 };
enum class ProfileSubCommand : uint8_t { Undefined = 0, GetRates = 1, GetHeroes = 2, GetBattles = 3, GetFullBattle = 4, GetAchievements = 5, GetAccount = 6, GetKarma = 7, max = 8 };
enum class SparksSubCommand : uint8_t { Undefined = 0, StartResearch = 1, CancelResearch = 2, CollectResearch = 3, UpdateResearches = 4, max = 5 };
enum class EnterSubCommand : uint8_t { Undefined = 0, Successfully = 1, max = 2 };
enum class AvatarFramesSubCommand : uint8_t { Undefined = 0, SetActive = 1, Max = 2 };
enum class LeaguesSubCommand : uint8_t { Undefined = 0, TakeDailyReward = 1, Update = 2, GetTop100 = 3, Max = 4 };
enum class MailSubCommand : uint8_t { Undefined = 0, MessageReceived = 1, MessageModified = 2, MessageDeleted = 3, GiftToFriendSent = 4, SendGiftToFriend = 5, MarkAsRead = 6, Delete = 7, CollectReward = 8, FriendGiftRemainReceiveCount = 9, Max = 10 };
enum class BattleItemsSubCommand : uint8_t { Undefined = 0, SetItem = 1, SaveBuild = 2, SelectBuild = 3, RenameBuild = 4, GetTopBuilds = 5, Max = 6 };
enum class KarmaSubCommand : uint8_t { Undefined = 0, SendReport = 1, Max = 2 };
enum class YalSubCommand : uint8_t { Other = 0 };
enum class ChatSubCommand : uint8_t { Undefined = 0, JoinGlobalChat = 1, SendPrivateMessage = 2, ReceivePrivateMessage = 3, GetLatestPrivateMessages = 4, SendPartyMessage = 5, ReceivePartyMessage = 6, SendBattleMessage = 7, ReceiveBattleMessage = 8, SetPrivateLastReadTime = 9, GetUnreadPrivateMessagesCounts = 10, GetAllRoomTypes = 11, Max = 12 };
enum class BlackListSubCommand : uint8_t { Undefined = 0, GetBlackList = 1, AddUser = 2, RemoveUser = 3, Max = 4 };

class MetaCommandHelper {
 public:
  // The name of `subCommand` in the sub-command enumeration of `command`; a
  // value without a member by its decimal number. Any other command logs
  // "Unknown command type {0}" and gives the number too.
  static std::string GetSubCommandName(MetaCommand command, uint8_t subCommand);
};

// Turns the meta session key into the acknowledgement data of the meta
// connection. The key is a credential: no text form or log line shows it.
class MetaAcknowledger final : public Transport::Abstractions::IAckHandler {
 public:
  explicit MetaAcknowledger(std::string key) : secretKey(std::move(key)) {}
  MetaAcknowledger(const MetaAcknowledger&) = delete;
  MetaAcknowledger& operator=(const MetaAcknowledger&) = delete;
  ~MetaAcknowledger() override;

  // The key as UTF-8 bytes.
  Transport::AckBytes GetAckData() override;
  // The receiving side: null for an invalid segment or one whose byte count
  // is not `secretKeyLength`.
  static std::unique_ptr<MetaAcknowledger> fromBytes(const Shared::ByteArraySegment& data, int32_t secretKeyLength);
  // The key itself, for the side that checks it.
  const std::string& SecretKey() const { return secretKey; }
  // Names the acknowledger without the key.
  std::string ToString() const;

 private:
  std::string secretKey;
};

class Consts {
 public:
  static int32_t GetMaxTeamSize(Shared::Battle::Common::BattleScriptType battleType);
  static int32_t GetMaxGroupSize(Shared::Battle::Common::BattleScriptType battleType);
};

}  // namespace MetaGame
