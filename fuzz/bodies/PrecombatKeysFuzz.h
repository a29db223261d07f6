#pragma once

// The body of the precombat_keys fuzz target, shared with the test that
// replays its corpus: any bytes as the values stored under the pre-battle
// "PrecombatCheats." keys (each five bytes: which key and slot, then a
// 32-bit value, written as an integer or as the float of those bits), then
// every reader of them over the sample content's items and missions: the
// fight label, the hero slots, the battle hero records, the powers and the
// start of a test battle. Whatever was stored, nothing may crash, and a
// started battle's hero lists never hold more than the mission's slots.

#include <cstddef>
#include <cstdint>

namespace Devtools::BattleTests::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunPrecombatKeys(const uint8_t* data, size_t size);

}  // namespace Devtools::BattleTests::Fuzz
