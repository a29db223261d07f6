#pragma once

// Fresh in-memory preferences and credential store installed for as long
// as the scope lives; the previous ones are put back after.

#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"

namespace Testing::App {

class MemoryPrefsScope {
 public:
  MemoryPrefsScope()
      : mOldPrefs(Platform::Prefs::SetPreferences(&prefs)),
        mOldCredentials(Platform::Prefs::SetCredentialStore(&credentials)) {}
  ~MemoryPrefsScope() {
    Platform::Prefs::SetPreferences(mOldPrefs);
    Platform::Prefs::SetCredentialStore(mOldCredentials);
  }
  MemoryPrefsScope(const MemoryPrefsScope&) = delete;
  MemoryPrefsScope& operator=(const MemoryPrefsScope&) = delete;

  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::MemoryCredentialStore credentials;

 private:
  Platform::Prefs::IPreferences* mOldPrefs;
  Platform::Prefs::ICredentialStore* mOldCredentials;
};

}  // namespace Testing::App
