#pragma once

// What the description fuzz bodies share: records written and read with the
// peers' factory (presence bytes), a read that fails or raises giving false.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

namespace Shared::Battle::Common::Fuzz {

inline std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) { return std::vector<uint8_t>(data, data + size); }

template <class T>
std::vector<uint8_t> Write(T& model) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  model.Serialize(writer);
  return writer.ToArray();
}

template <class T>
bool Read(T& model, const std::vector<uint8_t>& bytes) {
  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  try {
    return model.Serialize(reader);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Shared::Battle::Common::Fuzz
