#pragma once

// Gives a test's inventory an item as an update of the server's would.

#include <memory>
#include <utility>
#include <vector>

#include "meta/models/ItemUpdates.h"
#include "testing/app/MetaRig.h"

namespace Testing::App {

// The item, now in the rig's inventory.
template <class T>
T* Put(MetaRig& rig, std::unique_ptr<T> item) {
  T* raw = item.get();
  std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> batch;
  batch.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(std::move(item)));
  rig.Inventory().OnItemsUpdated(batch);
  return raw;
}

}  // namespace Testing::App
