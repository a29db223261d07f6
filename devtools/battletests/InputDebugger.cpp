/*
 * Keeps a one-line text strip above the battle UI and rewrites it on each UI update from the input
 * store of the open HUD. Toggle destroys the strip there is or builds one under the window
 * manager's root canvas. The constructor builds the elements, fills the text and registers with
 * the UI updater, and the destructor undoes both. The UI tree owns the elements, so the debugger
 * keeps raw pointers beside a weak life token and goes through Object() before it touches them.
 */
#include "devtools/battletests/InputDebugger.h"

#include "client/ui/battle/BattleHud.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIColors.h"
#include "core/NumberText.h"
#include "log/Log.h"

namespace Devtools::BattleTests {

namespace {

using Client::UI::UIElement;
using Client::UI::Vec2;

// Left alone at exit: the UI updater it leaves may be gone by then.
std::unique_ptr<InputDebugger>& Held() {
  static auto* debugger = new std::unique_ptr<InputDebugger>();
  return *debugger;
}

void AppendVector(std::string& out, const Geom2d::Vector& v) {
  out += '(';
  Shared::Numeric::AppendFormatted(out, v.x, "0.00");
  out += ", ";
  Shared::Numeric::AppendFormatted(out, v.y, "0.00");
  out += ')';
}

}  // namespace

InputDebugger::InputDebugger(UIElement& parent) {
  UIElement& object = parent.AddChild(OBJECT_NAME);
  object.SetFixed(Vec2{0.5f, 0.05f}, Vec2{1400.0f, 48.0f});
  object.hasCanvas = true;
  object.overrideSorting = true;
  object.sortingOrder = 1000000000;
  // Never in the way of a tap on the windows it shows the input of.
  object.AddCanvasGroup().blocksRaycasts = false;
  object.canvasGroup.interactable = false;
  object.hasImage = true;
  object.color = Platform::Render::Color::Rgba(0, 0, 0, 153);
  UIElement& label = object.AddChild("label");
  label.SetStretch(12.0f, 0.0f, 12.0f, 0.0f);
  label.hasLabel = true;
  label.fontSize = 22;
  label.textColor = Client::UI::UIColors::white;
  label.align = Platform::Render::TextAlign::Left;
  mObject = &object;
  // UIUpdate checks this one token before it writes through mLabel too, so the label has to stay a
  // child of the strip for as long as the strip lives.
  mObjectLife = object.Life();
  mLabel = &label;
  // Filled before the first tick, so the strip does not appear blank.
  UIUpdate();
  Client::UI::UIUpdater::Add(this);
}

InputDebugger::~InputDebugger() {
  // Unregistered even when the UI went first; otherwise the updater would keep a pointer to a
  // destroyed object.
  Client::UI::UIUpdater::Remove(this);
  if (UIElement* object = Object()) {
    if (UIElement* parent = object->parent()) parent->RemoveChild(object);
  }
}

UIElement* InputDebugger::Object() const { return mObjectLife.expired() ? nullptr : mObject; }

void InputDebugger::UIUpdate() {
  if (Object() == nullptr) return;
  // The store the open battle HUD writes: its session's.
  const BattleInput* input = Client::Battle::View::BattleHud::OpenInput();
  mLabel->text = input != nullptr ? Describe(input->Axis, input->Buttons) : Describe({}, {});
}

std::string InputDebugger::Describe(const std::array<Geom2d::Vector, 2>& axis,
                                    const std::array<bool, BattleInput::BUTTONS_COUNT>& buttons) {
  std::string text = "Move ";
  // With the left stick at (0.5, -1), the right one centred and buttons 0 and 3 held, the result
  // is "Move (0.50, -1.00) Aim (0.00, 0.00) Buttons: 0 3". The buttons are printed as indices into
  // the array, not as names.
  AppendVector(text, axis[size_t(BattleInput::MOVE)]);
  text += " Aim ";
  AppendVector(text, axis[size_t(BattleInput::AIM)]);
  text += " Buttons:";
  bool any = false;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i]) continue;
    text += ' ';
    Shared::Numeric::AppendInteger(text, int32_t(i));
    any = true;
  }
  if (!any) text += " none";
  return text;
}

InputDebugger* InputDebugger::Current() {
  std::unique_ptr<InputDebugger>& held = Held();
  // One whose UI went away is gone too.
  if (held != nullptr && held->Object() == nullptr) held.reset();
  return held.get();
}

bool InputDebugger::Toggle() {
  // Current() has already dropped a debugger whose UI went away, so the press then builds a new
  // strip instead of being spent on one nobody can see.
  if (Current() != nullptr) {
    Destroy();
    return true;
  }
  Client::UI::ArvWindowManager* manager = Client::UI::ArvWindowManager::Instance();
  if (manager == nullptr) {
    Shared::Log::e("Debug Input: no UI to show the input debugger on");
    return false;
  }
  Held() = std::make_unique<InputDebugger>(manager->rootCanvas());
  return true;
}

void InputDebugger::Destroy() { Held().reset(); }

}  // namespace Devtools::BattleTests
