#pragma once

// A record copied through its own wire form with the records' factory, so
// that the copy owns all it holds (typed database records included) and
// outlives the reply or the table it came from; null when it does not read
// back.

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

namespace ArvMeta {

template <class T>
std::unique_ptr<T> CopyOf(const T& record) {
  Shared::Battle::Common::CommonResoucesFactory factory;
  Serializer::DataWriter writer(factory);
  // Writing only reads the record.
  if (!const_cast<T&>(record).Serialize(writer)) return nullptr;
  const std::vector<uint8_t> bytes = writer.ToArray();
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  auto copy = std::make_unique<T>();
  try {
    if (!copy->Serialize(reader)) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return copy;
}

}  // namespace ArvMeta
