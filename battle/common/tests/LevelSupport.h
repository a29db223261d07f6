#pragma once

// The solver and level tests' names for the level rig (testing/battle/Level.h).

#include "battle/common/movement/InertialMovement.h"
#include "battle/common/movement/PhysicsQueryMovement.h"
#include "testing/battle/Level.h"

namespace LevelTest {

using namespace Shared::Battle::Common;
using Geom2d::Vector;

using Testing::Battle::HeroParams;
using Testing::Battle::Input;
using Testing::Battle::ONE_SIDED;
using Testing::Battle::SOLID;
using Testing::Battle::Level;
using Testing::Battle::Profile;

}  // namespace LevelTest
