#pragma once

// Placeholders of localized formats filled in the battle's windows, and the
// loop flag of a machine's playing state.

#include <cstdint>
#include <string>
#include <string_view>

#include "client/ui/framework/AnimationMachine.h"

namespace Client::Battle::View {

struct WindowTexts {
  // Every "{index}" of `text` replaced by `value`.
  static std::string Format(std::string text, int32_t index, std::string_view value) {
    const std::string mark = "{" + std::to_string(index) + "}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
    return text;
  }
  static std::string Format(std::string text, int32_t index, int32_t value) {
    return Format(std::move(text), index, std::to_string(value));
  }
  // The playing state's loop flag (nothing when none plays).
  static void SetCurrentLoop(Client::UI::AnimationMachine& machine, bool loop) {
    const Client::UI::AnimationMachine::State* current = machine.CurrentState();
    for (Client::UI::AnimationMachine::State& s : machine.states) {
      if (&s == current) s.loop = loop;
    }
  }
};

}  // namespace Client::Battle::View
