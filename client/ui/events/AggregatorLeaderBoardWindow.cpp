/*
 * Shows the round and season leader boards of the current building, with the player's own row
 * pinned and the reward of the player's range beside the list. RequestAll asks for the daily
 * board, and its answer starts the season request; InitLayout then draws once both have been dealt
 * with. Switching tabs only redraws from the two stored answers. The window owns those answers and
 * the row objects made from them, and the list cells read both through Refresh, so they must be in
 * place before the list is refreshed. A life token drops replies that arrive after release.
 */
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/AggregatorWindowsSupport.h"

namespace Client::UI {

using namespace AggregatorWindowsSupport;

// ---- AggregatorLeaderBoardScrollItem

AggregatorLeaderBoardScrollItem::AggregatorLeaderBoardScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1000.0f, 100.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = AGG_CLEAR;
  // All three groups stretch over the whole cell and overlap, so a cell is readable only after
  // ShowOnly has picked one of them.
  auto group = [&](const char* n) -> UIElement* {
    UIElement& g = cell.AddChild(n);
    g.SetStretch();
    return &g;
  };
  rangeGroup = group("range");
  rewardTextLabel = &UITemplates::Quiet(UITemplates::Label(*rangeGroup, "title", Vec2{0.2f, 0.3f}, Vec2{380.0f, 40.0f}, 24));
  rewardPlacesLabel = &UITemplates::Quiet(UITemplates::Label(*rangeGroup, "places", Vec2{0.2f, 0.7f}, Vec2{380.0f, 40.0f}, 24));
  for (int32_t i = 0; i < REWARD_WIDGETS; ++i) {
    RewardWidget w;
    w.canvasGroup = &UITemplates::Quiet(rangeGroup->AddChild("reward" + std::to_string(i)));
    // Widgets sit side by side, 0.15 of the cell width apart: the first at 0.55, the second at
    // 0.70.
    w.canvasGroup->SetFixed(Vec2{0.55f + 0.15f * static_cast<float>(i), 0.5f}, Vec2{140.0f, 90.0f});
    w.iconImage = &UITemplates::Quiet(UITemplates::Image(*w.canvasGroup, "icon", Vec2{0.3f, 0.5f}, Vec2{70.0f, 70.0f}, UIColors::white));
    w.countLabel = &UITemplates::Quiet(UITemplates::Label(*w.canvasGroup, "count", Vec2{0.8f, 0.5f}, Vec2{60.0f, 40.0f}, 22));
    rewardWidgets.push_back(w);
  }
  playerGroup = group("player");
  backImage = &UITemplates::Quiet(UITemplates::Image(*playerGroup, "back", Vec2{0.5f, 0.5f}, Vec2{1000.0f, 100.0f},
                                        mainBackImageCommonColor));
  placeBackGraphic = &UITemplates::Quiet(UITemplates::Image(*playerGroup, "placeBack", Vec2{0.06f, 0.5f}, Vec2{90.0f, 90.0f},
                                               placeBackImageCommonColor));
  placeLabel = &UITemplates::Quiet(UITemplates::Label(*playerGroup, "place", Vec2{0.06f, 0.5f}, Vec2{90.0f, 60.0f}, 30));
  playerNameLabel = &UITemplates::Quiet(UITemplates::Label(*playerGroup, "name", Vec2{0.3f, 0.5f}, Vec2{340.0f, 50.0f}, 28));
  battlePassIconImage =
      &UITemplates::Quiet(UITemplates::Image(*playerGroup, "passIcon", Vec2{0.52f, 0.5f}, Vec2{60.0f, 60.0f}, UIColors::white));
  battlePassNameLabel = &UITemplates::Quiet(UITemplates::Label(*playerGroup, "passName", Vec2{0.64f, 0.3f}, Vec2{200.0f, 40.0f}, 22));
  battlePassLevelLabel = &UITemplates::Quiet(UITemplates::Label(*playerGroup, "passLevel", Vec2{0.64f, 0.7f}, Vec2{200.0f, 40.0f}, 22));
  scoreIconImage =
      &UITemplates::Quiet(UITemplates::Image(*playerGroup, "scoreIcon", Vec2{0.8f, 0.5f}, Vec2{50.0f, 50.0f}, UIColors::white));
  scoreLabel = &UITemplates::Quiet(UITemplates::Label(*playerGroup, "score", Vec2{0.9f, 0.5f}, Vec2{160.0f, 50.0f}, 28));
  // Icons show their art alone (nothing while an icon has none).
  for (UIElement* icon : {battlePassIconImage, scoreIconImage}) icon->spriteOnly = true;
  for (RewardWidget& w : rewardWidgets) w.iconImage->spriteOnly = true;
  gapGroup = group("gap");
  UITemplates::Quiet(UITemplates::Label(*gapGroup, "dots", Vec2{0.5f, 0.5f}, Vec2{200.0f, 60.0f}, 36)).text = "...";
}

// Null hides all three groups, because none of them equals it.
void AggregatorLeaderBoardScrollItem::ShowOnly(UIElement* shown) {
  for (UIElement* g : {rangeGroup, playerGroup, gapGroup}) HelperExtension::SetVisible(*g, g == shown);
}

// Decides what kind of row the cell shows: a row with an entry is a player, one with range
// settings is a reward range, and one with neither is a gap. The entry is tested first, so it wins
// if a row has both.
void AggregatorLeaderBoardScrollItem::Init(const Response* leaderBoardData, const std::vector<Row*>& playersTop,
                                           int32_t index, bool isSeasonLeaderBoard) {
  // The negative test comes before the cast, which would turn -1 into a huge index. A bad index or
  // a null row leaves the cell blank.
  if (index < 0 || size_t(index) >= playersTop.size() || playersTop[size_t(index)] == nullptr) {
    ShowOnly(nullptr);
    return;
  }
  const Row& row = *playersTop[size_t(index)];
  if (row.leaderBoardEntry != nullptr) {
    // The player's own row takes its name, pass and score from local data instead of the board's
    // entry, so it agrees with the pinned row.
    if (row.leaderBoardEntry->PlayerId == AggOwnId()) {
      InitWithCurrentPlayer(leaderBoardData, playersTop, true, isSeasonLeaderBoard);
      return;
    }
    ShowOnly(playerGroup);
    const auto& e = *row.leaderBoardEntry;
    InitLayout(false, row.place, e.PlayerName, e.HasBattlePass, e.BattlePassLevel, e.Points);
    return;
  }
  if (row.rangeSettings == nullptr) {
    ShowOnly(gapGroup);
    return;
  }
  ShowOnly(rangeGroup);
  const Row::Range& range = *row.rangeSettings;
  HelperExtension::SetText(rewardTextLabel, AggL("window/async_pvp_top_reward_title"));
  const bool percent = range.Type() == Row::Range::RangeType::Percent;
  std::string places = AggL(percent ? "aggregator/top_percent_range" : "aggregator/top_count_range");
  // A range without visual settings is written with 0 for both ends.
  const int32_t start = range.Visual != nullptr ? range.Visual->StartValue : 0;
  const int32_t finish = range.Visual != nullptr ? range.Visual->FinishValue : 0;
  places = AggWith(AggWith(std::move(places), 0, std::to_string(start)), 1, std::to_string(finish));
  HelperExtension::SetText(rewardPlacesLabel, places);
  const size_t items = range.Reward != nullptr ? range.Reward->Items.size() : 0;
  const Yal::ItemsDescriptions* db = AggDatabase();
  // Items beyond the number of widgets are not shown. Without a reward, shown is 0, so the test on
  // i below ends before range.Reward is dereferenced.
  const size_t shown = std::min(items, rewardWidgets.size());
  for (size_t i = 0; i < rewardWidgets.size(); ++i) {
    RewardWidget& w = rewardWidgets[i];
    if (i >= shown || range.Reward->Items[i] == nullptr) {
      HelperExtension::SetVisible(*w.canvasGroup, false);
      continue;
    }
    const Yal::DropItem& item = *range.Reward->Items[i];
    const Shared::CommonData::ItemBaseDescription* d = nullptr;
    if (db != nullptr && db->Items.TryGetValue(item.ItemDescId, d) && d != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*w.iconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
    } else {
      // An item missing from the database still shows its count. The cancel keeps a load begun for
      // the cell's earlier row from filling the icon.
      WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
    }
    HelperExtension::SetText(w.countLabel, std::to_string(item.Count));
    HelperExtension::SetVisible(*w.canvasGroup, true);
  }
}

// Fills both the pinned row and the player's own row in the list. Only the list's row passes
// useColors, which marks it out from its neighbours; the pinned one is coloured like any other
// player's.
void AggregatorLeaderBoardScrollItem::InitWithCurrentPlayer(const Response* leaderBoardData,
                                                            const std::vector<Row*>& playersTop, bool useColors,
                                                            bool isSeasonLeaderBoard) {
  ShowOnly(playerGroup);
  const AggregatorRules::Item* building = AggBuilding();
  const Yal::BattlePassComponentDescription* pass = building != nullptr ? AggPass(*building) : nullptr;
  const bool held = pass != nullptr && ArvMeta::BattlePassExtensions::HasBattlePass(*pass);
  const int32_t level = pass != nullptr ? ArvMeta::BattlePassExtensions::GetProgress(*pass).Level() : 0;
  // The place comes from the player's row if the list holds one, otherwise from the board's
  // answer. With neither it stays -1 and is written as a dash.
  int32_t place = -1;
  const int64_t me = AggOwnId();
  for (const Row* row : playersTop) {
    if (row != nullptr && row->leaderBoardEntry != nullptr && row->leaderBoardEntry->PlayerId == me) {
      place = row->place;
      break;
    }
  }
  if (place < 1 && leaderBoardData != nullptr) place = leaderBoardData->Place;
  int32_t score = 0;
  // The score is the building's own running sum, for the season or the current round; 0 without a
  // building.
  if (building != nullptr) score = isSeasonLeaderBoard ? building->SeasonPointsSum : building->GenerationPointsSum;
  InitLayout(useColors, place, AggAccountName(), held, level, score);
}

// Sets the colours, texts and icons of a player row on every path, since a reused cell still
// carries those of the row it showed before.
void AggregatorLeaderBoardScrollItem::InitLayout(bool isCurrentPlayer, int32_t place, const std::string& playerName,
                                                 bool hasBattlePass, int32_t battlePassLevel, int32_t score) {
  if (isCurrentPlayer) {
    placeBackGraphic->color = placeBackImageMyColor;
    backImage->color = mainBackImageMyColor;
  } else {
    // Places 1 to 3 have their own badge colours; place 4 and below, and an unknown place, share
    // the common one.
    switch (place) {
      case 1:
        placeBackGraphic->color = placeBackImageFirstColor;
        break;
      case 2:
        placeBackGraphic->color = placeBackImageSecondColor;
        break;
      case 3:
        placeBackGraphic->color = placeBackImageThirdColor;
        break;
      default:
        placeBackGraphic->color = placeBackImageCommonColor;
        break;
    }
    backImage->color = mainBackImageCommonColor;
  }
  // Places start at 1, so 0 and -1 both mean no place.
  HelperExtension::SetText(placeLabel, place > 0 ? std::to_string(place) : std::string("-"));
  HelperExtension::SetText(playerNameLabel, playerName);
  // Pass icons and titles come from the current building's pass for every row; only the choice
  // between paid and free depends on the player shown.
  const AggregatorRules::Item* building = AggBuilding();
  const Yal::BattlePassComponentDescription* pass = building != nullptr ? AggPass(*building) : nullptr;
  const auto* visual = pass != nullptr ? pass->Visual.get() : nullptr;
  if (visual != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*battlePassIconImage,
                                               hasBattlePass ? visual->PaidPassIcon : visual->FreePassIcon);
    HelperExtension::SetText(battlePassNameLabel, AggL(hasBattlePass ? visual->PaidPassTitle : visual->FreePassTitle));
  } else {
    WindowResourceHelperExtensions::CancelLoading(*battlePassIconImage);
    HelperExtension::SetText(battlePassNameLabel, "");
  }
  HelperExtension::SetText(battlePassLevelLabel, AggL("upgrade/level") + " " + std::to_string(battlePassLevel));
  const auto* data = building != nullptr ? AggBuildingData(*building) : nullptr;
  if (data != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*scoreIconImage, data->aggregatorScoreIcon);
  } else {
    WindowResourceHelperExtensions::CancelLoading(*scoreIconImage);
  }
  HelperExtension::SetText(scoreLabel, std::to_string(score));
}

void AggregatorLeaderBoardScrollItem::OnRelease() {
  // Loads are cancelled before the base class releases the cell, so a late sprite does not appear
  // on a cell reused for another row.
  for (RewardWidget& w : rewardWidgets) WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
  WindowResourceHelperExtensions::CancelLoading(*scoreIconImage);
  WindowResourceHelperExtensions::CancelLoading(*battlePassIconImage);
  ArvAbstractScrollItem::OnRelease();
}

// ---- AggregatorLeaderBoardWindow

AggregatorLeaderBoardWindow::AggregatorLeaderBoardWindow() : ArvExtendedWindow("AggregatorLeaderBoardWindow") {
  LayoutBinder layout(*this, "AggregatorLeaderBoardWindow");
  roundTabButton = &layout.Button("tabs/round");
  seasonTabButton = &layout.Button("tabs/season");
  // The order fixes the tab indices used throughout the window: 0 is the round board, 1 the season
  // board.
  tabsButtonsGroup = std::make_unique<ArvButtonsGroup>(std::vector<ArvButton*>{roundTabButton, seasonTabButton});
  leaderBoardScroll = &layout.VerticalList("rows");
  leaderBoardScrollEmptyLabel = &layout.Element("empty");
  currentPlayerLeaderBoardScrollItem = &Own<AggregatorLeaderBoardScrollItem>(layout.Element("pinned"), "own");
  // The pinned row fills its frame (a list's rows are placed by the list).
  currentPlayerLeaderBoardScrollItem->RectTransform().SetStretch();
  roundGroup = &layout.Element("side/round");
  roundIndexLabel = &layout.Element("side/round/index");
  seasonGroup = &layout.Element("side/season");
  for (int32_t i = 0; i < SEASON_LABELS; ++i) {
    seasonValueLabels.push_back(&layout.Element("side/season/value" + std::to_string(i)));
  }
  timerLabel = &layout.Element("side/timer");
  rewardInfoButton = &layout.Button("side/reward/info");
  rewardHeaderLabel = &layout.Element("side/reward/header");
  rewardNoPlaceLabel = &layout.Element("side/reward/noPlace");
  for (int32_t i = 0; i < REWARD_ELEMENTS; ++i) {
    rewardElements.push_back(
        std::make_unique<RewardElement>(layout.Element("side/reward/element" + std::to_string(i)), "cell"));
  }
  localizedLabels.push_back({rewardNoPlaceLabel, "aggregator/no_place_reward"});
}

AggregatorLeaderBoardWindow::~AggregatorLeaderBoardWindow() {
  UIUpdater::Remove(this);
  // The rows and the player's range item are given back through Release, not deleted. The item's
  // pointer is nulled wherever else it is released, so it is not released twice here.
  ArvMeta::AggregatorItemExtensions::ReleaseRows(_scrollItemsData);
  if (_currentPlayerScrollItemData != nullptr) _currentPlayerScrollItemData->Release();
}

void AggregatorLeaderBoardWindow::Awake() {
  ArvExtendedWindow::Awake();
  mRows = &ArvAbstractScrollInitializer<AggregatorLeaderBoardScrollItem>::OnAwake(
      *this, this, *leaderBoardScroll, [this, made = 0]() mutable {
        return std::make_unique<AggregatorLeaderBoardScrollItem>(leaderBoardScroll->content(),
                                                                 "row" + std::to_string(made++));
      });
  tabsButtonsGroup->selectedIndexWasChanged.Add([this](int32_t index) {
    // InitLayout stores _selectedTab before it selects the tab button, so a notification caused by
    // that selection ends here instead of starting another layout.
    if (index == _selectedTab) return;
    // Both answers are moved out and InitLayout stores them back, so changing tabs sends no
    // request.
    InitLayout(index, std::move(_roundLeaderBoardData), std::move(_seasonLeaderBoardData), true);
  });
  rewardInfoButton->onClick = [this] { OpenRewardWindow(); };
}

void AggregatorLeaderBoardWindow::OnRetain() {
  ArvExtendedWindow::OnRetain();
  // A fresh token for each retain. Requests hold it weakly, so a reply to a request from an
  // earlier retain finds it expired even if the window is in use again.
  mLife = std::make_shared<int32_t>(0);
  currentPlayerLeaderBoardScrollItem->OnRetain();
  roundTabButton->SetCaption(AggL("aggregator/round_tab"));
  seasonTabButton->SetCaption(AggL("aggregator/season_tab"));
}

void AggregatorLeaderBoardWindow::OnShow() {
  ArvExtendedWindow::OnShow();
  // A change to the building can alter points and boards, so both are asked for again. This also
  // returns the player to the round tab.
  mEvents.Hold(AggInventory(), [this](const std::vector<ArvMeta::UpdatedItem>& items) {
    if (IsBuildingUpdate(items)) RequestAll();
  });
  RequestAll();
}

void AggregatorLeaderBoardWindow::Init() { RequestAll(); }

// Starts the request chain from an empty state: both old answers go first, so a board that gets no
// new one shows as empty and not as outdated.
void AggregatorLeaderBoardWindow::RequestAll() {
  _selectedTab = 0;
  _roundLeaderBoardData.reset();
  _seasonLeaderBoardData.reset();
  RefreshFromServer(LeaderBoardType::Daily);
}

void AggregatorLeaderBoardWindow::RefreshFromServer(LeaderBoardType leaderBoardType) {
  const AggregatorRules::Item* building = AggBuilding();
  if (building == nullptr || !AggregatorRules::NeedToRequestLeaderBoard(*building, leaderBoardType)) {
    // A null code means that nothing was asked. OnServerResponse then treats the board as empty
    // without raising an alert, and the chain goes on to the next board.
    OnServerResponse(leaderBoardType, nullptr, nullptr);
    return;
  }
  MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol();
  if (protocol == nullptr) {
    NewProtocol::RequestFail fail("no meta protocol for AggregatorMissions.GetLeaderBoard");
    Client::Hooks::RequestsExtensions::OnErrorResponse(&fail);
    return;
  }
  Common::AggregatorMissionsGetLeaderBoardRequest request;
  request.BuildingId = building->ItemId;
  request.LeaderBoardType = leaderBoardType;
  std::weak_ptr<int32_t> life = mLife;
  Client::Hooks::RequestsExtensions::RequestWithSpinner(
      protocol->AggregatorMissions.GetLeaderBoard, request,
      std::function<void(NewProtocol::IRequestSuccess<Response>&)>(
          [this, life, leaderBoardType](NewProtocol::IRequestSuccess<Response>& success) {
            // Tested before any member is touched: the lambda holds a bare pointer to the window,
            // which may be released or gone by the time the reply arrives.
            if (life.expired()) return;
            std::unique_ptr<Response> reply = success.TakeResponse();
            // The code is copied out before the reply is moved, so the pointer passed on does not
            // depend on the reply. A success without a body counts as NoLeaderBoard and takes the
            // failure path.
            const ResultCode code = reply != nullptr ? reply->ResultCode : ResultCode::NoLeaderBoard;
            OnServerResponse(leaderBoardType, &code, std::move(reply));
          }));
}

// Stores or clears one board's answer, then moves the chain on. The daily board leads to the
// season request even when it failed; the season board ends in the single InitLayout call.
void AggregatorLeaderBoardWindow::OnServerResponse(LeaderBoardType leaderBoardType, const ResultCode* resultCode,
                                                   std::unique_ptr<Response> response) {
  const bool daily = leaderBoardType == LeaderBoardType::Daily;
  if (resultCode != nullptr && *resultCode == ResultCode::Ok && response != nullptr) {
    // Runs before the answer is stored, so the layout works from a board that has already been
    // through this step.
    AggregatorRules::AddCurrentPlayerEntry(response.get());
    (daily ? _roundLeaderBoardData : _seasonLeaderBoardData) = std::move(response);
  } else {
    (daily ? _roundLeaderBoardData : _seasonLeaderBoardData).reset();
    if (resultCode != nullptr) {
      // Only a real answer with a bad code alerts; a null code passes quietly. Confirming closes
      // the window through a manager looked up at that moment, so the callback holds no pointer to
      // this window.
      BasePopupWindow::ShowAlert(AggL("errors/unexpected_error_title"), AggL("errors/unexpected_error_text"), AggL("button/ok"),
                                 [] {
                                   if (ArvWindowManager* m = AggManager()) m->Close(WindowList::AggregatorLeaderBoard, false);
                                 });
    }
  }
  if (daily) {
    RefreshFromServer(LeaderBoardType::Season);
  } else {
    InitLayout(_selectedTab, std::move(_roundLeaderBoardData), std::move(_seasonLeaderBoardData), true);
  }
}

// Tab 1 gives the season board's settings, any other value the daily one's. Null without a
// building or its data, so callers must test it.
const ArvMeta::AggregatorItemExtensions::LeaderBoardDescription* AggregatorLeaderBoardWindow::TabSettings(
    int32_t tab) const {
  const AggregatorRules::Item* building = AggBuilding();
  const auto* data = building != nullptr ? AggBuildingData(*building) : nullptr;
  if (data == nullptr) return nullptr;
  return tab == 1 ? data->SeasonLeaderBoard.get() : data->DailyLeaderBoard.get();
}

void AggregatorLeaderBoardWindow::ReleaseRowsAndCopy() {
  AggregatorRules::ReleaseRows(_scrollItemsData);
  if (_currentPlayerScrollItemData != nullptr) _currentPlayerScrollItemData->Release();
  _currentPlayerScrollItemData = nullptr;
}

// Redraws the whole window for one tab. It takes both answers by value, so callers can move the
// members in and have them stored back; passing null for either empties that board.
void AggregatorLeaderBoardWindow::InitLayout(int32_t selectedTab, std::unique_ptr<Response> roundLeaderBoardData,
                                             std::unique_ptr<Response> seasonLeaderBoardData, bool resetScroll) {
  _selectedTab = selectedTab == 1 ? 1 : 0;
  _roundLeaderBoardData = std::move(roundLeaderBoardData);
  _seasonLeaderBoardData = std::move(seasonLeaderBoardData);
  // Released first, because the pointer is overwritten below and the old item could not be given
  // back afterwards.
  if (_currentPlayerScrollItemData != nullptr) _currentPlayerScrollItemData->Release();
  _currentPlayerScrollItemData = nullptr;
  tabsButtonsGroup->ForceSelect(_selectedTab, true, false);
  const bool season = _selectedTab == 1;
  const LeaderBoardType type = season ? LeaderBoardType::Season : LeaderBoardType::Daily;
  Response* data = season ? _seasonLeaderBoardData.get() : _roundLeaderBoardData.get();
  // Zero stands for no end time: the timer then shows a dash and is not registered for updates.
  _seasonEndTime = data != nullptr ? data->ResetTime : 0;
  HelperExtension::SetVisible(*leaderBoardScrollEmptyLabel, data == nullptr);
  const AggregatorRules::Item* building = AggBuilding();
  const auto* board = TabSettings(_selectedTab);
  if (data == nullptr || building == nullptr || board == nullptr) {
    std::string text = AggL("aggregator/no_rating_text");
    if (board != nullptr) {
      // The first unmet requirement explains why the board is closed: if the second and third of
      // three fail, the second one's text is shown. With all met, the general text stays.
      for (const auto& requirement : board->OpenRequirements) {
        if (requirement == nullptr) continue;
        if (!ArvMeta::RequirementsExtensions::Check(requirement.get(), nullptr, false)) {
          text = ArvMeta::RequirementsExtensions::GetText(requirement.get());
          break;
        }
      }
    }
    HelperExtension::SetText(leaderBoardScrollEmptyLabel, text);
    AggregatorRules::ReleaseRows(_scrollItemsData);
    leaderBoardScroll->ClearCells();
    if (building != nullptr) AggregatorRules::ResetCurrentRange(*building, type);
  } else {
    const int32_t points = season ? building->SeasonPointsSum : building->GenerationPointsSum;
    // Fills the rows and returns the item for the player's range, or null, which the code below
    // treats as having no ranked reward.
    _currentPlayerScrollItemData = AggregatorRules::FillPlayersTop(data, _scrollItemsData, points, *board);
    // Must follow the filling of the rows, since Refresh reads them for each cell.
    leaderBoardScroll->RefreshVisible(resetScroll);
    if (_currentPlayerScrollItemData != nullptr) {
      const int32_t rangeIndex = AggregatorRules::IndexOfRange(*board, _currentPlayerScrollItemData->rangeSettings);
      // Compared with the remembered range before SetCurrentRange overwrites it; in the other
      // order a change would never be noticed. Outside the ranges the remembered one stays
      // untouched.
      if (AggregatorRules::IsRangeChanged(*building, rangeIndex, type)) {
        InfoPanelWindow::ShowMessage(AggL("aggregator/rating_position_change_notif"));
      }
      AggregatorRules::SetCurrentRange(*building, rangeIndex, type);
    }
  }
  // Comes after the rows are settled, because it searches them for the player's place. With no
  // board it still shows name, pass and score, and a dash for the place.
  currentPlayerLeaderBoardScrollItem->InitWithCurrentPlayer(data, _scrollItemsData, false, season);
  HelperExtension::SetVisible(*roundGroup, !season);
  HelperExtension::SetText(roundIndexLabel,
                           _roundLeaderBoardData != nullptr ? std::to_string(_roundLeaderBoardData->GenNumber) : "-");
  HelperExtension::SetVisible(*seasonGroup, season);
  for (UIElement* label : seasonValueLabels) {
    HelperExtension::SetText(label,
                             _seasonLeaderBoardData != nullptr ? std::to_string(_seasonLeaderBoardData->GenNumber) : "-");
  }
  mTimer = TimerLabel(timerLabel);
  // Registers before the first UIUpdate, which may remove the window again at once if the end time
  // has passed. The else branch also stops a countdown left from the other tab.
  if (_seasonEndTime > 0) {
    UIUpdater::Add(this);
    UIUpdate();
  } else {
    UIUpdater::Remove(this);
    HelperExtension::SetText(timerLabel, "-");
  }
  // The reward of the player's range.
  HelperExtension::SetVisible(*rewardNoPlaceLabel, _currentPlayerScrollItemData == nullptr);
  mShownRewards = 0;
  const Row::Range* range = _currentPlayerScrollItemData != nullptr ? _currentPlayerScrollItemData->rangeSettings : nullptr;
  if (_currentPlayerScrollItemData != nullptr && range != nullptr) {
    const bool percent = range->Type() == Row::Range::RangeType::Percent;
    std::string header = AggL(percent ? "aggregator/reward_for_range_percent" : "aggregator/reward_for_range_count");
    const int32_t start = range->Visual != nullptr ? range->Visual->StartValue : 0;
    const int32_t finish = range->Visual != nullptr ? range->Visual->FinishValue : 0;
    // Three values go into the header: range start, own place, range finish. For a range of 4 to
    // 10 and place 7 they are 4, 7 and 10.
    header = AggWith(std::move(header), 0, std::to_string(start));
    header = AggWith(std::move(header), 1, std::to_string(_currentPlayerScrollItemData->place));
    header = AggWith(std::move(header), 2, std::to_string(finish));
    HelperExtension::SetText(rewardHeaderLabel, header);
    if (range->Reward != nullptr) {
      for (const auto& item : range->Reward->Items) {
        // mShownRewards counts filled cells, not items: null and invisible items are passed over
        // without leaving a hole, and the loop stops when the cells run out.
        if (size_t(mShownRewards) >= rewardElements.size()) break;
        if (item == nullptr) continue;
        // The view is a pooled scratch object for one item. It goes back to the pool on both
        // outcomes, after the cell has been initialised from it.
        ArvMeta::ItemWithCountNanoPoolObject* view = ArvMeta::ItemWithCountNanoPoolObject::Retain();
        if (ArvMeta::ItemWithCountExtensions::IsVisibleAsReward(*item, *view, false)) {
          RewardElement& cell = *rewardElements[size_t(mShownRewards++)];
          cell.OnRetain();
          cell.Init(*view);
        }
        ArvMeta::ItemWithCountNanoPoolObject::Release(view);
      }
    }
  } else {
    // Outside every range: the place alone (none without a board's answer).
    const int32_t place = data != nullptr ? data->Place : 0;
    HelperExtension::SetText(rewardHeaderLabel, place > 0 ? AggWith(AggL("aggregator/your_place"), 0, std::to_string(place))
                                                          : AggL("aggregator/no_place"));
  }
  // Cells past the last filled one are released, so a shorter reward leaves nothing of the former
  // one: with 2 shown, release starts at index 2.
  for (size_t i = size_t(mShownRewards); i < rewardElements.size(); ++i) rewardElements[i]->OnRelease();
}

// Keeps the chosen tab but drops both stored answers, so the window takes the empty-board path.
void AggregatorLeaderBoardWindow::InitEmpty() { InitLayout(_selectedTab, nullptr, nullptr, true); }

const std::vector<AggregatorLeaderBoardScrollItem*>& AggregatorLeaderBoardWindow::Cells() const {
  return mRows->provider().Data();
}

// Hands the cell the answer of the selected tab together with the shared rows; both must belong to
// the same board, which InitLayout ensures by setting them together.
void AggregatorLeaderBoardWindow::Refresh(AggregatorLeaderBoardScrollItem& item, int32_t index) {
  const bool season = _selectedTab == 1;
  item.Init(season ? _seasonLeaderBoardData.get() : _roundLeaderBoardData.get(), _scrollItemsData, index, season);
}

void AggregatorLeaderBoardWindow::UIUpdate() {
  const Shared::SystemTimeSpan left = AggRemainingTo(_seasonEndTime);
  mTimer.SetTextWithTest(left, true);
  // Stops the ticking once the time is up; the next InitLayout with an end time registers the
  // window again.
  if (left <= Shared::SystemTimeSpan::Zero()) UIUpdater::Remove(this);
}

void AggregatorLeaderBoardWindow::OpenRewardWindow() {
  ArvWindowManager* m = AggManager();
  if (m == nullptr) return;
  const auto* board = TabSettings(_selectedTab);
  // -1 tells the reward window that the player is in no known range. The board may be null as well
  // and is passed on as it is.
  const int32_t rangeIndex =
      _currentPlayerScrollItemData != nullptr && board != nullptr
          ? AggregatorRules::IndexOfRange(*board, _currentPlayerScrollItemData->rangeSettings)
          : -1;
  auto* w = m->Get<AggregatorRewardWindow>(WindowList::AggregatorReward);
  if (w == nullptr) return;
  // Initialised before opening, so that the window has its board and range when it is shown.
  w->Init(board, rangeIndex);
  m->ProcessOpen(w);
}

void AggregatorLeaderBoardWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvExtendedWindow::OnHide();
}

void AggregatorLeaderBoardWindow::OnRelease() {
  // Dropping the token first makes every outstanding reply expire, so none can refill the window
  // after the clearing below.
  mLife.reset();
  _roundLeaderBoardData.reset();
  _seasonLeaderBoardData.reset();
  ReleaseRowsAndCopy();
  leaderBoardScroll->ClearCells();
  _seasonEndTime = 0;
  // All reward cells are released, filled or not, and the count returns to 0 to match.
  for (auto& r : rewardElements) r->OnRelease();
  mShownRewards = 0;
  currentPlayerLeaderBoardScrollItem->OnRelease();
  ArvExtendedWindow::OnRelease();
}

}  // namespace Client::UI
