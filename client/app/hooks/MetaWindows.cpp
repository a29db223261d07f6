#include "client/app/hooks/MetaWindows.h"

#include <atomic>

namespace Client::Hooks {

namespace {

class SilentMetaWindows final : public IMetaWindows {
 public:
  bool IsTutorialRunning() override { return false; }
  void OpenBank(int32_t) override {}
  void OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice&, std::function<void()>) override {}
  void ShowDialogWithPrice(const DialogRequest&, const Shared::CommonData::Yal::ValuePrice&) override {}
  void GoToBaseBuilding(int16_t) override {}
  void OpenWhereToFind(const Shared::CommonData::ItemBaseDescription&) override {}
  void ShowTooltip(const Shared::CommonData::ItemBaseDescription&) override {}
  void ShowTooltip(const Shared::CommonData::Yal::DropItem&) override {}
  void OpenRewardsPopup(const std::string&, const std::string&, const Shared::CommonData::Yal::DropItems&) override {}
  // A rewards display nobody sees is over at once, so what waits for it goes on.
  void OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>&, std::function<void()> onFinish) override {
    if (onFinish) onFinish();
  }
  void OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem&,
                            const Shared::CommonData::Yal::ContainersPackDescription&,
                            const std::vector<Shared::ArvMeta::ItemIdWithCount>&,
                            std::function<void()> onFinish) override {
    if (onFinish) onFinish();
  }
  void OpenReplacedReward(const std::string&, const std::string&, const Shared::ArvMeta::ItemIdWithCount&,
                          const std::vector<Shared::ArvMeta::ItemIdWithCount>&) override {}
  void OpenRewardedVideoRewardsPopup(const std::string&, const std::string&,
                                     const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>&,
                                     const RewardedVideoContext&) override {}
  void OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse*, int16_t) override {}
  void FinishLeaderBoardPlaceAnimation() override {}
  // The co-op result's button is its only way on: unseen, it is pressed.
  void OpenSyncPveBattleResult(const SyncPveBattleResultView&, std::function<void()> onSubmit) override {
    if (onSubmit) onSubmit();
  }
  void OpenAggregatorScore(const std::string&, const std::string&, int32_t, int32_t) override {}
  void OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem&, const Meta::Common::Yal::Rune::RuneClientItem&,
                             const Meta::Common::Yal::Rune::RuneClientItem&) override {}
  void OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem&, const Meta::Common::Yal::Rune::RuneClientItem&,
                          const Meta::Common::Yal::Rune::RuneClientItem*,
                          const Meta::Common::Yal::Rune::RuneClientItem*) override {}
  void OpenExclusive(int32_t) override {}
  bool IsWindowOpen(int32_t) override { return false; }
  bool CloseWindow(int32_t, bool) override { return false; }
  void OpenWithBuilding(int32_t, const Shared::ArvMeta::Items::BuildingItem&) override {}
  void CloseArenaTicketDialog() override {}
  void OpenNewHero(const Shared::ArvMeta::Items::HeroItem&) override {}
  void OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem&) override {}
  void OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription&) override {}
  void OpenNewHeroSkin(int16_t) override {}
  void OpenNewItem(const NewItemView&) override {}
  void ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem&) override {}
  void ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item&) override {}
  void ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item&) override {}
  void SelectMetaEventByDescriptionId(int16_t) override {}
  void SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID) override {}
  void OpenAccountLevelUp(const std::vector<Shared::ArvMeta::ItemIdWithCount>&) override {}
  void OpenRewardsPopupWithButton(const std::string&, const std::string&, const std::vector<Shared::ArvMeta::ItemIdWithCount>&,
                                  std::function<void()>) override {}
  void OpenRewardsPopupWithButton(const std::string&, const std::string&,
                                  const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>&,
                                  std::function<void()>) override {}
  void ShowInputDialog(const InputDialogRequest&) override {}
  void OpenAggregatorNewSeason(int32_t) override {}
  int32_t OpenAlert(const DialogRequest&) override { return 0; }
  void CloseAlert(int32_t) override {}
  // Headless, no window manager: the rules that need one wait.
  bool HasWindowManager() override { return false; }
  std::vector<int32_t> OpenWindowIds() override { return {}; }
  void CloseAllFullScreenWindows() override {}
  void SelectTab(int32_t, int32_t) override {}
  void ShowWhereToFindEntry(int32_t, const Shared::CommonData::Yal::WhereToFindItem&, bool) override {}
  void ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem&) override {}
};

SilentMetaWindows& Silent() {
  static SilentMetaWindows silent;
  return silent;
}

std::atomic<IMetaWindows*>& Installed() {
  static std::atomic<IMetaWindows*> installed{nullptr};
  return installed;
}

}  // namespace

IMetaWindows& MetaWindows() {
  IMetaWindows* windows = Installed().load(std::memory_order_acquire);
  return windows != nullptr ? *windows : Silent();
}

IMetaWindows* SetMetaWindows(IMetaWindows* windows) { return Installed().exchange(windows, std::memory_order_acq_rel); }

}  // namespace Client::Hooks
