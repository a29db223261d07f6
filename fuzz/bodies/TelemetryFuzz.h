#pragma once

// The body of the telemetry fuzz target, shared with the test that replays
// its corpus. The first byte picks the record class (its low bits) and the
// input form (bit 7): set, the rest is a compressed record as it travels;
// clear, the rest is a record's bytes before compression, which the body
// compresses first so that the record readers see them whole. Whatever reads
// is printed, measured, written, read again and written again; the two
// writes must agree, else the body aborts.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Telemetry::Fuzz {

// Battle, transport, state time, geo nodes, client log.
constexpr int32_t RecordClassCount = 5;
// Inputs inflate to at most this many bytes here.
constexpr size_t MaxInflatedSize = size_t(1) << 20;

// True when the input read as its record class. Never raises: every failure
// of the input is caught.
bool DeSerializeInput(const uint8_t* data, size_t size);

// Valid inputs for the seed corpus: each record class filled and empty, in
// both input forms.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Telemetry::Fuzz
