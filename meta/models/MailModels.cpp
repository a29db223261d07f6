/*
 * Writes the mailbox models to the serializer one field at a time, so the order of the calls is
 * the wire layout and must match the other side. The one decision made here is whether a message
 * shows its own texts or its template's.
 */
#include "meta/models/MailModels.h"

#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Meta::Common::Yal::MailMessages {

using Serializer::Extensions::IdTypesExtensions;

bool MailMessageClient::UseTextFromTemplate() const {
  // An absent text and an empty one count alike, and one non-empty text is enough to keep the
  // template out: title "Hi" with no text gives false.
  return (!Title || Title->empty()) && (!Text || Text->empty());
}

bool MailMessageClient::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, Id);
  dst.Add(TypeId);
  dst.Add(TemplateId);
  dst.Add(Title);
  dst.Add(Text);
  dst.Add(SendDate);
  Serializer::Extensions::NullableTypesExtensions::AddNullable(dst, DeleteTime);
  const bool ok = dst.Add(DropItems);
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, Status);
  return ok;
}

bool MailMessageReadRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, MailMessageIds);
  return true;
}

bool MailMessageCollectRewardRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, MailMessageIds);
  return true;
}

}  // namespace Meta::Common::Yal::MailMessages
