// The arena's enemy choice: the proposed enemies' rows, the window, and
// an enemy's popup with its heroes.

#include "client/ui/events/ArenaShared.h"

namespace Client::UI {

using namespace ArenaParts;

// ---- AsyncPvpEnemiesScrollItem

AsyncPvpEnemiesScrollItem::AsyncPvpEnemiesScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1300.0f, 120.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = ARENA_CLEAR;
  backImage = &UITemplates::Quiet(UITemplates::Image(cell, "back", Vec2{0.5f, 0.5f}, Vec2{1300.0f, 120.0f}, UIColors::darkBlue));
  UIElement& body = cell.AddChild("top");
  body.SetFixed(Vec2{0.43f, 0.5f}, Vec2{1100.0f, 110.0f});
  asyncPvpTopScrollItem = std::make_unique<AsyncPvpTopScrollItem>(body, "row");
  myHeroesLabel = &UITemplates::Quiet(UITemplates::Label(cell, "myHeroes", Vec2{0.92f, 0.5f}, Vec2{200.0f, 50.0f}, 24));
  startBattleButton = ArenaRowButton(cell, "start", Vec2{0.92f, 0.5f}, UIColors::buttonGreen);
  startBattleButton->onClick = [this] { OnStartClick(); };
}

void AsyncPvpEnemiesScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  asyncPvpTopScrollItem->OnRetain();
  HelperExtension::SetText(myHeroesLabel, ArenaLocalized("window/pvp_my_heroes"));
  startBattleButton->SetCaption(ArenaLocalized("button/start"));
}

void AsyncPvpEnemiesScrollItem::OnRelease() {
  asyncPvpTopScrollItem->OnRelease();
  _playerId = 0;
  ArvAbstractScrollItem::OnRelease();
}

void AsyncPvpEnemiesScrollItem::InitAsLoading(int64_t place) {
  asyncPvpTopScrollItem->InitAsLoading(place);
  asyncPvpTopScrollItem->loadingBackImage->color = ARENA_CLEAR;
  HelperExtension::SetVisible(*myHeroesLabel, false);
  HelperExtension::SetVisible(startBattleButton->element(), false);
}

void AsyncPvpEnemiesScrollItem::InitWithCurrentPlayer(const Building& building) {
  HelperExtension::SetVisible(*backImage, false);
  if (ArenaBoard() == nullptr) {
    InitAsLoading(0);
    asyncPvpTopScrollItem->loadingPlaceBackImage->color = placeBackImageMyColor;
    return;
  }
  asyncPvpTopScrollItem->InitWithCurrentPlayer(building);
  asyncPvpTopScrollItem->placeBackImage->color = placeBackImageMyColor;
  asyncPvpTopScrollItem->backImage->color = ARENA_CLEAR;
  HelperExtension::SetVisible(*myHeroesLabel, true);
  HelperExtension::SetVisible(startBattleButton->element(), false);
}

void AsyncPvpEnemiesScrollItem::InitWithEnemy(const Enemy& enemy) {
  HelperExtension::SetVisible(*backImage, true);
  const ArenaRules::LeaderBoard* board = ArenaBoard();
  if (board == nullptr) {
    InitAsLoading(0);
    asyncPvpTopScrollItem->loadingPlaceBackImage->color = placeBackImageEnemyColor;
    return;
  }
  _playerId = enemy.PlayerId;
  ArenaRules::Place entry;
  ArenaRules::TryGetRecordByPlayerId(board, enemy.PlayerId, entry);
  asyncPvpTopScrollItem->InitWithPlayer(entry);
  HelperExtension::SetText(asyncPvpTopScrollItem->placeLabel, std::to_string(enemy.Place));
  asyncPvpTopScrollItem->placeBackImage->color = placeBackImageEnemyColor;
  asyncPvpTopScrollItem->backImage->color = ARENA_CLEAR;
  HelperExtension::SetText(asyncPvpTopScrollItem->scoreLabel,
                           ArenaReplace(ArenaLocalized("window/async_pvp_points_for_win"), 0, std::to_string(enemy.PointsForWin)));
  HelperExtension::SetVisible(*myHeroesLabel, false);
  HelperExtension::SetVisible(startBattleButton->element(), true);
}

void AsyncPvpEnemiesScrollItem::OnStartClick() {
  const ArenaRules::Building* arena = ArenaBuilding();
  if (arena == nullptr || arena->asyncPvpItemDescription == nullptr || arena->asyncPvpItemDescription->BattlePrice == nullptr) {
    return;
  }
  const int64_t playerId = _playerId;
  ArvMeta::PriceExtensions::IsEnoughAsync(ArvMeta::PriceExtensions::ToValue(*arena->asyncPvpItemDescription->BattlePrice), [playerId] {
    // The squad screen picks the heroes against this enemy.
    const SquadOpener& open = OpenSquad();
    if (!open || !open(playerId)) Shared::Log::e("AsyncPvpEnemies: no squad screen for enemy {0}", playerId);
  });
}

AsyncPvpEnemiesScrollItem::SquadOpener& AsyncPvpEnemiesScrollItem::OpenSquad() {
  static SquadOpener opener;
  return opener;
}

// ---- AsyncPvpEnemiesWindow

class AsyncPvpEnemiesWindow::Source final : public IArvScrollDataSource<AsyncPvpEnemiesScrollItem> {
 public:
  explicit Source(AsyncPvpEnemiesWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<AsyncPvpEnemiesScrollItem>(mWindow.enemiesScroll->content(),
                                                             "enemy" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  int32_t GetCount() override {
    const Building* arena = ArenaBuilding();
    return arena != nullptr && arena->Enemies ? int32_t(arena->Enemies->size()) : 0;
  }
  AsyncPvpEnemiesScrollItem* Retain() override { return mPool.Retain(); }
  void Release(AsyncPvpEnemiesScrollItem* item) override { mPool.Release(item); }
  void Refresh(AsyncPvpEnemiesScrollItem& item, int32_t index) override {
    const Building* arena = ArenaBuilding();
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
  closeButton = &UITemplates::CloseButton(*this, root(), "close", Vec2{28.0f, 12.0f});
}

AsyncPvpEnemiesWindow::~AsyncPvpEnemiesWindow() { UIUpdater::Remove(this); }

const std::vector<AsyncPvpEnemiesScrollItem*>& AsyncPvpEnemiesWindow::Rows() const { return mSource->Provider().Data(); }

void AsyncPvpEnemiesWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  rerollButton->onClick = [] {
    const ArenaRules::Building* arena = ArenaBuilding();
    if (arena == nullptr || arena->ReRollPrice == nullptr) return;
    ArvMeta::PriceExtensions::IsEnoughAsync(ArvMeta::PriceExtensions::ToValue(*arena->ReRollPrice), [] {
      // The building may have been replaced meanwhile: its price as it is now.
      const ArenaRules::Building* now = ArenaBuilding();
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
            RefreshRerollPrice();
          } else if (item.descriptionId == MainAsyncPvpWindow::TICKET) {
            RefreshTickets();
          }
        }
      },
      [this](const ArvMeta::GetLeaderBoardResponse*) { RefreshRows(); });
  UIUpdater::Add(this);
  RefreshRows();
  if (inventory != nullptr && inventory->AsyncPvpLeaderBoard == nullptr) inventory->RefreshAsyncPvpLeaderBoard();
  RefreshTickets();
  RefreshRerollPrice();
}

void AsyncPvpEnemiesWindow::RefreshRows() {
  enemiesScroll->RefreshVisible(false);
  if (mSource->Provider().Data().empty()) enemiesScroll->RefillCells(0, false);
  const ArenaRules::Building* arena = ArenaBuilding();
  if (arena != nullptr) {
    currentPlayerScrollItem->InitWithCurrentPlayer(*arena);
    _nextBattleAttemptGenerateTime = arena->NextBattleAttemptGenerateTime;
    _nextRerollTime = arena->NextEnemiesGenerateTime;
  } else {
    currentPlayerScrollItem->InitAsLoading(0);
    _nextBattleAttemptGenerateTime.reset();
    _nextRerollTime.reset();
  }
  UIUpdate();
}

void AsyncPvpEnemiesWindow::RefreshTickets() {
  int32_t max = 0;
  HelperExtension::SetText(currentResourceCountLabel, std::to_string(ArenaTicketCount(max)));
  HelperExtension::SetText(maxResourceCountLabel, "/" + std::to_string(max));
}

void AsyncPvpEnemiesWindow::RefreshRerollPrice() {
  const ArenaRules::Building* arena = ArenaBuilding();
  if (arena != nullptr && arena->ReRollPrice != nullptr) {
    rerollButton->SetValuePrice(ArvMeta::PriceExtensions::ToValue(*arena->ReRollPrice), true);
  }
}

void AsyncPvpEnemiesWindow::UIUpdate() {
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
  for (int32_t i = 0; i < UIHelpers::StarsMaxCount; ++i) {
    heroStarsImage.push_back(&UITemplates::Quiet(UITemplates::Image(*canvasGroup, "star" + std::to_string(i),
                                                       Vec2{0.2f + 0.15f * static_cast<float>(i), 0.5f},
                                                       Vec2{30.0f, 30.0f}, UIColors::yellow)));
  }
  powerTextLabel = &UITemplates::Quiet(UITemplates::Label(*canvasGroup, "powerText", Vec2{0.5f, 0.6f}, Vec2{240.0f, 36.0f}, 22));
  powerValueLabel = &UITemplates::Quiet(UITemplates::Label(*canvasGroup, "power", Vec2{0.5f, 0.68f}, Vec2{240.0f, 36.0f}, 26));
  weaponImage = &UITemplates::Quiet(UITemplates::Image(*canvasGroup, "weapon", Vec2{0.5f, 0.86f}, Vec2{100.0f, 100.0f}, UIColors::white));
  noWeaponGroup = &UITemplates::Quiet(UITemplates::Label(*canvasGroup, "noWeapon", Vec2{0.5f, 0.86f}, Vec2{200.0f, 40.0f}, 22));
}

AsyncPvpEnemyInfoHeroSlot::~AsyncPvpEnemyInfoHeroSlot() { ResetWeapon(); }

void AsyncPvpEnemyInfoHeroSlot::ResetWeapon() {
  if (_itemWithCount != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(_itemWithCount);
  _itemWithCount = nullptr;
}

void AsyncPvpEnemyInfoHeroSlot::SetVisible(bool visible) { HelperExtension::SetVisible(*canvasGroup, visible); }

void AsyncPvpEnemyInfoHeroSlot::InitWithEnemyHero(const Hero& hero) {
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
  const float power = ArenaRules::GetRpgParameter(hero, 1);
  HelperExtension::SetText(powerValueLabel, std::to_string(Shared::Numeric::TruncToInt32(power)));
  _itemWithCount = ArvMeta::ItemWithCountNanoPoolObject::Retain();
  if (ArenaRules::TryGetWeapon(hero, *_itemWithCount) && _itemWithCount->itemDescription != nullptr) {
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
  SetVisible(true);
}

void AsyncPvpEnemyInfoHeroSlot::OnWindowRetain() {
  HelperExtension::SetText(powerTextLabel, ArenaLocalized("upgrade/power"));
}

void AsyncPvpEnemyInfoHeroSlot::OnWindowRelease() {
  ResetWeapon();
  WindowResourceHelperExtensions::CancelLoading(*heroImage);
  WindowResourceHelperExtensions::CancelLoading(*weaponImage);
}

// ---- AsyncPvpEnemyInfoPopup

AsyncPvpEnemyInfoPopup::AsyncPvpEnemyInfoPopup() : ArvBaseWindow("AsyncPvpEnemyInfoPopup") {
  root().hasImage = true;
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
    slot.canvasGroup->SetFixed(Vec2{0.17f + 0.33f * static_cast<float>(i), 0.5f}, Vec2{260.0f, 420.0f});
    heroSlots.push_back(&slot);
  }
  closeButton = &UITemplates::CloseButton(*this, panel, "close", Vec2{20.0f, 20.0f});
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

void AsyncPvpEnemyInfoPopup::FillHeroes(const std::vector<std::unique_ptr<ArenaRules::Hero>>& heroes) {
  for (size_t i = 0; i < heroSlots.size(); ++i) {
    if (i < heroes.size() && heroes[i] != nullptr) {
      heroSlots[i]->InitWithEnemyHero(*heroes[i]);
    } else {
      heroSlots[i]->ResetWeapon();
      heroSlots[i]->SetVisible(false);
    }
  }
}

namespace {
Color ArenaPopupPlaceColor(int64_t place, bool played) {
  if (!played) return AsyncPvpTopScrollItem::placeBackImageInactiveColor;
  const ArenaRules::League* league = ArenaCurrentLeague();
  if (league != nullptr && place >= ArenaRules::GetMinPlaceForFalling(*league)) {
    return AsyncPvpTopScrollItem::placeBackImageFallColor;
  }
  return AsyncPvpTopScrollItem::PlaceColor(place);
}
}  // namespace

void AsyncPvpEnemyInfoPopup::InitWithEnemy(const Enemy& enemy, const Place& entry) {
  placeBackGraphic->color = ArenaPopupPlaceColor(enemy.Place, entry.Played);
  HelperExtension::SetText(placeLabel, entry.Played ? std::to_string(enemy.Place) : std::string());
  HelperExtension::SetText(playerNameLabel, entry.PlayerName);
  HelperExtension::SetText(playerScoreLabel, std::to_string(entry.RatingPoints));
  HelperExtension::SetText(playerPowerValueLabel, std::to_string(Shared::Numeric::TruncToInt32(enemy.TotalPower)));
  FillHeroes(enemy.SelectedEnemyHeroes);
}

void AsyncPvpEnemyInfoPopup::InitWithResponse(const PlayerInfo& info) {
  placeBackGraphic->color = ArenaPopupPlaceColor(info.Place, info.BattlePlayed);
  HelperExtension::SetText(placeLabel, std::to_string(info.Place));
  HelperExtension::SetText(playerNameLabel, info.PlayerName);
  HelperExtension::SetText(playerScoreLabel, std::to_string(info.RatingPoints));
  HelperExtension::SetText(playerPowerValueLabel, std::to_string(info.TotalPower));
  FillHeroes(info.SelectedEnemyHeroes);
}

}  // namespace Client::UI
