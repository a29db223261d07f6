/*
 * Passes every read and write straight to the platform preferences, with the default sent along on
 * each read for a key that is not stored.
 */
#include "log/setup/PrefsValue.h"

#include "platform/prefs/Preferences.h"

namespace Client {

using Platform::Prefs::Preferences;

// Only a stored 1 reads as true: a 2 gives false, even where the default is true.
bool PrefsValueBool::Value() const { return Preferences().GetInt(_key, defaultValue ? 1 : 0) == 1; }
void PrefsValueBool::SetValue(bool value) const { Preferences().SetInt(_key, value ? 1 : 0); }

int32_t PrefsValueInt::Value() const { return Preferences().GetInt(_key, defaultValue); }
void PrefsValueInt::SetValue(int32_t value) const { Preferences().SetInt(_key, value); }

float PrefsValueFloat::Value() const { return Preferences().GetFloat(_key, defaultValue); }
void PrefsValueFloat::SetValue(float value) const { Preferences().SetFloat(_key, value); }

std::string PrefsValueString::Value() const { return Preferences().GetString(_key, defaultValue); }
void PrefsValueString::SetValue(std::string_view value) const { Preferences().SetString(_key, value); }

}  // namespace Client
