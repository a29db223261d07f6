/*
 * Turns a resource id into text and moves it through a serializer, either as two full Int32 values
 * or packed into a single UInt16 whose bit layout the read and write helpers must share.
 */
#include "battle/common/data/ResourceID.h"

#include "core/diag/Diagnostics.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/SerializerCasts.h"

namespace Shared::Battle::Common {

std::string ResourceID::ToString() const { return std::to_string(mTypeId) + ":" + std::to_string(mResDataId); }

bool ResourceID::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mTypeId);
  dst.Add(mResDataId);
  return true;
}

}  // namespace Shared::Battle::Common

namespace Serializer::Extensions {

using Shared::Battle::Common::ResourceID;

ResourceID IDDataExtentions::ReadResourceId(IBinarySerializer& serializer) {
  uint16_t raw = 0;
  serializer.Add(raw);
  // Undoes the packing of WriteResourceId: 6149 gives 6149 >> 11 = 3 as the type id and 6149 &
  // 2047 = 5 as the data id.
  return ResourceID::FromRawData(int32_t(raw >> 11), int32_t(raw & 2047u));
}

void IDDataExtentions::WriteResourceId(IBinarySerializer& serializer, const ResourceID& resourceId) {
  DBG::Diagnostics::Assert(resourceId.TypeId() >= 0 && resourceId.TypeId() <= 31, "Resource type id {0} is too big",
                           resourceId.TypeId());
  DBG::Diagnostics::Assert(resourceId.ResDataId() >= 0 && resourceId.ResDataId() < 2048,
                           "Resource data id {0} is too big", resourceId.ResDataId());
  // The masks keep an oversized part out of the other part's bits. Type id 3 with data id 5 gives
  // 3 * 2048 + 5 = 6149; a data id of 2048 would be written as 0 and leave the type id intact.
  uint16_t raw = uint16_t(((uint32_t(resourceId.TypeId()) & 31u) << 11) | (uint32_t(resourceId.ResDataId()) & 2047u));
  serializer.Add(raw);
}

void IDDataExtentions::AddResource(IBinarySerializer& serializer, ResourceID& resourceId) {
  if (serializer.isReader()) {
    resourceId = ReadResourceId(serializer);
  } else {
    WriteResourceId(serializer, resourceId);
  }
}

void IDDataExtentions::AddResource(IBinarySerializer& serializer, std::optional<std::vector<ResourceID>>& resourceIds) {
  AddArrayOf(serializer, resourceIds, [&serializer](ResourceID& id) { AddResource(serializer, id); });
}

}  // namespace Serializer::Extensions
