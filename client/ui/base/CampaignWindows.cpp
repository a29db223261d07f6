/*
 * Builds and drives two windows: the act map, where a mission is picked, and the squad window,
 * where heroes are put into slots and a story, tower or arena fight is started. On the map, OnShow
 * settles act and difficulty, ReloadMissionsScroll fills the pointers, and a tap ends in
 * SetCurrentMissionUid; the start button hands the chosen uid to the squad window. There _slots is
 * the squad, and Redraw brings the views in line with it after each change. An InitWith method
 * must set the mode first, since slots, texts and the start path depend on it. BaseScreens ties
 * the windows and the tower rules to the rest of the client.
 */
#include "client/ui/base/CampaignWindows.h"

#include "client/ui/base/BuildingUpgradeWindow.h"
#include "client/ui/base/CraftScreens.h"
#include "client/ui/base/GlobalMap.h"
#include "client/ui/base/HeroTaskWindows.h"
#include "client/ui/base/MiningWindow.h"
#include "client/ui/base/PlayerBaseWindow.h"
#include "client/ui/base/TowerWindow.h"
#include "client/ui/battle/IngameTowerWindow.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "client/ui/heroes/WhereToFindWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/IWithLevelExtensions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/config/YALGameConfig.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "client/app/inventory/TowerMissionsBuildingExtensions.h"
#include "client/app/loop/BattleStates.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/StoryTowerModels.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "platform/prefs/Preferences.h"

namespace Client::UI {

using ArvMeta::StoryMissionsBuildingExtensions;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using Shared::Battle::Common::ChapterInfo;
using Shared::Battle::Common::DifficultyLevel;

namespace {

// The helpers below start from this pointer, which can be null, so each of them passes a null on
// and callers have to test for it.
Client::CoreLoop::CoreLoopData* BaseData() { return Client::CoreLoop::CoreLoopData::Current(); }

ArvMeta::PlayerInventory* BaseInventory() {
  auto* data = BaseData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

const Shared::Battle::Common::MissionsData* BaseMap() {
  auto* data = BaseData();
  return data != nullptr ? data->MissionsData() : nullptr;
}

// Looked up at each use. The map window keeps just the building's description between calls, from
// OnShow until OnHide.
ArvMeta::Inventory::StoryMissionsBuildingItem* StoryBuilding() {
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  return inventory != nullptr ? inventory->StoryMissions : nullptr;
}

// The null stands where an item would go: acts are checked as such, with no hero to measure.
// SlotRequirementsPass is the counterpart that takes a hero.
bool RequirementsPass(const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement>& list) {
  return ArvMeta::RequirementsExtensions::Check(&list, nullptr, false);
}

// Powers are floats but are shown as whole numbers; comparisons elsewhere use the floats, not this
// text.
std::string WholeText(float value) { return std::to_string(Shared::Numeric::TruncToInt32(value)); }

using Shared::CommonData::Yal::RecordList;
using Shared::CommonData::Yal::Requirement;

}  // namespace

// ---- MissionPointerWidget

MissionPointerWidget::MissionPointerWidget(CampaignMissionWindow& window, UIElement& parent, int32_t slot) {
  // The children are built into a slot owned by the window. The button's handler captures this, so
  // the widget must stay at its address once built; see the reserve in CampaignMissionWindow's
  // constructor.
  root = &parent;
  // The 100 x 100 slot: the 80-unit button ringed by the point's rim (90)
  // and, when chosen, the selection frame (112); the stars stand in a row
  // above the frame, the next-mission dot under it, clear of each other.
  pointImage = &UITemplates::Image(parent, "point", Vec2{0.5f, 0.5f}, Vec2{90.0f, 90.0f}, pointDefaultColor);
  pointImage->sprite = "UI/frame";
  // Rims, dots and stars lie over or around the button. With raycasts off they do not take the
  // taps meant for it.
  pointImage->raycastTarget = false;
  selectedMark = &UITemplates::Image(parent, "selected", Vec2{0.5f, 0.5f}, Vec2{112.0f, 112.0f}, UIColors::yellow);
  selectedMark->sprite = "UI/frame";
  selectedMark->raycastTarget = false;
  // In units of the 100-high slot: the dot is centred at 124 and spans 112 to 136, while the
  // selection frame ends at 106. The stars below, centred at -26 and 34 high, end at -9, just
  // above the frame's top at -6.
  lastAvailableMark = &UITemplates::Image(parent, "next", Vec2{0.5f, 1.24f}, Vec2{24.0f, 24.0f}, UIColors::green);
  lastAvailableMark->sprite = "UI/dot";
  lastAvailableMark->raycastTarget = false;
  button = &UITemplates::Button(window, parent, "button", Vec2{0.5f, 0.5f}, UIColors::darkBlue);
  button->element().sizeDelta = Vec2{80.0f, 80.0f};
  button->onClick = [this] { OnClick(); };
  // A badge on the button's corner, drawn over it.
  hardModeImage = &UITemplates::Image(parent, "hard", Vec2{0.88f, 0.12f}, Vec2{24.0f, 24.0f}, pointHardModeColor);
  hardModeImage->sprite = "UI/dot";
  hardModeImage->raycastTarget = false;
  UIElement& stars = parent.AddChild("stars");
  stars.SetFixed(Vec2{0.5f, -0.26f}, Vec2{110.0f, 34.0f});
  for (int32_t i = 0; i < 3; ++i) {
    // Centres at 0.18, 0.5 and 0.82 of the 110-wide row are about 35 apart, so stars 30 wide leave
    // a gap of about 5.
    UIElement& star = UITemplates::Image(stars, "star" + std::to_string(i), Vec2{0.18f + 0.32f * static_cast<float>(i), 0.5f},
                                         Vec2{30.0f, 30.0f}, emptyStarColor);
    // Lit and unlit by the tint alone.
    star.sprite = "UI/star";
    star.raycastTarget = false;
    starsImages.push_back(&star);
  }
  (void)slot;
  _window = &window;
  // Starts the widget in the same unselected, buttonless state it returns to between missions. It
  // must come last, as Release touches the button and both marks.
  Release();
}

namespace {
// Emptied in place: the texts keep their buffers for the next mission.
void ClearMissionInfo(MissionInfoData& d) {
  d.Index = 0;
  d.IsEnabled = false;
  d.IsLastAvalible = false;
  d.StarsAchieved = 0;
  d.MissionName.clear();
  d.MissionUid.clear();
  d.Position = Vec2{};
  // -1 stands for no reward item; ReloadMissionsScroll writes the same value for a mission without
  // a preview item.
  d.RewardItemDescriptionId = -1;
}
}  // namespace

// Draws one mission, or a locked one as a bare point. A locked mission's record is cleared rather
// than stored, and the selection code relies on that: it passes over pointers with empty data, so
// it cannot pick a locked mission.
void MissionPointerWidget::Init(const MissionInfoData& missionInfo, bool isHardMode) {
  if (missionInfo.IsEmpty() || !missionInfo.IsEnabled) {
    ClearMissionInfo(_missionInfoData);
    button->SetVisible(false);
    for (UIElement* star : starsImages) HelperExtension::SetVisible(*star, false);
    HelperExtension::SetVisible(*lastAvailableMark, false);
  } else {
    _missionInfoData = missionInfo;
    button->SetVisible(true);
    // Index counts from 0 and the caption from 1.
    button->SetCaption(std::to_string(missionInfo.Index + 1));
    for (size_t i = 0; i < starsImages.size(); ++i) {
      HelperExtension::SetVisible(*starsImages[i], true);
      // With two stars achieved, stars 0 and 1 are filled and star 2 keeps the empty tint.
      starsImages[i]->color = static_cast<int32_t>(i) < missionInfo.StarsAchieved ? filledStarColor : emptyStarColor;
    }
    HelperExtension::SetVisible(*lastAvailableMark, missionInfo.IsLastAvalible);
  }
  // Applied to locked points too, so the whole map shows the difficulty.
  pointImage->color = isHardMode ? pointHardModeColor : pointDefaultColor;
  HelperExtension::SetVisible(*hardModeImage, isHardMode);
  // A fresh record starts unselected. SetCurrentMissionUid lights the right pointer afterwards.
  _isSelected = false;
  HelperExtension::SetVisible(*selectedMark, false);
}

void MissionPointerWidget::SetIsSelected(const std::string& missionUid) {
  // An empty pointer is left alone; Init and Release have already put its mark out.
  if (_missionInfoData.IsEmpty()) return;
  SetIsSelected(_missionInfoData.MissionUid == missionUid);
}

void MissionPointerWidget::SetIsSelected(bool isSelected) {
  _isSelected = isSelected;
  HelperExtension::SetVisible(*selectedMark, isSelected);
}

// Forgets the mission and hides what marks it. The stars and the hard badge are left as they are,
// since the next Init sets them anew.
void MissionPointerWidget::Release() {
  button->SetVisible(false);
  ClearMissionInfo(_missionInfoData);
  _isSelected = false;
  HelperExtension::SetVisible(*selectedMark, false);
  HelperExtension::SetVisible(*lastAvailableMark, false);
}

void MissionPointerWidget::OnClick() {
  // A tap on the mission already chosen is ignored, which spares the panel a redraw.
  if (_isSelected || _window == nullptr) return;
  _window->OnMissionButtonClick(_missionInfoData);
}

// ---- CampaignMissionWindow

CampaignMissionWindow::CampaignMissionWindow() : ArvBaseWindow("CampaignMissionWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  // The root takes raycasts itself, so taps that miss the controls end at this window.
  root().raycastTarget = true;
  chapterBackImage = &UITemplates::Image(root(), "back", Vec2{0.4f, 0.5f}, Vec2{1300.0f, 900.0f}, UIColors::darkA);
  chapterBackImage->raycastTarget = false;
  titleLabel = &UITemplates::Label(root(), "title", Vec2{0.4f, 0.04f}, Vec2{900.0f, 60.0f}, 40);
  UIElement& map = root().AddChild("map");
  map.SetFixed(Vec2{0.4f, 0.5f}, Vec2{1300.0f, 800.0f});
  // Lines first, so that the pointers draw over them.
  for (int32_t i = 0; i < SLOTS - 1; ++i) {
    // One line fewer than slots, as line i joins mission i to mission i + 1.
    UIElement& line = map.AddChild("line" + std::to_string(i));
    // Lines and mission slots are anchored to the same corner of the map, so a mission's Position
    // can be used unchanged as anchoredPosition for both.
    line.anchorMin = line.anchorMax = Vec2{0.0f, 0.0f};
    // The pivot is the middle of the left end. The line can then be placed on its first mission
    // and stretched and turned from there; its width stays 0 until ReloadMissionsScroll sets it.
    line.pivot = Vec2{0.0f, 0.5f};
    line.sizeDelta = Vec2{0.0f, 12.0f};
    line.hasImage = true;
    line.color = missionLineEmptyColor;
    missionLines.push_back(&line);
  }
  // Must hold room for the full count before the first emplace_back: each widget's button captures
  // the widget's address, and a growing vector would move the widgets away from it.
  missionPointerWidgets.reserve(SLOTS);
  for (int32_t i = 0; i < SLOTS; ++i) {
    UIElement& slot = map.AddChild("mission" + std::to_string(i));
    slot.anchorMin = slot.anchorMax = Vec2{0.0f, 0.0f};
    slot.sizeDelta = Vec2{100.0f, 100.0f};
    missionsRoots.push_back(&slot);
    missionPointerWidgets.emplace_back(*this, slot, i);
  }
  UIElement& difficulty = root().AddChild("difficulty");
  difficulty.SetFixed(Vec2{0.4f, 0.95f}, Vec2{700.0f, 100.0f});
  for (int32_t i = 0; i < 2; ++i) {
    // Button i stands for entry i of the map's DifficultyLevels; OnShow and
    // OnSelectedDifficultyChange both index that list by button.
    ArvButton& b = UITemplates::Button(*this, difficulty, "difficulty" + std::to_string(i),
                                       Vec2{0.25f + 0.5f * static_cast<float>(i), 0.5f}, UIColors::buttonBlue);
    difficultyButtons.push_back(&b);
  }
  hardIndicatorGroup = &UITemplates::Image(difficulty, "hardBadge", Vec2{0.95f, 0.2f}, Vec2{28.0f, 28.0f}, UIColors::red);
  hardIndicatorGroup->sprite = "UI/dot";
  hardIndicatorGroup->raycastTarget = false;

  UIElement& panel = root().AddChild("panel");
  panel.SetFixed(Vec2{0.86f, 0.5f}, Vec2{500.0f, 1000.0f});
  panel.hasImage = true;
  panel.color = UIColors::darkBlue;
  // The prompt sits beside missionGroup, not inside it, because it is shown while the group is
  // hidden.
  selectMissionLabel = &UITemplates::Label(panel, "selectHint", Vec2{0.5f, 0.5f}, Vec2{460.0f, 60.0f}, 30);
  missionGroup = &panel.AddChild("mission");
  missionGroup->SetStretch();
  missionIndexLabel = &UITemplates::Label(*missionGroup, "index", Vec2{0.5f, 0.06f}, Vec2{460.0f, 50.0f}, 40);
  missionNameLabel = &UITemplates::Label(*missionGroup, "name", Vec2{0.5f, 0.13f}, Vec2{460.0f, 50.0f}, 32);
  objectivesTitleLabel = &UITemplates::Label(*missionGroup, "objectivesTitle", Vec2{0.5f, 0.22f}, Vec2{460.0f, 40.0f}, 28);
  for (int32_t i = 0; i < 3; ++i) {
    objectivesLabels.push_back(&UITemplates::Label(*missionGroup, "objective" + std::to_string(i),
                                                   Vec2{0.5f, 0.29f + 0.06f * static_cast<float>(i)},
                                                   Vec2{460.0f, 40.0f}, 24));
  }
  startButton = &UITemplates::Button(*this, *missionGroup, "start", Vec2{0.5f, 0.9f}, UIColors::buttonGreen);
  startIndicatorGroup = &UITemplates::Image(startButton->element(), "ready", Vec2{0.95f, 0.1f}, Vec2{28.0f, 28.0f},
                                            UIColors::red);
  startIndicatorGroup->sprite = "UI/dot";
  startIndicatorGroup->raycastTarget = false;

  UIElement& stars = root().AddChild("stars");
  stars.SetFixed(Vec2{0.4f, 0.12f}, Vec2{900.0f, 60.0f});
  boxesCountLabel = &UITemplates::Label(stars, "count", Vec2{0.05f, 0.5f}, Vec2{120.0f, 50.0f}, 28);
  // The track stands out of the chapter's dark back even while empty.
  UIElement& bar = UITemplates::Image(stars, "bar", Vec2{0.55f, 0.5f}, Vec2{760.0f, 20.0f}, UIColors::gray);
  boxesProgressFill = &bar.AddChild("fill");
  // Left and right anchors both at 0 give the fill no width. ReloadMissionsScroll moves the right
  // anchor to the share of stars won.
  boxesProgressFill->anchorMin = Vec2{0.0f, 0.0f};
  boxesProgressFill->anchorMax = Vec2{0.0f, 1.0f};
  boxesProgressFill->hasImage = true;
  boxesProgressFill->color = UIColors::progressBarBlue;
  for (int32_t i = 0; i < REWARDS; ++i) {
    // Built at the left end of the bar; ReloadMissionsScroll moves each reward to its star count
    // and hides the buttons the act has no reward for.
    ArvButton& reward = UITemplates::Button(*this, bar, "reward" + std::to_string(i), Vec2{0.0f, 0.5f}, UIColors::orange);
    reward.element().sizeDelta = Vec2{60.0f, 60.0f};
    actRewardButtons.push_back(&reward);
  }
  // 300 x 100 on the 1920 x 1080 canvas: its centre at (163, 59) keeps the
  // whole button inside the top-left corner, left of the title.
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.085f, 0.055f}, UIColors::gray);
}

void CampaignMissionWindow::Awake() {
  ArvBaseWindow::Awake();
  for (int32_t i = 0; i < static_cast<int32_t>(difficultyButtons.size()); ++i) {
    // The index is captured by value, so each handler keeps its own. A disabled difficulty has a
    // second handler, which tells the player what is still required.
    difficultyButtons[static_cast<size_t>(i)]->onClick = [this, i] { OnSelectedDifficultyChange(i); };
    difficultyButtons[static_cast<size_t>(i)]->onClickDisabled = [this, i] { OnDisabledDifficultyClick(i); };
  }
  for (int32_t i = 0; i < static_cast<int32_t>(actRewardButtons.size()); ++i) {
    actRewardButtons[static_cast<size_t>(i)]->onClick = [this, i] { OnActRewardClick(i); };
  }
  startButton->onClick = [this] { OnStartButtonClick(); };
  closeButton->onClick = [this] { OnCloseClick(); };
}

// Meant to be called before the window is shown. With an empty uid OnShow takes the first act;
// OnHide does not clear the uid, so showing the window again without this call returns to the last
// act.
void CampaignMissionWindow::Initialize(const std::string& uid) { _selectedChapterUid = uid; }

// The index is a place in the selected difficulty's list, with null entries counted. -1 means
// either that no difficulty is selected or that the act is not part of it.
int32_t CampaignMissionWindow::GetChapterIndex(const std::string& uid) const {
  if (_selectedDifficultyInfo == nullptr) return -1;
  const auto& list = _selectedDifficultyInfo->ChaptersInfoList;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] && list[i]->Uid == uid) return static_cast<int32_t>(i);
  }
  return -1;
}

void CampaignMissionWindow::SelectDifficultyButton(int32_t index) {
  // Remembered so that a second tap on the same button can be ignored. With -1 no button is
  // highlighted.
  mSelectedDifficultyIndex = index;
  for (size_t i = 0; i < difficultyButtons.size(); ++i) {
    difficultyButtons[i]->element().color =
        static_cast<int32_t>(i) == index ? UIColors::yellow : UIColors::buttonBlue;
  }
}

// Localizes a term on first use and serves it from the cache afterwards. The reference points into
// the cache, which OnShow clears, so it should be used at once and not kept.
const std::string& CampaignMissionWindow::Text(const std::string& term) {
  auto it = mTexts.find(term);
  if (it == mTexts.end()) it = mTexts.emplace(term, HelperExtension::Localize(term)).first;
  return it->second;
}

void CampaignMissionWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Localized once per opening: a change of language shows at the next.
  mTexts.clear();
  HelperExtension::SetText(objectivesTitleLabel, HelperExtension::Localize("window/objectives"));
  startButton->SetCaption(HelperExtension::Localize("button/start"));
  HelperExtension::SetText(selectMissionLabel, HelperExtension::Localize("window/select_mission"));
  // Button 0 is captioned easy and button 1 hard, so the map has to list its difficulties in that
  // order.
  difficultyButtons[0]->SetCaption(HelperExtension::Localize("difficulties/easy"));
  difficultyButtons[1]->SetCaption(HelperExtension::Localize("difficulties/hard"));
  HelperExtension::SetText(closeButton->captionLabel, HelperExtension::Localize("button/back"));
  ArvMeta::Inventory::StoryMissionsBuildingItem* building = StoryBuilding();
  _storyMissionsBuilding = building != nullptr ? building->storyMissionsBuildingItemDescription : nullptr;
  // Without a chosen act the first one of the story building is taken, if there is one.
  if (_selectedChapterUid.empty() && _storyMissionsBuilding != nullptr && !_storyMissionsBuilding->Acts().empty() &&
      _storyMissionsBuilding->Acts()[0] != nullptr) {
    _selectedChapterUid = _storyMissionsBuilding->Acts()[0]->ActUid();
  }
  const auto* map = BaseMap();
  if (map == nullptr) {
    Shared::Log::e("CampaignMissionWindow: no mission map");
    return;
  }
  const DifficultyLevel difficulty = StoryMissionsBuildingExtensions::GetDifficultyLevelByAct(_selectedChapterUid);
  // An act the map does not know is logged and the window carries on; ReloadMissionsScroll then
  // finds no chapter for it and clears the map.
  if (difficulty == DifficultyLevel::Undefined) {
    Shared::Log::e("CampaignMissionWindow: act '{0}' is not in the mission map", _selectedChapterUid);
  }
  const auto& levels = map->DifficultyLevels();
  int32_t selected = -1;
  const bool connected = Client::Network::MetaProtocol::IsConnected();
  for (size_t i = 0; i < difficultyButtons.size(); ++i) {
    // The button of the act's own difficulty is enabled and becomes the selected one. If none
    // matches, selected stays -1.
    if (i < levels.size() && levels[i] == difficulty) {
      difficultyButtons[i]->SetDisable(false);
      selected = static_cast<int32_t>(i);
    } else if (connected) {
      // The other difficulty is reached through the partner act, so that act's requirements decide
      // whether its button is open. A missing partner or description disables it. Without a
      // connection this step is skipped and the button stays as it was.
      const ChapterInfo* partner = StoryMissionsBuildingExtensions::SearchOppositeDifficultyChapter(_selectedChapterUid);
      const auto* act = partner != nullptr && _storyMissionsBuilding != nullptr
                            ? StoryMissionsBuildingExtensions::GetStoryActDescription(*_storyMissionsBuilding, partner->Uid)
                            : nullptr;
      difficultyButtons[i]->SetDisable(act == nullptr || !RequirementsPass(act->Requirements()));
    }
  }
  SelectDifficultyButton(selected);
  // The uid is not empty here in the usual case, so the act is kept. An empty target would mean a
  // switch to the partner act.
  ChangeSelectedDifficulty(difficulty, _selectedChapterUid);
  // The prompt goes up before a mission is looked for: choosing one hides the prompt again, and if
  // there is none to choose it stays.
  HelperExtension::SetVisible(*selectMissionLabel, true);
  SelectFirstOpenMission();
  // The hard badge: the act itself when hard, else its partner.
  const ChapterInfo* hard = difficulty == DifficultyLevel::Hard
                                ? StoryMissionsBuildingExtensions::SearchChapterInfo(_selectedChapterUid)
                                : StoryMissionsBuildingExtensions::SearchOppositeDifficultyChapter(_selectedChapterUid);
  const auto* hardAct = hard != nullptr && _storyMissionsBuilding != nullptr
                            ? StoryMissionsBuildingExtensions::GetStoryActDescription(*_storyMissionsBuilding, hard->Uid)
                            : nullptr;
  // An act with no badge requirements gets no badge, whatever an empty list would evaluate to.
  HelperExtension::SetVisible(*hardIndicatorGroup, hardAct != nullptr && !hardAct->NewBadgeRequirements().empty() &&
                                                       RequirementsPass(hardAct->NewBadgeRequirements()));
}

void CampaignMissionWindow::OnHide() {
  // The map and description pointers are dropped along with the pointers' records, so nothing read
  // from the inventory or the map through them is held while the window is hidden. OnShow fetches
  // them again.
  for (auto& pointer : missionPointerWidgets) pointer.Release();
  _selectedDifficultyInfo = nullptr;
  _storyMissionsBuilding = nullptr;
  _selectedMissionUid.clear();
  WindowResourceHelperExtensions::CancelLoading(*chapterBackImage);
  ArvBaseWindow::OnHide();
}

// Sets the difficulty and the act that goes with it. An empty target asks for the partner of the
// current act, which is how the difficulty buttons call it; a filled one names the act, which is
// how OnShow calls it.
void CampaignMissionWindow::ChangeSelectedDifficulty(DifficultyLevel difficulty, const std::string& target) {
  _selectedDifficulty = difficulty;
  const auto* map = BaseMap();
  _selectedDifficultyInfo = map != nullptr ? map->GetDifficulty(difficulty) : nullptr;
  const std::string* chapter = &target;
  if (chapter->empty()) {
    const ChapterInfo* partner = StoryMissionsBuildingExtensions::SearchOppositeDifficultyChapter(_selectedChapterUid);
    if (partner == nullptr) {
      // With no partner the same act is drawn again under the new difficulty.
      ReloadMissionsScroll(_selectedChapterUid);
      return;
    }
    chapter = &partner->Uid;
  }
  // Assigned in place; `target` may be the selected act itself.
  if (chapter != &_selectedChapterUid) _selectedChapterUid.assign(*chapter);
  ReloadMissionsScroll(_selectedChapterUid);
}

// Rebuilds the map for one act in two passes: first the missions are read into _missions, then
// pointers, lines, star bar and rewards are drawn from those records. It ends with no mission
// chosen, so callers select one afterwards.
void CampaignMissionWindow::ReloadMissionsScroll(const std::string& chapterUid) {
  const auto* map = BaseMap();
  const ChapterInfo* chapter = map != nullptr ? map->GetChapter(chapterUid) : nullptr;
  // All pointers are released first, as the loop further down fills just those that have a
  // mission.
  for (auto& pointer : missionPointerWidgets) pointer.Release();
  mMissionCount = 0;
  // Without the chapter the slots and lines are hidden, the title is emptied and the mission panel
  // is closed.
  if (chapter == nullptr) {
    for (UIElement* r : missionsRoots) HelperExtension::SetVisible(*r, false);
    for (UIElement* l : missionLines) HelperExtension::SetVisible(*l, false);
    HelperExtension::Clear(titleLabel);
    SetCurrentMissionUid(MissionInfoData());
    return;
  }
  WindowResourceHelperExtensions::LoadSprite(*chapterBackImage, chapter->PathToBackSprite);
  HelperExtension::SetText(titleLabel, Text(chapter->Name));
  const ArvMeta::Inventory::StoryMissionsBuildingItem* building = StoryBuilding();
  for (const auto& mission : chapter->MissionsInfo) {
    if (!mission) continue;
    // The records of the last rebuild are filled again in place.
    if (mMissionCount == _missions.size()) _missions.emplace_back();
    // Taken after the possible emplace_back, since growing the list could leave an earlier
    // reference dangling.
    MissionInfoData& data = _missions[mMissionCount];
    // Read from the record just before, which this same loop has already filled, so missions have
    // to be handled in map order.
    const bool previousPassed = mMissionCount > 0 && _missions[mMissionCount - 1].IsPassed();
    ClearMissionInfo(data);
    data.Index = static_cast<int32_t>(mMissionCount);
    data.MissionUid.assign(mission->Uid);
    data.MissionName.assign(Text(mission->DisplayName));
    data.Position = Vec2{mission->PositionAtMap.x, mission->PositionAtMap.y};
    if (building != nullptr) {
      data.IsEnabled = StoryMissionsBuildingExtensions::IsMissionEnabled(*building, *mission);
      data.StarsAchieved = StoryMissionsBuildingExtensions::GetStarsForMission(*building, mission->Uid);
    } else {
      // With no story building in the inventory the missions are all open and have no stars.
      data.IsEnabled = true;
    }
    // The next-mission mark goes to a mission without stars that is the first or follows a passed
    // one. If missions 0 and 1 are passed and 2 and 3 are not, only 2 is marked.
    if (data.StarsAchieved > 0) {
      data.IsLastAvalible = false;
    } else {
      data.IsLastAvalible = mMissionCount == 0 || previousPassed;
    }
    const auto* description = _storyMissionsBuilding != nullptr
                                  ? StoryMissionsBuildingExtensions::GetStoryMissionDescription(*_storyMissionsBuilding,
                                                                                                mission->Uid)
                                  : nullptr;
    data.RewardItemDescriptionId =
        description != nullptr && description->PreviewItemDescriptionId().has_value() ? *description->PreviewItemDescriptionId()
                                                                                      : int16_t(-1);
    ++mMissionCount;
  }
  // Missions beyond the number of slots are not drawn, and their stars count neither in the total
  // nor in the maximum.
  const size_t n = std::min(mMissionCount, missionsRoots.size());
  const bool hard = _selectedDifficulty == DifficultyLevel::Hard;
  mStarsTotal = 0;
  for (size_t i = 0; i < missionsRoots.size(); ++i) {
    if (i < n) {
      missionPointerWidgets[i].Init(_missions[i], hard);
      HelperExtension::SetVisible(*missionsRoots[i], true);
      // The slot is moved to the mission's place on the map; the pointer inside it follows.
      missionsRoots[i]->anchoredPosition = _missions[i].Position;
      mStarsTotal += _missions[i].StarsAchieved;
    } else {
      HelperExtension::SetVisible(*missionsRoots[i], false);
    }
  }
  for (size_t i = 0; i < missionLines.size(); ++i) {
    UIElement& line = *missionLines[i];
    if (n >= 2 && i <= n - 2) {
      const Vec2 from = _missions[i].Position;
      const Vec2 to = _missions[i + 1].Position;
      const float dx = to.x - from.x;
      const float dy = to.y - from.y;
      line.anchoredPosition = from;
      // Width is the distance between the two missions and the thickness is kept. From (100, 100)
      // to (400, 500) the steps are 300 and 400, so the line is 500 long.
      line.sizeDelta = Vec2{std::sqrt(dx * dx + dy * dy), line.sizeDelta.y};
      // The factor turns atan2's radians into degrees. In the example above the line is turned by
      // about 53 degrees.
      line.rotation = std::atan2(dy, dx) * 57.29578f;
      // A line fills once the mission it starts from is passed, so the filled part of the path
      // leads up to the next one to play.
      line.color = _missions[i].IsEnabled && _missions[i].IsPassed() ? missionLineFilledColor : missionLineEmptyColor;
      HelperExtension::SetVisible(line, true);
    } else {
      HelperExtension::SetVisible(line, false);
    }
  }
  // An empty record means no choice: the mission panel is hidden and the pointers' marks go out.
  SetCurrentMissionUid(MissionInfoData());
  // Three stars can be won per mission. Ten missions give a maximum of 30, and 12 stars won fill
  // 0.4 of the bar; with no missions the share is 0 and the division is skipped.
  mStarsMax = static_cast<int32_t>(n) * 3;
  HelperExtension::SetText(boxesCountLabel, std::to_string(mStarsTotal) + "/" + std::to_string(mStarsMax));
  const float share = mStarsMax > 0 ? static_cast<float>(mStarsTotal) / static_cast<float>(mStarsMax) : 0.0f;
  boxesProgressFill->anchorMax = Vec2{share, 1.0f};
  // Act rewards along the stars bar.
  const auto* act = _storyMissionsBuilding != nullptr
                        ? StoryMissionsBuildingExtensions::GetStoryActDescription(*_storyMissionsBuilding, chapterUid)
                        : nullptr;
  const auto* playerAct = building != nullptr ? StoryMissionsBuildingExtensions::TryGetStoryAct(*building, chapterUid) : nullptr;
  for (size_t j = 0; j < actRewardButtons.size(); ++j) {
    ArvButton& reward = *actRewardButtons[j];
    // Rewards are matched to buttons by index. A button without a reward behind it is hidden, and
    // so are all of them when the story building or the act's description is missing.
    const Shared::CommonData::Yal::StoryActReward* r =
        building != nullptr && act != nullptr && j < act->Rewards().size() ? act->Rewards()[j].get() : nullptr;
    reward.SetVisible(r != nullptr);
    if (r == nullptr) continue;
    reward.SetCaption(std::to_string(r->MinStarsCount));
    reward.SetDisable(mStarsTotal < r->MinStarsCount);
    // Puts the button where the bar will be when the reward is reached: 15 of 30 stars lies at
    // 0.5. Only x changes, the height on the bar is kept.
    const float at = mStarsMax > 0 ? static_cast<float>(r->MinStarsCount) / static_cast<float>(mStarsMax) : 0.0f;
    reward.element().anchorMin = Vec2{at, reward.element().anchorMin.y};
    reward.element().anchorMax = Vec2{at, reward.element().anchorMax.y};
    // Gray is not reached yet, dark blue already collected, orange ready to collect. A collected
    // reward stays tappable, and OnActRewardClick answers with a message.
    reward.element().color = mStarsTotal < r->MinStarsCount ? UIColors::gray
                             : StoryMissionsBuildingExtensions::IsCollected(playerAct, *r) ? UIColors::darkBlue
                                                                                            : UIColors::orange;
  }
  mMissionCount = 0;
}

void CampaignMissionWindow::SelectFirstOpenMission() {
  for (auto& pointer : missionPointerWidgets) {
    // Locked missions have empty records, so this finds the first open mission without stars. If
    // each open mission has stars, nothing is chosen and the caller's prompt stays up.
    if (!pointer.Data().IsEmpty() && pointer.Data().StarsAchieved == 0) {
      OnMissionButtonClick(pointer.Data());
      return;
    }
  }
}

// Takes the same path as a tap. A uid that is not on the map, or that belongs to a locked mission,
// changes nothing.
void CampaignMissionWindow::SelectMissionPointerByUid(const std::string& uid) {
  for (auto& pointer : missionPointerWidgets) {
    if (!pointer.Data().IsEmpty() && pointer.Data().MissionUid == uid) {
      OnMissionButtonClick(pointer.Data());
      return;
    }
  }
}

void CampaignMissionWindow::OnMissionButtonClick(const MissionInfoData& missionInfo) {
  // Locked missions have their button hidden and their record cleared by Init, so this answers
  // calls that come with such a record all the same.
  if (missionInfo.IsEmpty() || !missionInfo.IsEnabled) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/error_locked_mission"));
    return;
  }
  // Copied: the pointer the record came from is redrawn below.
  mChosen = missionInfo;
  SetCurrentMissionUid(mChosen);
  HelperExtension::SetVisible(*selectMissionLabel, false);
}

// Makes the record the chosen mission and fills the side panel, or hides the panel when the uid is
// empty. It finishes by telling the pointers, so the mark on the map and the panel agree.
void CampaignMissionWindow::SetCurrentMissionUid(const MissionInfoData& missionInfo) {
  _selectedMissionUid = missionInfo.MissionUid;
  HelperExtension::SetVisible(*missionGroup, !_selectedMissionUid.empty());
  if (!_selectedMissionUid.empty()) {
    HelperExtension::SetText(missionIndexLabel, std::to_string(missionInfo.Index + 1));
    HelperExtension::SetText(missionNameLabel, missionInfo.MissionName);
    const auto* map = BaseMap();
    const auto* mission = map != nullptr ? map->GetMission(_selectedMissionUid) : nullptr;
    if (mission != nullptr) {
      // Objectives are filled up to the number of labels; a mission with more shows the first
      // ones.
      const size_t n = std::min(mission->MissionObjectiveDescriptions.size(), objectivesLabels.size());
      for (size_t i = 0; i < n; ++i) {
        HelperExtension::SetText(objectivesLabels[i], Text(mission->MissionObjectiveDescriptions[i]));
      }
      bool ready = false;
      // The ready badge is meant for missions still to be won: one that already has stars does not
      // get it, even if it could be started.
      if (missionInfo.StarsAchieved == 0 && _storyMissionsBuilding != nullptr) {
        ready = StoryMissionsBuildingExtensions::IsReadyForMission(*_storyMissionsBuilding, *mission);
      }
      HelperExtension::SetVisible(*startIndicatorGroup, ready);
    }
  }
  // Each filled pointer compares its own uid with the chosen one, which lights the new mark and
  // puts out the old one in the same pass.
  for (auto& pointer : missionPointerWidgets) pointer.SetIsSelected(_selectedMissionUid);
}

void CampaignMissionWindow::OnSelectedDifficultyChange(int32_t index) {
  const auto* map = BaseMap();
  // Ignores the button already selected as well as an index the map has no difficulty for.
  if (map == nullptr || index == mSelectedDifficultyIndex || index < 0 ||
      static_cast<size_t>(index) >= map->DifficultyLevels().size()) {
    return;
  }
  SelectDifficultyButton(index);
  HelperExtension::SetVisible(*missionGroup, false);
  HelperExtension::SetVisible(*selectMissionLabel, true);
  // The empty target makes this a switch to the partner act. The missions are rebuilt by the time
  // SelectFirstOpenMission looks through the pointers.
  ChangeSelectedDifficulty(map->DifficultyLevels()[static_cast<size_t>(index)], std::string());
  SelectFirstOpenMission();
}

// Runs the requirements that made OnShow disable the button once more, this time with an alert
// that tells the player what is unmet. The index is not needed, since the partner follows from the
// current act.
void CampaignMissionWindow::OnDisabledDifficultyClick(int32_t) {
  const ChapterInfo* partner = StoryMissionsBuildingExtensions::SearchOppositeDifficultyChapter(_selectedChapterUid);
  const auto* act = partner != nullptr && _storyMissionsBuilding != nullptr
                        ? StoryMissionsBuildingExtensions::GetStoryActDescription(*_storyMissionsBuilding, partner->Uid)
                        : nullptr;
  if (act != nullptr) ArvMeta::RequirementsExtensions::CheckWithAlert(&act->Requirements(), nullptr);
}

void CampaignMissionWindow::OnStartButtonClick() {
  if (_selectedMissionUid.empty()) return;
  // In offline mode the requirement checks are skipped. Otherwise the act's are checked before the
  // mission's, and the first failure stops the start with its own alert.
  if (!Client::YALGameConfig::Data().offlineMode && _storyMissionsBuilding != nullptr) {
    const auto* mission = StoryMissionsBuildingExtensions::GetStoryMissionDescription(*_storyMissionsBuilding,
                                                                                      _selectedMissionUid);
    if (mission != nullptr) {
      const auto* act = StoryMissionsBuildingExtensions::GetActDescription(*mission);
      if (act != nullptr && !ArvMeta::RequirementsExtensions::CheckWithAlert(&act->Requirements(), nullptr)) return;
      if (!ArvMeta::RequirementsExtensions::CheckWithAlert(&mission->Requirements(), nullptr)) return;
    }
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* start = m != nullptr ? m->Get<TowerMissionStartWindow>(WindowList::TowerMissionStart) : nullptr;
  if (start == nullptr) {
    Shared::Log::e("CampaignMissionWindow: no mission start window");
    return;
  }
  // The mission has to be set before the window opens, because its OnShow chooses header, slots
  // and saved squad by the mode set here.
  start->InitWithStory(_selectedMissionUid);
  m->ProcessOpen(start);
}

// Collects reward index of the current act. Index, building and description are checked again
// here, since the handler knows nothing but the button's number.
void CampaignMissionWindow::OnActRewardClick(int32_t index) {
  ArvMeta::Inventory::StoryMissionsBuildingItem* building = StoryBuilding();
  const auto* act = _storyMissionsBuilding != nullptr
                        ? StoryMissionsBuildingExtensions::GetStoryActDescription(*_storyMissionsBuilding, _selectedChapterUid)
                        : nullptr;
  if (building == nullptr || act == nullptr || index < 0 || static_cast<size_t>(index) >= act->Rewards().size()) return;
  const auto* reward = act->Rewards()[static_cast<size_t>(index)].get();
  if (reward == nullptr) return;
  const auto* playerAct = StoryMissionsBuildingExtensions::TryGetStoryAct(*building, _selectedChapterUid);
  if (StoryMissionsBuildingExtensions::IsCollected(playerAct, *reward)) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/story_act_box_reward_already_collected"));
    return;
  }
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  auto* story = inventory != nullptr ? inventory->ItemsService().StoryMissions() : nullptr;
  // The reward is named by building, act and reward id; this method does not touch the inventory
  // itself.
  if (story != nullptr) story->CollectActReward(building->ItemId, _selectedChapterUid, reward->RewardId);
}

// ---- TowerSlotScrollItem

TowerSlotScrollItem::TowerSlotScrollItem(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                         Vec2 anchor) {
  // 360 high: the hero's cell (180) at the top, its power, the gear and
  // remove buttons below it, none over another.
  root = &UITemplates::Image(parent, name, anchor, Vec2{190.0f, 360.0f}, UIColors::darkBlue);
  // Three groups cover the same area: the empty prompt, the hero and the failed requirement. The
  // two Init overloads switch them so that one shows at a time.
  emptyGroup = &root->AddChild("empty");
  emptyGroup->SetStretch();
  // Inside the slot, on two lines where it must: a wider prompt would run
  // into the next slot's.
  selectHeroLabel = &UITemplates::Label(*emptyGroup, "name", Vec2{0.5f, 0.2f}, Vec2{170.0f, 80.0f}, 28);
  filledGroup = &root->AddChild("filled");
  filledGroup->SetStretch();
  indexLabel = &UITemplates::Label(*filledGroup, "index", Vec2{0.1f, 0.05f}, Vec2{40.0f, 30.0f}, 20);
  UIElement& slotHolder = filledGroup->AddChild("hero");
  slotHolder.SetFixed(Vec2{0.5f, 0.27f}, TaskHeroSlot::SIZE);
  heroSlot = std::make_unique<TaskHeroSlot>(slotHolder, "slot");
  // A list item takes its size from its list; here it fills its holder.
  heroSlot->RectTransform().SetStretch();
  powerHeaderLabel = &UITemplates::Label(*filledGroup, "powerHeader", Vec2{0.5f, 0.56f}, Vec2{180.0f, 30.0f}, 20);
  powerLabel = &UITemplates::Label(*filledGroup, "power", Vec2{0.5f, 0.635f}, Vec2{120.0f, 36.0f}, 28);
  powerInfoButton = &UITemplates::Button(window, *filledGroup, "powerInfo", Vec2{0.85f, 0.635f}, UIColors::white);
  // The round "i" of our art, not a bare tile.
  powerInfoButton->element().sprite = "UI/info";
  powerInfoButton->element().sizeDelta = Vec2{40.0f, 40.0f};
  // This button and the remove button belong to the root and not to filledGroup, so hiding the
  // group does not hide them and both Init overloads set their visibility themselves.
  weaponButton = &UITemplates::Button(window, *root, "weapon", Vec2{0.5f, 0.76f}, UIColors::buttonBlue);
  weaponButton->element().sizeDelta = Vec2{170.0f, 40.0f};
  weaponIndicatorGroup =
      &UITemplates::Image(weaponButton->element(), "indicator", Vec2{0.95f, 0.1f}, Vec2{20.0f, 20.0f}, UIColors::red);
  weaponIndicatorGroup->raycastTarget = false;
  removeButton = &UITemplates::Button(window, *root, "remove", Vec2{0.5f, 0.9f}, UIColors::buttonRed);
  removeButton->element().sizeDelta = Vec2{170.0f, 50.0f};
  lineNameLabel = &UITemplates::Label(*root, "line", Vec2{0.5f, -0.08f}, Vec2{190.0f, 30.0f}, 22);
  requirementsGroup = &root->AddChild("requirements");
  requirementsGroup->SetStretch();
  requirementsLabel = &UITemplates::Label(*requirementsGroup, "label", Vec2{0.5f, 0.5f}, Vec2{180.0f, 80.0f}, 22);
  powerInfoButton->onClick = [] { BaseTooltipWindow::ShowTooltipAlert(1); };
  weaponButton->onClick = [this] {
    ArvWindowManager* m = ArvWindowManager::Instance();
    // The hero is read at the moment of the tap, so one handler serves whichever hero the slot
    // holds. An empty slot has an invalid id and does nothing.
    if (!_heroId.IsValid() || m == nullptr) return;
    auto* heroes = m->Get<CharacterSelectWindow>(WindowList::CharacterSelectWindow);
    if (heroes == nullptr) return;
    heroes->InitWithHero(_heroId);
    m->ProcessOpen(heroes);
  };
  removeButton->onClick = [this] {
    // FreeHero takes the id by value, which matters here: the redraw it starts runs Init on this
    // very view and invalidates _heroId while the tap is still being handled.
    if (_towerMissionStartWindow != nullptr && _heroId.IsValid()) _towerMissionStartWindow->FreeHero(_heroId);
  };
  HelperExtension::SetText(powerHeaderLabel, HelperExtension::Localize("window/total_power"));
  HelperExtension::SetText(selectHeroLabel, HelperExtension::Localize("window/select_hero"));
  weaponButton->SetCaption(HelperExtension::Localize("window/equipment_header"));
  removeButton->SetCaption(HelperExtension::Localize("button/remove"));
}

TowerSlotScrollItem::~TowerSlotScrollItem() = default;

// Fills the slot with a hero and remembers the window so that the remove button can reach it.
void TowerSlotScrollItem::Init(TowerMissionStartWindow* towerMissionStartWindow, const HeroItem& heroItem) {
  _towerMissionStartWindow = towerMissionStartWindow;
  _heroId = heroItem.ItemId;
  // The cell is a list item, hidden until taken: shown while it holds a
  // hero, as the hero's picture in the slot's cell.
  heroSlot->OnRetain();
  heroSlot->Init(nullptr, heroItem);
  HelperExtension::SetVisible(*heroSlot->heroGroup, false);
  WindowResourceHelperExtensions::LoadSprite(*heroSlot->itemIconImage, ArvMeta::HeroItemsExtensions::GetHeroIcon(heroItem));
  heroSlot->itemIconImage->color = UIColors::white;
  HelperExtension::Clear(indexLabel);
  HelperExtension::SetText(powerLabel, WholeText(ArvMeta::HeroItemsExtensions::GetCachedPower(heroItem)));
  weaponButton->SetVisible(true);
  // The badge says the hero can be improved: by better equipment, by a grade, or by a level. The
  // level is looked at last, and only if the hero building is there and purchased.
  bool better = ArvMeta::HeroItemsExtensions::IsBetterEquipmentAvailable(heroItem) ||
                ArvMeta::IWithGradeExtensions::IsReadyForGradeUp(heroItem, false, false);
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  if (!better && inventory != nullptr && inventory->HeroBuildingItem != nullptr &&
      heroItem.heroItemDescription != nullptr &&
      ArvMeta::BuildingExtensions::IsPurchased(*inventory->HeroBuildingItem, false)) {
    better = ArvMeta::IWithLevelExtensions::CanLevelUp(heroItem, *heroItem.heroItemDescription);
  }
  HelperExtension::SetVisible(*weaponIndicatorGroup, better);
  removeButton->SetVisible(true);
  HelperExtension::SetVisible(*emptyGroup, false);
  HelperExtension::SetVisible(*requirementsGroup, false);
  HelperExtension::SetVisible(*filledGroup, true);
  heroSlot->SetSelected(false);
}

// Draws a slot without a hero: the prompt to choose one, or the first requirement that fails. A
// null list means the slot has no conditions and is open.
void TowerSlotScrollItem::Init(const RecordList<Requirement>* requirements, bool isSelected) {
  _heroId = ItemID::Invalid;
  std::string failing;
  bool fails = false;
  if (requirements != nullptr) {
    for (const auto& r : *requirements) {
      if (r && !ArvMeta::RequirementsExtensions::Check(r.get(), nullptr, false)) {
        failing = ArvMeta::RequirementsExtensions::GetText(r.get());
        // Kept apart from the text, so a failing requirement that has no text still closes the
        // slot.
        fails = true;
        break;
      }
    }
  }
  HelperExtension::SetText(requirementsLabel, failing);
  HelperExtension::SetVisible(*requirementsGroup, fails);
  HelperExtension::SetVisible(*emptyGroup, !fails);
  HelperExtension::Clear(indexLabel);
  // Without a hero there is nothing to equip or remove.
  weaponButton->SetVisible(false);
  removeButton->SetVisible(false);
  HelperExtension::SetVisible(*filledGroup, false);
  heroSlot->SetSelected(isSelected);
}

// Drops the window pointer and the id, after which the gear and remove buttons have no effect
// until the next Init.
void TowerSlotScrollItem::Release() {
  _towerMissionStartWindow = nullptr;
  _heroId = ItemID::Invalid;
  heroSlot->OnRelease();
}

// ---- TowerMissionStartWindow

TowerMissionStartWindow::TowerMissionStartWindow() : ArvBaseWindow("TowerMissionStartWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.05f}, Vec2{1000.0f, 60.0f}, 40);
  UIElement& power = root().AddChild("power");
  power.SetFixed(Vec2{0.5f, 0.15f}, Vec2{1200.0f, 80.0f});
  // This row serves story missions as well as the arena: both compare the squad's power with an
  // opposing one. The tower's price row lies in the same place, and OnShow shows one or the other.
  asyncPvpGroup = &power;
  towerGroup = &root().AddChild("tower");
  towerGroup->SetFixed(Vec2{0.5f, 0.15f}, Vec2{1200.0f, 80.0f});
  towerResourceTextLabel = &UITemplates::Label(*towerGroup, "text", Vec2{0.3f, 0.5f}, Vec2{400.0f, 50.0f}, 28);
  towerResourceInfoButton = &UITemplates::Button(*this, *towerGroup, "info", Vec2{0.55f, 0.5f}, UIColors::darkA);
  towerResourceInfoButton->element().sizeDelta = Vec2{70.0f, 70.0f};
  towerResourceIconImage = &UITemplates::Image(towerResourceInfoButton->element(), "icon", Vec2{0.5f, 0.5f},
                                               Vec2{60.0f, 60.0f}, UIColors::white);
  towerResourceIconImage->raycastTarget = false;
  towerResourceValueLabel = &UITemplates::Label(*towerGroup, "value", Vec2{0.7f, 0.5f}, Vec2{200.0f, 50.0f}, 32);
  enemyPowerTextLabel = &UITemplates::Label(power, "enemyText", Vec2{0.15f, 0.5f}, Vec2{350.0f, 50.0f}, 28);
  enemyPowerValueLabel = &UITemplates::Label(power, "enemyValue", Vec2{0.38f, 0.5f}, Vec2{200.0f, 50.0f}, 32);
  playerPowerTextLabel = &UITemplates::Label(power, "playerText", Vec2{0.62f, 0.5f}, Vec2{350.0f, 50.0f}, 28);
  playerPowerValueLabel = &UITemplates::Label(power, "playerValue", Vec2{0.85f, 0.5f}, Vec2{200.0f, 50.0f}, 32);
  // The rival's heroes in a row under the rival's power, clear of its
  // caption; shown only for an arena rival (ShowEnemy).
  for (int32_t i = 0; i < ENEMY_HEROES; ++i) {
    // A step of 0.05 of the 1200-wide row is 60, so pictures 50 wide stand 10 apart.
    UIElement& image = UITemplates::Image(power, "enemy" + std::to_string(i),
                                          Vec2{0.10f + 0.05f * static_cast<float>(i), 1.5f}, Vec2{50.0f, 50.0f},
                                          UIColors::white);
    HelperExtension::SetVisible(image, false);
    enemyHeroesImages.push_back(&image);
  }
  UIElement& slots = root().AddChild("slots");
  slots.SetFixed(Vec2{0.5f, 0.4f}, Vec2{1200.0f, 360.0f});
  for (int32_t i = 0; i < TOWER_SLOTS; ++i) {
    // Views are held by pointer because their handlers capture this; the vector may grow without
    // moving them. A step of 0.166 of 1200 is about 199, leaving some 9 between slots 190 wide.
    slotViews.push_back(std::make_unique<TowerSlotScrollItem>(
        *this, slots, "slot" + std::to_string(i), Vec2{0.085f + 0.166f * static_cast<float>(i), 0.5f}));
  }
  for (int32_t i = 0; i < STORY_SLOTS; ++i) {
    auto slot = std::make_unique<ArvMeta::Inventory::HeroSlotClient>();
    // These give the story mode its fixed number of slots; SlotRequirements checks its index
    // against them.
    slot->SlotIndex = static_cast<uint8_t>(i);
    storyMissionHeroesSlots.push_back(std::move(slot));
  }
  heroesRow = std::make_unique<HeroButtonsRow>(*this, root(), Vec2{0.5f, 0.72f});
  startButton = &UITemplates::Button(*this, root(), "start", Vec2{0.85f, 0.92f}, UIColors::buttonGreen);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.1f, 0.92f}, UIColors::gray);
}

TowerMissionStartWindow::~TowerMissionStartWindow() = default;

void TowerMissionStartWindow::Awake() {
  ArvBaseWindow::Awake();
  // A tap on a hero cell both adds and removes, depending on whether the hero is in the squad.
  heroesRow->OnTap([this](ItemID heroId) { ToggleHero(heroId); });
  towerResourceInfoButton->onClick = [this] {
    if (_towerResourceItemDescription != nullptr) BaseTooltipWindow::Show(*_towerResourceItemDescription);
  };
  startButton->onClick = [this] { OnStartClick(); };
  closeButton->onClick = [this] { OnCloseClick(); };
}

// Like the other two InitWith methods, this just records the mode and what it refers to. It has to
// run before OnShow, and OnRelease resets it, so a released window needs a new call.
void TowerMissionStartWindow::InitWithStory(const std::string& missionUid) {
  _windowMode = WindowMode::Story;
  _missionUid = missionUid;
}

void TowerMissionStartWindow::InitWithTower(const ArvMeta::Inventory::TowerMissionsBuildingClientItem& towerBuildingItem) {
  _windowMode = WindowMode::Tower;
  // The id is kept and not the item; Tower() finds the current item for each use.
  mTowerId = towerBuildingItem.ItemId;
}

void TowerMissionStartWindow::InitWithAsyncPvp(int64_t enemyPlayerId) {
  _windowMode = WindowMode::AsyncPvp;
  _asyncPvpEnemyPlayerId = enemyPlayerId;
}

void TowerMissionStartWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  startButton->SetCaption(HelperExtension::Localize("button/start"));
  lineLocalizedText[0] = HelperExtension::Localize("window/pvp_high_line");
  lineLocalizedText[1] = HelperExtension::Localize("window/pvp_mid_line");
  lineLocalizedText[2] = HelperExtension::Localize("window/pvp_bottom_line");
  HelperExtension::SetText(towerResourceTextLabel, HelperExtension::Localize("window/tower_price_header"));
  HelperExtension::SetText(playerPowerTextLabel, HelperExtension::Localize("window/pvp_my_power"));
  _storyPowerText = HelperExtension::Localize("window/power_recommended");
  _pvpPowerText = HelperExtension::Localize("window/pvp_enemy_power");
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  const auto* arena = inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
  if (_windowMode == WindowMode::AsyncPvp) {
    // The time at which the rivals were due to change when the window was taken. CanShowAsyncPvp
    // compares it with the arena's present one, so the mode must already be set here; no time
    // counts as 0.
    _nextAsyncPvpRerollTime = arena != nullptr && arena->NextEnemiesGenerateTime ? *arena->NextEnemiesGenerateTime : 0;
  }
}

const ArvMeta::Inventory::TowerMissionsBuildingClientItem* TowerMissionStartWindow::Tower() const {
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  Shared::ArvMeta::Items::BuildingItem* building = nullptr;
  if (inventory == nullptr || !mTowerId.IsValid() || !inventory->Buildings.TryGetValue(mTowerId, building)) return nullptr;
  // The id may lead to a building of another kind, in which case the cast gives null, as for a
  // building not found.
  return dynamic_cast<const ArvMeta::Inventory::TowerMissionsBuildingClientItem*>(building);
}

// Slots come from the mode: a fixed number for story, the building's own for tower and arena,
// capped at the number of views. A missing building or no mode gives 0 and thus an empty squad.
size_t TowerMissionStartWindow::SlotCount() const {
  if (_windowMode == WindowMode::Story) return STORY_SLOTS;
  if (_windowMode == WindowMode::Tower) {
    const auto* tower = Tower();
    return tower != nullptr ? std::min(tower->slots.size(), static_cast<size_t>(TOWER_SLOTS)) : 0;
  }
  if (_windowMode == WindowMode::AsyncPvp) {
    ArvMeta::PlayerInventory* inventory = BaseInventory();
    const auto* arena = inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
    return arena != nullptr ? std::min(arena->slots.size(), static_cast<size_t>(TOWER_SLOTS)) : 0;
  }
  return 0;
}

// Puts the saved squad back into empty slots. What was saved is the hero's description id per
// slot, so the inventory is searched for a hero of that description; 0 stands for a slot left
// empty.
void TowerMissionStartWindow::RestoreByDescription(const char* const* keys, size_t count) {
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  Platform::Prefs::IPreferences& prefs = Platform::Prefs::Preferences();
  for (size_t i = 0; i < _slots.size() && i < count && inventory != nullptr; ++i) {
    const auto descId = static_cast<int16_t>(prefs.GetInt(keys[i], 0));
    if (descId <= 0) continue;
    for (const auto& entry : inventory->Heroes) {
      const HeroItem* hero = entry.second;
      if (hero == nullptr || hero->HeroDescId != descId) continue;
      // A hero is placed once at most and only where the slot accepts it now. If the same id was
      // saved for slots 0 and 1, slot 1 stays empty.
      if (std::find(_slots.begin(), _slots.end(), hero->ItemId) == _slots.end() && SlotRequirementsPass(i, hero)) {
        _slots[i] = hero->ItemId;
      }
      // The search ends at the first hero with the description, placed or not.
      break;
    }
  }
}

// Null for an invalid id and for a hero no longer owned, so most of the window treats a slot whose
// hero has gone like an empty one.
const HeroItem* TowerMissionStartWindow::Hero(ItemID id) const {
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  HeroItem* hero = nullptr;
  if (inventory == nullptr || !id.IsValid() || !inventory->Heroes.TryGetValue(id, hero)) return nullptr;
  return hero;
}

const RecordList<Requirement>* TowerMissionStartWindow::SlotRequirements(size_t slot) const {
  // The story building's slot descriptions hold the requirements; the
  // three story slots take them by index, as many as both have.
  if (_windowMode != WindowMode::Story || slot >= storyMissionHeroesSlots.size()) return nullptr;
  const ArvMeta::Inventory::StoryMissionsBuildingItem* building = StoryBuilding();
  const auto* design = building != nullptr ? building->storyMissionsBuildingItemDescription : nullptr;
  if (design == nullptr || slot >= design->HeroSlots().size() || design->HeroSlots()[slot] == nullptr) return nullptr;
  return &design->HeroSlots()[slot]->Requirements;
}

// hero may be null, which asks whether an empty slot is open at all; Redraw uses it that way to
// mark the next slot.
bool TowerMissionStartWindow::SlotRequirementsPass(size_t slot, const HeroItem* hero) const {
  const RecordList<Requirement>* requirements = SlotRequirements(slot);
  return requirements == nullptr || ArvMeta::RequirementsExtensions::Check(requirements, hero, false);
}

// More than a test: if the rivals have changed since the window was taken, it also raises the
// alert whose button closes the window.
bool TowerMissionStartWindow::CanShowAsyncPvp() {
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  const auto* arena = inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
  // Despite its name, now is not the clock but the arena's present time for the next change of
  // rivals. A value unlike the remembered one means the list has been renewed and the chosen rival
  // may be out of date.
  const int64_t now = arena != nullptr && arena->NextEnemiesGenerateTime ? *arena->NextEnemiesGenerateTime : 0;
  if (now == _nextAsyncPvpRerollTime) return true;
  Client::Hooks::DialogRequest dialog;
  dialog.WindowId = Client::Hooks::WindowIds::AlertWindow;
  dialog.Title = HelperExtension::Localize("window/async_pvp_reroll_alert_title");
  dialog.Text = HelperExtension::Localize("window/async_pvp_reroll_alert_text");
  dialog.ConfirmCaption = HelperExtension::Localize("button/ok");
  dialog.OnConfirm = [] {
    // Closes by window name and captures nothing, so the alert does not depend on this object.
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::TowerMissionStart, false);
  };
  Client::Hooks::MetaScreens().ShowDialog(dialog);
  return false;
}

void TowerMissionStartWindow::ShowEnemy() {
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  const auto* arena = inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
  const auto* enemy =
      arena != nullptr ? ArvMeta::AsyncPvpArenaBuildingExtensions::TryGetEnemyById(*arena, _asyncPvpEnemyPlayerId)
                       : nullptr;
  // A rival that is not found is logged and then drawn with a power of 0 and no heroes.
  if (arena == nullptr || enemy == nullptr) {
    Shared::Log::e("TowerMissionStartWindow: enemy {0} is not listed by the arena", _asyncPvpEnemyPlayerId);
  }
  const auto* d = arena != nullptr ? arena->itemDescription : nullptr;
  HelperExtension::SetText(headerLabel, d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) + " " +
                                                           std::to_string(arena->Grade())
                                                     : std::string());
  HelperExtension::SetText(enemyPowerTextLabel, _pvpPowerText);
  HelperExtension::SetText(enemyPowerValueLabel, WholeText(enemy != nullptr ? enemy->TotalPower : 0.0f));
  const size_t shown = enemy != nullptr ? std::min(enemy->SelectedEnemyHeroes.size(), enemyHeroesImages.size()) : 0;
  for (size_t i = 0; i < enemyHeroesImages.size(); ++i) {
    UIElement& image = *enemyHeroesImages[i];
    const auto* hero = i < shown ? enemy->SelectedEnemyHeroes[i].get() : nullptr;
    HelperExtension::SetVisible(image, hero != nullptr);
    if (hero == nullptr) {
      // Stops a picture still loading for an earlier rival from being put on a hidden place.
      WindowResourceHelperExtensions::CancelLoading(image);
      continue;
    }
    const auto* look = hero->SkinId ? ArvMeta::ItemsExtensions::TryGetDescription(*hero->SkinId) : nullptr;
    // The skin's picture comes first; without a skin, or with one that has no description, the
    // hero's own is used.
    if (look == nullptr) look = ArvMeta::ItemsExtensions::TryGetDescription(hero->HeroDescId);
    if (look != nullptr) WindowResourceHelperExtensions::LoadSprite(image, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*look));
    image.color = UIColors::white;
  }
}

void TowerMissionStartWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(closeButton->captionLabel, HelperExtension::Localize("button/back"));
  ArvMeta::PlayerInventory* inventory = BaseInventory();
  // Story and arena share this row. The tower row is turned on further down, and only if there is
  // a price to show.
  HelperExtension::SetVisible(*asyncPvpGroup, _windowMode == WindowMode::Story || _windowMode == WindowMode::AsyncPvp);
  HelperExtension::SetVisible(*towerGroup, false);
  if (_windowMode == WindowMode::Story) {
    const auto* map = BaseMap();
    const auto* mission = map != nullptr ? map->GetMission(_missionUid) : nullptr;
    if (mission == nullptr) Shared::Log::e("TowerMissionStartWindow: mission '{0}' is not in the mission map", _missionUid);
    HelperExtension::SetText(headerLabel, mission != nullptr ? HelperExtension::Localize(mission->DisplayName) : "");
    HelperExtension::SetText(enemyPowerTextLabel, _storyPowerText);
    HelperExtension::SetText(enemyPowerValueLabel, WholeText(GetRequiredPower()));
  }
  if (_windowMode == WindowMode::AsyncPvp) {
    // If the rivals have changed, the alert is up and nothing more is set up: no subscription and
    // no squad. OnHide therefore tests mSubscribed before it removes the handler.
    if (!CanShowAsyncPvp()) return;
    ShowEnemy();
  }
  if (_windowMode == WindowMode::Tower) {
    const auto* tower = Tower();
    if (tower == nullptr) Shared::Log::e("TowerMissionStartWindow: tower {0} is not in the inventory", mTowerId.mId);
    const auto* d = tower != nullptr ? tower->itemDescription : nullptr;
    HelperExtension::SetText(headerLabel, d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) + " " +
                                                             std::to_string(tower->Grade())
                                                       : std::string());
    const auto* price = tower != nullptr && tower->currentMission != nullptr ? tower->currentMission->Price() : nullptr;
    // Cleared first so that the info button cannot open the item of an earlier price when this
    // mission has none.
    _towerResourceItemDescription = nullptr;
    // Just the first item of the price is shown.
    if (price != nullptr && !price->Items().empty() && price->Items()[0] != nullptr) {
      HelperExtension::SetVisible(*towerGroup, true);
      const auto& item = *price->Items()[0];
      _towerResourceItemDescription = ArvMeta::ItemsExtensions::TryGetDescription(item.ItemDescId);
      if (_towerResourceItemDescription != nullptr) {
        WindowResourceHelperExtensions::LoadSprite(
            *towerResourceIconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*_towerResourceItemDescription));
      }
      HelperExtension::SetPrice(towerResourceValueLabel, item.Count, false, false);
    }
  }
  // The flag keeps this to one handler even if OnShow runs again before OnHide.
  if (inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>& items) {
      bool heroes = false;
      bool arena = false;
      for (const auto& item : items) {
        heroes = heroes || item.itemDescriptionType == Shared::CommonData::Yal::ItemType::HeroId;
        arena = arena || item.itemDescriptionType == Shared::CommonData::Yal::ItemType::AsyncPvpArenaBuildingId;
      }
      // Hero changes redraw the squad, since powers, badges or ownership may differ. Arena changes
      // matter only to an arena fight, where the rivals may have been renewed.
      if (heroes) Redraw();
      if (arena && _windowMode == WindowMode::AsyncPvp) CanShowAsyncPvp();
    });
    mSubscribed = true;
  }
  // The remembered squad.
  _slots.assign(SlotCount(), ItemID::Invalid);
  if (_windowMode == WindowMode::Story) RestoreByDescription(_saveStoryConstants, STORY_SLOTS);
  if (_windowMode == WindowMode::Tower) RestoreByDescription(_saveTowerConstants, TOWER_SLOTS);
  // The arena keeps its own chosen heroes in the inventory, so this mode reads them there and not
  // from the preferences.
  if (_windowMode == WindowMode::AsyncPvp && inventory != nullptr && inventory->AsyncPvpBuildingItem != nullptr) {
    const auto& selected = inventory->AsyncPvpBuildingItem->SelectedHeroes;
    for (size_t i = 0; i < selected.size() && i < _slots.size(); ++i) {
      if (selected[i].IsValid() && Hero(selected[i]) != nullptr) _slots[i] = selected[i];
    }
  }
  // The squad as it stood when the window was last hidden wins over the saved one, empty slots
  // included. If B was taken out of A, B, C before hiding, the slot stays empty although B was
  // saved. It is used once and then cleared.
  if (!_heroesCacheList.empty()) {
    for (size_t i = 0; i < _slots.size() && i < _heroesCacheList.size(); ++i) {
      // A hero who has left the inventory meanwhile leaves the slot empty.
      _slots[i] = Hero(_heroesCacheList[i]) != nullptr ? _heroesCacheList[i] : ItemID::Invalid;
    }
    _heroesCacheList.clear();
  }
  Redraw();
}

void TowerMissionStartWindow::OnHide() {
  ArvBaseWindow::OnHide();
  if (mSubscribed) {
    // If the inventory itself is gone there is nothing to remove the handler from, and clearing
    // the flag is enough.
    if (ArvMeta::PlayerInventory* inventory = BaseInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  // Kept for a return to the window, for example from a hero screen opened by the gear button.
  // OnRelease discards it, so a new opening starts from the saved squad.
  _heroesCacheList = _slots;
}

void TowerMissionStartWindow::OnRelease() {
  _heroesCacheList.clear();
  _nextAsyncPvpRerollTime = 0;
  _asyncPvpEnemyPlayerId = 0;
  _missionUid.clear();
  mTowerId = ItemID::Invalid;
  // Without a mode SlotCount gives 0 and OnStartClick does nothing until an InitWith method is
  // called.
  _windowMode = WindowMode::None;
  _towerResourceItemDescription = nullptr;
  _slots.clear();
  // Loads still under way are cancelled, so that a late picture does not turn up in the next use
  // of the window.
  WindowResourceHelperExtensions::CancelLoading(*towerResourceIconImage);
  for (UIElement* image : enemyHeroesImages) {
    WindowResourceHelperExtensions::CancelLoading(*image);
    HelperExtension::SetVisible(*image, false);
  }
  for (auto& slot : storyMissionHeroesSlots) slot->HeroId.reset();
  for (auto& view : slotViews) view->Release();
  ArvBaseWindow::OnRelease();
}

// A hero in the squad is taken out. Any other goes into the first free slot whose conditions that
// hero meets: with slot 0 taken and slot 1 refusing, slot 2 is filled. If no slot fits, the squad
// stays as it is.
void TowerMissionStartWindow::ToggleHero(ItemID heroId) {
  if (Hero(heroId) == nullptr) return;
  auto held = std::find(_slots.begin(), _slots.end(), heroId);
  if (held != _slots.end()) {
    *held = ItemID::Invalid;
  } else {
    for (size_t i = 0; i < _slots.size(); ++i) {
      if (!_slots[i].IsValid() && SlotRequirementsPass(i, Hero(heroId))) {
        _slots[i] = heroId;
        break;
      }
    }
  }
  Redraw();
}

// Called by a slot's remove button. Other slots keep their places; the squad does not close up.
void TowerMissionStartWindow::FreeHero(ItemID heroId) {
  for (auto& slot : _slots) {
    if (slot == heroId) slot = ItemID::Invalid;
  }
  Redraw();
}

// The power to compare the squad with: the rival's total in the arena, the mission's figure in a
// story. Missing data gives 0, so no squad counts as too weak then. The tower has no such figure
// and gets -1; neither caller asks in that mode.
float TowerMissionStartWindow::GetRequiredPower() const {
  if (_windowMode == WindowMode::AsyncPvp) {
    ArvMeta::PlayerInventory* inventory = BaseInventory();
    const auto* arena = inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
    const auto* enemy =
        arena != nullptr ? ArvMeta::AsyncPvpArenaBuildingExtensions::TryGetEnemyById(*arena, _asyncPvpEnemyPlayerId)
                         : nullptr;
    return enemy != nullptr ? enemy->TotalPower : 0.0f;
  }
  if (_windowMode != WindowMode::Story) return -1.0f;
  const ArvMeta::Inventory::StoryMissionsBuildingItem* building = StoryBuilding();
  const auto* design = building != nullptr ? building->storyMissionsBuildingItemDescription : nullptr;
  const auto* mission =
      design != nullptr ? StoryMissionsBuildingExtensions::GetStoryMissionDescription(*design, _missionUid) : nullptr;
  return mission != nullptr ? static_cast<float>(mission->RequiredPower()) : 0.0f;
}

float TowerMissionStartWindow::GetHeroesPower() const {
  float total = 0.0f;
  // Empty slots and heroes no longer owned add nothing.
  for (ItemID id : _slots) {
    if (const HeroItem* hero = Hero(id)) total += ArvMeta::HeroItemsExtensions::GetCachedPower(*hero);
  }
  return total;
}

void TowerMissionStartWindow::Redraw() {
  // The first empty slot is the one a tap fills.
  size_t firstEmpty = _slots.size();
  // If no slot is free the index stays at _slots.size(), which no drawn view has, so none is
  // marked.
  for (size_t i = 0; i < _slots.size(); ++i) {
    if (Hero(_slots[i]) == nullptr) {
      firstEmpty = i;
      break;
    }
  }
  for (size_t i = 0; i < slotViews.size(); ++i) {
    TowerSlotScrollItem& view = *slotViews[i];
    // There are as many views as a tower can have slots; those beyond the current squad's size are
    // hidden.
    HelperExtension::SetVisible(*view.root, i < _slots.size());
    if (i >= _slots.size()) continue;
    if (const HeroItem* hero = Hero(_slots[i])) {
      view.Init(this, *hero);
    } else {
      // The mark shows where the next hero goes. It is left off if the slot's conditions fail
      // without a hero, as the view then shows the unmet requirement.
      view.Init(SlotRequirements(i), i == firstEmpty && SlotRequirementsPass(i, nullptr));
    }
    // Only arena slots have named lines. The label is cleared otherwise, because the same view may
    // have shown a name in an earlier arena fight.
    if (_windowMode == WindowMode::AsyncPvp && i < STORY_SLOTS) {
      HelperExtension::SetText(view.lineNameLabel, lineLocalizedText[i]);
    } else {
      HelperExtension::Clear(view.lineNameLabel);
    }
  }
  // The owned heroes as the cells to pick from, the squad's marked.
  heroesRow->Refresh(nullptr, [this](const HeroItem& hero) {
    return std::find(_slots.begin(), _slots.end(), hero.ItemId) != _slots.end();
  });
  // Start reads as ready only with a hero in the squad (a tap without one
  // still says why).
  const bool anyHero = std::any_of(_slots.begin(), _slots.end(), [this](ItemID id) { return Hero(id) != nullptr; });
  startButton->element().color = anyHero ? UIColors::buttonGreen : UIColors::gray;
  // Comes after the slots, so the sum and its colour belong to the squad just drawn.
  RefreshPower();
}

void TowerMissionStartWindow::RefreshPower() {
  // The tower shows its price in place of the powers.
  if (_windowMode != WindowMode::Story && _windowMode != WindowMode::AsyncPvp) return;
  const float player = GetHeroesPower();
  const float required = GetRequiredPower();
  HelperExtension::SetText(playerPowerValueLabel, WholeText(player));
  // The floats are compared, not the whole numbers shown: 1200 against 1000 gets the better
  // colour, 900 the worse one, and equality has its own.
  playerPowerValueLabel->textColor = player > required ? betterPowerColor
                                 : player < required ? worsePowerColor
                                                     : equalPowerColor;
}

void TowerMissionStartWindow::StartStory(const std::vector<const HeroItem*>& heroes) {
  ArvMeta::Inventory::StoryMissionsBuildingItem* building = StoryBuilding();
  if (building == nullptr) {
    Shared::Log::e("TowerMissionStartWindow: no story record to start '{0}'", _missionUid);
    return;
  }
  StoryMissionsBuildingExtensions::TryStart(*building, _missionUid, heroes);
}

void TowerMissionStartWindow::OnStartClick() {
  std::vector<const HeroItem*> heroes;
  Platform::Prefs::IPreferences& prefs = Platform::Prefs::Preferences();
  // Empty slots are kept as null entries, so the position in the list is still the slot number.
  // The saving below depends on that.
  for (ItemID id : _slots) heroes.push_back(Hero(id));
  if (_windowMode == WindowMode::Tower) {
    const auto* tower = Tower();
    if (tower == nullptr) return;
    // Only a start that went out is remembered.
    if (!ArvMeta::TowerMissionsBuildingExtensions::TryStart(*tower, heroes)) return;
    // Saves a description id per slot, or 0 for an empty one, which is the form
    // RestoreByDescription reads.
    for (size_t i = 0; i < heroes.size() && i < TOWER_SLOTS; ++i) {
      prefs.SetInt(_saveTowerConstants[i], heroes[i] != nullptr ? heroes[i]->HeroDescId : 0);
    }
    return;
  }
  if (_windowMode == WindowMode::AsyncPvp) {
    // The arena wants each place filled: the list must have exactly the expected length and hold
    // no null. Otherwise the player gets a message and nothing is started.
    const bool full = heroes.size() == STORY_SLOTS &&
                      std::none_of(heroes.begin(), heroes.end(), [](const HeroItem* h) { return h == nullptr; });
    if (!full) {
      InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/pvp_need_select_three_heroes"));
      return;
    }
    ArvMeta::PlayerInventory* inventory = BaseInventory();
    const auto* arena = inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
    if (arena == nullptr) return;
    ArvMeta::AsyncPvpArenaBuildingExtensions::HideIndicator(*arena);
    ArvMeta::AsyncPvpArenaBuildingExtensions::TryStart(*arena, &heroes, _asyncPvpEnemyPlayerId);
    return;
  }
  if (_windowMode != WindowMode::Story) return;
  // The squad is remembered whatever happens next.
  for (size_t i = 0; i < heroes.size() && i < STORY_SLOTS; ++i) {
    prefs.SetInt(_saveStoryConstants[i], heroes[i] != nullptr ? heroes[i]->HeroDescId : 0);
  }
  // Also true for an empty list. Since the squad has been saved by now, clearing it and tapping
  // start is remembered as an empty squad.
  if (std::all_of(heroes.begin(), heroes.end(), [](const HeroItem* h) { return h == nullptr; })) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/hero_not_selected"));
    return;
  }
  // Equal power is enough: 1000 against 1000 starts at once, while 900 leads to the window on
  // becoming stronger, which is given the start as its continuation. If there is no manager or
  // that window does not open, the mission starts anyway.
  if (GetHeroesPower() < GetRequiredPower()) {
    ArvWindowManager* m = ArvWindowManager::Instance();
    if (m != nullptr) {
      m->CloseAll(false);
      if (auto* stronger = m->Open<WhereToBecomeStrongerWindow>(WindowList::WhereToBecomeStronger)) {
        const std::string missionUid = _missionUid;
        stronger->Init([missionUid, heroes] {
          ArvMeta::PlayerInventory* inventory = BaseInventory();
          auto* building = inventory != nullptr ? inventory->StoryMissions : nullptr;
          if (building != nullptr) StoryMissionsBuildingExtensions::TryStart(*building, missionUid, heroes);
        });
        return;
      }
    }
  }
  StartStory(heroes);
}

// ---- BaseScreens

namespace {

// Lets the battle code ask about reviving a tower through an interface while the answers come from
// the inventory side. It holds no state and passes both calls on.
class TowerReviveRules final : public Client::Battle::View::ITowerReviveRules {
 public:
  bool CanRevive(const Client::Battle::View::TowerBuilding& building) override {
    return ArvMeta::TowerMissionsBuildingExtensions::CanRevive(building);
  }
  void TryRevive(Client::Battle::View::TowerBuilding& building, std::function<void()> onSuccess,
                 std::function<void()> onError) override {
    ArvMeta::TowerMissionsBuildingExtensions::TryRevive(building, std::move(onSuccess), std::move(onError));
  }
};

// A function-local static, created on first use and alive until the program ends, so the pointer
// handed to the battle code stays good.
TowerReviveRules& TheTowerReviveRules() {
  static TowerReviveRules rules;
  return rules;
}

}  // namespace

// Hooks the tower's meta rules into the battle and the state after it. Uninstall must be called to
// take both out again.
void BaseScreens::Install() {
  Client::Battle::View::TowerMissionsBuildingExtensions::SetRules(&TheTowerReviveRules());
  // A won floor of a run goes on with the same heroes.
  Client::CoreLoop::AfterBattleState::SetTowerContinue([](const Client::Battle::PlayerFinishBattleInfo& info) {
    ArvMeta::PlayerInventory* inventory = BaseInventory();
    const auto* tower = inventory != nullptr ? inventory->TowerBuildingItem : nullptr;
    // The result tells the caller whether the run was continued; without a tower building it is
    // false.
    return tower != nullptr && ArvMeta::TowerMissionsBuildingExtensions::TryContinue(*tower, info);
  });
}

void BaseScreens::Uninstall() {
  // Null takes back both hooks set by Install.
  Client::Battle::View::TowerMissionsBuildingExtensions::SetRules(nullptr);
  Client::CoreLoop::AfterBattleState::SetTowerContinue(nullptr);
}

// Registers a factory per template name, so a window is built when its template is asked for and
// not here. It has to run before these windows are first requested; the craft, hero task and tower
// screens add their own.
void BaseScreens::RegisterTemplates() {
  WindowTemplates::Register("CampaignMissionWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new CampaignMissionWindow()); });
  WindowTemplates::Register("TowerMissionStartWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new TowerMissionStartWindow()); });
  WindowTemplates::Register("GlobalMapWindow", [] { return std::unique_ptr<ArvBaseWindow>(new GlobalMapWindow()); });
  WindowTemplates::Register("MiningWindow", [] { return std::unique_ptr<ArvBaseWindow>(new MiningWindow()); });
  WindowTemplates::Register("BuildingUpgradeWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new BuildingUpgradeWindow()); });
  WindowTemplates::Register("PlayerBaseWindow", [] { return std::unique_ptr<ArvBaseWindow>(new PlayerBaseWindow()); });
  CraftScreens::RegisterTemplates();
  HeroTaskScreens::RegisterTemplates();
  TowerScreens::RegisterTemplates();
}

}  // namespace Client::UI
