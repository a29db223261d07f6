/*
 * Feeds small XML layouts held in strings to WindowLayouts and checks the results: the number of
 * bad pieces and their log lines, the curves, gradients, sprites and presets found by name, and
 * the windows and list rows built from a layout. Loaded data is shared static state, so each test
 * clears it at its start and its end. The later tests go further down the path: a window is built
 * from its layout, frames or direct preset calls move its elements, and the elements' fields or
 * the recorded draw commands are compared with numbers worked out from the XML. Log lines are
 * compared as whole strings, so a LogCapture must be alive before the call that writes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/app/hooks/Texts.h"
#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/WindowLayouts.h"
#include "testing/LogCapture.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Testing::Ui::UiRig;

namespace {

// Sections are joined as they stand, and one section name may come twice: a second "Presets" after
// the one in SHARED adds to it and does not replace it, as the checks for "Grow" show.
std::string Tree(const std::string& sections) { return "<folder name=\"UI\">" + sections + "</folder>"; }

// The result is the number of bad pieces, 0 when all of the text was taken. The text comes from
// memory; `file` is only the name that log lines begin with.
int32_t LoadText(const std::string& xml, const std::string& file = "f.xml") {
  return WindowLayouts::Load(xml.data(), xml.size(), file);
}

// The shared part the cases below name.
const std::string SHARED =
    "<folder name=\"Curves\"><str name=\"Up\" value=\"0 0; 1 2\"/></folder>"
    "<folder name=\"Gradients\"><str name=\"Fade\" value=\"#FF000000 0; #FF0000FF 1\"/></folder>"
    "<folder name=\"Presets\">"
    "<folder name=\"Grow\"><str name=\"type\" value=\"UI\"/><str name=\"scaleCurve\" value=\"Up\"/></folder>"
    "<folder name=\"Fade\"><str name=\"type\" value=\"UI\"/><str name=\"gradient\" value=\"Fade\"/>"
    "<str name=\"colorType\" value=\"alpha\"/></folder>"
    "<folder name=\"Inner\"><str name=\"type\" value=\"NestedMachine\"/><str name=\"stateTag\" value=\"OnWork\"/>"
    "<bool name=\"stopExecution\" value=\"false\"/></folder>"
    "</folder>";

// A window built whole from the layout of its name.
class LaidOut final : public ArvBaseWindow {
 public:
  // The one name serves as window name and as layout name. Building happens in the constructor
  // body, which can return nothing, so the result is kept in `built`; the member's initial false
  // is set before the body runs and cannot overwrite it.
  explicit LaidOut(const std::string& name) : ArvBaseWindow(name) { built = WindowLayouts::Build(name, *this); }
  bool built = false;
};

}  // namespace

// Every bad piece is one line naming the file and the piece; the window or
// shared item is left out and the good ones load.
TEST(WindowLayouts, BadPiecesGiveOneLineNamingFileAndElement) {
  // The layout that has to survive each case. It stands in the same Layouts folder as the bad
  // window, so a bad neighbour must not take the folder down with it.
  const std::string good = "<folder name=\"Good\"><folder name=\"a\"/></folder>";
  // One case holds one fault, in `sections` or in `window`, so that exactly one line and a count
  // of 1 can be expected.
  struct Case {
    std::string sections;  // besides the shared part
    std::string window;    // besides "Good" in Layouts
    // The whole log line. A shared item is named by its own name, such as P; a piece of a layout
    // by its path from the window, such as W/States/s/t.
    std::string line;
    std::string absent;    // the window left out, if any
  };
  // Limits are tried from both sides: 2 segments are "below 3", while 4097 is refused as a bad
  // value with another message. In the loop case a's track drives b and b's track drives a; the
  // line names the track in b, the later of the two, which closes the loop. A missing next state
  // is reported on the States folder, not on the state that names it.
  const std::vector<Case> cases = {
      {"<folder name=\"Curves\"><str name=\"Back\" value=\"0 0; 0 1\"/></folder>", "",
       "f.xml: Back: bad curve '0 0; 0 1': times must rise", ""},
      {"<folder name=\"Curves\"><str name=\"Odd\" value=\"0 0 1\"/></folder>", "", "f.xml: Odd: bad curve '0 0 1'", ""},
      {"<folder name=\"Gradients\"><str name=\"G\" value=\"#FFFFFF 2\"/></folder>", "",
       "f.xml: G: bad gradient '#FFFFFF 2': times must rise within 0..1", ""},
      {"<folder name=\"Presets\"><folder name=\"P\"><str name=\"type\" value=\"UI\"/>"
       "<str name=\"scaleCurve\" value=\"Nowhere\"/></folder></folder>",
       "", "f.xml: P: unknown curve 'Nowhere'", ""},
      {"<folder name=\"Presets\"><folder name=\"P\"><str name=\"type\" value=\"Spin\"/></folder></folder>", "",
       "f.xml: P: unknown preset type 'Spin'", ""},
      {"<folder name=\"Presets\"><folder name=\"P\"><str name=\"type\" value=\"UI\"/>"
       "<str name=\"tint\" value=\"1\"/></folder></folder>",
       "", "f.xml: P: unknown value 'tint'", ""},
      {"<folder name=\"Presets\"><folder name=\"P\"><str name=\"type\" value=\"UIMesh\"/></folder></folder>", "",
       "f.xml: P: no frames", ""},
      {"<folder name=\"Sprites\"><folder name=\"S\"><str name=\"shape\" value=\"Circle\"/>"
       "<str name=\"size\" value=\"8 8\"/><int name=\"segments\" value=\"2\"/></folder></folder>",
       "", "f.xml: S: segments 2 below 3", ""},
      {"<folder name=\"Sprites\"><folder name=\"S\"><str name=\"shape\" value=\"Ring\"/>"
       "<str name=\"size\" value=\"8 8\"/></folder></folder>",
       "", "f.xml: S: a ring needs a thickness", ""},
      {"", "<folder name=\"W\"><folder name=\"c\"><int name=\"segments\" value=\"2\"/></folder></folder>",
       "f.xml: W/c: segments 2 below 3", "W"},
      {"", "<folder name=\"W\"><folder name=\"c\"><str name=\"list\" value=\"Diagonal\"/></folder></folder>",
       "f.xml: W/c: bad list 'Diagonal'", "W"},
      {"", "<folder name=\"W\"><folder name=\"c\"><str name=\"align\" value=\"Top\"/></folder></folder>",
       "f.xml: W/c: bad align 'Top'", "W"},
      {"", "<folder name=\"W\"><folder name=\"c\"><str name=\"layout\" value=\"Flow\"/></folder></folder>",
       "f.xml: W/c: bad layout 'Flow'", "W"},
      {"", "<folder name=\"W\"><folder name=\"c\"><str name=\"aspect\" value=\"Stretch\"/></folder></folder>",
       "f.xml: W/c: bad aspect 'Stretch'", "W"},
      {"", "<folder name=\"W\"><folder name=\"c\"><str name=\"movement\" value=\"Sticky\"/></folder></folder>",
       "f.xml: W/c: bad movement 'Sticky'", "W"},
      {"", "<folder name=\"W\"><folder name=\"c\"><int name=\"segments\" value=\"4097\"/></folder></folder>",
       "f.xml: W/c: bad segments '4097'", "W"},
      {"<folder name=\"Sprites\"><folder name=\"S\"><str name=\"shape\" value=\"Circle\"/>"
       "<str name=\"size\" value=\"8 8\"/><int name=\"segments\" value=\"5000\"/></folder></folder>",
       "", "f.xml: S: bad segments '5000'", ""},
      {"",
       "<folder name=\"W\"><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" value=\"OnShow\"/>"
       "<folder name=\"t\"><str name=\"preset\" value=\"Grow\"/><str name=\"bind\" value=\"Bone\"/></folder>"
       "</folder></folder></folder>",
       "f.xml: W/States/s/t: bad bind 'Bone'", "W"},
      {"",
       "<folder name=\"W\"><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" value=\"OnShow\"/>"
       "<folder name=\"t\"><str name=\"preset\" value=\"Spin\"/></folder></folder></folder></folder>",
       "f.xml: W/States/s/t: unknown preset 'Spin'", "W"},
      {"",
       "<folder name=\"W\"><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" value=\"OnShow\"/>"
       "<folder name=\"t\"><str name=\"preset\" value=\"Grow\"/><str name=\"target\" value=\"panel/x\"/>"
       "</folder></folder></folder></folder>",
       "f.xml: W/States/s/t: missing element 'panel/x'", "W"},
      {"",
       "<folder name=\"W\"><folder name=\"b\"/><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" "
       "value=\"OnShow\"/><folder name=\"t\"><str name=\"preset\" value=\"Inner\"/><str name=\"target\" value=\"b\"/>"
       "<str name=\"bind\" value=\"AnimationMachine\"/></folder></folder></folder></folder>",
       "f.xml: W/States/s/t: 'b' has no states", "W"},
      {"",
       "<folder name=\"W\"><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" value=\"OnShow\"/>"
       "<folder name=\"t\"><str name=\"preset\" value=\"Inner\"/><str name=\"target\" value=\"\"/>"
       "<str name=\"bind\" value=\"AnimationMachine\"/></folder></folder></folder></folder>",
       "f.xml: W/States/s/t: nested machines drive each other in a loop", "W"},
      {"",
       "<folder name=\"W\"><folder name=\"a\"><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" "
       "value=\"OnWork\"/><folder name=\"t\"><str name=\"preset\" value=\"Inner\"/><str name=\"target\" "
       "value=\"b\"/><str name=\"bind\" value=\"AnimationMachine\"/></folder></folder></folder></folder>"
       "<folder name=\"b\"><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" value=\"OnWork\"/>"
       "<folder name=\"t\"><str name=\"preset\" value=\"Inner\"/><str name=\"target\" value=\"a\"/>"
       "<str name=\"bind\" value=\"AnimationMachine\"/></folder></folder></folder></folder></folder>",
       "f.xml: W/b/States/s/t: nested machines drive each other in a loop", "W"},
      {"",
       "<folder name=\"W\"><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" value=\"Sideways\"/>"
       "</folder></folder></folder>",
       "f.xml: W/States/s: bad tag 'Sideways'", "W"},
      {"",
       "<folder name=\"W\"><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" value=\"OnShow\"/>"
       "<folder name=\"t\"><str name=\"preset\" value=\"Grow\"/><str name=\"window\" value=\"0.5 0.2\"/></folder>"
       "</folder></folder></folder>",
       "f.xml: W/States/s/t: bad window '0.5 0.2'", "W"},
      {"",
       "<folder name=\"W\"><folder name=\"States\"><folder name=\"s\"><str name=\"tag\" value=\"OnShow\"/>"
       "<int name=\"next\" value=\"3\"/></folder></folder></folder>",
       "f.xml: W/States: next state 3 is not there", "W"},
      {"",
       "<folder name=\"W\"><folder name=\"l\"><str name=\"list\" value=\"Vertical\"/><folder name=\"Row\">"
       "<folder name=\"States\"><folder name=\"s\"><str name=\"tag\" value=\"OnShow\"/>"
       "<folder name=\"t\"><str name=\"preset\" value=\"Grow\"/><str name=\"target\" value=\"l\"/></folder>"
       "</folder></folder></folder></folder></folder>",
       // A row's tracks name elements from the row: the list holding it is none of them.
       "f.xml: W/l/Row/States/s/t: missing element 'l'", "W"},
  };
  // Clearing comes first in each round: "Good" and "Grow" left from the round before would
  // otherwise satisfy the checks below even if this load had lost them.
  for (const Case& c : cases) {
    WindowLayouts::Clear();
    // A new capture for each case, made before the load, so the count of lines starts from
    // nothing.
    Testing::LogCapture log;
    // The case's sections follow SHARED, so its presets and states can name "Grow", "Inner" or
    // "Up".
    const std::string xml = Tree(SHARED + c.sections + "<folder name=\"Layouts\">" + good + c.window + "</folder>");
    EXPECT_EQ(LoadText(xml), 1) << c.line;
    // An assertion, not an expectation, because the next line reads element 0. A failure here
    // leaves the test at once and skips the last Clear; the Clear at the start of the next test
    // makes up for that.
    ASSERT_EQ(log.Texts().size(), 1u) << c.line;
    EXPECT_EQ(log.Texts()[0], c.line);
    EXPECT_TRUE(WindowLayouts::Has("Good")) << c.line;
    // "Grow" also depends on the curve "Up", so finding it shows that a bad curve or preset
    // elsewhere did not disturb the shared ones.
    EXPECT_NE(WindowLayouts::Preset("Grow"), nullptr) << c.line;
    // Cases with a bad curve, gradient, preset or sprite name no window here, as no layout in them
    // is at fault.
    if (!c.absent.empty()) {
      EXPECT_FALSE(WindowLayouts::Has(c.absent)) << c.line;
    }
  }
  WindowLayouts::Clear();
}

// Every preset type's bad values: one line naming the file, the preset and
// the first bad value in the order the type reads them; the preset is left
// out and the rest of the file loads.
TEST(WindowLayouts, BadPresetValuesGiveOneLineAndLeaveThePresetOut) {
  // Only the values inside the preset "P" change from case to case; the text around them stays
  // fixed.
  struct Case {
    std::string values;  // of preset "P"
    std::string line;
  };
  // Numbers and switches are written as str entries too, so the type's own reading of the text is
  // what is tested. Nothing is escaped: a quote, an ampersand or an angle bracket in a value would
  // break the XML.
  auto v = [](const char* key, const char* value) {
    return std::string("<str name=\"") + key + "\" value=\"" + value + "\"/>";
  };
  // Taking `v` by reference is fine because both lambdas live in the test body. type("UI") gives
  // <str name="type" value="UI"/>.
  auto type = [&v](const char* name) { return v("type", name); };
  // Names are checked per type: Sprite knows initRandomPosZ but not useRandom, and RandomSprite
  // the other way round. UIRandom rejects "gradient" as a name although a gradient called "Fade"
  // exists. Where two values are bad the type's reading order decides: RandomSprite reports
  // useRandom even with a bad initRandomPosX written before it. For a bad colour key only the
  // colour is quoted, '#GG0000', without its time.
  const std::vector<Case> cases = {
      {"", "f.xml: P: no type"},
      {type("Spin"), "f.xml: P: unknown preset type 'Spin'"},
      {type("UI") + "<folder name=\"x\"/>", "f.xml: P: unexpected folder 'x'"},
      {type("UI") + v("animatePosition", "maybe"), "f.xml: P: bad animatePosition 'maybe'"},
      {type("UI") + v("delta", "1"), "f.xml: P: bad delta '1'"},
      {type("UI") + v("scale", "1 x"), "f.xml: P: bad scale '1 x'"},
      {type("UI") + v("angle", "1 inf"), "f.xml: P: bad angle '1 inf'"},
      {type("UI") + v("colorType", "mix"), "f.xml: P: bad colorType 'mix'"},
      {type("UI") + v("gradient", "Nope"), "f.xml: P: unknown gradient 'Nope'"},
      {type("UI") + v("gradient", "#FF0000 0; #00FF00 0"),
       "f.xml: P: bad gradient '#FF0000 0; #00FF00 0': times must rise within 0..1"},
      {type("UI") + v("positionCurve", "0 0; 1"), "f.xml: P: bad positionCurve '0 0; 1'"},
      {type("UI") + v("rotationCurve", ""), "f.xml: P: bad rotationCurve '': no keys"},
      // Two bad values: the one read first is named, whatever the file's order.
      {type("UI") + v("animateScale", "x") + v("gradient", "#12"), "f.xml: P: bad gradient '#12'"},
      {type("UI") + v("angle", "0") + v("animateColor", "x"), "f.xml: P: bad animateColor 'x'"},
      {type("UIRandom") + v("deltaFrom", "1 2 3"), "f.xml: P: bad deltaFrom '1 2 3'"},
      {type("UIRandom") + v("gradient", "Fade"), "f.xml: P: unknown value 'gradient'"},
      {type("UIRandom") + v("angleTo", "0") + v("animateRotation", "2"), "f.xml: P: bad animateRotation '2'"},
      {type("MRS") + v("xCurve", "Wobble"), "f.xml: P: unknown curve 'Wobble'"},
      {type("MRS") + v("scaleTo", "1") + v("yCurve", "1 0; 0 1"), "f.xml: P: bad yCurve '1 0; 0 1': times must rise"},
      {type("MaterialColor"), "f.xml: P: no color"},
      {type("MaterialColor") + v("color", "#GG0000 0"), "f.xml: P: bad color '#GG0000'"},
      {type("Sprite") + v("initRandomPosZ", "a b"), "f.xml: P: bad initRandomPosZ 'a b'"},
      {type("Sprite") + v("useRandom", "true"), "f.xml: P: unknown value 'useRandom'"},
      {type("Sprite") + v("initRandomRotation", "1") + v("hideSpriteAfterAnimation", "no"),
       "f.xml: P: bad hideSpriteAfterAnimation 'no'"},
      {type("Sprite") + v("initRandomRotation", "1") + v("initRandomSizeY", "1"), "f.xml: P: bad initRandomSizeY '1'"},
      {type("RandomSprite") + v("initRandomPosZ", "0 1"), "f.xml: P: unknown value 'initRandomPosZ'"},
      {type("RandomSprite") + v("useRandom", "yes"), "f.xml: P: bad useRandom 'yes'"},
      {type("RandomSprite") + v("initRandomSizeX", "1") + v("initRandomRotation", "1"),
       "f.xml: P: bad initRandomRotation '1'"},
      {type("RandomSprite") + v("initRandomPosX", "1") + v("useRandom", "yes"), "f.xml: P: bad useRandom 'yes'"},
      {type("UIMesh"), "f.xml: P: no frames"},
      {type("UIMesh") + v("frames", " ; "), "f.xml: P: no frames"},
      {type("UIMesh") + v("frames", "m/a") + v("frameAnimationCurve", "Nope"), "f.xml: P: unknown curve 'Nope'"},
      {type("ZPosition") + v("zPosition", "1"), "f.xml: P: bad zPosition '1'"},
      {type("CameraShake") + v("priority", "2000000"), "f.xml: P: bad priority '2000000'"},
      {type("CameraShake") + v("priority", "1.5"), "f.xml: P: bad priority '1.5'"},
      {type("SetActive") + v("once", "2"), "f.xml: P: bad once '2'"},
      {type("NestedMachine") + v("stateTag", "0"), "f.xml: P: bad stateTag '0'"},
      {type("NestedMachine") + v("stateTag", "Nowhere"), "f.xml: P: bad stateTag 'Nowhere'"},
      {type("NestedMachine") + v("stopExecution", "False") + v("stateTag", "-3"), "f.xml: P: bad stateTag '-3'"},
  };
  // The same round as in the test above: clear, capture, load, compare, then look at what was
  // kept.
  for (const Case& c : cases) {
    WindowLayouts::Clear();
    Testing::LogCapture log;
    // "P" stands in a second Presets folder after SHARED, so a case can refer to the shared curve
    // and gradient by name.
    const std::string xml = Tree(SHARED + "<folder name=\"Presets\"><folder name=\"P\">" + c.values +
                                 "</folder></folder><folder name=\"Layouts\"><folder name=\"Good\"/></folder>");
    EXPECT_EQ(LoadText(xml), 1) << c.line;
    ASSERT_EQ(log.Texts().size(), 1u) << c.line;
    EXPECT_EQ(log.Texts()[0], c.line);
    // One bad value drops the whole preset; it is not kept with a default in place of that value.
    EXPECT_EQ(WindowLayouts::Preset("P"), nullptr) << c.line;
    EXPECT_NE(WindowLayouts::Preset("Grow"), nullptr) << c.line;
    EXPECT_TRUE(WindowLayouts::Has("Good")) << c.line;
  }
  WindowLayouts::Clear();
}

// Each preset type's values land in their members; a switch written out
// wins over the one its curve turns on, wherever it stands in the file.
TEST(WindowLayouts, PresetValuesLandInTheirMembers) {
  WindowLayouts::Clear();
  // The order in the text is chosen on purpose: in "Ui" animatePosition comes before both the type
  // and the curve that would turn it on, and in "Rs" sizeAnim comes after its curve. The written
  // switch has to win in both places.
  const std::string xml = Tree(
      SHARED +
      "<folder name=\"Presets\">"
      "<folder name=\"Ui\"><str name=\"animatePosition\" value=\"false\"/><str name=\"type\" value=\"UI\"/>"
      "<str name=\"positionCurve\" value=\"Up\"/><str name=\"rotationCurve\" value=\"0 0; 1 1\"/>"
      "<str name=\"delta\" value=\"3 -4\"/><str name=\"colorType\" value=\"alpha\"/></folder>"
      "<folder name=\"Rs\"><str name=\"type\" value=\"RandomSprite\"/><str name=\"useRandom\" value=\"True\"/>"
      "<str name=\"initRandomSizeY\" value=\"2 3\"/><str name=\"sizeXCurve\" value=\"Up\"/>"
      "<str name=\"sizeAnim\" value=\"0\"/><str name=\"sprites\" value=\" a ; b\"/></folder>"
      "<folder name=\"Shake\"><str name=\"type\" value=\"CameraShake\"/><str name=\"priority\" value=\"-7\"/>"
      "</folder>"
      "<folder name=\"Nest\"><str name=\"type\" value=\"NestedMachine\"/><str name=\"stateTag\" value=\"12\"/>"
      "</folder>"
      "<folder name=\"On\"><str name=\"type\" value=\"SetActive\"/><str name=\"active\" value=\"0\"/>"
      "<str name=\"once\" value=\"1\"/></folder>"
      "</folder>");
  // The casts below need every preset to be there, so a load with a bad piece ends the test here.
  ASSERT_EQ(LoadText(xml), 0);
  // The cast gives null both when the name is missing and when it holds another preset type, so
  // the assertion after it checks the two together.
  auto ui = std::dynamic_pointer_cast<AnimationPresetUI>(WindowLayouts::Preset("Ui"));
  ASSERT_NE(ui, nullptr);
  // Position has a curve but is written "false", so it stays off. Rotation has a curve and no
  // switch, so the curve turns it on. Scale and colour have neither; colorType alone does not turn
  // colour on.
  EXPECT_FALSE(ui->animatePosition);
  EXPECT_TRUE(ui->animateRotation);
  EXPECT_FALSE(ui->animateScale);
  EXPECT_FALSE(ui->animateColor);
  EXPECT_EQ(ui->delta, (Vec2{3.0f, -4.0f}));
  // Not given in the text: an absent scale is (1, 1).
  EXPECT_EQ(ui->scale, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(ui->colorType, AnimationPresetUI::Type::alpha);
  // "Up" runs from 0 to 2: at 0.5 it is 1.
  EXPECT_FLOAT_EQ(ui->positionCurve.Evaluate(0.5f), 1.0f);
  auto rs = std::dynamic_pointer_cast<AnimationPresetRandomSprite>(WindowLayouts::Preset("Rs"));
  ASSERT_NE(rs, nullptr);
  EXPECT_TRUE(rs->useRandom);
  // sizeXCurve would turn this on, but the written "0" wins. spriteAnim has no switch in the text
  // and is turned on by the list of sprites.
  EXPECT_FALSE(rs->sizeAnim);
  EXPECT_TRUE(rs->spriteAnim);
  // The list " a ; b" is split at the semicolon and the blanks around the names are dropped.
  EXPECT_EQ(rs->sprites, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rs->initRandomSizeY, (Vec2{2.0f, 3.0f}));
  EXPECT_EQ(rs->initRandomSizeX, (Vec2{1.0f, 1.0f}));
  auto shake = std::dynamic_pointer_cast<AnimationPresetCameraShake>(WindowLayouts::Preset("Shake"));
  ASSERT_NE(shake, nullptr);
  // A negative priority is accepted as it stands.
  EXPECT_EQ(shake->priority, -7);
  auto nest = std::dynamic_pointer_cast<AnimationPresetNestedMachine>(WindowLayouts::Preset("Nest"));
  ASSERT_NE(nest, nullptr);
  // A state tag may be written as a number, as here, or by name, as SHARED does with "OnWork".
  EXPECT_EQ(nest->stateTag, 12);
  // The value left out means true; SHARED has to write "false" to let its nested machine run on.
  EXPECT_TRUE(nest->stopExecution);
  auto on = std::dynamic_pointer_cast<AnimationPresetSetActive>(WindowLayouts::Preset("On"));
  ASSERT_NE(on, nullptr);
  EXPECT_FALSE(on->active);
  EXPECT_TRUE(on->once);
  WindowLayouts::Clear();
}

// Curves by keys: two numbers run straight between neighbours, four give
// the tangents; gradients set colour and alpha per key.
TEST(WindowLayouts, CurvesAndGradientsReadAsAuthored) {
  WindowLayouts::Clear();
  // "Line" has three keys of time and value. "Flat" has two keys, at 1 and at 3, with both
  // tangents of each set to zero.
  const std::string xml = Tree(
      "<folder name=\"Curves\"><str name=\"Line\" value=\"0 0; 1 2; 2 2\"/>"
      "<str name=\"Flat\" value=\"0 1 0 0; 1 3 0 0\"/></folder>"
      "<folder name=\"Gradients\"><str name=\"G\" value=\"#00000000 0; #C8643280 1\"/></folder>");
  ASSERT_EQ(LoadText(xml), 0);
  const auto* line = WindowLayouts::Curve("Line");
  ASSERT_NE(line, nullptr);
  // A time and the value expected there.
  struct At {
    float t, v;
  };
  // Between the keys (0, 0) and (1, 2) the value is twice the time, so 0.25 gives 0.5. The point
  // 1.5 lies between two keys of value 2: a curve smoothed through the middle key could rise above
  // 2 there, a straight one stays at it.
  for (const At& a : {At{0.0f, 0.0f}, At{0.25f, 0.5f}, At{0.5f, 1.0f}, At{1.0f, 2.0f}, At{1.5f, 2.0f}}) {
    EXPECT_NEAR(line->Evaluate(a.t), a.v, 1e-5f) << a.t;
  }
  // Flat tangents ease: the middle is the mean, a quarter in is below the line.
  const auto* flat = WindowLayouts::Curve("Flat");
  // The pointer is used by both checks that follow, so a missing curve must stop the test.
  ASSERT_NE(flat, nullptr);
  EXPECT_NEAR(flat->Evaluate(0.5f), 2.0f, 1e-5f);
  // The straight line from 1 to 3 is at 1.5 here. A cubic with flat ends has gone only 0.15625 of
  // the way, which gives 1.3125.
  EXPECT_LT(flat->Evaluate(0.25f), 1.5f);
  const auto* g = WindowLayouts::GradientOf("G");
  ASSERT_NE(g, nullptr);
  const Color end = g->Evaluate(1.0f);
  // The digits are read in pairs as red, green, blue and alpha: C8 is 200, 64 is 100, 32 is 50 and
  // 80 is 128.
  EXPECT_EQ(end, (Color{200, 100, 50, 128}));
  EXPECT_EQ(g->Evaluate(0.0f).a, 0);
  WindowLayouts::Clear();
}

// Sprite shapes come out as pixels: a disc fills its centre and leaves
// its corners clear, a ring is open in the middle.
TEST(WindowLayouts, SpriteShapesAreRasterisedOnLoad) {
  WindowLayouts::Clear();
  // "Dot" gives its colour and segment count. "Ring" leaves both out, and "Box" its colour, to
  // show that a shape without a colour comes out white.
  const std::string xml = Tree(
      "<folder name=\"Sprites\">"
      "<folder name=\"Dot\"><str name=\"shape\" value=\"Circle\"/><str name=\"size\" value=\"20 20\"/>"
      "<str name=\"color\" value=\"#10203040\"/><int name=\"segments\" value=\"32\"/></folder>"
      "<folder name=\"Ring\"><str name=\"shape\" value=\"Ring\"/><str name=\"size\" value=\"20 20\"/>"
      "<float name=\"thickness\" value=\"3\"/></folder>"
      "<folder name=\"Box\"><str name=\"shape\" value=\"Rect\"/><str name=\"size\" value=\"4 2\"/></folder>"
      "</folder>");
  ASSERT_EQ(LoadText(xml), 0);
  const auto* dot = WindowLayouts::Sprite("Dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->width, 20);
  // Four bytes a pixel: 20 x 20 x 4 = 1600.
  EXPECT_EQ(dot->rgba.size(), 20u * 20u * 4u);
  // The colour #10203040 in decimal, with its alpha stored as written.
  EXPECT_EQ(dot->PixelAt(10, 10), (Color{16, 32, 48, 64}));
  // The centre of the corner pixel is at (0.5, 0.5), about 13.4 from the middle of the square and
  // so outside the radius of 10. The far corner mirrors it.
  EXPECT_EQ(dot->PixelAt(0, 0).a, 0);
  EXPECT_EQ(dot->PixelAt(19, 19).a, 0);
  const auto* ring = WindowLayouts::Sprite("Ring");
  ASSERT_NE(ring, nullptr);
  // With an outer radius of 10 and a thickness of 3 the band runs from 7 to 10. This pixel's
  // centre is about 0.7 from the middle, so it stays clear.
  EXPECT_EQ(ring->PixelAt(10, 10).a, 0);
  // The centre of this pixel is about 8.5 from the middle, well inside the band, so the check does
  // not depend on how edges are rounded.
  EXPECT_EQ(ring->PixelAt(1, 10), Platform::Render::WHITE);
  const auto* box = WindowLayouts::Sprite("Box");
  ASSERT_NE(box, nullptr);
  // A rectangle has no clear corners: all eight pixels are filled.
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(box->PixelAt(x, y), Platform::Render::WHITE);
  }

  // An image showing a shape sprite is drawn as the shape, tinted by the
  // image's colour: the disc filled, the ring stroked along its band.
  UiRig rig;
  // The alert is there only to have an open window whose panel can take the two images.
  BasePopupWindow::ShowAlert("T", "X", "OK", {});
  // The points and widths below hold for a panel drawn at scale 1, so the window gets some time
  // after opening before anything is measured.
  rig.Run(0.3f);
  UIElement* panel = rig.Find("AlertWindow/panel");
  ASSERT_NE(panel, nullptr);
  UIElement& dotImage = panel->AddChild("dot");
  // 40 x 40 around the panel's middle is twice the 20 x 20 of the sprite, which the stroke width
  // below relies on.
  dotImage.SetFixed(Vec2{0.5f, 0.5f}, Vec2{40.0f, 40.0f});
  dotImage.hasImage = true;
  dotImage.sprite = "Dot";
  // White as the image's colour leaves the sprite's own colour unchanged in the product of the
  // two.
  dotImage.color = Color{255, 255, 255, 255};
  UIElement& ringImage = panel->AddChild("ring");
  ringImage.SetFixed(Vec2{0.5f, 0.5f}, Vec2{40.0f, 40.0f});
  ringImage.hasImage = true;
  ringImage.sprite = "Ring";
  // The ring sprite is white, so the drawn colour is the image's red.
  ringImage.color = Color{255, 0, 0, 255};
  Platform::Render::DrawList drawn;
  UICanvas::Draw(rig.Manager(), drawn, Platform::Render::NO_FONT);
  int32_t discs = 0, rings = 0;
  for (const auto& c : drawn.Commands()) {
    // The count is the 32 segments authored for "Dot"; it tells the disc from other filled
    // polygons the window may draw.
    if (c.Kind == Platform::Render::CommandKind::FillPolygon && c.Count == 32u) {
      ++discs;
      EXPECT_EQ(c.Paint, (Color{16, 32, 48, 64}));
      // The rightmost point: the rectangle's right edge at its middle height.
      EXPECT_EQ(drawn.PointsOf(c)[0], (Vec2{980.0f, 540.0f}));
    }
    if (c.Kind == Platform::Render::CommandKind::StrokePolygon) {
      ++rings;
      EXPECT_EQ(c.Paint, (Color{255, 0, 0, 255}));
      // A band of 3 of 20 pixels, drawn at twice the size.
      EXPECT_FLOAT_EQ(c.Width, 6.0f);
      // The stroke lies on both sides of its line, so the line runs at the outer edge less half
      // the width: 980 - 3 = 977.
      EXPECT_FLOAT_EQ(drawn.PointsOf(c)[0].x, 977.0f);
    }
  }
  // The checks inside the loop run only for commands that were found. Without these counts a frame
  // that drew neither shape would pass.
  EXPECT_EQ(discs, 1);
  EXPECT_EQ(rings, 1);
  // The rig lives until the end of the test, so the images leave the panel before the sprites they
  // name are cleared.
  panel->RemoveChild(&dotImage);
  panel->RemoveChild(&ringImage);
  WindowLayouts::Clear();
}

// A whole window from data: the root's machine plays its show state on the
// panel, an element has a machine of its own that the root's track drives,
// a list is made with its motion and a row template, and a circle draws
// its segments.
TEST(WindowLayouts, AWindowIsBuiltWithStatesListsAndCircles) {
  WindowLayouts::Clear();
  // Three places have states: the window's root with OnShow, the panel with OnWork, and the list's
  // Row with OnWork. "Fade" runs from black to blue, but its colorType is alpha, so the red of the
  // panel and of the label has to stay while only alpha changes. The layout has to be loaded
  // before the window is opened, since the window reads it in its constructor.
  const std::string xml = Tree(
      SHARED +
      "<folder name=\"Layouts\"><folder name=\"Data\">"
      "<str name=\"stretch\" value=\"0 0 0 0\"/>"
      "<folder name=\"panel\"><str name=\"anchor\" value=\"0.5 0.5\"/><str name=\"size\" value=\"400 400\"/>"
      "<str name=\"color\" value=\"#FF0000FF\"/>"
      "<folder name=\"States\"><folder name=\"work\"><str name=\"tag\" value=\"OnWork\"/><float name=\"duration\" "
      "value=\"1\"/><folder name=\"fade\"><str name=\"preset\" value=\"Fade\"/><str name=\"bind\" value=\"Graphic\"/>"
      "</folder></folder></folder></folder>"
      "<folder name=\"list\"><str name=\"anchor\" value=\"0.5 0.5\"/><str name=\"size\" value=\"200 300\"/>"
      "<str name=\"list\" value=\"Vertical\"/><float name=\"listSpacing\" value=\"4\"/>"
      "<str name=\"movement\" value=\"Clamped\"/><bool name=\"inertia\" value=\"false\"/>"
      "<float name=\"threshold\" value=\"20\"/>"
      "<folder name=\"Row\"><str name=\"size\" value=\"200 50\"/><folder name=\"label\">"
      "<str name=\"text\" value=\"row\"/><str name=\"color\" value=\"#FF0000FF\"/></folder>"
      "<folder name=\"States\"><folder name=\"work\"><str name=\"tag\" value=\"OnWork\"/>"
      "<float name=\"duration\" value=\"1\"/><folder name=\"fade\"><str name=\"preset\" value=\"Fade\"/>"
      "<str name=\"target\" value=\"label\"/><str name=\"bind\" value=\"Graphic\"/></folder></folder></folder>"
      "</folder></folder>"
      "<folder name=\"dial\"><str name=\"anchor\" value=\"0.1 0.1\"/><str name=\"size\" value=\"100 100\"/>"
      "<int name=\"segments\" value=\"6\"/><str name=\"color\" value=\"#00FF00FF\"/></folder>"
      "<folder name=\"States\"><folder name=\"show\"><str name=\"tag\" value=\"OnShow\"/>"
      "<float name=\"duration\" value=\"0.5\"/>"
      "<folder name=\"grow\"><str name=\"preset\" value=\"Grow\"/><str name=\"target\" value=\"panel\"/></folder>"
      "<folder name=\"inner\"><str name=\"preset\" value=\"Inner\"/><str name=\"target\" value=\"panel\"/>"
      "<str name=\"bind\" value=\"AnimationMachine\"/><str name=\"window\" value=\"0.5 1\"/></folder>"
      "</folder></folder>"
      "</folder></folder>");
  ASSERT_EQ(LoadText(xml), 0);

  UiRig::Options o;
  // Adds an entry to the window catalogue, so that the manager can open the data window by id 120
  // like any other.
  o.windows = [](ArvWindowSettings& s) {
    ArvWindowSettings::Entry e;
    e.id = 120;
    e.name = "Data";
    // Called to make the window; it hands over a new object through a pointer to the base type.
    e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new LaidOut("Data")); };
    s.data.push_back(std::move(e));
  };
  UiRig rig(o);
  // The type given here has to be the one the entry's template makes, as `built` is read through
  // it.
  auto* w = rig.Manager().Open<LaidOut>(120);
  ASSERT_NE(w, nullptr);
  // If the build failed the elements looked for below might not exist, so the test ends here.
  ASSERT_TRUE(w->built);
  UIElement* panel = w->root().Find("panel");
  ASSERT_NE(panel, nullptr);

  // The show state: the panel's scale follows the curve 0 -> 2 over 0.5 s.
  ASSERT_NE(w->animationMachine, nullptr);
  ASSERT_EQ(w->animationMachine->states.size(), 1u);
  const AnimationMachine::State& show = w->animationMachine->states[0];
  EXPECT_EQ(show.stateTag, AnimationMachineStateTag::OnShow);
  // The bindings keep the order of the text: index 0 is "grow" on the panel, index 1 is "inner".
  ASSERT_EQ(show.bindings.size(), 2u);
  EXPECT_EQ(show.bindings[0].element, panel);
  // The panel's machine is a different object from the window's. The root's second track is bound
  // to it and so can drive it.
  AnimationMachine* inner = w->MachineOf(*panel);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(show.bindings[1].animationMachine, inner);
  // 0.25 s is half of the state's 0.5 s, and the curve "Up" is at 1 there. It is also the very
  // moment the nested track's window of 0.5 to 1 opens.
  rig.Frame(0.25f);
  EXPECT_NEAR(panel->localScale.x, 1.0f, 1e-4f);
  // The nested track opened at half time: the panel's own state posed at
  // its start, its colour faded to 0 alpha (red kept).
  EXPECT_EQ(panel->color, (Color{255, 0, 0, 0}));
  // This reaches the end of the show state: the curve gives 2, and the nested track's window
  // closes.
  rig.Frame(0.25f);
  EXPECT_NEAR(panel->localScale.x, 2.0f, 1e-4f);
  // Without stopExecution the inner machine rests at its end.
  EXPECT_EQ(panel->color, (Color{255, 0, 0, 255}));

  // The list: a widget of the window with the authored motion.
  UIElement* view = w->root().Find("list");
  ASSERT_NE(view, nullptr);
  // The list is asked for by its element; the scroll behaviour is held by the window, not by the
  // element.
  ArvAbstractScroll* list = w->ListOf(*view);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->movementType, ArvAbstractScroll::MovementType::Clamped);
  EXPECT_FALSE(list->inertia);
  EXPECT_EQ(list->threshold, 20.0f);
  // The spacing goes to the content that holds the rows, not to the view element carrying the
  // "list" value.
  EXPECT_EQ(list->content().layoutGroup.spacing, 4.0f);
  UIElement row("row");
  {
    // Without a holder for its machines the row is built bare, and says so.
    Testing::LogCapture log;
    // The call still succeeds: the size and the children are made, and only the states are left
    // out.
    ASSERT_TRUE(WindowLayouts::BuildRow("Data", "list", row));
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], "The row of list 'list' in window 'Data' has states: it is built with its window");
  }
  // The template's own values go onto the element passed in; its children are added below that
  // element.
  EXPECT_EQ(row.sizeDelta, (Vec2{200.0f, 50.0f}));
  ASSERT_NE(row.Find("label"), nullptr);
  EXPECT_EQ(row.Find("label")->text, "row");

  // Each row gets machines of its own, bound to its own label: two rows
  // fade apart.
  UIElement first("first"), second("second");
  // The caller keeps one holder for each row. A holder answers only for the elements of its own
  // row, which the null check below confirms.
  WindowLayouts::RowMachines firstMachines, secondMachines;
  ASSERT_TRUE(WindowLayouts::BuildRow("Data", "list", first, firstMachines));
  ASSERT_TRUE(WindowLayouts::BuildRow("Data", "list", second, secondMachines));
  // A plain pointer got from the holder, so the holder stays in scope for as long as the machine
  // is used.
  AnimationMachine* firstMachine = firstMachines.Of(first);
  ASSERT_NE(firstMachine, nullptr);
  ASSERT_NE(secondMachines.Of(second), nullptr);
  EXPECT_EQ(firstMachines.Of(second), nullptr);
  ASSERT_EQ(firstMachine->states.size(), 1u);
  ASSERT_EQ(firstMachine->states[0].bindings.size(), 1u);
  // The target "label" is looked up from the row itself. Had it been resolved in a shared
  // template, both rows would fade the same label.
  EXPECT_EQ(firstMachine->states[0].bindings[0].element, first.Find("label"));
  // Only the first row is played, so any change in the second would show that the two share
  // something.
  firstMachine->PlayByTag(AnimationMachineStateTag::OnWork);
  // Half of the state's 1 s. The row stands in no window, yet the rig's frame moves its machine.
  rig.Frame(0.5f);
  // Half way through the alpha gradient 0 -> 255, red kept; the other row rests.
  EXPECT_EQ(first.Find("label")->color.r, 255);
  // Half of 255 is 127.5; the tolerance of 1 allows rounding either way.
  EXPECT_NEAR(first.Find("label")->color.a, 128, 1);
  EXPECT_EQ(second.Find("label")->color, (Color{255, 0, 0, 255}));
  {
    Testing::LogCapture log;
    // "panel" exists in the layout but is no list, so there is no row to build: the call returns
    // false and logs one line.
    EXPECT_FALSE(WindowLayouts::BuildRow("Data", "panel", row));
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], "No row of list 'panel' in window 'Data'");
  }

  // The circle: six segments, one triangle each, tinted green; no rectangle.
  const auto snap = UICanvas::Snapshot(rig.Manager());
  // The snapshot line holds the path, the shape with its segment count, and the colour in
  // lower-case hex.
  EXPECT_NE(std::find(snap.begin(), snap.end(), "Data/dial circle 6 #00ff00ff"), snap.end());
  Platform::Render::DrawList drawn;
  UICanvas::Draw(rig.Manager(), drawn, Platform::Render::NO_FONT);
  int32_t meshes = 0;
  for (const auto& c : drawn.Commands()) {
    // Rectangles and the other kinds of command are passed over; only the circle is expected to
    // come out as a mesh.
    if (c.Kind != Platform::Render::CommandKind::Mesh) continue;
    ++meshes;
    // Six triangles of three indices each make 18.
    EXPECT_EQ(c.IndexCount, 18u);
    for (const auto& v : drawn.VerticesOf(c)) EXPECT_EQ(v.color, (Color{0, 255, 0, 255}));
  }
  // Exactly one mesh: none would mean that the checks in the loop did not run, and two that
  // something else is drawn as a circle.
  EXPECT_EQ(meshes, 1);
  WindowLayouts::Clear();
}

// The built-in file loads whole, and the tooltip's show state is its data.
TEST(WindowLayouts, TheBuiltInFileLoadsWhole) {
  WindowLayouts::Clear();
  // The capture stands before the load, so any complaint about the built-in data is caught.
  Testing::LogCapture log;
  WindowLayouts::LoadBuiltin();
  // The message after << is evaluated only when the check fails, which means there is at least one
  // line, so front() is not called on an empty list.
  EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
  EXPECT_TRUE(WindowLayouts::Has("Tooltip"));
  EXPECT_NE(WindowLayouts::Preset("PopupShow"), nullptr);
  ASSERT_NE(WindowLayouts::Sprite("UI/ring"), nullptr);
  // Reading the middle pixel shows that the ring was drawn open and not as a filled disc.
  EXPECT_EQ(WindowLayouts::Sprite("UI/ring")->PixelAt(32, 32).a, 0);
  WindowLayouts::Clear();
}

// The presets read from data act as authored: drawn values are fixed when
// a range is one point and leave with the track; the scale between two
// values is not clamped; a colour preset acts on sprites only.
TEST(WindowLayouts, PresetsFromDataActAsAuthored) {
  WindowLayouts::Clear();
  // The values make the results predictable: "Jitter" draws its move from (10, -4) to (10, -4),
  // which leaves one possible result, and the scale curve of "Move" ends at 2 to go past its
  // range.
  const std::string xml = Tree(
      "<folder name=\"Presets\">"
      "<folder name=\"Jitter\"><str name=\"type\" value=\"UIRandom\"/><str name=\"positionCurve\" value=\"0 0; 1 1\"/>"
      "<str name=\"deltaFrom\" value=\"10 -4\"/><str name=\"deltaTo\" value=\"10 -4\"/>"
      "<str name=\"scaleCurve\" value=\"0 1; 1 1\"/><str name=\"scaleFrom\" value=\"1 2\"/>"
      "<str name=\"scaleTo\" value=\"3 2\"/></folder>"
      "<folder name=\"Move\"><str name=\"type\" value=\"MRS\"/><str name=\"xCurve\" value=\"0 0; 1 50\"/>"
      "<str name=\"yCurve\" value=\"0 5; 1 5\"/><str name=\"scaleCurve\" value=\"0 0; 1 2\"/>"
      "<str name=\"scaleFrom\" value=\"1 1\"/><str name=\"scaleTo\" value=\"2 3\"/>"
      "<str name=\"rotationCurve\" value=\"0 0; 1 90\"/></folder>"
      "<folder name=\"Tint\"><str name=\"type\" value=\"MaterialColor\"/>"
      "<str name=\"color\" value=\"#000000FF 0; #FF8000FF 1\"/></folder>"
      "<folder name=\"Flip\"><str name=\"type\" value=\"UIMesh\"/><str name=\"frames\" value=\"m/a; m/b\"/>"
      "</folder>"
      "<folder name=\"Sparks\"><str name=\"type\" value=\"Sprite\"/><str name=\"sprites\" value=\"s/0; s/1; s/2\"/>"
      "<str name=\"gradient\" value=\"#FFFFFF00 0; #FFFFFFFF 1\"/></folder>"
      "<folder name=\"Deep\"><str name=\"type\" value=\"ZPosition\"/><str name=\"zPosition\" value=\"0 4\"/>"
      "<str name=\"positionCurve\" value=\"0 0; 1 1\"/></folder>"
      "</folder>");
  ASSERT_EQ(LoadText(xml), 0);
  using Kind = AnimationMachine::Binding::Type;

  // The concrete type is needed for LiveData, which the base pointer used for "Move" and "Tint" is
  // not asked for.
  auto jitter = std::dynamic_pointer_cast<AnimationPresetUIRandom>(WindowLayouts::Preset("Jitter"));
  ASSERT_NE(jitter, nullptr);
  UIElement e("e");
  AnimationMachine::Binding b;
  // The binding ties the element to the part of it a preset may change. It is set again further
  // down to test another kind.
  b.Set(&e, Kind::RectTransform);
  // Before its track opened no values are drawn: all 0.
  jitter->Process(b, 1.0f, 7, 0);
  EXPECT_EQ(e.anchoredPosition, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(e.localScale, (Vec2{0.0f, 0.0f}));
  // Opening the track draws the values. The same binding and numbers go to start, process and
  // stop, so all three speak of the same track.
  jitter->OnTrackStart(b, 7, 0);
  jitter->Process(b, 0.5f, 7, 0);
  // Half way along the curve 0 to 1: 10 x 0.5 = 5 and -4 x 0.5 = -2.
  EXPECT_EQ(e.anchoredPosition, (Vec2{5.0f, -2.0f}));
  // x is drawn between 1 and 3, so only its bounds can be checked. y has the range 2 to 2 and is
  // exact, as the scale curve stays at 1.
  EXPECT_GE(e.localScale.x, 1.0f);
  EXPECT_LE(e.localScale.x, 3.0f);
  EXPECT_EQ(e.localScale.y, 2.0f);
  // One set of drawn values is held while the track is open. If stop did not drop it, such sets
  // would pile up with each play.
  EXPECT_EQ(jitter->LiveData(), 1u);
  jitter->OnTrackStop(b, 7, 0);
  EXPECT_EQ(jitter->LiveData(), 0u);

  auto move = WindowLayouts::Preset("Move");
  ASSERT_NE(move, nullptr);
  // This preset draws nothing at random, so it can be processed without a start. It overwrites the
  // position and scale left by "Jitter".
  move->Process(b, 1.0f, 7, 0);
  // xCurve ends at 50 and yCurve stays at 5: the curves give the position directly, without a
  // range to scale.
  EXPECT_EQ(e.anchoredPosition, (Vec2{50.0f, 5.0f}));
  EXPECT_EQ(e.rotation, 90.0f);
  // c(1) = 2: twice the way from (1, 1) to (2, 3).
  EXPECT_EQ(e.localScale, (Vec2{3.0f, 5.0f}));

  auto tint = WindowLayouts::Preset("Tint");
  ASSERT_NE(tint, nullptr);
  // A known colour to start from, so that "unchanged" can be told from "tinted" below.
  e.color = Platform::Render::WHITE;
  b.Set(&e, Kind::Graphic);
  // A Graphic binding is passed over without a change. The same call on a Sprite binding then sets
  // the last key's colour, #FF8000FF.
  tint->Process(b, 1.0f, 7, 0);
  EXPECT_EQ(e.color, Platform::Render::WHITE);
  b.Set(&e, Kind::Sprite);
  tint->Process(b, 1.0f, 7, 0);
  EXPECT_EQ(e.color, (Color{255, 128, 0, 255}));

  auto flip = std::dynamic_pointer_cast<AnimationPresetUIMesh>(WindowLayouts::Preset("Flip"));
  ASSERT_NE(flip, nullptr);
  EXPECT_EQ(flip->frames, (std::vector<std::string>{"m/a", "m/b"}));
  // With two frames the position is the time times two, rounded down: 0.98 gives frame 0, and 1.0
  // gives frame 1.
  EXPECT_EQ(flip->FrameAt(0.49f), 0) << "frames run straight without a curve";
  EXPECT_EQ(flip->FrameAt(0.5f), 1);
  auto sparks = std::dynamic_pointer_cast<AnimationPresetSprite>(WindowLayouts::Preset("Sparks"));
  ASSERT_NE(sparks, nullptr);
  // The list of sprites and the gradient each turn on their own switch. Nothing in the text
  // concerns position, so that one stays off.
  EXPECT_TRUE(sparks->spriteAnim);
  EXPECT_TRUE(sparks->colorAnim);
  EXPECT_FALSE(sparks->posAnim);
  EXPECT_EQ(sparks->sprites.size(), 3u);
  auto deep = WindowLayouts::Preset("Deep");
  ASSERT_NE(deep, nullptr);
  // The curve is at 0.5, half way from 0 to 4, which gives 2.
  deep->Process(b, 0.5f, 7, 0);
  EXPECT_EQ(e.localZ, 2.0f);
  WindowLayouts::Clear();
}

// A label of a term shows the term's text, and again the new language's
// after a change while its text is still the term's; a term the texts lack
// and an image the sprites lack give one line each, naming the file, the
// element and the name, the first time the window is built, and the window
// opens with what it has.
TEST(WindowLayouts, TermsShowLiveAndUnknownTermsAndSpritesAreToldOnce) {
  WindowLayouts::Clear();
  // "typo" and "icon" carry the two unknown names. "dot" names a sprite this same text defines,
  // which counts as known although the catalogue set below lacks it.
  const std::string xml = Tree(
      "<folder name=\"Sprites\"><folder name=\"UI/drawn\"><str name=\"shape\" value=\"Circle\"/>"
      "<str name=\"size\" value=\"16 16\"/></folder></folder>"
      "<folder name=\"Layouts\"><folder name=\"Words\">"
      "<folder name=\"title\"><str name=\"term\" value=\"w/title\"/></folder>"
      "<folder name=\"typo\"><str name=\"term\" value=\"w/titel\"/></folder>"
      "<folder name=\"panel\"><str name=\"image\" value=\"UI/panel\"/>"
      "<folder name=\"icon\"><str name=\"image\" value=\"Icons/none\"/></folder>"
      "<folder name=\"dot\"><str name=\"image\" value=\"UI/drawn\"/></folder>"
      "<folder name=\"blank\"><str name=\"image\" value=\"\"/></folder></folder>"
      "</folder></folder>");
  // Unknown terms and sprites are no load errors: the count is 0 here, and the lines come when a
  // window is built.
  ASSERT_EQ(LoadText(xml, "words.xml"), 0);
  std::string language = "en";
  // The language is captured by reference, so assigning to the variable later is enough to change
  // what the hook returns.
  Client::Hooks::SetLocalizer([&language](std::string_view term) {
    if (term == "w/title") return std::string(language == "en" ? "Title" : "Titel");
    // An unknown term still gets a text, with its name between marks, so a text coming back does
    // not prove that the term exists. The separate hook below answers that.
    return "!&?[" + std::string(term) + "]?&!";
  });
  Client::Hooks::SetTermKnown([](std::string_view term) { return term == "w/title"; });
  // Stands in for the packed sprites: only "UI/panel" is in it.
  WindowLayouts::SetSpriteCatalogue([](std::string_view name) { return name == "UI/panel"; });
  Testing::LogCapture log;
  // Made directly, without a manager. The constructor builds the window, and that is when both
  // lines are written, in the order of the elements.
  LaidOut first("Words");
  ASSERT_TRUE(first.built);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"words.xml: Words/typo: unknown term 'w/titel'",
                                                   "words.xml: Words/panel/icon: unknown sprite 'Icons/none'"}));
  // The same layout a second time: the total stays at two lines. This window also serves as the
  // one whose label is set by code.
  LaidOut second("Words");
  EXPECT_EQ(log.Texts().size(), 2u) << "told once";
  UIElement* title = first.root().Find("title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Title");
  // The window opens in spite of the unknown term, and the label shows what the localizer returned
  // for it.
  EXPECT_EQ(first.root().Find("typo")->text, "!&?[w/titel]?&!");

  // A new language: the term's label follows; one the code set does not.
  UIElement* set = second.root().Find("title");
  // From here the label's text differs from its term's text, which is how a refresh can tell that
  // it has been taken over.
  HelperExtension::SetText(set, "Chosen by the code");
  language = "de";
  // Both windows are refreshed, so the untouched label and the one set by code meet the same
  // language change.
  first.RefreshTexts();
  second.RefreshTexts();
  EXPECT_EQ(title->text, "Titel");
  EXPECT_EQ(set->text, "Chosen by the code");

  // The hooks outlive the test, and the localizer refers to the local `language`. Left in place it
  // would read a dead variable and also change the texts of later tests.
  Client::Hooks::SetLocalizer({});
  Client::Hooks::SetTermKnown({});
  WindowLayouts::SetSpriteCatalogue({});
  WindowLayouts::Clear();
}

// A layout naming a window id the catalogue lacks is one line naming its
// file and layout; the layout stays, so its window still opens by name.
TEST(WindowLayouts, AWindowIdTheCatalogueLacksIsToldWithItsFile) {
  WindowLayouts::Clear();
  const std::string xml = Tree("<folder name=\"Layouts\"><folder name=\"Known\"><int name=\"window\" value=\"30\"/></folder>"
                               "<folder name=\"Stray\"><int name=\"window\" value=\"9999\"/>"
                               "<folder name=\"a\"/></folder></folder>");
  // The stray id does not count as a bad piece on loading; it is looked at only when the
  // references are checked.
  ASSERT_EQ(LoadText(xml, "ids.xml"), 0);
  WindowLayouts::References refs;
  // The caller supplies the lookup, so the check needs no real catalogue. Here id 30 is the only
  // one known.
  refs.hasWindow = [](int32_t id, std::string_view) { return id == 30; };
  Testing::LogCapture log;
  // The result is the number of references not found: "Known" passes with 30, "Stray" fails with
  // 9999.
  EXPECT_EQ(WindowLayouts::CheckReferences(refs), 1);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"ids.xml: Stray: window id 9999 is not in the catalogue"}));
  // Building goes by the layout's name and does not use the id, so the window is complete, its
  // element "a" included.
  LaidOut stray("Stray");
  EXPECT_TRUE(stray.built);
  EXPECT_NE(stray.root().Find("a"), nullptr);

  WindowLayouts::Clear();
}
