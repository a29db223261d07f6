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

// True when every check held; the fuzz targets abort on false. The whole
// body is the push's part and every slice of the factory's models; the
// meta_models target runs the push's part and meta_models_<k> slice k, so
// that each target's input stays cheap (each reads the same seeds).
bool RunMetaModels(const uint8_t* data, size_t size);

// The item update push with its items resolved, and the co-op battle's models.
bool RunMetaModelsPush(const uint8_t* data, size_t size);

// The factory's models in sorted order cut into this many slices of
// (nearly) equal count.
constexpr int32_t META_MODEL_SLICES = 8;
// The models of one slice, 0 <= slice < META_MODEL_SLICES.
bool RunMetaModelsSlice(const uint8_t* data, size_t size, int32_t slice);

}  // namespace Meta::Common::Fuzz
