/*
 * Writes requests to the meta screens as lines of text, in call order, for a test to compare with
 * the strings it expects. One object serves the screens and the whole set of window hooks, so
 * calls through different interfaces share one ordered journal. Nothing is drawn and no stored
 * action runs by itself: callbacks and whole requests are kept in the Last fields, where a newer
 * one replaces the older. Some calls also keep track of open windows, which decides what closing
 * or listing them answers. TermLocalizer, separate from the recorder, makes localized texts
 * predictable.
 */
#include "testing/app/MetaScreensRecorder.h"

#include "client/app/hooks/Texts.h"
#include "core/NumberText.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/HeroModels.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/OfferModels.h"
#include "battle/common/descriptions/MetaRecords.h"
#include "meta/models/RuneModels.h"

namespace Testing::App {

// The setters return what was installed before, and the destructor puts both back in reverse
// order. The same pointer fills all eight places of the window set, so no window request goes to
// the earlier hooks while the recorder is installed.
MetaScreensRecorder::MetaScreensRecorder()
    : mPrevious(Client::Hooks::SetMetaScreens(this)),
      mPreviousWindows(Client::Hooks::SetMetaWindows({this, this, this, this, this, this, this, this})) {}

MetaScreensRecorder::~MetaScreensRecorder() {
  Client::Hooks::SetMetaWindows(mPreviousWindows);
  Client::Hooks::SetMetaScreens(mPrevious);
}

void MetaScreensRecorder::ShowPowerUp(float oldPower, float newPower) {
  // std::to_string would print a float with six decimals, such as 12.500000, and make the expected
  // lines clumsy.
  Lines.push_back("power " + Shared::Numeric::ToGeneral(oldPower) + " " + Shared::Numeric::ToGeneral(newPower));
}

void MetaScreensRecorder::ShowInfoMessage(const std::string& text) { Lines.push_back("info " + text); }

void MetaScreensRecorder::ShowDialog(const Client::Hooks::DialogRequest& dialog) {
  Lines.push_back("dialog " + std::to_string(dialog.WindowId) + " " + dialog.Title + " | " + dialog.Text + " | " +
                  dialog.ConfirmCaption + " | " + dialog.CancelCaption);
  // The whole request is kept, because the caller's object may be gone when the test comes to
  // answer the dialog. ShowDialogWithPrice stores into the same field, so it holds the newest of
  // both kinds.
  LastDialog = dialog;
}

void MetaScreensRecorder::ShowAlert(const std::string& title, const std::string& text, const std::string& button) {
  Lines.push_back("alert " + title + " | " + text + " | " + button);
}

// Records the call only. The window does not enter OpenWindows, so a later CloseWindow of it
// returns false unless another call opened it.
void MetaScreensRecorder::OpenWindow(int32_t windowId) { Lines.push_back("open " + std::to_string(windowId)); }

void MetaScreensRecorder::OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem& hero, int16_t equipmentTypeId) {
  Lines.push_back("equip-select " + hero.ItemId.ToString() + " " + std::to_string(equipmentTypeId));
}

void MetaScreensRecorder::OpenBuildingWindow(const Shared::ArvMeta::Items::BuildingItem& building) {
  Lines.push_back("building " + building.ItemId.ToString());
}

void MetaScreensRecorder::OpenSpinner() {
  // A count rather than a flag: two opens need two closes before the value is back where it
  // started, so a test can find an unbalanced spinner.
  ++OpenSpinners;
  Lines.push_back("spinner open");
}

void MetaScreensRecorder::CloseSpinner() {
  --OpenSpinners;
  Lines.push_back("spinner close");
}

void MetaScreensRecorder::ShowRewards(const Shared::ArvMeta::ItemsDropData& drop) {
  // The line tells how many entries the drop has, not which ones.
  Lines.push_back("rewards " + std::to_string(drop.Items.size()));
}

namespace {

// Joins the entries of a price as "<description id>x<count>", the single item first and then the
// list. A single item 3 with count 50 and a list holding item 4 with count 10 give "3x50 4x10". A
// price without entries gives an empty text.
std::string PriceText(const Shared::CommonData::Yal::ValuePrice& price) {
  std::string text;
  auto add = [&](const Shared::CommonData::Yal::ValueItemWithCount& item) {
    // A default item means that this place of the price is not used; without the check it would
    // show up as an entry of its own.
    if (item.IsDefault()) return;
    if (!text.empty()) text += " ";
    text += std::to_string(item.ItemDescId) + "x" + std::to_string(item.Count);
  };
  add(price.SingleItem);
  // The list is optional and must be tested before it is dereferenced.
  if (price.Items) {
    for (const auto& item : *price.Items) add(item);
  }
  return text;
}

// Joins rewards as "<item id>:<count>" in the order given. Equal ids are not merged, so a reward
// listed twice appears twice. No rewards give an empty text.
std::string RewardsText(const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards) {
  std::string text;
  for (const auto& reward : rewards) {
    if (!text.empty()) text += " ";
    text += reward.ItemId.ToString() + ":" + std::to_string(reward.Count);
  }
  return text;
}

}  // namespace

void MetaScreensRecorder::OpenBank(int32_t tab) { Lines.push_back("bank " + std::to_string(tab)); }

void MetaScreensRecorder::OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice& price,
                                               std::function<void()> callback) {
  Lines.push_back("exchange " + PriceText(price));
  // This one field serves the currency exchange, the rewards windows, the battle result and the
  // popups with a button. A test must run the callback before the next such request replaces it.
  LastCallback = std::move(callback);
}

void MetaScreensRecorder::ShowDialogWithPrice(const Client::Hooks::DialogRequest& dialog,
                                              const Shared::CommonData::Yal::ValuePrice& price) {
  // The price goes last, after the captions. Since its entries are parted by spaces and not by
  // bars, it still reads as one field.
  Lines.push_back("price-dialog " + dialog.Title + " | " + dialog.Text + " | " + dialog.ConfirmCaption + " | " +
                  dialog.CancelCaption + " | " + PriceText(price));
  LastDialog = dialog;
}

void MetaScreensRecorder::GoToBaseBuilding(int16_t buildingDescriptionId) {
  Lines.push_back("go-to " + std::to_string(buildingDescriptionId));
}

void MetaScreensRecorder::OpenWhereToFind(const Shared::CommonData::ItemBaseDescription& description) {
  Lines.push_back("where-to-find " + std::to_string(description.Id));
}

void MetaScreensRecorder::ShowTooltip(const Shared::CommonData::ItemBaseDescription& description) {
  Lines.push_back("tooltip " + std::to_string(description.Id));
}

void MetaScreensRecorder::ShowTooltip(const Shared::CommonData::Yal::DropItem& dropItem) {
  Lines.push_back("tooltip-drop " + std::to_string(dropItem.ItemDescId));
}

void MetaScreensRecorder::OpenRewardsPopup(const std::string& title, const std::string& text,
                                           const Shared::CommonData::Yal::DropItems& drop) {
  // Only the size of the drop is recorded; two drops of equal size give the same line.
  Lines.push_back("rewards-popup " + title + " | " + text + " | " + std::to_string(drop.Items.size()));
}

void MetaScreensRecorder::OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                                            std::function<void()> onFinish) {
  Lines.push_back("rewards-window " + RewardsText(rewards));
  LastCallback = std::move(onFinish);
}

void MetaScreensRecorder::OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem& building,
                                               const Shared::CommonData::Yal::ContainersPackDescription& pack,
                                               const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                                               std::function<void()> onFinish) {
  // Building, pack and rewards are parted by single spaces, with the rewards last because their
  // number varies.
  Lines.push_back("box-rewards " + building.ItemId.ToString() + " " + std::to_string(pack.Id) + " " +
                  RewardsText(rewards));
  LastCallback = std::move(onFinish);
}

// The two strings are left unnamed and do not reach the line, so a change in them goes unnoticed
// by a test that compares lines.
void MetaScreensRecorder::OpenReplacedReward(const std::string&, const std::string&,
                                             const Shared::ArvMeta::ItemIdWithCount& replaced,
                                             const std::vector<Shared::ArvMeta::ItemIdWithCount>& replacement) {
  Lines.push_back("replaced " + replaced.ItemId.ToString() + " -> " + RewardsText(replacement));
}

TermLocalizer::TermLocalizer() {
  // The term is copied into a std::string first, because a string_view cannot be joined to a
  // literal with +. The term "ok" comes out as "<ok>", which shows in a recorded line that the
  // text went through the localizer.
  Client::Hooks::SetLocalizer([](std::string_view term) { return "<" + std::string(term) + ">"; });
}

// Installs an empty localizer, not the one that was there before, so one TermLocalizer should live
// at a time.
TermLocalizer::~TermLocalizer() { Client::Hooks::SetLocalizer({}); }

void MetaScreensRecorder::OpenRewardedVideoRewardsPopup(
    const std::string& title, const std::string& text,
    const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& rewards,
    const Client::Hooks::RewardedVideoContext& context) {
  // The rewards appear as a count, null entries included. A missing quest id is written as "-",
  // which keeps the number of fields the same.
  Lines.push_back("video-popup " + title + " | " + text + " | " + std::to_string(rewards.size()) + " | " +
                  std::to_string(context.PlacementIndex) + " " + context.BuildingItemId.ToString() + " " +
                  context.HeroTaskId.ToString() + " " + context.QuestId.value_or("-"));
}

void MetaScreensRecorder::OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse* leaderBoard,
                                                  int16_t points) {
  // Tells only whether a board was passed, not what it holds. 12 points without a board read
  // "leaderboard-place 12 -".
  Lines.push_back("leaderboard-place " + std::to_string(points) + (leaderBoard != nullptr ? " board" : " -"));
}

void MetaScreensRecorder::FinishLeaderBoardPlaceAnimation() { Lines.push_back("leaderboard-skip"); }

void MetaScreensRecorder::OpenSyncPveBattleResult(const Client::Hooks::SyncPveBattleResultView& result,
                                                  std::function<void()> onSubmit) {
  // A null hero list or player drop counts as 0 and looks the same as an empty one. For the allies
  // the difference is kept: null gives "-", empty gives "0". Two heroes, one player drop and no
  // allies list make the line end in "2 1 -".
  Lines.push_back("coop-result " + std::to_string(result.DamagePercent) + " " +
                  std::to_string(result.HeroDescIds != nullptr ? result.HeroDescIds->size() : 0) + " " +
                  std::to_string(result.PlayerDrop != nullptr ? result.PlayerDrop->size() : 0) + " " +
                  (result.AlliesDrop != nullptr ? std::to_string(result.AlliesDrop->size()) : "-"));
  LastCallback = std::move(onSubmit);
}

void MetaScreensRecorder::OpenAggregatorScore(const std::string& displayName, const std::string& displayDescription,
                                              int32_t points, int32_t stars) {
  Lines.push_back("aggregator-score " + displayName + " | " + displayDescription + " | " + std::to_string(points) +
                  " " + std::to_string(stars));
}

// The two old runes come first, then the new one; swapping the old ones changes the line.
void MetaScreensRecorder::OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                                                const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                                                const Meta::Common::Yal::Rune::RuneClientItem& newRune) {
  Lines.push_back("merge-ok " + oldRune1.ItemId.ToString() + " " + oldRune2.ItemId.ToString() + " " +
                  newRune.ItemId.ToString());
}

void MetaScreensRecorder::OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                                             const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                                             const Meta::Common::Yal::Rune::RuneClientItem* currentRune1,
                                             const Meta::Common::Yal::Rune::RuneClientItem* currentRune2) {
  // Either current rune may be null and is then written as "-". Each keeps its own place, so a
  // test can tell which of the two is absent.
  Lines.push_back("merge-fail " + oldRune1.ItemId.ToString() + " " + oldRune2.ItemId.ToString() + " " +
                  (currentRune1 != nullptr ? currentRune1->ItemId.ToString() : "-") + " " +
                  (currentRune2 != nullptr ? currentRune2->ItemId.ToString() : "-"));
}

void MetaScreensRecorder::OpenExclusive(int32_t windowId) {
  Lines.push_back("open-exclusive " + std::to_string(windowId));
  // Windows opened earlier stay in the set, unlike in LoopWindowsRecorder, where an exclusive open
  // empties it first. After 5 and then 6, both count as open.
  OpenWindows.insert(windowId);
}

bool MetaScreensRecorder::CloseWindow(int32_t windowId, bool forced) {
  // erase returns how many elements it removed, so the answer is whether the window was open.
  // Closing the same window twice gives true, then false, and a line both times. `forced` changes
  // only the word in the line.
  const bool open = OpenWindows.erase(windowId) != 0;
  Lines.push_back(std::string(forced ? "close! " : "close ") + std::to_string(windowId));
  return open;
}

void MetaScreensRecorder::OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) {
  Lines.push_back("open-with " + std::to_string(windowId) + " " + building.ItemId.ToString());
  // Counts as open from here on, which OpenBuildingWindow does not do for its window.
  OpenWindows.insert(windowId);
}

std::vector<int32_t> MetaScreensRecorder::OpenWindowIds() {
  // A stack that is not empty wins over the tracked windows, which lets a test dictate the windows
  // and their order. No method here writes it, so opening and closing do not change the answer
  // while it is set.
  if (!WindowStack.empty()) return WindowStack;
  // These come in the container's own iteration order, which need not be the order of opening.
  return std::vector<int32_t>(OpenWindows.begin(), OpenWindows.end());
}

void MetaScreensRecorder::SelectTab(int32_t windowId, int32_t tab) {
  Lines.push_back("tab " + std::to_string(windowId) + " " + std::to_string(tab));
}

void MetaScreensRecorder::ShowWhereToFindEntry(int32_t windowId, const Shared::CommonData::Yal::WhereToFindItem& entry,
                                               bool open) {
  // The entry is known by its type number alone, so two entries of one type read the same.
  Lines.push_back(std::string(open ? "open-entry " : "entry ") + std::to_string(windowId) + " kind " +
                  std::to_string(entry.Type()));
  // Without `open` the entry is merely shown, and the window is not counted as open.
  if (open) OpenWindows.insert(windowId);
}

void MetaScreensRecorder::ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem& offer) {
  Lines.push_back("offer " + offer.ItemId.ToString());
}

void MetaScreensRecorder::OpenNewHero(const Shared::ArvMeta::Items::HeroItem& hero) {
  Lines.push_back("new-hero " + hero.ItemId.ToString());
}

void MetaScreensRecorder::OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem& weapon) {
  Lines.push_back("new-weapon " + weapon.ItemId.ToString());
}

void MetaScreensRecorder::OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription& ship) {
  Lines.push_back("new-ship " + std::to_string(ship.Id));
}

void MetaScreensRecorder::OpenNewHeroSkin(int16_t skinDescriptionId) {
  Lines.push_back("new-skin " + std::to_string(skinDescriptionId));
}

void MetaScreensRecorder::OpenNewItem(const Client::Hooks::NewItemView& view) {
  // The line tells only that a close action exists; the action itself stays in LastNewItem, for
  // the test to run.
  Lines.push_back("new-item " + view.IconPath + " | " + view.Text1 + " | " + view.Text2 + " | " + view.Text3 + " | " +
                  view.Text4 + (view.OnClose ? " | on-close" : ""));
  LastNewItem = view;
}

void MetaScreensRecorder::ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem& hero) {
  Lines.push_back("hero-grade " + hero.ItemId.ToString());
}

void MetaScreensRecorder::ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item& item) {
  Lines.push_back("grade-up " + item.ItemId.ToString());
}

void MetaScreensRecorder::ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item& item) {
  Lines.push_back("level-up " + item.ItemId.ToString());
}

// Selecting by description and by item use different words, so a line shows which kind of id the
// caller passed.
void MetaScreensRecorder::SelectMetaEventByDescriptionId(int16_t descriptionId) {
  Lines.push_back("event-desc " + std::to_string(descriptionId));
}

void MetaScreensRecorder::SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID itemId) {
  Lines.push_back("event-item " + itemId.ToString());
}

void MetaScreensRecorder::OpenAccountLevelUp(const std::vector<Shared::ArvMeta::ItemIdWithCount>& items) {
  Lines.push_back("account-level-up " + RewardsText(items));
}

void MetaScreensRecorder::OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                                     const std::vector<Shared::ArvMeta::ItemIdWithCount>& items,
                                                     std::function<void()> callback) {
  // Both overloads start their line alike. This one lists "<item id>:<count>", the other bare
  // description ids without counts.
  Lines.push_back("rewards-button " + title + " | " + text + " | " + RewardsText(items));
  LastCallback = std::move(callback);
}

void MetaScreensRecorder::OpenRewardsPopupWithButton(
    const std::string& title, const std::string& text,
    const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& dropItems, std::function<void()> callback) {
  std::string drops;
  for (const auto& item : dropItems) {
    // Null entries are skipped before the separator is added, so they leave no double space: ids
    // 7, null and 9 give "7 9".
    if (item == nullptr) continue;
    if (!drops.empty()) drops += " ";
    drops += std::to_string(item->ItemDescId);
  }
  Lines.push_back("rewards-button " + title + " | " + text + " | " + drops);
  LastCallback = std::move(callback);
}

void MetaScreensRecorder::ShowInputDialog(const Client::Hooks::InputDialogRequest& dialog) {
  Lines.push_back("input " + dialog.Title + " | " + dialog.Text + " | " + dialog.SubmitLabel + " | " +
                  dialog.InputtedText + " | " + std::to_string(dialog.CharacterLimit));
  // Kept whole, so a test can get at the request after the call has returned.
  LastInput = dialog;
}

void MetaScreensRecorder::OpenAggregatorNewSeason(int32_t seasonNumber) {
  Lines.push_back("new-season " + std::to_string(seasonNumber));
}

int32_t MetaScreensRecorder::OpenAlert(const Client::Hooks::DialogRequest& alert) {
  Lines.push_back("alert-window " + alert.Title + " | " + alert.Text + " | " + alert.ConfirmCaption);
  LastAlert = alert;
  // Raised before it is returned, so each alert gets a handle one above the last, and closing an
  // alert does not free its number for another.
  return ++LastAlertHandle;
}

// The handle is not checked against the open alerts: closing one twice gives two lines. LastAlert
// stays readable after the close.
void MetaScreensRecorder::CloseAlert(int32_t handle) { Lines.push_back("alert-close " + std::to_string(handle)); }

}  // namespace Testing::App
