#pragma once

// The heroes screen (window 12) and the pre-battle frame: a list of every
// hero of the game, owned ones first, with the selected hero's level,
// stars, power, health and damage and its level-up button; opened for a
// battle it shows the mode's mission, the recommended power against the
// hero's and starts the mode's mission with the chosen hero. What each
// mode shows and starts comes from the table of precombat modes, which the
// screens of those modes fill. The hero last used is remembered per mode
// ("LastSelectedHeroesItemsIds").

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/app/inventory/HeroItemsComparer.h"
#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/LastSelectedHeroesItemsIds.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/heroes/CharacterPanelWidget.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "client/ui/rewards/RewardElement.h"
#include "core/Event.h"
#include "meta/database/Requirements.h"
#include "meta/items/HeroDescriptions.h"

namespace Client::UI {

// One mode of the pre-battle frame.
struct PrecombatMode {
  // The panel's mode caption, mission name and rewards.
  struct MissionInfo {
    std::string battleMode;
    std::string missionName;
  };
  std::function<MissionInfo()> missionInfo;
  std::function<float()> recommendedPower;
  // Starts the mission with the hero (which is owned).
  std::function<void(const ArvMeta::Inventory::HeroItem&)> start;
  // Where the hero is remembered.
  std::function<ArvMeta::Inventory::ItemID(const ArvMeta::LastSelectedHeroesItemsIds&)> remembered;
  std::function<void(ArvMeta::LastSelectedHeroesItemsIds&, ArvMeta::Inventory::ItemID)> remember;
  // What the mission asks of the hero (none: nothing), tested with its
  // alert before the start.
  std::function<const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement>*()> missionRequirements;
};

class PrecombatModes {
 public:
  // Registers (or replaces) the mode under its name ("story", "daily", ...).
  static void Register(const std::string& name, PrecombatMode mode);
  static void Unregister(const std::string& name);
  static const PrecombatMode* Find(const std::string& name);
};

class CharacterSelectWindow;
class CharacterSkinsWidget;
class LayoutBinder;
class PreviewUnitBehaviour;
class CharacterSelectRpgWidget;

// One hero cell: of the heroes screen's list (description mode: every
// hero of the game, the curtain over one not owned, an empty last entry)
// or of a slot picker's (an owned hero with its busy marks).
class CharacterSelectItem final : public ArvAbstractScrollItem {
 public:
  static constexpr const char* emptySpritePath = "Assets/_CONTENT/Graphic/UI/Heroes/gui_character_image_0.png";
  // `window` is null for a slot picker's cell.
  CharacterSelectItem(UIElement& parent, const std::string& name, CharacterSelectWindow* window);
  UIElement* heroImage = nullptr;
  UIElement* levelLabel = nullptr;
  UIElement* selectedMark = nullptr;
  UIElement* curtain = nullptr;
  std::vector<UIElement*> stars;
  // Busy on a task, an upgrade, in the mine, at the craft.
  UIElement* taskMarker = nullptr;
  UIElement* upgradeMarker = nullptr;
  UIElement* miningMarker = nullptr;
  UIElement* craftingMarker = nullptr;
  const Shared::CommonData::Yal::HeroItemDescription* description = nullptr;
  // Slot picker mode: the picker and its owned hero.
  HeroesSelectionWindow* listener = nullptr;
  const ArvMeta::Inventory::HeroItem* heroItem = nullptr;
  bool isSelected = false;

  void Init(const Shared::CommonData::Yal::HeroItemDescription* heroDescription,
            const ArvMeta::Inventory::HeroItem* hero, bool selected);
  void Init(const ArvMeta::Inventory::HeroItem& playerItem, HeroesSelectionWindow* pickerListener, bool selected,
            bool showIsBusy);
  void InitEmpty(HeroesSelectionWindow* pickerListener);
  // The owned hero's id (invalid without one); the description's id, else
  // the owned hero's, else 0.
  ArvMeta::Inventory::ItemID ItemId() const;
  int16_t DescId() const;
  void OnItemClick(PointerEventData& e) override;
  void OnRelease() override;

 private:
  void ShowBusy(const ArvMeta::Inventory::HeroItem* hero);
  CharacterSelectWindow* _descListner;
};

class CharacterSelectWindow final : public ArvBaseWindow,
                                    public IArvScrollDataSource<CharacterSelectItem>,
                                    public IUIUpdate {
 public:
  CharacterSelectWindow();
  ~CharacterSelectWindow() override;

  // The labels of the panel.
  UIElement* nameLabel = nullptr;
  UIElement* levelLabel = nullptr;
  UIElement* powerLabel = nullptr;
  UIElement* healthLabel = nullptr;
  UIElement* damageLabel = nullptr;
  UIElement* modeLabel = nullptr;
  UIElement* missionLabel = nullptr;
  UIElement* recommendedPowerLabel = nullptr;
  std::vector<UIElement*> starsImages;
  ArvButton* levelUpButton = nullptr;
  ArvButton* gradeUpButton = nullptr;
  ArvButton* resetLevelButton = nullptr;
  // The time left until levels may be reset again, in place of the reset
  // button's caption.
  UIElement* resetLevelTimerLabel = nullptr;
  std::unique_ptr<TimerLabel> resetLevelTimer;
  ArvButton* battleButton = nullptr;
  ArvButton* closeButton = nullptr;
  // Before a battle: between the battle view and the hero view.
  ArvButton* switchPrecombatButton = nullptr;
  UIElement* shardsGroup = nullptr;
  UIElement* equipmentGroup = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  // One slot per equipment type the hero wears, in the slots' order: the
  // worn piece opens its item popup, an empty slot the selection popup.
  std::vector<std::unique_ptr<HeroEquipmentSlot>> equipmentSlots;
  void OnEquipmentSlotClick(int16_t equipmentTypeId);
  // Shown for an owned hero in the hero view.
  ArvButton* autoEquipButton = nullptr;
  void OnAutoEquipClick();
  // The panel's controls by name (they are the ones above).
  CharacterPanelWidget characterPanelWidget;

  void InitWithHero(ArvMeta::Inventory::ItemID heroItemId);
  // The pre-battle frame of a registered mode; an unknown mode opens the
  // heroes screen.
  void InitWithMode(const std::string& mode);
  // The story mode on that mission: its name, its required power as the
  // recommended one, and the start of the story mission with the hero.
  void InitWithMissionId(const std::string& missionUid);
  static constexpr const char* StoryMode = "story";

  const ArvMeta::Inventory::HeroItem* SelectedHeroItem() const;
  const Shared::CommonData::Yal::HeroItemDescription* SelectedHeroItemDescription() const;
  const ArvMeta::LastSelectedHeroesItemsIds& Remembered() const { return _lastSelectedHeroItemId; }
  const std::vector<const Shared::CommonData::Yal::HeroItemDescription*>& HeroDescriptions() const {
    return _heroDescriptions;
  }
  void OnSelect(const Shared::CommonData::Yal::HeroItemDescription* heroDescription);

  // --- the panel's tabs and the skins tab ---
  static constexpr int32_t TAB_EQUIPMENT = 0;
  static constexpr int32_t TAB_HERO = 1;
  static constexpr int32_t TAB_SKINS = 2;
  ArvButton* heroTabButton = nullptr;
  ArvButton* skinsTabButton = nullptr;
  UIElement* skinsTabMarker = nullptr;
  CharacterSkinsWidget* skinsWidget = nullptr;
  // Where the selected hero's figure stands.
  UIElement* previewHolder = nullptr;
  PreviewUnitBehaviour* previewFigure = nullptr;
  UIElement* shardsBar = nullptr;
  UIElement* shardsLabel = nullptr;
  ArvButton* shardsButton = nullptr;
  // The parameter rows (health, damage) with their next-grade values.
  std::vector<CharacterSelectRpgWidget*> rpgWidgets;
  int32_t SelectedTab() const { return _selectedTab; }
  // Tab 1 (hero upgrade) or 2 (skins); other indices change nothing.
  void SelectTab(int32_t index);
  // The skins tab chose a skin (none: the hero's own look): the preview
  // shows it and the list is redrawn.
  void SetSkin(const Shared::CommonData::Yal::HeroSkinItemDescription* skinItemDescription);
  // The skin the preview shows: on the heroes screen the one chosen in the
  // skins tab, before a battle the hero's current one.
  const Shared::CommonData::Yal::HeroSkinItemDescription* ShownSkin() const;
  // Before a battle: shows the hero's upgrade view (the become-stronger
  // window sends the player here to grow the hero).
  void TryToSwitchPrecombat();
  // The battle view (mode, mission, recommended power, start) or the hero
  // view (tabs, level, grade, reset, equipment, skins).
  bool IsBattle() const { return _isBattle; }
  void OnSwitchPrecombatClick();
  // Back: before a battle the hero view goes back to the battle view; else
  // the window closes.
  void OnCustomCloseClick();
  void ForceSelectCharacter(int16_t heroDescId, bool userInteraction, int32_t scrollToHeroItem);
  // Moves the hero to the head of the list (a tutorial points at it).
  void PushToTop(int16_t heroDescId);
  const std::vector<CharacterSelectItem*>& SpawnedItems() const { return mProvider.Data(); }
  // The battle starts at the recommended power, else the become-stronger
  // window asks first.
  void CheckPowerAndStartBattle();

  int32_t GetCount() override { return static_cast<int32_t>(_heroDescriptions.size()); }
  CharacterSelectItem* Retain() override { return mPool.Retain(); }
  void Release(CharacterSelectItem* item) override { mPool.Release(item); }
  void Refresh(CharacterSelectItem& item, int32_t index) override;

  void Awake() override;
  void OnRelease() override;
  void OnShow() override;
  void OnHide() override;
  // Ticks the reset countdown while it shows.
  void UIUpdate() override;
  bool ResetTimerRunning() const { return mTimerRunning; }

 private:
  void StopResetTimer();
  void SetBattleView(bool isBattle);
  void ApplyView();
  void RefreshResetButton(const ArvMeta::Inventory::HeroItem* hero);
  void ProcessCharacterSelection();
  void OnBattleButtonClick();
  void OnLevelUpClick();
  void OnGradeUpClick();
  void OnResetLevelClick();
 public:
  // The hero experience a reset gives back: the experience in the prices
  // of the level entries 0 up to and including the hero's level.
  static int32_t ExperienceToReturn(const ArvMeta::Inventory::HeroItem& hero);

 private:
  void SortList();
  void BuildSkinsTab(LayoutBinder& layout);
  float mShardsBarWidth = 0.0f;
  Color mTabBorder = Color::Rgb(74, 111, 165);
  void RefreshSkinsTab(const Shared::CommonData::Yal::HeroItemDescription* heroDescription,
                       const ArvMeta::Inventory::HeroItem* hero);
  void OnSkinsTabDisabledClick();
  void RefreshShards(const Shared::CommonData::Yal::HeroItemDescription& heroDescription,
                     const ArvMeta::Inventory::HeroItem* hero);
  void OnShardsClick();
  void RefreshRpgRows(const Shared::CommonData::Yal::HeroItemDescription& heroDescription,
                      const ArvMeta::Inventory::HeroItem* hero);
  void RefreshPreview();
  void RefreshEquipmentSlots(const ArvMeta::Inventory::HeroItem* hero);
  float RecommendedPower() const;
  const PrecombatMode* Mode() const;

  std::vector<const Shared::CommonData::Yal::HeroItemDescription*> _heroDescriptions;
  std::vector<ArvMeta::HeroItemDescriptionComparer::Key> mKeys;
  MicroPool<CharacterSelectItem> mPool;
  ArvScrollDataProvider<CharacterSelectItem> mProvider;
  int32_t mMade = 0;
  bool _isPrecombat = false;
  std::string mPrecombatMode;
  ArvMeta::LastSelectedHeroesItemsIds _lastSelectedHeroItemId;
  ArvMeta::Inventory::ItemID _startSelectedHeroItemId = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID mSelectedHeroItemId = ArvMeta::Inventory::ItemID::Invalid;
  int16_t _selectedDescId = -1;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
  int64_t mReportedPastTables = -1;
  int32_t _selectedTab = TAB_HERO;
  const Shared::CommonData::Yal::HeroSkinItemDescription* mChosenSkin = nullptr;
  bool mSkinsFromSelection = false;
  // Unix seconds until which levels may not be reset; -1 without.
  int64_t _resetLevelTimerValue = -1;
  bool mTimerRunning = false;
  bool _isBattle = false;
  bool mKeepHeroView = false;
  // The hero and skins tabs as one group (the panel's tabsButtonsGroup).
  std::unique_ptr<ArvButtonsGroup> mTabsGroup;
};

// The hero screens in the catalogue.
struct HeroScreens {
  // Every hero window's template (before the built-in catalogue loads).
  static void RegisterTemplates();
  // The announcements and the power-change window over the installed
  // window interfaces.
  static void Install();
  static void Uninstall();
};

}  // namespace Client::UI
