#pragma once

// The body of the element decoder's fuzz target, shared with the test that
// replays its corpus and past crashes. Bytes as a transport receives them
// are decoded twice, from plain bytes and from pooled counted bytes; both
// must agree, must never crash, hang or read out of bounds, and a decoded
// buffer must write itself back as exactly the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared::Buffer::Fuzz {

// True when every check held: a consistent decode, or a refusal that left
// the buffer empty. The fuzz target aborts on false.
bool DecodeElements(const uint8_t* data, size_t size);

// Small valid encodings for the seed corpus.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Shared::Buffer::Fuzz
