/*
 * Gives each client window a fixed number and declares the lookup from that number back to a name.
 * The constants are compile-time values with no state behind them, while the table and the name
 * search are only declared here and get their bodies elsewhere. Constants and table have to be
 * kept in step by hand: an id added here is usable at once, but listing or naming it depends on
 * its entry in the table. The numbers run from 1 to 147 with gaps, so an id is not a position in
 * the table.
 */
#pragma once

// The ids every part of the client opens windows by.

#include <array>
#include <cstdint>
#include <string_view>

namespace Client::UI {

// A plain scope for the ids; it has no data of its own and needs no instance. The ids are int32_t
// rather than an enum, so the compiler accepts any integer where an id is expected and will not
// notice two constants given one value, except where both appear as case labels of one switch. A
// new id therefore has to be checked against the whole list by eye.
struct WindowList {
  // The lowest id is 1, so a zero-initialised int32_t matches no window here and its name lookup
  // comes back empty.
  static constexpr int32_t BattleHud = 1;
  static constexpr int32_t IngameAnnounce = 2;
  static constexpr int32_t IngameSettings = 3;
  static constexpr int32_t IngameSideQuests = 4;
  static constexpr int32_t IngameUnitUI = 5;
  static constexpr int32_t LoadingWindow = 6;
  static constexpr int32_t IngameDialog = 7;
  // The first gap: 8 has no constant, and neither have 10 and 11 below. With the table ascending,
  // index 6 holds id 7, index 7 holds this id 9 and index 8 holds id 12, so indexing the table by
  // id or by id minus one gives the wrong entry from here on. Search by the id field instead.
  static constexpr int32_t TutorialFingerWindow = 9;
  static constexpr int32_t CharacterSelectWindow = 12;
  static constexpr int32_t LobbyCheatsWindow = 14;
  static constexpr int32_t AlertWindow = 15;
  static constexpr int32_t WaitingSpinnerWindow = 16;
  static constexpr int32_t DialogWindow = 17;
  static constexpr int32_t AfterBattleWindow = 18;
  static constexpr int32_t PlayerBaseWindow = 20;
  static constexpr int32_t RewardsWindow = 22;
  static constexpr int32_t TasksWindow = 23;
  static constexpr int32_t DebugDashboardWindow = 24;
  static constexpr int32_t TaskStartWindow = 25;
  static constexpr int32_t InfoPanelWindow = 26;
  static constexpr int32_t BlockingTutorialWindow = 27;
  static constexpr int32_t CampaignMissionWindow = 28;
  static constexpr int32_t DailyMissionsWindow = 29;
  static constexpr int32_t MainMenuWindow = 30;
  static constexpr int32_t BankWindow = 32;
  static constexpr int32_t DailyMissionSideQuestsWindow = 33;
  static constexpr int32_t PowerUpWindow = 34;
  static constexpr int32_t LevelUpWindow = 35;
  static constexpr int32_t LanguagesWindow = 36;
  static constexpr int32_t NewWeaponWindow = 37;
  static constexpr int32_t NewHeroWindow = 38;
  static constexpr int32_t AccountLevelUpWindow = 41;
  static constexpr int32_t DeconsctructWeaponPopup = 42;
  static constexpr int32_t InputDialogWindow = 43;
  static constexpr int32_t Boxes = 45;
  static constexpr int32_t OffersWidget = 47;
  static constexpr int32_t BoxContent = 48;
  static constexpr int32_t OpenBox = 49;
  static constexpr int32_t BoxRewards = 50;
  static constexpr int32_t AccountSelection = 51;
  static constexpr int32_t DeconstructEffect = 52;
  static constexpr int32_t BuildingUpgrade = 54;
  static constexpr int32_t Ships = 55;
  static constexpr int32_t OfferPopup = 56;
  static constexpr int32_t NewShip = 57;
  static constexpr int32_t CutsceneLetterboxWindow = 58;
  static constexpr int32_t Countdown = 59;
  static constexpr int32_t Tooltip = 60;
  static constexpr int32_t ControlHelp = 61;
  static constexpr int32_t Mining = 63;
  static constexpr int32_t IngameLocalizedAnimation = 64;
  static constexpr int32_t InputWihtPriceWindow = 65;
  static constexpr int32_t InputAlertWindow = 66;
  static constexpr int32_t WhereToFindItem = 67;
  static constexpr int32_t WhereToBecomeStronger = 68;
  static constexpr int32_t InputRename = 69;
  static constexpr int32_t Tower = 70;
  static constexpr int32_t TowerMissionStart = 71;
  static constexpr int32_t OfferWith6Items = 72;
  static constexpr int32_t SelectOffer = 73;
  static constexpr int32_t GenericOffer = 74;
  static constexpr int32_t GameOverPopup = 75;
  static constexpr int32_t HeroUpgradePopup = 76;
  static constexpr int32_t TutorialComplete = 77;
  static constexpr int32_t NewHeroGrade = 78;
  static constexpr int32_t OfferWith2Items = 79;
  static constexpr int32_t OpenBooster = 80;
  static constexpr int32_t RewardsPopup = 81;
  static constexpr int32_t TowerDailyRewardsPopup = 82;
  static constexpr int32_t IngameTowerWindow = 83;
  static constexpr int32_t AfterBattleTowerWindow = 84;
  static constexpr int32_t IngameTowerPopup = 85;
  static constexpr int32_t EquipmentItemPopup = 86;
  static constexpr int32_t EquipmentWindow = 87;
  static constexpr int32_t EquipmentCompare = 88;
  static constexpr int32_t EquipmentSelectionPopup = 89;
  static constexpr int32_t IngameAsyncPVPWindow = 90;
  static constexpr int32_t AsyncPvpEnemies = 91;
  static constexpr int32_t AsyncPvpShop = 92;
  static constexpr int32_t MainAsyncPvp = 93;
  static constexpr int32_t NewLeague = 94;
  static constexpr int32_t NewLeaderBoardPlace = 95;
  static constexpr int32_t EquipmentInfo = 96;
  static constexpr int32_t GlobalMapWindow = 97;
  static constexpr int32_t CraftHeroSelection = 98;
  static constexpr int32_t CraftOrderSelection = 99;
  static constexpr int32_t AsyncPvpRewards = 100;
  static constexpr int32_t BoxRewardedVideo = 101;
  static constexpr int32_t AfterBattleAsyncPvp = 102;
  static constexpr int32_t DialogWithPriceWindow = 103;
  static constexpr int32_t FightStart = 104;
  static constexpr int32_t DebugLoadingSpritesWindow = 105;
  static constexpr int32_t CurrencyExchange = 106;
  static constexpr int32_t MetaEvents = 107;
  static constexpr int32_t IngameSyncPveDamageWindow = 108;
  static constexpr int32_t NewItem = 109;
  static constexpr int32_t IngameSyncPvePopupWindow = 110;
  static constexpr int32_t IngameCoopCountdown = 111;
  static constexpr int32_t SyncPveMatchmakingSearchWindow = 112;
  static constexpr int32_t BankPopup = 113;
  static constexpr int32_t SyncPveBattleResult = 114;
  static constexpr int32_t DialogWithRewardAndPrice = 115;
  static constexpr int32_t AsyncPvpEnemyInfoPopup = 116;
  static constexpr int32_t IngameMapProgressWindow = 117;
  static constexpr int32_t BlockingTutorialSkipWindow = 118;
  static constexpr int32_t RateUsWindow = 119;
  static constexpr int32_t NewHeroSkin = 120;
  static constexpr int32_t IngameHalloweenPopupWindow = 121;
  static constexpr int32_t MaintenanceWindow = 122;
  static constexpr int32_t BuyBattlePass = 123;
  // 124 and 125 have no constant. A loop over the numbers 1 to 147 meets fifteen such holes, which
  // is why 147 as the highest id goes with 132 entries; walking the table avoids them.
  static constexpr int32_t AggregatorMissions = 126;
  static constexpr int32_t RewardProgressBarPopup = 127;
  static constexpr int32_t AggregatorScoreWindow = 128;
  static constexpr int32_t AggregatorMaxPowerPopup = 129;
  static constexpr int32_t AggregatorBattlePass = 130;
  static constexpr int32_t AggregatorLeaderBoard = 131;
  static constexpr int32_t AggregatorNewSeason = 132;
  static constexpr int32_t RuneItemPopup = 133;
  static constexpr int32_t SecondRunesWindow = 134;
  static constexpr int32_t RunesMergeWindow = 135;
  static constexpr int32_t PointerWindow = 136;
  static constexpr int32_t MailWindow = 137;
  static constexpr int32_t CutsceneSkipWindow = 138;
  static constexpr int32_t ItemContentWindow = 139;
  // Windows with related names do not form one range: this prefix covers 126 to 132 and then 140,
  // with other windows between. A test such as "from 126 to 140" would also take in RuneItemPopup
  // at 133 and MailWindow at 137, so name the ids one by one.
  static constexpr int32_t AggregatorReward = 140;
  static constexpr int32_t IngameCharacterWindow = 141;
  static constexpr int32_t IngameGoWidgetWindow = 142;
  static constexpr int32_t NeutralDialogWindow = 143;
  // An id of its own, not an alias of OfferWith6Items at 72; likewise 145 stands beside 79. Code
  // that handles only the earlier number does not match this one, so a rule meant for both has to
  // test both.
  static constexpr int32_t OfferWith6ItemsV2 = 144;
  static constexpr int32_t OfferWith2ItemsV2 = 145;
  static constexpr int32_t ReplacedRewardsWindow = 146;
  // The highest id, at index 131 of the table. Appending 148 would make 133 entries, so the array
  // size in the declaration and in the definition must grow with it.
  static constexpr int32_t MatchmakingIndicator = 147;

  // One table entry, an aggregate filled as name, then id. The array length is fixed: an
  // initialiser too many fails to compile, but one too few compiles and leaves a last entry with
  // an empty name and id 0, which also breaks the ascending order.
  struct Named {
    // A view, not a copy: the characters must outlive the table, as string literals do.
    std::string_view name;
    int32_t id;
  };
  // Every id with its name, ascending.
  static const std::array<Named, 132>& All();
  // The name of an id, empty for an unknown one.
  static std::string_view NameOf(int32_t id);
};

}  // namespace Client::UI
