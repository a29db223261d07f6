#pragma once

// Errors the serializer raises for misuse and for failures of a back end
// (a read past the end of the bytes, an element of the wrong kind, a model of
// another type than declared). Data problems that a caller can recover from
// are logged and reported by a false result instead.

#include <stdexcept>
#include <string>

#include "core/collections/CollectionExceptions.h"

namespace Serializer {

using Shared::ArgumentException;
using Shared::ArgumentOutOfRangeException;
using Shared::InvalidOperationException;

// A read or write outside the bytes of a buffer.
class IndexOutOfRangeException : public std::out_of_range {
 public:
  IndexOutOfRangeException() : std::out_of_range("Index was outside the bounds of the array.") {}
  explicit IndexOutOfRangeException(const std::string& message) : std::out_of_range(message) {}
};

class InvalidCastException : public std::runtime_error {
 public:
  InvalidCastException() : std::runtime_error("Specified cast is not valid.") {}
  explicit InvalidCastException(const std::string& message) : std::runtime_error(message) {}
};

class NullReferenceException : public std::runtime_error {
 public:
  NullReferenceException() : std::runtime_error("Object reference not set to an instance of an object.") {}
  explicit NullReferenceException(const std::string& message) : std::runtime_error(message) {}
};

class ArgumentNullException : public Shared::ArgumentException {
 public:
  explicit ArgumentNullException(const std::string& paramName)
      : Shared::ArgumentException("Value cannot be null. (Parameter '" + paramName + "')") {}
};

// Bytes that do not hold what they claim to (a damaged compressed blob).
class InvalidDataException : public std::runtime_error {
 public:
  explicit InvalidDataException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Serializer
