#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/battle/ElementsVisibilityController.h"
#include "testing/ui/HudFakes.h"
#include "testing/LogCapture.h"

namespace {

using Client::Battle::View::ElementsVisibilityController;
using HudTest::RecordingElement;

struct Case {
  const char* name;
  bool registeredShown;
  // '+' show, '-' hide.
  std::string ops;
  std::vector<std::string> told;
  int32_t counter;
  bool shown;
};

// Each show adds one and each hide takes one away; the element hears of
// every change of the count's sign (0 counts as its own sign), so hiding
// twice needs two shows.
TEST(ElementsVisibility, CountedShowAndHide) {
  const Case cases[] = {
      {"hide a shown one", true, "-", {"hide"}, 0, false},
      {"hide twice, show once", true, "--+", {"hide", "hide", "hide"}, 0, false},
      {"hide twice, show twice", true, "--++", {"hide", "hide", "hide", "show"}, 1, true},
      {"show a shown one", true, "+", {}, 2, true},
      {"show twice, hide once", true, "++-", {}, 2, true},
      {"show a hidden one", false, "+", {"show"}, 1, true},
      {"hide a hidden one", false, "-", {"hide"}, -1, false},
      {"hidden, down and up", false, "-+", {"hide", "hide"}, 0, false},
  };
  for (const Case& c : cases) {
    ElementsVisibilityController controller([](const std::string&) {});
    RecordingElement e(5);
    controller.RegisterElement(&e, c.registeredShown);
    EXPECT_TRUE(e.calls.empty()) << c.name << ": registering tells nothing";
    for (char op : c.ops) {
      if (op == '+') controller.ShowElement(5);
      else controller.HideElement(5);
    }
    EXPECT_EQ(e.calls, c.told) << c.name;
    EXPECT_EQ(controller.Counter(5), c.counter) << c.name;
    EXPECT_EQ(controller.IsShown(5), c.shown) << c.name;
  }
}

// Unknown ids change nothing; a second registration of an id says so and
// replaces the first; unregistering an unknown one warns.
TEST(ElementsVisibility, RegistrationAndUnknownIds) {
  Testing::LogCapture log;
  ElementsVisibilityController controller([](const std::string&) {});
  RecordingElement a(9), b(9), other(12);
  controller.ShowElement(9);
  controller.HideElement(9);
  controller.HightlightElement(9, "x");
  EXPECT_FALSE(controller.IsShown(9));
  controller.RegisterElement(&a, true);
  controller.RegisterElement(&b, false);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0],
            "ElementsVisibilityController - Register. Element with identifier '9' already registered.");
  EXPECT_FALSE(controller.IsShown(9)) << "the later one with its own state";
  controller.ShowElement(9);
  EXPECT_TRUE(a.calls.empty());
  EXPECT_EQ(b.calls, std::vector<std::string>{"show"});
  controller.UnregisterElement(&other);
  ASSERT_EQ(log.Texts().size(), 2u);
  EXPECT_EQ(log.Texts()[1], "ElementsVisibilityController. Element with identifier '12' does not registred.");
  controller.UnregisterElement(&b);
  EXPECT_EQ(controller.Count(), 0u);
}

// One highlight per action id; the element's stop reports every active id
// once, in request order; an off only for a held id; Destroy ends every
// highlight, shows every element and forgets the callback.
TEST(ElementsVisibility, HighlightsReportTheirIdsOnce) {
  std::vector<std::string> stopped;
  ElementsVisibilityController controller([&](const std::string& id) { stopped.push_back(id); });
  RecordingElement e(6), f(7);
  controller.RegisterElement(&e, true);
  controller.RegisterElement(&f, false);
  controller.HightlightElement(6, "tutorial1");
  controller.HightlightElement(6, "tutorial1");
  EXPECT_EQ(e.calls, std::vector<std::string>{"hl"});
  controller.HightlightElement(6, "tutorial2");
  EXPECT_EQ(e.calls, (std::vector<std::string>{"hl", "hl"}));
  controller.HightlightOffElement(6, "other");
  EXPECT_EQ(e.calls.size(), 2u);
  controller.HightlightOffElement(6, "tutorial2");
  EXPECT_EQ(e.calls.back(), "hloff");
  ASSERT_TRUE(e.stop);
  e.stop();
  EXPECT_EQ(stopped, (std::vector<std::string>{"tutorial1", "tutorial2"}));
  e.stop();
  EXPECT_EQ(stopped.size(), 2u) << "the list is empty after a stop";
  controller.HightlightElement(6, "tutorial1");
  EXPECT_EQ(e.calls.back(), "hl") << "a stopped id may highlight again";
  e.calls.clear();
  controller.Destroy();
  EXPECT_EQ(e.calls, (std::vector<std::string>{"hloff", "show"}));
  EXPECT_EQ(f.calls, (std::vector<std::string>{"hloff", "show"}));
  EXPECT_EQ(controller.Count(), 0u);
  e.stop();
  EXPECT_EQ(stopped.size(), 2u) << "no callback after Destroy";
}

}  // namespace
