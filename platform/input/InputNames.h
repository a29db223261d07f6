#pragma once

// The names of keys, controller buttons and controller axes, as input
// scripts write them and log lines show them: "A".."Z", "0".."9", "F1"..
// "F12", "Space", "Escape", "Enter", "Tab", "Left", "Right", "Up", "Down",
// "LeftShift", ...; controller buttons "A", "B", "X", "Y", "Back", "Guide",
// "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
// "DPadUp", ...; axes "LeftX", "LeftY", "RightX", "RightY", "TriggerLeft",
// "TriggerRight". Lookups ignore case.

#include <string_view>

#include "platform/input/InputEvents.h"

namespace Platform::Input {

// "Unknown" for a value of no name.
const char* KeyName(Key key);
const char* ControllerButtonName(ControllerButton button);
const char* ControllerAxisName(ControllerAxis axis);

// False when the text names nothing.
bool KeyByName(std::string_view name, Key& key);
bool ControllerButtonByName(std::string_view name, ControllerButton& button);
bool ControllerAxisByName(std::string_view name, ControllerAxis& axis);

}  // namespace Platform::Input
