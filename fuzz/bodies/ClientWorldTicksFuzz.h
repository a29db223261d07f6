#pragma once

// The body of the client world ticks fuzz target, shared with the test that
// replays its corpus and past crashes. The input is a run of trusted tick
// blocks as the client's protocol reader meets them (each its model id and
// body, the messages read through the factory with the client wrappers in
// place), handed one per logic tick to a separate client world of the
// sample descriptions and applied as view time reaches them. Bad input
// ends a tick with an error or has a message refused; what must never
// happen is a crash, a leak, or a message released twice or not at all.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Client::Battle::Untrusted::Fuzz {

struct TicksFed {
  int32_t Ticks = 0;
  // Ticks whose application ended with an error.
  int32_t Errors = 0;
  int32_t UnitsAdded = 0;
  int32_t UnitsLeft = 0;
  // The input read to its end.
  bool ReadToEnd = false;
};

// Never raises; aborts when a message or wrapper is left out of its pool or
// given back twice.
TicksFed FeedTrustedTicks(const uint8_t* data, size_t size);

// Valid runs (units created, updated, synced, removed, the battle ended),
// for the seed corpus.
std::vector<std::vector<uint8_t>> ClientWorldTickSeeds();

}  // namespace Client::Battle::Untrusted::Fuzz
