#pragma once

// The body of the unions fuzz target, shared with the test that replays its
// corpus. The first byte picks a shape, the rest is read as that shape:
// a generated tagged union, the fixed byte blocks, a short text, a list of
// unions, and a model of shared values (ids, times, spans, colours). Whatever
// reads is written back, and what was written must read back and write again
// to the same bytes; a difference, a block longer than its capacity or a
// text that is no UTF-8 aborts.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Fuzz::Unions {

constexpr int32_t ShapeCount = 6;

// True when the input read as its shape. Never raises: every failure of the
// input is caught.
bool ReadUnionShape(const uint8_t* data, size_t size);

// One valid input per shape (two for the union), for the seed corpus.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Fuzz::Unions
