/*
 * Sets up the process-wide UI state (clock, screen, localizer, window manager, event system) for
 * one test and takes most of it down again in the destructor, so two rigs must not live at once.
 * Input methods resolve a path to an element, turn its centre into screen pixels and send events
 * to the event system, here called the gate. Reading methods resolve the path anew on each call,
 * so no element pointer is kept between calls. Time moves when Frame passes seconds to the UI
 * clock; Run and Drag go through it.
 */
#include "testing/ui/UiRig.h"

#include <cstring>
#include <map>

#include "client/app/hooks/Texts.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/screens/ClientScreens.h"

namespace Testing::Ui {

using namespace Client::UI;

namespace {

// A load that is finished from the start: the object is made before the operation, so there is no
// pending state to wait through.
class DoneLoad final : public Client::Resources::ObjectLoadOperation {
 public:
  DoneLoad(std::shared_ptr<void> object, std::type_index type) : mObject(std::move(object)), mType(type) {}
  bool isDone() override { return true; }
  float progress() const override { return 1.0f; }
  std::shared_ptr<void> Object() const override { return mObject; }

 protected:
  std::type_index RequestedType() const override { return mType; }

 private:
  std::shared_ptr<void> mObject;
  std::type_index mType;
};

class NamedAssets final : public IUIAssetSource {
 public:
  // One sprite per path while anything holds it, as an asset store hands
  // out one asset per name.
  std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadSpriteAsync(const std::string& path) override {
    // The map holds weak pointers, so it keeps no sprite alive; once the last holder lets go,
    // lock() gives null and the next request makes a new sprite.
    std::shared_ptr<UISprite> sprite = mSprites[path].lock();
    if (!sprite) {
      sprite = UISprite::FromAsset(path, {});
      mSprites[path] = sprite;
    }
    return std::make_shared<DoneLoad>(sprite, typeid(UISprite));
  }
  std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadObjectAsync(const std::string& path) override {
    // Meshes are not cached: two loads of one path give two separate assets.
    return std::make_shared<DoneLoad>(UIMeshAsset::FromAsset(path, {}), typeid(UIMeshAsset));
  }
  // Nothing to do, as shared pointers free the assets.
  void Unload(const void*) override {}
  void UnloadBundle(const std::string&) override {}

 private:
  std::map<std::string, std::weak_ptr<UISprite>> mSprites;
};

}  // namespace

UiRig::UiRig() : UiRig(Options{}) {}

UiRig::UiRig(Options options) {
  UITime::Reset();
  mAssets = std::make_unique<NamedAssets>();
  // The helper is given a raw pointer to the asset source, so mAssets must outlive it.
  mResources = std::make_unique<ArvWindowResourceHelper>(mAssets.get());
  ArvWindowManager::ResetClickLock();
  UIScreen::Set(options.width, options.height, options.dpi);
  UIScreen::SetOrientation(ScreenOrientation::LandscapeLeft);
  auto terms = std::make_shared<std::map<std::string, std::string, std::less<>>>();
  // A term listed twice keeps its last text.
  for (auto& t : options.terms) (*terms)[t.first] = t.second;
  // The closure shares ownership of the map, so it outlives this constructor and copies of the
  // closure use one map. The transparent std::less<> lets find take the string_view directly. An
  // unknown term "shop" comes out as "!&?[shop]?&!".
  Client::Hooks::SetLocalizer([terms](std::string_view term) {
    auto it = terms->find(term);
    return it != terms->end() ? it->second : "!&?[" + std::string(term) + "]?&!";
  });
  auto settings = std::make_unique<ArvWindowSettings>();
  if (options.windows) options.windows(*settings);
  ClientScreens::AddTo(*settings);
  // Drops an event system left from earlier before the new manager is created.
  CustomEventSystem::Destroy();
  // The settings are moved away here, so all windows must have been added before this point.
  ArvWindowManager::Create(std::move(settings));
  ClientScreens::Install();
  Frame(1.0f);
}

UiRig::~UiRig() {
  // Windows go first, while the localizer and the resource helper are still in place.
  ArvWindowManager::Clear();
  CustomEventSystem::Destroy();
  ClientScreens::Uninstall();
  Client::Hooks::SetLocalizer({});
  mResources.reset();
  UITime::Reset();
}

ArvWindowManager& UiRig::Manager() { return *ArvWindowManager::Instance(); }

void UiRig::Frame(float seconds) { UITime::Frame(seconds); }

void UiRig::Run(float seconds) {
  // Whole frames, the last one short.
  float left = seconds;
  // The small threshold keeps a rounding leftover from adding a near-empty frame. For 0.04 seconds
  // this gives two frames of 1/60 and one of about 0.0067; zero or less gives none.
  while (left > 1e-6f) {
    const float step = left < FRAME ? left : FRAME;
    Frame(step);
    left -= step;
  }
}

UIElement* UiRig::Find(const std::string& path) const {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  // "AlertWindow/panel/submit" splits into the window "AlertWindow" and the rest "panel/submit";
  // without a slash the whole path is the window name and the rest is empty.
  const size_t slash = path.find('/');
  const std::string window = path.substr(0, slash);
  const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  const auto& open = m->OpenedWindows();
  // Counts down from the top of the stack. A window of the right name that lacks the element does
  // not end the search; a lower one of that name may still have it.
  for (size_t i = open.size(); i-- > 0;) {
    if (open[i]->root().name() != window) continue;
    if (UIElement* e = open[i]->root().Find(rest)) return e;
  }
  return nullptr;
}

Vec2 UiRig::ScreenCentre(const UIElement& e) const {
  const Rect r = e.WorldRect();
  // World rects are in canvas units and events in pixels. With factor 0.5, a rect at (100, 50)
  // sized 200 by 40 has its centre at (200, 70), which gives pixel (100, 35).
  const float k = ArvWindowManager::Instance()->canvasScaler().ScaleFactor();
  return Vec2{(r.x + r.w * 0.5f) * k, (r.y + r.h * 0.5f) * k};
}

bool UiRig::Pointer(Platform::Input::InputEventType type, Vec2 at, int32_t id) {
  CustomEventSystem* gate = CustomEventSystem::Instance();
  if (gate == nullptr) return false;
  Platform::Input::InputEvent e = Platform::Input::InputEvent::Of(type);
  e.Id = id;
  e.Button = Platform::Input::MouseButton::Left;
  e.X = at.x;
  e.Y = at.y;
  return gate->Process(e);
}

namespace {
// Walks up from the hit element, so a hit on a label inside a button counts as a hit on the
// button. A null hit gives false.
bool HitsInside(const UIElement* hit, const UIElement* target) {
  for (const UIElement* at = hit; at != nullptr; at = at->parent()) {
    if (at == target) return true;
  }
  return false;
}
}  // namespace

bool UiRig::Tap(const std::string& path, int32_t pointerId) {
  UIElement* e = Find(path);
  CustomEventSystem* gate = CustomEventSystem::Instance();
  if (e == nullptr || gate == nullptr) return false;
  const Vec2 at = ScreenCentre(*e);
  // The hit is tested before the press, since the handlers may close the window and leave e
  // dangling. Both events are sent even when something else takes the hit.
  const bool hit = HitsInside(gate->Raycast(at), e);
  Pointer(Platform::Input::InputEventType::PointerDown, at, pointerId);
  Pointer(Platform::Input::InputEventType::PointerUp, at, pointerId);
  return hit && gate->enabled();
}

bool UiRig::Drag(const std::string& path, Vec2 delta, int32_t steps, int32_t pointerId) {
  UIElement* e = Find(path);
  if (e == nullptr || steps < 1) return false;
  const Vec2 from = ScreenCentre(*e);
  Pointer(Platform::Input::InputEventType::PointerDown, from, pointerId);
  for (int32_t i = 1; i <= steps; ++i) {
    // With 4 steps and a delta of 80 the moves land at 20, 40, 60 and 80, each offset taken from
    // the start so that errors do not add up. The last one is where the release happens.
    const float f = static_cast<float>(i) / static_cast<float>(steps);
    Pointer(Platform::Input::InputEventType::PointerMove, from + delta * f, pointerId);
    Frame();
  }
  return Pointer(Platform::Input::InputEventType::PointerUp, from + delta, pointerId);
}

bool UiRig::PointerDown(Vec2 at, int32_t id) { return Pointer(Platform::Input::InputEventType::PointerDown, at, id); }
bool UiRig::PointerMove(Vec2 at, int32_t id) { return Pointer(Platform::Input::InputEventType::PointerMove, at, id); }
bool UiRig::PointerUp(Vec2 at, int32_t id) { return Pointer(Platform::Input::InputEventType::PointerUp, at, id); }

void UiRig::Wheel(const std::string& path, float steps) {
  UIElement* e = Find(path);
  CustomEventSystem* gate = CustomEventSystem::Instance();
  if (e == nullptr || gate == nullptr) return;
  // The wheel event uses Y for its step count and is given no position, so the pointer is first
  // moved over the element.
  Pointer(Platform::Input::InputEventType::PointerMove, ScreenCentre(*e), -1);
  Platform::Input::InputEvent w = Platform::Input::InputEvent::Of(Platform::Input::InputEventType::Wheel);
  w.Y = steps;
  gate->Process(w);
}

void UiRig::Type(const std::string& text) {
  CustomEventSystem* gate = CustomEventSystem::Instance();
  if (gate == nullptr) return;
  // One event per character, as a keyboard sends them.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t len = 1;
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    // The lead byte of a UTF-8 sequence tells its length: 0xC3 starts 2 bytes, 0xE2 starts 3.
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    Platform::Input::InputEvent e = Platform::Input::InputEvent::Of(Platform::Input::InputEventType::TextInput);
    // The min stops the copy at the end of the text when its last sequence is cut short.
    std::memcpy(e.Text, text.data() + pos, std::min(len, text.size() - pos));
    gate->Process(e);
    pos += len;
  }
}

void UiRig::Backspace() {
  if (CustomEventSystem* gate = CustomEventSystem::Instance()) {
    Platform::Input::InputEvent e = Platform::Input::InputEvent::Of(Platform::Input::InputEventType::KeyDown);
    e.KeyCode = Platform::Input::Key::Backspace;
    gate->Process(e);
  }
}

std::string UiRig::Text(const std::string& path) const {
  const UIElement* e = Find(path);
  // The placeholder names the path, so a failed comparison shows which element was not found.
  return e != nullptr ? e->text : std::string("<missing " + path + ">");
}

std::string UiRig::Sprite(const std::string& path) const {
  const UIElement* e = Find(path);
  return e != nullptr ? e->sprite : std::string("<missing " + path + ">");
}

Color UiRig::ColorOf(const std::string& path) const {
  const UIElement* e = Find(path);
  // A missing element gives the default Color, which looks the same as an element of that colour;
  // use Find to tell them apart.
  return e != nullptr ? e->DrawnColor() : Color{};
}

Color UiRig::TextColorOf(const std::string& path) const {
  const UIElement* e = Find(path);
  return e != nullptr ? e->textColor : Color{};
}

bool UiRig::Visible(const std::string& path) const {
  const UIElement* e = Find(path);
  if (e == nullptr || !e->ActiveInHierarchy()) return false;
  return e->EffectiveAlpha() > 0.0f;
}

std::vector<std::string> UiRig::Stack() const {
  std::vector<std::string> out;
  for (ArvBaseWindow* w : ArvWindowManager::Instance()->OpenedWindows()) out.push_back(w->root().name());
  return out;
}

std::vector<std::string> UiRig::Snapshot() const { return UICanvas::Snapshot(*ArvWindowManager::Instance()); }

void UiRig::Draw(Platform::Render::DrawList& list) const {
  // Clearing first lets a caller reuse one list across frames.
  list.Clear();
  UICanvas::Draw(*ArvWindowManager::Instance(), list, 1);
}

}  // namespace Testing::Ui
