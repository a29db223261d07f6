/*
 * Lays out and fills the reward range list, the score screen, the map's mission pointers and the
 * new season notice. Constructors build the widgets, Awake connects the windows' buttons, and Init
 * receives the data to show. The reward window borrows its settings and answers the list from
 * them, while a mission pointer borrows its window and map point and reports clicks back to that
 * window. On release both forget what they borrowed, and loads started for icons are cancelled.
 */
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/AggregatorWindowsSupport.h"

namespace Client::UI {

using namespace AggregatorWindowsSupport;

// ---- AggregatorRewardWindow

AggregatorRewardWindow::AggregatorRewardWindow() : ArvExtendedWindow("AggregatorRewardWindow") {
  root().hasImage = true;
  root().color = Color{0, 0, 0, 160};
  root().raycastTarget = true;
  UIElement& panel = UITemplates::Panel(root(), Vec2{1100.0f, 900.0f}, UIColors::darkB);
  UIElement& title = UITemplates::Label(panel, "title", Vec2{0.5f, 0.06f}, Vec2{900.0f, 60.0f}, 36);
  localizedLabels.push_back({&title, "aggregator/rewards_title"});
  scroll = &UITemplates::VerticalList(*this, panel, "ranges", Vec2{0.5f, 0.55f}, Vec2{1020.0f, 720.0f}, 6.0f);
  ArvButton& close = UITemplates::CloseButton(*this, panel, "close", Vec2{20.0f, 20.0f});
  closeButtons.push_back(&close);
}

void AggregatorRewardWindow::Awake() {
  ArvExtendedWindow::Awake();
  // The row maker keeps its own counter between calls, which is why the lambda is mutable; rows
  // are named range0, range1 and so on in the order they are made.
  mRows = &ArvAbstractScrollInitializer<TowerDailyRewardsScrollItem>::OnAwake(
      *this, this, *scroll, [this, made = 0]() mutable {
        return std::make_unique<TowerDailyRewardsScrollItem>(scroll->content(), "range" + std::to_string(made++));
      });
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
}

// Both fields are stored before the refill, because GetCount and Refresh read them when the list
// asks for its rows. Refilling first would bind rows from the previous settings.
void AggregatorRewardWindow::Init(const LeaderBoardDescription* leaderBoardSettings, int32_t currentPlayerRangeIndex) {
  _leaderBoardSettings = leaderBoardSettings;
  _currentPlayerRangeIndex = currentPlayerRangeIndex;
  scroll->RefillCells(0, true);
}

// Needs Awake to have run, since mRows is null until then.
const std::vector<TowerDailyRewardsScrollItem*>& AggregatorRewardWindow::Cells() const {
  return mRows->provider().Data();
}

// Without settings the list is simply empty, which covers the time before Init and after
// OnRelease.
int32_t AggregatorRewardWindow::GetCount() {
  return _leaderBoardSettings != nullptr ? int32_t(_leaderBoardSettings->Ranges.size()) : 0;
}

// Rejects an index outside the ranges before using it. A null range leaves the row with whatever
// it showed before. Since negative indices are turned away here, a player range of -1 highlights
// no row.
void AggregatorRewardWindow::Refresh(TowerDailyRewardsScrollItem& item, int32_t index) {
  if (_leaderBoardSettings == nullptr || index < 0 || size_t(index) >= _leaderBoardSettings->Ranges.size()) return;
  const auto* range = _leaderBoardSettings->Ranges[size_t(index)].get();
  if (range != nullptr) item.InitFromAggregatorLeaderBoard(*range, index == _currentPlayerRangeIndex);
}

// The settings are dropped before the cells are cleared, so a count or bind requested during
// clearing finds an empty list and does not touch the borrowed data.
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
  // Captures nothing and looks up the tooltip on each press, so it uses the database as it is at
  // that moment. The checks run left to right: without a database the lookup is skipped, and a
  // missing or null entry shows no tooltip.
  resultScoreInfoButton->onClick = [] {
    const Yal::ItemsDescriptions* db = AggDatabase();
    const Yal::Tooltips::TooltipDescription* tooltip = nullptr;
    if (db == nullptr || !db->Tooltips.TryGetValue(int16_t(17), tooltip) || tooltip == nullptr) return;
    CommonTooltipWindow::Show(tooltip->icon, std::string(), AggL(tooltip->header), AggL(tooltip->subtitle), -1, -1,
                              AggL(tooltip->text));
  };
}

// Replaces all the texts, the star state and the icon, so the window can be filled again without
// keeping parts of an earlier result.
void AggregatorScoreWindow::Init(const std::string& displayName, const std::string& displayDesc, int32_t score,
                                 int32_t stars) {
  HelperExtension::SetText(displayLabel, displayName);
  HelperExtension::SetText(displayDescLabel, displayDesc);
  HelperExtension::SetText(resultTitleLabel, AggL("aggregator/score_screen_header"));
  resultScoreInfoButton->SetCaption(std::to_string(score));
  closeButton->SetCaption(AggL("button/continue"));
  // The star states share their tags with the count: 1 Default, 2 and 3 custom.
  starsState = stars >= 1 && stars <= 3 ? stars : 0;
  // A count of 2 plays tag 2, while 0 or 4 was turned into 0 above and plays nothing. The machine
  // is optional; starsState is recorded even without one.
  if (starsState != 0 && animationMachine != nullptr) animationMachine->PlayByTag(starsState);
  const Yal::ItemsDescriptions* db = AggDatabase();
  const Yal::BuildingItemDescription* building = nullptr;
  // Ends up null if there is no database, no entry under the id, or an entry of another building
  // type. The dynamic_cast makes the last case a plain null instead of a wrongly typed pointer.
  const auto* aggregator =
      db != nullptr && db->Buildings.TryGetValue(AGGREGATOR_BUILDING_DESCRIPTION_ID, building)
          ? dynamic_cast<const Yal::AggregatorMissionsBuildingItemDescription*>(building)
          : nullptr;
  if (aggregator != nullptr && aggregator->Data != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*icon, aggregator->Data->aggregatorScoreIcon);
  } else {
    // With no icon to load, a load requested by an earlier Init must not finish later and put its
    // sprite into this result.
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
  // The pointer has no node of its own: it uses the button's element, so showing, hiding or
  // resizing the pointer does the same to the button and everything under it.
  element = &button->element();
  element->sizeDelta = Vec2{160.0f, 160.0f};
  iconMesh = &UITemplates::Quiet(UITemplates::Image(*element, "icon", Vec2{0.5f, 0.4f}, Vec2{90.0f, 90.0f}, UIColors::white));
  // The stars sit at 0.25, 0.5 and 0.75 of the width, a quarter apart.
  for (int32_t i = 0; i < STARS; ++i) {
    starsImages.push_back(&UITemplates::Quiet(UITemplates::Image(*element, "star" + std::to_string(i),
                                                    Vec2{0.25f + 0.25f * float(i), 0.88f}, Vec2{36.0f, 36.0f},
                                                    emptyStarColor)));
  }
  lockedGroup = &UITemplates::Quiet(UITemplates::Image(*element, "locked", Vec2{0.5f, 0.5f}, Vec2{60.0f, 60.0f}, UIColors::white));
  // The mission's icon shows only its art (nothing while it has none), the
  // stars and the lock theirs.
  iconMesh->spriteOnly = true;
  for (UIElement* star : starsImages) star->sprite = "UI/star";
  lockedGroup->sprite = "UI/lock";
  lockedGroup->spriteOnly = true;
  HelperExtension::SetVisible(*element, false);
}

void AggregatorMissionPointer::OnRetain() { HelperExtension::SetVisible(*element, true); }

// Binds the pointer to one map point and rebuilds its whole look: lock, icon, button tag and
// stars. It keeps addresses of the window and the map point, so both must stay alive until
// OnRelease or the next Init.
void AggregatorMissionPointer::Init(AggregatorMissionsWindow& aggregatorWindow, const Item& item, int32_t mapPointIndex,
                                    bool isSelected) {
  _aggregatorWindow = &aggregatorWindow;
  // mapPointIndex is a position in MapPoints. The sign is tested before the cast to size_t, which
  // would turn -1 into a huge number. Outside the list the map point is null.
  _aggregatorMapPoint = mapPointIndex >= 0 && size_t(mapPointIndex) < item.MapPoints.size()
                            ? item.MapPoints[size_t(mapPointIndex)].get()
                            : nullptr;
  _isSelected = isSelected;
  // The rules are asked by the point's own Index, which may differ from its position: if position
  // 2 holds a point with Index 5, the calls below use 5. The position stands in when there is no
  // point.
  const int32_t pointIndex = _aggregatorMapPoint != nullptr ? _aggregatorMapPoint->Index : mapPointIndex;
  const bool available = AggregatorRules::IsMissionAvailable(item, pointIndex, false);
  button->SetEnable(available);
  HelperExtension::SetVisible(*lockedGroup, !available);
  if (available) {
    const auto* mission = AggregatorRules::GetMissionDescription(item, pointIndex);
    if (mission != nullptr) {
      WindowResourceHelperExtensions::LoadMesh(*iconMesh, mission->MissionTypeIcon);
    } else {
      WindowResourceHelperExtensions::CancelLoading(*iconMesh);
    }
    // Selection shows only on an available mission. A locked one plays Locked even when isSelected
    // is true, though IsSelected still reports the flag as it was passed.
    buttonState = isSelected ? AggregatorTags::Selected : AggregatorTags::Deselected;
  } else {
    WindowResourceHelperExtensions::CancelLoading(*iconMesh);
    buttonState = AggregatorTags::Locked;
  }
  if (button->animationMachine != nullptr) button->animationMachine->PlayByTag(buttonState);
  const int32_t stars = _aggregatorMapPoint != nullptr ? AggregatorRules::GetCompletedQuestCount(*_aggregatorMapPoint) : 0;
  // The max comes before the cast because a negative count would become a huge size_t and fill
  // every star. A count of -1 fills none, and 5 fills all three.
  const size_t filled = std::min(size_t(std::max(stars, 0)), starsImages.size());
  for (size_t i = 0; i < starsImages.size(); ++i) starsImages[i]->color = i < filled ? filledStarColor : emptyStarColor;
}

// An unbound or released pointer ignores clicks. A press on a disabled button still reaches the
// window, through a separate call, while pressing the mission that is already selected does
// nothing.
void AggregatorMissionPointer::OnClick() {
  if (_aggregatorWindow == nullptr || _aggregatorMapPoint == nullptr) return;
  if (button->Disable()) {
    _aggregatorWindow->OnMissionButtonClickDisabled(*_aggregatorMapPoint);
  } else if (!_isSelected) {
    _aggregatorWindow->OnMissionButtonClick(*_aggregatorMapPoint);
  }
}

// Clearing the pointers makes a late OnClick harmless, and cancelling the load keeps an old icon
// from appearing after the pointer is bound to another mission.
void AggregatorMissionPointer::OnRelease() {
  _isSelected = false;
  _aggregatorWindow = nullptr;
  _aggregatorMapPoint = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*iconMesh);
  HelperExtension::SetVisible(*element, false);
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

// Only the index label depends on the argument; the other three texts are fixed keys, resolved
// anew on each call.
void AggregatorNewSeasonWindow::Init(int32_t seasonNumber) {
  HelperExtension::SetText(seasonIndexLabel, std::to_string(seasonNumber));
  HelperExtension::SetText(seasonNameLabel, AggL("aggregator/season_text"));
  HelperExtension::SetText(seasonTextLabel, AggL("aggregator/season_over_ended_text"));
  HelperExtension::SetText(seasonDescriptionLabel, AggL("aggregator/season_over_hint"));
}

}  // namespace Client::UI

namespace Client::UI {

}  // namespace Client::UI
