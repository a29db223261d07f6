#pragma once

// The body of the async_test_preset fuzz target, shared with the test that
// replays its corpus and past crashes: any bytes read as an asynchronous
// test preset and as a balance room list. Bad input must be refused with a
// "line N: " reason; what must never happen is a crash, a hang, a refusal
// without a reason, or a preset read whole whose grid numbering disagrees
// with its battle count.

#include <cstddef>
#include <cstdint>

namespace Devtools::BattleTests::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunAsyncTestPreset(const uint8_t* data, size_t size);

}  // namespace Devtools::BattleTests::Fuzz
