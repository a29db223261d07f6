#pragma once

// State machines of long-lived application flows (the client's core loop,
// the battle session): each state is an object with enter, per-frame execute
// and exit hooks, and any state may switch to any other. The machine owns its
// states and runs on its owner's thread; only subscribing to and
// unsubscribing from StateChanged and StateWillChange is safe from other
// threads.

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core/Event.h"
#include "core/Exceptions.h"
#include "core/TypeName.h"
#include "core/diag/LogArg.h"
#include "core/diag/LogFront.h"

namespace Shared {

template <class T>
class FiniteStateMachine;

template <class T>
class IState {
 public:
  virtual ~IState() = default;
  virtual FiniteStateMachine<T>* StateMachine() const = 0;
  virtual void SetStateMachine(FiniteStateMachine<T>* stateMachine) = 0;
  virtual void ReInit() = 0;
  virtual void Enter() = 0;
  virtual void Execute(float deltaTime) = 0;
  virtual void Exit() = 0;
};

// A state that takes parameters of type TContext when switched to with
// SwitchStateWithParameters; a state implements it once per parameter type.
template <class TContext>
class IParametrizedState {
 public:
  virtual ~IParametrizedState() = default;
  virtual void SetParameters(const TContext& parameters) = 0;
};

// A state with its owner object (usually the machine subclass itself); the
// hooks do nothing unless overridden.
template <class TContext, class TType>
class BaseState : public IState<TType> {
 public:
  explicit BaseState(TContext* context) : _context(context) {}

  FiniteStateMachine<TType>* StateMachine() const override { return _stateMachine; }
  void SetStateMachine(FiniteStateMachine<TType>* stateMachine) override { _stateMachine = stateMachine; }
  void ReInit() override {}
  void Enter() override {}
  void Execute(float) override {}
  void Exit() override {}

 protected:
  TContext* _context;
  FiniteStateMachine<TType>* _stateMachine = nullptr;
};

namespace FsmDetail {
// The text of a key or parameter in the machine's log lines: its own text
// form, an enumeration's name or number, else its type's name.
template <class V>
std::string TextOf(const V& value) {
  if constexpr (std::is_constructible_v<LogArg, const V&>) {
    std::string out;
    LogArg(value).AppendTo(out);
    return out;
  } else {
    return TypeFullName<V>();
  }
}
}  // namespace FsmDetail

template <class T>
class FiniteStateMachine {
 public:
  // Raised after a switch has completed, with the new key.
  Event<T> StateChanged;
  // Raised by SwitchState after the old state's exit, with the old and the
  // new key.
  Event<T, T> StateWillChange;

  FiniteStateMachine() = default;
  FiniteStateMachine(const FiniteStateMachine&) = delete;
  FiniteStateMachine& operator=(const FiniteStateMachine&) = delete;
  virtual ~FiniteStateMachine() = default;

  virtual IState<T>* CurrentState() const { return _currentState; }

  // As SwitchState, with parameters for the new state, which must implement
  // IParametrizedState<TContext> (else Shared::ArgumentException, raised
  // after the old state's exit and the new state's ReInit: the new state is
  // then current but not entered). StateWillChange is not raised.
  template <class TContext>
  void SwitchStateWithParameters(T nextStateType, const TContext& parameters, bool force = false) {
    T previous{};
    IState<T>* next = SwitchPrologue(nextStateType, force, false, previous);
    if (next == nullptr) return;
    auto* parametrized = dynamic_cast<IParametrizedState<TContext>*>(next);
    if (parametrized == nullptr) {
      throw ArgumentException(
          "SwitchStateWithParameters with null argument. Possibly missing base class generic param");
    }
    parametrized->SetParameters(parameters);
    if (mLogEnabled) {
      LogFront::i("<b>{0}: Transition {1} -> {2} ({3})</b>", TypeNameOfObject(*this), FsmDetail::TextOf(previous),
                  FsmDetail::TextOf(nextStateType), FsmDetail::TextOf(parameters));
    }
    next->Enter();
    StateChanged(nextStateType);
  }

  // Exit of the current state, StateWillChange(old, next), ReInit of the new
  // state, the key becomes `nextStateType`, Enter, StateChanged(next). To the
  // current key only with `force`; an unknown key changes nothing.
  virtual void SwitchState(T nextStateType, bool force = false) {
    T previous{};
    IState<T>* next = SwitchPrologue(nextStateType, force, true, previous);
    if (next == nullptr) return;
    if (mLogEnabled) {
      LogFront::i("<b>{0}: Transition {1} -> {2}</b>", TypeNameOfObject(*this), FsmDetail::TextOf(previous),
                  FsmDetail::TextOf(nextStateType));
    }
    next->Enter();
    StateChanged(nextStateType);
  }

  // The current state's Execute, unless frozen.
  virtual void Execute(float deltaState) {
    if (mIsFrozen) return;
    if (_currentState != nullptr) _currentState->Execute(deltaState);
  }

  // Registers `newState` under `nameOfState`; the machine owns it. A key
  // registered already raises Shared::ArgumentException.
  void AddState(T nameOfState, std::unique_ptr<IState<T>> newState) {
    if (!newState) throw ArgumentNullException("newState");
    newState->SetStateMachine(this);
    if (_states.find(nameOfState) != _states.end()) {
      throw ArgumentException("An item with the same key has already been added. Key: " +
                              FsmDetail::TextOf(nameOfState));
    }
    _states.emplace(nameOfState, std::move(newState));
  }

  // Makes the state of `startState` current and enters it: no ReInit, no
  // Exit, no callbacks. An unknown key raises Shared::KeyNotFoundException.
  void SetStartState(T startState) {
    auto it = _states.find(startState);
    if (it == _states.end()) throw KeyNotFoundException();
    _currentState = it->second.get();
    _currentStateType = startState;
    if (mLogEnabled) {
      LogFront::i("<b>{0}: Start state was changed to {1}</b>", TypeNameOfObject(*this), FsmDetail::TextOf(startState));
    }
    _currentState->Enter();
  }

  // The state of a key, or null with an error line.
  IState<T>* GetState(T stateType) const {
    auto it = _states.find(stateType);
    if (it == _states.end() || !it->second) {
      LogFront::e("FiniteStateMachine.GetState: fsm {0} don't have state with name: {1}", TypeNameOfObject(*this),
                  FsmDetail::TextOf(stateType));
      return nullptr;
    }
    return it->second.get();
  }

  T CurrentStateType() const { return _currentStateType; }
  bool IsFrozen() const { return mIsFrozen; }
  void SetIsFrozen(bool frozen) { mIsFrozen = frozen; }
  bool LogEnabled() const { return mLogEnabled; }
  void SetLogEnabled(bool enabled) { mLogEnabled = enabled; }

 private:
  // Steps shared by both switches up to the new state's ReInit; null when
  // the switch stops before anything changed. `previous`: the old key.
  IState<T>* SwitchPrologue(T nextStateType, bool force, bool raiseWillChange, T& previous) {
    if (nextStateType == _currentStateType && !force) {
      if (mLogEnabled) {
        LogFront::w("Trying switch to same state, switch disabled {0}", FsmDetail::TextOf(nextStateType));
      }
      return nullptr;
    }
    IState<T>* next = GetState(nextStateType);
    if (next == nullptr) return nullptr;
    previous = _currentStateType;
    if (_currentState != nullptr) _currentState->Exit();
    if (raiseWillChange) StateWillChange(previous, nextStateType);
    _currentState = next;
    next->ReInit();
    _currentStateType = nextStateType;
    return next;
  }

  bool mIsFrozen = false;
  bool mLogEnabled = false;
  std::unordered_map<T, std::unique_ptr<IState<T>>> _states;
  IState<T>* _currentState = nullptr;
  T _currentStateType{};
};

}  // namespace Shared
