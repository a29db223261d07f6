#pragma once

// The body of the client_records fuzz target, shared with the test that
// replays its corpus and past crashes: any bytes as the records of a logic
// replay behind a valid head, read and played back through the client
// record reader against a battle that reads the recorded clock at every
// visual tick. Bad records end the playback with an error ("Wrong replay
// state!", a damaged payload); what must never happen is a crash, a hang or
// a playback that runs past its records.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Mixed::Fuzz {

// The head every input is put behind.
const std::vector<uint8_t>& ClientRecordsHead();
// True when every check held; the fuzz target aborts on false.
bool RunClientRecords(const uint8_t* data, size_t size);

}  // namespace Mixed::Fuzz
