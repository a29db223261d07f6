#pragma once

// The body of the collision XML fuzz target, shared with the test that
// replays its corpus and past crashes. The bytes are read as a storage XML
// file into the collision data of a map (its "CollisionData" folder, or the
// root when there is none), the level-collision movement is built from it,
// and it is asked queries of every kind and runs a few solver steps. Bad
// input may be refused at any stage; what must never happen is a crash, a
// hang, or a position or hit that is not a finite number.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Common::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunCollisionXml(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Common::Fuzz
