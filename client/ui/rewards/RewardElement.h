#pragma once

// The item cells every reward list draws with: the icon-with-level cell
// (an item's icon, its level, the small icon of what uses it and up to two
// rune micro icons) and the reward cell over it, which shows one reward (an
// item view, a display-only drop entry or a bare icon with a count) and
// opens a tooltip, or the equipment comparison, when tapped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvScroll.h"

namespace Shared::CommonData::Yal {
class DropItem;
class FakeDrop;
class FakeDropIconWithCount;
namespace Tooltips {
class FakeDropTooltip;
}
}  // namespace Shared::CommonData::Yal

namespace Client::UI {

class ItemWithLevelWidget final : public ArvWindowNestedWidget {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  // Builds its elements under `parent` (an icon filling it, a level badge,
  // the used-by icon in a corner and two rune icons).
  explicit ItemWithLevelWidget(UIElement& parent);

  UIElement* itemImage = nullptr;
  UIElement* usedByImage = nullptr;
  UIElement* levelGroup = nullptr;
  UIElement* levelLabel = nullptr;
  std::vector<UIElement*> runeIconImages;

  void InitLayout(const std::string& itemIcon, int32_t level, const std::string& usedByItemIcon, int16_t runePerkId0,
                  int16_t runeGrade0, int16_t runePerkId1, int16_t runeGrade1);
  static void InitRuneSlot(UIElement& runeIconImage, int16_t runePerkId, int16_t runeGrade);
  void InitWithItem(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem, bool showEquippedOnHeroItem);
  void InitWithItem(const ArvMeta::Inventory::RuneClientItem& runeItem, bool showInsertedToItem);
  void InitWithDescription(const Shared::CommonData::ItemBaseDescription& itemDescription, int32_t level,
                           const Shared::CommonData::ItemBaseDescription* usedByItemDescription);
  void InitWithItemWithCount(const View& item, const Shared::CommonData::ItemBaseDescription* usedByItemDescription);
  void Clear();
  void OnWindowRelease() override;
};

class RewardElement : public ArvAbstractScrollItem {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  static constexpr Vec2 SIZE{160.0f, 160.0f};
  // States the cell plays (its animation machine, when it has one).
  struct Tags {
    static constexpr int32_t Retained = 27;
    static constexpr int32_t Appear = 53;
    static constexpr int32_t AppearRarity4 = 54;
    static constexpr int32_t AppearRarity5 = 55;
    static constexpr int32_t Shown = 2;
    static constexpr int32_t ShownRarity4 = 3;
    static constexpr int32_t ShownRarity5 = 4;
  };
  // The appear states' length in seconds.
  static constexpr float APPEAR_SECONDS = 0.25f;

  // In a list's content (a layout group) the cell is SIZE; under any other
  // parent it fills that parent, its slot.
  RewardElement(UIElement& parent, const std::string& name);
  ~RewardElement() override;

  ItemWithLevelWidget itemWithLevelWidget;
  UIElement* count = nullptr;
  const ArvMeta::Inventory::Item* _item = nullptr;
  View* _itemWithCount = nullptr;
  const Shared::CommonData::Yal::Tooltips::FakeDropTooltip* _fakeDropTooltip = nullptr;

  // Gives the cell its appear states (faded in through a canvas group).
  void AddAnimationStates();

  void Init(const Shared::CommonData::Yal::DropItem& dropItem);
  void Init(const ArvMeta::Inventory::Item& targetItem, int32_t itemsCount);
  void Init(const View& itemWithCount);
  void Init(const Shared::CommonData::Yal::FakeDrop& fakeDrop);
  void Init(const Shared::CommonData::Yal::Tooltips::FakeDropTooltip& fakeDropTooltip);
  void Init(const Shared::CommonData::Yal::FakeDropIconWithCount& fakeDrop);
  void Init(const std::string& iconPath, int32_t itemsCount, int16_t level);

  void OnRetain() override;
  void OnRelease() override;
  void OnItemClick(PointerEventData& e) override;

 private:
  void ReleaseView();
  void ShowIcon(const std::string& icon, int16_t level);
  std::unique_ptr<AnimationMachine> mMachine;
};

}  // namespace Client::UI
