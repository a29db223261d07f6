#include "client/ui/store/StoreScreens.h"

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/store/CurrencyExchangeWindow.h"
#include "log/Log.h"

namespace Client::UI {

namespace {
template <class W>
ArvWindowSettings::WindowTemplate StoreTemplate() {
  return [] { return std::unique_ptr<ArvBaseWindow>(new W()); };
}
}  // namespace

void StoreScreens::RegisterTemplates() {
  WindowTemplates::Register("CurrencyExchangeWindow", StoreTemplate<CurrencyExchangeWindow>());
}

StoreScreens& StoreScreens::Instance() {
  static StoreScreens screens;
  return screens;
}

void StoreScreens::Install() { Instance().ForwardingMetaWindows::Install(); }
void StoreScreens::Uninstall() { Instance().ForwardingMetaWindows::Uninstall(); }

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

}  // namespace Client::UI
