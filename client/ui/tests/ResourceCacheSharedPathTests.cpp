#include <gtest/gtest.h>

#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/UIElement.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;

// Two images that load one path in the same frame get two assets; the
// cache points the path at the second, and the first stays alive for the
// image that shows it until that image moves on.
TEST(ResourceCacheSharedPath, TheFirstOfTwoLoadsStaysWithItsImage) {
  Testing::Ui::UiRig rig;
  UIElement a("a");
  UIElement b("b");
  rig.Resources().LoadSprite(a, "icons/same");
  rig.Resources().LoadSprite(b, "icons/same");
  rig.Frame();
  rig.Frame();
  ASSERT_NE(a.spriteAsset, nullptr);
  ASSERT_NE(b.spriteAsset, nullptr);
  EXPECT_EQ(a.sprite, "icons/same");
  // `a` moves on: its old asset is let go through the image, which must
  // still find it alive (a freed asset here was a use after free).
  rig.Resources().LoadSprite(a, "icons/other");
  rig.Frame();
  rig.Frame();
  EXPECT_EQ(a.sprite, "icons/other");
  EXPECT_EQ(b.sprite, "icons/same");
  ASSERT_NE(b.spriteAsset, nullptr);
  EXPECT_EQ(b.spriteAsset->name(), "icons/same");
  rig.Resources().CancelLoading(a);
  rig.Resources().CancelLoading(b);
}
