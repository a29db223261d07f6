/*
 * Evaluates a formula token by token, stores and reloads it, and keeps the variables of one
 * evaluation. RunTokens finishes what the plain-number lane began: the lane hands its values to
 * mStack, and the tokens go on from the index where it stopped. Both paths share the failure
 * handling here, which empties the stack and variables so that the next evaluation starts fresh.
 */
#include "formula/core/Expression.h"

#include <atomic>
#include <exception>
#include <string>

#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"
#include "formula/core/ExpressionLane.h"
#include "formula/core/ISerializer.h"

namespace Quill::Core {

uint64_t IExternalContext::NewBindingGeneration() {
  static std::atomic<uint64_t> last{0};
  // The first call gives 1, so 0 stays free to mean that slots are not kept. Relaxed order is
  // enough because only uniqueness matters.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

VarBox ExpressionContext::GetOrCreateVariable(std::string_view name) {
  for (const VarBox& box : mVariables) {
    if (box.Name == name) return box;
  }
  mVariables.push_back(VarBox{std::string(name), Values::NaVRef(), this});
  return mVariables.back();
}

void ExpressionContext::UpdateVariable(VarBox& box, Ref<IValue> val) {
  for (VarBox& record : mVariables) {
    if (record.Name == box.Name) {
      // `val` is moved from here, so the record below must take its value from the box.
      box.Value = std::move(val);
      box.Context = this;
      record.Value = box.Value;
      record.Context = this;
      return;
    }
  }
}

Expression::Expression() = default;

Expression::Expression(std::optional<std::string> expression, TokenList tokens)
    : mExpression(std::move(expression)), mTokens(std::move(tokens)) {}

Expression::~Expression() {
  // Values left by an evaluation that never finished go before the tokens.
  Clean();
}

Ref<IValue> Expression::EvaluateTokens(IExternalContext* externalContext) { return RunTokens(externalContext, 0); }

// The stack must already hold what the tokens before `first` left; from 0 it must be empty.
Ref<IValue> Expression::RunTokens(IExternalContext* externalContext, size_t first) {
  Ref<IValue> result = Values::NaVRef();
  try {
    const size_t count = mTokens.size();
    for (size_t i = first; i < count; ++i) {
      Ref<IValue> value = mTokens[i]->Evaluate(mExpressionContext, mStack, externalContext);
      if (value) mStack.Push(std::move(value));
    }
    // With three values left this logs 3, returns the top one and drops the other two; with none
    // the result stays NaV.
    if (mStack.Count() != 1) {
      Shared::Log::e("Fail to calculate expression '{0}'. Stack count = {1}", mExpression ? *mExpression : std::string(),
                     mStack.Count());
    }
    if (mStack.Count() >= 1) {
      result = mStack.Pop();
      mStack.Clear();
    }
    mExpressionContext.Collect();
    return result;
  } catch (const std::exception& e) {
    Failed(e);
    return result;
  } catch (...) {
    Clean();
    throw;
  }
}

void Expression::Failed(const std::exception& e) {
  Shared::Log::wtf("Fail to calculate expression '" + (mExpression ? *mExpression : std::string("unknown")) + "'.", e);
  Clean();
}

void Expression::Clean() noexcept {
  DropSlots();
  mStack.Clear();
  mExpressionContext.Collect();
}

Shared::ByteArray* Expression::Serialize(ISerializer& serializer) {
  serializer.Add(mExpression);
  int32_t count = mTokens.size() > size_t(INT32_MAX) ? INT32_MAX : int32_t(mTokens.size());
  serializer.Add(count);
  for (int32_t i = 0; i < count; ++i) serializer.AddToken(mTokens[size_t(i)]);
  return serializer.Data();
}

bool Expression::Deserialize(ISerializer& serializer) {
  mExpression.reset();
  // The next evaluation prepares again, which raises mPreparedCount and so retires lanes compiled
  // for the old tokens.
  mPrepared = false;
  // What Evaluate bound was for the old tokens.
  mBoundContext = nullptr;
  // Steps hold bare pointers to constants and names inside the tokens, so they go before the
  // tokens do.
  mSteps.clear();
  try {
    serializer.Add(mExpression);
    mTokens.clear();
    int32_t count = 0;
    serializer.Add(count);
    // Every token takes at least its 4-byte id.
    if (count < 0 || int64_t(count) * 4 > serializer.BytesLeft()) {
      // Thrown before the reserve, so a bad count allocates nothing: 10 tokens need 40 bytes, and
      // 39 left is refused.
      throw Shared::InvalidDataException("Token count " + std::to_string(count) + " exceeds the data");
    }
    mTokens.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
      Ref<IRunTimeToken> token;
      serializer.AddToken(token);
      if (!token) {
        DBG::Diagnostics::Assert(false, "Token {0} of {1} could not be read", i, count);
        // A partly read list is never kept.
        mTokens.clear();
        return false;
      }
      mTokens.push_back(std::move(token));
    }
    return true;
  } catch (const std::exception& e) {
    Shared::Log::wtf("Failed to deserialize expression '" + (mExpression ? *mExpression : std::string("unknown")) + "'.",
                     e);
    mTokens.clear();
    return false;
  }
}

}  // namespace Quill::Core

namespace Quill::Extensions {

VoidContext& VoidContext::Instance() {
  static VoidContext instance;
  return instance;
}

}  // namespace Quill::Extensions
