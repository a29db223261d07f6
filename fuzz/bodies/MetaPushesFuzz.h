#pragma once

// The body of the meta_pushes fuzz target, shared with the test that
// replays its corpus and past crashes: any bytes as what the meta server
// sends a connected client. A client engine of the meta declaration set runs
// over a fake transport, connected with the real protocol hash; the
// inventory (with its items, store and notification services) and the
// player data service are active on it, against the sample meta content.
// The input is a run of frames, each [kind][length: 2 bytes LE][bytes]:
// a kind below 0xC0 sends the bytes as an item update push (so its parts
// are joined, applied and resolved by OnUpdate against the sample item
// database), a kind from 0xC0 takes the declaration id from the first two
// bytes (modulo the set's size) and sends the rest to it. Bad input may stop
// the engine with one of its own reasons or have entries skipped; what must
// never happen is a crash, a hang, an outsized allocation, an exception out
// of the engine's tick, or an inventory whose tables break their rules (an
// entry of a typed table or a reference that is not the object the master
// table holds under its id).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Client::Fuzz {

struct MetaPushesOutcome {
  // Frames handed to the engine.
  int32_t Frames = 0;
  // Items the inventory holds at the end.
  int32_t Items = 0;
  // Item update batches the inventory applied.
  int32_t Batches = 0;
  // Why the engine stopped ("" while it ran on).
  std::string Stop;
};

// True when every check held; the fuzz target aborts on false.
bool RunMetaPushes(const uint8_t* data, size_t size, MetaPushesOutcome* outcome = nullptr);

// Valid inputs: a single-part push of sample items, the same in three parts,
// an unfinished batch dropped by a new part 0 and a batch ended by an empty
// final part, a push of every item kind of another database (most entries
// refused),
// and a player data notification followed by a push.
std::vector<std::vector<uint8_t>> MetaPushesSeeds();

}  // namespace Client::Fuzz
