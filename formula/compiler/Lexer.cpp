/*
 * Cuts formula text into lexemes with an automaton driven by single UTF-16 units.
 * ConstructTokenizer adds the states and links them by character predicates; Process feeds the
 * text to Push, collects a lexeme whenever one ends, and takes the last from Finish. The automaton
 * is kept per thread and carries its state and the unfinished lexeme from push to push, so Process
 * resets it before and after use. Lexemes are not checked for sense here: an unclosed string still
 * comes out as one.
 */
#include "formula/compiler/Lexer.h"

#include <unicode/uchar.h>

#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/Lists.h"
#include "core/text/Utf16.h"

namespace Quill::Compiler {

namespace CharClass {

// Tab and line feed are control characters in Unicode and fail this test. Outside a string they
// still end a lexeme and vanish, because the root has no link for them.
bool IsSeparator(char16_t c) {
  const int8_t t = u_charType(c);
  return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

// Wider than the decimal digits: U+00BD, the fraction one half, counts too and can begin a number
// lexeme.
bool IsNumber(char16_t c) {
  const int8_t t = u_charType(c);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool IsLetter(char16_t c) {
  const int8_t t = u_charType(c);
  return t == U_UPPERCASE_LETTER || t == U_LOWERCASE_LETTER || t == U_TITLECASE_LETTER || t == U_MODIFIER_LETTER ||
         t == U_OTHER_LETTER;
}

bool IsLetterOrDigit(char16_t c) { return IsLetter(c) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }

// Matches the links of state 22 below, so a name that passes stays one lexeme: _a1 passes, 1a and
// the empty name do not.
bool IsName(std::string_view name) {
  if (name.empty()) return false;
  bool first = true;
  bool ok = true;
  Shared::Utf16::ForEachUnit(name, [&](char16_t c) {
    if (first) ok = ok && (c == u'_' || IsLetter(c));
    else ok = ok && (c == u'_' || IsLetterOrDigit(c));
    first = false;
  });
  return ok;
}

}  // namespace CharClass

// ---------------------------------------------------------------------------

Compiler::FSM::StateInfo::StateInfo(FSM& owner, int32_t id, bool) : mOwner(&owner), mStateId(id) {}

// Returns the target, not this state, so a chained LinkTo adds its link to the target. Entry k of
// mPredicates belongs to entry k of mStates, so both must grow together.
Compiler::FSM::IState* Compiler::FSM::StateInfo::LinkTo(IState* state, Predicate predicate) {
  if (state != nullptr && predicate) {
    mPredicates.push_back(std::move(predicate));
    mStates.push_back(state->State());
  }
  return state;
}

// The target must have been added before: for an unknown id no link is made and null comes back.
Compiler::FSM::IState* Compiler::FSM::StateInfo::LinkTo(int32_t state, Predicate predicate) {
  return LinkTo(mOwner->FindState(state), std::move(predicate));
}

// Links are tried in the order they were added and the first match wins. SetCurState reads the -1
// as the default state.
int32_t Compiler::FSM::StateInfo::Jump(char16_t ch) const {
  for (size_t k = 0; k < mPredicates.size(); ++k) {
    if (mPredicates[k](ch)) return mStates[k];
  }
  return -1;
}

Compiler::FSM::FSM(uint32_t defaultState) : mDefaultState(static_cast<int32_t>(defaultState)) {
  AddState(defaultState, false);
}

Compiler::FSM::IState* Compiler::FSM::AddState(uint32_t id, bool isTerminal) {
  const auto key = static_cast<int32_t>(id);
  if (mStates.count(key) != 0) throw Shared::ArgumentException("An item with the same key has already been added.");
  auto state = std::make_unique<StateInfo>(*this, key, isTerminal);
  IState* raw = state.get();
  mStates.emplace(key, std::move(state));
  return raw;
}

Compiler::FSM::IState* Compiler::FSM::FindState(int32_t id) {
  const auto found = mStates.find(id);
  return found == mStates.end() ? nullptr : found->second.get();
}

void Compiler::FSM::SetCurState(int32_t state) {
  if (state < 0) state = mDefaultState;
  if (state == mCurState) return;
  const auto found = mStates.find(state);
  if (found == mStates.end()) {
    DBG::Diagnostics::Assert(false, "FSM has no state {0}", state);
    return;
  }
  mCurState = state;
  mCurStateInfo = found->second.get();
}

void Compiler::FSM::Reset() {
  mToken.clear();
  SetCurState(-1);
}

// Extends the lexeme while a link accepts the character and returns it once none does. Being in
// the default state marks the end, so a character that leads to the root is not stored; that is
// how spaces disappear.
std::optional<std::u16string> Compiler::FSM::Push(char16_t nextChar) {
  if (mCurStateInfo == nullptr) SetCurState(-1);
  SetCurState(mCurStateInfo->Jump(nextChar));
  if (mCurState != mDefaultState) {
    mToken.push_back(nextChar);
    return std::nullopt;
  }
  std::optional<std::u16string> result;
  if (!mToken.empty()) {
    result = mToken;
    mToken.clear();
  }
  // The character that ended the lexeme gets a second try from the root, as it may begin the next.
  // In a+b, pushing + returns a and keeps +, and pushing b returns +.
  SetCurState(-1);
  SetCurState(mCurStateInfo->Jump(nextChar));
  if (mCurState != mDefaultState) mToken.push_back(nextChar);
  return result;
}

std::optional<std::u16string> Compiler::FSM::Finish() const {
  if (mToken.empty()) return std::nullopt;
  return mToken;
}

// ---------------------------------------------------------------------------

namespace {

using CharClass::IsLetter;
using CharClass::IsLetterOrDigit;
using CharClass::IsNumber;
using CharClass::IsSeparator;

Compiler::FSM::Predicate Is(char16_t c) {
  return [c](char16_t x) { return x == c; };
}

Compiler::FSM::Predicate AnyOf(std::u16string set) {
  return [set = std::move(set)](char16_t x) { return set.find(x) != std::u16string::npos; };
}

}  // namespace

std::unique_ptr<Compiler::FSM> Compiler::Pretokenizer::ConstructTokenizer() {
  auto fsm = std::make_unique<FSM>(0);
  for (const uint32_t id : {10u, 12u, 13u, 14u, 15u, 16u, 18u, 19u, 22u, 25u, 26u, 30u, 31u, 32u, 33u, 41u, 42u, 43u,
                            44u, 50u}) {
    fsm->AddState(id, true);
  }
  FSM::IState* root = fsm->Root();
  root->LinkTo(root, IsSeparator);
  root->LinkTo(10, IsNumber);
  root->LinkTo(18, Is(u'"'));
  root->LinkTo(22, [](char16_t c) { return c == u'_' || IsLetter(c); });
  root->LinkTo(26, Is(u'@'));
  root->LinkTo(30, AnyOf(u"<>"));
  root->LinkTo(31, Is(u'='));
  root->LinkTo(32, Is(u'!'));
  root->LinkTo(41, Is(u'&'));
  root->LinkTo(43, Is(u'|'));
  // State 50 has no links onward, so each of these stands alone: -3 gives - and 3, and .5 gives .
  // and 5.
  root->LinkTo(50, AnyOf(u"+-*/^%()[],.;"));

  // Numbers: digits, an optional point and fraction, an optional exponent.
  FSM::IState* digits = fsm->FindState(10);
  digits->LinkTo(10, IsNumber);
  digits->LinkTo(12, Is(u'.'))->LinkTo(13, IsNumber);
  digits->LinkTo(14, AnyOf(u"eE"));
  FSM::IState* fraction = fsm->FindState(13);
  fraction->LinkTo(13, IsNumber);
  fraction->LinkTo(14, AnyOf(u"eE"));
  FSM::IState* exponent = fsm->FindState(14);
  // A sign joins a number only after the e: 1e-5 stays whole through states 10, 14, 15 and 16,
  // while 1-5 makes three lexemes.
  exponent->LinkTo(15, AnyOf(u"+-"))->LinkTo(16, IsNumber);
  exponent->LinkTo(16, IsNumber);
  fsm->FindState(16)->LinkTo(16, IsNumber);

  // Strings keep their quotation marks; there is no escape.
  FSM::IState* open = fsm->FindState(18);
  open->LinkTo(18, [](char16_t c) { return c != u'"'; });
  open->LinkTo(19, Is(u'"'));

  fsm->FindState(22)->LinkTo(22, [](char16_t c) { return c == u'_' || IsLetterOrDigit(c); });
  // The character after @ must be a letter or underscore to join it: @a1 is one lexeme, @1 is two.
  fsm->FindState(26)->LinkTo(25, [](char16_t c) { return c == u'_' || IsLetter(c); });
  fsm->FindState(25)->LinkTo(25, [](char16_t c) { return c == u'_' || IsLetterOrDigit(c); });

  // Only a following = is joined, so <= is one lexeme but <> is two.
  fsm->FindState(30)->LinkTo(33, Is(u'='));
  fsm->FindState(31)->LinkTo(33, Is(u'='));
  fsm->FindState(32)->LinkTo(33, Is(u'='));
  fsm->FindState(41)->LinkTo(42, Is(u'&'));
  fsm->FindState(43)->LinkTo(44, Is(u'|'));
  return fsm;
}

std::vector<std::string> Compiler::Pretokenizer::Process(std::string_view cmd) {
  // One automaton per thread, built on the thread's first call.
  static thread_local std::unique_ptr<FSM> mTokenizer;
  if (!mTokenizer) mTokenizer = ConstructTokenizer();
  FSM& fsm = *mTokenizer;

  Shared::List<std::string>* list = Shared::Lists<std::string>::Allocate();
  fsm.Reset();
  try {
    Shared::Utf16::ForEachUnit(cmd, [&](char16_t c) {
      if (auto lexeme = fsm.Push(c)) list->push_back(Shared::Utf16::ToUtf8(*lexeme));
    });
    if (auto last = fsm.Finish()) list->push_back(Shared::Utf16::ToUtf8(*last));
  } catch (...) {
    // The automaton outlives this call and the list belongs to a pool, so both are put back in
    // order before the exception goes on.
    fsm.Reset();
    Shared::Lists<std::string>::Free(list);
    throw;
  }
  // The lexemes are copied out before the list returns to the pool.
  std::vector<std::string> result(list->begin(), list->end());
  fsm.Reset();
  Shared::Lists<std::string>::Free(list);
  return result;
}

}  // namespace Quill::Compiler
