/*
 * Declares a list widget and the cell it shows. The widget is the data source of its own scroll:
 * it reports the count, lends cells from a pool through Retain, binds them by index through
 * Refresh and takes them back through Release. The cells own their button and reach the other
 * elements through plain pointers.
 */
#pragma once

// The co-op event's maps in the meta events window: one entry per map of
// the event, in the description's order; a current map leads to the hero
// selection, a scheduled one counts down to its opening.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UITime.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/models/CoopModels.h"

namespace Client::UI {

class CoopMetaEventScrollItem final : public ArvAbstractScrollItem, public IUIUpdate {
 public:
  using Item = Shared::Meta::Common::CoopGameEventClientItem;
  using MapDescription = Shared::CommonData::Yal::CoopGameEventDescription::MapDescription;
  static constexpr int32_t REWARDS = 3;
  // Values that Init hands to the animation machine, one for each known map state.
  struct Tags {
    static constexpr int32_t ReadyToCollect = 48;
    static constexpr int32_t AlreadyCollected = 49;
    static constexpr int32_t CannotBeCollected = 50;
  };
  // Non-owning pointers into one reward slot. The icon and count are children of canvasGroup, so
  // hiding that hides the slot.
  struct RewardWidget {
    UIElement* canvasGroup = nullptr;
    UIElement* iconImage = nullptr;
    UIElement* countLabel = nullptr;
  };
  CoopMetaEventScrollItem(UIElement& content, const std::string& name);
  ~CoopMetaEventScrollItem() override;
  UIElement* indicatorGroup = nullptr;
  UIElement* titleLabel = nullptr;
  UIElement* iconImage = nullptr;
  UIElement* completeLabel = nullptr;
  UIElement* rewardGroup = nullptr;
  UIElement* rewardLabel = nullptr;
  std::vector<RewardWidget> rewardWidgets;
  UIElement* timerTextLabel = nullptr;
  UIElement* timerValueLabel = nullptr;
  // Points at the object mButton owns.
  ArvButton* button = nullptr;
  int32_t state = 0;
  const Item::Map& BoundMap() const { return _map; }
  void Init(const Item& coopGameEventItem, const MapDescription& mapDescription);
  void OnButtonClick();
  void UIUpdate() override;
  void OnRetain() override;
  void OnRelease() override;

 private:
  ArvButton& Own(UIElement& face);
  std::unique_ptr<ArvButton> mButton;
  // An id here, whereas the widget's member of the same name is a pointer to the item.
  Shared::ArvMeta::Items::ItemID _coopGameEventItem = Shared::ArvMeta::Items::ItemID::Invalid;
  Item::Map _map;
  // Server time the countdown runs to; 0 when the map has no activation date.
  int32_t _nextTimeSeconds = 0;
};

class CoopMetaEventWidget final : public ArvWindowNestedWidget, public IArvScrollDataSource<CoopMetaEventScrollItem> {
 public:
  using MapDescription = CoopMetaEventScrollItem::MapDescription;
  CoopMetaEventWidget(ArvBaseWindow& window, UIElement& parent);
  UIElement* canvasGroup = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  void Refresh(Shared::ArvMeta::Items::ItemID selectedEventId, bool resetScroll);
  // Rebuilds the list for the id stored by the last Refresh.
  void RefreshMaps(bool resetScroll);
  const std::vector<const MapDescription*>& Maps() const { return _mapsData; }
  const std::vector<CoopMetaEventScrollItem*>& Cells() const { return mProvider.Data(); }

  int32_t GetCount() override { return int32_t(_mapsData.size()); }
  CoopMetaEventScrollItem* Retain() override { return mPool.Retain(); }
  void Release(CoopMetaEventScrollItem* item) override { mPool.Release(item); }
  void Refresh(CoopMetaEventScrollItem& item, int32_t index) override;
  void OnWindowRelease() override;

 private:
  Shared::ArvMeta::Items::ItemID _selectedEventId = Shared::ArvMeta::Items::ItemID::Invalid;
  const CoopMetaEventScrollItem::Item* _coopGameEventItem = nullptr;
  std::vector<const MapDescription*> _mapsData;
  // Declared before mProvider, so it is destroyed after it.
  MicroPool<CoopMetaEventScrollItem> mPool;
  ArvScrollDataProvider<CoopMetaEventScrollItem> mProvider;
  // Counts cells made, not cells in use; it gives them distinct names, map0, map1 and so on.
  int32_t mMade = 0;
};

}  // namespace Client::UI
