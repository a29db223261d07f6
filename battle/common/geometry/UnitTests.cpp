/*
 * Checks the plane geometry primitives (circles, rectangles, quads, lines, sectors and rotations)
 * against results worked out by hand. Most suites build one fixed figure, run a table of partners
 * against it and report each row through the IUTest passed in, with both figures in the label. The
 * tables lean on borders: touching counts as intersecting and a border point counts as contained.
 * CheckAlgorithm instead compares three routes to the same answer, and UT_Rotation sweeps a grid
 * of angle pairs. The suites share no state, so their order is free.
 */
#include "battle/common/geometry/UnitTests.h"

#include <cmath>
#include <string>

namespace Geom2d {

namespace {

std::string Text(const char* what, const std::string& a, const std::string& b) {
  return std::string(what) + " " + a + " / " + b;
}

}  // namespace

// Runs the line, circle, rectangle, quad and sector suites. UT_Rotation is not among them and has
// to be called separately.
void UnitTests::UT_Line(UT::IUTest& ut) {
  UT_CircleWithPoint(ut);
  UT_CircleWithCircle(ut);
  UT_RectWithPoint(ut);
  UT_RectWithRect(ut);
  UT_RectWithCircle(ut);
  UT_RectWithCircleSector(ut);
  UT_RectWithQuad(ut);
  UT_Lines(ut);
  UT_CheckAlgorithms(ut);
  UT_LineWithPont(ut);
  UT_LineWithCircle(ut);
  UT_SircleSector(ut);
}

// Distance is measured to the rim and is 0 for a point inside, never negative. For (2, 2) it is
// sqrt(8) - 2 = 0.8284271; (-2, 0) lies on the rim and is still contained.
void UnitTests::UT_CircleWithPoint(UT::IUTest& ut) {
  const Circle c(0.0f, 0.0f, 2.0f);
  struct Case {
    Vector p;
    float distance;
    bool contains;
  };
  const Case cases[] = {
      {Vector::One, 0.0f, true},           {Vector(-2.0f, 0.0f), 0.0f, true}, {Vector(0.0f, 3.0f), 1.0f, false},
      {Vector::Abscissa, 0.0f, true},      {Vector::Ordinate, 0.0f, true},    {Vector(0.0f, 2.0f), 0.0f, true},
      {Vector(2.0f, 2.0f), 0.8284271f, false},
  };
  for (const Case& k : cases) {
    ut.Check(Text("circle/point", c.ToString(), k.p.ToString())).Equal(c.Distance(k.p), k.distance);
    ut.Check(Text("circle contains", c.ToString(), k.p.ToString())).Equal(c.Contains(k.p), k.contains);
  }
}

// Circles are treated as filled discs, so one lying wholly inside the other intersects it. The
// close pairs fix the border: (0, 0, r 1) and (3, 0, r 2) touch, 9 against 9, and hit, while
// moving the second to (3, 1) gives 10 against 9 and misses.
void UnitTests::UT_CircleWithCircle(UT::IUTest& ut) {
  struct Case {
    Circle a;
    Circle b;
    bool intersect;
  };
  const Case cases[] = {
      {Circle(0, 0, 0.5f), Circle(0, 0, 0.5f), true},   {Circle(0, 0, 1), Circle(0, 0, 3), true},
      {Circle(0, 0, 1), Circle(0, 0, 2), true},         {Circle(0, 0, 0.5f), Circle(1, 0, 0.5f), true},
      {Circle(0, 0, 0.45f), Circle(1, 0, 0.45f), false}, {Circle(0, 0, 1), Circle(1, 1, 2), true},
      {Circle(0, 0, 2), Circle(1, 1, 100), true},       {Circle(0, 0, 1), Circle(2, 2, 2), true},
      {Circle(0, 0, 1), Circle(3, 0, 2), true},         {Circle(0, 0, 1), Circle(3, 1, 2), false},
  };
  for (const Case& k : cases) {
    ut.Check(Text("circle/circle", k.a.ToString(), k.b.ToString())).Equal(k.a.Intersect(k.b), k.intersect);
    // The same pair with the roles swapped, since the answer must not depend on which circle is
    // asked.
    ut.Check(Text("circle/circle back", k.b.ToString(), k.a.ToString())).Equal(k.b.Intersect(k.a), k.intersect);
  }
  // The limit case of containment: centre distance and radius difference are both 0, so a strict
  // comparison would fail here.
  const Circle same(1.0f, 2.0f, 3.0f);
  ut.Assert(same.Contains(same), "equal concentric circles contain each other");
}

void UnitTests::UT_RectWithPoint(UT::IUTest& ut) {
  // With two vectors Rect takes opposite corners; with a vector and two numbers, as in
  // CheckAlgorithm, it takes a corner, width and height.
  const Rect rc(Vector(1, 1), Vector(2, 2));
  ut.Assert(rc.Contains(Vector::One), "rect contains its corner (1, 1)");
  ut.Assert(rc.Contains(Vector(2, 2)), "rect contains its corner (2, 2)");
  ut.Assert(!rc.Contains(Vector::Abscissa), "rect does not contain (1, 0)");
  ut.Assert(!rc.Contains(Vector(0, -1)), "rect does not contain (0, -1)");
  ut.Equal(rc.Distance(Vector(1, 1)), 0.0f);
  ut.Equal(rc.Distance(rc.Center()), 0.0f);
  ut.Equal(rc.Distance(Vector(2, 1)), 0.0f);
  ut.Equal(rc.Distance(Vector(1, 2)), 0.0f);
  // Outside both ranges the nearest point is a corner, here (1, 1), which gives sqrt(2).
  ut.Equal(rc.Distance(Vector(0, 0)), 1.4142135f);
  // x = 1.5 lies within the rectangle's range, so only the vertical gap counts: 1 - (-1) = 2.
  ut.Equal(rc.Distance(Vector(1.5f, -1)), 2.0f);
}

void UnitTests::UT_RectWithRect(UT::IUTest& ut) {
  const Rect rc(Vector(1, 1), Vector(2, 2));
  ut.Assert(rc.Intersect(Rect::UnitSquare), "touching at one corner intersects");
  ut.Assert(!rc.Contains(Rect::UnitSquare), "does not contain the unit square");
  // Twice the unit square, shifted by a half, leaves a margin of 0.5 around rc on each side, so it
  // both intersects and contains rc.
  const Rect scaled = Rect::Translate(Rect::Scale(Rect::UnitSquare, 2.0f), Vector(0.5f, 0.5f));
  ut.Assert(rc.Intersect(scaled), "intersects (0.5, 0.5)-(2.5, 2.5)");
  ut.Assert(scaled.Contains(rc), "(0.5, 0.5)-(2.5, 2.5) contains it");
  // The x ranges meet at 2 but the y ranges are apart; meeting on one axis alone is no
  // intersection.
  ut.Assert(!rc.Intersect(Rect(Vector(2, -3), Vector(3, -2))), "far square");
}

void UnitTests::UT_RectWithCircle(UT::IUTest& ut) {
  const Rect& us = Rect::UnitSquare;
  ut.Assert(us.Contains(Circle(0.5f, 0.5f, 0.5f)), "unit square contains the inscribed circle");
  // The top of this circle reaches y = 0.6 + 0.5 = 1.1, just past the square.
  ut.Assert(!us.Contains(Circle(0.5f, 0.6f, 0.5f)), "a moved circle sticks out");
  ut.Assert(!us.Contains(Circle(1, 1, 1)), "(1, 1, r 1)");
  ut.Assert(!us.Contains(Circle(1, 1, 5)), "(1, 1, r 5)");
  // Covers a circle inside the square, circles that swallow it, and ones that touch it at a single
  // point, such as (-1, 0, r 1) at the corner (0, 0).
  const Circle hits[] = {Circle(0.5f, 0.5f, 0.5f), Circle(0.5f, 0.5f, 4), Circle(1, 0, 4),
                         Circle(-1, 0, 1),         Circle(3, 1, 2),         Circle(2, 2, 2)};
  for (const Circle& c : hits) ut.Check(Text("unit square hits", us.ToString(), c.ToString())).Assert(us.Intersect(c));
  // For (3, 2, r 2) the nearest point is the corner (1, 1), sqrt(5) = 2.24 away. Its bounding box
  // does overlap the square, so a test on boxes alone would report a hit.
  const Circle misses[] = {Circle(-1, 0, 0.5f), Circle(3, 3, 2), Circle(3, 2, 2)};
  for (const Circle& c : misses) {
    ut.Check(Text("unit square misses", us.ToString(), c.ToString())).Assert(!us.Intersect(c));
  }
  const Rect big(Vector(-10, -10), Vector(10, 10));
  // Containment depends on the farthest corner. From (0, -20) that is (10, 10), sqrt(1000) = 31.62
  // away, so radius 32 holds the rectangle; the same distance from (-20, 0) defeats radius 31 in
  // the list below.
  const Circle around[] = {Circle(0, -20, 32), Circle(-2, 2, 18), Circle(0, 0, 14.152136f)};
  for (const Circle& c : around) ut.Check(Text("circle contains", c.ToString(), big.ToString())).Assert(c.Contains(big));
  const Circle notAround[] = {Circle(-20, 0, 31), Circle(-4, 4, 17), Circle(4, 6, 20), Circle(6, -6, 18)};
  for (const Circle& c : notAround) {
    ut.Check(Text("circle does not contain", c.ToString(), big.ToString())).Assert(!c.Contains(big));
  }
}

// Each sector is given by its apex, a point on its axis and its whole opening in radians. That
// point also sets the reach, so a sector can miss either by being too short or by facing the wrong
// way.
void UnitTests::UT_RectWithCircleSector(UT::IUTest& ut) {
  const Rect rc(Vector(6, 4), Vector(17, 9));
  struct Case {
    Vector apex;
    Vector towards;
    float angle;
    bool hit;
  };
  // The first row misses on reach: the corner (17, 4) is 7.28 from the apex, the sector only 6.71
  // long. The two rows from (4, 14) to (10, 14) differ in opening alone: the corner (6, 9) lies 68
  // degrees off the axis, so 70 degrees (35 each side) misses, while 128 degrees (64 each side)
  // reaches the lower edge beside it. The rows from (2, 0) do the same for openings beyond 180
  // degrees, where the rectangle must fit into the remaining gap to be missed.
  const Case cases[] = {
      {Vector(24, 2), Vector(18, 5), 0.48869208f, false},   {Vector(9, 5), Vector(17, 6), 0.48869208f, true},
      {Vector(27, 7), Vector(17, 6), 5.2359867f, true},     {Vector(27, 7), Vector(17, 8), 0.48869208f, true},
      {Vector(4, 14), Vector(14, 6), 1.2915434f, true},     {Vector(4, 14), Vector(10, 14), 1.2217302f, false},
      {Vector(4, 14), Vector(10, 14), 2.234021f, true},     {Vector(2, 0), Vector(-8, -10), 5.5850525f, true},
      {Vector(0, 0), Vector(-8, -10), 5.5850525f, true},    {Vector(20, 2), Vector(18, 9), 0.34906578f, true},
      {Vector(2, 0), Vector(-8, -10), 5.2359867f, false},   {Vector(18, 8), Vector(17, 10), 0.34906578f, false},
  };
  for (const Case& k : cases) {
    const CircleSector cs(k.apex, k.towards, k.angle);
    ut.Check(Text("rect/sector from", k.apex.ToString(), k.towards.ToString())).Equal(rc.Intersect(cs), k.hit);
  }
}

void UnitTests::UT_RectWithQuad(UT::IUTest& ut) {
  // Corners run counterclockwise with y up, the same direction in which CheckAlgorithm lists the
  // corners of its quad.
  const Quad q(Vector(-8, -4), Vector(6, -4), Vector(-5, 10), Vector(-12, 2));
  struct Case {
    Rect rc;
    bool contains;
    bool intersects;
  };
  // Neighbouring rows probe the slanted edges. At y = 6 the left edge is at x = -8.5, so the
  // rectangle starting at x = -8 is contained and the one starting at -9 only intersects. The
  // rectangle from (2, 2) misses although the bounding boxes overlap, because the right edge is at
  // x = 1.29 there. In the tall strip near x = -11.9 neither figure has a corner inside the other,
  // so only a test of crossing edges finds the hit.
  const Case cases[] = {
      {Rect(Vector(-8, -2), Vector(-2, 2)), true, true},      {Rect(Vector(-8, 2), Vector(-2, 6)), true, true},
      {Rect(Vector(-8, -4), Vector(-2, 0)), true, true},      {Rect(Vector(-20, 12), Vector(-14, 16)), false, false},
      {Rect(Vector(-17, -6), Vector(-11, -2)), false, false}, {Rect(Vector(-7, 3), Vector(-1, 7)), false, true},
      {Rect(Vector(0, -2), Vector(6, 2)), false, true},       {Rect(Vector(-9, 2), Vector(-3, 6)), false, true},
      {Rect(Vector(-12, 2), Vector(-6, 6)), false, true},     {Rect(Vector(-2, -6), Vector(4, -2)), false, true},
      {Rect(Vector(2, -6), Vector(8, -2)), false, true},      {Rect(Vector(-18, -2), Vector(-12, 2)), false, true},
      {Rect(Vector(-6, 8), Vector(0, 12)), false, true},      {Rect(Vector(-12, -6), Vector(-6, -2)), false, true},
      {Rect(Vector(-4, -2), Vector(2, 2)), false, true},      {Rect(Vector(-8, 8), Vector(-2, 12)), false, true},
      {Rect(Vector(-16, 0), Vector(-10, 4)), false, true},    {Rect(Vector(-10, -2), Vector(6, 6)), false, true},
      {Rect(Vector(2, 2), Vector(8, 6)), false, false},       {Rect(Vector(-8, 12), Vector(-2, 16)), false, false},
      {Rect(Vector(-17, -5), Vector(-11, -1)), false, false}, {Rect(Vector(-11.9f, -100), Vector(-11.5f, 100)), false, true},
  };
  for (const Case& k : cases) {
    ut.Check(Text("quad contains", "quad", k.rc.ToString())).Equal(q.Contains(k.rc), k.contains);
    ut.Check(Text("quad intersects", "quad", k.rc.ToString())).Equal(q.Intersect(k.rc), k.intersects);
  }
}

// Both lines are taken as segments with their ends included. A segment meets itself and any
// segment sharing an end with it. The one from (0, -1) to (-1, 0) would cross the diagonal at
// (-0.5, -0.5), before its start, and therefore misses.
void UnitTests::UT_Lines(UT::IUTest& ut) {
  const Line l(Vector(0, 0), Vector(2, 2));
  struct Case {
    Line other;
    bool hit;
  };
  const Case cases[] = {
      {l, true},
      {Line(Vector(0, 0), Vector(0, 1)), true},
      {Line(Vector(2, 2), Vector(0, 1)), true},
      {Line(Vector(0, 1), Vector(1, 0)), true},
      {Line(Vector(1, 0), Vector(0, 2)), true},
      {Line(Vector(0, 1), Vector(2, 0)), true},
      {Line(Vector(0, -1), Vector(-1, 0)), false},
      {Line(Vector(-3, -3), Vector(-1, 4)), false},
      {Line(Vector(0, 0.2f), Vector(2, 2.2f)), false},
      {Line(Vector(0, 0.2f), Vector(2, 3)), false},
      {Line(Vector(0, -0.2f), Vector(2, 1)), false},
  };
  for (const Case& k : cases) {
    ut.Check(Text("segments", l.ToString(), k.other.ToString())).Equal(Line::Intersect(l, k.other), k.hit);
  }
}

// Asks whether one body meets the circle in three ways: as a parallelogram, as a quad and as a
// rectangle. No expected hit is passed in; the three answers only have to agree.
void UnitTests::CheckAlgorithm(UT::IUTest& ut, Vector pos, Circle c, Vector size, Vector offset) {
  // pos + offset is the centre of the body, and the second axis is the first turned by a quarter,
  // (-y, x), so the parallelogram is the upright rectangle built below.
  const Quad parallelogram =
      Quad::Parallelogram(pos + offset, size.x, size.y, Vector::Abscissa, Vector(-Vector::Abscissa.y, Vector::Abscissa.x), true);
  const bool a = parallelogram.Intersect(c);
  // Built as AxisAlignedRectShape does it: the corner at offset minus half the size, then the move
  // to the unit's position.
  const Rect body = Rect::Translate(Rect(offset - size * 0.5f, size.x, size.y), pos);
  // Goes round the rectangle, changing one coordinate per step; swapping two neighbours would make
  // the outline cross itself.
  const Quad fromRect(body.pt11, Vector(body.pt00.x, body.pt11.y), body.pt00, Vector(body.pt11.x, body.pt00.y));
  const bool b = fromRect.Intersect(c);
  const bool r = body.Intersect(c);
  ut.Check(Text("parallelogram / quad of the body", body.ToString(), c.ToString())).Equal(a, b);
  ut.Check(Text("parallelogram / body", body.ToString(), c.ToString())).Equal(a, r);
}

void UnitTests::UT_CheckAlgorithms(UT::IUTest& ut) {
  // The body spans (-0.4, 0) to (0.4, 2) and the circle's centre is 1.29 above it, so all three
  // should miss with radius 0.8. The next call repeats the layout far from the origin, where
  // floats are coarser.
  CheckAlgorithm(ut, Vector(0, 0), Circle(0.36f, 3.29f, 0.8f), Vector(0.8f, 2), Vector(0, 1));
  CheckAlgorithm(ut, Vector(-92.4f, 5.0651f), Circle(-92.03586f, 8.355892f, 0.8f), Vector(0.8f, 2), Vector(0, 1));
  // A narrow hit: the centre is about 0.786 left of the body, against a radius of 0.8.
  CheckAlgorithm(ut, Vector(-92.4f, 5.0651f), Circle(-93.58575f, 6.726146f, 0.8f), Vector(0.8f, 2), Vector(0, 1));
  // The centre lies inside the body and the radius 0.4 equals half its width, so the circle
  // touches both sides.
  CheckAlgorithm(ut, Vector(-97.97993f, 1.7451f), Circle(-97.97993f, 3.1451f, 0.4f), Vector(0.8f, 1.88f),
                 Vector(0, 0.94f));
}

// Distance to a line is signed: for a line running along +x, points with positive y are on its
// right and give a negative value.
void UnitTests::UT_LineWithPont(UT::IUTest& ut) {
  const Line l(Vector(0, 0), Vector(2, 0));
  ut.Equal(l.Distance(Vector(0, 0)), 0.0f);
  ut.Equal(l.Distance(Vector(1, 0)), 0.0f);
  ut.Equal(l.Distance(Vector(2, 0)), 0.0f);
  // -10 is the height over the endless line; the distance to the end point (2, 0) would be about
  // 12.8.
  ut.Equal(l.Distance(Vector(10, 10)), -10.0f);
  ut.Equal(l.Distance(Vector(1, 1)), -1.0f);
  ut.Equal(l.Distance(Vector(1, -1)), 1.0f);
  ut.Assert(l.PlacedAtRight(Vector(1, 1)), "(1, 1) is PlacedAtRight");
  ut.Assert(l.PlacedAtRight(Vector(1, 0.01f)), "(1, 0.01) is PlacedAtRight");
  // A point on the line belongs to PlacedAtLeftOrLie and not to the strict right side, so these
  // two tests split the plane without overlap.
  ut.Assert(l.PlacedAtLeftOrLie(Vector(1, 0)) && !l.PlacedAtRight(Vector(1, 0)), "(1, 0) lies on the line");
  ut.Assert(l.PlacedAtLeftOrLie(Vector(1, -1)) && !l.PlacedAtRight(Vector(1, -1)), "(1, -1) is at the left");
  ut.Assert(!l.PlacedAtRight(Vector(1, -0.01f)), "(1, -0.01) is not PlacedAtRight");
}

void UnitTests::UT_LineWithCircle(UT::IUTest& ut) {
  const Line l(Vector(0, 0), Vector(2, 0));
  ut.Assert(l.PlacedAtLeft(Circle(1, -2, 1)) && !l.PlacedAtRight(Circle(1, -2, 1)), "disc below the line");
  ut.Assert(l.PlacedAtRight(Circle(1, 2, 1)) && !l.PlacedAtLeft(Circle(1, 2, 1)), "disc above the line");
  // A touching disc satisfies both OrLie tests and neither strict one, so callers cannot treat
  // "not left" as "right".
  ut.Assert(l.PlacedAtLeftOrLie(Circle(1, 1, 1)) && l.PlacedAtRightOrLie(Circle(1, 1, 1)), "disc touching from above");
  ut.Assert(!l.PlacedAtLeft(Circle(1, 1, 1)) && !l.PlacedAtRight(Circle(1, 1, 1)), "touching is on neither side");
  ut.Assert(l.Intersect(Circle(10, 1, 1)), "the infinite line reaches a touching disc past the end");
  ut.Assert(!l.Intersect(Circle(1, 2, 1)), "disc above the line");
  struct Case {
    Circle c;
    bool hit;
  };
  // Unlike Intersect above, IntersectSegment stops at the ends: a disc at (3, 0) hits with radius
  // 1, touching (2, 0), and misses with radius 0.5.
  const Case cases[] = {
      {Circle(-1, 0, 0.5f), false}, {Circle(-1, 0, 1), true},   {Circle(0, 0, 1), true},
      {Circle(1, 0, 1), true},      {Circle(2, 0, 1), true},    {Circle(3, 0, 1), true},
      {Circle(3, 0, 0.5f), false},  {Circle(0, 1, 1), true},    {Circle(2, -1, 1), true},
      {Circle(1, 0.5f, 1), true},
  };
  for (const Case& k : cases) {
    ut.Check(Text("segment/disc", l.ToString(), k.c.ToString())).Equal(l.IntersectSegment(k.c), k.hit);
  }
}

void UnitTests::UT_SircleSector(UT::IUTest& ut) {
  UT_SircleSectorLessThan180(ut);
  UT_SircleSectorGreatherThan180(ut);
  UT_SircleSectorWithCircle(ut);
}

void UnitTests::UT_SircleSectorLessThan180(UT::IUTest& ut) {
  // The angle is the whole opening: 162 degrees leaves 81 on each side of the axis, so (0, 1) at
  // 90 degrees is out. The apex has no direction of its own but counts as inside.
  const CircleSector cs(Vector::Zero, 1.0f, Vector::Abscissa, 2.8274329f);
  const Vector in[] = {Vector(0, 0), Vector(0.5f, 0), Vector(1, 0)};
  for (const Vector& p : in) ut.Check(Text("162 degrees contains", "", p.ToString())).Assert(cs.Contains(p));
  // The last point is only 0.00001 beyond the arc, so a tolerance of that size in Contains would
  // break this check.
  const Vector out[] = {Vector::Ordinate, Vector(0, -1), Vector(-0.5f, 0), Vector(1.00001f, 0)};
  for (const Vector& p : out) ut.Check(Text("162 degrees leaves out", "", p.ToString())).Assert(!cs.Contains(p));
}

// Beyond 180 degrees a sector is no longer convex, so being on the inner side of both edges is too
// strict a test. Here 171 degrees on each side admit (0, 1) and (0, -1) and leave a narrow gap
// around the negative x axis.
void UnitTests::UT_SircleSectorGreatherThan180(UT::IUTest& ut) {
  const CircleSector cs(Vector::Zero, 1.0f, Vector::Abscissa, 5.9690247f);
  const Vector in[] = {Vector(0, 0), Vector(0.5f, 0), Vector(1, 0), Vector::Ordinate, Vector(0, -1)};
  for (const Vector& p : in) ut.Check(Text("342 degrees contains", "", p.ToString())).Assert(cs.Contains(p));
  const Vector out[] = {Vector(-0.5f, 0), Vector(1.00001f, 0), Vector(0, 1.00001f), Vector(0, -1.00001f)};
  for (const Vector& p : out) ut.Check(Text("342 degrees leaves out", "", p.ToString())).Assert(!cs.Contains(p));
}

void UnitTests::UT_SircleSectorWithCircle(UT::IUTest& ut) {
  // A zero opening shrinks the sector to the segment from (0, 0) to (2, 0). The disc at (3, 0)
  // touches its tip, the one at (1, 1) its side and the one at (-1, 0) its apex.
  const CircleSector ray(Vector::Zero, 2.0f, Vector::Abscissa, 0.0f);
  const Circle rayHits[] = {Circle(0, 0, 1), Circle(-1, 0, 1), Circle(3, 0, 1), Circle(1.5f, 0.5f, 1), Circle(1, 1, 1)};
  for (const Circle& c : rayHits) ut.Check(Text("0 degrees hits", "", c.ToString())).Assert(ray.Intersect(c));
  const CircleSector cone(Vector::Zero, 2.0f, Vector::Abscissa, 2.8274329f);
  // The discs at (-1, 0) have their centres outside the opening and hit only because they reach
  // the apex.
  const Circle coneHits[] = {Circle(0, 0, 1), Circle(-1, 0, 2), Circle(-1, 0, 1),
                             Circle(3, 0, 1), Circle(1.5f, 0.5f, 1), Circle(1, 1, 1)};
  for (const Circle& c : coneHits) ut.Check(Text("162 degrees hits", "", c.ToString())).Assert(cone.Intersect(c));
}

void UnitTests::UT_Rotation(UT::IUTest& ut) {
  // Half pi has no exact float value, so directions are compared within EPS rather than exactly.
  const auto nearVector = [&ut](Vector a, Vector b, const char* what) {
    ut.Check(Text(what, a.ToString(), b.ToString())).Assert(Vector::NearEquals(a, b, C::EPS));
  };
  nearVector(Rotation::Identity.Direction(), Vector::Abscissa, "identity direction");
  nearVector(Rotation(Rotation::PiHalf).Direction(), Vector::Ordinate, "quarter turn up");
  nearVector(Rotation(-Rotation::PiHalf).Direction(), Vector::OrdinateNegative, "quarter turn down");
  // 7.283184 is 1 plus a full turn, so both must reduce to the same angle.
  ut.Equal(Rotation(7.283184f).Angle(), Rotation(1.0f).Angle());
  ut.Equal(Rotation(2.0f).Angle(), 2.0f);
  ut.Equal(Rotation::Lerp(Rotation(1.0f), Rotation(-1.0f), 0.5f).Angle(), 0.0f);
  // From 2 to -2 the short way leads through pi and is 2.28 long, so 1% of it gives about 2.02.
  // Going through 0 would give 1.96 and fail.
  ut.Assert(Rotation::Lerp(Rotation(2.0f), Rotation(-2.0f), 0.01f).Angle() > 2.0f, "lerp through pi, early");
  ut.Assert(Rotation::Lerp(Rotation(2.0f), Rotation(-2.0f), 0.99f).Angle() < -2.0f, "lerp through pi, late");
  // Steps both angles by 0.02 from -10 to just under 10, about three full turns, which makes a
  // million pairs.
  for (int32_t i = 0; i < 1000; ++i) {
    const float a = static_cast<float>(i) * 0.001f * 20.0f - 10.0f;
    const float ma = Rotation(a).Angle();
    for (int32_t j = 0; j < 1000; ++j) {
      const float b = static_cast<float>(j) * 0.001f * 20.0f - 10.0f;
      const float mb = Rotation(b).Angle();
      // Subtracts, wraps, adds back and wraps again, which must return ma. For ma = 3 and mb = -3
      // the difference 6 wraps to -0.283, the sum is -3.283, and that wraps to 3.
      const float back = Rotation(Rotation(ma - mb).Angle() + mb).Angle();
      // Only failing pairs are reported, which spares building the label strings for all the
      // others.
      if (std::fabs(back - ma) > C::EPS) {
        ut.Check(Text("difference and sum wrap back", Rotation(a).ToString(), Rotation(b).ToString())).Equal(back, ma);
      }
    }
  }
}

}  // namespace Geom2d
