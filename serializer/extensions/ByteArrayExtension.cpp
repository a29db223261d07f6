/*
 * Moves a pooled byte array through a serializer, writing it in place and replacing it on reading.
 */
#include "serializer/extensions/ByteArrayExtension.h"

#include <optional>
#include <vector>

#include "core/Exceptions.h"

namespace Serializer::Extensions {

void ByteArrayExtension::AddByteArray(IBinarySerializer& serializer, Shared::ByteArray*& inputData) {
  if (!serializer.isReader()) {
    if (!inputData) throw Shared::NullReferenceException("The ByteArray field is null");
    serializer.AddRawBlock(RawBlock::Of(inputData->Data(), 0, inputData->Length()));
    return;
  }
  // The pointer is cleared before the read, so a throwing read cannot leave the field naming a
  // released array.
  if (inputData) {
    inputData->Release();
    inputData = nullptr;
  }
  std::optional<std::vector<uint8_t>> bytes;
  serializer.Add(bytes);
  if (!bytes) throw Shared::NullReferenceException("A null byte array cannot be read into a ByteArray field");
  // Taken before the move, since argument evaluation order is unspecified.
  const int32_t length = int32_t(bytes->size());
  inputData = Shared::ByteArray::AssumeControl(std::move(*bytes), length, true);
}

}  // namespace Serializer::Extensions
