#pragma once

// A boolean formula of a scenario trigger over unit tags: every tag is an
// outside name of the formula that is true when the trigger reported the
// tag complete since the last evaluation. Each evaluation starts a new
// cycle of reports.

#include <string>
#include <string_view>
#include <vector>

#include "core/storage/StorageFolder.h"
#include "formula/core/Expression.h"

namespace Shared::Battle::Trusted {

class ScenarioFunctionContext final : public Quill::Core::IExternalContext {
 public:
  ScenarioFunctionContext();
  // A name reported complete answers true, any other false; never none.
  const Quill::Core::EntryPointFunction* EntryPoint(std::string_view id) override;
  void TagComplete(const std::string& tag);
  void Clear() { _completedTags.clear(); }
  const std::vector<std::string>& CompletedTags() const { return _completedTags; }

 private:
  static Quill::Core::Ref<Quill::Core::IValue> Success(Quill::Core::ValueSpan args);
  static Quill::Core::Ref<Quill::Core::IValue> Fail(Quill::Core::ValueSpan args);

  std::vector<std::string> _completedTags;
  Quill::Core::EntryPointFunction mTrue;
  Quill::Core::EntryPointFunction mFalse;
};

class ScenarioFunction {
 public:
  // The formula under `name` (a binary item of compiled bytes) and its tags
  // (the string items of the folder name + "_folder"). A missing formula, or
  // one without its tag folder (logged), reads as an empty function.
  ScenarioFunction(Shared::Storage::StorageFolder& from, const std::string& name);
  ScenarioFunction(const ScenarioFunction&) = delete;
  ScenarioFunction& operator=(const ScenarioFunction&) = delete;

  bool IsEmpty() const { return !_context.has_value(); }
  const std::vector<std::string>& GetTags() const { return Tags; }
  bool ContainsTag(const std::string& tag) const;
  void AddTag(const std::string& tag);
  // The formula's answer for the tags reported since the last evaluation;
  // false for an empty function or a result that is no boolean (logged).
  bool Recalculate();
  ScenarioFunctionContext* Context() { return _context ? &*_context : nullptr; }

  static std::string FolderKey(const std::string& name) { return name + "_folder"; }

  std::vector<std::string> Tags;

 private:
  std::optional<ScenarioFunctionContext> _context;
  // The thread's expression pool owns it.
  Quill::Core::IExpression* _expr = nullptr;
  std::string _name;
};

}  // namespace Shared::Battle::Trusted
