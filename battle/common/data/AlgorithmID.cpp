/*
 * Turns an algorithm id into text and moves it through a serializer, either as two full Int32
 * values or in the 3-byte form, where one entry point picks reading or writing from the
 * serializer's mode.
 */
#include "battle/common/data/AlgorithmID.h"

#include "core/diag/Diagnostics.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/SerializerCasts.h"

namespace Shared::Battle::Common {

std::string AlgorithmID::ToString() const { return std::to_string(mTypeId) + ":" + std::to_string(mSDataId); }

bool AlgorithmID::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mTypeId);
  dst.Add(mSDataId);
  return true;
}

}  // namespace Shared::Battle::Common

namespace Serializer::Extensions {

using Shared::Battle::Common::AlgorithmID;

// The widths of the locals fix how many bytes each Add takes, and their order must match
// WriteAlgorithmId. Being unsigned, they widen to 0..255 and 0..65535, so no negative id comes
// out.
AlgorithmID IDDataExtentions::ReadAlgorithmId(IBinarySerializer& serializer) {
  uint8_t typeId = 0;
  uint16_t dataId = 0;
  serializer.Add(typeId);
  serializer.Add(dataId);
  return AlgorithmID::FromRawData(int32_t(typeId), int32_t(dataId));
}

void IDDataExtentions::WriteAlgorithmId(IBinarySerializer& serializer, const AlgorithmID& algorithmId) {
  DBG::Diagnostics::Assert(algorithmId.TypeId() >= 0 && algorithmId.TypeId() <= 255, "Algorithm type id {0} is too big",
                           algorithmId.TypeId());
  DBG::Diagnostics::Assert(algorithmId.DataId() >= 0 && algorithmId.DataId() < 65536, "Algorithm data id {0} is too big",
                           algorithmId.DataId());
  // Narrowing keeps only the low bits: a type id of 300 would be written as 300 - 256 = 44, which
  // is why the ranges are asserted first.
  uint8_t typeId = uint8_t(uint32_t(algorithmId.TypeId()) & 0xFFu);
  uint16_t dataId = uint16_t(uint32_t(algorithmId.DataId()) & 0xFFFFu);
  serializer.Add(typeId);
  serializer.Add(dataId);
}

void IDDataExtentions::AddAlgorithm(IBinarySerializer& serializer, AlgorithmID& algorithmId) {
  if (serializer.isReader()) {
    algorithmId = ReadAlgorithmId(serializer);
  } else {
    WriteAlgorithmId(serializer, algorithmId);
  }
}

void IDDataExtentions::AddAlgorithm(IBinarySerializer& serializer, std::optional<std::vector<AlgorithmID>>& algorithmIds) {
  AddArrayOf(serializer, algorithmIds, [&serializer](AlgorithmID& id) { AddAlgorithm(serializer, id); });
}

}  // namespace Serializer::Extensions
