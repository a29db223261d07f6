#pragma once

// The page providers of the cheat menu: each has Get(window), the root entry
// whose click builds the page and enters it. Meta-server cheats send typed
// command texts (Cheat) and log the outcome; the account, configuration,
// language and clear-all pages change the client's own settings; the
// windows page opens windows with sample data; the game event page switches
// timed events on the server.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/messages/BattleMessages.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/OfferModels.h"

namespace Devtools::Cheats {

class CheatPages {
 public:
  // The providers under their root rows (once).
  static void Register();
};

class ServerCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow);
  // Sends the command and logs "Meta cheat '{0}' succeeded" or "... failed";
  // without a meta connection, or with a command the model refuses (trimmed
  // length 1 to 64), nothing is sent and an error line says why. False then.
  static bool SendCheat(const std::string& cmd);
  static bool SendCheat(const std::string& cmd, std::function<void()> onSuccess, std::function<void()> onFail);
  static void ShowInputField(LobbyCheatsWindow& cheatWindow, const std::string& targetCheat);

  static void GiveAll();
  static void GiveAllCurrencies();
  static void GiveAllHeroes();
  static void GiveAllHeroesShards();
  static void GiveAllHeroesSkins();
  static void GiveAllEquipment();
  static void GiveAllSkins();
  static void GiveAllRunes();
  static void CompleteStoryMissions();

  static CheatList GetGiveItems(LobbyCheatsWindow& cheatWindow);
  static CheatList FakeShips(LobbyCheatsWindow& cheatWindow);
  static CheatList GetOfferCheats(LobbyCheatsWindow& cheatWindow);
  static CheatList PayKarmaMenu(LobbyCheatsWindow& cheatWindow);
  static CheatList GetSocialNetworks(LobbyCheatsWindow& cheatWindow);
  static CheatList GetBuildingsGradeup(LobbyCheatsWindow& cheatWindow);
  static CheatList PlayerStateMenu(LobbyCheatsWindow& cheatWindow);
  static CheatList PlayerGetStateMenu(LobbyCheatsWindow& cheatWindow);
  static CheatList PlayerSetStateMenu(LobbyCheatsWindow& cheatWindow);
  static CheatList GetDaily(LobbyCheatsWindow& cheatWindow);
  // "giveitem 48 " and the account's next-level cost.
  static std::string ExpCommand();

  // Completes every story mission of the mission data without playing it:
  // each started and reported won with three stars, one request at a time
  // behind the spinner; a mission that fails is tried again in the next
  // pass (at most maxTryCount passes after the first). Alive while its
  // replies are pending; nothing cancels it.
  class CompleteStoryMissionsModel : public std::enable_shared_from_this<CompleteStoryMissionsModel> {
   public:
    struct ActMission {
      std::string actUid;
      std::string missionUid;
    };
    static constexpr int32_t maxTryCount = 9;

    // The missions of every difficulty, chapter and mission in order;
    // tryCount 0.
    static std::shared_ptr<CompleteStoryMissionsModel> Create();
    void Start();
    void CompleteNextMission();
    void CompleteMission(const std::string& actUid, const std::string& missionUid,
                         const Shared::ArvMeta::Items::HeroItem* heroItem, Shared::ArvMeta::Items::ItemID buildingItemId);
    void OnMissionError(const std::string& actUid, const std::string& missionUid);

    int32_t tryCount = 0;
    // Taken from the end.
    std::vector<ActMission> missions;
    std::vector<ActMission> secondTry;

   private:
    CompleteStoryMissionsModel() = default;
    void Finish(const std::string& text);
  };

  // Completes the player's daily mission chains one mission after another,
  // each started and reported won with three stars; ends at the first
  // failure, or when no chain is left, with an alert.
  class CompleteDailyMissionsModel : public std::enable_shared_from_this<CompleteDailyMissionsModel> {
   public:
    static std::shared_ptr<CompleteDailyMissionsModel> Create();
    void Start() { CompleteNextMission(); }
    void CompleteNextMission();
    // False when no chain qualifies.
    bool TryCompleteNextMission();
    // The first chain not collected, with a next mission and a qualifying
    // hero; null when none.
    static const Shared::ArvMeta::DailyMissions::DailyMissionsChainClient* GetValidChain(
        const Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient& dailyMissionBuilding,
        const Shared::ArvMeta::Items::HeroItem*& hero);
    // The first owned hero meeting the chain's hero requirements.
    static const Shared::ArvMeta::Items::HeroItem* GetFirstValidHero(
        const Shared::ArvMeta::DailyMissions::DailyMissionsChainClient& chain);
    static void ShowAlert(const std::string& text);

   private:
    CompleteDailyMissionsModel() = default;
  };
  // "Complete Daily Missions": the routine's first step, the menu's body hidden.
  static void CompleteDailyMissions(LobbyCheatsWindow& cheatWindow);

  // The ad entries: the advertising identifier (this platform has none to
  // give) and a rewarded video by typed placement and ids.
  static void PrintAdId();
  static void ShowVideoAd(LobbyCheatsWindow& cheatWindow);
  // What a "Video Ad" submit does; false (an error line, nothing shown) for
  // an empty text or ids that are not numbers.
  static bool SubmitVideoAd(const std::string& text);
  // The preference key of saved player state slot 1 to 3.
  static std::string PlayerStateKey(int32_t slot);
};

class GameEventsCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetMainList(LobbyCheatsWindow& cheatWindow);
  static CheatList GetEnableList(LobbyCheatsWindow& cheatWindow);
  static CheatList GetDisableList(LobbyCheatsWindow& cheatWindow);
  static CheatList GetDisableByDescList(LobbyCheatsWindow& cheatWindow);
  static CheatList GetHardDisableList(LobbyCheatsWindow& cheatWindow);
};

class AuthCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow);
};

class ProjectConfigCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow);
  // The configuration as JSON with its secrets masked.
  static std::string PrintConfig();
};

class LangsCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow);
};

class ClearAllCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow);
  static void ClearAll();
  static void ReturnBack(LobbyCheatsWindow& cheatWindow);
};

class AccountCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow);
  static void TryClearAuthData();
  static void ClearAuthData();
  static inline std::string httpReferrer;
};

class InventoryListCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow);
  static std::string GetAccountLevelText();
};

class AllItemsListCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatElement GetWithFilter(LobbyCheatsWindow& cheatWindow, uint8_t itemDescType, const std::string& filterName);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow, std::optional<uint8_t> itemDescType);
  static CheatList GetItemElements(Shared::ArvMeta::Items::ItemID itemId);
  static void ShowItemInfoPopup(Shared::ArvMeta::Items::ItemID itemId);
};

class BuildingListCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow);
};

class BuildingCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow, const Shared::ArvMeta::Items::BuildingItem& buildingItem);
  static std::string GetTitle(const Shared::ArvMeta::Items::BuildingItem& buildingItem);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow, Shared::ArvMeta::Items::ItemID buildingItemId);
  // Leaves the shown page and enters the building's rebuilt page, if the
  // building is still there.
  static void RefreshMenu(LobbyCheatsWindow& cheatWindow, Shared::ArvMeta::Items::ItemID buildingItemId);
  static void SendCheat(LobbyCheatsWindow& cheatWindow, Shared::ArvMeta::Items::ItemID buildingItemId,
                        const std::string& cmd);
};

// The "Windows" page: each entry opens one window with sample data read from
// the player's items and the descriptions when clicked. An entry whose
// window is not in the catalogue, or whose sample data the player lacks,
// logs why and opens nothing (false).
class ClientCheats {
 public:
  static CheatElement Get(LobbyCheatsWindow& cheatWindow);
  static CheatList GetElements(LobbyCheatsWindow& cheatWindow);
  static void HideCheats();
  static bool ShowMailWindow();
  static bool AggregatorNewSeason();
  static bool ShowAggregatorScoreWindow();
  static bool ShowSecondRunesWindows();
  static bool ShowRunesMergeSuccess();
  static bool ShowRunesMergeFail();
  static bool ShowBoxRewardedVideo();
  static bool ShowNewLeagueUp();
  static bool ShowNewLeagueStay();
  static bool ShowNewLeagueDown();
  static bool ShowNewLeaderBoardPlace();
  static bool ShowNewLeaderBoardPlaceWithoutPromotion();
  static bool ShowRewards();
  static bool ShowNewHeroGrade();
  static bool ShowWhereToFindItem();
  static bool ShowNewHero();
  static bool ShowNewHeroSkin();
  static bool ShowNewWeapon();
  static bool ShowNewShip();
  static bool ShowFight();
  static bool ShowDeconstructEffectWindow();
  static bool ShowAccountSelectionWindow();
  static bool ShowAccountLevelUpWindow();
  static bool ShowOpenContainerWindow();
  static bool ShowGenericOffer();
  static bool ShowSelectOffer();
  static bool ShowOfferWith2Items();
  static bool ShowOfferWith6Items();
  static bool ShowOfferWith2ItemsV2();
  static bool ShowOfferWith6ItemsV2();
  static bool ShowAfterBattleWindow(Shared::Battle::Common::PlayerResultType result);
  static bool ShowInputOneWindow();
  static bool ShowInputTwoWindow();
  static bool ShowInputPriceWindow();
  static bool ShowCountdownWindow();
  static bool ShowCountdownAfterPauseWindow();
  static bool ShowHelpControlWindow();
  static bool ShowNewWaveWindow();
  static bool ShowTutorComplete();
  static bool ShowAlertWindow();
  static bool ShowDialogWindow();
  static bool ShowRewardsPopup();
  static bool ShowRewardsPopupWithAds();
  static bool ShowRewardsPopupWithButton();
  static bool ShowEquipment();
  static bool ShowGlobalMap();
  static bool ShowDebugLoadingSpritesWindow();
  static bool ShowMatchmaking();
  // The first five skin description ids, walking the hero descriptions in
  // their order and each one's skins in theirs.
  static std::vector<int16_t> SampleSkinIds();
  // The first three inventory items as (item id, count), the first in the
  // last slot; slots without an item hold id 0 and count 0.
  static std::vector<Shared::ArvMeta::ItemIdWithCount> ThreeSlotSample();
  // The sample offer of a template (0 to 5), expiring 180 s after `now`.
  static std::unique_ptr<Shared::Meta::Common::Offers::OfferClientItem> MakeSampleOffer(int32_t templateId,
                                                                              int32_t nowUnixSeconds);

 private:
  static bool SampleOffer(int32_t templateId);
};

}  // namespace Devtools::Cheats
