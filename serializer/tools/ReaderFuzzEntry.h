#pragma once

// The body of the reader's fuzz target, shared with the test that replays the
// inputs once found to crash. The first byte picks a model shape and a model
// mode, the rest is read as that shape. Whatever reads successfully is
// written back, and the bytes written must read back and write again to the
// same bytes; a difference aborts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Serializer::Fuzz {

// Flat, strings, nested lists, polymorphic reference models, extensions and a
// whole static-data blob, each in model-index and presence-byte mode.
constexpr int32_t ShapeCount = 12;

// True when the input read as its shape. Never raises: every failure of the
// input is caught.
bool ReadShape(const uint8_t* data, size_t size);

// One valid input per shape, for the seed corpus.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Serializer::Fuzz
