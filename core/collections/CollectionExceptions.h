#pragma once

// Errors that a few collection operations raise on misuse the caller can
// avoid (indexer of an absent key, strict add of a present key, an unknown
// walk order). Everything else in the collections answers with bool.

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

}  // namespace Shared
