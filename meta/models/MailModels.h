#pragma once

// The mailbox: messages with texts (or their template's), a send date, an
// optional deletion time and reward; the pushed update list and the read
// and collect requests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ids/ID.h"
#include "meta/database/Drops.h"
#include "meta/models/ItemUpdates.h"

namespace Meta::Common::Yal::MailMessages {

enum class MailMessageStatus : uint8_t { New = 0, Read = 1, Collected = 2, Deleted = 3 };

// The tag of mail message ids.
class IMailMessage {
 public:
  virtual ~IMailMessage() = default;
};
using MailMessageID = Shared::ID<IMailMessage>;

class MailMessageClient final : public Serializer::IDataStruct {
 public:
  MailMessageClient() = default;
  MailMessageClient(MailMessageID id, int16_t typeId, int16_t templateId, MailMessageStatus status,
                    std::optional<std::string> title, std::optional<std::string> text, int32_t sendDate,
                    std::optional<int32_t> deleteTime, std::unique_ptr<Shared::CommonData::Yal::DropItems> dropItems)
      : Id(id),
        TypeId(typeId),
        TemplateId(templateId),
        Title(std::move(title)),
        Text(std::move(text)),
        SendDate(sendDate),
        DeleteTime(deleteTime),
        DropItems(std::move(dropItems)),
        Status(status) {}

  MailMessageID Id;
  int16_t TypeId = 0;
  int16_t TemplateId = 0;
  std::optional<std::string> Title;
  std::optional<std::string> Text;
  int32_t SendDate = 0;
  // Absent when the message stays.
  std::optional<int32_t> DeleteTime;
  // Absent when the message carries no reward.
  std::unique_ptr<Shared::CommonData::Yal::DropItems> DropItems;
  MailMessageStatus Status = MailMessageStatus::New;

  // Both texts empty or absent: the template's texts are shown.
  bool UseTextFromTemplate() const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class MailMessagesUpdates final : public ::Meta::Common::Yal::Updates::Updates<MailMessageClient> {
 public:
  MailMessagesUpdates() = default;
  explicit MailMessagesUpdates(std::vector<::Meta::Common::Yal::Updates::UpdateContainer<MailMessageClient>> list)
      : ::Meta::Common::Yal::Updates::Updates<MailMessageClient>(std::move(list)) {}
};

class MailMessageReadRequest final : public Serializer::IDataStruct {
 public:
  std::vector<MailMessageID> MailMessageIds;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class MailMessageCollectRewardRequest final : public Serializer::IDataStruct {
 public:
  std::vector<MailMessageID> MailMessageIds;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Meta::Common::Yal::MailMessages
