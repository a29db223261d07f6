/*
 * Builds the sorted entries that the events window lists and finds where the selected event landed
 * among them. Build takes the held events, then the pending ones, sorts them with the comparer and
 * looks the selected entry up again by its source pointer. The entries borrow their pointers, so
 * the list has to be rebuilt when the inventory's events change.
 */
#include "client/ui/events/MetaEventsList.h"

#include <algorithm>
#include <cmath>

namespace Client::UI {

namespace {
float MetaEventOrder(const MetaEventScrollItemData& entry) {
  const auto* data = entry.description != nullptr ? entry.description->Data() : nullptr;
  return data != nullptr && data->Visual != nullptr ? data->Visual->Order : 0.0f;
}
}  // namespace

bool MetaEventScrollItemDataComparer::operator()(const MetaEventScrollItemData& a, const MetaEventScrollItemData& b) const {
  if (a.hasEvent != b.hasEvent) return a.hasEvent;
  const float oa = MetaEventOrder(a);
  const float ob = MetaEventOrder(b);
  const bool na = std::isnan(oa);
  const bool nb = std::isnan(ob);
  // With one NaN the number goes first; two NaNs fall through to the ids. Left to the comparison
  // below, a NaN would tie with both 1 and 2, which breaks the order std::stable_sort needs.
  if (na != nb) return nb;
  if (!na && oa != ob) return oa < ob;
  const int16_t ia = a.description != nullptr ? a.description->Id : 0;
  const int16_t ib = b.description != nullptr ? b.description->Id : 0;
  return ia < ib;
}

int32_t MetaEventsList::Build(std::vector<MetaEventScrollItemData>& entries,
                              const ArvMeta::GameEventsExtensions::Table& gameEvents,
                              const Shared::Meta::Common::PendingGameEvents* pendingGameEvents,
                              const Shared::CommonData::Yal::ItemsDescriptions* itemsDescriptions,
                              int16_t selectedDescriptionId) {
  entries.clear();
  entries.reserve(size_t(std::max(gameEvents.Count(), 0)));
  // The source object is remembered and not an index, because the sort below moves the entries.
  const void* found = nullptr;
  for (const auto& [id, item] : gameEvents) {
    if (item == nullptr || item->gameEventDescription == nullptr) continue;
    entries.push_back({item, nullptr, item->gameEventDescription, true});
    if (item->DescId == selectedDescriptionId) found = item;
  }
  if (pendingGameEvents != nullptr) {
    for (const auto& pending : pendingGameEvents->GameEvents) {
      if (pending == nullptr || itemsDescriptions == nullptr) continue;
      const auto* const* description = itemsDescriptions->GameEvents.TryGet(pending->DescId);
      if (description == nullptr || *description == nullptr) continue;
      entries.push_back({nullptr, pending.get(), *description, false});
      if (pending->DescId == selectedDescriptionId) found = pending.get();
    }
  }
  // Stable, so that entries equal in every key keep the inventory's order.
  std::stable_sort(entries.begin(), entries.end(), MetaEventScrollItemDataComparer{});
  if (found == nullptr) return -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    // An entry has one source: clientData when active, pendingGameEvent otherwise.
    const void* source = entries[i].hasEvent ? static_cast<const void*>(entries[i].clientData)
                                             : static_cast<const void*>(entries[i].pendingGameEvent);
    if (source == found) return int32_t(i);
  }
  return -1;
}

}  // namespace Client::UI
