#pragma once

// The conversation window of a PvE dialog: one reply at a time, the
// speaker's portrait on the left or the right, a click anywhere advancing
// (clicks in the first moments after opening are ignored, so a tap meant
// for the battle does not skip a reply). The hidden-callback runs with the
// dialog id when the window goes back to its pool, however it closed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "battle/trusted/scripts/PVEExtTransport.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"

namespace Client::Battle::View {

class IngameDialogWindow final : public Client::UI::ArvBaseWindow {
 public:
  static constexpr int32_t DIALOGUE_DESCRIPTION_CHARACTERS_COUNT = 58;
  using DialogHidden = std::function<void(const std::string& dialogId)>;

  IngameDialogWindow();

  Client::UI::UIElement* LeftHeroRoot = nullptr;
  Client::UI::UIElement* LeftHeroPortrait = nullptr;
  Client::UI::UIElement* LeftCurrentReplyText = nullptr;
  Client::UI::UIElement* RightHeroRoot = nullptr;
  Client::UI::UIElement* RightHeroPortrait = nullptr;
  Client::UI::UIElement* RightCurrentReplyText = nullptr;
  Client::UI::ArvButton* button = nullptr;
  DialogHidden dialogWasHidden;
  float firstClickDelay = 0.5f;

  // Opens a new window 7 (even when one is open) with the callback.
  static IngameDialogWindow* ShowDialog(const Shared::Battle::Trusted::PVEDialog& dialog,
                                        DialogHidden onDialogWasHidden);
  // On an open window: the dialog from its first reply, the callback kept.
  void ShowDialog(const Shared::Battle::Trusted::PVEDialog& dialog);
  void OnDialogClicked();
  void OnRelease() override;

  int32_t CurrentItemIndex() const { return _currentItemIndex; }
  const std::optional<Shared::Battle::Trusted::PVEDialog>& CurrentDialog() const { return _currentDialog; }

  // A localized text as a right-to-left language needs it on a left-to-right
  // label: lines of at most `maxLineLength` characters (broken at spaces
  // where it can), each written backwards; other languages unchanged.
  static std::string PrepareForRtl(std::string_view text, int32_t maxLineLength);
  static bool IsRtlLanguage(std::string_view languageCode);

 private:
  void Draw();

  std::optional<Shared::Battle::Trusted::PVEDialog> _currentDialog;
  int32_t _currentItemIndex = 0;
  float _openTime = 0.0f;
};

}  // namespace Client::Battle::View
