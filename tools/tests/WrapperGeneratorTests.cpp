// The replication wrapper generator on small declaration tables: whole
// texts against hand-written ones, the member and stream order, chains,
// and every refusal with its text.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "tools/uniongen/DeclarationFile.h"
#include "tools/wrappergen/WrapperTable.h"
#include "tools/tests/TextInOrder.h"

using namespace Tools::CodeGen;
using Tools::WrapperGen::WrapperTable;

// Compiled types for the typed root pairs.
namespace WrapperGenTypes {
struct ICounter {
  virtual ~ICounter() = default;
};
// A template, so that the pair test covers a key whose name includes its argument, as in
// Key<Item>.
template <class T>
struct Key {};
struct Item {};
}  // namespace WrapperGenTypes

namespace {

// Expected texts are written with "\n"; the generator breaks lines with
// "\r\n".
std::string Crlf(const std::string& text) {
  // Each "\n" gains a "\r" before it, so "a\nb" becomes "a\r\nb". The input must not hold "\r\n"
  // already: it would come out as "\r\r\n" and no longer match.
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Drops every "\r", wherever it stands, so that pieces of expected text can be written with plain
// "\n". A test of the line breaks themselves must compare the raw text with Crlf instead.
std::string Lf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

using ToolsTest::ExpectInOrder;

// Keeps the parsed table next to the texts because several tests go back to its declarations and
// roots after the run. The order of the members matters: Generate fills them by position.
struct Generated {
  WrapperTable Table;
  std::vector<std::string> Errors;
  std::vector<WrapperText> Texts;
};

// Takes a table from text to wrappers in one go: parse, give the declarations to a factory, build
// from the roots. Log lines of the factory end up in Errors. Exceptions from parsing or building
// pass through, which the refusal tests rely on.
Generated Generate(const std::string& text) {
  Generated run{WrapperTable::Parse(text, "test.wrappers"), {}, {}};
  SynchronizerFactory factory(run.Table.Declarations, [&](const std::string& line) { run.Errors.push_back(line); });
  run.Texts = factory.Build(run.Table.Namespace, run.Table.Roots);
  return run;
}

// The result refers into run, so run has to be a named object that outlives its use. A missing
// class is a failure that does not stop the test: the caller goes on with an empty text, and its
// own checks on that text fail as well.
const WrapperText& Text(const Generated& run, const std::string& className) {
  for (const WrapperText& t : run.Texts) {
    if (t.ClassName == className) return t;
  }
  static const WrapperText none;
  ADD_FAILURE() << "no text for " << className;
  return none;
}

TEST(WrapperGenerator, WritesAReadOnlyCapableRootWrapper) {
  // Clear is declared before Add but comes after it in the output: the property first, then the
  // methods by name. A stream is named after the method and the first letters of its parameters,
  // so Add(amount, loud) gives mAdd_al_Stream. Clear is marked NoUsage, so it has no stream and
  // its body just throws.
  const Generated run = Generate(R"(namespace Game
root Game::ICounter Shared::LogicSynchronizer::VoidKey
[Wrapper(CanBeReadOnly=true)] interface Game::ICounter
  [NoUsage] method void Clear()
  [Sync] method void Add(int32_t amount, bool loud)
  property int32_t Count get
)");
  ASSERT_EQ(run.Texts.size(), 1u);
  EXPECT_TRUE(run.Texts[0].IsRoot);
  EXPECT_EQ(run.Texts[0].Interface, "Game::ICounter");
  // The whole text is compared, so spacing counts too, and the raw string's first line break
  // stands for the empty line the generator starts with. In Add, the read-only test covers both
  // the recording and the core call, and the session is closed before the core runs. The readOnly
  // parameter of the constructor comes from CanBeReadOnly=true; the wrapper in the next test,
  // without that setting, has none.
  EXPECT_EQ(run.Texts[0].Text, Crlf(R"(
namespace Game {
using namespace Shared::LogicSynchronizer;

    class WrapperICounter : public Shared::LogicSynchronizer::Wrapper<Shared::LogicSynchronizer::VoidKey>, public Game::ICounter, public Shared::LogicSynchronizer::ILogicStream {
    private:
        Game::ICounter* const mCore;

        Shared::LogicSynchronizer::StreamId mAdd_al_Stream;

    public:
        WrapperICounter(Shared::LogicSynchronizer::ISyncContextViewForWrapper<Shared::LogicSynchronizer::VoidKey>* context, Game::ICounter* core, std::function<bool()> readOnly = {})
            : Shared::LogicSynchronizer::Wrapper<Shared::LogicSynchronizer::VoidKey>(context, std::move(readOnly)), mCore(core) {
            mAdd_al_Stream = this->Context->NewDataStream(this);
        }

        bool Receive(Shared::LogicSynchronizer::StreamId streamId, Shared::LogicSynchronizer::BufferDataReader& reader) override {
            if (streamId == mAdd_al_Stream) {
                const int32_t amount = reader.ReadInt32();
                const bool loud = reader.ReadBoolean();
                mCore->Add(amount, loud);
                return true;
            }
            Shared::Log::e("Wrong streamId!");
            return false;
        }

        int32_t Count() const override {
            return mCore->Count();
        }

        void Add(int32_t amount, bool loud) override {
            if (!this->IsReadOnly()) {
                {
                    Shared::LogicSynchronizer::Session session = this->Context->Send(mAdd_al_Stream);
                    session.Writer().AddInt32(amount);
                    session.Writer().AddBoolean(loud);
                    session.Dispose();
                }
                mCore->Add(amount, loud);
            }
        }

        void Clear() override {
            Shared::LogicSynchronizer::ThrowNotSupportedByWrapper();
        }
    };
}  // namespace Game
)"));
}

// One parameter of each encoding; reads into locals in declaration order,
// then the core call; models by pointer are handed over, by reference
// passed and released after the call.
TEST(WrapperGenerator, RecordsAndReadsEveryKindOfArgument) {
  // The sixteen parameters give the stream its sixteen letters, issbcdnpwamnccnc. The letters need
  // not be distinct: item, slot and s give i, s and s. Game::Mode is an enumeration over uint8_t
  // and travels as one byte; Game::Point is a struct, Game::Note and Game::Cause are models, and
  // these declarations decide which helper reads and writes them.
  const Generated run = Generate(R"(root Game::IBag Key
type Game::Mode enum uint8_t
type Game::Point struct
type Game::Note model sealed
type Game::Cause model interface
[Wrapper] interface Game::IBag
  releasable
  [Sync] method void Put(Shared::ID<Game::IItem> item, Shared::IDSByte<Game::ISlot> slot, int8_t s, uint64_t big, char16_t c, double d, const std::optional<std::string>& name, std::string plain, Shared::DeltaTime wait, Game::Point at, Game::Mode mode, Game::Note* note, const Game::Note& copy, const std::shared_ptr<const Game::Cause>& cause, const std::optional<std::vector<Game::Note>>& notes, std::optional<std::vector<int32_t>> counts)
)");
  ASSERT_EQ(run.Texts.size(), 1u);
  const std::string text = Lf(run.Texts[0].Text);
  EXPECT_FALSE(run.Texts[0].IsRoot && !run.Texts[0].BaseClass.empty());
  // The pieces must follow one another in the text. Order also tells repeated pieces apart:
  // WriteArray with value4 is listed twice, once for notes and once for counts. The replay must
  // read in the order in which the recording writes, here the declaration order, or later
  // arguments would be taken from the wrong bytes. A plain string is written like an optional one,
  // so its replay turns an absent value into an empty string.
  ExpectInOrder(text, {
      // No namespace: none is opened.
      "using namespace Shared::LogicSynchronizer;\n\n    class WrapperIBag : public Shared::LogicSynchronizer::Wrapper<Key>, "
      "public Game::IBag, public virtual Shared::IReleasable, public Shared::LogicSynchronizer::ILogicStream {",
      "mPut_issbcdnpwamnccnc_Stream;",
      "WrapperIBag(Shared::LogicSynchronizer::ISyncContextViewForWrapper<Key>* context, Game::IBag* core)",
      ": Shared::LogicSynchronizer::Wrapper<Key>(context, {}), mCore(core) {",
      // Replay.
      "const int32_t id0_item = reader.ReadInt32();",
      "const Shared::ID<Game::IItem> item = Shared::ID<Game::IItem>::DeserializeFrom(id0_item);",
      "const int8_t id0_slot = reader.ReadSByte();",
      "const Shared::IDSByte<Game::ISlot> slot = Shared::IDSByte<Game::ISlot>::DeserializeFrom(id0_slot);",
      "const int8_t s = reader.ReadSByte();",
      "const uint64_t big = reader.ReadUInt64();",
      "const char16_t c = reader.ReadChar();",
      "const double d = reader.ReadDouble();",
      "const std::optional<std::string> name = Shared::LogicSynchronizer::SerializerHelpers::ReadString(reader);",
      "const std::string plain = Shared::LogicSynchronizer::SerializerHelpers::ReadString(reader).value_or(std::string());",
      "const Shared::DeltaTime wait = Shared::LogicSynchronizer::SerializerHelpers::ReadDeltaTime(reader);",
      "const Game::Point at = Shared::LogicSynchronizer::SerializerHelpers::Read<Game::Point>(reader);",
      "const uint8_t raw0_mode = reader.ReadByte();",
      "const Game::Mode mode = static_cast<Game::Mode>(raw0_mode);",
      "Serializer::ModelRef<Game::Note> note = Shared::LogicSynchronizer::SerializerHelpers::ReadModel<Game::Note>(reader);",
      "Serializer::ModelRef<Game::Note> copy = Shared::LogicSynchronizer::SerializerHelpers::ReadModel<Game::Note>(reader);",
      "const std::shared_ptr<Game::Cause> cause = Shared::LogicSynchronizer::SerializerHelpers::ReadShared<Game::Cause>(reader);",
      "const std::optional<std::vector<Game::Note>> notes = Shared::LogicSynchronizer::SerializerHelpers::ReadArray<Game::Note>(reader);",
      "const std::optional<std::vector<int32_t>> counts = Shared::LogicSynchronizer::SerializerHelpers::ReadArray<int32_t>(reader);",
      "mCore->Put(item, slot, s, big, c, d, name, plain, wait, at, mode, "
      "Shared::LogicSynchronizer::SerializerHelpers::HandOver(note), *copy, cause, notes, counts);",
      "return true;",
      // Recording, with the declared parameter types.
      "void Put(Shared::ID<Game::IItem> item, Shared::IDSByte<Game::ISlot> slot, int8_t s, uint64_t big, char16_t c, "
      "double d, const std::optional<std::string>& name, std::string plain, Shared::DeltaTime wait, Game::Point at, "
      "Game::Mode mode, Game::Note* note, const Game::Note& copy, const std::shared_ptr<const Game::Cause>& cause, "
      "const std::optional<std::vector<Game::Note>>& notes, std::optional<std::vector<int32_t>> counts) override {",
      "Shared::LogicSynchronizer::Session session = this->Context->Send(mPut_issbcdnpwamnccnc_Stream);",
      "session.Writer().AddInt32(item.SerializeTo());",
      "session.Writer().AddSByte(slot.SerializeTo());",
      "session.Writer().AddSByte(s);",
      "session.Writer().AddUInt64(big);",
      "session.Writer().AddChar(c);",
      "session.Writer().AddDouble(d);",
      "Shared::LogicSynchronizer::SerializerHelpers::WriteString(session.Writer(), name);",
      "Shared::LogicSynchronizer::SerializerHelpers::WriteString(session.Writer(), plain);",
      "Shared::LogicSynchronizer::SerializerHelpers::WriteDeltaTime(session.Writer(), wait);",
      "Game::Point value4 = at;",
      "Shared::LogicSynchronizer::SerializerHelpers::Write(session.Writer(), value4);",
      "session.Writer().AddByte(static_cast<uint8_t>(mode));",
      "Shared::LogicSynchronizer::SerializerHelpers::WriteModel(session.Writer(), note);",
      "Shared::LogicSynchronizer::SerializerHelpers::WriteModel(session.Writer(), &copy);",
      "Shared::LogicSynchronizer::SerializerHelpers::WriteModel(session.Writer(), cause);",
      "Shared::LogicSynchronizer::SerializerHelpers::WriteArray(session.Writer(), value4);",
      "Shared::LogicSynchronizer::SerializerHelpers::WriteArray(session.Writer(), value4);",
      "session.Dispose();",
      "mCore->Put(item, slot, s, big, c, d, name, plain, wait, at, mode, note, copy, cause, notes, counts);",
      // The holder releases the wrapper alone.
      "void Release() override {\n            delete this;\n        }",
      "    };\n",
  });
  // Recorded enumerations and models are checked against their
  // declarations when the header compiles; a root wrapper must not be
  // abstract.
  SynchronizerFactory factory(run.Table.Declarations);
  // The checks are text as well, built from the types the interface uses. Game::Note is used by
  // note, copy and notes but is checked once, and Game::Point, a plain struct, gets no check.
  const std::string checks = Lf(factory.BuildChecks(run.Table.Declarations.Interfaces[0], nullptr, "", true));
  EXPECT_EQ(checks,
            "\nstatic_assert(std::is_same_v<std::underlying_type_t<Game::Mode>, uint8_t>, \"Game::Mode is declared over uint8_t\");"
            "\nstatic_assert(std::is_base_of_v<Serializer::IDataStruct, Game::Note>, \"Game::Note is declared a model\");"
            "\nstatic_assert(std::is_base_of_v<Serializer::IDataStruct, Game::Cause>, \"Game::Cause is declared a model\");"
            "\nstatic_assert(!std::is_abstract_v<WrapperIBag>, \"WrapperIBag: the declaration table misses members of its interface\");\n");
}

// A chain and a shared base: the base class is written once, in the form
// with the key as type parameter, by the first root whose stack reaches
// it; the later class calls its base constructor with the core and hands
// unknown streams to the base's Receive; members of an unmarked base come
// before the interface's own. A property handing out a marked interface
// gives that interface a wrapper bound to the key of the root reaching it.
TEST(WrapperGenerator, ChainsShareTheirBaseWrapper) {
  // The table has two roots over one marked base. IPlain is unmarked, so it gets no wrapper and
  // its member goes into WrapperIUnitImpl; IPart has no root line, but the property Part of IOther
  // leads to it.
  const Generated run = Generate(R"(namespace Game
root Game::IUnitImpl Shared::LogicSynchronizer::IDEntityKey
root Game::IOther Shared::LogicSynchronizer::ByteKey
[Wrapper] interface Game::IUnit
  [Sync] method void Kill()
  [Sync] method void Hit(int32_t damage)
interface Game::IPlain
  [Sync] method void MarkForDestroy()
[Wrapper] interface Game::IUnitImpl
  base Game::IUnit
  base Game::IPlain
  [Sync] method void Heal(int32_t amount)
[Wrapper] interface Game::IOther
  base Game::IUnit
  property Game::IPart* Part get
[Wrapper] interface Game::IPart
  [Sync] method void Touch()
)");
  std::vector<std::string> classes;
  // Packs the class name, its form and its base into one string, so that a single comparison
  // checks all three along with the order. A class that is no root shows as WrapperIUnit<TKey>,
  // one bound to a key by its name alone.
  for (const WrapperText& t : run.Texts) classes.push_back(t.ClassName + (t.IsRoot ? "" : "<TKey>") + ":" + t.BaseClass);
  // Four classes, not five: IUnit's wrapper is written for IUnitImpl and used again for IOther.
  // WrapperIPart has no <TKey>, since it counts as a root even though the table has no root line
  // for it.
  EXPECT_EQ(classes, (std::vector<std::string>{"WrapperIUnit<TKey>:", "WrapperIUnitImpl:WrapperIUnit",
                                               "WrapperIOther:WrapperIUnit", "WrapperIPart:"}));
  // Kill is declared first, but streams follow the method names, so Hit is created before it.
  ExpectInOrder(Lf(Text(run, "WrapperIUnit").Text),
                {"    template <class TKey>\n    class WrapperIUnit : public Shared::LogicSynchronizer::Wrapper<TKey>, "
                 "public virtual Game::IUnit, public Shared::LogicSynchronizer::ILogicStream {",
                 "mHit_d_Stream;", "mKill_Stream;",
                 "WrapperIUnit(Shared::LogicSynchronizer::ISyncContextViewForWrapper<TKey>* context, Game::IUnit* core)",
                 ": Shared::LogicSynchronizer::Wrapper<TKey>(context, {}), mCore(core) {",
                 "mHit_d_Stream = this->Context->NewDataStream(this);",
                 "mKill_Stream = this->Context->NewDataStream(this);", "Shared::Log::e(\"Wrong streamId!\");"});
  const std::string impl = Lf(Text(run, "WrapperIUnitImpl").Text);
  // MarkForDestroy comes before Heal although H sorts before M: the members of the unmarked base
  // form a group of their own ahead of the interface's.
  ExpectInOrder(impl, {"    class WrapperIUnitImpl : public Game::WrapperIUnit<Shared::LogicSynchronizer::IDEntityKey>, "
                       "public Game::IUnitImpl {",
                       ": Game::WrapperIUnit<Shared::LogicSynchronizer::IDEntityKey>(context, core), mCore(core) {",
                       "mMarkForDestroy_Stream = this->Context->NewDataStream(this);",
                       "mHeal_a_Stream = this->Context->NewDataStream(this);",
                       "if (streamId == mMarkForDestroy_Stream) {", "if (streamId == mHeal_a_Stream) {",
                       "return Game::WrapperIUnit<Shared::LogicSynchronizer::IDEntityKey>::Receive(streamId, reader);",
                       "void MarkForDestroy() override", "void Heal(int32_t amount) override"});
  // The error for an unknown stream belongs to the class at the bottom of the chain. Here Receive
  // passes the stream on to the base, which may know it, so an error would come too early.
  EXPECT_EQ(impl.find("Wrong streamId!"), std::string::npos);
  EXPECT_EQ(impl.find("void Hit("), std::string::npos) << "the base's members are the base's";
  // A class of a chain without streams of its own has no Receive.
  const std::string other = Lf(Text(run, "WrapperIOther").Text);
  EXPECT_EQ(other.find("Receive"), std::string::npos);
  // Part has no [Wrap] marking, so it hands out the core's own IPart.
  ExpectInOrder(other, {"Game::IPart* Part() const override {", "return mCore->Part();"});
  ExpectInOrder(Lf(Text(run, "WrapperIPart").Text),
                {"class WrapperIPart : public Shared::LogicSynchronizer::Wrapper<Shared::LogicSynchronizer::ByteKey>"});
}

// Overloads, a replicated property, the read-only guard per member, and
// the same text for no marking and an explicit NoSync.
TEST(WrapperGenerator, MemberOrderStreamsAndGuards) {
  const std::string table = R"(root IPoint Key
type Ai struct
[Wrapper(CanBeReadOnly=true)] interface IPoint
  [Sync] method void SetStrategy(int32_t id, uint8_t strategyType, int32_t strategyTemplateId, Ai aiConfig, int32_t owner)
  [Sync] method void SetStrategy(int32_t id, uint8_t strategyType, int32_t strategyTemplateId)
  [Sync(AllowReadonly=false)] method void Suppress(int32_t id)
  [Sync] property float Weight get set
  event Events.Changed Changed
  MARK method bool Local(int32_t x) const
)";
  auto with = [&](const std::string& mark) {
    std::string t = table;
    // The four letters of MARK are replaced in a copy, so the table can be used again. An empty
    // mark leaves an extra space before method, which the reader takes as indentation.
    t.replace(t.find("MARK"), 4, mark);
    return Generate(t);
  };
  const Generated run = with("");
  EXPECT_EQ(run.Texts[0].Text, with("[NoSync]").Texts[0].Text);
  const std::string text = Lf(run.Texts[0].Text);
  // The overload with five parameters is declared first and written second. The two streams stay
  // distinct through their letters: id, strategyType and strategyTemplateId give iss, and aiConfig
  // and owner add ao. The weight setter keeps its session and core call inside the read-only test;
  // Suppress has no such test because of AllowReadonly=false.
  ExpectInOrder(text, {
      // Event, property, methods by name, the shorter overload first.
      "mWeight_Stream;", "mSetStrategy_iss_Stream;", "mSetStrategy_issao_Stream;", "mSuppress_i_Stream;",
      "mWeight_Stream = this->Context->NewDataStream(this);",
      "mSetStrategy_iss_Stream = this->Context->NewDataStream(this);",
      "mSetStrategy_issao_Stream = this->Context->NewDataStream(this);",
      "mSuppress_i_Stream = this->Context->NewDataStream(this);",
      "if (streamId == mWeight_Stream) {\n                const float value = reader.ReadSingle();\n"
      "                mCore->SetWeight(value);\n                return true;",
      "Events::Changed::Subscription SubscribeChanged(Events::Changed::Handler handler) override {\n"
      "            return mCore->SubscribeChanged(std::move(handler));",
      "bool UnsubscribeChanged(Events::Changed::Subscription subscription) override {",
      // A replicated property: the getter records nothing.
      "float Weight() const override {\n            return mCore->Weight();\n        }",
      "void SetWeight(float value) override {\n            if (!this->IsReadOnly()) {\n                {\n"
      "                    Shared::LogicSynchronizer::Session session = this->Context->Send(mWeight_Stream);\n"
      "                    session.Writer().AddSingle(value);",
      "mCore->SetWeight(value);\n            }\n        }",
      "bool Local(int32_t x) const override {\n            return mCore->Local(x);\n        }",
      "void SetStrategy(int32_t id, uint8_t strategyType, int32_t strategyTemplateId) override {\n"
      "            if (!this->IsReadOnly()) {",
      "void SetStrategy(int32_t id, uint8_t strategyType, int32_t strategyTemplateId, Ai aiConfig, int32_t owner) override {",
      // AllowReadonly off: records and runs even while read-only.
      "void Suppress(int32_t id) override {\n            {\n"
      "                Shared::LogicSynchronizer::Session session = this->Context->Send(mSuppress_i_Stream);",
  });
}

// The interface's Log adds lines to replays only; a member's Log to both
// sides.
TEST(WrapperGenerator, LogLines) {
  const auto run = [](const char* interfaceLog, const char* memberLog) {
    return Lf(Generate(std::string("root IA K\n[Wrapper(Log=") + interfaceLog + ")] interface IA\n  [Sync(Log=" +
                       memberLog + ")] method void Go(int32_t a, bool b)\n  [Sync(Log=" + memberLog +
                       ")] property int32_t Level get set\n  [Sync(Log=" + memberLog + ")] method void Stop()\n")
                  .Texts[0]
                  .Text);
  };
  const std::string received = "Shared::Log::i(\"Received {0}.Go( {1} {2})\", this->Context->Name(), a, b);";
  const std::string sent = "Shared::Log::i(\"Sent {0}.Go( {1} {2})\", this->Context->Name(), a, b);";
  const std::string none = run("false", "false");
  EXPECT_EQ(none.find("Shared::Log::i"), std::string::npos);
  const std::string byInterface = run("true", "false");
  // For Go the line comes after both reads and before the core call, since it prints the values.
  // The setter's line prints no value and comes before the read.
  ExpectInOrder(byInterface, {"Shared::Log::i(\"Received {0}.Level {set;}\", this->Context->Name());\n"
                              "                const int32_t value = reader.ReadInt32();",
                              "const bool b = reader.ReadBoolean();\n                " + received + "\n                mCore->Go(a, b);",
                              "Shared::Log::i(\"Received {0}.Stop()\", this->Context->Name());"});
  EXPECT_EQ(byInterface.find("Sent "), std::string::npos);
  // The member's setting gives lines on both sides even with the interface's off. The Sent line of
  // Go stands after the last argument is written and before the session is disposed.
  ExpectInOrder(run("false", "true"),
                {received, "Shared::Log::i(\"Sent {0}.Level {set;}\", this->Context->Name());",
                 "session.Writer().AddBoolean(b);\n                " + sent + "\n                session.Dispose();"});
}

// Refused input: the message, and whether the run goes on.
TEST(WrapperGenerator, Refusals) {
  struct Case {
    const char* Name;
    std::string Table;
    std::string Error;  // empty: the run ends without an error
  };
  const std::string head = "root IA K\n";
  // Two unrelated marked bases are refused, while the chain test above passes with one marked and
  // one unmarked base. Arrays depend on how the element is declared: the bag's array of Game::Note
  // is accepted with Note declared sealed, whereas an array of a model interface and one of a
  // model not declared sealed are refused, each with its own text.
  const Case cases[] = {
      {"two unrelated marked bases",
       "root IC K\n[Wrapper] interface IA\n[Wrapper] interface IB\n[Wrapper] interface IC\n  base IA\n  base IB\n",
       "Invalid type hierarchy: IC"},
      {"a root without the marking", "root IA K\ninterface IA\n", "The root type IA has no [Wrapper] attribute"},
      {"two members that tie", head + "[Wrapper] interface IA\n  method void Go(int32_t a)\n  method void Go(int32_t b)\n", ""},
      {"an identifier under a plain BaseSync",
       head + "[Wrapper] interface IA\n  [BaseSync] method void Go(Shared::ID<IItem> item)\n", "Can't read type: Shared::ID<IItem>"},
      {"a type no rule fits", head + "[Wrapper] interface IA\n  [Sync] method void Go(Blob blob)\n", "Can't read type: Blob"},
      {"a pointer-sized integer", head + "[Wrapper] interface IA\n  [Sync] method void Go(size_t n)\n", "Can't read type: size_t"},
      {"an array of interface models",
       head + "type C model interface\n[Wrapper] interface IA\n  [Sync] method void Go(std::optional<std::vector<C>> all)\n",
       "Can't synchronize interface std::optional<std::vector<C>>"},
      {"an array of classes that can be derived from",
       head + "type N model\n[Wrapper] interface IA\n  [Sync] method void Go(std::optional<std::vector<N>> all)\n",
       "Can't synchronize not sealed class std::optional<std::vector<N>>"},
      {"a wrapped property with a setter",
       head + "[Wrapper] interface IA\n  [Wrap] property IB* Part get set\n[Wrapper] interface IB\n", "IB* IA.Part is not a getter"},
      {"a wrapped property of an unmarked type",
       head + "[Wrapper] interface IA\n  [Wrap] property IB* Part get\ninterface IB\n", "type 'IB' has no [Wrapper] attribute"},
      {"a wrapped method", head + "[Wrapper] interface IA\n  [Wrap] method void Go()\n", ""},
  };
  for (const Case& c : cases) {
    // Stands for a run that threw nothing. A row with an empty Error is therefore matched by an
    // exception whose text is empty, not by a run that completes.
    std::string message = "(none)";
    try {
      Generate(c.Table);
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.Error) << c.Name;
  }
  // A class among the roots is skipped, with a log line; the others are
  // written.
  const Generated run = Generate("type Thing class\nroot Thing K\nroot IA K\n[Wrapper] interface IA\n");
  EXPECT_EQ(run.Errors, std::vector<std::string>{"Skip root type Thing"});
  ASSERT_EQ(run.Texts.size(), 1u);
  EXPECT_EQ(run.Texts[0].ClassName, "WrapperIA");
}

// The recording side's refusals (the replay side is written first, so a
// run reports those).
TEST(WrapperGenerator, RecordingRefusals) {
  // The table is parsed but not built: a build would throw at the replay side of the first
  // parameter, and the recording side would not be reached.
  const WrapperTable table = WrapperTable::Parse(
      "type C model interface\ntype N model\n[Wrapper] interface IA\n  [Sync] method void Go(std::optional<std::vector<C>> a, "
      "std::optional<std::vector<N>> b, Blob c)\n",
      "t.wrappers");
  const auto& params = table.Declarations.Interfaces[0].Members[0].Method.Parameters;
  const Shared::LogicSynchronizer::SyncAttribute sync;
  const std::string expected[] = {"Can't synchronize array of std::optional<std::vector<C>>",
                                  "Can't synchronize array of not sealed classes std::optional<std::vector<N>>",
                                  "Can't write type: Blob"};
  // The index pairs a parameter with its expected text, so expected needs one entry per parameter,
  // in declaration order: a, b and c.
  for (size_t i = 0; i < params.size(); ++i) {
    std::string message;
    try {
      // Push is called with one parameter at a time, because in a whole method the first refusal
      // would hide the other two. When nothing is thrown, message stays empty and differs from all
      // three expected texts.
      sync.Push(params[i].Type, params[i].Name, 3);
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_EQ(message, expected[i]);
  }
  // With UseSelf the wrapper hands itself out.
  const Generated self = Generate("root IA K\n[Wrapper] interface IA\n  base IB\n  [Wrap(UseSelf=true)] property IB* Me get\n"
                                  "[Wrapper] interface IB\n");
  // IA has IB as its base, so this converts to the IB* that the property returns. A property
  // without [Wrap], like Part in the chain test, returns what the core returns.
  ExpectInOrder(Lf(Text(self, "WrapperIA").Text), {"IB* Me() const override {\n            return this;"});
}

TEST(WrapperTableReader, MalformedLines) {
  struct Case {
    std::string Text;
    std::string Error;
  };
  const Case cases[] = {
      {"  method void Go()\n", "t.wrappers:1: an indented item needs an interface above it"},
      {"interface IA\n  [Sync(AllowReadonly=maybe)] method void Go()\n",
       "t.wrappers:2: a setting is true or false: 'AllowReadonly=maybe'"},
      {"interface IA\n  [Sync(UseSelf=true)] method void Go()\n", "t.wrappers:2: [Sync] has no setting UseSelf"},
      {"interface IA\n  [Fast] method void Go()\n", "t.wrappers:2: unknown member marking [Fast]"},
      {"[Sync] interface IA\n", "t.wrappers:1: an interface takes only [Wrapper], not [Sync]"},
      {"type A enum\n", "t.wrappers:1: expected 'type <Type> enum <integer type>'"},
      {"interface IA\ninterface IA\n", "t.wrappers:2: interface IA declared twice"},
      {"frobnicate\n", "t.wrappers:1: unknown item 'frobnicate'"},
      {"interface IA\n  releasable all\n", "t.wrappers:2: expected 'releasable [core]'"},
      // Comments, blank lines and CR-LF breaks count as lines.
      {"# c\r\ninterface IA\r\n\r\n  [Fast] method void Go()\r\n", "t.wrappers:4: unknown member marking [Fast]"},
      {"[Wrapper(CanBeReadOnly=true] interface IA\n", "t.wrappers:1: bad marking settings in 'Wrapper(CanBeReadOnly=true'"},
  };
  for (const Case& c : cases) {
    std::string message;
    try {
      // Just the reader runs here, so the generator's refusals cannot appear. The file name passed
      // in is the one that opens the messages. The catch takes a DeclarationError alone; another
      // type of exception would fail the test.
      WrapperTable::Parse(c.Text, "t.wrappers");
    } catch (const Shared::Union::DeclarationError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.Error) << c.Text;
  }
}

// The typed pair names the same types as the table's line, and the
// generator writes the same wrapper from it.
TEST(WrapperGenerator, TypedRootPairsNameTheCompiledTypes) {
  using Pair = Tools::WrapperGen::TypeKeyPairT<WrapperGenTypes::ICounter, WrapperGenTypes::Key<WrapperGenTypes::Item>>;
  // The pair takes its two types from the template arguments, so it is complete without any
  // constructor argument. FullName then gives them in the spelling of the table, namespace
  // included, which fits the equality with the parsed root below.
  const Pair typed;
  EXPECT_EQ(SynchronizerFactory::FullName(typed.WrapperType), "WrapperGenTypes::ICounter");
  EXPECT_EQ(SynchronizerFactory::FullName(typed.KeyType), "WrapperGenTypes::Key<WrapperGenTypes::Item>");
  const std::string table = R"(root WrapperGenTypes::ICounter WrapperGenTypes::Key<WrapperGenTypes::Item>
[Wrapper] interface WrapperGenTypes::ICounter
  [Sync] method void Add(int32_t amount)
)";
  const Generated run = Generate(table);
  ASSERT_EQ(run.Table.Roots.size(), 1u);
  EXPECT_TRUE(run.Table.Roots[0] == typed);
  // The hash takes in the wrapper type alone, while equality takes in the key as well. Two pairs
  // with one interface and different keys thus share a hash, which hashed containers allow:
  // equality tells them apart.
  EXPECT_EQ(std::hash<TypeKeyPair>()(typed), std::hash<std::string>()("WrapperGenTypes::ICounter"));
  // Another key: not equal, the same hash.
  TypeKeyPair other = typed;
  other.KeyType = Tools::WrapperGen::DescribeCompiledType(typeid(WrapperGenTypes::Item));
  EXPECT_FALSE(other == typed);
  EXPECT_EQ(std::hash<TypeKeyPair>()(other), std::hash<TypeKeyPair>()(typed));
  SynchronizerFactory factory(run.Table.Declarations, [](const std::string&) {});
  const std::vector<WrapperText> fromTyped = factory.Build("", {typed});
  ASSERT_EQ(fromTyped.size(), 1u);
  EXPECT_EQ(fromTyped[0].Text, run.Texts[0].Text);
}

// A wrapper that stands for its core in the world gives the core up with
// itself; a plain releasable wrapper ends alone.
TEST(WrapperGenerator, ReleasableWrappersEndAloneOrWithTheirCore) {
  // The two interfaces differ in the word core alone, and neither has members, so the difference
  // in Release comes from that word.
  const Generated run = Generate(R"(root IA K
root IB K
[Wrapper] interface IA
  releasable core
[Wrapper] interface IB
  releasable
)");
  // The core goes first because mCore is a member of the wrapper and cannot be read after delete
  // this.
  ExpectInOrder(Lf(Text(run, "WrapperIA").Text),
                {"void Release() override {\n            mCore->Release();\n            delete this;\n        }"});
  ExpectInOrder(Lf(Text(run, "WrapperIB").Text), {"void Release() override {\n            delete this;\n        }"});
}

TEST(WrapperGenerator, WritesTheExtensionOfARootClass) {
  const Generated run = Generate(R"(namespace Game
root Game::ICounter Game::Key
[Wrapper] interface Game::ICounter
  [Sync] method void Add(int32_t amount)
)");
  SynchronizerFactory factory(run.Table.Declarations, [](const std::string&) {});
  ASSERT_EQ(run.Texts.size(), 1u);
  EXPECT_EQ(SynchronizerFactory::FullName(run.Texts[0].KeyType), "Game::Key");
  // The written CanModify tries to see the object as a wrapper. When the cast gives null, for an
  // object that is no WrapperICounter or for a null pointer, the answer is true; otherwise the
  // causer decides by the wrapper's key. The key type is taken from the built text, so the
  // extension fits the key the wrapper was bound to.
  EXPECT_EQ(factory.BuildExtension(run.Table.Declarations.Interfaces[0], "Game", run.Texts[0].KeyType), Crlf(R"(
namespace Game {
    class WrapperICounterExtension {
    public:
        template <class TObject>
        static bool CanModify(const TObject* obj, const Shared::LogicSynchronizer::ICauserChecker<Game::Key>& causer) {
            const auto* wrapper = dynamic_cast<const WrapperICounter*>(obj);
            return wrapper == nullptr || causer.CanModify(wrapper->Key());
        }
    };
}  // namespace Game
)"));
}

}  // namespace
