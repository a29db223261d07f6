/*
 * Loads a compiled formula and its tag list from storage, then answers it against the tags
 * reported so far. AddTag stores a report in the context; Recalculate runs the expression, which
 * resolves its names through EntryPoint to one of two constant functions, and then wipes the
 * reports. The presence of the context is what marks a function as non-empty, so an empty one
 * ignores reports and answers false.
 */
#include "battle/trusted/scripts/ScenarioFunction.h"

#include <algorithm>

#include "core/bytes/ByteArray.h"
#include "core/storage/StorageBinary.h"
#include "formula/cache/ExpressionPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Quill::Core::IValue;
using Quill::Core::Ref;
using Quill::Core::ValueSpan;

// --- Context -------------------------------------------------------------------

ScenarioFunctionContext::ScenarioFunctionContext() : mTrue(&Success), mFalse(&Fail) {}

Ref<IValue> ScenarioFunctionContext::Success(ValueSpan) { return Quill::Core::Values::Bool(true); }
Ref<IValue> ScenarioFunctionContext::Fail(ValueSpan) { return Quill::Core::Values::Bool(false); }

// The returned pointer leads into this context object, so the context has to stay in place while
// an evaluation uses it.
const Quill::Core::EntryPointFunction* ScenarioFunctionContext::EntryPoint(std::string_view id) {
  const bool completed = std::find(_completedTags.begin(), _completedTags.end(), id) != _completedTags.end();
  return completed ? &mTrue : &mFalse;
}

void ScenarioFunctionContext::TagComplete(const std::string& tag) {
  if (std::find(_completedTags.begin(), _completedTags.end(), tag) == _completedTags.end()) {
    _completedTags.push_back(tag);
  }
}

// --- Function ------------------------------------------------------------------

ScenarioFunction::ScenarioFunction(Shared::Storage::StorageFolder& from, const std::string& name) : _name(name) {
  const Shared::Storage::StorageItemPtr& item = from.GetItem(name);
  const auto* binary = dynamic_cast<const Shared::Storage::StorageBinary*>(item.get());
  if (binary == nullptr) return;
  std::shared_ptr<Shared::Storage::StorageFolder> tags = from.GetFolder(FolderKey(name));
  if (tags == nullptr) {
    // A formula over tags it does not name cannot be bound: refused whole.
    Log::e("ScenarioFunction {0} has no tag folder {1}: read as empty", name, FolderKey(name));
    return;
  }
  const std::optional<std::vector<uint8_t>>& bytes = binary->Value();
  _expr = SharedCode::Shared::ExpressionPool::GetExpression(
      Shared::ByteArray::AssumeControl(bytes ? *bytes : std::vector<uint8_t>{}));
  // Set only after both the formula item and the tag folder were found: the early returns above
  // leave _context unset, which is what IsEmpty tests.
  _context.emplace();
  for (int32_t i = 0; i < tags->Count(); ++i) {
    const Shared::Storage::StorageItemPtr& tag = tags->GetItem(i);
    if (tag != nullptr) Tags.push_back(tag->asString());
  }
}

bool ScenarioFunction::ContainsTag(const std::string& tag) const {
  if (IsEmpty()) return false;
  return std::find(Tags.begin(), Tags.end(), tag) != Tags.end();
}

void ScenarioFunction::AddTag(const std::string& tag) {
  if (_context) _context->TagComplete(tag);
}

bool ScenarioFunction::Recalculate() {
  if (!_context) return false;
  bool answer = false;
  Ref<IValue> result = _expr != nullptr ? _expr->Evaluate(&*_context) : Ref<IValue>();
  const IValue* value = result ? result->Dereference() : nullptr;
  if (value != nullptr && value->Value().kind == Quill::Core::PlainValue::Kind::Bool) {
    answer = value->Value().b;
  } else {
    Log::e("ScenarioFunction {0} has wrong output type: {1} Should be bool", _name,
           value != nullptr ? value->Type()->ToString() : std::string());
  }
  // Cleared after a failed evaluation too, so reports never add up across calls. For a formula
  // that needs tags A and B, reporting A before one call and B before the next gives false both
  // times.
  _context->Clear();
  return answer;
}

}  // namespace Shared::Battle::Trusted
