#pragma once

// The model writer and reader over the transports' element memory buffer
// (core/buffer/BufferWriter.h, BufferReader.h): primitives are typed
// elements and every length prefix is one 32-bit element, -1 for null.
// Bytes written here read back only through BufferDataReader.

#include "core/buffer/BufferReader.h"
#include "core/buffer/BufferWriter.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

namespace Serializer {

using BufferDataWriter = BinarySerializer::DataWriter<Shared::Buffer::BufferWriter>;
using BufferDataReader = BinarySerializer::DataReader<Shared::Buffer::BufferReader>;

}  // namespace Serializer
