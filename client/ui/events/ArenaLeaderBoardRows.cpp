// The arena's leaderboard rows: a player's place, name, score and heroes,
// a range header, and the league strip's cells.

#include "client/ui/events/ArenaShared.h"

namespace Client::UI {

using namespace ArenaParts;

// ---- AsyncPvpTopScrollItem

AsyncPvpTopScrollItem::AsyncPvpTopScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1100.0f, 110.0f}) {
  // The cell is built once with five groups stacked over the same area: next league, previous
  // league, reward, loading and data. Each Init method fills one of them and calls ShowOnly to
  // hide the others, which lets one pooled row stand for any kind of entry.
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = ARENA_CLEAR;
  // Adds a stretched child and returns its address. The row keeps these raw pointers as members,
  // while the elements themselves belong to the cell.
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
  // The widgets are spaced 0.15 of the width apart from 0.55 on, so the first sits at 0.55 and the
  // second at 0.70. InitReward later hides those it has no item for.
  for (int32_t i = 0; i < REWARD_WIDGETS; ++i) {
    RewardWidget w;
    w.canvasGroup = &UITemplates::Quiet(rewardGroup->AddChild("reward" + std::to_string(i)));
    w.canvasGroup->SetFixed(Vec2{0.55f + 0.15f * static_cast<float>(i), 0.5f}, Vec2{140.0f, 100.0f});
    w.iconImage = &UITemplates::Quiet(UITemplates::Image(*w.canvasGroup, "icon", Vec2{0.3f, 0.5f}, Vec2{80.0f, 80.0f}, UIColors::white));
    w.countLabel = &UITemplates::Quiet(UITemplates::Label(*w.canvasGroup, "count", Vec2{0.8f, 0.5f}, Vec2{60.0f, 40.0f}, 22));
    rewardWidgets.push_back(w);
  }
  loadingGroup = group("loading");
  loadingBackImage = &UITemplates::Quiet(UITemplates::Image(*loadingGroup, "back", Vec2{0.5f, 0.5f}, Vec2{1100.0f, 110.0f},
                                               mainBackImageCommonColor));
  loadingPlaceBackImage = &UITemplates::Quiet(UITemplates::Image(*loadingGroup, "placeBack", Vec2{0.06f, 0.5f},
                                                    Vec2{100.0f, 100.0f}, placeBackImageCommonColor));
  loadingPlaceLabel = &UITemplates::Quiet(UITemplates::Label(*loadingGroup, "place", Vec2{0.06f, 0.5f}, Vec2{100.0f, 60.0f}, 30));
  dataGroup = group("data");
  backImage = &UITemplates::Quiet(UITemplates::Image(*dataGroup, "back", Vec2{0.5f, 0.5f}, Vec2{1100.0f, 110.0f},
                                        mainBackImageCommonColor));
  // Ten units wider and six taller than the plain back, so the yellow reaches 5 units past it left
  // and right and 3 above and below.
  selectedBackImage = &UITemplates::Quiet(UITemplates::Image(*dataGroup, "selected", Vec2{0.5f, 0.5f}, Vec2{1110.0f, 116.0f},
                                                UIColors::yellow));
  placeBackImage = &UITemplates::Quiet(UITemplates::Image(*dataGroup, "placeBack", Vec2{0.06f, 0.5f}, Vec2{100.0f, 100.0f},
                                             placeBackImageCommonColor));
  placeLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "place", Vec2{0.06f, 0.5f}, Vec2{100.0f, 60.0f}, 30));
  nameLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "name", Vec2{0.25f, 0.3f}, Vec2{300.0f, 50.0f}, 28));
  scoreLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "score", Vec2{0.25f, 0.75f}, Vec2{300.0f, 40.0f}, 24));
  // Portrait slots stand 0.08 of the width apart, at 0.45, 0.53 and so on. The order of
  // heroesImages is the order InitWithPlayer fills them in, from the left.
  for (int32_t i = 0; i < HERO_IMAGES; ++i) {
    UIElement& hero = UITemplates::Quiet(UITemplates::Image(*dataGroup, "hero" + std::to_string(i),
                                                          Vec2{0.45f + 0.08f * static_cast<float>(i), 0.5f},
                                                          Vec2{80.0f, 80.0f}, UIColors::white));
    // A hero's portrait, or nothing until it has one: never a white tile.
    hero.spriteOnly = true;
    heroesImages.push_back(&hero);
  }
  powerTextLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "powerText", Vec2{0.9f, 0.3f}, Vec2{180.0f, 40.0f}, 22));
  powerValueLabel = &UITemplates::Quiet(UITemplates::Label(*dataGroup, "power", Vec2{0.9f, 0.7f}, Vec2{180.0f, 40.0f}, 26));
  infoIconGraphic = &UITemplates::Quiet(UITemplates::Image(*dataGroup, "info", Vec2{0.98f, 0.2f}, Vec2{30.0f, 30.0f}, UIColors::white));
  infoIconGraphic->spriteOnly = true;
}

// Fetches the localized templates once per retain and keeps them, so the Init methods only have to
// fill in numbers. It therefore has to run before any Init call, or the labels would be built from
// empty or outdated templates.
void AsyncPvpTopScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  HelperExtension::SetText(powerTextLabel, ArenaLocalized("window/total_power"));
  _nextLeagueTextLocalization = ArenaLocalized("window/async_pvp_top_go_to_next_league");
  _previousLeagueTextLocalization = ArenaLocalized("window/async_pvp_top_go_to_prev_league");
  _inactivePlayersTextLocalization = ArenaLocalized("window/async_pvp_top_inactive_players");
  _rewardTitleLocalization = ArenaLocalized("window/async_pvp_top_reward_title");
  _rewardPlacesLocalization = ArenaLocalized("window/async_pvp_top_reward_places");
}

// Drops everything tied to the last entry before the row goes back for reuse. A sprite still
// loading would otherwise arrive later and appear on a row that already shows someone else.
void AsyncPvpTopScrollItem::OnRelease() {
  _playerId.reset();
  WindowResourceHelperExtensions::CancelLoading(*nextLeagueImage);
  for (RewardWidget& w : rewardWidgets) WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
  ClearHeroes();
  ArvAbstractScrollItem::OnRelease();
}

// Compares addresses, so passing one of the five groups leaves exactly that one visible. Any other
// pointer, null included, would hide them all.
void AsyncPvpTopScrollItem::ShowOnly(UIElement* shown) {
  for (UIElement* g : {nextLeagueGroup, previousLeagueGroup, rewardGroup, loadingGroup, dataGroup}) {
    HelperExtension::SetVisible(*g, g == shown);
  }
}

// The load is cancelled before the sprite is cleared; in the other order a finishing load could
// put the old portrait back. The clear colour is undone by SetHeroImage when the slot is used
// again.
void AsyncPvpTopScrollItem::ClearHeroes() {
  for (UIElement* picture : heroesImages) {
    WindowResourceHelperExtensions::CancelLoading(*picture);
    picture->sprite.clear();
    picture->color = ARENA_CLEAR;
  }
}

// Forgetting the player id is what makes this row inert, because OnItemClick returns early without
// one. The other Init methods that do not show a player do the same.
void AsyncPvpTopScrollItem::InitNextLeague() {
  _playerId.reset();
  ShowOnly(nextLeagueGroup);
  const ArenaRules::Building* arena = ArenaBuilding();
  if (arena != nullptr && arena->nextLeagueDescription != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*nextLeagueImage, arena->nextLeagueDescription->Icon);
  } else {
    WindowResourceHelperExtensions::CancelLoading(*nextLeagueImage);
  }
  // The number in the text comes from the current league, while the icon above comes from the next
  // one. Without a current league the count is shown as 0.
  const ArenaRules::League* league = ArenaCurrentLeague();
  const int32_t rise = league != nullptr ? ArenaRules::GetRiseCount(*league) : 0;
  HelperExtension::SetText(nextLeagueLabel, ArenaReplace(_nextLeagueTextLocalization, 0, std::to_string(rise)));
}

void AsyncPvpTopScrollItem::InitPreviousLeague() {
  _playerId.reset();
  ShowOnly(previousLeagueGroup);
  const ArenaRules::League* league = ArenaCurrentLeague();
  HelperExtension::SetText(previousLeagueLabel, ArenaReplace(_previousLeagueTextLocalization, 0,
                                                        std::to_string(league != nullptr ? league->FallCount : 0)));
}

// Borrows the previous league's group and label, since this header is also a single line of text.
// The text has no number to fill in.
void AsyncPvpTopScrollItem::InitInactivePlayers() {
  _playerId.reset();
  ShowOnly(previousLeagueGroup);
  HelperExtension::SetText(previousLeagueLabel, _inactivePlayersTextLocalization);
}

// Shows one reward range: its first and last place and up to one item per widget.
void AsyncPvpTopScrollItem::InitReward(const Reward& reward) {
  _playerId.reset();
  ShowOnly(rewardGroup);
  HelperExtension::SetText(rewardTextLabel, _rewardTitleLocalization);
  const ArenaRules::League* league = ArenaCurrentLeague();
  int32_t maxPlace = 0;
  if (league != nullptr) {
    // Finds the reward's index by address, not by content. The argument must therefore be the very
    // object held in the current league's ReshuffleRewards; an equal copy would match nothing and
    // leave maxPlace at 0.
    for (size_t k = 0; k < league->ReshuffleRewards.size(); ++k) {
      if (league->ReshuffleRewards[k].get() == &reward) maxPlace = ArenaRules::GetMaxPlaceByRewardIndex(*league, int32_t(k));
    }
  }
  // Argument 0 is the first place and argument 1 the last. A range with MinPlace 4 whose index
  // gives a maximum of 10 puts 4 and 10 into the text.
  std::string places = ArenaReplace(_rewardPlacesLocalization, 0, std::to_string(reward.MinPlace));
  HelperExtension::SetText(rewardPlacesLabel, ArenaReplace(std::move(places), 1, std::to_string(maxPlace)));
  const size_t items = reward.Items != nullptr ? reward.Items->Items.size() : 0;
  // Walks the widgets rather than the items, so leftovers from an earlier reward are hidden. With
  // two items, widgets 0 and 1 are filled and the rest disappear; items beyond the number of
  // widgets are not shown, and a reward without an item list hides them all.
  for (size_t i = 0; i < rewardWidgets.size(); ++i) {
    RewardWidget& w = rewardWidgets[i];
    if (i < items) {
      const Yal::DropItem& item = *reward.Items->Items[i];
      const auto* d = ArenaDescription(item.ItemDescId);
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

// A place below 1 means it is not known and leaves the label blank. InitWithCurrentPlayer relies
// on this by passing 0 when there is no board yet.
void AsyncPvpTopScrollItem::InitAsLoading(int64_t place) {
  _playerId.reset();
  ShowOnly(loadingGroup);
  HelperExtension::SetText(loadingPlaceLabel, place < 1 ? std::string() : std::to_string(place));
}

// Only the first three places have colours of their own. Everything else, including 0, gets the
// common one.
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

// An unknown hero blanks the slot just as ClearHeroes does. For a known one the colour must go
// back to white first, because a cleared slot is transparent and its new sprite would stay
// invisible.
void AsyncPvpTopScrollItem::SetHeroImage(UIElement& picture, int16_t heroDescId, std::optional<int16_t> skinId) {
  const Yal::HeroItemDescription* hero = ArenaHeroDescription(heroDescId);
  if (hero == nullptr) {
    WindowResourceHelperExtensions::CancelLoading(picture);
    picture.sprite.clear();
    picture.color = ARENA_CLEAR;
    return;
  }
  picture.color = UIColors::white;
  WindowResourceHelperExtensions::LoadSprite(picture,
                                             ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(*hero, ArenaSkinDescription(skinId)));
}

// Adds up the power of the heroes as the player owns them now instead of taking the figure stored
// in the entry. A listed hero that is not in the inventory adds nothing: if 7 and 9 are listed and
// only 7 is owned, with power 120, the result is 120.
float AsyncPvpTopScrollItem::GetCurrentPlayerPower(const Place& entry) {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  if (inventory == nullptr) return 0.0f;
  float sum = 0.0f;
  for (const Place::Hero& h : entry.Heroes) {
    // The first owned hero of that kind, in inventory order.
    for (const auto& [id, hero] : inventory->Heroes) {
      if (hero != nullptr && hero->DescId == h.HeroDescId) {
        sum += ArvMeta::HeroItemsExtensions::GetCachedPower(*hero);
        break;
      }
    }
  }
  return sum;
}

// Fills the data group for any player, then colours it by standing. The first part sets the
// defaults for everyone; the checks at the end override the backgrounds for the own row, inactive
// players and those in the falling range.
void AsyncPvpTopScrollItem::InitWithPlayer(const Place& entry) {
  _playerId = entry.PlayerId;
  const ArenaRules::Building* arena = ArenaBuilding();
  const ArenaRules::Enemy* enemy = nullptr;
  // True when this player is among the arena's current enemies, whose own record then supplies
  // heroes and power. The enemy pointer is only read when this is true; otherwise it may still be
  // null.
  const bool proposed = arena != nullptr && arena->Enemies && ArenaRules::TryGetEnemy(&*arena->Enemies, entry.PlayerId, enemy);
  HelperExtension::SetText(placeLabel, entry.Played ? std::to_string(entry.Place) : std::string());
  HelperExtension::SetText(nameLabel, entry.PlayerName);
  HelperExtension::SetText(scoreLabel, std::to_string(entry.RatingPoints));
  const bool own = entry.PlayerId == ArenaOwnId();
  HelperExtension::SetVisible(*selectedBackImage, own);
  placeBackImage->color = own ? placeBackImageMyColor : PlaceColor(entry.Place);
  size_t shown = 0;
  if (proposed) {
    // Null heroes are skipped without using up a slot, so a list of null, A, B fills slots 0 and 1
    // with no gap. Extra heroes beyond the number of slots are dropped.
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
  // A reused row may still hold portraits of the player it showed before. With two heroes set,
  // every slot from index 2 on is emptied here.
  for (size_t i = shown; i < heroesImages.size(); ++i) {
    WindowResourceHelperExtensions::CancelLoading(*heroesImages[i]);
    heroesImages[i]->sprite.clear();
    heroesImages[i]->color = ARENA_CLEAR;
  }
  // The own row uses live hero power, a proposed enemy its TotalPower, and anyone else the board's
  // figure. The fraction is cut off, so 1234.9 is shown as 1234.
  const float power = own ? GetCurrentPlayerPower(entry) : proposed ? enemy->TotalPower : float(entry.Power);
  HelperExtension::SetText(powerValueLabel, std::to_string(Shared::Numeric::TruncToInt32(power)));
  HelperExtension::SetVisible(*loadingGroup, false);
  ShowOnly(dataGroup);
  // The own row leaves before the checks below, so it keeps its own colours even when the player
  // has not played or stands in the falling range. It has no info icon because clicking it opens
  // nothing.
  if (own) {
    backImage->color = mainBackImageMyColor;
    HelperExtension::SetVisible(*infoIconGraphic, false);
    return;
  }
  HelperExtension::SetVisible(*infoIconGraphic, true);
  const ArenaRules::League* league = ArenaCurrentLeague();
  // First place that drops out of the league. Without a league the limit is the largest int32, so
  // ordinary places do not count as falling.
  const int32_t fallFrom = league != nullptr ? ArenaRules::GetMinPlaceForFalling(*league) : INT32_MAX;
  // Tested before the place, so an inactive player gets the inactive colour whatever Place holds.
  // With a limit of 41, place 40 is still common and keeps the colour from PlaceColor, while 41
  // gets both falling colours.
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
  const ArenaRules::LeaderBoard* board = ArenaBoard();
  if (board == nullptr) {
    InitAsLoading(0);
    return;
  }
  Place own;
  ArenaRules::TryGetCurrentPlayerRecord(board, own);
  InitWithPlayer(own);
  // Both lines must follow InitWithPlayer, which chooses the place colour itself and turns the
  // highlight on for the own id. Set earlier, they would be overwritten.
  placeBackImage->color = placeBackImageMyColor;
  HelperExtension::SetVisible(*selectedBackImage, false);
}

// Opens the info popup for another player. A current enemy is shown from data already at hand; for
// everyone else the details are requested first. Header, reward and loading rows have no player id
// and the own row is excluded, so none of them react.
void AsyncPvpTopScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (!_playerId || *_playerId == ArenaOwnId()) return;
  const int64_t playerId = *_playerId;
  const ArenaRules::Building* arena = ArenaBuilding();
  const ArenaRules::Enemy* enemy = nullptr;
  if (arena != nullptr && arena->Enemies && ArenaRules::TryGetEnemy(&*arena->Enemies, playerId, enemy)) {
    // The popup needs the board's record beside the enemy's own data. If the board has no entry
    // for this player, the click ends here and no request is sent.
    Place entry;
    if (!ArenaRules::TryGetRecordByPlayerId(ArenaBoard(), playerId, entry)) return;
    ArvWindowManager* m = ArvWindowManager::Instance();
    auto* popup = m != nullptr ? m->Get<AsyncPvpEnemyInfoPopup>(WindowList::AsyncPvpEnemyInfoPopup) : nullptr;
    if (popup == nullptr) return;
    popup->InitWithEnemy(*enemy, entry);
    m->ProcessOpen(popup);
    return;
  }
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  auto* service = inventory != nullptr ? inventory->ItemsService().AsyncPvpArena() : nullptr;
  if (service == nullptr) return;
  // The callback captures nothing, so it does not depend on this row, which may be released or
  // show another player by the time the answer comes. For the same reason it looks up the window
  // manager and popup again.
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
  cell.color = ARENA_CLEAR;
  isSelectedGroup = &UITemplates::Quiet(UITemplates::Image(cell, "selected", Vec2{0.5f, 0.5f}, Vec2{140.0f, 140.0f}, UIColors::yellow));
  leagueIconImage = &UITemplates::Quiet(UITemplates::Image(cell, "icon", Vec2{0.5f, 0.5f}, Vec2{110.0f, 110.0f}, enabledImageColor));
  lockImage = &UITemplates::Quiet(UITemplates::Image(cell, "lock", Vec2{0.8f, 0.2f}, Vec2{40.0f, 40.0f}, UIColors::gray));
}

// Keeps a pointer to the league, not a copy, for use by OnItemClick. The description has to stay
// alive until OnRelease or the next Init.
void AsyncPvpLeagueScrollItem::Init(const League& league, bool isSelected) {
  _leagueDescription = &league;
  const bool enabled = ArenaRules::IsEnabled(league);
  leagueIconImage->color = enabled ? enabledImageColor : disabledImageColor;
  HelperExtension::SetVisible(*lockImage, !enabled);
  WindowResourceHelperExtensions::LoadSprite(*leagueIconImage, league.Icon);
  HelperExtension::SetVisible(*isSelectedGroup, isSelected);
}

void AsyncPvpLeagueScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (_leagueDescription == nullptr) return;
  // An enabled league explains itself with three arguments: 0 is how many rise, 1 how many fall, 2
  // its localized name. A disabled one only says that it is coming.
  if (ArenaRules::IsEnabled(*_leagueDescription)) {
    std::string text = ArenaReplace(ArenaLocalized("window/async_pvp_league_tooltip"), 0,
                               std::to_string(ArenaRules::GetRiseCount(*_leagueDescription)));
    InfoPanelWindow::ShowMessage(
        ArenaReplace(ArenaReplace(std::move(text), 1, std::to_string(_leagueDescription->FallCount)), 2,
                HelperExtension::Localize(_leagueDescription->Name)));
  } else {
    InfoPanelWindow::ShowMessage(ArenaLocalized("window/feature_coming_soon"));
  }
}

// Clearing the pointer makes a late click on the pooled cell do nothing and keeps it from reaching
// a league that may be gone.
void AsyncPvpLeagueScrollItem::OnRelease() {
  _leagueDescription = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*leagueIconImage);
  ArvAbstractScrollItem::OnRelease();
}

}  // namespace Client::UI
