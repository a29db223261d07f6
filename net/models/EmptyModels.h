#pragma once

// The request and response models without fields, for declarations whose
// request or answer carries nothing.

#include "serializer/binary/IDataStruct.h"

namespace Shared::ArvMeta {

class EmptyRequest final : public Serializer::IDataStruct {
 public:
  // One shared instance, never changed (the model has no state).
  static EmptyRequest& Instance();
  // Writes and reads nothing.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class EmptyResponse final : public Serializer::IDataStruct {
 public:
  static EmptyResponse& Instance();
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta
