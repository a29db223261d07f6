#pragma once

// The body of the meta_models fuzz target, shared with the test that
// replays its corpus and past crashes: any bytes read as an item update
// push through the meta protocol's model factory (every kind registered),
// its items resolved against an item database, as each model of the
// factory (the answers, notices and items), and as the co-op battle's models
// of the global factory. Bad input may be refused; what
// must never happen is a crash, a hang, an outsized allocation, or a model
// read that does not write and read back to the same bytes.

#include <cstddef>
#include <cstdint>

namespace Meta::Common::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunMetaModels(const uint8_t* data, size_t size);

}  // namespace Meta::Common::Fuzz
