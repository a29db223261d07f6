#pragma once

// The bodies of the account server's fuzz targets, shared with the test that
// replays their corpora: any bytes as an answer of the account server (each
// model read, then handled by the authorization state), as the ban text of a
// meta disconnect, as a maintenance notice. Each ends in a value or a clear
// error path, never a crash or a hang.

#include <cstddef>
#include <cstdint>

namespace Client::Fuzz {

// The first byte picks the status (200, 400, 502, -1, 0, 500) and the
// handler (login, create, failure); the rest is the body. The number of
// models that read it.
int32_t AccountAnswerInput(const uint8_t* data, size_t size);
// A ban text: true when it read as a ban.
bool MetaBanDataInput(const uint8_t* data, size_t size);
// A maintenance notice: true when it read.
bool MaintenanceDataInput(const uint8_t* data, size_t size);

}  // namespace Client::Fuzz
