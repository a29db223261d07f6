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
  void OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>&, std::function<void()>) override {}
  void OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem&,
                            const Shared::CommonData::Yal::ContainersPackDescription&,
                            const std::vector<Shared::ArvMeta::ItemIdWithCount>&,
                            std::function<void()>) override {}
  void OpenReplacedReward(const std::string&, const std::string&, const Shared::ArvMeta::ItemIdWithCount&,
                          const std::vector<Shared::ArvMeta::ItemIdWithCount>&) override {}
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
