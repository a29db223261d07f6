/*
 * Each Instance builds its object on the first call, and Serialize reports success without
 * touching the serializer it is given.
 */
#include "net/models/EmptyModels.h"

namespace Shared::ArvMeta {

EmptyRequest& EmptyRequest::Instance() {
  static EmptyRequest instance;
  return instance;
}

bool EmptyRequest::Serialize(Serializer::IBinarySerializer&) { return true; }

EmptyResponse& EmptyResponse::Instance() {
  static EmptyResponse instance;
  return instance;
}

bool EmptyResponse::Serialize(Serializer::IBinarySerializer&) { return true; }

}  // namespace Shared::ArvMeta
