#pragma once

// The core building's screen (window 55): every ship in display order, the
// ones up to the player's ship marked as achieved, each later one with the
// core building level whose rewards bring it. It only informs: the buy
// button of a locked ship says what is missing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/MicroPool.h"
#include "meta/database/Requirements.h"
#include "meta/items/CurrencyDescriptions.h"

namespace Client::UI {

class ShipScrollItem final : public ArvAbstractScrollItem {
 public:
  using ShipItemDescription = Shared::CommonData::Yal::ShipItemDescription;
  ShipScrollItem(UIElement& content, const std::string& name);
  ~ShipScrollItem() override;
  UIElement* shipImage = nullptr;
  UIElement* arrow = nullptr;
  UIElement* nameLabel = nullptr;
  UIElement* descriptionLabel = nullptr;
  UIElement* buyButtonElement = nullptr;
  // Owned by the cell (a cell is no window).
  ArvButton* buyButton = nullptr;
  UIElement* achievedGroup = nullptr;
  UIElement* achievedLabel = nullptr;

  void Init(const ShipItemDescription& shipItemDescription, bool showArrow, bool unlocked);
  // The first core building grade whose rewards hold the ship, and whether
  // the core building has reached it; no grade holds it: 0 and true.
  static bool GetUnlockAccountLevel(const ShipItemDescription& shipItemDescription, int32_t& level);
  void OnBuyClick();
  void OnRetain() override;
  void OnRelease() override;
  const Shared::CommonData::Yal::ItemGradePlayerRequirement* Requirement() const { return _requirement.get(); }

 private:
  std::unique_ptr<Shared::CommonData::Yal::ItemGradePlayerRequirement> _requirement;
  std::unique_ptr<ArvButton> mBuyButton;
};

class ShipsWindow final : public ArvBaseWindow, public IArvScrollDataSource<ShipScrollItem> {
 public:
  using ShipItemDescription = Shared::CommonData::Yal::ShipItemDescription;
  struct ShipsComparer {
    static int32_t Compare(const ShipItemDescription& a, const ShipItemDescription& b);
    bool operator()(const ShipItemDescription* a, const ShipItemDescription* b) const { return Compare(*a, *b) < 0; }
  };

  ShipsWindow();
  UIElement* headerLabel = nullptr;
  ArvButton* closeButton = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  const std::vector<const ShipItemDescription*>& ShipItemDescriptions() const { return _shipItemDescriptions; }
  int32_t CurrentShipIndex() const { return _currentShipIndex; }

  int32_t GetCount() override { return static_cast<int32_t>(_shipItemDescriptions.size()); }
  ShipScrollItem* Retain() override { return mPool.Retain(); }
  void Release(ShipScrollItem* item) override { mPool.Release(item); }
  void Refresh(ShipScrollItem& item, int32_t index) override;
  void OnRetain() override;
  void OnRelease() override;

 private:
  std::vector<const ShipItemDescription*> _shipItemDescriptions;
  int32_t _currentShipIndex = -1;
  int32_t mMade = 0;
  MicroPool<ShipScrollItem> mPool;
  ArvScrollDataProvider<ShipScrollItem> mProvider;
};

struct ShipsScreens {
  static void RegisterTemplates();
};

}  // namespace Client::UI
