/*
 * Gives callers a screens object from the first call on, whether or not a real one has been
 * installed. One atomic pointer holds the installed object; MetaScreens() reads it anew on each
 * call and falls back to a shared silent object when it is null.
 */
#include "client/app/hooks/MetaScreens.h"

#include <atomic>

namespace Client::Hooks {

namespace {

class SilentMetaScreens final : public IMetaScreens {
 public:
  void ShowPowerUp(float, float) override {}
  void ShowInfoMessage(const std::string&) override {}
  void ShowDialog(const DialogRequest&) override {}
  void ShowAlert(const std::string&, const std::string&, const std::string&) override {}
  void OpenWindow(int32_t) override {}
  void OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem&, int16_t) override {}
  void OpenBuildingWindow(const Shared::ArvMeta::Items::BuildingItem&) override {}
  void OpenSpinner() override {}
  void CloseSpinner() override {}
  void ShowRewards(const Shared::ArvMeta::ItemsDropData&) override {}
};

SilentMetaScreens& Silent() {
  static SilentMetaScreens silent;
  return silent;
}

std::atomic<IMetaScreens*>& Installed() {
  static std::atomic<IMetaScreens*> installed{nullptr};
  return installed;
}

}  // namespace

IMetaScreens& MetaScreens() {
  IMetaScreens* screens = Installed().load(std::memory_order_acquire);
  return screens != nullptr ? *screens : Silent();
}

// The release half pairs with the acquire load in MetaScreens(), so a thread that sees the pointer
// also sees the object as it was built.
IMetaScreens* SetMetaScreens(IMetaScreens* screens) { return Installed().exchange(screens, std::memory_order_acq_rel); }

}  // namespace Client::Hooks
