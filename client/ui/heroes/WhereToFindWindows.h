#pragma once

// Where progress can be made: the where-to-find window (67) lists the
// sources of one item, available ones first, each with a lock reason and a
// way there; the become-stronger window (68) offers four ways to grow when
// a battle is started with too little power, and a try button that starts
// it anyway.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/ForwardingMetaWindows.h"
#include "client/ui/framework/MicroPool.h"

namespace Shared::CommonData {
class ItemBaseDescription;
}
namespace Shared::CommonData::Yal {
class WhereToFindItem;
class BuildingItemDescription;
}  // namespace Shared::CommonData::Yal

namespace Client::UI {

class WhereToFindScrollItem final : public ArvAbstractScrollItem {
 public:
  using WhereToFindItem = Shared::CommonData::Yal::WhereToFindItem;
  WhereToFindScrollItem(UIElement& content, const std::string& name);
  UIElement* headerLabel = nullptr;
  UIElement* textLabel = nullptr;
  UIElement* requirementLabel = nullptr;
  UIElement* toGoButton = nullptr;

  void Init(const WhereToFindItem& whereToFindItem);
  // -1 without a building id or description; else its unlock level.
  static int32_t GetUnlockLevel(const WhereToFindItem& whereToFindItem);
  // The uid of the building's unlock mission while it is not completed.
  static std::optional<std::string> GetUnlockMissionUid(const WhereToFindItem& whereToFindItem);
  // The player's building of that id while it is not purchased.
  static const Shared::CommonData::Yal::BuildingItemDescription* GetUnlockBuilding(const WhereToFindItem& whereToFindItem);
  void OnItemClick(PointerEventData& e) override;
  void OnRelease() override;
  const WhereToFindItem* Entry() const { return _whereToFindItem; }

 private:
  const WhereToFindItem* _whereToFindItem = nullptr;
};

class WhereToFindItemWindow final : public ArvBaseWindow, public IArvScrollDataSource<WhereToFindScrollItem> {
 public:
  using WhereToFindItem = Shared::CommonData::Yal::WhereToFindItem;
  // Available first, then Order, window id, no building before a
  // building, building id.
  struct WhereToFindItemComparer {
    bool operator()(const WhereToFindItem* a, const WhereToFindItem* b) const { return Compare(*a, *b) < 0; }
    static int32_t Compare(const WhereToFindItem& a, const WhereToFindItem& b);
  };

  WhereToFindItemWindow();
  UIElement* itemIconImage = nullptr;
  UIElement* headerLabel = nullptr;
  UIElement* textLabel = nullptr;
  UIElement* scrollTitleLabel = nullptr;
  ArvButton* closeButton = nullptr;
  ArvVerticalScroll* scroll = nullptr;

  void Init(const Shared::CommonData::ItemBaseDescription& itemDescription);
  // The same over a list of entries that stands for the description's own.
  void Init(const Shared::CommonData::ItemBaseDescription& itemDescription,
            const std::vector<std::unique_ptr<WhereToFindItem>>& entries);
  const std::vector<const WhereToFindItem*>& Elements() const { return _elements; }

  int32_t GetCount() override { return static_cast<int32_t>(_elements.size()); }
  WhereToFindScrollItem* Retain() override { return mPool.Retain(); }
  void Release(WhereToFindScrollItem* item) override { mPool.Release(item); }
  void Refresh(WhereToFindScrollItem& item, int32_t index) override;
  void OnRelease() override;

 private:
  std::vector<const WhereToFindItem*> _elements;
  int32_t mMade = 0;
  MicroPool<WhereToFindScrollItem> mPool;
  ArvScrollDataProvider<WhereToFindScrollItem> mProvider;
};

class WhereToBecomeStrongerWindow final : public ArvBaseWindow {
 public:
  WhereToBecomeStrongerWindow();
  UIElement* headerLabel = nullptr;
  UIElement* textLabel = nullptr;
  UIElement* craftRequirementLabel = nullptr;
  UIElement* craftGroup = nullptr;
  ArvButton* closeButton = nullptr;
  ArvButton* heroButton = nullptr;
  ArvButton* craftButton = nullptr;
  ArvButton* weaponButton = nullptr;
  ArvButton* dailyButton = nullptr;
  ArvButton* tryButton = nullptr;
  ArvButton* cancelButton = nullptr;

  void Init(std::function<void()> onSubmit);
  void OnHeroClick();
  void OnCraftClick();
  void OnWeaponClick();
  void OnDailyClick();
  void OnTryClick();
  void OnShow() override;
  void OnHide() override;

 private:
  void CloseSelf();
  std::function<void()> _onSubmit;
};

// The where-to-find window in the rules' window interface.
class WhereToFindScreens final : public WindowsOver<Client::Hooks::IItemInfoWindows> {
 public:
  static WhereToFindScreens& Instance();
  static void RegisterTemplates();
  void OpenWhereToFind(const Shared::CommonData::ItemBaseDescription& description) override;
  // The framework's tooltips.
  void ShowTooltip(const Shared::CommonData::ItemBaseDescription& description) override { Next().ShowTooltip(description); }
  void ShowTooltip(const Shared::CommonData::Yal::DropItem& dropItem) override { Next().ShowTooltip(dropItem); }
};

}  // namespace Client::UI
