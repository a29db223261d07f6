#pragma once

// The body of the precombat_keys fuzz target, shared with the test that
// replays its corpus: any bytes as the values stored under every key the
// pre-battle set-up and its pages read (each six bytes: which key and how
// it is stored, as the type it is read as, the other kind of number, text
// or removed, then a 32-bit value), then every reader of them over the
// sample content's items and missions: the mission, the fight label, the
// hero slots and each slot's accessors, the battle hero records, the powers
// and the start of a test battle. Whatever was stored, nothing may crash,
// optional values read as none or in range, a battle hero's health share
// is a fraction and its rpg parameters numbers, and a started battle's
// hero lists never hold more than the mission's slots.

#include <cstddef>
#include <cstdint>

namespace Devtools::BattleTests::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunPrecombatKeys(const uint8_t* data, size_t size);

}  // namespace Devtools::BattleTests::Fuzz
