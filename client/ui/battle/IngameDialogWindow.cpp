/*
 * Steps through the replies of a PVEDialog. ShowDialog keeps its own copy of the dialog and starts
 * at index 0, each accepted click adds one, and Draw shows the reply at that index on its side, or
 * closes the window once the index has run past the last reply. OnRelease passes the dialog's id
 * to the hidden-callback before it drops the copy. For right-to-left languages the reply is
 * wrapped and reversed before it goes into the label.
 */
#include "client/ui/battle/IngameDialogWindow.h"

#include "client/ui/battle/WindowTexts.h"

#include <vector>

#include "client/app/localization/LocalizationController.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "core/text/Utf16.h"

namespace Client::Battle::View {

using namespace Client::UI;
using Shared::Battle::Trusted::PVEDialog;
using Shared::Battle::Trusted::PVEDialogItem;
using Shared::Battle::Trusted::PVEImageAlign;

namespace {
// Code points of UTF-8 text (bad bytes pass one by one).
std::vector<std::string> CodePoints(std::string_view text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xD7 >> 5 is 6, so two bytes. A stray continuation byte
    // counts as one, and a sequence cut off by the end of the text is split into single bytes.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > text.size()) n = 1;
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}
}  // namespace

IngameDialogWindow::IngameDialogWindow() : ArvBaseWindow("IngameDialog") {
  WindowLayouts::LoadBuiltin();
  if (!WindowLayouts::Build("IngameDialog", *this)) return;
  UIElement& r = root();
  LeftHeroRoot = WindowLayouts::Bind(r, "left");
  LeftHeroPortrait = WindowLayouts::Bind(r, "left/portrait");
  LeftCurrentReplyText = WindowLayouts::Bind(r, "left/reply");
  RightHeroRoot = WindowLayouts::Bind(r, "right");
  RightHeroPortrait = WindowLayouts::Bind(r, "right/portrait");
  RightCurrentReplyText = WindowLayouts::Bind(r, "right/reply");
  if (UIElement* b = WindowLayouts::Bind(r, "button")) {
    button = &AddWidget<ArvButton>(*b);
    button->onClick = [this] { OnDialogClicked(); };
  }
}

IngameDialogWindow* IngameDialogWindow::ShowDialog(const PVEDialog& dialog, DialogHidden onDialogWasHidden) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  auto* w = m->Open<IngameDialogWindow>(WindowList::IngameDialog);
  if (w == nullptr) return nullptr;
  // Set before the dialog is shown, because a dialog without items asks to close from within
  // ShowDialog and its callback has to be in place by then.
  w->dialogWasHidden = std::move(onDialogWasHidden);
  w->ShowDialog(dialog);
  return w;
}

void IngameDialogWindow::ShowDialog(const PVEDialog& dialog) {
  _openTime = UITime::realtimeSinceStartup();
  _currentDialog = dialog;
  _currentItemIndex = 0;
  Draw();
}

void IngameDialogWindow::OnDialogClicked() {
  // Real time: the battle may be frozen while the dialog is up.
  if (UITime::realtimeSinceStartup() < _openTime + firstClickDelay) return;
  // May step past the last item; Draw takes that as the end of the dialog.
  ++_currentItemIndex;
  Draw();
}

bool IngameDialogWindow::IsRtlLanguage(std::string_view code) {
  // Region suffixes are dropped, so "ar-EG" is compared as "ar"; without a separator the whole
  // code is used. The comparison is case-sensitive.
  const std::string_view lang = code.substr(0, code.find_first_of("-_"));
  return lang == "ar" || lang == "he" || lang == "fa" || lang == "ur" || lang == "yi";
}

// Fills lines in reading order first and reverses each one at the end, so the first words stay on
// the top line. With a limit of 5, "abc def" fills up as "abc d", breaks at the space into "abc"
// and "d", goes on to "def", and comes out as "cba" above "fed".
std::string IngameDialogWindow::PrepareForRtl(std::string_view text, int32_t maxLineLength) {
  // With a limit of 0 no character would ever fit and the loop would add lines forever.
  if (maxLineLength < 1) maxLineLength = 1;
  const size_t max = static_cast<size_t>(maxLineLength);
  std::vector<std::string> cps = CodePoints(text);
  std::vector<std::vector<std::string>> lines(1);
  size_t i = 0;
  while (i < cps.size()) {
    std::vector<std::string>& line = lines.back();
    if (cps[i] == "\n") {
      lines.emplace_back();
      ++i;
      continue;
    }
    if (line.size() < max) {
      line.push_back(cps[i++]);
      continue;
    }
    // Full: a space next ends the line there; else break at its last space.
    if (cps[i] == " ") {
      lines.emplace_back();
      ++i;
      continue;
    }
    // Without a space in the line, cut stays at its size: nothing is carried over and the word is
    // split at the limit.
    size_t cut = line.size();
    for (size_t k = line.size(); k > 0; --k) {
      if (line[k - 1] == " ") {
        cut = k - 1;
        break;
      }
    }
    std::vector<std::string> rest;
    if (cut < line.size()) {
      rest.assign(line.begin() + static_cast<std::ptrdiff_t>(cut) + 1, line.end());
      line.resize(cut);
    }
    // The carried part is always shorter than the limit, so the next pass can place the character
    // still waiting at i. Adding a line may move the vector's storage, so line must not be used
    // after this.
    lines.push_back(std::move(rest));
  }
  std::string out;
  for (size_t l = 0; l < lines.size(); ++l) {
    if (l > 0) out += '\n';
    // Reversing whole code points rather than bytes keeps each UTF-8 sequence intact.
    for (auto it = lines[l].rbegin(); it != lines[l].rend(); ++it) out += *it;
  }
  return out;
}

void IngameDialogWindow::Draw() {
  const bool has = _currentDialog.has_value() && _currentItemIndex >= 0 &&
                   static_cast<size_t>(_currentItemIndex) < _currentDialog->Items.size();
  if (!has) {
    // mIsClosing keeps a click during closing from asking for a second close.
    if (windowManager != nullptr && !mIsClosing) windowManager->Close(this, false);
    return;
  }
  static const PVEDialogItem empty;
  const PVEDialogItem& previous =
      _currentItemIndex > 0 ? _currentDialog->Items[static_cast<size_t>(_currentItemIndex - 1)] : empty;
  const PVEDialogItem& current = _currentDialog->Items[static_cast<size_t>(_currentItemIndex)];
  if (LeftHeroRoot != nullptr) HelperExtension::SetVisible(*LeftHeroRoot, false);
  if (RightHeroRoot != nullptr) HelperExtension::SetVisible(*RightHeroRoot, false);
  // Consecutive replies with the same image do not replay the side's animation; the first reply is
  // compared with the empty item and so plays it.
  const bool playAnimation = previous.ImagePath.empty() || previous.ImagePath != current.ImagePath;
  // An empty text is a reply without words: nothing shows until the next click.
  if (current.Text.empty()) return;
  const bool left = current.ImageAlign == PVEImageAlign::Left;
  UIElement* side = left ? LeftHeroRoot : RightHeroRoot;
  UIElement* portrait = left ? LeftHeroPortrait : RightHeroPortrait;
  UIElement* reply = left ? LeftCurrentReplyText : RightCurrentReplyText;
  if (side != nullptr) HelperExtension::SetVisible(*side, true);
  if (portrait != nullptr) {
    if (ArvWindowResourceHelper* res = ArvWindowResourceHelper::Instance()) res->LoadSprite(*portrait, current.ImagePath);
  }
  // A controlled unit's name is shown as it stands; other names are localization keys.
  const std::string name = current.ControlledUnit ? current.CharacterName : HelperExtension::Localize(current.CharacterName);
  std::string text = HelperExtension::Localize(current.Text);
  if (IsRtlLanguage(Client::Localization::LocalizationManager::CurrentLanguageCode())) {
    // Done before the text goes into the format, so the name and the format's own characters are
    // not reversed.
    text = PrepareForRtl(text, DIALOGUE_DESCRIPTION_CHARACTERS_COUNT);
  }
  const std::string format = HelperExtension::Localize("dialogs/dialog_message_format");
  HelperExtension::SetText(reply, WindowTexts::Format(WindowTexts::Format(format, 0, name), 1, text));
  if (playAnimation && animationMachine) {
    animationMachine->PlayByTag(left ? AnimationMachineStateTag::OnLeft : AnimationMachineStateTag::OnRight);
  }
  UIElement* other = left ? RightHeroRoot : LeftHeroRoot;
  if (other != nullptr) HelperExtension::SetVisible(*other, false);
}

void IngameDialogWindow::OnRelease() {
  if (_currentDialog.has_value() && dialogWasHidden) {
    const std::string id = _currentDialog->ID;
    // The id and the callback are moved into locals first, so whatever the callback does to this
    // window cannot destroy them while it runs, nor make it run twice.
    DialogHidden callback = std::move(dialogWasHidden);
    dialogWasHidden = nullptr;
    callback(id);
  }
  _currentDialog.reset();
  dialogWasHidden = nullptr;
  if (ArvWindowResourceHelper* res = ArvWindowResourceHelper::Instance()) {
    if (LeftHeroPortrait != nullptr) res->CancelLoading(*LeftHeroPortrait);
    if (RightHeroPortrait != nullptr) res->CancelLoading(*RightHeroPortrait);
  }
  HelperExtension::Clear(LeftCurrentReplyText);
  HelperExtension::Clear(RightCurrentReplyText);
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::Battle::View
