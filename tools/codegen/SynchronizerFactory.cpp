/*
 * Turns the declaration table of wrapped interfaces into the C++ text of their wrapper classes.
 * Build collects the root interfaces and the marked interfaces reachable through their readable
 * properties, orders each one's marked bases into a single line, and has BuildWrapper write one
 * class per interface, base first. BuildWrapper fixes the frame of the class and leaves the text
 * of each member to its marking. Types are matched throughout by their FullName text, so table
 * lookups, base tests and duplicate checks all depend on that spelling. Input that cannot be
 * wrapped stops the run with a GeneratorError.
 */
#include "tools/codegen/SynchronizerFactory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <functional>

namespace Tools::CodeGen {

using Shared::LogicSynchronizer::BaseSyncAttribute;
using Shared::LogicSynchronizer::NoSyncAttribute;
using Shared::LogicSynchronizer::WrapAttribute;

namespace {

// Cuts the arity suffix and writes the arguments out instead: "Map`2" with arguments A::K and A::V
// becomes "Map<A::K, A::V>". Arguments go through FullName and so lose const and reference;
// SourceFullName is the variant that keeps them.
std::string SourceName(const TypeDesc& type) {
  std::string name = type.Name;
  const size_t tick = name.find('`');
  if (tick != std::string::npos) name.erase(tick);
  if (!type.GenericArguments.empty()) {
    name += '<';
    for (size_t i = 0; i < type.GenericArguments.size(); ++i) {
      if (i > 0) name += ", ";
      name += SynchronizerFactory::FullName(type.GenericArguments[i]);
    }
    name += '>';
  }
  return name;
}

const std::string& T(int level) { return SynchronizerFactory::Tab(level); }

// Strips the outer pointer, reference and const so that a property type can be looked up as an
// interface: a property of type Ns::IFoo* is found under "Ns::IFoo". Type arguments keep their own
// pointers.
std::string Plain(const TypeDesc& type) {
  TypeDesc plain = type;
  plain.PointerDepth = 0;
  plain.IsByRef = false;
  plain.IsConst = false;
  return SynchronizerFactory::FullName(plain);
}

// The text of a signature for the fourth key of the member order.
std::vector<std::string> SignatureParts(const WrappedMember& member) {
  std::vector<std::string> parts;
  switch (member.Kind) {
    case MemberKind::Event:
      parts = {SynchronizerFactory::FullName(member.Event.Type), member.Event.Name};
      break;
    case MemberKind::Property:
      parts = {SynchronizerFactory::FullName(member.Property.Type), member.Property.Name};
      break;
    case MemberKind::Method:
      parts = {SynchronizerFactory::FullName(member.Method.ReturnType), member.Method.Name};
      // Parameters use DeclarationType, not FullName, because overloads may differ only in const
      // or reference: Bar(Foo) and Bar(const Foo&) must not compare equal. Parameter names are
      // left out, as they do not tell overloads apart.
      for (const ParamDesc& p : member.Method.Parameters) parts.push_back(SynchronizerFactory::DeclarationType(p.Type));
      break;
  }
  return parts;
}

}  // namespace

// Equality goes by text, so two descriptions of one type match even when they are separate
// objects, and outer const or reference makes no difference.
bool TypeKeyPair::operator==(const TypeKeyPair& other) const {
  return SynchronizerFactory::FullName(WrapperType) == SynchronizerFactory::FullName(other.WrapperType) &&
         SynchronizerFactory::FullName(KeyType) == SynchronizerFactory::FullName(other.KeyType);
}

// Hashes the wrapper type alone. Equal pairs still hash alike, which is what a hash container
// requires; pairs that differ only in the key type share a hash and are told apart by operator==.
size_t TypeKeyPair::Hash() const { return std::hash<std::string>()(SynchronizerFactory::FullName(WrapperType)); }

// ---------------------------------------------------------------------------

const WrappedInterface* WrapperDeclarations::FindInterface(const std::string& fullName) const {
  // Linear search in which the first match wins. The result points into Interfaces, so it holds
  // only as long as that container is not changed; Build also relies on getting the same pointer
  // for the same name.
  for (const WrappedInterface& i : Interfaces) {
    if (SynchronizerFactory::FullName(i.Type) == fullName) return &i;
  }
  return nullptr;
}

const TypeDesc* WrapperDeclarations::FindType(const std::string& fullName) const {
  for (const TypeDesc& t : Types) {
    if (SynchronizerFactory::FullName(t) == fullName) return &t;
  }
  return nullptr;
}

// Walks up the bases depth first. A name implements itself even when it is not in the table, while
// any other undeclared name implements nothing. There is no record of visited names, so the bases
// must not form a cycle.
bool WrapperDeclarations::Implements(const std::string& derived, const std::string& base) const {
  if (derived == base) return true;
  const WrappedInterface* d = FindInterface(derived);
  if (d == nullptr) return false;
  for (const std::string& b : d->Bases) {
    if (Implements(b, base)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

const std::string SynchronizerFactory::NL = "\r\n";

// Gives the line break plus four spaces per level: Tab(2) is "\r\n" and eight spaces. As each text
// begins with its own break, Tab(0) followed by Tab(1) leaves one empty line. Levels 0 to 19 exist
// and others throw. The table is built from NL on the first call, so NL must be initialised by
// then.
const std::string& SynchronizerFactory::Tab(int level) {
  static const std::array<std::string, 20> tabs = [] {
    std::array<std::string, 20> t;
    t[0] = NL;
    for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] + "    ";
    return t;
  }();
  if (level < 0 || size_t(level) >= tabs.size()) throw GeneratorError("Nesting too deep for the wrapper texts");
  return tabs[size_t(level)];
}

// The key under which types are compared. A nested type takes its prefix from the declaring type
// and not from its own namespace: Inner in A::Outer gives "A::Outer::Inner". Pointer stars are
// part of the name, but the type's const and reference are not, so use DeclarationType where the
// text has to compile as a signature.
std::string SynchronizerFactory::FullName(const TypeDesc& type) {
  if (type.IsVoid) return "void";
  std::string name;
  if (!type.DeclaringType.empty()) {
    name = FullName(type.DeclaringType.front()) + "::" + SourceName(type);
  } else if (type.Namespace.empty()) {
    name = SourceName(type);
  } else {
    name = type.Namespace + "::" + SourceName(type);
  }
  name.append(size_t(type.PointerDepth > 0 ? type.PointerDepth : 0), '*');
  return name;
}

std::string SynchronizerFactory::Name(const TypeDesc& type) {
  if (type.IsVoid) return "void";
  return SourceName(type);
}

// Drops the type arguments as well as the arity suffix, since the result becomes part of a class
// identifier: IStore<int32_t> must give WrapperIStore. Two interfaces differing only in arguments
// or namespace therefore get the same name here.
std::string SynchronizerFactory::NonGenericName(const TypeDesc& type) {
  if (type.IsVoid) return "void";
  std::string name = type.Name;
  const size_t tick = name.find('`');
  if (tick != std::string::npos) name.erase(tick);
  return name;
}

namespace {
// As FullName, with the constness and references of type arguments kept.
std::string SourceFullName(const TypeDesc& type) {
  if (type.IsVoid) return "void";
  std::string name = type.Name;
  const size_t tick = name.find('`');
  if (tick != std::string::npos) name.erase(tick);
  if (!type.GenericArguments.empty()) {
    name += '<';
    for (size_t i = 0; i < type.GenericArguments.size(); ++i) {
      if (i > 0) name += ", ";
      name += SynchronizerFactory::DeclarationType(type.GenericArguments[i]);
    }
    name += '>';
  }
  if (!type.DeclaringType.empty()) {
    name = SourceFullName(type.DeclaringType.front()) + "::" + name;
  } else if (!type.Namespace.empty()) {
    name = type.Namespace + "::" + name;
  }
  name.append(size_t(type.PointerDepth > 0 ? type.PointerDepth : 0), '*');
  return name;
}
}  // namespace

// The spelling used in signatures, for example "const Ns::Foo&". Const and reference are added
// outside SourceFullName, which calls back here for each type argument so that nested qualifiers
// survive too.
std::string SynchronizerFactory::DeclarationType(const TypeDesc& type) {
  return (type.IsConst ? "const " : "") + SourceFullName(type) + (type.IsByRef ? "&" : "");
}

std::string SynchronizerFactory::MethodName(const MethodDesc& method) { return method.Name; }

std::string SynchronizerFactory::PrintMethodParams(const MethodDesc& method, bool writeTypes) {
  std::string text;
  for (size_t i = 0; i < method.Parameters.size(); ++i) {
    if (i > 0) text += ", ";
    if (writeTypes) text += DeclarationType(method.Parameters[i].Type) + " ";
    text += method.Parameters[i].Name;
  }
  return text;
}

std::string SynchronizerFactory::PrintMethodInvocation(const MethodDesc& method) {
  return MethodName(method) + "(" + PrintMethodParams(method, false) + ")";
}

// With kind Virtual, a const method Bar that returns void and takes int32_t a gives "virtual void
// Bar(int32_t a) const override". C++ wants const before override, so the order of the appends
// matters. Implicit leaves out both virtual and override.
std::string SynchronizerFactory::PrintMethodDeclaration(const MethodDesc& method, MethodDeclType kind) {
  std::string text = kind == MethodDeclType::Virtual ? "virtual " : "";
  text += DeclarationType(method.ReturnType) + " " + MethodName(method) + "(" + PrintMethodParams(method, true) + ")";
  if (method.IsConst) text += " const";
  if (kind != MethodDeclType::Implicit) text += " override";
  return text + PrintMethodConstraints(method);
}

std::string SynchronizerFactory::PrintMethodConstraints(const MethodDesc&) { return ""; }

// Relies on the numeric values of MemberKind (0, 1, 2), so renumbering that enum reorders the
// generated members. A null member sorts after all kinds.
int32_t SynchronizerFactory::TypePriority(const WrappedMember* member) {
  if (member == nullptr) return 3;
  return int32_t(member->Kind);
}

// ---------------------------------------------------------------------------

SynchronizerFactory::SynchronizerFactory(const WrapperDeclarations& declarations,
                                         std::function<void(const std::string&)> errorLog)
    : mDeclarations(declarations), mErrorLog(std::move(errorLog)) {
  // Tests the member because the parameter has been moved from. An empty function would throw when
  // called, hence the fallback to stderr.
  if (!mErrorLog) mErrorLog = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

// Negative puts a before b. The first key answers only for related interfaces; members of
// unrelated ones fall through to kind, name and signature. That makes the relation unfit for
// std::sort, which needs a consistent order over all elements, and is why ListMembersToImplement
// inserts pair by pair.
int32_t SynchronizerFactory::MembersComparer(const WrappedMember* a, const WrappedMember* b) const {
  // 1. Base before derived.
  const std::string& da = a->DeclaringTypeName();
  const std::string& db = b->DeclaringTypeName();
  if (da != db) {
    if (mDeclarations.Implements(da, db)) return 1;
    if (mDeclarations.Implements(db, da)) return -1;
  }
  // 2. Events, properties, methods.
  const int32_t pa = TypePriority(a), pb = TypePriority(b);
  if (pa != pb) return pa < pb ? -1 : 1;
  // 3. Name, by character code.
  if (a->Name() != b->Name()) return a->Name() < b->Name() ? -1 : 1;
  // 4. Signature text, part by part; a shorter list that agrees goes first.
  const std::vector<std::string> sa = SignatureParts(*a), sb = SignatureParts(*b);
  // Bar(int32_t) goes before Bar(int32_t, float) because its parts are a prefix of the other's. If
  // neither list is less than the other they are identical, and 0 marks the two members as
  // duplicates.
  if (std::lexicographical_compare(sa.begin(), sa.end(), sb.begin(), sb.end())) return -1;
  if (std::lexicographical_compare(sb.begin(), sb.end(), sa.begin(), sa.end())) return 1;
  return 0;
}

// The first marking written decides and later ones are ignored. A marked member returns the object
// held in the table, so changes to it persist there; an unmarked one gets a new NoSyncAttribute on
// every call.
std::shared_ptr<BaseSyncStrategyAttribute> SynchronizerFactory::GetMemberAttribute(const WrappedMember& member) {
  if (!member.Markings.empty()) return member.Markings.front();
  return std::make_shared<NoSyncAttribute>();
}

// Breadth first: the interface's own members, then those of its bases level by level. The seen
// list keeps a base reached along two paths from adding its members twice. The pointers lead into
// the declarations, which must outlive the result.
std::vector<const WrappedMember*> SynchronizerFactory::GetInterfaceMembers(const WrappedInterface& interfaceType) const {
  std::vector<const WrappedMember*> members;
  std::vector<std::string> seen;
  std::deque<const WrappedInterface*> queue{&interfaceType};
  while (!queue.empty()) {
    const WrappedInterface* i = queue.front();
    queue.pop_front();
    const std::string name = FullName(i->Type);
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    for (const WrappedMember& m : i->Members) members.push_back(&m);
    for (const std::string& b : i->Bases) {
      const WrappedInterface* base = mDeclarations.FindInterface(b);
      if (base == nullptr) throw GeneratorError("Unknown base interface " + b + " of " + name);
      queue.push_back(base);
    }
  }
  return members;
}

// Looks at inherited properties as well as own ones. Write-only properties are passed over because
// a wrapper hands nothing out through them, and a type without the interface marking has no
// wrapper to refer to.
std::vector<const WrappedInterface*> SynchronizerFactory::ReferencedTypes(const WrappedInterface& finalType) const {
  std::vector<const WrappedInterface*> types;
  for (const WrappedMember* m : GetInterfaceMembers(finalType)) {
    if (m->Kind != MemberKind::Property || !m->Property.CanRead) continue;
    const WrappedInterface* t = mDeclarations.FindInterface(Plain(m->Property.Type));
    if (t == nullptr || t->Marking == nullptr) continue;
    if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
  }
  return types;
}

std::vector<const WrappedInterface*> SynchronizerFactory::WrapperStack(const WrappedInterface& finalType) const {
  std::vector<const WrappedInterface*> stack{&finalType};
  std::vector<std::string> seen{FullName(finalType.Type)};
  std::deque<std::string> queue(finalType.Bases.begin(), finalType.Bases.end());
  while (!queue.empty()) {
    const std::string name = queue.front();
    queue.pop_front();
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    const WrappedInterface* i = mDeclarations.FindInterface(name);
    if (i == nullptr) throw GeneratorError("Unknown base interface " + name + " of " + FullName(finalType.Type));
    // An unmarked base gets no entry, but its own bases are still queued, so a marked interface
    // above an unmarked one is found.
    if (i->Marking != nullptr) stack.push_back(i);
    for (const std::string& b : i->Bases) queue.push_back(b);
  }
  // Each before those derived from it (a stable pass: few entries).
  std::vector<const WrappedInterface*> sorted;
  // Each entry goes directly after the last one it derives from, or to the front if there is none.
  // For C with bases A and B, where B derives from A: {C}, then {A, C}, then {A, B, C}.
  for (const WrappedInterface* i : stack) {
    auto at = sorted.begin();
    for (auto it = sorted.begin(); it != sorted.end(); ++it) {
      if (mDeclarations.Implements(FullName(i->Type), FullName((*it)->Type))) at = it + 1;
    }
    sorted.insert(at, i);
  }
  // A wrapper class has just one wrapper as its base, so the marked interfaces must form a single
  // line. If C derives from unrelated A and B, the order is B, A, C; A does not implement B, and
  // the run stops.
  for (size_t k = 0; k + 1 < sorted.size(); ++k) {
    if (!mDeclarations.Implements(FullName(sorted[k + 1]->Type), FullName(sorted[k]->Type))) {
      throw GeneratorError("Invalid type hierarchy: " + FullName(finalType.Type));
    }
  }
  return sorted;
}

std::vector<std::pair<const WrappedMember*, std::shared_ptr<BaseSyncStrategyAttribute>>>
SynchronizerFactory::ListMembersToImplement(const WrappedInterface& interfaceType, const WrappedInterface* baseType) const {
  std::vector<std::pair<const WrappedMember*, std::shared_ptr<BaseSyncStrategyAttribute>>> list;
  for (const WrappedMember* m : GetInterfaceMembers(interfaceType)) {
    // The base wrapper already implements what its interface declares or inherits, so only the
    // rest is written. Members of unmarked interfaces between the two stay in the list and land in
    // this class.
    if (baseType != nullptr && mDeclarations.Implements(FullName(baseType->Type), m->DeclaringTypeName())) continue;
    // Insertion sort: the order's first key relates only interfaces of one
    // line, so it is applied pair by pair.
    auto at = list.end();
    while (at != list.begin() && MembersComparer(m, (at - 1)->first) < 0) --at;
    list.insert(at, {m, GetMemberAttribute(*m)});
  }
  // Compares all pairs, because the insertion above stops at the first member that is not greater
  // and may never meet an equal one further up. The same signature in a base and in its derived
  // interface passes, as the first key separates them; from two unrelated bases it is refused.
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (MembersComparer(list[i].first, list[j].first) == 0) throw GeneratorError("");
    }
  }
  return list;
}

// Covers inherited members too, so for a base wrapper it answers for the whole chain below the new
// class.
bool SynchronizerFactory::OwnsStreams(const WrappedInterface& interfaceType) const {
  for (const WrappedMember* m : GetInterfaceMembers(interfaceType)) {
    if (GetMemberAttribute(*m)->OpensStream()) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

WrapperText SynchronizerFactory::BuildWrapper(const WrappedInterface& interfaceType, const WrappedInterface* baseType,
                                              const std::string& nameSpace, bool isRootType,
                                              const TypeDesc& keyType) const {
  const bool ro = interfaceType.Marking != nullptr && interfaceType.Marking->CanBeReadOnly;
  const bool log = interfaceType.Marking != nullptr && interfaceType.Marking->Log;
  const std::string iface = FullName(interfaceType.Type);
  // The top class of a stack is written for a concrete key type. The classes below it stay
  // templates over TKey and get the key from whoever derives from them, as in
  // "WrapperIBase<Ns::Key>".
  const std::string key = isRootType ? FullName(keyType) : "TKey";
  const auto members = ListMembersToImplement(interfaceType, baseType);
  // The generator fills what a sub-wrapper marking needs to know.
  for (const auto& [member, marking] : members) {
    // A marking cannot search the table itself, so the lookup is done here, before any of its text
    // is requested. With namespace Gen, a property of type Ns::IBar* gets the sub-wrapper class
    // "Gen::WrapperIBar".
    if (auto* wrap = dynamic_cast<WrapAttribute*>(marking.get())) {
      if (member->Kind == MemberKind::Property) {
        const WrappedInterface* t = mDeclarations.FindInterface(Plain(member->Property.Type));
        wrap->TypeIsMarked = t != nullptr && t->Marking != nullptr;
        wrap->SubWrapperClass = (nameSpace.empty() ? "" : nameSpace + "::") + "Wrapper" +
                                (t != nullptr ? NonGenericName(t->Type) : std::string());
      }
    }
  }
  bool ownsStreams = false;
  for (const auto& entry : members) ownsStreams = ownsStreams || entry.second->OpensStream();
  const bool baseOwnsStreams = baseType != nullptr && OwnsStreams(*baseType);

  WrapperText result;
  result.Interface = iface;
  result.ClassName = "Wrapper" + NonGenericName(interfaceType.Type);
  result.IsRoot = isRootType;
  result.KeyType = keyType;
  const std::string ground = "Shared::LogicSynchronizer::Wrapper<" + key + ">";
  std::string baseClass = ground;
  if (baseType != nullptr) {
    result.BaseClass = "Wrapper" + NonGenericName(baseType->Type);
    baseClass = (nameSpace.empty() ? "" : nameSpace + "::") + result.BaseClass + "<" + key + ">";
  }

  std::string& t = result.Text;
  // 1, 2: the namespace, and the synchronizer's names in scope within it.
  if (!nameSpace.empty()) t += T(0) + "namespace " + nameSpace + " {";
  t += T(0) + "using namespace Shared::LogicSynchronizer;" + NL;
  // 3: the class head. A class of a chain's lower part is shared by the
  // classes derived from it, so it holds its interface as a virtual base.
  if (!isRootType) t += T(1) + "template <class TKey>";
  t += T(1) + "class " + result.ClassName + " : public " + baseClass + ", public " + (isRootType ? "" : "virtual ") +
       iface;
  if (interfaceType.Releasable) t += ", public virtual Shared::IReleasable";
  // ILogicStream enters the chain once, at the lowest class that opens a stream; classes above
  // inherit it and override Receive. Naming it again would give the object two ILogicStream bases.
  if (ownsStreams && !baseOwnsStreams) t += ", public Shared::LogicSynchronizer::ILogicStream";
  t += " {";
  // 4: fields.
  t += T(1) + "private:";
  t += T(2) + iface + "* const mCore;" + T(0);
  for (const auto& [member, marking] : members) t += marking->AdditionalFields(*member);
  // 5: the constructor; the base wrapper opens its streams first.
  t += T(0) + T(1) + "public:";
  t += T(2) + result.ClassName + "(Shared::LogicSynchronizer::ISyncContextViewForWrapper<" + key + ">* context, " +
       iface + "* core" + (ro ? ", std::function<bool()> readOnly = {}" : "") + ")";
  // The base arguments take four forms: "(context, {})" for a plain class directly on the ground
  // wrapper, "(context, std::move(readOnly))" if it can be read-only, "(context, core)" over
  // another wrapper, and "(context, core, std::move(readOnly))" for both.
  t += T(3) + ": " + baseClass + "(context, " + (baseType != nullptr ? "core" : "") +
       (baseType != nullptr && ro ? ", " : "") + (ro ? "std::move(readOnly)" : (baseType != nullptr ? "" : "{}")) +
       "), mCore(core) {";
  for (const auto& [member, marking] : members) t += marking->AppendConstructor(*member, log || marking->Log());
  t += T(2) + "}";
  // 6: the replay of every stream this class opened.
  if (ownsStreams) {
    t += T(0) + T(2) +
         "bool Receive(Shared::LogicSynchronizer::StreamId streamId, Shared::LogicSynchronizer::BufferDataReader& "
         "reader) override {";
    // Starts true when the base has streams, because Receive then passes the reader on to it.
    // Otherwise the reader is used only if some recorded member has parameters; when none has, the
    // cast to void keeps the generated code free of an unused-parameter warning.
    bool readsArguments = baseOwnsStreams;
    for (const auto& [member, marking] : members) {
      readsArguments = readsArguments || (marking->OpensStream() && !member->RecordedParameters().empty());
    }
    // Streams without arguments read nothing.
    if (!readsArguments) t += T(3) + "static_cast<void>(reader);";
    for (const auto& [member, marking] : members) {
      if (!marking->OpensStream()) continue;
      t += T(3) + "if (streamId == " + member->StreamField() + ") {";
      t += marking->FormatReplay(*member, log || marking->Log());
      t += T(4) + "return true;";
      t += T(3) + "}";
    }
    // Ids this class does not know go down the chain, each class answering for the streams it
    // opened. The lowest class with streams ends the search by logging and returning false.
    if (baseOwnsStreams) {
      t += T(3) + "return " + baseClass + "::Receive(streamId, reader);";
    } else {
      t += T(3) + "Shared::Log::e(\"Wrong streamId!\");";
      t += T(3) + "return false;";
    }
    t += T(2) + "}";
  }
  // 7: the members.
  for (const auto& [member, marking] : members) {
    auto* sync = dynamic_cast<BaseSyncAttribute*>(marking.get());
    // The read-only check goes only to markings derived from BaseSyncAttribute that have
    // AllowReadonly set. Local, wrapped and conditional members are written without it even if the
    // interface can be read-only.
    const bool guard = ro && sync != nullptr && sync->AllowReadonly;
    t += T(0);
    marking->FormatMember(*member, guard, 2, t);
  }
  if (interfaceType.Releasable) {
    bool declared = false;
    // When Release is declared among the interface's members, the loop above has already written
    // it through its marking, and a second definition would not compile.
    for (const WrappedMember* m : GetInterfaceMembers(interfaceType)) {
      declared = declared || (m->Kind == MemberKind::Method && m->Method.Name == "Release" &&
                              m->Method.DeclaringTypeName == "Shared::IReleasable");
    }
    if (!declared) {
      // The holder releases the wrapper; the core has an owner of its own.
      t += T(0) + T(2) + "void Release() override {";
      // The core is released before "delete this", since mCore is gone afterwards. The generated
      // Release thus requires a wrapper created with new, and nothing may use the wrapper after
      // the call.
      if (interfaceType.ReleasesCore) t += T(3) + "mCore->Release();";
      t += T(3) + "delete this;" + T(2) + "}";
    }
  }
  // 8: closed.
  t += T(1) + "};";
  if (!nameSpace.empty()) t += T(0) + "}  // namespace " + nameSpace;
  t += NL;
  return result;
}

// Writes static_asserts that let the compiler compare the declaration table with the real types.
// Only parameters that get recorded are examined, together with their type arguments one level
// deep.
std::string SynchronizerFactory::BuildChecks(const WrappedInterface& interfaceType, const WrappedInterface* baseType,
                                             const std::string& nameSpace, bool isRootType) const {
  const std::string className =
      (nameSpace.empty() ? "" : nameSpace + "::") + std::string("Wrapper") + NonGenericName(interfaceType.Type);
  std::string text;
  std::vector<std::string> seen;
  // One enum or model often occurs in many signatures; its line is kept the first time only, in
  // order of first use.
  const auto once = [&](const std::string& line) {
    if (std::find(seen.begin(), seen.end(), line) != seen.end()) return;
    seen.push_back(line);
    text += T(0) + line;
  };
  for (const auto& [member, marking] : ListMembersToImplement(interfaceType, baseType)) {
    if (!marking->OpensStream()) continue;
    for (const ParamDesc& p : member->RecordedParameters()) {
      std::vector<const TypeDesc*> types{&p.Type};
      for (const TypeDesc& a : p.Type.GenericArguments) types.push_back(&a);
      for (const TypeDesc* type : types) {
        const std::string plain = Plain(*type);
        if (type->Category == TypeCategory::Enum) {
          // For an enum Ns::Mode declared over uint8_t, the line fails to compile as soon as the
          // real enum has another underlying type.
          once("static_assert(std::is_same_v<std::underlying_type_t<" + plain + ">, " + type->UnderlyingType +
               ">, \"" + plain + " is declared over " + type->UnderlyingType + "\");");
        } else if (type->Category == TypeCategory::Model) {
          once("static_assert(std::is_base_of_v<Serializer::IDataStruct, " + plain + ">, \"" + plain +
               " is declared a model\");");
        }
      }
    }
  }
  // Only the top class can be tested this way, because the classes below it are templates and
  // their bare name is no type.
  if (isRootType) {
    once("static_assert(!std::is_abstract_v<" + className + ">, \"" + className +
         ": the declaration table misses members of its interface\");");
  }
  return text.empty() ? text : text + NL;
}

std::string SynchronizerFactory::BuildExtension(const WrappedInterface& interfaceType, const std::string& nameSpace,
                                                const TypeDesc& keyType) const {
  const std::string className = "Wrapper" + NonGenericName(interfaceType.Type);
  std::string t;
  if (!nameSpace.empty()) t += T(0) + "namespace " + nameSpace + " {";
  t += T(1) + "class " + className + "Extension {";
  t += T(1) + "public:";
  t += T(2) + "template <class TObject>";
  // An object that is not this wrapper, or a null pointer, gives a null cast and may be modified;
  // the causer is asked only about the wrapper's key. The cast needs TObject to be polymorphic.
  t += T(2) + "static bool CanModify(const TObject* obj, const Shared::LogicSynchronizer::ICauserChecker<" +
       FullName(keyType) + ">& causer) {";
  t += T(3) + "const auto* wrapper = dynamic_cast<const " + className + "*>(obj);";
  t += T(3) + "return wrapper == nullptr || causer.CanModify(wrapper->Key());";
  t += T(2) + "}";
  t += T(1) + "};";
  if (!nameSpace.empty()) t += T(0) + "}  // namespace " + nameSpace;
  return t + NL;
}

std::vector<WrapperText> SynchronizerFactory::Build(const std::string& nameSpace,
                                                    const std::vector<TypeKeyPair>& rootLogicTypes) const {
  // 1. The roots and the marked interfaces their properties hand out.
  std::vector<std::pair<const WrappedInterface*, TypeDesc>> work;
  // Comparing pointers is enough because every entry comes from FindInterface, which yields one
  // pointer per name.
  const auto entered = [&](const WrappedInterface* i) {
    for (const auto& entry : work) {
      if (entry.first == i) return true;
    }
    return false;
  };
  for (const TypeKeyPair& root : rootLogicTypes) {
    const std::string name = FullName(root.WrapperType);
    const WrappedInterface* i = mDeclarations.FindInterface(name);
    if (i == nullptr) {
      mErrorLog("Skip root type " + name);
      continue;
    }
    if (i->Marking == nullptr) throw GeneratorError("The root type " + name + " has no [Wrapper] attribute");
    // A root already reached from an earlier root keeps the key type it was entered with. Its
    // references need no second walk, as the earlier one ran to the end.
    if (entered(i)) continue;
    work.emplace_back(i, root.KeyType);
    std::deque<const WrappedInterface*> queue{i};
    while (!queue.empty()) {
      const WrappedInterface* next = queue.front();
      queue.pop_front();
      for (const WrappedInterface* referenced : ReferencedTypes(*next)) {
        if (entered(referenced)) continue;
        // Interfaces handed out by properties inherit the key type of the root that reaches them
        // first.
        work.emplace_back(referenced, root.KeyType);
        queue.push_back(referenced);
      }
    }
  }
  // 2. Each stack, base first; an interface is written once.
  std::vector<WrapperText> texts;
  for (const auto& [final, key] : work) {
    const WrappedInterface* previous = nullptr;
    for (const WrappedInterface* i : WrapperStack(*final)) {
      bool written = false;
      for (const WrapperText& text : texts) written = written || text.Interface == FullName(i->Type);
      // The test "i == final" makes the last class of each stack the concrete one, including those
      // reached only through properties.
      if (!written) texts.push_back(BuildWrapper(*i, previous, nameSpace, i == final, key));
      // Moves on even when the text existed already, so that the next class still names its direct
      // base wrapper.
      previous = i;
    }
  }
  return texts;
}

}  // namespace Tools::CodeGen
