// The arena's league windows: the reward ranges, the league change's
// result and the place after a battle.

#include "client/ui/events/ArenaShared.h"

namespace Client::UI {

using namespace ArenaParts;

// ---- AsyncPvpRewardsWindow

class AsyncPvpRewardsWindow::Source final : public IArvScrollDataSource<TowerDailyRewardsScrollItem> {
 public:
  // The cell maker reads the window's scroll pointer, which the window sets only after creating
  // this source. No cell may therefore be retained before the list itself exists.
  explicit Source(AsyncPvpRewardsWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<TowerDailyRewardsScrollItem>(mWindow.scroll->content(), "range" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  // Without a league the list is simply empty. This covers the time before the first OnShow and
  // after OnRelease.
  int32_t GetCount() override {
    const League* league = mWindow._currentLeagueDescription;
    return league != nullptr ? int32_t(league->ReshuffleRewards.size()) : 0;
  }
  TowerDailyRewardsScrollItem* Retain() override { return mPool.Retain(); }
  void Release(TowerDailyRewardsScrollItem* item) override { mPool.Release(item); }
  // The index is both the row and the position of the range in ReshuffleRewards. An index outside
  // the list, or a league gone in the meantime, leaves the cell as it was.
  void Refresh(TowerDailyRewardsScrollItem& item, int32_t index) override {
    const League* league = mWindow._currentLeagueDescription;
    if (league == nullptr || index < 0 || size_t(index) >= league->ReshuffleRewards.size()) return;
    const auto& range = *league->ReshuffleRewards[size_t(index)];
    // Only the first place of a range is stored; the last one is worked out from the league and
    // the index. The player's own place goes along for every range.
    item.InitFromLeaderboard(range.MinPlace, ArenaRules::GetMaxPlaceByRewardIndex(*league, index), range.Items.get(),
                             mWindow._currentPlace);
  }
  ArvScrollDataProvider<TowerDailyRewardsScrollItem>& Provider() { return mProvider; }

 private:
  using League = AsyncPvpRewardsWindow::League;
  AsyncPvpRewardsWindow& mWindow;
  MicroPool<TowerDailyRewardsScrollItem> mPool;
  ArvScrollDataProvider<TowerDailyRewardsScrollItem> mProvider;
  // Counts the cells ever made, not those in use, so it does not go down on release and names such
  // as range0 and range1 are not given twice.
  int32_t mMade = 0;
};

AsyncPvpRewardsWindow::AsyncPvpRewardsWindow() : ArvBaseWindow("AsyncPvpRewardsWindow") {
  root().hasImage = true;
  root().color = Color{0, 0, 0, 160};
  root().raycastTarget = true;
  // Created before the list because the list is given its provider a few lines below. The source
  // only stores a reference to the window here.
  mSource = std::make_unique<Source>(*this);
  UIElement& panel = UITemplates::Panel(root(), Vec2{1100.0f, 900.0f}, UIColors::darkB);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.06f}, Vec2{900.0f, 60.0f}, 36);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.13f}, Vec2{1000.0f, 50.0f}, 24);
  scroll = &ArenaList(*this, panel, "ranges", Vec2{0.5f, 0.58f}, Vec2{1020.0f, 700.0f});
  scroll->dataProvider = &mSource->Provider();
  closeButton = &UITemplates::CloseButton(*this, panel, "close", Vec2{20.0f, 20.0f});
}

// Defined here and not in the header because destroying the unique_ptr needs the full definition
// of Source, which only this file has.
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
  // League and place must be set before RefillCells, since the source reads both from the window
  // while it fills the cells.
  _currentLeagueDescription = ArenaCurrentLeague();
  ArenaRules::Place own;
  // The place counts only if a record was found and the player has played. In all other cases it
  // is 0, which stands for no place.
  _currentPlace = ArenaRules::TryGetCurrentPlayerRecord(ArenaBoard(), own) && own.Played ? own.Place : 0;
  scroll->RefillCells(0, false);
}

// The league is dropped before the cells are cleared, so a call from the list in between sees a
// count of 0 and does not touch the old description.
void AsyncPvpRewardsWindow::OnRelease() {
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

// Only stores the values; the labels are filled in OnShow. It has to be called before each
// showing, because OnRelease resets all three.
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
  // Looks a league up by its id, not by its position, and skips null entries. With no list or no
  // match it returns null and sets the index to -1.
  auto find = [leagues](int32_t id, int32_t& index) -> const ArenaRules::League* {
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
  const ArenaRules::League* oldLeague = find(_oldLeagueId, oldIndex);
  const ArenaRules::League* newLeague = find(_newLeagueId, newIndex);
  // An id that matches no league is tolerated: the title is blanked and any running icon load is
  // cancelled, so the old league's side of the window does not keep text from an earlier showing.
  if (oldLeague != nullptr) {
    HelperExtension::SetText(previousLeagueTitleLabel, ArenaReplace(ArenaLocalized("window/async_pvp_the_league_was_ended"), 0,
                                                               HelperExtension::Localize(oldLeague->Name)));
    WindowResourceHelperExtensions::LoadSprite(*previousLeagueIconImage, oldLeague->Icon);
  } else {
    HelperExtension::SetText(previousLeagueTitleLabel, "");
    WindowResourceHelperExtensions::CancelLoading(*previousLeagueIconImage);
  }
  HelperExtension::SetText(previousLeaguePlaceTitleLabel, ArenaLocalized("window/async_pvp_leaderboard_place"));
  // Any place below 1 is shown as a dash, including the -1 that OnRelease leaves behind. Place 12
  // is shown as 12.
  HelperExtension::SetText(previousLeaguePlaceValueLabel, _place < 1 ? std::string("-") : std::to_string(_place));
  // Kept in a variable because it is used twice, as the title and as argument 0 of the large text
  // below. It stays empty when the new league is not found.
  std::string newTitle;
  if (newLeague != nullptr) {
    newTitle = HelperExtension::Localize(newLeague->Name);
    WindowResourceHelperExtensions::LoadSprite(*currentLeagueIconImage, newLeague->Icon);
  } else {
    WindowResourceHelperExtensions::CancelLoading(*currentLeagueIconImage);
  }
  HelperExtension::SetText(currentLeagueTitleLabel, newTitle);
  // The tag decides both the wording and the animation, so the two cannot disagree. It is kept as
  // a member until OnRelease.
  mPlayedTag = LeagueChangeTag(leagues, _oldLeagueId, _newLeagueId);
  // Starts from the wording for an unchanged league, and the branches replace it. Only a rise also
  // gets the small congratulation line; after a fall or no change that label is set to empty.
  const char* large = "window/async_pvp_same_league";
  std::string small;
  if (mPlayedTag == AnimationMachineStateTag::Increased) {
    small = ArenaLocalized("window/congratulation");
    large = "window/async_pvp_better_league";
  } else if (mPlayedTag == AnimationMachineStateTag::Decreased) {
    large = "window/async_pvp_worse_league";
  }
  HelperExtension::SetText(currentLeagueSmallLabel, small);
  HelperExtension::SetText(currentLeagueLargeLabel, ArenaReplace(ArenaLocalized(large), 0, newTitle));
  if (animationMachine) animationMachine->PlayByTag(mPlayedTag);
}

// The reward is asked for when the window is released, not when the button is pressed, so closing
// it in another way claims it too.
void NewLeagueWindow::OnRelease() {
  // The request is skipped only if both conditions hold: offline mode is on and there is no
  // connection. Offline mode with a live connection still sends it.
  const bool offlineWithoutServer =
      Client::YALGameConfig::Data().offlineMode && !Client::Network::MetaProtocol::IsConnected();
  if (!offlineWithoutServer) {
    ArvMeta::PlayerInventory* inventory = ArenaInventory();
    auto* service = inventory != nullptr ? inventory->ItemsService().AsyncPvpArena() : nullptr;
    if (service != nullptr) service->ReceiveReshuffleReward();
  }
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
  // Used for the neighbours above and below. A null entry, as for a player with nobody above,
  // hides the whole row and leaves its labels untouched, since they cannot be seen.
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, entry != nullptr, false);
  if (entry == nullptr) return;
  HelperExtension::SetText(placeLabel, std::to_string(place));
  HelperExtension::SetText(nameLabel, entry->PlayerName);
  HelperExtension::SetText(pointsLabel, std::to_string(entry->RatingPoints));
  // Only the player's own row shows a gain, so the neighbours' label is emptied.
  HelperExtension::SetText(deltaPointsLabel, "");
}

// The own row shows the new score, while the entry still holds the old one. With 1250 points now
// and 1210 in the entry, the label shows 1250 and the gain is worked out from 40.
void NewLeaderBoardPlaceWidget::InitWithPlaceAndPoints(const Place& entry, int64_t place, int32_t points) {
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, true, false);
  HelperExtension::SetText(placeLabel, std::to_string(place));
  HelperExtension::SetText(nameLabel, entry.PlayerName);
  HelperExtension::SetText(pointsLabel, std::to_string(points));
  // Widened to 64 bits before subtracting, so the difference cannot overflow an int32.
  const std::string gain = GainText(int64_t(points) - entry.RatingPoints);
  if (!gain.empty()) HelperExtension::SetText(deltaPointsLabel, gain);
}

NewLeaderBoardPlaceWindow::NewLeaderBoardPlaceWindow() : ArvBaseWindow("NewLeaderBoardPlaceWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.1f}, Vec2{1000.0f, 60.0f}, 40);
  const char* names[3] = {"above", "own", "below"};
  // The order is fixed: index 0 is the neighbour above, 1 the player and 2 the neighbour below, at
  // heights 0.30, 0.45 and 0.60. OnShow fills them by these numbers, and the middle one has its
  // own background.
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

// Copies the board into one of the window's own, so it does not depend on how long the caller's
// object lives. The copy goes field by field, which means that a field added to LeaderBoard has to
// be added here as well if the rows need it. A null board just drops the earlier copy.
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
  // Without a board the rows are left alone, but the window order below is still adjusted.
  if (_asyncPvpLeaderBoardCache != nullptr) {
    // Build works out the player's new place and both neighbours from the copied board and the new
    // score, so the rows can be shown before the live board has been refreshed.
    const ArvMeta::LeaderBoardPlaceRows rows =
        ArvMeta::LeaderBoardPlaceRows::Build(*_asyncPvpLeaderBoardCache, ArenaOwnId(), _pointsValue);
    placesWidgets[0].InitWithPlace(rows.above, rows.abovePlace);
    placesWidgets[1].InitWithPlaceAndPoints(rows.own, rows.ownPlace, _pointsValue);
    placesWidgets[2].InitWithPlace(rows.below, rows.belowPlace);
    HelperExtension::SetVisibleAndInteractable(*hasPromotionGroup, rows.hasPromotion, false);
    // Applies only when there is no promotion. The current state is checked as well, because a
    // machine can exist without having one.
    if (!rows.hasPromotion && animationMachine && animationMachine->CurrentState() != nullptr) {
      animationMachine->SampleState(1.0f);
    }
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // Boxes is looked for only when no character selection window is found, so at most one window
  // changes its position.
  ArvBaseWindow* cover = m->SearchWindow(WindowList::CharacterSelectWindow);
  if (cover == nullptr) cover = m->SearchWindow(WindowList::Boxes);
  if (cover != nullptr) m->SwapIndex(m->GetWindowIndex(cover), m->TotalWindows());
}

// The live board is refreshed as soon as the window hides. This does not disturb the rows, which
// were built from the window's own copy.
void NewLeaderBoardPlaceWindow::OnHide() {
  if (ArvMeta::PlayerInventory* inventory = ArenaInventory()) inventory->RefreshAsyncPvpLeaderBoard();
  ArvBaseWindow::OnHide();
}

// The arena window is tried last, after this window has cleared its data and the base class has
// finished its release. Opening it earlier would let it start while this one is still being taken
// down.
void NewLeaderBoardPlaceWindow::OnRelease() {
  _asyncPvpLeaderBoardCache.reset();
  _pointsValue = 0;
  ArvBaseWindow::OnRelease();
  MainAsyncPvpWindow::TryOpenWindow();
}

}  // namespace Client::UI
