#include "client/ui/events/AggregatorWindows.h"

#include <algorithm>
#include <utility>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/AggregatorMissionQuestExtensions.h"
#include "client/app/inventory/BattlePassExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "client/ui/rewards/RewardElement.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"

namespace Client::UI {

using Rules = ArvMeta::AggregatorItemExtensions;
using ArvMeta::Inventory::ItemID;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;

namespace {

constexpr Color kAggClear{0, 0, 0, 0};

Client::CoreLoop::CoreLoopData* AggData() { return Client::CoreLoop::CoreLoopData::Current(); }

ArvMeta::PlayerInventory* AggInventory() {
  auto* data = AggData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

const Rules::Item* AggBuilding() {
  ArvMeta::PlayerInventory* inventory = AggInventory();
  return inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
}

const Yal::AggregatorMissionsBuildingDataDescription* AggBuildingData(const Rules::Item& item) {
  return item.aggregatorMissionsBuildingDescription != nullptr ? item.aggregatorMissionsBuildingDescription->Data
                                                               : nullptr;
}

const Yal::ItemsDescriptions* AggDatabase() {
  auto* data = AggData();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

int64_t AggOwnId() {
  auto* data = AggData();
  return data != nullptr && data->PlayerData ? data->PlayerData->PlayerID() : 0;
}

std::string AggAccountName() {
  ArvMeta::PlayerInventory* inventory = AggInventory();
  return inventory != nullptr && inventory->AccountClientItem != nullptr ? inventory->AccountClientItem->Name
                                                                         : std::string();
}

std::string AggL(std::string_view term) { return HelperExtension::Localize(term); }

std::string AggWith(std::string text, int32_t index, const std::string& value) {
  return Client::Hooks::ReplaceArgument(std::move(text), index, value);
}

Shared::SystemTimeSpan AggRemainingTo(int32_t seconds) {
  auto* data = AggData();
  Shared::SystemTimeSpan left =
      data != nullptr ? data->ServerTime().GetRemainingTime(seconds) : Shared::SystemTimeSpan::Zero();
  return left < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : left;
}

bool IsBuildingUpdate(const std::vector<ArvMeta::UpdatedItem>& items) {
  for (const auto& item : items) {
    if (item.itemDescriptionType == 42) return true;
  }
  return false;
}

const Yal::BattlePassComponentDescription* AggPass(const Rules::Item& item) {
  const auto* data = AggBuildingData(item);
  return data != nullptr ? data->BattlePass.get() : nullptr;
}

ArvWindowManager* AggManager() { return ArvWindowManager::Instance(); }

}  // namespace

// ---- AggregatorLeaderBoardScrollItem

AggregatorLeaderBoardScrollItem::AggregatorLeaderBoardScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1000.0f, 100.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = kAggClear;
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
  gapGroup = group("gap");
  UITemplates::Quiet(UITemplates::Label(*gapGroup, "dots", Vec2{0.5f, 0.5f}, Vec2{200.0f, 60.0f}, 36)).text = "...";
}

void AggregatorLeaderBoardScrollItem::ShowOnly(UIElement* shown) {
  for (UIElement* g : {rangeGroup, playerGroup, gapGroup}) HelperExtension::SetVisible(*g, g == shown);
}

void AggregatorLeaderBoardScrollItem::Init(const Response* leaderBoardData, const std::vector<Row*>& playersTop,
                                           int32_t index, bool isSeasonLeaderBoard) {
  if (index < 0 || size_t(index) >= playersTop.size() || playersTop[size_t(index)] == nullptr) {
    ShowOnly(nullptr);
    return;
  }
  const Row& row = *playersTop[size_t(index)];
  if (row.leaderBoardEntry != nullptr) {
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
  const int32_t start = range.Visual != nullptr ? range.Visual->StartValue : 0;
  const int32_t finish = range.Visual != nullptr ? range.Visual->FinishValue : 0;
  places = AggWith(AggWith(std::move(places), 0, std::to_string(start)), 1, std::to_string(finish));
  HelperExtension::SetText(rewardPlacesLabel, places);
  const size_t items = range.Reward != nullptr ? range.Reward->Items.size() : 0;
  const Yal::ItemsDescriptions* db = AggDatabase();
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
      WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
    }
    HelperExtension::SetText(w.countLabel, std::to_string(item.Count));
    HelperExtension::SetVisible(*w.canvasGroup, true);
  }
}

void AggregatorLeaderBoardScrollItem::InitWithCurrentPlayer(const Response* leaderBoardData,
                                                            const std::vector<Row*>& playersTop, bool useColors,
                                                            bool isSeasonLeaderBoard) {
  ShowOnly(playerGroup);
  const Rules::Item* building = AggBuilding();
  const Yal::BattlePassComponentDescription* pass = building != nullptr ? AggPass(*building) : nullptr;
  const bool held = pass != nullptr && ArvMeta::BattlePassExtensions::HasBattlePass(*pass);
  const int32_t level = pass != nullptr ? ArvMeta::BattlePassExtensions::GetProgress(*pass).Level() : 0;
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
  if (building != nullptr) score = isSeasonLeaderBoard ? building->SeasonPointsSum : building->GenerationPointsSum;
  InitLayout(useColors, place, AggAccountName(), held, level, score);
}

void AggregatorLeaderBoardScrollItem::InitLayout(bool isCurrentPlayer, int32_t place, const std::string& playerName,
                                                 bool hasBattlePass, int32_t battlePassLevel, int32_t score) {
  if (isCurrentPlayer) {
    placeBackGraphic->color = placeBackImageMyColor;
    backImage->color = mainBackImageMyColor;
  } else {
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
  HelperExtension::SetText(placeLabel, place > 0 ? std::to_string(place) : std::string("-"));
  HelperExtension::SetText(playerNameLabel, playerName);
  const Rules::Item* building = AggBuilding();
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
  tabsButtonsGroup = std::make_unique<ArvButtonsGroup>(std::vector<ArvButton*>{roundTabButton, seasonTabButton});
  leaderBoardScroll = &layout.VerticalList("rows");
  leaderBoardScrollEmptyLabel = &layout.Element("empty");
  currentPlayerLeaderBoardScrollItem = &Own<AggregatorLeaderBoardScrollItem>(layout.Element("pinned"), "own");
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
    if (index == _selectedTab) return;
    InitLayout(index, std::move(_roundLeaderBoardData), std::move(_seasonLeaderBoardData), true);
  });
  rewardInfoButton->onClick = [this] { OpenRewardWindow(); };
}

void AggregatorLeaderBoardWindow::OnRetain() {
  ArvExtendedWindow::OnRetain();
  mLife = std::make_shared<int32_t>(0);
  currentPlayerLeaderBoardScrollItem->OnRetain();
  roundTabButton->SetCaption(AggL("aggregator/round_tab"));
  seasonTabButton->SetCaption(AggL("aggregator/season_tab"));
}

void AggregatorLeaderBoardWindow::OnShow() {
  ArvExtendedWindow::OnShow();
  mEvents.Hold(AggInventory(), [this](const std::vector<ArvMeta::UpdatedItem>& items) {
    if (IsBuildingUpdate(items)) RequestAll();
  });
  RequestAll();
}

void AggregatorLeaderBoardWindow::Init() { RequestAll(); }

void AggregatorLeaderBoardWindow::RequestAll() {
  _selectedTab = 0;
  _roundLeaderBoardData.reset();
  _seasonLeaderBoardData.reset();
  RefreshFromServer(LeaderBoardType::Daily);
}

void AggregatorLeaderBoardWindow::RefreshFromServer(LeaderBoardType leaderBoardType) {
  const Rules::Item* building = AggBuilding();
  if (building == nullptr || !Rules::NeedToRequestLeaderBoard(*building, leaderBoardType)) {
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
            if (life.expired()) return;
            std::unique_ptr<Response> reply = success.TakeResponse();
            const ResultCode code = reply != nullptr ? reply->ResultCode : ResultCode::NoLeaderBoard;
            OnServerResponse(leaderBoardType, &code, std::move(reply));
          }));
}

void AggregatorLeaderBoardWindow::OnServerResponse(LeaderBoardType leaderBoardType, const ResultCode* resultCode,
                                                   std::unique_ptr<Response> response) {
  const bool daily = leaderBoardType == LeaderBoardType::Daily;
  if (resultCode != nullptr && *resultCode == ResultCode::Ok && response != nullptr) {
    Rules::AddCurrentPlayerEntry(response.get());
    (daily ? _roundLeaderBoardData : _seasonLeaderBoardData) = std::move(response);
  } else {
    (daily ? _roundLeaderBoardData : _seasonLeaderBoardData).reset();
    if (resultCode != nullptr) {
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

const ArvMeta::AggregatorItemExtensions::LeaderBoardDescription* AggregatorLeaderBoardWindow::TabSettings(
    int32_t tab) const {
  const Rules::Item* building = AggBuilding();
  const auto* data = building != nullptr ? AggBuildingData(*building) : nullptr;
  if (data == nullptr) return nullptr;
  return tab == 1 ? data->SeasonLeaderBoard.get() : data->DailyLeaderBoard.get();
}

void AggregatorLeaderBoardWindow::ReleaseRowsAndCopy() {
  Rules::ReleaseRows(_scrollItemsData);
  if (_currentPlayerScrollItemData != nullptr) _currentPlayerScrollItemData->Release();
  _currentPlayerScrollItemData = nullptr;
}

void AggregatorLeaderBoardWindow::InitLayout(int32_t selectedTab, std::unique_ptr<Response> roundLeaderBoardData,
                                             std::unique_ptr<Response> seasonLeaderBoardData, bool resetScroll) {
  _selectedTab = selectedTab == 1 ? 1 : 0;
  _roundLeaderBoardData = std::move(roundLeaderBoardData);
  _seasonLeaderBoardData = std::move(seasonLeaderBoardData);
  if (_currentPlayerScrollItemData != nullptr) _currentPlayerScrollItemData->Release();
  _currentPlayerScrollItemData = nullptr;
  tabsButtonsGroup->ForceSelect(_selectedTab, true, false);
  const bool season = _selectedTab == 1;
  const LeaderBoardType type = season ? LeaderBoardType::Season : LeaderBoardType::Daily;
  Response* data = season ? _seasonLeaderBoardData.get() : _roundLeaderBoardData.get();
  _seasonEndTime = data != nullptr ? data->ResetTime : 0;
  HelperExtension::SetVisible(*leaderBoardScrollEmptyLabel, data == nullptr);
  const Rules::Item* building = AggBuilding();
  const auto* board = TabSettings(_selectedTab);
  if (data == nullptr || building == nullptr || board == nullptr) {
    std::string text = AggL("aggregator/no_rating_text");
    if (board != nullptr) {
      for (const auto& requirement : board->OpenRequirements) {
        if (requirement == nullptr) continue;
        if (!ArvMeta::RequirementsExtensions::Check(requirement.get(), nullptr, false)) {
          text = ArvMeta::RequirementsExtensions::GetText(requirement.get());
          break;
        }
      }
    }
    HelperExtension::SetText(leaderBoardScrollEmptyLabel, text);
    Rules::ReleaseRows(_scrollItemsData);
    leaderBoardScroll->ClearCells();
    if (building != nullptr) Rules::ResetCurrentRange(*building, type);
  } else {
    const int32_t points = season ? building->SeasonPointsSum : building->GenerationPointsSum;
    _currentPlayerScrollItemData = Rules::FillPlayersTop(data, _scrollItemsData, points, *board);
    leaderBoardScroll->RefreshVisible(resetScroll);
    if (_currentPlayerScrollItemData != nullptr) {
      const int32_t rangeIndex = Rules::IndexOfRange(*board, _currentPlayerScrollItemData->rangeSettings);
      if (Rules::IsRangeChanged(*building, rangeIndex, type)) {
        InfoPanelWindow::ShowMessage(AggL("aggregator/rating_position_change_notif"));
      }
      Rules::SetCurrentRange(*building, rangeIndex, type);
    }
  }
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
    header = AggWith(std::move(header), 0, std::to_string(start));
    header = AggWith(std::move(header), 1, std::to_string(_currentPlayerScrollItemData->place));
    header = AggWith(std::move(header), 2, std::to_string(finish));
    HelperExtension::SetText(rewardHeaderLabel, header);
    if (range->Reward != nullptr) {
      for (const auto& item : range->Reward->Items) {
        if (size_t(mShownRewards) >= rewardElements.size()) break;
        if (item == nullptr) continue;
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
    std::string header = AggL("aggregator/reward_for_range_count");
    for (int32_t i = 0; i < 3; ++i) header = AggWith(std::move(header), i, "?");
    HelperExtension::SetText(rewardHeaderLabel, header);
  }
  for (size_t i = size_t(mShownRewards); i < rewardElements.size(); ++i) rewardElements[i]->OnRelease();
}

void AggregatorLeaderBoardWindow::InitEmpty() { InitLayout(_selectedTab, nullptr, nullptr, true); }

const std::vector<AggregatorLeaderBoardScrollItem*>& AggregatorLeaderBoardWindow::Cells() const {
  return mRows->provider().Data();
}

void AggregatorLeaderBoardWindow::Refresh(AggregatorLeaderBoardScrollItem& item, int32_t index) {
  const bool season = _selectedTab == 1;
  item.Init(season ? _seasonLeaderBoardData.get() : _roundLeaderBoardData.get(), _scrollItemsData, index, season);
}

void AggregatorLeaderBoardWindow::UIUpdate() {
  const Shared::SystemTimeSpan left = AggRemainingTo(_seasonEndTime);
  mTimer.SetTextWithTest(left, true);
  if (left <= Shared::SystemTimeSpan::Zero()) UIUpdater::Remove(this);
}

void AggregatorLeaderBoardWindow::OpenRewardWindow() {
  ArvWindowManager* m = AggManager();
  if (m == nullptr) return;
  const auto* board = TabSettings(_selectedTab);
  const int32_t rangeIndex =
      _currentPlayerScrollItemData != nullptr && board != nullptr
          ? Rules::IndexOfRange(*board, _currentPlayerScrollItemData->rangeSettings)
          : -1;
  auto* w = m->Get<AggregatorRewardWindow>(WindowList::AggregatorReward);
  if (w == nullptr) return;
  w->Init(board, rangeIndex);
  m->ProcessOpen(w);
}

void AggregatorLeaderBoardWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvExtendedWindow::OnHide();
}

void AggregatorLeaderBoardWindow::OnRelease() {
  mLife.reset();
  _roundLeaderBoardData.reset();
  _seasonLeaderBoardData.reset();
  ReleaseRowsAndCopy();
  leaderBoardScroll->ClearCells();
  _seasonEndTime = 0;
  for (auto& r : rewardElements) r->OnRelease();
  mShownRewards = 0;
  currentPlayerLeaderBoardScrollItem->OnRelease();
  ArvExtendedWindow::OnRelease();
}

// ---- AggregatorRewardWindow

AggregatorRewardWindow::AggregatorRewardWindow() : ArvExtendedWindow("AggregatorRewardWindow") {
  root().hasImage = true;
  root().color = Color{0, 0, 0, 160};
  root().raycastTarget = true;
  UIElement& panel = UITemplates::Panel(root(), Vec2{1100.0f, 900.0f}, UIColors::darkB);
  UIElement& title = UITemplates::Label(panel, "title", Vec2{0.5f, 0.06f}, Vec2{900.0f, 60.0f}, 36);
  localizedLabels.push_back({&title, "aggregator/rewards_title"});
  scroll = &UITemplates::VerticalList(*this, panel, "ranges", Vec2{0.5f, 0.55f}, Vec2{1020.0f, 720.0f}, 6.0f);
  ArvButton& close = UITemplates::Button(*this, panel, "close", Vec2{0.93f, 0.06f}, UIColors::gray);
  close.element().sizeDelta = Vec2{80.0f, 80.0f};
  closeButtons.push_back(&close);
}

void AggregatorRewardWindow::Awake() {
  ArvExtendedWindow::Awake();
  mRows = &ArvAbstractScrollInitializer<TowerDailyRewardsScrollItem>::OnAwake(
      *this, this, *scroll, [this, made = 0]() mutable {
        return std::make_unique<TowerDailyRewardsScrollItem>(scroll->content(), "range" + std::to_string(made++));
      });
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
}

void AggregatorRewardWindow::Init(const LeaderBoardDescription* leaderBoardSettings, int32_t currentPlayerRangeIndex) {
  _leaderBoardSettings = leaderBoardSettings;
  _currentPlayerRangeIndex = currentPlayerRangeIndex;
  scroll->RefillCells(0, true);
}

const std::vector<TowerDailyRewardsScrollItem*>& AggregatorRewardWindow::Cells() const {
  return mRows->provider().Data();
}

int32_t AggregatorRewardWindow::GetCount() {
  return _leaderBoardSettings != nullptr ? int32_t(_leaderBoardSettings->Ranges.size()) : 0;
}

void AggregatorRewardWindow::Refresh(TowerDailyRewardsScrollItem& item, int32_t index) {
  if (_leaderBoardSettings == nullptr || index < 0 || size_t(index) >= _leaderBoardSettings->Ranges.size()) return;
  const auto* range = _leaderBoardSettings->Ranges[size_t(index)].get();
  if (range != nullptr) item.InitFromAggregatorLeaderBoard(*range, index == _currentPlayerRangeIndex);
}

void AggregatorRewardWindow::OnRelease() {
  _leaderBoardSettings = nullptr;
  _currentPlayerRangeIndex = -1;
  scroll->ClearCells();
  ArvExtendedWindow::OnRelease();
}

// ---- AggregatorScoreWindow

AggregatorScoreWindow::AggregatorScoreWindow() : ArvBaseWindow("AggregatorScoreWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  displayLabel = &UITemplates::Label(root(), "display", Vec2{0.5f, 0.15f}, Vec2{1200.0f, 70.0f}, 40);
  displayDescLabel = &UITemplates::Label(root(), "displayDesc", Vec2{0.5f, 0.24f}, Vec2{1200.0f, 60.0f}, 26);
  resultTitleLabel = &UITemplates::Label(root(), "resultTitle", Vec2{0.5f, 0.42f}, Vec2{900.0f, 60.0f}, 32);
  icon = &UITemplates::Image(root(), "icon", Vec2{0.42f, 0.55f}, Vec2{90.0f, 90.0f}, UIColors::white);
  resultScoreInfoButton = &UITemplates::Button(*this, root(), "score", Vec2{0.55f, 0.55f}, UIColors::gray);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.5f, 0.85f}, UIColors::buttonGreen);
}

void AggregatorScoreWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  resultScoreInfoButton->onClick = [] {
    const Yal::ItemsDescriptions* db = AggDatabase();
    const Yal::Tooltips::TooltipDescription* tooltip = nullptr;
    if (db == nullptr || !db->Tooltips.TryGetValue(int16_t(17), tooltip) || tooltip == nullptr) return;
    CommonTooltipWindow::Show(tooltip->icon, std::string(), AggL(tooltip->header), AggL(tooltip->subtitle), -1, -1,
                              AggL(tooltip->text));
  };
}

void AggregatorScoreWindow::Init(const std::string& displayName, const std::string& displayDesc, int32_t score,
                                 int32_t stars) {
  HelperExtension::SetText(displayLabel, displayName);
  HelperExtension::SetText(displayDescLabel, displayDesc);
  HelperExtension::SetText(resultTitleLabel, AggL("aggregator/score_screen_header"));
  resultScoreInfoButton->SetCaption(std::to_string(score));
  closeButton->SetCaption(AggL("button/continue"));
  // The star states share their tags with the count: 1 Default, 2 and 3 custom.
  starsState = stars >= 1 && stars <= 3 ? stars : 0;
  if (starsState != 0 && animationMachine != nullptr) animationMachine->PlayByTag(starsState);
  const Yal::ItemsDescriptions* db = AggDatabase();
  const Yal::BuildingItemDescription* building = nullptr;
  const auto* aggregator =
      db != nullptr && db->Buildings.TryGetValue(AGGREGATOR_BUILDING_DESCRIPTION_ID, building)
          ? dynamic_cast<const Yal::AggregatorMissionsBuildingItemDescription*>(building)
          : nullptr;
  if (aggregator != nullptr && aggregator->Data != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*icon, aggregator->Data->aggregatorScoreIcon);
  } else {
    WindowResourceHelperExtensions::CancelLoading(*icon);
  }
}

void AggregatorScoreWindow::OnRelease() {
  WindowResourceHelperExtensions::CancelLoading(*icon);
  starsState = 0;
  ArvBaseWindow::OnRelease();
}

// ---- AggregatorMissionPointer

AggregatorMissionPointer::AggregatorMissionPointer(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                                   Vec2 anchor) {
  button = &UITemplates::Button(window, parent, name, anchor, UIColors::darkBlue);
  element = &button->element();
  element->sizeDelta = Vec2{160.0f, 160.0f};
  iconMesh = &UITemplates::Quiet(UITemplates::Image(*element, "icon", Vec2{0.5f, 0.4f}, Vec2{90.0f, 90.0f}, UIColors::white));
  for (int32_t i = 0; i < STARS; ++i) {
    starsImages.push_back(&UITemplates::Quiet(UITemplates::Image(*element, "star" + std::to_string(i),
                                                    Vec2{0.25f + 0.25f * float(i), 0.88f}, Vec2{36.0f, 36.0f},
                                                    emptyStarColor)));
  }
  lockedGroup = &UITemplates::Quiet(UITemplates::Image(*element, "locked", Vec2{0.5f, 0.5f}, Vec2{60.0f, 60.0f}, UIColors::gray));
  HelperExtension::SetVisible(*element, false);
}

void AggregatorMissionPointer::OnRetain() { HelperExtension::SetVisible(*element, true); }

void AggregatorMissionPointer::Init(AggregatorMissionsWindow& aggregatorWindow, const Item& item, int32_t mapPointIndex,
                                    bool isSelected) {
  _aggregatorWindow = &aggregatorWindow;
  _aggregatorMapPoint = mapPointIndex >= 0 && size_t(mapPointIndex) < item.MapPoints.size()
                            ? item.MapPoints[size_t(mapPointIndex)].get()
                            : nullptr;
  _isSelected = isSelected;
  const int32_t pointIndex = _aggregatorMapPoint != nullptr ? _aggregatorMapPoint->Index : mapPointIndex;
  const bool available = Rules::IsMissionAvailable(item, pointIndex, false);
  button->SetEnable(available);
  HelperExtension::SetVisible(*lockedGroup, !available);
  if (available) {
    const auto* mission = Rules::GetMissionDescription(item, pointIndex);
    if (mission != nullptr) {
      WindowResourceHelperExtensions::LoadMesh(*iconMesh, mission->MissionTypeIcon);
    } else {
      WindowResourceHelperExtensions::CancelLoading(*iconMesh);
    }
    buttonState = isSelected ? AggregatorTags::Selected : AggregatorTags::Deselected;
  } else {
    WindowResourceHelperExtensions::CancelLoading(*iconMesh);
    buttonState = AggregatorTags::Locked;
  }
  if (button->animationMachine != nullptr) button->animationMachine->PlayByTag(buttonState);
  const int32_t stars = _aggregatorMapPoint != nullptr ? Rules::GetCompletedQuestCount(*_aggregatorMapPoint) : 0;
  const size_t filled = std::min(size_t(std::max(stars, 0)), starsImages.size());
  for (size_t i = 0; i < starsImages.size(); ++i) starsImages[i]->color = i < filled ? filledStarColor : emptyStarColor;
}

void AggregatorMissionPointer::OnClick() {
  if (_aggregatorWindow == nullptr || _aggregatorMapPoint == nullptr) return;
  if (button->Disable()) {
    _aggregatorWindow->OnMissionButtonClickDisabled(*_aggregatorMapPoint);
  } else if (!_isSelected) {
    _aggregatorWindow->OnMissionButtonClick(*_aggregatorMapPoint);
  }
}

void AggregatorMissionPointer::OnRelease() {
  _isSelected = false;
  _aggregatorWindow = nullptr;
  _aggregatorMapPoint = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*iconMesh);
  HelperExtension::SetVisible(*element, false);
}

// ---- AggregatorPowerScrollItem

AggregatorPowerScrollItem::AggregatorPowerScrollItem(UIElement& parent, const std::string& name) {
  element = &UITemplates::Quiet(parent.AddChild(name));
  element->sizeDelta = Vec2{80.0f, 60.0f};
  backgroundGroup = &UITemplates::Quiet(UITemplates::Image(*element, "background", Vec2{0.5f, 0.5f}, Vec2{84.0f, 64.0f}, UIColors::white));
  colorBodyGraphic = &UITemplates::Quiet(UITemplates::Image(*element, "body", Vec2{0.5f, 0.5f}, Vec2{76.0f, 56.0f}, UIColors::white));
  valueLabel = &UITemplates::Quiet(UITemplates::Label(*element, "value", Vec2{0.5f, 0.5f}, Vec2{76.0f, 40.0f}, 20));
  HelperExtension::SetVisible(*element, false);
}

void AggregatorPowerScrollItem::OnRetain() {
  HelperExtension::SetVisible(*element, true);
  element->SetAsLastSibling();
}

void AggregatorPowerScrollItem::OnRelease() {
  HelperExtension::SetVisible(*element, false);
  state = 0;
}

void AggregatorPowerScrollItem::Init(Color color, int32_t relativeIndex) {
  mRelativeIndex = relativeIndex;
  colorBodyGraphic->color = color;
  HelperExtension::Clear(valueLabel);
  HelperExtension::SetVisible(*backgroundGroup, relativeIndex == 0);
}

void AggregatorPowerScrollItem::Init(Color color, float value, int32_t relativeIndex) {
  mRelativeIndex = relativeIndex;
  colorBodyGraphic->color = color;
  HelperExtension::SetText(valueLabel, std::to_string(Shared::Numeric::TruncToInt32(value)));
  state = relativeIndex < 0 ? AggregatorTags::Before : relativeIndex == 0 ? AggregatorTags::Selected : AggregatorTags::After;
}

// ---- AggregatorPowerPopup

Color AggregatorPowerPopup::GetPowerColor(int32_t current, int32_t total, bool disabled, Color segmentA, Color segmentB,
                                          Color segmentC) {
  const float ratio = total != 0 ? float(current) / float(total) : 0.0f;
  const Color base = ratio < 0.33f ? segmentA : ratio < 0.66f ? segmentB : segmentC;
  if (!disabled) return base;
  // Blended towards black by 0.4.
  auto dark = [](uint8_t c) { return uint8_t(Shared::Numeric::TruncToInt32(float(c) * 0.6f + 0.5f)); };
  return Color{dark(base.r), dark(base.g), dark(base.b), base.a};
}

AggregatorPowerPopup::AggregatorPowerPopup()
    : ArvBaseWindow("AggregatorPowerPopup"),
      mPool([this] { return std::make_unique<AggregatorPowerScrollItem>(*scrollItemsRoot, "step" + std::to_string(mMade++)); }) {
  root().hasImage = true;
  root().color = Color{0, 0, 0, 160};
  root().raycastTarget = true;
  UIElement& panel = UITemplates::Panel(root(), Vec2{1000.0f, 600.0f}, UIColors::darkB);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.1f}, Vec2{900.0f, 60.0f}, 36);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.3f}, Vec2{900.0f, 100.0f}, 24);
  scrollItemsRoot = &panel.AddChild("steps");
  scrollItemsRoot->SetFixed(Vec2{0.5f, 0.55f}, Vec2{900.0f, 80.0f});
  scrollItemsRoot->layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
  scrollItemsRoot->layoutGroup.spacing = 6.0f;
  minTextLabel = &UITemplates::Quiet(UITemplates::Label(*scrollItemsRoot, "min", Vec2{0.0f, 0.5f}, Vec2{70.0f, 40.0f}, 22));
  maxTextLabel = &UITemplates::Quiet(UITemplates::Label(*scrollItemsRoot, "max", Vec2{1.0f, 0.5f}, Vec2{70.0f, 40.0f}, 22));
  closeButton = &UITemplates::Button(*this, panel, "close", Vec2{0.93f, 0.1f}, UIColors::gray);
  closeButton->element().sizeDelta = Vec2{80.0f, 80.0f};
  okButton = &UITemplates::Button(*this, panel, "ok", Vec2{0.5f, 0.85f}, UIColors::buttonGreen);
}

AggregatorPowerPopup::~AggregatorPowerPopup() = default;

void AggregatorPowerPopup::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  okButton->onClick = [this] { OnCloseClick(); };
  okButton->SetCaption(AggL("button/ok"));
}

void AggregatorPowerPopup::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(titleLabel, AggL("aggregator/difficulty_header"));
  HelperExtension::SetText(textLabel, AggL("aggregator/difficulty_hint"));
  HelperExtension::SetText(minTextLabel, "min");
  HelperExtension::SetText(maxTextLabel, "max");
}

void AggregatorPowerPopup::ReleaseEntries() {
  for (AggregatorPowerScrollItem* e : mInUse) mPool.Release(e);
  mInUse.clear();
}

void AggregatorPowerPopup::OnShow() {
  ArvBaseWindow::OnShow();
  ReleaseEntries();
  const Rules::Item* item = AggBuilding();
  if (item == nullptr) return;
  int32_t b = 0;
  int32_t count = 0;
  Rules::GetPowerProgress(*item, b, count);
  b = std::clamp(b, 0, std::max(count - 1, 0));
  const int32_t total = int32_t(item->MaxMissionPowers.size());
  minTextLabel->SetAsFirstSibling();
  for (int32_t s = 0; s < total; ++s) {
    AggregatorPowerScrollItem* e = mPool.Retain();
    if (e == nullptr) break;
    mInUse.push_back(e);
    e->Init(GetPowerColor(s, total, s - b > 0, AggregatorMissionsWindow::segmentA, AggregatorMissionsWindow::segmentB,
                          AggregatorMissionsWindow::segmentC),
            item->MaxMissionPowers[size_t(s)], s - b);
  }
  maxTextLabel->SetAsLastSibling();
}

void AggregatorPowerPopup::OnRelease() {
  ReleaseEntries();
  ArvBaseWindow::OnRelease();
}

// ---- AggregatorNewSeasonWindow

AggregatorNewSeasonWindow::AggregatorNewSeasonWindow() : ArvBaseWindow("AggregatorNewSeasonWindow") {
  root().hasImage = true;
  root().color = Color{0, 0, 0, 180};
  root().raycastTarget = true;
  UIElement& panel = UITemplates::Panel(root(), Vec2{1000.0f, 700.0f}, UIColors::darkB);
  seasonNameLabel = &UITemplates::Label(panel, "name", Vec2{0.4f, 0.12f}, Vec2{500.0f, 60.0f}, 34);
  seasonIndexLabel = &UITemplates::Label(panel, "index", Vec2{0.75f, 0.12f}, Vec2{200.0f, 60.0f}, 40);
  seasonTextLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.35f}, Vec2{900.0f, 80.0f}, 28);
  seasonDescriptionLabel = &UITemplates::Label(panel, "description", Vec2{0.5f, 0.55f}, Vec2{900.0f, 120.0f}, 24);
  continueButton = &UITemplates::Button(*this, panel, "continue", Vec2{0.5f, 0.85f}, UIColors::buttonGreen);
}

void AggregatorNewSeasonWindow::Awake() {
  ArvBaseWindow::Awake();
  continueButton->onClick = [this] { OnCloseClick(); };
}

void AggregatorNewSeasonWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  continueButton->SetCaption(AggL("button/ok"));
}

void AggregatorNewSeasonWindow::Init(int32_t seasonNumber) {
  HelperExtension::SetText(seasonIndexLabel, std::to_string(seasonNumber));
  HelperExtension::SetText(seasonNameLabel, AggL("aggregator/season_text"));
  HelperExtension::SetText(seasonTextLabel, AggL("aggregator/season_over_ended_text"));
  HelperExtension::SetText(seasonDescriptionLabel, AggL("aggregator/season_over_hint"));
}

}  // namespace Client::UI

namespace Client::UI {

// ---- AggregatorBattlePassWindow

namespace {

const Yal::BattlePassComponentDescription* BpDescription() {
  const Rules::Item* item = AggBuilding();
  return item != nullptr ? AggPass(*item) : nullptr;
}

const Common::BattlePassClientComponent* BpData() {
  const Rules::Item* item = AggBuilding();
  return item != nullptr ? item->BattlePass.get() : nullptr;
}

}  // namespace

AggregatorBattlePassWindow::AggregatorBattlePassWindow() : ArvBaseWindow("AggregatorBattlePassWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.05f}, Vec2{900.0f, 60.0f}, 36);
  UIElement& top = root().AddChild("top");
  top.SetFixed(Vec2{0.5f, 0.16f}, Vec2{1700.0f, 140.0f});
  currentBattlePassMilestoneBackMesh =
      &UITemplates::Quiet(UITemplates::Image(top, "milestoneBack", Vec2{0.05f, 0.5f}, Vec2{110.0f, 110.0f}, UIColors::white));
  currentBattlePassMilestoneIndexLabel =
      &UITemplates::Quiet(UITemplates::Label(top, "milestone", Vec2{0.05f, 0.5f}, Vec2{110.0f, 60.0f}, 36));
  battlePassStatusLabel = &UITemplates::Label(top, "status", Vec2{0.2f, 0.25f}, Vec2{300.0f, 40.0f}, 24);
  battlePassStarItemImage = &UITemplates::Quiet(UITemplates::Image(top, "star", Vec2{0.13f, 0.7f}, Vec2{40.0f, 40.0f}, UIColors::white));
  battlePassProgressBar = &UITemplates::Quiet(UITemplates::Image(top, "bar", Vec2{0.25f, 0.7f}, Vec2{300.0f, 18.0f}, UIColors::yellow));
  battlePassProgressBarLabel = &UITemplates::Label(top, "progress", Vec2{0.25f, 0.7f}, Vec2{300.0f, 36.0f}, 22);
  freePassIconImage = &UITemplates::Quiet(UITemplates::Image(top, "freeIcon", Vec2{0.45f, 0.5f}, Vec2{80.0f, 80.0f}, UIColors::white));
  freePassLabel = &UITemplates::Label(top, "free", Vec2{0.52f, 0.5f}, Vec2{200.0f, 40.0f}, 24);
  paidPassIconImage = &UITemplates::Quiet(UITemplates::Image(top, "paidIcon", Vec2{0.65f, 0.5f}, Vec2{80.0f, 80.0f}, UIColors::white));
  paidPassLabel = &UITemplates::Label(top, "paid", Vec2{0.72f, 0.5f}, Vec2{200.0f, 40.0f}, 24);
  timerLabel = &UITemplates::Label(top, "timer", Vec2{0.9f, 0.25f}, Vec2{320.0f, 40.0f}, 22);
  buyBattlePassButton = &UITemplates::Button(*this, top, "buy", Vec2{0.9f, 0.7f}, UIColors::buttonGreen);
  scroll = &UITemplates::VerticalList(*this, root(), "milestones", Vec2{0.5f, 0.55f}, Vec2{920.0f, 600.0f}, 6.0f);
  UIElement& pinned = root().AddChild("pinned");
  pinned.SetFixed(Vec2{0.5f, 0.91f}, Vec2{900.0f, 200.0f});
  pinnedScrollItem = &Own<BattlePassMetaEventScrollItem>(pinned, "pinnedCell");
}

AggregatorBattlePassWindow::~AggregatorBattlePassWindow() { UIUpdater::Remove(this); }

void AggregatorBattlePassWindow::Awake() {
  ArvBaseWindow::Awake();
  mCells = &ArvAbstractScrollInitializer<BattlePassMetaEventScrollItem>::OnAwake(
      *this, this, *scroll, [this, made = 0]() mutable {
        return std::make_unique<BattlePassMetaEventScrollItem>(scroll->content(), "milestone" + std::to_string(made++));
      });
  pinnedScrollItem->Awake();
  buyBattlePassButton->onClick = [] {
    if (const auto* description = BpDescription()) ArvMeta::BattlePassExtensions::OpenShop(*description);
  };
}

void AggregatorBattlePassWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  pinnedScrollItem->OnRetain();
  _timerText = AggL("aggregator/battle_pass_season_timer");
}

void AggregatorBattlePassWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = AggInventory();
  mEvents.Hold(inventory, [this](const std::vector<ArvMeta::UpdatedItem>& items) {
    if (!IsBuildingUpdate(items)) return;
    Init(false);
    if (ArvMeta::PlayerInventory* inv = AggInventory()) inv->ShowAggregatorNewSeasonIfNeed();
  });
  Init(true);
  if (inventory != nullptr) inventory->ShowAggregatorNewSeasonIfNeed();
}

void AggregatorBattlePassWindow::Init(bool resetScroll) {
  HelperExtension::SetText(headerLabel, AggL("aggregator/battle_pass_header"));
  const Rules::Item* item = AggBuilding();
  const auto* description = BpDescription();
  const auto* data = BpData();
  if (item == nullptr || description == nullptr) return;
  _refreshTime = item->NextBattlePassResetTime;
  mTimer = TimerLabel(timerLabel);
  UIUpdater::Add(this);
  UIUpdate();
  const auto* star = ArvMeta::BattlePassExtensions::GetStarItemDescription(*description);
  if (star != nullptr && star->Icon()) {
    WindowResourceHelperExtensions::LoadSprite(*battlePassStarItemImage, *star->Icon());
  } else {
    WindowResourceHelperExtensions::CancelLoading(*battlePassStarItemImage);
  }
  const bool held = ArvMeta::BattlePassExtensions::HasBattlePass(*description);
  const auto* visual = description->Visual.get();
  HelperExtension::SetText(battlePassStatusLabel,
                           visual != nullptr ? AggL(held ? visual->PaidPassTitle : visual->FreePassTitle) : std::string());
  WindowResourceHelperExtensions::LoadMesh(*currentBattlePassMilestoneBackMesh,
                                           held ? paidPassMilestoneBackMesh : freePassMilestoneBackMesh);
  const ArvMeta::BattlePassProgress progress = ArvMeta::BattlePassExtensions::GetProgress(*description);
  HelperExtension::SetText(currentBattlePassMilestoneIndexLabel, std::to_string(progress.Level()));
  HelperExtension::SetText(battlePassProgressBarLabel, std::to_string(progress.SegmentValue()) + "/" +
                                                           std::to_string(progress.SegmentLength()));
  battlePassFill = progress.SegmentLength() > 0
                       ? std::clamp(float(progress.SegmentValue()) / float(progress.SegmentLength()), 0.0f, 1.0f)
                       : 1.0f;
  battlePassProgressBar->localScale = Vec2{battlePassFill, 1.0f};
  if (visual != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*freePassIconImage, visual->FreePassIcon);
    HelperExtension::SetText(freePassLabel, AggL(visual->FreePassTitle));
    WindowResourceHelperExtensions::LoadSprite(*paidPassIconImage, visual->PaidPassIcon);
    HelperExtension::SetText(paidPassLabel, AggL(visual->PaidPassTitle));
  }
  buyBattlePassButton->SetVisible(progress.SegmentValue() < progress.SegmentLength());
  buyBattlePassButton->SetCaption(AggL(held ? "button/aggregator_pass_exp_buy" : "button/aggregator_pass_buy"));
  const int32_t count = int32_t(description->Milestones.size());
  if (!resetScroll) {
    scroll->RefreshVisible(false);
  } else {
    // The lowest reached milestone still holding a reward to take, looking
    // down from the highest reached one.
    const int32_t stars = ArvMeta::BattlePassExtensions::GetStarCount(*description);
    int32_t h = -1;
    for (int32_t i = 0; i < count; ++i) {
      const auto* m = description->Milestones[size_t(i)].get();
      if (m == nullptr || m->StarsCount > stars) break;
      h = i;
    }
    int32_t target = h;
    for (int32_t i = h; i >= 0; --i) {
      const auto* m = description->Milestones[size_t(i)].get();
      if (m == nullptr) continue;
      const bool freeLeft = m->Reward != nullptr && m->Reward->HasItems() &&
                            (data == nullptr || !ArvMeta::BattlePassExtensions::IsFreeCollected(*data, i));
      const bool paidLeft = held && (data == nullptr || !ArvMeta::BattlePassExtensions::IsPaidCollected(*data, i));
      if (freeLeft || paidLeft) {
        target = i;
        break;
      }
    }
    mScrolledTo = target - 1 >= 0 ? target - 1 : -1;
    scroll->RefillCells(std::max(mScrolledTo, 0), mScrolledTo >= 0);
  }
  // The pinned cell: the next major milestone, else the last one.
  int32_t pinned = count - 1;
  for (int32_t i = std::max(progress.nextMilestoneIndex, 0); i < count; ++i) {
    const auto* m = description->Milestones[size_t(i)].get();
    if (m != nullptr && m->IsMajor) {
      pinned = i;
      break;
    }
  }
  if (data != nullptr && pinned >= 0) pinnedScrollItem->InitStage(*data, pinned, false, false, false);
}

const std::vector<BattlePassMetaEventScrollItem*>& AggregatorBattlePassWindow::Cells() const {
  return mCells->provider().Data();
}

int32_t AggregatorBattlePassWindow::GetCount() {
  const auto* description = BpDescription();
  return description != nullptr ? int32_t(description->Milestones.size()) : 0;
}

void AggregatorBattlePassWindow::Refresh(BattlePassMetaEventScrollItem& item, int32_t index) {
  if (const auto* data = BpData()) item.InitStage(*data, index);
}

void AggregatorBattlePassWindow::UIUpdate() {
  const Shared::SystemTimeSpan left = AggRemainingTo(_refreshTime);
  if (mTimer.IsNeedToUpdate(left, true)) {
    Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
    b->Append(_timerText);
    b->Append(' ');
    Arv::StringBuilderExtensions::Append(*b, left, true);
    mTimer.SetTextWithoutTest(b->ToString(), left);
    Arv::StringBuildersPool::Release(b);
  }
  if (left <= Shared::SystemTimeSpan::Zero()) UIUpdater::Remove(this);
}

void AggregatorBattlePassWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

void AggregatorBattlePassWindow::OnRelease() {
  for (UIElement* e : {freePassIconImage, paidPassIconImage, battlePassStarItemImage}) {
    WindowResourceHelperExtensions::CancelLoading(*e);
  }
  scroll->ClearCells();
  pinnedScrollItem->OnRelease();
  mScrolledTo = -1;
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
