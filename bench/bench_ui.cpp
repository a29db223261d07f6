// The window framework's hot paths.
//
// ListDrag: a list of 10,000 entries in a 500-unit view of 100-unit rows,
// moved by one row per frame from end to end (wrapping to the start).
// Ours: the virtualised list (rows released at one edge and added at the
// other, bounds and layout after each move). Peer: a hand-written list of
// the same six row elements rebound every frame (first visible entry from
// the position, each row's text and place written). Both must show the
// same entries in the same places before timing; allocations per frame are
// counted (0 once warm).
//
// AlertOpenClose: a pooled alert shown with its texts and closed at once
// (forced), the stack, receivers and release result included. Floor: no
// peer; allocations per open and close counted (0 once warm).
//
// Machines: 1,000 animation machines of four tracks each (UI presets over
// elements) advanced by one frame. Floor; allocations per frame counted.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/UITemplates.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::UI;
using Testing::Ui::UiRig;

constexpr int32_t ENTRIES = 10000;
constexpr float ROW = 100.0f;
constexpr float VIEW = 500.0f;

class Row final : public ArvAbstractScrollItem {
 public:
  explicit Row(UIElement& content) : ArvAbstractScrollItem(content, "row", Vec2{400.0f, ROW}) {
    label = &UITemplates::Label(RectTransform(), "label", Vec2{0.5f, 0.5f}, Vec2{380.0f, 80.0f}, 30);
  }
  UIElement* label;
};

class ListWindow final : public ArvBaseWindow, public IMiniArvScrollDataSource<Row> {
 public:
  ListWindow() : ArvBaseWindow("List") {
    root().SetStretch();
    UIElement& view = root().AddChild("view");
    view.SetFixed(Vec2{0.5f, 0.5f}, Vec2{400.0f, VIEW});
    scroll = &AddWidget<ArvVerticalScroll>(view);
    UIElement& content = scroll->content();
    init = &ArvAbstractScrollInitializer<Row>::OnAwake(*this, this, *scroll,
                                                        [&content] { return std::make_unique<Row>(content); });
  }
  int32_t GetCount() override { return ENTRIES; }
  void Refresh(Row& item, int32_t index) override { item.label->text = std::to_string(index); }
  ArvVerticalScroll* scroll = nullptr;
  ArvAbstractScrollInitializer<Row>* init = nullptr;
};

UiRig::Options ListOptions() {
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    ArvWindowSettings::Entry e;
    e.id = 900;
    e.name = "List";
    e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new ListWindow()); };
    s.data.push_back(std::move(e));
  };
  return o;
}

// The entries shown inside the view and their tops relative to it.
std::vector<std::pair<std::string, int32_t>> ShownInView(UIElement& view, UIElement& content) {
  std::vector<std::pair<std::string, int32_t>> out;
  const Rect v = view.WorldRect();
  for (const auto& c : content.children()) {
    if (c->ignoreLayout || !c->activeSelf) continue;
    const Rect r = c->WorldRect();
    if (r.Bottom() <= v.y || r.y >= v.Bottom()) continue;
    out.emplace_back(c->children().front()->text, static_cast<int32_t>(r.y - v.y));
  }
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second < b.second; });
  return out;
}

// The hand-written peer: a view with a fixed set of row elements.
struct HandList {
  UIElement view{"view"};
  UIElement* content;
  std::vector<UIElement*> rows;
  float position = 0.0f;
  HandList() {
    view.rootRect = Rect{760.0f, 290.0f, 400.0f, VIEW};
    content = &view.AddChild("content");
    content->anchorMin = Vec2{0.0f, 0.0f};
    content->anchorMax = Vec2{1.0f, 0.0f};
    content->pivot = Vec2{0.5f, 0.0f};
    for (int i = 0; i < 6; ++i) {
      UIElement& r = content->AddChild("row");
      r.sizeDelta = Vec2{400.0f, ROW};
      r.anchorMin = Vec2{0.0f, 0.0f};
      r.anchorMax = Vec2{0.0f, 0.0f};
      r.pivot = Vec2{0.0f, 0.0f};
      UIElement& l = r.AddChild("label");
      l.hasLabel = true;
      rows.push_back(&r);
    }
  }
  void Bind() {
    const int32_t first = static_cast<int32_t>(-position / ROW);
    const float offset = position + static_cast<float>(first) * ROW;
    for (size_t i = 0; i < rows.size(); ++i) {
      const int32_t entry = first + static_cast<int32_t>(i);
      UIElement& r = *rows[i];
      r.activeSelf = entry < ENTRIES;
      r.anchoredPosition = Vec2{0.0f, offset + static_cast<float>(i) * ROW};
      r.children().front()->text = std::to_string(entry);
    }
  }
  void Step() {
    position -= ROW;
    if (-position > static_cast<float>(ENTRIES) * ROW - VIEW) position = 0.0f;
    Bind();
  }
};

void Wrap(ListWindow& w) {
  if (-w.scroll->Position() > static_cast<float>(ENTRIES) * ROW - VIEW - 1.0f) {
    w.scroll->StopMovement();
    w.scroll->RefillCells(0, true);
  }
}

void BM_ListDrag_ours(benchmark::State& state) {
  UiRig rig(ListOptions());
  auto* w = rig.Manager().Open<ListWindow>(900);
  w->scroll->RefreshVisible(true);
  HandList peer;
  peer.Bind();
  for (int i = 0; i < 40; ++i) {
    w->scroll->SetContentAnchoredPosition(w->scroll->Position() - ROW);
    peer.Step();
  }
  if (!BenchSupport::Check(state, ShownInView(w->scroll->viewRect(), w->scroll->content()) ==
                                      ShownInView(peer.view, *peer.content),
                           "the two lists show other rows")) {
    return;
  }
  for (int i = 0; i < 2 * ENTRIES; ++i) {
    w->scroll->SetContentAnchoredPosition(w->scroll->Position() - ROW);
    Wrap(*w);
  }
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    w->scroll->SetContentAnchoredPosition(w->scroll->Position() - ROW);
    Wrap(*w);
    benchmark::DoNotOptimize(w->init->provider().itemStartIndex);
  }
}
BENCHMARK(BM_ListDrag_ours);

void BM_ListDrag_hand(benchmark::State& state) {
  HandList peer;
  peer.Bind();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    peer.Step();
    benchmark::DoNotOptimize(peer.rows.front()->anchoredPosition.y);
  }
}
BENCHMARK(BM_ListDrag_hand);

void BM_AlertOpenClose(benchmark::State& state) {
  UiRig rig;
  int results = 0;
  auto once = [&] {
    AlertWindow* a = BasePopupWindow::ShowAlert("Title", "Text", "OK", [&results] { ++results; });
    rig.Manager().Close(a, true);
  };
  for (int i = 0; i < 64; ++i) once();
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) once();
  BenchSupport::Floor(state);
  benchmark::DoNotOptimize(results);
}
BENCHMARK(BM_AlertOpenClose);

void BM_Machines(benchmark::State& state) {
  static AnimationPresetUI preset = [] {
    AnimationPresetUI p;
    p.animatePosition = true;
    p.positionCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    p.delta = Vec2{10.0f, 5.0f};
    p.animateScale = true;
    p.scaleCurve = AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 1.0f);
    return p;
  }();
  std::vector<std::unique_ptr<UIElement>> elements;
  std::vector<std::unique_ptr<AnimationMachine>> machines;
  for (int i = 0; i < 1000; ++i) {
    auto m = std::make_unique<AnimationMachine>();
    AnimationMachine::State s;
    s.stateTag = 10;
    s.duration = 1.0f;
    s.loop = true;
    for (int t = 0; t < 4; ++t) {
      elements.push_back(std::make_unique<UIElement>("e"));
      AnimationMachine::Track track;
      track.preset = &preset;
      track.duration = Vec2{0.2f * static_cast<float>(t), 0.2f * static_cast<float>(t) + 0.5f};
      s.tracks.push_back(track);
      AnimationMachine::Binding b;
      b.Set(elements.back().get(), AnimationMachine::Binding::Type::RectTransform);
      s.bindings.push_back(b);
    }
    m->states.push_back(std::move(s));
    m->OnStateFinished.Add([](int32_t) {});
    m->PlayByTag(10);
    machines.push_back(std::move(m));
  }
  for (int i = 0; i < 120; ++i) AnimationMachine::AdvanceAll(1.0f / 60.0f, 1.0f / 60.0f);
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) AnimationMachine::AdvanceAll(1.0f / 60.0f, 1.0f / 60.0f);
  BenchSupport::Floor(state);
}
BENCHMARK(BM_Machines);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Window framework against hand-written code",
                                     {{"ListDrag_ours", "ListDrag_hand", 1.5}});
}
