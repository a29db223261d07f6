/*
 * Chooses what a tooltip shows for an item, hero, class or drop, and fills the one window that
 * displays it. The dispatching Show sorts a view by kind and either calls an installed detail
 * window or ends in CommonTooltipWindow::Show, which opens the window by id and writes its
 * elements. Opening runs OnShow, which clears stars and class, so hero details are added
 * afterwards. Closing is requested by a touch or by a change in the window stack; the touch path
 * goes through UIUpdater and takes effect on a later tick.
 */
#include "client/ui/framework/Tooltips.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/ContainersExtensions.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "core/text/Utf16.h"
#include "log/Log.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/ItemsConstants.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/HeroDescriptions.h"

namespace Client::UI {

using Shared::CommonData::ItemBaseDescription;
using Shared::CommonData::ItemType;
using ArvMeta::ItemsExtensions;
using Currency = Shared::CommonData::Yal::ItemsConstants::ItemDescriptionId::Currency;

namespace {

// {0} of a localized text replaced by a shortened number.
std::string WithNumber(const std::string& text, int32_t value) {
  Arv::StringBuilder b;
  b.Append(Shared::Utf16::FromUtf8(text));
  Arv::StringBuilderExtensions::ReplaceArgumentByIntApproximately(b, value, 0);
  return b.ToString();
}


// An item without a type name gets an empty subtitle.
std::string TypeName(const ItemBaseDescription& d) { return ItemsExtensions::GetLocalizedTypeName(d).value_or(""); }

}  // namespace

// ---- BaseTooltipWindow

BaseTooltipWindow::~BaseTooltipWindow() {
  UIUpdater::Remove(this);
  // A window may be destroyed after its manager is gone or replaced, so the stored pointer is used
  // only while it is still the current instance.
  if (mSubscribed && ArvWindowManager::Instance() == windowManager && windowManager != nullptr) {
    windowManager->OnWindowStackChange.Remove(mStackSubscription);
  }
}

BaseTooltipWindow::DetailWindows& BaseTooltipWindow::Details() {
  // One set shared by all tooltips, created on first use and returned by reference so that other
  // code can install its windows. An empty function means not installed, so callers test before
  // they call.
  static DetailWindows details;
  return details;
}

void BaseTooltipWindow::OnShow() {
  // Starts the period in which RaycastFilter swallows touches, so the tap that opened the tooltip
  // does not also close it.
  _showTime = UITime::time();
  BasePopupWindow::OnShow();
  // The flag keeps a repeated OnShow from adding a second subscription, whose predecessor's handle
  // would be lost.
  if (windowManager != nullptr && !mSubscribed) {
    mStackSubscription =
        windowManager->OnWindowStackChange.Add([this](ArvBaseWindow* w, bool added) { OnStackChange(w, added); });
    mSubscribed = true;
  }
  // Drops a close request left over from an earlier showing, which would otherwise shut the window
  // on the next tick.
  SetNeedToClose(false);
}

void BaseTooltipWindow::OnHide() {
  // Also ends the UIUpdate calls, since a close request is nothing more than being registered with
  // the updater.
  SetNeedToClose(false);
  if (mSubscribed && windowManager != nullptr) windowManager->OnWindowStackChange.Remove(mStackSubscription);
  mSubscribed = false;
  BasePopupWindow::OnHide();
}

void BaseTooltipWindow::OnStackChange(ArvBaseWindow* window, bool) {
  if (window == nullptr || window == this) return;
  // Skips tooltips as well as this window, because the tooltip's own opening is reported as a
  // stack change too and would close it at once. Windows without settings count as other windows.
  if (window->settings != nullptr && window->settings->id == WindowList::Tooltip) return;
  CloseWindow();
}

int32_t BaseTooltipWindow::RaycastFilter(Vec2 p) {
  if (!IsShown() || mIsClosing) return 0;
  // With the delay of 0.2, a tooltip shown at 10.0 takes a touch at 10.1 and stays, while a touch
  // at 10.3 goes on to request the close.
  if (UITime::time() - _showTime < touchesDelay) return 1;
  // Asking is enough to request the close, wherever the point lies, so this must not be called
  // just to probe a position. The close itself waits for UIUpdate, which keeps the window in place
  // while the touch is still being resolved. Without a blocking element, the touch passes through.
  SetNeedToClose(true);
  const bool inside = blockingClickRectTransform != nullptr && blockingClickRectTransform->WorldRect().Contains(p);
  return inside ? 1 : 0;
}

// Registered only while a close is wanted, so the first tick closes. OnHide then removes the
// registration.
void BaseTooltipWindow::UIUpdate() { CloseWindow(); }

void BaseTooltipWindow::SetNeedToClose(bool value) {
  if (value) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
}

void BaseTooltipWindow::CloseWindow() {
  // Closes by id, so it needs no instance and acts on whichever tooltip is open.
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::Tooltip, false);
}

void BaseTooltipWindow::ShowTooltipAlert(int16_t tooltipId) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* items = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Shared::CommonData::Yal::TooltipDescription* const* tip = items != nullptr ? items->Tooltips.TryGet(tooltipId) : nullptr;
  // Covers both an id missing from the table and an entry that holds a null pointer. Having no
  // game data at all ends here too.
  if (tip == nullptr || *tip == nullptr) {
    Shared::Log::e("Tooltip {0} is not in the item database", tooltipId);
    return;
  }
  BasePopupWindow::ShowAlert(HelperExtension::Localize((*tip)->header), HelperExtension::Localize((*tip)->text),
                             HelperExtension::Localize("button/ok"));
}

CommonTooltipWindow* BaseTooltipWindow::Show(const ItemBaseDescription& itemDescription, int32_t count,
                                             int32_t maxCount) {
  // The item's small icon goes into the big icon's place, and the small one stays empty.
  return CommonTooltipWindow::Show(ItemsExtensions::GetSmallIconSpritePath(itemDescription), std::string(),
                                   ItemsExtensions::GetLocalizedName(itemDescription), TypeName(itemDescription), count,
                                   maxCount, ItemsExtensions::GetLocalizedDescription(itemDescription));
}

CommonTooltipWindow* BaseTooltipWindow::Show(const Shared::CommonData::Yal::HeroItemDescription& hero) {
  CommonTooltipWindow* w = CommonTooltipWindow::Show(ItemsExtensions::GetSmallIconSpritePath(hero), std::string(),
                                                     ItemsExtensions::GetLocalizedName(hero), TypeName(hero), -1, -1,
                                                     ItemsExtensions::GetLocalizedDescription(hero));
  if (w == nullptr) return nullptr;
  // The owned hero's grade, else the description's start grade.
  int32_t grade = hero.StartGrade();
  if (auto* data = Client::CoreLoop::CoreLoopData::Current()) {
    if (const ArvMeta::PlayerInventory* inv = data->PlayerInventory()) {
      // Searches by description id and stops at the first match, so with several copies of a hero
      // the first in the map's order decides the grade.
      for (const auto& entry : inv->Heroes) {
        if (entry.second != nullptr && entry.second->DescId == hero.Id) {
          grade = entry.second->Grade();
          break;
        }
      }
    }
  }
  UIHelpers::SetStars(w->starsImages, grade, grade);
  // Must come after the window is shown, since OnShow hides the class block. A hero without a
  // class keeps the type name as its subtitle.
  if (const auto* cls = ArvMeta::HeroItemsExtensions::GetFirstClassDescription(hero)) w->ShowClass(*cls);
  return w;
}

CommonTooltipWindow* BaseTooltipWindow::ShowMiniEquipmentItemDescription(const ItemBaseDescription& equipment) {
  return Show(equipment, -1, -1);
}

CommonTooltipWindow* BaseTooltipWindow::ShowBaseContainer(const ItemBaseDescription& container) {
  return CommonTooltipWindow::Show(container.Icon().value_or(""), std::string(),
                                   ItemsExtensions::GetLocalizedName(container),
                                   HelperExtension::Localize("item_type/container"), -1, -1,
                                   ItemsExtensions::GetLocalizedDescription(container));
}

CommonTooltipWindow* BaseTooltipWindow::Show(const Shared::CommonData::Yal::HeroClassDescription& cls) {
  // A single path before the header selects the overload that loads a mesh, whereas passing two
  // paths loads sprites.
  return CommonTooltipWindow::Show(cls.Icon, HelperExtension::Localize(cls.Name), HelperExtension::Localize("window/class"),
                                   -1, -1, HelperExtension::Localize(cls.Description));
}

CommonTooltipWindow* BaseTooltipWindow::Show(const Shared::CommonData::Yal::Tooltips::FakeDropTooltip& t) {
  return CommonTooltipWindow::Show(t.Icon, std::string(), HelperExtension::Localize(t.Header),
                                   HelperExtension::Localize(t.Subtitle), -1, -1, HelperExtension::Localize(t.Text));
}

void BaseTooltipWindow::Show(const View& view) {
  const ItemBaseDescription* d = view.itemDescription;
  if (d == nullptr) return;
  const uint8_t kind = d->ItemDescType();
  // Heroes are finished here even if the cast fails, so they never reach the count logic below.
  if (kind == ItemType::HeroId) {
    if (const auto* hero = dynamic_cast<const Shared::CommonData::Yal::HeroItemDescription*>(d)) Show(*hero);
    return;
  }
  if (ItemsExtensions::IsEquipment(*d)) {
    // The detailed windows need an actual piece with a grade and a level. Grade 3 with level 0, or
    // no installed window, gives the plain tooltip.
    if (view.grade >= 1 && view.level >= 1 && (Details().equipmentCompare || Details().equipmentInfo)) {
      ShowEquipmentItemDescription(view, nullptr, nullptr);
    } else {
      ShowMiniEquipmentItemDescription(*d);
    }
    return;
  }
  if (kind == ItemType::ContainerId || kind == ItemType::StaticContainerId) {
    ShowBaseContainer(*d);
    return;
  }
  if (kind == ItemType::ConditionContainerId) {
    ShowConditionContainer(*d);
    return;
  }
  // From here on, a branch either shows its own window and returns or sets the count for the call
  // at the end. A count of 0 still shows the stock line, while -1 hides it.
  int32_t count;
  if (kind == ItemType::HeroShardId) {
    count = ItemsExtensions::GetItemsCount(*d, 0);
  } else if (d->Id == Currency::HardBonus || d->Id == Currency::HardReal) {
    // Both of these currencies are shown as Hard, by dispatching again with its description. If
    // that is not found, nothing opens.
    if (const ItemBaseDescription* hard = ItemsExtensions::TryGetDescription(Currency::Hard)) {
      View* v = View::Retain();
      ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByItemDescription(*v, hard, 0);
      Show(*v);
      View::Release(v);
    }
    return;
  } else if (d->Id == Currency::AccountExperience) {
    // Tested before the general currency case, which would display counts for it.
    count = -1;
  } else if (kind == ItemType::CurrencyId || kind == ItemType::CompoundId) {
    // Both stay 0 for a description that is not a currency item: the stock line then shows 0 and
    // the text keeps its argument unfilled.
    int32_t current = 0;
    int32_t max = 0;
    if (const auto* currency = dynamic_cast<const Shared::CommonData::Yal::CurrencyItemDescription*>(d)) {
      ArvMeta::CurrenciesExtensions::GetCurrentCounts(*currency, current, max);
    }
    CommonTooltipWindow::Show(d->Icon().value_or(""), std::string(), ItemsExtensions::GetLocalizedName(*d), TypeName(*d),
                              current, max, ItemsExtensions::GetLocalizedDescription(*d));
    return;
  } else if (kind == ItemType::HeroSkinId && Details().equipmentInfo) {
    // Without an installed window, skins fall through to the last branch and get an ordinary
    // tooltip with a count, and so do runes.
    Details().equipmentInfo(view);
    return;
  } else if (kind == ItemType::RuneId && Details().runeItem) {
    Details().runeItem(view);
    return;
  } else {
    count = ItemsExtensions::GetItemsCount(*d, -1);
  }
  Show(*d, count, -1);
}

void BaseTooltipWindow::Show(const ItemBaseDescription& itemDescription) {
  // The view is borrowed from a pool and given back right after the call, so an installed detail
  // window must copy what it needs instead of keeping the reference.
  View* v = View::Retain();
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByItemDescription(*v, &itemDescription, 0);
  Show(*v);
  View::Release(v);
}

void BaseTooltipWindow::ShowDropItem(const Shared::CommonData::Yal::DropItem& dropItem) {
  View* v = View::Retain();
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByDropItem(*v, dropItem);
  Show(*v);
  View::Release(v);
}

void BaseTooltipWindow::ShowFakeDrop(const Shared::CommonData::Yal::FakeDrop& fakeDrop) {
  using Types = Shared::CommonData::Yal::FakeDrop::Types;
  switch (fakeDrop.Type()) {
    case Types::IconWithCount:
      // A drop of this type has no tooltip, and that is not an error, unlike the unknown types
      // logged below.
      return;
    case Types::Tooltip:
      if (const auto* t = dynamic_cast<const Shared::CommonData::Yal::Tooltips::FakeDropTooltip*>(&fakeDrop)) Show(*t);
      return;
    case Types::Item:
      if (const auto* i = dynamic_cast<const Shared::CommonData::Yal::FakeDropItem*>(&fakeDrop)) {
        // An item drop may be empty, in which case nothing is shown.
        if (i->DropItem) ShowDropItem(*i->DropItem);
      }
      return;
    default:
      Shared::Log::e("BaseTooltipWindow.Show() Unexpected fakeDrop.Type={0}", static_cast<int32_t>(fakeDrop.Type()));
      return;
  }
}

void BaseTooltipWindow::ShowConditionContainer(const ItemBaseDescription& description) {
  const auto* c = dynamic_cast<const Shared::CommonData::Yal::ConditionContainerItemDescription*>(&description);
  // The container's content is preferred. The plain tooltip serves when the cast fails or the
  // content could not be shown.
  if (c != nullptr && ArvMeta::ContainersExtensions::TryToShowContent(*c)) return;
  ShowBaseContainer(description);
}

void BaseTooltipWindow::ShowEquipmentItemDescription(const View& view, const Shared::CommonData::Yal::Price* price,
                                                     std::function<void()> onBuyClick) {
  // Equipment that belongs to a hero compares with what the hero wears;
  // other equipment shows its card.
  const auto* e = dynamic_cast<const Shared::CommonData::Yal::EquipmentItemDescription*>(view.itemDescription);
  if (e != nullptr && ArvMeta::EquipmentExtensions::HasHero(*e) && Details().equipmentCompare) {
    // Only this window receives the price and the buy callback. On the other two paths both are
    // dropped and the callback is never run.
    Details().equipmentCompare(view, price, std::move(onBuyClick));
  } else if (Details().equipmentInfo) {
    Details().equipmentInfo(view);
  } else if (view.itemDescription != nullptr) {
    ShowMiniEquipmentItemDescription(*view.itemDescription);
  }
}

// ---- CommonTooltipWindow

CommonTooltipWindow::CommonTooltipWindow() : BaseTooltipWindow("Tooltip") {
  WindowLayouts::LoadBuiltin();
  // On failure all element pointers stay null and mComplete stays false, which Show checks before
  // it touches them.
  if (!WindowLayouts::Build("Tooltip", *this)) return;
  UIElement& r = root();
  blockingClickRectTransform = WindowLayouts::Bind(r, "panel");
  bigIconImage = WindowLayouts::Bind(r, "panel/bigIcon");
  smallIconImage = WindowLayouts::Bind(r, "panel/smallIcon");
  mesh = WindowLayouts::Bind(r, "panel/mesh");
  headerLabel = WindowLayouts::Bind(r, "panel/header");
  classCanvasGroup = WindowLayouts::Bind(r, "panel/class");
  classIconMesh = WindowLayouts::Bind(r, "panel/class/icon");
  classLabel = WindowLayouts::Bind(r, "panel/class/label");
  subtitleLabel = WindowLayouts::Bind(r, "panel/subtitle");
  countCanvasGroup = WindowLayouts::Bind(r, "panel/count");
  countLabel = WindowLayouts::Bind(r, "panel/count/label");
  textLabel = WindowLayouts::Bind(r, "panel/text");
  if (UIElement* stars = WindowLayouts::Bind(r, "panel/stars")) {
    // Keeps the layout's child order, which is the order in which SetStars receives them.
    for (const auto& s : stars->children()) starsImages.push_back(s.get());
  }
  // Stars are left out of the test, so a layout without them is still complete and simply shows no
  // grade.
  mComplete = blockingClickRectTransform && bigIconImage && smallIconImage && mesh && headerLabel && classCanvasGroup &&
              classIconMesh && classLabel && subtitleLabel && countCanvasGroup && countLabel && textLabel;
}

CommonTooltipWindow* CommonTooltipWindow::Show(const std::string& bigIconSprite, const std::string& smallIconSprite,
                                               const std::string& header, const std::string& subtitle, int32_t count,
                                               int32_t maxCount, const std::string& text) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  auto* w = m->OpenExclusive<CommonTooltipWindow>(WindowList::Tooltip);
  if (w == nullptr) return nullptr;
  // Past this check, the element pointers can be dereferenced without further tests. An incomplete
  // window is closed again, and callers must handle null.
  if (!w->Complete()) {
    m->Close(w, true);
    return nullptr;
  }
  WindowResourceHelperExtensions::LoadSprite(*w->bigIconImage, bigIconSprite);
  WindowResourceHelperExtensions::LoadSprite(*w->smallIconImage, smallIconSprite);
  // Stops a mesh still loading for an earlier tooltip from turning up in this one.
  WindowResourceHelperExtensions::CancelLoading(*w->mesh);
  HelperExtension::SetText(w->headerLabel, header);
  HelperExtension::SetText(w->subtitleLabel, subtitle);
  // Zero counts as a real amount and is shown; a negative value means there is no stock line.
  if (count >= 0) {
    HelperExtension::SetText(w->countLabel, WithNumber(HelperExtension::Localize("window/in_stock"), count));
    HelperExtension::SetVisible(*w->countCanvasGroup, true);
  } else {
    HelperExtension::SetVisible(*w->countCanvasGroup, false);
  }
  // The maximum fills {0} in the description: 50 is inserted there, while 0 or -1 leaves the text
  // untouched.
  HelperExtension::SetText(w->textLabel, maxCount < 1 ? text : WithNumber(text, maxCount));
  return w;
}

CommonTooltipWindow* CommonTooltipWindow::Show(const std::string& meshPath, const std::string& header,
                                               const std::string& subtitle, int32_t count, int32_t maxCount,
                                               const std::string& text) {
  CommonTooltipWindow* w = Show(std::string(), std::string(), header, subtitle, count, maxCount, text);
  // Has to follow the call above, which cancels any loading on this element.
  if (w != nullptr) WindowResourceHelperExtensions::LoadMesh(*w->mesh, meshPath);
  return w;
}

void CommonTooltipWindow::ShowClass(const Shared::CommonData::Yal::HeroClassDescription& cls) {
  // The class block replaces the type name that Show wrote as the subtitle, so this belongs after
  // Show.
  HelperExtension::SetText(subtitleLabel, "");
  const Color color = FromPacked(cls.Color);
  WindowResourceHelperExtensions::LoadMesh(*classIconMesh, cls.Icon);
  classIconMesh->color = color;
  HelperExtension::SetText(classLabel, ArvMeta::HeroClassesExtensions::GetLocalizedName(cls));
  classLabel->textColor = color;
  HelperExtension::SetVisible(*classCanvasGroup, true);
}

void CommonTooltipWindow::OnShow() {
  BaseTooltipWindow::OnShow();
  // The window is reused, so the stars of an earlier hero are made transparent here, and only the
  // hero tooltip sets them again.
  for (UIElement* s : starsImages) s->color.a = 0;
  // Checked for null because OnShow also runs for a window whose layout failed, before Show tests
  // Complete.
  if (classCanvasGroup != nullptr) HelperExtension::SetVisible(*classCanvasGroup, false);
}

void CommonTooltipWindow::OnHide() {
  // Pending loads are cancelled so that none finishes into a hidden window. The null checks are
  // needed because an incomplete window is closed through here as well.
  if (bigIconImage != nullptr) WindowResourceHelperExtensions::CancelLoading(*bigIconImage);
  if (smallIconImage != nullptr) WindowResourceHelperExtensions::CancelLoading(*smallIconImage);
  if (mesh != nullptr) WindowResourceHelperExtensions::CancelLoading(*mesh);
  if (classIconMesh != nullptr) WindowResourceHelperExtensions::CancelLoading(*classIconMesh);
  BaseTooltipWindow::OnHide();
}

}  // namespace Client::UI
