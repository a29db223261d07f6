#pragma once

// The work the store and mail screens' allocation tests and benchmark share:
// a bank tab of many store entries and pushes of many mail messages.

#include <cstdint>
#include <memory>

#include "meta/items/StoreDescriptions.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MailModels.h"

namespace Testing::Ui {

// Shelf 0 with `entries` store entries (ids from 100, entry i dropping
// 100 + i of item 13 for 10 + i of currency 51), then empty shelves 2, 5
// and 7.
std::unique_ptr<Shared::CommonData::Yal::StoreDataContainer> BankStore(int16_t entries);

// Message `id` of push `round`: read, dated 1000 + (id % 7) * 60 + round, so
// that equal dates repeat every 7 ids.
std::unique_ptr<::Meta::Common::Yal::MailMessages::MailMessageClient> MailMessage(int32_t id, int32_t round);

// Messages 1 to `count` of push `round`, each of `type`.
::Meta::Common::Yal::MailMessages::MailMessagesUpdates MailPush(::Meta::Common::Yal::Updates::UpdateType type,
                                                              int32_t round, int32_t count);

}  // namespace Testing::Ui
