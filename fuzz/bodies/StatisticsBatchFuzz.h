#pragma once

// Any bytes as a statistics batch file found at start-up: the batch load and
// the queue's load of the folder. The file must load or be deleted after a
// clear error; the other batch file in the folder stays as it was.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Services::Fuzz {

// True when the bytes loaded as a batch (and so stayed on disk).
bool StatisticsBatchInput(const uint8_t* data, size_t size);
// A few batch files: empty, one record, records of both kinds, cut.
std::vector<std::vector<uint8_t>> StatisticsBatchSeeds();

}  // namespace Services::Fuzz
