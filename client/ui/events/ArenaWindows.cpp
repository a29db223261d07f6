/*
 * Builds the arena's windows and list cells and fills them from the player inventory. Constructors
 * lay out elements, Awake wires clicks, OnRetain sets texts, OnShow fills the content, and OnHide
 * and OnRelease undo what was subscribed, loaded or borrowed. Lists are fed by nested source
 * classes that pool cells and bind them by index. Inventory events held by ArenaInventoryEvents
 * lead to refreshes, while UIUpdate redraws countdowns from stored deadlines. At the end
 * EventScreens registers the window factories and routes open requests here, or on to the next
 * handler.
 */
#include "client/ui/events/ArenaWindows.h"

#include <algorithm>
#include <utility>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/ArenaResultViews.h"
#include "client/ui/events/CoopWindows.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"

namespace Client::UI {

using ArvMeta::ArenaTopRows;
using ArvMeta::TopPlayersScrollItemData;
using Rules = ArvMeta::AsyncPvpLeaderBoardExtensions;
using ArvMeta::Inventory::ItemID;
namespace Yal = Shared::CommonData::Yal;

namespace {

constexpr Color kArenaClear{0, 0, 0, 0};

// Start of the lookup chain used by the helpers below. It is asked at each use and not stored, so
// a callback that runs late works with the data of that moment.
Client::CoreLoop::CoreLoopData* ArenaData() { return Client::CoreLoop::CoreLoopData::Current(); }

ArvMeta::PlayerInventory* ArenaInventory() {
  auto* data = ArenaData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

// The building is borrowed from the inventory and may be replaced by an update. Code that waits
// for an answer should copy the id or price it needs, or call this again, and not keep the
// pointer.
const Rules::Building* ArenaBuilding() {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  return inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
}

// Null is used below as the sign that no standings are there yet: rows are then drawn in their
// loading look, not as an empty board.
const Rules::LeaderBoard* ArenaBoard() {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  return inventory != nullptr ? inventory->AsyncPvpLeaderBoard.get() : nullptr;
}

const Rules::League* ArenaCurrentLeague() {
  const Rules::Building* arena = ArenaBuilding();
  return arena != nullptr ? arena->currentLeagueDescription : nullptr;
}

// A non-null result implies that `arena` itself is not null, which lets callers use the building
// without a second test.
const ArenaTopRows::Leagues* ArenaLeagues(const Rules::Building* arena) {
  return arena != nullptr && arena->asyncPvpItemDescription != nullptr ? arena->asyncPvpItemDescription->Leagues
                                                                       : nullptr;
}

// Gives 0 without player data. Rows compare this value with a record's PlayerId to choose the own
// look, to ignore clicks on oneself and to find the scroll offset.
int64_t ArenaOwnId() {
  auto* data = ArenaData();
  return data != nullptr && data->PlayerData ? data->PlayerData->PlayerID() : 0;
}

// Returns null both for an unknown id and for a missing database, so a caller that gets null
// simply skips the icon or the tooltip.
const Shared::CommonData::ItemBaseDescription* ArenaDescription(int16_t id) {
  auto* data = ArenaData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (db == nullptr) return nullptr;
  const Shared::CommonData::ItemBaseDescription* found = nullptr;
  return db->Items.TryGetValue(id, found) ? found : nullptr;
}

const Yal::HeroItemDescription* ArenaHeroDescription(int16_t id) {
  auto* data = ArenaData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Yal::HeroItemDescription* found = nullptr;
  return db != nullptr && db->Heroes.TryGetValue(id, found) ? found : nullptr;
}

// The optional is tested before it is read. Null means no skin could be resolved, and it is passed
// on to GetHeroSmallIcon beside the hero's own description.
const Yal::HeroSkinItemDescription* ArenaSkinDescription(std::optional<int16_t> id) {
  auto* data = ArenaData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Yal::HeroSkinItemDescription* found = nullptr;
  return id && db != nullptr && db->HeroesSkins.TryGetValue(*id, found) ? found : nullptr;
}

std::string ArenaLocalized(const char* term) { return HelperExtension::Localize(term); }

// Replaces one numbered argument and returns the result. Texts with several arguments are filled
// by chaining calls, each one working on the string the former returned.
std::string ArenaReplace(std::string text, int32_t index, const std::string& value) {
  return Client::Hooks::ReplaceArgument(std::move(text), index, value);
}

// A deadline that has passed gives zero, not a negative span, and so does missing core data.
// Countdowns therefore rest at zero until new data brings another deadline.
Shared::SystemTimeSpan ArenaRemainingTo(int32_t seconds) {
  auto* data = ArenaData();
  Shared::SystemTimeSpan left =
      data != nullptr ? data->ServerTime().GetRemainingTime(seconds) : Shared::SystemTimeSpan::Zero();
  return left < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : left;
}

// `prefix` then the time left in the short dynamic form, built in a pooled
// builder; the label is rewritten only when its text changes.
void ArenaCountdown(UIElement* label, const std::string& prefix, const std::string& suffix, int32_t until) {
  if (label == nullptr) return;
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  b->Append(prefix);
  Arv::StringBuilderExtensions::Append(*b, ArenaRemainingTo(until), true);
  b->Append(suffix);
  // The string has to be taken before Release, since the pool may hand the same builder to the
  // next user.
  const std::string text = b->ToString();
  Arv::StringBuildersPool::Release(b);
  // UIUpdate calls this repeatedly, and the text often stays the same between two calls; the
  // comparison avoids rewriting an unchanged label.
  if (label->text != text) HelperExtension::SetText(label, text);
}

ArvVerticalScroll& ArenaList(ArvBaseWindow& window, UIElement& parent, const char* name, Vec2 anchor, Vec2 size) {
  return UITemplates::VerticalList(window, parent, name, anchor, size, 6.0f);
}

// For buttons inside list cells, which are owned by the cell and not by the window. The caller
// keeps the returned pointer, while the image and caption belong to `parent`; the button refers to
// both by raw pointer, so parent must live at least as long.
std::unique_ptr<ArvButton> ArenaRowButton(UIElement& parent, const char* name, Vec2 anchor, Color color) {
  UIElement& e = UITemplates::Image(parent, name, anchor, Vec2{200.0f, 70.0f}, color);
  e.sprite = "UI/button";
  UIElement& caption = UITemplates::Label(e, "caption", Vec2{0.5f, 0.5f}, Vec2{190.0f, 60.0f}, 24);
  caption.textColor = UIColors::black;
  // The caption lies over nearly the whole image, 190 by 60 on 200 by 70, so it must not catch the
  // pointer itself.
  caption.raycastTarget = false;
  auto b = std::make_unique<ArvButton>(e);
  b->captionLabel = &caption;
  b->canvasGroup = &e;
  return b;
}

// The limit comes back through `max`, the count as the result. Zeroing both first means that a
// missing description shows as "0" and "/0" in the ticket labels.
int32_t ArenaTicketCount(int32_t& max) {
  int32_t current = 0;
  max = 0;
  auto* data = ArenaData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Yal::CurrencyItemDescription* ticket = nullptr;
  if (db != nullptr && db->Currencies.TryGetValue(MainAsyncPvpWindow::TICKET, ticket) && ticket != nullptr) {
    ArvMeta::CurrenciesExtensions::GetCurrentCounts(*ticket, current, max);
  }
  return current;
}

}  // namespace

// ---- AsyncPvpTopScrollItem

AsyncPvpTopScrollItem::AsyncPvpTopScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1100.0f, 110.0f}) {
  // A pooled cell may have to show a player now and a header or reward after the next scroll. For
  // that reason the groups for all row kinds are built once here, stacked over the same area, and
  // ShowOnly later picks one of them.
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = kArenaClear;
  auto group = [&](const char* n) -> UIElement* {
    UIElement& g = cell.AddChild(n);
    g.SetStretch();
    return &g;
  };
  nextLeagueGroup = group("nextLeague");
  nextLeagueLabel = &UITemplates::Quiet(UITemplates::Label(*nextLeagueGroup, "label", Vec2{0.5f, 0.5f}, Vec2{800.0f, 60.0f}, 28));
  nextLeagueImage = &UITemplates::Quiet(UITemplates::Image(*nextLeagueGroup, "icon", Vec2{0.08f, 0.5f}, Vec2{80.0f, 80.0f}, UIColors::white));
  previousLeagueGroup = group("previousLeague");
  previousLeagueLabel =
      &UITemplates::Quiet(UITemplates::Label(*previousLeagueGroup, "label", Vec2{0.5f, 0.5f}, Vec2{800.0f, 60.0f}, 28));
  rewardGroup = group("reward");
  rewardTextLabel = &UITemplates::Quiet(UITemplates::Label(*rewardGroup, "title", Vec2{0.2f, 0.3f}, Vec2{400.0f, 40.0f}, 24));
  rewardPlacesLabel = &UITemplates::Quiet(UITemplates::Label(*rewardGroup, "places", Vec2{0.2f, 0.7f}, Vec2{400.0f, 40.0f}, 24));
  // The widgets are spread from the anchor 0.55 in steps of 0.15, so the second one sits at 0.70.
  // InitReward relies on rewardWidgets having a fixed size and only fills or hides its entries.
  for (int32_t i = 0; i < REWARD_WIDGETS; ++i) {
    RewardWidget w;
    w.canvasGroup = &UITemplates::Quiet(rewardGroup->AddChild("reward" + std::to_string(i)));
    w.canvasGroup->SetFixed(Vec2{0.55f + 0.15f * static_cast<float>(i), 0.5f}, Vec2{140.0f, 100.0f});
    w.iconImage = &UITemplates::Quiet(UITemplates::Image(*w.canvasGroup, "icon", Vec2{0.3f, 0.5f}, Vec2{80.0f, 80.0f}, UIColors::white));
    w.countLabel = &UITemplates::Quiet(UITemplates::Label(*w.canvasGroup, "count", Vec2{0.8f, 0.5f}, Vec2{60.0f, 40.0f}, 22));
    rewardWidgets.push_back(w);
  }
  // The loading look has its own backs and place label. AsyncPvpEnemiesScrollItem recolours them
  // without touching the player look kept in the data group.
  loadingGroup = group("loading");
  loadingBackImage = &UITemplates::Quiet(UITemplates::Image(*loadingGroup, "back", Vec2{0.5f, 0.5f}, Vec2{1100.0f, 110.0f},
                                               mainBackImageCommonColor));
  loadingPlaceBackImage = &UITemplates::Quiet(UITemplates::Image(*loadingGroup, "placeBack", Vec2{0.06f, 0.5f},
                                                    Vec2{100.0f, 100.0f}, placeBackImageCommonColor));
  loadingPlaceLabel = &UITemplates::Quiet(UITemplates::Label(*loadingGroup, "place", Vec2{0.06f, 0.5f}, Vec2{100.0f, 60.0f}, 30));
  dataGroup = group("data");
  backImage = &UITemplates::Quiet(UITemplates::Image(*dataGroup, "back", Vec2{0.5f, 0.5f}, Vec2{1100.0f, 110.0f},
                                        mainBackImageCommonColor));
  selectedBackImage = &UITemplates::Quiet(UITemplates::Image(*dataGroup, "selected", Vec2{0.5f, 0.5f}, Vec2{1110.0f, 116.0f},
                                                UIColors::yellow));
  placeBackImage = &UITemplates::Quiet(UITemplates::Image(*dataGroup, "placeBack", Vec2{0.06f, 0.5f}, Vec2{100.0f, 100.0f},
                                             placeBackImageCommonColor));
  placeLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "place", Vec2{0.06f, 0.5f}, Vec2{100.0f, 60.0f}, 30));
  nameLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "name", Vec2{0.25f, 0.3f}, Vec2{300.0f, 50.0f}, 28));
  scoreLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "score", Vec2{0.25f, 0.75f}, Vec2{300.0f, 40.0f}, 24));
  // Pictures start at 0.45 and step by 0.08: 0.45, 0.53 and so on. Their number limits how many
  // heroes InitWithPlayer can show.
  for (int32_t i = 0; i < HERO_IMAGES; ++i) {
    heroesImages.push_back(&UITemplates::Quiet(UITemplates::Image(*dataGroup, "hero" + std::to_string(i),
                                                     Vec2{0.45f + 0.08f * static_cast<float>(i), 0.5f},
                                                     Vec2{80.0f, 80.0f}, UIColors::white)));
  }
  powerTextLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "powerText", Vec2{0.9f, 0.3f}, Vec2{180.0f, 40.0f}, 22));
  powerValueLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "power", Vec2{0.9f, 0.7f}, Vec2{180.0f, 40.0f}, 26));
  infoIconGraphic = &UITemplates::Quiet(UITemplates::Image(*dataGroup, "info", Vec2{0.98f, 0.2f}, Vec2{30.0f, 30.0f}, UIColors::white));
}

// Fetches the row texts once per retain, so that binding a cell during scrolling needs no lookup.
// The stored texts keep their numbered arguments; the Init methods fill them in copies. OnRetain
// must therefore run before any Init method, or headers and rewards are written from empty or
// outdated texts.
void AsyncPvpTopScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  HelperExtension::SetText(powerTextLabel, ArenaLocalized("window/total_power"));
  _nextLeagueTextLocalization = ArenaLocalized("window/async_pvp_top_go_to_next_league");
  _previousLeagueTextLocalization = ArenaLocalized("window/async_pvp_top_go_to_prev_league");
  _inactivePlayersTextLocalization = ArenaLocalized("window/async_pvp_top_inactive_players");
  _rewardTitleLocalization = ArenaLocalized("window/async_pvp_top_reward_title");
  _rewardPlacesLocalization = ArenaLocalized("window/async_pvp_top_reward_places");
}

// Leaves nothing of the former row behind: the id is cleared so that a click has no target, and
// pending sprite loads are cancelled so that an icon asked for by this row does not turn up in the
// next one.
void AsyncPvpTopScrollItem::OnRelease() {
  _playerId.reset();
  WindowResourceHelperExtensions::CancelLoading(*nextLeagueImage);
  for (RewardWidget& w : rewardWidgets) WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
  ClearHeroes();
  ArvAbstractScrollItem::OnRelease();
}

// Visits every group, so the result does not depend on what the cell showed before. Passing null
// would hide them all.
void AsyncPvpTopScrollItem::ShowOnly(UIElement* shown) {
  for (UIElement* g : {nextLeagueGroup, previousLeagueGroup, rewardGroup, loadingGroup, dataGroup}) {
    HelperExtension::SetVisible(*g, g == shown);
  }
}

void AsyncPvpTopScrollItem::ClearHeroes() {
  for (UIElement* picture : heroesImages) {
    WindowResourceHelperExtensions::CancelLoading(*picture);
    // An image with no sprite would still paint its plain colour, so clearing the sprite goes
    // together with a transparent tint. SetHeroImage has to set white again before the next
    // picture can be seen.
    picture->sprite.clear();
    picture->color = kArenaClear;
  }
}

// The icon comes from the next league's description, the number from the rise count of the current
// league. With no next league the icon load is cancelled, and with no current league the text
// shows 0. Clearing _playerId makes the row ignore clicks.
void AsyncPvpTopScrollItem::InitNextLeague() {
  _playerId.reset();
  ShowOnly(nextLeagueGroup);
  const Rules::Building* arena = ArenaBuilding();
  if (arena != nullptr && arena->nextLeagueDescription != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*nextLeagueImage, arena->nextLeagueDescription->Icon);
  } else {
    WindowResourceHelperExtensions::CancelLoading(*nextLeagueImage);
  }
  const Rules::League* league = ArenaCurrentLeague();
  const int32_t rise = league != nullptr ? Rules::GetRiseCount(*league) : 0;
  HelperExtension::SetText(nextLeagueLabel, ArenaReplace(_nextLeagueTextLocalization, 0, std::to_string(rise)));
}

void AsyncPvpTopScrollItem::InitPreviousLeague() {
  _playerId.reset();
  ShowOnly(previousLeagueGroup);
  const Rules::League* league = ArenaCurrentLeague();
  HelperExtension::SetText(previousLeagueLabel, ArenaReplace(_previousLeagueTextLocalization, 0,
                                                        std::to_string(league != nullptr ? league->FallCount : 0)));
}

// Borrows the group of the fall header, as both are a single line of text. Only the label's
// content differs, so both methods must write it on every call.
void AsyncPvpTopScrollItem::InitInactivePlayers() {
  _playerId.reset();
  ShowOnly(previousLeagueGroup);
  HelperExtension::SetText(previousLeagueLabel, _inactivePlayersTextLocalization);
}

void AsyncPvpTopScrollItem::InitReward(const Reward& reward) {
  _playerId.reset();
  ShowOnly(rewardGroup);
  HelperExtension::SetText(rewardTextLabel, _rewardTitleLocalization);
  const Rules::League* league = ArenaCurrentLeague();
  int32_t maxPlace = 0;
  if (league != nullptr) {
    // The reward is found by address, not by its values: the last place is known only if `reward`
    // is the very object held in the current league's list. For any other object, or with no
    // league, maxPlace stays 0.
    for (size_t k = 0; k < league->ReshuffleRewards.size(); ++k) {
      if (league->ReshuffleRewards[k].get() == &reward) maxPlace = Rules::GetMaxPlaceByRewardIndex(*league, int32_t(k));
    }
  }
  // Argument 0 is the first place of the range and argument 1 the last. For a range from 4 to 10
  // the text gets 4, then 10.
  std::string places = ArenaReplace(_rewardPlacesLocalization, 0, std::to_string(reward.MinPlace));
  HelperExtension::SetText(rewardPlacesLabel, ArenaReplace(std::move(places), 1, std::to_string(maxPlace)));
  // Missing Items counts as zero rewards. Items beyond the number of widgets are not shown, and
  // widgets without an item are hidden because they may still hold content from an earlier
  // binding.
  const size_t items = reward.Items != nullptr ? reward.Items->Items.size() : 0;
  for (size_t i = 0; i < rewardWidgets.size(); ++i) {
    RewardWidget& w = rewardWidgets[i];
    if (i < items) {
      const Yal::DropItem& item = *reward.Items->Items[i];
      const auto* d = ArenaDescription(item.ItemDescId);
      // Without a description only the icon is skipped: its pending load is cancelled, while the
      // count is still written and the widget stays visible.
      if (d != nullptr) {
        WindowResourceHelperExtensions::LoadSprite(*w.iconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
      } else {
        WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
      }
      HelperExtension::SetText(w.countLabel, std::to_string(item.Count));
      HelperExtension::SetVisible(*w.canvasGroup, true);
    } else {
      HelperExtension::SetVisible(*w.canvasGroup, false);
    }
  }
}

// A place below 1 leaves the label empty. Callers that have no board pass 0 for exactly this case.
void AsyncPvpTopScrollItem::InitAsLoading(int64_t place) {
  _playerId.reset();
  ShowOnly(loadingGroup);
  HelperExtension::SetText(loadingPlaceLabel, place < 1 ? std::string() : std::to_string(place));
}

// Places 1 to 3 have colours of their own, and everything else, including 0 and negative values,
// gets the common one. InitWithPlayer may overwrite the result afterwards for the own row, for
// players who have not fought and for the fall zone.
Color AsyncPvpTopScrollItem::PlaceColor(int64_t place) {
  switch (place) {
    case 1:
      return placeBackImageFirstColor;
    case 2:
      return placeBackImageSecondColor;
    case 3:
      return placeBackImageThirdColor;
    default:
      return placeBackImageCommonColor;
  }
}

// An unknown hero blanks the picture and cancels its load, so that no earlier portrait stays in
// the slot. For a known hero the tint returns to white first, because a cleared slot was left
// transparent.
void AsyncPvpTopScrollItem::SetHeroImage(UIElement& picture, int16_t heroDescId, std::optional<int16_t> skinId) {
  const Yal::HeroItemDescription* hero = ArenaHeroDescription(heroDescId);
  if (hero == nullptr) {
    WindowResourceHelperExtensions::CancelLoading(picture);
    picture.sprite.clear();
    picture.color = kArenaClear;
    return;
  }
  picture.color = UIColors::white;
  WindowResourceHelperExtensions::LoadSprite(picture,
                                             ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(*hero, ArenaSkinDescription(skinId)));
}

// Adds up the power of the player's own heroes as they are now, and not the figure stored in the
// record. A hero kind that is not in the inventory adds nothing; without an inventory the sum is
// 0.
float AsyncPvpTopScrollItem::GetCurrentPlayerPower(const Place& entry) {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  if (inventory == nullptr) return 0.0f;
  float sum = 0.0f;
  for (const Place::Hero& h : entry.Heroes) {
    // The first owned hero of that kind, in inventory order.
    for (const auto& [id, hero] : inventory->Heroes) {
      if (hero != nullptr && hero->DescId == h.HeroDescId) {
        sum += ArvMeta::HeroItemsExtensions::GetCachedPower(*hero);
        // Ends the search after one match, so owning two heroes with the same DescId does not
        // count the power twice for one entry.
        break;
      }
    }
  }
  return sum;
}

// Fills the data look from a record, with three cases for its details: the own player, an opponent
// currently proposed by the building, and anybody else. The place colour is set early and may be
// replaced further down, so the order of the colour steps matters.
void AsyncPvpTopScrollItem::InitWithPlayer(const Place& entry) {
  _playerId = entry.PlayerId;
  const Rules::Building* arena = ArenaBuilding();
  const Rules::Enemy* enemy = nullptr;
  // `enemy` may be read only while `proposed` is true. The conditions are ordered so that the
  // optional list is dereferenced only when it exists.
  const bool proposed = arena != nullptr && arena->Enemies && Rules::TryGetEnemy(&*arena->Enemies, entry.PlayerId, enemy);
  HelperExtension::SetText(placeLabel, entry.Played ? std::to_string(entry.Place) : std::string());
  HelperExtension::SetText(nameLabel, entry.PlayerName);
  HelperExtension::SetText(scoreLabel, std::to_string(entry.RatingPoints));
  const bool own = entry.PlayerId == ArenaOwnId();
  HelperExtension::SetVisible(*selectedBackImage, own);
  placeBackImage->color = own ? placeBackImageMyColor : PlaceColor(entry.Place);
  size_t shown = 0;
  // A proposed opponent is shown with the squad chosen for the fight, other players with the
  // heroes of their record. `shown` advances only for heroes that are drawn, so a null entry in
  // the squad leaves no gap between the pictures.
  if (proposed) {
    for (const auto& hero : enemy->SelectedEnemyHeroes) {
      if (shown >= heroesImages.size()) break;
      if (hero == nullptr) continue;
      SetHeroImage(*heroesImages[shown++], hero->HeroDescId, hero->SkinId);
    }
  } else {
    for (const Place::Hero& hero : entry.Heroes) {
      if (shown >= heroesImages.size()) break;
      SetHeroImage(*heroesImages[shown++], hero.HeroDescId, hero.SkinId);
    }
  }
  // Blanks the pictures not used this time, because the pooled cell may still show heroes of the
  // player it was bound to before.
  for (size_t i = shown; i < heroesImages.size(); ++i) {
    WindowResourceHelperExtensions::CancelLoading(*heroesImages[i]);
    heroesImages[i]->sprite.clear();
    heroesImages[i]->color = kArenaClear;
  }
  // The own power is summed from the inventory, a proposed opponent's is its TotalPower, and the
  // rest use the record's value. The label truncates and does not round: 1234.9 is shown as 1234.
  const float power = own ? GetCurrentPlayerPower(entry) : proposed ? enemy->TotalPower : float(entry.Power);
  HelperExtension::SetText(powerValueLabel, std::to_string(Shared::Numeric::TruncToInt32(power)));
  HelperExtension::SetVisible(*loadingGroup, false);
  ShowOnly(dataGroup);
  // Returns before the zone colours below, so the own row keeps its own colours even inside the
  // fall zone or before the first battle.
  if (own) {
    backImage->color = mainBackImageMyColor;
    HelperExtension::SetVisible(*infoIconGraphic, false);
    return;
  }
  HelperExtension::SetVisible(*infoIconGraphic, true);
  const Rules::League* league = ArenaCurrentLeague();
  // Without a league the limit is INT32_MAX, so ordinary places stay below it and are not coloured
  // as falling.
  const int32_t fallFrom = league != nullptr ? Rules::GetMinPlaceForFalling(*league) : INT32_MAX;
  // Not having fought is tested before the place, whatever place the record holds. For the others,
  // with a limit of 46, place 45 keeps the common back and place 46 gets the fall colours.
  if (!entry.Played) {
    placeBackImage->color = placeBackImageInactiveColor;
    backImage->color = mainBackImageFallColor;
  } else if (entry.Place < fallFrom) {
    backImage->color = mainBackImageCommonColor;
  } else {
    placeBackImage->color = placeBackImageFallColor;
    backImage->color = mainBackImageFallColor;
  }
}

void AsyncPvpTopScrollItem::InitWithCurrentPlayer(const Building&) {
  const Rules::LeaderBoard* board = ArenaBoard();
  if (board == nullptr) {
    InitAsLoading(0);
    return;
  }
  Place own;
  Rules::TryGetCurrentPlayerRecord(board, own);
  InitWithPlayer(own);
  // These two lines must follow InitWithPlayer, which sets the same place colour and marks the own
  // row as selected. The mark is taken off here because this row stands alone and does not need to
  // stand out from a list.
  placeBackImage->color = placeBackImageMyColor;
  HelperExtension::SetVisible(*selectedBackImage, false);
}

// Opens the details of the clicked player. Header, reward and loading rows have no _playerId and
// do nothing, and neither does the own row. A proposed opponent is shown at once from local data;
// for others the details are requested first and the popup opens with the answer.
void AsyncPvpTopScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (!_playerId || *_playerId == ArenaOwnId()) return;
  const int64_t playerId = *_playerId;
  const Rules::Building* arena = ArenaBuilding();
  const Rules::Enemy* enemy = nullptr;
  if (arena != nullptr && arena->Enemies && Rules::TryGetEnemy(&*arena->Enemies, playerId, enemy)) {
    Place entry;
    // The popup needs both the opponent and the leaderboard record, so without a record it is not
    // opened at all.
    if (!Rules::TryGetRecordByPlayerId(ArenaBoard(), playerId, entry)) return;
    ArvWindowManager* m = ArvWindowManager::Instance();
    auto* popup = m != nullptr ? m->Get<AsyncPvpEnemyInfoPopup>(WindowList::AsyncPvpEnemyInfoPopup) : nullptr;
    if (popup == nullptr) return;
    // The popup is filled before ProcessOpen, so that it appears with this opponent's content and
    // not with that of an earlier one.
    popup->InitWithEnemy(*enemy, entry);
    m->ProcessOpen(popup);
    return;
  }
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  auto* service = inventory != nullptr ? inventory->ItemsService().AsyncPvpArena() : nullptr;
  if (service == nullptr) return;
  // The callback captures nothing from the cell, because the list may have released or rebound it
  // by the time the answer arrives. The window manager is looked up again for the same reason, and
  // a null answer opens nothing.
  service->GetPlayerInfo(playerId, [](NewProtocol::IRequestSuccess<AsyncPvpEnemyInfoPopup::PlayerInfo>& r) {
    const AsyncPvpEnemyInfoPopup::PlayerInfo* info = r.Response();
    ArvWindowManager* m = ArvWindowManager::Instance();
    auto* popup = m != nullptr && info != nullptr ? m->Get<AsyncPvpEnemyInfoPopup>(WindowList::AsyncPvpEnemyInfoPopup) : nullptr;
    if (popup == nullptr) return;
    popup->InitWithResponse(*info);
    m->ProcessOpen(popup);
  });
}

// ---- AsyncPvpLeagueScrollItem

AsyncPvpLeagueScrollItem::AsyncPvpLeagueScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{140.0f, 140.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = kArenaClear;
  isSelectedGroup = &UITemplates::Quiet(UITemplates::Image(cell, "selected", Vec2{0.5f, 0.5f}, Vec2{140.0f, 140.0f}, UIColors::yellow));
  leagueIconImage = &UITemplates::Quiet(UITemplates::Image(cell, "icon", Vec2{0.5f, 0.5f}, Vec2{110.0f, 110.0f}, enabledImageColor));
  lockImage = &UITemplates::Quiet(UITemplates::Image(cell, "lock", Vec2{0.8f, 0.2f}, Vec2{40.0f, 40.0f}, UIColors::gray));
}

// Keeps a pointer to the league for the click, so the description must stay alive until the cell
// is bound again or released. A disabled league gets the dimmed icon tint and the lock; selection
// is independent of that and is decided by the caller.
void AsyncPvpLeagueScrollItem::Init(const League& league, bool isSelected) {
  _leagueDescription = &league;
  const bool enabled = Rules::IsEnabled(league);
  leagueIconImage->color = enabled ? enabledImageColor : disabledImageColor;
  HelperExtension::SetVisible(*lockImage, !enabled);
  WindowResourceHelperExtensions::LoadSprite(*leagueIconImage, league.Icon);
  HelperExtension::SetVisible(*isSelectedGroup, isSelected);
}

void AsyncPvpLeagueScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (_leagueDescription == nullptr) return;
  // The tooltip text takes three arguments: 0 the rise count, 1 the fall count and 2 the localized
  // league name. A locked league shows the coming soon message and none of these numbers.
  if (Rules::IsEnabled(*_leagueDescription)) {
    std::string text = ArenaReplace(ArenaLocalized("window/async_pvp_league_tooltip"), 0,
                               std::to_string(Rules::GetRiseCount(*_leagueDescription)));
    InfoPanelWindow::ShowMessage(
        ArenaReplace(ArenaReplace(std::move(text), 1, std::to_string(_leagueDescription->FallCount)), 2,
                HelperExtension::Localize(_leagueDescription->Name)));
  } else {
    InfoPanelWindow::ShowMessage(ArenaLocalized("window/feature_coming_soon"));
  }
}

void AsyncPvpLeagueScrollItem::OnRelease() {
  // Dropped so that a click arriving on a released cell finds no league and returns.
  _leagueDescription = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*leagueIconImage);
  ArvAbstractScrollItem::OnRelease();
}

// ---- ArenaInventoryEvents

void ArenaInventoryEvents::Hold(ArvMeta::PlayerInventory* inventory, Updates::Handler onUpdates,
                                BoardUpdates::Handler onBoard) {
  // Holds one inventory at a time: a second call is ignored until Drop, so showing a window twice
  // in a row does not subscribe twice. A null inventory leaves the object empty, and a later Drop
  // then has nothing to do.
  if (inventory == nullptr || mInventory != nullptr) return;
  mInventory = inventory;
  mUpdates = inventory->InventoryWasUpdated.Add(std::move(onUpdates));
  // The board handler is optional. When it is empty, mBoardUpdates stays 0, and Drop reads that 0
  // as no subscription.
  if (onBoard) mBoardUpdates = inventory->AsyncPvpLeaderBoardWasUpdated.Add(std::move(onBoard));
}

void ArenaInventoryEvents::Drop() {
  if (mInventory == nullptr) return;
  // The stored pointer is only compared here. If the current inventory is another one, the old one
  // may be gone, so nothing is called on it and just the stored values are reset.
  if (ArenaInventory() == mInventory) {
    mInventory->InventoryWasUpdated.Remove(mUpdates);
    if (mBoardUpdates != 0) mInventory->AsyncPvpLeaderBoardWasUpdated.Remove(mBoardUpdates);
  }
  mInventory = nullptr;
  mUpdates = 0;
  mBoardUpdates = 0;
}

// ---- MainAsyncPvpWindow

class MainAsyncPvpWindow::LeagueSource final : public IArvScrollDataSource<AsyncPvpLeagueScrollItem> {
 public:
  // The window creates this source before leaguesScroll is assigned. The factory reads the scroll
  // through mWindow when it runs, so no cell may be retained until the window's constructor has
  // set it.
  explicit LeagueSource(MainAsyncPvpWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<AsyncPvpLeagueScrollItem>(mWindow.leaguesScroll->content(),
                                                            "league" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  int32_t GetCount() override {
    const auto* leagues = ArenaLeagues(ArenaBuilding());
    return leagues != nullptr ? int32_t(leagues->size()) : 0;
  }
  AsyncPvpLeagueScrollItem* Retain() override { return mPool.Retain(); }
  void Release(AsyncPvpLeagueScrollItem* item) override { mPool.Release(item); }
  void Refresh(AsyncPvpLeagueScrollItem& item, int32_t index) override {
    const Rules::Building* arena = ArenaBuilding();
    const auto* leagues = ArenaLeagues(arena);
    // The count and the binding are separate calls, and the league list may have changed in
    // between, so the index is checked again. A non-null list also proves that `arena` is set,
    // which the selection test below depends on.
    if (leagues == nullptr || index < 0 || size_t(index) >= leagues->size()) return;
    const Rules::League& league = *(*leagues)[size_t(index)];
    item.Init(league, league.LeagueId == arena->LeagueId);
  }
  ArvScrollDataProvider<AsyncPvpLeagueScrollItem>& Provider() { return mProvider; }

 private:
  MainAsyncPvpWindow& mWindow;
  MicroPool<AsyncPvpLeagueScrollItem> mPool;
  ArvScrollDataProvider<AsyncPvpLeagueScrollItem> mProvider;
  // Counts the cells ever made, to give them distinct names. Since cells are reused, "league0" may
  // be showing any league.
  int32_t mMade = 0;
};

class MainAsyncPvpWindow::PlayerSource final : public IArvScrollDataSource<AsyncPvpTopScrollItem> {
 public:
  // Cells are created under playersScroll's content, which is assigned after this source is built;
  // as in LeagueSource, the factory must not run before that.
  explicit PlayerSource(MainAsyncPvpWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<AsyncPvpTopScrollItem>(mWindow.playersScroll->content(),
                                                         "row" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  // Counts the prepared rows and not the board's places, because the list also holds headers and
  // rewards. Refresh uses the same vector, so index and count always refer to one build of it.
  int32_t GetCount() override { return int32_t(mWindow._topPlayersScrollItemsData.size()); }
  AsyncPvpTopScrollItem* Retain() override { return mPool.Retain(); }
  void Release(AsyncPvpTopScrollItem* item) override { mPool.Release(item); }
  void Refresh(AsyncPvpTopScrollItem& item, int32_t index) override {
    const auto& rows = mWindow._topPlayersScrollItemsData;
    if (index < 0 || size_t(index) >= rows.size()) return;
    const TopPlayersScrollItemData& row = rows[size_t(index)];
    // The header flags are tested before playerData: headers carry no player, and testing for null
    // first would draw them as loading rows. Only a row with no flag, no reward and no player
    // reaches InitAsLoading.
    if (row.nextLeague) {
      item.InitNextLeague();
    } else if (row.prevLeague) {
      item.InitPreviousLeague();
    } else if (row.inactive) {
      item.InitInactivePlayers();
    } else if (row.isReward && row.reward != nullptr) {
      item.InitReward(*row.reward);
    } else if (row.playerData == nullptr) {
      item.InitAsLoading(row.place);
    } else {
      item.InitWithPlayer(*row.playerData);
    }
  }
  ArvScrollDataProvider<AsyncPvpTopScrollItem>& Provider() { return mProvider; }

 private:
  MainAsyncPvpWindow& mWindow;
  MicroPool<AsyncPvpTopScrollItem> mPool;
  ArvScrollDataProvider<AsyncPvpTopScrollItem> mProvider;
  int32_t mMade = 0;
};

MainAsyncPvpWindow::MainAsyncPvpWindow() : ArvBaseWindow("MainAsyncPvpWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  // Both sources must exist before the scrolls below, as the scrolls are given the address of the
  // providers inside them.
  mLeagues = std::make_unique<LeagueSource>(*this);
  mPlayers = std::make_unique<PlayerSource>(*this);
  {
    UIElement& view = root().AddChild("leagues");
    view.SetFixed(Vec2{0.35f, 0.08f}, Vec2{1000.0f, 150.0f});
    view.hasImage = true;
    view.color = kArenaClear;
    leaguesScroll = &AddWidget<ArvHorizontalScroll>(view);
    leaguesScroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
    leaguesScroll->content().layoutGroup.spacing = 10.0f;
    leaguesScroll->movementType = ArvAbstractScroll::MovementType::Clamped;
    leaguesScroll->dataProvider = &mLeagues->Provider();
  }
  playersScroll = &ArenaList(*this, root(), "players", Vec2{0.35f, 0.55f}, Vec2{1120.0f, 760.0f});
  playersScroll->dataProvider = &mPlayers->Provider();
  leagueTimerLabel = &UITemplates::Label(root(), "leagueTimer", Vec2{0.35f, 0.17f}, Vec2{900.0f, 40.0f}, 26);
  UIElement& side = root().AddChild("side");
  side.SetFixed(Vec2{0.82f, 0.5f}, Vec2{600.0f, 1000.0f});
  openBlackMarketButton = &UITemplates::Button(*this, side, "shop", Vec2{0.5f, 0.08f}, UIColors::buttonGreen);
  blackMarketIconImage = &UITemplates::Quiet(UITemplates::Image(openBlackMarketButton->element(), "icon", Vec2{0.1f, 0.5f},
                                                   Vec2{60.0f, 60.0f}, UIColors::white));
  blackMarketIndicatorGroup = &UITemplates::Quiet(UITemplates::Image(openBlackMarketButton->element(), "indicator",
                                                        Vec2{0.95f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::yellow));
  UIElement& reward = side.AddChild("reward");
  reward.SetFixed(Vec2{0.5f, 0.38f}, Vec2{600.0f, 380.0f});
  rewardInfoButton = &UITemplates::Button(*this, reward, "info", Vec2{0.9f, 0.1f}, UIColors::gray);
  rewardInfoButton->element().sizeDelta = Vec2{60.0f, 60.0f};
  rewardHeaderLabel = &UITemplates::Label(reward, "header", Vec2{0.45f, 0.1f}, Vec2{480.0f, 50.0f}, 26);
  rewardDescriptionLabel = &UITemplates::Label(reward, "description", Vec2{0.5f, 0.25f}, Vec2{560.0f, 50.0f}, 22);
  rewardNoPlaceLabel = &UITemplates::Label(reward, "noPlace", Vec2{0.5f, 0.9f}, Vec2{560.0f, 50.0f}, 22);
  // Four-figure anchors start at 0.15 and step by 0.233, giving 0.15, 0.383 and 0.616 for the
  // first three cells.
  for (int32_t i = 0; i < REWARD_ELEMENTS; ++i) {
    UIElement& cell = UITemplates::Image(reward, "element" + std::to_string(i),
                                         Vec2{0.15f + 0.233f * static_cast<float>(i), 0.6f}, Vec2{120.0f, 120.0f},
                                         UIColors::darkBlue);
    // RefreshReward finds this label through the name "count", so renaming it here requires the
    // same change there.
    UITemplates::Label(cell, "count", Vec2{0.5f, 0.85f}, Vec2{120.0f, 30.0f}, 22);
    rewardElements.push_back(&cell);
  }
  UIElement& tickets = side.AddChild("tickets");
  tickets.SetFixed(Vec2{0.5f, 0.68f}, Vec2{600.0f, 120.0f});
  ticketsInfoButton = &UITemplates::Button(*this, tickets, "info", Vec2{0.1f, 0.5f}, UIColors::gray);
  ticketsInfoButton->element().sizeDelta = Vec2{90.0f, 90.0f};
  ticketIconImage = &UITemplates::Quiet(UITemplates::Image(tickets, "icon", Vec2{0.1f, 0.5f}, Vec2{70.0f, 70.0f}, UIColors::white));
  ticketCurrentCountLabel = &UITemplates::Label(tickets, "count", Vec2{0.35f, 0.5f}, Vec2{120.0f, 50.0f}, 30);
  ticketMaxCountLabel = &UITemplates::Label(tickets, "max", Vec2{0.52f, 0.5f}, Vec2{120.0f, 50.0f}, 30);
  ticketTimerLabel = &UITemplates::Label(tickets, "timer", Vec2{0.8f, 0.5f}, Vec2{220.0f, 50.0f}, 24);
  startButton = &UITemplates::Button(*this, side, "start", Vec2{0.5f, 0.85f}, UIColors::buttonGreen);
  startButtonIndicatorGroup = &UITemplates::Quiet(UITemplates::Image(startButton->element(), "indicator", Vec2{0.95f, 0.1f},
                                                        Vec2{30.0f, 30.0f}, UIColors::yellow));
  // Shares the anchor of the start button on purpose: ManageButtons shows exactly one of the two.
  buyButton = &UITemplates::Button(*this, side, "buy", Vec2{0.5f, 0.85f}, UIColors::yellow);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.05f}, UIColors::gray);
}

const std::vector<AsyncPvpTopScrollItem*>& MainAsyncPvpWindow::PlayerCells() const { return mPlayers->Provider().Data(); }

// Covers destruction of a window that was never hidden, so that the updater does not go on calling
// a destroyed object. OnHide does the same in the ordinary case.
MainAsyncPvpWindow::~MainAsyncPvpWindow() { UIUpdater::Remove(this); }

// While the arena is being reshuffled the window stays closed and a notice is shown instead. A
// running tutorial is let through regardless. Without a building the check is skipped and the
// window opens.
void MainAsyncPvpWindow::TryOpenWindow() {
  const Rules::Building* arena = ArenaBuilding();
  if (arena != nullptr && arena->Reshuffling && !Client::Hooks::MetaWindows().IsTutorialRunning()) {
    ArvMeta::AsyncPvpArenaBuildingExtensions::ShowNotAvailableDueToRearrange();
    return;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m != nullptr) m->Open<MainAsyncPvpWindow>(WindowList::MainAsyncPvp);
}

// The dialog belongs to the window manager and is only remembered here. It is closed if it is
// still active, and the pointer is forgotten either way, so a second call does nothing.
void MainAsyncPvpWindow::TryCloseBuyTicketDialog() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (_buyTicketDialog != nullptr && m != nullptr && _buyTicketDialog->root().activeSelf) m->Close(_buyTicketDialog, false);
  _buyTicketDialog = nullptr;
}

void MainAsyncPvpWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  // Reads the shop building at the moment of the click and captures no pointer to it, since the
  // inventory may have changed since Awake.
  openBlackMarketButton->onClick = [] {
    ArvMeta::PlayerInventory* inventory = ArenaInventory();
    if (inventory != nullptr && inventory->AsyncPvpShopBuildingItem != nullptr) {
      ArvMeta::BuildingExtensions::OpenBuildingWindow(*inventory->AsyncPvpShopBuildingItem, true);
    }
  };
  ticketsInfoButton->onClick = [] {
    if (const auto* d = ArenaDescription(TICKET)) ArvMeta::ItemsExtensions::ShowWhereToFindOrTooltip(*d);
  };
  rewardInfoButton->onClick = [] {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open<AsyncPvpRewardsWindow>(WindowList::AsyncPvpRewards);
  };
  startButton->onClick = [] {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open<AsyncPvpEnemiesWindow>(WindowList::AsyncPvpEnemies);
  };
  buyButton->onClick = [this] { OnBuyClick(); };
}

void MainAsyncPvpWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  openBlackMarketButton->SetCaption(ArenaLocalized("button/pvp_black_market"));
  startButton->SetCaption(ArenaLocalized("button/start"));
  HelperExtension::SetText(rewardDescriptionLabel, ArenaLocalized("window/async_pvp_reward_description"));
  HelperExtension::SetText(rewardNoPlaceLabel, ArenaLocalized("window/async_pvp_reward_no_place"));
  buyButton->SetCaption(ArenaLocalized("window/pvp_buy_button"));
  // Kept because UIUpdate puts this text in front of the remaining time on every tick and should
  // not look it up each time.
  _timeBeforeLeagueEndLocalization = ArenaLocalized("window/time_before_league_end");
  if (const auto* d = ArenaDescription(TICKET)) {
    WindowResourceHelperExtensions::LoadSprite(*ticketIconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
  }
  WindowResourceHelperExtensions::LoadSprite(*blackMarketIconImage, blackMarketIconSpritePath);
}

// Settles a battle that the building still marks as running when the window opens. It is collected
// with `false` and an empty frags map. Success may offer a popup for extra rewards and then shows
// what was dropped; failure goes to the common error handler.
void MainAsyncPvpWindow::ReportUnfinishedBattle(const Building& building) {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  auto* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
  if (missions == nullptr) return;
  // Copied by value, because the building object may have been replaced before the answer arrives.
  const ItemID arenaId = building.ItemId;
  Client::Hooks::MetaScreens().OpenSpinner();
  missions->CollectAsyncPVPMission(
      false, Shared::ArvMeta::HeroFragsMap{},
      [arenaId](const Shared::ArvMeta::ItemsDropData* drop, int16_t) {
        ArvMeta::ItemsExtensions::OnSuccessResponse();
        // A successful answer without a drop ends here, with neither popup nor reward display.
        if (drop == nullptr) return;
        const auto* extra = drop->AdditionalDropItems.get();
        // The popup appears only when there is at least one additional item: the holder, the
        // optional list and its length are tested in that order. The normal rewards are shown in
        // both cases.
        if (extra != nullptr && extra->DropItems && !extra->DropItems->empty()) {
          Client::Hooks::RewardedVideoContext context;
          context.PlacementIndex = 4;
          context.BuildingItemId = arenaId;
          Client::Hooks::MetaWindows().OpenRewardedVideoRewardsPopup(
              "window/tower_rewarded_video_increase_reward_header", "window/tower_rewarded_video_increase_reward_text",
              *extra->DropItems, context);
        }
        ArvMeta::ItemWithCountExtensions::ShowRewards(drop, {});
      },
      [](NewProtocol::IRequestFail& fail) { ArvMeta::ItemsExtensions::OnErrorResponse(&fail); });
}

// Subscribes before asking for the leaderboard, so that the answer finds its handler in place. The
// window is filled from the data at hand in the meantime, and once more when the board arrives.
void MainAsyncPvpWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  const Building* arena = ArenaBuilding();
  if (arena != nullptr && arena->BattleInProgress) ReportUnfinishedBattle(*arena);
  leaguesScroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  mEvents.Hold(
      inventory,
      [this](const std::vector<ArvMeta::UpdatedItem>& items) {
        for (const auto& item : items) {
          if (item.itemDescriptionType == 24) {
            // Passes false, so the list is refilled from its start and not moved to the own row,
            // as happens on opening the window.
            if (const Building* a = ArenaBuilding()) SetBuilding(*a, false);
          } else if (item.descriptionId == TICKET) {
            RefreshTickets();
            // The ticket count decides whether a battle can be paid, so the choice between start
            // and buy is made again together with the labels.
            ManageButtons();
          } else if (item.itemDescriptionType == 23) {
            RefreshShopIndicator();
          }
        }
      },
      [this](const ArvMeta::GetLeaderBoardResponse*) { OnLeaderBoardUpdated(); });
  UIUpdater::Add(this);
  // Read again and not reused from above, since the calls in between may have led to another
  // building object.
  arena = ArenaBuilding();
  if (arena != nullptr) SetBuilding(*arena, true);
  if (inventory != nullptr) inventory->RefreshAsyncPvpLeaderBoardIfNeed();
  RefreshTickets();
  ManageButtons();
  RefreshShopIndicator();
}

// Stops both sources of refreshes, ticks and inventory events, while the elements are still in
// place.
void MainAsyncPvpWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

void MainAsyncPvpWindow::OnRelease() {
  _buyTicketDialog = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*ticketIconImage);
  WindowResourceHelperExtensions::CancelLoading(*blackMarketIconImage);
  // The rows hold raw pointers into the leaderboard and the league, so they are not kept while the
  // window is closed and those objects may be replaced.
  _topPlayersScrollItemsData.clear();
  playersScroll->ClearCells();
  leaguesScroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

// Ignores a building that is being reshuffled, which leaves the former content on screen.
// Otherwise it takes over the ticket deadline and refreshes the timers, the player rows, the
// reward and the leagues.
void MainAsyncPvpWindow::SetBuilding(const Building& building, bool lookAtPlayer) {
  if (building.Reshuffling) return;
  _nextBattleAttemptGenerateTime = building.NextBattleAttemptGenerateTime;
  UIUpdate();
  RefreshTopPlayersScrollItemsData(lookAtPlayer);
  RefreshReward();
  leaguesScroll->RefreshVisible(false);
  // RefreshVisible only binds cells that exist already. On the first call there are none, so the
  // list has to be filled from the start.
  if (mLeagues->Provider().Data().empty()) leaguesScroll->RefillCells(0, false);
}

void MainAsyncPvpWindow::UIUpdate() {
  // An end time below 1 means that none is known. The label is then emptied once; the check for
  // text keeps later ticks from writing it again.
  if (_leagueEndTime < 1) {
    if (!leagueTimerLabel->text.empty()) HelperExtension::SetText(leagueTimerLabel, "");
  } else {
    // Two rich text colours are used, one for the caption and one for the time. The second tag is
    // opened in the prefix and closed by the suffix, so the two strings must be changed together.
    ArenaCountdown(leagueTimerLabel, "<color=#6fe2ff>" + _timeBeforeLeagueEndLocalization + "</color> <color=#ffffff>",
                   "</color>", _leagueEndTime);
  }
  // No deadline means that no ticket is being generated, and the label is blank. Otherwise it
  // reads "+1: " followed by the time left.
  if (!_nextBattleAttemptGenerateTime) {
    if (!ticketTimerLabel->text.empty()) HelperExtension::SetText(ticketTimerLabel, "");
  } else {
    ArenaCountdown(ticketTimerLabel, "+1: ", "", *_nextBattleAttemptGenerateTime);
  }
}

// Rebuilds the row vector and then brings the list's cells in line with it. This has to happen
// after every change of board, since old rows point into the former one.
void MainAsyncPvpWindow::RefreshTopPlayersScrollItemsData(bool lookAtPlayer) {
  const Building* arena = ArenaBuilding();
  const Rules::League* league = arena != nullptr ? arena->currentLeagueDescription : nullptr;
  const Rules::LeaderBoard* board = ArenaBoard();
  const int32_t offset =
      ArenaTopRows::Build(_topPlayersScrollItemsData, league, board, ArenaLeagues(arena), ArenaOwnId(), lookAtPlayer);
  if (league == nullptr) return;
  _leagueEndTime = ArenaTopRows::LeagueEndTime(board);
  // With the own row at index 12 the offset is 10 and the list is refilled from there. At index 1
  // the offset is -1, and the other branch is taken.
  if (offset >= 0) {
    playersScroll->RefillCells(offset, true);
  } else {
    // A negative offset keeps the list's start; its rows are bound anew.
    playersScroll->RefreshVisible(false);
    if (mPlayers->Provider().Data().empty()) playersScroll->RefillCells(0, false);
  }
}

void MainAsyncPvpWindow::RefreshReward() {
  const Rules::LeaderBoard* board = ArenaBoard();
  const Rules::League* league = ArenaCurrentLeague();
  Rules::Place own;
  // Stays -1 when the board, the league or the own record is missing, and GetRewardIndexByPlace
  // may also find no range. Those cases share the branch that empties the header and hides the
  // reward cells.
  int32_t k = -1;
  if (board != nullptr && league != nullptr && Rules::TryGetCurrentPlayerRecord(board, own)) {
    k = Rules::GetRewardIndexByPlace(*league, own.Place);
  }
  if (k < 0) {
    HelperExtension::SetText(rewardHeaderLabel, "");
    for (UIElement* e : rewardElements) HelperExtension::SetVisible(*e, false);
    return;
  }
  HelperExtension::SetVisible(*rewardNoPlaceLabel, !own.Played);
  const auto& range = *league->ReshuffleRewards[size_t(k)];
  std::string header = ArenaLocalized("window/async_pvp_reward_for_place");
  // Arguments are the first place of the range, the own place and the last place. For place 7 in a
  // range from 4 to 10 they are 4, 7 and 10. Before the first battle there is no real place, so
  // question marks stand in for all three.
  if (own.Played) {
    header = ArenaReplace(std::move(header), 0, std::to_string(range.MinPlace));
    header = ArenaReplace(std::move(header), 1, std::to_string(own.Place));
    header = ArenaReplace(std::move(header), 2, std::to_string(Rules::GetMaxPlaceByRewardIndex(*league, k)));
  } else {
    for (int32_t i = 0; i < 3; ++i) header = ArenaReplace(std::move(header), i, "?");
  }
  HelperExtension::SetText(rewardHeaderLabel, header);
  size_t used = 0;
  if (own.Played && range.Items != nullptr) {
    for (const auto& item : range.Items->Items) {
      if (used >= rewardElements.size()) break;
      const auto* d = ArenaDescription(item->ItemDescId);
      // Items marked as hidden are skipped before a cell is taken, so they leave no gap and do not
      // use up one of the cells. An item without a description still takes a cell and shows its
      // count.
      if (d != nullptr && d->HideInRewardPreview()) continue;
      UIElement& cell = *rewardElements[used++];
      HelperExtension::SetVisible(cell, true);
      if (d != nullptr) {
        WindowResourceHelperExtensions::LoadSprite(cell, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
      }
      HelperExtension::SetText(cell.Find("count"), std::to_string(item->Count));
    }
  }
  // Hides the cells left over, which is all of them while the player has not fought.
  for (size_t i = used; i < rewardElements.size(); ++i) HelperExtension::SetVisible(*rewardElements[i], false);
}

void MainAsyncPvpWindow::RefreshTickets() {
  int32_t max = 0;
  const int32_t count = ArenaTicketCount(max);
  HelperExtension::SetText(ticketCurrentCountLabel, std::to_string(count));
  HelperExtension::SetText(ticketMaxCountLabel, "/" + std::to_string(max));
}

// The battle price decides which button is seen. If the building, its description or the price is
// missing, the battle counts as not payable and the buy button is shown. The indicator on the
// start button additionally needs the arena's own rule to ask for it.
void MainAsyncPvpWindow::ManageButtons() {
  const Building* arena = ArenaBuilding();
  const Yal::Price* price =
      arena != nullptr && arena->asyncPvpItemDescription != nullptr ? arena->asyncPvpItemDescription->BattlePrice : nullptr;
  const bool canFight = price != nullptr && ArvMeta::PriceExtensions::IsEnoughSync(ArvMeta::PriceExtensions::ToValue(*price), false);
  HelperExtension::SetVisible(startButton->element(), canFight);
  HelperExtension::SetVisible(buyButton->element(), !canFight);
  HelperExtension::SetVisible(*startButtonIndicatorGroup,
                              canFight && arena != nullptr && ArvMeta::AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*arena));
}

void MainAsyncPvpWindow::RefreshShopIndicator() {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  // Marked only when a shop building exists and reports a reroll; with no inventory the indicator
  // is simply hidden.
  const bool marked = inventory != nullptr && inventory->AsyncPvpShopBuildingItem != nullptr &&
                      ArvMeta::ShopBuildingExtensions::HasBeenRerolled(*inventory->AsyncPvpShopBuildingItem);
  HelperExtension::SetVisible(*blackMarketIndicatorGroup, marked);
}

// Runs when a new board arrives. A finished league is announced first in its own window; the lists
// are refreshed afterwards in every case, because the rows still refer to the former board.
void MainAsyncPvpWindow::OnLeaderBoardUpdated() {
  Building* arena = ArenaInventory() != nullptr ? ArenaInventory()->AsyncPvpBuildingItem : nullptr;
  if (arena != nullptr && Rules::HasLeagueReward(*arena)) {
    // Set before the window is looked up, so the result counts as seen even if no window can be
    // opened for it.
    arena->shuffleInfoWasViewed = true;
    // HasLeagueReward is the only guard for this dereference, so the line must stay inside that
    // condition.
    const auto& info = *arena->ShuffleInfo;
    ArvWindowManager* m = ArvWindowManager::Instance();
    auto* window = m != nullptr ? m->Get<NewLeagueWindow>(WindowList::NewLeague) : nullptr;
    if (window != nullptr) {
      // A player who did not fight has no meaningful old place. The -1 passed instead makes
      // NewLeagueWindow print "-".
      window->Init(info.OldLeagueId, info.NewLeagueId, info.BattlePlayed ? info.OldPlace : -1);
      m->ProcessOpen(window);
    }
  }
  leaguesScroll->RefreshVisible(false);
  RefreshTopPlayersScrollItemsData(true);
  RefreshReward();
}

void MainAsyncPvpWindow::OnBuyClick() {
  const Building* arena = ArenaBuilding();
  if (arena == nullptr || arena->BuyTicketPrice == nullptr) return;
  // The price is copied into a value that the dialog's callbacks capture. The building may be
  // replaced while the dialog is open, and the purchase check still works with the price that was
  // displayed.
  const Yal::ValuePrice price = ArvMeta::PriceExtensions::ToValue(*arena->BuyTicketPrice);
  Client::Hooks::DialogRequest dialog;
  dialog.Title = ArenaLocalized("window/async_buy_popup_title");
  dialog.Text = ArenaLocalized("window/async_buy_popup_label");
  dialog.ConfirmCaption = ArenaLocalized("window/async_buy_popup_buy_button");
  dialog.CancelCaption = ArenaLocalized("button/cancel");
  // Buying takes two steps: confirming starts the check for enough resources, and only its
  // callback asks the service for the ticket. Inventory and service are looked up at that last
  // moment and nothing is sent if they are gone.
  dialog.OnConfirm = [price] {
    ArvMeta::PriceExtensions::IsEnoughAsync(price, [] {
      ArvMeta::PlayerInventory* inventory = ArenaInventory();
      auto* service = inventory != nullptr ? inventory->ItemsService().AsyncPvpArena() : nullptr;
      if (service != nullptr) service->BuyTicket();
    });
  };
  Client::Hooks::MetaWindows().ShowDialogWithPrice(dialog, price);
  ArvWindowManager* m = ArvWindowManager::Instance();
  // The dialog is found by its window id after it was shown, so that TryCloseBuyTicketDialog can
  // close it later from outside.
  _buyTicketDialog = m != nullptr ? m->SearchWindow(WindowList::DialogWithPriceWindow) : nullptr;
}

}  // namespace Client::UI

namespace Client::UI {

// ---- AsyncPvpEnemiesScrollItem

AsyncPvpEnemiesScrollItem::AsyncPvpEnemiesScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1300.0f, 120.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = kArenaClear;
  backImage = &UITemplates::Quiet(UITemplates::Image(cell, "back", Vec2{0.5f, 0.5f}, Vec2{1300.0f, 120.0f}, UIColors::darkBlue));
  UIElement& body = cell.AddChild("top");
  body.SetFixed(Vec2{0.43f, 0.5f}, Vec2{1100.0f, 110.0f});
  // The player row is embedded here and not handed out by a list, so nobody else drives its life
  // cycle. This cell has to forward OnRetain and OnRelease to it.
  asyncPvpTopScrollItem = std::make_unique<AsyncPvpTopScrollItem>(body, "row");
  myHeroesLabel = &UITemplates::Quiet(UITemplates::Label(cell, "myHeroes", Vec2{0.92f, 0.5f}, Vec2{200.0f, 50.0f}, 24));
  // Sits at the same anchor as myHeroesLabel. The Init methods show the label for the own row and
  // the button for an opponent, and hide both while loading.
  startBattleButton = ArenaRowButton(cell, "start", Vec2{0.92f, 0.5f}, UIColors::buttonGreen);
  startBattleButton->onClick = [this] { OnStartClick(); };
}

void AsyncPvpEnemiesScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  // Without this the embedded row would have no localized texts to show.
  asyncPvpTopScrollItem->OnRetain();
  HelperExtension::SetText(myHeroesLabel, ArenaLocalized("window/pvp_my_heroes"));
  startBattleButton->SetCaption(ArenaLocalized("button/start"));
}

void AsyncPvpEnemiesScrollItem::OnRelease() {
  asyncPvpTopScrollItem->OnRelease();
  // Reset together with the embedded row, so that a pooled cell does not keep the former opponent
  // as the target of its start button.
  _playerId = 0;
  ArvAbstractScrollItem::OnRelease();
}

// The inner loading back is made transparent, as this cell has a wider back of its own. The start
// button is hidden because no opponent can be challenged yet.
void AsyncPvpEnemiesScrollItem::InitAsLoading(int64_t place) {
  asyncPvpTopScrollItem->InitAsLoading(place);
  asyncPvpTopScrollItem->loadingBackImage->color = kArenaClear;
  HelperExtension::SetVisible(*myHeroesLabel, false);
  HelperExtension::SetVisible(startBattleButton->element(), false);
}

// Used for the single row above the opponents. Its own back is hidden and the inner one made
// transparent, which leaves the row without a plate.
void AsyncPvpEnemiesScrollItem::InitWithCurrentPlayer(const Building& building) {
  HelperExtension::SetVisible(*backImage, false);
  if (ArenaBoard() == nullptr) {
    InitAsLoading(0);
    // InitAsLoading does not set the place colour, so it is given here. InitWithEnemy does the
    // same with the opponents' colour, which matters because cells are reused.
    asyncPvpTopScrollItem->loadingPlaceBackImage->color = placeBackImageMyColor;
    return;
  }
  asyncPvpTopScrollItem->InitWithCurrentPlayer(building);
  asyncPvpTopScrollItem->placeBackImage->color = placeBackImageMyColor;
  asyncPvpTopScrollItem->backImage->color = kArenaClear;
  HelperExtension::SetVisible(*myHeroesLabel, true);
  HelperExtension::SetVisible(startBattleButton->element(), false);
}

// Draws the leaderboard record through the embedded row and then overwrites what differs for an
// opponent. Without a board the cell stays in its loading look, with the start button hidden, so
// it cannot be started.
void AsyncPvpEnemiesScrollItem::InitWithEnemy(const Enemy& enemy) {
  HelperExtension::SetVisible(*backImage, true);
  const Rules::LeaderBoard* board = ArenaBoard();
  if (board == nullptr) {
    InitAsLoading(0);
    asyncPvpTopScrollItem->loadingPlaceBackImage->color = placeBackImageEnemyColor;
    return;
  }
  _playerId = enemy.PlayerId;
  Rules::Place entry;
  Rules::TryGetRecordByPlayerId(board, enemy.PlayerId, entry);
  asyncPvpTopScrollItem->InitWithPlayer(entry);
  // The overrides must come after InitWithPlayer, which writes the same elements. The place is
  // taken from the proposal and not from the record, and the score line shows the points a win
  // would bring, for example 25 as argument 0.
  HelperExtension::SetText(asyncPvpTopScrollItem->placeLabel, std::to_string(enemy.Place));
  asyncPvpTopScrollItem->placeBackImage->color = placeBackImageEnemyColor;
  asyncPvpTopScrollItem->backImage->color = kArenaClear;
  HelperExtension::SetText(asyncPvpTopScrollItem->scoreLabel,
                           ArenaReplace(ArenaLocalized("window/async_pvp_points_for_win"), 0, std::to_string(enemy.PointsForWin)));
  HelperExtension::SetVisible(*myHeroesLabel, false);
  HelperExtension::SetVisible(startBattleButton->element(), true);
}

void AsyncPvpEnemiesScrollItem::OnStartClick() {
  const Rules::Building* arena = ArenaBuilding();
  if (arena == nullptr || arena->asyncPvpItemDescription == nullptr || arena->asyncPvpItemDescription->BattlePrice == nullptr) {
    return;
  }
  // The id is copied because the price check may answer later, when this cell could already be
  // bound to another opponent.
  const int64_t playerId = _playerId;
  ArvMeta::PriceExtensions::IsEnoughAsync(ArvMeta::PriceExtensions::ToValue(*arena->asyncPvpItemDescription->BattlePrice), [playerId] {
    // The squad screen picks the heroes against this enemy.
    const SquadOpener& open = OpenSquad();
    if (!open || !open(playerId)) Shared::Log::e("AsyncPvpEnemies: no squad screen for enemy {0}", playerId);
  });
}

// One opener shared by all cells, returned by reference so that other code can assign it. It
// starts out empty and is created on first use.
AsyncPvpEnemiesScrollItem::SquadOpener& AsyncPvpEnemiesScrollItem::OpenSquad() {
  static SquadOpener opener;
  return opener;
}

// ---- AsyncPvpEnemiesWindow

class AsyncPvpEnemiesWindow::Source final : public IArvScrollDataSource<AsyncPvpEnemiesScrollItem> {
 public:
  // As in the other sources, cells are created under a scroll that the window assigns after
  // building this object, so the factory reads it late.
  explicit Source(AsyncPvpEnemiesWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<AsyncPvpEnemiesScrollItem>(mWindow.enemiesScroll->content(),
                                                             "enemy" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  int32_t GetCount() override {
    const Building* arena = ArenaBuilding();
    // The list of opponents is optional: a building without one gives zero rows, the same as no
    // building.
    return arena != nullptr && arena->Enemies ? int32_t(arena->Enemies->size()) : 0;
  }
  AsyncPvpEnemiesScrollItem* Retain() override { return mPool.Retain(); }
  void Release(AsyncPvpEnemiesScrollItem* item) override { mPool.Release(item); }
  void Refresh(AsyncPvpEnemiesScrollItem& item, int32_t index) override {
    const Building* arena = ArenaBuilding();
    // Checked again because the opponents may have been regenerated, and their number changed,
    // since the count was taken.
    if (arena == nullptr || !arena->Enemies || index < 0 || size_t(index) >= arena->Enemies->size()) return;
    item.InitWithEnemy((*arena->Enemies)[size_t(index)]);
  }
  ArvScrollDataProvider<AsyncPvpEnemiesScrollItem>& Provider() { return mProvider; }

 private:
  using Building = AsyncPvpEnemiesScrollItem::Building;
  AsyncPvpEnemiesWindow& mWindow;
  MicroPool<AsyncPvpEnemiesScrollItem> mPool;
  ArvScrollDataProvider<AsyncPvpEnemiesScrollItem> mProvider;
  int32_t mMade = 0;
};

AsyncPvpEnemiesWindow::AsyncPvpEnemiesWindow() : ArvBaseWindow("AsyncPvpEnemiesWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  mSource = std::make_unique<Source>(*this);
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.05f}, Vec2{1000.0f, 60.0f}, 40);
  UIElement& own = root().AddChild("own");
  own.SetFixed(Vec2{0.4f, 0.15f}, Vec2{1300.0f, 120.0f});
  // The same cell type as in the list, but owned by the window and living outside any pool. The
  // window must therefore call its OnRetain and OnRelease itself.
  currentPlayerScrollItem = std::make_unique<AsyncPvpEnemiesScrollItem>(own, "row");
  enemiesScroll = &ArenaList(*this, root(), "enemies", Vec2{0.4f, 0.55f}, Vec2{1320.0f, 640.0f});
  enemiesScroll->dataProvider = &mSource->Provider();
  UIElement& side = root().AddChild("side");
  side.SetFixed(Vec2{0.88f, 0.5f}, Vec2{400.0f, 900.0f});
  resourceIconImage = &UITemplates::Quiet(UITemplates::Image(side, "ticketIcon", Vec2{0.15f, 0.1f}, Vec2{60.0f, 60.0f}, UIColors::white));
  currentResourceCountLabel = &UITemplates::Label(side, "tickets", Vec2{0.4f, 0.1f}, Vec2{100.0f, 50.0f}, 30);
  maxResourceCountLabel = &UITemplates::Label(side, "max", Vec2{0.6f, 0.1f}, Vec2{100.0f, 50.0f}, 30);
  resourceTimerLabel = &UITemplates::Label(side, "ticketTimer", Vec2{0.5f, 0.18f}, Vec2{300.0f, 40.0f}, 24);
  rerollTimerTextLabel = &UITemplates::Label(side, "rerollText", Vec2{0.5f, 0.6f}, Vec2{380.0f, 40.0f}, 24);
  rerollTimerValueLabel = &UITemplates::Label(side, "rerollTimer", Vec2{0.5f, 0.66f}, Vec2{380.0f, 40.0f}, 24);
  rerollButton = &PriceDialogs::Button(*this, side, "reroll", Vec2{0.5f, 0.78f}, UIColors::buttonGreen, 1);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.05f}, UIColors::gray);
}

// Keeps the updater from calling a window that is destroyed while still registered.
AsyncPvpEnemiesWindow::~AsyncPvpEnemiesWindow() { UIUpdater::Remove(this); }

const std::vector<AsyncPvpEnemiesScrollItem*>& AsyncPvpEnemiesWindow::Rows() const { return mSource->Provider().Data(); }

void AsyncPvpEnemiesWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  // Works on the building of the moment in both steps. The first price is used for the check,
  // while the request sends the id and price read after the check; if the building or its price is
  // gone by then, nothing is sent.
  rerollButton->onClick = [] {
    const Rules::Building* arena = ArenaBuilding();
    if (arena == nullptr || arena->ReRollPrice == nullptr) return;
    ArvMeta::PriceExtensions::IsEnoughAsync(ArvMeta::PriceExtensions::ToValue(*arena->ReRollPrice), [] {
      // The building may have been replaced meanwhile: its price as it is now.
      const Rules::Building* now = ArenaBuilding();
      ArvMeta::PlayerInventory* inventory = ArenaInventory();
      auto* service = inventory != nullptr ? inventory->ItemsService().AsyncPvpArena() : nullptr;
      if (service != nullptr && now != nullptr && now->ReRollPrice != nullptr) {
        service->ForceGenerateEnemies(now->ItemId, *now->ReRollPrice);
      }
    });
  };
}

void AsyncPvpEnemiesWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  // Must come before RefreshRows in OnShow, since the row's captions and texts are loaded here.
  currentPlayerScrollItem->OnRetain();
  HelperExtension::SetText(headerLabel, ArenaLocalized("window/pvp_select_enemy_header"));
  HelperExtension::SetText(rerollTimerTextLabel, ArenaLocalized("window/pvp_reroll_description"));
  rerollButton->SetCaption(ArenaLocalized("button/pvp_enemies_reroll"));
  if (const auto* d = ArenaDescription(MainAsyncPvpWindow::TICKET)) {
    WindowResourceHelperExtensions::LoadSprite(*resourceIconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
  }
}

void AsyncPvpEnemiesWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  mEvents.Hold(
      inventory,
      [this](const std::vector<ArvMeta::UpdatedItem>& items) {
        for (const auto& item : items) {
          if (item.itemDescriptionType == 24) {
            RefreshRows();
            // The reroll price belongs to the building and can change with it, so it is refreshed
            // along with the rows.
            RefreshRerollPrice();
          } else if (item.descriptionId == MainAsyncPvpWindow::TICKET) {
            RefreshTickets();
          }
        }
      },
      [this](const ArvMeta::GetLeaderBoardResponse*) { RefreshRows(); });
  UIUpdater::Add(this);
  RefreshRows();
  // Asks for the board only when there is none, and after subscribing, so that the answer leads to
  // RefreshRows. Until then the rows show their loading look.
  if (inventory != nullptr && inventory->AsyncPvpLeaderBoard == nullptr) inventory->RefreshAsyncPvpLeaderBoard();
  RefreshTickets();
  RefreshRerollPrice();
}

// Rebinds the opponents, the own row and both deadlines together, so they come from the same state
// of the building. It serves the first display as well as later updates.
void AsyncPvpEnemiesWindow::RefreshRows() {
  enemiesScroll->RefreshVisible(false);
  // With no cells yet there is nothing to rebind, so the first call has to fill the list.
  if (mSource->Provider().Data().empty()) enemiesScroll->RefillCells(0, false);
  const Rules::Building* arena = ArenaBuilding();
  if (arena != nullptr) {
    currentPlayerScrollItem->InitWithCurrentPlayer(*arena);
    // The deadlines are copied out, so UIUpdate can run on every tick without going through the
    // building.
    _nextBattleAttemptGenerateTime = arena->NextBattleAttemptGenerateTime;
    _nextRerollTime = arena->NextEnemiesGenerateTime;
  } else {
    currentPlayerScrollItem->InitAsLoading(0);
    _nextBattleAttemptGenerateTime.reset();
    _nextRerollTime.reset();
  }
  // Redraws the timers at once; otherwise they would show the old deadlines until the next tick.
  UIUpdate();
}

void AsyncPvpEnemiesWindow::RefreshTickets() {
  int32_t max = 0;
  // ArenaTicketCount also fills `max`, so this line has to run before the one that prints the
  // limit.
  HelperExtension::SetText(currentResourceCountLabel, std::to_string(ArenaTicketCount(max)));
  HelperExtension::SetText(maxResourceCountLabel, "/" + std::to_string(max));
}

void AsyncPvpEnemiesWindow::RefreshRerollPrice() {
  const Rules::Building* arena = ArenaBuilding();
  // With no price at hand the button keeps the one it showed before.
  if (arena != nullptr && arena->ReRollPrice != nullptr) {
    rerollButton->SetValuePrice(ArvMeta::PriceExtensions::ToValue(*arena->ReRollPrice), true);
  }
}

void AsyncPvpEnemiesWindow::UIUpdate() {
  // An unset deadline blanks its label once, and the test for text avoids repeated writes on later
  // ticks. The two timers are independent, so one can run while the other is empty.
  if (_nextBattleAttemptGenerateTime) {
    ArenaCountdown(resourceTimerLabel, "+1: ", "", *_nextBattleAttemptGenerateTime);
  } else if (!resourceTimerLabel->text.empty()) {
    HelperExtension::SetText(resourceTimerLabel, "");
  }
  if (_nextRerollTime) {
    ArenaCountdown(rerollTimerValueLabel, "", "", *_nextRerollTime);
  } else if (!rerollTimerValueLabel->text.empty()) {
    HelperExtension::SetText(rerollTimerValueLabel, "");
  }
}

void AsyncPvpEnemiesWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

void AsyncPvpEnemiesWindow::OnRelease() {
  // Unlike the inner row of a list cell, the own row is not released by ClearCells, which is why
  // it gets its own OnRelease call below.
  _nextBattleAttemptGenerateTime.reset();
  _nextRerollTime.reset();
  WindowResourceHelperExtensions::CancelLoading(*resourceIconImage);
  currentPlayerScrollItem->OnRelease();
  enemiesScroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

// ---- AsyncPvpEnemyInfoHeroSlot

AsyncPvpEnemyInfoHeroSlot::AsyncPvpEnemyInfoHeroSlot(UIElement& parent, const std::string& name) {
  canvasGroup = &parent.AddChild(name);
  canvasGroup->SetFixed(Vec2{0.5f, 0.5f}, Vec2{260.0f, 420.0f});
  canvasGroup->hasImage = true;
  canvasGroup->color = UIColors::darkBlue;
  heroImage = &UITemplates::Quiet(UITemplates::Image(*canvasGroup, "hero", Vec2{0.5f, 0.25f}, Vec2{180.0f, 180.0f}, UIColors::white));
  levelLabel = &UITemplates::Quiet(UITemplates::Label(*canvasGroup, "level", Vec2{0.85f, 0.08f}, Vec2{60.0f, 40.0f}, 24));
  // One picture per possible star, from 0.2 in steps of 0.15; SetStars is later given this whole
  // vector together with the hero's grade.
  for (int32_t i = 0; i < UIHelpers::StarsMaxCount; ++i) {
    heroStarsImage.push_back(&UITemplates::Quiet(UITemplates::Image(*canvasGroup, "star" + std::to_string(i),
                                                       Vec2{0.2f + 0.15f * static_cast<float>(i), 0.5f},
                                                       Vec2{30.0f, 30.0f}, UIColors::yellow)));
  }
  powerTextLabel = &UITemplates::Quiet(UITemplates::Label(*canvasGroup, "powerText", Vec2{0.5f, 0.6f}, Vec2{240.0f, 36.0f}, 22));
  powerValueLabel = &UITemplates::Quiet(UITemplates::Label(*canvasGroup, "power", Vec2{0.5f, 0.68f}, Vec2{240.0f, 36.0f}, 26));
  weaponImage = &UITemplates::Quiet(UITemplates::Image(*canvasGroup, "weapon", Vec2{0.5f, 0.86f}, Vec2{100.0f, 100.0f}, UIColors::white));
  // Occupies the same spot as the weapon picture. InitWithEnemyHero shows one of the two and hides
  // the other.
  noWeaponGroup = &UITemplates::Quiet(UITemplates::Label(*canvasGroup, "noWeapon", Vec2{0.5f, 0.86f}, Vec2{200.0f, 40.0f}, 22));
}

// The weapon object is borrowed from a pool, so it has to be given back even if the window goes
// away without a release.
AsyncPvpEnemyInfoHeroSlot::~AsyncPvpEnemyInfoHeroSlot() { ResetWeapon(); }

// Gives the pooled object back at most once: the pointer is cleared right after, so repeated calls
// from the destructor, a rebinding or the window's release are harmless.
void AsyncPvpEnemyInfoHeroSlot::ResetWeapon() {
  if (_itemWithCount != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(_itemWithCount);
  _itemWithCount = nullptr;
}

void AsyncPvpEnemyInfoHeroSlot::SetVisible(bool visible) { HelperExtension::SetVisible(*canvasGroup, visible); }

void AsyncPvpEnemyInfoHeroSlot::InitWithEnemyHero(const Hero& hero) {
  // Comes first, so the previous weapon is returned on every path, including the early return for
  // an unknown hero.
  ResetWeapon();
  const Yal::HeroItemDescription* description = ArenaHeroDescription(hero.HeroDescId);
  if (description == nullptr) {
    SetVisible(false);
    return;
  }
  WindowResourceHelperExtensions::LoadSprite(
      *heroImage, ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(*description, ArenaSkinDescription(hero.SkinId)));
  HelperExtension::SetText(levelLabel, std::to_string(hero.HeroLevel));
  UIHelpers::SetStars(heroStarsImage, hero.HeroGrade, UIHelpers::StarsMaxCount);
  const float power = Rules::GetRpgParameter(hero, 1);
  HelperExtension::SetText(powerValueLabel, std::to_string(Shared::Numeric::TruncToInt32(power)));
  // The object is taken before it is known whether the hero has a weapon, since TryGetWeapon fills
  // it in place. If there is no weapon or it has no description, it goes straight back to the pool
  // and the text is shown instead of the picture.
  _itemWithCount = ArvMeta::ItemWithCountNanoPoolObject::Retain();
  if (Rules::TryGetWeapon(hero, *_itemWithCount) && _itemWithCount->itemDescription != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*weaponImage,
                                               ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*_itemWithCount->itemDescription));
    HelperExtension::SetVisible(*weaponImage, true);
    HelperExtension::SetVisible(*noWeaponGroup, false);
  } else {
    ResetWeapon();
    WindowResourceHelperExtensions::CancelLoading(*weaponImage);
    HelperExtension::SetVisible(*weaponImage, false);
    HelperExtension::SetVisible(*noWeaponGroup, true);
  }
  // Done last, so a slot hidden for an earlier opponent reappears only with its new content.
  SetVisible(true);
}

void AsyncPvpEnemyInfoHeroSlot::OnWindowRetain() {
  HelperExtension::SetText(powerTextLabel, ArenaLocalized("upgrade/power"));
}

void AsyncPvpEnemyInfoHeroSlot::OnWindowRelease() {
  // Besides returning the weapon, both pending pictures are cancelled, so they cannot arrive once
  // the popup has been put away.
  ResetWeapon();
  WindowResourceHelperExtensions::CancelLoading(*heroImage);
  WindowResourceHelperExtensions::CancelLoading(*weaponImage);
}

// ---- AsyncPvpEnemyInfoPopup

AsyncPvpEnemyInfoPopup::AsyncPvpEnemyInfoPopup() : ArvBaseWindow("AsyncPvpEnemyInfoPopup") {
  root().hasImage = true;
  // Half-transparent black over the whole screen, with hit testing on, so the window beneath is
  // dimmed and does not receive the presses.
  root().color = Color{0, 0, 0, 160};
  root().raycastTarget = true;
  UIElement& panel = UITemplates::Panel(root(), Vec2{1200.0f, 800.0f}, UIColors::darkB);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.07f}, Vec2{900.0f, 60.0f}, 36);
  placeBackGraphic = &UITemplates::Image(panel, "placeBack", Vec2{0.1f, 0.2f}, Vec2{100.0f, 100.0f},
                                         AsyncPvpTopScrollItem::placeBackImageCommonColor);
  placeLabel = &UITemplates::Quiet(UITemplates::Label(panel, "place", Vec2{0.1f, 0.2f}, Vec2{100.0f, 60.0f}, 32));
  playerNameLabel = &UITemplates::Label(panel, "name", Vec2{0.4f, 0.17f}, Vec2{500.0f, 50.0f}, 32);
  playerScoreLabel = &UITemplates::Label(panel, "score", Vec2{0.4f, 0.24f}, Vec2{500.0f, 40.0f}, 26);
  playerPowerTextLabel = &UITemplates::Label(panel, "powerText", Vec2{0.8f, 0.17f}, Vec2{300.0f, 40.0f}, 24);
  playerPowerValueLabel = &UITemplates::Label(panel, "power", Vec2{0.8f, 0.24f}, Vec2{300.0f, 40.0f}, 30);
  UIElement& slots = panel.AddChild("heroes");
  slots.SetFixed(Vec2{0.5f, 0.65f}, Vec2{1000.0f, 440.0f});
  for (int32_t i = 0; i < HERO_SLOTS; ++i) {
    auto& slot = AddWidget<AsyncPvpEnemyInfoHeroSlot>(slots, "slot" + std::to_string(i));
    // Replaces the centred position the slot gave itself. The anchors are 0.17, 0.50 and 0.83 for
    // the first three slots.
    slot.canvasGroup->SetFixed(Vec2{0.17f + 0.33f * static_cast<float>(i), 0.5f}, Vec2{260.0f, 420.0f});
    heroSlots.push_back(&slot);
  }
  closeButton = &UITemplates::Button(*this, panel, "close", Vec2{0.93f, 0.07f}, UIColors::gray);
  closeButton->element().sizeDelta = Vec2{80.0f, 80.0f};
}

void AsyncPvpEnemyInfoPopup::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
}

void AsyncPvpEnemyInfoPopup::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(titleLabel, ArenaLocalized("window/async_pvp_player_info_title"));
  HelperExtension::SetText(playerPowerTextLabel, ArenaLocalized("window/total_power"));
}

// Each slot stands for the hero at the same index, so a null entry leaves its slot hidden and the
// others do not move up. AsyncPvpTopScrollItem does close such gaps.
void AsyncPvpEnemyInfoPopup::FillHeroes(const std::vector<std::unique_ptr<Rules::Hero>>& heroes) {
  for (size_t i = 0; i < heroSlots.size(); ++i) {
    if (i < heroes.size() && heroes[i] != nullptr) {
      heroSlots[i]->InitWithEnemyHero(*heroes[i]);
    } else {
      // A hidden slot must not keep the weapon of the opponent shown before, so it is returned
      // here as well.
      heroSlots[i]->ResetWeapon();
      heroSlots[i]->SetVisible(false);
    }
  }
}

namespace {
// The tests have a fixed priority: not having fought, then the fall zone, then the colours of the
// first places. In a small league where falling starts at 3, place 3 therefore gets the fall
// colour and not its own.
Color ArenaPopupPlaceColor(int64_t place, bool played) {
  if (!played) return AsyncPvpTopScrollItem::placeBackImageInactiveColor;
  const Rules::League* league = ArenaCurrentLeague();
  if (league != nullptr && place >= Rules::GetMinPlaceForFalling(*league)) {
    return AsyncPvpTopScrollItem::placeBackImageFallColor;
  }
  return AsyncPvpTopScrollItem::PlaceColor(place);
}
}  // namespace

// Combines two sources: place, power and heroes come from the proposal, name, score and whether
// the player has fought from the record. The place is left blank for a player who has not fought.
void AsyncPvpEnemyInfoPopup::InitWithEnemy(const Enemy& enemy, const Place& entry) {
  placeBackGraphic->color = ArenaPopupPlaceColor(enemy.Place, entry.Played);
  HelperExtension::SetText(placeLabel, entry.Played ? std::to_string(enemy.Place) : std::string());
  HelperExtension::SetText(playerNameLabel, entry.PlayerName);
  HelperExtension::SetText(playerScoreLabel, std::to_string(entry.RatingPoints));
  HelperExtension::SetText(playerPowerValueLabel, std::to_string(Shared::Numeric::TruncToInt32(enemy.TotalPower)));
  FillHeroes(enemy.SelectedEnemyHeroes);
}

// Used for players who are not proposed as opponents. The answer contains everything, so neither
// the board nor the building's opponents are consulted, apart from the league that decides the
// place colour.
void AsyncPvpEnemyInfoPopup::InitWithResponse(const PlayerInfo& info) {
  placeBackGraphic->color = ArenaPopupPlaceColor(info.Place, info.BattlePlayed);
  HelperExtension::SetText(placeLabel, std::to_string(info.Place));
  HelperExtension::SetText(playerNameLabel, info.PlayerName);
  HelperExtension::SetText(playerScoreLabel, std::to_string(info.RatingPoints));
  HelperExtension::SetText(playerPowerValueLabel, std::to_string(info.TotalPower));
  FillHeroes(info.SelectedEnemyHeroes);
}

// ---- AsyncPvpRewardsWindow

class AsyncPvpRewardsWindow::Source final : public IArvScrollDataSource<TowerDailyRewardsScrollItem> {
 public:
  // The window sets `scroll` after creating this source, so the factory looks it up only when a
  // cell is made.
  explicit Source(AsyncPvpRewardsWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<TowerDailyRewardsScrollItem>(mWindow.scroll->content(), "range" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  int32_t GetCount() override {
    // Reads the league remembered by the window at OnShow and not the current one, so the rows do
    // not change halfway if the league does.
    const League* league = mWindow._currentLeagueDescription;
    return league != nullptr ? int32_t(league->ReshuffleRewards.size()) : 0;
  }
  TowerDailyRewardsScrollItem* Retain() override { return mPool.Retain(); }
  void Release(TowerDailyRewardsScrollItem* item) override { mPool.Release(item); }
  void Refresh(TowerDailyRewardsScrollItem& item, int32_t index) override {
    const League* league = mWindow._currentLeagueDescription;
    if (league == nullptr || index < 0 || size_t(index) >= league->ReshuffleRewards.size()) return;
    const auto& range = *league->ReshuffleRewards[size_t(index)];
    // The own place goes to every cell along with the bounds of its range. It is 0 when the player
    // has no place yet.
    item.InitFromLeaderboard(range.MinPlace, Rules::GetMaxPlaceByRewardIndex(*league, index), range.Items.get(),
                             mWindow._currentPlace);
  }
  ArvScrollDataProvider<TowerDailyRewardsScrollItem>& Provider() { return mProvider; }

 private:
  using League = AsyncPvpRewardsWindow::League;
  AsyncPvpRewardsWindow& mWindow;
  MicroPool<TowerDailyRewardsScrollItem> mPool;
  ArvScrollDataProvider<TowerDailyRewardsScrollItem> mProvider;
  int32_t mMade = 0;
};

AsyncPvpRewardsWindow::AsyncPvpRewardsWindow() : ArvBaseWindow("AsyncPvpRewardsWindow") {
  root().hasImage = true;
  root().color = Color{0, 0, 0, 160};
  root().raycastTarget = true;
  mSource = std::make_unique<Source>(*this);
  UIElement& panel = UITemplates::Panel(root(), Vec2{1100.0f, 900.0f}, UIColors::darkB);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.06f}, Vec2{900.0f, 60.0f}, 36);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.13f}, Vec2{1000.0f, 50.0f}, 24);
  scroll = &ArenaList(*this, panel, "ranges", Vec2{0.5f, 0.58f}, Vec2{1020.0f, 700.0f});
  scroll->dataProvider = &mSource->Provider();
  closeButton = &UITemplates::Button(*this, panel, "close", Vec2{0.93f, 0.06f}, UIColors::gray);
  closeButton->element().sizeDelta = Vec2{80.0f, 80.0f};
}

AsyncPvpRewardsWindow::~AsyncPvpRewardsWindow() = default;

const std::vector<TowerDailyRewardsScrollItem*>& AsyncPvpRewardsWindow::Cells() const {
  return mSource->Provider().Data();
}

void AsyncPvpRewardsWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
}

void AsyncPvpRewardsWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(titleLabel, ArenaLocalized("window/async_pvp_rewards_popup_title"));
  HelperExtension::SetText(textLabel, ArenaLocalized("window/async_pvp_rewards_popup_text"));
  _currentLeagueDescription = ArenaCurrentLeague();
  Rules::Place own;
  // TryGetCurrentPlayerRecord runs first because it fills `own`. Without a record, or before the
  // first battle, the place is 0.
  _currentPlace = Rules::TryGetCurrentPlayerRecord(ArenaBoard(), own) && own.Played ? own.Place : 0;
  // Comes last, since binding the cells reads both the league and the place stored above.
  scroll->RefillCells(0, false);
}

void AsyncPvpRewardsWindow::OnRelease() {
  // A borrowed description, dropped so that the source reports zero rows while the window is
  // closed.
  _currentLeagueDescription = nullptr;
  _currentPlace = 0;
  scroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

// ---- NewLeagueWindow

NewLeagueWindow::NewLeagueWindow() : ArvBaseWindow("NewLeagueWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  previousLeagueIconImage = &UITemplates::Image(root(), "previousIcon", Vec2{0.3f, 0.35f}, Vec2{200.0f, 200.0f}, UIColors::white);
  previousLeagueTitleLabel = &UITemplates::Label(root(), "previousTitle", Vec2{0.3f, 0.15f}, Vec2{700.0f, 60.0f}, 30);
  previousLeaguePlaceTitleLabel = &UITemplates::Label(root(), "placeTitle", Vec2{0.3f, 0.55f}, Vec2{500.0f, 50.0f}, 26);
  previousLeaguePlaceValueLabel = &UITemplates::Label(root(), "place", Vec2{0.3f, 0.62f}, Vec2{300.0f, 60.0f}, 40);
  currentLeagueIconImage = &UITemplates::Image(root(), "currentIcon", Vec2{0.7f, 0.35f}, Vec2{200.0f, 200.0f}, UIColors::white);
  currentLeagueTitleLabel = &UITemplates::Label(root(), "currentTitle", Vec2{0.7f, 0.15f}, Vec2{700.0f, 60.0f}, 30);
  currentLeagueSmallLabel = &UITemplates::Label(root(), "small", Vec2{0.7f, 0.55f}, Vec2{700.0f, 50.0f}, 26);
  currentLeagueLargeLabel = &UITemplates::Label(root(), "large", Vec2{0.7f, 0.62f}, Vec2{700.0f, 60.0f}, 34);
  continueButton = &UITemplates::Button(*this, root(), "continue", Vec2{0.5f, 0.85f}, UIColors::buttonGreen);
}

// Only stores the values; OnShow turns them into texts and pictures. It must be called before the
// window is opened, as OnLeaderBoardUpdated does.
void NewLeagueWindow::Init(int32_t oldLeagueId, int32_t newLeagueId, int64_t place) {
  _oldLeagueId = oldLeagueId;
  _newLeagueId = newLeagueId;
  _place = place;
}

void NewLeagueWindow::Awake() {
  ArvBaseWindow::Awake();
  continueButton->onClick = [this] { OnCloseClick(); };
}

void NewLeagueWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  continueButton->SetCaption(ArenaLocalized("button/ok"));
}

void NewLeagueWindow::OnShow() {
  ArvBaseWindow::OnShow();
  const auto* leagues = ArenaLeagues(ArenaBuilding());
  // Returns the league together with its position, or null and -1 if the id is not in the list.
  // Null entries in the list are skipped.
  auto find = [leagues](int32_t id, int32_t& index) -> const Rules::League* {
    index = -1;
    if (leagues == nullptr) return nullptr;
    for (size_t i = 0; i < leagues->size(); ++i) {
      if ((*leagues)[i] != nullptr && (*leagues)[i]->LeagueId == id) {
        index = int32_t(i);
        return (*leagues)[i].get();
      }
    }
    return nullptr;
  };
  int32_t oldIndex = -1;
  int32_t newIndex = -1;
  const Rules::League* oldLeague = find(_oldLeagueId, oldIndex);
  const Rules::League* newLeague = find(_newLeagueId, newIndex);
  // An unknown old league is a normal case: the title is emptied and the icon load cancelled, so
  // that nothing from an earlier display remains.
  if (oldLeague != nullptr) {
    HelperExtension::SetText(previousLeagueTitleLabel, ArenaReplace(ArenaLocalized("window/async_pvp_the_league_was_ended"), 0,
                                                               HelperExtension::Localize(oldLeague->Name)));
    WindowResourceHelperExtensions::LoadSprite(*previousLeagueIconImage, oldLeague->Icon);
  } else {
    HelperExtension::SetText(previousLeagueTitleLabel, "");
    WindowResourceHelperExtensions::CancelLoading(*previousLeagueIconImage);
  }
  HelperExtension::SetText(previousLeaguePlaceTitleLabel, ArenaLocalized("window/async_pvp_leaderboard_place"));
  // Anything below 1 is printed as "-"; the caller passes -1 for a player who did not fight.
  HelperExtension::SetText(previousLeaguePlaceValueLabel, _place < 1 ? std::string("-") : std::to_string(_place));
  std::string newTitle;
  if (newLeague != nullptr) {
    newTitle = HelperExtension::Localize(newLeague->Name);
    WindowResourceHelperExtensions::LoadSprite(*currentLeagueIconImage, newLeague->Icon);
  } else {
    WindowResourceHelperExtensions::CancelLoading(*currentLeagueIconImage);
  }
  HelperExtension::SetText(currentLeagueTitleLabel, newTitle);
  // The tag picks both the texts and the animation, so the two cannot disagree. An old league
  // missing from the list counts as lower, which makes a first league look like a rise.
  mPlayedTag = LeagueChangeTag(leagues, _oldLeagueId, _newLeagueId);
  const char* large = "window/async_pvp_same_league";
  // Stays empty unless the player rose, and writing the empty text removes the congratulation of
  // an earlier display.
  std::string small;
  if (mPlayedTag == AnimationMachineStateTag::Increased) {
    small = ArenaLocalized("window/congratulation");
    large = "window/async_pvp_better_league";
  } else if (mPlayedTag == AnimationMachineStateTag::Decreased) {
    large = "window/async_pvp_worse_league";
  }
  HelperExtension::SetText(currentLeagueSmallLabel, small);
  // The name of the new league is argument 0. If that league is unknown, the name is an empty
  // string.
  HelperExtension::SetText(currentLeagueLargeLabel, ArenaReplace(ArenaLocalized(large), 0, newTitle));
  // The machine is optional. The tag is stored beforehand, so it can be read even when there is no
  // animation.
  if (animationMachine) animationMachine->PlayByTag(mPlayedTag);
}

// Closing the window is what claims the reward of the reshuffle. In offline mode without a
// connection no request is made; in offline mode with a connection it still is.
void NewLeagueWindow::OnRelease() {
  const bool offlineWithoutServer =
      Client::YALGameConfig::Data().offlineMode && !Client::Network::MetaProtocol::IsConnected();
  if (!offlineWithoutServer) {
    ArvMeta::PlayerInventory* inventory = ArenaInventory();
    auto* service = inventory != nullptr ? inventory->ItemsService().AsyncPvpArena() : nullptr;
    if (service != nullptr) service->ReceiveReshuffleReward();
  }
  // Back to neutral values, so a later opening without Init would show "-" as the place and not
  // the old result.
  _oldLeagueId = 0;
  _newLeagueId = 0;
  _place = -1;
  mPlayedTag = 0;
  WindowResourceHelperExtensions::CancelLoading(*previousLeagueIconImage);
  WindowResourceHelperExtensions::CancelLoading(*currentLeagueIconImage);
  ArvBaseWindow::OnRelease();
}

// ---- NewLeaderBoardPlaceWindow

void NewLeaderBoardPlaceWidget::InitWithPlace(const Place* entry, int64_t place) {
  // A neighbour can be missing, for example above the first place. The widget is then hidden and
  // its labels are left as they are.
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, entry != nullptr, false);
  if (entry == nullptr) return;
  HelperExtension::SetText(placeLabel, std::to_string(place));
  HelperExtension::SetText(nameLabel, entry->PlayerName);
  HelperExtension::SetText(pointsLabel, std::to_string(entry->RatingPoints));
  // Neighbours gain nothing, and the label must be emptied because it belongs to the same widget
  // type that shows a gain for the own row.
  HelperExtension::SetText(deltaPointsLabel, "");
}

// `entry` still holds the points from before the battle, while `points` is the new total. From
// 1200 to 1230 the row shows 1230 and "(+30)".
void NewLeaderBoardPlaceWidget::InitWithPlaceAndPoints(const Place& entry, int64_t place, int32_t points) {
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, true, false);
  HelperExtension::SetText(placeLabel, std::to_string(place));
  HelperExtension::SetText(nameLabel, entry.PlayerName);
  HelperExtension::SetText(pointsLabel, std::to_string(points));
  const std::string gain = GainText(int64_t(points) - entry.RatingPoints);
  if (!gain.empty()) HelperExtension::SetText(deltaPointsLabel, gain);
}

NewLeaderBoardPlaceWindow::NewLeaderBoardPlaceWindow() : ArvBaseWindow("NewLeaderBoardPlaceWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.1f}, Vec2{1000.0f, 60.0f}, 40);
  const char* names[3] = {"above", "own", "below"};
  // Index 0 is the neighbour above, 1 the own row with a different back, 2 the neighbour below.
  // OnShow fills the widgets by these positions, at the heights 0.30, 0.45 and 0.60.
  for (int32_t i = 0; i < 3; ++i) {
    NewLeaderBoardPlaceWidget& w = placesWidgets[i];
    w.canvasGroup = &UITemplates::Image(root(), names[i], Vec2{0.5f, 0.3f + 0.15f * static_cast<float>(i)},
                                        Vec2{1000.0f, 120.0f}, i == 1 ? UIColors::darkA : UIColors::darkBlue);
    w.canvasGroup->AddCanvasGroup();
    w.placeLabel = &UITemplates::Label(*w.canvasGroup, "place", Vec2{0.08f, 0.5f}, Vec2{120.0f, 60.0f}, 34);
    w.nameLabel = &UITemplates::Label(*w.canvasGroup, "name", Vec2{0.4f, 0.5f}, Vec2{450.0f, 60.0f}, 30);
    w.pointsLabel = &UITemplates::Label(*w.canvasGroup, "points", Vec2{0.75f, 0.5f}, Vec2{200.0f, 60.0f}, 30);
    w.deltaPointsLabel = &UITemplates::Label(*w.canvasGroup, "delta", Vec2{0.9f, 0.5f}, Vec2{160.0f, 60.0f}, 26);
  }
  hasPromotionGroup = &UITemplates::Image(root(), "promotion", Vec2{0.5f, 0.75f}, Vec2{600.0f, 60.0f}, UIColors::yellow);
  hasPromotionGroup->AddCanvasGroup();
  continueButton = &UITemplates::Button(*this, root(), "continue", Vec2{0.5f, 0.88f}, UIColors::buttonGreen);
}

// Takes a copy of the board, because the one in the inventory can be replaced while this window is
// open, and the comparison needs the standings from before the battle. A null board drops the old
// copy, and OnShow then leaves the rows alone.
void NewLeaderBoardPlaceWindow::Init(const LeaderBoard* leaderBoard, int32_t pointsValue) {
  _asyncPvpLeaderBoardCache.reset();
  if (leaderBoard != nullptr) {
    _asyncPvpLeaderBoardCache = std::make_unique<LeaderBoard>();
    _asyncPvpLeaderBoardCache->LeagueId = leaderBoard->LeagueId;
    _asyncPvpLeaderBoardCache->ReShuffleDate = leaderBoard->ReShuffleDate;
    _asyncPvpLeaderBoardCache->Places = leaderBoard->Places;
    _asyncPvpLeaderBoardCache->ReShufflingInProgress = leaderBoard->ReShufflingInProgress;
    _asyncPvpLeaderBoardCache->EnableLeagues = leaderBoard->EnableLeagues;
  }
  _pointsValue = pointsValue;
}

void NewLeaderBoardPlaceWindow::Awake() {
  ArvBaseWindow::Awake();
  continueButton->onClick = [this] { OnCloseClick(); };
}

void NewLeaderBoardPlaceWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(headerLabel, ArenaLocalized("window/leaderboard_place_header"));
  continueButton->SetCaption(ArenaLocalized("button/continue"));
}

void NewLeaderBoardPlaceWindow::OnShow() {
  ArvBaseWindow::OnShow();
  if (_asyncPvpLeaderBoardCache != nullptr) {
    // `rows.above` and `rows.below` point into the cached copy, so the cache must not be reset
    // while they are in use.
    const ArvMeta::LeaderBoardPlaceRows rows =
        ArvMeta::LeaderBoardPlaceRows::Build(*_asyncPvpLeaderBoardCache, ArenaOwnId(), _pointsValue);
    placesWidgets[0].InitWithPlace(rows.above, rows.abovePlace);
    placesWidgets[1].InitWithPlaceAndPoints(rows.own, rows.ownPlace, _pointsValue);
    placesWidgets[2].InitWithPlace(rows.below, rows.belowPlace);
    HelperExtension::SetVisibleAndInteractable(*hasPromotionGroup, rows.hasPromotion, false);
    if (!rows.hasPromotion && animationMachine && animationMachine->CurrentState() != nullptr) {
      animationMachine->SampleState(1.0f);
    }
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  ArvBaseWindow* cover = m->SearchWindow(WindowList::CharacterSelectWindow);
  // Only one window is looked for as the cover: the boxes window is tried if the character
  // selection is not there. With neither, the order of the windows is left alone.
  if (cover == nullptr) cover = m->SearchWindow(WindowList::Boxes);
  if (cover != nullptr) m->SwapIndex(m->GetWindowIndex(cover), m->TotalWindows());
}

void NewLeaderBoardPlaceWindow::OnHide() {
  // The cached standings are out of date after a battle, so the real board is requested as soon as
  // this window goes away, ahead of the arena window that OnRelease opens.
  if (ArvMeta::PlayerInventory* inventory = ArenaInventory()) inventory->RefreshAsyncPvpLeaderBoard();
  ArvBaseWindow::OnHide();
}

void NewLeaderBoardPlaceWindow::OnRelease() {
  _asyncPvpLeaderBoardCache.reset();
  _pointsValue = 0;
  ArvBaseWindow::OnRelease();
  // Leads the player on to the arena. It is the last step, after this window has finished its own
  // release, and TryOpenWindow can still refuse while a reshuffle is running.
  MainAsyncPvpWindow::TryOpenWindow();
}

}  // namespace Client::UI

namespace Client::UI {

// ---- AsyncPvpShopScrollItem

AsyncPvpShopScrollItem::AsyncPvpShopScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1200.0f, 130.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  itemImage = &UITemplates::Quiet(UITemplates::Image(cell, "item", Vec2{0.07f, 0.5f}, Vec2{110.0f, 110.0f}, UIColors::white));
  itemsCountLabel = &UITemplates::Quiet(UITemplates::Label(cell, "count", Vec2{0.15f, 0.75f}, Vec2{100.0f, 40.0f}, 24));
  itemInfoButton = ArenaRowButton(cell, "info", Vec2{0.25f, 0.5f}, UIColors::gray);
  itemInfoButton->element().sizeDelta = Vec2{70.0f, 70.0f};
  itemInfoButton->onClick = [this] { OnInfoClick(); };
  // The remaining count and the sold out text share one spot; Init hides the count whenever the
  // slot is sold out.
  remainingCountGroup = &UITemplates::Quiet(cell.AddChild("remaining"));
  remainingCountGroup->SetFixed(Vec2{0.5f, 0.5f}, Vec2{300.0f, 60.0f});
  remainingCountLabel = &UITemplates::Quiet(UITemplates::Label(*remainingCountGroup, "label", Vec2{0.5f, 0.5f}, Vec2{300.0f, 50.0f}, 24));
  soldOutLabel = &UITemplates::Quiet(UITemplates::Label(cell, "soldOut", Vec2{0.5f, 0.5f}, Vec2{300.0f, 50.0f}, 26));
  buyButton = ArenaRowButton(cell, "buy", Vec2{0.85f, 0.5f}, UIColors::buttonGreen);
  priceLabel = &UITemplates::Quiet(UITemplates::Label(buyButton->element(), "price", Vec2{0.5f, 0.8f}, Vec2{190.0f, 30.0f}, 22));
  buyButton->onClick = [this] { OnBuyClick(); };
}

// Returns the pooled item if the cell is destroyed while still bound; after OnRelease the pointer
// is null and nothing happens.
AsyncPvpShopScrollItem::~AsyncPvpShopScrollItem() {
  if (_itemWithCount != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(_itemWithCount);
}

void AsyncPvpShopScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  // OnRelease hides the picture, so it has to be made visible again when the cell leaves the pool.
  HelperExtension::SetVisible(*itemImage, true);
  HelperExtension::SetText(soldOutLabel, ArenaLocalized("window/shop_sold_out"));
}

void AsyncPvpShopScrollItem::OnRelease() {
  // The price is borrowed from the slot's description. Clearing it together with the shop id makes
  // OnBuyClick return early on a released cell.
  _price = nullptr;
  _shopBuildingId = ItemID::Invalid;
  _slotDescriptionId = -1;
  _slotItemId = -1;
  if (_itemWithCount != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(_itemWithCount);
  _itemWithCount = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*itemImage);
  HelperExtension::SetVisible(*itemImage, false);
  ArvAbstractScrollItem::OnRelease();
}

// Stores ids for the purchase and borrows the first dropped item for the picture and the tooltip.
// The look depends on three things: whether the slot is sold out, whether it has a drop and
// whether its count is limited.
void AsyncPvpShopScrollItem::Init(const Shop& shop, const Slot& slot) {
  _shopBuildingId = shop.ItemId;
  _slotDescriptionId = slot.SlotDescId;
  _slotItemId = slot.SlotItemId;
  const auto* description = ArvMeta::ShopBuildingExtensions::GetSlotItemDescription(shop, slot);
  // Nothing left means sold out: the button is disabled, the text appears and the look state
  // follows. The state is kept in lookState even if there is no animation machine.
  const bool soldOut = slot.RemainingCount < 1;
  buyButton->SetDisable(soldOut);
  lookState = soldOut ? ArenaTags::OnDisalbed : ArenaTags::OnEnabled;
  if (animationMachine != nullptr) animationMachine->PlayByTag(lookState);
  HelperExtension::SetVisible(*soldOutLabel, soldOut);
  // Tests the holder, the optional list, its length and the first entry in that order, because
  // each test dereferences what the one before has proved.
  const bool hasDrop = slot.DropItems != nullptr && slot.DropItems->DropItems && !slot.DropItems->DropItems->empty() &&
                       slot.DropItems->DropItems->front() != nullptr;
  // A visible cell can be bound again without a release in between, so the item of the former
  // binding is returned before another one is taken.
  if (_itemWithCount != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(_itemWithCount);
  _itemWithCount = nullptr;
  if (!hasDrop) {
    WindowResourceHelperExtensions::CancelLoading(*itemImage);
    HelperExtension::SetText(itemsCountLabel, "");
  } else {
    const Yal::DropItem& first = *slot.DropItems->DropItems->front();
    _itemWithCount = ArvMeta::ItemWithCountNanoPoolObject::Retain();
    ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByDropItem(*_itemWithCount, first);
    const auto* d = _itemWithCount->itemDescription;
    if (d != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*itemImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
    }
    // Equipment hides its count. An item without a description is not treated as equipment and
    // does show one.
    const bool equipment = d != nullptr && ArvMeta::ItemsExtensions::IsEquipment(*d);
    HelperExtension::SetVisible(*itemsCountLabel, !equipment);
    if (!equipment) HelperExtension::SetText(itemsCountLabel, std::to_string(first.Count));
  }
  // A pointer into the description, not a copy. Null leaves the price label empty and also blocks
  // the purchase in OnBuyClick.
  _price = description != nullptr ? description->Price.get() : nullptr;
  HelperExtension::SetText(priceLabel, _price != nullptr ? _price->ToString() : std::string());
  if (soldOut) {
    HelperExtension::SetVisible(*remainingCountGroup, false);
  } else {
    // A description count above 0 marks a slot with a limited supply, and only then is the number
    // left shown. With a count of 5 and 3 remaining, argument 0 is 3.
    const bool limited = description != nullptr && description->Count > 0;
    HelperExtension::SetVisibleAndInteractable(*remainingCountGroup, limited, false);
    HelperExtension::SetVisible(*remainingCountGroup, limited);
    if (limited) {
      HelperExtension::SetText(remainingCountLabel,
                               ArenaReplace(ArenaLocalized("window/count"), 0, std::to_string(slot.RemainingCount)));
    }
  }
}

// Plain items get the ordinary tooltip. Equipment gets a description window with the price and a
// way to buy from there, provided the description really is of the equipment type; otherwise
// nothing opens.
void AsyncPvpShopScrollItem::OnInfoClick() {
  if (_itemWithCount == nullptr || _itemWithCount->itemDescription == nullptr) return;
  const auto* d = _itemWithCount->itemDescription;
  if (!ArvMeta::ItemsExtensions::IsEquipment(*d)) {
    BaseTooltipWindow::Show(*_itemWithCount);
  } else if (dynamic_cast<const Yal::EquipmentItemDescription*>(d) != nullptr) {
    BaseTooltipWindow::ShowEquipmentItemDescription(*_itemWithCount, _price, [this] { OnBuyClick(); });
  }
}

void AsyncPvpShopScrollItem::OnBuyClick() {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  if (inventory == nullptr || !_shopBuildingId.IsValid() || _price == nullptr) return;
  // Room in the inventory matters only for items that will come back as inventory items. It is
  // checked before the price, so a full inventory stops the purchase before any resources are
  // considered.
  if (_itemWithCount != nullptr && _itemWithCount->itemDescription != nullptr &&
      ArvMeta::ItemWithCountExtensions::WillReturnInventoryItem(*_itemWithCount->itemDescription) &&
      !inventory->CanAddItemToInventory(1, true)) {
    return;
  }
  // Shop and slot ids are copied for the callback, since the cell may show another slot once the
  // price check answers. The service is looked up again at that point.
  const ItemID shopId = _shopBuildingId;
  const int16_t slotId = _slotDescriptionId;
  const int16_t itemId = _slotItemId;
  ArvMeta::PriceExtensions::IsEnoughAsync(ArvMeta::PriceExtensions::ToValue(*_price), [shopId, slotId, itemId] {
    ArvMeta::PlayerInventory* inv = ArenaInventory();
    auto* service = inv != nullptr ? inv->ItemsService().Shop() : nullptr;
    if (service != nullptr) service->Purchase(shopId, slotId, itemId);
  });
}

// ---- AsyncPvpShopWindow

class AsyncPvpShopWindow::Source final : public IArvScrollDataSource<AsyncPvpShopScrollItem> {
 public:
  // The scroll is assigned later in the window's constructor, so the factory reads it through
  // mWindow when a cell is needed.
  explicit Source(AsyncPvpShopWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<AsyncPvpShopScrollItem>(mWindow.shopScroll->content(), "slot" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  int32_t GetCount() override {
    // Resolved through the window for each call, so a shop replaced by an update is picked up
    // without telling the source.
    const Shop* shop = mWindow.CurrentShop();
    return shop != nullptr ? int32_t(shop->Slots.size()) : 0;
  }
  AsyncPvpShopScrollItem* Retain() override { return mPool.Retain(); }
  void Release(AsyncPvpShopScrollItem* item) override { mPool.Release(item); }
  void Refresh(AsyncPvpShopScrollItem& item, int32_t index) override {
    const Shop* shop = mWindow.CurrentShop();
    // A null slot is skipped, and so is an index that no longer exists; the cell then keeps its
    // former content.
    if (shop == nullptr || index < 0 || size_t(index) >= shop->Slots.size() || shop->Slots[size_t(index)] == nullptr) return;
    item.Init(*shop, *shop->Slots[size_t(index)]);
  }
  ArvScrollDataProvider<AsyncPvpShopScrollItem>& Provider() { return mProvider; }

 private:
  using Shop = AsyncPvpShopWindow::Shop;
  AsyncPvpShopWindow& mWindow;
  MicroPool<AsyncPvpShopScrollItem> mPool;
  ArvScrollDataProvider<AsyncPvpShopScrollItem> mProvider;
  int32_t mMade = 0;
};

AsyncPvpShopWindow::AsyncPvpShopWindow() : ArvBaseWindow("AsyncPvpShopWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  mSource = std::make_unique<Source>(*this);
  // Groups the caption and the time, so that SetBuilding can hide both at once for a shop without
  // a reroll time.
  rerollTimerGroup = &root().AddChild("rerollTimer");
  rerollTimerGroup->SetFixed(Vec2{0.5f, 0.08f}, Vec2{800.0f, 60.0f});
  rerollTimeHeaderLabel = &UITemplates::Label(*rerollTimerGroup, "header", Vec2{0.3f, 0.5f}, Vec2{450.0f, 50.0f}, 26);
  rerollRemainingTimeLabel = &UITemplates::Label(*rerollTimerGroup, "time", Vec2{0.8f, 0.5f}, Vec2{300.0f, 50.0f}, 26);
  shopScroll = &ArenaList(*this, root(), "slots", Vec2{0.5f, 0.52f}, Vec2{1220.0f, 760.0f});
  shopScroll->dataProvider = &mSource->Provider();
  rerollButton = &PriceDialogs::Button(*this, root(), "reroll", Vec2{0.5f, 0.93f}, UIColors::buttonGreen, 1);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.05f}, UIColors::gray);
}

AsyncPvpShopWindow::~AsyncPvpShopWindow() { UIUpdater::Remove(this); }

const std::vector<AsyncPvpShopScrollItem*>& AsyncPvpShopWindow::Rows() const { return mSource->Provider().Data(); }

// Remembers the id and not the object. The inventory may replace the building, and CurrentShop
// finds the present one from this id.
void AsyncPvpShopWindow::Init(const Shop& shopBuilding) { _shopBuilding = shopBuilding.ItemId; }

// Gives null when there is no inventory, no valid id, no such building, or when the building with
// this id is not a shop. Callers handle these cases alike.
const AsyncPvpShopWindow::Shop* AsyncPvpShopWindow::CurrentShop() const {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  if (inventory == nullptr || !_shopBuilding.IsValid()) return nullptr;
  Shared::ArvMeta::Items::BuildingItem* building = nullptr;
  if (!inventory->Buildings.TryGetValue(_shopBuilding, building)) return nullptr;
  return dynamic_cast<const Shop*>(building);
}

void AsyncPvpShopWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  rerollButton->onClick = [this] {
    const Shop* shop = CurrentShop();
    if (shop == nullptr || shop->ReRollPrice == nullptr) return;
    ArvMeta::PriceExtensions::IsEnoughAsync(ArvMeta::PriceExtensions::ToValue(*shop->ReRollPrice), [this] {
      // The shop is resolved again after the price check, so the request carries the price valid
      // now; if the shop or its price has gone, no request is made.
      const Shop* now = CurrentShop();
      ArvMeta::PlayerInventory* inventory = ArenaInventory();
      auto* service = inventory != nullptr ? inventory->ItemsService().Shop() : nullptr;
      if (service != nullptr && now != nullptr && now->ReRollPrice != nullptr) service->RerollSlots(now->ItemId, *now->ReRollPrice);
    });
  };
}

void AsyncPvpShopWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(rerollTimeHeaderLabel, ArenaLocalized("window/pvp_shop_reroll_in"));
  rerollButton->SetCaption(ArenaLocalized("button/pvp_shop_reroll"));
}

void AsyncPvpShopWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  // Only inventory updates matter to the shop, so no leaderboard handler is given.
  mEvents.Hold(inventory, [this](const std::vector<ArvMeta::UpdatedItem>& items) {
    for (const auto& item : items) {
      // Skips updates of other items. After the first match the handler returns, as one pass
      // already refreshes the whole window, even if the same id appears again in the batch.
      if (item.itemId != _shopBuilding) continue;
      if (const Shop* shop = CurrentShop()) {
        SetBuilding(*shop);
        shopScroll->RefreshVisible(false);
        if (mSource->Provider().Data().empty()) shopScroll->RefillCells(0, false);
      }
      return;
    }
  });
  // Comes before the list is filled and starts the reroll countdown if the shop has one.
  if (const Shop* shop = CurrentShop()) SetBuilding(*shop);
  shopScroll->RefillCells(0, false);
}

// Called on opening and after each update of the shop. Ticking is switched on or off here
// according to whether the shop has a reroll time, so a shop that loses it also stops its
// countdown.
void AsyncPvpShopWindow::SetBuilding(const Shop& shop) {
  _shopBuilding = shop.ItemId;
  mHasRerollTime = shop.NextRerollTime.has_value();
  HelperExtension::SetVisible(*rerollTimerGroup, mHasRerollTime);
  if (mHasRerollTime) {
    _nextRerollTime = *shop.NextRerollTime;
    UIUpdater::Add(this);
    // Shows the new time immediately and does not wait for the next tick.
    UIUpdate();
  } else {
    UIUpdater::Remove(this);
  }
  if (shop.ReRollPrice != nullptr) {
    rerollButton->SetValuePrice(ArvMeta::PriceExtensions::ToValue(*shop.ReRollPrice), true);
  }
}

void AsyncPvpShopWindow::UIUpdate() {
  // The flag guards the stored time, which keeps its last value when a shop has no reroll time.
  if (mHasRerollTime) ArenaCountdown(rerollRemainingTimeLabel, "", "", _nextRerollTime);
}

void AsyncPvpShopWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

void AsyncPvpShopWindow::OnRelease() {
  // Must come before the id is invalidated, since CurrentShop depends on it. Seeing the shop
  // counts as viewed when the window is released, not when it opens.
  if (const Shop* shop = CurrentShop()) ArvMeta::ShopBuildingExtensions::MarkAsViewed(*shop);
  _shopBuilding = ItemID::Invalid;
  mHasRerollTime = false;
  shopScroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

// ---- EventScreens

EventScreens& EventScreens::Instance() {
  // Created on first use and kept for the rest of the program, so that the installed handler stays
  // valid.
  static EventScreens screens;
  return screens;
}

// Ties each window name to a factory that makes a new window and hands over its ownership. The
// names are keys, so they must stay the same as those the windows are requested by.
void EventScreens::RegisterTemplates() {
  WindowTemplates::Register("MainAsyncPvpWindow", [] { return std::unique_ptr<ArvBaseWindow>(new MainAsyncPvpWindow()); });
  WindowTemplates::Register("AsyncPvpEnemiesWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AsyncPvpEnemiesWindow()); });
  WindowTemplates::Register("AsyncPvpEnemyInfoPopup",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AsyncPvpEnemyInfoPopup()); });
  WindowTemplates::Register("AsyncPvpRewardsWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AsyncPvpRewardsWindow()); });
  WindowTemplates::Register("NewLeagueWindow", [] { return std::unique_ptr<ArvBaseWindow>(new NewLeagueWindow()); });
  WindowTemplates::Register("NewLeaderBoardPlaceWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new NewLeaderBoardPlaceWindow()); });
  WindowTemplates::Register("AsyncPvpShopWindow", [] { return std::unique_ptr<ArvBaseWindow>(new AsyncPvpShopWindow()); });
  WindowTemplates::Register("MetaEventsWindow", [] { return std::unique_ptr<ArvBaseWindow>(new MetaEventsWindow()); });
  WindowTemplates::Register("SyncPveMatchmakingSearchWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new SyncPveMatchmakingSearchWindow()); });
  WindowTemplates::Register("SyncPveBattleResultWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new SyncPveBattleResultWindow()); });
  RegisterAggregatorWindowTemplates();
}

// Opens the window first and fills it afterwards. If it cannot be had, the request goes to the
// next handler in the chain, and the return prevents it from being handled twice.
void EventScreens::OpenAggregatorScore(const std::string& name, const std::string& description, int32_t points,
                                       int32_t stars) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->OpenExclusive<AggregatorScoreWindow>(WindowList::AggregatorScoreWindow) : nullptr;
  if (w == nullptr) {
    Next().OpenAggregatorScore(name, description, points, stars);
    return;
  }
  w->Init(name, description, points, stars);
}

void EventScreens::OpenAggregatorNewSeason(int32_t seasonNumber) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<AggregatorNewSeasonWindow>(WindowList::AggregatorNewSeason) : nullptr;
  if (w == nullptr) {
    Next().OpenAggregatorNewSeason(seasonNumber);
    return;
  }
  // Here the window is only fetched, filled and then opened, so it already has its season number
  // when it is shown.
  w->Init(seasonNumber);
  m->ProcessOpen(w);
}

void EventScreens::OpenSyncPveBattleResult(const Client::Hooks::SyncPveBattleResultView& view, std::function<void()> onSubmit) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // A result that is still open is closed first, so that the new one goes through a full opening
  // and does not change a visible window.
  if (m != nullptr && m->IsOpened(WindowList::SyncPveBattleResult)) m->Close(WindowList::SyncPveBattleResult, true);
  auto* w = m != nullptr ? m->Get<SyncPveBattleResultWindow>(WindowList::SyncPveBattleResult) : nullptr;
  if (w == nullptr) {
    // `onSubmit` is moved either here or into the window below, never both, because this branch
    // returns.
    Next().OpenSyncPveBattleResult(view, std::move(onSubmit));
    return;
  }
  w->Init(view.HeroDescIds, view.UnitSkinIds, view.PlayerNames, view.DamagePercent, view.PlayerDrop, view.AlliesDrop,
          std::move(onSubmit));
  m->ProcessOpen(w);
}

// The window is opened before the event is selected. Without it the request passes to the next
// handler with the same id.
void EventScreens::SelectMetaEventByDescriptionId(int16_t descriptionId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->OpenExclusive<MetaEventsWindow>(WindowList::MetaEvents) : nullptr;
  if (w == nullptr) {
    Next().SelectMetaEventByDescriptionId(descriptionId);
    return;
  }
  w->TrySelectEventByDescriptionId(descriptionId);
}

void EventScreens::SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID itemId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->OpenExclusive<MetaEventsWindow>(WindowList::MetaEvents) : nullptr;
  if (w == nullptr) {
    Next().SelectMetaEventByItemId(itemId);
    return;
  }
  w->TrySelectEventByItemId(itemId);
}

// The base class is named explicitly because this static method hides the inherited one; without
// it the call would lead back here.
void EventScreens::Install() { Instance().ForwardingMetaWindows::Install(); }
void EventScreens::Uninstall() { Instance().ForwardingMetaWindows::Uninstall(); }

void EventScreens::OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse* leaderBoard,
                                           int16_t points) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<NewLeaderBoardPlaceWindow>(WindowList::NewLeaderBoardPlace) : nullptr;
  if (w == nullptr) {
    Next().OpenNewLeaderBoardPlace(leaderBoard, points);
    return;
  }
  // Init copies the board, so `leaderBoard` does not have to outlive this call.
  w->Init(leaderBoard, points);
  m->ProcessOpen(w);
}

// Takes over only when the window is the arena shop and the building really is a shop. Every other
// combination, including a window that cannot be fetched, falls through to the next handler.
void EventScreens::OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  const auto* shop = dynamic_cast<const AsyncPvpShopWindow::Shop*>(&building);
  if (windowId == WindowList::AsyncPvpShop && shop != nullptr && m != nullptr) {
    if (auto* w = m->Get<AsyncPvpShopWindow>(windowId)) {
      w->Init(*shop);
      m->ProcessOpen(w);
      return;
    }
  }
  Next().OpenWithBuilding(windowId, building);
}

void EventScreens::OpenExclusive(int32_t windowId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // Goes through TryOpenWindow, which can refuse during a reshuffle. If the window is already
  // open, the request is left to the next handler.
  if (windowId == WindowList::MainAsyncPvp && m != nullptr && !m->IsOpened(windowId)) {
    MainAsyncPvpWindow::TryOpenWindow();
    return;
  }
  if (windowId == WindowList::AggregatorMissions && m != nullptr) {
    // Back from a map point's battle: the window shows that point.
    if (const std::optional<int32_t> point = ArvMeta::AggregatorItemExtensions::TakeReturnMapPoint()) {
      // A window already on screen only gets the new point, and a window that is not there is
      // fetched, filled and opened. Without a point to return to, the request continues to the
      // next handler.
      if (auto* shown = m->SearchWindow<AggregatorMissionsWindow>(windowId)) {
        shown->Init(*point);
        return;
      }
      if (auto* w = m->Get<AggregatorMissionsWindow>(windowId)) {
        w->Init(*point);
        m->ProcessOpen(w);
        return;
      }
    }
  }
  Next().OpenExclusive(windowId);
}

void EventScreens::CloseArenaTicketDialog() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // The ticket dialog is remembered by the arena window, so it can be closed here only if that
  // window is found. Otherwise the next handler is asked to do it.
  if (auto* w = m != nullptr ? m->SearchWindow<MainAsyncPvpWindow>(WindowList::MainAsyncPvp) : nullptr) {
    w->TryCloseBuyTicketDialog();
    return;
  }
  Next().CloseArenaTicketDialog();
}

}  // namespace Client::UI
