// A map's collision data as storage XML, through the level-collision
// movement's queries and the solver.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/CollisionXmlFuzz.h"

CLIENT_FUZZ_TARGET(collision_xml) {
  if (!Shared::Battle::Common::Fuzz::RunCollisionXml(data, size)) std::abort();
  return 0;
}
