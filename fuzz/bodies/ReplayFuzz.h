#pragma once

// The body of the replay fuzz target, shared with the test that replays its
// corpus and past crashes. The first byte picks what the rest is read as:
// 0 the uncompressed content of a replay (head and records; bit 2 of the
// byte: a server replay), 1 a client command block and then the blocks of
// one client, 2 a gzip replay file (with bit 3 of the byte: read as a
// streamed file, which must hand out the ticks it counted). Bad input must
// be refused with
// Shared::InvalidDataException (or, for a model, a failed read) and never
// crash, hang, leak or leave a half-read log; what is read must write back
// to the bytes it came from. A log that reads is replayed into a small
// trusted world (its first ticks), which must consume every record.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Common::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunReplay(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Common::Fuzz
