#pragma once

// The windows that show rewards: the rewards popup (81, a title, a text and
// a list of rewards, with close buttons, one simple button or a rewarded
// video offer), the reward list nested in other windows, the full-screen
// rewards window (22) whose cells appear one after the other, the account
// level-up window over it (41, with the unlocks of the new level), the
// replaced-reward window (146) and the priced dialog with a reward list
// (115). Results and continuations run when a window goes back to its pool.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/hooks/MetaWindows.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/ArvWindowSettings.h"
#include "client/ui/framework/ForwardingMetaWindows.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/rewards/RewardElement.h"
#include "meta/models/ItemUpdates.h"

namespace Shared::CommonData::Yal {
class ItemLevelUnlock;
}

namespace Client::UI {

class LayoutBinder;

// A scrolling row of reward cells, made under `parent` for `window`.
class RewardList final : public IArvScrollDataSource<RewardElement> {
 public:
  RewardList(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor, Vec2 size);
  // Over the horizontal list at `path` of the window's layout.
  RewardList(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path);
  ArvHorizontalScroll* scroll = nullptr;
  // Fills a cell for its index.
  std::function<void(RewardElement&, int32_t)> refresh;
  std::function<int32_t()> count;
  // Cells get the appear states.
  bool animatedCells = false;
  int32_t GetCount() override { return count ? count() : 0; }
  RewardElement* Retain() override;
  void Release(RewardElement* item) override { mPool.Release(item); }
  void Refresh(RewardElement& item, int32_t index) override {
    if (refresh) refresh(item, index);
  }
  const std::vector<RewardElement*>& Cells() const { return mProvider.Data(); }
  // Refills the cells from the start; a list made here (not from a layout)
  // narrows about its centre to the cells when they all fit, so that a few
  // rewards stand in the middle rather than at its left.
  void Refill();

 private:
  MicroPool<RewardElement> mPool;
  ArvScrollDataProvider<RewardElement> mProvider;
  int32_t mMade = 0;
  // The width the list was made with (0: laid out by its layout).
  float mWidth = 0.0f;
};

class RewardsPopup final : public ArvBaseWindow {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  RewardsPopup();
  ~RewardsPopup() override;

  UIElement* titleLabel = nullptr;
  UIElement* textLabel = nullptr;
  RewardList* rewardsScroll = nullptr;
  std::vector<ArvButton*> closeButtons;
  std::vector<UIElement*> videoGroups;
  ArvButton* showRewardedVideoButton = nullptr;
  UIElement* simpleButtonGroup = nullptr;
  ArvButton* simpleButtonButton = nullptr;
  std::vector<View*> _rewards;
  Client::Hooks::RewardedVideoContext _rewardVideoContext;

  // What shows a rewarded video for a context and runs the action when it
  // was watched; the store screens install it. None: the offer does nothing.
  static std::function<void(const Client::Hooks::RewardedVideoContext&, std::function<void()>)>& RewardedVideo();

  static bool OpenWithFakeDrop(const std::string& title, const std::string& text,
                               const std::vector<const Shared::CommonData::Yal::FakeDrop*>* fakeDrops);
  static bool OpenWithDropItems(const std::string& title, const std::string& text,
                                const std::vector<const Shared::CommonData::Yal::DropItem*>* dropItems);

  void Init(const std::string& title, const std::string& text,
            const std::vector<const Shared::CommonData::Yal::FakeDrop*>& fakeDrops);
  void Init(const std::string& title, const std::string& text,
            const std::vector<const Shared::CommonData::Yal::DropItem*>& dropItems);
  void Init(const Arv::StringBuilder& title, const std::string& text,
            const std::vector<const Shared::CommonData::Yal::DropItem*>& dropItems, bool colorLimitReward);
  void Init(const std::string& text, const std::vector<const Shared::CommonData::Yal::DropItem*>& dropItems,
            bool colorLimitReward);
  void InitWithRewardedVideo(const std::string& title, const std::string& text,
                             const std::vector<const Shared::CommonData::Yal::DropItem*>& dropItems,
                             const Client::Hooks::RewardedVideoContext& context);
  void InitWithSimpleButton(const std::string& title, const std::string& text,
                            const std::vector<Shared::ArvMeta::ItemIdWithCount>& items, std::function<void()> callback);
  void InitWithSimpleButton(const std::string& title, const std::string& text,
                            const std::vector<const Shared::CommonData::Yal::DropItem*>& dropItems,
                            std::function<void()> callback);
  void InitWithFadeDropItems(const std::string& title, const std::string& text,
                             const std::vector<const Shared::CommonData::Yal::DropItem*>& dropItems,
                             std::function<void()> onSubmit);
  void ClearReward();

  void Awake() override;
  void OnRetain() override;
  void OnRelease() override;
  void OnShow() override;

 private:
  void RefreshCell(RewardElement& cell, int32_t index);
  void SetButtons(bool close, bool video, bool simple);
  std::function<void()> _closeCallback;
  std::function<void()> _onSubmit;
};

class RewardScrollWidget final : public ArvWindowNestedWidget {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  RewardScrollWidget(ArvBaseWindow& window, UIElement& parent, Vec2 anchor, Vec2 size);
  ~RewardScrollWidget() override;
  RewardList* rewardScroll = nullptr;
  std::vector<View*> _rewards;
  void Init(const std::vector<const Shared::CommonData::Yal::FakeDrop*>& fakeDrops, bool enabled);
  void OnWindowShow() override;
  void OnWindowRelease() override;

 private:
  void ReleaseViews();
};

class RewardsWindow : public ArvBaseWindow {
 public:
  static constexpr float CELL_ANIMATION_DELAY = 0.05f;
  explicit RewardsWindow(std::string rootName = "RewardsWindow");

  UIElement* title = nullptr;
  ArvButton* onSubmit = nullptr;
  RewardList* scroll = nullptr;
  float cellAnimationDelay = CELL_ANIMATION_DELAY;
  std::vector<Shared::ArvMeta::ItemIdWithCount> _rewards;

  void Init(const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards, std::function<void()> onSubmitAction);
  virtual std::string GetTitle();

  void Awake() override;
  void OnRelease() override;
  void OnShow() override;
  void OnHide() override;

 protected:
  UIElement* mPanel = nullptr;

 private:
  void RefreshCell(RewardElement& cell, int32_t index);
  std::function<void()> _onSubmit;
  bool _playAnimation = false;
};

// One unlock of a level: its icon and text.
class UnlockScrollItem final : public MicroPoolObject {
 public:
  UnlockScrollItem(UIElement& parent, const std::string& name);
  UIElement* element = nullptr;
  UIElement* iconImage = nullptr;
  UIElement* textLabel = nullptr;
  void Init(const Shared::CommonData::Yal::ItemLevelUnlock& unlock);
  void OnRetain() override;
  void OnRelease() override;
};

class AccountLevelupWindow final : public RewardsWindow {
 public:
  AccountLevelupWindow();
  UIElement* levelLabel = nullptr;
  UIElement* rewardsTitleLabel = nullptr;
  UIElement* unlockGroup = nullptr;
  UIElement* unlockTitleLabel = nullptr;
  UIElement* unlockScrollItemRoot = nullptr;
  std::vector<UnlockScrollItem*> _unlockScrollItems;

  std::string GetTitle() override;
  void OnShow() override;
  void OnHide() override;

 private:
  MicroPool<UnlockScrollItem> _unlockScrollItemPool;
  int32_t mMade = 0;
};

class ReplacedRewardWindow final : public ArvBaseWindow {
 public:
  ReplacedRewardWindow();
  ~ReplacedRewardWindow() override;
  RewardElement* heroRewardElement = nullptr;
  UIElement* titleLabel = nullptr;
  UIElement* textLabel = nullptr;
  RewardElement* replacedRewardElement = nullptr;
  RewardElement* resultRewardElement = nullptr;
  ArvButton* closeButton = nullptr;
  float cellAnimationDelay = RewardsWindow::CELL_ANIMATION_DELAY;

  void Init(const std::string& title, const std::string& text, const Shared::ArvMeta::ItemIdWithCount& replaced,
            const std::vector<Shared::ArvMeta::ItemIdWithCount>* result);
  void OnRetain() override;
  void OnRelease() override;

 private:
  void Retain(RewardElement& element, bool& retained);
  void Release(RewardElement& element, bool& retained);
  std::vector<std::unique_ptr<RewardElement>> mElements;
  bool mHeroRetained = false;
  bool mReplacedRetained = false;
  bool mResultRetained = false;
};

class DialogWithRewardAndPriceWindow final : public DialogWithPriceWindow {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  DialogWithRewardAndPriceWindow();
  ~DialogWithRewardAndPriceWindow() override;
  RewardList* resourcesScroll = nullptr;
  std::vector<View*> _scrollElements;
  void AddItemWithCount(int16_t itemDescriptionId, int32_t count);
  void AddItemWithCount(const Shared::CommonData::ItemBaseDescription& itemDescription, int32_t count);
  void OnShow() override;
  void OnRelease() override;
};

// The reward windows in the catalogue and in the rules' window interface.
class RewardScreens final : public WindowsOver<Client::Hooks::IRewardWindows> {
 public:
  // Registers the windows' templates (before the built-in catalogue loads).
  static void RegisterTemplates();
  // Puts the reward windows in over the installed window interface.
  static void Install();
  static void Uninstall();
  static RewardScreens& Instance();

  void OpenRewardsPopup(const std::string& title, const std::string& text,
                        const Shared::CommonData::Yal::DropItems& drop) override;
  void OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                         std::function<void()> onFinish) override;
  void OpenReplacedReward(const std::string& title, const std::string& text,
                          const Shared::ArvMeta::ItemIdWithCount& replaced,
                          const std::vector<Shared::ArvMeta::ItemIdWithCount>& replacement) override;
  void OpenRewardedVideoRewardsPopup(const std::string& title, const std::string& text,
                                     const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& rewards,
                                     const Client::Hooks::RewardedVideoContext& context) override;
  void OpenAccountLevelUp(const std::vector<Shared::ArvMeta::ItemIdWithCount>& items) override;
  void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                  const std::vector<Shared::ArvMeta::ItemIdWithCount>& items,
                                  std::function<void()> callback) override;
  void OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                  const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& dropItems,
                                  std::function<void()> callback) override;
};

}  // namespace Client::UI
