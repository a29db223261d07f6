/*
 * Gives the two gift requests and their answers their field order on the wire.
 */
#include "meta/models/CommonModels.h"

namespace Shared::ArvMeta {

bool GiveSingleGiftRequest::Serialize(Serializer::IBinarySerializer&) { return true; }

bool GiveSingleGiftRequest::Response::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(GivenItems); }

}  // namespace Shared::ArvMeta

namespace Shared::ArvMeta::Items {

bool GiveItemRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescId);
  dst.Add(Count);
  return true;
}

bool GiveItemRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = dst.Add(GivenItems);
  // The base call stands left of &&, so the result byte still follows a list that failed.
  return Shared::ArvMeta::Response<ResultCode>::Serialize(dst) && ok;
}

}  // namespace Shared::ArvMeta::Items
