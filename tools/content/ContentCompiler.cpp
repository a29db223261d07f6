/*
 * Compiles a folder of XML and JSON sources into the data files the battle, the meta databases and
 * the view load, held in memory as path and bytes until Write puts them on disk. One Compiler
 * object runs the steps in a fixed order, because early steps fill name tables in the shared
 * Context (abilities, units, AI templates) that later ones resolve names through. A typical step
 * loads a source, reads it into records, checks ids and references, serializes the container and
 * adds the result. The first fault ends the whole compile by an exception, while warnings are
 * collected beside the files. Write finishes with a checksum list of what it wrote.
 */
#include "tools/content/ContentCompiler.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>

#include "battle/common/abilitydata/AlgorithmDataConstructor.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "core/bytes/ByteArray.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageFolder.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/ProgramCheck.h"
#include "formula/core/Expression.h"
#include "formula/serialization/Serialization.h"
#include "log/Log.h"
#include "log/LogMessage.h"
#include "platform/json/Json.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "serializer/tools/BlobWriter.h"
#include "meta/database/MetaRecordRegistration.h"
#include "tools/content/MetaBindings.h"
#include "tools/content/RecordBindings.h"
#include "tools/content/SourceChecks.h"
#include "tools/content/ArtSources.h"
#include "tools/content/AudioSources.h"
#include "tools/content/ViewTemplates.h"
#include "tools/packager/Packager.h"
#include "tools/terms/TermTables.h"
#include "platform/image/Png.h"
#include "client/ui/battle/ViewComponents.h"
#include "client/ui/framework/UIAtlas.h"

namespace Tools::Content {

namespace fs = std::filesystem;
using namespace Shared::Battle::Common;
using Shared::Storage::CStorageSerializer;
using Shared::Storage::StorageFolder;

// A linear search, null when the path is absent. The pointer leads into Files and stops being
// valid once that vector grows or the content is moved or destroyed.
const std::vector<uint8_t>* CompiledContent::Find(const std::string& path) const {
  for (const auto& [name, bytes] : Files) {
    if (name == path) return &bytes;
  }
  return nullptr;
}

namespace {

// The error lines logged while it lives (the formula compiler reports a
// formula it cannot compile by logging).
class ErrorLines final : public Shared::Log::ILogConsumer {
 public:
  // The log holds the address of this object until the destructor takes it out again, which is why
  // copies are forbidden: a copy would be unregistered without ever having been registered.
  ErrorLines() { Shared::Log::AddConsumer(this, false); }
  ~ErrorLines() override { Shared::Log::RemoveConsumer(this); }
  ErrorLines(const ErrorLines&) = delete;
  ErrorLines& operator=(const ErrorLines&) = delete;
  void Message(const Shared::Log::MessageData& message) override {
    const std::string_view severity = message.Severity();
    // Warnings and lower severities pass by; a single line kept here is enough for the callers to
    // refuse the source.
    if (severity != "ERROR" && severity != "FATAL" && severity != "WTF") return;
    std::string text;
    message.WriteMessageTo(text);
    // Takes off one pair of quotes around the whole message, so the fault does not quote it twice.
    // The size test keeps a message of a single quote mark from being cut to a negative length.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    Lines.push_back(text);
  }
  // Counting does nothing, as the object lives on the stack and its scope alone decides when it
  // ends.
  void AddRef() override {}
  void Release() override {}
  std::vector<std::string> Lines;
};

// A formula the compiler stored, as the battle will meet it: the sign of
// its result with a unit's statistics positive.
struct StoredFormula {
  std::unique_ptr<CompiledFunctionData> Data;
  // Empty when the check could tell no sign. WarnOfHealedEnemies treats that like 0 and stays
  // silent.
  std::optional<int> SampleSign;
};

// Compiles `text` with the compiler `make` sets up and refuses, as a fault of
// `node`, what does not compile, what does not compile to a complete
// program, and what the program check of the runtime's own tokens finds
// (a constant part that is no finite number, a division by a constant 0, a
// random bound outside 32 bits).
std::unique_ptr<Quill::Core::IExpression> BuildChecked(
    const SourceNode& node, const std::string& text, Context& c,
    const std::function<std::unique_ptr<Quill::Compiler::ICompiler>()>& make,
    const Quill::Compiler::ProgramCheckOptions& options, std::optional<int>* sign) {
  // Must exist before the first build and outlive the second: the compiler and the check report by
  // logging, and a line logged without this collector would go unnoticed here.
  ErrorLines errors;
  std::unique_ptr<Quill::Core::IExpression> built;
  try {
    // `make` is called afresh for each build, so the two programs made from one text share no
    // compiler.
    built = make()->Build(text);
  } catch (const std::exception& error) {
    c.Fail(node, "formula '" + text + "': " + error.what());
  }
  // Null both when nothing was built and when the expression keeps no tokens. The test below tells
  // the two apart by looking at `built` itself.
  const auto* tokens = dynamic_cast<const Quill::Core::ITokensContainer*>(built.get());
  if (!errors.Lines.empty() || built == nullptr || (tokens != nullptr && tokens->Tokens().empty())) {
    c.Fail(node, "formula '" + text + "': " + (errors.Lines.empty() ? std::string("does not compile") : errors.Lines.front()));
  }
  // The check evaluates the tokens it folds: on a program of its own.
  std::unique_ptr<Quill::Core::IExpression> probe = make()->Build(text);
  const Quill::Compiler::ProgramCheckResult checked = Quill::Compiler::ProgramCheck::Check(*probe, options);
  if (!checked.Fault.empty()) c.Fail(node, "formula '" + text + "': " + checked.Fault);
  // Asked a second time because building the probe and checking it may have logged lines after the
  // first test.
  if (!errors.Lines.empty()) c.Fail(node, "formula '" + text + "': " + errors.Lines.front());
  if (sign != nullptr) *sign = checked.SampleSign;
  // The expression returned is the one built first. The check worked on the probe, so what gets
  // serialized is untouched by its folding.
  return built;
}

// The stored form of one formula over the unit vocabulary, with "caster"
// and "target" as its outside names.
StoredFormula CompileFormula(const SourceNode& node, Context& c) {
  // The names registered here are the whole vocabulary of a stored formula; a word outside it does
  // not compile and is refused as a fault of this node.
  const std::string& text = ValueText(node, c);
  const auto make = [] {
    auto compiler = Quill::Compiler::Compiler::Construct();
    compiler->RegisterType(Shared::Battle::Trusted::UnitType::Instance);
    for (const char* name : {"caster", "target"}) compiler->RegisterConstant(name);
    // The battle's functions: "random(max)" draws from the world's seeded
    // generator in [0, max).
    compiler->RegisterFunction(Shared::Battle::Trusted::RandomEvaluator::Name, {Quill::Core::Types::Real});
    return compiler;
  };
  Quill::Compiler::ProgramCheckOptions options;
  // The check is told of the random function by name, in step with its registration on the
  // compiler above. A function added there for the battle needs a look here too.
  options.BoundFunctions = {Shared::Battle::Trusted::RandomEvaluator::Name};
  StoredFormula stored;
  std::unique_ptr<Quill::Core::IExpression> built = BuildChecked(node, text, c, make, options, &stored.SampleSign);
  // Keeps the source text beside the serialized tokens; the expression itself ends with this
  // function.
  stored.Data = std::make_unique<CompiledFunctionData>(
      text, Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
  return stored;
}

// The bytes a blob of the data files' container holds (the container
// written through the descriptions' model factory).
template <class T>
std::vector<uint8_t> WriteDataBlob(std::unique_ptr<T> container) {
  // The container is handed over and destroyed with the blob on return, so callers finish whatever
  // still changes or reads it beforehand. HeroDescriptions, for one, fills in the skins first.
  CommonResoucesFactory factory;
  Serializer::BlobData<T> blob;
  blob.Container = std::move(container);
  blob.DataDesc = std::vector<Serializer::DataTypeDesc>{};
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  return writer.ToArray();
}

// A folder of the storage tree from a source sub-tree.
std::shared_ptr<StorageFolder> ToStorage(const SourceNode& node, Context& c) {
  // Goes through XML text so that the storage's own reader builds the folder, under the same rules
  // as for a file it loads.
  const std::string xml = SourceTree::ToXml(node);
  Shared::Storage::XmlDocument doc;
  auto folder = std::make_shared<StorageFolder>();
  try {
    Shared::Storage::Xml::Parse(doc, xml.data(), xml.size());
    if (!CStorageSerializer::loadFromXmlDocument(&doc, *folder)) c.Fail(node, "the storage reader refuses it");
  } catch (const ContentError&) {
    // The Fail inside the try throws this type. Passing it on unchanged keeps its place and reason
    // from being wrapped in a second fault by the handler below.
    throw;
  } catch (const std::exception& error) {
    c.Fail(node, error.what());
  }
  return folder;
}

// Serves one compile: its maps, writers and output start empty and are filled step by step, and
// Run moves the output away at the end.
class Compiler {
 public:
  explicit Compiler(std::string sourceDir) : mDir(std::move(sourceDir)) {
    // Ability formulas are compiled against this type, so it has to be registered before
    // Algorithms runs.
    Shared::Battle::Trusted::UnitType::EnsureRegistered();
  }

  // The order carries the dependencies. Resources needs the ability ids and formula signs of
  // Algorithms, Missions needs the unit and template ids of HeroDescriptions and AiTemplates, and
  // Players needs the unit ids. Moving a step ahead of its source would make valid names fail as
  // unknown.
  CompiledContent Run() {
    // First: the records of the data files below name them.
    mArt = ArtSources::Compile(mDir, mContext);
    // Without an art folder the list is empty rather than absent, so the view templates are
    // compiled either way.
    const std::vector<ArtSources::RigNames> rigs = mArt ? ArtSources::Names(*mArt) : std::vector<ArtSources::RigNames>{};
    mViewTemplates = ViewTemplates::Compile(mDir, mContext, &rigs);
    // Built once here because both the dispatch visuals and the unit skins look templates up by
    // path.
    mTemplatesByPath = ViewRecords::ByPath(mViewTemplates);
    Algorithms();
    Resources();
    HeroDescriptions();
    AiTemplates();
    Missions();
    Players();
    MetaDatabases();
    ViewTemplateFile();
    ViewArtFile();
    AudioFile();
    Languages();
    SpriteAtlas();
    // Leaves mOut emptied, so a second Run on the same object is not meant.
    return std::move(mOut);
  }

 private:
  // Also points the context at the source: from here on faults name this file, and the source's
  // name serves as record until the caller sets a finer one. Whoever loads a second source while
  // working on a first must put the file back before reporting on the first.
  SourceNode Load(const std::string& name, Context& c) {
    // Messages name the file compiled.
    c.file = (fs::path(mDir) / name).string();
    c.record = name;
    SourceNode root = SourceTree::Read((fs::path(mDir) / name).string(), c.file);
    // Findings of these checks that do not stop the compile join the output's warnings.
    SourceChecks::Check(root, name, c.file, mOut.Warnings);
    return root;
  }
  // The reference returned points into `root`, which has to outlive it. A plain value under the
  // wanted name is refused like an absent folder.
  static const SourceNode& Section(const SourceNode& root, const char* name, Context& c) {
    const SourceNode* section = root.Child(name);
    if (section == nullptr || !section->IsFolder()) c.Fail(root, std::string("no folder '") + name + "'");
    return *section;
  }
  // Tests the name as written in the source, so an absent name and an empty one are both refused.
  // Callers may use *node.name freely after this.
  static std::string NameOf(const SourceNode& node, Context& c) {
    if (!node.name || node.name->empty()) c.Fail(node, "a record needs a name");
    return *node.name;
  }
  // Appends without looking for the same path, so keeping paths distinct is up to the steps.
  void Add(std::string path, std::vector<uint8_t> bytes) { mOut.Files.emplace_back(std::move(path), std::move(bytes)); }

  // --- algorithms.bytes ----------------------------------------------------------------

  template <class R>
  AlgorithmID Put(int32_t typeId, R& record) {
    // A type without a row in the static table is stored with data type 0. The id pairs the type
    // with the position AddRecord returns, and is listed in AllAlgorithmsData here, so a record
    // added by another way would be absent from that list.
    const StaticDataType* row = StaticDataTypes::Instance().Find(typeId);
    const AlgorithmID id(typeId, mAlgorithmWriter.AddRecord(row != nullptr ? row->DataTypeId : 0, record));
    if (!mAlgorithms.AllAlgorithmsData) mAlgorithms.AllAlgorithmsData.emplace();
    mAlgorithms.AllAlgorithmsData->push_back(id);
    return id;
  }

  // Reading comes before storing, and a field that holds a record leads back to Algorithm through
  // the context. Inner records are thus stored before the one that names them, whose fields can
  // then hold their finished ids.
  template <class R>
  AlgorithmID Build(int32_t typeId, const SourceNode& node) {
    R record;
    ReadRecord(node, record, mContext);
    return Put(typeId, record);
  }

  using Builder = AlgorithmID (Compiler::*)(int32_t, const SourceNode&);
  // A row ties the name used in a source to the type id stored and to the method that reads such a
  // record. Supporting a further kind takes a row here.
  struct Kind {
    const char* name;
    int32_t typeId;
    Builder build;
  };

  // Several names share one record type and differ just in the id stored with it. The two ability
  // kinds go through BuildAbility, because their formulas must be compiled before their fields are
  // read.
  static const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds{
        {"BasicRangeAttack", 1, &Compiler::BuildAbility},
        {"PassiveAbility", 2, &Compiler::BuildAbility},
        {"CreateFDispatch", 5, &Compiler::Build<CreateFatAlgorithmSData>},
        {"CreateStatus", 6, &Compiler::Build<CreateFatAlgorithmSData>},
        {"CreateTDispatch", 7, &Compiler::Build<CreateFatAlgorithmSData>},
        {"CreateTrigger", 8, &Compiler::Build<CreateFatAlgorithmSData>},
        {"AbilityMacroaction", 12, &Compiler::Build<AbilityMacroactionSData>},
        {"SimpleActionSet", 14, &Compiler::Build<ActionSetSData>},
        {"TDispatchMacroaction", 16, &Compiler::Build<TDispatchMacroactionSData>},
        {"MoveToTargetTrajectoryDDataSource", 29, &Compiler::Build<MoveToTargetTrajectoryDDataSourceSData>},
        {"DDataCopy", 38, &Compiler::Build<DDataCopySData>},
        {"FatAlgorithmContext", 43, &Compiler::Build<FatAlgorithmContextSData>},
        {"Disarm", 51, &Compiler::Build<ImpactSData>},
        {"Root", 65, &Compiler::Build<ImpactSData>},
        {"Silence", 69, &Compiler::Build<ImpactSData>},
        {"Stun", 72, &Compiler::Build<ImpactSData>},
        {"ContinuousImpactHolder", 76, &Compiler::Build<ContinuousImplactHolderSData>},
        {"InstantaneousImpactHolder", 77, &Compiler::Build<InstantaneousImpactHolderSData>},
        {"ChangeHP", 87, &Compiler::Build<ChangeHPSData>},
        {"True", 118, &Compiler::Build<PredicateSData>},
        {"BaseStatus", 141, &Compiler::Build<BaseStatusSData>},
        {"InstantaneousFixedTargetTDispatch", 145, &Compiler::Build<InstantaneousFixedTargetTDispatchSData>},
        {"TargetChaseTDispatch", 148, &Compiler::Build<TargetChaseTDispatchSData>},
    };
    return kinds;
  }

  // An inline record (a folder with its "Kind") or a shared one by name.
  AlgorithmID Algorithm(const SourceNode& node) {
    // A value instead of a folder names a shared record. It is built at its first use and
    // afterwards answered from mSharedIds, so all references to it carry one id and the data holds
    // it once.
    if (!node.IsFolder()) {
      const std::string& name = ValueText(node, mContext);
      if (const auto done = mSharedIds.find(name); done != mSharedIds.end()) return done->second;
      const auto found = mShared.find(name);
      if (found == mShared.end()) mContext.Fail(node, "no shared record named '" + name + "'");
      // The names now being built form the path down to here. If A holds B and B holds A, the
      // second insert of A fails and the cycle is reported instead of recursing without end.
      if (!mBuilding.insert(name).second) mContext.Fail(node, "shared record '" + name + "' contains itself");
      const AlgorithmID id = Algorithm(*found->second);
      // Taken off the path once done, so that a record used in two places side by side is not
      // mistaken for a cycle. A fault on the way needs no clean-up, as it ends the compile.
      mBuilding.erase(name);
      mSharedIds[name] = id;
      return id;
    }
    const SourceNode* kind = node.Child("Kind");
    if (kind == nullptr) mContext.Fail(node, "'" + std::string(node.Name()) + "' has no Kind");
    const std::string& kindName = ValueText(*kind, mContext);
    // The formulas that change health, by the ability they serve.
    if (kindName == "ChangeHP") {
      // A formula given by name is noted under the current ability; one given by number is left
      // out, because the later check looks formulas up by name.
      if (const SourceNode* formula = node.Child("FormulaId"); formula != nullptr && formula->tag == "str") {
        mHealthFormulas[mContext.record].insert(formula->value.value_or(""));
      }
    }
    for (const Kind& k : Kinds()) {
      // Dispatches through the member pointer of the first row whose name matches, letter case
      // included.
      if (kindName == k.name) return (this->*k.build)(k.typeId, node);
    }
    mContext.Fail(*kind, "no record kind '" + kindName + "'");
  }

  // An ability: its formulas first, so that its fields may name them.
  AlgorithmID BuildAbility(int32_t typeId, const SourceNode& node) {
    // `names` maps a formula's name to its index in Functions, which is what the ability's fields
    // store in its place.
    BasicRangeAbilitySData record;
    std::map<std::string, int32_t> names;
    if (const SourceNode* functions = node.Child("Functions")) {
      if (!functions->IsFolder()) mContext.Fail(*functions, "'Functions' needs a folder of formulas");
      record.Functions.emplace();
      for (const SourceNode& formula : functions->children) {
        // The size before the push is the index of this formula: the first gets 0, the second 1.
        // The insert fails on a repeated name, which would otherwise make references to it
        // ambiguous.
        if (!names.emplace(NameOf(formula, mContext), int32_t(record.Functions->size())).second) {
          mContext.Fail(formula, "formula '" + *formula.name + "' twice");
        }
        StoredFormula stored = CompileFormula(formula, mContext);
        // Kept past this record for the warning given in Resources, along with the line and text
        // it quotes.
        mFormulas[mContext.record][*formula.name] =
            FormulaSign{stored.SampleSign, formula.line, formula.value.value_or("")};
        record.Functions->push_back(std::move(stored.Data));
      }
    }
    // Saved and put back because reading the fields may build further records, an ability among
    // them. Its formula names must hold for its own fields and not linger for those of the ability
    // around it.
    const auto* outer = mContext.Functions;
    mContext.Functions = &names;
    ReadRecord(node, record, mContext);
    mContext.Functions = outer;
    // Builders return nothing but an id, so the flags leave through this member. Set after the
    // fields are read, it ends up with the outermost ability's flags even if another was built
    // inside.
    mLastAbilityFlags = record.Flags;
    return Put(typeId, record);
  }

  // Shared records are first entered by name and then built on demand as the abilities refer to
  // them. Their order in the source therefore does not matter, and one that no ability reaches
  // does not get into the data.
  void Algorithms() {
    const SourceNode root = Load("Algorithms.xml", mContext);
    mAlgorithmsFile = mContext.file;
    // Record readers call this for a field that holds another record; it is how the generic
    // reading gets back to the kinds and shared names of this class.
    mContext.Algorithm = [this](const SourceNode& node) { return Algorithm(node); };
    if (const SourceNode* shared = root.Child("Shared")) {
      for (const SourceNode& record : shared->children) {
        // Stores a pointer into `root`, so the map may be used just while this method runs.
        if (!mShared.emplace(NameOf(record, mContext), &record).second) {
          mContext.Fail(record, "shared record '" + *record.name + "' twice");
        }
      }
    }
    std::set<int32_t> ids;
    for (const SourceNode& ability : Section(root, "Abilities", mContext).children) {
      const std::string name = NameOf(ability, mContext);
      mContext.record = name;
      if (!ability.IsFolder()) mContext.Fail(ability, "an ability is a folder");
      const SourceNode* id = ability.Child("Id");
      if (id == nullptr) mContext.Fail(ability, "an ability needs its Id");
      int32_t abilityId = 0;
      ReadValue(*id, abilityId, mContext);
      // Zero and negative ids are refused, so 1 is the lowest an ability can have.
      if (abilityId <= 0) mContext.Fail(*id, "an ability id is above 0");
      if (!ids.insert(abilityId).second) mContext.Fail(*id, "ability id " + std::to_string(abilityId) + " twice");
      if (!mContext.Abilities.emplace(name, abilityId).second) mContext.Fail(ability, "ability '" + name + "' twice");
      AlgorithmID context = AlgorithmID::Invalid;
      // A copy stripped of "Id" and "ContextId": these belong to the index entry made below, not
      // to the ability's record, so the record's reader must not meet them.
      SourceNode body = ability;
      body.children.clear();
      for (const SourceNode& child : ability.children) {
        if (child.Name() == "Id") continue;
        if (child.Name() == "ContextId") {
          // Built while the fields are sorted out, so the context's records stand in the data
          // before those of the ability. Without this field the index keeps the invalid id.
          context = Algorithm(child);
          continue;
        }
        body.children.push_back(child);
      }
      const SourceNode* kind = body.Child("Kind");
      // Algorithm would take any kind of the table. An entry of "Abilities" must be one of the two
      // that BuildAbility reads, as they alone supply the flags for the index.
      if (kind == nullptr || (*kind->value != "BasicRangeAttack" && *kind->value != "PassiveAbility")) {
        mContext.Fail(ability, "an ability's Kind is BasicRangeAttack or PassiveAbility");
      }
      // Cleared so that the index entry below cannot take over the flags of the ability before.
      mLastAbilityFlags = 0;
      const AlgorithmID root_ = Algorithm(body);
      if (!mAlgorithms.Abilities) mAlgorithms.Abilities.emplace();
      AbilityAlgorithmRecord index;
      index.Id = abilityId;
      index.Flags = mLastAbilityFlags;
      index.NameId = 0;
      index.Name = name;
      index.AlgId = root_;
      index.ContextId = context;
      mAlgorithms.Abilities->push_back(std::move(index));
    }
    // Dropped before `root` goes out of scope, since the callback reaches shared records through
    // pointers into it.
    mContext.Algorithm = nullptr;
    // Written last: the writer already holds the records' bytes, and this adds the lists of ids
    // and abilities that lead to them.
    Add(ContentPaths::ALGORITHMS, mAlgorithmWriter.Write<AlgorythmsDataDesc>(mAlgorithms));
  }

  // --- resources.bytes -----------------------------------------------------------------

  void Resources() {
    // Matches resources to abilities by name in both directions: the loop refuses resources of an
    // unknown ability, and the pass after it refuses an ability that got none.
    const SourceNode root = Load("Resources.xml", mContext);
    Serializer::BlobWriter writer;
    ResourcesDataDesc container;
    uint16_t nameId = 1;
    std::set<std::string> seen;
    for (const SourceNode& ability : Section(root, "Abilities", mContext).children) {
      const std::string name = NameOf(ability, mContext);
      mContext.record = name;
      const auto it = mContext.Abilities.find(name);
      if (it == mContext.Abilities.end()) mContext.Fail(ability, "no ability named '" + name + "' in Algorithms.xml");
      if (!seen.insert(name).second) mContext.Fail(ability, "ability '" + name + "' twice");
      AbilityResData record;
      ReadRecord(ability, record, mContext);
      // Waits until here because it joins two sources: the side aimed at stands in the resources,
      // the formulas and their signs come from Algorithms.
      WarnOfHealedEnemies(ability, name);
      const ResourceID id(1, writer.AddRecord(1, record));
      if (!container.AllResources) container.AllResources.emplace();
      container.AllResources->push_back(id);
      if (!container.Abilities) container.Abilities.emplace();
      AbilityResourceRecord index;
      index.Id = it->second;
      // Name ids count up from 1 in source order, so the first ability gets 1 and the second 2.
      // The same number goes into the names table below.
      index.NameId = nameId++;
      index.Name = name;
      if (!container.Names) container.Names.emplace();
      container.Names->push_back(ResourceNameRecord{index.NameId, name});
      index.ResId = id;
      container.Abilities->push_back(std::move(index));
    }
    // Runs after the loop, when `seen` is complete. The root is given as the place, as no line of
    // this source belongs to an ability it leaves out.
    for (const auto& [name, id] : mContext.Abilities) {
      if (!seen.count(name)) {
        mContext.record = name;
        mContext.Fail(root, "ability '" + name + "' has no resources");
      }
    }
    // Comes after the loop because it adds used resources to the ability entries, and before the
    // write that turns the container into bytes.
    Dispatches(writer, container);
    Add(ContentPaths::RESOURCES, writer.Write<ResourcesDataDesc>(container));
  }

  // The abilities' dispatch visuals (Dispatches.xml, optional): a dispatch
  // record each, its template named in the resource names table (ids from 1
  // in order of first use) and among the ability's used resources (which
  // the battle's asset caching loads), and the link of (ability, any skin,
  // link name) to the record's compact id.
  void Dispatches(Serializer::BlobWriter& writer, ResourcesDataDesc& container) {
    // Without the source there is nothing to add, and the resources are written as they stand.
    if (!fs::exists(fs::path(mDir) / "Dispatches.xml")) return;
    const SourceNode root = Load("Dispatches.xml", mContext);
    std::vector<ViewRecords::Dispatch> dispatches =
        ViewRecords::Dispatches(root, mContext.Abilities, mTemplatesByPath, mContext);
    std::map<std::string, uint16_t> templateIds;
    for (size_t i = 0; i < dispatches.size(); ++i) {
      ViewRecords::Dispatch& d = dispatches[i];
      mContext.record = d.link;
      // The number is worked out before the insert, so the first path gets 1 and the next new one
      // 2. A path met again keeps its number and `added` is false, which holds the names table to
      // one row per template.
      auto [at, added] = templateIds.emplace(d.templatePath, uint16_t(templateIds.size() + 1));
      if (added) {
        if (!container.ResourceNames) container.ResourceNames.emplace();
        container.ResourceNames->push_back(ResourceNameRecord{at->second, d.templatePath});
      }
      // Must be set before AddRecord below, which writes the record out; a later change would not
      // reach the bytes.
      d.record->TemplateId = at->second;
      const ResourceID id(DISPATCH_RESOURCE_TYPE, writer.AddRecord(DISPATCH_RESOURCE_TYPE, *d.record));
      // The compact form holds 2047 records of a type.
      if (id.ResDataId() >= 2048) mContext.Fail(root, "more dispatches than the resources file holds");
      if (!container.AllResources) container.AllResources.emplace();
      container.AllResources->push_back(id);
      if (!container.AbilitySkinLinkNameResId) container.AbilitySkinLinkNameResId.emplace();
      AbilitySkinLinkNameResIdRecord link;
      // The type sits above the low 11 bits and the record number in them: type 4 with record 3
      // gives 8192 + 3 = 8195. A record number of 2048 would spill into the type, hence the limit
      // above.
      link.Id = uint16_t((id.TypeId() << 11) | id.ResDataId());
      // The skin part of the key is left at its default, so the link is tied to no particular
      // skin.
      link.AbilityLinkSkinName.AbilityName = d.ability;
      link.AbilityLinkSkinName.LinkName = d.link;
      container.AbilitySkinLinkNameResId->push_back(std::move(link));
      if (!container.Abilities) continue;
      for (AbilityResourceRecord& ability : *container.Abilities) {
        if (ability.Name != d.ability) continue;
        if (!ability.UsedResourceIds) ability.UsedResourceIds.emplace();
        auto& used = *ability.UsedResourceIds;
        // Two dispatches of one ability may show the same template; it is listed once all the
        // same.
        if (std::find(used.begin(), used.end(), at->second) == used.end()) used.push_back(at->second);
      }
    }
  }

  // A health change of an ability aimed at enemies whose formula comes out
  // above 0 with the statistics positive heals the enemy it strikes: damage
  // is negative ("0 - caster.AttackDamage"). Legal, surely a slip.
  void WarnOfHealedEnemies(const SourceNode& ability, const std::string& name) {
    // Each step of the path may be absent, and then there is nothing to judge and no warning. The
    // same goes for an ability without formulas or without a health change.
    const SourceNode* selector = ability.Child("TargetSelector");
    const SourceNode* unit = selector != nullptr ? selector->Child("UnitData") : nullptr;
    const SourceNode* side = unit != nullptr ? unit->Child("Side") : nullptr;
    if (side == nullptr || side->value.value_or("") != "Enemy") return;
    const auto formulas = mFormulas.find(name);
    const auto used = mHealthFormulas.find(name);
    if (formulas == mFormulas.end() || used == mHealthFormulas.end()) return;
    for (const std::string& formula : used->second) {
      const auto found = formulas->second.find(formula);
      // Passes over names that are no formula of this ability, unknown signs, zero and negative
      // results. "caster.AttackDamage" comes out above 0 and is reported; "0 -
      // caster.AttackDamage" is not.
      if (found == formulas->second.end() || found->second.Sign.value_or(0) <= 0) continue;
      // Put together by hand with the remembered file and line, because the context points at
      // Resources.xml by now while the formula stands in Algorithms.xml.
      mOut.Warnings.push_back(mAlgorithmsFile + ":" + std::to_string(found->second.Line) + ": " + name +
                              ": warning: formula '" + formula + "' ('" + found->second.Text +
                              "') comes out above 0 and heals the enemies the ability strikes (damage is negative)");
    }
  }

  // --- HeroDescriptions.bytes ----------------------------------------------------------

  void HeroDescriptions() {
    // Besides writing the descriptions, this fills the table of unit names that maps and players
    // resolve their units through.
    const SourceNode root = Load("HeroDescriptions.xml", mContext);
    auto container = std::make_unique<UnitDescriptionsContainer>();
    std::set<int32_t> ids;
    for (const SourceNode& unit : root.children) {
      const std::string name = NameOf(unit, mContext);
      mContext.record = name;
      auto data = std::make_unique<UnitDescriptionData>();
      data->Name = name;
      ReadRecord(unit, *data, mContext);
      if (data->DescriptionId <= 0) mContext.Fail(unit, "a unit needs a DescriptionId above 0");
      // Ids and names are checked apart: two units may clash in either one, and both serve as keys
      // for other sources.
      if (!ids.insert(data->DescriptionId).second) {
        mContext.Fail(unit, "description id " + std::to_string(data->DescriptionId) + " twice");
      }
      if (data->Health == nullptr) mContext.Fail(unit, "a unit needs its Health");
      if (!mContext.Units.emplace(name, data->DescriptionId).second) mContext.Fail(unit, "unit '" + name + "' twice");
      container->Units.push_back(std::move(data));
    }
    // Needs the complete list of units and has to come before the container is handed over for
    // writing.
    UnitSkins(*container);
    Add(ContentPaths::HERO_DESCRIPTIONS, WriteDataBlob(std::move(container)));
  }

  // The units' skins (UnitSkins.xml, optional) into their descriptions. A
  // unit left without skins compiles with a warning: the view cannot show it.
  void UnitSkins(UnitDescriptionsContainer& container) {
    if (!fs::exists(fs::path(mDir) / "UnitSkins.xml")) return;
    // Moves the context on to this source, so the warnings below name it and not
    // HeroDescriptions.xml.
    const SourceNode root = Load("UnitSkins.xml", mContext);
    std::set<std::string> units;
    for (const auto& unit : container.Units) units.insert(unit->Name);
    auto skins = ViewRecords::UnitSkins(root, units, mTemplatesByPath, mContext);
    for (auto& unit : container.Units) {
      auto found = skins.find(unit->Name);
      if (found != skins.end()) {
        // Moved out of the map, which is fine because unit names are distinct and no second unit
        // asks for the same entry.
        unit->SkinData = std::move(found->second);
      } else {
        // Points at the root's line, since a unit that is absent from the source has no line of
        // its own.
        mOut.Warnings.push_back(mContext.file + ":" + std::to_string(root.line) + ": " + unit->Name +
                                ": warning: no skins: the view cannot show the unit");
      }
    }
  }

  // --- AiTemplates.bytes ---------------------------------------------------------------

  // Names the storage form's numbers may be given by.
  void NameTemplateItems(SourceNode& node) {
    // Edits the tree in place and goes down into folders, so the triggers inside a template are
    // covered by the same pass as the template's own fields.
    for (SourceNode& child : node.children) {
      if (child.IsFolder()) {
        NameTemplateItems(child);
        continue;
      }
      const std::string_view name = child.Name();
      // A field already given as a number is left as it is; this just offers names as another way
      // to write it.
      if (child.tag != "str") continue;
      int64_t value = 0;
      if (name == AiTemplateDescData::FN_CLASS_TYPE || name == AiTriggerAbilityData::FN_CLASS_TYPE) {
        // The detour through uint16_t keeps the number written within 0 to 65535.
        value = int64_t(uint16_t(ReadEnum<UnitClassType>(child, mContext)));
      } else if (name == AiTemplateDescData::FN_MOVE_BY_WP) {
        static const std::map<std::string, int32_t> moves{{"Stand", 0}, {"FolowPatron", 1}, {"MoveByWaypoints", 2}};
        value = mContext.Resolve(child, moves, "movement type");
      } else if (name == AiTriggerAbilityData::FN_TARGET_TYPE) {
        static const std::map<std::string, int32_t> targets{
            {"Self", 0}, {"CurrentTarget", 1}, {"Any", 2}, {"AutoAttack", 3}};
        value = mContext.Resolve(child, targets, "target type");
      } else {
        continue;
      }
      // Tag and text change together: "MoveByWaypoints" as a str leaves here as an int of "2", the
      // form the storage reader is given.
      child.tag = "int";
      child.value = std::to_string(value);
    }
  }

  // Checks names and nesting, not values. A misspelt field is thus reported at its own line,
  // before the template reaches the storage reader.
  void CheckTemplateItems(const SourceNode& node, bool trigger) {
    static const std::set<std::string> templateItems{
        AiTemplateDescData::FN_TEMPLATE_ID,   AiTemplateDescData::FN_NAME,         AiTemplateDescData::FN_PATRON,
        AiTemplateDescData::FN_PFOLOW_RANGE,  AiTemplateDescData::FN_CAN_ATTACK,   AiTemplateDescData::FN_CLASS_TYPE,
        AiTemplateDescData::FN_AGRO_RANGE,    AiTemplateDescData::FN_AGRO_RANGE_BASE,
        AiTemplateDescData::FN_MOVE_RANGE,    AiTemplateDescData::FN_SOS_RANGE,    AiTemplateDescData::FN_AGRO_TIME,
        AiTemplateDescData::FN_MAX_INVALID_TIME, AiTemplateDescData::FN_AGRO_DPS_DELAY,
        AiTemplateDescData::FN_MOVE_BY_WP,    AiTemplateDescData::FN_LOOPED_WP,    AiTemplateDescData::FN_WP_SIZE,
        AiTemplateDescData::FN_ABILITY_TRIGGERS, AiTemplateDescData::FN_FOLLOW_TARGET,
        AiTemplateDescData::FN_PATRON_OFFSET_X, AiTemplateDescData::FN_PATRON_OFFSET_Y};
    static const std::set<std::string> triggerItems{
        AiTriggerAbilityData::FN_TARGET_TYPE, AiTriggerAbilityData::FN_CLASS_TYPE, AiTriggerAbilityData::FN_SLOT_ID,
        AiTriggerAbilityData::FN_TRY_CAST_COOLDOWN, AiTriggerAbilityData::FN_START_COOLDOWN,
        AiTriggerAbilityData::FN_NEED_ROTATE_TO_CAST_TARGET, AiTriggerAbilityData::FN_MIN_HP,
        AiTriggerAbilityData::FN_MAX_HP, AiTriggerAbilityData::FN_MIN_RANGE, AiTriggerAbilityData::FN_MAX_RANGE,
        AiTriggerAbilityData::FN_MAX_RANGEFROM_ABILITY, AiTriggerAbilityData::FN_TARGETS_COUNT,
        AiTriggerAbilityData::FN_IS_LOCKED_ANGLE_AIM, AiTriggerAbilityData::FN_CAN_FLIP,
        AiTriggerAbilityData::FN_ANGLE_STEP, AiTriggerAbilityData::FN_IS_BASE_ABILITY};
    const auto& allowed = trigger ? triggerItems : templateItems;
    for (const SourceNode& child : node.children) {
      const std::string name(child.Name());
      if (!allowed.count(name)) mContext.Fail(child, "no field '" + name + "'");
      if (!trigger && name == AiTemplateDescData::FN_ABILITY_TRIGGERS) {
        if (!child.IsFolder()) mContext.Fail(child, "'AbilityTriggers' needs a folder");
        // Goes exactly one level down: the call for a trigger passes true, and then this branch is
        // closed, so a trigger cannot hold triggers.
        for (const SourceNode& t : child.children) {
          if (t.Name() != AiTriggerAbilityData::FN_TRIGGER || !t.IsFolder()) {
            mContext.Fail(t, std::string("a trigger is a folder '") + AiTriggerAbilityData::FN_TRIGGER + "'");
          }
          CheckTemplateItems(t, true);
        }
      }
    }
  }

  void AiTemplates() {
    // Kept changeable, unlike the other data sources' roots, because names are replaced by numbers
    // inside the tree before it is converted.
    SourceNode root = Load("AiTemplates.xml", mContext);
    auto container = std::make_unique<AiTemplateDescContainer>();
    std::set<int32_t> ids;
    for (SourceNode& node : root.children) {
      const std::string name = NameOf(node, mContext);
      mContext.record = name;
      if (!node.IsFolder()) mContext.Fail(node, "a template is a folder");
      // Before the conversion, so that an unknown field is reported ahead of a bad value in a
      // known one.
      CheckTemplateItems(node, false);
      NameTemplateItems(node);
      const SourceNode* id = node.Child(AiTemplateDescData::FN_TEMPLATE_ID);
      if (id == nullptr || id->tag != "int") mContext.Fail(node, "a template needs its int templateId");
      auto folder = ToStorage(node, mContext);
      auto data = std::make_unique<AiTemplateDescData>();
      // The template's reader reports what it dislikes by logging, so its first error line is
      // turned into a fault of this template.
      ErrorLines errors;
      data->Deserialize(*folder);
      if (!errors.Lines.empty()) mContext.Fail(node, errors.Lines.front());
      if (data->templateId <= 0) mContext.Fail(*id, "a template id is above 0");
      if (!ids.insert(data->templateId).second) mContext.Fail(*id, "template id " + std::to_string(data->templateId) + " twice");
      // The name in the source's "name" field wins for the data, and the folder's name fills in
      // when it is absent or empty. References from maps go by the folder's name in either case,
      // as the table below shows.
      if (!data->name || data->name->empty()) data->name = name;
      if (!mContext.Templates.emplace(name, data->templateId).second) mContext.Fail(node, "template '" + name + "' twice");
      container->data.push_back(std::move(data));
    }
    Add(ContentPaths::AI_TEMPLATES, WriteDataBlob(std::move(container)));
  }

  // --- MissionsData.bytes and the maps -------------------------------------------------

  // A map path stays inside the content folder: relative, no "..", no
  // empty or "." part.
  static bool InsidePath(const std::string& path) {
    // A colon is refused wherever it stands, which covers drive letters; a leading slash of either
    // kind would make the path absolute.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) return false;
    size_t start = 0;
    // Goes on while start equals the size so that a trailing slash is seen: "Maps/" leaves an
    // empty last part and is refused. For "a/b" the start ends at 4, past the size of 3, and the
    // loop stops.
    while (start <= path.size()) {
      size_t slash = path.find_first_of("/\\", start);
      if (slash == std::string::npos) slash = path.size();
      const std::string part = path.substr(start, slash - start);
      if (part.empty() || part == "." || part == "..") return false;
      start = slash + 1;
    }
    return true;
  }

  // Works in two stages. First the difficulty blocks are read and their missions checked,
  // gathering map paths; then the maps are compiled, when all missions are known to be sound.
  void Missions() {
    const SourceNode root = Load("MissionsData.xml", mContext);
    // Remembered because compiling a map points the context at the map's source, while a later
    // absent map is a fault of this one.
    const std::string file = mContext.file;
    auto container = std::make_unique<MissionsDataContainer>();
    std::set<std::string> uids;
    // The node pointers lead into `root`, which lives to the end of this method.
    std::vector<std::pair<std::string, const SourceNode*>> maps;
    for (const SourceNode& block : root.children) {
      mContext.record = NameOf(block, mContext);
      auto info = std::make_unique<MissionsDifficultyInfo>();
      ReadRecord(block, *info, mContext);
      // Where each mission stands in the source, for its faults.
      const SourceNode* chapters = block.Child("ChaptersInfoList");
      for (size_t ci = 0; ci < info->ChaptersInfoList.size(); ++ci) {
        // The records read and the nodes they came from are walked by the same index, so this
        // counts on the reader making one record per child, in order.
        const SourceNode& chapterNode = chapters->children[ci];
        const SourceNode* missions = chapterNode.Child("MissionsInfo");
        for (size_t mi = 0; mi < info->ChaptersInfoList[ci]->MissionsInfo.size(); ++mi) {
          const MissionInfo& mission = *info->ChaptersInfoList[ci]->MissionsInfo[mi];
          const SourceNode& missionNode = missions->children[mi];
          // The uid names the mission in faults; one without a uid goes by its name in the source.
          mContext.record = mission.Uid.empty() ? std::string(missionNode.Name()) : mission.Uid;
          if (mission.Uid.empty()) mContext.Fail(missionNode, "a mission needs its Uid");
          // The set spans all difficulties and chapters, so a uid may not return in another block
          // either.
          if (!uids.insert(mission.Uid).second) mContext.Fail(missionNode, "mission uid '" + mission.Uid + "' twice");
          if (!InsidePath(mission.PathToMapData)) {
            const SourceNode* pathNode = missionNode.Child("PathToMapData");
            mContext.Fail(pathNode != nullptr ? *pathNode : missionNode,
                          "map path '" + mission.PathToMapData + "' leaves the content folder");
          }
          maps.emplace_back(mission.PathToMapData, &missionNode);
        }
      }
      container->Difficulties.push_back(std::move(info));
    }
    std::set<std::string> written;
    for (const auto& [path, node] : maps) {
      // Missions may share a map; it is compiled at its first mention and the file written once.
      if (!written.insert(path).second) continue;
      // Just the file name picks the source, while the full path says where the result goes:
      // "Data/Maps/Arena.xml" is made from "maps/Arena.xml". Paths that differ in their folders
      // alone are made from the same source.
      const std::string source = "maps/" + fs::path(path).filename().string();
      if (!fs::exists(fs::path(mDir) / source)) {
        mContext.file = file;
        mContext.record = std::string(node->Name());
        mContext.Fail(*node, "no map source " + source + " for '" + path + "'");
      }
      Map(source, path);
    }
    Add(ContentPaths::MISSIONS, WriteDataBlob(std::move(container)));
  }

  // Description and template names in the presets become their ids.
  void NameMapItems(SourceNode& node) {
    // Walks the whole tree, so the fields are found by name at whatever depth the presets lie.
    for (SourceNode& child : node.children) {
      if (child.IsFolder()) {
        NameMapItems(child);
        continue;
      }
      const std::string_view name = child.Name();
      const bool unit = name == UnitPreset::FN_DESCRIPTION_ID;
      const bool strategy = name == UnitPreset::FN_STRATEGY_TEMPLATE_ID;
      if (!unit && !strategy) continue;
      const auto& table = unit ? mContext.Units : mContext.Templates;
      const char* kind = unit ? "unit description" : "AI template";
      int32_t id = 0;
      // A name is looked up directly. A number is compared with the ids in the table, so that one
      // which belongs to no unit or template is refused here and not met in the battle.
      if (child.tag == "str") {
        id = mContext.Resolve(child, table, kind);
      } else {
        ReadValue(child, id, mContext);
        bool known = false;
        for (const auto& [n, v] : table) known = known || v == id;
        // Zero is let through for the strategy alone; for a unit it must be a known id like any
        // other number.
        if (!known && !(strategy && id == 0)) mContext.Fail(child, "no " + std::string(kind) + " " + std::to_string(id));
      }
      child.tag = unit ? "int" : "int";
      // Written back even when it came as a number, so both ways of giving the reference leave the
      // same plain decimal text.
      child.value = std::to_string(id);
    }
  }

  // Scenario tag formulas ("...Function" texts) become their stored form
  // and the folder of the tags they name.
  void CompileTagFunctions(SourceNode& node) {
    // New folders wait here because adding to node.children inside the loop over it could move the
    // elements under the loop.
    std::vector<SourceNode> added;
    for (SourceNode& child : node.children) {
      if (child.IsFolder()) {
        CompileTagFunctions(child);
        continue;
      }
      const std::string_view name = child.Name();
      // The last eight letters decide, so a field called just "Function" counts too. A value that
      // is not a str is left alone, including one stored as a file.
      if (child.tag != "str" || name.size() < 8 || name.substr(name.size() - 8) != "Function") continue;
      const std::string text = *child.value;
      std::vector<std::string> tags;
      // Picks out the words of the text and steps over everything else. A word starts with a
      // letter or underscore and may hold digits later: "wave1" is one word, while "2x" gives "x".
      for (size_t i = 0; i < text.size();) {
        const auto isWord = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
        if (!isWord(text[i]) || std::isdigit(static_cast<unsigned char>(text[i]))) {
          ++i;
          continue;
        }
        size_t end = i;
        while (end < text.size() && isWord(text[end])) ++end;
        const std::string word = text.substr(i, end - i);
        // Kept once, in order of first appearance. The two constants are part of the formula
        // language and name no unit's tag.
        if (word != "true" && word != "false" && std::find(tags.begin(), tags.end(), word) == tags.end()) {
          tags.push_back(word);
        }
        i = end;
      }
      if (tags.empty()) mContext.Fail(child, "the tag formula '" + text + "' names no tag");
      // A tag no unit carries would keep the trigger from ever firing.
      for (const std::string& tag : tags) {
        // Relies on CollectMapTags having run for this very map.
        if (!mMapTags.count(tag)) mContext.Fail(child, "the tag formula names '" + tag + "', which no preset carries");
      }
      // Compiled while the node still holds its text, which the hex form replaces below.
      const std::vector<uint8_t> bytes = CompileTagFormula(child, tags);
      static const char* const HEX = "0123456789ABCDEF";
      std::string hex;
      for (uint8_t b : bytes) {
        // High half first: a byte of 0x3A becomes "3A".
        hex += HEX[b >> 4];
        hex += HEX[b & 15];
      }
      child.tag = "file";
      child.value = hex;
      SourceNode folder;
      folder.tag = "folder";
      // Sits beside the formula under a name made from its own: "StartFunction" gets
      // "StartFunction_folder", with the tags in it named "0", "1" and so on.
      folder.name = std::string(name) + "_folder";
      folder.line = child.line;
      for (size_t i = 0; i < tags.size(); ++i) {
        SourceNode tag;
        tag.tag = "str";
        tag.name = std::to_string(i);
        tag.value = tags[i];
        tag.line = child.line;
        folder.children.push_back(std::move(tag));
      }
      added.push_back(std::move(folder));
    }
    for (SourceNode& folder : added) node.children.push_back(std::move(folder));
  }

  // The tags are registered as bare constants and nothing else is, so neither unit statistics nor
  // the random function can be used in a tag formula.
  std::vector<uint8_t> CompileTagFormula(const SourceNode& node, const std::vector<std::string>& tags) {
    const auto make = [&tags] {
      auto compiler = Quill::Compiler::Compiler::Construct();
      for (const std::string& tag : tags) compiler->RegisterConstant(tag);
      return compiler;
    };
    std::unique_ptr<Quill::Core::IExpression> built = BuildChecked(node, *node.value, mContext, make, {}, nullptr);
    Shared::ByteArray* stored = Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get());
    // Copies Length() bytes out of the array before letting go of it; the release must come after
    // the copy.
    std::vector<uint8_t> bytes(stored->Data().begin(), stored->Data().begin() + stored->Length());
    stored->Release();
    return bytes;
  }

  // The tags the map's presets give their units (a preset without one
  // takes its spawn point's name).
  void CollectMapTags(const SourceNode& root) {
    // Emptied for each map, so a formula cannot lean on a tag that just an earlier map's presets
    // carry.
    mMapTags.clear();
    const SourceNode* points = root.Child(MapData::FN_SPAWN_POINTS);
    if (points == nullptr) return;
    for (const SourceNode& point : points->children) {
      const SourceNode* info = point.Child(SpawnPointData::FN_SPAWN_INFO);
      if (info == nullptr) continue;
      const SourceNode* pointName = point.Child(SpawnPointData::FN_SPAWN_POINT_NAME);
      for (const SourceNode& preset : info->children) {
        const SourceNode* tag = preset.Child(UnitPreset::UNITS_TAG);
        // An empty tag counts like an absent one and falls through to the spawn point's name. With
        // neither, the preset adds no tag.
        if (tag != nullptr && tag->value && !tag->value->empty()) {
          mMapTags.insert(*tag->value);
        } else if (pointName != nullptr && pointName->value) {
          mMapTags.insert(*pointName->value);
        }
      }
    }
  }

  // Scenario items that name a spawn point or a trigger name one the map has.
  void CheckScenarioReferences(const SourceNode& root) {
    // Gathers the ids the map defines before walking the scenario, so a reference may stand
    // anywhere relative to what it names.
    std::set<int32_t> spawnPoints;
    if (const SourceNode* points = root.Child(MapData::FN_SPAWN_POINTS)) {
      for (const SourceNode& point : points->children) {
        if (const SourceNode* id = point.Child(SpawnPointData::FN_SPAWN_POINT_ID)) {
          int32_t value = 0;
          ReadValue(*id, value, mContext);
          spawnPoints.insert(value);
        }
      }
    }
    int32_t triggers = 0;
    // Triggers are known by their position in the list: with three of them 0, 1 and 2 are valid
    // and 3 is refused.
    if (const SourceNode* list = root.Child(MapData::FN_TRIGGERS)) triggers = int32_t(list->children.size());
    // Held in a std::function because the walk calls itself for nested folders, which a plain auto
    // lambda could not do by its own name.
    const std::function<void(const SourceNode&)> walk = [&](const SourceNode& node) {
      for (const SourceNode& child : node.children) {
        if (child.IsFolder()) {
          walk(child);
          continue;
        }
        int32_t value = 0;
        if (child.Name() == "SpawnerID") {
          ReadValue(child, value, mContext);
          if (!spawnPoints.count(value)) mContext.Fail(child, "no spawn point " + std::to_string(value));
        } else if (child.Name() == "TriggerId") {
          ReadValue(child, value, mContext);
          if (value < 0 || value >= triggers) {
            mContext.Fail(child, "no trigger at index " + std::to_string(value) + " (the map has " +
                                     std::to_string(triggers) + ")");
          }
        }
      }
    };
    // Triggers and quests are the sections searched; fields of these names elsewhere in the map
    // are left alone.
    for (const char* section : {MapData::FN_TRIGGERS, MapData::FN_QUESTS}) {
      if (const SourceNode* list = root.Child(section)) walk(*list);
    }
  }

  // Rewrites the source tree step by step before the map's reader sees it. The tags must be
  // collected before the tag formulas are compiled, as those are checked against them, and the
  // conversion to storage must come last to carry the rewritten values.
  void Map(const std::string& source, const std::string& path) {
    SourceNode root = Load(source, mContext);
    mContext.record = "MapData";
    NameMapItems(root);
    CollectMapTags(root);
    CheckScenarioReferences(root);
    CompileTagFunctions(root);
    auto folder = ToStorage(root, mContext);
    MapData map;
    ErrorLines errors;
    // The reader can fail in two ways, by throwing or by logging an error, and both end as a fault
    // of this source.
    try {
      map.Deserialize(*folder);
    } catch (const std::exception& error) {
      mContext.Fail(root, error.what());
    }
    // What the map's own reader finds wrong is a fault of the source.
    if (!errors.Lines.empty()) mContext.Fail(root, errors.Lines.front());
    if (map.SpawnPoints().empty()) mContext.Fail(root, "a map needs its SpawnPoints");
    // The file is written from the map as read, not from the source tree, so it holds what the
    // reader took in, in the form its own writer gives.
    StorageFolder out(MapData::ROOT_NAME);
    map.Serialize(out);
    const std::string text = CStorageSerializer::saveStorageToString(out);
    Add(path, std::vector<uint8_t>(text.begin(), text.end()));
  }

  // --- PlayerDataSet.bytes ---------------------------------------------------------------

  void Players() {
    // Checks the fields one by one instead of through a record reader. Heroes may name units, so
    // the unit table has to be filled by now.
    const SourceNode root = Load("PlayerDataSet.xml", mContext);
    PlayerDataSet set;
    for (const SourceNode& player : root.children) {
      mContext.record = NameOf(player, mContext);
      if (!player.IsFolder()) mContext.Fail(player, "a player is a folder");
      std::vector<int32_t> role;
      std::optional<std::string> name;
      int16_t level = 1;
      std::vector<std::unique_ptr<PlayerHero>> heroes;
      for (const SourceNode& item : player.children) {
        const std::string_view field = item.Name();
        if (field == "Role") {
          ReadValue(item, role, mContext);
          // Two numbers are required: "0 1" is the second player of team 0. A negative index or a
          // team above 7 is refused.
          if (role.size() != 2 || role[0] < 0 || role[0] > 7 || role[1] < 0) {
            mContext.Fail(item, "a role is a team (0 to 7) and a player index");
          }
        } else if (field == "Name") {
          ReadValue(item, name, mContext);
        } else if (field == "PlayerLevel") {
          ReadValue(item, level, mContext);
        } else if (field == "Heroes") {
          if (!item.IsFolder()) mContext.Fail(item, "'Heroes' needs a folder");
          for (const SourceNode& hero : item.children) heroes.push_back(Hero(hero));
        } else {
          mContext.Fail(item, "no field '" + std::string(field) + "'");
        }
      }
      // An empty list here means the field was not given, because one that was given holds two
      // numbers by the check above.
      if (role.empty()) mContext.Fail(player, "a player needs its Role");
      if (heroes.empty()) mContext.Fail(player, "a player needs its Heroes");
      // Level, name and heroes come from the source; the other arguments are fixed, so the source
      // has no say in them.
      auto data = std::make_unique<PlayerData>(level, name, AccountType::Base, std::move(heroes), 0, 0, std::nullopt, 0, 0,
                                               0, 0, std::nullopt, std::nullopt);
      const PlayerRole playerRole(role[0], role[1]);
      // Asked before adding, as the role is the key under which the set keeps a player.
      if (set.GetPlayerRoleHeroes(playerRole) != nullptr) mContext.Fail(player, "a role twice");
      set.Add(playerRole, std::move(data));
    }
    // The set's own bytes, models behind presence bytes.
    Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
    // Written by the set itself and not through WriteDataBlob, so this file has no blob around its
    // content.
    set.Serialize(writer);
    Add(ContentPaths::PLAYER_DATA_SET, writer.ToArray());
  }

  // --- the meta databases ------------------------------------------------------------

  // A database source read into its top container, written as the data file,
  // and read back by the database's own loader: what the loader refuses (an
  // id twice, a link that leads nowhere) is a fault of the source.
  template <class TContainer, class TDatabase>
  void MetaDatabase(const char* source, const char* fileName) {
    // The template pair belongs together: TContainer is what the source is read into and TDatabase
    // is what loads that container's file.
    const SourceNode root = Load(source, mContext);
    mContext.record = fileName;
    auto container = std::make_unique<TContainer>();
    ReadRecord(root, *container, mContext);
    std::vector<uint8_t> bytes = WriteDataBlob(std::move(container));
    TDatabase check;
    // Loads the finished bytes, so the check covers the writing as well as the content. It must
    // run before the bytes are moved into the output below.
    if (!check.Load(bytes)) mContext.Fail(root, check.LoadError());
    Add(std::string("Assets/LogicResources/Runtime/Data/") + fileName + ".bytes", std::move(bytes));
  }

  void MetaDatabases() {
    // Done once, ahead of the first database, because the reading and writing that follow work
    // with these records.
    Shared::CommonData::Yal::RegisterMetaRecords();
    MetaDatabase<Shared::CommonData::Yal::ItemsDataContainer, Shared::CommonData::Yal::ItemsDescriptions>("ItemsDb.xml",
                                                                                                          "ItemsDb");
    MetaDatabase<Shared::CommonData::Yal::PriceDataContainer, Shared::CommonData::Yal::PriceDescriptions>("PricesDb.xml",
                                                                                                          "PricesDb");
    MetaDatabase<Shared::CommonData::Yal::StoreDataContainer, Shared::CommonData::Yal::StoreDescriptions>("StoreDb.xml",
                                                                                                          "StoreDb");
    MetaDatabase<Shared::CommonData::Yal::MailMessages::MailMessagesDataContainer,
                 Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions>("MailMessagesDb.xml", "MailMessagesDb");
  }

  void ViewTemplateFile() {
    // No templates, no file: the output then lacks the path instead of holding an empty library.
    if (mViewTemplates.empty()) return;
    mOut.Files.emplace_back(std::string(Client::Battle::View::VIEW_TEMPLATES_PATH),
                            Platform::Scene::SceneTemplateLibrary::Write(mViewTemplates));
  }

  void ViewArtFile() {
    // Empty when the sources have no art folder. The art was compiled at the start of Run for its
    // names, and here it is just written.
    if (!mArt) return;
    mOut.Files.emplace_back(VIEW_ART_PATH, Platform::Scene::ViewArt::Write(*mArt));
  }

  // The sounds and music, made from their recipes.
  void AudioFile() {
    // Nothing comes back without an audio folder, and the output then has no bank.
    std::optional<std::vector<uint8_t>> bank = AudioSources::Compile(mDir, mContext);
    if (bank) mOut.Files.emplace_back(AUDIO_BANK_PATH, std::move(*bank));
  }

  // --- Localization/<code>.json ------------------------------------------------------
  // Each language's term files merged into the one source the client reads
  // (tools/terms/TermTables.h), for the bundles and for the runs that show
  // the battle without them.
  void Languages() {
    const fs::path folder = fs::path(mDir) / "localization";
    std::error_code error;
    // With an error code the test does not throw; a folder that cannot be looked at is treated
    // like an absent one.
    if (!fs::is_directory(folder, error)) return;
    try {
      for (const Tools::Terms::LanguageTable& table : Tools::Terms::ReadLanguages(folder.string(), folder.string())) {
        const std::string text = Tools::Terms::ToSource(table);
        Add(std::string(ContentPaths::LANGUAGES_FOLDER) + table.Code + ".json", std::vector<uint8_t>(text.begin(), text.end()));
      }
    } catch (const Tools::Terms::TermError& e) {
      // Translated so that callers meet one kind of error from the compile. The entry takes the
      // record's place and the line is given as 0.
      throw ContentError(e.File(), 0, e.Entry(), e.Reason());
    }
  }

  // --- UI/Sprites.atlas.png and .json ---------------------------------------------------
  // The interface's sprites drawn from their recipes and packed into one
  // page, for the runs that show the windows without the bundles.
  void SpriteAtlas() {
    const fs::path source = fs::path(mDir) / "ui" / "Sprites.json";
    std::error_code error;
    // The sprites are optional too, and a folder under that name does not count.
    if (!fs::is_regular_file(source, error)) return;
    std::ifstream in(source, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      // The page and its index below are made from this one atlas and belong together, as the
      // index holds where the sprites lie on that page.
      const Tools::Art::Atlas atlas = Tools::Packager::PackSprites(Tools::Packager::ReadSprites(text));
      Add(std::string(Client::UI::UIAtlas::PAGE), Platform::Image::EncodePngRgba(atlas.width, atlas.height, atlas.rgba));
      const std::string index = Tools::Art::AtlasIndex(atlas, "Sprites.atlas.png");
      Add(std::string(Client::UI::UIAtlas::INDEX), std::vector<uint8_t>(index.begin(), index.end()));
    } catch (const std::exception& e) {
      // Reading, packing and encoding can each throw; whatever it was is reported against the
      // source as a whole, with no line or record.
      throw ContentError(source.string(), 0, "", e.what());
    }
  }

  // Starts from defaults and overwrites what is given: skin 0, level 1, a health factor of 1 and
  // no runes. The unit alone has no default.
  std::unique_ptr<PlayerHero> Hero(const SourceNode& node) {
    if (!node.IsFolder()) mContext.Fail(node, "a hero is a folder");
    int16_t heroId = 0, skin = 0, level = 1;
    float health = 1.0f;
    std::optional<std::vector<uint8_t>> runes;
    for (const SourceNode& item : node.children) {
      const std::string_view field = item.Name();
      if (field == "HeroId") {
        // A str is a unit's name, anything else its number. The number is held to the 16 bits the
        // hero stores, and either way the id must belong to a compiled unit.
        heroId = int16_t(item.tag == "str" ? mContext.Resolve(item, mContext.Units, "unit description")
                                           : int32_t(ReadInteger(item, 1, INT16_MAX, mContext)));
        bool known = false;
        for (const auto& [n, v] : mContext.Units) known = known || v == heroId;
        if (!known) mContext.Fail(item, "no unit description " + std::to_string(heroId));
      } else if (field == "SkinId") {
        ReadValue(item, skin, mContext);
      } else if (field == "HeroLevel") {
        ReadValue(item, level, mContext);
      } else if (field == "HealthCoeff") {
        ReadValue(item, health, mContext);
      } else if (field == "Runes") {
        ReadValue(item, runes, mContext);
      } else {
        mContext.Fail(item, "no field '" + std::string(field) + "'");
      }
    }
    // Still 0 when the field was absent, since an id that was given has passed the check above.
    if (heroId <= 0) mContext.Fail(node, "a hero needs its HeroId");
    return std::make_unique<PlayerHero>(heroId, skin, level, std::move(runes), std::nullopt, nullptr, nullptr, health);
  }

  // The resource type of dispatch records.
  static constexpr int32_t DISPATCH_RESOURCE_TYPE = 4;

  std::string mDir;
  // Shared by all steps: it carries the place for faults and the name tables that one step fills
  // and a later one reads.
  Context mContext;
  CompiledContent mOut;
  std::vector<Platform::Scene::SceneTemplate> mViewTemplates;
  std::optional<Platform::Scene::ViewArt::Contents> mArt;
  ViewRecords::Templates mTemplatesByPath;
  // Collects the algorithm records as they are built; the ids handed out point into it, so all of
  // them must go through this one writer.
  Serializer::BlobWriter mAlgorithmWriter;
  AlgorythmsDataDesc mAlgorithms;
  // Points into the tree loaded by Algorithms and is not to be used after that method returns.
  std::map<std::string, const SourceNode*> mShared;
  // Shared records already built, by name; a hit here spares building them again.
  std::map<std::string, AlgorithmID> mSharedIds;
  // Names of the shared records under construction at the moment, for finding cycles. Empty
  // between abilities.
  std::set<std::string> mBuilding;
  uint32_t mLastAbilityFlags = 0;
  // Tags of the map being compiled now, not of the maps together.
  std::set<std::string> mMapTags;
  // Each ability's formulas with their signs, and those its health changes
  // use.
  struct FormulaSign {
    std::optional<int> Sign;
    int32_t Line = 0;
    std::string Text;
  };
  // Keyed by ability and then by formula name, since two abilities may use the same name for
  // different formulas.
  std::map<std::string, std::map<std::string, FormulaSign>> mFormulas;
  std::map<std::string, std::set<std::string>> mHealthFormulas;
  // Kept because the context has moved on to another source when the warning about these formulas
  // is written.
  std::string mAlgorithmsFile;
};

}  // namespace

// A new Compiler for each call, so nothing carries over between compiles. A fault in a source
// leaves as an exception and no partial content is returned.
CompiledContent ContentCompiler::Compile(const std::string& sourceDir) { return Compiler(sourceDir).Run(); }

// Stops at the first file that fails, with `error` naming it. Files written before that stay on
// disk, but the checksum list, which comes last, is then not written anew.
bool ContentCompiler::Write(const CompiledContent& content, const std::string& outDir, std::string& error) {
  auto put = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    const fs::path target = fs::path(outDir) / path;
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, opening the file below
    // fails and is reported there.
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closed before the test, because the last buffered bytes are written at this point and a full
    // disk may show up just now.
    out.close();
    if (!out) {
      error = target.string() + ": cannot be written";
      return false;
    }
    return true;
  };
  // Mirrors what ends up on disk: if a path came twice, the later bytes replace the earlier ones
  // both there and here. Being sorted by path, it does not depend on the order of the compile
  // steps.
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& [path, bytes] : content.Files) {
    if (!put(path, bytes)) return false;
    files[path] = bytes;
  }
  // Last: the loader checks every file against it, so a file changed or cut
  // after the compile is refused instead of played.
  const std::string list = Shared::Battle::Trusted::Content::FolderResourcesProvider::ChecksumList(files);
  // The list is not an entry of itself, as it is made from the map before this file exists.
  return put(ContentPaths::CHECKSUMS, std::vector<uint8_t>(list.begin(), list.end()));
}

}  // namespace Tools::Content
