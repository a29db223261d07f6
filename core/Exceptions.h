#pragma once

// The errors the foundation raises on misuse a caller can avoid (an indexer
// of an absent key, a read past the end of the bytes, an element of the wrong
// kind) and for bytes that do not hold what they claim to. Data problems a
// caller can recover from are answered with a false result instead.

#include <stdexcept>
#include <string>

namespace Shared {

class KeyNotFoundException : public std::runtime_error {
 public:
  KeyNotFoundException() : std::runtime_error("The given key was not present in the dictionary.") {}
  explicit KeyNotFoundException(const std::string& message) : std::runtime_error(message) {}
};

class ArgumentException : public std::invalid_argument {
 public:
  ArgumentException() : std::invalid_argument("Value does not fall within the expected range.") {}
  explicit ArgumentException(const std::string& message) : std::invalid_argument(message) {}
};

class ArgumentOutOfRangeException : public std::out_of_range {
 public:
  explicit ArgumentOutOfRangeException(const std::string& paramName)
      : std::out_of_range("Specified argument was out of the range of valid values. (Parameter '" + paramName + "')"),
        mParamName(paramName) {}
  const std::string& ParamName() const { return mParamName; }

 private:
  std::string mParamName;
};

class InvalidOperationException : public std::logic_error {
 public:
  InvalidOperationException() : std::logic_error("Operation is not valid due to the current state of the object.") {}
  explicit InvalidOperationException(const std::string& message) : std::logic_error(message) {}
};

class NotImplementedException : public std::logic_error {
 public:
  NotImplementedException() : std::logic_error("The method or operation is not implemented.") {}
  explicit NotImplementedException(const std::string& message) : std::logic_error(message) {}
};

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

class ArgumentNullException : public ArgumentException {
 public:
  explicit ArgumentNullException(const std::string& paramName)
      : ArgumentException("Value cannot be null. (Parameter '" + paramName + "')") {}
};

// Bytes that do not hold what they claim to (a damaged compressed blob).
class InvalidDataException : public std::runtime_error {
 public:
  explicit InvalidDataException(const std::string& message) : std::runtime_error(message) {}
};

// A text that is not in the form its reader expects (a number, a bool).
class FormatException : public std::runtime_error {
 public:
  FormatException() : std::runtime_error("Input string was not in a correct format.") {}
  explicit FormatException(const std::string& message) : std::runtime_error(message) {}
};

// A value outside the range of the type it is converted to.
class OverflowException : public std::runtime_error {
 public:
  OverflowException() : std::runtime_error("Arithmetic operation resulted in an overflow.") {}
  explicit OverflowException(const std::string& message) : std::runtime_error(message) {}
};

// A failure of a file or stream operation.
class IOException : public std::runtime_error {
 public:
  explicit IOException(const std::string& message) : std::runtime_error(message) {}
};

// A read past the end of a stream's bytes.
class EndOfStreamException : public IOException {
 public:
  EndOfStreamException() : IOException("Unable to read beyond the end of the stream.") {}
  explicit EndOfStreamException(const std::string& message) : IOException(message) {}
};

}  // namespace Shared
