#pragma once

// The body of the scene templates' fuzz target, shared with the test that
// replays its corpus: any bytes go to the template file reader. A file it
// takes must write back to bytes it reads to the same templates, and every
// template must instantiate and yield a draw list.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::Scene::Fuzz {

// The number of templates the input held (0 when it was refused).
size_t ReadTemplateBytes(const uint8_t* data, size_t size);

// Compiled files of a few templates: renderers with material colours,
// components with properties, nested children.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Platform::Scene::Fuzz
