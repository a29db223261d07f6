/*
 * Pins down the exact behaviour of the 2D and 3D geometry values: arithmetic, boundary cases,
 * hashes, text and binary forms. Many checks compare floats exactly or by their bits, so
 * reordering a calculation or changing a constant can break them. Reported errors are counted
 * through a log capture that has to exist before the call under test. Serialization tests write to
 * plain bytes and read them back through the same Serialize or AddGeom call, which works in both
 * directions. The last test swaps the engine's global debug drawer and puts the old one back.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "battle/common/geometry/GeomExtensions.h"
#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "battle/common/geometry/Matrix2D.h"
#include "battle/common/geometry/Vector3.h"
#include "core/Exceptions.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/PlainBytes.h"

using namespace Geom2d;

namespace {

// Comparing bits is stricter than ==: it tells -0 from 0.
uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

using Testing::PlainRead;
using Testing::PlainWritten;

// Pi here is 3.141592f, three float steps below the nearest float to pi, and Pi2 is twice that.
// The wrapped range is (-Pi, Pi]: -3.141592 becomes 3.141592, while 3.1415927 already lies outside
// and becomes 3.1415927 - 6.283184 = -3.1415913.
TEST(Rotation, WrapUsesTheShortPiConstants) {
  EXPECT_EQ(Bits(Rotation::Pi), 0x40490FD8u);
  EXPECT_EQ(Bits(Rotation::Pi2), 0x40C90FD8u);
  EXPECT_EQ(Bits(Rotation::PiHalf), 0x3FC90FD8u);
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {
      {3.141592f, 3.141592f},   {-3.141592f, 3.141592f},   {3.1415927f, -3.1415913f},
      {-3.1415927f, 3.1415913f}, {7.283184f, 1.0f},         {10.0f, -2.5663681f},
      {-10.0f, 2.5663681f},      {2.0f, 2.0f},              {0.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(Rotation(c.in).Angle(), c.out) << c.in;
  EXPECT_EQ(Bits(Rotation(10.0f).Angle()), 0xC0243F60u);
  // NaN must come out of the wrap as NaN.
  EXPECT_TRUE(std::isnan(Rotation(std::nanf("")).Angle()));
}

// Angles made from a direction skip the wrap, so they can lie just outside (-Pi, Pi].
TEST(Rotation, DirectionsAreRawAtan2) {
  Testing::LogCapture log;
  EXPECT_EQ(Rotation::NegativeIdentity.Angle(), -3.1415927f);
  EXPECT_EQ(Rotation(Vector(-1.0f, 0.0f)).Angle(), 3.1415927f);
  // atan2 takes the sign of a zero y into account: straight left is +pi for 0 and -pi for -0.
  EXPECT_EQ(Rotation(Vector(-1.0f, -0.0f)).Angle(), -3.1415927f);
  EXPECT_TRUE(log.Texts().empty());
  // A zero vector has no direction: the angle becomes 0 and one error is logged.
  EXPECT_EQ(Rotation(Vector(0.0f, 0.0f)).Angle(), 0.0f);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].Severity, "ERROR");
  Rotation r(1.0f);
  // Too short to give a direction, so the old angle is kept.
  r.SetDirection(Vector(1e-6f, 0.0f));
  EXPECT_EQ(r.Angle(), 1.0f);
}

TEST(Rotation, Predicates) {
  // The borders are half open: a quarter turn up counts as right-left, the same turn down does
  // not.
  EXPECT_TRUE(Rotation(Rotation::PiHalf).OrientationRightLeft());
  EXPECT_FALSE(Rotation(-Rotation::PiHalf).OrientationRightLeft());
  EXPECT_FALSE(Rotation(0.0f).OrientationUpDown());
  EXPECT_TRUE(Rotation(Rotation::Pi).OrientationUpDown());
  EXPECT_TRUE(Rotation::IsUpDownRadians(1.570796f));
  EXPECT_TRUE(Rotation::IsUpDownRadians(-1.570796f));
  // The test has a small tolerance: 1.5708 is about 0.000004 past the quarter turn and passes,
  // 1.571 is about 0.0002 past it and fails.
  EXPECT_TRUE(Rotation::IsUpDownRadians(1.5708f));
  EXPECT_FALSE(Rotation::IsUpDownRadians(1.571f));
  // The bound 0.01 itself still counts as near zero.
  EXPECT_TRUE(Rotation(0.01f).IsNearZero());
  EXPECT_FALSE(Rotation(0.011f).IsNearZero());
  // The angle is mirrored about the vertical axis and keeps its sign: 2 gives Pi - 2 and -2 gives
  // -(Pi - 2), so the result stays in the wrapped range.
  EXPECT_FLOAT_EQ(Rotation(2.0f).TangageAngle(), Rotation::Pi - 2.0f);
  EXPECT_FLOAT_EQ(Rotation(-2.0f).TangageAngle(), -Rotation::Pi + 2.0f);
  EXPECT_NEAR(Rotation::FromToRotation(Vector(1, 0), Vector(0, 1)).Angle(), 1.5707964f, 1e-6f);
  // ToRadians takes the target first and the start second, the reverse of FromToRotation, so both
  // lines describe the same positive quarter turn.
  EXPECT_NEAR(Rotation::ToRadians(Vector(0, 1), Vector(1, 0)), 1.5707964f, 1e-6f);
}

TEST(Rotation, LerpTakesTheShorterArc) {
  EXPECT_NEAR(Rotation::Lerp(Rotation(1.0f), Rotation(-1.0f), 0.5f).Angle(), 0.0f, 1e-5f);
  // From 2 to -2 the way through Pi is 2.283 long, against 4 through zero. The angle therefore
  // first grows past 2, then wraps and reaches -2 from below.
  EXPECT_GT(Rotation::Lerp(Rotation(2.0f), Rotation(-2.0f), 0.01f).Angle(), 2.0f);
  EXPECT_LT(Rotation::Lerp(Rotation(2.0f), Rotation(-2.0f), 0.99f).Angle(), -2.0f);
  // The factor is clamped to 0..1, so values outside give the nearer end exactly.
  EXPECT_EQ(Rotation::Lerp(Rotation(1.0f), Rotation(2.0f), -3.0f), Rotation(1.0f));
  EXPECT_EQ(Rotation::Lerp(Rotation(1.0f), Rotation(2.0f), 7.0f), Rotation(2.0f));
  // Half a turn apart: the tie goes clockwise.
  EXPECT_NEAR(Rotation::Lerp(Rotation(Rotation::PiHalf), Rotation(-Rotation::PiHalf), 0.5f).Angle(), 0.0f, 1e-5f);
}

TEST(Rotation, TextAndHash) {
  EXPECT_EQ(Rotation(0.7853982f).ToString(), "45 grad");
  EXPECT_EQ(Rotation(-0.2146755f).ToString(), "-12.3 grad");
  // The hash is a fixed offset plus the bits of the angle. Zero has no bits set and shows the
  // offset alone; the sum for 1 is formed in unsigned arithmetic, where wrapping is defined.
  EXPECT_EQ(Rotation(0.0f).GetHashCode(), -1308167405);
  EXPECT_EQ(Rotation(1.0f).GetHashCode(), static_cast<int32_t>(0x3F800000u + static_cast<uint32_t>(-1308167405)));
}

TEST(Vector, ValuesTextAndHash) {
  // The bound applies to each component, not to the length: this vector is 1.41e-5 long and
  // passes, while the shorter one below fails on x alone.
  EXPECT_TRUE(Vector(1e-5f, -1e-5f).NearZero());
  EXPECT_FALSE(Vector(1.1e-5f, 0.0f).NearZero());
  const Vector nan(std::nanf(""), 0.0f);
  EXPECT_FALSE(nan.NearZero());
  EXPECT_FALSE(nan == nan);
  EXPECT_EQ(Vector(0.0f, 0.0f).GetHashCode(), 0);
  // 0 and -0 compare equal, so they must hash alike although their bits differ.
  EXPECT_EQ(Vector(-0.0f, 0.0f).GetHashCode(), 0);
  // The hash is the xor of the two components' bits.
  EXPECT_EQ(Vector(1.0f, 2.0f).GetHashCode(), static_cast<int32_t>(0x3F800000u ^ 0x40000000u));
  EXPECT_EQ(Vector(1.5f, -2.0f).ToString(), "{1.5;-2}");
  EXPECT_EQ(Vector::Lerp(Vector(1, 2), Vector(3, 4), -3.0f), Vector(1, 2));
  EXPECT_EQ(Vector::Lerp(Vector(1, 2), Vector(3, 4), 7.0f), Vector(3, 4));
  // A number on the left still divides the vector by that number: the result is (2, 3), not 2 / 4
  // and 2 / 6.
  EXPECT_EQ(2.0f / Vector(4, 6), Vector(4, 6) / 2.0f);
  EXPECT_EQ(Vector(3, 4).Magnitude(), 5.0f);
  EXPECT_EQ(Vector(2, 0).Project(Vector(0, 1)), Vector(0, 0));
  Vector flipped(0.0f, 1.0f);
  flipped.FlipX();
  // Flipping negates, so 0 becomes -0. Only the sign bit shows it, because == treats both as
  // equal.
  EXPECT_TRUE(std::signbit(flipped.x));
  Vector turned(1.0f, 0.0f);
  // The argument is a unit direction, not an angle: (0, 1) turns by a quarter in place, and the
  // back rotation undoes it.
  turned.RotateImpure(Vector(0.0f, 1.0f));
  EXPECT_EQ(turned, Vector(0.0f, 1.0f));
  turned.RotateBackImpure(Vector(0.0f, 1.0f));
  EXPECT_EQ(turned, Vector(1.0f, 0.0f));
  EXPECT_TRUE(Vector::NearEquals(Vector::FromDegreesAngle(90.0f), Vector::Ordinate, 1e-6f));
}

TEST(Vector, ZeroNormalizationIsReportedAndKept) {
  Testing::LogCapture log;
  // There is no direction to return, so the zero vector comes back unchanged instead of NaN, and
  // the message carries its text.
  EXPECT_EQ(Vector::Zero.Normalized(), Vector::Zero);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].Text, "Assertion failed: Zero vector normalization! {0;0}");
}

TEST(Vector3, HashTextAndMinMax) {
  using Geom3d::Vector3;
  EXPECT_EQ(Vector3(0, 0, 0).GetHashCode(), 206839);
  // The hash starts at 17 and multiplies by 23 before adding each component's bits. Written out, x
  // is scaled by 23 * 23 = 529, y by 23 and z by 1, and the start becomes 17 * 23 * 23 * 23 =
  // 206839, the hash of the zero vector.
  const int32_t h = static_cast<int32_t>(0x3F800000u * 529u + 0x40000000u * 23u + 0x40400000u + 206839u);
  EXPECT_EQ(Vector3(1, 2, 3).GetHashCode(), h);
  EXPECT_EQ(Vector3(1, 2, 3).ToString(), "(1, 2, 3)");
  // Max works on each component, so the result may equal neither argument.
  EXPECT_EQ(Vector3::Max(Vector3(1, 5, 0), Vector3(2, 4, 0)), Vector3(2, 5, 0));
  // NaN in the first argument is kept, not replaced by the number in the second.
  EXPECT_TRUE(std::isnan(Vector3::Min(Vector3(std::nanf(""), 0, 0), Vector3(1, 0, 0)).x));
  EXPECT_EQ(Vector3(Vector(1, 2)), Vector3(1, 2, 0));
  EXPECT_EQ(2.0f / Vector3(2, 4, 6), Vector3(1, 2, 3));
}

TEST(GeomSerializer, FormsAndRotationWrapOnRead) {
  Vector v(1.5f, -2.0f);
  Rect rc(1.0f, 2.0f, 3.0f, 4.0f);
  Rotation r(0.5f);
  const auto bytes = PlainWritten([&](Serializer::IBinarySerializer& s) {
    Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, v);
    Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, rc);
    Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, r);
    // A bare float outside the wrapped range, placed where the reader below expects a rotation.
    float raw = 4.0f;
    s.Add(raw);
  });
  // Two floats for the vector, four for the rectangle, one for the rotation and the raw one: eight
  // in all, with no headers between them.
  ASSERT_EQ(bytes.size(), 4u * 8u);
  // The same bytes as the values' own Serialize.
  const auto own = PlainWritten([&](Serializer::IBinarySerializer& s) {
    Vector a = v;
    a.Serialize(s);
  });
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), own);
  PlainRead(bytes, [&](Serializer::IBinarySerializer& s) {
    Vector v2;
    Rect rc2;
    Rotation r2, r3;
    Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, v2);
    Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, rc2);
    Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, r2);
    Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, r3);
    EXPECT_EQ(v2, v);
    EXPECT_EQ(rc2, rc);
    EXPECT_EQ(r2, r);
    // AddGeom wraps what it reads: 4 becomes 4 - 6.283184 = -2.283184.
    EXPECT_EQ(r3.Angle(), Rotation(4.0f).Angle());
  });
  // A rotation's own form stores what it reads, unwrapped.
  PlainRead(PlainWritten([](Serializer::IBinarySerializer& s) {
         float raw = 4.0f;
         s.Add(raw);
       }),
       [](Serializer::IBinarySerializer& s) {
         Rotation raw;
         raw.Serialize(s);
         EXPECT_EQ(raw.Angle(), 4.0f);
       });
}

// A rotation straight to -x holds atan2's -pi or +pi, both just outside the
// wrapped range: what is written must be what a reader gets back, bit for
// bit, or a replay sees a facing of -3.1415927 come back as 3.1415913.
TEST(GeomSerializer, ARotationReadsBackAsTheBitsWritten) {
  uint32_t bits = 0;
  std::vector<float> angles = {Rotation::NegativeIdentity.Angle(), Rotation(Vector(-1.0f, 0.0f)).Angle(),
                               -3.1415927f, 3.1415927f, 3.141592f, -3.141592f, 0.0f, -0.0f, 1.0f, -2.5f};
  // A sweep of neighbouring floats around both ends of the range.
  for (float end : {3.1415927f, -3.1415927f}) {
    float f = end;
    for (int i = 0; i < 64; ++i) f = std::nextafter(f, 0.0f);
    for (int i = 0; i < 128; ++i, f = std::nextafter(f, end * 2.0f)) angles.push_back(f);
  }
  for (float angle : angles) {
    // The raw angle, through the rotation's own unwrapped form.
    Rotation r;
    // The constructor would wrap the angle, so the raw value is brought in through Serialize,
    // which stores it as read.
    PlainRead(PlainWritten([angle](Serializer::IBinarySerializer& s) {
           float raw = angle;
           s.Add(raw);
         }),
         [&r](Serializer::IBinarySerializer& s) { r.Serialize(s); });
    ASSERT_EQ(r.Angle(), angle);
    const auto written = PlainWritten([&](Serializer::IBinarySerializer& s) { Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, r); });
    Rotation back;
    PlainRead(written, [&](Serializer::IBinarySerializer& s) { Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, back); });
    const auto again = PlainWritten([&](Serializer::IBinarySerializer& s) { Serializer::Extensions::Geom2dTypesExtensions::AddGeom(s, back); });
    std::memcpy(&bits, written.data(), sizeof bits);
    // Comparing bytes also catches a lost sign on -0, which the float comparisons would miss.
    EXPECT_EQ(written, again) << angle;
    const float stored = std::bit_cast<float>(bits);
    EXPECT_EQ(back.Angle(), stored) << angle;
    // The written value itself must lie in (-Pi, Pi]; wrapping only on read would leave writer and
    // reader with different angles.
    EXPECT_GT(stored, -Rotation::Pi) << angle;
    EXPECT_LE(stored, Rotation::Pi) << angle;
  }
}

TEST(Rect, ChangesAndDerived) {
  // Four numbers mean position and size, two vectors mean opposite corners. The negative width
  // makes this rectangle empty until Normalize orders its corners.
  Rect neg(0.0f, 0.0f, -1.0f, 2.0f);
  EXPECT_TRUE(neg.IsEmpty());
  neg.Normalize();
  EXPECT_EQ(neg, Rect(Vector(-1, 0), Vector(0, 2)));
  Rect a = Rect::UnitSquare;
  // The two rectangles do not meet, so both corners are clamped to (2, 2), leaving a rectangle of
  // zero size at the nearest corner.
  EXPECT_EQ(a.Clamp(Rect(Vector(2, 2), Vector(3, 3))), Rect(Vector(2, 2), Vector(2, 2)));
  Rect b = Rect::UnitSquare;
  EXPECT_EQ(b.Clamp(Rect(Vector(0.5f, -1), Vector(3, 0.5f))), Rect(Vector(0.5f, 0), Vector(1, 0.5f)));
  Rect moved(1, 1, 2, 3);
  moved.SetPosition(Vector(5, 5));
  EXPECT_EQ(moved, Rect(5, 5, 2, 3));
  moved.SetX(0);
  EXPECT_EQ(moved, Rect(0, 5, 2, 3));
  Rect grown = Rect::UnitSquare;
  // The order is left, right, bottom, top: x runs from 0 - 1 to 1 + 2, y from 0 - 3 to 1 + 4.
  grown.Inflate(1, 2, 3, 4);
  EXPECT_EQ(grown, Rect(Vector(-1, -3), Vector(3, 5)));
  // A rectangle of zero size still counts as a point in a union: the origin keeps the lower y at 0
  // instead of 2.
  Rect u(Vector(0, 0), Vector(0, 0));
  u.Union(Rect(Vector(-1, 2), Vector(3, 4)));
  EXPECT_EQ(u, Rect(Vector(-1, 0), Vector(3, 4)));
  // The last argument is the fixed point: (1, 1) stays and (0, 0) moves twice as far from it, to
  // (-1, -1).
  EXPECT_EQ(Rect::Scale(Rect::UnitSquare, 2.0f, Vector(1, 1)), Rect(Vector(-1, -1), Vector(1, 1)));
  // The flags swap the corners on x and y separately, and the constructor does not put them back
  // in order.
  EXPECT_EQ(Rect(Vector(1, 2), Vector(3, 4), true, false), Rect(Vector(3, 2), Vector(1, 4)));
  EXPECT_EQ(Rect(1, 2, 3, 4).ToString(), "1;2;3;4");
  // The low 16 bits of each corner's hash are joined, the first corner in the upper half.
  EXPECT_EQ(Rect(Vector(1, 2), Vector(3, 4)).GetHashCode(),
            static_cast<int32_t>((static_cast<uint32_t>(Vector(1, 2).GetHashCode()) << 16) |
                                 (static_cast<uint32_t>(Vector(3, 4).GetHashCode()) & 0xFFFF)));
  // The circle must reach the corners: half the diagonal of a 2 by 2 square is about 1.4142136,
  // and an equal radius is enough.
  EXPECT_TRUE(Rect(0, 0, 2, 2).CanContainsInCircle(1.4142136f));
  EXPECT_FALSE(Rect(0, 0, 2, 2).CanContainsInCircle(1.4f));
}

TEST(Rect, SegmentCrossesOpenInterior) {
  const Rect rc(0, 0, 2, 2);
  EXPECT_TRUE(rc.IsIntersectSegment(Line(Vector(-1, 1), Vector(3, 1))));
  EXPECT_TRUE(rc.IsIntersectSegment(Line(Vector(1, -1), Vector(1, 3))));  // vertical: infinite slope
  EXPECT_FALSE(rc.IsIntersectSegment(Line(Vector(-1, 0), Vector(3, 0))));  // along the border
  // A segment of zero length never counts, even though this one lies in the middle of the
  // rectangle.
  EXPECT_FALSE(rc.IsIntersectSegment(Line(Vector(1, 1), Vector(1, 1))));   // zero length
  EXPECT_FALSE(rc.IsIntersectSegment(Line(Vector(3, 0), Vector(3, 5))));
}

TEST(Line, RayAndProjection) {
  const Line l(Vector(0, 0), Vector(4, 0));
  // The normal is the direction turned a quarter to the left, (-y, x), which yields -0 here; ==
  // accepts it as 0.
  EXPECT_EQ(l.Normal(), Vector(-0.0f, 1.0f));
  EXPECT_EQ(l.Project(Vector(1, 3)), Vector(1, 0));
  // The parametric form gives the share of the length: 1 of 4 is 0.25.
  EXPECT_FLOAT_EQ(l.ProjectParametric(Vector(1, 3)), 0.25f);
  EXPECT_EQ(l.ToString(), "{0;0} -> {4;0}, len: 4");
  const Ray parallelAbove(Vector(0, 1), Vector(1, 0), false);
  // The target is the line through the first point with the second argument as its normal, here
  // the x axis. A parallel ray never meets it, and the sign of the infinity tells the side it runs
  // on.
  EXPECT_EQ(parallelAbove.Cast(Vector(0, 0), Vector(0, 1)), std::numeric_limits<float>::infinity());
  const Ray parallelBelow(Vector(0, -1), Vector(1, 0), false);
  EXPECT_EQ(parallelBelow.Cast(Vector(0, 0), Vector(0, 1)), -std::numeric_limits<float>::infinity());
  // With true the direction is brought to unit length, so the result is a distance: 2. Counted in
  // steps of (0, -2) it would be 1.
  const Ray down(Vector(0, 2), Vector(0, -2), true);
  EXPECT_FLOAT_EQ(down.Cast(Vector(0, 0), Vector(0, 1)), 2.0f);
  EXPECT_EQ(Circle(1, 2, 3).ToString(), "{1;2, R-3}");
}

TEST(Quad, NotConvexIsReportedAndKept) {
  Testing::LogCapture log;
  // The corners are given in crossing order, so the outline cuts itself. The quad is still built,
  // and the fault is logged once.
  const Quad q(Vector(0, 0), Vector(2, 0), Vector(0, 2), Vector(2, 2));
  EXPECT_FALSE(q.IsConvex());
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0], "Assertion failed: Quad is not convex");
  const Quad r = Quad::Rect(Rect(0, 0, 2, 2));
  EXPECT_TRUE(r.IsConvex());
  EXPECT_TRUE(r.Contains(Vector(1, 1)));
  // A circle that touches all four sides still counts as contained; 0.01 more does not.
  EXPECT_TRUE(r.Contains(Circle(1, 1, 1)));
  EXPECT_FALSE(r.Contains(Circle(1, 1, 1.01f)));
  // The size 4 runs along the direction and 2 across it, so y reaches 2 and x reaches 1. The
  // direction has length 3 and false asks for it to be normalized; otherwise the quad would be
  // stretched.
  const Quad turned = Quad::Rect(Vector(0, 0), 4, 2, Vector(0, 3), false);
  EXPECT_TRUE(turned.Contains(Vector(0, 1.9f)));
  EXPECT_FALSE(turned.Contains(Vector(1.1f, 0)));
  // The offset is given in the quad's own frame: 5 forward along (0, 1) moves the centre to (0,
  // 5).
  const Quad offset = Quad::RectWithOffset(Vector(0, 0), 2, 2, Vector(0, 1), Vector(5, 0), true);
  EXPECT_TRUE(offset.Contains(Vector(0, 5)));
  EXPECT_EQ(offset.BBox(), Rect(Vector(-1, 4), Vector(1, 6)));
}

TEST(CircleSector, EdgeCases) {
  // The second point sets both radius and direction. When it equals the centre, the radius is 0
  // and the direction falls back to the x axis.
  const CircleSector zero(Vector(1, 1), Vector(1, 1), 1.0f);
  EXPECT_EQ(zero.Radius(), 0.0f);
  EXPECT_EQ(zero.Direction(), Vector::Abscissa);
  const CircleSector needle(Vector::Zero, 1.0f, Vector::Abscissa, 0.0f);
  // With a zero angle the sector shrinks to a line, and points on it behind the centre are
  // accepted as well.
  EXPECT_TRUE(needle.Contains(Vector(-0.5f, 0)));
  EXPECT_TRUE(needle.Contains(Vector(0.5f, 0)));
  EXPECT_FALSE(needle.Contains(Vector(0.5f, 0.1f)));
  const CircleSector far(Vector::Zero, 2.0f, Vector::Abscissa, 0.0f);
  // The circle touches the full disc at (0, 2), but that point is far from the sector's axis.
  EXPECT_FALSE(far.Intersect(Circle(0, 3, 1)));
  const CircleSector up(Vector::Zero, 1.0f, Vector::Ordinate, 1.5707964f);
  const Rect box = up.BBox();
  // The angle is the whole opening, 45 degrees to each side. The arc ends at y = 0.707, yet the
  // box must reach 1, since the arc's top lies between its ends.
  EXPECT_NEAR(box.pt00.x, -0.70710677f, 1e-6f);
  EXPECT_NEAR(box.pt00.y, 0.0f, 1e-6f);
  EXPECT_NEAR(box.pt11.x, 0.70710677f, 1e-6f);
  EXPECT_NEAR(box.pt11.y, 1.0f, 1e-6f);
  const CircleSector full(Vector::Zero, 1.0f, Vector::Abscissa, 100.0f);
  // Larger angles are cut to a full turn.
  EXPECT_EQ(full.AngleRadians(), Rotation::Pi2);
  // The short Pi2 leaves a sliver straight behind the axis.
  EXPECT_TRUE(full.Contains(Vector(-0.9f, 0.01f)));
  EXPECT_FALSE(full.Contains(Vector(-0.9f, 0.0f)));
  Testing::LogCapture log;
  const CircleSector noAxis(Vector::Zero, 1.0f, Vector::Zero, 1.0f);
  EXPECT_EQ(log.Lines().size(), 1u);
  // Without an axis the angle cannot exclude anything here: a point straight to the left passes an
  // opening of only 1 radian.
  EXPECT_TRUE(noAxis.InsideAngle(Vector(-1, 0)));
}

TEST(ConvexPoly, CollinearCornersAndInside) {
  const ConvexPoly p({Vector(0, 0), Vector(1, 0), Vector(2, 0), Vector(2, 2), Vector(0, 2)});
  // (1, 0) lies on the edge between its neighbours and is dropped, so index 1 is already (2, 0).
  EXPECT_EQ(p.Points().size(), 4u);
  EXPECT_EQ(p.Points()[1], Vector(2, 0));
  const ConvexPoly line({Vector(0, 0), Vector(1, 1), Vector(2, 2)});
  // When no area is left the polygon has no points at all, its bounds are empty and it meets
  // nothing, not even its own corner.
  EXPECT_TRUE(line.Points().empty());
  EXPECT_EQ(line.Bounds(), Rect::Empty);
  EXPECT_FALSE(line.IsIntersect(Vector(0, 0)));
  const ConvexPoly two({Vector(0, 0), Vector(1, 1)});
  EXPECT_TRUE(two.Points().empty());
  const ConvexPoly square({Vector(0, 0), Vector(2, 0), Vector(2, 2), Vector(0, 2)});
  EXPECT_TRUE(square.IsIntersect(Vector(1, 1)));
  // Points on an edge or a corner count as inside.
  EXPECT_TRUE(square.IsIntersect(Vector(0, 1)));
  EXPECT_TRUE(square.IsIntersect(Vector(2, 2)));
  EXPECT_FALSE(square.IsIntersect(Vector(3, 1)));
  EXPECT_EQ(square.Bounds(), Rect(Vector(0, 0), Vector(2, 2)));
}

TEST(Matrix2D, FlagsProductsAndInverse) {
  // The flag is a stored mark, while IsIdentity compares the values. A matrix may equal the
  // identity without carrying the flag.
  EXPECT_FALSE(Matrix2D::Scale(1.0f).HasIdentityFlag());
  EXPECT_TRUE(Matrix2D::Scale(1.0f).IsIdentity());
  EXPECT_TRUE(Matrix2D::PivotScale(3, 4, 1, 1).HasIdentityFlag());
  const Matrix2D trs = Matrix2D::TRS(1, 2, 0.5f, 2, 3);
  const Vector p(0.3f, -0.7f);
  const Vector back = trs.Invert().ApplyTo(trs.ApplyTo(p));
  EXPECT_NEAR(back.x, p.x, 1e-5f);
  EXPECT_NEAR(back.y, p.y, 1e-5f);
  Matrix2D m = Matrix2D::identity;
  m.MultBy(Matrix2D::Translate(1, 2));
  // The product must drop the flag it started with, or the matrix would still claim to be the
  // identity.
  EXPECT_FALSE(m.HasIdentityFlag());
  m.MultBy(Matrix2D::Scale(2));
  EXPECT_EQ(m.ApplyTo(Vector(1, 1)), Vector(3, 4));  // scale first, then move
  Matrix2D left = Matrix2D::Translate(1, 2);
  left.MultByFromLeft(Matrix2D::Scale(2));
  // Multiplying from the left applies the new matrix last: (1, 1) moves to (2, 3) and is then
  // doubled.
  EXPECT_EQ(left.ApplyTo(Vector(1, 1)), Vector(4, 6));
  const Matrix2D pivot = Matrix2D::PivotRotate(1, 1, 1.5707964f);
  // Relative to the pivot (1, 1) the point is (1, 0); a quarter turn makes it (0, 1), which is (1,
  // 2) again in plain coordinates.
  const Vector turned = pivot.ApplyTo(Vector(2, 1));
  EXPECT_NEAR(turned.x, 1.0f, 1e-5f);
  EXPECT_NEAR(turned.y, 2.0f, 1e-5f);
  const Rect flipped = Matrix2D::Scale(-1, 1).ApplyTo(Rect(Vector(1, 0), Vector(2, 1)));
  // ApplyTo maps the two corners and leaves their order, so a mirrored rectangle has its first
  // corner on the right. ApplyToBBox below gives an ordered box instead.
  EXPECT_GT(flipped.pt00.x, flipped.pt11.x);
  const Matrix2D map = Matrix2D::MapRectToRect(Rect(0, 0, 1, 1), Rect(10, 20, 2, 4));
  // The scale is 2 and 4 and the origin goes to (10, 20), so (1, 1) lands on (12, 24).
  EXPECT_EQ(map.ApplyTo(Vector(1, 1)), Vector(12, 24));
  EXPECT_EQ(Matrix2D::identity.ApplyToBBox(Rect(0, 0, 1, 1)), Rect(0, 0, 1, 1));
  EXPECT_NEAR(Matrix2D::Rotate(1.5707964f).ApplyToBBox(Rect(0, 0, 2, 1)).Size().x, 1.0f, 1e-6f);
  Testing::LogCapture log;
  const Matrix2D singular = Matrix2D::Scale(0, 1).Invert();
  // The determinant is 0; the division is reported once and still carried out, giving infinity.
  EXPECT_TRUE(std::isinf(singular.m00()));
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(Matrix2D, TextForms) {
  EXPECT_EQ(Matrix2D::identity.ToString(false), "1;0;0;1;0;0");
  const Matrix2D t = Matrix2D::ToMatrix("1;0;0;1;5;6", false);
  EXPECT_FALSE(t.HasIdentityFlag());
  // The last two of the six numbers are the translation.
  EXPECT_EQ(t.ExtractTranslate(), Vector(5, 6));
  const Matrix2D trs = Matrix2D::TRS(1.25f, -2, 0.3f, 2, 3);
  const Matrix2D back = Matrix2D::ToMatrix(trs.ToString(true), true);
  EXPECT_EQ(back.ToString(false), trs.ToString(false));
  // Plain text must carry enough digits to restore the same floats, or the base64 forms would
  // differ.
  EXPECT_EQ(Matrix2D::ToMatrix(trs.ToString(false), false).ToString(true), trs.ToString(true));
  // Fewer than 24 bytes leave the rest 0.
  const Matrix2D part = Matrix2D::ToMatrix("AACAPw==", true);
  EXPECT_EQ(part.m00(), 1.0f);
  EXPECT_EQ(part.m11(), 0.0f);
  struct Bad {
    const char* text;
    bool base64;
  };
  const Bad bad[] = {{"1;0;0;1", false}, {"1;0;0;1;x;0", false}, {"", false},
                     {"not base64!", true}, {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", true}, {"AA=A", true}};
  // Text that cannot be read gives the identity, flag included, and at least one log line instead
  // of an exception.
  for (const Bad& b : bad) {
    Testing::LogCapture log;
    const Matrix2D m = Matrix2D::ToMatrix(b.text, b.base64);
    EXPECT_TRUE(m.HasIdentityFlag()) << b.text;
    EXPECT_FALSE(log.Lines().empty()) << b.text;
  }
  Testing::LogCapture log;
  const float three[] = {1, 2, 3};
  // A matrix needs six numbers; a span of another length falls back to the identity as well.
  EXPECT_TRUE(Matrix2D(std::span<const float>(three, 3)).HasIdentityFlag());
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(UnitShape, BodiesAndUnion) {
  // The first argument is the full size and the second the centre relative to the unit, so the
  // body spans 0.4 to each side and 0 to 2 in height.
  const AxisAlignedRectShape box(Vector(0.8f, 2), Vector(0, 1));
  EXPECT_EQ(box.BodyRect(), Rect(Vector(-0.4f, 0), Vector(0.4f, 2)));
  EXPECT_EQ(box.Center(), Vector(0, 1));
  // Half the diagonal: sqrt(0.4 * 0.4 + 1 * 1) = 1.0770329. The next two checks show that a circle
  // of exactly this radius still contains the box.
  EXPECT_EQ(box.CircumcircleRadius(), 1.0770329f);
  EXPECT_FALSE(box.ContainsIn(Vector(0, 0), Circle(0, 1, 1.07f)));
  EXPECT_TRUE(box.ContainsIn(Vector(0, 0), Circle(0, 1, 1.0770329f)));
  const CircleShape circle(0.5f, Vector(0, 1));
  const Vector self(2, 3);
  // The shape's offset is added to the unit's position: (2, 3) + (0, 1) = (2, 4).
  const Circle cc = circle.CircumCircle(self);
  EXPECT_EQ(cc.x, 2.0f);
  EXPECT_EQ(cc.y, 4.0f);
  EXPECT_EQ(cc.r, 0.5f);
  // The distance runs to the edge, not the centre: 1 - 0.5.
  EXPECT_EQ(circle.Distance(self, Vector(2, 5)), 0.5f);
  EXPECT_TRUE(circle.ContainsIn(self, Circle(2, 4, 0.5f)));
  EXPECT_FALSE(circle.ContainsIn(self, Circle(2, 4, 0.49f)));
  // The centres are 1 apart and the radii add up to 1, so touching counts as intersecting.
  EXPECT_TRUE(circle.Intersect(self, Circle(2, 5, 0.5f)));

  Shape s = box;
  EXPECT_EQ(s.Type(), Shape::ShapeType::AxisAlignedRect);
  EXPECT_EQ(s.CircumcircleRadius(), box.CircumcircleRadius());
  EXPECT_EQ(s.ToString(), "Geom2d::AxisAlignedRectShape");
  // Shape holds one kind at a time. Asking for the other kind throws, and the message names the
  // kind it holds.
  try {
    (void)s.Circle();
    FAIL();
  } catch (const Shared::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "Unexpected union type: AxisAlignedRect");
  }
  EXPECT_THROW((void)Shape::None.Center(), Shared::InvalidOperationException);
  EXPECT_THROW((void)Shape::None.ToString(), Shared::InvalidOperationException);
  EXPECT_THROW((void)Shape::None.Intersect(self, Circle(0, 0, 1)), Shared::InvalidOperationException);
  // Assignment switches the held kind, after which Circle() is allowed.
  s = circle;
  EXPECT_EQ(s.Circle(), circle);
  EXPECT_TRUE(s.Intersect(self, Quad::Rect(Rect(1, 3, 2, 2))));
  EXPECT_TRUE(s.ContainsIn(self, Quad::Rect(Rect(1, 3, 2, 2))));
  EXPECT_TRUE(s.Intersect(self, CircleSector(Vector(0, 4), 2.0f, Vector::Abscissa, 0.5f)));
}

TEST(UnitShape, SerializedFormsRecomputeTheRadius) {
  Shape rect = AxisAlignedRectShape(Vector(3, 4), Vector(1, 1));
  Shape circle = CircleShape(0.5f, Vector(1, 2));
  const auto bytes = PlainWritten([&](Serializer::IBinarySerializer& s) {
    rect.Serialize(s);
    circle.Serialize(s);
  });
  // Type byte, then four floats / three floats.
  ASSERT_EQ(bytes.size(), 1u + 16u + 1u + 12u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[17], 1);
  PlainRead(bytes, [&](Serializer::IBinarySerializer& s) {
    // Both start without a kind and take it from the type byte, so the reader need not know it
    // beforehand.
    Shape a, b;
    a.Serialize(s);
    b.Serialize(s);
    EXPECT_EQ(a, rect);
    EXPECT_EQ(a.CircumcircleRadius(), 2.5f);
    EXPECT_EQ(b, circle);
  });
  Shape none;
  // A shape without a kind has no stored form, so writing it throws, just as an unknown type byte
  // does on reading.
  EXPECT_THROW(PlainWritten([&](Serializer::IBinarySerializer& s) { none.Serialize(s); }), Shared::InvalidOperationException);
  std::vector<uint8_t> bad = {7, 0, 0, 0, 0};
  PlainRead(bad, [](Serializer::IBinarySerializer& s) {
    Shape x;
    EXPECT_THROW(x.Serialize(s), Shared::InvalidOperationException);
  });
}

TEST(GeomExtensions, EngineConversionsAndGizmos) {
  using Platform::Engine::Vector3;
  EXPECT_EQ(GeomExtensions::ToVector(GeomExtensions::ToVector3(Vector(1, 2))), Vector(1, 2));
  EXPECT_EQ(GeomExtensions::ToVector3(Vector(1, 2)), Vector3(1, 2, 0));
  // Facing up turns the model a quarter about the depth axis.
  const auto q = GeomExtensions::ToQuaternionRightForward(Rotation(Rotation::PiHalf));
  const Vector3 right = q.Rotate(Vector3::right());
  EXPECT_NEAR(right.x, 0.0f, 1e-5f);
  EXPECT_NEAR(right.y, 1.0f, 1e-5f);
  // An angle facing left and down must be a plain turn too, with no mirroring of the model.
  const auto q2 = GeomExtensions::ToQuaternionRightForward(Rotation(-2.0f));
  const Vector3 r2 = q2.Rotate(Vector3::right());
  EXPECT_NEAR(r2.x, std::cos(-2.0f), 1e-5f);
  EXPECT_NEAR(r2.y, std::sin(-2.0f), 1e-5f);

  Platform::Engine::HeadlessDebugDraw draw;
  // The drawer is a global pointer to a local object here, so the previous one has to be restored
  // before this function ends.
  Platform::Engine::IDebugDraw* before = Platform::Engine::SetDebugDraw(&draw);
  ShapeExtensions::DrawGizmos(AxisAlignedRectShape(Vector(0.8f, 2), Vector(0, 1)), Vector(5, 0));
  ShapeExtensions::DrawGizmos(CircleShape(0.5f, Vector(0, 1)), Vector(5, 0));
  EXPECT_THROW(ShapeExtensions::DrawGizmos(Shape::None, Vector(5, 0)), Shared::InvalidOperationException);
  Platform::Engine::SetDebugDraw(before);
  const auto entries = draw.Entries();
  // The throwing call for Shape::None must leave no entry behind.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].What, Platform::Engine::HeadlessDebugDraw::Kind::WireCube);
  EXPECT_EQ(entries[0].Center, Vector3(5, 1, 0));
  EXPECT_EQ(entries[0].Size, Vector3(0.8f, 2, 0));
  EXPECT_EQ(entries[1].What, Platform::Engine::HeadlessDebugDraw::Kind::WireSphere);
  // For a sphere, Size.x holds the radius, not the diameter.
  EXPECT_EQ(entries[1].Size.x, 0.5f);
}

}  // namespace
