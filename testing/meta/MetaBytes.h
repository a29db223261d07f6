#pragma once

// A meta record's bytes as the server sends them: written with the meta
// records registered and the data files' factory.

#include <cstdint>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "meta/database/MetaRecordRegistration.h"
#include "serializer/binary/DataWriter.h"

namespace Testing::Meta {

template <class T>
std::vector<uint8_t> Bytes(T& model) {
  Shared::CommonData::Yal::RegisterMetaRecords();
  Shared::Battle::Common::CommonResoucesFactory factory;
  Serializer::DataWriter writer(factory);
  model.Serialize(writer);
  return writer.ToArray();
}

}  // namespace Testing::Meta
