#pragma once

#include <typeindex>

namespace Serializer {

class IBinarySerializer;

// A reference model: held by std::unique_ptr (one owner, null allowed), its
// dynamic type any registered subclass. Its one Serialize writes or reads it
// through the serializer it is given; false reports that it was not handled
// completely.
class IDataStruct {
 public:
  virtual ~IDataStruct() = default;
  virtual bool Serialize(IBinarySerializer& dst) = 0;
};

// Optional interface of a reference model: the type under which it is
// indexed when written, instead of its own.
class ITypeProvider {
 public:
  virtual ~ITypeProvider() = default;
  virtual std::type_index GetType() const = 0;
};

}  // namespace Serializer
