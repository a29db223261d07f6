// The equipment, rune and announcement windows in the catalogue, the
// tooltip's detail windows and the rules' window interfaces.

#include <algorithm>

#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ForwardingMetaWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/EquipmentCompareWindow.h"
#include "client/ui/heroes/EquipmentDeconstructPopup.h"
#include "client/ui/heroes/EquipmentWindow.h"
#include "client/ui/heroes/ItemAnnouncements.h"
#include "client/ui/heroes/RuneScreens.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"

namespace Client::UI {

namespace {

// Makes a factory that builds a new W on each call and hands it over as its base type. W needs a
// default constructor and must derive from ArvBaseWindow.
template <class W>
ArvWindowSettings::WindowTemplate EsTemplate() {
  return [] { return std::unique_ptr<ArvBaseWindow>(new W()); };
}

// Answers the rules' requests for item windows by opening the matching window and passing it the
// data. Each method copes with a missing manager or a window that fails to open by skipping the
// Init.
class EsEquipmentWindows final : public WindowsOver<Client::Hooks::IItemWindows> {
 public:
  void OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem& weapon) override {
    ArvWindowManager* m = ArvWindowManager::Instance();
    if (auto* w = m != nullptr ? m->OpenExclusive<NewWeaponWindow>(WindowList::NewWeaponWindow) : nullptr) w->Init(weapon);
  }
  void OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription& ship) override {
    ArvWindowManager* m = ArvWindowManager::Instance();
    if (auto* w = m != nullptr ? m->OpenExclusive<NewShipWindow>(WindowList::NewShip) : nullptr) w->Init(ship);
  }
  // The only one here with a callback to honour: OnClose goes to the window when it opens.
  void OpenNewItem(const Client::Hooks::NewItemView& view) override {
    ArvWindowManager* m = ArvWindowManager::Instance();
    if (auto* w = m != nullptr ? m->Open<NewItemWindow>(WindowList::NewItem) : nullptr) {
      w->Init(view.IconPath, view.Text1, view.Text2, view.Text3, view.Text4, std::string(), view.OnClose);
    } else if (view.OnClose) {
      // Without a window nobody would ever report the close, so the callback runs at once and a
      // caller waiting for it can go on.
      view.OnClose();
    }
  }
  // Success and failure share the one RunesMergeWindow; which Init is called decides what it
  // shows.
  void OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                             const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                             const Meta::Common::Yal::Rune::RuneClientItem& newRune) override {
    ArvWindowManager* m = ArvWindowManager::Instance();
    if (auto* w = m != nullptr ? m->Open<RunesMergeWindow>(WindowList::RunesMergeWindow) : nullptr) {
      w->InitAsSuccess(oldRune1, oldRune2, newRune);
    }
  }
  void OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem& oldRune1,
                          const Meta::Common::Yal::Rune::RuneClientItem& oldRune2,
                          const Meta::Common::Yal::Rune::RuneClientItem* currentRune1,
                          const Meta::Common::Yal::Rune::RuneClientItem* currentRune2) override {
    ArvWindowManager* m = ArvWindowManager::Instance();
    if (auto* w = m != nullptr ? m->Open<RunesMergeWindow>(WindowList::RunesMergeWindow) : nullptr) {
      w->InitAsFail(oldRune1, oldRune2, currentRune1, currentRune2);
    }
  }

  // Implements the screen that lets a hero's equipment be chosen; what it does not override is
  // left to ForwardingMetaScreens.
  class Screens final : public ForwardingMetaScreens {
   public:
    void OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem& hero, int16_t equipmentTypeId) override {
      ArvWindowManager* m = ArvWindowManager::Instance();
      // Get hands out the window without opening it, so Init can set hero and equipment type
      // before ProcessOpen shows it.
      auto* w = m != nullptr ? m->Get<EquipmentSelectionPopup>(WindowList::EquipmentSelectionPopup) : nullptr;
      if (w == nullptr) return;
      w->Init(hero, equipmentTypeId);
      m->ProcessOpen(w);
    }
  };
  Screens screens;
};

// Built on first use and kept until the program ends, so Install and Uninstall work on the same
// object.
EsEquipmentWindows& EsWindows() {
  static EsEquipmentWindows windows;
  return windows;
}

// True as soon as one owned hero lists the item's class. For an item of class 3 and heroes
// admitting {1, 2} and {3, 4}, the second hero settles it. Equipment level, grade and what the
// hero wears play no part.
bool EsAnyOwnedHeroAdmits(const Shared::CommonData::ItemBaseDescription* description) {
  const auto* e = dynamic_cast<const Shared::CommonData::Yal::EquipmentItemDescription*>(description);
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  // The cast gives null for a missing description as well as for an item that is not equipment, so
  // both count as not wearable.
  if (e == nullptr || inventory == nullptr) return false;
  for (const auto& entry : inventory->Heroes) {
    const auto* hero = entry.second != nullptr ? entry.second->heroItemDescription : nullptr;
    // Heroes without an item or a description are passed over; they do not end the search.
    if (hero == nullptr) continue;
    const auto& ids = hero->HeroClassDescIds;
    if (std::find(ids.begin(), ids.end(), e->HeroClassDescId) != ids.end()) return true;
  }
  return false;
}

// Shared by the plain info callback and by the compare callback when no owned hero qualifies. The
// window is filled before it is opened.
void EsOpenInfo(const ArvMeta::ItemWithCountNanoPoolObject& view) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<EquipmentInfoWindow>(WindowList::EquipmentInfo) : nullptr;
  if (w == nullptr) return;
  w->Init(view);
  m->ProcessOpen(w);
}

}  // namespace

// Ties each template name to its factory. The names are plain strings with no link to the class
// names, so renaming a class does not change the key and a changed key is not caught by the
// compiler.
void EquipmentScreens::RegisterTemplates() {
  WindowTemplates::Register("EquipmentWindow", EsTemplate<EquipmentWindow>());
  WindowTemplates::Register("EquipmentSelectionPopup", EsTemplate<EquipmentSelectionPopup>());
  WindowTemplates::Register("EquipmentCompareWindow", EsTemplate<EquipmentCompareWindow>());
  WindowTemplates::Register("EquipmentInfoWindow", EsTemplate<EquipmentInfoWindow>());
  WindowTemplates::Register("EquipmentItemPopup", EsTemplate<EquipmentItemPopup>());
  WindowTemplates::Register("DeconstructWeaponPopup", EsTemplate<DeconstructWeaponPopup>());
  WindowTemplates::Register("RuneItemPopup", EsTemplate<RuneItemPopup>());
  WindowTemplates::Register("SecondRunesWindow", EsTemplate<SecondRunesWindow>());
  WindowTemplates::Register("RunesMergeWindow", EsTemplate<RunesMergeWindow>());
  WindowTemplates::Register("NewItemWindow", EsTemplate<NewItemWindow>());
  WindowTemplates::Register("NewWeaponWindow", EsTemplate<NewWeaponWindow>());
  WindowTemplates::Register("NewShipWindow", EsTemplate<NewShipWindow>());
}

// Connects the rules' interfaces first, then the tooltip's detail callbacks. The callbacks capture
// nothing and look up manager and window on each call, so no window pointer is kept between calls.
void EquipmentScreens::Install() {
  EsWindows().Install();
  EsWindows().screens.Install();
  auto& details = BaseTooltipWindow::Details();
  // Equipment some owned hero can wear compares with what the hero wears;
  // other equipment only shows its card.
  details.equipmentCompare = [](const ArvMeta::ItemWithCountNanoPoolObject& view, const Shared::CommonData::Yal::Price* price,
                                std::function<void()> onBuyClick) {
    // The info window takes only the view, so price and buy callback are used only on the compare
    // path.
    if (!EsAnyOwnedHeroAdmits(view.itemDescription)) {
      EsOpenInfo(view);
      return;
    }
    ArvWindowManager* m = ArvWindowManager::Instance();
    auto* w = m != nullptr ? m->Get<EquipmentCompareWindow>(WindowList::EquipmentCompare) : nullptr;
    if (w == nullptr) return;
    // The null hero means no preselection, and true asks for the hero list, so the player picks
    // whom to compare with. The buy callback is moved because this is its last use here.
    w->Init(view, nullptr, true, price, std::move(onBuyClick));
    m->ProcessOpen(w);
  };
  details.equipmentInfo = [](const ArvMeta::ItemWithCountNanoPoolObject& view) { EsOpenInfo(view); };
  details.runeItem = [](const ArvMeta::ItemWithCountNanoPoolObject& view) {
    ArvWindowManager* m = ArvWindowManager::Instance();
    auto* w = m != nullptr ? m->Get<RuneItemPopup>(WindowList::RuneItemPopup) : nullptr;
    if (w == nullptr) return;
    // Here the window is opened first and filled afterwards, the reverse of the two callbacks
    // above.
    m->ProcessOpen(w);
    w->InitByItemWithCount(view);
  };
}

// Undoes Install in reverse order: the tooltip callbacks are emptied first, then the screens and
// the item windows are detached.
void EquipmentScreens::Uninstall() {
  auto& details = BaseTooltipWindow::Details();
  details.equipmentCompare = nullptr;
  details.equipmentInfo = nullptr;
  details.runeItem = nullptr;
  EsWindows().screens.Uninstall();
  EsWindows().Uninstall();
}

}  // namespace Client::UI
