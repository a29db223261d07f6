#pragma once

// A formula of an ability record in the formula language's stored form.
// Stored: the name, then the bytes behind their count; the hash of the
// bytes (the key of the per-thread expression cache) is computed after
// reading.

#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes/ByteArray.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle::Common {

class ICompiledFunctionData {
 public:
  virtual ~ICompiledFunctionData() = default;
  virtual const std::optional<std::string>& Name() const = 0;
  // The stored formula with one more reference, the caller's to release;
  // null without one.
  virtual Shared::ByteArray* GetBytes() const = 0;
  virtual int32_t Hash() const = 0;
};

// Nested in an ability record; it holds one reference of its bytes.
class CompiledFunctionData final : public ICompiledFunctionData, public Serializer::IDataStruct {
 public:
  CompiledFunctionData() = default;
  // Takes over the reference of `bytes`.
  CompiledFunctionData(std::optional<std::string> name, Shared::ByteArray* bytes);
  ~CompiledFunctionData() override { ReleaseData(); }
  CompiledFunctionData(const CompiledFunctionData&) = delete;
  CompiledFunctionData& operator=(const CompiledFunctionData&) = delete;

  const std::optional<std::string>& Name() const override { return mName; }
  Shared::ByteArray* GetBytes() const override;
  int32_t Hash() const override { return mHash; }

  // 17, then h * 31 + b per byte (wrapping); 0 without bytes.
  void CalcHash();
  // Lets go of the bytes (the owning ability record does it when disposed).
  void ReleaseData();

  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  std::optional<std::string> mName;
  Shared::ByteArray* mData = nullptr;
  int32_t mHash = 0;
};

}  // namespace Shared::Battle::Common
