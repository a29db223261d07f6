#pragma once

// The body of the compression layer's fuzz target, shared with the test that
// replays its corpus. The first byte picks the stream: bit 0 clear, a fresh
// decompressor; set, one that has already inflated a compressor's output for
// a few known buffers, so that the input continues a live stream. Bits 1 to
// 3 cut the rest into that many extra pieces, each unpacked as one received
// element. Whatever inflates is decoded, measured and written back; an
// inflate failure must come as the layer's error, nothing else.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transport::Fuzz {

// How many pieces unpacked as elements; false when the first failed.
size_t UnpackInput(const uint8_t* data, size_t size);

// Valid inputs: packed buffers of a fresh and of a continued stream.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Transport::Fuzz
