/*
 * Builds small SceneNode trees and checks what they report against values worked out by hand.
 * Local position, rotation and scale are set on the nodes and read back as world values through
 * their parents; setters that take world values must then recover the local ones. AddChild hands
 * out references into the tree, while Detach and Adopt pass ownership through a unique_ptr. No
 * nodes are shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/SceneNode.h"

using Platform::Scene::Quaternion;
using Platform::Scene::SceneNode;
using Platform::Scene::Vector3;

namespace {
// Compares axis by axis within 1e-4, as chained float rotations seldom land exactly. EXPECT lets
// the remaining axes report after one has failed.
void ExpectNear(Vector3 a, Vector3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
}  // namespace

TEST(SceneNode, NamesPathsAndActiveFlagsDownTheTree) {
  SceneNode root("root");
  SceneNode& a = root.AddChild("a");
  SceneNode& b = a.AddChild("b");
  // A second child of the same name is allowed: Find gives the first one, and the sibling index, 1
  // here, tells them apart.
  SceneNode& c = a.AddChild("b");
  EXPECT_EQ(root.Find("a/b"), &b);
  EXPECT_EQ(root.Find("a/x"), nullptr);
  EXPECT_EQ(root.Find(""), &root);
  EXPECT_EQ(b.Path(), "root/a/b");
  EXPECT_EQ(c.GetSiblingIndex(), 1u);
  EXPECT_EQ(b.Parent(), &a);
  EXPECT_TRUE(b.ActiveInHierarchy());
  // Switching off the parent leaves the child's own flag set, so switching the parent on again
  // brings the child back without touching it.
  a.SetActive(false);
  EXPECT_TRUE(b.activeSelf());
  EXPECT_FALSE(b.ActiveInHierarchy());
  a.SetActive(true);
  EXPECT_TRUE(b.ActiveInHierarchy());
}

// World points worked out by hand: scale, then rotation, then position,
// from the node up to the root.
TEST(SceneNode, PointsGoThroughScaleRotationAndPositionOfEachParent) {
  struct Case {
    const char* what;
    Vector3 aPosition;
    Quaternion aRotation;
    Vector3 aScale;
    Vector3 bLocal;
    // The expected point before the root's shift of 5 along z. For the quarter turn, (1, 0, 0) is
    // scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (10, 2, 0); turning before scaling
    // would give (10, 1, 0).
    Vector3 world;
  };
  const Case cases[] = {
      {"plain", {10, 0, 0}, Quaternion::identity(), {1, 1, 1}, {1, 1, 0}, {11, 1, 0}},
      {"scaled", {10, 0, 0}, Quaternion::identity(), {2, 2, 1}, {1, 1, 0}, {12, 2, 0}},
      {"mirrored", {0, 0, 0}, Quaternion::identity(), {-1, 1, 1}, {3, 1, 0}, {-3, 1, 0}},
      {"turned a quarter about z", {10, 0, 0}, Quaternion::Euler(0, 0, 90), {2, 1, 1}, {1, 0, 0}, {10, 2, 0}},
  };
  for (const Case& c : cases) {
    SceneNode root("root");
    root.localPosition = Vector3(0, 0, 5);
    SceneNode& a = root.AddChild("a");
    a.localPosition = c.aPosition;
    a.localRotation = c.aRotation;
    a.localScale = c.aScale;
    SceneNode& b = a.AddChild("b");
    b.localPosition = c.bLocal;
    const Vector3 expected(c.world.x, c.world.y, c.world.z + 5);
    ExpectNear(b.position(), expected, c.what);
    ExpectNear(a.InverseTransformPoint(expected), c.bLocal, c.what);
    // Setting the world position back gives the same local one.
    b.localPosition = Vector3(0, 0, 0);
    b.SetPosition(expected);
    ExpectNear(b.localPosition, c.bLocal, c.what);
  }
  // A zero scale axis maps back to 0 rather than dividing by it.
  SceneNode flat("flat");
  flat.localScale = Vector3(0, 1, 1);
  const Vector3 back = flat.InverseTransformPoint(Vector3(5, 2, 0));
  EXPECT_EQ(back.x, 0.0f);
  EXPECT_EQ(back.y, 2.0f);
}

TEST(SceneNode, ReparentingKeepsWorldOrLocalValuesAndRefusesCycles) {
  SceneNode root("root");
  SceneNode& a = root.AddChild("a");
  a.localPosition = Vector3(10, 0, 0);
  a.localScale = Vector3(2, 2, 2);
  SceneNode& other = root.AddChild("other");
  other.localPosition = Vector3(-5, 0, 0);
  SceneNode& b = a.AddChild("b");
  b.localPosition = Vector3(1, 1, 0);
  const Vector3 world = b.position();  // (12, 2, 0)

  // The world position and scale stay.
  ASSERT_TRUE(b.SetParent(other, true));
  EXPECT_EQ(b.parent(), &other);
  EXPECT_EQ(a.children().size(), 0u);
  ExpectNear(b.position(), world, "kept world");
  // 12 less the new parent's -5 gives 17. That parent has scale 1, so b's own scale has to take
  // over the 2 that a supplied.
  ExpectNear(b.localPosition, Vector3(17, 2, 0), "new local");
  ExpectNear(b.lossyScale(), Vector3(2, 2, 2), "kept scale");

  // The local values stay.
  ASSERT_TRUE(b.SetParent(a, false));
  ExpectNear(b.localPosition, Vector3(17, 2, 0), "kept local");
  // The same local point under a: 17 * 2 + 10 = 44 and 2 * 2 = 4.
  ExpectNear(b.position(), Vector3(44, 4, 0), "moved world");

  // Under itself or below itself: refused, nothing changes.
  EXPECT_FALSE(a.SetParent(b, true));
  EXPECT_FALSE(a.SetParent(a, true));
  EXPECT_EQ(a.parent(), &root);
  EXPECT_EQ(b.parent(), &a);

  // Out of the tree and back with its world values.
  std::unique_ptr<SceneNode> taken = b.Detach(true);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->parent(), nullptr);
  ExpectNear(taken->position(), Vector3(44, 4, 0), "detached keeps world");
  EXPECT_EQ(taken->Detach(true), nullptr);
  SceneNode& back = other.Adopt(std::move(taken), true);
  ExpectNear(back.position(), Vector3(44, 4, 0), "adopted keeps world");
  EXPECT_EQ(root.Find("other/b"), &back);
  // A root has no parent to leave.
  EXPECT_FALSE(root.SetParent(a, false));
}

TEST(SceneNode, WorldRotationComposesAndSetsBack) {
  SceneNode root("root");
  root.localRotation = Quaternion::Euler(0, 0, 30);
  SceneNode& a = root.AddChild("a");
  a.localRotation = Quaternion::Euler(0, 0, 60);
  // 30 + 60 degrees about z turns x onto y.
  ExpectNear(a.rotation().Rotate(Vector3(1, 0, 0)), Vector3(0, 1, 0), "composed");
  // SetRotation takes a world rotation, so the root's 30 degrees come off and 150 remain locally.
  // Turned vectors are compared, not quaternion components, since q and -q are the same rotation.
  a.SetRotation(Quaternion::Euler(0, 0, 180));
  ExpectNear(a.localRotation.Rotate(Vector3(1, 0, 0)), Quaternion::Euler(0, 0, 150).Rotate(Vector3(1, 0, 0)),
             "set back");
}

TEST(SceneNode, LookAtTurnsForwardToTheTargetWithUpKept) {
  // Level, slanted, straight up and backward targets. From (1, 1, 0) to (-3, 4, 0) the offset is
  // (-4, 3, 0) of length 5, so forward must be (-0.8, 0.6, 0).
  struct Case {
    Vector3 from, target;
  } cases[] = {
      {Vector3(0, 0, 0), Vector3(1, 0, 0)},  {Vector3(2, 1, 0), Vector3(2, 1, 5)},
      {Vector3(1, 1, 0), Vector3(-3, 4, 0)}, {Vector3(0, 0, 0), Vector3(0, 5, 0)},
      {Vector3(0, 0, 0), Vector3(0, 0, -2)}, {Vector3(0, 0, 0), Vector3(-1, -1, 0)},
  };
  for (const Case& c : cases) {
    SceneNode root("root");
    SceneNode& n = root.AddChild("n");
    n.localPosition = c.from;
    n.LookAt(c.target);
    Vector3 d(c.target.x - c.from.x, c.target.y - c.from.y, c.target.z - c.from.z);
    const float m = d.Magnitude();
    const Vector3 f = n.rotation().Rotate(Vector3::forward());
    EXPECT_NEAR(f.x, d.x / m, 1e-5f);
    EXPECT_NEAR(f.y, d.y / m, 1e-5f);
    EXPECT_NEAR(f.z, d.z / m, 1e-5f);
    const Vector3 up = n.rotation().Rotate(Vector3::up());
    EXPECT_NEAR(Vector3::Dot(up, f), 0.0f, 1e-5f) << "up stays square to forward";
    // Only a level forward is square to the world's up and can keep it. A slanted one has to tilt
    // up, and for the target straight overhead the two are parallel, so there only squareness is
    // checked.
    if (std::fabs(d.y) < 1e-6f) {
      EXPECT_GT(up.y, 0.99f) << "level targets keep the world's up";
    }
  }
  SceneNode still("still");
  still.LookAt(Vector3(0, 0, 0));
  EXPECT_EQ(still.rotation().w, 1.0f) << "no change when the target is where it stands";
}
