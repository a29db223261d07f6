/*
 * Builds the pages that open game windows with sample data and switch timed game events by
 * command, and registers the menu's root rows. A click on a window entry stores its name and hide
 * mode in the shared state behind Current(), runs the entry's action and resets that state. The
 * action gathers its sample data, passes Ready, which checks the catalogue and may hide the menu,
 * and then opens and fills the window. The order matters: a refusal for lack of data comes before
 * Ready, so the menu is still visible when the log line explains it. The event pages open no
 * sample windows; they join a command word, an id and the typed text and hand the result to
 * ServerCheats::SendCheat.
 */
#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/OffersExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/battle/AfterBattleWindows.h"
#include "client/ui/battle/SmallBattleWindows.h"
#include "client/ui/events/ArenaWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LobbyWindows.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/HeroAnnouncements.h"
#include "client/ui/heroes/ItemAnnouncements.h"
#include "client/ui/heroes/RuneScreens.h"
#include "client/ui/heroes/WhereToFindWindows.h"
#include "client/ui/rewards/RewardWindows.h"
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/OfferWindows.h"
#include "devtools/cheats/CheatPages.h"
#include "core/time/DateTime.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Prices.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/OfferModels.h"
#include "meta/models/RuneModels.h"

namespace Devtools::Cheats {

namespace {

using Client::UI::ArvBaseWindow;
using Client::UI::ArvWindowManager;
using Client::UI::BasePopupWindow;
using Client::UI::HelperExtension;
using Client::UI::WindowList;
using Shared::ArvMeta::ItemIdWithCount;
using Shared::Battle::Common::PlayerResultType;
namespace Yal = Shared::CommonData::Yal;

// When the cheat menu's body disappears relative to the sample. Before is carried out by Ready,
// just ahead of the opening; After is carried out by the click handler in GetElements, and only
// when the action returned true; No leaves the menu as it is.
enum class Hide { No, Before, After };

constexpr const char* SOME_TITLE = "Some title";
constexpr const char* SOME_LABEL = "Some label. Some label. Some label. Some label. Some label.";
constexpr const char* SOME_TEXT = "Some text some text some text some text some text some text some text";
constexpr const char* LONG_TEXT = "Some very very very loooong text. And another text.";
constexpr const char* INPUT_TEXT = "Some inputted text here";
// SOFT, HARD and DUST are description ids, not item ids. FirstCurrency turns the first two into
// the player's own items, whose ItemId differs from player data to description data; DUST is
// looked up directly in the item descriptions.
constexpr int16_t SOFT = 13;
constexpr int16_t HARD = 51;
constexpr int16_t DUST = 57;
// Upper bound on how many heroes, weapons or skins one click announces; fewer are shown when fewer
// exist.
constexpr int32_t ANNOUNCED = 5;

// The entry being run: its name for the log lines and whether the cheat
// window hides before the sample opens.
struct Running {
  // An empty name is the resting state, so an action called from outside the page logs its refusal
  // with '' as the entry name.
  const char* name = "";
  Hide hide = Hide::No;
};

// The one Running record of the process, shared by the click handler, Nothing, Ready and
// ShowAfterBattleWindow. It holds a single entry at a time and has no locking, so the entries must
// run one after another on the same thread.
Running& Current() {
  static Running running;
  return running;
}

// Fetched anew on each call, since the core loop data may not exist yet. Callers have to handle
// null, which stands both for no core loop data and for no inventory in it.
ArvMeta::PlayerInventory* Inventory() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

const Yal::ItemsDescriptions* Database() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

// Logs why the entry opens nothing; false.
bool Nothing(const std::string& why) {
  Shared::Log::e("Windows: '{0}' opens nothing: {1}", Current().name, why);
  return false;
}

// The window manager when window `id` is in the catalogue, after hiding the
// cheat window when the entry hides first; null (logged) otherwise.
ArvWindowManager* Ready(int32_t id) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // The catalogue check comes before the hiding, so an entry whose window is unknown leaves the
  // menu on screen.
  if (m == nullptr || m->settings().Find(id) == nullptr) {
    Nothing("window " + std::to_string(id) + " is not in the catalogue");
    return nullptr;
  }
  // This runs on each call to Ready, not once per click. An entry that opens five windows in a
  // loop therefore hides the menu body again before each of them.
  if (Current().hide == Hide::Before) ClientCheats::HideCheats();
  return m;
}

// For windows that need no sample data. A missing catalogue entry is logged by Ready, whereas a
// null from the manager's own Open just gives false without a log line.
bool Open(int32_t id) {
  ArvWindowManager* m = Ready(id);
  return m != nullptr && m->Open(id) != nullptr;
}

bool OpenExclusive(int32_t id) {
  ArvWindowManager* m = Ready(id);
  return m != nullptr && m->OpenExclusive<ArvBaseWindow>(id) != nullptr;
}

// Window `id` of type W taken from the pool (not shown yet); null (logged)
// when the catalogue lacks it or gives another kind.
template <class W>
W* Prepare(int32_t id) {
  // Pairs with Show: the caller takes the window here, calls its Init and only then passes it to
  // Show, so the content is set before the window is processed for opening. Opened is the
  // counterpart for windows that are filled after they open.
  ArvWindowManager* m = Ready(id);
  if (m == nullptr) return nullptr;
  W* w = m->Get<W>(id);
  if (w == nullptr) Nothing("window " + std::to_string(id) + " is of another kind");
  return w;
}

// Opens the window at once and returns it typed, so the caller's Init runs on a window that is
// already open. With exclusive set it goes through OpenExclusive instead of Open. Callers must
// test for null before Init; the reason has been logged by then.
template <class W>
W* Opened(int32_t id, bool exclusive) {
  ArvWindowManager* m = Ready(id);
  if (m == nullptr) return nullptr;
  W* w = exclusive ? m->OpenExclusive<W>(id) : m->Open<W>(id);
  if (w == nullptr) Nothing("window " + std::to_string(id) + " is of another kind");
  return w;
}

// Second half of the Prepare path. It accepts null and returns false without logging, because
// Prepare has already logged why there is no window.
bool Show(ArvBaseWindow* w) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (w == nullptr || m == nullptr) return false;
  m->ProcessOpen(w);
  return true;
}

// Whether the window interface put window `id` on screen; logged when not.
bool Shown(int32_t id) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m != nullptr && m->IsOpened(id)) return true;
  return Nothing("the window interface opened no window " + std::to_string(id));
}

// The player's first item of a currency description, or null.
const ArvMeta::Inventory::CurrencyItem* FirstCurrency(int16_t descId) {
  // A linear search, because the map is not looked up by description id: the loop compares the
  // DescId of each item. If several items share the description, the first in map order wins.
  ArvMeta::PlayerInventory* inventory = Inventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& [id, c] : inventory->Currencies) {
    if (c != nullptr && c->DescId == descId) return c;
  }
  return nullptr;
}

// The soft and hard currency items as rewards of the given counts; false
// (logged) when the player has either missing.
bool Currencies(int32_t soft, int32_t hard, std::vector<ItemIdWithCount>& out) {
  // Both items are looked up before anything is appended, so on failure `out` is unchanged. On
  // success it grows by two, soft first: Currencies(123, 345, out) adds the soft item with 123 and
  // the hard item with 345. The counts are sample values and have nothing to do with what the
  // player owns.
  const auto* s = FirstCurrency(SOFT);
  const auto* h = FirstCurrency(HARD);
  if (s == nullptr || h == nullptr) return Nothing("the player has no soft or no hard currency item");
  out.emplace_back(s->ItemId, soft);
  out.emplace_back(h->ItemId, hard);
  return true;
}

// Collects up to `most` non-null items in map order. Null entries are skipped without using up the
// limit: with entries A, null, B, C and a limit of 2 the result is A, B. T is named by the caller
// and Map is deduced. The pointers still belong to the map's owner.
template <class T, class Map>
std::vector<const T*> FirstOf(const Map& map, size_t most) {
  std::vector<const T*> out;
  for (const auto& [id, item] : map) {
    if (out.size() >= most) break;
    if (item != nullptr) out.push_back(item);
  }
  return out;
}

// One drop item per inventory item, in the inventory's order.
std::vector<std::unique_ptr<Yal::DropItem>> InventoryDrops() {
  // The returned vector owns the drop items, and Views only borrows them. A caller therefore keeps
  // this vector in a named local for as long as the borrowed pointers are in use. Without an
  // inventory the result is empty, which the rewards popup entries pass on as an empty list.
  std::vector<std::unique_ptr<Yal::DropItem>> drops;
  ArvMeta::PlayerInventory* inventory = Inventory();
  if (inventory == nullptr) return drops;
  for (const auto& [id, item] : inventory->Items) {
    if (item == nullptr) continue;
    drops.push_back(std::make_unique<Yal::DropItem>(item->DescId, inventory->GetItemsCount(item->DescId, 0)));
  }
  return drops;
}

// Keeps the order and transfers no ownership; the pointers dangle once `drops` is destroyed.
std::vector<const Yal::DropItem*> Views(const std::vector<std::unique_ptr<Yal::DropItem>>& drops) {
  std::vector<const Yal::DropItem*> out;
  for (const auto& d : drops) out.push_back(d.get());
  return out;
}

// The first four runes for the merge samples, each missing one repeated
// from the one before.
bool RuneSample(std::vector<const ArvMeta::Inventory::RuneClientItem*>& runes) {
  ArvMeta::PlayerInventory* inventory = Inventory();
  if (inventory == nullptr) return Nothing("no inventory");
  runes = FirstOf<ArvMeta::Inventory::RuneClientItem>(inventory->Runes, 4);
  // The refusal here is what makes the padding possible, since back() needs at least one element.
  // With runes A and B the sample becomes A, B, B, B, and with A alone it is A four times, so the
  // callers can index 0 to 3 without further checks.
  if (runes.empty()) return Nothing("the player has no rune");
  while (runes.size() < 4) runes.push_back(runes.back());
  return true;
}

// The leagues of the arena building's description: the first and second.
bool Leagues(int32_t& league0, int32_t& league1) {
  ArvMeta::PlayerInventory* inventory = Inventory();
  const auto* arena = inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
  const auto* d = arena != nullptr ? arena->asyncPvpItemDescription : nullptr;
  // Each step of the chain is tested before the next is read: the description, its league list,
  // two entries and then both pointers. The outputs are written only after all of that holds, so a
  // false return leaves the caller's values alone.
  if (d == nullptr || d->Leagues == nullptr || d->Leagues->size() < 2 || (*d->Leagues)[0] == nullptr ||
      (*d->Leagues)[1] == nullptr) {
    return Nothing("no arena building with two leagues");
  }
  league0 = (*d->Leagues)[0]->LeagueId;
  league1 = (*d->Leagues)[1]->LeagueId;
  return true;
}

// The arguments are positions in the two-element array, not league ids, so only 0 and 1 are valid.
// League(0, 1) passes the first league as old and the second as new; (1, 0) swaps them, and (0, 0)
// passes the same league twice.
bool League(int32_t oldIndex, int32_t newIndex) {
  int32_t leagues[2] = {0, 0};
  if (!Leagues(leagues[0], leagues[1])) return false;
  auto* w = Prepare<Client::UI::NewLeagueWindow>(WindowList::NewLeague);
  if (w == nullptr) return false;
  w->Init(leagues[oldIndex], leagues[newIndex], -1);
  return Show(w);
}

bool LeaderBoardPlace(int32_t points) {
  auto* w = Prepare<Client::UI::NewLeaderBoardPlaceWindow>(WindowList::NewLeaderBoardPlace);
  if (w == nullptr) return false;
  ArvMeta::PlayerInventory* inventory = Inventory();
  // A player without an inventory or leaderboard does not stop this entry: Init then receives null
  // for the board together with the points.
  w->Init(inventory != nullptr ? inventory->AsyncPvpLeaderBoard.get() : nullptr, points);
  return Show(w);
}

// Picks one of three ShowInputDialog overloads. Without `cancel` there is just an OK button and
// `price` is ignored, so the price form needs both flags true. The callbacks only log, so
// submitting a sample has no effect on the account.
void InputDialog(bool cancel, bool price) {
  auto submit = [](const std::string& text) { Shared::Log::d("submit: [{0}]", text); };
  const std::string ok = HelperExtension::Localize("button/ok");
  if (!cancel) {
    BasePopupWindow::ShowInputDialog(SOME_TITLE, SOME_TEXT, ok, INPUT_TEXT, submit, 0);
    return;
  }
  const std::string close = HelperExtension::Localize("button/close");
  auto onCancel = [] { Shared::Log::d("cancel"); };
  if (!price) {
    BasePopupWindow::ShowInputDialog(SOME_TITLE, SOME_TEXT, ok, close, INPUT_TEXT, submit, onCancel, 0);
    return;
  }
  // The price is calculated by the same calculator type the game data provides, from the fixed
  // sample argument 1234, rather than written in as a finished number.
  BasePopupWindow::ShowInputDialog(SOME_TITLE, SOME_TEXT, ok, close, Yal::ForceCompletePriceCalculator::Calculate(1234),
                                   INPUT_TEXT, submit, onCancel, 0);
}

// The action is a plain function pointer, so a row can hold a static method or a lambda without
// captures, as the two battle result rows do. The name must be a string that lives as long as the
// program, since rows and Running copy only the pointer.
struct WindowRow {
  const char* name;
  Hide hide;
  bool (*action)();
};

// The page, in its order.
const std::vector<WindowRow>& Rows() {
  // Built on first use and then constant. To add an entry, add a row: position sets its place on
  // the page, and the hide mode is applied by Ready and the click handler, so the action itself
  // need not deal with the menu.
  static const std::vector<WindowRow> rows = {
      {"Show Mail Window", Hide::No, &ClientCheats::ShowMailWindow},
      {"Show AggregatorNewSeason", Hide::No, &ClientCheats::AggregatorNewSeason},
      {"Show AggregatorScoreWindow", Hide::After, &ClientCheats::ShowAggregatorScoreWindow},
      {"Show Second Runes Wndws", Hide::No, &ClientCheats::ShowSecondRunesWindows},
      {"Show Runes Merge +", Hide::No, &ClientCheats::ShowRunesMergeSuccess},
      {"Show Runes Merge --", Hide::No, &ClientCheats::ShowRunesMergeFail},
      {"Show Box Rewarded Video", Hide::No, &ClientCheats::ShowBoxRewardedVideo},
      {"Show New League Up", Hide::No, &ClientCheats::ShowNewLeagueUp},
      {"Show New League Stay", Hide::No, &ClientCheats::ShowNewLeagueStay},
      {"Show New League Down", Hide::No, &ClientCheats::ShowNewLeagueDown},
      {"Show NewLeaderBoardPlace", Hide::Before, &ClientCheats::ShowNewLeaderBoardPlace},
      {"Show NewLeaderBoardPlace w/ Promo", Hide::Before, &ClientCheats::ShowNewLeaderBoardPlaceWithoutPromotion},
      {"Show Rewards Window", Hide::Before, &ClientCheats::ShowRewards},
      {"Show NewHero Grade", Hide::Before, &ClientCheats::ShowNewHeroGrade},
      {"Show Where To Find", Hide::Before, &ClientCheats::ShowWhereToFindItem},
      {"Show New Hero Window", Hide::Before, &ClientCheats::ShowNewHero},
      {"Show New Hero Skin Window", Hide::Before, &ClientCheats::ShowNewHeroSkin},
      {"Show New Weapon Window", Hide::Before, &ClientCheats::ShowNewWeapon},
      {"Show New Ship Window", Hide::Before, &ClientCheats::ShowNewShip},
      {"Show Fight", Hide::Before, &ClientCheats::ShowFight},
      {"Show Deconstruct Effect Window", Hide::No, &ClientCheats::ShowDeconstructEffectWindow},
      {"Show Account Selection Window", Hide::No, &ClientCheats::ShowAccountSelectionWindow},
      {"Show Account LevelUp Window", Hide::Before, &ClientCheats::ShowAccountLevelUpWindow},
      {"Show OpenContainer Window", Hide::Before, &ClientCheats::ShowOpenContainerWindow},
      {"Show GenericOffer Window", Hide::Before, &ClientCheats::ShowGenericOffer},
      {"Show SelectOffer Window", Hide::Before, &ClientCheats::ShowSelectOffer},
      {"Show OfferWith 2 Items Window", Hide::Before, &ClientCheats::ShowOfferWith2Items},
      {"Show OfferWith 6 Items Window", Hide::Before, &ClientCheats::ShowOfferWith6Items},
      {"Show OfferWith 2 Items Window v2", Hide::Before, &ClientCheats::ShowOfferWith2ItemsV2},
      {"Show OfferWith 6 Items Window v2", Hide::Before, &ClientCheats::ShowOfferWith6ItemsV2},
      {"Show Win Window", Hide::Before, [] { return ClientCheats::ShowAfterBattleWindow(PlayerResultType::Win); }},
      {"Show Defeat Window", Hide::Before,
       [] { return ClientCheats::ShowAfterBattleWindow(PlayerResultType::DefeatHeroDeath); }},
      {"Show Input 1 Window", Hide::Before, &ClientCheats::ShowInputOneWindow},
      {"Show Input 2 Window", Hide::Before, &ClientCheats::ShowInputTwoWindow},
      {"Show Input WithPrice Window", Hide::Before, &ClientCheats::ShowInputPriceWindow},
      {"Show Countdown Window", Hide::Before, &ClientCheats::ShowCountdownWindow},
      {"Show Countdown After Pause", Hide::Before, &ClientCheats::ShowCountdownAfterPauseWindow},
      {"Show HelpControl Window", Hide::Before, &ClientCheats::ShowHelpControlWindow},
      {"Show NewWave Window", Hide::Before, &ClientCheats::ShowNewWaveWindow},
      {"Show TutorComplete Window", Hide::Before, &ClientCheats::ShowTutorComplete},
      {"Show Alert Window", Hide::No, &ClientCheats::ShowAlertWindow},
      {"Show Dialog Window", Hide::No, &ClientCheats::ShowDialogWindow},
      {"Show Rewards Popup", Hide::No, &ClientCheats::ShowRewardsPopup},
      {"Show Rewards Popup With Ads", Hide::No, &ClientCheats::ShowRewardsPopupWithAds},
      {"Show Rewards Popup With Button", Hide::No, &ClientCheats::ShowRewardsPopupWithButton},
      {"Show Equipment Window", Hide::No, &ClientCheats::ShowEquipment},
      {"Show Global Map Window", Hide::No, &ClientCheats::ShowGlobalMap},
      {"Show Debug Loading Sprites Window", Hide::No, &ClientCheats::ShowDebugLoadingSpritesWindow},
      {"Show Matchmaking", Hide::No, &ClientCheats::ShowMatchmaking},
  };
  return rows;
}

}  // namespace

// The cheat window is not closed. It is brought up through OpenExclusive and only its body is made
// invisible, so the window object that the page entries refer to stays in place. Without a window
// manager, or if the manager returns null, nothing happens.
void ClientCheats::HideCheats() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  if (auto* w = m->OpenExclusive<LobbyCheatsWindow>(WindowList::LobbyCheatsWindow)) w->SetBodyVisible(false);
}

CheatElement ClientCheats::Get(LobbyCheatsWindow& cheatWindow) {
  // The page is built at click time, not when the root entry is made. The lambda holds the window
  // by reference, so the window has to outlive the entry.
  return CheatElement("Windows", [&cheatWindow] { cheatWindow.PushNewCheats(GetElements(cheatWindow), "Windows"); });
}

CheatList ClientCheats::GetElements(LobbyCheatsWindow&) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  for (const WindowRow& row : Rows()) {
    // The handler captures its own copy of the row, so it does not depend on the loop variable.
    // Copying is cheap: two pointers and an enum.
    const WindowRow r = row;
    list->push_back(CheatElement([name = std::string(r.name)] { return name; }, [r] {
      // Set before the action because Nothing reads the name and Ready reads the hide mode while
      // it runs. It is reset straight afterwards so that a later direct call does not inherit this
      // entry's name or hide the menu.
      Current() = Running{r.name, r.hide};
      const bool opened = r.action();
      Current() = Running{};
      // Uses the captured row, because Current() has already been reset. A refused entry returns
      // false and so keeps the menu visible for the next try.
      if (opened && r.hide == Hide::After) HideCheats();
    }));
  }
  return list;
}

// ---- the entries

bool ClientCheats::ShowMailWindow() { return Open(WindowList::MailWindow); }

bool ClientCheats::AggregatorNewSeason() {
  // The hook opens the window by itself, so Ready is called only for its catalogue check and its
  // hiding, and the manager it returns is dropped. Shown then finds out whether the hook had any
  // effect.
  if (Ready(WindowList::AggregatorNewSeason) == nullptr) return false;
  Client::Hooks::EventWindows().OpenAggregatorNewSeason(123);
  return Shown(WindowList::AggregatorNewSeason);
}

bool ClientCheats::ShowAggregatorScoreWindow() {
  if (Ready(WindowList::AggregatorScoreWindow) == nullptr) return false;
  Client::Hooks::EventWindows().OpenAggregatorScore("Test title", "test label", 1488, 2);
  return Shown(WindowList::AggregatorScoreWindow);
}

bool ClientCheats::ShowSecondRunesWindows() { return Open(WindowList::SecondRunesWindow); }

bool ClientCheats::ShowRunesMergeSuccess() {
  std::vector<const ArvMeta::Inventory::RuneClientItem*> runes;
  if (!RuneSample(runes)) return false;
  auto* w = Opened<Client::UI::RunesMergeWindow>(WindowList::RunesMergeWindow, false);
  if (w == nullptr) return false;
  // The success form uses three of the four sample runes, by reference; the fail form below takes
  // the first two by reference and the other two by pointer.
  w->InitAsSuccess(*runes[0], *runes[1], *runes[2]);
  return true;
}

bool ClientCheats::ShowRunesMergeFail() {
  std::vector<const ArvMeta::Inventory::RuneClientItem*> runes;
  if (!RuneSample(runes)) return false;
  auto* w = Opened<Client::UI::RunesMergeWindow>(WindowList::RunesMergeWindow, false);
  if (w == nullptr) return false;
  w->InitAsFail(*runes[0], *runes[1], runes[2], runes[3]);
  return true;
}

bool ClientCheats::ShowBoxRewardedVideo() {
  ArvMeta::PlayerInventory* inventory = Inventory();
  // The container is checked before Prepare, which makes the dereference in Init valid and avoids
  // taking a window from the pool that would not be shown.
  if (inventory == nullptr || inventory->RewardedVideoSteppedContainerItem == nullptr) {
    return Nothing("the player has no rewarded-video container");
  }
  auto* w = Prepare<Client::UI::BoxRewardedVideoWindow>(WindowList::BoxRewardedVideo);
  if (w == nullptr) return false;
  w->Init(*inventory->RewardedVideoSteppedContainerItem);
  return Show(w);
}

bool ClientCheats::ShowNewLeagueUp() { return League(0, 1); }
bool ClientCheats::ShowNewLeagueStay() { return League(0, 0); }
bool ClientCheats::ShowNewLeagueDown() { return League(1, 0); }
bool ClientCheats::ShowNewLeaderBoardPlace() { return LeaderBoardPlace(333); }
bool ClientCheats::ShowNewLeaderBoardPlaceWithoutPromotion() { return LeaderBoardPlace(0); }

bool ClientCheats::ShowRewards() {
  ArvMeta::PlayerInventory* inventory = Inventory();
  std::vector<ItemIdWithCount> rewards;
  // This call also covers a missing inventory: it returns false when there is none, so the reads
  // of inventory->Heroes and inventory->Weapons below cannot meet null.
  if (!Currencies(123, 345, rewards)) return false;
  const auto heroes = FirstOf<ArvMeta::Inventory::HeroItem>(inventory->Heroes, 1);
  const auto weapons = FirstOf<ArvMeta::Inventory::WeaponItem>(inventory->Weapons, 1);
  if (heroes.empty() || weapons.empty()) return Nothing("the player has no hero or no weapon");
  // Rewards carry the ItemId of an item the player owns, not a description id, which is why the
  // entry needs at least one hero and one weapon. The finished list has four rewards in fixed
  // order: soft, hard, hero, weapon.
  rewards.emplace_back(heroes[0]->ItemId, 1);
  rewards.emplace_back(weapons[0]->ItemId, 1);
  auto* w = Opened<Client::UI::RewardsWindow>(WindowList::RewardsWindow, false);
  if (w == nullptr) return false;
  w->Init(rewards, nullptr);
  return true;
}

bool ClientCheats::ShowNewHeroGrade() {
  ArvMeta::PlayerInventory* inventory = Inventory();
  const auto heroes = inventory != nullptr ? FirstOf<ArvMeta::Inventory::HeroItem>(inventory->Heroes, ANNOUNCED)
                                           : std::vector<const ArvMeta::Inventory::HeroItem*>{};
  if (heroes.empty()) return Nothing("the player has no hero");
  // One opening per hero, each followed by its own Init. If an opening fails part way, the entry
  // returns false although the earlier windows have been opened and filled.
  for (const auto* hero : heroes) {
    auto* w = Opened<Client::UI::NewHeroGradeWindow>(WindowList::NewHeroGrade, true);
    if (w == nullptr) return false;
    w->Init(*hero);
  }
  return true;
}

bool ClientCheats::ShowWhereToFindItem() {
  const Yal::ItemsDescriptions* db = Database();
  const Shared::CommonData::ItemBaseDescription* const* dust = db != nullptr ? db->Items.TryGet(DUST) : nullptr;
  auto* w = Opened<Client::UI::WhereToFindItemWindow>(WindowList::WhereToFindItem, false);
  if (w == nullptr) return false;
  // The description is optional here: without it the window still opens, Init is skipped and the
  // entry counts as opened. TryGet yields a pointer to the stored pointer, hence the two null
  // tests and the double dereference.
  if (dust != nullptr && *dust != nullptr) w->Init(**dust);
  return true;
}

bool ClientCheats::ShowNewHero() {
  ArvMeta::PlayerInventory* inventory = Inventory();
  const auto heroes = inventory != nullptr ? FirstOf<ArvMeta::Inventory::HeroItem>(inventory->Heroes, ANNOUNCED)
                                           : std::vector<const ArvMeta::Inventory::HeroItem*>{};
  if (heroes.empty()) return Nothing("the player has no hero");
  for (const auto* hero : heroes) {
    auto* w = Opened<Client::UI::NewHeroWindow>(WindowList::NewHeroWindow, true);
    if (w == nullptr) return false;
    w->Init(*hero);
  }
  return true;
}

std::vector<int16_t> ClientCheats::SampleSkinIds() {
  std::vector<int16_t> ids;
  const Yal::ItemsDescriptions* db = Database();
  if (db == nullptr) return ids;
  for (const auto& [id, hero] : db->Heroes) {
    if (hero == nullptr) continue;
    for (int16_t skin : hero->HeroesSkinsDescIds) {
      // Tested before each push, so the limit holds in the middle of a hero as well. With three
      // skins on the first hero and four on the second, the result is all three of the first and
      // two of the second. Ids are not compared, so a skin listed by two heroes would appear
      // twice.
      if (ids.size() >= static_cast<size_t>(ANNOUNCED)) return ids;
      ids.push_back(skin);
    }
  }
  return ids;
}

bool ClientCheats::ShowNewHeroSkin() {
  const std::vector<int16_t> skins = SampleSkinIds();
  if (skins.empty()) return Nothing("the game has no hero skin");
  for (int16_t skin : skins) {
    auto* w = Opened<Client::UI::NewHeroSkinWindow>(WindowList::NewHeroSkin, true);
    if (w == nullptr) return false;
    w->Init(skin);
  }
  return true;
}

bool ClientCheats::ShowNewWeapon() {
  ArvMeta::PlayerInventory* inventory = Inventory();
  const auto weapons = inventory != nullptr ? FirstOf<ArvMeta::Inventory::WeaponItem>(inventory->Weapons, ANNOUNCED)
                                            : std::vector<const ArvMeta::Inventory::WeaponItem*>{};
  if (weapons.empty()) return Nothing("the player has no weapon");
  for (const auto* weapon : weapons) {
    auto* w = Opened<Client::UI::NewWeaponWindow>(WindowList::NewWeaponWindow, true);
    if (w == nullptr) return false;
    w->Init(*weapon);
  }
  return true;
}

bool ClientCheats::ShowNewShip() {
  const Yal::ItemsDescriptions* db = Database();
  const Yal::ShipItemDescription* ship = nullptr;
  if (db != nullptr) {
    // Takes the first description that is not null in map order. As with the dust sample, finding
    // none only skips Init and does not prevent the opening.
    for (const auto& [id, d] : db->Ships) {
      if (d != nullptr) {
        ship = d;
        break;
      }
    }
  }
  auto* w = Opened<Client::UI::NewShipWindow>(WindowList::NewShip, true);
  if (w == nullptr) return false;
  if (ship != nullptr) w->Init(*ship);
  return true;
}

bool ClientCheats::ShowFight() { return Open(WindowList::FightStart); }

bool ClientCheats::ShowDeconstructEffectWindow() { return OpenExclusive(WindowList::DeconstructEffect); }

bool ClientCheats::ShowAccountSelectionWindow() {
  ArvMeta::PlayerInventory* inventory = Inventory();
  const auto* account = inventory != nullptr ? inventory->AccountClientItem : nullptr;
  if (account == nullptr) return Nothing("the player has no account item");
  if (Ready(WindowList::AccountSelection) == nullptr) return false;
  const int32_t level = account->Level();
  const int32_t hard = inventory->GetItemsCount(HARD, 0);
  // The second account is invented by negating the first, so the two sides are easy to tell apart:
  // a player "Ann" at level 12 with 50 hard currency is set against "-Ann", -12 and -50. Both
  // choices only write a log line, so picking one switches nothing.
  return Client::UI::AccountSelectionWindow::Show(
             account->Name, level, hard, "-" + account->Name, -level, -hard,
             [] { Shared::Log::d("current player"); }, [] { Shared::Log::d("another player"); }) != nullptr;
}

bool ClientCheats::ShowAccountLevelUpWindow() {
  std::vector<ItemIdWithCount> rewards;
  if (!Currencies(123, 321, rewards)) return false;
  auto* w = Opened<Client::UI::AccountLevelupWindow>(WindowList::AccountLevelUpWindow, false);
  if (w == nullptr) return false;
  w->Init(rewards, nullptr);
  return true;
}

bool ClientCheats::ShowOpenContainerWindow() {
  ArvMeta::PlayerInventory* inventory = Inventory();
  const auto* building = inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
  const auto* stage = building != nullptr ? building->currentStage : nullptr;
  // The sample box is the first pack of the building's current stage. The tests run from inventory
  // to building to stage to pack, and the currencies follow, so Ready and its hiding come last,
  // once everything to display is at hand.
  const Yal::ContainersPackDescription* pack =
      stage != nullptr && !stage->ContainerPacks.empty() ? stage->ContainerPacks[0].get() : nullptr;
  if (pack == nullptr) return Nothing("no containers building with a pack at its stage");
  std::vector<ItemIdWithCount> items;
  if (!Currencies(123, 321, items)) return false;
  if (Ready(WindowList::OpenBox) == nullptr) return false;
  // The item list is moved into the drop data, so `items` must not be read after this line.
  const Shared::ArvMeta::ItemsDropData drop(std::move(items), {});
  return Client::UI::OpenBoxWindow::Show(*building, *pack, drop, WindowList::OpenBox) != nullptr;
}

// The argument is the template id. It selects the sample content in SampleTemplate and, through
// WindowIdOf, the window that shows it.
bool ClientCheats::ShowGenericOffer() { return SampleOffer(0); }
bool ClientCheats::ShowSelectOffer() { return SampleOffer(1); }
bool ClientCheats::ShowOfferWith2Items() { return SampleOffer(2); }
bool ClientCheats::ShowOfferWith6Items() { return SampleOffer(3); }
bool ClientCheats::ShowOfferWith2ItemsV2() { return SampleOffer(4); }
bool ClientCheats::ShowOfferWith6ItemsV2() { return SampleOffer(5); }

namespace {

using Shared::Meta::Common::LocalizationsClient;
namespace Offers = Shared::Meta::Common::Offers;

// The level is optional and stays unset for items without one, such as currencies. Callers write
// int16_t(3) so that the literal has the type the optional holds.
std::unique_ptr<Offers::VisualItemTemplateClient> TemplateItem(int16_t descId, int32_t count,
                                                                std::optional<int16_t> level = std::nullopt) {
  auto item = std::make_unique<Offers::VisualItemTemplateClient>();
  item->ItemWithCount = std::make_unique<Yal::ItemWithCount>(descId, count);
  item->Level = level;
  return item;
}

std::unique_ptr<Offers::VisualStageTemplateClient> TemplateStage(int16_t id, float discount, int16_t image,
                                                                  std::string titleKey, uint32_t top, uint32_t middle,
                                                                  uint32_t bottom) {
  auto stage = std::make_unique<Offers::VisualStageTemplateClient>();
  stage->StageId = id;
  stage->Discount = discount;
  stage->ImageId = image;
  stage->TitleKey = std::move(titleKey);
  stage->BackColorTop = top;
  stage->BackColorMiddle = middle;
  stage->BackColorBottom = bottom;
  return stage;
}

// Sets the shared look first and then lets the switch add items and stages. Templates 2 and 4 get
// identical content, as do 3 and 5, so within each pair only TemplateId differs and the window
// versions can be compared on equal data.
std::unique_ptr<Offers::VisualTemplateClient> SampleTemplate(int32_t templateId) {
  auto t = std::make_unique<Offers::VisualTemplateClient>();
  t->TemplateId = static_cast<uint8_t>(templateId);
  t->BorderColor1 = 0x62D756FFu;
  t->BorderColor2 = 0xFFED25FFu;
  t->GradientColor1 = 0xABDDFFFFu;
  t->GradientColor2 = 0xE73542FFu;
  t->GradientAngle = 30.0f;
  t->TitleColor = templateId == 0 ? 0u : 0x000056FFu;
  switch (templateId) {
    case 0:
      t->Stages.push_back(TemplateStage(0, 0.3f, 3, "", 0, 0, 0));
      break;
    case 1:
      t->Items.push_back(TemplateItem(SOFT, 1000));
      t->Items.push_back(TemplateItem(HARD, 1234));
      // Three stages, matching the three that MakeSampleOffer creates for template 1; the stage
      // ids 0 to 2 must stay the same on both sides. Stages 0 and 2 name title keys that the
      // sample localization defines, while stage 1 has an empty key.
      t->Stages.push_back(TemplateStage(0, 0.3f, 0, "title_stage_0", 0xFF0099FFu, 0x99FF00FFu, 0x0099FFFFu));
      t->Stages.push_back(TemplateStage(1, 0.4f, 5, "", 0xFF9900FFu, 0x00FF99FFu, 0x0000FFFFu));
      t->Stages.push_back(TemplateStage(2, 0.5f, 6, "title_stage_2", 0xFF0000FFu, 0x00FF00FFu, 0x9900FFFFu));
      break;
    case 2:
    case 4:
      t->Items.push_back(TemplateItem(HARD, 1000));
      t->Items.push_back(TemplateItem(1, 1, int16_t(3)));
      t->Stages.push_back(TemplateStage(0, 0.3f, 7, "", 0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu));
      break;
    // Serves templates 3 and 5, and would also take any id outside 0 to 5. The gradient angle set
    // here replaces the 30 degrees assigned above the switch.
    default:
      t->IconId = 1;
      t->FxId = 10;
      t->GradientAngle = 150.0f;
      t->Items.push_back(TemplateItem(SOFT, 40000));
      t->Items.push_back(TemplateItem(1, 1, int16_t(69)));
      t->Items.push_back(TemplateItem(HARD, 20000));
      t->Items.push_back(TemplateItem(2, 1, int16_t(3)));
      t->Items.push_back(TemplateItem(DUST, 1000));
      t->Items.push_back(TemplateItem(6, 1));
      t->Stages.push_back(TemplateStage(0, 0.3f, 8, "", 0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu));
      break;
  }
  return t;
}

// The samples stay alive for the run: an offer popup keeps the offer it
// shows, also while it closes.
std::vector<std::unique_ptr<ArvMeta::Inventory::OfferClientItem>>& ShownOffers() {
  // Entries are only ever added, one per shown sample. Because the vector holds owning pointers,
  // its growth moves the pointers and not the offers, so references handed to earlier popups
  // remain valid.
  static std::vector<std::unique_ptr<ArvMeta::Inventory::OfferClientItem>> offers;
  return offers;
}

}  // namespace

std::unique_ptr<Shared::Meta::Common::Offers::OfferClientItem> ClientCheats::MakeSampleOffer(int32_t templateId,
                                                                                   int32_t nowUnixSeconds) {
  auto offer = std::make_unique<ArvMeta::Inventory::OfferClientItem>();
  offer->OfferTypeId = 101;
  // The time comes in as an argument, so the result depends on the arguments alone: with now at
  // 1000 the offer expires at 1180. SampleOffer passes the current UTC time.
  offer->ExpireTime = nowUnixSeconds + 180;
  offer->SetStatus(ArvMeta::Inventory::OfferClientItem::OfferStatus::Active);
  offer->Localizations = std::make_unique<LocalizationsClient>();
  // This code has to equal the LanguageCode of the one localization added below, since that is the
  // only language the sample carries.
  offer->Localizations->DefaultLocalizationCode = "English";
  auto english = std::make_unique<LocalizationsClient::LanguageLocalization>();
  english->LanguageCode = "English";
  english->Localizations.Set("title", "Some title text");
  english->Localizations.Set("type", "Super hoot");
  english->Localizations.Set("text",
                             "Some teeeeeeeeext t e x t t e x t t e x t t e x t t e x t t e x t t e x t t e x t t e x t "
                             "t e x t");
  const bool select = templateId == 1;
  if (select) {
    english->Localizations.Set("title_stage_0", "Stage 1 title");
    english->Localizations.Set("title_stage_1", "Stage 2 title");
    english->Localizations.Set("title_stage_2", "Stage 3 title");
  }
  offer->Localizations->LanguagesLocalizations.push_back(std::move(english));
  // Three stages for the select offer and one for every other template. The ids count from 0 and
  // pair with the StageId values in SampleTemplate, so a change to the number of stages has to be
  // made in both functions.
  for (int16_t id = 0; id < (select ? 3 : 1); ++id) {
    auto stage = std::make_unique<Offers::OfferStageClient>();
    stage->StageId = id;
    stage->Content = std::make_unique<Yal::DropItems>();
    offer->Stages.push_back(std::move(stage));
  }
  offer->Template = SampleTemplate(templateId);
  return offer;
}

bool ClientCheats::SampleOffer(int32_t templateId) {
  auto offer = MakeSampleOffer(templateId, Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow()));
  const std::optional<int32_t> id = ArvMeta::OffersExtensions::WindowIdOf(static_cast<uint8_t>(templateId));
  if (!id) return Nothing("template " + std::to_string(templateId) + " has no offer window");
  if (Ready(*id) == nullptr) return false;
  // Stored only after the window checks have passed, so a refused sample is freed on return. It
  // has to be stored before the popup is shown, because the popup gets a reference to the element
  // in the list and not to the local, which is empty after the move.
  ShownOffers().push_back(std::move(offer));
  return Client::UI::ShowOfferPopup(*ShownOffers().back());
}

bool ClientCheats::ShowAfterBattleWindow(PlayerResultType result) {
  // The menu goes first also when this is called outside the page.
  const Hide hide = Current().hide;
  // Opened reads the mode through Ready, so it is forced to Before for that one call and put back
  // right after. The restore comes ahead of the null test so that it happens on failure too. From
  // the page the mode is already Before and nothing changes.
  Current().hide = Hide::Before;
  auto* w = Opened<Client::Battle::View::AfterBattleWindow>(WindowList::AfterBattleWindow, false);
  Current().hide = hide;
  if (w == nullptr) return false;
  const std::vector<Shared::Battle::Trusted::QuestInfo> quests;
  // The callback looks up the manager again when it runs instead of keeping the pointer, and does
  // nothing if there is none by then.
  w->Initialize(&quests, Shared::Battle::Common::MissionType::DailyPVE, result, [w] {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(w, false);
  });
  return true;
}

bool ClientCheats::ShowInputOneWindow() {
  // The popup is opened by BasePopupWindow, which takes no window id in this call. The id given to
  // Ready must therefore name the window that the chosen InputDialog form uses; the same holds for
  // the next two entries. True means the request was made, as the dialog call's result is not
  // examined.
  if (Ready(WindowList::InputAlertWindow) == nullptr) return false;
  InputDialog(false, false);
  return true;
}

bool ClientCheats::ShowInputTwoWindow() {
  if (Ready(WindowList::InputDialogWindow) == nullptr) return false;
  InputDialog(true, false);
  return true;
}

bool ClientCheats::ShowInputPriceWindow() {
  if (Ready(WindowList::InputWihtPriceWindow) == nullptr) return false;
  InputDialog(true, true);
  return true;
}

bool ClientCheats::ShowCountdownWindow() { return OpenExclusive(WindowList::Countdown); }

bool ClientCheats::ShowCountdownAfterPauseWindow() {
  if (Ready(WindowList::Countdown) == nullptr) return false;
  return Client::UI::CountdownWindow::ShowAfterPause(5.0f, nullptr) != nullptr;
}

bool ClientCheats::ShowHelpControlWindow() { return OpenExclusive(WindowList::ControlHelp); }

bool ClientCheats::ShowNewWaveWindow() {
  // The window is shared by several announcements, and the event passed to Initialize decides what
  // it says; here its string parameter is the localized new wave text. Initialize gets null as its
  // first argument because the sample has no battle behind it.
  auto* w = Opened<Client::Battle::View::IngameLocalizedAnimationWindow>(WindowList::IngameLocalizedAnimation, true);
  if (w == nullptr) return false;
  Shared::Battle::Trusted::ManageWindowEvent event;
  event.Param = 0;
  event.StringParam = HelperExtension::Localize("window/new_wave_announce");
  w->Initialize(nullptr, event);
  return true;
}

bool ClientCheats::ShowTutorComplete() { return Open(WindowList::TutorialComplete); }

bool ClientCheats::ShowAlertWindow() {
  if (Ready(WindowList::AlertWindow) == nullptr) return false;
  BasePopupWindow::ShowAlert(SOME_TITLE, SOME_LABEL, "Kk", [] { Shared::Log::d("ShowAlertWindow -> OnSubmit"); });
  return true;
}

bool ClientCheats::ShowDialogWindow() {
  if (Ready(WindowList::DialogWindow) == nullptr) return false;
  BasePopupWindow::ShowDialog(SOME_TITLE, SOME_LABEL, "Yes!", "Cancel", [] { Shared::Log::d("ShowDialogWindow -> OnSubmit"); },
                              [] { Shared::Log::d("ShowDialogWindow -> OnCancel"); }, WindowList::DialogWindow);
  return true;
}

bool ClientCheats::ShowRewardsPopup() {
  auto* w = Prepare<Client::UI::RewardsPopup>(WindowList::RewardsPopup);
  if (w == nullptr) return false;
  // Kept as a named local because Views lends out pointers into it. It lives until the function
  // returns, which covers both Init and Show.
  const auto drops = InventoryDrops();
  w->Init(SOME_TITLE, LONG_TEXT, Views(drops));
  return Show(w);
}

bool ClientCheats::ShowRewardsPopupWithAds() {
  ArvMeta::PlayerInventory* inventory = Inventory();
  const auto* tower = inventory != nullptr ? inventory->TowerBuildingItem : nullptr;
  if (tower == nullptr) return Nothing("the player has no tower building");
  auto* w = Prepare<Client::UI::RewardsPopup>(WindowList::RewardsPopup);
  if (w == nullptr) return false;
  Client::Hooks::RewardedVideoContext context;
  // The context names the tower as the building that the video belongs to, which is why the entry
  // refuses players without one before it takes the popup.
  context.PlacementIndex = 1;
  context.BuildingItemId = tower->ItemId;
  const auto drops = InventoryDrops();
  w->InitWithRewardedVideo(SOME_TITLE, LONG_TEXT, Views(drops), context);
  return Show(w);
}

std::vector<ItemIdWithCount> ClientCheats::ThreeSlotSample() {
  std::vector<ItemIdWithCount> slots(3);
  ArvMeta::PlayerInventory* inventory = Inventory();
  if (inventory == nullptr) return slots;
  size_t at = 0;
  for (const auto& [id, item] : inventory->Items) {
    // Besides ending the scan, this keeps the slot index in range: the index is 3 - 1 - at, in
    // unsigned arithmetic, and would wrap around at 3. Items A, B, C, D give C, B, A, and a lone
    // item A lands in slot 2 with the first two slots empty.
    if (at >= slots.size()) break;
    if (item == nullptr) continue;
    // The first item goes to the last slot, the third to the first.
    slots[slots.size() - 1 - at] = ItemIdWithCount(id, inventory->GetItemsCount(item->DescId, 0));
    ++at;
  }
  return slots;
}

bool ClientCheats::ShowRewardsPopupWithButton() {
  auto* w = Prepare<Client::UI::RewardsPopup>(WindowList::RewardsPopup);
  if (w == nullptr) return false;
  // The callback is an empty std::function, so the button has no action of its own in this sample.
  w->InitWithSimpleButton(SOME_TITLE, LONG_TEXT, ThreeSlotSample(), std::function<void()>());
  return Show(w);
}

bool ClientCheats::ShowEquipment() { return Open(WindowList::EquipmentWindow); }
bool ClientCheats::ShowGlobalMap() { return Open(WindowList::GlobalMapWindow); }
bool ClientCheats::ShowDebugLoadingSpritesWindow() { return Open(WindowList::DebugLoadingSpritesWindow); }
bool ClientCheats::ShowMatchmaking() { return Open(WindowList::SyncPveMatchmakingSearchWindow); }

// ---- Game events

namespace {

// The click only opens the input field; the command goes out on submit. With the command
// "enablegameevent 12" and the typed text "60", the server receives "enablegameevent 12 60". The
// command is captured by value because the entry outlives the list builder's temporary string,
// while the window is held by reference and must outlive the entry.
CheatElement EventEntry(LobbyCheatsWindow& w, const std::string& name, const std::string& command) {
  return CheatElement(name, [&w, command] {
    w.ShowInputField(
        [&w, command](const std::string& typed) {
          // The result is not used, so the menu steps back one page whether or not the command was
          // sent; a failure shows up only in the log.
          ServerCheats::SendCheat(command + " " + typed);
          w.PopOldCheats();
        },
        "0", {});
  });
}

const Shared::CommonData::Yal::ItemsDescriptions* EventsDatabase() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

ArvMeta::PlayerInventory* EventsInventory() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

// Yields an empty string both for a missing description and for one without a tag, so such an
// event still gets an entry, with a blank name.
std::string TagOf(const Shared::CommonData::Yal::GameEventDescription* d) {
  return d != nullptr ? d->GetTag().value_or("") : std::string();
}

}  // namespace

CheatElement GameEventsCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Game Events", [&cheatWindow] { cheatWindow.PushNewCheats(GetMainList(cheatWindow), "Game Events"); });
}

CheatList GameEventsCheats::GetMainList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  // Each subpage is built when its entry is clicked, so the lists reflect the descriptions and
  // inventory of that moment and not those from when this page was opened.
  list->push_back(CheatElement("Enable", [&w] { w.PushNewCheats(GetEnableList(w), "Enable"); }));
  list->push_back(CheatElement("Disable", [&w] { w.PushNewCheats(GetDisableList(w), "Disable"); }));
  list->push_back(CheatElement("Disable by Desc", [&w] { w.PushNewCheats(GetDisableByDescList(w), "Disable by Desc"); }));
  list->push_back(CheatElement("Hard Disable", [&w] { w.PushNewCheats(GetHardDisableList(w), "Hard Disable"); }));
  list->push_back(CheatElement("Coop", [&w] {
    auto coop = std::make_shared<std::vector<CheatElement>>();
    coop->push_back(CheatElement("Next day", [] { ServerCheats::SendCheat("coopnextday"); }));
    w.PushNewCheats(coop, "Coop");
  }));
  return list;
}

CheatList GameEventsCheats::GetEnableList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  // Lists every described event, whether or not the player has it, with the description id in the
  // command. Without a database the page is simply empty.
  if (const auto* db = EventsDatabase()) {
    for (const auto& [id, d] : db->GameEvents) list->push_back(EventEntry(w, TagOf(d), "enablegameevent " + std::to_string(id)));
  }
  return list;
}

CheatList GameEventsCheats::GetDisableByDescList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  if (const auto* db = EventsDatabase()) {
    // Sends the same command as the Disable page, but takes its ids from the descriptions, so it
    // also reaches events that are absent from the player's inventory.
    for (const auto& [id, d] : db->GameEvents) list->push_back(EventEntry(w, TagOf(d), "disablegameevent " + std::to_string(id)));
  }
  return list;
}

CheatList GameEventsCheats::GetDisableList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  if (ArvMeta::PlayerInventory* inventory = EventsInventory()) {
    for (const auto& [id, e] : inventory->GameEvents) {
      if (e == nullptr) continue;
      // The command needs the description id, so e->DescId is used and not the map key, which is
      // the item id. Two inventory events with one description would give two entries with the
      // same command.
      list->push_back(EventEntry(w, TagOf(e->gameEventDescription), "disablegameevent " + std::to_string(e->DescId)));
    }
  }
  return list;
}

CheatList GameEventsCheats::GetHardDisableList(LobbyCheatsWindow& w) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  if (ArvMeta::PlayerInventory* inventory = EventsInventory()) {
    for (const auto& [id, e] : inventory->GameEvents) {
      if (e == nullptr) continue;
      // Unlike the Disable page, this one sends the inventory item's own id, the map key, so it
      // addresses one particular event item even if another shares its description.
      list->push_back(EventEntry(w, TagOf(e->gameEventDescription), "harddisablegameevent " + id.ToString()));
    }
  }
  return list;
}

// ---- the root rows

void CheatPages::Register() {
  // The initializer of a function-local static runs once, even with concurrent first calls, so
  // calling Register again adds no second set of rows. The lambda returns a value only to have
  // something to initialize. Each root receives the provider function itself, which is given the
  // cheat window when it is called.
  static const bool once = [] {
    CheatRoots::Register("Meta cheats", &ServerCheats::Get);
    CheatRoots::Register("Windows", &ClientCheats::Get);
    CheatRoots::Register("Inventory", &InventoryListCheats::Get);
    CheatRoots::Register("Project config cheats", &ProjectConfigCheats::Get);
    CheatRoots::Register("Account cheats", &AccountCheats::Get);
    CheatRoots::Register("Lang", &LangsCheats::Get);
    CheatRoots::Register("Login params", &AuthCheats::Get);
    CheatRoots::Register("Clear All", &ClearAllCheats::Get);
    return true;
  }();
  (void)once;
}

}  // namespace Devtools::Cheats
