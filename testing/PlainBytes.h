#pragma once

// Bytes written and read by the plain serializer (the trivial factory: presence
// bytes, no model index), for tests that compare written forms.

#include <cstdint>
#include <vector>

#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

namespace Testing {

// What `write` writes on a plain writer.
template <class F>
std::vector<uint8_t> PlainWritten(F&& write) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  write(static_cast<Serializer::IBinarySerializer&>(writer));
  return writer.ToArray();
}

// `read` run on a plain reader over `bytes`.
template <class F>
void PlainRead(std::vector<uint8_t> bytes, F&& read) {
  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  read(static_cast<Serializer::IBinarySerializer&>(reader));
}

}  // namespace Testing
