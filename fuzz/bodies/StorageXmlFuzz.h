#pragma once

// The body of the storage XML fuzz target, shared with the test that
// replays its corpus and past crashes. The bytes are read as a storage file
// by both readers (the parsed document and the node-by-node reader). Both
// must come to the same end -- the same tree, the same refusal, or the same
// kind of error raised -- and a tree that loads must write itself as XML that
// reads back to the very same text. The raw bytes of every file item are
// read as texts, which must write back to the same texts.

#include <cstddef>
#include <cstdint>

namespace Shared::Storage::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool LoadStorageXml(const uint8_t* data, size_t size);

}  // namespace Shared::Storage::Fuzz
