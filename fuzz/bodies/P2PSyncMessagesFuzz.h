#pragma once

// The body of the relay peer's sync-stream fuzz target, shared with the test
// that replays its corpus. A peer protocol is brought into battle over an
// in-process relay end; the input is then cut into sync messages that the
// relay sends it, each: a flags byte, a role byte, a 16-bit little-endian
// length and that many bytes. Flags bit 0: the bytes are packed first as
// that role's peer would pack them (one Int32 element per four bytes, on a
// stream of its own), so that well-formed streams are explored too; clear,
// they go out as the compressed element itself. Bit 1: no role byte (the
// message starts with an Int32). Bit 2: no compressed element. Whatever
// comes, the protocol hands frames to its battle, fails or stops with an
// error; it never crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared::Battle::Peer::Fuzz {

struct SyncFeedResult {
  // Frames the battle received.
  size_t Frames = 0;
  // The protocol still ran after the messages.
  bool Running = false;
};

SyncFeedResult FeedSyncMessages(const uint8_t* data, size_t size);

// Inputs with well-formed streams of the two other peers, and a few broken ones.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Shared::Battle::Peer::Fuzz
