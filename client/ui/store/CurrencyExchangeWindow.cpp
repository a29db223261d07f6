/*
 * Turns a price the player cannot cover into a list of exchange packs, buys them, then runs the
 * action that was waiting on that price. Init builds the rows, one for each lacking currency that
 * a pack can fill, and OnShow prices them, so Init has to come before the window is shown. A
 * confirmed purchase sends one request per row. Replies and inventory updates both lead to
 * TryComplete, which tests the original price again. The subscription, the waiting flag and the
 * reply counter carry this state until completion or release.
 */
#include "client/ui/store/CurrencyExchangeWindow.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"

#include <algorithm>
#include <cmath>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/store/StoreExtensions.h"
#include "client/app/hooks/MetaScreens.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;
using ArvMeta::ItemWithCountExtensions;

namespace {
// Item id in which GetPrice states the whole cost of the packs.
constexpr int16_t EXCHANGE_HARD_CURRENCY = 51;

ArvMeta::PlayerInventory* ExchangeInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}
}  // namespace

bool CurrencyExchangeWindow::ItemDescriptionWithCountComparer::operator()(const ItemDescriptionWithCount& a,
                                                                          const ItemDescriptionWithCount& b) const {
  // A row without a description compares as id 0.
  const int16_t ia = a.itemDescription != nullptr ? a.itemDescription->Id : int16_t(0);
  const int16_t ib = b.itemDescription != nullptr ? b.itemDescription->Id : int16_t(0);
  return ia < ib;
}

CurrencyExchangeWindow::CurrencyExchangeWindow() : ArvBaseWindow("CurrencyExchangeWindow") {
  LayoutBinder layout(*this, "CurrencyExchangeWindow");
  headerLabel = &layout.Element("panel/header");
  textLabel = &layout.Element("panel/text");
  resourcesScroll = &Own<RewardList>(*this, layout, "panel/resources");
  resourcesScroll->count = [this] { return static_cast<int32_t>(_scrollElements.size()); };
  resourcesScroll->refresh = [this](RewardElement& cell, int32_t index) { RefreshCell(cell, index); };
  cancelButton = &layout.Button("panel/cancel");
  buyButton = &LayoutWidgets::PriceButton(*this, layout, "panel/buy");
}

CurrencyExchangeWindow::~CurrencyExchangeWindow() { Unsubscribe(); }

void CurrencyExchangeWindow::Awake() {
  ArvBaseWindow::Awake();
  cancelButton->onClick = [this] { OnCancelClick(); };
  buyButton->onClick = [this] { OnBuyClick(); };
}

void CurrencyExchangeWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(headerLabel, HelperExtension::Localize("window/currency_exchange_header"));
  HelperExtension::SetText(textLabel, HelperExtension::Localize("window/currency_exchange_text"));
  cancelButton->SetCaption(HelperExtension::Localize("button/cancel"));
  buyButton->SetCaption(HelperExtension::Localize("button/buy"));
}

void CurrencyExchangeWindow::Init(const Yal::ValuePrice& price, std::function<void()> callback) {
  _callback = std::move(callback);
  _originalPrice = price;
  _scrollElements.clear();
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const Yal::ItemsDescriptions* items = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const int32_t elements = ArvMeta::PriceExtensions::CountElements(price);
  for (int32_t i = 0; i < elements; ++i) {
    const Yal::ValueItemWithCount element = ArvMeta::PriceExtensions::TryGetElement(price, i);
    // Only the shortfall is bought: a price of 300 with 50 held leaves 250 missing, and a currency
    // held in full gets no row.
    const int64_t missing = int64_t(element.Count) - ItemWithCountExtensions::GetCountFromInventory(element);
    if (missing <= 0) continue;
    const Yal::StoreItemDescription* storeItem = ItemWithCountExtensions::GetCurrencyExchangeStoreItemDescription(element);
    if (storeItem == nullptr) continue;
    const Yal::DropItem* first = storeItem->DropItems != nullptr && !storeItem->DropItems->Items.empty()
                                     ? storeItem->DropItems->Items.front().get()
                                     : nullptr;
    // A pack that gives nothing can never cover the gap.
    if (first == nullptr || first->Count <= 0) {
      Shared::Log::e("CurrencyExchangeWindow: exchange store item {0} gives no {1}", storeItem->Id, element.ItemDescId);
      continue;
    }
    ItemDescriptionWithCount row;
    const Shared::CommonData::ItemBaseDescription* const* found =
        items != nullptr ? items->Items.TryGet(element.ItemDescId) : nullptr;
    row.itemDescription = found != nullptr ? *found : nullptr;
    if (row.itemDescription == nullptr) {
      Shared::Log::e("CurrencyExchangeWindow: item {0} is not in the item database", element.ItemDescId);
      continue;
    }
    row.count = int32_t(missing);
    row.storeItemDescription = storeItem;
    // Rounds up so that the packs cover the gap: 250 missing at 100 per pack gives (250 + 99) /
    // 100 = 3 packs, and 200 missing gives 2. The count check above keeps the divisor above zero.
    row.storeItemCount = int32_t((missing + first->Count - 1) / first->Count);
    _scrollElements.push_back(row);
  }
  std::stable_sort(_scrollElements.begin(), _scrollElements.end(), ItemDescriptionWithCountComparer{});
}

// Sums pack price times pack count over the rows in 64 bits, then caps the total because a price
// element holds a 32-bit count. Three packs at 20 and one at 50 give 110; no rows give 0.
Yal::ValuePrice CurrencyExchangeWindow::GetPrice() const {
  int64_t sum = 0;
  for (const ItemDescriptionWithCount& row : _scrollElements) {
    sum += int64_t(Yal::PriceExtensions::GetHardPrice(row.storeItemDescription->Price.get())) * row.storeItemCount;
  }
  if (sum > INT32_MAX) sum = INT32_MAX;
  return Yal::ValuePrice(Yal::ValueItemWithCount(EXCHANGE_HARD_CURRENCY, int32_t(sum)));
}

void CurrencyExchangeWindow::RefreshCell(RewardElement& cell, int32_t index) {
  if (index < 0 || size_t(index) >= _scrollElements.size()) return;
  const ItemDescriptionWithCount& row = _scrollElements[size_t(index)];
  // The view is borrowed from the pool just for this fill, so each Retain here is paired with the
  // Release below.
  ArvMeta::ItemWithCountNanoPoolObject* view = ArvMeta::ItemWithCountNanoPoolObject::Retain();
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByItemDescription(*view, row.itemDescription, row.count);
  cell.Init(*view);
  ArvMeta::ItemWithCountNanoPoolObject::Release(view);
}

void CurrencyExchangeWindow::OnShow() {
  ArvBaseWindow::OnShow();
  resourcesScroll->scroll->RefillCells(0, true);
  // Kept in a field so that OnBuyClick checks the same amount that the button shows.
  _price = GetPrice();
  buyButton->SetValuePrice(_price, true);
}

void CurrencyExchangeWindow::OnHide() { ArvBaseWindow::OnHide(); }

void CurrencyExchangeWindow::OnBuyClick() {
  // The purchase itself is only the callback of this check, which may answer later than the click.
  ArvMeta::PriceExtensions::IsEnoughAsync(_price, [this] { ForceBuy(); });
}

void CurrencyExchangeWindow::ForceBuy() {
  if (_scrollElements.empty()) return;
  Client::Hooks::MetaScreens().OpenSpinner();
  // Raised before the first request goes out, because TryComplete ignores replies and inventory
  // updates while the flag is down.
  _isWaitingForResult = true;
  // A purchase's push may come after its reply: the update re-tests too.
  mInventory = ExchangeInventory();
  if (mInventory != nullptr && mUpdates == 0) {
    mUpdates = mInventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>&) { TryComplete(); });
  }
  // The whole batch is counted before the first send, so an early reply cannot bring the counter
  // to zero while other rows are still to be sent.
  mPendingReplies += int32_t(_scrollElements.size());
  for (const ItemDescriptionWithCount& row : _scrollElements) {
    StoreExtensions::ForcePurchase(
        *row.storeItemDescription, row.storeItemCount,
        [this](const Shared::ArvMeta::ItemsDropData& drop) { OnBuySuccess(drop); },
        [this](const NewProtocol::IRequestFail* fail) {
          ArvMeta::ItemsExtensions::OnErrorResponse(fail);
          // A failure counts as a reply too; otherwise the counter would stay above zero and the
          // spinner would not be closed by OnReply.
          OnReply();
        });
  }
}

void CurrencyExchangeWindow::OnBuySuccess(const Shared::ArvMeta::ItemsDropData&) {
  // Completion is tried first: when it succeeds it lowers the waiting flag, and the OnReply that
  // follows then leaves the spinner alone.
  TryComplete();
  OnReply();
}

void CurrencyExchangeWindow::OnReply() {
  // OnRelease sets the counter to zero, so a reply that comes in after it must not push the count
  // negative.
  if (mPendingReplies > 0) --mPendingReplies;
  // Every reply is in and the price is still short: the spinner goes, the
  // window keeps waiting for a late push.
  if (mPendingReplies == 0 && _isWaitingForResult) Client::Hooks::MetaScreens().CloseSpinner();
}

void CurrencyExchangeWindow::TryComplete() {
  if (!_isWaitingForResult) return;
  // Tests the price that was asked for, not the hard currency cost in _price: the goal is reached
  // only when the bought currencies have arrived.
  if (!ArvMeta::PriceExtensions::IsEnoughSync(_originalPrice, false)) return;
  // Lowered before anything else runs, so a further reply or update cannot complete the same
  // request twice.
  _isWaitingForResult = false;
  Unsubscribe();
  ArvMeta::ItemsExtensions::OnSuccessResponse();
  // Taken out of the field before closing, since OnRelease clears _callback. It runs last, when
  // the close has been requested, so the action may open windows of its own or ask for another
  // exchange.
  std::function<void()> callback = std::move(_callback);
  _callback = nullptr;
  OnCloseClick();
  if (callback) callback();
}

void CurrencyExchangeWindow::Unsubscribe() {
  // Leaves both fields empty, so calling it again from OnRelease or the destructor does nothing.
  if (mInventory != nullptr && mUpdates != 0) mInventory->InventoryWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
}

void CurrencyExchangeWindow::OnRelease() {
  Unsubscribe();
  _isWaitingForResult = false;
  mPendingReplies = 0;
  _callback = nullptr;
  _originalPrice = Yal::ValuePrice();
  _scrollElements.clear();
  resourcesScroll->scroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
