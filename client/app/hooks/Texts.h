#pragma once

// Localized texts as the meta rules use them: a term looked up when shown
// and placeholders "{0}", "{1}" ... replaced afterwards. The localization
// layer installs its lookup at start-up; until then a term shows in the
// form of a term without a translation, "!&?[term]?&!". Counted texts
// ("{0} heroes") take the form of the count's plural category, and numbers
// are written with the language's group and decimal marks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Event.h"

namespace Client::Hooks {

std::string Localize(std::string_view term);
// Installs the lookup (an empty one restores the untranslated form).
void SetLocalizer(std::function<std::string(std::string_view)> localizer);
bool HasLocalizer();
// `text` with every "{index}" replaced by `value`.
std::string ReplaceArgument(std::string text, int32_t index, std::string_view value);

// The untranslated form of a term, "!&?[term]?&!". A lookup that has no
// text calls it: each term is logged once per language (a warning naming
// the term and `language`) until the lookup changes.
std::string Untranslated(std::string_view term, std::string_view language);
// Told of each term as it is first logged missing (a front end names them
// where its user sees them); none by default.
void SetUntranslatedListener(std::function<void(std::string_view term, std::string_view language)> listener);

// True when an installed lookup knows of no text of `term` (none
// installed: false, nothing is unknown).
bool IsUnknownTerm(std::string_view term);
void SetTermKnown(std::function<bool(std::string_view)> known);

// The counted text of `term` for `count`, with "{0}" replaced by the count
// as FormatNumber writes it. Without an installed lookup: the term's text
// as Localize gives it.
std::string LocalizeCount(std::string_view term, int64_t count);
void SetCountLocalizer(std::function<std::string(std::string_view, int64_t)> localizer);
// A whole number with the language's group marks ("12,500"; "12.500" in
// German); without an installed formatter plain digits.
std::string FormatNumber(int64_t value);
void SetNumberFormatter(std::function<std::string(int64_t)> formatter);

// Raised after the language changed and the lookup gives the new one's
// texts: screens show their texts again. RaiseLanguageChanged counts the
// change (TextsGeneration) and raises the event.
Shared::Event<>& LanguageChanged();
void RaiseLanguageChanged();
uint64_t TextsGeneration();

// The term whose text Localize last gave as `text` (in any language the
// process has shown), so that a screen's text set from a term shows in the
// new language after a change; none for a text no term gave.
std::optional<std::string> TermOfText(std::string_view text);

}  // namespace Client::Hooks
