#pragma once

// The mine's window (63, laid out in content/ui/screens/Base.xml): a hero
// placed in the mine's slot produces the mine's resource in packs; the
// window shows the mine's picture, the speed per hour with the resource's
// icon, the star bonus of the placed heroes, how full the mine is, and
// places, removes and collects.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "core/Event.h"

namespace Client::UI {

class MiningWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  MiningWindow();

  void Init(const ArvMeta::Inventory::MineBuildingClient& mineBuildingItem);
  // Resource per hour: 3600 / tick x pack; a tick of 0 or less gives 0
  // with one error line.
  static int32_t SpeedPerHour(int32_t packTickSeconds, int32_t packSize);
  // "+{0}%" of (current / base - 1) x 100, rounded half to even.
  static std::string BonusText(int32_t currentPackSize, int32_t basePackSize);

  UIElement* headerLabel = nullptr;
  UIElement* buildingImage = nullptr;
  UIElement* resourceImage = nullptr;
  UIElement* descriptionLabel = nullptr;
  UIElement* speedTitleLabel = nullptr;
  UIElement* speedValueLabel = nullptr;
  UIElement* capacityTitleLabel = nullptr;
  UIElement* capacityValueLabel = nullptr;
  UIElement* capacityFill = nullptr;
  UIElement* bonusGroup = nullptr;
  UIElement* bonusTitleLabel = nullptr;
  UIElement* bonusValueLabel = nullptr;
  UIElement* disabledGroup = nullptr;
  UIElement* buttonsGroup = nullptr;
  UIElement* workMark = nullptr;
  ArvButton* cancelButton = nullptr;
  ArvButton* collectButton = nullptr;
  ArvButton* closeButton = nullptr;
  std::unique_ptr<HeroButtonsRow> heroesRow;

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;
  // The capacity while the mine works.
  void UIUpdate() override;

 private:
  void SetBuilding(const ArvMeta::Inventory::MineBuildingClient& mine);
  void RefreshCapacity();
  void OnHeroTap(ArvMeta::Inventory::ItemID heroId);
  void TrySetHero(const ArvMeta::Inventory::HeroItem* hero);
  void OnCancelClick();
  void OnCollectClick();
  const ArvMeta::Inventory::MineBuildingClient* Mine() const;

  ArvMeta::Inventory::ItemID mMineId = ArvMeta::Inventory::ItemID::Invalid;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
  bool mWorking = false;
  int32_t mReportedTick = 1;
  // The fill's right anchor when full.
  float mFillRight = 1.0f;
};

}  // namespace Client::UI
