#pragma once

// The body of the reliable layer's fuzz target, shared with the test that
// replays its corpus: datagrams as a peer might send them go into a delivery
// manager behind the sorter. Whatever the bytes, processing ends in a
// result (taken, refused, the connection failed), never a crash, a hang or
// held data past the limits.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transport::Fuzz {

// Input: datagrams one after another, each a 4-byte little-endian message
// id, a 2-byte length and that many bytes (a cut tail is one more datagram).
// True when every check held.
bool ProcessDatagrams(const uint8_t* data, size_t size);

// Honest traffic of a sending manager in that form, for the seed corpus.
std::vector<std::vector<uint8_t>> ReliableSeedInputs();

}  // namespace Transport::Fuzz
