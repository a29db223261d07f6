#pragma once

// The contract through which formula objects write and read themselves: one
// Serialize per class serves both directions, every Add taking its field by
// reference (a writer writes it, a reader overwrites it).

#include <cstdint>
#include <optional>
#include <string>

#include "formula/core/RefObject.h"

namespace Shared {
class ByteArray;
}

namespace Quill::Core {
class IType;
class IValue;
class IRunTimeToken;
}  // namespace Quill::Core

namespace Quill::Serialization {

class ISerializer {
 public:
  virtual ~ISerializer() = default;

  virtual bool IsWriter() const = 0;
  virtual void Add(bool& value) = 0;
  virtual void Add(int32_t& value) = 0;
  virtual void Add(double& value) = 0;
  // An absent string is stored as absent.
  virtual void Add(std::optional<std::string>& value) = 0;
  // References: the class's id, then the object's own fields. A type reads
  // as the registered instance itself.
  virtual void AddType(Core::IType*& value) = 0;
  virtual void AddValue(Core::Ref<Core::IValue>& value) = 0;
  virtual void AddToken(Core::Ref<Core::IRunTimeToken>& value) = 0;
  // A writer: a new ByteArray with the bytes written so far, owned by the
  // caller. A reader gives nothing.
  virtual Shared::ByteArray* Data() = 0;

  // What a reader checks counts against before it allocates for them: the
  // bytes not yet read, and the number of tokens of the expression read
  // before the current one (every value a token gathers comes from an
  // earlier token). A writer gives the largest values.
  virtual int64_t BytesLeft() const = 0;
  virtual int32_t TokensBefore() const = 0;
};

}  // namespace Quill::Serialization
