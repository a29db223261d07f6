/*
 * Connects the store to the rest of the client: it makes the store's windows known by name, puts
 * its own window openers over the installed interface and fills the hooks through which menu,
 * rewards popup and lobby start reach the store and the videos. RegisterTemplates has to run
 * before the catalogue loads; Install and Uninstall then work as a pair and share one static
 * binding that remembers the event subscription. The openers prepare a window before it is opened,
 * and two of them pass the call on to the interface underneath.
 */
#include "client/ui/store/StoreScreens.h"

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/LobbyWindows.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/store/BankWindow.h"
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/CurrencyExchangeWindow.h"
#include "client/ui/store/OfferWindows.h"
#include "client/ui/store/RewardedVideo.h"
#include "client/ui/store/StoreExtensions.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/loop/StartUpStates.h"
#include "client/ui/rewards/RewardWindows.h"
#include "log/Log.h"

namespace Client::UI {

namespace {
// Makes a factory for W, so a window is built only when its template is called for; the caller
// owns the new window.
template <class W>
ArvWindowSettings::WindowTemplate StoreTemplate() {
  return [] { return std::unique_ptr<ArvBaseWindow>(new W()); };
}
}  // namespace

// The names are the keys by which templates are looked up, so they must stay equal to the names
// the catalogue uses. The offer popups register their own.
void StoreScreens::RegisterTemplates() {
  WindowTemplates::Register("CurrencyExchangeWindow", StoreTemplate<CurrencyExchangeWindow>());
  WindowTemplates::Register("BankWindow", StoreTemplate<BankWindow>());
  WindowTemplates::Register("BankPopup", StoreTemplate<BankPopup>());
  WindowTemplates::Register("BoxesWindow", StoreTemplate<BoxesWindow>());
  WindowTemplates::Register("BoxContentWindow", StoreTemplate<BoxContentWindow>());
  WindowTemplates::Register("BoxRewardedVideoWindow", StoreTemplate<BoxRewardedVideoWindow>());
  WindowTemplates::Register("OpenBoxWindow", StoreTemplate<OpenBoxWindow>());
  WindowTemplates::Register("BoxRewardsWindow", StoreTemplate<BoxRewardsWindow>());
  WindowTemplates::Register("ItemContentWindow", StoreTemplate<ItemContentWindow>());
  WindowTemplates::Register("OffersWidget", StoreTemplate<OffersWidget>());
  CustomOfferPopup::RegisterTemplates();
}

// Built on first use and kept until the program ends, so Install and Uninstall act on the same
// object.
StoreScreens& StoreScreens::Instance() {
  static StoreScreens screens;
  return screens;
}

namespace {
// The subscription made by Install and the data root it was made on. The root is kept because
// another may be current by the time of Uninstall; it is not owned, so it has to outlive the
// binding. An id of 0 means no subscription.
struct VideoBinding {
  Client::CoreLoop::CoreLoopData* data = nullptr;
  Shared::Event<MetaYalProtocol*>::Subscription id = 0;
};
// The lobby's video initialisation when no other was installed.
void InitAdsForPlayer(const std::string& userId) { IronSourceHelper::Instance().Init(userId); }
VideoBinding& TheVideoBinding() {
  static VideoBinding b;
  return b;
}
}  // namespace

// The window interface goes in first and comes out last. The binding has room for one
// subscription, so each Install needs its Uninstall before the next.
void StoreScreens::Install() {
  Instance().WindowsOver::Install();
  MainMenuWindow::Hooks& menu = MainMenuWindow::Installed();
  menu.storeIndicator = [] { return StoreExtensions::IsNeedToShowStoreIndicator(); };
  menu.isOfferwallAvailable = [] { return IronSourceHelper::Instance().IsAvailableOfferwall(); };
  menu.showOfferwall = [] { IronSourceHelper::Instance().ShowOfferwall(); };
  RewardsPopup::RewardedVideo() = [](const Client::Hooks::RewardedVideoContext& context, std::function<void()> done) {
    IronSourceHelper::Instance().ShowRewardVideo(context, std::move(done));
  };
  // Each lobby entry initialises the video sources for its player.
  Client::CoreLoop::StartUpServices& startUp = Client::CoreLoop::TheStartUpServices();
  VideoBinding& b = TheVideoBinding();
  // An initialiser set earlier is respected. Ours is stored as a plain function pointer, not a
  // lambda, so that Uninstall can recognise it.
  if (!startUp.InitAds) startUp.InitAds = &InitAdsForPlayer;
  // The application's pause and resume reach both video sources.
  Client::Hooks::SetAdsPause([](bool paused) { IronSourceHelper::Instance().OnPause(paused); });
  // A reward held back while reloading is claimed on the next connection.
  b.data = Client::CoreLoop::CoreLoopData::Current();
  // Without a data root there is no subscription, and the rest of the installation still holds.
  if (b.data != nullptr) {
    // The event also carries a null protocol, when there is no connection to claim a reward over;
    // only a real one passes.
    b.id = b.data->MetaConnectionChanged.Add([](MetaYalProtocol* protocol) {
      if (protocol != nullptr) IronSourceHelper::Instance().OnMetaActive();
    });
  }
}

void StoreScreens::Uninstall() {
  VideoBinding& b = TheVideoBinding();
  if (b.data != nullptr && b.id != 0) b.data->MetaConnectionChanged.Remove(b.id);
  // Taken back only while it is still ours.
  std::function<void(const std::string&)>& initAds = Client::CoreLoop::TheStartUpServices().InitAds;
  using InitAds = void (*)(const std::string&);
  // The target call gives null unless a pointer of exactly this type is stored, so both another
  // kind of callable and another function are left in place.
  if (const InitAds* ours = initAds.target<InitAds>(); ours != nullptr && *ours == &InitAdsForPlayer) initAds = nullptr;
  // Forgets the subscription, so a second Uninstall does not remove it again.
  b = VideoBinding{};
  Client::Hooks::SetAdsPause(nullptr);
  RewardsPopup::RewardedVideo() = nullptr;
  MainMenuWindow::Hooks& menu = MainMenuWindow::Installed();
  menu.storeIndicator = nullptr;
  menu.isOfferwallAvailable = nullptr;
  menu.showOfferwall = nullptr;
  Instance().WindowsOver::Uninstall();
}

void StoreScreens::ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem& offer) { ShowOfferPopup(offer); }

// The window gets its price and callback before it is opened, so it never shows without them. The
// callback is moved into it.
void StoreScreens::OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice& price,
                                        std::function<void()> callback) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<CurrencyExchangeWindow>(WindowList::CurrencyExchange) : nullptr;
  if (w == nullptr) {
    // Nothing is bought without the window: the action is dropped.
    Shared::Log::e("Window {0} ({1}) cannot be opened", WindowList::CurrencyExchange,
                   std::string(WindowList::NameOf(WindowList::CurrencyExchange)));
    return;
  }
  w->Init(price, std::move(callback));
  m->ProcessOpen(w);
}

void StoreScreens::OpenBank(int32_t tab) {
  // Opened (exclusively) by the framework, then the tab chosen.
  Next().OpenBank(tab);
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // The cast gives null both for a window that was not found and for one without tabs, and then
  // the framework's opening stands alone.
  if (auto* tabbed = dynamic_cast<ITabbedWindow*>(m->SearchWindow(WindowList::BankWindow))) tabbed->ForceSelectTab(tab);
}

// The callback is moved once, either to the framework's opener or to our window, never to both.
void StoreScreens::OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem& building,
                                        const Shared::CommonData::Yal::ContainersPackDescription& pack,
                                        const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards,
                                        std::function<void()> onFinish) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<BoxRewardsWindow>(WindowList::BoxRewards) : nullptr;
  if (w == nullptr) {
    // Another window under that id (or none): the framework opens it by id.
    Next().OpenBoxRewardsWindow(building, pack, rewards, std::move(onFinish));
    return;
  }
  w->SetContainersPack(building, pack, rewards, std::move(onFinish));
  m->ProcessOpen(w);
}

}  // namespace Client::UI
