#pragma once

// The bodies of the algorithms and causes fuzz targets, shared with the
// test that replays their corpora and past crashes.
//
// Algorithms: the bytes are "algorithms.bytes"; a hero of a test world casts
// every ability the file names, at an enemy and at a place, and the world
// runs 20 ticks; then every running algorithm is terminated and the world
// runs until its lists are empty. Bad data may be refused at any stage; what
// must never happen is a crash, a hang, a leak or a node that does not go
// back to its pool.
//
// Causes: the bytes are a cause or a lifetime as a peer sends it; what reads
// whole must write back the same bytes.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz targets abort on false.
bool RunAlgorithms(const uint8_t* data, size_t size);
bool RunCauses(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Trusted::Fuzz
