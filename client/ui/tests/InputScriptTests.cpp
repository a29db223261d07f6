// Input scripts: what each kind of line becomes, and the line named for
// every way a line can be wrong (nothing of the script is kept then).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "client/ui/battle/InputScript.h"
#include "testing/TempFolder.h"

namespace {

using Client::Battle::JoystickButtonType;
using Client::Battle::View::InputScript;
using Client::Battle::View::ScriptedInput;
using Kind = ScriptedInput::Kind;
using Platform::Input::ControllerAxis;
using Platform::Input::ControllerButton;
using Platform::Input::InputEventType;
using Platform::Input::Key;

// One script text covers every kind of line, and the parsed list is checked in two passes: time,
// line and kind of each entry against a table, then the details of chosen entries by their index.
// A line added to the text shifts the table and the indices below it.
TEST(InputScript, EachLineBecomesItsInputsInOrder) {
  const std::string text =
      "# the scripted hand\n"
      "\n"
      "0 key down D      # walk right\n"
      "0.5 key up d\n"
      "0.5 key tap Left\n"
      "1.25 button down attack\n"
      "1.250 button tap ability1\n"
      "2 stick move 0.6 -0.8\n"
      "2 stick aim 1 0\n"
      "3 pointer down 10 20\n"
      "3 pointer move 30.5 20 4\n"
      "3.001 tap 100 200\n"
      "4 wheel -2.5\n"
      "5 pad add 2\n"
      "5 pad tap a 2\n"
      "5 pad axis lefty -0.25\n"
      "6\tpad remove";
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse(text, "hand.input", error)) << error;
  struct Want {
    int64_t ms;
    int32_t line;
    Kind kind;
    InputEventType type;
  };
  // Fifteen lines with input make twenty entries: a key, button or pad tap becomes a down and an
  // up, and a pointer tap becomes a move, a down and an up, all with the time and line of their
  // source.
  const Want wants[] = {
      {0, 3, Kind::Event, InputEventType::KeyDown},           {500, 4, Kind::Event, InputEventType::KeyUp},
      {500, 5, Kind::Event, InputEventType::KeyDown},         {500, 5, Kind::Event, InputEventType::KeyUp},
      {1250, 6, Kind::Control, InputEventType::None},         {1250, 7, Kind::Control, InputEventType::None},
      {1250, 7, Kind::Control, InputEventType::None},         {2000, 8, Kind::Move, InputEventType::None},
      {2000, 9, Kind::Aim, InputEventType::None},             {3000, 10, Kind::Event, InputEventType::PointerDown},
      {3000, 11, Kind::Event, InputEventType::PointerMove},   {3001, 12, Kind::Event, InputEventType::PointerMove},
      {3001, 12, Kind::Event, InputEventType::PointerDown},   {3001, 12, Kind::Event, InputEventType::PointerUp},
      {4000, 13, Kind::Event, InputEventType::Wheel},         {5000, 14, Kind::Event, InputEventType::ControllerAdded},
      {5000, 15, Kind::Event, InputEventType::ControllerButtonDown},
      {5000, 15, Kind::Event, InputEventType::ControllerButtonUp},
      {5000, 16, Kind::Event, InputEventType::ControllerAxis}, {6000, 17, Kind::Event, InputEventType::ControllerRemoved},
  };
  const std::vector<ScriptedInput>& in = script.Inputs();
  // The sizes must agree before going on, since the loop indexes the table by the script's count
  // and the checks after it use fixed positions up to 18.
  ASSERT_EQ(in.size(), std::size(wants));
  for (size_t i = 0; i < in.size(); ++i) {
    // Seconds become whole milliseconds: 1.25 and 1.250 both give 1250, and 3.001 gives 3001.
    // Lines may share a time and keep their written order.
    EXPECT_EQ(in[i].TimeMs, wants[i].ms) << i;
    EXPECT_EQ(in[i].Line, wants[i].line) << i;
    EXPECT_EQ(in[i].What, wants[i].kind) << i;
    // Only entries of kind Event have their event type compared; None in the table merely fills
    // the column for the others.
    if (wants[i].kind == Kind::Event) {
      EXPECT_EQ(in[i].Event.Type, wants[i].type) << i;
    }
  }
  EXPECT_EQ(in[0].Event.KeyCode, Key::D);
  EXPECT_EQ(in[1].Event.KeyCode, Key::D) << "names ignore case";
  EXPECT_EQ(in[4].Button, JoystickButtonType::ATTACK);
  EXPECT_TRUE(in[4].Down);
  EXPECT_EQ(in[5].Button, JoystickButtonType::BUTTON_1);
  EXPECT_TRUE(in[5].Down);
  EXPECT_FALSE(in[6].Down);
  // This vector has length 1, the longest a stick may have.
  EXPECT_EQ(in[7].Value, Geom2d::Vector(0.6f, -0.8f));
  EXPECT_EQ(in[9].Event.Id, Platform::Input::MOUSE_POINTER) << "no id: the mouse";
  EXPECT_EQ(in[10].Event.Id, 4);
  // Naming a finger id makes the pointer a touch.
  EXPECT_EQ(in[10].Event.Pointer, Platform::Input::PointerKind::Touch);
  EXPECT_EQ(in[10].Event.X, 30.5f);
  EXPECT_EQ(in[14].Event.Y, -2.5f);
  EXPECT_EQ(in[15].Event.Id, 2);
  EXPECT_EQ(in[16].Event.PadButton, ControllerButton::A);
  EXPECT_EQ(in[18].Event.PadAxis, ControllerAxis::LeftY);
  EXPECT_EQ(in[18].Event.Value, -0.25f);
  EXPECT_EQ(in[18].Event.Id, 0) << "no id: the first controller";
  // Points are held against a picture size separately from parsing. The furthest one here is the
  // tap at (100, 200), which fits into 200x300.
  EXPECT_TRUE(script.CheckPoints(200, 300, error)) << error;
  // A width of 100 covers x from 0 up to but not including 100, so the tap at x = 100 falls
  // outside, and the message gives its script name and line.
  EXPECT_FALSE(script.CheckPoints(100, 300, error));
  EXPECT_EQ(error, "hand.input:12: the point lies outside the 100x300 picture");
}

TEST(InputScript, ABadLineIsNamedAndNothingIsKept) {
  // Each text is paired with its whole message. The first two cases open with a valid line, so
  // they show that lines are counted from 1 and that a good start does not save the script.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"0 key down D\n1 key down Nope", "s:2: no key 'Nope'"},
      {"2 key down D\n1 key up D", "s:2: the time goes back from 2000 to 1000 ms"},
      {"x key down D", "s:1: 'x' is no battle time in seconds (at most three decimals)"},
      {"1.2345 key down D", "s:1: '1.2345' is no battle time in seconds (at most three decimals)"},
      {"-1 key down D", "s:1: '-1' is no battle time in seconds (at most three decimals)"},
      {"3601 key down D", "s:1: a time past 3600 seconds"},
      {"1", "s:1: a time with no input"},
      {"1 jump", "s:1: no input 'jump' (key, button, stick, pointer, tap, wheel or pad)"},
      {"1 key press D", "s:1: a key goes down, up or tap, not 'press'"},
      {"1 key down", "s:1: it reads 'TIME key down|up|tap KEY'"},
      {"1 button down shield", "s:1: no control 'shield' (attack, ability1 to ability6, ultimate, summon, jump)"},
      {"1 stick move nan 0", "s:1: 'nan 0' is no pair of finite numbers"},
      {"1 stick move inf 0", "s:1: 'inf 0' is no pair of finite numbers"},
      {"1 stick aim 1e9 0", "s:1: the stick vector (1e9, 0) is longer than 1"},
      {"1 stick look 1 0", "s:1: a stick is move or aim, not 'look'"},
      {"1 pointer down -1 5", "s:1: a point has no negative coordinates"},
      {"1 pointer down 1 5 10", "s:1: a finger is 0 to 9, not '10'"},
      {"1 wheel 1000", "s:1: '1000' is no number of wheel steps (-100 to 100)"},
      {"1 pad down Z", "s:1: no controller button 'Z'"},
      {"1 pad axis LeftX 2", "s:1: '2' is no axis value from -1 to 1"},
      {"1 pad axis Sideways 0", "s:1: no controller axis 'Sideways'"},
      {"1 pad add 8", "s:1: a controller is 0 to 7, not '8'"},
      {"1 pad shake", "s:1: a controller is added, removed, pressed or moved, not 'shake'"},
  };
  for (const auto& c : cases) {
    InputScript script;
    std::string error;
    // This first parse leaves one input in the script, so the emptiness checked below shows that a
    // failed parse also drops what an earlier one had stored.
    ASSERT_TRUE(script.Parse("0 key down J", "s", error)) << "a fresh script";
    EXPECT_FALSE(script.Parse(c.text, "s", error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(script.Empty()) << c.text;
  }
  InputScript script;
  std::string error;
  // The text is 12 + 600 = 612 bytes. The excess is only trailing blanks, so they count towards
  // the limit.
  EXPECT_FALSE(script.Parse(std::string("1 key down D") + std::string(600, ' '), "s", error));
  EXPECT_EQ(error, "s:1: a line longer than 512 bytes");
  // The explicit length of 26 keeps the zero byte and the two characters after it in the string;
  // without it the string would end at the zero and the script would be valid.
  EXPECT_FALSE(script.Parse(std::string("1 key down D\n2 key up D\0 x", 26), "s", error));
  EXPECT_EQ(error, "s:2: a line holds a zero byte");
}

TEST(InputScript, AFileThatDoesNotReadSaysSo) {
  Testing::TempFolder folder;
  InputScript script;
  std::string error;
  const std::string missing = (folder.Root() / "missing.input").string();
  EXPECT_FALSE(script.Load(missing, error));
  EXPECT_EQ(error, "the input script '" + missing + "' cannot be read");
  const std::string good = (folder.Root() / "good.input").string();
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the load below.
  std::ofstream(good) << "0.1 key tap J\n";
  EXPECT_TRUE(script.Load(good, error)) << error;
  // The single tap line counts as two inputs, down and up.
  EXPECT_EQ(script.Inputs().size(), 2u);
  EXPECT_EQ(script.Name(), good);
}

}  // namespace
