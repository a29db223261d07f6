#pragma once

// The geometry library's built-in self tests: tolerances, inclusive borders
// and orientation conventions pinned to concrete numbers.

#include "battle/common/geometry/CircleSector.h"
#include "core/ut/UnitTest.h"

namespace Geom2d {

class UnitTests {
 public:
  UnitTests() = delete;

  // Every shape test, in a fixed order.
  static void UT_Line(UT::IUTest& ut);
  static void UT_Rotation(UT::IUTest& ut);

  static void UT_CircleWithPoint(UT::IUTest& ut);
  static void UT_CircleWithCircle(UT::IUTest& ut);
  static void UT_RectWithPoint(UT::IUTest& ut);
  static void UT_RectWithRect(UT::IUTest& ut);
  static void UT_RectWithCircle(UT::IUTest& ut);
  static void UT_RectWithCircleSector(UT::IUTest& ut);
  static void UT_RectWithQuad(UT::IUTest& ut);
  static void UT_Lines(UT::IUTest& ut);
  static void UT_CheckAlgorithms(UT::IUTest& ut);
  static void UT_LineWithPont(UT::IUTest& ut);
  static void UT_LineWithCircle(UT::IUTest& ut);
  static void UT_SircleSector(UT::IUTest& ut);
  static void UT_SircleSectorLessThan180(UT::IUTest& ut);
  static void UT_SircleSectorGreatherThan180(UT::IUTest& ut);
  static void UT_SircleSectorWithCircle(UT::IUTest& ut);
  // A rectangular body against a disc, three ways: they must agree.
  static void CheckAlgorithm(UT::IUTest& ut, Vector pos, Circle c, Vector size, Vector offset);
};

}  // namespace Geom2d
