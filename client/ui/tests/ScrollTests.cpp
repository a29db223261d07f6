/*
 * Runs the vertical scroll against a fake list whose entries are plain numbers, so that which rows
 * are bound and where they stand can be checked exactly. The window is the scroll's data source:
 * the scroll asks it for a count, has rows made through its factory and has it write an entry's
 * index into a row. The tests change the count or the factory's answer, move the list by call,
 * drag or wheel, then read the bound rows back. Positions are 0 at the start of the list and
 * negative further down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/UITemplates.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Testing::Ui::UiRig;

namespace {

// Five rows fill the view exactly (5 * 100 = 500), so at rest entries 0 to 4 are shown with no row
// cut by an edge.
constexpr float ROW = 100.0f;
constexpr float VIEW = 500.0f;

class Row final : public ArvAbstractScrollItem {
 public:
  explicit Row(UIElement& content) : ArvAbstractScrollItem(content, "row", Vec2{400.0f, ROW}) {
    label = &UITemplates::Label(RectTransform(), "label", Vec2{0.5f, 0.5f}, Vec2{380.0f, 80.0f}, 30);
    RectTransform().hasImage = true;
  }
  UIElement* label;
  // The index last bound to this row, -1 before the first binding. A row is reused for other
  // entries, so this tells what it shows now.
  int32_t entry = -1;
};

class ListWindow final : public ArvBaseWindow, public IMiniArvScrollDataSource<Row> {
 public:
  ListWindow() : ArvBaseWindow("List") {
    root().SetStretch();
    UIElement& view = root().AddChild("view");
    view.SetFixed(Vec2{0.5f, 0.5f}, Vec2{400.0f, VIEW});
    view.hasImage = true;
    scroll = &AddWidget<ArvVerticalScroll>(view);
    // Read while the window is being built: a later change of the column count has no effect on an
    // open list.
    if (grid > 0) {
      scroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Grid;
      scroll->content().layoutGroup.constraintCount = grid;
      scroll->content().layoutGroup.cellSize = Vec2{120.0f, ROW};
    }
    UIElement& content = scroll->content();
    init = &ArvAbstractScrollInitializer<Row>::OnAwake(*this, this, *scroll, [this, &content] {
      // The flag is looked up at each request, so a test can turn the supply of rows off after the
      // window is open; a null pointer then stands for no row.
      if (refuseItems) return std::unique_ptr<Row>();
      return std::make_unique<Row>(content);
    });
  }
  int32_t GetCount() override { return count; }
  void Refresh(Row& item, int32_t index) override {
    item.entry = index;
    item.label->text = std::to_string(index);
    ++refreshes;
  }
  // The bound entries in the provider's order, which the tests read as first to last. A row cut by
  // the view's edge counts too.
  std::vector<int32_t> Shown() const {
    std::vector<int32_t> out;
    for (Row* r : init->provider().Data()) out.push_back(r->entry);
    return out;
  }
  // The entry's top and bottom relative to the view's top.
  std::pair<float, float> Span(int32_t entry) const {
    const float top = scroll->viewRect().WorldRect().y;
    for (Row* r : init->provider().Data()) {
      if (r->entry == entry) {
        const Rect rr = r->RectTransform().WorldRect();
        return {rr.y - top, rr.Bottom() - top};
      }
    }
    // NAN makes every comparison fail, so a test asking about an entry that has no row cannot pass
    // by accident.
    return {NAN, NAN};
  }
  // Static because the window template builds the window without arguments. Set it before the rig
  // is made and put it back to 0 after, or later tests would get a grid as well.
  static inline int32_t grid = 0;
  int32_t count = 10000;
  int32_t refreshes = 0;
  bool refuseItems = false;
  ArvVerticalScroll* scroll = nullptr;
  ArvAbstractScrollInitializer<Row>* init = nullptr;
};

UiRig::Options WithList() {
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    ArvWindowSettings::Entry e;
    // The id must match the one ListRig opens, and the name is the first part of the element paths
    // the tests use, such as "List/view".
    e.id = 500;
    e.name = "List";
    e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new ListWindow()); };
    s.data.push_back(std::move(e));
  };
  return o;
}

// The order of the members matters: the window is opened through the rig, so the rig must be
// initialized first.
struct ListRig {
  UiRig rig{WithList()};
  ListWindow* w = rig.Manager().Open<ListWindow>(500);
};

}  // namespace

TEST(ScrollList, FillsOnlyTheViewAndItsThreshold) {
  ListRig r;
  r.w->scroll->RefreshVisible(true);
  EXPECT_EQ(r.w->Shown(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(r.rig.Text("List/view/content/row/label"), "0");
  EXPECT_EQ(r.w->Span(0).first, 0.0f);
  EXPECT_EQ(r.w->Span(4).second, VIEW);
}

TEST(ScrollList, RefreshVisibleBringsTheTargetIntoView) {
  struct Case {
    int32_t target;
    std::vector<int32_t> shown;
    int32_t edgeEntry;
    float edge;  // the entry's bottom (or top) against the view
    bool bottom;
  };
  const Case cases[] = {
      {7, {3, 4, 5, 6, 7}, 7, VIEW, true},
      {1, {0, 1, 2, 3, 4}, 0, 0.0f, false},
      {4, {0, 1, 2, 3, 4}, 4, VIEW, true},
  };
  for (const Case& c : cases) {
    ListRig r;
    r.w->scroll->RefreshVisible(true);
    r.w->scroll->RefreshVisible(c.target, true);
    r.rig.Frame();
    const auto shown = r.w->Shown();
    // Only presence is checked: a row beyond those listed may be bound as well.
    for (int32_t e : c.shown) EXPECT_NE(std::find(shown.begin(), shown.end(), e), shown.end()) << c.target << ": " << e;
    const auto span = r.w->Span(c.edgeEntry);
    EXPECT_NEAR(c.bottom ? span.second : span.first, c.edge, 0.01f) << c.target;
  }
}

TEST(ScrollList, RefillPastTheEndStartsAtTheLastEntry) {
  ListRig r;
  r.w->count = 10;
  // Entry 50 does not exist among 10, so the last five fill the view: 5 to 9. The end index is one
  // past the last entry, hence 10.
  r.w->scroll->RefillCells(50, false);
  EXPECT_EQ(r.w->Shown().front(), 5);
  EXPECT_EQ(r.w->Shown().back(), 9);
  EXPECT_EQ(r.w->init->provider().itemStartIndex, 5);
  EXPECT_EQ(r.w->init->provider().itemEndIndex, 10);
}

TEST(ScrollList, ShrunkDataMovesTheRangeBackAndReleasesTheRest) {
  ListRig r;
  r.w->scroll->RefreshVisible(true);
  // Moves the range far beyond the three entries left below, so the refresh has to bring its start
  // back to 0.
  r.w->scroll->RefreshVisible(20, true);
  r.w->count = 3;
  r.w->scroll->RefreshVisible(false);
  EXPECT_EQ(r.w->Shown(), (std::vector<int32_t>{0, 1, 2}));
  // Released items stay under the content, hidden and out of the layout.
  size_t hidden = 0;
  for (const auto& c : r.w->scroll->content().children()) {
    if (c->ignoreLayout) {
      ++hidden;
      EXPECT_EQ(c->canvasGroup.alpha, 0.0f);
    }
  }
  EXPECT_GT(hidden, 0u);
  r.w->count = 0;
  r.w->scroll->RefreshVisible(false);
  EXPECT_TRUE(r.w->Shown().empty());
  EXPECT_EQ(r.w->scroll->Position(), 0.0f);
}

TEST(ScrollList, GridCompletesTheLastRowFirst) {
  ListWindow::grid = 3;
  ListRig r;
  ListWindow::grid = 0;
  // Seven entries in three columns leave the third row with one item, entry 6; entries 7 and 8
  // must join it before a new row starts.
  r.w->count = 7;
  r.w->scroll->RefreshVisible(true);
  EXPECT_EQ(r.w->Shown().size(), 7u);
  r.w->count = 30;
  r.w->scroll->RefreshVisible(false);
  r.w->scroll->SetContentAnchoredPosition(-1.0f);
  // The third row is completed by two items, then more rows fill the view.
  const auto shown = r.w->Shown();
  ASSERT_GE(shown.size(), 9u);
  EXPECT_EQ(shown[7], 7);
  EXPECT_EQ(shown[8], 8);
  EXPECT_EQ(shown.size() % 3, 0u);
}

TEST(ScrollList, SourceWithoutItemsKeepsTheRangeConsistent) {
  ListRig r;
  r.w->refuseItems = true;
  r.w->scroll->RefillCells(40, true);
  // Equal indices mean an empty range: entries for which no row came must not be counted as shown,
  // neither here nor after the move below.
  EXPECT_EQ(r.w->init->provider().itemStartIndex, r.w->init->provider().itemEndIndex);
  EXPECT_TRUE(r.w->Shown().empty());
  r.w->scroll->SetContentAnchoredPosition(50.0f);
  EXPECT_EQ(r.w->init->provider().itemStartIndex, r.w->init->provider().itemEndIndex);
}

TEST(ScrollList, DragMovesRowsThrough) {
  ListRig r;
  r.w->scroll->RefreshVisible(true);
  // Up by 250 px: entries 2.5 rows on come into view.
  EXPECT_TRUE(r.rig.Drag("List/view", Vec2{0.0f, -250.0f}, 10));
  // Drops the speed the drag may have left, which would otherwise carry the list on during the
  // next frame.
  r.w->scroll->StopMovement();
  r.rig.Frame();
  auto shown = r.w->Shown();
  // Ten moves of 25 px each: whether or not the first one counts, the view's top lies within entry
  // 2 and its bottom within entry 7.
  EXPECT_LE(shown.front(), 2);
  EXPECT_GE(shown.back(), 7);
  for (int32_t e = 3; e <= 7; ++e) EXPECT_NE(std::find(shown.begin(), shown.end(), e), shown.end()) << e;
}

TEST(ScrollList, DragPastTheStartResistsAndSpringsBack) {
  ListRig s;
  s.w->scroll->RefreshVisible(true);
  EXPECT_TRUE(s.rig.Drag("List/view", Vec2{0.0f, 500.0f}, 10));
  const float stretched = s.w->scroll->Position();
  EXPECT_GT(stretched, 0.0f);
  // The drag begins at the first move (50 px): 450 px of travel count.
  EXPECT_NEAR(stretched, ArvAbstractScroll::RubberDelta(450.0f, VIEW), 0.5f);
  s.rig.Run(1.0f);
  EXPECT_NEAR(s.w->scroll->Position(), 0.0f, 0.5f);
}

TEST(ScrollList, WheelAndClampedLimits) {
  ListRig r;
  r.w->scroll->RefreshVisible(true);
  r.rig.Wheel("List/view", -1.0f);
  EXPECT_FLOAT_EQ(r.w->scroll->Position(), -100.0f);
  r.w->scroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  // Three notches would lead from -100 to 200; the clamped list stops at its start, 0.
  r.rig.Wheel("List/view", 3.0f);
  EXPECT_FLOAT_EQ(r.w->scroll->Position(), 0.0f);
  r.w->scroll->movementType = ArvAbstractScroll::MovementType::Unrestricted;
  r.rig.Wheel("List/view", 2.0f);
  EXPECT_FLOAT_EQ(r.w->scroll->Position(), 200.0f);
  // Unlike the springing list, an unrestricted one stays 200 px past its start as time goes on.
  r.rig.Run(0.5f);
  EXPECT_FLOAT_EQ(r.w->scroll->Position(), 200.0f);
}

TEST(ScrollList, FlingDecaysAndStops) {
  ListRig r;
  r.w->scroll->RefreshVisible(true);
  // Far from both ends, so that the fling is slowed by its decay alone.
  r.w->scroll->SetContentAnchoredPosition(-2000.0f);
  r.w->scroll->SetVelocity(-1000.0f);
  r.rig.Frame(1.0f);
  // The speed keeps 0.135 of itself each second: -1000 becomes -135. Five more seconds of that
  // would still leave a tiny remainder, so the exact zero below needs a cut-off for small speeds.
  EXPECT_NEAR(r.w->scroll->velocity(), -135.0f, 0.5f);
  r.rig.Run(5.0f);
  EXPECT_EQ(r.w->scroll->velocity(), 0.0f);
  // While it moves, no row at the start is released once the end is shown.
  EXPECT_EQ(ArvAbstractScroll::RubberDelta(0.0f, VIEW), 0.0f);
  // An overshoot of a whole view, 500 px, is shown as about 177 px.
  EXPECT_NEAR(ArvAbstractScroll::RubberDelta(VIEW, VIEW), 0.3548f * VIEW, 0.05f);
}

TEST(ScrollList, DraggingEndToEndRebindsWithoutNewItems) {
  ListRig r;
  r.w->count = 200;
  r.w->scroll->RefreshVisible(true);
  r.rig.Run(0.1f);
  // Counted once the list has settled, so that only rows made while scrolling add to it.
  const size_t made = r.w->init->pool().CreatedCount();
  // 400 steps of 50 px make 20000 px, more than the 200 * 100 - 500 = 19500 px to the last entry.
  // Every other step cuts a row at both edges, which takes six rows instead of five; the two extra
  // allowed below cover that.
  for (int i = 0; i < 400; ++i) {
    r.w->scroll->SetContentAnchoredPosition(r.w->scroll->Position() - 50.0f);
  }
  EXPECT_EQ(r.w->Shown().back(), 199);
  EXPECT_LE(r.w->init->pool().CreatedCount(), made + 2);
  // Items left over are all released, none shows twice.
  auto shown = r.w->Shown();
  // Sorting puts equal entries side by side, where adjacent_find can see them.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end());
}
