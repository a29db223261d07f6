#pragma once

// The body of the fuzz target over the stored "EventsIndicators" record,
// shared with the test that replays its corpus.

#include <cstddef>
#include <cstdint>

namespace Client::Fuzz {

// Any text stored under the key and loaded: an unreadable one gives a fresh
// record, which the next save writes over the text; what loads is written
// and read back unchanged (aborts otherwise). True when the text was a record.
bool EventsIndicatorsInput(const uint8_t* data, size_t size);

}  // namespace Client::Fuzz
