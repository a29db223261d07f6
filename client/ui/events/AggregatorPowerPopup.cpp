/*
 * Builds a strip of coloured steps, one for each entry in the building's MaxMissionPowers, with
 * one step tagged as selected and the later ones darkened. Showing the popup hands the old steps
 * back to a pool, reads the building again and binds a new run of steps in ascending order. A
 * step's place in the strip follows its sibling position, so the order of retaining steps and
 * moving the two end labels matters. Both buttons close the popup, and releasing it returns the
 * steps.
 */
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/AggregatorWindowsSupport.h"

namespace Client::UI {

using namespace AggregatorWindowsSupport;

// ---- AggregatorPowerScrollItem

AggregatorPowerScrollItem::AggregatorPowerScrollItem(UIElement& parent, const std::string& name) {
  element = &UITemplates::Quiet(parent.AddChild(name));
  element->sizeDelta = Vec2{80.0f, 60.0f};
  backgroundGroup = &UITemplates::Quiet(UITemplates::Image(*element, "background", Vec2{0.5f, 0.5f}, Vec2{84.0f, 64.0f}, UIColors::white));
  colorBodyGraphic = &UITemplates::Quiet(UITemplates::Image(*element, "body", Vec2{0.5f, 0.5f}, Vec2{76.0f, 56.0f}, UIColors::white));
  valueLabel = &UITemplates::Quiet(UITemplates::Label(*element, "value", Vec2{0.5f, 0.5f}, Vec2{76.0f, 40.0f}, 20));
  HelperExtension::SetVisible(*element, false);
}

// Moving to the end puts a reused step after those retained before it. Without this it would keep
// its place from an earlier use and the horizontal layout could show the steps out of order.
void AggregatorPowerScrollItem::OnRetain() {
  HelperExtension::SetVisible(*element, true);
  element->SetAsLastSibling();
}

void AggregatorPowerScrollItem::OnRelease() {
  HelperExtension::SetVisible(*element, false);
  state = 0;
}

// Shows a step without a number and marks relative index 0 through the background. It leaves state
// as it was, unlike the overload with a value.
void AggregatorPowerScrollItem::Init(Color color, int32_t relativeIndex) {
  mRelativeIndex = relativeIndex;
  colorBodyGraphic->color = color;
  HelperExtension::Clear(valueLabel);
  HelperExtension::SetVisible(*backgroundGroup, relativeIndex == 0);
}

void AggregatorPowerScrollItem::Init(Color color, float value, int32_t relativeIndex) {
  mRelativeIndex = relativeIndex;
  colorBodyGraphic->color = color;
  HelperExtension::SetText(valueLabel, std::to_string(Shared::Numeric::TruncToInt32(value)));
  // With step 2 selected, step 1 arrives as -1 and gets Before, step 2 as 0 gets Selected, and
  // step 3 as 1 gets After.
  state = relativeIndex < 0 ? AggregatorTags::Before : relativeIndex == 0 ? AggregatorTags::Selected : AggregatorTags::After;
}

// ---- AggregatorPowerPopup

Color AggregatorPowerPopup::GetPowerColor(int32_t current, int32_t total, bool disabled, Color segmentA, Color segmentB,
                                          Color segmentC) {
  // A total of 0 yields ratio 0, and so segmentA, instead of a division by zero.
  const float ratio = total != 0 ? float(current) / float(total) : 0.0f;
  // With a total of 10, indices 0 to 3 take segmentA, 4 to 6 segmentB and 7 to 9 segmentC.
  const Color base = ratio < 0.33f ? segmentA : ratio < 0.66f ? segmentB : segmentC;
  if (!disabled) return base;
  // Blended towards black by 0.4.
  auto dark = [](uint8_t c) { return uint8_t(Shared::Numeric::TruncToInt32(float(c) * 0.6f + 0.5f)); };
  // Alpha stays as it is, so a disabled step is darker but no more transparent. Adding 0.5 before
  // truncating rounds to the nearest value: 100 becomes 60 and 255 becomes 153.
  return Color{dark(base.r), dark(base.g), dark(base.b), base.a};
}

AggregatorPowerPopup::AggregatorPowerPopup()
    : ArvBaseWindow("AggregatorPowerPopup"),
      mPool([this] { return std::make_unique<AggregatorPowerScrollItem>(*scrollItemsRoot, "step" + std::to_string(mMade++)); }) {
  root().hasImage = true;
  root().color = Color{0, 0, 0, 160};
  root().raycastTarget = true;
  UIElement& panel = UITemplates::Panel(root(), Vec2{1000.0f, 600.0f}, UIColors::darkB);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.1f}, Vec2{900.0f, 60.0f}, 36);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.3f}, Vec2{900.0f, 100.0f}, 24);
  scrollItemsRoot = &panel.AddChild("steps");
  scrollItemsRoot->SetFixed(Vec2{0.5f, 0.55f}, Vec2{900.0f, 80.0f});
  scrollItemsRoot->layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
  scrollItemsRoot->layoutGroup.spacing = 6.0f;
  minTextLabel = &UITemplates::Quiet(UITemplates::Label(*scrollItemsRoot, "min", Vec2{0.0f, 0.5f}, Vec2{70.0f, 40.0f}, 22));
  maxTextLabel = &UITemplates::Quiet(UITemplates::Label(*scrollItemsRoot, "max", Vec2{1.0f, 0.5f}, Vec2{70.0f, 40.0f}, 22));
  closeButton = &UITemplates::CloseButton(*this, panel, "close", Vec2{20.0f, 20.0f});
  okButton = &UITemplates::Button(*this, panel, "ok", Vec2{0.5f, 0.85f}, UIColors::buttonGreen);
}

AggregatorPowerPopup::~AggregatorPowerPopup() = default;

void AggregatorPowerPopup::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  okButton->onClick = [this] { OnCloseClick(); };
  okButton->SetCaption(AggL("button/ok"));
}

void AggregatorPowerPopup::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(titleLabel, AggL("aggregator/difficulty_header"));
  HelperExtension::SetText(textLabel, AggL("aggregator/difficulty_hint"));
  HelperExtension::SetText(minTextLabel, "min");
  HelperExtension::SetText(maxTextLabel, "max");
}

void AggregatorPowerPopup::ReleaseEntries() {
  for (AggregatorPowerScrollItem* e : mInUse) mPool.Release(e);
  mInUse.clear();
}

void AggregatorPowerPopup::OnShow() {
  ArvBaseWindow::OnShow();
  // Returning the old steps first keeps a second show from adding another strip behind the first.
  ReleaseEntries();
  const AggregatorRules::Item* item = AggBuilding();
  if (item == nullptr) return;
  int32_t b = 0;
  int32_t count = 0;
  AggregatorRules::GetPowerProgress(*item, b, count);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. A count of 0 gives index 0, and index 7 with a count of 5 gives 4.
  b = std::clamp(b, 0, std::max(count - 1, 0));
  const int32_t total = int32_t(item->MaxMissionPowers.size());
  minTextLabel->SetAsFirstSibling();
  for (int32_t s = 0; s < total; ++s) {
    AggregatorPowerScrollItem* e = mPool.Retain();
    // If the pool yields nothing the strip ends early, but the steps already bound stay and the
    // max label is still placed.
    if (e == nullptr) break;
    mInUse.push_back(e);
    e->Init(GetPowerColor(s, total, s - b > 0, AggregatorMissionsWindow::segmentA, AggregatorMissionsWindow::segmentB,
                          AggregatorMissionsWindow::segmentC),
            item->MaxMissionPowers[size_t(s)], s - b);
  }
  // Must follow the loop, because each retained step moves itself to the end and would otherwise
  // land behind this label.
  maxTextLabel->SetAsLastSibling();
}

void AggregatorPowerPopup::OnRelease() {
  ReleaseEntries();
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
