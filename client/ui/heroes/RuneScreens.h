#pragma once

// The rune screens: the cell of every rune grid and the standard rune
// order; the rune card (window 133) that every rune screen fills and asks
// for the buttons it wants; the runes window (134) with its four tabs
// (insert into equipment, level up by feeding, merge, all runes) behind one
// small contract; and the merge result window (135). Every action keeps
// item ids and looks the items up again: an update replaces them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/heroes/ItemInfoWidget.h"
#include "client/ui/rewards/RewardElement.h"
#include "core/Event.h"

namespace Shared::CommonData::Yal {
class RpgParamDescription;
}

namespace Client::UI {

class IRunesWindowScrollItemListener {
 public:
  virtual ~IRunesWindowScrollItemListener() = default;
  virtual void OnSelectEquipment(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem) = 0;
  virtual void OnSelectRune(const ArvMeta::Inventory::RuneClientItem& runeItem) = 0;
};

// The rune grid cell: a hero, an equipment piece or a rune (at most one),
// or empty, with its marks.
class RunesWindowScrollItem final : public ArvAbstractScrollItem {
 public:
  static constexpr Vec2 SIZE{160.0f, 160.0f};
  RunesWindowScrollItem(UIElement& parent, const std::string& name);

  UIElement* emptyBack = nullptr;
  UIElement* dividerLabel = nullptr;
  UIElement* contentGroup = nullptr;
  std::unique_ptr<ItemWithLevelWidget> itemWidget;
  UIElement* heroIconImage = nullptr;
  UIElement* disabledMark = nullptr;
  UIElement* selectedForInsertionMark = nullptr;
  UIElement* insertedMark = nullptr;
  UIElement* selectedForLevelUpMark = nullptr;
  UIElement* selectedAsFeedMark = nullptr;
  UIElement* selectedForGradeUpMark = nullptr;
  UIElement* newMark = nullptr;
  UIElement* newLabel = nullptr;
  UIElement* maxMark = nullptr;
  UIElement* maxLabel = nullptr;

  void Init(IRunesWindowScrollItemListener* listener, const ArvMeta::Inventory::HeroItem* heroItem,
            const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
            const ArvMeta::Inventory::RuneClientItem* runeItem, bool isDisabled, bool isSelectedForInsertion,
            bool isInserted, bool isSelectedForLevelUp, bool isSelectedAsFeed, bool isSelectedForGradeUp, bool isNew,
            bool isMax);
  void InitEmpty(bool showBack);
  void InitByHeroItem(IRunesWindowScrollItemListener* listener, const ArvMeta::Inventory::HeroItem& heroItem);
  void InitByEquipment(IRunesWindowScrollItemListener* listener,
                       const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem, bool isNew);
  void InitDivider();

  ArvMeta::Inventory::ItemID HeroID() const { return _heroItemId; }
  ArvMeta::Inventory::ItemID EquipmentID() const { return mEquipmentItemId; }
  ArvMeta::Inventory::ItemID RuneID() const { return _runeItemId; }
  static bool Shown(const UIElement* mark);

  void OnRetain() override;
  void OnRelease() override;
  void OnItemClick(PointerEventData& e) override;

 private:
  IRunesWindowScrollItemListener* _listener = nullptr;
  ArvMeta::Inventory::ItemID _heroItemId = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID mEquipmentItemId = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID _runeItemId = ArvMeta::Inventory::ItemID::Invalid;
};

// The standard rune order: inserted ones first (by equipment id,
// descending), POWER, grade and level descending, then Order, description
// id and item id ascending. Each rune's key is computed once per sort: the
// power compare runs the parameter sums.
class RuneItemComparer {
 public:
  struct Key {
    // A screen's own leading keys (fits its slot, can merge, ...); smaller
    // first.
    int32_t lead = 0;
    int32_t equipmentId = 0;
    float power = 0.0f;
    int16_t grade = 0;
    int16_t level = 0;
    float order = 0.0f;
    int16_t descId = 0;
    int32_t itemId = 0;
    const ArvMeta::Inventory::RuneClientItem* rune = nullptr;
  };
  static Key KeyOf(const ArvMeta::Inventory::RuneClientItem& rune);
  static int32_t Compare(const Key& a, const Key& b);
  static int32_t Compare(const ArvMeta::Inventory::RuneClientItem& a, const ArvMeta::Inventory::RuneClientItem& b);
  // Sorts `runes` by their keys; `keys` is kept by the caller so that a
  // warm sort allocates nothing. `lead` gives a rune's leading key.
  static void Sort(std::vector<const ArvMeta::Inventory::RuneClientItem*>& runes, std::vector<Key>& keys);
  template <class Lead>
  static void Sort(std::vector<const ArvMeta::Inventory::RuneClientItem*>& runes, std::vector<Key>& keys, Lead&& lead) {
    keys.clear();
    for (const ArvMeta::Inventory::RuneClientItem* rune : runes) {
      keys.push_back(KeyOf(*rune));
      keys.back().lead = lead(*rune);
    }
    Resort(runes, keys);
  }
  // Sorts the keys as they stand (after a caller changed them) into `runes`.
  static void Resort(std::vector<const ArvMeta::Inventory::RuneClientItem*>& runes, std::vector<Key>& keys);
};

// The price on the button's price widgets, with the approximation sign;
// the widgets hide for a free price or one of another element count.
void ShowButtonPrice(ArvButtonWithPrices& button, const Shared::CommonData::Yal::ValuePrice& price);

inline bool IsInserted(const ArvMeta::Inventory::RuneClientItem& rune) {
  return rune.InsertedToEquipId.has_value() && rune.InsertedToEquipId->IsValid();
}

// The rune card and action sheet.
class RuneItemPopup final : public ArvBaseWindow {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  using Callback = std::function<void(ArvMeta::Inventory::ItemID)>;
  RuneItemPopup();

  ItemInfoWidget* itemInfoWidget = nullptr;
  UIElement* heroIconImage = nullptr;
  UIElement* levelTitleLabel = nullptr;
  UIElement* levelValueLabel = nullptr;
  UIElement* levelBarFill = nullptr;
  std::unique_ptr<ArvProgressBarWidget> levelProgressBar;
  UIElement* levelBarLabel = nullptr;
  UIElement* perkDescriptionLabel = nullptr;
  UIElement* activationDescriptionLabel = nullptr;
  UIElement* buttonsGroup = nullptr;
  ArvButton* oneBlueButton = nullptr;
  ArvButton* leftBlueButton = nullptr;
  ArvButton* rightBlueButton = nullptr;
  ArvButton* leftImproveRuneButton = nullptr;
  ArvButton* centerImproveRuneButton = nullptr;
  ArvButtonWithPrices* centerExtractButtonWithPrices = nullptr;
  ArvButtonWithPrices* rightExtractButtonWithPrices = nullptr;
  std::vector<ArvButton*> closeButtons;

  void InitByRuneItem(const ArvMeta::Inventory::RuneClientItem& runeItem);
  void InitByItemWithCount(const View& itemWithCount);
  void ShowCenterBlueButton(const std::string& buttonText, bool buttonEnabled, Callback closeCallback);
  void ShowLeftBlueButton(const std::string& buttonText, bool buttonEnabled, Callback closeCallback);
  void ShowRightBlueButton(const std::string& buttonText, bool buttonEnabled, Callback closeCallback);
  void ShowImproveButton(ArvButton& improveRuneButton);
  void ShowLeftImproveButton() { ShowImproveButton(*leftImproveRuneButton); }
  void ShowCenterImproveButton() { ShowImproveButton(*centerImproveRuneButton); }
  void ShowExtractButton(ArvButtonWithPrices& extractButtonWithPrices, Callback onExtractedCallback);
  void ShowRightExtractButton(Callback onExtractedCallback) { ShowExtractButton(*rightExtractButtonWithPrices, std::move(onExtractedCallback)); }
  void ShowCenterExtractButton(Callback onExtractedCallback) { ShowExtractButton(*centerExtractButtonWithPrices, std::move(onExtractedCallback)); }
  void OnBlueButtonClick();
  void OnImproveClick();
  void OnExtractClick();
  void ForceExtractRune();
  static void ForceOnImproveClick(ArvMeta::Inventory::ItemID runeItemId);

  ArvMeta::Inventory::ItemID RuneItemId() const { return _runeItemId; }

  void Awake() override;
  void OnRelease() override;

 private:
  void ShowBlue(ArvButton& button, const std::string& text, bool enabled, Callback callback);
  void HideButtons();
  void SetLevel(int32_t level, int32_t maxLevel, int32_t experience, int32_t price, bool isMax);
  ArvMeta::Inventory::ItemID _runeItemId = ArvMeta::Inventory::ItemID::Invalid;
  Callback _closeCallback;
  Callback _onExtractedCallback;
};

// What each tab of the runes window does.
class IRunesWindowWidget {
 public:
  virtual ~IRunesWindowWidget() = default;
  virtual void Init(int32_t selectedRunePerkFilter, bool resetScroll,
                    const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
                    const ArvMeta::Inventory::RuneClientItem* runeItem) = 0;
  virtual void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) = 0;
  virtual bool NeedToAskBeforeExit() = 0;
  // Hidden, lists and choices dropped.
  virtual void Clear() = 0;
};

class RuneEquipmentImproverWidget;
class SecondRuneImproverWidget;
class SecondRuneMergerWidget;
class AllRunesWidget;

class SecondRunesWindow final : public ArvBaseWindow {
 public:
  struct Tab {
    static constexpr int32_t EquipmentImprover = 0;
    static constexpr int32_t RuneLevelUp = 1;
    static constexpr int32_t RuneGradeUp = 2;
    static constexpr int32_t AllRunes = 3;
  };
  static constexpr int32_t TABS = 4;
  SecondRunesWindow();
  ~SecondRunesWindow() override;

  std::vector<ArvButton*> tabButtons;
  std::unique_ptr<ArvButtonsGroup> tabsButtonsGroup;
  UIElement* allRunesMark = nullptr;
  UIElement* headerLabel = nullptr;
  ArvButton* backButton = nullptr;
  RuneEquipmentImproverWidget* runeEquipmentImproverWidget = nullptr;
  SecondRuneImproverWidget* runesImproverWidget = nullptr;
  SecondRuneMergerWidget* runeMergerWidget = nullptr;
  AllRunesWidget* allRunesWidget = nullptr;

  void SetPreselectedItems(int32_t selectedTab, int32_t runeFilterPerkId,
                           const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
                           const ArvMeta::Inventory::RuneClientItem* runeItem);
  void Init(int32_t selectedTab, int32_t selectedRunePerkFilter, bool resetScroll,
            const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
            const ArvMeta::Inventory::RuneClientItem* runeItem);
  void TestAndGo(std::function<void()> action);
  int32_t GetRuneFilterPerkId() const { return _runeFilterPerkId; }
  int32_t CurrentRuneFilter() const { return _runeFilterPerkId; }
  int32_t SelectedTab() const { return _selectedTab; }
  void OnCustomCloseClick();
  void OnSelectedTabChanged(int32_t index);
  void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems);

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  IRunesWindowWidget* WidgetOf(int32_t tab);
  int32_t _selectedTab = 0;
  int32_t _runeFilterPerkId = 0;
  ArvMeta::Inventory::ItemID _preselectedEquipmentItem = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID _preselectedRuneItem = ArvMeta::Inventory::ItemID::Invalid;
  IRunesWindowWidget* _currentMainWidget = nullptr;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

// One rune panel of the merge result.
class RunesMergeInfoWidget final : public ArvWindowNestedWidget {
 public:
  explicit RunesMergeInfoWidget(UIElement& parent);
  UIElement* runeIconImage = nullptr;
  UIElement* runeNameLabel = nullptr;
  UIElement* perkIconMesh = nullptr;
  UIElement* perkNameLabel = nullptr;
  UIElement* levelLabel = nullptr;
  UIElement* experienceFill = nullptr;
  std::unique_ptr<ArvProgressBarWidget> experienceProgressBar;
  UIElement* experienceLabel = nullptr;
  UIElement* parameterChangeLabel = nullptr;
  void Init(const ArvMeta::Inventory::RuneClientItem& runeItem, const ArvMeta::Inventory::RuneClientItem* oldRuneItem);
  void Clear();
};

class RunesMergeWindow final : public ArvBaseWindow {
 public:
  RunesMergeWindow();
  UIElement* titleLabel = nullptr;
  RunesMergeInfoWidget* oldRuneInfoWidget0 = nullptr;
  RunesMergeInfoWidget* oldRuneInfoWidget1 = nullptr;
  RunesMergeInfoWidget* newRuneInfoWidget = nullptr;
  ArvButton* continueButton = nullptr;
  void InitAsSuccess(const ArvMeta::Inventory::RuneClientItem& oldRuneItem0,
                     const ArvMeta::Inventory::RuneClientItem& oldRuneItem1,
                     const ArvMeta::Inventory::RuneClientItem& newRuneItem);
  void InitAsFail(const ArvMeta::Inventory::RuneClientItem& oldRuneItem0,
                  const ArvMeta::Inventory::RuneClientItem& oldRuneItem1,
                  const ArvMeta::Inventory::RuneClientItem* newRuneItem0,
                  const ArvMeta::Inventory::RuneClientItem* newRuneItem1);
  void OnContinueClick();
  // The state tag last played (51 success, 52 failure).
  int32_t PlayedTag() const { return mPlayedTag; }
  void Awake() override;
  void OnRetain() override;
  void OnRelease() override;

 private:
  int32_t mPlayedTag = 0;
};

// Texts the rune screens share.
struct RuneTexts {
  // A parameter value in the parameter format.
  static std::string Value(const Shared::CommonData::Yal::RpgParamDescription* description, float value);
  // The chance text "{0}%" of (S x 100) / (S + F); "0%" when both are 0.
  static std::string MergeChance(int32_t successWeight, int32_t failWeight);
};

}  // namespace Client::UI
