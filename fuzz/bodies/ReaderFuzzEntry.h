#pragma once

// The body of the reader's fuzz target, shared with the test that replays the
// inputs once found to crash. The first byte picks a model shape and a model
// mode, the rest is read as that shape, by the plain reader and by the pooled
// reader (which must agree), and, decoded as an element buffer, by the
// buffer reader. Whatever reads successfully is written back, and what was
// written must read back and write again to the same bytes (or elements);
// writing back must neither fail nor raise. A blob is loaded by the loader
// and read again without it (header by a plain reader, records located from
// the directory), and both must find the same. A difference aborts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Serializer::Fuzz {

// Flat, strings, nested lists, polymorphic reference models, extensions and a
// whole static-data blob, each in model-index and presence-byte mode.
constexpr int32_t ShapeCount = 12;

// True when the input read as its shape through one of the readers. Never
// raises: every failure of the input is caught.
bool ReadShape(const uint8_t* data, size_t size);

// Valid inputs for the seed corpus: per mode, each model shape as bytes and
// as an element buffer, and the blob plain and deflated.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Serializer::Fuzz
