#pragma once

// The body of the reconnectable acknowledgement parsing's fuzz target,
// shared with the test that replays its corpus: bytes as the acknowledgement
// data of a connecting client (the server's reading) and as a server's
// response (the client's reading). Every reading ends in its result; what it
// takes out lies inside the input and reads back the same when rebuilt.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transport::Fuzz {

bool ParseAcknowledgements(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> AckSeedInputs();

}  // namespace Transport::Fuzz
