#pragma once

// The lexer: a small deterministic automaton over UTF-16 code units that
// groups characters into numbers, strings, names, variable names, operators
// and punctuation. A lexeme ends when a character has no transition from the
// current state; characters in no class are dropped. What a lexeme means is
// decided by the token matchers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/compiler/Compiler.h"

namespace Quill::Compiler {

class Compiler::FSM {
 public:
  using Predicate = std::function<bool(char16_t)>;

  class IState {
   public:
    virtual ~IState() = default;
    virtual int32_t State() const = 0;
    // Appends a transition to `state` (both present) and returns `state`,
    // so that a chain of links reads from left to right.
    virtual IState* LinkTo(IState* state, Predicate predicate) = 0;
    // The same by id; nothing for an id without a state.
    virtual IState* LinkTo(int32_t state, Predicate predicate) = 0;
  };

  class StateInfo final : public IState {
   public:
    StateInfo(FSM& owner, int32_t id, bool isTerminal);
    int32_t State() const override { return mStateId; }
    IState* LinkTo(IState* state, Predicate predicate) override;
    IState* LinkTo(int32_t state, Predicate predicate) override;
    // The target of the first transition that accepts `ch`, or -1.
    int32_t Jump(char16_t ch) const;

   private:
    FSM* mOwner;
    int32_t mStateId;
    std::vector<Predicate> mPredicates;
    std::vector<int32_t> mStates;
  };

  explicit FSM(uint32_t defaultState);
  FSM(const FSM&) = delete;
  FSM& operator=(const FSM&) = delete;

  // An id already present raises ArgumentException.
  IState* AddState(uint32_t id, bool isTerminal);
  IState* FindState(int32_t id);
  IState* Root() { return FindState(mDefaultState); }
  int32_t CurState() const { return mCurState; }
  StateInfo* CurStateInfo() const { return mCurStateInfo; }

  void Reset();
  // The lexeme this character ended, or nothing.
  std::optional<std::u16string> Push(char16_t nextChar);
  // The lexeme in progress, or nothing when it is empty.
  std::optional<std::u16string> Finish() const;

 private:
  void SetCurState(int32_t state);

  int32_t mDefaultState;
  std::map<int32_t, std::unique_ptr<StateInfo>> mStates;
  int32_t mCurState = -1;
  StateInfo* mCurStateInfo = nullptr;
  std::u16string mToken;
};

class Compiler::Pretokenizer {
 public:
  // The lexemes of `cmd` in text order; never an empty lexeme.
  static std::vector<std::string> Process(std::string_view cmd);
  // A new automaton of the formula lexer.
  static std::unique_ptr<FSM> ConstructTokenizer();
};

// Unicode character classes of the lexer.
namespace CharClass {
bool IsSeparator(char16_t c);
bool IsNumber(char16_t c);
bool IsLetter(char16_t c);
bool IsLetterOrDigit(char16_t c);
// The name rule: `_` or a letter, then `_`, letters and decimal digits.
bool IsName(std::string_view name);
}  // namespace CharClass

}  // namespace Quill::Compiler
