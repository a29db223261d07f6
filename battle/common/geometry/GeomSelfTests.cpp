// Registers the geometry self tests with the in-program runner.

#include "battle/common/geometry/UnitTests.h"

namespace Geom2d {
namespace {

const UT::UTRegistrar sLineUT("battle/common", UT::UTAttribute("Geom2d intersections"), &UnitTests::UT_Line);
const UT::UTRegistrar sRotationUT("battle/common", UT::UTAttribute("Geom2d.Rotation"), &UnitTests::UT_Rotation);

}  // namespace
}  // namespace Geom2d
