/*
 * Turns layout XML into checked node trees, keeps them by name, and builds element trees with
 * their animation machines and scroll lists from them. Load reads curves, gradients, presets and
 * sprites before layouts, because a preset looks up curves and a track looks up presets while
 * being read. A faulty item throws BadValue, is logged with its path, counted and left out, while
 * the rest of the file goes on. The Build methods resolve `use` links on first need, write the
 * node values into the elements, then create the machines and bind their tracks. The resolved
 * trees are cached and dropped by each Load that reaches its end, since a new file may change a
 * part that others use.
 */
#include "client/ui/framework/WindowLayouts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "client/app/hooks/Texts.h"
#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/HelperExtension.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"
#include "log/Log.h"

namespace Client::UI {

namespace LayoutData {
// One track of a state as read from the file. BuildMachines turns it into a machine track plus a
// binding.
struct TrackNode {
  std::shared_ptr<AnimationMachinePreset> preset;
  // Start and end of the track within its state. ReadStates keeps x in 0..1 and y between x and x
  // + 1.
  Vec2 window{0.0f, 1.0f};
  std::string target;
  // Tells an absent target from an empty one. Without a target the track drives the element that
  // holds the states; an empty target is an empty path and means the root of the tree.
  bool hasTarget = false;
  AnimationMachine::Binding::Type bind = AnimationMachine::Binding::Type::RectTransform;
  float speed = 1.0f;
  float randomNumber = 0.0f;
  bool muted = false;
  // Where it was read, for the error line of a target that is not there.
  std::string where;
};
// One state of an element's machine, with its tracks in file order.
struct StateNode {
  // 0 marks a tag that was not read; ReadStates refuses a state that still has it at the end.
  int32_t tag = 0;
  float duration = 1.0f;
  bool loop = false;
  bool inverse = false;
  // Index of the follow-up state among the node's states, counted from 0 in file order; -1, the
  // default, names none.
  int32_t next = -1;
  std::vector<TrackNode> tracks;
};
}  // namespace LayoutData

// One element of a layout with its values checked.
struct WindowLayouts::Node {
  std::string name;
  // The optionals keep "not written" apart from a written value that equals a default. Overlay and
  // Apply touch just the fields that hold a value, so an omitted key leaves the used part's or the
  // element's own setting in place.
  std::optional<Vec2> anchorMin, anchorMax, pivot, position, size, scale;
  std::optional<std::vector<float>> stretch;
  std::optional<bool> active, raycast, ignoreLayout, mesh;
  std::optional<std::string> image;
  std::optional<Color> color, textColor;
  std::optional<std::string> text;
  std::optional<int32_t> fontSize;
  std::optional<Platform::Render::TextAlign> align;
  std::optional<bool> group, interactable, blocksRaycasts;
  std::optional<float> alpha;
  std::optional<UIElement::LayoutGroup::Kind> layout;
  std::optional<float> spacing;
  std::optional<Vec2> cellSize, gridSpacing;
  std::optional<int32_t> constraintCount;
  std::optional<bool> byColumns;
  std::optional<bool> circle;
  std::optional<UIMesh::AspectRatioMode> aspect;
  std::optional<bool> planeProjectUV;
  std::optional<Color> baseColor;
  std::optional<int32_t> segments, thickness;
  std::optional<float> fillAmount;
  std::optional<Color> color2;
  std::optional<int32_t> listAxis;
  std::optional<float> listSpacing, threshold, elasticity, decelerationRate, scrollSensitivity;
  std::optional<ArvAbstractScroll::MovementType> movement;
  std::optional<bool> inertia;
  // The label's term (its text is the term localized), the outline, the
  // clip of the children, the layout this one is made from, and on a
  // window's root the catalogue id of its window.
  std::optional<std::string> term;
  std::optional<Color> borderColor;
  std::optional<float> borderWidth;
  std::optional<bool> clip;
  std::optional<bool> icon;
  std::optional<std::string> use;
  std::optional<int32_t> windowId;
  // The list's row template (none or one).
  std::vector<Node> row;
  // Set by a States folder even if it holds no state, so an empty folder still gives the element a
  // machine that other tracks can drive.
  bool hasStates = false;
  bool unscaled = false;
  float updateDelay = 0.0f;
  std::vector<LayoutData::StateNode> states;
  std::vector<Node> children;
};

namespace {

// A registered layout: the tree as written in `root`, and what is derived from it on the first
// build.
struct Layout {
  std::string file;
  WindowLayouts::Node root;
  // The tree with every `use` resolved, made on first build.
  std::shared_ptr<const WindowLayouts::Node> expanded;
  // Its terms and images were checked against the texts and sprites.
  bool checked = false;
};

// std::less<> lets find() take a string_view without making a std::string. Map entries keep their
// address when others are added, so a reference to one Layout survives later insertions.
std::map<std::string, Layout, std::less<>>& Registry() {
  static std::map<std::string, Layout, std::less<>> registry;
  return registry;
}
// Named data that layouts of different files share. Presets are held by shared_ptr, so a track
// keeps the one it was read with even after the name is loaded again or cleared.
struct Shared_ {
  std::map<std::string, AnimationCurve, std::less<>> curves;
  std::map<std::string, Gradient, std::less<>> gradients;
  std::map<std::string, std::shared_ptr<AnimationMachinePreset>, std::less<>> presets;
  std::map<std::string, WindowLayouts::SpriteShape, std::less<>> sprites;
};
Shared_& Data() {
  static Shared_ data;
  return data;
}

// Thrown by the readers below for a faulty value. Read and ReadStates catch it to put the
// element's path in front, and Load turns it into one log line and one refusal.
class BadValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The finite numbers of a key's text, whatever their count.
std::vector<float> AnyNumbers(const std::string& text, const std::string& key) {
  // Blank text gives an empty list, so a caller that needs numbers must check the count. "0 1
  // 2.5" gives 0, 1 and 2.5, while "1,2" is refused because no number can start at the comma.
  std::vector<float> out;
  const char* at = text.c_str();
  while (*at != '\0') {
    while (*at == ' ') ++at;
    if (*at == '\0') break;
    char* end = nullptr;
    const float v = std::strtof(at, &end);
    // When strtof reads nothing, `end` stays at `at`, and without this check the loop would not
    // move on. The finite check refuses "inf" and "nan", which strtof accepts, and numbers too
    // large for a float, which it returns as infinity.
    if (end == at || !std::isfinite(v)) throw BadValue("bad " + key + " '" + text + "'");
    out.push_back(v);
    at = end;
  }
  return out;
}

// Exactly `count` of them.
std::vector<float> Numbers(const std::string& text, size_t count, const std::string& key) {
  std::vector<float> out = AnyNumbers(text, key);
  if (out.size() != count) throw BadValue("bad " + key + " '" + text + "'");
  return out;
}

Vec2 ToVec2(const std::string& text, const std::string& key) {
  const std::vector<float> v = Numbers(text, 2, key);
  return Vec2{v[0], v[1]};
}

float ToFloat(const std::string& text, const std::string& key) { return Numbers(text, 1, key)[0]; }

// Takes just these spellings; "TRUE" or "yes" is refused and not read as false.
bool ToBool(const std::string& text, const std::string& key) {
  if (text == "true" || text == "True" || text == "1") return true;
  if (text == "false" || text == "False" || text == "0") return false;
  throw BadValue("bad " + key + " '" + text + "'");
}

// The whole text must be a number: "12px" leaves `end` at 'p', and text without digits leaves it
// at the start. The range also catches values that strtol clamps on overflow, and makes the cast
// to int32_t lossless.
int32_t ToInt(const std::string& text, const std::string& key) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) throw BadValue("bad " + key + " '" + text + "'");
  return static_cast<int32_t>(v);
}

// A circle's segments: 3 to 4096.
int32_t ToSegments(const std::string& text) {
  const int32_t n = ToInt(text, "segments");
  if (n < 3) throw BadValue("segments " + text + " below 3");
  if (n > 4096) throw BadValue("bad segments '" + text + "'");
  return n;
}

// Takes "#RRGGBB" or "#RRGGBBAA"; the short form keeps the preset alpha of 255.
Color ToColor(const std::string& text, const std::string& key) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') throw BadValue("bad " + key + " '" + text + "'");
  uint8_t parts[4] = {0, 0, 0, 255};
  // Step i reads the two digits at i + 1 and i + 2. For "#FF8000" i runs over 0, 2 and 4 and gives
  // 15 * 16 + 15 = 255, then 8 * 16 + 0 = 128, then 0.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int32_t byte = 0;
    for (size_t k = 1; k <= 2; ++k) {
      const char c = text[i + k];
      int32_t d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else throw BadValue("bad " + key + " '" + text + "'");
      byte = byte * 16 + d;
    }
    parts[i / 2] = static_cast<uint8_t>(byte);
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

// Decides between a name and inline keys by the first character that is not a space: a letter or
// underscore means a name, while a digit, sign, dot or '#' means keys. Blank text counts as keys
// and fails later with "no keys".
bool StartsName(const std::string& text) {
  for (char c : text) {
    if (c == ' ') continue;
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  return false;
}

// Splits at ';', trims spaces and drops blank parts, so a closing ';' does no harm: "a; b ;" gives
// "a" and "b".
std::vector<std::string> SplitKeys(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= text.size()) {
    // Without a further ';' find returns npos, which min turns into the text's end. The next start
    // is then one past the size, which ends the loop.
    const size_t end = std::min(text.find(';', at), text.size());
    std::string part = text.substr(at, end - at);
    const size_t first = part.find_first_not_of(' ');
    if (first != std::string::npos) out.push_back(part.substr(first, part.find_last_not_of(' ') - first + 1));
    at = end + 1;
  }
  return out;
}

// A curve by name or as keys "t v[ in out]; ..." with rising times; keys
// of two numbers run straight to their neighbours.
AnimationCurve ToCurve(const std::string& text, const std::string& key) {
  if (StartsName(text)) {
    // The lookup happens while reading, so a named curve must have been loaded before the preset
    // that names it. The preset gets a copy, and loading the curve again later does not change it.
    auto it = Data().curves.find(text);
    if (it == Data().curves.end()) throw BadValue("unknown curve '" + text + "'");
    return it->second;
  }
  std::vector<Platform::Engine::Keyframe> keys;
  std::vector<bool> straight;
  for (const std::string& part : SplitKeys(text)) {
    const std::vector<float> v = AnyNumbers(part, key);
    if (v.size() != 2 && v.size() != 4) throw BadValue("bad " + key + " '" + text + "'");
    // Strictly rising times also keep the slope divisions further down from dividing by zero.
    if (!keys.empty() && !(v[0] > keys.back().time)) throw BadValue("bad " + key + " '" + text + "': times must rise");
    Platform::Engine::Keyframe k;
    k.time = v[0];
    k.value = v[1];
    if (v.size() == 4) {
      k.inTangent = v[2];
      k.outTangent = v[3];
    }
    keys.push_back(k);
    // Remembers which keys came without tangents. Their slopes need the following key, so they are
    // filled in after all keys are read.
    straight.push_back(v.size() == 2);
  }
  if (keys.empty()) throw BadValue("bad " + key + " '" + text + "': no keys");
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!straight[i]) continue;
    // Each side of a two-number key gets the slope to its neighbour. For "0 0; 0.5 1; 1 1" the
    // middle key gets an in tangent of (1 - 0) / 0.5 = 2 and an out tangent of 0. The outer sides
    // of the first and last key keep the Keyframe defaults.
    if (i > 0) keys[i].inTangent = (keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time);
    if (i + 1 < keys.size()) keys[i].outTangent = (keys[i + 1].value - keys[i].value) / (keys[i + 1].time - keys[i].time);
  }
  return AnimationCurve(std::move(keys));
}

// A gradient by name or as keys "#RRGGBBAA t; ..." with rising times in
// 0..1 (each key sets colour and alpha).
Gradient ToGradient(const std::string& text, const std::string& key) {
  // As with curves, a name is looked up at reading time and the gradient is copied.
  if (StartsName(text)) {
    auto it = Data().gradients.find(text);
    if (it == Data().gradients.end()) throw BadValue("unknown gradient '" + text + "'");
    return it->second;
  }
  std::vector<Platform::Engine::GradientColorKey> colors;
  std::vector<Platform::Engine::GradientAlphaKey> alphas;
  for (const std::string& part : SplitKeys(text)) {
    // SplitKeys has trimmed the part, so its first space is the one between the colour and the
    // time.
    const size_t space = part.find(' ');
    if (space == std::string::npos) throw BadValue("bad " + key + " '" + text + "'");
    const Color c = ToColor(part.substr(0, space), key);
    const float t = ToFloat(part.substr(space + 1), key);
    // Keys need not reach 0 or 1; they have to lie within that range and rise strictly.
    if (t < 0.0f || t > 1.0f || (!colors.empty() && !(t > colors.back().time))) {
      throw BadValue("bad " + key + " '" + text + "': times must rise within 0..1");
    }
    // One written key becomes two: "#FF000080 0.5" gives an opaque red colour key and an alpha key
    // of 128, both at 0.5.
    colors.push_back(Platform::Engine::GradientColorKey{c.WithAlpha(255), t});
    alphas.push_back(Platform::Engine::GradientAlphaKey{c.a, t});
  }
  if (colors.empty()) throw BadValue("bad " + key + " '" + text + "': no keys");
  return Gradient(std::move(colors), std::move(alphas));
}

struct TagName {
  const char* name;
  int32_t value;
};
// Names are compared letter for letter with the layout text, so changing a spelling here makes
// files that use it fail. The values are what ends up in a state's stateTag.
constexpr TagName TAGS[] = {
    {"Default", 1},           {"Custom2", 2},        {"Custom3", 3},           {"Custom4", 4},
    {"Custom5", 5},           {"OnShow", 10},        {"OnHide", 11},           {"OnEnabled", 20},
    {"OnClickEnabled", 21},   {"OnClickDownEnabled", 22}, {"OnDisalbed", 23},  {"OnClickDisalbed", 24},
    {"OnClickDownDisalbed", 25}, {"OnSelect", 26},   {"Selected", 27},         {"OnDeselect", 28},
    {"Deselected", 29},       {"Locked", 30},        {"OnUnlock", 31},         {"OnCooldownEnd", 40},
    {"OnGrade", 41},          {"OnWork", 42},        {"OnFinish", 43},         {"OnCooldownStart", 44},
    {"OnIdle", 45},           {"OnLeft", 46},        {"OnRight", 47},          {"ReadyToCollect", 48},
    {"AlreadyCollected", 49}, {"CannotBeCollected", 50}, {"Win", 51},          {"Lose", 52},
    {"Common", 53},           {"Epic", 54},          {"Legendary", 55},        {"Before", 56},
    {"During", 57},           {"After", 58},         {"Increased", 59},        {"Stayed", 60},
    {"Decreased", 61},
};

// A state tag by name or number; 0 (no state) is refused.
int32_t ToTag(const std::string& text, const std::string& key) {
  // Names are tried first, then a positive whole number. The number need not be in the table:
  // "OnShow" gives 10 and "70" gives 70. Zero is refused because StateNode uses it for "no tag
  // read".
  for (const TagName& t : TAGS) {
    if (text == t.name) return t.value;
  }
  int32_t v = 0;
  try {
    v = ToInt(text, key);
  } catch (const BadValue&) {
    throw BadValue("bad " + key + " '" + text + "'");
  }
  if (v <= 0) throw BadValue("bad " + key + " '" + text + "'");
  return v;
}

// The value of `text` among `names`; "bad <key> '<text>'" otherwise.
template <class E>
E ByName(const std::string& text, const std::string& key, std::initializer_list<std::pair<const char*, E>> names) {
  for (const auto& [name, value] : names) {
    if (text == name) return value;
  }
  throw BadValue("bad " + key + " '" + text + "'");
}

AnimationMachine::Binding::Type ToBind(const std::string& text) {
  using T = AnimationMachine::Binding::Type;
  return ByName<T>(text, "bind",
                   {{"RectTransform", T::RectTransform},
                    {"Graphic", T::Graphic},
                    {"CanvasGroup", T::CanvasGroup},
                    {"UIMesh", T::UIMesh},
                    {"Sprite", T::Sprite},
                    {"Transform", T::Transform},
                    {"AnimationMachine", T::AnimationMachine},
                    {"MeshRenderer", T::MeshRenderer}});
}

// The value of `key` in `folder` as text; false when absent.
bool Value(Shared::Storage::StorageFolder& folder, const char* key, std::string& out) {
  // Takes the first value of that key and passes over a folder of the same name. `out` keeps its
  // old content when the result is false, so callers must test the result before using it.
  for (int32_t i = 0; i < folder.Count(); ++i) {
    const auto& item = folder.GetItem(i);
    if (!item || item->Name().value_or("") != key) continue;
    if (std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(item)) continue;
    out = item->asString();
    return true;
  }
  return false;
}

// Every value's key of `folder` must be `known`; folders are refused.
void OnlyKeys(Shared::Storage::StorageFolder& folder, const std::function<bool(const std::string&)>& known) {
  // Value() just answers for keys it is asked about, so without this pass a misspelt key would be
  // ignored without a word.
  for (int32_t i = 0; i < folder.Count(); ++i) {
    const auto& item = folder.GetItem(i);
    if (!item) continue;
    const std::string key = item->Name().value_or("");
    if (std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(item)) throw BadValue("unexpected folder '" + key + "'");
    if (!known(key)) throw BadValue("unknown value '" + key + "'");
  }
}

void OnlyKeys(Shared::Storage::StorageFolder& folder, std::initializer_list<const char*> known) {
  OnlyKeys(folder, [&known](const std::string& key) {
    return std::any_of(known.begin(), known.end(), [&key](const char* k) { return key == k; });
  });
}

// One value of a preset: its key and how its text sets the preset. Read in
// table order, so that the first bad value of a preset is the one named.
template <class P>
struct PresetField {
  const char* key;
  // Gets the text of the value and stores the parsed result in the preset, or throws BadValue.
  std::function<void(P&, const std::string&)> read;
  // Absent (or, for a list, empty): "no <key>".
  bool required = false;
};

// A curve; `on` (when given) turns its animation on.
template <class P>
PresetField<P> CurveField(const char* key, AnimationCurve P::*member, std::type_identity_t<bool P::*> on = nullptr) {
  // P is deduced from `member` alone; type_identity_t keeps `on` out of the deduction, which is
  // what allows nullptr as its default. The lambda keeps the `key` pointer, so it must point to
  // text that lasts, as the literals from PRESET_MEMBER do.
  return {key, [key, member, on](P& p, const std::string& v) {
            p.*member = ToCurve(v, key);
            if (on != nullptr) p.*on = true;
          }};
}
template <class P>
PresetField<P> GradientField(const char* key, Gradient P::*member, std::type_identity_t<bool P::*> on = nullptr,
                             bool required = false) {
  return {key,
          [key, member, on](P& p, const std::string& v) {
            p.*member = ToGradient(v, key);
            if (on != nullptr) p.*on = true;
          },
          required};
}
template <class P>
PresetField<P> FlagField(const char* key, bool P::*member) {
  return {key, [key, member](P& p, const std::string& v) { p.*member = ToBool(v, key); }};
}
template <class P>
PresetField<P> VecField(const char* key, Vec2 P::*member) {
  return {key, [key, member](P& p, const std::string& v) { p.*member = ToVec2(v, key); }};
}
// Paths split at ';'; `on` (when given) says whether there are any.
template <class P>
PresetField<P> PathsField(const char* key, std::vector<std::string> P::*member,
                          std::type_identity_t<bool P::*> on = nullptr, bool required = false) {
  return {key,
          [key, member, on, required](P& p, const std::string& v) {
            // A value of blanks or semicolons gives an empty list. That leaves the animation off
            // through `on`, and for a required list it is refused with the same message as a
            // missing key.
            p.*member = SplitKeys(v);
            if (on != nullptr) p.*on = !(p.*member).empty();
            if (required && (p.*member).empty()) throw BadValue(std::string("no ") + key);
          },
          required};
}
template <class P>
PresetField<P> IntField(const char* key, int32_t P::*member) {
  return {key, [key, member](P& p, const std::string& v) { p.*member = ToInt(v, key); }};
}
template <class P>
PresetField<P> TagField(const char* key, int32_t P::*member) {
  return {key, [key, member](P& p, const std::string& v) { p.*member = ToTag(v, key); }};
}

// A preset of type P from `f` by its table: only the table's keys (and
// "type") may be there.
template <class P>
std::shared_ptr<AnimationMachinePreset> ReadFields(Shared::Storage::StorageFolder& f, std::shared_ptr<P> p,
                                                   const std::vector<PresetField<P>>& fields) {
  // Checks the keys first, then walks the table and not the file. The order of values in the file
  // therefore does not matter, while the order of the table does: a switch that stands after its
  // curve has the last word.
  OnlyKeys(f, [&fields](const std::string& key) {
    return key == "type" ||
           std::any_of(fields.begin(), fields.end(), [&key](const PresetField<P>& field) { return key == field.key; });
  });
  std::string v;
  for (const PresetField<P>& field : fields) {
    if (Value(f, field.key, v)) {
      field.read(*p, v);
    } else if (field.required) {
      throw BadValue(std::string("no ") + field.key);
    }
  }
  // The typed pointer converts to the base pointer here, which lets the readers share one
  // signature in PRESET_TYPES.
  return p;
}

// A preset member's key is its name: PRESET_MEMBER(delta) is the key
// "delta" and the member `P::delta` of the table's preset type P.
#define PRESET_MEMBER(member) #member, &P::member

// The table's parts in order.
template <class P>
std::vector<PresetField<P>> Join(std::initializer_list<std::vector<PresetField<P>>> parts) {
  std::vector<PresetField<P>> all;
  for (const std::vector<PresetField<P>>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The curves of the moves, each turning its move on; then the switches
// that may turn them off again.
template <class P>
std::vector<PresetField<P>> MoveCurves() {
  // Parsing positionCurve sets animatePosition to true. A written animatePosition="false" is
  // handled later by MoveSwitches and wins, wherever it stands in the file.
  return {CurveField(PRESET_MEMBER(positionCurve), &P::animatePosition),
          CurveField(PRESET_MEMBER(scaleCurve), &P::animateScale),
          CurveField(PRESET_MEMBER(rotationCurve), &P::animateRotation)};
}
template <class P>
std::vector<PresetField<P>> MoveSwitches() {
  return {FlagField(PRESET_MEMBER(animatePosition)), FlagField(PRESET_MEMBER(animateScale)),
          FlagField(PRESET_MEMBER(animateRotation))};
}

// Pairs of numbers, in the order given.
template <class P>
std::vector<PresetField<P>> VecFields(std::initializer_list<std::pair<const char*, Vec2 P::*>> members) {
  std::vector<PresetField<P>> out;
  for (const auto& [key, member] : members) out.push_back(VecField(key, member));
  return out;
}

std::shared_ptr<AnimationMachinePreset> ReadUI(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetUI;
  // The table is static and so built on the first call, then reused for later presets of this
  // type. The curves and the gradient must stay before the switches, or a curve would turn its
  // animation back on.
  static const std::vector<PresetField<P>> fields = Join<P>({
      MoveCurves<P>(),
      {GradientField(PRESET_MEMBER(gradient), &P::animateColor)},
      MoveSwitches<P>(),
      {FlagField(PRESET_MEMBER(animateColor))},
      VecFields<P>({{PRESET_MEMBER(delta)}, {PRESET_MEMBER(scale)}, {PRESET_MEMBER(angle)}}),
      {PresetField<P>{"colorType",
                      [](P& p, const std::string& v) {
                        p.colorType = ByName<P::Type>(v, "colorType",
                                                      {{"replace", P::Type::replace}, {"alpha", P::Type::alpha}});
                      }}},
  });
  return ReadFields(f, std::make_shared<P>(), fields);
}

std::shared_ptr<AnimationMachinePreset> ReadUIRandom(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetUIRandom;
  // Same curves and switches as the UI preset, but with From and To pairs in place of single
  // values. None of the keys is required, so an absent one keeps the preset's own default.
  static const std::vector<PresetField<P>> fields =
      Join<P>({MoveCurves<P>(), MoveSwitches<P>(),
               VecFields<P>({{PRESET_MEMBER(deltaFrom)}, {PRESET_MEMBER(deltaTo)}, {PRESET_MEMBER(scaleFrom)},
                             {PRESET_MEMBER(scaleTo)}, {PRESET_MEMBER(angleFrom)}, {PRESET_MEMBER(angleTo)}})});
  return ReadFields(f, std::make_shared<P>(), fields);
}

std::shared_ptr<AnimationMachinePreset> ReadMRS(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetMRS;
  // Either of xCurve and yCurve turns the position animation on; a preset that writes just one
  // keeps the default curve for the other axis.
  static const std::vector<PresetField<P>> fields = Join<P>({
      {CurveField(PRESET_MEMBER(xCurve), &P::animatePosition), CurveField(PRESET_MEMBER(yCurve), &P::animatePosition),
       CurveField(PRESET_MEMBER(rotationCurve), &P::animateRotation),
       CurveField(PRESET_MEMBER(scaleCurve), &P::animateScale), FlagField(PRESET_MEMBER(animatePosition)),
       FlagField(PRESET_MEMBER(animateRotation)), FlagField(PRESET_MEMBER(animateScale))},
      VecFields<P>({{PRESET_MEMBER(scaleFrom)}, {PRESET_MEMBER(scaleTo)}}),
  });
  return ReadFields(f, std::make_shared<P>(), fields);
}

std::shared_ptr<AnimationMachinePreset> ReadMaterialColor(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetMaterialColor;
  // The gradient is the one value here and is required: without it the preset is refused with "no
  // color". There is no switch to set, hence the nullptr.
  static const std::vector<PresetField<P>> fields = {GradientField(PRESET_MEMBER(color), nullptr, true)};
  return ReadFields(f, std::make_shared<P>(), fields);
}

// The sprite animations of both sprite presets, each curve or list turning
// its animation on; the switches after them.
template <class P>
std::vector<PresetField<P>> SpriteFields() {
  // A template, so that two preset classes can share the table; both must have members of exactly
  // these names and types. The flags follow the lists and curves that set them, so a written flag
  // overrides what the curve turned on.
  return {
      PathsField(PRESET_MEMBER(sprites), &P::spriteAnim),
      CurveField(PRESET_MEMBER(spriteAnimationCurve), &P::spriteCurveAnim),
      GradientField(PRESET_MEMBER(gradient), &P::colorAnim),
      CurveField(PRESET_MEMBER(posXCurve), &P::posAnim),
      CurveField(PRESET_MEMBER(posYCurve), &P::posAnim),
      CurveField(PRESET_MEMBER(sizeXCurve), &P::sizeAnim),
      CurveField(PRESET_MEMBER(sizeYCurve), &P::sizeAnim),
      CurveField(PRESET_MEMBER(rotationCurve), &P::rotationAnim),
      FlagField(PRESET_MEMBER(spriteAnim)),
      FlagField(PRESET_MEMBER(spriteCurveAnim)),
      FlagField(PRESET_MEMBER(colorAnim)),
      FlagField(PRESET_MEMBER(posAnim)),
      FlagField(PRESET_MEMBER(sizeAnim)),
      FlagField(PRESET_MEMBER(rotationAnim)),
      FlagField(PRESET_MEMBER(hideSpriteAfterAnimation)),
  };
}

std::shared_ptr<AnimationMachinePreset> ReadSpritePreset(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetSprite;
  // The shared sprite fields come first, then the ranges that belong to this preset type.
  static const std::vector<PresetField<P>> fields = Join<P>(
      {SpriteFields<P>(), VecFields<P>({{PRESET_MEMBER(initRandomPosX)}, {PRESET_MEMBER(initRandomPosY)},
                                        {PRESET_MEMBER(initRandomPosZ)}, {PRESET_MEMBER(initRandomSizeX)},
                                        {PRESET_MEMBER(initRandomSizeY)}, {PRESET_MEMBER(initRandomRotation)}})});
  return ReadFields(f, std::make_shared<P>(), fields);
}

std::shared_ptr<AnimationMachinePreset> ReadRandomSprite(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetRandomSprite;
  static const std::vector<PresetField<P>> fields =
      Join<P>({SpriteFields<P>(), {FlagField(PRESET_MEMBER(useRandom))},
               VecFields<P>({{PRESET_MEMBER(initRandomPosX)}, {PRESET_MEMBER(initRandomPosY)},
                             {PRESET_MEMBER(initRandomRotation)}, {PRESET_MEMBER(initRandomSizeX)},
                             {PRESET_MEMBER(initRandomSizeY)}})});
  return ReadFields(f, std::make_shared<P>(), fields);
}

std::shared_ptr<AnimationMachinePreset> ReadUIMesh(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetUIMesh;
  // `frames` is required, so a preset without a frame path is refused. The other two may be left
  // out.
  static const std::vector<PresetField<P>> fields = {
      PathsField(PRESET_MEMBER(frames), nullptr, true),
      CurveField(PRESET_MEMBER(frameAnimationCurve)),
      FlagField(PRESET_MEMBER(clearAfterAnimation)),
  };
  auto p = std::make_shared<P>();
  // Set before the fields are read, so a written curve replaces it. Left out, the curve runs
  // straight from 0 at time 0 to 1 at time 1.
  p->frameAnimationCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  return ReadFields(f, std::move(p), fields);
}

std::shared_ptr<AnimationMachinePreset> ReadZPosition(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetZPosition;
  static const std::vector<PresetField<P>> fields = {VecField(PRESET_MEMBER(zPosition)),
                                                     CurveField(PRESET_MEMBER(positionCurve))};
  return ReadFields(f, std::make_shared<P>(), fields);
}

std::shared_ptr<AnimationMachinePreset> ReadCameraShake(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetCameraShake;
  static const std::vector<PresetField<P>> fields = {IntField(PRESET_MEMBER(priority))};
  return ReadFields(f, std::make_shared<P>(), fields);
}

std::shared_ptr<AnimationMachinePreset> ReadSetActive(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetSetActive;
  static const std::vector<PresetField<P>> fields = {FlagField(PRESET_MEMBER(active)), FlagField(PRESET_MEMBER(once))};
  return ReadFields(f, std::make_shared<P>(), fields);
}

std::shared_ptr<AnimationMachinePreset> ReadNestedMachine(Shared::Storage::StorageFolder& f) {
  using P = AnimationPresetNestedMachine;
  // stateTag goes through ToTag, so the file may give a name such as "OnShow" or its number, but
  // not 0.
  static const std::vector<PresetField<P>> fields = {TagField(PRESET_MEMBER(stateTag)),
                                                     FlagField(PRESET_MEMBER(stopExecution))};
  return ReadFields(f, std::make_shared<P>(), fields);
}

#undef PRESET_MEMBER

// Pairs the text of a preset's "type" value with the function that reads the rest of its folder.
struct PresetType {
  const char* type;
  std::shared_ptr<AnimationMachinePreset> (*read)(Shared::Storage::StorageFolder&);
};
// A new kind of preset needs a reader function and a line here; without the line its type is
// reported as unknown.
constexpr PresetType PRESET_TYPES[] = {
    {"UI", &ReadUI},
    {"UIRandom", &ReadUIRandom},
    {"MRS", &ReadMRS},
    {"MaterialColor", &ReadMaterialColor},
    {"Sprite", &ReadSpritePreset},
    {"RandomSprite", &ReadRandomSprite},
    {"UIMesh", &ReadUIMesh},
    {"ZPosition", &ReadZPosition},
    {"CameraShake", &ReadCameraShake},
    {"SetActive", &ReadSetActive},
    {"NestedMachine", &ReadNestedMachine},
};

// The type decides which keys are allowed, so it is read first. The readers get the same folder
// again, which is why ReadFields lets the key "type" pass.
std::shared_ptr<AnimationMachinePreset> ReadPreset(Shared::Storage::StorageFolder& f) {
  std::string type;
  if (!Value(f, "type", type)) throw BadValue("no type");
  for (const PresetType& t : PRESET_TYPES) {
    if (type == t.type) return t.read(f);
  }
  throw BadValue("unknown preset type '" + type + "'");
}

// Even-odd test against a polygon (pixel centres).
bool Inside(const std::vector<Vec2>& poly, float x, float y) {
  bool in = false;
  // `j` trails `i` by one and starts at the last corner, so the closing edge is tested too. An
  // empty polygon skips the loop and contains no point.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[i];
    const Vec2 b = poly[j];
    // Counts edges crossed to the right of the point. For the square (0,0) (4,0) (4,4) (0,4) and
    // the point (1,1), the edge at x = 4 flips `in` and the edge at x = 0 does not, so the point
    // is inside. The first test also keeps b.y - a.y from being zero in the division.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Corners of an ellipse drawn with straight sides, starting at the right. Centre (4,4) with radii
// 4 and 4 segments gives about (8,4), (4,8), (0,4) and (4,0), which is a diamond.
std::vector<Vec2> Polygon(float cx, float cy, float rx, float ry, int32_t segments) {
  std::vector<Vec2> out;
  for (int32_t k = 0; k < segments; ++k) {
    const float a = 6.28318530718f * static_cast<float>(k) / static_cast<float>(segments);
    out.push_back(Vec2{cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return out;
}

// Draws the sprite into a pixel buffer at load time, so later users just read finished RGBA bytes.
WindowLayouts::SpriteShape ReadSprite(Shared::Storage::StorageFolder& f) {
  OnlyKeys(f, {"shape", "size", "color", "segments", "thickness"});
  std::string v;
  if (!Value(f, "shape", v)) throw BadValue("no shape");
  const std::string shape = v;
  if (shape != "Rect" && shape != "Circle" && shape != "Ring") throw BadValue("bad shape '" + shape + "'");
  if (!Value(f, "size", v)) throw BadValue("no size");
  const Vec2 size = ToVec2(v, "size");
  // The upper bound keeps the buffer at 1024 * 1024 * 4 = 4194304 bytes or less, and the lower one
  // makes sure that at least one pixel remains after the size is cut to whole numbers.
  if (size.x < 1.0f || size.y < 1.0f || size.x > 1024.0f || size.y > 1024.0f) throw BadValue("bad size '" + v + "'");
  Color color = Platform::Render::WHITE;
  if (Value(f, "color", v)) color = ToColor(v, "color");
  // Used for circles and rings that do not give their own count.
  int32_t segments = 32;
  if (Value(f, "segments", v)) segments = ToSegments(v);
  float thickness = 0.0f;
  if (Value(f, "thickness", v)) {
    thickness = ToFloat(v, "thickness");
    if (!(thickness > 0.0f)) throw BadValue("bad thickness '" + v + "'");
  }
  // A rectangle or circle may carry a thickness too; it is stored in the shape but has no effect
  // on the pixels drawn below.
  if (shape == "Ring" && !(thickness > 0.0f)) throw BadValue("a ring needs a thickness");
  WindowLayouts::SpriteShape s;
  using K = WindowLayouts::SpriteShape::Kind;
  s.kind = shape == "Rect" ? K::Rect : (shape == "Circle" ? K::Circle : K::Ring);
  s.color = color;
  s.segments = segments;
  s.thickness = thickness;
  // The fraction is cut off, so a size of "10.7 4.2" gives 10 by 4 pixels.
  s.width = static_cast<int32_t>(size.x);
  s.height = static_cast<int32_t>(size.y);
  // Four bytes per pixel, starting at zero. Pixels the shape does not cover are skipped below and
  // so stay fully transparent.
  s.rgba.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4, 0);
  const float w = static_cast<float>(s.width);
  const float h = static_cast<float>(s.height);
  std::vector<Vec2> outer, inner;
  if (shape != "Rect") {
    outer = Polygon(w / 2.0f, h / 2.0f, w / 2.0f, h / 2.0f, segments);
    // A hole exists just where the ring is thinner than half the sprite both ways. With 8 by 8
    // pixels and a thickness of 4 there is no hole, and the ring is filled like a circle.
    if (shape == "Ring" && w / 2.0f > thickness && h / 2.0f > thickness) {
      inner = Polygon(w / 2.0f, h / 2.0f, w / 2.0f - thickness, h / 2.0f - thickness, segments);
    }
  }
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      // Tests the middle of the pixel and not its corner, so the shape comes out even on opposite
      // sides.
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      bool on = true;
      // `outer` is empty for a rectangle, which therefore covers every pixel. A ring pixel has to
      // be inside the outer polygon and outside the inner one.
      if (!outer.empty()) on = Inside(outer, px, py) && (inner.empty() || !Inside(inner, px, py));
      if (!on) continue;
      // Rows follow each other without padding. At a width of 8, pixel x = 2, y = 1 starts at byte
      // (1 * 8 + 2) * 4 = 40. PixelAt relies on the same order.
      uint8_t* p = &s.rgba[(static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)) * 4];
      p[0] = color.r;
      p[1] = color.g;
      p[2] = color.b;
      p[3] = color.a;
    }
  }
  return s;
}

// Reads two levels that follow the same pattern. Directly in States, plain values set up the
// machine and folders are states; inside a state, plain values set up the state and folders are
// tracks. The names of state and track folders serve the error messages, while `next` and the tags
// do the linking.
void ReadStates(WindowLayouts::Node& node, Shared::Storage::StorageFolder& folder, const std::string& path) {
  node.hasStates = true;
  for (int32_t i = 0; i < folder.Count(); ++i) {
    const auto& item = folder.GetItem(i);
    if (!item) continue;
    const std::string key = item->Name().value_or("");
    auto sub = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(item);
    if (!sub) {
      const std::string v = item->asString();
      try {
        if (key == "unscaled") node.unscaled = ToBool(v, key);
        else if (key == "updateDelay") {
          node.updateDelay = ToFloat(v, key);
          if (node.updateDelay < 0.0f) throw BadValue("bad updateDelay '" + v + "'");
        } else throw BadValue("unknown value '" + key + "'");
      } catch (const BadValue& e) {
        throw BadValue(path + "/States: " + e.what());
      }
      continue;
    }
    const std::string where = path + "/States/" + key;
    LayoutData::StateNode state;
    for (int32_t k = 0; k < sub->Count(); ++k) {
      const auto& si = sub->GetItem(k);
      if (!si) continue;
      const std::string sk = si->Name().value_or("");
      if (auto tf = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(si)) {
        const std::string tw = where + "/" + sk;
        LayoutData::TrackNode track;
        track.where = tw;
        try {
          OnlyKeys(*tf, {"preset", "window", "target", "bind", "speed", "randomNumber", "muted"});
          std::string v;
          if (!Value(*tf, "preset", v)) throw BadValue("no preset");
          // Presets are looked up while the layout is read, so they must be loaded already. The
          // track shares the preset object, and a preset loaded later under this name does not
          // reach it.
          auto p = Data().presets.find(v);
          if (p == Data().presets.end()) throw BadValue("unknown preset '" + v + "'");
          track.preset = p->second;
          if (Value(*tf, "window", v)) {
            track.window = ToVec2(v, "window");
            // The end may pass 1 but lies at most 1 after the start: "0.8 1.3" is accepted, while
            // "0.5 1.6" is refused because 1.6 is more than 0.5 + 1.
            if (track.window.x < 0.0f || track.window.x > 1.0f || track.window.y < track.window.x ||
                track.window.y > track.window.x + 1.0f) {
              throw BadValue("bad window '" + v + "'");
            }
          }
          if (Value(*tf, "target", v)) {
            track.target = v;
            // Recorded apart from the text, because an empty target is a valid path to the root.
            track.hasTarget = true;
          }
          if (Value(*tf, "bind", v)) track.bind = ToBind(v);
          if (Value(*tf, "speed", v)) {
            track.speed = ToFloat(v, "speed");
            if (!(track.speed > 0.0f)) throw BadValue("bad speed '" + v + "'");
          }
          if (Value(*tf, "randomNumber", v)) track.randomNumber = ToFloat(v, "randomNumber");
          if (Value(*tf, "muted", v)) track.muted = ToBool(v, "muted");
        } catch (const BadValue& e) {
          throw BadValue(tw + ": " + e.what());
        }
        // Moved in after its values have passed the checks. The `continue` skips the value
        // handling below, whose own catch would put the state's path in front a second time.
        state.tracks.push_back(std::move(track));
        continue;
      }
      const std::string v = si->asString();
      try {
        if (sk == "tag") state.tag = ToTag(v, sk);
        else if (sk == "duration") {
          state.duration = ToFloat(v, sk);
          // Zero is accepted as a duration; just negative numbers are refused.
          if (state.duration < 0.0f) throw BadValue("bad duration '" + v + "'");
        } else if (sk == "loop") state.loop = ToBool(v, sk);
        else if (sk == "inverse") state.inverse = ToBool(v, sk);
        else if (sk == "next") {
          state.next = ToInt(v, sk);
          // -1 may be written out and means the same as leaving `next` away.
          if (state.next < -1) throw BadValue("bad next '" + v + "'");
        } else throw BadValue("unknown value '" + sk + "'");
      } catch (const BadValue& e) {
        throw BadValue(where + ": " + e.what());
      }
    }
    if (state.tag == 0) throw BadValue(where + ": no tag");
    node.states.push_back(std::move(state));
  }
  // Runs after the whole folder is read, since a state may name one that comes later. With two
  // states the valid indexes are 0 and 1, so `next` 2 is refused.
  for (const LayoutData::StateNode& s : node.states) {
    if (s.next >= static_cast<int32_t>(node.states.size())) {
      throw BadValue(path + "/States: next state " + std::to_string(s.next) + " is not there");
    }
  }
}

// Fills `node` from one folder: States and Row get special treatment, other folders become child
// elements through recursion, and plain values are checked and stored. `path` grows by "/name" at
// each level and starts the error messages.
void Read(WindowLayouts::Node& node, Shared::Storage::StorageFolder& folder, const std::string& path) {
  // Names must be unique among siblings because elements are found by path; of two equal names the
  // second could not be reached.
  std::set<std::string> names;
  for (int32_t i = 0; i < folder.Count(); ++i) {
    const auto& item = folder.GetItem(i);
    if (!item) continue;
    const std::string key = item->Name().value_or("");
    if (auto sub = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(item)) {
      // "States" and "Row" are taken as folder names, so no child element can be called that.
      if (key == "States") {
        if (node.hasStates) throw BadValue(path + ": a second States folder");
        ReadStates(node, *sub, path);
        continue;
      }
      if (key == "Row") {
        // `row` is a vector because Node cannot contain itself directly. This check keeps it at
        // one item or none, as RowTemplate expects when it takes the front.
        if (!node.row.empty()) throw BadValue(path + ": a second Row folder");
        WindowLayouts::Node row;
        // The row's root gets a fixed name, whatever the list is called.
        row.name = "Row";
        Read(row, *sub, path + "/Row");
        node.row.push_back(std::move(row));
        continue;
      }
      if (key.empty()) throw BadValue(path + ": an element without a name");
      if (!names.insert(key).second) throw BadValue(path + "/" + key + ": a second element of that name");
      WindowLayouts::Node child;
      child.name = key;
      Read(child, *sub, path + "/" + key);
      node.children.push_back(std::move(child));
      continue;
    }
    const std::string v = item->asString();
    // Covers plain values only. Errors from the folders handled above already carry their full
    // path, and catching them here would add the parent's path again.
    try {
      if (key == "anchor") {
        // Shorthand for a point anchor. Values are stored in file order, so an anchorMin or
        // anchorMax written after it replaces its half.
        node.anchorMin = node.anchorMax = ToVec2(v, key);
      } else if (key == "anchorMin") {
        node.anchorMin = ToVec2(v, key);
      } else if (key == "anchorMax") {
        node.anchorMax = ToVec2(v, key);
      } else if (key == "pivot") {
        node.pivot = ToVec2(v, key);
      } else if (key == "position") {
        node.position = ToVec2(v, key);
      } else if (key == "size") {
        node.size = ToVec2(v, key);
      } else if (key == "term") {
        if (v.empty()) throw BadValue("an empty term");
        node.term = v;
      } else if (key == "border") {
        // "#RRGGBB[AA] width".
        const size_t space = v.find(' ');
        if (space == std::string::npos) throw BadValue("bad border '" + v + "'");
        // Colour and width are stored together, and Apply relies on it: it reads borderColor
        // whenever borderWidth is set.
        node.borderColor = ToColor(v.substr(0, space), key);
        const float w = ToFloat(v.substr(space + 1), key);
        if (!(w > 0.0f) || w > 100.0f) throw BadValue("bad border '" + v + "'");
        node.borderWidth = w;
      } else if (key == "clip") {
        node.clip = ToBool(v, key);
      } else if (key == "icon") {
        node.icon = ToBool(v, key);
      } else if (key == "use") {
        if (v.empty()) throw BadValue("an empty use");
        node.use = v;
      } else if (key == "window") {
        // The root's path is just its name, so a slash shows that this element lies deeper. The id
        // belongs to the window as a whole and is read from the root by WindowOf.
        if (path.find('/') != std::string::npos) throw BadValue("a window id below the root");
        const int32_t id = ToInt(v, key);
        if (id < 0) throw BadValue("bad window '" + v + "'");
        node.windowId = id;
      } else if (key == "scale") {
        node.scale = ToVec2(v, key);
      } else if (key == "stretch") {
        // Exactly four numbers, because Apply indexes 0 to 3 and passes them to SetStretch in this
        // order.
        node.stretch = Numbers(v, 4, key);
      } else if (key == "active") {
        node.active = ToBool(v, key);
      } else if (key == "raycast") {
        node.raycast = ToBool(v, key);
      } else if (key == "ignoreLayout") {
        node.ignoreLayout = ToBool(v, key);
      } else if (key == "mesh") {
        node.mesh = ToBool(v, key);
      } else if (key == "image") {
        // An empty image is allowed: the element still becomes an image, with an empty sprite name
        // that the reference checks pass over.
        node.image = v;
      } else if (key == "color") {
        node.color = ToColor(v, key);
      } else if (key == "textColor") {
        node.textColor = ToColor(v, key);
      } else if (key == "text") {
        node.text = v;
      } else if (key == "fontSize") {
        const int32_t s = ToInt(v, key);
        if (s < 1 || s > 512) throw BadValue("bad fontSize '" + v + "'");
        node.fontSize = s;
      } else if (key == "align") {
        using A = Platform::Render::TextAlign;
        node.align = ByName<A>(v, key, {{"Left", A::Left}, {"Center", A::Center}, {"Right", A::Right}});
      } else if (key == "group") {
        node.group = ToBool(v, key);
      } else if (key == "alpha") {
        const float a = ToFloat(v, key);
        if (a < 0.0f || a > 1.0f) throw BadValue("bad alpha '" + v + "'");
        node.alpha = a;
      } else if (key == "interactable") {
        node.interactable = ToBool(v, key);
      } else if (key == "blocksRaycasts") {
        node.blocksRaycasts = ToBool(v, key);
      } else if (key == "layout") {
        using Kind = UIElement::LayoutGroup::Kind;
        node.layout = ByName<Kind>(
            v, key,
            {{"None", Kind::None}, {"Vertical", Kind::Vertical}, {"Horizontal", Kind::Horizontal}, {"Grid", Kind::Grid}});
      } else if (key == "spacing") {
        node.spacing = ToFloat(v, key);
      } else if (key == "cellSize") {
        node.cellSize = ToVec2(v, key);
      } else if (key == "gridSpacing") {
        node.gridSpacing = ToVec2(v, key);
      } else if (key == "constraintCount") {
        const int32_t n = ToInt(v, key);
        if (n < 1) throw BadValue("bad constraintCount '" + v + "'");
        node.constraintCount = n;
      } else if (key == "byColumns") {
        node.byColumns = ToBool(v, key);
      } else if (key == "aspect") {
        using A = UIMesh::AspectRatioMode;
        node.aspect = ByName<A>(v, key,
                                {{"Default", A::Default},
                                 {"UseWidth", A::UseWidth},
                                 {"UseHeight", A::UseHeight},
                                 {"PreserveAspect", A::PreserveAspect}});
      } else if (key == "planeProjectUV") {
        node.planeProjectUV = ToBool(v, key);
      } else if (key == "baseColor") {
        node.baseColor = ToColor(v, key);
      } else if (key == "circle") {
        node.circle = ToBool(v, key);
      } else if (key == "segments") {
        // Takes 3 to 4096 like a sprite's segments. Writing it is enough to make the element a
        // circle, without circle="true".
        node.segments = ToSegments(v);
      } else if (key == "thickness") {
        const int32_t n = ToInt(v, key);
        if (n < 1) throw BadValue("bad thickness '" + v + "'");
        // A whole number here, unlike the thickness of a sprite. Apply takes it as a wish for an
        // unfilled circle.
        node.thickness = n;
      } else if (key == "fillAmount") {
        const float a = ToFloat(v, key);
        if (a < 0.0f || a > 1.0f) throw BadValue("bad fillAmount '" + v + "'");
        node.fillAmount = a;
      } else if (key == "color2") {
        node.color2 = ToColor(v, key);
      } else if (key == "list") {
        // Makes the element a scroll list: 1 is the vertical axis and 0 the horizontal one. Build
        // picks the scroll class by this number.
        node.listAxis = ByName<int32_t>(v, key, {{"Vertical", 1}, {"Horizontal", 0}});
      } else if (key == "listSpacing") {
        node.listSpacing = ToFloat(v, key);
        if (*node.listSpacing < 0.0f) throw BadValue("bad listSpacing '" + v + "'");
      } else if (key == "threshold") {
        node.threshold = ToFloat(v, key);
        // The value is stored before it is tested, which is harmless because the exception
        // discards the whole layout.
        if (*node.threshold < 0.0f) throw BadValue("bad threshold '" + v + "'");
      } else if (key == "movement") {
        using M = ArvAbstractScroll::MovementType;
        node.movement =
            ByName<M>(v, key, {{"Unrestricted", M::Unrestricted}, {"Elastic", M::Elastic}, {"Clamped", M::Clamped}});
      } else if (key == "inertia") {
        node.inertia = ToBool(v, key);
      } else if (key == "elasticity") {
        node.elasticity = ToFloat(v, key);
        // Zero is refused here, while decelerationRate takes both ends of its range 0..1.
        if (!(*node.elasticity > 0.0f)) throw BadValue("bad elasticity '" + v + "'");
      } else if (key == "decelerationRate") {
        node.decelerationRate = ToFloat(v, key);
        if (*node.decelerationRate < 0.0f || *node.decelerationRate > 1.0f) throw BadValue("bad decelerationRate '" + v + "'");
      } else if (key == "scrollSensitivity") {
        node.scrollSensitivity = ToFloat(v, key);
      } else {
        throw BadValue("unknown value '" + key + "'");
      }
    } catch (const BadValue& e) {
      // Puts the element in front of the message, so a bad alpha on a child reads like
      // "Shop/title: bad alpha '2'".
      throw BadValue(path + ": " + e.what());
    }
  }
}

// A term and a text of its own would fight over the label.
void CheckTerms(const WindowLayouts::Node& n, const std::string& path) {
  // An empty text may stand beside a term, since Apply writes the term's text after it. Terms that
  // come in through `use` are not seen here; Overlay settles those.
  if (n.term && n.text && !n.text->empty()) throw BadValue(path + ": both a text and a term");
  for (const WindowLayouts::Node& c : n.children) CheckTerms(c, path + "/" + c.name);
  for (const WindowLayouts::Node& c : n.row) CheckTerms(c, path + "/Row");
}

// The node at `path`; with `usedCounts`, a path that goes on into a layout
// used by a node on it ends at that node (its elements come at build).
const WindowLayouts::Node* FindNode(const WindowLayouts::Node& root, std::string_view path, bool usedCounts = false) {
  // Walks one name per step. "panel/title" looks for "panel" among the root's children and then
  // for "title" below it. An empty path returns the root itself.
  const WindowLayouts::Node* at = &root;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const WindowLayouts::Node* next = nullptr;
    for (const WindowLayouts::Node& c : at->children) {
      if (c.name == part) {
        next = &c;
        break;
      }
    }
    // With `usedCounts` the nearest node found stands in for the target, as the missing name may
    // belong to the layout it uses. Without it the path must match completely.
    if (next == nullptr) return at->use && usedCounts ? at : nullptr;
    at = next;
    // Without a further slash the rest becomes empty, which ends the loop. `part` was the whole
    // rest in that case, since substr cuts a length of npos to the end.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at;
}

// "The machine of `from` drives the machine of `to`", with the track's path for the message. The
// pointers lead into the tree under test, so the edges must be used before that tree is moved into
// the registry, as Load does.
struct NestEdge {
  const WindowLayouts::Node* from;
  const WindowLayouts::Node* to;
  const std::string* where;
};

// Every track's target is there (a nested machine's has states). A row's
// tracks name elements from the row's root: each row is built apart.
void Check(const WindowLayouts::Node& root, const WindowLayouts::Node& n, std::vector<NestEdge>& nests,
           bool inRow = false) {
  // Refuses a list at any depth inside a row, as `inRow` is handed down to the children.
  if (inRow && n.listAxis) throw BadValue(n.name + ": a list in a list row");
  for (const LayoutData::StateNode& s : n.states) {
    for (const LayoutData::TrackNode& t : s.tracks) {
      // A track without a target is checked against its own element. If it also binds to a
      // machine, the element drives itself, and the edge from `n` to `n` is refused as a loop.
      const WindowLayouts::Node* target = t.hasTarget ? FindNode(root, t.target, true) : &n;
      if (target == nullptr) throw BadValue(t.where + ": missing element '" + t.target + "'");
      // A target that uses another layout is left out, because its states may come from that
      // layout and are not known before Resolve has run.
      if (t.bind == AnimationMachine::Binding::Type::AnimationMachine && !target->use) {
        if (!target->hasStates) throw BadValue(t.where + ": '" + t.target + "' has no states");
        nests.push_back(NestEdge{&n, target, &t.where});
      }
    }
  }
  // The row becomes its own root, so targets inside it cannot name elements of the surrounding
  // window.
  for (const WindowLayouts::Node& c : n.row) Check(c, c, nests, true);
  for (const WindowLayouts::Node& c : n.children) Check(root, c, nests, inRow);
}

// A machine that drives itself, directly or through others, would stop
// and start itself without end: such a window is refused.
void CheckNests(const std::vector<NestEdge>& nests) {
  // Nodes without an entry read as 0, which stands for not visited yet.
  std::map<const WindowLayouts::Node*, int32_t> mark;  // 1 on the path, 2 done
  // Depth-first search that returns the place of the first edge closing a loop, or null. It is a
  // std::function so that the lambda can call itself by name.
  std::function<const std::string*(const WindowLayouts::Node*)> visit = [&](const WindowLayouts::Node* at) -> const std::string* {
    mark[at] = 1;
    for (const NestEdge& e : nests) {
      if (e.from != at) continue;
      const int32_t m = mark[e.to];
      // The target is still on the current path, so the way leads back to it. If A drives B and B
      // drives A, visiting A marks it 1, visiting B marks it 1, and B's edge then finds A at 1.
      if (m == 1) return e.where;
      if (m == 0) {
        if (const std::string* loop = visit(e.to)) return loop;
      }
    }
    // Finished nodes get 2, so that two ways to the same machine are no loop: with A to B, A to C
    // and C to B, the last edge finds B at 2 and is passed over.
    mark[at] = 2;
    return nullptr;
  };
  for (const NestEdge& e : nests) {
    // Loops may lie in separate groups of machines, so the search starts again from each source
    // that no earlier search has reached.
    if (mark[e.from] != 0) continue;
    if (const std::string* loop = visit(e.from)) throw BadValue(*loop + ": nested machines drive each other in a loop");
  }
}


// ---- Layouts made from others (`use`)

#define CLIENT_UI_LAYOUT_FIELDS(X)                                                                           \
  X(anchorMin) X(anchorMax) X(pivot) X(position) X(size) X(scale) X(stretch) X(active) X(raycast)               \
  X(ignoreLayout) X(mesh) X(image) X(color) X(textColor) X(text) X(fontSize) X(align) X(group) X(interactable) \
  X(blocksRaycasts) X(alpha) X(layout) X(spacing) X(cellSize) X(gridSpacing) X(constraintCount) X(byColumns)   \
  X(circle) X(aspect) X(planeProjectUV) X(baseColor) X(segments) X(thickness) X(fillAmount) X(color2)           \
  X(listAxis) X(listSpacing) X(threshold) X(elasticity) X(decelerationRate) X(scrollSensitivity) X(movement)    \
  X(inertia) X(term) X(borderColor) X(borderWidth) X(clip) X(icon)

// `over`'s own values, states, row and children laid over `base` (a child
// of a name `base` has is laid over that child, or replaces it when it
// names a layout to use; others come after).
void Overlay(WindowLayouts::Node& base, const WindowLayouts::Node& over) {
  // A rectangle given one way replaces one given the other way.
  if (over.stretch) {
    // Apply writes the stretch first and anchors, pivot, position and size after it, so values
    // left over from the part would undo the new stretch.
    base.anchorMin.reset();
    base.anchorMax.reset();
    base.position.reset();
    base.size.reset();
    base.pivot.reset();
  }
  // Anchors replace a stretch, while a position or size alone keeps the part's stretch and is
  // applied on top of it.
  if (over.anchorMin || over.anchorMax) base.stretch.reset();
  // A label's own text replaces the part's term, and the other way round.
  if (over.text) base.term.reset();
  // Apply lets a term win over a text, so the part's term has to go when the user writes a text;
  // otherwise the new text would not show.
  if (over.term) base.text.reset();
// Copies a field just when `over` has it. A new optional in Node must be added to the field list,
// or a value written beside `use` is lost. windowId is not in the list; WindowOf and the reference
// check read it from the tree as written.
#define CLIENT_UI_OVERLAY(f) \
  if (over.f) base.f = over.f;
  CLIENT_UI_LAYOUT_FIELDS(CLIENT_UI_OVERLAY)
#undef CLIENT_UI_OVERLAY
  if (over.hasStates) {
    // States are replaced as a whole and not merged, because `next` indexes count within one list.
    base.hasStates = true;
    base.unscaled = over.unscaled;
    base.updateDelay = over.updateDelay;
    base.states = over.states;
  }
  // A written row likewise takes the place of the part's row completely.
  if (!over.row.empty()) base.row = over.row;
  for (const WindowLayouts::Node& c : over.children) {
    auto same = std::find_if(base.children.begin(), base.children.end(),
                             [&c](const WindowLayouts::Node& b) { return b.name == c.name; });
    if (same != base.children.end()) {
      // A child made from a layout of its own replaces the one it lies over.
      if (c.use) *same = c;
      else Overlay(*same, c);
    } else {
      // Children the part does not have are appended, so they come after the part's own in the
      // element order.
      base.children.push_back(c);
    }
  }
}

// The part's tracks name elements from the part's root; placed at `prefix`
// they name them from the tree's root.
void PrefixTargets(WindowLayouts::Node& n, const std::string& prefix) {
  // An empty prefix means the part is used at the tree's root, where its paths already fit.
  if (prefix.empty()) return;
  for (LayoutData::StateNode& st : n.states) {
    for (LayoutData::TrackNode& t : st.tracks) {
      // At prefix "panel/button" the target "icon" becomes "panel/button/icon", and an empty
      // target, the part's root, becomes "panel/button". Tracks without a target stay with their
      // own element.
      if (t.hasTarget) t.target = t.target.empty() ? prefix : prefix + "/" + t.target;
    }
  }
  // Rows are left out because their targets start at the row's own root, wherever the list is
  // placed.
  for (WindowLayouts::Node& c : n.children) PrefixTargets(c, prefix);
}

// Limits how deep parts may use other parts. A use met at depths 0 to 7 is resolved; at depth 8 it
// is taken for a loop and reported, which ends the recursion.
constexpr int32_t MAX_USE_DEPTH = 8;

// Resolves every `use` of `n` (at `path` from the tree's root; rows are
// trees of their own). A part that is not there, or uses that lead back to
// themselves, give one line and leave the element as it is written.
void Resolve(WindowLayouts::Node& n, const std::string& path, int32_t depth, const std::string& file,
             const std::string& layout) {
  if (n.use) {
    // Copied before the reset below destroys the original. The reset comes before the lookup, so a
    // use that fails is not tried again and the element stays with its own values.
    const std::string part = *n.use;
    n.use.reset();
    auto it = Registry().find(part);
    const std::string where = path.empty() ? layout : layout + "/" + path;
    if (it == Registry().end()) {
      Shared::Log::e("{0}: {1}: unknown layout '{2}' to use", file, where, part);
    } else if (depth >= MAX_USE_DEPTH) {
      Shared::Log::e("{0}: {1}: the layouts it uses lead back to themselves", file, where);
    } else {
      // Works on a copy, because the registered tree must stay as written for other users and for
      // later resolving.
      WindowLayouts::Node base = it->second.root;
      // The part may be a window of its own, but its catalogue id does not pass to the element
      // that uses it.
      base.windowId.reset();
      Resolve(base, std::string(), depth + 1, it->second.file, part);
      // The order matters. The part resolves its own uses first, with paths from its own root, and
      // then moves to this place. The user's values are laid over it last, because their targets
      // already start at the tree's root and must not get the prefix.
      PrefixTargets(base, path);
      // The element keeps the name it has at this place, so that paths and its siblings' order of
      // names still hold.
      base.name = n.name;
      Overlay(base, n);
      n = std::move(base);
    }
  }
  // Runs on the merged node, so children the user added get their own uses resolved too. Those
  // that came from the part have had their `use` cleared already and pass through unchanged.
  for (WindowLayouts::Node& c : n.children) {
    Resolve(c, path.empty() ? c.name : path + "/" + c.name, depth, file, layout);
  }
  // A row starts again with an empty path, in line with how its targets are written.
  for (WindowLayouts::Node& r : n.row) Resolve(r, std::string(), depth, file, layout + "/Row");
}

// Resolving waits for the first build, so a layout may use one from a file loaded later. The
// result is cached, and the reference stays good until the next Load or Clear drops it.
const WindowLayouts::Node& Expanded(Layout& layout) {
  if (!layout.expanded) {
    auto tree = std::make_shared<WindowLayouts::Node>(layout.root);
    Resolve(*tree, std::string(), 0, layout.file, layout.root.name);
    layout.expanded = std::move(tree);
  }
  return *layout.expanded;
}

// Writes the node's values into `e` and creates its children. The order of the lines is part of
// the behaviour: later ones refine or override what earlier ones set.
void Apply(const WindowLayouts::Node& n, UIElement& e) {
  // Comes first, so that an anchor, pivot, position or size given beside it adjusts the stretched
  // rectangle.
  if (n.stretch) e.SetStretch((*n.stretch)[0], (*n.stretch)[1], (*n.stretch)[2], (*n.stretch)[3]);
  if (n.anchorMin) e.anchorMin = *n.anchorMin;
  if (n.anchorMax) e.anchorMax = *n.anchorMax;
  if (n.pivot) e.pivot = *n.pivot;
  if (n.position) e.anchoredPosition = *n.position;
  if (n.size) e.sizeDelta = *n.size;
  if (n.scale) e.localScale = *n.scale;
  if (n.active) e.activeSelf = *n.active;
  if (n.ignoreLayout) e.ignoreLayout = *n.ignoreLayout;
  // An image catches raycasts unless told otherwise; the `raycast` value is applied further down
  // and can turn that off again.
  if (n.image) {
    e.hasImage = true;
    e.sprite = *n.image;
    e.raycastTarget = true;
  }
  if (n.icon.value_or(false)) {
    e.hasImage = true;
    e.spriteOnly = true;
  }
  if (n.mesh) e.hasMesh = *n.mesh;
  if (n.aspect) e.meshGraphic.aspectRatioMode = *n.aspect;
  if (n.planeProjectUV) e.meshGraphic.planeProjectUV = *n.planeProjectUV;
  if (n.baseColor) e.baseColor = *n.baseColor;
  // Any of these values makes the element a circle, even with circle="false". An existing circle
  // is kept and changed in place.
  if (n.circle.value_or(false) || n.segments || n.fillAmount || n.thickness || n.color2) {
    if (!e.circle) e.circle = std::make_unique<UICircle>();
    if (n.segments) e.circle->segments = *n.segments;
    if (n.fillAmount) e.circle->SetFillAmount(*n.fillAmount);
    if (n.thickness) {
      // A thickness turns the disc into an outline.
      e.circle->fill = false;
      e.circle->thickness = *n.thickness;
    }
    if (n.color2) {
      e.circle->useSecondColor = true;
      e.circle->color2 = *n.color2;
    }
  }
  if (n.color) {
    // A colour alone turns a plain element into a coloured image. A mesh or circle takes the
    // colour itself, which is why both are set up before this point.
    if (!e.hasMesh && !e.circle) e.hasImage = true;
    e.color = *n.color;
  }
  // One label value is enough to create the label, so a bare fontSize prepares a label whose text
  // can be set later.
  if (n.text || n.term || n.fontSize || n.textColor || n.align) e.hasLabel = true;
  if (n.text) e.text = *n.text;
  if (n.term) {
    // An unknown term is told once by the check; it shows untranslated.
    e.term = *n.term;
    // Written after `text`, so the term decides what is shown. A term "shop/title" that the texts
    // lack appears as "!&?[shop/title]?&!".
    e.text = Client::Hooks::IsUnknownTerm(*n.term) ? "!&?[" + *n.term + "]?&!" : Client::Hooks::Localize(*n.term);
    e.termText = e.text;
  }
  if (n.borderWidth) {
    // Dereferenced without a check of its own: Read sets colour and width together and Overlay
    // copies both.
    e.borderWidth = *n.borderWidth;
    e.borderColor = *n.borderColor;
  }
  if (n.clip) e.clipChildren = *n.clip;
  if (n.fontSize) e.fontSize = *n.fontSize;
  if (n.textColor) e.textColor = *n.textColor;
  if (n.align) e.align = *n.align;
  if (n.raycast) e.raycastTarget = *n.raycast;
  // The group must exist before its values are set. Giving alpha, interactable or blocksRaycasts
  // adds it even if `group` is absent or false.
  if (n.group.value_or(false) || n.alpha || n.interactable || n.blocksRaycasts) e.AddCanvasGroup();
  if (n.alpha) e.canvasGroup.alpha = *n.alpha;
  if (n.interactable) e.canvasGroup.interactable = *n.interactable;
  if (n.blocksRaycasts) e.canvasGroup.blocksRaycasts = *n.blocksRaycasts;
  if (n.layout) e.layoutGroup.kind = *n.layout;
  if (n.spacing) e.layoutGroup.spacing = *n.spacing;
  if (n.cellSize) e.layoutGroup.cellSize = *n.cellSize;
  if (n.gridSpacing) e.layoutGroup.gridSpacing = *n.gridSpacing;
  if (n.constraintCount) e.layoutGroup.constraintCount = *n.constraintCount;
  if (n.byColumns) e.layoutGroup.gridByColumns = *n.byColumns;
  // Children are created and filled before the layout is rebuilt below, so their sizes are known
  // by then. Rows are not built here; that is done by BuildRow.
  for (const WindowLayouts::Node& c : n.children) Apply(c, e.AddChild(c.name));
  // A list's grid is its rows' (the view keeps its size).
  if (!n.listAxis) e.RebuildLayout();
}

std::function<bool(std::string_view)>& SpriteCatalogue() {
  // Empty until SetSpriteCatalogue is called, and the sprite check is skipped for as long as it
  // is.
  static std::function<bool(std::string_view)> catalogue;
  return catalogue;
}

// The terms and images a layout names that the texts and sprites lack:
// one line each, naming the file, the window and the element.
void CheckReferences(const WindowLayouts::Node& n, const std::string& path, const std::string& file) {
  // Looks at the tree as written and not at the resolved one, so a fault is reported under the
  // layout that contains it.
  if (n.term && Client::Hooks::IsUnknownTerm(*n.term)) {
    Shared::Log::e("{0}: {1}: unknown term '{2}'", file, path, *n.term);
  }
  // The tests run from left to right: an empty name and a sprite drawn by a loaded file pass, and
  // the catalogue is tested for being set before it is called, since calling an empty
  // std::function throws.
  if (n.image && !n.image->empty() && Data().sprites.count(*n.image) == 0 && SpriteCatalogue() &&
      !SpriteCatalogue()(*n.image)) {
    Shared::Log::e("{0}: {1}: unknown sprite '{2}'", file, path, *n.image);
  }
  for (const WindowLayouts::Node& c : n.children) CheckReferences(c, path + "/" + c.name, file);
  for (const WindowLayouts::Node& r : n.row) CheckReferences(r, path + "/Row", file);
}

void CheckOnce(Layout& layout) {
  // Keeps a layout that is built often from repeating its lines. A layout loaded again starts
  // unchecked, and SetSpriteCatalogue clears the flag.
  if (layout.checked) return;
  layout.checked = true;
  CheckReferences(layout.root, layout.root.name, layout.file);
}

}  // namespace

namespace {
// A folder's attributes besides its name are its values, written short:
// <folder name="title" anchor="0.5 0.1" term="window/x"/> is the folder
// with a str value of each.
void ExpandAttributes(pugi::xml_node node) {
  // Goes into the children first, so the "str" nodes added below are not visited themselves.
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) ExpandAttributes(child);
  if (node.type() != pugi::node_element || Shared::Storage::Xml::LocalName(node) != "folder") return;
  // Collected up front, because removing attributes while walking them would break the walk.
  std::vector<pugi::xml_attribute> values;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (std::string_view(a.name()) != "name") values.push_back(a);
  }
  // Prepending in reverse restores the written order: for anchor and term, term goes in front
  // first and anchor then goes before it. The values end up ahead of the folder's other content,
  // so a nested value of the same key is read after them.
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    pugi::xml_node v = node.prepend_child("str");
    v.append_attribute("name") = it->name();
    v.append_attribute("value") = it->value();
  }
  for (const pugi::xml_attribute& a : values) node.remove_attribute(a);
}
}  // namespace

void WindowLayouts::SetSpriteCatalogue(std::function<bool(std::string_view)> knows) {
  SpriteCatalogue() = std::move(knows);
  // Layouts built before the catalogue was set get checked against it on their next build.
  for (auto& [name, layout] : Registry()) layout.checked = false;
}

int32_t WindowLayouts::Load(const void* data, size_t size, const std::string& file) {
  Shared::Storage::StorageFolder root;
  try {
    std::unique_ptr<Shared::Storage::XmlDocument> doc = XMLExtensions::XDocumentFromBytes(data, size);
    // Has to happen before the tree is loaded, because the values are turned into ordinary "str"
    // items that the serializer reads.
    ExpandAttributes(*doc);
    if (!Shared::Storage::CStorageSerializer::loadFromXDoc(doc.get(), root, false)) {
      Shared::Log::e("{0}: not a storage tree", file);
      return 1;
    }
  } catch (const std::exception& e) {
    Shared::Log::e("{0}: {1}", file, e.what());
    return 1;
  }
  // A section may come in several folders of its name: their items in order.
  using Items = std::vector<std::shared_ptr<Shared::Storage::StorageItem>>;
  // Gathers the items of a section over all root folders of that name. Null items are dropped, so
  // the readers below can use them without a check.
  auto sections = [&](const char* name) {
    Items out;
    for (int32_t i = 0; i < root.Count(); ++i) {
      auto f = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(root.GetItem(i));
      if (!f || f->Name().value_or("") != name) continue;
      for (int32_t k = 0; k < f->Count(); ++k) {
        if (f->GetItem(k)) out.push_back(f->GetItem(k));
      }
    }
    return out;
  };
  bool any = false;
  int32_t strays = 0;
  for (int32_t i = 0; i < root.Count(); ++i) {
    const auto& item = root.GetItem(i);
    const std::string n = item ? item->Name().value_or("") : std::string();
    const bool known = n == "Layouts" || n == "Curves" || n == "Gradients" || n == "Presets" || n == "Sprites";
    any = any || known;
    // A folder beside the sections is a layout put in the wrong place.
    if (!known && item) {
      Shared::Log::e("{0}: {1}: not in a section (Layouts, Curves, Gradients, Presets or Sprites)", file, n);
      // A stray item counts as a refusal but does not stop the known sections from loading.
      ++strays;
    }
  }
  const auto layouts = sections("Layouts");
  const auto curves = sections("Curves");
  const auto gradients = sections("Gradients");
  const auto presets = sections("Presets");
  const auto sprites = sections("Sprites");
  // A file without one of the five sections gives up here with 1, after its stray items have had
  // their lines.
  if (!any) {
    Shared::Log::e("{0}: no Layouts folder", file);
    return 1;
  }
  int32_t refused = strays;
  // Shared data first, each kind after the ones it may name.
  auto each = [&](const Items& items, const char* kind, bool folders,
                  const std::function<void(const std::string&, const std::shared_ptr<Shared::Storage::StorageItem>&)>& read) {
    // Catches repeats within one file and kind, where the first one stays. A name known from an
    // earlier file is not refused but replaced.
    std::set<std::string> names;
    for (const auto& item : items) {
      const std::string name = item->Name().value_or("");
      try {
        if (name.empty()) throw BadValue(std::string("a ") + kind + " without a name");
        if (!names.insert(name).second) throw BadValue(std::string("a second ") + kind + " of that name");
        const bool isFolder = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(item) != nullptr;
        // Curves and gradients are plain values, presets and sprites are folders. The check also
        // makes the casts in the readers below valid.
        if (isFolder != folders) throw BadValue(std::string("not a ") + kind);
        read(name, item);
      } catch (const std::exception& e) {
        // The fault ends with this item; the loop goes on with the next.
        Shared::Log::e("{0}: {1}: {2}", file, name, e.what());
        ++refused;
      }
    }
  };
  each(curves, "curve", false, [&](const std::string& name, const auto& item) {
    const std::string v = item->asString();
    // A name is refused here, so an entry in Curves cannot be an alias for another curve.
    // Elsewhere ToCurve accepts both forms.
    if (StartsName(v)) throw BadValue("bad curve '" + v + "'");
    // In an assignment the right side is evaluated first, so a bad curve throws before operator[]
    // makes an empty entry and a curve already loaded under the name stays.
    Data().curves[name] = ToCurve(v, "curve");
  });
  each(gradients, "gradient", false, [&](const std::string& name, const auto& item) {
    const std::string v = item->asString();
    if (StartsName(v)) throw BadValue("bad gradient '" + v + "'");
    Data().gradients[name] = ToGradient(v, "gradient");
  });
  each(presets, "preset", true, [&](const std::string& name, const auto& item) {
    // Follows the curves and gradients, because a preset may name them and copies what it finds.
    Data().presets[name] = ReadPreset(static_cast<Shared::Storage::StorageFolder&>(*item));
  });
  each(sprites, "sprite", true, [&](const std::string& name, const auto& item) {
    Data().sprites[name] = ReadSprite(static_cast<Shared::Storage::StorageFolder&>(*item));
  });
  std::set<std::string> seen;
  for (const auto& item : layouts) {
    auto folder = std::dynamic_pointer_cast<Shared::Storage::StorageFolder>(item);
    if (!folder) continue;
    const std::string name = folder->Name().value_or("");
    // A repeated name within the file is refused and the first layout stays, whereas a layout from
    // an earlier file is replaced further down.
    if (name.empty() || !seen.insert(name).second) {
      Shared::Log::e("{0}: {1}: {2}", file, name, name.empty() ? "a window without a name" : "a second layout of that window");
      ++refused;
      continue;
    }
    Layout layout;
    layout.file = file;
    layout.root.name = name;
    try {
      // Nothing is registered until these steps have passed. Reading comes first, as a track may
      // name an element that is written after it and the checks need the finished tree.
      Read(layout.root, *folder, name);
      CheckTerms(layout.root, name);
      std::vector<NestEdge> nests;
      Check(layout.root, layout.root, nests);
      CheckNests(nests);
    } catch (const std::exception& e) {
      // The message starts with the element's path from the window.
      Shared::Log::e("{0}: {1}", file, e.what());
      ++refused;
      continue;
    }
    // Replaces an earlier layout of that name together with its cached tree and its checked flag.
    // Windows already built keep their elements.
    Registry()[name] = std::move(layout);
  }
  // A new file may bring or replace layouts others use.
  for (auto& [n, l] : Registry()) l.expanded.reset();
  return refused;
}

int32_t WindowLayouts::LoadFile(const std::string& path) {
  try {
    Shared::Storage::XmlText text = Shared::Storage::Xml::ReadFile(path);
    // The text object has to live through this call, since Load gets a pointer to its bytes.
    return Load(text.Data(), text.Size(), path);
  } catch (const std::exception& e) {
    Shared::Log::e("{0}: {1}", path, e.what());
    return 1;
  }
}

namespace {
// Makes LoadBuiltin do its work once; Clear sets it back.
bool gBuiltinLoaded = false;
}

void WindowLayouts::LoadBuiltin() {
  if (gBuiltinLoaded) return;
  gBuiltinLoaded = true;
  // Layouts.xml, then the screens' common file (its presets and parts
  // serve the others), then the other screen files.
  const auto& files = BuiltinFiles();
  constexpr std::string_view COMMON = "content/ui/screens/Common.xml";
  for (const auto& [file, text] : files) {
    // The first pass takes the list's first file and the common one, the second pass the rest.
    // Tracks look up presets while being read, so a screen file loaded before the common file
    // would have its layouts refused. If the common file is itself the first, it is still loaded
    // once.
    if (file == COMMON || file == files.front().first) Load(text.data(), text.size(), std::string(file));
  }
  for (const auto& [file, text] : files) {
    if (file != COMMON && file != files.front().first) Load(text.data(), text.size(), std::string(file));
  }
}

// Meant for messages: an unknown layout gives "?" and not an error.
std::string WindowLayouts::FileOf(std::string_view layout) {
  auto it = Registry().find(layout);
  return it == Registry().end() ? std::string("?") : it->second.file;
}

// Empty both for a layout that is not loaded and for one whose root gives no window id.
std::optional<int32_t> WindowLayouts::WindowOf(std::string_view layout) {
  auto it = Registry().find(layout);
  if (it == Registry().end()) return std::nullopt;
  return it->second.root.windowId;
}

namespace {
// Walks one layout and counts its faults. It holds references to the callbacks and the file name,
// so it must not outlive the call that made it.
struct ReferenceCheck {
  const WindowLayouts::References& refs;
  const std::string& file;
  int32_t faults = 0;
  void Node(const WindowLayouts::Node& n, const std::string& where) {
    // A callback that is not set turns its check off. Sprites drawn by loaded files are looked up
    // first and pass without asking hasSprite.
    if (n.image && !n.image->empty() && refs.hasSprite && WindowLayouts::Sprite(*n.image) == nullptr &&
        !refs.hasSprite(*n.image)) {
      Shared::Log::e("{0}: {1}: unknown sprite '{2}'", file, where, *n.image);
      ++faults;
    }
    if (n.term && refs.hasTerm && !refs.hasTerm(*n.term)) {
      Shared::Log::e("{0}: {1}: unknown term '{2}'", file, where, *n.term);
      ++faults;
    }
    for (const WindowLayouts::Node& c : n.children) Node(c, where + "/" + c.name);
    for (const WindowLayouts::Node& r : n.row) Node(r, where + "/Row");
  }
};
}  // namespace

// Checks every registered layout as written, whether or not it has been built, and returns the
// number of faults. Unlike the check at build time it repeats its lines on each call.
int32_t WindowLayouts::CheckReferences(const References& references) {
  int32_t faults = 0;
  for (const auto& [name, layout] : Registry()) {
    // The callback gets the layout's name besides the id, so it can also judge whether the two
    // belong together.
    if (layout.root.windowId && references.hasWindow && !references.hasWindow(*layout.root.windowId, name)) {
      Shared::Log::e("{0}: {1}: window id {2} is not in the catalogue", layout.file, name, *layout.root.windowId);
      ++faults;
    }
    ReferenceCheck check{references, layout.file};
    check.Node(layout.root, name);
    faults += check.faults;
  }
  return faults;
}

bool WindowLayouts::Has(std::string_view window) { return Registry().find(window) != Registry().end(); }

// The names come in the sorted order of the map.
std::vector<std::string> WindowLayouts::Names() {
  std::vector<std::string> out;
  for (const auto& [name, layout] : Registry()) out.push_back(name);
  return out;
}

// Empties layouts and shared data and lets LoadBuiltin run again. Pointers from Curve, GradientOf
// and Sprite are invalid afterwards, while machines already built keep their presets through
// shared pointers.
void WindowLayouts::Clear() {
  Registry().clear();
  Data() = Shared_{};
  gBuiltinLoaded = false;
}

// Builds just the elements: states get no machines and lists no scroll. It searches what has been
// loaded and does not load the built-in files itself.
bool WindowLayouts::Build(std::string_view window, UIElement& root) {
  auto it = Registry().find(window);
  if (it == Registry().end()) {
    Shared::Log::e("No layout of window '{0}'", std::string(window));
    return false;
  }
  CheckOnce(it->second);
  Apply(Expanded(it->second), root);
  return true;
}

namespace {
// Pairs each node with the element Apply made for it, parents before children. A child that is not
// found is left out with everything below it, and rows are not entered.
void Walk(const WindowLayouts::Node& n, UIElement& e, std::vector<std::pair<const WindowLayouts::Node*, UIElement*>>& out) {
  out.emplace_back(&n, &e);
  for (const WindowLayouts::Node& c : n.children) {
    if (UIElement* child = e.Find(c.name)) Walk(c, *child, out);
  }
}

// Looks at the node and its children, but not into the row of a list inside it.
bool HasStatesWithin(const WindowLayouts::Node& n) {
  if (n.hasStates) return true;
  for (const WindowLayouts::Node& c : n.children) {
    if (HasStatesWithin(c)) return true;
  }
  return false;
}

// Where the machines of a built tree live: the window's (its root's is the
// window's own machine) or a row's holder.
struct MachineHost {
  std::function<AnimationMachine&(UIElement&)> Make;
  // Gives null for an element without a machine.
  std::function<AnimationMachine*(const UIElement&)> Find;
  // Tracks store a bare preset pointer, so the host has to keep the shared one for as long as its
  // machines live.
  std::function<void(const std::shared_ptr<AnimationMachinePreset>&)> Hold;
};

// The machines of the paired elements.
void BuildMachines(const std::vector<std::pair<const WindowLayouts::Node*, UIElement*>>& pairs, UIElement& root,
                   const MachineHost& host) {
  // Machines first: a track may drive another element's machine.
  for (const auto& [n, e] : pairs) {
    if (!n->hasStates) continue;
    // Made for an element with an empty States folder too, so that another machine can drive it.
    AnimationMachine& m = host.Make(*e);
    m.unscaled = n->unscaled;
    m.updateDelay = n->updateDelay;
  }
  for (const auto& [n, e] : pairs) {
    if (!n->hasStates) continue;
    // Not null, because the first loop has made a machine for every node that passes the same
    // test.
    AnimationMachine& m = *host.Find(*e);
    for (const LayoutData::StateNode& sn : n->states) {
      AnimationMachine::State state;
      state.stateTag = sn.tag;
      state.duration = sn.duration;
      state.loop = sn.loop;
      state.inverse = sn.inverse;
      state.onFinishTransition = sn.next;
      for (const LayoutData::TrackNode& tn : sn.tracks) {
        AnimationMachine::Track track;
        // The bare pointer stays valid through the Hold call below.
        track.preset = tn.preset.get();
        track.duration = tn.window;
        track.isMuted = tn.muted;
        host.Hold(tn.preset);
        AnimationMachine::Binding binding;
        binding.speed = tn.speed;
        binding.randomNumber = tn.randomNumber;
        // A target path starts at the root of the tree being built, which for a row is the row
        // itself.
        UIElement* target = tn.hasTarget ? root.Find(tn.target) : e;
        if (target != nullptr) {
          // A nested machine is bound as a machine; the other kinds bind the element together with
          // the part of it that is animated.
          if (tn.bind == AnimationMachine::Binding::Type::AnimationMachine) binding.Set(host.Find(*target));
          else binding.Set(target, tn.bind);
        }
        // Track and binding are added together even if the target was not found, so that both
        // lists keep the same indexes.
        state.tracks.push_back(track);
        state.bindings.push_back(binding);
      }
      m.states.push_back(std::move(state));
    }
  }
}
}  // namespace

// Builds into a window: elements first, then machines, then scroll lists. The later steps need the
// pairs of node and element, and those need the finished elements.
bool WindowLayouts::Build(std::string_view name, ArvBaseWindow& window) {
  auto it = Registry().find(name);
  if (it == Registry().end()) {
    Shared::Log::e("No layout of window '{0}'", std::string(name));
    return false;
  }
  CheckOnce(it->second);
  const Node& top = Expanded(it->second);
  UIElement& root = window.root();
  Apply(top, root);
  std::vector<std::pair<const Node*, UIElement*>> pairs;
  Walk(top, root, pairs);
  // Handed to the window to own, since it must outlast this call: the machines' tracks point at
  // the presets in it.
  auto& presets = window.Own<std::vector<std::shared_ptr<AnimationMachinePreset>>>();
  MachineHost host;
  host.Make = [&window, &root](UIElement& e) -> AnimationMachine& {
    // The root's states go to the machine the window already has; other elements get a new one
    // that is registered under its element, where Find looks for it.
    if (&e == &root) return window.Machine();
    AnimationMachine& m = window.Own<AnimationMachine>();
    window.SetMachineOf(e, m);
    return m;
  };
  host.Find = [&window](const UIElement& e) { return window.MachineOf(e); };
  host.Hold = [&presets](const std::shared_ptr<AnimationMachinePreset>& preset) {
    // Many tracks may share a preset; it is kept once.
    if (std::find(presets.begin(), presets.end(), preset) == presets.end()) presets.push_back(preset);
  };
  BuildMachines(pairs, root, host);
  for (const auto& [n, e] : pairs) {
    if (!n->listAxis) continue;
    // The casts give both branches the same reference type, which the conditional operator needs.
    ArvAbstractScroll& list = *n->listAxis == 1 ? static_cast<ArvAbstractScroll&>(window.AddWidget<ArvVerticalScroll>(*e))
                                                : static_cast<ArvAbstractScroll&>(window.AddWidget<ArvHorizontalScroll>(*e));
    // A grid written on the list lays its rows out, not the view's own
    // children.
    if (n->layout == UIElement::LayoutGroup::Kind::Grid) {
      list.content().layoutGroup = e->layoutGroup;
      e->layoutGroup.kind = UIElement::LayoutGroup::Kind::None;
    }
    // Comes after the grid has been copied, so listSpacing wins over the spacing that came with
    // it.
    if (n->listSpacing) list.content().layoutGroup.spacing = *n->listSpacing;
    if (n->threshold) list.threshold = *n->threshold;
    if (n->movement) list.movementType = *n->movement;
    if (n->inertia) list.inertia = *n->inertia;
    if (n->elasticity) list.elasticity = *n->elasticity;
    if (n->decelerationRate) list.decelerationRate = *n->decelerationRate;
    if (n->scrollSensitivity) list.scrollSensitivity = *n->scrollSensitivity;
    // Registers the scroll under its element, so that the window can find the list by it.
    window.SetListOf(*e, list);
  }
  return true;
}

namespace {
// Finds the list in the resolved tree, so a row that comes from a used layout is found as well.
// The pointer leads into the cached tree and is good until the next Load or Clear. An unknown
// window, an unknown list and a list without a row share one message.
const WindowLayouts::Node* RowTemplate(std::string_view window, std::string_view listPath) {
  auto it = Registry().find(window);
  const WindowLayouts::Node* list = it == Registry().end() ? nullptr : FindNode(Expanded(it->second), listPath);
  if (list == nullptr || list->row.empty()) {
    Shared::Log::e("No row of list '{0}' in window '{1}'", std::string(listPath), std::string(window));
    return nullptr;
  }
  return &list->row.front();
}
}  // namespace

bool WindowLayouts::BuildRow(std::string_view window, std::string_view listPath, UIElement& row) {
  const Node* top = RowTemplate(window, listPath);
  if (top == nullptr) return false;
  // The line is just a notice. The row is still built with its values, but nothing animates it;
  // the overload with RowMachines builds the states as well.
  if (HasStatesWithin(*top)) {
    Shared::Log::e("The row of list '{0}' in window '{1}' has states: it is built with its window", std::string(listPath),
                   std::string(window));
  }
  Apply(*top, row);
  return true;
}

namespace {
// A tree built with its machines into `root`, held by `machines`.
void BuildWithMachines(const WindowLayouts::Node& top, UIElement& root, WindowLayouts::RowMachines& machines,
                       std::vector<std::pair<const UIElement*, std::unique_ptr<AnimationMachine>>>& made,
                       std::vector<std::shared_ptr<AnimationMachinePreset>>& presets) {
  // Comes first, because `made` and `presets` are the lists inside `machines`. Building into the
  // same holder again therefore replaces the earlier machines.
  machines.Clear();
  Apply(top, root);
  std::vector<std::pair<const WindowLayouts::Node*, UIElement*>> pairs;
  Walk(top, root, pairs);
  MachineHost host;
  host.Make = [&made](UIElement& e) -> AnimationMachine& {
    // Each machine has its own allocation, so its address stays the same while the list grows;
    // bindings to nested machines depend on that. Machines are filed by element address, so the
    // elements must outlive their use.
    made.emplace_back(&e, std::make_unique<AnimationMachine>());
    return *made.back().second;
  };
  host.Find = [&machines](const UIElement& e) { return machines.Of(e); };
  host.Hold = [&presets](const std::shared_ptr<AnimationMachinePreset>& preset) {
    if (std::find(presets.begin(), presets.end(), preset) == presets.end()) presets.push_back(preset);
  };
  BuildMachines(pairs, root, host);
}
}  // namespace

bool WindowLayouts::BuildRow(std::string_view window, std::string_view listPath, UIElement& row,
                             RowMachines& machines) {
  // If no row is found, `machines` keeps what it held before.
  const Node* top = RowTemplate(window, listPath);
  if (top == nullptr) return false;
  BuildWithMachines(*top, row, machines, machines.mMachines, machines.mPresets);
  return true;
}

bool WindowLayouts::BuildPart(std::string_view layout, UIElement& root, RowMachines& machines) {
  // Parts can be asked for before a window has been built, so the built-in files are loaded here
  // if that has not happened yet.
  LoadBuiltin();
  auto it = Registry().find(layout);
  if (it == Registry().end()) {
    Shared::Log::e("No layout of window '{0}'", std::string(layout));
    return false;
  }
  // The whole layout is treated like a row: its machines, the root's included, go into `machines`
  // and not to a window.
  BuildWithMachines(Expanded(it->second), root, machines, machines.mMachines, machines.mPresets);
  return true;
}

// Compares addresses, so it answers for exactly the elements these machines were built with. An
// element without states gives null.
AnimationMachine* WindowLayouts::RowMachines::Of(const UIElement& element) const {
  for (const auto& [e, m] : mMachines) {
    if (e == &element) return m.get();
  }
  return nullptr;
}

void WindowLayouts::RowMachines::Clear() {
  // Machines go before presets, because their tracks point at presets without owning them.
  mMachines.clear();
  mPresets.clear();
}

// The holder owns its machines through unique_ptr, whose destruction needs AnimationMachine as a
// complete type, as it is here.
WindowLayouts::RowMachines::RowMachines() = default;
WindowLayouts::RowMachines::~RowMachines() = default;

// The pointer leads into the shared data: loading the same name again changes the curve behind it,
// and Clear makes it invalid.
const Platform::Engine::AnimationCurve* WindowLayouts::Curve(std::string_view name) {
  auto it = Data().curves.find(name);
  return it == Data().curves.end() ? nullptr : &it->second;
}

const Platform::Engine::Gradient* WindowLayouts::GradientOf(std::string_view name) {
  auto it = Data().gradients.find(name);
  return it == Data().gradients.end() ? nullptr : &it->second;
}

// Shares ownership, unlike the lookups that return plain pointers, so the caller may keep the
// preset beyond a Clear. An unknown name gives an empty pointer.
std::shared_ptr<AnimationMachinePreset> WindowLayouts::Preset(std::string_view name) {
  auto it = Data().presets.find(name);
  return it == Data().presets.end() ? nullptr : it->second;
}

const WindowLayouts::SpriteShape* WindowLayouts::Sprite(std::string_view name) {
  auto it = Data().sprites.find(name);
  return it == Data().sprites.end() ? nullptr : &it->second;
}

Color WindowLayouts::SpriteShape::PixelAt(int32_t x, int32_t y) const {
  // Points outside the sprite read as fully transparent, so callers may sample past the edge. For
  // a width of 8 the last valid x is 7.
  if (x < 0 || y < 0 || x >= width || y >= height) return Color{0, 0, 0, 0};
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  return Color{p[0], p[1], p[2], p[3]};
}

// Finds an element the code depends on and logs a miss with the layout's file. The file is looked
// up by the root's name, so it reads "?" when the root is not named like a layout. The caller
// still has to handle null.
UIElement* WindowLayouts::Bind(UIElement& root, std::string_view path) {
  if (UIElement* e = root.Find(path)) return e;
  auto it = Registry().find(root.name());
  Shared::Log::e("{0}: {1}: missing element '{2}'", it != Registry().end() ? it->second.file : std::string("?"),
                 root.name(), std::string(path));
  return nullptr;
}

}  // namespace Client::UI
