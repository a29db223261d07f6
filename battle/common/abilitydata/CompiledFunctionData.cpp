/*
 * Moves a formula's name and bytes through one call for both reading and writing, and holds one
 * counted reference to the bytes. Construction and reading both end in CalcHash, so the hash
 * follows the bytes.
 */
#include "battle/common/abilitydata/CompiledFunctionData.h"

#include <vector>

#include "core/bytes/ByteArrayEqualityComparer.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

CompiledFunctionData::CompiledFunctionData(std::optional<std::string> name, Shared::ByteArray* bytes)
    : mName(std::move(name)), mData(bytes) {
  CalcHash();
}

Shared::ByteArray* CompiledFunctionData::GetBytes() const { return mData ? mData->AddRef() : nullptr; }

void CompiledFunctionData::CalcHash() { mHash = SharedCode::Shared::ByteArrayEqualityComparer::CalcHashCode(mData); }

// Clearing the pointer makes a second call harmless, such as the destructor's after an early
// release. The hash keeps its value until CalcHash runs again.
void CompiledFunctionData::ReleaseData() {
  if (mData) mData->Release();
  mData = nullptr;
}

bool CompiledFunctionData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mName);
  if (!dst.isReader()) {
    std::optional<std::vector<uint8_t>> bytes;
    if (mData) bytes.emplace(mData->Data().begin(), mData->Data().begin() + mData->Length());
    dst.Add(bytes);
    return true;
  }
  std::optional<std::vector<uint8_t>> bytes;
  dst.Add(bytes);
  // The old reference must go before the pointer is overwritten, or it would leak; absent bytes
  // then leave null.
  ReleaseData();
  if (bytes) mData = Shared::ByteArray::AssumeControl(std::move(*bytes));
  CalcHash();
  return true;
}

}  // namespace Shared::Battle::Common
