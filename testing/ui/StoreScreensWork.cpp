/*
 * Builds store and mail data from plain counters, so equal arguments give equal content. Shelf
 * cards refer to store items by id, not by pointer, and the push builder gets its entries from the
 * single-message builder. The caller owns what is returned.
 */
#include "testing/ui/StoreScreensWork.h"

#include <optional>
#include <string>
#include <utility>

#include "meta/buildings/ShelfDescriptions.h"

namespace Testing::Ui {

namespace Yal = Shared::CommonData::Yal;
namespace MM = Meta::Common::Yal::MailMessages;

std::unique_ptr<Yal::StoreDataContainer> BankStore(int16_t entries) {
  auto store = std::make_unique<Yal::StoreDataContainer>();
  auto shelf = std::make_unique<Yal::ShelfDescription>();
  shelf->Id = 0;
  for (int16_t i = 0; i < entries; ++i) {
    auto item = std::make_unique<Yal::StoreItemDescription>();
    // The card made below carries this same id in StoreItem, which ties the two lists together;
    // ids fit int16_t up to 32668 entries.
    item->Id = int16_t(100 + i);
    item->DropItems = std::make_unique<Yal::DropItems>();
    item->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(13, 100 + i));
    item->Price = std::make_unique<Yal::Price>();
    item->Price->Add(51, 10 + i);
    store->StoreItems.push_back(std::move(item));
    auto card = std::make_unique<Yal::StoreShelfItemDescription>();
    card->StoreItem = int16_t(100 + i);
    card->Name = "store/entry";
    shelf->ShelfItems.push_back(std::move(card));
  }
  store->Shelfs.push_back(std::move(shelf));
  for (int16_t id : {int16_t(2), int16_t(5), int16_t(7)}) {
    auto other = std::make_unique<Yal::ShelfDescription>();
    other->Id = id;
    store->Shelfs.push_back(std::move(other));
  }
  return store;
}

std::unique_ptr<MM::MailMessageClient> MailMessage(int32_t id, int32_t round) {
  // Ids 1 and 8 of round 2 both get 1000 + 60 + 2 = 1062.
  return std::make_unique<MM::MailMessageClient>(MM::MailMessageID(id), int16_t(1), int16_t(1),
                                                 MM::MailMessageStatus::Read, std::string("t"), std::string("x"),
                                                 1000 + (id % 7) * 60 + round, std::nullopt, nullptr);
}

MM::MailMessagesUpdates MailPush(Meta::Common::Yal::Updates::UpdateType type, int32_t round, int32_t count) {
  MM::MailMessagesUpdates u;
  // A negative count would become a huge size_t in the cast, so it reserves 0 and the loop adds
  // nothing.
  u.List.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 1; i <= count; ++i) u.List.emplace_back(type, MailMessage(i, round));
  return u;
}

}  // namespace Testing::Ui
