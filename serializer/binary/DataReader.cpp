/*
 * Builds the exception for a refused element count out of line, so that the reader template only
 * calls it.
 */
#include "serializer/binary/DataReader.h"

#include <string>

namespace Serializer::BinarySerializer {

void ThrowCountBeyondData(int64_t count) {
  throw Shared::IndexOutOfRangeException("Can't deserialize data - " + std::to_string(count) +
                                 " elements announced, more than the data left holds");
}

}  // namespace Serializer::BinarySerializer
