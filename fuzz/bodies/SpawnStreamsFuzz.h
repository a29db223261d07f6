#pragma once

// The body of the spawn_streams fuzz target, shared with the test that
// replays its corpus and past crashes. The bytes are records one after
// another, each a selector byte, a 16-bit little-endian length and that
// many bytes: the element-buffer form of one call's arguments as a peer
// sends them. The selector's low bits pick the stream (0 to 5: streams 2
// to 7 of a spawn point's world control, 6: the summon informer's stream
// 2); its high bit sends the record from a peer without the God role.
//
// Each record is replayed twice. First into the recording wrapper's own
// stream reader over a probe that records the call again: arguments that
// read whole write back in no more bytes than they came in, and those
// bytes read and write back the very same. Then as a sync frame applied on
// a peer world, whose spawn point and informer build, revive, steer and
// end units and decoys from it, one world tick after each record. What must
// never happen is a crash, a hang or a leak.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared::Battle::Trusted::Fuzz {

struct SpawnStreamsResult {
  // Records whose arguments read whole.
  int32_t Whole = 0;
  // Units of the peer world made from the records.
  int32_t Units = 0;
  // Decoy summon spawn points the peer world built.
  int32_t Decoys = 0;
};

// True when every check held; the fuzz target aborts on false.
bool RunSpawnStreams(const uint8_t* data, size_t size, SpawnStreamsResult* result = nullptr);

// Inputs recorded from a real spawn point's control and informer: a unit
// made, revived, steered twice, announced and its spawn point ended; a
// summon announced.
std::vector<std::vector<uint8_t>> SpawnStreamsSeeds();

}  // namespace Shared::Battle::Trusted::Fuzz
