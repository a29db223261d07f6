#pragma once

// The replication markings of the wrapped interfaces and of their members,
// as data the wrapper generator reads. The interface marking says that an
// interface gets a wrapper; a member marking says how one member is
// treated, and each marking class writes its own part of the wrapper (its
// fields, its constructor part, its replay, the bodies of its accessors and
// methods), so that a new marking class is a new way of treating members.
//
// The texts are C++; every piece starts with the line break and indent of
// its nesting level (Tab).

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/codegen/TypeDesc.h"

namespace Tools::CodeGen {

// An invalid-operation error of the generator: a marking used where it
// cannot stand.
class InvalidOperationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The generator stops on refused input with one of these.
class GeneratorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Kinds in the member order: events, then properties, then methods.
enum class MemberKind : uint8_t { Event = 0, Property = 1, Method = 2 };

}  // namespace Tools::CodeGen

namespace Shared::LogicSynchronizer {

class BaseSyncStrategyAttribute;

// One member of a wrapped interface with the markings found on it, in the
// order they were written.
struct WrappedMember {
  Tools::CodeGen::MemberKind Kind = Tools::CodeGen::MemberKind::Method;
  Tools::CodeGen::PropertyDesc Property;  // Kind == Property
  Tools::CodeGen::MethodDesc Method;      // Kind == Method
  Tools::CodeGen::EventDesc Event;        // Kind == Event
  std::vector<std::shared_ptr<BaseSyncStrategyAttribute>> Markings;

  const std::string& Name() const;
  const std::string& DeclaringTypeName() const;
  // "void Ns::IFoo.Bar(int32_t, float)": the member in error texts.
  std::string Text() const;
  // m<Name>_<parameter initials>_Stream; m<Name>_Stream without parameters.
  std::string StreamField() const;
  // The parameters a recording writes: a method's, or the setter's value.
  std::vector<Tools::CodeGen::ParamDesc> RecordedParameters() const;
};

// The interface marking.
class WrapperAttribute {
 public:
  bool CanBeReadOnly = false;
  bool Log = false;
};

class BaseSyncStrategyAttribute {
 public:
  virtual ~BaseSyncStrategyAttribute() = default;

  virtual bool Log() const { return mLog; }
  virtual void SetLog(bool value) { mLog = value; }
  // Bodies at level `tab`.
  virtual std::string FormatGetter(const WrappedMember& property, bool putLogs, int tab) const = 0;
  virtual std::string FormatSetter(const WrappedMember& property, bool putLogs, int tab) const = 0;
  virtual std::string FormatMethod(const WrappedMember& method, bool putLogs, int tab) const = 0;
  // Fields of the member (level 2) and its part of the constructor body
  // (level 3); none by default.
  virtual std::string AdditionalFields(const WrappedMember& member) const;
  virtual std::string AppendConstructor(const WrappedMember& member, bool putLogs) const;
  // The statements a replay of the member runs in Receive (level 4): the
  // reads and the core call; none by default. Its constructor opens the
  // stream these answer.
  virtual std::string FormatReplay(const WrappedMember& member, bool putLogs) const;
  // Whether the member opens a stream of its own.
  virtual bool OpensStream() const { return false; }

  // A whole member (level baseTab): head, then the marking's bodies; with
  // `checkForReadOnlyFlag`, setters and methods run only while the wrapper
  // is not read-only.
  void FormatMember(const WrappedMember& member, bool checkForReadOnlyFlag, int baseTab, std::string& dst) const;

  bool IsVirtual = false;

 protected:
  bool mLog = false;
};

// Replicated: recorded before it runs, replayed on the other peers.
class BaseSyncAttribute : public BaseSyncStrategyAttribute {
 public:
  std::string FormatGetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatSetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatMethod(const WrappedMember& method, bool putLogs, int tab) const override;
  std::string AdditionalFields(const WrappedMember& member) const override;
  std::string AppendConstructor(const WrappedMember& member, bool putLogs) const override;
  std::string FormatReplay(const WrappedMember& member, bool putLogs) const override;
  bool OpensStream() const override { return true; }

  // The statements that record one value into the open `session`.
  virtual std::string Push(const Tools::CodeGen::TypeDesc& type, const std::string& value, int tab) const;
  // The statements that read one value back into a new local `value`;
  // `depth` tells nested reads apart.
  virtual std::string Pop(const Tools::CodeGen::TypeDesc& type, const std::string& value, int depth, int tab) const;

  bool AllowReadonly = true;

 protected:
  std::string Record(const WrappedMember& member, bool putLogs, int tab) const;
};

// As its base, and identifiers travel as their integers.
class SyncAttribute : public BaseSyncAttribute {
 public:
  std::string Push(const Tools::CodeGen::TypeDesc& type, const std::string& value, int tab) const override;
  std::string Pop(const Tools::CodeGen::TypeDesc& type, const std::string& value, int depth, int tab) const override;
};

// Served from a condition record; its strategy only takes the Log setting.
class BaseConditionalSyncAttribute : public BaseSyncStrategyAttribute {
 public:
  BaseConditionalSyncAttribute();
  void SetLog(bool value) override;
  std::string FormatGetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatSetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatMethod(const WrappedMember& method, bool putLogs, int tab) const override;

  std::shared_ptr<BaseSyncAttribute> mSyncStrategy;
};

class ConditionalSyncAttribute : public BaseConditionalSyncAttribute {
 public:
  ConditionalSyncAttribute();
};

// Local: forwarded to the core. Also what an unmarked member gets.
class NoSyncAttribute : public BaseSyncStrategyAttribute {
 public:
  std::string FormatGetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatSetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatMethod(const WrappedMember& method, bool putLogs, int tab) const override;
};

// Not to be used through a wrapper: every use fails.
class NoUsageAttribute : public BaseSyncStrategyAttribute {
 public:
  std::string FormatGetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatSetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatMethod(const WrappedMember& method, bool putLogs, int tab) const override;
};

// A read-only property whose interface is wrapped too: the wrapper hands
// out a sub-wrapper over the core's value (or itself, with UseSelf).
class WrapAttribute : public BaseSyncStrategyAttribute {
 public:
  std::string FormatGetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatSetter(const WrappedMember& property, bool putLogs, int tab) const override;
  std::string FormatMethod(const WrappedMember& method, bool putLogs, int tab) const override;
  std::string AdditionalFields(const WrappedMember& member) const override;
  std::string AppendConstructor(const WrappedMember& member, bool putLogs) const override;

  bool UseSelf = false;
  // Filled by the generator: the wrapper class of the property's type, and
  // whether that type carries the interface marking.
  std::string SubWrapperClass;
  bool TypeIsMarked = false;

 private:
  void Check(const WrappedMember& property) const;
};

}  // namespace Shared::LogicSynchronizer
