#pragma once

// The body of the view templates' fuzz target, shared with the test that
// replays its corpus: any bytes as the view's template file, and what the
// view builds of each template it holds: pooled effects, decals and
// dispatch holders taken, played and given back, animation event entries
// spawned, and level scenes with their camera, foliage and beams run for a
// few frames. Values of any kind must give objects that run, never a crash.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Client::Battle::View::Fuzz {

// The number of templates the input held (0 when it was refused).
size_t ReadViewTemplateBytes(const uint8_t* data, size_t size);

// Compiled files of the view's kinds of template, with every component.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Client::Battle::View::Fuzz
