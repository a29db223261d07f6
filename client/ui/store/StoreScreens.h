#pragma once

// The store screens in the catalogue and in the rules' window interface:
// the currency exchange the price check opens and the bank by tab.

#include <cstdint>
#include <functional>

#include "client/ui/framework/ForwardingMetaWindows.h"

namespace Client::UI {

class StoreScreens final : public WindowsOver<Client::Hooks::IStoreWindows> {
 public:
  // Registers the windows' templates (before the built-in catalogue loads).
  static void RegisterTemplates();
  // Puts the store windows in over the installed window interface.
  static void Install();
  static void Uninstall();
  static StoreScreens& Instance();

  void OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice& price, std::function<void()> callback) override;
  void OpenBank(int32_t tab) override;
  void OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem& building,
                            const Shared::CommonData::Yal::ContainersPackDescription& pack,
                            const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                            std::function<void()> onFinish) override;
  void ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem& offer) override;
};

}  // namespace Client::UI
