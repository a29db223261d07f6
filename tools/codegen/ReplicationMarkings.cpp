/*
 * Writes the C++ text of wrapper classes that stand before a core object: the overrides, and for
 * some markings a field, a constructor line and the code that replays a recorded call.
 * FormatMember lays out the shell of an override and asks the marking for the body. A recording
 * marking writes the arguments with Push, in parameter order, and FormatReplay reads them with Pop
 * in the same order, so the two must agree for each type. A type that neither can handle throws
 * while generating, so no text comes out for it.
 */
#include "tools/codegen/ReplicationMarkings.h"

#include "tools/codegen/SynchronizerFactory.h"

namespace Shared::LogicSynchronizer {

using Tools::CodeGen::GeneratorError;
using Tools::CodeGen::InvalidOperationError;
using Tools::CodeGen::MemberKind;
using Tools::CodeGen::MethodDesc;
using Tools::CodeGen::ParamDesc;
using Tools::CodeGen::PropertyDesc;
using Tools::CodeGen::SynchronizerFactory;
using Tools::CodeGen::TypeCategory;
using Tools::CodeGen::TypeDesc;

namespace {

// No literal in this file holds a line break: the layout of the generated text rests on what Tab
// puts before each line.
const std::string& T(int level) { return SynchronizerFactory::Tab(level); }

const char* const HELPERS = "Shared::LogicSynchronizer::SerializerHelpers::";

// The serializer's name of a primitive: AddByte, ReadSingle, ...
const char* PrimitiveName(const TypeDesc& type) {
  // The name alone is not enough: a qualified, nested, generic or pointer type of the same name
  // must not pass for a primitive. Constness and references are not looked at. On null, Push and
  // Pop go on to their other cases.
  if (!type.Namespace.empty() || !type.DeclaringType.empty() || !type.GenericArguments.empty() ||
      type.PointerDepth > 0) {
    return nullptr;
  }
  struct Row {
    const char* Cpp;
    const char* Name;
  };
  // The two pointer-sized integers are none of these.
  static const Row rows[] = {{"bool", "Boolean"}, {"uint8_t", "Byte"},    {"int8_t", "SByte"},   {"int16_t", "Int16"},
                             {"uint16_t", "UInt16"}, {"int32_t", "Int32"}, {"uint32_t", "UInt32"}, {"int64_t", "Int64"},
                             {"uint64_t", "UInt64"}, {"char16_t", "Char"}, {"float", "Single"},  {"double", "Double"}};
  for (const Row& row : rows) {
    if (type.Name == row.Cpp) return row.Name;
  }
  return nullptr;
}

// The argument count is part of the match, so a caller that asked for one argument may index
// GenericArguments[0] without a check of its own.
bool IsTemplate(const TypeDesc& type, const char* nameSpace, const char* name, size_t arguments) {
  return type.Namespace == nameSpace && type.Name == name && type.DeclaringType.empty() &&
         type.GenericArguments.size() == arguments && type.PointerDepth == 0;
}

// True for std::string and for an optional of it. The inner type must itself be named "string" and
// have no arguments, so an optional of an optional string is refused in spite of the recursion.
bool IsString(const TypeDesc& type) {
  if (type.Namespace == "std" && type.Name == "string" && type.GenericArguments.empty() && type.PointerDepth == 0) {
    return true;
  }
  return IsTemplate(type, "std", "optional", 1) && IsString(type.GenericArguments[0]) &&
         type.GenericArguments[0].GenericArguments.empty() && type.GenericArguments[0].Name == "string";
}

bool IsDeltaTime(const TypeDesc& type) {
  return type.Namespace == "Shared" && type.Name == "DeltaTime" && type.GenericArguments.empty() &&
         type.PointerDepth == 0;
}

// The model a parameter carries, and how: by pointer (the core takes the
// reference over), by reference (released after the call) or shared.
enum class ModelForm { None, Pointer, Reference, Shared };

// `model` is written only when a model or value struct is found, so callers start it at null. It
// points into `type`, which must outlive it. A Model with pointer depth 1 gives Pointer, with 0
// Reference, with 2 None; a value struct gives None, and Push and Pop test for it themselves.
ModelForm FormOfModel(const TypeDesc& type, const TypeDesc*& model) {
  if (IsTemplate(type, "std", "shared_ptr", 1) && type.GenericArguments[0].Category == TypeCategory::Model) {
    model = &type.GenericArguments[0];
    return ModelForm::Shared;
  }
  if (type.Category != TypeCategory::Model && type.Category != TypeCategory::ValueStruct) return ModelForm::None;
  model = &type;
  if (type.Category == TypeCategory::ValueStruct) return type.PointerDepth == 0 ? ModelForm::None : ModelForm::None;
  if (type.PointerDepth == 1) return ModelForm::Pointer;
  if (type.PointerDepth == 0) return ModelForm::Reference;
  return ModelForm::None;
}

// Only an optional of a vector counts as an array; a bare vector does not. `element` is set only
// when the result is true, and points into `type`.
bool IsArray(const TypeDesc& type, const TypeDesc*& element) {
  if (!IsTemplate(type, "std", "optional", 1)) return false;
  const TypeDesc& vector = type.GenericArguments[0];
  if (!IsTemplate(vector, "std", "vector", 1)) return false;
  element = &vector.GenericArguments[0];
  return true;
}

// The model type without pointer, reference and constness.
std::string PlainName(const TypeDesc& type) {
  // Works on a copy, as the caller's description is still needed with its qualifiers. The result
  // can name a local variable's type or a template argument, where a reference would not do.
  TypeDesc plain = type;
  plain.PointerDepth = 0;
  plain.IsByRef = false;
  plain.IsConst = false;
  return SynchronizerFactory::FullName(plain);
}

// The arguments are finished C++ expressions, such as "*unit", and are joined as they are. The
// text has no "return" and no semicolon; callers add them.
std::string Invocation(const WrappedMember& member, const std::vector<std::string>& arguments) {
  std::string text = "mCore->" + SynchronizerFactory::MethodName(member.Method) + "(";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ", ";
    text += arguments[i];
  }
  return text + ")";
}

std::vector<std::string> ParameterNames(const WrappedMember& member) {
  std::vector<std::string> names;
  for (const ParamDesc& p : member.RecordedParameters()) names.push_back(p.Name);
  return names;
}

// "Sent {0}.Name( {1} {2})" with the argument values, or
// "Sent {0}.Name {set;}"; the context's name is argument 0.
std::string LogLine(const WrappedMember& member, const char* verb, int tab) {
  std::string format = std::string(verb) + "{0}." + member.Name();
  std::string arguments = ", this->Context->Name()";
  if (member.Kind == MemberKind::Property) {
    format += " {set;}";
  } else {
    format += "(";
    int32_t n = 1;
    for (const ParamDesc& p : member.Method.Parameters) {
      // Placeholder and argument are added in the same pass, so they stay matched. Counting starts
      // at 1 because {0} is the context's name. The argument is the parameter's bare name, so the
      // log line must stand where that variable is in scope.
      format += " {" + std::to_string(n++) + "}";
      arguments += ", " + p.Name;
    }
    format += ")";
  }
  return T(tab) + "Shared::Log::i(\"" + format + "\"" + arguments + ");";
}

}  // namespace

// ---------------------------------------------------------------------------

const std::string& WrappedMember::Name() const {
  // Kind decides which of the three descriptions is read. The Method case leaves the switch, so
  // that the function ends in a return for the compiler.
  switch (Kind) {
    case MemberKind::Event:
      return Event.Name;
    case MemberKind::Property:
      return Property.Name;
    case MemberKind::Method:
      break;
  }
  return Method.Name;
}

const std::string& WrappedMember::DeclaringTypeName() const {
  switch (Kind) {
    case MemberKind::Event:
      return Event.DeclaringTypeName;
    case MemberKind::Property:
      return Property.DeclaringTypeName;
    case MemberKind::Method:
      break;
  }
  return Method.DeclaringTypeName;
}

// A readable signature for error messages, with the parameter types but not their names;
// WrapAttribute::Check uses it.
std::string WrappedMember::Text() const {
  switch (Kind) {
    case MemberKind::Event:
      return SynchronizerFactory::FullName(Event.Type) + " " + Event.DeclaringTypeName + "." + Event.Name;
    case MemberKind::Property:
      return SynchronizerFactory::FullName(Property.Type) + " " + Property.DeclaringTypeName + "." + Property.Name;
    case MemberKind::Method:
      break;
  }
  std::string text = SynchronizerFactory::FullName(Method.ReturnType) + " " + Method.DeclaringTypeName + "." +
                     SynchronizerFactory::MethodName(Method) + "(";
  for (size_t i = 0; i < Method.Parameters.size(); ++i) {
    if (i > 0) text += ", ";
    text += SynchronizerFactory::FullName(Method.Parameters[i].Type);
  }
  return text + ")";
}

// The parameters' initials keep overloads apart: Move(x, y) gives mMove_xy_Stream, Move(target)
// gives mMove_t_Stream and Stop() gives mStop_Stream. The field, the constructor line and the
// recording code all take the name from here, so it may change only in this place.
std::string WrappedMember::StreamField() const {
  if (Kind != MemberKind::Method) return "m" + Name() + "_Stream";
  std::string initials;
  for (const ParamDesc& p : Method.Parameters) {
    if (!p.Name.empty()) initials += p.Name.front();
  }
  return initials.empty() ? "m" + Name() + "_Stream" : "m" + Name() + "_" + initials + "_Stream";
}

std::vector<ParamDesc> WrappedMember::RecordedParameters() const {
  if (Kind == MemberKind::Method) return Method.Parameters;
  // The name "value" must stay the same as the setter parameter that FormatMember writes, because
  // the recording code refers to it by name.
  if (Kind == MemberKind::Property) return {ParamDesc{"value", Property.Type, false}};
  return {};
}

// ---------------------------------------------------------------------------

std::string BaseSyncStrategyAttribute::AdditionalFields(const WrappedMember&) const { return ""; }
// A marking that overrides none of these three adds no field, no constructor line and no replay
// code.
std::string BaseSyncStrategyAttribute::AppendConstructor(const WrappedMember&, bool) const { return ""; }
std::string BaseSyncStrategyAttribute::FormatReplay(const WrappedMember&, bool) const { return ""; }

// Appends to `dst` and leaves what it already holds. The read-only guard is put round setters and
// methods; getters and events are written without it.
void BaseSyncStrategyAttribute::FormatMember(const WrappedMember& member, bool checkForReadOnlyFlag, int baseTab,
                                             std::string& dst) const {
  const int b = baseTab;
  switch (member.Kind) {
    case MemberKind::Property: {
      const PropertyDesc& p = member.Property;
      // As the interface declares it (constness and references kept).
      const std::string type = SynchronizerFactory::DeclarationType(p.Type);
      if (p.CanRead) {
        dst += T(b) + type + " " + p.Name + "() const override {";
        dst += FormatGetter(member, Log(), b + 1);
        dst += T(b) + "}";
      }
      if (p.CanWrite) {
        // Sets the setter off from the getter, so it is needed only when both are written.
        if (p.CanRead) dst += T(0);
        dst += T(b) + "void Set" + p.Name + "(" + type + " value) override {";
        if (checkForReadOnlyFlag) {
          dst += T(b + 1) + "if (!this->IsReadOnly()) {";
          dst += FormatSetter(member, Log(), b + 2);
          dst += T(b + 1) + "}";
        } else {
          dst += FormatSetter(member, Log(), b + 1);
        }
        dst += T(b) + "}";
      }
      return;
    }
    case MemberKind::Method: {
      const MethodDesc& m = member.Method;
      dst += T(b) + SynchronizerFactory::PrintMethodDeclaration(
                        m, IsVirtual ? Tools::CodeGen::MethodDeclType::Virtual : Tools::CodeGen::MethodDeclType::Explicit) +
             " {";
      // With the guard, a read-only wrapper skips the whole body, recording and core call alike. A
      // method with a result then falls through to the line after the guard, so its return type
      // must be constructible from {}.
      if (checkForReadOnlyFlag) {
        dst += T(b + 1) + "if (!this->IsReadOnly()) {";
        dst += FormatMethod(member, Log(), b + 2);
        dst += T(b + 1) + "}";
        // Guarded members return nothing of their own.
        if (m.ReturnsValue()) dst += T(b + 1) + "return {};";
      } else {
        dst += FormatMethod(member, Log(), b + 1);
      }
      dst += T(b) + "}";
      return;
    }
    case MemberKind::Event: {
      // Never replicated, whatever the marking: the handlers join the core's.
      const std::string type = SynchronizerFactory::FullName(member.Event.Type);
      const std::string& name = member.Event.Name;
      dst += T(b) + type + "::Subscription Subscribe" + name + "(" + type + "::Handler handler) override {";
      // The core's own subscription is handed back unchanged, which is why Unsubscribe can pass it
      // straight on to the core.
      dst += T(b + 1) + "return mCore->Subscribe" + name + "(std::move(handler));";
      dst += T(b) + "}";
      dst += T(b) + "bool Unsubscribe" + name + "(" + type + "::Subscription subscription) override {";
      dst += T(b + 1) + "return mCore->Unsubscribe" + name + "(subscription);";
      dst += T(b) + "}";
      return;
    }
  }
}

// ---------------------------------------------------------------------------

std::string BaseSyncAttribute::FormatGetter(const WrappedMember& property, bool, int tab) const {
  // Reading is not recorded: the getter goes to the core and opens no session.
  return T(tab) + "return mCore->" + property.Property.Name + "();";
}

// The braces keep `session` local to the record. It is disposed of before the block ends, and the
// core call is written after the block, so a replicated call that the core makes in turn does not
// fall inside this session.
std::string BaseSyncAttribute::Record(const WrappedMember& member, bool putLogs, int tab) const {
  std::string text = T(tab) + "{";
  text += T(tab + 1) + "Shared::LogicSynchronizer::Session session = this->Context->Send(" + member.StreamField() + ");";
  for (const ParamDesc& p : member.RecordedParameters()) text += Push(p.Type, p.Name, tab + 1);
  if (putLogs) text += LogLine(member, "Sent ", tab + 1);
  text += T(tab + 1) + "session.Dispose();";
  text += T(tab) + "}";
  return text;
}

std::string BaseSyncAttribute::FormatSetter(const WrappedMember& property, bool putLogs, int tab) const {
  return Record(property, putLogs, tab) + T(tab) + "mCore->Set" + property.Property.Name + "(value);";
}

std::string BaseSyncAttribute::FormatMethod(const WrappedMember& method, bool putLogs, int tab) const {
  // The record has to come first, since for a method with a result the core call is the return
  // statement and nothing after it would run.
  return Record(method, putLogs, tab) + T(tab) + (method.Method.ReturnsValue() ? "return " : "") +
         Invocation(method, ParameterNames(method)) + ";";
}

std::string BaseSyncAttribute::AdditionalFields(const WrappedMember& member) const {
  return T(2) + "Shared::LogicSynchronizer::StreamId " + member.StreamField() + ";";
}

// Streams are created in the order in which these lines stand in the constructor, so reordering
// members changes the order of the NewDataStream calls.
std::string BaseSyncAttribute::AppendConstructor(const WrappedMember& member, bool) const {
  return T(3) + member.StreamField() + " = this->Context->NewDataStream(this);";
}

// Writes the receiving side of Record: it declares one local per recorded parameter, named like
// the parameter, then calls the core directly, so replaying does not record the call again.
std::string BaseSyncAttribute::FormatReplay(const WrappedMember& member, bool putLogs) const {
  std::string text;
  const std::vector<ParamDesc> params = member.RecordedParameters();
  // A property's log line shows no value, so it can stand before the read; a method's names its
  // arguments and has to wait until they are declared.
  if (member.Kind == MemberKind::Property && putLogs) text += LogLine(member, "Received ", 4);
  std::vector<std::string> arguments;
  for (const ParamDesc& p : params) {
    text += Pop(p.Type, p.Name, 0, 4);
    const TypeDesc* model = nullptr;
    switch (FormOfModel(p.Type, model)) {
      case ModelForm::Pointer:
        // The local is a ModelRef here. A pointer parameter takes the reference over, so it must
        // be given up by the local; a reference parameter only borrows, and the local keeps the
        // model until its scope ends.
        arguments.push_back(std::string(HELPERS) + "HandOver(" + p.Name + ")");
        break;
      case ModelForm::Reference:
        arguments.push_back("*" + p.Name);
        break;
      default:
        arguments.push_back(p.Name);
    }
  }
  if (member.Kind == MemberKind::Method) {
    if (putLogs) text += LogLine(member, "Received ", 4);
    // The core's result is dropped: a replayed call has no caller waiting for it.
    text += T(4) + Invocation(member, arguments) + ";";
  } else {
    // Only a property may come here. RecordedParameters gives an event no parameters, and front()
    // needs one.
    text += T(4) + "mCore->Set" + member.Property.Name + "(" + arguments.front() + ");";
  }
  return text;
}

// Returns the statements that write one value; `value` is the C++ expression to write, not data.
// The first matching case wins, and any case added or changed here needs its counterpart in Pop,
// or the reader loses its place in the stream.
std::string BaseSyncAttribute::Push(const TypeDesc& type, const std::string& value, int tab) const {
  const std::string writer = "session.Writer()";
  if (const char* primitive = PrimitiveName(type)) return T(tab) + writer + ".Add" + primitive + "(" + value + ");";
  if (IsString(type)) return T(tab) + HELPERS + "WriteString(" + writer + ", " + value + ");";
  const TypeDesc* model = nullptr;
  const ModelForm form = FormOfModel(type, model);
  if (type.Category == TypeCategory::ValueStruct && type.PointerDepth == 0) {
    // The helper gets a named copy. At tab 3 it is called value3, which differs from a setter's
    // `value`, and the braces round it let several such parameters follow one another.
    const std::string copy = "value" + std::to_string(tab);
    return T(tab) + "{" + T(tab + 1) + PlainName(type) + " " + copy + " = " + value + ";" + T(tab + 1) + HELPERS +
           "Write(" + writer + ", " + copy + ");" + T(tab) + "}";
  }
  switch (form) {
    case ModelForm::Pointer:
    case ModelForm::Shared:
      return T(tab) + HELPERS + "WriteModel(" + writer + ", " + value + ");";
    case ModelForm::Reference:
      // WriteModel is given a pointer in every form, so a model passed by reference has its
      // address taken.
      return T(tab) + HELPERS + "WriteModel(" + writer + ", &" + value + ");";
    case ModelForm::None:
      break;
  }
  const TypeDesc* element = nullptr;
  if (IsArray(type, element)) {
    // Pop names the element type in ReadArray<...> when the code is generated, so interfaces and
    // model classes that are not sealed are refused, on both sides.
    if (element->Category == TypeCategory::Interface || element->IsModelInterface) {
      throw InvalidOperationError("Can't synchronize array of " + SynchronizerFactory::FullName(type));
    }
    if (element->Category == TypeCategory::Model && !element->IsSealed) {
      throw InvalidOperationError("Can't synchronize array of not sealed classes " + SynchronizerFactory::FullName(type));
    }
    const std::string copy = "value" + std::to_string(tab);
    return T(tab) + "{" + T(tab + 1) + PlainName(type) + " " + copy + " = " + value + ";" + T(tab + 1) + HELPERS +
           "WriteArray(" + writer + ", " + copy + ");" + T(tab) + "}";
  }
  if (type.Category == TypeCategory::Enum && type.PointerDepth == 0) {
    // An enum travels as its underlying integer: one over uint8_t becomes
    // AddByte(static_cast<uint8_t>(...)). The description is built without a namespace because
    // PrimitiveName accepts no other. An underlying type outside its table falls through to the
    // error at the end.
    TypeDesc underlying = TypeDesc::Named("", type.UnderlyingType);
    if (const char* primitive = PrimitiveName(underlying)) {
      return T(tab) + writer + ".Add" + primitive + "(static_cast<" + type.UnderlyingType + ">(" + value + "));";
    }
  }
  if (IsDeltaTime(type)) return T(tab) + HELPERS + "WriteDeltaTime(" + writer + ", " + value + ");";
  // Stops the generator instead of leaving a parameter out, which would shift everything read
  // after it.
  throw GeneratorError("Can't write type: " + SynchronizerFactory::FullName(type));
}

// Returns the statements that declare a local named `value` and fill it from `reader`. The cases
// must read just what Push wrote for the same type. `depth` serves only to name helper variables.
std::string BaseSyncAttribute::Pop(const TypeDesc& type, const std::string& value, int depth, int tab) const {
  const std::string plain = PlainName(type);
  if (const char* primitive = PrimitiveName(type)) {
    return T(tab) + "const " + plain + " " + value + " = reader.Read" + primitive + "();";
  }
  if (IsString(type)) {
    const bool optional = type.Name == "optional";
    // ReadString yields an optional. A parameter that is an optional string keeps the difference
    // between absent and empty; a plain string turns absent into empty.
    return T(tab) + "const " + plain + " " + value + " = " + HELPERS + "ReadString(reader)" +
           (optional ? "" : ".value_or(std::string())") + ";";
  }
  const TypeDesc* model = nullptr;
  const ModelForm form = FormOfModel(type, model);
  if (type.Category == TypeCategory::ValueStruct && type.PointerDepth == 0) {
    return T(tab) + "const " + plain + " " + value + " = " + HELPERS + "Read<" + plain + ">(reader);";
  }
  switch (form) {
    case ModelForm::Pointer:
    case ModelForm::Reference:
      return T(tab) + "Serializer::ModelRef<" + plain + "> " + value + " = " + HELPERS + "ReadModel<" + plain +
             ">(reader);";
    case ModelForm::Shared:
      // `plain` is the whole shared_ptr type here, while ReadShared wants the model inside it,
      // hence the second name.
      return T(tab) + "const " + plain + " " + value + " = " + HELPERS + "ReadShared<" + PlainName(*model) +
             ">(reader);";
    case ModelForm::None:
      break;
  }
  const TypeDesc* element = nullptr;
  if (IsArray(type, element)) {
    if (element->Category == TypeCategory::Interface || element->IsModelInterface) {
      throw InvalidOperationError("Can't synchronize interface " + SynchronizerFactory::FullName(type));
    }
    if (element->Category == TypeCategory::Model && !element->IsSealed) {
      throw InvalidOperationError("Can't synchronize not sealed class " + SynchronizerFactory::FullName(type));
    }
    // The local has the full optional-of-vector type, but the helper is told only the element
    // type.
    return T(tab) + "const " + plain + " " + value + " = " + HELPERS + "ReadArray<" + PlainName(*element) +
           ">(reader);";
  }
  if (type.Category == TypeCategory::Enum && type.PointerDepth == 0) {
    TypeDesc underlying = TypeDesc::Named("", type.UnderlyingType);
    if (const char* primitive = PrimitiveName(underlying)) {
      // Read as its integer, then converted; the integer's name carries the
      // depth so that nested reads never clash.
      const std::string raw = "raw" + std::to_string(depth) + "_" + value;
      return T(tab) + "const " + type.UnderlyingType + " " + raw + " = reader.Read" + primitive + "();" + T(tab) +
             "const " + plain + " " + value + " = static_cast<" + plain + ">(" + raw + ");";
    }
  }
  if (IsDeltaTime(type)) return T(tab) + "const Shared::DeltaTime " + value + " = " + HELPERS + "ReadDeltaTime(reader);";
  // Reached by the same types for which Push gives up, so a member that cannot be read back is not
  // recorded either.
  throw GeneratorError("Can't read type: " + SynchronizerFactory::FullName(type));
}

// ---------------------------------------------------------------------------

namespace {
bool IsId(const TypeDesc& type, const char* name) { return IsTemplate(type, "Shared", name, 1); }
}  // namespace

// The id types are taken out before the general cases, which have none for them: ID goes as 32
// bits, IDSByte as 8. Everything else is left to the base.
std::string SyncAttribute::Push(const TypeDesc& type, const std::string& value, int tab) const {
  if (IsId(type, "ID")) return T(tab) + "session.Writer().AddInt32(" + value + ".SerializeTo());";
  if (IsId(type, "IDSByte")) return T(tab) + "session.Writer().AddSByte(" + value + ".SerializeTo());";
  return BaseSyncAttribute::Push(type, value, tab);
}

std::string SyncAttribute::Pop(const TypeDesc& type, const std::string& value, int depth, int tab) const {
  for (const char* name : {"ID", "IDSByte"}) {
    if (!IsId(type, name)) continue;
    // The width must match the one Push chose. A parameter `target` of type ID becomes an int32_t
    // id0_target read with ReadInt32, from which DeserializeFrom then makes `target`.
    const bool wide = std::string(name) == "ID";
    const std::string raw = "id" + std::to_string(depth) + "_" + value;
    return T(tab) + "const " + std::string(wide ? "int32_t " : "int8_t ") + raw + " = reader." +
           (wide ? "ReadInt32" : "ReadSByte") + "();" + T(tab) + "const " + PlainName(type) + " " + value + " = " +
           PlainName(type) + "::DeserializeFrom(" + raw + ");";
  }
  return BaseSyncAttribute::Pop(type, value, depth, tab);
}

// ---------------------------------------------------------------------------

BaseConditionalSyncAttribute::BaseConditionalSyncAttribute() : mSyncStrategy(std::make_shared<BaseSyncAttribute>()) {}

// The inner strategy holds a log flag of its own, so the setting has to reach both objects.
void BaseConditionalSyncAttribute::SetLog(bool value) {
  BaseSyncStrategyAttribute::SetLog(value);
  mSyncStrategy->SetLog(value);
}

// The value comes from the wrapper's own struct and not from the core: a property Speed gives
// "return mSpeed_Struct.Speed;".
std::string BaseConditionalSyncAttribute::FormatGetter(const WrappedMember& property, bool, int tab) const {
  return T(tab) + "return m" + property.Property.Name + "_Struct." + property.Property.Name + ";";
}

// This throw is part of the generated text: generating succeeds, and the exception comes only when
// the wrapper's setter is called.
std::string BaseConditionalSyncAttribute::FormatSetter(const WrappedMember&, bool, int tab) const {
  return T(tab) + "throw Shared::InvalidOperationException(\"Wrong usage of conditional setter\");";
}

std::string BaseConditionalSyncAttribute::FormatMethod(const WrappedMember&, bool, int tab) const {
  return T(tab) + "throw Shared::InvalidOperationException(\"Wrong usage of conditional method\");";
}

// Replaces the strategy that the base constructor has just made, so that ids are written and read
// here as SyncAttribute does it.
ConditionalSyncAttribute::ConditionalSyncAttribute() { mSyncStrategy = std::make_shared<SyncAttribute>(); }

// ---------------------------------------------------------------------------

std::string NoSyncAttribute::FormatGetter(const WrappedMember& property, bool, int tab) const {
  return T(tab) + "return mCore->" + property.Property.Name + "();";
}

// The core is changed without a session, so the change stays local to this wrapper's core.
std::string NoSyncAttribute::FormatSetter(const WrappedMember& property, bool, int tab) const {
  return T(tab) + "mCore->Set" + property.Property.Name + "(value);";
}

std::string NoSyncAttribute::FormatMethod(const WrappedMember& method, bool, int tab) const {
  // A pooled interface's Release ends the wrapper alone: the core has an
  // owner of its own.
  if (method.Method.Name == "Release" && method.Method.DeclaringTypeName == "Shared::IReleasable" &&
      method.Method.Parameters.empty()) {
    // After this line the wrapper is gone, so nothing that touches it may be generated behind it.
    // All three conditions are needed: another Release, or one with parameters, is passed on to
    // the core.
    return T(tab) + "delete this;";
  }
  return T(tab) + (method.Method.ReturnsValue() ? "return " : "") + Invocation(method, ParameterNames(method)) + ";";
}

// ---------------------------------------------------------------------------

std::string NoUsageAttribute::FormatGetter(const WrappedMember&, bool, int tab) const {
  // The interface still demands an override, so one is written whose body is only this call; the
  // core is not reached.
  return T(tab) + "Shared::LogicSynchronizer::ThrowNotSupportedByWrapper();";
}
std::string NoUsageAttribute::FormatSetter(const WrappedMember&, bool, int tab) const {
  return T(tab) + "Shared::LogicSynchronizer::ThrowNotSupportedByWrapper();";
}
std::string NoUsageAttribute::FormatMethod(const WrappedMember&, bool, int tab) const {
  return T(tab) + "Shared::LogicSynchronizer::ThrowNotSupportedByWrapper();";
}

// ---------------------------------------------------------------------------

void WrapAttribute::Check(const WrappedMember& property) const {
  // Run by the getter, the field and the constructor line alike, so a wrong marking stops the
  // generator whichever of them is asked for first.
  if (property.Kind != MemberKind::Property) throw InvalidOperationError("");
  // The property must be read-only because the getter returns a wrapper fixed at construction; a
  // setter would have nothing to keep it in step with the core.
  if (property.Property.CanWrite || !property.Property.CanRead) {
    throw InvalidOperationError(property.Text() + " is not a getter");
  }
  if (!TypeIsMarked) {
    throw InvalidOperationError("type '" + PlainName(property.Property.Type) + "' has no [Wrapper] attribute");
  }
}

std::string WrapAttribute::FormatGetter(const WrappedMember& property, bool, int tab) const {
  Check(property);
  // The caller gets a plain pointer and no ownership: it is either this wrapper itself or the one
  // held by the member's unique_ptr.
  return T(tab) + (UseSelf ? "return this;" : "return m" + property.Property.Name + ".get();");
}

// Thrown while generating, unlike the conditional marking's text. Check admits only getters, for
// which FormatMember asks for no setter.
std::string WrapAttribute::FormatSetter(const WrappedMember&, bool, int) const { throw InvalidOperationError(""); }
std::string WrapAttribute::FormatMethod(const WrappedMember&, bool, int) const { throw InvalidOperationError(""); }

std::string WrapAttribute::AdditionalFields(const WrappedMember& member) const {
  Check(member);
  if (UseSelf) return "";
  // The field owns the sub-wrapper, which therefore ends with this wrapper. With UseSelf there is
  // no second object and so no field.
  return T(2) + "std::unique_ptr<" + PlainName(member.Property.Type) + "> m" + member.Property.Name + ";";
}

// The core's property is read once, when the wrapper is built, and the getter returns the same
// sub-wrapper from then on. mCore and Context must be set before this line runs.
std::string WrapAttribute::AppendConstructor(const WrappedMember& member, bool) const {
  Check(member);
  if (UseSelf) return "";
  // The sub-wrapper opens its streams here, at the member's place.
  return T(3) + "m" + member.Property.Name + ".reset(new " + SubWrapperClass + "(this->Context, mCore->" +
         member.Property.Name + "()));";
}

}  // namespace Shared::LogicSynchronizer
