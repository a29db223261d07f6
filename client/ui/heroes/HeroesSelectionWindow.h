#pragma once

// The row of hero slots a screen fills from the player's heroes (mine,
// tasks, craft, squad, equipment comparison): a list of the owned heroes
// the host accepts, in the owned-hero order, and the slots, each taking the
// first hero whose requirements it meets. The host answers whether a tap
// may go on, hears of every change of the selection and filters the list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/rewards/RewardElement.h"
#include "core/Event.h"
#include "meta/models/HeroModels.h"
#include "platform/render/RenderTypes.h"

namespace Client::UI {

class LayoutBinder;

class CharacterSelectItem;
class HeroesSelectionWindow;

class IHeroesSelectionWindowListener {
 public:
  virtual ~IHeroesSelectionWindowListener() = default;
  // False stops the tap.
  virtual bool OnHeroClick(const ArvMeta::Inventory::HeroItem& heroItem) = 0;
  virtual void OnSelectionChanged() = 0;
  // Whether the hero is offered.
  virtual bool HeroFilter(const ArvMeta::Inventory::HeroItem& heroItem) = 0;
};

// One slot of a row: its hero (in an embedded hero cell), or what its
// requirements ask for (a class icon, an item icon, or any class).
class TaskHeroSlot final : public ArvAbstractScrollItem {
 public:
  static constexpr Vec2 SIZE{180.0f, 180.0f};
  static constexpr const char* anyClassMeshPath =
      "Assets/_CONTENT/Graphic/UI/Dynamic_Mesh/HeroesClasses/gui_icn_class_all_mesh.asset";
  static constexpr Platform::Render::Color anyClassColor{41, 65, 92, 255};

  TaskHeroSlot(UIElement& content, const std::string& name, bool useSmallIcon = true);
  ~TaskHeroSlot() override;

  UIElement* classIconMesh = nullptr;
  UIElement* itemIconImage = nullptr;
  UIElement* selectedGroup = nullptr;
  UIElement* heroGroup = nullptr;
  std::unique_ptr<CharacterSelectItem> heroListItem;

  void Init(HeroesSelectionWindow* window, const ArvMeta::Inventory::HeroItem& heroItem);
  void Init(HeroesSelectionWindow* window, const ArvMeta::Inventory::HeroSlotClient& item);
  void SetSelected(bool isSelected);
  const ArvMeta::Inventory::HeroItem* HeroItem() const;
  const std::string& ShownClassIconPath() const { return mClassIconPath; }

  void OnItemClick(PointerEventData& e) override;
  void OnRelease() override;

 private:
  void ShowHeroCell(const ArvMeta::Inventory::HeroItem* heroItem);

  bool _useSmallIcon;
  bool mHeroCellRetained = false;
  HeroesSelectionWindow* _window = nullptr;
  // Held by id: an update replaces the inventory's objects.
  ArvMeta::Inventory::ItemID _heroItemId = ArvMeta::Inventory::ItemID::Invalid;
  const ArvMeta::Inventory::HeroSlotClient* mSlot = nullptr;
  std::string mClassIconPath;
};

// One equipment slot of the hero panel: the worn piece of its type, or
// empty; a mark when a better unworn piece waits, else how many others the
// hero could wear (capped at 99, hidden at 0).
class HeroEquipmentSlot {
 public:
  static constexpr int32_t MAX_COUNT = 99;
  // The slot at `path` of the window's layout.
  HeroEquipmentSlot(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path, int16_t equipmentTypeId);
  // The outline icon of an empty slot of that type.
  static std::string EmptySlotSprite(int16_t equipmentTypeId);
  HeroEquipmentSlot(const HeroEquipmentSlot&) = delete;
  HeroEquipmentSlot& operator=(const HeroEquipmentSlot&) = delete;

  ArvButton* button = nullptr;
  UIElement* emptyGroup = nullptr;
  UIElement* filledGroup = nullptr;
  std::unique_ptr<ItemWithLevelWidget> itemWidget;
  UIElement* betterItemMarker = nullptr;
  UIElement* countMarker = nullptr;
  UIElement* countMarkerLabel = nullptr;

  // None: the slot is hidden.
  void Init(const ArvMeta::Inventory::HeroItem* heroItem, int16_t equipmentItemType);
  int16_t EquipmentTypeId() const { return _equipmentTypeId; }

 private:
  int16_t _equipmentTypeId;
};

// A fixed row of hero buttons over the owned heroes in the inventory's
// order, for the screens that pick one by one (squad, mine, craft): a
// button per hero the screen's filter lets through, up to the row's
// length, showing the hero's name and yellow while chosen; the buttons
// left over are hidden. A tap hands the screen the id its button showed.
class HeroButtonsRow {
 public:
  using HeroItem = ArvMeta::Inventory::HeroItem;
  using ItemID = ArvMeta::Inventory::ItemID;
  static constexpr int32_t CELLS = 8;

  // The row's element "heroes" under `parent`, its buttons "hero0" on.
  HeroButtonsRow(ArvBaseWindow& window, UIElement& parent, Vec2 anchor);
  // Over the buttons "hero0" on of the layout's element at `path`; a
  // button's "icon" child (when it has one) shows the hero's icon.
  HeroButtonsRow(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path);
  HeroButtonsRow(const HeroButtonsRow&) = delete;
  HeroButtonsRow& operator=(const HeroButtonsRow&) = delete;

  std::vector<ArvButton*> buttons;
  // Each button's icon, or null.
  std::vector<UIElement*> icons;

  void OnTap(std::function<void(ItemID)> onTap);
  // Lists the heroes again; no filter lets every hero through.
  void Refresh(const std::function<bool(const HeroItem&)>& filter, const std::function<bool(const HeroItem&)>& chosen);
  // The hero button `index` shows; invalid for a hidden one.
  ItemID Cell(size_t index) const { return index < mCells.size() ? mCells[index] : ItemID::Invalid; }
  void Clear() { mCells.clear(); }

 private:
  std::vector<ItemID> mCells;
};

class HeroesSelectionWindow final : public ArvWindowNestedWidget {
 public:
  using HeroItem = ArvMeta::Inventory::HeroItem;
  using HeroSlotClient = ArvMeta::Inventory::HeroSlotClient;

  // The hero list goes under `heroesParent`, the slot list (optional)
  // under `slotsParent`.
  HeroesSelectionWindow(ArvBaseWindow& window, UIElement& heroesParent, UIElement* slotsParent);
  // Over the lists the window's layout has at those paths (no slots: "").
  HeroesSelectionWindow(ArvBaseWindow& window, LayoutBinder& layout, const std::string& heroesListPath,
                        const std::string& slotsListPath);
  ~HeroesSelectionWindow() override;

  ArvHorizontalScroll* heroesScroll = nullptr;
  ArvHorizontalScroll* slotsScroll = nullptr;

  void Init(IHeroesSelectionWindowListener* listener) { _listener = listener; }
  // One slot per record; a record's hero, when the player owns it, is put
  // in. The records must outlive the next SetSlots or hide.
  void SetSlots(const std::vector<std::unique_ptr<HeroSlotClient>>& heroesSlots);
  // `count` slots without requirements.
  void SetSlots(int32_t count);
  void SetHeroToSlot(const HeroItem* heroItem, int32_t slotIndex, bool fireEvent);
  void ClearSelectedHeroes();
  // The first empty slot, -1 when every slot is filled.
  int32_t GetSelectedSlotIndex() const;
  bool IsHeroSelected(int16_t descId) const;
  CharacterSelectItem* GetHeroScrollItem(const HeroItem& heroItem) const;
  const std::vector<CharacterSelectItem*>& SpawnedItems() const;
  const std::vector<TaskHeroSlot*>& SpawnedSlots() const;
  void PushHeroToTop(int16_t descId);
  // A tap on a hero of the list.
  void OnSelect(const HeroItem& heroItem);
  // A tap on a slot showing a hero: that hero leaves the selection.
  void OnSlotClick(const HeroItem& heroItem);

  const std::vector<const HeroItem*>& AllHeroes() const { return allHeroes; }
  const std::vector<const HeroItem*>& SelectedHeroes() const { return selectedHeroes; }
  int32_t SlotIndexOf(const HeroItem& heroItem) const;

  void OnWindowShow() override;
  void OnWindowHide() override;
  void OnWindowRelease() override;

 private:
  struct HeroesSource final : IMiniArvScrollDataSource<CharacterSelectItem> {
    HeroesSelectionWindow* owner = nullptr;
    int32_t GetCount() override;
    void Refresh(CharacterSelectItem& item, int32_t index) override;
  };
  struct SlotsSource final : IMiniArvScrollDataSource<TaskHeroSlot> {
    HeroesSelectionWindow* owner = nullptr;
    int32_t GetCount() override;
    void Refresh(TaskHeroSlot& item, int32_t index) override;
  };
  void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems);
  bool SlotAccepts(size_t slot, const HeroItem& heroItem, bool showAlert) const;
  void RefreshHeroCell(const HeroItem* heroItem);
  void RefreshSlotCell(int32_t slotIndex);
  void RefreshAll();
  void Sort();

  std::vector<const HeroItem*> allHeroes;
  std::vector<const HeroItem*> selectedHeroes;
  // Null entries: slots without requirements.
  std::vector<const HeroSlotClient*> heroesSlots;
  IHeroesSelectionWindowListener* _listener = nullptr;
  HeroesSource mHeroesSource;
  SlotsSource mSlotsSource;
  ArvAbstractScrollInitializer<CharacterSelectItem>* mHeroes = nullptr;
  ArvAbstractScrollInitializer<TaskHeroSlot>* mSlots = nullptr;
  int32_t mMadeHeroes = 0;
  int32_t mMadeSlots = 0;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

}  // namespace Client::UI
