#pragma once

// Why an effect happened: an ability cast, an event, an impact, a chain of
// these. Causes compare by value over their identifying data, so that a
// cause read from another peer's record matches the equal local cause and
// keys the same entries (cause histories, summon contexts). The cause kinds
// are the ability engine's; this is the contract they share.

#include <cstddef>
#include <cstdint>
#include <string>

#include "serializer/binary/IDataStruct.h"

namespace JsonFactory {
class IJsonObject;
}

namespace Shared::Battle::Common {

class ICause : public Serializer::IDataStruct {
 public:
  ~ICause() override = default;
  // Writes the cause's description into the object.
  virtual void WriteTo(JsonFactory::IJsonObject& json) const = 0;
  // Value equality over the identifying data; causes of other kinds differ.
  virtual bool Equals(const ICause& other) const = 0;
  virtual int32_t GetHashCode() const = 0;
  virtual std::string ToString() const = 0;
};

// The cause's description as JSON text (a diagnostic helper).
std::string PrintAsJson(const ICause& cause);

// Keys of maps by cause: the cause's own hash and equality.
struct CauseHash {
  size_t operator()(const ICause* cause) const noexcept { return static_cast<uint32_t>(cause->GetHashCode()); }
};
// Equality as the causes define it: a cause that equals nothing is not
// even equal to itself, so maps keep such causes out.
struct CauseEqual {
  bool operator()(const ICause* a, const ICause* b) const { return a->Equals(*b); }
};

}  // namespace Shared::Battle::Common
