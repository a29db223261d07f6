// Protocol classes: how declarations are named, sorted and numbered, which
// model types a protocol uses, the text its hash digests, printed model
// names, model hashes and the checked-in hash lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/MD5Helper.h"
#include "net/protocol/BattleYalProtocol.h"
#include "net/protocol/HashLists.h"
#include "net/protocol/ModelHashes.h"
#include "net/protocol/Protocol.h"
#include "serializer/naming/ModelNames.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/TestProtocols.h"

namespace {

using namespace ProtocolTesting;
using namespace NewProtocol;
using Serializer::ModelNames;
using Serializer::TypeHandle;

// Returns the names in the order Declarations() gives them and doesn't sort, so comparing the
// result with a literal list checks the order as well as the set.
std::vector<std::string> NamesOf(Protocol& protocol) {
  std::vector<std::string> names;
  for (IDeclaration* d : protocol.Declarations()) names.push_back(d->Name());
  return names;
}

// Keeps the order and the repeats of its input. The is_sorted check on the relay's factory models
// relies on that.
std::vector<std::string> TypeNames(const std::vector<TypeHandle>& types) {
  std::vector<std::string> names;
  for (const TypeHandle& t : types) names.push_back(ModelNames::NameOf(t.Index()));
  return names;
}

// Stays without a printed name in whichever order the tests run: the one attempt to register it,
// near the end of GenericInstancesShareTheirDefinitionsName, uses a name ArgAlpha already holds
// and is expected to fail.
class UnnamedModel final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
};
// The constructor registers the test models' names first, so that the missing name GetInfo
// complains about is UnnamedModel's and not that of another test model.
class UnnamedModelProtocol final : public Protocol {
 public:
  UnnamedModelProtocol() { RegisterTestProtocolNames(); }
  NewProtocol::C2SMessageDecl<UnnamedModel> Send;
  void EnumerateMembers(NewProtocol::MemberVisitor& v) override { PROTOCOL_MEMBER(v, Send); }
};

// Ordinal order compares character codes: '.' is 46, 'B' 66 and 'b' 98, so "A.b" comes before "AB"
// and "AB" before "Ab". A case-insensitive or culture-aware sort would give other positions, and
// two ends sorting differently would number the same declaration differently.
TEST(ProtocolDeclarations, NamesSortOrdinallyAndIdsAreTheirPositions) {
  EmptyTestProtocol empty;
  // "Disconnect" is there although the protocol has no other declaration; it turns up again in the
  // chat and relay lists below.
  EXPECT_EQ(NamesOf(empty), std::vector<std::string>{"Disconnect"});

  ChatTestProtocol chat;
  EXPECT_EQ(NamesOf(chat), (std::vector<std::string>{"A.Joined", "A.b", "AB", "Ab", "Disconnect", "Download", "Echo",
                                                      "Fetch", "Say", "Told", "Upload", "Wrapped"}));
  // Inherited members and the protocol's own.
  ChatTestProtocolV2 v2;
  // Chat's 12 names plus "Whisper" make 13. "Whisper" sorts before "Wrapped" because 'h' is less
  // than 'r', which moves "Wrapped" from position 11 to 12: adding one declaration renumbers those
  // sorted after it.
  const std::vector<std::string> v2Names = NamesOf(v2);
  EXPECT_EQ(v2Names.size(), 13u);
  EXPECT_EQ(v2Names[11], "Whisper");
  EXPECT_EQ(v2Names[12], "Wrapped");
  // Two objects of one class agree.
  ChatTestProtocol again;
  EXPECT_EQ(NamesOf(again), NamesOf(chat));
}

// The whole table is spelled out, so a renamed, added or removed declaration fails here. A name
// that begins another comes first ("Ping" before "PingBroadcast"), and
// "PrepareToBattlePlayerProgress" precedes "PrepareToBattleProgress" because 'l' is less than 'r'.
TEST(ProtocolDeclarations, RelayProtocolIdsAreExactlyItsTable) {
  BattleRelayServer::Protocol::BattleYalProtocol relay;
  EXPECT_EQ(NamesOf(relay),
            (std::vector<std::string>{"BattleCompleted", "Disconnect", "FailBattle", "FinishBattle", "Message",
                                      "MessageIncoming", "Ping", "PingBroadcast", "PingBroadcastIncoming",
                                      "PlayerDisconnected", "PongBroadcast", "PongBroadcastIncoming", "PrepareToBattle",
                                      "PrepareToBattlePlayerProgress", "PrepareToBattleProgress", "ReadyToStart",
                                      "StartBattle", "SyncMessage", "SyncMessageIncoming"}));
}

TEST(ProtocolDeclarations, ModelSetsAndTheHashText) {
  ChatTestProtocol chat;
  const auto info = Protocol::BuildInfo(chat, VoidHashDB::Instance());
  // Wrapped registers TestText and TestBlob; TestText is also a message.
  EXPECT_EQ(TypeNames(info->FactoryModels),
            (std::vector<std::string>{"Testing.Protocol.TestBlob", "Testing.Protocol.TestText"}));
  // The two lists may overlap. TestBlob and TestText are registered by Wrapped and also travel as
  // declared types, so they stand in both; TestEnvelope is sent but not registered, so it stands
  // here alone. The hash text joins the factory list and then this one, without removing the
  // repeats.
  EXPECT_EQ(TypeNames(info->NonFactoryModels),
            (std::vector<std::string>{"NewProtocol.DisconnectMessage", "Testing.Protocol.TestBlob",
                                      "Testing.Protocol.TestEnvelope", "Testing.Protocol.TestText"}));
  // The void table answers every type with the empty hash: entries end in ':'.
  EXPECT_EQ(info->HashText,
            "Testing.Protocol.TestBlob:Testing.Protocol.TestText:NewProtocol.DisconnectMessage:"
            "Testing.Protocol.TestBlob:Testing.Protocol.TestEnvelope:Testing.Protocol.TestText:");
  EXPECT_EQ(info->Hash, Shared::MD5Helper::GetMd5Hash(std::string_view(info->HashText)));

  // A table without entries: every type is logged and the text is empty.
  Testing::LogCapture log;
  ModelsHashDB nothing;
  const auto bare = Protocol::BuildInfo(chat, nothing);
  // An unknown type adds neither its name nor a ':' to the text, unlike with the void table, where
  // "name:" remains. A hash is still produced, so a missing table shows in the log and not as an
  // error.
  EXPECT_EQ(bare->HashText, "");
  EXPECT_EQ(bare->Hash, "d41d8cd98f00b204e9800998ecf8427e");
  const auto texts = log.Texts();
  // TestText is looked up once for each of the two model lists, hence two log lines for one type.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Unknown hash for type 'Testing.Protocol.TestText'"), 2);

  // An entry is name ':' hash with nothing in between entries.
  ModelsHashDB one;
  one.Add("NewProtocol.DisconnectMessage", "ab");
  EmptyTestProtocol empty;
  EXPECT_EQ(Protocol::BuildInfo(empty, one)->HashText, "NewProtocol.DisconnectMessage:ab");
}

TEST(ProtocolDeclarations, InfoIsKeptPerClassAndTable) {
  // Two tables that differ in one hash: each protocol object computes over
  // its own, also when the class's info was computed before.
  auto tableA = HashTableOf<ChatTestProtocol>();
  ModelsHashDB tableB;
  // Copies table A and changes the hash of TestText alone, so any difference between the two
  // protocol hashes comes from that entry.
  for (const auto& [name, hash] : tableA->Entries()) tableB.Add(name, name == "Testing.Protocol.TestText" ? "0" : hash);
  const std::string hashA = Protocol::GetProtocolHash<ChatTestProtocol>(*tableA);
  const std::string hashB = Protocol::GetProtocolHash<ChatTestProtocol>(tableB);
  EXPECT_NE(hashA, hashB);
  // Asking for table A again after B shows that the result for B did not replace the one for A.
  EXPECT_EQ(Protocol::GetProtocolHash<ChatTestProtocol>(*tableA), hashA);
  // A table that goes away takes its infos with it.
  std::string hashC;
  {
    ModelsHashDB tableC;
    tableC.Add("NewProtocol.DisconnectMessage", "c");
    hashC = Protocol::GetProtocolHash<EmptyTestProtocol>(tableC);
  }
  // tableC is destroyed before tableD is made, and the new table may land at the same address. A
  // result still kept under that address would give tableC's hash here.
  ModelsHashDB tableD;
  tableD.Add("NewProtocol.DisconnectMessage", "d");
  EXPECT_NE(Protocol::GetProtocolHash<EmptyTestProtocol>(tableD), hashC);
  // A table changed after use is looked at again.
  ModelsHashDB growing;
  // The table is empty at this first use. After the Add the hash text becomes
  // "NewProtocol.DisconnectMessage:e", so a result kept from before the change would make the two
  // hashes equal.
  const std::string before = Protocol::GetProtocolHash<EmptyTestProtocol>(growing);
  growing.Add("NewProtocol.DisconnectMessage", "e");
  EXPECT_NE(Protocol::GetProtocolHash<EmptyTestProtocol>(growing), before);
}

TEST(ProtocolDeclarations, AModelWithoutAPrintedNameFailsClearly) {
  UnnamedModelProtocol protocol;
  try {
    protocol.GetInfo(VoidHashDB::Instance());
    // Reached when GetInfo doesn't throw; FAIL() records the failure and returns from the test.
    FAIL() << "no error";
  } catch (const Shared::InvalidOperationException& e) {
    EXPECT_NE(std::string(e.what()).find("has no printed name"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("UnnamedModel"), std::string::npos);
  }
}

// Each argument gives a separate C++ type, while the tests register both instances under one
// printed name. That makes it possible to tell the name apart from the sort key.
template <class T>
class GenericBox final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(Value); }
  std::unique_ptr<T> Value;
};
class ArgAlpha final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
};
class ArgBeta final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
};

TEST(PrintedModelNames, GenericInstancesShareTheirDefinitionsName) {
  ASSERT_TRUE(ModelNames::Register<ArgAlpha>("Testing.Generic.Alpha"));
  ASSERT_TRUE(ModelNames::Register<ArgBeta>("Testing.Generic.Beta"));
  // Beta's instance is registered before Alpha's, so the order checked below has to come from the
  // sort keys and not from the order of registration. The key is the shared name followed by the
  // argument's name in brackets, and "Alpha" sorts before "Beta".
  ASSERT_TRUE(ModelNames::RegisterGeneric(typeid(GenericBox<ArgBeta>), "Testing.Generic.Box`1[T]", {typeid(ArgBeta)}));
  ASSERT_TRUE(ModelNames::RegisterGeneric(typeid(GenericBox<ArgAlpha>), "Testing.Generic.Box`1[T]", {typeid(ArgAlpha)}));
  EXPECT_EQ(ModelNames::NameOf<GenericBox<ArgAlpha>>(), "Testing.Generic.Box`1[T]");
  EXPECT_EQ(ModelNames::SortKeyOf(typeid(GenericBox<ArgAlpha>)), "Testing.Generic.Box`1[T][Testing.Generic.Alpha]");
  EXPECT_TRUE(ModelNames::OrdinalLess(ModelNames::SortKeyOf(typeid(GenericBox<ArgAlpha>)),
                                      ModelNames::SortKeyOf(typeid(GenericBox<ArgBeta>))));
  // One table entry serves both instances.
  ModelsHashDB table;
  EXPECT_TRUE(NewProtocol::HashDbBuilder::Append(table, TypeHandle::Of<GenericBox<ArgAlpha>>()));
  NewProtocol::HashDbBuilder::Append(table, TypeHandle::Of<GenericBox<ArgBeta>>());
  EXPECT_EQ(table.Count(), 1);
  std::string hash;
  // The lookup is by type: GenericBox<ArgBeta> finds the entry that GenericBox<ArgAlpha> added,
  // through the name they share.
  EXPECT_TRUE(table.TryGetHash(typeid(GenericBox<ArgBeta>), hash));
  // A name is one type's; a type has one name.
  Testing::LogCapture log;
  // Three cases follow: a second name for a named type is refused, a taken name for another type
  // is refused, and repeating an existing pair succeeds. The last one lets registration code run
  // more than once in a process.
  EXPECT_FALSE(ModelNames::Register<ArgAlpha>("Testing.Generic.Other"));
  EXPECT_FALSE(ModelNames::Register<UnnamedModel>("Testing.Generic.Alpha"));
  EXPECT_TRUE(ModelNames::Register<ArgAlpha>("Testing.Generic.Alpha"));
  EXPECT_TRUE(ModelNames::OrdinalLess("A.b", "AB"));
  EXPECT_TRUE(ModelNames::OrdinalLess("AB", "Ab"));
  EXPECT_TRUE(ModelNames::OrdinalLess("Ping", "PingBroadcast"));
}

TEST(ModelHashes, TablesKeepTheFirstEntryAndTheVoidTableAnswersEverything) {
  ModelsHashDB table;
  EXPECT_TRUE(table.Add("X", "1"));
  EXPECT_FALSE(table.Add("X", "2"));
  std::string hash;
  EXPECT_TRUE(table.TryGetHash(std::string_view("X"), hash));
  EXPECT_EQ(hash, "1");
  EXPECT_EQ(table.Count(), 1);
  // Preset to a value the void table doesn't give, so the empty string below proves that
  // TryGetHash wrote its result.
  hash = "x";
  EXPECT_TRUE(VoidHashDB::Instance().TryGetHash(typeid(int), hash));
  EXPECT_EQ(hash, "");
}

TEST(ModelHashes, TheListingIsTheReadingPassOfTheModel) {
  RegisterTestProtocolNames();
  // A value-model role byte, then the value.
  EXPECT_EQ(NewProtocol::ModelHashRecorder::Listing(TypeHandle::Of<BattleRelayServer::Protocol::PlayerProgress>()),
            "byte\nint\n");
  // Presence flags set, counts 1, a reference field by its declared name.
  EXPECT_EQ(NewProtocol::ModelHashRecorder::Listing(TypeHandle::Of<Shared::Protocol::ResourcesList>()),
            "models\nmodel Shared.Protocol.ResourcesList+UnitResource\nmodels\n"
            "model Shared.Protocol.ResourcesList+AbilityResource\n");
  // The field is listed by its declared type, IDataStruct. The concrete models that can travel in
  // it enter the protocol hash through the factory list instead, as TestBlob and TestText do
  // above.
  EXPECT_EQ(NewProtocol::ModelHashRecorder::Listing(TypeHandle::Of<TestEnvelope>()), "model Serializer.IDataStruct\n");
  const std::string text = NewProtocol::ModelHashRecorder::Listing(TypeHandle::Of<TestText>());
  EXPECT_EQ(text, "string\nint\n");
  EXPECT_EQ(NewProtocol::ModelHashRecorder::Hash(TypeHandle::Of<TestText>()),
            Shared::MD5Helper::GetMd5Hash(std::string_view(text)));
  // A change of the wire form is a change of the hash.
  EXPECT_NE(NewProtocol::ModelHashRecorder::Hash(TypeHandle::Of<TestText>()),
            NewProtocol::ModelHashRecorder::Hash(TypeHandle::Of<TestBlob>()));
}

TEST(ModelHashes, RelayProtocolListMatchesTheModelsAsTheyAre) {
  // Has to run before HashLists::All() is read below.
  NewProtocol::RegisterNetHashLists();
  bool found = false;
  for (const NewProtocol::HashListDescriptor& list : NewProtocol::HashLists::All()) {
    // Without this flag the loop would pass on an empty collection of lists.
    found = found || list.Protocol == "BattleYalProtocol";
    const std::vector<std::string> drift = NewProtocol::HashLists::Drift(list);
    std::string all;
    for (const std::string& line : drift) all += line + "\n";
    EXPECT_TRUE(drift.empty()) << list.Protocol << " drifted (run model_hashes --write " << list.Protocol << "):\n"
                               << all;
  }
  EXPECT_TRUE(found);
  using BattleRelayServer::Protocol::BattleYalProtocol;
  using BattleRelayServer::Protocol::BattleYalProtocolVersion;
  EXPECT_EQ(Protocol::GetProtocolHash<BattleYalProtocol>(BattleYalProtocolVersion::TypeHashes()),
            BattleYalProtocolVersion::PROTOCOL_HASH);
  // These numbers pin the size of the relay's list. A model added to or taken from the protocol
  // has to be followed here as well as in the checked-in table.
  EXPECT_EQ(BattleYalProtocolVersion::TypeHashes().Count(), 27);
  EXPECT_EQ(BattleYalProtocolVersion::FactoryTypes().size(), 23u);
  const auto info = Protocol::GetProtocolInfo<BattleYalProtocol>(BattleYalProtocolVersion::TypeHashes());
  EXPECT_EQ(info->FactoryModels.size(), 27u);
  EXPECT_EQ(info->NonFactoryModels.size(), 13u);
  const std::vector<std::string> factory = TypeNames(info->FactoryModels);
  EXPECT_TRUE(std::is_sorted(factory.begin(), factory.end(), ModelNames::OrdinalLess));
}

TEST(ModelHashes, DriftNamesEveryModelThatChanged) {
  // A list as it would be checked in before two models changed.
  ModelsHashDB stale;
  const auto current = HashTableOf<ChatTestProtocol>();
  // Builds three differences from the current table: TestEnvelope is left out, TestText gets a
  // false hash, and the Gone entry added below belongs to no model. With the false protocol hash
  // that makes the four drift lines expected at the end.
  for (const auto& [name, hash] : current->Entries()) {
    if (name == "Testing.Protocol.TestEnvelope") continue;
    stale.Add(name, name == "Testing.Protocol.TestText" ? "00000000000000000000000000000000" : hash);
  }
  stale.Add("Testing.Protocol.Gone", "1");
  // Describe wants a version class, and the relay's stands in for chat. Its table and protocol
  // hash are replaced by the next two assignments.
  NewProtocol::HashListDescriptor list = NewProtocol::HashLists::Describe<ChatTestProtocol, BattleRelayServer::Protocol::BattleYalProtocolVersion>("ChatTestProtocol");
  // Captures stale by reference, so the descriptor must not be used once stale is gone.
  list.CheckedIn = [&stale]() -> const ModelsHashDB& { return stale; };
  list.CheckedInProtocolHash = "ffffffffffffffffffffffffffffffff";
  const std::vector<std::string> drift = NewProtocol::HashLists::Drift(list);
  // rfind with position 0 matches at the very start of a line. The current hashes that follow "now
  // " therefore need not be written out.
  auto has = [&](const std::string& start) {
    return std::any_of(drift.begin(), drift.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(has("Testing.Protocol.TestText: listed 00000000000000000000000000000000, now "));
  EXPECT_TRUE(has("Testing.Protocol.TestEnvelope: not in the list"));
  EXPECT_TRUE(has("Testing.Protocol.Gone: listed, but"));
  EXPECT_TRUE(has("protocol hash: listed ffffffffffffffffffffffffffffffff, now "));
  EXPECT_EQ(drift.size(), 4u);
  // The rendered list reads back as the same table.
  const auto entries = NewProtocol::HashLists::Compute(list);
  // The check on entries.back() below counts on TestText being the last entry Compute returns.
  const std::string text = NewProtocol::HashLists::Render(list, entries, "abc");
  EXPECT_NE(text.find("MODEL_HASHES_PROTOCOL(\"abc\")\n"), std::string::npos);
  EXPECT_NE(text.find("MODEL_HASH(\"Testing.Protocol.TestText\", \"" + entries.back().second + "\")"),
            std::string::npos);
}

}  // namespace
