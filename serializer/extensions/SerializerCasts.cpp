/*
 * Narrows a serializer to its writing or reading interface by a run-time check, with one shared
 * helper for the failure.
 */
#include "serializer/extensions/SerializerCasts.h"

#include <string>
#include <typeinfo>

#include "core/Exceptions.h"
#include "core/TypeName.h"

namespace Serializer::Extensions {

namespace {
// typeid on a polymorphic reference gives the object's actual class, so the message names that
// class and not IBinarySerializer. [[noreturn]] lets both callers end without a return.
[[noreturn]] void ThrowCast(const IBinarySerializer& serializer, const char* target) {
  throw Shared::InvalidCastException("Unable to cast object of type '" + Shared::TypeFullNameOf(typeid(serializer)) +
                                     "' to type '" + target + "'.");
}
}  // namespace

IDataWriter& AsDataWriter(IBinarySerializer& serializer) {
  if (auto* writer = dynamic_cast<IDataWriter*>(&serializer)) return *writer;
  ThrowCast(serializer, "Serializer::IDataWriter");
}

IDataReader& AsDataReader(IBinarySerializer& serializer) {
  if (auto* reader = dynamic_cast<IDataReader*>(&serializer)) return *reader;
  ThrowCast(serializer, "Serializer::IDataReader");
}

}  // namespace Serializer::Extensions
