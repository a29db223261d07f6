#pragma once

// The body of the draw list's fuzz target, shared with the test that
// replays its corpus. The input is a run of drawing commands, each an
// opcode byte and its arguments (numbers either small, from one byte, or
// any 32-bit float bits: NaN, infinities and huge values included), text
// runs of any bytes (read as UTF-8), polygons, meshes with any indices,
// clips and layers. The list is tessellated against a font of fixed
// glyphs, and every batch must keep inside the vertex and index streams,
// every index inside its batch and every vertex finite.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::Render::Fuzz {

// The number of commands the input made.
size_t DrawBytes(const uint8_t* data, size_t size);

// Inputs with one command of each kind, text in several scripts and bad
// UTF-8, and values that cannot be drawn.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Platform::Render::Fuzz
